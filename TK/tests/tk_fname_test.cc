/*
 * Tests tk_fname, which splits a path into drive, folder, name and extension after resolving it
 * against the working folder and applying . and .. parts. It also tests the helpers built around
 * paths: making and checking destination names, probing files and folders, tk_dir_keeper, exiting
 * the process and copying to the clipboard. Most tests run in InTempDir, which makes a fresh
 * folder current and removes it afterwards, so expected folders can be built from cwd().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_utils.h"
#include "platform/clipboard.h"

namespace {

// Current working folder, or an empty string when getcwd fails.
std::string cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// A fresh folder under the test temp folder, made current for the test and left afterwards.
class InTempDir : public testing::Test
{
protected:
    void SetUp() override
    {
        old_ = cwd();
        std::string tmpl = testing::TempDir() + "tk_fname_XXXXXX";
        // mkdtemp fills tmpl's own buffer, so tmpl then names the new folder.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The quotes around the path keep the shell from splitting it at spaces.
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // chmod follows open because the process umask can strip bits from the mode given to open.
    void touch(const std::string& name, mode_t mode = 0644)
    {
        int fd = open((dir_ + "/" + name).c_str(), O_CREAT | O_WRONLY, mode);
        ASSERT_GE(fd, 0);
        close(fd);
        chmod((dir_ + "/" + name).c_str(), mode);
    }
    std::string old_, dir_;
};

// The dir field may also begin with '@', which stands for the parent of the working folder.
struct SplitCase
{
    const char* path;
    const char* dir; // "$" stands for the current folder
    const char* fname;
    const char* ext;
};

TEST_F(InTempDir, SplitsIntoFolderNameAndExtension)
{
    // The table sets these rules. The extension starts at the last dot of the final part, and a
    // name that starts with a dot is all extension. A dot in a folder part is not an extension.
    // Folders are normalised: // and . collapse, .. removes a part, and nothing climbs above root.
    const SplitCase cases[] = {
        {"/home/ann/report.pdf", "/home/ann/", "report", ".pdf"},
        {"/home/ann/.bashrc", "/home/ann/", "", ".bashrc"},
        {".bashrc", "$/", "", ".bashrc"},
        {"x.y/z", "$/x.y/", "z", ""},
        {"a.tar.gz", "$/", "a.tar", ".gz"},
        {"trailing.", "$/", "trailing", "."},
        {"/", "/", "", ""},
        {"/usr//share/./doc/../man/", "/usr/share/man/", "", ""},
        {"../up.txt", "@/", "up", ".txt"},
        {"sub/..", "$/", "", ""},
        {"/../../etc/x", "/etc/", "x", ""},
    };
    const std::string here = cwd();
    // Parent of the working folder, for the case that goes up one level.
    const std::string parent = here.substr(0, here.rfind('/'));
    for (const SplitCase& c : cases) {
        tk_fname f(c.path);
        std::string dir = c.dir;
        if (dir[0] == '$')
            dir = here + dir.substr(1);
        else if (dir[0] == '@')
            dir = parent + dir.substr(1);
        EXPECT_EQ(f.dir, dir) << c.path;
        EXPECT_EQ(f.fname, c.fname) << c.path;
        EXPECT_EQ(f.ext, c.ext) << c.path;
        EXPECT_EQ(f.drive, "");
        // drive stays empty while has_drive() still reports true for every case.
        EXPECT_TRUE(f.has_drive());
        EXPECT_EQ(f.get_folder(), dir);
        // get_path is the plain concatenation of folder, name and extension.
        EXPECT_EQ(f.get_path(), dir + c.fname + c.ext);
    }
}

TEST(Fname, EmptyPathIsTheProgramWithoutItsName)
{
    // An empty path resolves to the program's own folder with no name, matching tk_get_module_dir.
    tk_fname f("");
    EXPECT_EQ(f.fname, "");
    EXPECT_EQ(f.get_folder(), tk_get_module_dir());
    EXPECT_EQ(tk_get_module_path().rfind(tk_get_module_dir(), 0), 0u);
    // The module path is expected to name the test binary, tk_tests.
    EXPECT_NE(tk_get_module_path().find("tk_tests"), std::string::npos);
}

TEST(Fname, NullTextAssertsAtLine28)
{
    try {
        // A null text is an internal error; the expected text is built by tk_assertion_text from
        // the source file and the line the assertion records.
        tk_fname f(static_cast<const char*>(nullptr));
        FAIL();
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), tk_assertion_text("..\\TK/tk_fname.cc", 28).c_str());
    }
}

TEST(Fname, SetExtAddsTheDot)
{
    // set_ext adds a leading dot when missing and keeps one already given, while an empty
    // extension removes the old one.
    const char* cases[][3] = {
        {"/a/b", "txt", "/a/b.txt"},
        {"/a/b.pdf", ".doc", "/a/b.doc"},
        {"/a/b.pdf", "doc", "/a/b.doc"},
        {"/a/b.pdf", "", "/a/b"},
    };
    for (auto& c : cases) {
        tk_fname f(c[0]);
        f.set_ext(c[1]);
        EXPECT_EQ(f.get_path(), c[2]) << c[0] << " + " << c[1];
    }
}

TEST_F(InTempDir, MakeDestFileName)
{
    // With the last flag false the result is the source's folder plus the given name and
    // extension; with it true the name comes back unchanged; a relative source is resolved against
    // the working folder.
    EXPECT_EQ(make_dest_file_name("/c/a/b.pdf", "b", "doc", false), "/c/a/b.doc");
    EXPECT_EQ(make_dest_file_name("/c/a/b.pdf", "b", "doc", true), "b");
    EXPECT_EQ(make_dest_file_name("/c/a/b.pdf", "out", ".txt", false), "/c/a/out.txt");
    EXPECT_EQ(make_dest_file_name("in/b.pdf", "b", "txt", false), dir_ + "/in/b.txt");
}

TEST_F(InTempDir, FileAndPathProbes)
{
    touch("rw.txt");
    touch("ro.txt", 0444);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    struct Case
    {
        const char* path;
        bool read, read_write, path_exists;
    };
    // A folder counts only as a path, and an empty name is the program's folder, so only the path
    // probe succeeds for them; the read-only file fails the read-write probe.
    const Case cases[] = {
        {"rw.txt", true, true, false},
        {"ro.txt", true, false, false},
        {"folder", false, false, true},
        {"missing", false, false, false},
        {"", false, false, true}, // the program's folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tk_is_file_exist(c.path, tk_probe_read), c.read) << c.path;
        EXPECT_EQ(tk_is_file_exist(c.path, tk_probe_read_write), c.read_write) << c.path;
        EXPECT_EQ(tk_is_path_exist(c.path), c.path_exists) << c.path;
        // No probe may leave the working folder changed.
        EXPECT_EQ(cwd(), dir_) << "the probe of " << c.path << " moved the current folder";
    }
    {
        // tk_dir_keeper changes into the folder for its lifetime and restores the old one when
        // destroyed; changed records whether the move succeeded.
        tk_dir_keeper keep("folder");
        EXPECT_TRUE(keep.changed);
        EXPECT_EQ(cwd(), dir_ + "/folder");
    }
    EXPECT_EQ(cwd(), dir_);
    {
        // A missing folder leaves changed false and the working folder untouched.
        tk_dir_keeper keep("missing");
        EXPECT_FALSE(keep.changed);
    }
    EXPECT_EQ(cwd(), dir_);
}

TEST_F(InTempDir, CheckDestFileNameRulesInOrder)
{
    touch("rw.txt");
    touch("ro.txt", 0444);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    struct Case
    {
        const char* path;
        const char* message; // null: passes
    };
    // The order matters. A folder is refused first, then a read-only file, then a missing parent
    // folder; writable and not-yet-existing files pass.
    const Case cases[] = {
        {"folder", "Destination name should specify a file, not folder."},
        {"ro.txt", "Destination name specifies an existing read-only file."},
        {"nowhere/x.txt", "Destination path does not exist.\nPlease verify the correct path was given."},
        {"rw.txt", nullptr},
        {"new.txt", nullptr},
        {"folder/new.txt", nullptr},
    };
    for (const Case& c : cases) {
        try {
            check_dest_file_name(c.path);
            EXPECT_EQ(c.message, nullptr) << c.path << " passed";
        } catch (const tk_exception& e) {
            ASSERT_NE(c.message, nullptr) << c.path << ": " << e.what();
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.level(), 1);
        }
        // Checking must not leave the working folder changed, whether it passes or throws.
        EXPECT_EQ(cwd(), dir_);
    }
}

TEST(DllVersion, MissingLibraryOrExportGivesZero)
{
    EXPECT_EQ(get_dll_version("libdoes-not-exist.so"), 0u);
    // libc loads but has no DllGetVersion, so a library that loads is not enough for a version.
    EXPECT_EQ(get_dll_version("libc.so.6"), 0u); // loads, has no DllGetVersion
}

TEST(ExitProcess, FlushesAndSkipsDestructors)
{
    struct Noisy
    {
        ~Noisy() { std::fputs("destructor ran\n", stdout); }
    };
    // tk_exit_process flushes stdio buffers and ends the process without running destructors. The
    // output must end with the buffered text after the stderr text and carry no destructor line,
    // and -1 shows up as exit code 255.
    EXPECT_EXIT(
        {
            dup2(2, 1); // stdout joins stderr, which the death test reads
            Noisy n;
            std::fputs("[buffered]", stdout);
            std::fputs("[direct]", stderr);
            tk_exit_process(-1);
        },
        testing::ExitedWithCode(255), "\\[direct\\]\\[buffered\\]$");
}

} // namespace

namespace {

// Holds the last text passed to the writer the test installs.
std::string g_clipboard;

TEST(Clipboard, TextGoesToTheInstalledWriterOnly)
{
    tk_copy_to_clipboard("nowhere"); // no writer: nothing happens
    // set_clipboard_writer returns the previous writer, which is put back at the end so later
    // tests see the original state.
    auto previous = platform::set_clipboard_writer([](const std::string& text) {
        g_clipboard = text;
        return true;
    });
    tk_copy_to_clipboard("Internal error: \ncode=615c37");
    EXPECT_EQ(g_clipboard, "Internal error: \ncode=615c37");
    platform::set_clipboard_writer(previous);
}

} // namespace
