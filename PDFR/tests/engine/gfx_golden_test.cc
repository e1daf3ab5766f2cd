// Golden call logs of the interpreter: every fixture page traced through TraceDev and compared
// byte for byte with PDFR/tests/engine/golden/*.trace (runs of identical lines collapsed).
//
// Regenerate after a deliberate change, then review the diff like code:
//   MW_UPDATE_GOLDEN=1 ./engine_tests --gtest_filter='*GfxGolden*'
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "gfx_trace_util.h"

namespace {

using namespace gfx_test;

struct GoldenCase
{
    const char* golden; // file under golden/
    const char* fixture;
    int first;
    int last; // 0: to the end
    bool links;
};

// What each golden shows is named by its file; the fixtures' sources say how it is built.
const GoldenCase kCases[] = {
    // dumps after 200, 400 and at the end, then after the links; restoreState per open q
    {"interp-dump-450.trace", "interp-dump-450.pdf", 1, 0, true},
    // exactly 400 operators, no links: two dumps and none at the end
    {"interp-dump-400.trace", "interp-dump-400.pdf", 1, 0, false},
    // the operand check: 7 numbers before cm (the last 6 taken), sc with none, Tf with a string
    {"interp-operands.trace", "interp-operands.pdf", 1, 0, false},
    // painting, clipping, pending clips, line state, opacities
    {"interp-paths.trace", "interp-paths.pdf", 1, 0, false},
    // colour spaces by name, unknown space, pattern names, a pattern fill that only ends the path
    {"interp-colours.trace", "interp-colours.pdf", 1, 0, false},
    // text showing: horizontal and vertical numbers, TJ shifts, q/Tf/Q, positioning, no font
    {"interp-text.trace", "interp-text.pdf", 1, 0, false},
    // images by Do and inline (resuming after EI), an inline image cut by the end
    {"interp-images.trace", "interp-images.pdf", 1, 0, false},
    // each bad image ends its page (no drawLink, annotations, endPage); the next page is whole;
    // inside a form or an appearance the open saveStates are never matched (pages 17 to 20)
    {"interp-bad-images.trace", "interp-bad-images.pdf", 1, 0, true},
    // form text with the form matrix; forms not drawn; self-invoking and deep forms bounded
    {"interp-forms.trace", "interp-forms.pdf", 1, 0, false},
    // appearances after the links, scaled 2 x 1 and moved to 10,10; zero-width BBox; bad Rect
    {"interp-annots.trace", "interp-annots.pdf", 1, 0, true},
    // axial shading: one strip for equal colours; a BBox clip; other shading types ignored
    {"interp-axial-flat.trace", "interp-axial.pdf", 1, 1, false},
    {"interp-axial-bbox.trace", "interp-axial.pdf", 3, 3, false},
    // marked content: balanced tags, EMC on empty, a vertical PointText left open
    {"interp-marked-content.trace", "interp-marked-content.pdf", 1, 0, false},
    // a form's operators count in its own run, which never dumps at its end
    {"interp-dump-form.trace", "interp-dump-form.pdf", 1, 0, true},
    // contents as an array, an array with a non-stream, no contents, a crop box
    {"interp-contents.trace", "interp-contents.pdf", 1, 0, true},
};

class GfxGolden : public ::testing::TestWithParam<GoldenCase>
{
protected:
    pdfr::GlobalParams params;
};

TEST_P(GfxGolden, TraceMatchesGolden)
{
    const GoldenCase& c = GetParam();
    const std::string actual = collapseRuns(trace(c.fixture, c.first, c.last, c.links));
    const std::string path = goldenPath(c.golden);
    if (const char* update = std::getenv("MW_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    EXPECT_EQ(readFile(path), actual) << "golden: " << path;
}

std::string caseName(const ::testing::TestParamInfo<GoldenCase>& info)
{
    std::string name;
    for (const char* p = info.param.golden; *p && *p != '.'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GfxGolden, ::testing::ValuesIn(kCases), caseName);

} // namespace
