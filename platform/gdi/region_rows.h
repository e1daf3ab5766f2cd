// Regions row by row, for the GDI stand-in's own files: the polygon scan, the combination of two
// regions, and the one way a list of rectangles becomes a QRegion.
//
// Qt takes the memory of a region without checking it: its rectangle lists (a QRegion's own,
// those of united and intersected, of QRegion(QPolygon)) are allocated and written through
// whatever the allocation returned, so a region that cannot be had is a write through the null
// pointer. Here the rectangles are made in our own lists (which throw std::bad_alloc), and Qt
// is handed a list only once the memory it will copy it into is known to be there.
#pragma once

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi::rows {

// The spans of one row, left to right, each left <= x < right, apart from one another.
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The polygons of Region::poly_polygon, scanned row by row from the top: `row` is called for each
// row with pixels (within `bounds` when given), in increasing y. The memory is that of the
// polygons' edges and one row's spans, whatever the rows.
void scan_polygons(const Point* points,
                   const int* counts,
                   int polygons,
                   int mode,
                   const Rect* bounds,
                   const std::function<void(std::int64_t y, const Spans&)>& row);

// The rows of a ∩ b (unite false) or a ∪ b (unite true), top to bottom: `out` is called for each
// run of rows top <= y < bottom on which the result has the same spans (none for rows without
// pixels). The memory is that of two bands' spans.
void combine(const QRegion& a,
             const QRegion& b,
             bool unite,
             const std::function<void(std::int64_t top, std::int64_t bottom, const Spans&)>& out);

// The spans of a region on row y, asked for rows in increasing order.
class RegionRows
{
public:
    explicit RegionRows(const QRegion& region) : at_(region.begin()), end_(region.end()) {}
    // The rectangles of the region's band holding row y: [first, last), empty when none does.
    std::pair<const QRect*, const QRect*> at(std::int64_t y);

private:
    const QRect* at_;
    const QRect* end_;
};

// Runs of rows with their spans become the banded rectangles of a region: touching spans of a
// run join (the caller gives them apart already), a run equal to the one just above it extends
// that band.
class BandBuilder
{
public:
    void run(std::int64_t top, std::int64_t bottom, const Spans& spans);
    std::vector<QRect> rects;

private:
    std::size_t bandFirst_ = 0;
    std::int64_t bandBottom_ = 0;
    Spans bandSpans_;
};

// A QRegion of banded rectangles (y-x sorted, the rectangles of a band sharing their rows, apart
// from one another). Throws std::bad_alloc, with nothing handed to Qt, when the memory Qt copies
// them into cannot be had.
QRegion checked_region(const std::vector<QRect>& rects);

// Throws std::bad_alloc when a block of `bytes` (and some to spare) cannot be had now: asked just
// before Qt allocates a block that size without checking it, on the one thread that draws.
void check_available(std::size_t bytes);

} // namespace gdi::rows
