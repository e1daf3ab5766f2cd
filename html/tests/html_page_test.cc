// The page writer on hand-built pages, byte for byte against golden files (html/tests/golden):
// header and base size, picture block, line blocks and spans, style changes, sub and sup,
// bullets, underlines, anchors, page and single-file modes.
//
// After a deliberate change of the output: MW_UPDATE_GOLDEN=1 ./html_tests, then review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "html/tests/html_test_support.h"

namespace {

using namespace htm_test;

void expectGolden(const std::string& name, const std::string& actual)
{
    const fs::path golden = fs::path(MW_SOURCE_DIR) / "html/tests/golden" / (name + ".html");
    if (std::getenv("MW_UPDATE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        writeFile(golden, actual);
    }
    EXPECT_EQ(actual, read_file(golden)) << name << ": rerun with MW_UPDATE_GOLDEN=1, review diff";
}

struct GoldenCase
{
    const char* name;
    const char* fixture;
    void (*decorate)(html_layout::TextPage&);
};

void makeRed(html_layout::TextPage& page)
{
    html_layout::TextWord* w = findWord(page, u"red");
    w->color[0] = 1.0;
}

const GoldenCase kPages[] = {
    {"empty", "page 612 792\n", nullptr},
    {"one-line", "page 850 1100\nfont Times\nw 100 200 16 Hello font=Times\n"
                 "w 150 200 16 world font=Times\n",
     nullptr},
    {"styles",
     "page 850 1100\nfont Times\nfont Times-Bold\nfont Courier\nfont Helvetica-Oblique\n"
     "w 100 200 16 plain font=Times\n"
     "w 150 200 16 bold font=Times-Bold\n"
     "w 200 200 16 mono font=Courier\n"
     "w 250 200 16 slant font=Helvetica-Oblique\n"
     "w 300 200 16 red font=Times\n"
     "w 330 200 17.5 big font=Times\n"
     "w 370 200 16.05 same font=Times\n",
     makeRed},
    // A small word inside the line's box joins it as it is; one that sticks out of it by more
    // than a fifth of its height is folded in as a superscript or subscript.
    {"scripts",
     "page 850 1100\nfont Times\n"
     "w 100 200 20 E font=Times\n"
     "w 115 200 20 =mc font=Times\n"
     "w 146 191 15 2 font=Times\n"
     "w 100 300 20 H font=Times\n"
     "w 111 309 15 2 font=Times\n"
     "w 119 300 20 O font=Times\n"
     "w 100 400 20 x font=Times\n"
     "w 111 397 12 inside font=Times\n",
     nullptr},
    {"bullet",
     "page 850 1100\nfont Symbol\nfont Times\n"
     "word \"\\u2022\\u0002\" 100 188 108 204 base=200 size=16 font=Symbol\n"
     "w 120 200 16 Item font=Times\n"
     "w 160 200 16 one font=Times\n",
     nullptr},
    {"two-lines-ordered-by-base",
     "page 850 1100\nfont Times\n"
     "w 300 200 16 right font=Times\n"
     "w 100 205 12 left font=Times\n"
     "w 100 260 16 below font=Times\n",
     nullptr},
};

TEST(HtmlPage, GoldenPages)
{
    for (const GoldenCase& c : kPages) {
        SCOPED_TRACE(c.name);
        HandDevice d("C:\\docs\\report.pdf", false, 5);
        expectGolden(c.name, d.page(c.fixture, c.decorate));
    }
}

// The text of the page's first line block, tags and line feeds taken out, references kept.
std::string firstLineText(const std::string& html)
{
    const std::string open = "<div class=\"pos\" id=\"_1";
    const size_t start = html.find('>', html.find(open)) + 1;
    const std::string inner = html.substr(start, html.find("</div>", start) - start);
    std::string text;
    bool inTag = false;
    for (char c : inner) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag && c != '\n')
            text += c;
    }
    return text;
}

