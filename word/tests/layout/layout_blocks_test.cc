// Blocks, reading order, flows and the page order.
#include <gtest/gtest.h>

#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

// Reading through the flows: each block's lines joined by " / ", in flow order.
std::vector<std::string> reading(const TextPage& page)
{
    // Drops each entry of blockTexts that is exactly "|", so the result holds block texts only, in
    // the order blockTexts gives them.
    std::vector<std::string> out;
    for (const std::string& b : blockTexts(page))
        if (b != "|")
            out.push_back(b);
    return out;
}

const char* kTwoColumns = R"(
w 72 100 24 Left
w 132 100 24 Head
w 320 100 24 Right
w 392 100 24 Head
grid x=72 y=140 cw=5 lh=12 size=10
|alpha beta gamma delta                            one two three four
|epsilon zeta eta theta                            five six seven eight
|iota kappa lambda mu                              nine ten eleven twelve
end
)";

// Each heading is expected as one block, and each column body as one three-line block with its
// lines joined by " / ".
const std::string kHL = "Left Head";
const std::string kHR = "Right Head";
const std::string kBL = "alpha beta gamma delta / epsilon zeta eta theta / iota kappa lambda mu";
const std::string kBR = "one two three four / five six seven eight / nine ten eleven twelve";

TEST(ReadingOrder, TwoColumnsWithHeadings)
{
    struct Case
    {
        Mode mode;
        std::vector<std::string> reading;
    };
    // Flowing and Optimized read each heading followed by the body beneath it. Exact reads both
    // headings first, then both bodies.
    const Case cases[] = {
        {Mode::Flowing, {kHL, kBL, kHR, kBR}},
        {Mode::Optimized, {kHL, kBL, kHR, kBR}},
        {Mode::Exact, {kHL, kHR, kBL, kBR}},
    };
    // Page order is the same in every mode: the two headings, then each grid row, left column
    // before right column.
    const std::vector<std::string> order = {kHL,
                                            kHR,
                                            "alpha beta gamma delta",
                                            "one two three four",
                                            "epsilon zeta eta theta",
                                            "five six seven eight",
                                            "iota kappa lambda mu",
                                            "nine ten eleven twelve"};
    for (const Case& c : cases) {
        TextPage page;
        analyse(page, kTwoColumns, optionsFor(c.mode));
        // The mode is printed as its integer value, followed by the page dump, so a failing case
        // can be told apart.
        EXPECT_EQ(reading(page), c.reading) << static_cast<int>(c.mode) << "\n" << dumpPage(page);
        EXPECT_EQ(pageOrderTexts(page), order) << static_cast<int>(c.mode);
        // 28 is the fixture's word count: 4 heading words and 24 grid words.
        EXPECT_TRUE(checkInvariants(page, 28).empty());
    }
}

TEST(ReadingOrder, ExactFlowsPairTheHeadings)
{
    TextPage page;
    analyse(page, kTwoColumns, optionsFor(Mode::Exact));
    // In Exact mode the two headings share one flow and the two bodies another, which is why
    // Exact's reading visits both headings before either body.
    EXPECT_EQ(flowBlockTexts(page),
              (std::vector<std::vector<std::string>>{{kHL, kHR}, {kBL, kBR}}));
}

// A paragraph, then one line broken by a wide gap (two one-line blocks on one base line).
const char* kSplitLine = R"(
grid x=72 y=100 cw=5 lh=12 size=10
|aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn
|oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx yyyy zzzz aaaa bbbb
|left part      right part
end
)";

