// The HTML layout fork on hand-built word lists: its font table, sizes without reduction, the
// line fit with the box-overlap rule, the measured line width, base-line order, folding of
// superscripts and subscripts, and the analysis as a whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "html/HtmlLayout.h"
#include "html/tests/html_test_support.h"
#include "word/LayoutFixture.h"

namespace {

using namespace html_layout;
using htm_test::FakeMetrics;

// The page order as texts, one per line.
std::vector<std::u16string> pageLines(const TextPage& page)
{
    std::vector<std::u16string> out;
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        out.push_back(l->str());
    return out;
}

std::vector<std::u16string> analyse(TextPage& page, const char* fixture, double scale = 1.0)
{
    word_layout::loadFixture(fixture, page);
    page.coalesce(scale);
    return pageLines(page);
}

// Which form of its text a word is measured in: Latin-1 words as ANSI bytes (their width and
// output as ever), words with any character beyond U+00FF as UTF-16 characters, never as their
// low bytes (U+0418 is not the control code 0x18).
TEST(HtmlLayout, WordsBeyondLatin1AreMeasuredAsTheirCharacters)
{
    class Recording : public FakeMetrics
    {
    public:
        double width(std::string_view text) override
        {
            bytes = std::string(text);
            return FakeMetrics::width(text);
        }
        double width(std::u16string_view text) override
        {
            chars = std::u16string(text);
            return FakeMetrics::width(text);
        }
        std::string bytes;
        std::u16string chars;
    };
    const struct
    {
        const char* name;
        std::u16string text;
        std::string bytes;    // what the byte measure gets, "" when not used
        std::u16string chars; // what the character measure gets, u"" when not used
    } cases[] = {
        {"ASCII", u"plain", "plain", u""},
        {"Latin-1", u"caf\u00e9", "caf\xe9", u""},
        {"Cyrillic", u"\u0418\u0432\u0430\u043d", "", u"\u0418\u0432\u0430\u043d"},
        {"CJK", u"\u76ee\u5f55", "", u"\u76ee\u5f55"},
        {"a typographic quote", u"it\u2019s", "", u"it\u2019s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page;
        word_layout::loadFixture("page 850 1100\nfont A\nw 100 200 16 x font=A\n", page);
        TextWord& w = *page.words;
        w.text.assign(c.text.begin(), c.text.end());
        w.len = static_cast<int>(c.text.size());
        Recording m;
        const double width = wordTextWidth(w, m);
        EXPECT_EQ(m.bytes, c.bytes);
        EXPECT_EQ(m.chars, c.chars);
        EXPECT_DOUBLE_EQ(width, c.text.size() * 16 * 0.5);
    }
}

TEST(HtmlLayout, FontTableGivesTheCssFamily)
{
    struct Case
    {
        const char* font;
        const char* face;
        bool bold, italic;
    };
    const Case cases[] = {
        {"Helvetica", "Arial", false, false},
        {"Helvetica-BoldOblique", "Arial", true, true},
        {"ArialNarrow", "Arial Narrow", false, false},
        {"Times-Roman", "Times New Roman", false, false},
        {"CMMI10", "Minion", false, true},
        {"Courier", "Courier New", false, false},
        {"Verdana", "Verdana", false, false},
        {"Impact", "Haettenschweiler", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const word_layout::FaceClass f = word_layout::classifyFace(true, c.font, "", 0,
                                                                   html_font_table);
        EXPECT_EQ(f.faceName, c.face);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
    }
    // Words built on the fork's page classify against its table.
    TextPage page;
    word_layout::loadFixture("font Helvetica\nw 10 100 12 x font=Helvetica\n", page);
    EXPECT_EQ(page.words->faceName, "Arial");
    EXPECT_EQ(page.words->fontTag, "f10");
}

TEST(HtmlLayout, EffectiveSizesHaveNoSmallSizeReduction)
{
    TextPage page;
    word_layout::loadFixture("w 10 100 12 x\n", page);
    const TextWord& w = *page.words;
    EXPECT_DOUBLE_EQ(wordFontSize(w, 1.0), 12.0);
    EXPECT_DOUBLE_EQ(wordFontSize(w, 0.5), 6.0);
    TextLine line(page.words);
    EXPECT_DOUBLE_EQ(lineFontSize(line, 2.0), 24.0);
    line.fontSize = -1; // a negative line size takes the first word's effective size
    EXPECT_DOUBLE_EQ(lineFontSize(line, 2.0), 48.0);
    page.words->fontSize = 0;
    EXPECT_EQ(wordFontSize(w, 1.0), 0.0);
}

TEST(HtmlLayout, LineFitTakesAWordWholeInsideTheLineBox)
{
    TextPage page;
    // "big" ends at x 130; every other word starts a little after it.
    word_layout::loadFixture("w 100 200 20 big\n"
                             "w 132 197 10 small\n" // inside the line's box, other base line
                             "w 135 191 15 high\n"  // 0.78 of its height inside: no fit
                             "w 140 200 30 huge\n"  // the line inside its box: fits
                             "w 161 200 20 far\n",  // beyond the largest gap (1.5 × 20)
                             page);
    TextWord* big = page.words;
    TextLine line(big);
    const auto fit = [&](std::u16string_view t, double* gap) {
        for (TextWord* w = page.words; w; w = w->next)
            if (w->str() == t)
                return page.lineFit(&line, w, gap);
        return -2.0;
    };
    double gap = 0;
    EXPECT_DOUBLE_EQ(fit(u"small", &gap), 3.0);
    EXPECT_DOUBLE_EQ(gap, 2.0);
    EXPECT_EQ(fit(u"high", &gap), -1);
    EXPECT_DOUBLE_EQ(fit(u"huge", &gap), 0.0);
    EXPECT_DOUBLE_EQ(gap, 10.0);
    EXPECT_EQ(fit(u"far", &gap), -1);
}

TEST(HtmlLayout, LineTextWidthFitsShortLinesWithTheSixteenthRoot)
{
    TextPage page;
    word_layout::loadFixture("w 100 200 10 ab\nw 120 200 10 cd\n", page);
    TextWord* ab = page.words;
    TextWord* cd = ab->next;
    TextLine line(ab);
    line.words = ab;
    ab->next = cd;
    line.lastWord = cd;
    ab->spaceAfter = true;
    line.len = 5;
    FakeMetrics m;
    // Words 10 points each (2 characters × 0.5 em), the gap 10: 30 × (25 / 5)^(1/16).
    EXPECT_NEAR(lineTextWidth(line, m), 30 * std::pow(5.0, 1.0 / 16), 1e-9);
    line.len = 10;
    EXPECT_NEAR(lineTextWidth(line, m), 30, 1e-9);
    cd->spaceAfter = true; // a last blank adds the blank ratio × size
    EXPECT_NEAR(lineTextWidth(line, m), 30 + cd->blankRatio * 10, 1e-9);
    line.len = 0;
    EXPECT_EQ(lineTextWidth(line, m), 0);
}

TEST(HtmlLayout, Analysis)
{
    struct Case
    {
        const char* name;
        const char* fixture;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"one line", "w 100 200 12 alone\n", {u"alone"}},
        {"fake bold: the same word drawn twice a fraction apart is one",
         "w 100 200 12 Bold\nw 100.4 200 12 Bold\n",
         {u"Bold"}},
        {"a word in two pieces is one word", "w 100 200 12 co pos=0 clen=2\n"
                                             "w 112 200 12 de pos=2 clen=2\n",
         {u"code"}},
        {"base lines within 0.6 of the second line's size: left to right whatever the tops",
         "w 300 200 16 right\nw 100 205 10 left\n",
         {u"left", u"right"}},
        {"a base line further down comes later", "w 300 200 10 first\nw 100 207 10 second\n",
         {u"first", u"second"}},
        {"words of one base line and a gap make one line with a blank",
         "w 100 200 12 one\nw 125 200 12 two\n",
         {u"one two"}},
        {"a vertical word stands on its own", "w 100 200 12 across\n"
                                              "word down 140 190 152 230 size=12 vertical=2\n",
         {u"across", u"down"}},
        {"a raised word outside the line box folds in",
         "w 100 200 20 E\nw 115 200 20 =mc\nw 146 191 15 2\n",
         {u"E =mc2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPage page;
        EXPECT_EQ(analyse(page, c.fixture), c.lines);
    }
}

TEST(HtmlLayout, RaisedAndLoweredMarks)
{
    TextPage page;
    analyse(page, "w 100 200 20 E\nw 115 200 20 =mc\nw 146 191 15 2\n"
                  "w 100 300 20 H\nw 111 309 15 2\nw 119 300 20 O\n"
                  "w 100 400 20 x\nw 111 400 12 y\n");
    std::vector<std::string> marks;
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        for (const TextWord* w = l->words; w; w = w->next) {
            const std::u16string t = w->str();
            marks.push_back(std::string(w->raised ? "^" : w->lowered ? "_" : "") +
                            std::string(t.begin(), t.end()));
        }
    EXPECT_EQ(marks, (std::vector<std::string>{"E", "=mc", "^2", "H", "_2", "O", "x", "y"}));
}

TEST(HtmlLayout, FoldingReadsTheScaleThePreviousPageLeft)
{
    // The fold compares base lines with effective sizes: the scale the previous page's writing
    // left decides whether the raised word is near enough. The folded line's size is then an
    // effective size.
    const char* page = "w 100 200 20 E\nw 115 200 20 =mc\nw 146 191 15 2\n";
    TextPage full;
    EXPECT_EQ(analyse(full, page, 1.0), (std::vector<std::u16string>{u"E =mc2"}));
    EXPECT_DOUBLE_EQ(full.lines->fontSize, 20.0);
    TextPage half;
    EXPECT_EQ(analyse(half, page, 0.5), (std::vector<std::u16string>{u"E =mc", u"2"}));
}

} // namespace

namespace {

// The fork's page without the closing of lines that fell behind: buildLines then asks every
// line for every word, as a plain scan does.
class PlainScanPage : public TextPage
{
public:
    bool lineClosed(const TextLine*, const TextWord*) const override { return false; }
};

std::vector<std::u16string> randomPageLines(TextPage& page, unsigned seed)
{
    std::string fixture = "page 612 792\nfont T avg=0.5\n";
    unsigned s = seed;
    auto next = [&s](int n) {
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < 300; ++i) {
        const double size = 6 + next(12);
        const double x = next(560);
        const double base = 20 + next(60) * 12 + (next(4) == 0 ? next(9) - 4 : 0);
        std::string text(1 + next(6), static_cast<char>('a' + next(26)));
        fixture += "w " + std::to_string(x) + " " + std::to_string(base) + " " +
                   std::to_string(size) + " " + text + " font=T\n";
    }
    return analyse(page, fixture.c_str());
}

TEST(HtmlLayout, ClosingLinesThatFellBehindChangesNoResult)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        TextPage fast;
        PlainScanPage plain;
        EXPECT_EQ(randomPageLines(fast, seed), randomPageLines(plain, seed));
    }
}

} // namespace
