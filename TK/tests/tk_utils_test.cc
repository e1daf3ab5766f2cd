// The same-file probe and the refusal built on it: one file under several names (a relative
// path, a hard link, a symbolic link) is one file; missing names never are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TK/tk_except.h"
#include "TK/tk_utils.h"

namespace fs = std::filesystem;

namespace {

TEST(TkSameFile, OneFileUnderEveryNameAndNothingElse)
{
    std::string tmpl = ::testing::TempDir() + "tk_same_file-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "a.pdf") << "a";
    std::ofstream(dir / "b.pdf") << "a";
    fs::create_hard_link(dir / "a.pdf", dir / "hard.pdf");
    fs::create_symlink(dir / "a.pdf", dir / "soft.pdf");
    const std::string a = (dir / "a.pdf").string();

    struct same_case
    {
        std::string other;
        bool same;
    };
    const same_case cases[] = {
        {a, true},
        {(dir / "." / "a.pdf").string(), true},
        {(dir / "hard.pdf").string(), true},
        {(dir / "soft.pdf").string(), true},
        {(dir / "b.pdf").string(), false},       // equal bytes, another file
        {(dir / "missing.pdf").string(), false}, // a destination still to be made
        {dir.string(), false},
    };
    for (const same_case& c : cases) {
        EXPECT_EQ(tk_same_file(a, c.other), c.same) << c.other;
        EXPECT_EQ(tk_same_file(c.other, a), c.same) << c.other;
        if (c.same) {
            try {
                check_dest_not_source(a, c.other);
                ADD_FAILURE() << "no refusal for " << c.other;
            } catch (const tk_exception& e) {
                EXPECT_EQ(e.level(), 1);
                EXPECT_EQ(e.message(), "Source and destination name the same file.\n"
                                       "Please give another destination name.");
            }
        } else {
            EXPECT_NO_THROW(check_dest_not_source(a, c.other)) << c.other;
        }
    }
    EXPECT_FALSE(tk_same_file((dir / "missing.pdf").string(), (dir / "missing.pdf").string()));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
