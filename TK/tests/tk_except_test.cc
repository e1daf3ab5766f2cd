/*
 * Checks the TK error types and two users of them. tk_mail_assertion turns a file and line into a
 * hex code string at level 2. tk_exception falls back to a fixed text for an empty message.
 * tk_exception_ex reads the current errno, and tk_final_exception passes through tk_exception
 * handlers. The singleton tests decode the assertion text to find which check fired, and the log
 * test shows that tk_log output reaches a file only while a tk_logger lives.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "TK/tk_singl.h"

namespace {

// One expected assertion: the file and line given to the constructor, and the exact what() text
// compared against.
struct AssertionCase
{
    const char* file;
    int line;
    const char* text;
};

TEST(Assertion, TextIsHexOfFileBackslashLine)
{
    // Each code spells the bytes of file, a backslash and the decimal line as hex; an empty file
    // with line zero still gets a code, so neither input is rejected.
    const AssertionCase cases[] = {
        {"a", 7, "Internal error: \ncode=615c37"},
        {"..\\TK/tk_singl.h", 35,
         "Internal error: \ncode=2e2e5c544b2f746b5f73696e676c2e685c3335"},
        {"", 0, "Internal error: \ncode=5c30"},
    };
    for (const AssertionCase& c : cases) {
        tk_mail_assertion a(c.file, c.line);
        EXPECT_STREQ(a.what(), c.text) << c.file;
        // Assertions use level 2 and carry no numeric code, so the text is their only payload.
        EXPECT_EQ(a.level(), 2);
        EXPECT_EQ(a.code(), 0);
    }
}

TEST(Exception, EmptyMessageIsUnknownAndLevelIsKept)
{
    // An empty message is replaced by the fallback text, while the level passed in is kept.
    tk_exception e("", 1);
    EXPECT_STREQ(e.what(), "Unknown exception");
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.level(), 1);
    // The level-only constructor yields the same fallback text.
    tk_exception only_level(0);
    EXPECT_STREQ(only_level.what(), "Unknown exception");
    EXPECT_EQ(only_level.level(), 0);
}

TEST(Exception, ExCarriesTheFailedOpensErrno)
{
    // The failing fopen leaves errno at ENOENT, which the default-constructed tk_exception_ex
    // takes as its code and turns into the matching strerror text.
    FILE* f = std::fopen("/nonexistent-folder/x", "rb");
    ASSERT_EQ(f, nullptr);
    tk_exception_ex e;
    EXPECT_EQ(e.code(), ENOENT);
    EXPECT_STREQ(e.what(), std::strerror(ENOENT));
    EXPECT_EQ(e.level(), 1);
    // With errno cleared there is no error to describe, so the fallback text is expected.
    errno = 0;
    tk_exception_ex none;
    EXPECT_STREQ(none.what(), "Unknown exception");
}

TEST(Exception, FinalIsCaughtByStdExceptionOnly)
{
    // tk_final_exception must slip past the tk_exception handler and reach the outer
    // std::exception one.
    bool by_tk = false, by_std = false;
    try {
        try {
            throw tk_final_exception();
        } catch (const tk_exception&) {
            by_tk = true;
        }
    } catch (const std::exception&) {
        by_std = true;
    }
    EXPECT_FALSE(by_tk);
    EXPECT_TRUE(by_std);

    // and the family members are caught as tk_exception
    bool caught = false;
    try {
        // tk_mail_assertion, by contrast, is caught as a tk_exception and keeps its level through
        // the base reference.
        throw tk_mail_assertion("a", 1);
    } catch (const tk_exception& e) {
        caught = e.level() == 2;
    }
    EXPECT_TRUE(caught);
}

// Empty singleton type, so the test controls every instance the registry sees.
struct Gadget : tk_singleton<Gadget>
{
};

// Recovers the line recorded in an assertion: it turns the hex pairs after the marker back into
// characters, checks that the file part is the singleton header, and parses the digits after the
// last backslash.
int assertion_line(const tk_mail_assertion& a)
{
    // the hex digits after "code=" spell "<file>\<line>"
    const std::string text = a.what();
    const std::string hex = text.substr(text.find("code=") + 5);
    std::string plain;
    // The bound i + 1 < size stops before an odd trailing digit, so only whole byte pairs are
    // decoded.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        plain += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(plain.rfind("..\\TK/tk_singl.h\\", 0), 0u) << plain;
    return std::stoi(plain.substr(plain.rfind('\\') + 1));
}

TEST(Singleton, RegistersAndAssertsAtTheGivenLines)
{
    // With no live instance, instance() and instance_ex() both raise assertions, each recording a
    // different line in the header.
    EXPECT_FALSE(Gadget::exists());
    try {
        Gadget::instance();
        FAIL() << "no assertion without an instance";
    } catch (const tk_mail_assertion& a) {
        EXPECT_EQ(assertion_line(a), 59);
    }
    try {
        Gadget::instance_ex();
        FAIL();
    } catch (const tk_mail_assertion& a) {
        EXPECT_EQ(assertion_line(a), 66);
    }
    {
        Gadget first;
        EXPECT_EQ(&Gadget::instance(), &first);
        try {
            // A second instance throws from its constructor while one is registered, and that
            // throw must not unregister the first.
            Gadget second;
            FAIL() << "a second instance registered";
        } catch (const tk_mail_assertion& a) {
            EXPECT_EQ(assertion_line(a), 35);
        }
        // the failed second instance left the first registered
        EXPECT_EQ(&Gadget::instance(), &first);
    }
    // Destroying the registered instance unregisters it, so exists() is false again.
    EXPECT_FALSE(Gadget::exists());
}

// Reads the whole file in binary mode so CR bytes are compared exactly.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Log, NothingWithoutLoggerThresholdAndCrlfWithOne)
{
    const std::string path = testing::TempDir() + "tk_log_test.log";
    std::remove(path.c_str());
    // Without a live tk_logger, tk_log writes nowhere, so the file is never created.
    tk_log(3, "%s", "nobody listens");
    EXPECT_FALSE(std::ifstream(path).good());
    {
        // Pre-filled content shows that the logger's first call empties the file even when its
        // message is dropped.
        std::ofstream(path) << "old run\n";
        tk_logger logger(path, 2, true, false);
        // The logger's second argument acts as the threshold: level 1 is dropped here and level 3
        // is written.
        tk_log(1, "%s", "below the threshold");
        EXPECT_EQ(slurp(path), "") << "the first call empties the file";
        // The format is applied once, so a %s inside an argument stays literal text; each entry
        // ends with CR LF in this configuration.
        tk_log(3, "value %d: %s", 4, "%s kept as text");
        EXPECT_EQ(slurp(path), "value 4: %s kept as text\r\n");
    }
    {
        // With the two flags swapped, the entry gets an eight-character prefix with colons at
        // offsets 2 and 5, then a space and the text, and no CR LF: 8 + 2 = 10 bytes.
        tk_logger logger(path, 1, false, true);
        tk_log(1, "x");
        const std::string line = slurp(path);
        ASSERT_EQ(line.size(), 10u);
        EXPECT_EQ(line[2], ':');
        EXPECT_EQ(line[5], ':');
        EXPECT_EQ(line.substr(8), " x");
    }
    std::remove(path.c_str());
}

} // namespace
