/*
 * Tests tk_regk, a registry-style key kept as a text file under XDG_CONFIG_HOME. The key's last
 * two parts become a folder and a .reg file, as file_ shows, and values are lines holding dword,
 * quoted text or hex(type) data. The fixture points XDG_CONFIG_HOME at a fresh folder per test and
 * can write or read the store directly. Settings follows the calling pattern: create the key,
 * transfer each value in one direction, close, and AND the results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TK/tk_except.h"
#include "TK/tk_regk.h"

namespace {

// Key path under the current user; its last two parts name the store's folder and file.
const char kKey[] = "Software\\Morrowick\\Testbond";

// Points the store at a fresh temporary folder for each test.
class Registry : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = testing::TempDir() + "tk_regk_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // Overwrite flag 1 replaces any inherited value, so the store lands in the test folder.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        file_ = root_ + "/Morrowick/Testbond.reg";
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    void write_store(const std::string& body)
    {
        mkdir((root_ + "/Morrowick").c_str(), 0700);
        // The file starts with the section header naming the full key, followed by the given value
        // lines.
        std::ofstream(file_) << "[HKEY_CURRENT_USER\\" << kKey << "]\n" << body;
    }
    std::string read_store()
    {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root_, file_;
};

// A settings transfer as the converters write it: every call runs, the result is their AND.
struct Settings
{
    bool open_on_exit = true;
    bool tables = false;
    std::string src, dest;

    // On load the two booleans are first reset to their defaults. Every transfer runs even after
    // an earlier one fails, because ok comes last in each &&, so one missing value does not skip
    // the rest.
    bool serialize(tk_regk& key, bool save)
    {
        // A non-zero result from create ends the transfer at once with failure, before any value
        // is touched.
        if (key.create(&platform_current_user, key.path()) != 0)
            return false;
        if (!save) {
            open_on_exit = true;
            tables = false;
        }
        bool ok = key.serialize_bool("open on exit", open_on_exit, save);
        ok = key.serialize_bool("tables", tables, save) && ok;
        ok = key.serialize_string("src", src, save) && ok;
        ok = key.serialize_string("dest", dest, save) && ok;
        key.close();
        return ok;
    }
};

TEST_F(Registry, MissingKeyIsCreatedAndDefaultsStand)
{
    tk_regk key(kKey);
    Settings s;
    s.src = "kept";
    // A fresh key stores nothing, so the load fails, the defaults stand and src keeps its value;
    // still, the key file is created with mode 0600 and the key is closed afterwards.
    EXPECT_FALSE(s.serialize(key, false));
    EXPECT_TRUE(s.open_on_exit);
    EXPECT_FALSE(s.tables);
    EXPECT_EQ(s.src, "kept");
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0) << "the key was not created";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(key.is_open());
}

TEST_F(Registry, SaveThenLoadRoundTrips)
{
    tk_regk key(kKey);
    Settings out;
    out.open_on_exit = false;
    out.tables = true;
    // Quotes, a backslash and a newline test how text is escaped in the store.
    out.src = "/home/ann/a \"quoted\" \\ path\n.pdf";
    out.dest = "";
    ASSERT_TRUE(out.serialize(key, true));
    Settings in;
    in.dest = "before";
    EXPECT_TRUE(in.serialize(key, false));
    EXPECT_FALSE(in.open_on_exit);
    EXPECT_TRUE(in.tables);
    EXPECT_EQ(in.src, out.src);
    EXPECT_EQ(in.dest, "") << "a stored empty text is a text";
    const std::string text = read_store();
    // Booleans are written as dword 0 or 1.
    EXPECT_NE(text.find("\"open on exit\"=dword:00000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"tables\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"dest\"=\"\"\n"), std::string::npos) << text;
}

struct StoredCase
{
    const char* what;
    const char* line;        // the store's line for "tables" and "src"
    bool tables_loaded;      // serialize_bool("tables") result
    bool tables_value;       // tables after the load (default false)
    bool src_loaded;         // serialize_string("src") result
    const char* src_value;   // src after the load (was "old")
};

TEST_F(Registry, StoredValuesLoadByTheirType)
{
    // In the store a dword loads as a boolean, and any non-zero value is true. Text comes from
    // quoted values or hex(1)/hex(2) bytes read up to the first NUL, and empty data keeps the
    // variable. A value of the wrong type keeps the variable and reports failure, and unparsable
    // lines are ignored.
    const StoredCase cases[] = {
        {"a boolean stored as 5 loads as true", "\"tables\"=dword:00000005\n", true, true, false, "old"},
        {"a boolean stored as 0 loads as false", "\"tables\"=dword:00000000\n", true, false, false, "old"},
        {"a text of size 0 keeps the variable", "\"src\"=hex(1):\n", false, false, false, "old"},
        {"a text without its NUL is read whole", "\"src\"=hex(1):61,62\n", false, false, true, "ab"},
        {"a text ends at its first NUL", "\"src\"=hex(1):61,00,62,00\n", false, false, true, "a"},
        {"an expandable text is a text", "\"src\"=hex(2):78,00\n", false, false, true, "x"},
        {"a short text under a boolean's name keeps the default", "\"tables\"=\"abc\"\n", false, false, false, "old"},
        {"a long text under a boolean's name keeps the default", "\"tables\"=\"abcdefgh\"\n", false, false, false, "old"},
        {"a number under a text's name keeps the text", "\"src\"=dword:00000001\n", false, false, false, "old"},
        {"a number of 8 bytes is no boolean", "\"tables\"=hex(4):01,00,00,00,00,00,00,00\n", false, false, false, "old"},
        {"a garbled line is skipped", "\"tables\"=dword:zz\n\"src\"=\"unterminated\n", false, false, false, "old"},
    };
    for (const StoredCase& c : cases) {
        // The store is rewritten before each case, so no case sees another's values.
        write_store(c.line);
        tk_regk key(kKey);
        ASSERT_EQ(key.create(&platform_current_user, key.path()), 0);
        bool tables = false;
        std::string src = "old";
        EXPECT_EQ(key.serialize_bool("tables", tables, false), c.tables_loaded) << c.what;
        EXPECT_EQ(tables, c.tables_value) << c.what;
        EXPECT_EQ(key.serialize_string("src", src, false), c.src_loaded) << c.what;
        EXPECT_EQ(src, c.src_value) << c.what;
    }
}

TEST_F(Registry, BooleanStoredAsFiveIsSavedBackAsOne)
{
    // The stored 5 loads as true and is saved back as 1, while a value the transfer never names
    // must survive the save.
    write_store("\"tables\"=dword:00000005\n\"other\"=\"kept\"\n");
    tk_regk key(kKey);
    Settings s;
    s.serialize(key, false);
    EXPECT_TRUE(s.tables);
    ASSERT_TRUE(s.serialize(key, true));
    const std::string text = read_store();
    EXPECT_NE(text.find("\"tables\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"other\"=\"kept\"\n"), std::string::npos) << "a foreign value was lost";
}

TEST_F(Registry, ClosedKeyAndMisuse)
{
    tk_regk key(kKey);
    bool b = true;
    std::string s = "x";
    // Before create the key is closed, so transfers in either direction fail.
    EXPECT_FALSE(key.serialize_bool("tables", b, false));
    EXPECT_FALSE(key.serialize_string("src", s, true));
    // Each misuse must raise tk_mail_assertion whose text names the registry source file and the
    // line it records.
    const struct
    {
        int line;
        std::function<void()> call;
    } misuse[] = {
        {64, [&] { key.create(nullptr, kKey); }},
        {123, [&] { key.set_dword(1, "x"); }},
        {130, [&] { key.set_string(nullptr, "x"); }},
        {131, [&] { key.set_string("t", "x"); }},
        {111, [&] { unsigned long v; key.query_string(nullptr, "x", nullptr); (void)v; }},
    };
    for (const auto& m : misuse) {
        try {
            m.call();
            ADD_FAILURE() << "no assertion for line " << m.line;
        } catch (const tk_mail_assertion& a) {
            EXPECT_STREQ(a.what(), tk_assertion_text("..\\TK/tk_regk.cc", m.line).c_str());
        }
    }
}

TEST_F(Registry, KeyThatNamesNoFileFailsAndKeepsTheOpenKey)
{
    tk_regk key(kKey);
    platform::reg_disposition how{};
    // The disposition reports whether create made a new key or opened an existing one.
    ASSERT_EQ(key.create(&platform_current_user, kKey, &how), 0);
    EXPECT_EQ(how, platform::reg_created_new_key);
    // Names with .., an empty part, a single part or a forward slash map to no store file; each
    // must fail and leave the earlier key open.
    for (const char* bad : {"Software\\..\\x", "Software\\a\\\\b", "Software", "a/b"})
        EXPECT_NE(key.create(&platform_current_user, bad), 0) << bad;
    EXPECT_TRUE(key.is_open());
    ASSERT_EQ(key.create(&platform_current_user, kKey, &how), 0);
    EXPECT_EQ(how, platform::reg_opened_existing_key);
}

TEST_F(Registry, StoreThatVanishedMakesTheTransferFail)
{
    tk_regk key(kKey);
    ASSERT_EQ(key.create(&platform_current_user, kKey), 0);
    // the folder of the store becomes a plain file (root too cannot write below it)
    std::string cmd = "rm -rf '" + root_ + "/Morrowick' && touch '" + root_ + "/Morrowick'";
    // Once the folder is a plain file, every later read or write of the store fails.
    ASSERT_EQ(system(cmd.c_str()), 0);
    bool b = true;
    std::string s = "x";
    // Both transfers fail, the failed load leaves s as it was, and reopening the key fails as
    // well.
    EXPECT_FALSE(key.serialize_bool("tables", b, true));
    EXPECT_FALSE(key.serialize_string("src", s, false));
    EXPECT_EQ(s, "x");
    EXPECT_NE(key.create(&platform_current_user, kKey), 0);
}

} // namespace
