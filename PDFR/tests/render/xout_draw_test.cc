// The raster device driven by direct calls with a real graphics state, probing the page bitmap:
// strokes, fills, clips with q/Q, the underline hand-off and the "convert graphics" switch.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GfxState.h>
#include <Page.h>
#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/pdf_uline_processor.h"

namespace {

constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kRed = 0x0000FF;
constexpr gdi::COLORREF kBlue = 0xFF0000;

// A 200 x 100 point page at 72 dpi, device y growing downwards: user (x, y) is device
// (x, 100 - y).
struct Page
{
    Page()
    {
        PDFRectangle box(0, 0, 200, 100);
        state = std::make_unique<pdfr::GfxState>(72, &box, 0, true);
        state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
        state->setStrokeColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
        setFill(1, 0, 0);
        setStroke(1, 0, 0);
        dev.startPage(1, state.get());
        dev.updateAll(state.get());
    }
    void setFill(double r, double g, double b)
    {
        GfxColor c{};
        c.c[0] = dblToCol(r);
        c.c[1] = dblToCol(g);
        c.c[2] = dblToCol(b);
        state->setFillColor(&c);
    }
    void setStroke(double r, double g, double b)
    {
        GfxColor c{};
        c.c[0] = dblToCol(r);
        c.c[1] = dblToCol(g);
        c.c[2] = dblToCol(b);
        state->setStrokeColor(&c);
    }
    // A rectangle in device coordinates (x0, y0 top-left).
    void rect(double x0, double y0, double x1, double y1)
    {
        state->moveTo(x0, 100 - y0);
        state->lineTo(x1, 100 - y0);
        state->lineTo(x1, 100 - y1);
        state->lineTo(x0, 100 - y1);
        state->closePath();
    }
    void line(double x0, double y0, double x1, double y1)
    {
        state->moveTo(x0, 100 - y0);
        state->lineTo(x1, 100 - y1);
    }
    void fill()
    {
        dev.fill(state.get());
        state->clearPath();
    }
    void eoFill()
    {
        dev.eoFill(state.get());
        state->clearPath();
    }
    void stroke()
    {
        dev.stroke(state.get());
        state->clearPath();
    }
    void clip()
    {
        state->clip();
        dev.clip(state.get());
        state->clearPath();
    }
    void save()
    {
        dev.saveState(state.get());
        state.reset(state.release()->save());
    }
    void restore()
    {
        pdfr::GfxState* s = state.release();
        state.reset(s->restore());
        dev.restoreState(state.get());
    }
    static gdi::COLORREF at(int x, int y) { return g_page_bitmap.GetPixel(x, y); }

