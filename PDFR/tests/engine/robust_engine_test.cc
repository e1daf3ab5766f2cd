// Damaged and hostile documents: the engine ends every page in bounded time and memory.
#include <gtest/gtest.h>

#include "PDFR/Gfx.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/OutputDev.h"
#include "PDFR/PDFDoc.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;

// Counts the states saved and the strokes painted; every form drawing saves one state.
class CountingDev : public pdfr::OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    void saveState(pdfr::GfxState*) override { ++saves; }
    void restoreState(pdfr::GfxState*) override { ++restores; }
    void stroke(pdfr::GfxState* state) override
    {
        ++strokes;
        lineWidth = state->getLineWidth();
    }
    void endPage() override { ended = true; }
    void drawImageMask(pdfr::GfxState* state,
                       Object* ref,
                       Stream* str,
                       int width,
                       int height,
                       bool invert,
                       bool inlineImg) override
    {
        ++masks;
        pdfr::OutputDev::drawImageMask(state, ref, str, width, height, invert, inlineImg);
    }
    long masks = 0;
    long saves = 0;
    long restores = 0;
    long strokes = 0;
    double lineWidth = 0;
    bool ended = false;
};

class RobustEngine : public ::testing::Test
{
protected:
    pdfr::GlobalParams params;
};

TEST_F(RobustEngine, FormFanOutIsBoundedPerPage)
{
    // Six levels of forms each drawing the next ten times would be a million drawings.
    pdfr::PDFDoc doc(fixture("hostile-form-fanout.pdf"));
    ASSERT_TRUE(doc.isOk());
    CountingDev dev;
    doc.displayPage(&dev, 1, 72, 0, false);
    EXPECT_TRUE(dev.ended);
    EXPECT_EQ(dev.saves, pdfr::Gfx::kMaxFormsPerPage);
    EXPECT_GT(dev.strokes, 0);
    EXPECT_LT(dev.strokes, pdfr::Gfx::kMaxFormsPerPage);
}

TEST_F(RobustEngine, SaveDepthIsBoundedAndQStaysBalanced)
{
    // 12,000 levels of q: the levels beyond the limit are passed over with their Q, so every
    // level kept is restored by the contents and the line width set at the bottom is undone.
    pdfr::PDFDoc doc(fixture("hostile-save-deep.pdf"));
    ASSERT_TRUE(doc.isOk());
    CountingDev dev;
    doc.displayPage(&dev, 1, 72, 0, false);
    EXPECT_TRUE(dev.ended);
    EXPECT_EQ(dev.saves, pdfr::Gfx::kMaxSaveDepth);
    EXPECT_EQ(dev.restores, pdfr::Gfx::kMaxSaveDepth);
    EXPECT_EQ(dev.strokes, 1);
    EXPECT_EQ(dev.lineWidth, 1);
}

TEST_F(RobustEngine, StencilMaskWithoutDepthIsDrawn)
{
    // Stencil masks may leave BitsPerComponent out; the page must not end at them.
    pdfr::PDFDoc doc(fixture("mask-without-depth.pdf"));
    ASSERT_TRUE(doc.isOk());
    CountingDev dev;
    doc.displayPage(&dev, 1, 72, 0, false);
    EXPECT_EQ(dev.masks, 2);
    EXPECT_EQ(dev.strokes, 1);
    EXPECT_TRUE(dev.ended);
}

} // namespace
