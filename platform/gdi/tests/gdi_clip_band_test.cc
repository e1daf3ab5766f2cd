// Drawing under clips that Qt's raster engine cannot set up in one piece: clips of many rectangles
// over many rows on tall surfaces (a star on a 2,000 × 14,400-point page at 100 dpi), lines with
// far coordinates and very wide pens, and a seeded random run over strokes under clips. Each
// drawing must paint exactly its unclipped pixels that lie inside the clip.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_surface.h"

namespace {

using namespace gdi_test;

struct ClipComparison
{
    std::int64_t kept = 0;   // painted pixels inside the clip
    std::int64_t cut = 0;    // painted pixels outside it
    std::int64_t differ = 0; // pixels of the clipped drawing other than expected
};

// The pixels of the clip, black on white.
gdi::Surface mask_of(const gdi::Region& clip, int w, int h)
{
    gdi::Surface mask = white_surface(w, h);
    mask.fill_region(clip, kBlack, nullptr);
    return mask;
}

// The clipped drawing against the unclipped one: inside the clip (black in the mask) the same
// pixels, outside it white.
ClipComparison compare_with_clip(const gdi::Surface& clipped,
                                 const gdi::Surface& unclipped,
                                 const gdi::Surface& mask)
{
    const QRgb white = qRgb(255, 255, 255);
    ClipComparison c;
    for (int y = 0; y < clipped.height(); ++y) {
        const QRgb *in = scan_row(mask, y), *got = scan_row(clipped, y),
                   *all = scan_row(unclipped, y);
        for (int x = 0; x < clipped.width(); ++x) {
            const bool inside = in[x] != white;
            const bool painted = all[x] != white;
            c.kept += inside && painted;
            c.cut += !inside && painted;
            c.differ += got[x] != (inside ? all[x] : white);
        }
    }
    return c;
}

std::unique_ptr<gdi::Font> font_of(int em)
{
    gdi::LogFont lf;
    lf.lfHeight = -em;
    lf.lfFaceName = "DejaVu Sans";
    return gdi::Font::create(lf);
}

// Qt sets a clip region up in a buffer of (the clip's rows) × (its rectangles) spans of 16 bytes:
// for the star under a line across a 2,778 × 20,000-pixel page that is 1.9 billion spans, 29.9 GB,
// which it cannot have, and it then writes through the null pointer. Every drawing call that
// begins a painter keeps its clip within reach of what Qt can set up.
TEST(GdiClipBands, DrawingUnderAStarOnATallPageKeepsItsPixelsInsideTheClip)
{
    constexpr int kWidth = 2778, kHeight = 20000;
    const std::vector<gdi::Point> tips = star(153, 200, 2639, 19800, 61);
    const gdi::Rect page{0, 0, kWidth, kHeight};
    const gdi::Region clip =
        gdi::Region::polygon(tips.data(), int(tips.size()), gdi::kAlternate, &page);
    ASSERT_GT(std::int64_t(clip.qt().rectCount()) * (clip.bounds().bottom - clip.bounds().top),
              std::int64_t(1) << 30)
        << "the clip asks Qt for more than 16 GB";
    const std::unique_ptr<gdi::Font> huge = font_of(4000);
    ASSERT_TRUE(huge);
    static const gdi::Point diagonal[] = {{200, 19500}, {2390, 500}};
    static const gdi::Point zigzag[] = {{100, 100}, {2600, 6000}, {300, 12000}, {2500, 19900}};
    static const gdi::Point subpaths[] = {{50, 50},    {2700, 19950}, {2700, 50},
                                          {50, 19950}, {1389, 0},     {1389, 20000}};
    static const int counts[] = {2, 2, 2};
    const struct
    {
        const char* what;
        void (*draw)(gdi::Surface&, const gdi::Region*, const gdi::Font&);
    } drawings[] = {
        {"a line across the page",
         [](gdi::Surface& s, const gdi::Region* c, const gdi::Font&) {
             s.polyline(diagonal, 2, 1, gdi::kPenSolid, kRed, c);
         }},
        {"a dashed polyline of a 7-pixel pen",
         [](gdi::Surface& s, const gdi::Region* c, const gdi::Font&) {
             s.polyline(zigzag, 4, 7, gdi::kPenDash, kRed, c);
         }},
        {"three page-long subpaths in one call",
         [](gdi::Surface& s, const gdi::Region* c, const gdi::Font&) {
             s.poly_polyline(subpaths, counts, 3, 3, gdi::kPenSolid, kRed, c);
         }},
        {"text of a 4,000-pixel em",
         [](gdi::Surface& s, const gdi::Region* c, const gdi::Font& f) {
             s.text_out(0, 16000, u"Wy", f, kRed, c);
         }},
        {"text outlined by a 2,500-pixel pen",
         [](gdi::Surface& s, const gdi::Region* c, const gdi::Font& f) {
             s.text_path(0, 16000, u"Wy", f, {kBlack, true}, kRed, 2500, c);
         }},
    };
    const gdi::Surface mask = mask_of(clip, kWidth, kHeight);
    for (const auto& d : drawings) {
        gdi::Surface unclipped = white_surface(kWidth, kHeight);
        d.draw(unclipped, nullptr, *huge);
        gdi::Surface clipped = white_surface(kWidth, kHeight);
        d.draw(clipped, &clip, *huge);
        const ClipComparison c = compare_with_clip(clipped, unclipped, mask);
        EXPECT_GT(c.kept, 0) << d.what;
        EXPECT_GT(c.cut, 0) << d.what;
        EXPECT_EQ(c.differ, 0) << d.what;
    }
}

// Random strokes under random clips, from a fixed seed: widths from one pixel to far wider than
// the surface, both pen styles, coordinates near the surface or up to a billion pixels away,
// polylines of several subpaths, clips of one rectangle, of many squares, and stars and polygons
// of many rows of rectangles (large ones set up in bands). Each case paints its unclipped pixels
// inside the clip, and one poly_polyline call paints what its polylines paint one by one.
TEST(GdiClipBands, RandomStrokesUnderClipsPaintTheirUnclippedPixelsInsideTheClip)
{
    std::mt19937 rng(20261215);
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    constexpr int kCases = 60;
    int banded = 0;
    for (int n = 0; n < kCases; ++n) {
        const int w = int(uniform(40, 1600)), h = int(uniform(40, 2400));
        auto coord = [&](int size) -> int {
            switch (uniform(0, 5)) {
            case 0:
                return int(uniform(-1000000000, 1000000000));
            case 1:
                return int(uniform(-40000, 40000));
            default:
                return int(uniform(-size / 4, size + size / 4));
            }
        };
        // The clip.
        const gdi::Rect bounds{0, 0, w, h};
        gdi::Region clip;
        std::string clip_kind;
        switch (uniform(0, 3)) {
        case 0: {
            clip_kind = "rectangle";
            const int l = int(uniform(0, w - 2)), t = int(uniform(0, h - 2));
            clip = gdi::Region::rectangle(l, t, int(uniform(l + 1, w)), int(uniform(t + 1, h)));
            break;
        }
        case 1: {
            clip_kind = "squares";
            const int side = int(uniform(1, 6)), pitch = side + int(uniform(3, 8));
            std::vector<gdi::Point> points;
            std::vector<int> counts;
            for (int y = 0; y + side <= h; y += pitch)
                for (int x = (y / pitch % 2) * pitch / 2; x + side <= w; x += pitch) {
                    points.insert(points.end(),
                                  {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
                    counts.push_back(4);
                }
            clip = gdi::Region::poly_polygon(points.data(), counts.data(), int(counts.size()),
                                             gdi::kAlternate, &bounds);
            break;
        }
        case 2: {
            clip_kind = "star";
            const std::vector<gdi::Point> tips = star(0, 0, w, h, int(uniform(2, 20)) * 2 + 1);
            clip = gdi::Region::polygon(tips.data(), int(tips.size()), gdi::kAlternate, &bounds);
            break;
        }
        default: {
            clip_kind = "polygon";
            std::vector<gdi::Point> points;
            for (int i = int(uniform(3, 40)); i > 0; --i)
                points.push_back({int(uniform(0, w)), int(uniform(0, h))});
            clip = gdi::Region::polygon(points.data(), int(points.size()),
                                        uniform(0, 1) ? gdi::kWinding : gdi::kAlternate, &bounds);
            break;
        }
        }
        if (clip.empty())
            continue;
        banded += std::int64_t(clip.qt().rectCount()) * (clip.bounds().bottom - clip.bounds().top) >
                  (std::int64_t(1) << 20);
        // The stroke.
        static const int widths[] = {1, 1, 2, 3, 5, 17, 60, 5000, 1000000, 1000000000};
        const int width = widths[uniform(0, 9)];
        const int style = uniform(0, 2) == 0 ? gdi::kPenDash : gdi::kPenSolid;
        std::vector<gdi::Point> points;
        std::vector<int> counts;
        for (int k = int(uniform(1, 4)); k > 0; --k) {
            const int count = int(uniform(1, 6));
            for (int i = 0; i < count; ++i)
                points.push_back({coord(w), coord(h)});
            counts.push_back(count);
        }
        const std::string what = "case " + std::to_string(n) + ": " + std::to_string(w) + " x " +
                                 std::to_string(h) + ", " + clip_kind + " clip, width " +
                                 std::to_string(width) + (style ? ", dashed" : ", solid");
        gdi::Surface together = white_surface(w, h);
        together.poly_polyline(points.data(), counts.data(), int(counts.size()), width, style, kRed,
                               &clip);
        gdi::Surface one_by_one = white_surface(w, h);
        gdi::Surface unclipped = white_surface(w, h);
        const gdi::Point* line = points.data();
        for (int count : counts) {
            one_by_one.polyline(line, count, width, style, kRed, &clip);
            unclipped.polyline(line, count, width, style, kRed, nullptr);
            line += count;
        }
        EXPECT_EQ(differing_pixels(together, one_by_one), 0) << what;
        EXPECT_EQ(compare_with_clip(together, unclipped, mask_of(clip, w, h)).differ, 0) << what;
    }
    EXPECT_GE(banded, kCases / 8) << "too few clips large enough to be set up in bands";
}

} // namespace
