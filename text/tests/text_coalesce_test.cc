// coalesce on hand-built word lists: words to lines (blanks, scripts, fragments), and the page
// order of lines in blocks and flows.
#include <gtest/gtest.h>

#include "text/tests/text_page_helpers.h"

namespace {

using namespace text_test;

// One drawn string: x, baseline, font size, text.
struct Word
{
    // fs is the font size; text() draws each character 0.5 sizes wide.
    double x, base, fs;
    std::u16string text;
};

std::string lineText(const TextLine& line)
{
    std::string s;
    for (char16_t c : line.text)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

std::vector<std::string> pageOrder(HandPage& p)
{
    // coalesce has to run before pageLines gives the lines in page order.
    p.page.coalesce();
    std::vector<std::string> out;
    for (const TextLine* l : p.page.pageLines())
        out.push_back(lineText(*l));
    return out;
}

struct CoalesceCase
{
    const char* name;
    std::vector<Word> words;        // drawn in this order, each advance 0.5 size
    std::vector<std::string> lines; // page order
};

// With the helper's font a blank is a gap above 0.15 sizes, a line holds gaps below 0.95 sizes.
const CoalesceCase kCases[] = {
    {"words on a baseline form a line, blanks where the gap exceeds minSpaceWidth",
     {{0, 100, 10, u"The"}, {18, 100, 10, u"quick"}, {46, 100, 10, u"fox"}},
     {"The quick fox"}},
    {"a gap wider than 0.95 maxSpaceWidth starts another line",
     {{0, 100, 10, u"left"}, {40, 100, 10, u"right"}},
     {"left", "right"}},
    {"a superscript joins its line", {{0, 100, 10, u"E=mc"}, {20, 96, 6, u"2"}}, {"E=mc2"}},
    {"a subscript joins its line and the text after it follows",
     {{0, 100, 10, u"H"}, {5, 103, 6, u"2"}, {8, 100, 10, u"O"}},
     {"H2O"}},
    {"lines go top to bottom whatever the drawing order",
     {{0, 300, 10, u"third"}, {0, 100, 10, u"first"}, {0, 200, 10, u"second"}},
     {"first", "second", "third"}},
    {"two columns: rows are read across, left before right",
     {{0, 100, 10, u"a1"},
      {0, 114, 10, u"a2"},
      {0, 128, 10, u"a3"},
      {300, 100, 10, u"b1"},
      {300, 114, 10, u"b2"},
      {300, 128, 10, u"b3"}},
     {"a1", "b1", "a2", "b2", "a3", "b3"}},
    {"different sizes on one baseline stay separate lines",
     {{0, 100, 10, u"big"}, {25, 100, 5, u"small"}},
     {"big", "small"}},
};

// Gives a failing parameter its case name rather than a dump of its bytes.
void PrintTo(const CoalesceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CoalesceTable : public ::testing::TestWithParam<CoalesceCase>
{
};

TEST_P(CoalesceTable, BuildsLinesInPageOrder)
{
    HandPage p;
    for (const Word& w : GetParam().words)
        p.text(w.x, w.base, w.fs, w.text);
    EXPECT_EQ(pageOrder(p), GetParam().lines) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(WordLists, CoalesceTable, ::testing::ValuesIn(kCases));

TEST(CoalesceFragments, ConsecutiveCharactersDrawnAsTwoStringsBecomeOneWord)
{
    HandPage p;
    p.text(0, 100, 10, u"Hel");
    // "Hel" ends at 15, where "lo" starts, so the two pieces touch and charPos goes on without a
    // break; together they make one word of 5 characters ending at 25.
    p.text(15, 100, 10, u"lo");
    p.page.coalesce();
    ASSERT_EQ(p.page.pageLines().size(), 1u);
    const TextLine& line = *p.page.pageLines()[0];
    ASSERT_EQ(line.words.size(), 1u);
    EXPECT_EQ(lineText(line), "Hello");
    EXPECT_EQ(line.words[0]->charLen, 5);
    EXPECT_DOUBLE_EQ(line.words[0]->xMax, 25);
}

TEST(CoalesceFragments, PiecesWithTextDrawnBetweenThemStayTwoWords)
{
    HandPage p;
    p.text(0, 100, 10, u"Hel");
    // A string drawn between the two pieces breaks charPos, so "lo" stays a word of its own even
    // though it touches "Hel".
    p.text(0, 300, 10, u"elsewhere"); // drawn in between: charPos no longer continues
    p.text(15, 100, 10, u"lo");
    p.page.coalesce();
    const TextLine& line = *p.page.pageLines()[0];
    EXPECT_EQ(line.words.size(), 2u);
    EXPECT_EQ(lineText(line), "Hello") << "touching words still join without a blank";
}

TEST(CoalesceBlocks, ColumnsBecomeBlocksOfOneFlow)
{
    HandPage p;
    for (double base : {100.0, 114.0, 128.0}) {
        p.text(0, base, 10, u"left");
        p.text(300, base, 10, u"right");
    }
    p.page.coalesce();
    const auto flows = p.page.flowList();
    ASSERT_EQ(flows.size(), 1u);
    ASSERT_EQ(flows[0]->blocks.size(), 2u);
    EXPECT_EQ(flows[0]->blocks[0]->lines.size(), 3u);
    EXPECT_DOUBLE_EQ(flows[0]->blocks[0]->xSpaceR, 300) << "the right column bounds the left";
    EXPECT_DOUBLE_EQ(flows[0]->blocks[1]->xMin, 300);
}

TEST(CoalesceBlocks, AFarGapSplitsAColumnIntoTwoBlocks)
{
    HandPage p;
    p.text(0, 100, 10, u"top");
    p.text(0, 114, 10, u"top");
    // "bottom" lies 300 points below, far more than two font sizes, so the column splits into two
    // blocks.
    p.text(0, 400, 10, u"bottom"); // far more than two sizes below
    p.page.coalesce();
    size_t blocks = 0;
    for (const TextFlow* f : p.page.flowList())
        blocks += f->blocks.size();
    EXPECT_EQ(blocks, 2u);
}

TEST(CoalesceRightToLeft, AGlyphWithNegativeAdvanceStartsAWordAtItsFarEnd)
{
    HandPage p;
    p.state.fontSize = 10;
    p.page.updateFont(p.state);
    const double uy = HandPage::kHeight - 100;
    const char16_t b = u'b', a = u'a';
    p.page.beginWord(p.state, 20, uy);
    // A negative advance runs leftward: "b" spans 15..20 and "a" spans 10..15, so the line must
    // run from 10 to 20.
    p.page.addChar(p.state, 20, uy, -5, 0, 'b', &b, 1); // drawn at 20, extends to 15
    p.page.addChar(p.state, 15, uy, -5, 0, 'a', &a, 1);
    p.page.endWord();
    p.page.coalesce();
    ASSERT_FALSE(p.page.pageLines().empty());
    const TextLine& line = *p.page.pageLines()[0];
    EXPECT_DOUBLE_EQ(line.xMin, 10);
    EXPECT_DOUBLE_EQ(line.xMax, 20);
}

TEST(CoalesceClear, ClearForgetsThePage)
{
    HandPage p;
    p.text(0, 100, 10, u"gone");
    p.page.coalesce();
    // clear drops the coalesced page, so the page size is set again before the second coalesce.
    p.page.clear();
    p.page.setPageSize(HandPage::kWidth, HandPage::kHeight);
    std::string out;
    p.page.coalesce();
    p.page.dump(&out, appendTo, true);
    // Nothing drawn on the cleared page survives; the dump is only the page end.
    EXPECT_EQ(out, "\x0c\r\n");
}

} // namespace

namespace {

// A word of 100,000 characters: its arrays must grow by a factor, not by a fixed step (steps of
// 16 characters made 6,250 copies of an ever longer word, a quadratic run on one long word).
TEST(WordGrowth, ALongWordGrowsItsArraysGeometricallyNotSixteenAtATime)
{
    HandPage p;
    p.state.fontSize = 10;
    // The word starts with no characters, and each addChar below adds a glyph 5 wide.
    TextWord word(p.state, 0, 100, 0, nullptr, 10);
    constexpr int kChars = 100000;
    constexpr int kMostGrowths = 64; // a factor of 1.5 needs 29 for 100,000
    int textGrowths = 0, rightGrowths = 0;
    // Comparing capacities before and after each addChar counts reallocations of text and xRight
    // on their own.
    for (int i = 0; i < kChars; ++i) {
        const std::size_t text = word.text.capacity(), right = word.xRight.capacity();
        word.addChar(i * 5.0, 100, 5, 0, u'a');
        textGrowths += word.text.capacity() != text;
        rightGrowths += word.xRight.capacity() != right;
    }
    ASSERT_EQ(word.len(), kChars);
    // The last of 100,000 glyphs starts at 499,995 and is 5 wide, so its right edge is 500,000.
    EXPECT_DOUBLE_EQ(word.xRight.back(), kChars * 5.0);
    EXPECT_DOUBLE_EQ(word.xMax, kChars * 5.0);
    EXPECT_LE(textGrowths, kMostGrowths);
    EXPECT_LE(rightGrowths, kMostGrowths);
}

} // namespace