    std::unique_ptr<pdfr::GfxState> state;
    pdfr::PBMOutputDev dev;
};

TEST(XOutputDevDraw, PageStartsWhiteAtThePageSize)
{
    Page page;
    EXPECT_EQ(g_page_bitmap.Width(), 200);
    EXPECT_EQ(g_page_bitmap.Height(), 100);
    EXPECT_EQ(Page::at(0, 0), kWhite);
    EXPECT_EQ(Page::at(199, 99), kWhite);
    EXPECT_EQ(page.dev.savedClips(), 0);
}

TEST(XOutputDevDraw, OneRectangleIsAlsoOutlinedTwoAreNot)
{
    // The fill covers x in [10, 50); the one-pixel outline in the fill colour adds the column
    // x = 50 and the row y = 50.
    {
        Page page;
        page.rect(10, 10, 50, 50);
        page.fill();
        EXPECT_EQ(Page::at(30, 30), kRed);
        EXPECT_EQ(Page::at(50, 30), kRed) << "outlined";
        EXPECT_EQ(Page::at(30, 50), kRed) << "outlined";
        EXPECT_EQ(Page::at(52, 30), kWhite);
    }
    {
        Page page;
        page.rect(10, 10, 50, 50);
        page.rect(100, 10, 140, 50);
        page.fill();
        EXPECT_EQ(Page::at(30, 30), kRed);
        EXPECT_EQ(Page::at(120, 30), kRed);
        EXPECT_EQ(Page::at(50, 30), kWhite) << "two rectangles are not outlined";
        EXPECT_EQ(Page::at(140, 30), kWhite);
        EXPECT_EQ(Page::at(75, 30), kWhite) << "nothing between the two";
    }
}

TEST(XOutputDevDraw, DonutHoleDependsOnTheFillRule)
{
    struct Case
    {
        const char* what;
        bool innerReversed;
        bool evenOdd;
        bool hole;
    };
    const Case cases[] = {
        {"same direction, nonzero: no hole", false, false, false},
        {"same direction, even-odd: hole", false, true, true},
        {"opposite direction, nonzero: hole", true, false, true},
        {"opposite direction, even-odd: hole", true, true, true},
    };
    for (const Case& c : cases) {
        Page page;
        page.rect(10, 10, 90, 90);
        if (c.innerReversed)
            page.rect(70, 30, 30, 70);
        else
            page.rect(30, 30, 70, 70);
        c.evenOdd ? page.eoFill() : page.fill();
        EXPECT_EQ(Page::at(20, 20), kRed) << c.what;
        EXPECT_EQ(Page::at(50, 50), c.hole ? kWhite : kRed) << c.what;
    }
}

TEST(XOutputDevDraw, ClipOfTwoDisjointRectanglesKeepsBoth)
{
    Page page;
    page.rect(10, 10, 40, 40);
    page.rect(100, 10, 130, 40);
    page.clip();
    page.rect(0, 0, 200, 100);
    page.rect(1, 1, 2, 2); // two subpaths: no outline around the page
    page.fill();
    EXPECT_EQ(Page::at(20, 20), kRed);
    EXPECT_EQ(Page::at(110, 20), kRed);
    EXPECT_EQ(Page::at(70, 20), kWhite);
    EXPECT_EQ(Page::at(20, 60), kWhite);
}

TEST(XOutputDevDraw, ClipFollowsSaveAndRestoreAndAnUnbalancedRestoreIsIgnored)
{
    Page page;
    page.save();
    page.rect(10, 10, 40, 40);
    page.clip();
    EXPECT_EQ(page.dev.savedClips(), 1);
    page.restore();
    EXPECT_EQ(page.dev.savedClips(), 0);
    // One restore too many: the clip stays the page.
    page.restore();
    page.rect(0, 0, 200, 100);
    page.rect(1, 1, 2, 2);
    page.fill();
    EXPECT_EQ(Page::at(100, 60), kRed) << "the clip was restored to the page";

    // Inside q, the clip holds; the saved copy is independent of it.
    Page inner;
    inner.save();
    inner.rect(10, 10, 40, 40);
    inner.clip();
    inner.rect(0, 0, 200, 100);
    inner.rect(1, 1, 2, 2);
    inner.fill();
    EXPECT_EQ(Page::at(20, 20), kRed);
    EXPECT_EQ(Page::at(100, 60), kWhite);
    inner.restore();
    EXPECT_TRUE(inner.dev.clipRegion().contains(150, 80));
}

// Strokes and fills (held-back flat paths among them) are painted under the clip of paths: the
// pixels Ghostscript fills under the clip, those with any part inside a band thinner than a
// pixel (pixel k spanning k ... k + 1, an edge on a pixel boundary keeping nothing beyond it),
// whatever its points, and of an axis-aligned rectangle; other shapes of a pixel or more stay
// the clip's.
TEST(XOutputDevDraw, ClipOfPathsKeepsThePixelsGhostscriptFillsInsideABandThinnerThanAPixel)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> points; // one clip subpath, device coordinates
        bool across;                             // probe along row 30 instead of down column 100
        std::vector<int> clipPixels, pathPixels; // pixels 0 ... 199 of the probe inside
    };
    const Case cases[] = {
        {"a band inside half a row covers no row centre",
         {{20, 11.5}, {180, 11.5}, {180, 12}, {20, 12}},
         false,
         {},
         {11}},
        {"a band across the middle of a row",
         {{20, 21.375}, {180, 21.375}, {180, 21.875}, {20, 21.875}},
         false,
         {21},
         {21}},
        {"a band across a row boundary",
         {{20, 60.875}, {180, 60.875}, {180, 61.375}, {20, 61.375}},
         false,
         {},
         {60, 61}},
        {"a band whose edge lies on a row boundary keeps no row beyond it",
         {{20, 42.25}, {180, 42.25}, {180, 42.5}, {20, 42.5}},
         false,
         {42},
         {42}},
        {"six points, two of them midway on the short sides",
         {{176, 14.25}, {176, 14.5}, {20, 14.5}, {20, 14.25}, {20, 14}, {176, 14}},
         false,
         {14},
         {14}},
        {"a trapezoid with one mitred end",
         {{228, 16.25}, {18, 16.25}, {18, 16}, {227.75, 16}},
         false,
         {},
         {16}},
        {"a vertical band keeps the column it lies in",
         {{126, 20}, {126, 36.25}, {125.75, 36}, {125.75, 20}},
         true,
         {},
         {125}},
        {"a vertical trapezoid across a column boundary",
         {{70.25, 20.25}, {70.25, 36.75}, {70.5, 36.5}, {70.5, 20.5}},
         true,
         {70},
         {70}},
        {"a clip of whole rows keeps its rows and no row beyond its edge",
         {{20, 50}, {180, 50}, {180, 53}, {20, 53}},
         false,
         {50, 51, 52},
         {50, 51, 52}},
        {"a band beside the column is no row at all",
         {{120, 30.2}, {180, 30.2}, {180, 30.7}, {120, 30.7}},
         false,
         {},
         {}},
        {"a band without height keeps nothing", {{20, 40.25}, {180, 40.25}}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Page page;
        page.state->moveTo(c.points[0].first, 100 - c.points[0].second);
        for (std::size_t k = 1; k < c.points.size(); ++k)
            page.state->lineTo(c.points[k].first, 100 - c.points[k].second);
        page.state->closePath();
        page.clip();
        std::vector<int> clipPixels, pathPixels;
        for (int k = 0; k < 200; ++k) {
            const int x = c.across ? k : 100, y = c.across ? 30 : k;
            if (page.dev.clipRegion().contains(x, y))
                clipPixels.push_back(k);
            if (page.dev.pathClipRegion().contains(x, y))
                pathPixels.push_back(k);
        }
        EXPECT_EQ(clipPixels, c.clipPixels) << c.name;
        EXPECT_EQ(pathPixels, c.pathPixels) << c.name;
    }

    // The columns stay the clip's: x 50 ... 150 keeps 50 ... 149 in both.
    Page page;
    page.rect(50, 0, 150, 100);
    page.clip();
    for (const gdi::Region* r : {&page.dev.clipRegion(), &page.dev.pathClipRegion()}) {
        EXPECT_FALSE(r->contains(49, 40));
        EXPECT_TRUE(r->contains(50, 40));
        EXPECT_TRUE(r->contains(149, 40));
        EXPECT_FALSE(r->contains(150, 40));
    }

    // A clip of a pixel or more that is no rectangle along the axes is the same for paths; q and
    // Q save and restore both.
    Page tri;
    tri.save();
    tri.state->moveTo(100, 90);
    tri.state->lineTo(150, 40);
    tri.state->lineTo(50, 40.5);
    tri.state->closePath();
    tri.clip();
    for (int y = 0; y < 100; ++y)
        for (int x : {60, 100, 140})
            EXPECT_EQ(tri.dev.pathClipRegion().contains(x, y), tri.dev.clipRegion().contains(x, y))
                << x << "," << y;
    tri.restore();
    EXPECT_TRUE(tri.dev.pathClipRegion().contains(10, 95));
}

