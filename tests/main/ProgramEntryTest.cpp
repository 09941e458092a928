// The program's entry: without a display it says so in one line and fails; with one, the
// check's connection is still there when the toolkit makes its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "main/ProgramEntry.h"

namespace {

// An X server of the test's own with no client but those the test makes, as a kiosk
// session's server is; it resets itself whenever its last client leaves.
class BareXServer {
public:
    BareXServer()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number there once it takes connections.
        std::string number;
        char c;
        while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~BareXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;

    // ":N", empty when the server did not start.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// How many clients the server holds, this query's own connection included, as its
// X-Resource extension lists them; -1 when the display refuses the connection, -2 when
// it does not answer the question.
int ClientsOf(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return -1;
    }
    static xcb_extension_t resource = {"X-Resource", 0};
    int clients = -2;
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &resource);
    if (present && present->present) {
        // QueryClients (minor opcode 1): a request of its header only; the reply lists one
        // (resource base, resource mask) pair per client after a 32-byte header.
        std::uint8_t header[4] = {0, 0, 1, 0};
        struct iovec parts[4] = {};
        parts[2].iov_base = header;
        parts[2].iov_len = sizeof header;
        const xcb_protocol_request_t request = {2, &resource, 1, 0};
        const unsigned int sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &request);
        xcb_generic_error_t* error = nullptr;
        if (void* reply = xcb_wait_for_reply(c, sequence, &error)) {
            const auto* bytes = static_cast<const std::uint8_t*>(reply);
            std::uint32_t count = 0;
            std::copy(bytes + 8, bytes + 12, reinterpret_cast<std::uint8_t*>(&count));
            // The server's own entry has base 0.
            clients = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t base = 0;
                std::copy(bytes + 32 + 8 * i, bytes + 36 + 8 * i, reinterpret_cast<std::uint8_t*>(&base));
                clients += base != 0;
            }
            std::free(reply);
        }
        std::free(error);
    }
    xcb_disconnect(c);
    return clients;
}

}  // namespace

TEST(ProgramEntry, WithoutDisplaySaysSoInOneLineAndFails)
{
    struct Case {
        const char* env;
        const char* expected;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY", "no X display"},
        {"env DISPLAY=:4987", "cannot open the X display \":4987\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const std::string command = std::string(c.env) + " '" OMBRELIX_PROGRAM "' 2>&1";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, out))
            text += buffer;
        const int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(ProgramEntry, TheCheckedDisplayKeepsAClientUntilTheToolkitHasItsOwn)
{
    BareXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    int clients = 0;
    const int status = ombrelix::RunOnDisplay(server.Name().c_str(), [&] {
        // Stands in for the toolkit: its connection finds the check's beside it.
        clients = ClientsOf(server.Name());
        return 7;
    });
    EXPECT_EQ(status, 7);
    EXPECT_EQ(clients, 2) << "-1: the server refused the connection (it was resetting); 1: the check's was closed";
}
