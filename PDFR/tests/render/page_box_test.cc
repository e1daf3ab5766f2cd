// The page box clips the page: a stroke or fill whose extent (a stroke's outline with its width,
// caps, joins and dashes) lies wholly beyond it paints nothing, judged on the box's unrounded
// device coordinates; one that reaches the page, or only touches its edge, is painted as before.
#include <memory>
#include <string>
#include <vector>

#include <GfxState.h>
#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/pdf_uline_processor.h"

namespace {

constexpr gdi::COLORREF kWhite = 0xFFFFFF;

struct PageBoxCase
{
    const char* name;
    double box[4]; // the page box, user space
    int rotate;
    bool stroked;
    bool beyond;
    void (*draw)(pdfr::GfxState&); // width, caps, joins, dash and the path, in user space
};

// A page 200.5 x 100.5 points (edges inside a pixel at 72 dpi) unless a case says otherwise.
constexpr double kPage[4] = {0, 0, 200.5, 100.5};

void vertical(pdfr::GfxState& s, double x, double width)
{
    s.setLineWidth(width);
    s.moveTo(x, 20);
    s.lineTo(x, 80);
}

// A line across the left edge's way, from x -10 to `end`, at y 50.
void towardsLeftEdge(pdfr::GfxState& s, double end, int cap)
{
    s.setLineWidth(1);
    s.setLineCap(cap);
    s.moveTo(-10, 50);
    s.lineTo(end, 50);
}

// Two sides meeting at (x, 50), pointing at the left edge: 96 degrees between them, so that a
// miter's tip lies 1.345 × half the width beyond the corner.
void corner(pdfr::GfxState& s, double x, int join, double limit)
{
    s.setLineWidth(1);
    s.setLineJoin(join);
    s.setMiterLimit(limit);
    s.moveTo(x - 9, 40);
    s.lineTo(x, 50);
    s.lineTo(x - 9, 60);
}

void rect(pdfr::GfxState& s, double x0, double y0, double x1, double y1)
{
    s.moveTo(x0, y0);
    s.lineTo(x1, y0);
    s.lineTo(x1, y1);
    s.lineTo(x0, y1);
    s.closePath();
}

const PageBoxCase kCases[] = {
    {"a line 0.3 wide whose outline ends 0.05 left of the page",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) { vertical(s, -0.2, 0.3); }},
    {"the same line reaching 0.01 onto the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { vertical(s, -0.14, 0.3); }},
    {"a line whose outline only touches the edge",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { vertical(s, -0.15, 0.3); }},
    {"a line 4 wide 0.03 beyond the right edge",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) { vertical(s, 202.53, 4); }},
    {"a line ending 0.4 short of the edge, butt caps",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) { towardsLeftEdge(s, -0.4, 0); }},
    {"the same with round caps reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { towardsLeftEdge(s, -0.4, 1); }},
    {"the same with square caps reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { towardsLeftEdge(s, -0.4, 2); }},
    {"the same dashed, butt caps",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.setLineDash({2, 1}, 0);
         towardsLeftEdge(s, -0.4, 0);
     }},
    {"the same dashed, square caps reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) {
         s.setLineDash({2, 1}, 0);
         towardsLeftEdge(s, -0.4, 2);
     }},
    {"dashes with square caps along a line beyond the edge",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.setLineDash({2, 1}, 0);
         s.setLineCap(2);
         vertical(s, -0.6, 1);
     }},
    {"a corner 0.45 short of the edge, its miter reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { corner(s, -0.45, 0, 10); }},
    {"the same corner, a miter limit below its ratio: beveled",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) { corner(s, -0.45, 0, 1.2); }},
    {"the same corner beveled",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) { corner(s, -0.45, 2, 10); }},
    {"the same corner rounded, reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) { corner(s, -0.45, 1, 10); }},
    {"a stroked rectangle 0.07 above the top edge, mitred corners",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.setLineWidth(3);
         rect(s, 20, 102.07, 180, 102.5);
     }},
    {"a curve bulging away from the page, round caps",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.setLineWidth(1);
         s.setLineCap(1);
         s.moveTo(-1, 20);
         s.curveTo(-5, 40, -5, 60, -1, 80);
     }},
    {"a line scaled 4 across: its pen 1.2 wide, 0.2 left of the page",
     {},
     0,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.concatCTM(4, 0, 0, 1, 0, 0);
         vertical(s, -0.2, 0.3);
     }},
    {"the same pen 2 wide reaching the page",
     {},
     0,
     true,
     false,
     [](pdfr::GfxState& s) {
         s.concatCTM(4, 0, 0, 1, 0, 0);
         vertical(s, -0.2, 0.5);
     }},
    {"a fill 2.5 wide 0.6 left of the page",
     {},
     0,
     false,
     true,
     [](pdfr::GfxState& s) { rect(s, -3.1, 20, -0.6, 280); }},
    {"a fill 0.35 high below the page",
     {},
     0,
     false,
     true,
     [](pdfr::GfxState& s) { rect(s, 20, -0.4, 280, -0.05); }},
    {"a fill reaching 0.01 onto the page",
     {},
     0,
     false,
     false,
     [](pdfr::GfxState& s) { rect(s, 20, -0.4, 280, 0.01); }},
    {"a fill 0.02 beyond the right edge, in the picture's last column",
     {},
     0,
     false,
     true,
     [](pdfr::GfxState& s) { rect(s, 200.52, 20, 200.9, 80); }},
    {"a band below a box 252.5 high away from the origin",
     {79, 160.77, 400, 413.27},
     0,
     false,
     true,
     [](pdfr::GfxState& s) { rect(s, 99, 160.35, 380, 160.7); }},
    {"a band above the same box turned a half",
     {79, 160.77, 400, 413.27},
     180,
     false,
     true,
     [](pdfr::GfxState& s) { rect(s, 99, 413.34, 380, 413.69); }},
    {"a stroke beyond the same box's right edge, turned a quarter",
     {79, 160.77, 400, 413.27},
     90,
     true,
     true,
     [](pdfr::GfxState& s) {
         s.setLineWidth(1.9);
         s.moveTo(401, 200);
         s.lineTo(401, 380);
     }},
};

