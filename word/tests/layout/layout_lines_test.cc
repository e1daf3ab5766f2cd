// Line building: duplicate removal, continuation merging, line fit, the line order and the
// free space beside each line.
#include <gtest/gtest.h>

#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

// One table row: a named word-list fixture and the lines the line passes should give for it, each
// line's words joined by '|'.
struct LineCase
{
    // Printed with any failing comparison, so the row that failed can be found.
    const char* name;
    const char* fixture;
    std::vector<std::string> lines; // sorted lines, words separated by '|'
};

TEST(LineBuilding, CasesFromWordLists)
{
    // In these rows a word ends 5 points per character after its x at size 10 ("ab" at 100 ends at
    // 110, "Hel" at 115). So 125.5 and 124.5 leave gaps of 15.5 and 14.5, either side of the
    // maximum space, and 116 and 117 leave 1 and 2, either side of the minimum space of 1.5. The
    // duplicate offsets 0.5 and 0.3 fall below 0.1 x 10 = 1, while the offsets of 1 and 2 do not.
    const LineCase cases[] = {
        {"shadow copy closer than 0.1 x size is removed",
         "w 100 100 10 Bold\nw 100.5 100.3 10 Bold\n",
         {"Bold"}},
        {"copy exactly 0.1 x size to the right is kept",
         "w 100 100 10 Bold\nw 101 100 10 Bold\n",
         {"Bold", "Bold"}},
        {"copy 0.2 x size lower is kept",
         "w 100 100 10 Bold\nw 100.5 102 10 Bold\n",
         {"Bold", "Bold"}},
        {"copy with other text is kept",
         "w 100 100 10 Bold\nw 100.5 100 10 Bolt\n",
         {"Bold", "Bolt"}},
        {"contiguous runs join into one word",
         "w 100 100 10 Hel pos=0\nw 115 100 10 lo pos=3\n",
         {"Hello"}},
        {"contiguous run within the minimum space joins",
         "w 100 100 10 Hel pos=0\nw 116 100 10 lo pos=3\n",
         {"Hello"}},
        {"contiguous run beyond the minimum space stays a word",
         "w 100 100 10 Hel pos=0\nw 117 100 10 lo pos=3\n",
         {"Hel|lo"}},
        {"runs with a character between stay two words",
         "w 100 100 10 Hel pos=0\nw 115 100 10 lo pos=4\n",
         {"Hel|lo"}},
        {"runs in two fonts stay two words",
         "font G\nw 100 100 10 Hel pos=0\nw 115 100 10 lo pos=3 font=G\n",
         {"Hel|lo"}},
        {"list number takes its full stop", "w 100 100 10 1\nw 105 100 10 .\n", {"1|."}},
        {"bullet does not take a full stop",
         "w 100 100 10 \xE2\x80\xA2\nw 105 100 10 .\n",
         {"\xE2\x80\xA2", "."}},
        {"letter does not take an equals sign", "w 100 100 10 E\nw 105 100 10 =\n", {"E", "="}},
        {"letter takes a longer word", "w 100 100 10 E\nw 105 100 10 =x\n", {"E|=x"}},
        {"size ratio 1.4 splits", "w 100 100 10 a\nw 106 100 14 b\n", {"a", "b"}},
        {"size ratio 1.39 joins", "w 100 100 10 a\nw 106 100 13.9 b\n", {"a|b"}},
        {"gap above the maximum space splits",
         "w 100 100 10 ab\nw 125.5 100 10 cd\n",
         {"ab", "cd"}},
        {"gap below the maximum space joins", "w 100 100 10 ab\nw 124.5 100 10 cd\n", {"ab|cd"}},
        {"base line 0.12 x size apart splits",
         "w 100 100 10 ab\nw 112 101.2 10 cd\n",
         {"ab", "cd"}},
        {"a vertical word stands alone",
         "w 100 100 10 ab\nword X 111 91 121 110 base=110 size=10 vertical=2\n"
         "w 122 100 10 cd\n",
         {"ab|cd", "X"}},
        {"words of two table columns stay apart however close",
         "w 100 100 10 ab group=1001\nw 111 100 10 cd group=1002\n",
         {"ab", "cd"}},
        {"words of one table column join across any gap",
         "w 100 100 10 ab group=1001\nw 300 100 10 cd group=1001\n",
         {"ab|cd"}},
        {"equal scores go to the earlier line",
         "w 100 100 10 aa\nw 104 100 10 bb\nw 112 100 10 cc\n",
         {"aa|cc", "bb"}},
        {"the closer base line wins",
         "w 100 100 10 aa\nw 104 100.5 10 bb\nw 112 100.4 10 cc\n",
         {"aa", "bb|cc"}},
    };
    // Each row gets a fresh page, so no words or fonts from an earlier row reach the next.
    for (const LineCase& c : cases) {
        TextPage page;
        // sortedLineWords runs only the duplicate, merge, line, text and sort passes rather than
        // the whole coalesce, so blocks and flows play no part in these rows.
        EXPECT_EQ(sortedLineWords(page, c.fixture), c.lines) << c.name;
    }
}

