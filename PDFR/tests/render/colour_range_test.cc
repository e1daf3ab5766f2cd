// Colour operands far outside their range are clamped to it before they become fixed-point
// components (a huge grey once overflowed the conversion and painted black).
// Pages are 200 x 100 points at 72 dpi: user (x, y) is device pixel (x, 100 - y).
#include <gtest/gtest.h>

#include <string>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"

namespace {

TEST(ColourRange, HugeOperandsOfEveryColourOperatorTakeTheEndOfTheirRange)
{
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(std::string(MW_FIXTURE_DIR) + "/render-colour-huge-operands.pdf");
    ASSERT_TRUE(doc.isOk());
    pdfr::PBMOutputDev renderer;
    doc.displayPage(&renderer, 1, 72, 0, false);
    ASSERT_EQ(g_page_bitmap.Width(), 200);
    struct Probe
    {
        const char* what;
        int x, y;
        gdi::COLORREF color;
    };
    const Probe probes[] = {
        {"g", 20, 30, gdi::rgb(255, 255, 255)},
        {"rg", 50, 30, gdi::rgb(255, 0, 0)},
        {"sc in DeviceRGB", 80, 30, gdi::rgb(0, 255, 0)},
        {"scn in DeviceRGB", 110, 30, gdi::rgb(0, 0, 255)},
        {"k", 140, 30, gdi::rgb(255, 255, 0)},
        {"sc in Indexed: the last index", 170, 30, gdi::rgb(255, 255, 255)},
        {"G", 20, 60, gdi::rgb(255, 255, 255)},
        {"K", 50, 60, gdi::rgb(0, 0, 0)},
        {"RG", 80, 60, gdi::rgb(255, 255, 0)},
        {"SCN in DeviceGray", 110, 60, gdi::rgb(255, 255, 255)},
    };
    // CMYK reaches RGB through the dependency's conversion, which is not exact at the corners
    // (full black ink is a dark grey): within 40 per channel.
    for (const Probe& p : probes) {
        const gdi::COLORREF got = g_page_bitmap.GetPixel(p.x, p.y);
        EXPECT_NEAR(gdi::red_of(got), gdi::red_of(p.color), 40) << p.what;
        EXPECT_NEAR(gdi::green_of(got), gdi::green_of(p.color), 40) << p.what;
        EXPECT_NEAR(gdi::blue_of(got), gdi::blue_of(p.color), 40) << p.what;
    }
}

} // namespace
