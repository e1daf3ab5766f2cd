// Colour spaces and shadings nested too deep for the dependency's recursive parsers are refused
// before they reach it: the page goes on, the process lives.
#include <gtest/gtest.h>

#include <string>

#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/OutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_function_check.h"
#include "TK/tk_except.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;

// The cases show how calculator_depth counts: braces inside a '%' comment, up to a newline or
// carriage return, are skipped, and a '}' at depth zero leaves the depth at zero, so "}}} {{ }}"
// gives 2. The result is the deepest nesting reached, not the final depth.
TEST(DeepFunctions, CalculatorDepthCountsBracesOutsideComments)
{
    struct Case
    {
        const char* what;
        std::string code;
        int depth;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"one level", "{ dup mul }", 1},
        {"if inside", "{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", 2},
        {"three deep", "{{{ }}}", 3},
        {"comment braces do not count", "{ % {{{{ \n }", 1},
        {"comment ends at a carriage return", "{ %{{\r{ } }", 2},
        {"stray closing braces never go below zero", "}}} {{ }}", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfr::calculator_depth(c.code.data(), long(c.code.size()), 1000), c.depth)
            << c.what;
    // With a limit of 300, a nest 100,000 braces deep yields 301, one past the limit, so a caller
    // can tell "too deep" without knowing the true depth.
    const std::string deep = std::string(100000, '{') + std::string(100000, '}');
    EXPECT_EQ(pdfr::calculator_depth(deep.data(), long(deep.size()), 300), 301)
        << "counting stops past the limit";
}

// Counts fills and remembers the colour of the last one.
class FillDev : public pdfr::OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    // Each fill reads the state's fill colour as RGB, so after a page `last` holds the colour of
    // its final fill.
    void fill(pdfr::GfxState* state) override
    {
        ++fills;
        state->getFillRGB(&last);
    }
    void endPage() override { ended = true; }
    int fills = 0;
    GfxRGB last{};
    // Only endPage sets this, so a page that stopped early leaves it false.
    bool ended = false;
};

TEST(DeepFunctions, TooDeepSpacesAndShadingsAreUnreadableAndThePageGoesOn)
{
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(fixture("engine-deep-functions.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 4);
    struct Page
    {
        const char* what;
        // Every page here expects exactly one fill, the blue square; the refused space or shading
        // itself paints nothing.
        int fills; // the blue square after the unreadable part, and what came before it
        bool fails;
    };
    const Page pages[] = {
        {"a calculator 100,000 braces deep in a fill's Separation space: refused, its fill not "
         "painted",
         1, false},
        {"the same space in an axial shading", 1, false},
        {"the same space in a picture: refused, left undrawn, the page goes on", 1, false},
        {"a chain of 3,000 stitching functions in a shading", 1, false},
    };
    // Each page gets a fresh FillDev, and a tk_exception marks the page as failed; none of these
    // pages is expected to fail.
    for (int i = 0; i < 4; ++i) {
        FillDev dev;
        bool failed = false;
        try {
            doc.displayPage(&dev, i + 1, 72, 0, false);
        } catch (const tk_exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, pages[i].fails) << pages[i].what;
        if (failed)
            continue;
        EXPECT_TRUE(dev.ended) << pages[i].what;
        ASSERT_EQ(dev.fills, pages[i].fills) << pages[i].what;
        // A pure blue last fill (b full, r zero) shows that the square drawn after the refused
        // part was still painted.
        EXPECT_EQ(dev.last.b, gfxColorComp1) << pages[i].what << ": the page's last square";
        EXPECT_EQ(dev.last.r, 0) << pages[i].what;
    }
}

} // namespace
