// The completion sound: the embedded sound goes once to a private file, which is what is
// played; without a sound device playing fails quietly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "main/CompletionSound.h"
#include "resources/ResourceCatalog.h"

using namespace ombrelix;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(CompletionSound, PlaysOnePrivateCopyOfTheEmbeddedSound)
{
    std::vector<std::string> played;
    std::string folder;
    {
        CompletionSound sound([&](const std::string& file) {
            played.push_back(file);
            return 0;
        });
        EXPECT_TRUE(sound.File().empty());   // nothing is written before the first play
        EXPECT_TRUE(sound.Play());
        EXPECT_TRUE(sound.Play());
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[0], played[1]);
        EXPECT_EQ(played[0], sound.File());
        EXPECT_EQ(ReadAll(sound.File()), resources::CompletionSound().str());
        struct stat info {};
        ASSERT_EQ(stat(sound.File().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        folder = std::filesystem::path(sound.File()).parent_path().string();
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // The copy goes with the program.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(CompletionSound, APlayerThatFailsIsReportedAndHarmless)
{
    CompletionSound sound([](const std::string&) { return -1; });
    EXPECT_FALSE(sound.Play());
    EXPECT_FALSE(sound.Play());
}

TEST(CompletionSound, TheSoundServiceWithoutADeviceReturns)
{
    // Whatever the machine offers (often no device in tests), a play returns at once
    // and the object goes cleanly.
    CompletionSound sound;
    sound.Play();
    sound.Play();
    EXPECT_FALSE(sound.File().empty());
}
