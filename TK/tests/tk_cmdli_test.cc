/*
 * Walks a tk_cmdli iterator over argument lists and checks each argument's table id and value, and
 * the count of positional arguments. The misuse tests compare each tk_mail_assertion's text with
 * tk_assertion_text for the source location it names. Matching takes the first table entry that
 * the argument starts with, so the table order decides the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TK/tk_cmdli.h"

namespace {

// The Word agent's table: its order decides what a prefix-sharing argument is.
const tk_cmdli_option kTable[] = {
    {0, "--dest="}, {1, "--help"}, {2, "--no_graph"}, {3, "--no_pict"}, {4, "--mode=2"},
    {5, "--mode=1"}, {6, "--mode=0"}, {7, "--pswd="}, {8, "--src="}, {9, "--tab"},
    {10, "--xp"}, {0, ""},
};

struct Seen
{
    int id;
    std::string value;
    // The defaulted comparison lets a whole vector of Seen be compared in one expectation.
    bool operator==(const Seen&) const = default;
};

struct Walk
{
    std::vector<Seen> seen;
    int positional = 0;
};

Walk walk(std::vector<std::string> args)
{
    // Puts a program name first, as a real argv has, so the iterator starts at the second entry.
    args.insert(args.begin(), "ksxagent");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // A terminating null, as in a real argv; it is not counted in argc.
    argv.push_back(nullptr);
    Walk w;
    tk_cmdli it(static_cast<int>(args.size()), argv.data(), kTable);
    for (; it.valid(); it.next())
        w.seen.push_back({it.id(), it.value()});
    w.positional = it.positional_count();
    return w;
}

struct Case
{
    const char* what;
    std::vector<std::string> args;
    std::vector<Seen> seen;
    int positional;
};

TEST(Cmdli, ClassifiesByPrefixInTableOrder)
{
    // "--mode=12" misses "--mode=2" and matches "--mode=1", leaving "2" as its value. "--tabx"
    // matches "--tab" with "x" left over. A flag-like entry such as "--mode=1" has an empty value.
    const Case cases[] = {
        {"no arguments", {}, {}, 0},
        {"a value option", {"--src=a.pdf"}, {{8, "a.pdf"}}, 0},
        {"an empty value", {"--src="}, {{8, ""}}, 0},
        {"a flag continued by text is the flag", {"--tabx"}, {{9, "x"}}, 0},
        {"--mode=12 is --mode=1", {"--mode=12"}, {{5, "2"}}, 0},
        {"--dest without = is positional", {"--dest", "out.doc"}, {{-1, "--dest"}, {-1, "out.doc"}}, 2},
        {"the value keeps its equals sign", {"--pswd=a=b"}, {{7, "a=b"}}, 0},
        {"matching is case-sensitive", {"--SRC=a"}, {{-1, "--SRC=a"}}, 1},
        {"a repeated option is reported twice in order", {"--mode=1", "--mode=0"}, {{5, ""}, {6, ""}}, 0},
        {"an empty argument is positional", {""}, {{-1, ""}}, 1},
    };
    for (const Case& c : cases) {
        Walk w = walk(c.args);
        EXPECT_EQ(w.seen, c.seen) << c.what;
        EXPECT_EQ(w.positional, c.positional) << c.what;
    }
}

std::string cmdli_assertion(const char* file, int line)
{
    return tk_assertion_text(file, line);
}

TEST(Cmdli, MisuseAssertsAtTheGivenLines)
{
    // Twenty-two entries, the first replaced by the program name; this argv has no terminating
    // null.
    std::vector<std::string> args(22, "pos");
    args[0] = "prog";
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());

    // argc 1 holds only the program name, so the iterator starts out invalid.
    tk_cmdli none(1, argv.data(), kTable);
    EXPECT_FALSE(none.valid());
    const struct
    {
        const char* file;
        int line;
        std::function<void()> call;
    } misuse[] = {
        {"..\\TK/tk_cmdli.h", 140, [&] { (void)none.id(); }},
        {"..\\TK/tk_cmdli.h", 147, [&] { (void)none.value(); }},
        {"..\\TK/tk_cmdli.cc", 60, [&] { none.next(); }},
    };
    // Each call on the invalid iterator must throw a tk_mail_assertion naming the expected source
    // location; a silent return is a failure.
    for (const auto& m : misuse) {
        try {
            m.call();
            ADD_FAILURE() << "no assertion for line " << m.line;
        } catch (const tk_mail_assertion& a) {
            EXPECT_STREQ(a.what(), cmdli_assertion(m.file, m.line).c_str());
        }
    }

    // 20 positional arguments fit; the 21st asserts
    tk_cmdli it(21, argv.data(), kTable);
    // argc 21 leaves exactly twenty positional arguments after the program name.
    while (it.valid() && it.positional_count() < 20)
        it.next();
    EXPECT_EQ(it.positional_count(), 20);
    EXPECT_STREQ(it.positional(19), "pos");
    try {
        // argc 22 gives a twenty-first positional argument, which must assert while the walk runs.
        tk_cmdli full(22, argv.data(), kTable);
        while (full.valid())
            full.next();
        FAIL() << "a 21st positional argument was kept";
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), cmdli_assertion("..\\TK/tk_cmdli.h", 52).c_str());
    }
}

} // namespace
