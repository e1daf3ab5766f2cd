/*
 * Checks that the text form carries every value type and byte unchanged, that hand-edited text is
 * read line by line with bad lines skipped, and that keys land in private files under the settings
 * folder. The Store fixture gives each test a fresh temporary folder as XDG_CONFIG_HOME and saves
 * HOME, so a test may change either variable. Its TearDown unsets XDG_CONFIG_HOME, sets HOME back
 * and deletes the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/registry.h"

namespace {

using platform::reg_value;

TEST(RegistryText, EveryTypeAndByteSurvivesTheTextForm)
{
    // Bytes 1 to 255; one NUL is appended below, so the value keeps the quoted form while every
    // other byte goes through the escapes.
    std::string all_bytes;
    for (int c = 1; c < 256; ++c)
        all_bytes += static_cast<char>(c);
    // The cases cover both sides of the format rule: text ending in exactly one NUL, against size
    // 0, no NUL and an inner NUL, which leave the quoted form. The empty name is the one written
    // as @.
    const std::vector<reg_value> values = {
        {"plain", platform::reg_sz, std::string("text\0", 5)},
        {"empty", platform::reg_sz, std::string("\0", 1)},
        {"size 0", platform::reg_sz, ""},
        {"no NUL", platform::reg_sz, "ab"},
        {"inner NUL", platform::reg_sz, std::string("a\0b\0", 4)},
        {"every byte", platform::reg_sz, all_bytes + '\0'},
        {"flag", platform::reg_dword, std::string("\x05\0\0\0", 4)},
        {"big", platform::reg_dword, "\xff\xff\xff\xff"},
        {"short dword", platform::reg_dword, "\x01"},
        {"expand", platform::reg_expand_sz, std::string("$HOME\0", 6)},
        {"multi", platform::reg_multi_sz, std::string("a\0b\0\0", 5)},
        {"blob", platform::reg_binary, std::string("\x00\x7f\x80", 3)},
        {"", platform::reg_sz, std::string("default value\0", 14)},
        {"quote \" backslash \\ newline \n", platform::reg_sz, std::string("v\0", 2)},
    };
    const std::string text = platform::reg_format("HKEY_CURRENT_USER\\Software\\X", values);
    const std::vector<reg_value> back = platform::reg_parse(text);
    // Stops here on a size mismatch, because the loop below indexes back by the positions in
    // values; the whole formatted text is printed on failure.
    ASSERT_EQ(back.size(), values.size()) << text;
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].name, values[i].name);
        EXPECT_EQ(back[i].type, values[i].type) << values[i].name;
        EXPECT_EQ(back[i].data, values[i].data) << values[i].name;
    }
    // one value per line, readable forms where they exist
    for (const char* line : {"\"plain\"=\"text\"\n", "\"empty\"=\"\"\n", "\"size 0\"=hex(1):\n",
                             "\"flag\"=dword:00000005\n", "\"big\"=dword:ffffffff\n",
                             "\"blob\"=hex:00,7f,80\n", "@=\"default value\"\n",
                             "\"quote \\\" backslash \\\\ newline \\n\"=\"v\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST(RegistryText, HandEditedLinesAreReadOrSkipped)
{
    // Of these lines only the two "crlf" lines and "upper" parse. "bad hex" has an odd digit, "bad
    // dword" has nine digits, \q is no known escape and "no quotes" lacks a quoted name. The later
    // "crlf" replaces the earlier one but keeps the first one's place, so crlf comes before upper.
    const std::string text = "Windows style header\r\n"
                             "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                             "; a comment\r\n"
                             "\"crlf\"=dword:1\r\n"
                             "\"upper\"=hex(2):41,42,00\n"
                             "\"bad hex\"=hex(1):4\n"
                             "\"bad dword\"=dword:123456789\n"
                             "\"bad escape\"=\"\\q\"\n"
                             "no quotes=\"x\"\n"
                             "\"crlf\"=dword:00000002\n";
    const std::vector<reg_value> v = platform::reg_parse(text);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].name, "crlf");
    EXPECT_EQ(v[0].data, std::string("\x02\0\0\0", 4)) << "the later line wins";
    EXPECT_EQ(v[1].name, "upper");
    EXPECT_EQ(v[1].type, platform::reg_expand_sz);
}

class Store : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX of this buffer, so tmpl then names the folder it created.
        std::string tmpl = testing::TempDir() + "registry_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // HOME is saved because KeyPathsMapToFilesUnderTheConfigFolder overwrites it; an unset
        // HOME comes back as an empty string.
        const char* home = std::getenv("HOME");
        home_ = home ? home : "";
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", home_.c_str(), 1);
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Names in a folder, leaving out those starting with a dot, which drops "." and "..".
    std::vector<std::string> list(const std::string& dir)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    std::string root_, home_;
};

TEST_F(Store, KeyPathsMapToFilesUnderTheConfigFolder)
{
    // A leading "Software" is dropped and every other element stays. Among the bad paths,
    // "Software" alone leaves no element, and the trailing backslash leaves an empty one.
    EXPECT_EQ(platform::reg_key_file(platform::reg_hive::current_user, "Software\\Morrowick\\Kestrine"),
              root_ + "/Morrowick/Kestrine.reg");
    EXPECT_EQ(platform::reg_key_file(platform::reg_hive::current_user, "Vendor\\A\\B"),
              root_ + "/Vendor/A/B.reg");
    for (const char* bad : {"", "Software", "Software\\..", "Software\\a\\", "x/y", "Software\\."})
        EXPECT_EQ(platform::reg_key_file(platform::reg_hive::current_user, bad), "") << bad;

    // A relative XDG_CONFIG_HOME is not used, so the path falls back to $HOME/.config.
    setenv("XDG_CONFIG_HOME", "relative/not/used", 1);
    setenv("HOME", root_.c_str(), 1);
    EXPECT_EQ(platform::reg_key_file(platform::reg_hive::current_user, "Software\\M\\P"),
              root_ + "/.config/M/P.reg");
}

TEST_F(Store, WritesArePrivateAndAtomic)
{
    platform::reg_key key;
    platform::reg_disposition how{};
    ASSERT_EQ(platform::reg_key::open(platform::reg_hive::current_user, "Software\\M\\P", key, &how), 0);
    EXPECT_EQ(how, platform::reg_created_new_key);
    struct stat st;
    ASSERT_EQ(stat((root_ + "/M").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Twenty writes, cycling through n0, n1 and n2, each replace the file. Only P.reg may remain
    // afterwards, which shows that no temporary file was left behind.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(key.set("n" + std::to_string(i % 3), platform::reg_dword, "\1\0\0\0"), 0);
    ASSERT_EQ(stat(key.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(list(root_ + "/M"), std::vector<std::string>{"P.reg"}) << "a temporary file was left";

    unsigned type = 0;
    std::string data;
    EXPECT_EQ(key.query("n2", type, data), 0);
    EXPECT_EQ(key.query("n3", type, data), platform::reg_not_found);
    EXPECT_EQ(key.remove("n2"), 0);
    EXPECT_EQ(key.query("n2", type, data), platform::reg_not_found);
    EXPECT_EQ(key.remove("n2"), platform::reg_not_found);

    // Setting a value to what it holds leaves the file as it is, unless the file is not private.
    ASSERT_EQ(stat(key.file().c_str(), &st), 0);
    // Each write renames a new file into place, which gives the path a new inode. An unchanged
    // inode therefore means no write happened.
    const ino_t before = st.st_ino;
    ASSERT_EQ(key.set("n0", platform::reg_dword, "\1\0\0\0"), 0);
    ASSERT_EQ(stat(key.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before) << "an unchanged value rewrote the file";
    ASSERT_EQ(key.set("n0", platform::reg_dword, std::string("\2\0\0\0", 4)), 0);
    ASSERT_EQ(stat(key.file().c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before) << "a changed value is written";
    // With the file readable by others, setting the same value must still rewrite it with mode
    // 0600.
    ASSERT_EQ(chmod(key.file().c_str(), 0644), 0);
    ASSERT_EQ(key.set("n0", platform::reg_dword, std::string("\2\0\0\0", 4)), 0);
    ASSERT_EQ(stat(key.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a file others can read is written private again";
    ASSERT_EQ(key.query("n0", type, data), 0);
    EXPECT_EQ(data, std::string("\2\0\0\0", 4));

    // a second open sees the values of the first
    platform::reg_key again;
    ASSERT_EQ(platform::reg_key::open(platform::reg_hive::current_user, "Software\\M\\P", again, &how), 0);
    EXPECT_EQ(how, platform::reg_opened_existing_key);
    std::vector<reg_value> values;
    ASSERT_EQ(again.values(values), 0);
    // n0 and n1 remain once n2 is removed.
    EXPECT_EQ(values.size(), 2u);
}

} // namespace
