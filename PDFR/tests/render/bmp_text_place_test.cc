// The font and origin of the page bitmap's text drawing: widths, angles and the vertical forms.
#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"

namespace {

// PlaceText chooses the font and origin of a run without drawing. Each case checks the face,
// width, escapement (which also sets the orientation) and origin, while height, weight and char
// set must pass through unchanged. Width: for height 20, width 17 is within 3 and gives 0, the
// natural width, while 16 gives 8 and 10 gives 5. Escapement is in tenths of a degree, so 90
// degrees gives 900. Vertical punctuation keeps the @ face, turns by 2700 and moves from (100,
// 200) to (102, 186).
TEST(PageBitmapText, FontAndOriginOfARun)
{
    const struct
    {
        const char* what;
        char16_t first;
        const char* face;
        int width, height;
        double angle;
        bool vertical;
        const char* face_out;
        int width_out, escapement, x, y;
    } cases[] = {
        {"height and width within 3: natural width", u'A', "Arial", 17, 20, 0, false, "Arial", 0, 0,
         100, 200},
        {"height and width 4 apart: half the width", u'A', "Arial", 16, 20, 0, false, "Arial", 8, 0,
         100, 200},
        {"width far from height: half of it", u'A', "Arial", 10, 20, 0, false, "Arial", 5, 0, 100,
         200},
        {"359.6 degrees rounds to 360, escapement 0", u'A', "Arial", 20, 20, 359.6, false, "Arial",
         0, 0, 100, 200},
        {"-0.6 degrees truncates to 0", u'A', "Arial", 20, 20, -0.6, false, "Arial", 0, 0, 100,
         200},
        {"-90 degrees truncates to -89 and wraps once", u'A', "Arial", 20, 20, -90, false, "Arial",
         0, 2711, 100, 200},
        {"90 degrees", u'A', "Arial", 20, 20, 90, false, "Arial", 0, 900, 100, 200},
        {"vertical hiragana drops the @", u'\u3042', "@MS Gothic", 16, 16, 0, true, "MS Gothic", 0,
         0, 100, 200},
        {"vertical punctuation takes the @ form, nudged", u'\u3001', "@MS Gothic", 16, 16, 0, true,
         "@MS Gothic", 0, 2700, 102, 186},
        {"vertical full-width form at 90 degrees: 900 + 2700 wraps to 0", u'\uFF01', "MS Gothic",
         16, 16, 90, true, "@MS Gothic", 0, 0, 86, 197},
        {"an @ face outside vertical text is turned too", u'A', "@Arial", 20, 20, 0, false,
         "@Arial", 0, 2700, 100, 200},
    };
    CBmpProc page;
    // Every placement must carry this char set into lfCharSet.
    page.m_charSet = 128;
    for (const auto& c : cases) {
        const CBmpProc::TextPlacement p = page.PlaceText(
            100, 200, c.first, c.face, c.width, c.height, true, false, c.angle, c.vertical);
        EXPECT_EQ(p.font.lfFaceName, c.face_out) << c.what;
        EXPECT_EQ(p.font.lfWidth, c.width_out) << c.what;
        EXPECT_EQ(p.font.lfEscapement, c.escapement) << c.what;
        EXPECT_EQ(p.font.lfOrientation, c.escapement) << c.what;
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
        EXPECT_EQ(p.font.lfHeight, c.height);
        EXPECT_EQ(p.font.lfWeight, 700);
        EXPECT_EQ(p.font.lfCharSet, 128);
    }
}

} // namespace
