// Drawing on the GDI stand-in: lines and polylines, regions, blits and the halftone stretch, probed
// pixel by pixel on real surfaces.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_surface.h"

namespace {

using namespace gdi_test;

// The painted pixels of one row or column as a string of '#' and '.'.
std::string row_of(const gdi::Surface& s, int y, int x0, int x1)
{
    // Any pixel other than kWhite counts as painted, whatever its colour, so the expected strings
    // below test coverage and not colour; the range is half-open, with x0 included and x1 left
    // out.
    std::string out;
    for (int x = x0; x < x1; ++x)
        out += s.pixel(x, y) == kWhite ? '.' : '#';
    return out;
}
// Same as row_of, but walks down column x from y0 to y1, with y1 left out; the vertical case and
// the width cases of LinesPaintGdiPixels read through it.
std::string column_of(const gdi::Surface& s, int x, int y0, int y1)
{
    std::string out;
    for (int y = y0; y < y1; ++y)
        out += s.pixel(x, y) == kWhite ? '.' : '#';
    return out;
}

// Each case draws one black line on a fresh 30 × 30 white surface and reads one row or column; the
// first runs from x 2 to 8 on row 10 and expects pixels 2 to 7, while the reversed line paints 3
// to 8, so the first point is painted and the last is not.
TEST(GdiSurface, LinesPaintGdiPixels)
{
    struct Case
    {
        const char* what;
        int x0, y0, x1, y1, width, style;
        bool horizontal; // probe a row (y = 10) or a column (x = 10)
        int from, to;    // probe range along the line
        // For a horizontal probe this is the row, for a vertical one the column; the width cases
        // read column 5 over rows 6 to 14, so "...###..." puts the 3-pixel pen on rows 9 to 11,
        // centred on the line's y of 10.
        int across;      // the probed row/column
        const char* expected;
    };
    // The dash cases fix the pattern: with style 1 a 1-pixel pen paints 3 and skips 1, and at
    // width 2 the pattern is 6 on and 2 off, so both lengths scale with the width; on the 16-pixel
    // line x 15 falls in a gap and x 16 is the end point.
    const Case cases[] = {
        {"1-pixel line left to right ends one short", 2, 10, 8, 10, 1, 0, true, 0, 10, 10,
         "..######.."},
        {"1-pixel line right to left ends one short", 8, 10, 2, 10, 1, 0, true, 0, 10, 10,
         "...######."},
        {"vertical 1-pixel line ends one short", 10, 2, 10, 8, 1, 0, false, 0, 10, 10,
         "..######.."},
        {"width-3 line covers three rows", 2, 10, 12, 10, 3, 0, false, 6, 15, 5, "...###..."},
        {"width-1 line covers one row", 2, 10, 12, 10, 1, 0, false, 6, 15, 5, "....#...."},
        {"dash of a 1-pixel pen: 3 on, 1 off", 0, 10, 16, 10, 1, 1, true, 0, 17, 10,
         "###.###.###.###.."},
        {"dash scales with the pen width", 0, 10, 24, 10, 2, 1, true, 0, 24, 10,
         "######..######..######.."},
        {"zero-length line paints nothing", 5, 10, 5, 10, 3, 0, true, 0, 10, 10, ".........."},
    };
    // A new surface for each case keeps one case's pixels out of another case's probe.
    for (const Case& c : cases) {
        gdi::Surface s = white_surface(30, 30);
        s.line(c.x0, c.y0, c.x1, c.y1, c.width, c.style, kBlack, nullptr);
        const std::string got =
            c.horizontal ? row_of(s, c.across, c.from, c.to) : column_of(s, c.across, c.from, c.to);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The clip spans x 5 to 9, with its right edge left out, so only those five pixels of the
// full-width line on row 10 remain; a default Region is empty and hides everything, while a null
// pointer draws with no clip at all.
TEST(GdiSurface, LineKeepsInsideItsClip)
{
    gdi::Surface s = white_surface(20, 20);
    const gdi::Region clip = gdi::Region::rectangle(5, 0, 10, 20);
    s.line(0, 10, 20, 10, 1, 0, kBlack, &clip);
    EXPECT_EQ(row_of(s, 10, 0, 20), ".....#####..........");
    const gdi::Region none;
    s.line(0, 12, 20, 12, 1, 0, kBlack, &none);
    EXPECT_EQ(row_of(s, 12, 0, 20), std::string(20, '.')) << "an empty clip shows nothing";
}

// A polyline shares one painter and one clip among its segments, and so do the polylines of one
// poly_polyline call; both paint exactly what their segments drawn one by one with `line` paint:
// no joins at the turns (a mitre of the wide pen would add corner pixels), each dash pattern
// starting again at its segment's first point, no winding shared between segments that run back
// over one another, the clip cutting each alike.
TEST(GdiSurface, PolylinePaintsItsSegmentsOneByOne)
{
    // Turns of every kind, a segment back over the one before it, segments shorter than a dash
    // and a zero-length one in the middle; short polylines whose pen reaches beyond their points
    // on every side; polylines partly beyond the surface.
    const std::vector<gdi::Point> turns = {
        {4, 6},   {70, 6},  {70, 40}, {10, 40}, {60, 40}, {20, 70}, {20, 70}, {75, 75},
        {76, 77}, {77, 75}, {5, 76},  {40, 10}, {42, 12}, {44, 10}, {50, 66}, {8, 20}};
    // These points lie beyond the 80 × 80 surface on all four sides, so the segments enter and
    // leave it, and pixels cut at the surface edge are compared too.
    const std::vector<gdi::Point> beyond = {{-9, 50}, {30, 95}, {96, 58}, {60, -7}};
    // Two of the short polylines end in a one-pixel step after a long run, so the wide pen
    // overlaps itself right at the turn, where a join would add pixels.
    const std::vector<std::vector<gdi::Point>> polylines = {turns,
                                                            {{10, 24}, {40, 24}, {40, 25}},
                                                            {{51, 30}, {51, 12}, {52, 12}},
                                                            {{60, 62}, {70, 52}, {74, 56}},
                                                            beyond,
                                                            {{3, 78}, {-4, 78}}};
    // A checkerboard of 3-pixel squares, 169 rectangles.
    gdi::Region squares;
    // Rows start every 6 pixels and alternate between offsets 0 and 3, so 13 rows of 13 squares
    // give the 169 rectangles; no two squares touch, so none merge.
    for (int y = 0; y < 78; y += 6)
        for (int x = 0; x < 78; x += 6)
            squares = squares.united(
                gdi::Region::rectangle(x + (y / 6 % 2) * 3, y, x + (y / 6 % 2) * 3 + 3, y + 3));
    const gdi::Point triangle[] = {{2, 2}, {78, 30}, {25, 78}};
    const struct
    {
        const char* what;
        std::optional<gdi::Region> clip;
    } clips[] = {
        {"no clip", std::nullopt},
        {"one rectangle", gdi::Region::rectangle(12, 8, 66, 72)},
        {"many rectangles", squares},
        {"polygon", gdi::Region::polygon(triangle, 3, gdi::kAlternate)},
    };
    // Each clip is run with both pen styles at widths 1 and 3, which makes 16 combinations, each
    // on three fresh surfaces.
    for (const auto& c : clips)
        for (int style : {gdi::kPenSolid, gdi::kPenDash})
            for (int width : {1, 3}) {
                // The optional lets the first entry stand for no clip; here it becomes the null
                // pointer the drawing calls take for that case.
                const gdi::Region* clip = c.clip ? &*c.clip : nullptr;
                gdi::Surface one_by_one = white_surface(80, 80);
                gdi::Surface together = white_surface(80, 80);
                gdi::Surface in_one_call = white_surface(80, 80);
                std::vector<gdi::Point> all;
                std::vector<int> counts;
                for (const std::vector<gdi::Point>& points : polylines) {
                    // Each segment goes to line on its own, so one_by_one shares no painter, dash
                    // phase or winding between segments; it is the reference the other two
                    // surfaces must match pixel for pixel.
                    for (std::size_t i = 0; i + 1 < points.size(); ++i)
                        one_by_one.line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                                        width, style, kRed, clip);
                    together.polyline(points.data(), int(points.size()), width, style, kRed, clip);
                    // all and counts lay the polylines end to end in the form poly_polyline takes:
                    // the points joined in order, and the number of points of each polyline.
                    all.insert(all.end(), points.begin(), points.end());
                    counts.push_back(int(points.size()));
                }
                in_one_call.poly_polyline(all.data(), counts.data(), int(counts.size()), width,
                                          style, kRed, clip);
                // painted counts the reference's red pixels, so a case clipped away entirely,
                // where both comparisons would pass on blank surfaces, fails the check for more
                // than 20.
                int painted = 0, differ = 0, differ_in_one_call = 0;
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 80; ++x) {
                        painted += one_by_one.pixel(x, y) == kRed;
                        differ += together.pixel(x, y) != one_by_one.pixel(x, y);
                        differ_in_one_call += in_one_call.pixel(x, y) != one_by_one.pixel(x, y);
                    }
                const std::string what = std::string(c.what) + (style ? ", dashed" : ", solid") +
                                         ", width " + std::to_string(width);
                EXPECT_GT(painted, 20) << what;
                EXPECT_EQ(differ, 0) << what;
                EXPECT_EQ(differ_in_one_call, 0) << what << ", all polylines in one call";
            }
}

// Each painter is clipped to the part of the clip within the reach of what it draws: the pixels
// a drawing paints under a clip are exactly those it paints unclipped that the clip keeps, for
// wide pens, dashes, glyphs that overhang their advance, turned text and thick text outlines.
TEST(GdiSurface, ClippedDrawingKeepsItsUnclippedPixelsInsideTheClip)
{
    // One italic font is made three times, changing only escapement and orientation, in tenths of
    // a degree: 900 turns the text up by 90 degrees, and 3170 gives 317 degrees, 43 short of a
    // full turn.
    gdi::LogFont lf;
    lf.lfHeight = -22;
    lf.lfItalic = 1;
    lf.lfFaceName = "DejaVu Serif";
    std::unique_ptr<gdi::Font> upright = gdi::Font::create(lf);
    lf.lfEscapement = lf.lfOrientation = 900;
    std::unique_ptr<gdi::Font> turned = gdi::Font::create(lf);
    lf.lfEscapement = lf.lfOrientation = 3170;
    std::unique_ptr<gdi::Font> slanted = gdi::Font::create(lf);
    // Stops the test if any font failed, since every drawing dereferences its font.
    ASSERT_TRUE(upright && turned && slanted);
    static const gdi::Point zigzag[] = {{6, 70}, {20, 52}, {34, 70}, {48, 52}, {62, 70}, {62, 56}};
    static const gdi::Point stub[] = {{2, 24}, {20, 24}};
    static const std::u16string_view word = u"fjWy";
    const struct
    {
        const char* what;
        void (*draw)(gdi::Surface&, const gdi::Region*, const gdi::Font&);
        const gdi::Font* font;
    } drawings[] = {
        {"polyline of a 3-pixel pen",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font&) {
             s.polyline(zigzag, 6, 3, gdi::kPenSolid, kRed, clip);
         },
         upright.get()},
        {"dashed polyline",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font&) {
             s.polyline(zigzag, 6, 1, gdi::kPenDash, kRed, clip);
         },
         upright.get()},
        {"short wide line",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font&) {
             s.polyline(stub, 2, 5, gdi::kPenSolid, kRed, clip);
         },
         upright.get()},
        {"italic text",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font& f) {
             s.text_out(8, 40, word, f, kRed, clip);
         },
         upright.get()},
        {"text turned upwards",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font& f) {
             s.text_out(40, 70, word, f, kRed, clip);
         },
         turned.get()},
        {"text turned by 43 degrees",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font& f) {
             s.text_out(10, 12, word, f, kRed, clip);
         },
         slanted.get()},
        {"text outline of a 2-pixel pen, hatched",
         [](gdi::Surface& s, const gdi::Region* clip, const gdi::Font& f) {
             s.text_path(8, 40, word, f, {kBlack, true}, kRed, 2, clip);
         },
         upright.get()},
    };
    // Squares of 2 pixels at a pitch of 3: every drawing has pixels on either side of the clip.
    gdi::Region squares;
    // Squares of 2 pixels at a pitch of 3 leave a 1-pixel gap each way, so even the 1-pixel dashed
    // line crosses in and out of the clip every few pixels; 27 × 27 gives 729 rectangles.
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 80; x += 3)
            squares = squares.united(gdi::Region::rectangle(x, y, x + 2, y + 2));
    const gdi::Point triangle[] = {{0, 0}, {80, 20}, {20, 80}};
    const struct
    {
        const char* what;
        gdi::Region clip;
    } clips[] = {
        {"one rectangle", gdi::Region::rectangle(14, 22, 50, 64)},
        {"many rectangles", squares},
        {"polygon", gdi::Region::polygon(triangle, 3, gdi::kWinding)},
    };
    // The unclipped drawing is made once per drawing and serves as the reference for all three
    // clips.
    for (const auto& d : drawings) {
        gdi::Surface unclipped = white_surface(80, 80);
        d.draw(unclipped, nullptr, *d.font);
        for (const auto& c : clips) {
            gdi::Surface clipped = white_surface(80, 80);
            d.draw(clipped, &c.clip, *d.font);
            int kept = 0, cut = 0, differ = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x) {
                    // Membership comes from the clip's own contains rather than from a painted
                    // mask, so region tests and clipped painting are held to one another.
                    const bool inside = c.clip.contains(x, y);
                    const bool painted = unclipped.pixel(x, y) != kWhite;
                    kept += inside && painted;
                    cut += !inside && painted;
                    // A pixel inside must equal the unclipped one, white included, and a pixel
                    // outside must be white; kept and cut must both be non-zero, so no clip lies
                    // wholly inside or outside a drawing.
                    differ += clipped.pixel(x, y) != (inside ? unclipped.pixel(x, y) : kWhite);
                }
            EXPECT_GT(kept, 0) << d.what << ", " << c.what;
            EXPECT_GT(cut, 0) << d.what << ", " << c.what;
            EXPECT_EQ(differ, 0) << d.what << ", " << c.what;
        }
    }
}

