// Regions of device pixels on QRegion, which is banded like GDI's regions.
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {
const QRegion& empty_region()
{
    static const QRegion empty;
    return empty;
}
} // namespace

std::int64_t dib_stride(std::int64_t width, int bit_count)
{
    return (std::int64_t(bit_count) * width + 31) / 32 * 4;
}

Region::Region() = default;
Region::Region(const Region& other)
    : region_(other.region_ ? std::make_unique<QRegion>(*other.region_) : nullptr)
{
}
Region& Region::operator=(const Region& other)
{
    if (this != &other)
        region_ = other.region_ ? std::make_unique<QRegion>(*other.region_) : nullptr;
    return *this;
}
Region::Region(Region&&) noexcept = default;
Region& Region::operator=(Region&&) noexcept = default;
Region::~Region() = default;

const QRegion& Region::qt() const
{
    return region_ ? *region_ : empty_region();
}

Region Region::rectangle(int left, int top, int right, int bottom)
{
    Region r;
    if (right > left && bottom > top)
        r.region_ = std::make_unique<QRegion>(
            QRect(left, top, int(std::int64_t(right) - left), int(std::int64_t(bottom) - top)));
    return r;
}

// The same scan as poly_polygon's: Qt's own polygon regions keep the points of a polygon whose
// coordinates lie far outside any page, and would scan all its rows.
Region Region::polygon(const Point* points, int count, int mode, const Rect* bounds)
{
    if (!points || count < 3)
        return Region();
    return poly_polygon(points, &count, 1, mode, bounds);
}

namespace {

// One polygon edge scanned the way the polygon regions are (the X11 scan converter): from its
// upper end down to the row above its lower end, its x on each row stepped by an integer
// Bresenham walk. Horizontal edges take no part.
struct ScanEdge
{
    std::int64_t top = 0;   // first row
    std::int64_t last = 0;  // last row
    std::int64_t x = 0;     // x on the current row
    std::int64_t d = 0;     // decision variable
    std::int64_t m = 0;     // whole x step per row
    std::int64_t m1 = 0;    // m plus one step in the direction of travel
    std::int64_t incr1 = 0; // d change when the longer step is taken
    std::int64_t incr2 = 0; // d change when the shorter step is taken
    int winding = 0;        // +1 drawn downwards, -1 upwards

    ScanEdge(const Point& from, const Point& to)
    {
        const Point& upper = from.y > to.y ? to : from;
        const Point& lower = from.y > to.y ? from : to;
        winding = from.y > to.y ? -1 : 1;
        top = upper.y;
        last = std::int64_t(lower.y) - 1;
        const std::int64_t dy = std::int64_t(lower.y) - upper.y;
        const std::int64_t dx = std::int64_t(lower.x) - upper.x;
        x = upper.x;
        m = dx / dy;
        if (dx < 0) {
            m1 = m - 1;
            incr1 = -2 * dx + 2 * dy * m1;
            incr2 = -2 * dx + 2 * dy * m;
            d = 2 * m * dy - 2 * dx - 2 * dy;
        } else {
            m1 = m + 1;
            incr1 = 2 * dx - 2 * dy * m1;
            incr2 = 2 * dx - 2 * dy * m;
            d = -2 * m * dy + 2 * dx;
        }
    }

    void step()
    {
        const bool longer = m1 > 0 ? d > 0 : d >= 0;
        x += longer ? m1 : m;
        d += longer ? incr1 : incr2;
    }
};

struct Crossing
{
    std::int64_t x;
    int winding;
    bool operator<(const Crossing& o) const { return x < o.x; }
};

// Rows of spans become the banded rectangles a QRegion is made of: touching spans of a row
// join, a row equal to the one above it extends that band.
class BandBuilder
{
public:
    void row(std::int64_t y, const std::vector<std::pair<std::int64_t, std::int64_t>>& spans)
    {
        if (spans.empty())
            return;
        if (!rects.empty() && bandBottom == y && spans == bandSpans) {
            ++bandBottom;
            for (std::size_t i = bandFirst; i < rects.size(); ++i)
                rects[i].setBottom(int(y));
            return;
        }
        bandFirst = rects.size();
        bandSpans = spans;
        bandBottom = y + 1;
        for (const auto& s : spans)
            rects.emplace_back(int(s.first), int(y), int(s.second - s.first), 1);
    }
    std::vector<QRect> rects;

private:
    std::size_t bandFirst = 0;
    std::int64_t bandBottom = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> bandSpans;
};

} // namespace

