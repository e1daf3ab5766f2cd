// tk_file over stdio: random-access reads and writes, padding, and the four failure messages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TK/tk_except.h"
#include "TK/tk_file.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own folder under /tmp and restores the working folder
// afterwards, since one test changes it.
class TkFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/tk_file_XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so templ holds the created folder name after the
        // call.
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    }
    void TearDown() override
    {
        // The working folder is restored before the tree is removed, so a test that moved into it
        // does not leave the process inside a deleted folder.
        EXPECT_EQ(chdir(cwd), 0);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void make(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // The message of the tk_exception that f throws; empty when it throws none.
    template <class F> static std::string failure_of(F f)
    {
        try {
            f();
        } catch (const tk_exception& e) {
            // Every file failure is expected at level 1, and message() rather than what() is
            // compared.
            EXPECT_EQ(e.level(), 1);
            return e.message();
        }
        return {};
    }

    std::string dir;
    // Fixed buffer for getcwd; a longer path makes SetUp fail its assertion.
    char cwd[4096] = {};
};

TEST_F(TkFile, WritingPastTheEndPadsWithZeros)
{
    {
        // tk_file_create starts an empty file, and writing 10 bytes at offset 100 must fill the
        // gap with zero bytes, giving a length of 100 + 10 = 110.
        tk_stdio_file f(path("new.bin"), tk_file_create);
        EXPECT_EQ(f.get_length(), 0u);
        f.put_at(100, "0123456789", 10);
        EXPECT_EQ(f.get_length(), 110u);
        // head starts filled with 'x', so any byte the read did not overwrite would show.
        std::vector<char> head(100, 'x');
        f.get_at(0, head.data(), 100);
        EXPECT_EQ(head, std::vector<char>(100, '\0'));
        // Offset 105 is the sixth written byte, '5'.
        EXPECT_EQ(f.get_byte(105), '5');
        f.put_at(2, "ab", 2); // inside the file: overwrites, no growth
        EXPECT_EQ(f.get_length(), 110u);
    }
    // After the object is destroyed the file on disk still has 110 bytes, so the writes reached
    // the file.
    EXPECT_EQ(fs::file_size(path("new.bin")), 110u);
}

TEST_F(TkFile, LittleEndianValues)
{
    // Values are little-endian: bytes 01 02 give 0x0201, and the dword at offset 1 takes 02 03 04
    // FF with the last byte highest.
    make("values.bin", std::string("\x01\x02\x03\x04\xff", 5));
    tk_stdio_file f(path("values.bin"), 0);
    // get_byte gives 0xFF here rather than a negative value, so bytes come back unsigned.
    EXPECT_EQ(f.get_byte(4), 0xFF);
    EXPECT_EQ(f.get_word(0), 0x0201);
    EXPECT_EQ(f.get_dword(1), 0xFF040302u);
}

TEST_F(TkFile, FailuresCarryTheirMessages)
{
    make("five.bin", "12345");
    // Each case pairs an action with the exact message it must fail with.
    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"reading a missing file", [&] { tk_stdio_file f(path("missing.bin"), 0); },
         "Bad path or busy with another process"},
        {"reading a folder", [&] { tk_stdio_file f(dir, 0); },
         "Bad path or busy with another process"},
        {"updating a missing file", [&] { tk_stdio_file f(path("missing.bin"), tk_file_write); },
         "Error opening file"},
        {"creating in a missing folder",
         [&] { tk_stdio_file f(path("no/such/dir.bin"), tk_file_create); }, "Error opening file"},
        {"reading 4 bytes at size - 3",
         [&] {
             // A 4-byte read at offset 2 of a 5-byte file ends one byte past the end and must fail
             // rather than return a short read.
             tk_stdio_file f(path("five.bin"), 0);
             char buf[4];
             f.get_at(2, buf, 4);
         },
         "Error reading from file"},
        {"reading near 4 GB does not wrap",
         [&] {
             tk_stdio_file f(path("five.bin"), 0);
             char buf[16];
             // 0xFFFFFFF8 + 16 wraps a 32-bit sum to 8, which would fit inside the file; the read
             // must still fail.
             f.get_at(0xFFFFFFF8u, buf, 16);
         },
         "Error reading from file"},
        {"writing into a read-only stream",
         [&] {
             tk_stdio_file f(path("five.bin"), 0);
             // Mode 0 opens the file read-only, so any write fails.
             f.put_at(0, "x", 1);
         },
         "Cannot write into file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.act), c.message) << c.what;
    // None of the failing actions changed five.bin.
    EXPECT_EQ(fs::file_size(path("five.bin")), 5u);
}

TEST_F(TkFile, AFailedReadChangesNothingAndTheFileStaysUsable)
{
    make("five.bin", "12345");
    tk_stdio_file f(path("five.bin"), tk_file_write);
    char buf[4] = {'a', 'b', 'c', 'd'};
    // The failed read leaves buf untouched, and the next read and write show the object still
    // works.
    EXPECT_EQ(failure_of([&] { f.get_at(2, buf, 4); }), "Error reading from file");
    EXPECT_EQ(std::string(buf, 4), "abcd");
    f.get_at(1, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "2345");
    // Writing at exactly the current length appends without padding.
    f.put_at(5, "6", 1);
    EXPECT_EQ(f.get_length(), 6u);
}

TEST_F(TkFile, ZeroLengthReadsAndWritesDoNothing)
{
    tk_stdio_file f(path("empty.bin"), tk_file_create);
    char buf[1] = {'z'};
    // Zero-length calls at an offset far past the end neither touch the buffer nor grow the file.
    f.get_at(1000, buf, 0);
    f.put_at(1000, "x", 0);
    EXPECT_EQ(f.get_length(), 0u) << "no padding for a write of nothing";
    EXPECT_EQ(buf[0], 'z');
}

TEST_F(TkFile, ARelativeNameStaysBoundAfterAFolderChange)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The name is turned into an absolute path when the file opens, so a later change of working
    // folder does not redirect writes.
    tk_stdio_file f("relative.bin", tk_file_create);
    EXPECT_EQ(f.get_name(), fs::canonical(dir).string() + "/relative.bin");
    ASSERT_EQ(chdir("/"), 0);
    f.put_at(0, "abc", 3);
    EXPECT_EQ(fs::file_size(path("relative.bin")), 3u);
    EXPECT_FALSE(fs::exists("/relative.bin"));
}

TEST_F(TkFile, CreatingEmptiesAnExistingFile)
{
    make("old.bin", "old contents");
    tk_stdio_file f(path("old.bin"), tk_file_create);
    EXPECT_EQ(f.get_length(), 0u);
}

TEST_F(TkFile, AnEmptyNameIsAnInternalError)
{
    // An empty name counts as a caller error and is raised as tk_mail_assertion, not as an I/O
    // failure.
    EXPECT_THROW(tk_stdio_file f("", tk_file_create), tk_mail_assertion);
}

TEST(TkFileFull, AWriteTheDiskRefusesFails)
{
    // /dev/full accepts opens but fails every write; the test is skipped where it is missing or
    // not writable.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    tk_stdio_file f("/dev/full", tk_file_write);
    char message[64] = {};
    try {
        f.put_at(0, "data", 4);
    } catch (const tk_exception& e) {
        // The message is copied out so the check runs after the handler, and it stays empty if
        // nothing was thrown.
        std::strncpy(message, e.what(), sizeof message - 1);
    }
    EXPECT_STREQ(message, "Cannot write into file");
}

} // namespace