// The device over a page of the case's box, drawn at 72 dpi.
struct Page
{
    explicit Page(const PageBoxCase& c)
    {
        const double* b = c.box[2] > c.box[0] ? c.box : kPage;
        PDFRectangle box(b[0], b[1], b[2], b[3]);
        state = std::make_unique<pdfr::GfxState>(72, &box, c.rotate, true);
        state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
        state->setStrokeColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
        dev.startPage(1, state.get());
        dev.updateAll(state.get());
        c.draw(*state);
    }
    bool white() const
    {
        for (int y = 0; y < g_page_bitmap.Height(); ++y)
            for (int x = 0; x < g_page_bitmap.Width(); ++x)
                if (g_page_bitmap.GetPixel(x, y) != kWhite)
                    return false;
        return true;
    }

    std::unique_ptr<pdfr::GfxState> state;
    pdfr::PBMOutputDev dev;
};

TEST(PageBox, ShapesAreBeyondThePageOnlyWhenTheirOutlineIsStrictlyPastAnEdge)
{
    for (const PageBoxCase& c : kCases) {
        Page page(c);
        EXPECT_EQ(page.dev.beyondPage(page.state.get(), c.stroked), c.beyond) << c.name;
    }
}

// Each shape beyond the page leaves the picture white, a flat one held back by the underline
// detector too, painted when the detector lets it go.
TEST(PageBox, ShapesBeyondThePagePaintNothing)
{
    auto detector = std::make_unique<pdf_uline_processor>();
    for (const PageBoxCase& c : kCases) {
        if (!c.beyond)
            continue;
        Page page(c);
        if (c.stroked)
            page.dev.stroke(page.state.get());
        else
            page.dev.fill(page.state.get());
        detector->flush();
        EXPECT_TRUE(page.white()) << c.name;
    }
}

// The picture is 201 x 101 pixels, its last column and row half beyond the page: a shape there
// that reaches the page (a fill by a hundredth of a point) is still painted.
TEST(PageBox, ShapeReachingThePageIsPainted)
{
    const PageBoxCase reaching[] = {
        {"a fill into the last column",
         {},
         0,
         false,
         false,
         [](pdfr::GfxState& s) { rect(s, 200.49, 20, 200.9, 80); }},
        {"a stroke into the last row",
         {},
         0,
         true,
         false,
         [](pdfr::GfxState& s) {
             s.setLineWidth(3);
             s.moveTo(20, -0.99);
             s.lineTo(180, -0.99);
             s.moveTo(20, -5);
             s.lineTo(180, -5); // two subpaths: painted at once, not held back
         }},
    };
    for (const PageBoxCase& c : reaching) {
        Page page(c);
        ASSERT_FALSE(page.dev.beyondPage(page.state.get(), c.stroked)) << c.name;
        if (c.stroked)
            page.dev.stroke(page.state.get());
        else
            page.dev.fill(page.state.get());
        EXPECT_FALSE(page.white()) << c.name;
    }
}

} // namespace
