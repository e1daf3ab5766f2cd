// Regions of device pixels on QRegion, which is banded like GDI's regions.
#include <QRegion>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region_rows.h"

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

} // namespace

namespace rows {

// Rows are scanned from the first edge's top down; on each row the active edges' x values are
// sorted, and a pixel x is inside when the crossings at or left of it make an odd count
// (alternate) or a winding other than zero (winding), so that a span runs from the crossing
// that enters up to, not including, the one that leaves.
//
// With bounds, edges that start above them are walked down to their first row without making
// spans, rows below them are never reached, and spans are cut to them.
void scan_polygons(const Point* points,
                   const int* counts,
                   int polygons,
                   int mode,
                   const Rect* bounds,
                   const std::function<void(std::int64_t y, const Spans&)>& row)
{
    if (!points || !counts || polygons <= 0)
        return;
    if (bounds && (bounds->right <= bounds->left || bounds->bottom <= bounds->top))
        return;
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
        return;
    std::sort(edges.begin(), edges.end(),
              [](const ScanEdge& a, const ScanEdge& b) { return a.top < b.top; });

    const bool winding = mode == kWinding;
    std::vector<ScanEdge> active;
    std::vector<Crossing> crossings;
    Spans spans;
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
            if (!spans.empty())
                row(y, spans);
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
}

namespace {

// One band of a region at a time, top to bottom: the rectangles [at, end) of the band sharing
// their rows top <= y < bottom.
class BandWalk
{
public:
    // From the first band with a row at or below `from`: the bands lie one below another, so
    // their bottoms grow with their tops.
    BandWalk(const QRegion& region, std::int64_t from)
        : at_(std::partition_point(
              region.begin(),
              region.end(),
              [from](const QRect& r) { return std::int64_t(r.top()) + r.height() <= from; })),
          last_(region.end())
    {
        settle();
    }
    bool done() const { return at_ == last_; }
    std::int64_t top() const { return at_->top(); }
    std::int64_t bottom() const { return std::int64_t(at_->top()) + at_->height(); }
    // Moves on to the first band whose bottom lies below row y.
    void pass(std::int64_t y)
    {
        while (!done() && bottom() <= y) {
            at_ = end_;
            settle();
        }
    }
    void spans(Spans& out) const
    {
        out.clear();
        for (const QRect* r = at_; r != end_; ++r)
            out.emplace_back(r->left(), std::int64_t(r->left()) + r->width());
    }

private:
    void settle()
    {
        end_ = at_;
        while (end_ != last_ && end_->top() == at_->top())
            ++end_;
    }
    const QRect* at_;
    const QRect* last_;
    const QRect* end_ = nullptr;
};

// The spans of a ∩ b or a ∪ b, each list left to right and apart.
void combine_spans(const Spans& a, const Spans& b, bool unite, Spans& out)
{
    out.clear();
    std::size_t i = 0, j = 0;
    if (!unite) {
        while (i < a.size() && j < b.size()) {
            const std::int64_t left = std::max(a[i].first, b[j].first);
            const std::int64_t right = std::min(a[i].second, b[j].second);
            if (left < right)
                out.emplace_back(left, right);
            (a[i].second < b[j].second ? i : j)++;
        }
        return;
    }
    while (i < a.size() || j < b.size()) {
        const bool fromA = j == b.size() || (i < a.size() && a[i].first <= b[j].first);
        const auto& s = fromA ? a[i++] : b[j++];
        if (!out.empty() && s.first <= out.back().second)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
}

} // namespace

// The rows are cut where a band of either region starts or ends; between two cuts each region
// has one band or none, and the result the combination of their spans.
void combine(const QRegion& a,
             const QRegion& b,
             bool unite,
             const std::function<void(std::int64_t top, std::int64_t bottom, const Spans&)>& out)
{
    // An intersection has no row above the lower of the two tops.
    const std::int64_t from =
        unite ? INT64_MIN : std::max(a.boundingRect().top(), b.boundingRect().top());
    BandWalk wa(a, from), wb(b, from);
    Spans sa, sb, result;
    std::int64_t y = from;
    for (;;) {
        wa.pass(y);
        wb.pass(y);
        if (unite ? wa.done() && wb.done() : wa.done() || wb.done())
            break;
        const bool inA = !wa.done() && wa.top() <= y, inB = !wb.done() && wb.top() <= y;
        if (unite ? !inA && !inB : !inA || !inB) {
            // No row of the result before the next band starts.
            if (unite)
                y = std::min(wa.done() ? INT64_MAX : wa.top(), wb.done() ? INT64_MAX : wb.top());
            else
                y = std::max(inA ? y : wa.top(), inB ? y : wb.top());
            continue;
        }
        std::int64_t next = INT64_MAX;
        if (!wa.done())
            next = std::min(next, inA ? wa.bottom() : wa.top());
        if (!wb.done())
            next = std::min(next, inB ? wb.bottom() : wb.top());
        if (inA)
            wa.spans(sa);
        else
            sa.clear();
        if (inB)
            wb.spans(sb);
        else
            sb.clear();
        combine_spans(sa, sb, unite, result);
        if (!result.empty())
            out(y, next, result);
        y = next;
    }
}

std::pair<const QRect*, const QRect*> RegionRows::at(std::int64_t y)
{
    while (at_ != end_ && std::int64_t(at_->top()) + at_->height() <= y)
        ++at_;
    if (at_ == end_ || at_->top() > y)
        return {at_, at_};
    const QRect* last = at_;
    while (last != end_ && last->top() == at_->top())
        ++last;
    return {at_, last};
}

void BandBuilder::run(std::int64_t top, std::int64_t bottom, const Spans& spans)
{
    if (spans.empty() || bottom <= top)
        return;
    if (!rects.empty() && bandBottom_ == top && spans == bandSpans_) {
        bandBottom_ = bottom;
        for (std::size_t i = bandFirst_; i < rects.size(); ++i)
            rects[i].setBottom(int(bottom - 1));
        return;
    }
    bandFirst_ = rects.size();
    bandSpans_ = spans;
    bandBottom_ = bottom;
    for (const auto& s : spans)
        rects.emplace_back(int(s.first), int(top), int(s.second - s.first), int(bottom - top));
}

// What is asked for beyond the block itself: the allocator may take the block from the top of its
// heap, which it grows by the block and a pad (128 kB by default), and Qt makes small blocks
// beside it. Without it, a block that just fits leaves Qt's own one a pad short.
constexpr std::size_t kSlackBytes = std::size_t(1) << 20;

void check_available(std::size_t bytes)
{
    // Called through a volatile pointer, so that the compiler cannot leave the block out.
    static void* (*volatile const allocate)(std::size_t) = std::malloc;
    void* block = allocate(bytes + bytes / 8 + kSlackBytes);
    if (!block)
        throw std::bad_alloc();
    std::free(block);
}

// Bytes Qt's list keeps in its block before the elements, with room to spare.
constexpr std::size_t kListHeaderBytes = 64;

// QRegion::setRects copies the list into one block of its own, which Qt's list sizes as it grows
// a list: the rectangles' bytes and a header, rounded up to a power of two. That block is asked
// for first (a list of more than an int's count cannot be given).
QRegion checked_region(const std::vector<QRect>& rects)
{
    QRegion region;
    if (rects.empty())
        return region;
    if (rects.size() > std::size_t(INT_MAX))
        throw std::bad_alloc();
    check_available(std::bit_ceil(rects.size() * sizeof(QRect) + kListHeaderBytes));
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace rows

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
    rows::BandBuilder bands;
    rows::scan_polygons(
        points, counts, polygons, mode, bounds,
        [&](std::int64_t y, const rows::Spans& spans) { bands.run(y, y + 1, spans); });
    if (bands.rects.empty())
        return r;
    r.region_ = std::make_unique<QRegion>(rows::checked_region(bands.rects));
    return r;
}

// Both are made here, not by QRegion's own operations, whose lists are not checked (see
// region_rows.h); the result is the same set of pixels.
Region Region::united(const Region& other) const
{
    Region r;
    if (other.empty() || empty()) {
        r = empty() ? other : *this;
        return r;
    }
    rows::BandBuilder bands;
    rows::combine(qt(), other.qt(), true,
                  [&](std::int64_t top, std::int64_t bottom, const rows::Spans& spans) {
                      bands.run(top, bottom, spans);
                  });
    r.region_ = std::make_unique<QRegion>(rows::checked_region(bands.rects));
    return r;
}

Region Region::intersected(const Region& other) const
{
    Region r;
    if (other.empty() || empty())
        return r;
    // A rectangle holding the other region whole (a painter's reach round a clip) leaves it as
    // it is, shared.
    const QRect ba = qt().boundingRect(), bb = other.qt().boundingRect();
    if (!ba.intersects(bb))
        return r;
    if (qt().rectCount() == 1 && ba.contains(bb))
        return other;
    if (other.qt().rectCount() == 1 && bb.contains(ba))
        return *this;
    rows::BandBuilder bands;
    rows::combine(qt(), other.qt(), false,
                  [&](std::int64_t top, std::int64_t bottom, const rows::Spans& spans) {
                      bands.run(top, bottom, spans);
                  });
    if (!bands.rects.empty())
        r.region_ = std::make_unique<QRegion>(rows::checked_region(bands.rects));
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
