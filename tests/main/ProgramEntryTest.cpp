// The program itself, started without an X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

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
