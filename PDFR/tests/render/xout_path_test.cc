// Path conversion of the raster device: rounding, clamping, curve flattening and the grouping of
// subpaths into compound polygons; colour bytes; font face cleaning.
#include <cmath>
#include <string>

#include <GfxState.h>
#include <gtest/gtest.h>

#include "PDFR/XOutputDev.h"

namespace {

using pdfr::XOutputDev;

// A device with a 200 x 100 page.
struct Dev : XOutputDev
{
    Dev()
    {
        // The clamp limits checked below follow from this size: x ends up within -200..400 and y
        // within -100..200, one page size beyond each edge.
        pageWidthPx = 200;
        pageHeightPx = 100;
    }
    using XOutputDev::curveFlatness;
};

// With this matrix the device points are the path coordinates rounded, so expected values can be
// read straight off the path.
const double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Builds one closed four-corner subpath; after conversion it gives five points, because the close
// repeats the first corner, as the fill tests count.
void rect(GfxPath& p, double x0, double y0, double x1, double y1)
{
    p.moveTo(x0, y0);
    p.lineTo(x1, y0);
    p.lineTo(x1, y1);
    p.lineTo(x0, y1);
    p.close();
}

TEST(XOutputDevPath, StrokeGroupsAreTheSubpathsRoundedThroughTheMatrix)
{
    Dev dev;
    GfxPath p;
    p.moveTo(1.2, 2.5);
    p.lineTo(10.49, 20.51);
    p.moveTo(-0.7, 5);
    p.lineTo(3, 5);
    p.lineTo(3, 9);
    // y flipped and moved, as a page at 72 dpi: (x, 100 - y)
    const double ctm[6] = {1, 0, 0, -1, 0, 100};
    // Passing false converts for stroking: here each of the two subpaths becomes its own group,
    // and the return value is the number of groups.
    ASSERT_EQ(dev.convertPath(&p, ctm, false), 2);
    // Two points come from the first subpath and three from the second; stroke groups lie back to
    // back with nothing between them.
    ASSERT_EQ(dev.pointCount(), 5);
    const auto& g = dev.groups();
    EXPECT_EQ(g[0].start, 0);
    EXPECT_EQ(g[0].length, 2);
    EXPECT_EQ(g[1].start, 2);
    EXPECT_EQ(g[1].length, 3);
    const auto& pt = dev.points();
    // (int)(v + 0.5): 1.2 -> 1, 97.5 -> 98, 10.49 -> 10, 79.49 -> 79, -0.7 -> 0 (toward zero)
    EXPECT_EQ(pt[0].x, 1);
    EXPECT_EQ(pt[0].y, 98);
    EXPECT_EQ(pt[1].x, 10);
    EXPECT_EQ(pt[1].y, 79);
    EXPECT_EQ(pt[2].x, 0);
    // The last point (3, 9) maps to y = 100 - 9 = 91.
    EXPECT_EQ(pt[4].y, 91);
}

TEST(XOutputDevPath, PointsAreClampedToThreePageSizesAroundThePage)
{
    struct Case
    {
        const char* what;
        double x, y;
        int ex, ey;
    };
    const Case cases[] = {
        {"inside", 50, 60, 50, 60},
        {"far left and above", -1e7, -5e6, -200, -100},
        {"far right and below", 1e12, 1e30, 400, 200},
        {"just beyond", 401, 201, 400, 200},
        {"not a number (it reaches both axes)", NAN, 3, 0, 0},
    };
    // A fresh device per case keeps one case's point buffer from being read by the next.
    for (const Case& c : cases) {
        Dev dev;
        GfxPath p;
        p.moveTo(0, 0);
        p.lineTo(c.x, c.y);
        ASSERT_EQ(dev.convertPath(&p, kIdentity, false), 1) << c.what;
        // Index 1 is the clamped end; index 0 is the moveTo origin.
        EXPECT_EQ(dev.points()[1].x, c.ex) << c.what;
        EXPECT_EQ(dev.points()[1].y, c.ey) << c.what;
    }
}

TEST(XOutputDevPath, FillJoinsOverlappingSubpathsIntoOneCompoundPolygon)
{
    // A donut: outer 10..90, inner 30..70. One group: outer (5 points, closed), the group's
    // first point, inner (5 points).
    Dev dev;
    GfxPath p;
    rect(p, 10, 10, 90, 90);
    rect(p, 30, 30, 70, 70);
    // Passing true converts for filling, where subpaths whose boxes overlap are joined into one
    // compound polygon.
    ASSERT_EQ(dev.convertPath(&p, kIdentity, true), 1);
    const auto& g = dev.groups()[0];
    EXPECT_EQ(g.start, 0);
    // Eleven is 5 outer points, 1 return point and 5 inner points.
    EXPECT_EQ(g.length, 11);
    const auto& pt = dev.points();
    EXPECT_EQ(pt[4].x, 10); // closed
    EXPECT_EQ(pt[5].x, 10); // back to the group's first point
    EXPECT_EQ(pt[5].y, 10);
    EXPECT_EQ(pt[6].x, 30);
    EXPECT_EQ(pt[10].x, 30);
    EXPECT_EQ(pt[10].y, 30);
}

TEST(XOutputDevPath, FillGroupingFollowsTheBoxOverlapRule)
{
    struct Case
    {
        const char* what;
        double second[4];
        int groups;
    };
    const Case cases[] = {
        // a box of positive size overlaps itself, so a disjoint rectangle still joins
        {"two disjoint rectangles", {120, 10, 150, 40}, 1},
        // a flat box overlaps nothing, not even itself: the group ends, the line is a group
        {"rectangle then a zero-height subpath", {120, 50, 150, 50}, 2},
    };
    for (const Case& c : cases) {
        Dev dev;
        GfxPath p;
        rect(p, 10, 10, 50, 50);
        p.moveTo(c.second[0], c.second[1]);
        p.lineTo(c.second[2], c.second[3]);
        // Only the second subpath's box decides here; the first rectangle is the same in both
        // cases.
        EXPECT_EQ(dev.convertPath(&p, kIdentity, true), c.groups) << c.what;
    }
    // Two groups lie one after the other with the reserved point between them.
    Dev dev;
    GfxPath p;
    rect(p, 10, 10, 50, 50);
    p.moveTo(120, 50);
    p.lineTo(150, 50);
    ASSERT_EQ(dev.convertPath(&p, kIdentity, true), 2);
    EXPECT_EQ(dev.groups()[0].length, 5);
    // Group 0 fills indices 0 to 4 and index 5 is the reserved point, so group 1 starts at 6.
    EXPECT_EQ(dev.groups()[1].start, 6);
    // the line is closed: 120,50 150,50 120,50
    EXPECT_EQ(dev.groups()[1].length, 3);
    // Nine points in all: 5 for the rectangle, 1 reserved, 3 for the closed line.
    EXPECT_EQ(dev.pointCount(), 9);
}

TEST(XOutputDevPath, BezierCircleStaysWithinAPixelOfTheTrueCircle)
{
    // Four cubic arcs with the usual control distance 0.5523 r, r = 40 around (100, 50).
    const double r = 40, k = 0.5522847498 * r, cx = 100, cy = 50;
    GfxPath p;
    p.moveTo(cx + r, cy);
    p.curveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    p.curveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    p.curveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    p.curveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    // Both flatness settings must keep every point within one pixel of the radius.
    for (int flatness : {0, 1}) {
        Dev dev;
        dev.curveFlatness = flatness;
        ASSERT_EQ(dev.convertPath(&p, kIdentity, false), 1);
        const int n = dev.pointCount();
        EXPECT_GT(n, 16) << "a circle is more than a polygon of its control points";
        // One start point plus at most kMaxCurveSplits points for each of the four curves.
        EXPECT_LE(n, 1 + 4 * XOutputDev::kMaxCurveSplits);
        for (int i = 0; i < n; ++i) {
            const double d = std::hypot(dev.points()[i].x - cx, dev.points()[i].y - cy);
            EXPECT_NEAR(d, r, 1.0) << "point " << i;
        }
        // The last point is the exact end of the fourth curve, (cx + r, cy) = (140, 50), so the
        // flattened circle closes on its start.
        EXPECT_EQ(dev.points()[n - 1].x, 140);
        EXPECT_EQ(dev.points()[n - 1].y, 50);
    }
}

TEST(XOutputDevPath, CurvesAreSplitIntoAtMost64Pieces)
{
    // A huge loop with flatness 0 would need far more pieces; it gets 64.
    Dev dev;
    // A 30000 pixel page moves the clamp out to 60000, so the curve's coordinates up to 20000 are
    // not clamped and only the split limit shapes the result.
    dev.pageWidthPx = 30000;
    dev.pageHeightPx = 30000;
    GfxPath p;
    p.moveTo(0, 0);
    p.curveTo(0, 20000, 20000, 20000, 20000, 0);
    ASSERT_EQ(dev.convertPath(&p, kIdentity, false), 1);
    // One start point plus the 64 split ends.
    EXPECT_EQ(dev.pointCount(), 1 + XOutputDev::kMaxCurveSplits);
}

TEST(XOutputDevPath, BuffersGrowBeyondTheirFirstSizeAndAreReused)
{
    Dev dev;
    GfxPath big;
    big.moveTo(0, 0);
    for (int i = 1; i < 1000; ++i)
        big.lineTo(i % 200, i % 100);
    ASSERT_EQ(dev.convertPath(&big, kIdentity, false), 1);
    EXPECT_EQ(dev.pointCount(), 1000);
    EXPECT_EQ(dev.points()[999].x, 999 % 200);
    GfxPath small;
    rect(small, 1, 2, 3, 4);
    ASSERT_EQ(dev.convertPath(&small, kIdentity, true), 1);
    // The count covers the new path only; none of the 1000 earlier points are still counted.
    EXPECT_EQ(dev.pointCount(), 5);
    EXPECT_EQ(dev.points()[0].y, 2);
}

TEST(XOutputDevColor, PathBytesTruncateAndPictureBytesRound)
{
    struct Case
    {
        double c;
        int path, picture;
    };
    const Case cases[] = {
        {0.0, 0, 0},       {1.0, 255, 255}, {0.5, 127, 128}, {0.2, 51, 51},
        {0.996, 254, 254}, {-0.5, 0, 0},    {1.5, 255, 255},
    };
    for (const Case& c : cases) {
        // For 0.5, 0.5 x 255 = 127.5: the path byte drops the fraction to 127 while the picture
        // byte rounds up to 128; values outside 0..1 give 0 or 255 for both.
        EXPECT_EQ(XOutputDev::colorByte(c.c), c.path) << c.c;
        EXPECT_EQ(XOutputDev::pictureByte(c.c), c.picture) << c.c;
    }
    // Through Poppler's fixed-point colour, as the devices get it: 0.5 is exactly 0.5.
    EXPECT_EQ(XOutputDev::colorByte(colToDbl(dblToCol(0.5))), 127);
    EXPECT_EQ(XOutputDev::pictureByte(colToDbl(dblToCol(0.5))), 128);
}

TEST(XOutputDevColor, PenWidthIsRoundedAndAtLeastOne)
{
    // Widths round half up to whole pixels, and anything that would come out below 1, including
    // zero and NaN, becomes 1.
    EXPECT_EQ(XOutputDev::penWidth(0.3), 1);
    EXPECT_EQ(XOutputDev::penWidth(0), 1);
    EXPECT_EQ(XOutputDev::penWidth(1.49), 1);
    EXPECT_EQ(XOutputDev::penWidth(1.5), 2);
    EXPECT_EQ(XOutputDev::penWidth(7.6), 8);
    EXPECT_EQ(XOutputDev::penWidth(NAN), 1);
}

TEST(XOutputDevText, FaceNamesAreCleanedInOrder)
{
    struct Case
    {
        const char* pdfName;
        const char* face;
        bool bold, italic;
    };
    const Case cases[] = {
        {"ABCDEF+Arial,BoldItalic", "Arial", true, true},
        {"Arial,Bold", "Arial", true, false},
        {"Times-Italic", "Times", false, true},
        {"Helvetica-BoldOblique", "Helvetica", true, false},
        {"Arial-Black", "Arial", true, false},
        {"XYZABC+STHeiti-Regular", "SimHei", false, false},
        {"STSong-Light", "SimSun", false, false},
        {"Courier", "Courier", false, false},
    };
    for (const Case& c : cases) {
        std::string face = c.pdfName;
        bool bold = false, italic = false;
        // Flags start false, so the expected values are exactly what the cleaning sets: a subset
        // prefix before '+' is dropped, a style after ',' or '-' becomes flags, and some CJK names
        // map to other faces.
        XOutputDev::cleanFaceName(face, bold, italic);
        EXPECT_EQ(face, c.face) << c.pdfName;
        EXPECT_EQ(bold, c.bold) << c.pdfName;
        EXPECT_EQ(italic, c.italic) << c.pdfName;
    }
}

} // namespace
