// Folding single-word lines: exponents and indices join the line beside them, marked raised or
// lowered; grouped lines and physical layout fold nothing.
#include <gtest/gtest.h>

#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

const char* kExponent = "w 100 100 10 it\nw 115 100 10 is\nw 130 100 10 mc\nw 140 96 6 2\n";
const char* kIndex = "w 100 100 10 H\nw 106 102 6 2\nw 109.5 100 10 O\n";
const char* kSameSize = "w 100 100 10 see\nw 120 100 10 page\nw 142 101.5 10 12\n";
const char* kGrouped = "w 100 100 10 it group=1001\nw 115 100 10 is group=1001\n"
                       "w 130 100 10 mc group=1001\nw 140 96 6 2 group=1001\n";

struct FoldCase
{
    const char* name;
    const char* fixture;
    Mode mode;
    std::vector<std::string> order; // page order, with the marks of each line after '@'
};

std::vector<std::string> orderWithMarks(const TextPage& page)
{
    std::vector<std::string> out;
    for (const TextLine* l = page.lines; l; l = l->pageNext) {
        std::string m = lineMarks(*l);
        out.push_back(utf8(l->str()) + (m.empty() ? "" : "@" + m));
    }
    return out;
}

TEST(Folding, SingleWordLines)
{
    const FoldCase cases[] = {
        {"exponent folds raised", kExponent, Mode::Flowing, {"it is mc2@^2"}},
        {"exponent folds raised in Optimized mode", kExponent, Mode::Optimized, {"it is mc2@^2"}},
        {"index folds lowered after the blank", kIndex, Mode::Flowing, {"H 2O@_2"}},
        {"same-size word folds without a mark", kSameSize, Mode::Flowing, {"see page12"}},
        {"grouped lines do not fold", kGrouped, Mode::Flowing, {"it is mc", "2"}},
        {"physical layout folds nothing", kExponent, Mode::Exact, {"it is mc", "2"}},
        {"physical layout marks nothing", kIndex, Mode::Exact, {"H O", "2"}},
    };
    for (const FoldCase& c : cases) {
        TextPage page;
        analyse(page, c.fixture, optionsFor(c.mode));
        EXPECT_EQ(orderWithMarks(page), c.order) << c.name;
        EXPECT_TRUE(checkInvariants(page).empty()) << c.name;
    }
}

TEST(Folding, FoldedLineTakesTheLargerEffectiveSize)
{
    // The folded line holds the effective size of the base text (10 x 0.99), not the
    // exponent's 6 points, and keeps the base line of the text.
    TextPage page;
    analyse(page, kExponent, optionsFor(Mode::Flowing));
    EXPECT_NE(dumpPage(page).find("line \"it is mc2\" base=100.00 size=9.90 marks=^2"),
              std::string::npos)
        << dumpPage(page);
    const TextLine* l = findLine(page, "it is mc2");
    ASSERT_NE(l, nullptr);
    EXPECT_LT(l->yMin, 96 - 0.95 * 6 + 1e-9); // the box covers the exponent
}

TEST(Folding, FontScaleIsAnInput)
{
    // With the writer's scale 0.95 left from the previous page, sizes shrink alike and the
    // exponent still folds; the folded size follows the scale.
    TextPage page;
    AnalysisOptions o = optionsFor(Mode::Flowing);
    o.fontScale = 0.95;
    analyse(page, kExponent, o);
    const TextLine* l = findLine(page, "it is mc2");
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->fontSize, 10 * 0.99 * 0.95, 1e-9);
}

TEST(Folding, WordInTheMiddleOfAWideGapKeepsItsMark)
{
    // The superscript lies within the target's width but far from every word: no place, the
    // fold fails, and the mark of the first step stays. (The grouped words form one wide line.)
    TextPage page;
    analyse(page,
            "w 100 100 10 ab group=1001\nw 114 100 10 cd group=1001\n"
            "w 300 100 10 ef group=1001\nw 200 96 6 7\n",
            optionsFor(Mode::Flowing));
    bool sawSeven = false;
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        if (utf8(l->str()) == "7") {
            sawSeven = true;
            EXPECT_TRUE(l->words->raised);
        }
    EXPECT_TRUE(sawSeven) << dumpPage(page);
}

} // namespace
} // namespace word_layout::testing