// A blank goes between two words only where the page has a gap: CJK characters shown one by one
// in alternating fonts (a word each) stay together, as do a word's pieces in two fonts; a gap
// wider than the font's smallest space is written as one blank.
TEST(HtmlPage, TouchingWordsAreWrittenWithoutABlankBetweenThem)
{
    const struct
    {
        const char* name;
        const char* words;
        const char* text;
    } cases[] = {
        {"CJK characters in alternating fonts",
         "w 100 200 16 目 font=A cw=1\n"
         "w 116 200 16 录 font=B cw=1\n",
         "&#30446;&#24405;"},
        {"CJK phrases with a real gap",
         "w 100 200 16 参 font=A cw=1\n"
         "w 116 200 16 考 font=B cw=1\n"
         "w 140 200 16 简 font=A cw=1\n",
         "&#21442;&#32771; &#31616;"},
        {"a word's pieces in two fonts",
         "w 100 200 16 foo font=A\n"
         "w 124 200 16 bar font=B\n",
         "foobar"},
        {"a gap below the smallest space",
         "w 100 200 16 ab font=A\n"
         "w 117.5 200 16 cd font=B\n",
         "abcd"},
        {"a gap of a space",
         "w 100 200 16 plain font=A\n"
         "w 145 200 16 word font=B\n",
         "plain word"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandDevice d;
        const std::string html =
            d.page(std::string("page 850 1100\nfont A min=0.15\nfont B min=0.15\n") + c.words);
        EXPECT_EQ(firstLineText(html), c.text) << html;
    }
}

TEST(HtmlPage, UnderlinedCharactersAreWrappedOneByOne)
{
    HandDevice d;
    // "under" spans x 100..140 at base 200; the line under its first three characters only.
    d.metrics.underlines.push_back({100, 124.5, 201});
    expectGolden("underline", d.page("page 850 1100\nfont Times\nw 100 200 16 under font=Times\n"
                                     "w 150 200 16 not font=Times\n"));
}

TEST(HtmlPage, LinksBecomeAnchorsThatNestInsideTheLineAndCloseAtItsEnd)
{
    static std::unique_ptr<LinkURI> a, b, goTo;
    a = uriAction("http://a.example/");
    b = uriAction("https://b.example/x?y=1&z=2");
    HandDevice d;
    const std::string html = d.page(
        "page 850 1100\nfont Times\nfont Times-Bold\n"
        "w 100 200 16 one font=Times\n"
        "w 140 200 16 two font=Times-Bold\n"
        "w 180 200 16 three font=Times\n"
        "w 240 200 16 four font=Times\n"
        "w 300 200 16 plain font=Times\n"
        "w 100 240 16 next font=Times\n",
        [](html_layout::TextPage& page) {
            findWord(page, u"one")->link = a.get();
            findWord(page, u"two")->link = a.get();
            findWord(page, u"three")->link = b.get();
            findWord(page, u"four")->link = b.get();
            findWord(page, u"next")->link = b.get();
        });
    expectGolden("links", html);
    // One anchor per run of one target, two adjacent targets two anchors, none across lines.
    EXPECT_EQ(starting(parsed_items(d.cwd.path / "page_001.html"), "anchor"),
              (std::vector<std::string>{"http://a.example/|one two",
                                        "https://b.example/x?y=1&z=2| three four",
                                        "https://b.example/x?y=1&z=2|next"}));
}

TEST(HtmlPage, PageModeNamesPageAndCountAndDoublesBackslashesInTheScriptTitle)
{
    HandDevice d("C:\\docs\\report.pdf", false, 5);
    d.page("page 100 100\n");
    const std::string second = d.page("page 100 100\n");
    EXPECT_NE(second.find("    var pagetitle=\"C:\\\\docs\\\\report.pdf - page 2 of 5\";\n"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("<body  id=\"10.0\" onload=\"setpagenum(2)\">\n"), std::string::npos);
    EXPECT_NE(second.find("src=\"page_002.jpg\""), std::string::npos);
    EXPECT_TRUE(fs::exists("page_001.html"));
}

TEST(HtmlPage, SingleFileStacksThreePagesUnderOneHeaderAndOneClosing)
{
    HandDevice d("C:\\docs\\report.pdf", true, 3);
    d.page("page 850 1100\nfont Times\nw 100 200 16 first font=Times\n");
    d.page("page 850 900\nfont Times\nw 100 200 16 second font=Times\n");
    const std::string all = d.page("page 600 700\nfont Times\nw 100 200 16 third font=Times\n");
    expectGolden("single", all);
    EXPECT_FALSE(fs::exists("page_001.html"));
    EXPECT_EQ(d.dev.pageNumber(), 4);
}

// Every "top:" of the page file, in order.
std::vector<long long> tops(const std::string& html)
{
    std::vector<long long> out;
    const std::regex top("top:(-?[0-9]+)");
    for (auto m = std::sregex_iterator(html.begin(), html.end(), top); m != std::sregex_iterator();
         ++m)
        out.push_back(std::stoll((*m)[1]));
    return out;
}

// Positions are summed in 64 bits and kept within the int range: a line far above its page keeps
// the most negative top, and pages taller than the int range stacked in one file keep the
// largest one, where int arithmetic wrapped them to the other sign (and pages overlapped).
TEST(HtmlPage, AbsurdGeometryGivesClampedTopsNotWrappedOnes)
{
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    const char* const tallPage =
        "page 612 3e9\nfont Times\nword a 100 188 108 204 base=200 size=16 font=Times\n";
    struct Case
    {
        const char* name;
        bool single;
        std::vector<const char*> pages;
        std::vector<long long> tops; // picture and line blocks of the last file, in order
    };
    const Case cases[] = {
        {"a line three billion pixels above its page",
         false,
         {"page 850 1100\nfont Times\n"
          "word up 100 -3e9 120 -2999999984 base=-2999999984 size=16 font=Times\n"},
         {0, kMin}},
        {"pages taller than the int range in one file",
         true,
         {tallPage, tallPage, tallPage},
         {0, 186, kMax, kMax, kMax, kMax}},
    };
    for (const Case& c : cases) {
        HandDevice d("doc.pdf", c.single, static_cast<int>(c.pages.size()));
        std::string html;
        for (const char* page : c.pages)
            html = d.page(page);
        EXPECT_EQ(tops(html), c.tops) << c.name;
    }
}

} // namespace
