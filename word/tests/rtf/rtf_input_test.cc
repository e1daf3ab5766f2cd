// Characters from the graphics state that have no place on the page: a position or advance that
// is not finite is dropped at word building, so the writer never sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PDFR/GfxState.h"
#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

TEST(RtfInput, NonFiniteCharactersAreDropped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        double x, y, dx;
    } cases[] = {
        {"position not a number", nan, 700, 6},
        {"position beyond the range", 1e308 * 10, 700, 6},
        {"advance not a number", 100, 700, nan},
        {"infinite advance", 100, 700, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdfr::PDFRectangle box{0, 0, 612, 792};
        pdfr::GfxState state{72, &box, 0, true};
        TextPage page;
        page.clear();
        page.setPageSize(612, 792);
        page.setBlankMeasure(
            [](void*, const std::string&, float size, bool, bool) { return 0.25 * size / 72; },
            nullptr);
        state.setFont(nullptr, 10);
        page.updateFont(&state);
        std::uint16_t bad = 'x';
        page.addChar(&state, c.x, c.y, c.dx, 0, 'x', &bad, 1);
        page.endWord();
        EXPECT_EQ(page.words, nullptr);

        // A good word beside it is written in every mode.
        for (const char16_t* s = u"ok"; *s; ++s) {
            std::uint16_t u = *s;
            page.addChar(&state, 100 + 6 * (s - u"ok"), 600, 6, 0, u, &u, 1);
        }
        page.endWord();
        FakeMetrics metrics;
        const std::string rtf = writePage(page, Mode::Exact, false, metrics).rtf;
        EXPECT_EQ(rtf, "{\\phpg\\posx2000\\pvpg\\posy3650\\absw264\\absh260 \\li-5\\ri-15 \\f10 "
                       "\\fs18 \\cf0 ok \\par}\r\n");
    }
}

} // namespace
} // namespace word_layout