// Rows are scanned from the first edge's top down; on each row the active edges' x values are
// sorted, and a pixel x is inside when the crossings at or left of it make an odd count
// (alternate) or a winding other than zero (winding), so that a span runs from the crossing
// that enters up to, not including, the one that leaves.
//
// With bounds, edges that start above them are walked down to their first row without making
// spans, rows below them are never reached, and spans are cut to them.
Region Region::poly_polygon(
    const Point* points, const int* counts, int polygons, int mode, const Rect* bounds)
{
    Region r;
    if (!points || !counts || polygons <= 0)
        return r;
    if (bounds && (bounds->right <= bounds->left || bounds->bottom <= bounds->top))
        return r;
    // A rectangle along the axes, traced once, is the rectangle of its corners.
    if (polygons == 1 && (counts[0] == 4 || counts[0] == 5)) {
        const Point* p = points;
        const bool closed = counts[0] == 4 || (p[4].x == p[0].x && p[4].y == p[0].y);
        auto step = [](const Point& a, const Point& b) {
            return (a.x == b.x) != (a.y == b.y); // along one axis, and a move
        };
        auto opposite = [](const Point& a, const Point& b) { return a.x != b.x && a.y != b.y; };
        if (closed && step(p[0], p[1]) && step(p[1], p[2]) && step(p[2], p[3]) &&
            step(p[3], p[0]) && opposite(p[0], p[2]) && opposite(p[1], p[3])) {
            std::int64_t left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
            std::int64_t top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
            if (bounds) {
                left = std::max<std::int64_t>(left, bounds->left);
                top = std::max<std::int64_t>(top, bounds->top);
                right = std::min<std::int64_t>(right, bounds->right);
                bottom = std::min<std::int64_t>(bottom, bounds->bottom);
            }
            if (right <= left || bottom <= top)
                return r;
            return rectangle(int(left), int(top), int(right), int(bottom));
        }
    }
    const std::int64_t rowFrom = bounds ? bounds->top : INT64_MIN;
    const std::int64_t rowTo = bounds ? bounds->bottom : INT64_MAX;
    const std::int64_t colFrom = bounds ? bounds->left : INT64_MIN;
    const std::int64_t colTo = bounds ? bounds->right : INT64_MAX;
    std::vector<ScanEdge> edges;
    std::int64_t at = 0;
    for (int p = 0; p < polygons; ++p) {
        const int n = counts[p];
        if (n <= 0)
            continue;
        const Point* poly = points + at;
        at += n;
        for (int i = 0; i < n; ++i) {
            const Point& from = poly[i == 0 ? n - 1 : i - 1];
            const Point& to = poly[i];
            if (from.y != to.y)
                edges.emplace_back(from, to);
        }
    }
    if (edges.empty())
        return r;
    std::sort(edges.begin(), edges.end(),
              [](const ScanEdge& a, const ScanEdge& b) { return a.top < b.top; });

    const bool winding = mode == kWinding;
    BandBuilder bands;
    std::vector<ScanEdge> active;
    std::vector<Crossing> crossings;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    std::size_t next = 0;
    std::int64_t y = edges.front().top;
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = std::max(y, edges[next].top);
        if (y >= rowTo)
            break;
        while (next < edges.size() && edges[next].top == y)
            active.push_back(edges[next++]);
        // Rows above the bounds only move the edges on.
        if (y >= rowFrom) {
            crossings.clear();
            for (const ScanEdge& e : active)
                crossings.push_back({e.x, e.winding});
            std::sort(crossings.begin(), crossings.end());
            spans.clear();
            int count = 0;
            std::int64_t start = 0;
            for (const Crossing& c : crossings) {
                const bool wasInside = winding ? count != 0 : (count & 1) != 0;
                count += winding ? c.winding : 1;
                const bool inside = winding ? count != 0 : (count & 1) != 0;
                if (!wasInside && inside) {
                    start = std::max(c.x, colFrom);
                } else if (wasInside && !inside && std::min(c.x, colTo) > start) {
                    const std::int64_t end = std::min(c.x, colTo);
                    if (!spans.empty() && spans.back().second == start)
                        spans.back().second = end;
                    else
                        spans.emplace_back(start, end);
                }
            }
            bands.row(y, spans);
        }

        std::size_t kept = 0;
        for (ScanEdge& e : active) {
            if (e.last == y)
                continue;
            e.step();
            active[kept++] = e;
        }
        active.erase(active.begin() + std::ptrdiff_t(kept), active.end());
        ++y;
    }
    if (bands.rects.empty())
        return r;
    r.region_ = std::make_unique<QRegion>();
    r.region_->setRects(bands.rects.data(), int(bands.rects.size()));
    return r;
}

Region Region::united(const Region& other) const
{
    Region r;
    r.region_ = std::make_unique<QRegion>(qt().united(other.qt()));
    return r;
}

Region Region::intersected(const Region& other) const
{
    Region r;
    r.region_ = std::make_unique<QRegion>(qt().intersected(other.qt()));
    return r;
}

bool Region::empty() const
{
    return qt().isEmpty();
}
bool Region::contains(int x, int y) const
{
    return qt().contains(QPoint(x, y));
}

bool Region::intersects(const Rect& r) const
{
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    return qt().intersects(QRect(r.left, r.top, int(std::int64_t(r.right) - r.left),
                                 int(std::int64_t(r.bottom) - r.top)));
}

Rect Region::bounds() const
{
    const QRect b = qt().boundingRect();
    if (b.isEmpty())
        return {};
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

} // namespace gdi