// A rule stroked inside its own 0.5-point clip band is held back, then painted on the row
// Ghostscript paints, though its coordinate rounds to the row below.
TEST(XOutputDevDraw, HeldBackRuleInsideAClipBandThinnerThanAPixelIsPainted)
{
    auto detector = std::make_unique<pdf_uline_processor>();
    Page page;
    page.setStroke(0, 0, 1);
    page.save();
    page.rect(20, 11.5, 180, 12);
    page.clip();
    page.line(0, 11.75, 200, 11.75);
    page.stroke();
    page.restore();
    ASSERT_NE(detector->pending(), nullptr);
    detector->flush();
    EXPECT_EQ(Page::at(100, 11), kBlue) << "y 11.5 ... 12.0 is row 11";
    EXPECT_EQ(Page::at(100, 12), kWhite);
    EXPECT_EQ(Page::at(100, 10), kWhite);
    // The band's columns still hold: x 20 ... 179.
    EXPECT_EQ(Page::at(19, 11), kWhite);
    EXPECT_EQ(Page::at(20, 11), kBlue);
    EXPECT_EQ(Page::at(179, 11), kBlue);
    EXPECT_EQ(Page::at(180, 11), kWhite);
}

TEST(XOutputDevDraw, ThinStrokeIsOnePixelWideAndDashesDiffer)
{
    Page page;
    page.state->setLineWidth(0.3);
    page.line(10, 20.5, 190, 20.5); // device y 20.5 rounds to 21
    page.line(10, 40, 10, 40);      // a second subpath keeps the path away from the detector
    page.stroke();
    EXPECT_EQ(Page::at(100, 21), kRed);
    EXPECT_EQ(Page::at(100, 20), kWhite);
    EXPECT_EQ(Page::at(100, 22), kWhite);

    // Solid: every pixel along the line; dashed: gaps, whatever the dash array says. (A second
    // subpath keeps each line away from the underline detector.)
    int solidRed = 0, dashedRed = 0;
    {
        Page s;
        s.line(0, 50, 200, 50);
        s.line(0, 90, 1, 90);
        s.stroke();
        for (int x = 0; x < 200; ++x)
            solidRed += Page::at(x, 50) == kRed;
    }
    {
        Page d;
        d.state->setLineDash({50, 50}, 0);
        d.line(0, 50, 200, 50);
        d.line(0, 90, 1, 90);
        d.stroke();
        for (int x = 0; x < 200; ++x)
            dashedRed += Page::at(x, 50) == kRed;
    }
    EXPECT_EQ(solidRed, 200);
    EXPECT_GT(dashedRed, 40);
    EXPECT_LT(dashedRed, 180);
}

