// Poly-polygon regions against Qt's polygon region of the single polygon they stand in for:
// several polygons joined by lines out and back along the same line (as the renderer joins
// subpaths) give the same pixels, for either mode, on random and on hand-made shapes, and within
// bounds the same pixels cut to them.
#include <gtest/gtest.h>

#include <QPolygon>
#include <QRegion>

#include <random>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using gdi::Point;

// The polygons joined into one: p0 ... pk R q0 ... qm R ..., R being the first polygon's first
// point, each polygon closed first.
std::vector<Point> joined(const std::vector<std::vector<Point>>& polys)
{
    std::vector<Point> out;
    const Point first = polys.front().front();
    for (std::size_t i = 0; i < polys.size(); ++i) {
        if (i > 0)
            out.push_back(first);
        out.insert(out.end(), polys[i].begin(), polys[i].end());
        if (polys[i].back().x != polys[i].front().x || polys[i].back().y != polys[i].front().y)
            out.push_back(polys[i].front());
    }
    return out;
}

void expectSamePixels(const std::vector<std::vector<Point>>& polys, int mode, const char* what)
{
    std::vector<Point> flat;
    std::vector<int> counts;
    for (const auto& p : polys) {
        flat.insert(flat.end(), p.begin(), p.end());
        counts.push_back(int(p.size()));
    }
    const std::vector<Point> one = joined(polys);
    QPolygon polygon;
    for (const Point& p : one)
        polygon << QPoint(p.x, p.y);
    const QRegion expected(polygon, mode == gdi::kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    const gdi::Region got =
        gdi::Region::poly_polygon(flat.data(), counts.data(), int(counts.size()), mode);
    // Equal pixel sets: nothing in one that is not in the other.
    EXPECT_TRUE(expected.subtracted(got.qt()).isEmpty()) << what << " mode " << mode;
    EXPECT_TRUE(got.qt().subtracted(expected).isEmpty()) << what << " mode " << mode;
    // Within bounds that cut every shape (rows above them are walked without spans): the same
    // pixels cut to the bounds, for the joined polygon too.
    const gdi::Rect bounds{15, 12, 95, 44};
    const QRegion cut = expected.intersected(QRect(15, 12, 80, 32));
    const gdi::Region bounded =
        gdi::Region::poly_polygon(flat.data(), counts.data(), int(counts.size()), mode, &bounds);
    const gdi::Region joinedBounded =
        gdi::Region::polygon(one.data(), int(one.size()), mode, &bounds);
    for (const gdi::Region* r : {&bounded, &joinedBounded}) {
        EXPECT_TRUE(cut.subtracted(r->qt()).isEmpty()) << what << " mode " << mode;
        EXPECT_TRUE(r->qt().subtracted(cut).isEmpty()) << what << " mode " << mode;
    }
}

TEST(PolyPolygonRegion, SamePixelsAsTheJoinedPolygon)
{
    const std::vector<Point> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    const std::vector<Point> hole = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
    const std::vector<Point> holeReversed = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
    const std::vector<Point> triangle = {{60, 5}, {90, 45}, {55, 30}};
    const std::vector<Point> star = {{100, 10}, {110, 50}, {80, 25}, {120, 25}, {90, 50}};
    const std::vector<Point> sliver = {{0, 0}, {200, 3}, {0, 5}};
    struct Case
    {
        const char* what;
        std::vector<std::vector<Point>> polys;
    };
    const Case cases[] = {
        {"one square", {square}},
        {"square with a hole running the same way", {square, hole}},
        {"square with a hole running the other way", {square, holeReversed}},
        {"apart", {square, triangle}},
        {"self-crossing star", {star}},
        {"overlapping", {square, triangle, star, hole}},
        {"thin sliver", {sliver, square}},
    };
    for (const Case& c : cases)
        for (int mode : {gdi::kAlternate, gdi::kWinding})
            expectSamePixels(c.polys, mode, c.what);
}

TEST(PolyPolygonRegion, SamePixelsOnRandomPolygons)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> coord(-20, 220);
    std::uniform_int_distribution<int> pointsOf(1, 9);
    std::uniform_int_distribution<int> polysOf(1, 6);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::vector<Point>> polys(static_cast<std::size_t>(polysOf(rng)));
        for (auto& p : polys) {
            p.resize(static_cast<std::size_t>(pointsOf(rng)));
            for (Point& pt : p)
                pt = {coord(rng), coord(rng)};
        }
        for (int mode : {gdi::kAlternate, gdi::kWinding})
            expectSamePixels(polys, mode, ("round " + std::to_string(round)).c_str());
    }
}

TEST(PolyPolygonRegion, EmptyAndDegenerateInput)
{
    const Point pts[] = {{0, 0}, {10, 0}, {10, 10}};
    const int counts[] = {3, 0};
    EXPECT_TRUE(gdi::Region::poly_polygon(nullptr, counts, 1, gdi::kWinding).empty());
    EXPECT_TRUE(gdi::Region::poly_polygon(pts, counts, 0, gdi::kWinding).empty());
    const int flat[] = {2};
    EXPECT_TRUE(gdi::Region::poly_polygon(pts, flat, 1, gdi::kWinding).empty())
        << "two points are a line there and back: no area";
    EXPECT_FALSE(gdi::Region::poly_polygon(pts, counts, 2, gdi::kAlternate).empty());
}

} // namespace
