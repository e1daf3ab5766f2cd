// Chains of clip paths in the page renderer: every level a region is made from stays alive while
// it is read, whatever the order of clips, saves, restores and drawing calls, and the page
// picture under the chain is the intersection of its clips, pixel for pixel.
// Pages are 200 x 100 points at 72 dpi: user (x, y) is device pixel (x, 100 - y).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_uline_processor.h"
#include "testsupport/clip_chains.h"

namespace {

// Black paints; the white ones that make the levels leave the page near white.
bool dark(int x, int y)
{
    const gdi::COLORREF c = g_page_bitmap.GetPixel(x, y);
    return gdi::red_of(c) < 128 && gdi::green_of(c) < 128 && gdi::blue_of(c) < 128;
}

TEST(ClipChain, EveryPaintUnderAChainIsClippedToItsIntersection)
{
    pdfr::GlobalParams params;
    pdf_uline_processor detector;
    pdfr::PDFDoc doc(std::string(MW_FIXTURE_DIR) + "/render-clip-chains.pdf");
    ASSERT_TRUE(doc.isOk());
    for (int c = 0; c < static_cast<int>(std::size(testsupport::kClipChains)); ++c)
        for (int e = 0; e < static_cast<int>(std::size(testsupport::kClipEndings)); ++e) {
            const testsupport::clip_chain& chain = testsupport::kClipChains[c];
            const testsupport::clip_ending& ending = testsupport::kClipEndings[e];
            SCOPED_TRACE(std::string(chain.name) + ", then " + ending.name);
            pdfr::PBMOutputDev renderer;
            doc.displayPage(&renderer, testsupport::clip_chain_page(c, e), 72, 0, false);
            finish_page_picture();
            ASSERT_EQ(g_page_bitmap.Width(), testsupport::kClipChainPageWidth);
            ASSERT_EQ(g_page_bitmap.Height(), testsupport::kClipChainPageHeight);
            EXPECT_TRUE(testsupport::painted_under(chain.clip, ending.paint, dark, 0));
            detector.flush();
        }
}

} // namespace