TEST(XOutputDevDraw, HugeCoordinatesAreClampedWithoutACrash)
{
    Page page;
    page.state->moveTo(-1e300, 50);
    page.state->lineTo(1e300, 50);
    page.state->lineTo(1e300, -1e300);
    page.state->lineTo(-1e300, -1e300);
    page.state->closePath();
    page.fill();
    EXPECT_EQ(Page::at(0, 60), kRed);
    EXPECT_EQ(Page::at(199, 99), kRed);
    EXPECT_EQ(Page::at(100, 40), kWhite);
    page.state->setLineWidth(1e300);
    page.line(-1e308, 1e308, 1e308, -1e308);
    page.line(0, 0, 1, 1);
    page.stroke();
}

// Lines far beyond the page, on the page alone and under a clip path, thinner than a pixel and a
// pixel wide: their points are clamped to three page sizes around the page, and moving a line
// onto Ghostscript's pixel never takes it back out there (nor searches the way back row by row).
// A flat line is held back with the points it is painted with; two subpaths are painted at once.
// (A line below the page is flat; one above it is not, to the detector, whose box starts at row 0.)
TEST(XOutputDevDraw, LinesFarBeyondThePageStayClampedWhenMovedOntoGhostscriptsPixel)
{
    auto owned = std::make_unique<pdf_uline_processor>();
    pdf_uline_processor& detector = *owned;
    for (bool clipped : {false, true}) {
        for (double width : {0.5, 1.0}) {
            SCOPED_TRACE(std::string(clipped ? "under a clip path" : "on the page") + ", width " +
                         std::to_string(width));
            Page page;
            if (clipped) {
                page.rect(0, 0, 200, 100);
                page.clip();
            }
            page.state->setLineWidth(width);
            for (double far : {-1e8 - 0.7, 1e8 + 0.7}) {
                page.line(20, far, 180, far);
                page.stroke();
                // The detector's box starts at row 0: only the line below the page is flat.
                ASSERT_EQ(detector.pending() != nullptr, far > 0);
                if (far > 0)
                    for (const gdi::Point& p : detector.pending()->points)
                        EXPECT_TRUE(p.x >= -200 && p.x <= 400 && p.y >= -100 && p.y <= 200)
                            << p.x << ", " << p.y;
                page.line(20, far, 180, far);
                page.line(20, far + 3, 180, far + 3);
                page.stroke();
                page.line(far, 20, far, 80);
                page.line(far + 3, 20, far + 3, 80);
                page.stroke();
            }
            detector.flush();
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                    ASSERT_EQ(Page::at(x, y), kWhite) << x << ", " << y;
        }
    }
}