// A null point array with a count of 2, a single point, a negative count and a polyline of only
// zero-length segments under a 3-pixel pen must all leave the surface white and return normally.
TEST(GdiSurface, PolylineOfTooFewPointsOrNoLengthPaintsNothing)
{
    const gdi::Point dot[] = {{5, 5}, {5, 5}, {5, 5}};
    const gdi::Point line[] = {{2, 5}, {9, 5}};
    const struct
    {
        const char* what;
        const gdi::Point* points;
        int count;
    } cases[] = {{"no points", nullptr, 2},
                 {"one point", line, 1},
                 {"only zero-length segments", dot, 3},
                 {"a negative count", line, -2}};
    for (const auto& c : cases) {
        gdi::Surface s = white_surface(12, 12);
        s.polyline(c.points, c.count, 3, gdi::kPenSolid, kRed, nullptr);
        // Every row is checked, so a stray dot anywhere fails, not only one near the points.
        for (int y = 0; y < 12; ++y)
            EXPECT_EQ(row_of(s, y, 0, 12), std::string(12, '.')) << c.what << ", row " << y;
    }
}

// A five-pointed star drawn in one stroke: its centre pentagon is inside twice.
TEST(GdiRegion, StarIsHollowUnderAlternateAndFullUnderWinding)
{
    // Visiting every second tip makes the edges cross, enclosing the centre pentagon twice: the
    // crossing count there is even, so alternate leaves it white, while its winding number is
    // non-zero, so winding fills it; (50, 90) lies between the feet, outside under both.
    const gdi::Point star[] = {{50, 5}, {79, 95}, {2, 40}, {98, 40}, {21, 95}};
    for (int mode : {gdi::kAlternate, gdi::kWinding}) {
        gdi::Surface s = white_surface(100, 100);
        s.fill_region(gdi::Region::polygon(star, 5, mode), kRed, nullptr);
        const bool winding = mode == gdi::kWinding;
        EXPECT_EQ(s.pixel(50, 55), winding ? kRed : kWhite) << "centre, mode " << mode;
        EXPECT_EQ(s.pixel(50, 20), kRed) << "top point, mode " << mode;
        EXPECT_EQ(s.pixel(10, 42), kRed) << "left point, mode " << mode;
        EXPECT_EQ(s.pixel(50, 90), kWhite) << "between the feet, mode " << mode;
    }
}