TEST(ReadingOrder, SplitLineMerge)
{
    const std::string para = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
                             "nnnn / oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx yyyy "
                             "zzzz aaaa bbbb";
    struct Case
    {
        Mode mode;
        std::vector<std::string> reading;
    };
    // Flowing appends the split line to the paragraph as one line, its two parts joined by a
    // blank. Exact keeps the paragraph and gives each part a block of its own.
    const Case cases[] = {
        {Mode::Flowing, {para + " / left part right part"}},
        {Mode::Exact, {para, "left part", "right part"}},
    };
    for (const Case& c : cases) {
        TextPage page;
        analyse(page, kSplitLine, optionsFor(c.mode));
        EXPECT_EQ(reading(page), c.reading) << dumpPage(page);
        // 32 words: 14 on each paragraph line and 4 on the split line.
        EXPECT_TRUE(checkInvariants(page, 32).empty());
    }
}

TEST(ReadingOrder, ShortLineNestedInAParagraphMovesBetweenItsLines)
{
    // A small two-word note lies inside the paragraph's box between its second and third
    // lines; it sorts after the third line, so it becomes a block of its own and is then
    // absorbed between the lines - in every mode.
    const char* fixture = R"(
w 72 100 10 first
w 100 100 10 line_of_text_that_runs_long
w 72 112 10 second
w 105 112 10 line_which_is_also_very_long
w 72 126 10 third
w 100 126 10 line_that_ends_the_paragraph
w 200 118 4 see
w 208 118 4 note
)";
    for (Mode m : {Mode::Flowing, Mode::Optimized, Mode::Exact}) {
        TextPage page;
        analyse(page, fixture, optionsFor(m));
        EXPECT_EQ(reading(page),
                  (std::vector<std::string>{
                      "first line_of_text_that_runs_long / second line_which_is_also_very_long"
                      " / see note / third line_that_ends_the_paragraph"}))
            << dumpPage(page);
        // 8 matches the fixture's eight words.
        EXPECT_TRUE(checkInvariants(page, 8).empty());
    }
}

TEST(Flows, SideBySideBlocks)
{
    struct Case
    {
        const char* name;
        double rightBase; // first base line of the right block; the left one starts at 100
        std::vector<std::vector<std::string>> flows;
    };
    const Case cases[] = {
        {"tops 5 apart make one flow", 105, {{"aa bb / cc dd", "ee ff / gg hh"}}},
        {"tops 15 apart make two flows", 115, {{"aa bb / cc dd"}, {"ee ff / gg hh"}}},
    };
    for (const Case& c : cases) {
        std::string fx = "w 72 100 10 aa\nw 85 100 10 bb\nw 72 112 10 cc\nw 85 112 10 dd\n";
        // std::to_string prints a double with six decimals, so 105 becomes "105.000000". The
        // second line sits 12 lower, at 117 or 127.
        const std::string b1 = std::to_string(c.rightBase);
        const std::string b2 = std::to_string(c.rightBase + 12);
        fx += "w 300 " + b1 + " 10 ee\nw 313 " + b1 + " 10 ff\n";
        fx += "w 300 " + b2 + " 10 gg\nw 313 " + b2 + " 10 hh\n";
        for (Mode m : {Mode::Flowing, Mode::Exact}) {
            TextPage page;
            analyse(page, fx, optionsFor(m));
            EXPECT_EQ(flowBlockTexts(page), c.flows) << c.name << "\n" << dumpPage(page);
            EXPECT_TRUE(checkInvariants(page, 8).empty()) << c.name;
            // When both blocks form one flow, the flowNext chain must run from the left block's
            // last line straight into the right block's first line.
            if (c.flows.size() == 1) {
                // The flow reads across the block end.
                const TextLine* l = page.flows->lines;
                std::vector<std::string> chain;
                for (; l; l = l->flowNext)
                    chain.push_back(utf8(l->str()));
                EXPECT_EQ(chain, (std::vector<std::string>{"aa bb", "cc dd", "ee ff", "gg hh"}));
            }
        }
    }
}

