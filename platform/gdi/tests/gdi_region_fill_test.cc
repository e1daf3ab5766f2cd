// Fills and region operations done row by row against the same done in one piece by Qt: a
// polygon fill scanned row by row under a clip paints the pixels of its whole region intersected
// with the clip by QRegion, and united and intersected regions hold QRegion's pixels. On large
// regions, memory that cannot be had is std::bad_alloc, not a write through the null pointer.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_surface.h"

namespace {

using namespace gdi_test;

// Squares of `side` pixels every `pitch` pixels, each row shifted by half a pitch.
void add_squares(
    std::vector<gdi::Point>& points, std::vector<int>& counts, int w, int h, int side, int pitch)
{
    for (int y = 0; y + side <= h; y += pitch)
        for (int x = (y / pitch % 2) * pitch / 2; x + side <= w; x += pitch) {
            points.insert(points.end(),
                          {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
            counts.push_back(4);
        }
}

// The one-piece fill: the pixels of `area` (Qt's own region) set to the colour.
void paint(gdi::Surface& s, const QRegion& area, COLORREF color)
{
    for (const QRect& r : area)
        s.fill_rect({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, color);
}

std::int64_t painted_pixels(const gdi::Surface& s)
{
    const QRgb white = qRgb(255, 255, 255);
    std::int64_t n = 0;
    for (int y = 0; y < s.height(); ++y) {
        const QRgb* p = scan_row(s, y);
        for (int x = 0; x < s.width(); ++x)
            n += p[x] != white;
    }
    return n;
}

// Equal pixel sets: nothing in one that is not in the other.
bool same_pixels(const QRegion& a, const QRegion& b)
{
    return a.subtracted(b).isEmpty() && b.subtracted(a).isEmpty();
}

struct Shape
{
    std::string what;
    std::vector<gdi::Point> points;
    std::vector<int> counts;
    int mode = gdi::kAlternate;
};

// Fills and clips from a fixed seed on surfaces up to 700 x 1,600 pixels: stars, squares, random
// polygons with points far beyond the surface, several polygons at once.
Shape random_shape(std::mt19937& rng, int w, int h)
{
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return int(std::uniform_int_distribution<std::int64_t>(lo, hi)(rng));
    };
    Shape s;
    s.mode = uniform(0, 1) ? gdi::kWinding : gdi::kAlternate;
    switch (uniform(0, 3)) {
    case 0:
        s.what = "star";
        s.points = star(uniform(-w / 4, w / 2), uniform(-h / 4, h / 2), uniform(w / 2, w * 5 / 4),
                        uniform(h / 2, h * 5 / 4), uniform(2, 60) * 2 + 1);
        s.counts = {int(s.points.size())};
        break;
    case 1:
        s.what = "squares";
        add_squares(s.points, s.counts, w, h, uniform(1, 6), uniform(7, 14));
        break;
    case 2:
        s.what = "rectangle";
        s.points = {{uniform(-10, w), uniform(-10, h)},
                    {0, 0},
                    {uniform(0, w + 10), uniform(0, h + 10)},
                    {0, 0}};
        s.points[1] = {s.points[2].x, s.points[0].y};
        s.points[3] = {s.points[0].x, s.points[2].y};
        s.counts = {4};
        break;
    default: {
        s.what = "polygons";
        auto coord = [&](int size) {
            return uniform(0, 9) == 0 ? uniform(-20000, 20000) : uniform(-size / 4, size * 5 / 4);
        };
        for (int k = uniform(1, 30); k > 0; --k) {
            const int n = uniform(3, 12);
            for (int i = 0; i < n; ++i)
                s.points.push_back({coord(w), coord(h)});
            s.counts.push_back(n);
        }
        break;
    }
    }
    return s;
}

gdi::Region region_of(const Shape& s, const gdi::Rect* bounds)
{
    return gdi::Region::poly_polygon(s.points.data(), s.counts.data(), int(s.counts.size()), s.mode,
                                     bounds);
}

// A fill scanned row by row and cut to the clip's spans on each row paints what its whole
// region, made in one piece and intersected with the clip by Qt, paints; so do a region fill and
// a transparent blit under the clip.
TEST(GdiRegionFill, RowByRowFillsPaintTheOnePieceFillUnderTheClip)
{
    std::mt19937 rng(20261215);
    constexpr int kCases = 30;
    std::int64_t painted = 0;
    for (int n = 0; n < kCases; ++n) {
        const int w = int(std::uniform_int_distribution<int>(20, 700)(rng));
        const int h = int(std::uniform_int_distribution<int>(20, 1600)(rng));
        const gdi::Rect page{0, 0, w, h};
        const Shape fill = random_shape(rng, w, h);
        const Shape clipShape = random_shape(rng, w, h);
        const bool clipped = n % 5 != 0;
        const gdi::Region clip = region_of(clipShape, &page);
        const std::string what = "case " + std::to_string(n) + ": " + std::to_string(w) + " x " +
                                 std::to_string(h) + ", " + fill.what +
                                 (clipped ? " under " + clipShape.what : std::string(", no clip"));

        QRegion whole = region_of(fill, &page).qt();
        if (clipped)
            whole = whole.intersected(clip.qt());
        gdi::Surface expected = white_surface(w, h);
        paint(expected, whole, kRed);

        gdi::Surface rows = white_surface(w, h);
        rows.fill_polygons(fill.points.data(), fill.counts.data(), int(fill.counts.size()),
                           fill.mode, kRed, clipped ? &clip : nullptr);
        EXPECT_EQ(differing_pixels(rows, expected), 0) << what << ", polygons";

        gdi::Surface region = white_surface(w, h);
        region.fill_region(region_of(fill, &page), kRed, clipped ? &clip : nullptr);
        EXPECT_EQ(differing_pixels(region, expected), 0) << what << ", region";

        // The fill's pixels as a picture, blitted with white as the key.
        gdi::Surface picture = white_surface(w, h);
        picture.fill_region(region_of(fill, &page), kRed, nullptr);
        gdi::Surface blit = white_surface(w, h);
        blit.transparent_blit(picture, 0, 0, kWhite, clipped ? &clip : nullptr);
        EXPECT_EQ(differing_pixels(blit, expected), 0) << what << ", blit";
        painted += painted_pixels(expected);
    }
    EXPECT_GT(painted, 0);
}

// The renderer's fills of one polygon and of a polygon of a few points, by hand: a rectangle
// traced along the axes, a triangle, a bow tie (even-odd and winding alike), under a clip of
// squares and of a star.
TEST(GdiRegionFill, HandMadeFillsUnderClipsPaintTheOnePieceFill)
{
    constexpr int kW = 120, kH = 90;
    const gdi::Rect page{0, 0, kW, kH};
    std::vector<gdi::Point> squares;
    std::vector<int> squareCounts;
    add_squares(squares, squareCounts, kW, kH, 3, 7);
    const std::vector<gdi::Point> tips = star(0, 0, kW, kH, 21);
    const gdi::Region clips[] = {
        gdi::Region::poly_polygon(squares.data(), squareCounts.data(), int(squareCounts.size()),
                                  gdi::kAlternate, &page),
        gdi::Region::polygon(tips.data(), int(tips.size()), gdi::kAlternate, &page),
    };
    const struct
    {
        const char* what;
        std::vector<gdi::Point> points;
    } fills[] = {
        {"a rectangle along the axes", {{10, 10}, {100, 10}, {100, 70}, {10, 70}, {10, 10}}},
        {"a triangle reaching beyond the surface", {{-40, 5}, {200, 30}, {60, 150}}},
        {"a bow tie", {{5, 5}, {115, 85}, {115, 5}, {5, 85}}},
        {"a one-row sliver", {{0, 36}, {120, 36}, {120, 37}, {0, 37}}},
    };
    for (const auto& f : fills) {
        std::int64_t painted = 0;
        for (const gdi::Region& clip : clips)
            for (const int mode : {gdi::kAlternate, gdi::kWinding}) {
                const int count = int(f.points.size());
                gdi::Surface expected = white_surface(kW, kH);
                paint(expected,
                      gdi::Region::polygon(f.points.data(), count, mode, &page)
                          .qt()
                          .intersected(clip.qt()),
                      kRed);
                gdi::Surface rows = white_surface(kW, kH);
                rows.fill_polygons(f.points.data(), &count, 1, mode, kRed, &clip);
                painted += painted_pixels(expected);
                EXPECT_EQ(differing_pixels(rows, expected), 0) << f.what << " mode " << mode;
            }
        EXPECT_GT(painted, 0) << f.what;
    }
    // A region reaching far beyond the surface, filled under each clip.
    const gdi::Region beyond = gdi::Region::rectangle(-5000, -70, 30, 5000);
    for (const gdi::Region& clip : clips) {
        gdi::Surface expected = white_surface(kW, kH);
        paint(expected, beyond.qt().intersected(clip.qt()).intersected(QRect(0, 0, kW, kH)), kRed);
        gdi::Surface region = white_surface(kW, kH);
        region.fill_region(beyond, kRed, &clip);
        EXPECT_GT(painted_pixels(expected), 0);
        EXPECT_EQ(differing_pixels(region, expected), 0);
    }
}

// Regions united and intersected band by band hold the pixels QRegion's own operations give, and
// are regions Qt can take (banded: QRegion's operations on them agree too).
TEST(GdiRegionFill, UnitedAndIntersectedRegionsHoldQtsPixels)
{
    std::mt19937 rng(4242);
    for (int n = 0; n < 60; ++n) {
        const int w = int(std::uniform_int_distribution<int>(10, 400)(rng));
        const int h = int(std::uniform_int_distribution<int>(10, 900)(rng));
        const gdi::Rect page{0, 0, w, h};
        const Shape sa = random_shape(rng, w, h), sb = random_shape(rng, w, h);
        const gdi::Region a = region_of(sa, &page), b = region_of(sb, n % 3 ? &page : nullptr);
        const std::string what = "case " + std::to_string(n) + ": " + sa.what + ", " + sb.what;
        const gdi::Region both = a.intersected(b), either = a.united(b);
        EXPECT_TRUE(same_pixels(both.qt(), a.qt().intersected(b.qt()))) << what;
        EXPECT_TRUE(same_pixels(either.qt(), a.qt().united(b.qt()))) << what;
        EXPECT_TRUE(same_pixels(either.intersected(a).qt(), a.qt())) << what;
        EXPECT_TRUE(same_pixels(both.united(a).qt(), a.qt())) << what;
        EXPECT_EQ(both.bounds().left, both.qt().boundingRect().left()) << what;
    }
    const gdi::Region empty;
    const gdi::Region square = gdi::Region::rectangle(2, 3, 9, 11);
    EXPECT_TRUE(square.intersected(empty).empty());
    EXPECT_TRUE(same_pixels(square.united(empty).qt(), square.qt()));
    EXPECT_TRUE(same_pixels(empty.united(square).qt(), square.qt()));
    EXPECT_TRUE(square.intersected(gdi::Region::rectangle(9, 3, 20, 11)).empty())
        << "touching rectangles share no pixel";
}

#if !defined(__SANITIZE_ADDRESS__)
// The bytes of the process's address space, from /proc/self/status (VmSize, in kB).
std::uint64_t address_space_in_use()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// The intersection of 2,000 one-pixel columns with 10,000 one-pixel rows is 20 million
// rectangles, 320 MB, with 64 MB of address space to spare: the operation throws std::bad_alloc
// (Qt's own intersection wrote its rectangles through the null pointer and the process died).
// Run in a child, whose address space is limited as by "ulimit -v".
TEST(GdiRegionFill, AnIntersectionThatCannotBeHadThrowsBadAlloc)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<QRect> columns, rows;
        for (int x = 0; x < 4000; x += 2)
            columns.emplace_back(x, 0, 1, 20000);
        for (int y = 0; y < 20000; y += 2)
            rows.emplace_back(0, y, 4000, 1);
        // Both made as the renderer's clips are: polygons of rectangles.
        auto region_of_rects = [](const std::vector<QRect>& rects) {
            std::vector<gdi::Point> points;
            std::vector<int> counts;
            for (const QRect& r : rects) {
                const int l = r.left(), t = r.top(), rr = l + r.width(), b = t + r.height();
                points.insert(points.end(), {{l, t}, {rr, t}, {rr, b}, {l, b}});
                counts.push_back(4);
            }
            return gdi::Region::poly_polygon(points.data(), counts.data(), int(counts.size()),
                                             gdi::kAlternate);
        };
        const gdi::Region a = region_of_rects(columns), b = region_of_rects(rows);
        const rlim_t limit = address_space_in_use() + (rlim_t(64) << 20);
        const struct rlimit l = {limit, limit};
        if (::setrlimit(RLIMIT_AS, &l) != 0)
            ::_exit(3);
        try {
            const gdi::Region both = a.intersected(b);
            ::_exit(both.empty() ? 4 : 5); // had: the limit did not hold
        } catch (const std::bad_alloc&) {
            ::_exit(0);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