TEST(GdiRegion, FillStaysInsideATwoRectangleClip)
{
    // The clip is two separate 10 × 10 squares at opposite corners of the filled rectangle from 5
    // to 25, so only the overlaps take red; (10, 10) and (25, 25) probe the right and bottom
    // edges, which are left out, and (22, 8) a pixel of the fill in neither square.
    const gdi::Region clip =
        gdi::Region::rectangle(0, 0, 10, 10).united(gdi::Region::rectangle(20, 20, 30, 30));
    gdi::Surface s = white_surface(40, 40);
    s.fill_region(gdi::Region::rectangle(5, 5, 25, 25), kRed, &clip);
    const struct
    {
        int x, y;
        COLORREF expected;
    } probes[] = {{5, 5, kRed},     {9, 9, kRed},     {10, 10, kWhite}, {15, 15, kWhite},
                  {19, 19, kWhite}, {20, 20, kRed},   {24, 24, kRed},   {25, 25, kWhite},
                  {2, 2, kWhite},   {27, 27, kWhite}, {22, 8, kWhite}};
    for (const auto& p : probes)
        EXPECT_EQ(s.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(GdiRegion, SetOperations)
{
    // Rectangles are half-open here too, so (5, 5, 5, 9) has zero width and is empty; the union's
    // bottom of 15 is b's bottom edge.
    const gdi::Region a = gdi::Region::rectangle(0, 0, 10, 10);
    const gdi::Region b = gdi::Region::rectangle(5, 5, 15, 15);
    EXPECT_TRUE(a.intersected(b).contains(7, 7));
    EXPECT_FALSE(a.intersected(b).contains(2, 2));
    EXPECT_TRUE(a.united(b).contains(2, 2));
    EXPECT_TRUE(a.intersected(gdi::Region::rectangle(20, 20, 30, 30)).empty());
    EXPECT_TRUE(gdi::Region::rectangle(5, 5, 5, 9).empty()) << "zero width";
    EXPECT_TRUE(gdi::Region().empty());
    const gdi::Rect r = a.united(b).bounds();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 15);
    gdi::Region copy = a;
    gdi::Region moved = std::move(copy);
    EXPECT_TRUE(moved.contains(1, 1));
    // The test reads copy after the move, relying on a moved-from Region being empty and usable.
    EXPECT_TRUE(copy.empty()) << "a moved-from region is empty, never broken";
}

TEST(GdiSurface, SizeCapsMakeAFailedCreate)
{
    // Each side is capped below 32,768, and 16,385 × 16,384 fails though both sides are under the
    // cap, so the total size is limited as well; the sizes are 64-bit so that 2^40 can be written
    // at all.
    const struct
    {
        std::int64_t w, h;
        bool ok;
    } cases[] = {{1, 1, true},          {0, 10, false},
                 {10, -1, false},       {32767, 1, true},
                 {32768, 1, false},     {1, 32768, false},
                 {16385, 16384, false}, {std::int64_t(1) << 40, 1, false}};
    for (const auto& c : cases) {
        gdi::Surface s;
        EXPECT_EQ(s.create(c.w, c.h), c.ok) << c.w << " x " << c.h;
        // A failed surface has width 0 yet takes fill_rect and line without effect; its pixel
        // reads 0xFFFFFFFF and it yields no RGB rows.
        if (!c.ok) {
            EXPECT_EQ(s.width(), 0);
            s.fill_rect({0, 0, 5, 5}, kRed); // harmless on a failed surface
            s.line(0, 0, 5, 5, 1, 0, kRed, nullptr);
            EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFFFu);
            EXPECT_TRUE(s.rgb_rows().empty());
        }
    }
}