TEST(XOutputDevDraw, FlatStrokeAfterTextGoesToTheDetectorUnpainted)
{
    auto owned = std::make_unique<pdf_uline_processor>();
    pdf_uline_processor& detector = *owned;
    Page page;
    page.setStroke(0, 0, 1);
    // Text on the baseline y = 60 from x 20 to 120, then a line 1 below it.
    detector.set_text_xy(20, 120, 60);
    page.line(20, 61, 120, 61);
    page.stroke();
    ASSERT_EQ(detector.segments().size(), 1u);
    EXPECT_EQ(Page::at(70, 61), kWhite) << "an underline is not painted";
    detector.flush();
    EXPECT_EQ(Page::at(70, 61), kWhite);

    // A flat line with no text before it is held back and painted at the flush.
    page.line(20, 90, 120, 90);
    page.stroke();
    EXPECT_EQ(Page::at(70, 90), kWhite);
    ASSERT_NE(detector.pending(), nullptr);
    EXPECT_EQ(detector.pending()->pen_style, 0);
    EXPECT_EQ(detector.pending()->fill_mode, 0);
    detector.flush();
    EXPECT_EQ(Page::at(70, 90), kBlue);

    // A flat filled rectangle goes the same way, with its fill rule.
    page.rect(20, 80, 120, 82);
    page.eoFill();
    ASSERT_NE(detector.pending(), nullptr);
    EXPECT_EQ(detector.pending()->fill_mode, 1);
    EXPECT_EQ(detector.pending()->count, 5);

    // Two flat subpaths are drawn at once.
    page.line(20, 10, 120, 10);
    page.line(20, 14, 120, 14);
    page.stroke();
    EXPECT_EQ(Page::at(70, 10), kBlue);
}

TEST(XOutputDevDraw, GraphicsOffStrokesFillsAndClipsNothingAndNeverPaintsFlatPaths)
{
    auto params = std::make_unique<pdfr::GlobalParams>();
    params->convertGraphics = false;
    auto owned = std::make_unique<pdf_uline_processor>();
    pdf_uline_processor& detector = *owned;
    Page page;
    page.rect(10, 10, 50, 50);
    page.clip();
    EXPECT_TRUE(page.dev.clipRegion().contains(150, 80)) << "the clip stays the page";
    page.rect(10, 10, 50, 50);
    page.fill();
    page.line(10, 70, 190, 70);
    page.line(10, 80, 190, 80);
    page.stroke();
    page.line(10, 90, 190, 90); // flat: shown to the detector only
    page.stroke();
    EXPECT_EQ(detector.pending(), nullptr);
    detector.flush();
    for (int y : {30, 70, 80, 90})
        for (int x : {30, 100})
            EXPECT_EQ(Page::at(x, y), kWhite) << x << "," << y;
}

TEST(XOutputDevText, InvisibleTextDrawsNothingVisibleTextDraws)
{
    for (int mode : {0, 3, 7}) {
        Page page;
        page.setFill(0, 0, 0);
        page.state->setRender(mode);
        page.state->setTextMat(40, 0, 0, 40, 0, 0); // 40 pixels high, no font set: Courier
        page.state->setFont(nullptr, 1);
        const pdfr::Unicode16 text[] = {u'W'};
        page.dev.drawChar(page.state.get(), 20, 40, 30, 0, 0, 0, 'W', text, 1);
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                dark += Page::at(x, y) != kWhite;
        if (mode == 0)
            EXPECT_GT(dark, 20) << "mode 0";
        else
            EXPECT_EQ(dark, 0) << "mode " << mode;
    }
}

} // namespace
