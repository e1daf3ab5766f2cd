// A page displayed again, turned, leaves no trace of its first display in the underline
// detector: the renderer notes the detector at the page start and takes it back when the page
// is abandoned. Kestrine's and Lumbrel's devices reach it through their forwarding base.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PDFR/CBmpProc.h"
#include "PDFR/ForwardingOutputDev.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"
#include "PDFR/pdf_uline_processor.h"

namespace {

std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// A forwarding device whose first display of a page disturbs the underline detector: its
// pending drawing, its underlines, its last text run and line, as a page's text and rules do.
class DisturbingDev : public pdfr::ForwardingOutputDev
{
public:
    void startPage(int pageNum, pdfr::GfxState* state) override
    {
        ForwardingOutputDev::startPage(pageNum, state);
        ++starts;
    }
    void fill(pdfr::GfxState* state) override
    {
        ForwardingOutputDev::fill(state);
        if (starts != 1)
            return;
        pdf_uline_processor& u = pdf_uline_processor::instance();
        const gdi::Point other[] = {{0, 700}, {50, 700}};
        u.set_text_xy(0, 50, 699);
        if (u.set_points(2, other))
            u.process_line(std::make_unique<uline_undo_info>(0, other, 2, 0, 3, 1));
        u.set_text_xy(1, 2, 3);
        const gdi::Point rule[] = {{600, 10}, {700, 10}};
        if (u.set_points(2, rule))
            u.process_line(std::make_unique<uline_undo_info>(0xff0000, rule, 2, 0, 3, 1));
    }
    int starts = 0;
};

TEST(AbandonedPage, LeavesTheUnderlineDetectorAsItWas)
{
    pdfr::GlobalParams params;
    pdf_uline_processor ulines;
    g_page_bitmap.Create(800, 800, 24, nullptr);
    const gdi::Point flat[] = {{10, 100}, {200, 100}};
    const gdi::Point rule[] = {{300, 500}, {400, 500}};
    // An underline below a run, then a rule below no text, held back, then a last run.
    ulines.set_text_xy(10, 200, 99);
    ASSERT_TRUE(ulines.set_points(2, flat));
    ulines.process_line(std::make_unique<uline_undo_info>(0, flat, 2, 0, 1, 0));
    ASSERT_TRUE(ulines.set_points(2, rule));
    ulines.process_line(std::make_unique<uline_undo_info>(0x0000ff, rule, 2, 0, 1, 0));
    ulines.set_text_xy(20, 40, 300);
    ASSERT_EQ(ulines.segments().size(), 1u);
    ASSERT_NE(ulines.pending(), nullptr);

    // The page's red mark is a fill: the first display disturbs the detector, the turned one
    // does not.
    const auto doc = pdfr::open_document(fixture("turn-drawn-turned-norotate.pdf"), "");
    DisturbingDev dev;
    EXPECT_EQ(pdfr::display_page_upright(*doc, dev, 1, 72, false), 90);
    EXPECT_EQ(dev.starts, 2);

    ASSERT_EQ(ulines.segments().size(), 1u);
    EXPECT_EQ(ulines.segments()[0].y, 99);
    ASSERT_NE(ulines.pending(), nullptr);
    EXPECT_EQ(ulines.pending()->color, 0x0000ffu);
    EXPECT_EQ(ulines.pending()->points.size(), 2u);
    // The last run stays: a flat path right under it is its underline.
    const gdi::Point under[] = {{20, 301}, {40, 301}};
    ASSERT_TRUE(ulines.set_points(2, under));
    ulines.process_line(std::make_unique<uline_undo_info>(0, under, 2, 0, 1, 0));
    EXPECT_EQ(ulines.segments().size(), 2u);
    g_page_bitmap.Clear();
}

} // namespace
