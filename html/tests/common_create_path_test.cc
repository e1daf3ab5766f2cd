// The destination folder is made level by level: existing folders stay, missing levels keep
// their whole names, a relative path is taken against the current folder, and a level that
// cannot be made fails with the system's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TK/tk_except.h"
#include "html/common_create_path.h"
#include "html/tests/html_test_util.h"

namespace fs = std::filesystem;

namespace {

class CreatePath : public html_test::folder_test
{
};

TEST_F(CreatePath, MissingLevels)
{
    struct Case
    {
        const char* name;
        std::string path; // "@" stands for the test folder
        const char* made; // relative to the test folder
    };
    const Case cases[] = {
        {"a chain of three levels", "@/a/b/c", "a/b/c"},
        {"levels keep their extensions", "@/x.y/z", "x.y/z"},
        {"a level that is all extension", "@/.cache/out", ".cache/out"},
        {"a trailing separator", "@/t/u/", "t/u"},
        {"a relative path", "rel/one", "rel/one"},
        {"dots resolved lexically", "@/p/../q/./r", "q/r"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        if (path[0] == '@')
            path = dir.string() + path.substr(1);
        EXPECT_NO_THROW(common_create_path(path)) << c.name;
        EXPECT_TRUE(fs::is_directory(dir / c.made)) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / "p")) << "a level that the path only passes through";
}

TEST_F(CreatePath, ExistingFolderIsLeftAsItIs)
{
    fs::create_directories(dir / "keep");
    std::ofstream(dir / "keep" / "file.txt") << "kept";
    common_create_path((dir / "keep").string());
    common_create_path((dir / "keep").string() + "/");
    // The name resolves to the existing folder although "gone" does not exist.
    EXPECT_NO_THROW(common_create_path((dir / "gone" / ".." / "keep").string()));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(testsupport::read_file(dir / "keep" / "file.txt"), "kept");
}

TEST_F(CreatePath, LevelUnderAFileFailsWithTheSystemsMessage)
{
    std::ofstream(dir / "plain") << "a file";
    try {
        common_create_path((dir / "plain" / "sub" / "deeper").string());
        FAIL() << "no failure";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(std::string(e.what()), "File exists");
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "plain"));
}

} // namespace