TEST(Flows, VerticalBlockIsAFlowOfItsOwn)
{
    const char* fixture = "w 72 100 10 aa\nw 85 100 10 bb\n"
                          "word V 100 90 110 130 base=105 size=10 vertical=2\n";
    for (Mode m : {Mode::Flowing, Mode::Exact}) {
        TextPage page;
        analyse(page, fixture, optionsFor(m));
        // flows is counted in the loop header, so it ends as the total number of flows on the
        // page.
        int verticalFlows = 0, flows = 0;
        for (const TextFlow* f = page.flows; f; f = f->next, ++flows)
            if (f->vertical) {
                ++verticalFlows;
                // The vertical flow holds a single block whose first line is the vertical word
                // alone.
                EXPECT_EQ(f->blocks->next, nullptr);
                EXPECT_EQ(utf8(f->lines->str()), "V");
            }
        EXPECT_EQ(verticalFlows, 1);
        // Two flows: the vertical one, and one for the horizontal line "aa bb".
        EXPECT_EQ(flows, 2) << dumpPage(page);
        // 3 matches the fixture's three words.
        EXPECT_TRUE(checkInvariants(page, 3).empty());
    }
}

TEST(Blocks, HeadingTwiceTheBodySizeStaysApart)
{
    TextPage page;
    // At 21 points the title is more than twice the body's 10, so it stays a block of its own.
    analyse(page, "w 72 100 21 Title\nw 72 120 10 body\nw 100 120 10 text\n",
            optionsFor(Mode::Exact));
    EXPECT_EQ(reading(page), (std::vector<std::string>{"Title", "body text"}));
    // The same page is analysed again. At 19 points, under twice 10, the title joins the body in
    // one block.
    analyse(page, "w 72 100 19 Title\nw 72 120 10 body\nw 100 120 10 text\n",
            optionsFor(Mode::Exact));
    EXPECT_EQ(reading(page), (std::vector<std::string>{"Title / body text"}));
}

TEST(Blocks, GapOfTwoSizesStartsABlock)
{
    // Line bottom at 103.5; the next line's top must stay below 103.5 + 2 x 10.
    TextPage page;
    // With the top 0.95 × size above the base, bb's top is 132.9 − 9.5 = 123.4. That is below the
    // limit of 123.5, so aa and bb form one block.
    analyse(page, "w 72 100 10 aa\nw 72 132.9 10 bb\n", optionsFor(Mode::Exact));
    EXPECT_EQ(reading(page), (std::vector<std::string>{"aa / bb"}));
    // Here bb's top is 133 − 9.5 = 123.5, which is not below the limit, so bb starts a new block.
    analyse(page, "w 72 100 10 aa\nw 72 133 10 bb\n", optionsFor(Mode::Exact));
    EXPECT_EQ(reading(page), (std::vector<std::string>{"aa", "bb"}));
}

TEST(Analysis, EmptyPageLeavesNoLinesOrFlows)
{
    // Every mode, with and without the tables option, must leave a page with no lines, no flows
    // and a dump holding only the order header.
    for (Mode m : {Mode::Flowing, Mode::Optimized, Mode::Exact})
        for (bool tables : {false, true}) {
            TextPage page;
            analyse(page, "", optionsFor(m, tables));
            EXPECT_EQ(page.lines, nullptr);
            EXPECT_EQ(page.flows, nullptr);
            EXPECT_EQ(dumpPage(page), "order\n");
        }
}

TEST(Analysis, CanonicalDump)
{
    TextPage page;
    analyse(page, "w 72 100 10 it\nw 87 100 10 is\nw 102 100 10 mc\nw 112 96 6 2\n",
            optionsFor(Mode::Flowing));
    // The box top, 90.30, is the exponent's top: 96 − 0.95 × 6. The size, 9.90, is 10 × 0.99 from
    // the base text, not the exponent's 6.
    EXPECT_EQ(dumpPage(page), "flow 0\n"
                              "  block 0 box=72.00,90.30,115.00,103.50\n"
                              "    line \"it is mc2\" base=100.00 size=9.90 marks=^2\n"
                              "order\n"
                              "  \"it is mc2\"\n");
}

} // namespace
} // namespace word_layout::testing