TEST(LineBuilding, LineTextHasOneBlankPerSpacedWord)
{
    TextPage page;
    loadFixture("w 100 100 10 ab\nw 111 100 10 cd\nw 121.5 100 10 ef\n", page);
    // Exact mode as the converter gives it. Only the first line in the page order is read.
    page.coalesce(optionsFor(Mode::Exact));
    ASSERT_NE(page.lines, nullptr);
    // 111 - 110 = 1 is below the minimum space (1.5): no blank; 121.5 - 121 likewise.
    EXPECT_EQ(utf8(page.lines->str()), "abcdef");

    // The same page takes a second fixture and is analysed again.
    loadFixture("w 100 100 10 ab\nw 112 100 10 cd\n", page);
    page.coalesce(optionsFor(Mode::Exact));
    ASSERT_NE(page.lines, nullptr);
    // Here the gap is 112 - 110 = 2, above the minimum space, so one blank joins the words and len
    // counts 2 + 1 + 2 = 5.
    EXPECT_EQ(utf8(page.lines->str()), "ab cd");
    EXPECT_EQ(page.lines->len, 5);
    EXPECT_DOUBLE_EQ(page.lines->xRight[2], 112); // the blank ends where the next word starts
}

TEST(LineBuilding, FreeSpaceBesideLines)
{
    TextPage page;
    // Each word spans 5 points per character. "left" runs from 100 to 120 and "right" starts at
    // 300 on the same base line, while "alone" sits on a base line of its own.
    loadFixture("page 500 700\nw 100 100 10 left\nw 300 100 10 right\nw 100 200 10 alone\n", page);
    page.coalesce(optionsFor(Mode::Exact));
    const TextLine* left = findLine(page, "left");
    const TextLine* right = findLine(page, "right");
    const TextLine* alone = findLine(page, "alone");
    ASSERT_TRUE(left && right && alone);
    // A line's free space runs out to its nearest neighbour on the row: left reaches right's left
    // edge (300) and right reaches back to left's right edge (120). A side with no neighbour takes
    // 0 on the left.
    EXPECT_DOUBLE_EQ(left->xSpaceL, 0);
    EXPECT_DOUBLE_EQ(left->xSpaceR, 300);
    EXPECT_DOUBLE_EQ(right->xSpaceL, 120);
    EXPECT_DOUBLE_EQ(right->xSpaceR, 500);
    EXPECT_DOUBLE_EQ(alone->xSpaceL, 0);
    EXPECT_DOUBLE_EQ(alone->xSpaceR, 500); // no neighbour: the page width
}

TEST(LineBuilding, LinesSortTopToBottomThenLeftToRight)
{
    TextPage page;
    // Created in x order (c, a, b); sorted by rows, the overlapping row by x.
    EXPECT_EQ(sortedLineWords(page, "w 50 300 10 c\nw 100 100 10 a\nw 300 102 10 b\n"),
              (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace word_layout::testing