// The source row is white, a near-white that differs from it only in its last component, and
// black; with white as the key, only the exact white is skipped, so red shows through at (1, 2),
// and (4, 2) lies past the 3-pixel source.
TEST(GdiSurface, TransparentBlitSkipsOnlyTheExactKey)
{
    gdi::Surface src;
    ASSERT_TRUE(src.create(3, 1));
    src.fill_rect({0, 0, 1, 1}, kWhite);
    src.fill_rect({1, 0, 2, 1}, gdi::rgb(255, 255, 250));
    src.fill_rect({2, 0, 3, 1}, kBlack);
    gdi::Surface dst = white_surface(5, 5);
    // Red fills the destination first, so a skipped pixel shows as red rather than as white, which
    // would look the same as a copied key.
    dst.fill_rect({0, 0, 5, 5}, kRed);
    dst.transparent_blit(src, 1, 2, kWhite, nullptr);
    EXPECT_EQ(dst.pixel(1, 2), kRed);
    EXPECT_EQ(dst.pixel(2, 2), gdi::rgb(255, 255, 250));
    EXPECT_EQ(dst.pixel(3, 2), kBlack);
    EXPECT_EQ(dst.pixel(4, 2), kRed);
}

// 24-bit DIB rows are bottom-up, each pixel stored blue, green, red, and each row padded to a
// multiple of 4 bytes: 2 pixels make 6 bytes plus 2 of padding, 16 in all; stretched to 4 × 4, the
// bottom row lands at y 3 and the top at y 0.
TEST(GdiSurface, HalftoneStretchReadsBottomUpRows)
{
    // 2 x 2, 24 bits, bottom row first: bottom = red, green; top = blue, white.
    const std::uint8_t bits[] = {0,   0, 255, 0,   255, 0,   0, 0, // bottom row + 2 padding bytes
                                 255, 0, 0,   255, 255, 255, 0, 0};
    gdi::BitmapInfo info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    gdi::Surface s;
    ASSERT_TRUE(s.create(4, 4));
    ASSERT_TRUE(s.stretch_dib(info, bits, sizeof bits));
    EXPECT_EQ(s.pixel(0, 0), gdi::rgb(0, 0, 255));
    EXPECT_EQ(s.pixel(3, 0), kWhite);
    EXPECT_EQ(s.pixel(0, 3), gdi::rgb(255, 0, 0));
    EXPECT_EQ(s.pixel(3, 3), gdi::rgb(0, 255, 0));
    // Shrinking averages: 2 x 2 into 1 x 1.
    ASSERT_TRUE(s.create(1, 1));
    ASSERT_TRUE(s.stretch_dib(info, bits, sizeof bits));
    EXPECT_EQ(s.pixel(0, 0), gdi::rgb(128, 128, 128));
    // One byte short of the 16 that the width, height and row padding need makes stretch_dib fail.
    EXPECT_FALSE(s.stretch_dib(info, bits, sizeof bits - 1)) << "too few bytes";
}

// A row of 3 pixels at 3 bytes each is 9 bytes, padded to 12, and two rows make 24; the DIB puts
// the bottom row first, so the top-left pixel starts at byte 12 in blue-green-red order, while
// rgb_rows runs top-down, unpadded, in red-green-blue order, 3 × 2 × 3 = 18 bytes.
TEST(GdiSurface, DibBitsAreBottomUpAndPadded)
{
    gdi::Surface s = white_surface(3, 2);
    s.fill_rect({0, 0, 1, 1}, gdi::rgb(1, 2, 3)); // top-left
    const std::vector<std::uint8_t> dib = s.dib_bits(24);
    ASSERT_EQ(dib.size(), 24u) << "rows of 9 bytes padded to 12";
    EXPECT_EQ(dib[12], 3); // top row comes second, blue first
    EXPECT_EQ(dib[13], 2);
    EXPECT_EQ(dib[14], 1);
    const std::vector<std::uint8_t> rgb = s.rgb_rows();
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[2], 3);
}

} // namespace
