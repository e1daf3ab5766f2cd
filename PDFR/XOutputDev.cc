#include "PDFR/XOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <GfxState.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/boxes_apart.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

// Coordinates are kept within this before any conversion to int (device pixels). Far beyond
// any page; every point is clamped to three page sizes around the page afterwards.
constexpr double kCoordLimit = 1.0e9;

// Font matrix entries below this (in magnitude) count as zero for the text angle and size.
constexpr double kMatrixEpsilon = 0.000001;
// Skew entries below this (in magnitude) mean the text matrix is not skewed.
constexpr double kSkewEpsilon = 0.0001;
// Degrees per radian, as the text angle is computed.
constexpr double kDegreesPerRadian = 57.295779;

// The clip of a path that paints nothing (one wholly beyond the page box).
const gdi::Region& nothing()
{
    static const gdi::Region none;
    return none;
}

// Installs a clip region on the page bitmap for the duration of one drawing call.
class ClipScope
{
public:
    explicit ClipScope(const gdi::Region& clip) { g_page_bitmap.m_hClipRgn = &clip; }
    ~ClipScope() { g_page_bitmap.m_hClipRgn = nullptr; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};

struct Box
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Strict overlap: a box of positive width and height overlaps itself; a flat one does not.
bool overlaps(const Box& t, const Box& u)
{
    return t.xMax > u.xMin && t.xMin < u.xMax && t.yMax > u.yMin && t.yMin < u.yMax;
}

// The first box from a given index on that overlaps a given box, found through a tree of the
// boxes' joint bounds (every node bounds a run of consecutive boxes), so that the search skips
// whole runs that lie elsewhere: subpaths that follow one another usually lie near one another.
class BoxRuns
{
public:
    explicit BoxRuns(const std::vector<Box>& boxes) : boxes_(boxes)
    {
        size_ = 1;
        while (size_ < boxes.size())
            size_ *= 2;
        nodes_.assign(2 * size_, Box{1, 1, 0, 0}); // an empty bound overlaps nothing
        for (std::size_t i = 0; i < boxes.size(); ++i)
            nodes_[size_ + i] = boxes[i];
        for (std::size_t k = size_ - 1; k >= 1; --k)
            nodes_[k] = join(nodes_[2 * k], nodes_[2 * k + 1]);
    }

    // The first index >= from whose box overlaps u; the number of boxes when none does.
    std::size_t firstOverlap(std::size_t from, const Box& u) const
    {
        const std::size_t found = search(1, 0, size_, from, u);
        return std::min(found, boxes_.size());
    }

private:
    static Box join(const Box& a, const Box& b)
    {
        if (a.xMin > a.xMax)
            return b;
        if (b.xMin > b.xMax)
            return a;
        return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
                std::max(a.yMax, b.yMax)};
    }

    // Within node k, covering indices [lo, hi): a box overlapping u strictly lies within the
    // node's bounds, so a node whose bounds do not overlap u holds none.
    std::size_t
    search(std::size_t k, std::size_t lo, std::size_t hi, std::size_t from, const Box& u) const
    {
        if (hi <= from || lo >= boxes_.size())
            return SIZE_MAX;
        const Box& b = nodes_[k];
        if (b.xMin > b.xMax || !overlaps(b, u))
            return SIZE_MAX;
        if (hi - lo == 1)
            return lo;
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t left = search(2 * k, lo, mid, from, u);
        return left != SIZE_MAX ? left : search(2 * k + 1, mid, hi, from, u);
    }

    const std::vector<Box>& boxes_;
    std::size_t size_ = 1;
    std::vector<Box> nodes_;
};

} // namespace

// "Convert graphics": the converters create the parameters first; without them the default
// (on) holds.
bool XOutputDev::graphicsOn()
{
    return !GlobalParams::exists() || GlobalParams::instance().convertGraphics;
}

XOutputDev::XOutputDev()
{
    pathPoints.resize(256);
    pathGroups.reserve(16);
}

XOutputDev::~XOutputDev() = default;

//------------------------------------------------------------------------
// Numbers
//------------------------------------------------------------------------

int XOutputDev::roundCoord(double v)
{
    if (!(v == v))
        return 0;
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return static_cast<int>(v + 0.5);
}

int XOutputDev::colorByte(double c)
{
    if (!(c > 0))
        return 0;
    c = std::min(c, 1.0);
    return static_cast<int>(c * 65535) >> 8;
}

int XOutputDev::pictureByte(double c)
{
    if (!(c > 0))
        return 0;
    c = std::min(c, 1.0);
    return static_cast<int>(c * 65535 + 0.5) >> 8;
}

int XOutputDev::penWidth(double transformedWidth)
{
    return std::max(1, roundCoord(transformedWidth));
}

gdi::COLORREF XOutputDev::fillColorRef(GfxState* state)
{
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    return gdi::rgb(colorByte(colToDbl(rgb.r)), colorByte(colToDbl(rgb.g)),
                    colorByte(colToDbl(rgb.b)));
}

gdi::COLORREF XOutputDev::strokeColorRef(GfxState* state)
{
    GfxRGB rgb;
    state->getStrokeRGB(&rgb);
    return gdi::rgb(colorByte(colToDbl(rgb.r)), colorByte(colToDbl(rgb.g)),
                    colorByte(colToDbl(rgb.b)));
}

//------------------------------------------------------------------------
// Page and state
//------------------------------------------------------------------------

void XOutputDev::startPage(int, GfxState* state)
{
    // Ghostscript lays the page's bottom edge on the last pixel side of its raster, ours lays the
    // top edge on the first: on a page whose height is not a whole number of pixels its rows lie
    // that fraction lower on the page than ours. Its raster's height is the page's height in
    // points, kept as a float, times the resolution over 72, rounded; mostly ours too, but a page
    // 842.04 points high at 100 dpi (1169.49997 rows there) has a row fewer than ours.
    //
    //     page 100.5 px high: our line at y 69.9 is Ghostscript's 70.4, painted on row 70
    //
    // The height is the difference of the box's corners, each kept as a float, taken as a float
    // (the x corners on a page turned a quarter): a box from y 245.189 to 1087.229 is 842.04
    // points high as doubles (842.039978 as a float: 1169.49997 rows at 100 dpi), 842.040039 as
    // floats (1169.50005 rows), and Ghostscript's raster has 1170 rows.
    ghostscriptShiftY = 0;
    if (state) {
        const int turn = ((state->getRotate() % 360) + 360) % 360;
        const bool quarter = turn == 90 || turn == 270;
        const float lo = static_cast<float>(quarter ? state->getX1() : state->getY1());
        const float hi = static_cast<float>(quarter ? state->getX2() : state->getY2());
        const float points = hi - lo;
        // The page's default matrix: pixels per point, whichever way the page turns.
        const double* m = state->getCTM();
        const double dpi = std::hypot(m[0], m[1]) * 72;
        const double rows = std::floor(static_cast<double>(std::fabs(points)) *
                                           static_cast<double>(static_cast<float>(dpi)) / 72.0 +
                                       0.5);
        const double shift = rows - state->getPageHeight();
        if (std::isfinite(shift) && std::fabs(shift) < 1)
            ghostscriptShiftY = shift;
    }
    // The page box through the page's matrix: (0, 0) to the page's size in pixels, unrounded,
    // whichever way the page turns and wherever its box lies.
    pageBounds.reset();
    if (state) {
        const double* m = state->getCTM();
        DeviceBox box{kCoordLimit, kCoordLimit, -kCoordLimit, -kCoordLimit};
        bool finite = true;
        for (const double x : {state->getX1(), state->getX2()})
            for (const double y : {state->getY1(), state->getY2()}) {
                const double dx = x * m[0] + y * m[2] + m[4];
                const double dy = x * m[1] + y * m[3] + m[5];
                finite = finite && std::isfinite(dx) && std::isfinite(dy);
                box = {std::min(box.left, dx), std::min(box.top, dy), std::max(box.right, dx),
                       std::max(box.bottom, dy)};
            }
        if (finite)
            pageBounds = box;
    }
    clipStack.clear();
    curveFlatness = 0;
    regionsMade = 0;
    // The sizes are taken as 16-bit unsigned values, as the page rectangle always was.
    curClip = std::make_shared<ClipLevel>();
    curClip->clip = gdi::Region::rectangle(0, 0, static_cast<std::uint16_t>(pageWidthPx),
                                           static_cast<std::uint16_t>(pageHeightPx));
    curClip->pathClip = curClip->clip;
}

void XOutputDev::saveState(GfxState*)
{
    clipStack.push_back(curClip);
}

void XOutputDev::restoreState(GfxState* state)
{
    if (clipStack.empty())
        return;
    if (state)
        curveFlatness = static_cast<int>(std::clamp(state->getFlatness(), 0.0, 100.0));
    curClip = std::move(clipStack.back());
    clipStack.pop_back();
}

void XOutputDev::updateAll(GfxState* state)
{
    updateFlatness(state);
}

void XOutputDev::updateFlatness(GfxState* state)
{
    if (state)
        curveFlatness = static_cast<int>(std::clamp(state->getFlatness(), 0.0, 100.0));
}

//------------------------------------------------------------------------
// Path conversion
//------------------------------------------------------------------------

void XOutputDev::addPoint(int x, int y)
{
    if (pointsUsed >= static_cast<int>(pathPoints.size()))
        pathPoints.resize(pathPoints.size() * 2 + 32);
    pathPoints[pointsUsed].x = x;
    pathPoints[pointsUsed].y = y;
    ++pointsUsed;
}

namespace {

// Whether a subpath's own last point is its first (`h` and `re` close a subpath so).
bool closesOnItself(const ::GfxSubpath* sub)
{
    const int n = sub->getNumPoints();
    return n > 0 && sub->getX(n - 1) == sub->getX(0) && sub->getY(n - 1) == sub->getY(0);
}

} // namespace

// A subpath's points: a plain point through the CTM and rounded; a point marked as the first
// control point of a curve starts a cubic Bézier from the previous point through it and the next
// two points, which is flattened and consumes the three points.
void XOutputDev::flattenSubpath(const ::GfxSubpath* subpath, const double* ctm)
{
    const int m = subpath->getNumPoints();
    int i = 0;
    while (i < m) {
        if (i >= 1 && i + 2 < m && subpath->getCurve(i)) {
            double x[4], y[4];
            for (int k = 0; k < 4; ++k) {
                const double ux = subpath->getX(i - 1 + k);
                const double uy = subpath->getY(i - 1 + k);
                x[k] = ux * ctm[0] + uy * ctm[2] + ctm[4];
                y[k] = ux * ctm[1] + uy * ctm[3] + ctm[5];
            }
            flattenCurve(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
            i += 3;
        } else {
            const double ux = subpath->getX(i);
            const double uy = subpath->getY(i);
            addPoint(roundCoord(ux * ctm[0] + uy * ctm[2] + ctm[4]),
                     roundCoord(ux * ctm[1] + uy * ctm[3] + ctm[5]));
            ++i;
        }
    }
}

// Splits the curve (device points) into at most kMaxCurveSplits pieces. Positions 0 ... 64 hold
// the piece boundaries with the control points of the piece that starts there; a piece whose
// control points both lie within sqrt(flat) of the midpoint of its chord is straight enough.
// The start point is not appended: it is there already.
void XOutputDev::flattenCurve(
    double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    double cx[kMaxCurveSplits + 1][3];
    double cy[kMaxCurveSplits + 1][3];
    int cNext[kMaxCurveSplits + 1];

    double flat = static_cast<double>(curveFlatness) * curveFlatness;
    if (flat < 1)
        flat = 1;

    int p1 = 0;
    int p2 = kMaxCurveSplits;
    cx[p1][0] = x0;
    cy[p1][0] = y0;
    cx[p1][1] = x1;
    cy[p1][1] = y1;
    cx[p1][2] = x2;
    cy[p1][2] = y2;
    cx[p2][0] = x3;
    cy[p2][0] = y3;
    cNext[p1] = p2;

    while (p1 < kMaxCurveSplits) {
        const double xl0 = cx[p1][0], yl0 = cy[p1][0];
        const double xx1 = cx[p1][1], yy1 = cy[p1][1];
        const double xx2 = cx[p1][2], yy2 = cy[p1][2];
        p2 = cNext[p1];
        const double xr3 = cx[p2][0], yr3 = cy[p2][0];

        // Distances of the control points from the chord's midpoint: cheaper than the distance
        // from the chord itself, and close enough for flattening.
        const double mx = (xl0 + xr3) * 0.5;
        const double my = (yl0 + yr3) * 0.5;
        const double d1 = (xx1 - mx) * (xx1 - mx) + (yy1 - my) * (yy1 - my);
        const double d2 = (xx2 - mx) * (xx2 - mx) + (yy2 - my) * (yy2 - my);

        if (p2 - p1 <= 1 || (d1 <= flat && d2 <= flat)) {
            addPoint(roundCoord(xr3), roundCoord(yr3));
            p1 = p2;
        } else {
            // de Casteljau halving at t = 0.5
            const double xl1 = (xl0 + xx1) * 0.5, yl1 = (yl0 + yy1) * 0.5;
            const double xh = (xx1 + xx2) * 0.5, yh = (yy1 + yy2) * 0.5;
            const double xl2 = (xl1 + xh) * 0.5, yl2 = (yl1 + yh) * 0.5;
            const double xr2 = (xx2 + xr3) * 0.5, yr2 = (yy2 + yr3) * 0.5;
            const double xr1 = (xh + xr2) * 0.5, yr1 = (yh + yr2) * 0.5;
            const double xr0 = (xl2 + xr1) * 0.5, yr0 = (yl2 + yr1) * 0.5;
            const int p3 = (p1 + p2) / 2;
            cx[p1][1] = xl1;
            cy[p1][1] = yl1;
            cx[p1][2] = xl2;
            cy[p1][2] = yl2;
            cNext[p1] = p3;
            cx[p3][0] = xr0;
            cy[p3][0] = yr0;
            cx[p3][1] = xr1;
            cy[p3][1] = yr1;
            cx[p3][2] = xr2;
            cy[p3][2] = yr2;
            cNext[p3] = p2;
        }
    }
}

// With fillHack, each subpath is closed (its first point appended again unless the subpath's own
// last point is its first: an open subpath whose last point rounds onto its first gets its
// closing point too, so that its last corner stays one of its own) and followed by one reserved
// point. Then the subpaths are joined into compound polygons:
//
//   group:  s0 s1 ... sk  R  t0 t1 ... tm  R  ...        R = the group's first point (s0)
//
// A group starts with the next unused subpath s; while unused subpaths remain, the first one t
// (from the next unused u on) whose box overlaps u's box is searched; none ends the group,
// otherwise u ... t join it, each behind a reserved point set to s0. Travelling out to a subpath
// and back along the same line adds no area, so one polygon fill keeps the holes (even-odd) or
// the inner windings (nonzero) of the subpaths, which separate polygons would paint over.
int XOutputDev::convertPath(const ::GfxPath* path, const double* ctm, bool fillHack)
{
    pointsUsed = 0;
    pathGroups.clear();
    pathRings.clear();
    if (!path || !ctm)
        return 0;
    const int n = path->getNumSubpaths();
    if (n <= 0)
        return 0;

    std::vector<int> lengths(static_cast<std::size_t>(n));
    std::vector<Box> boxes;
    if (fillHack)
        boxes.resize(static_cast<std::size_t>(n));

    for (int i = 0; i < n; ++i) {
        const int first = pointsUsed;
        flattenSubpath(path->getSubpath(i), ctm);
        if (fillHack) {
            Box& b = boxes[static_cast<std::size_t>(i)];
            if (pointsUsed > first) {
                b.xMin = b.xMax = pathPoints[first].x;
                b.yMin = b.yMax = pathPoints[first].y;
                for (int k = first + 1; k < pointsUsed; ++k) {
                    b.xMin = std::min(b.xMin, pathPoints[k].x);
                    b.xMax = std::max(b.xMax, pathPoints[k].x);
                    b.yMin = std::min(b.yMin, pathPoints[k].y);
                    b.yMax = std::max(b.yMax, pathPoints[k].y);
                }
                const gdi::Point p0 = pathPoints[first];
                const gdi::Point pl = pathPoints[pointsUsed - 1];
                if (pl.x != p0.x || pl.y != p0.y || !closesOnItself(path->getSubpath(i)))
                    addPoint(p0.x, p0.y);
            }
            lengths[static_cast<std::size_t>(i)] = pointsUsed - first;
            addPoint(0, 0); // reserved
        } else {
            lengths[static_cast<std::size_t>(i)] = pointsUsed - first;
        }
    }
    // The reserved point of the last subpath is not part of the path.
    const int total = fillHack ? pointsUsed - 1 : pointsUsed;

    // Clamp to three page sizes around the page.
    const int w = pageWidthPx, h = pageHeightPx;
    for (int k = 0; k < pointsUsed; ++k) {
        gdi::Point& p = pathPoints[k];
        if (p.x < -w)
            p.x = -w;
        else if (p.x > 2 * w)
            p.x = 2 * w;
        if (p.y < -h)
            p.y = -h;
        else if (p.y > 2 * h)
            p.y = 2 * h;
    }

    if (!fillHack) {
        int start = 0;
        for (int i = 0; i < n; ++i) {
            const int len = lengths[static_cast<std::size_t>(i)];
            pathGroups.push_back({start, len, i, 1});
            pathRings.push_back({start, len, i, 1});
            start += len;
        }
        pointsUsed = total;
        return n;
    }

    // Offsets of the subpaths' first points (each subpath is followed by its reserved point).
    std::vector<int> offsets(static_cast<std::size_t>(n));
    for (int i = 0, off = 0; i < n; ++i) {
        offsets[static_cast<std::size_t>(i)] = off;
        pathRings.push_back({off, lengths[static_cast<std::size_t>(i)], i, 1});
        off += lengths[static_cast<std::size_t>(i)] + 1;
    }
    std::unique_ptr<BoxRuns> runs; // made when the first flat box needs it
    int i = 0;
    while (i < n) {
        const int start = offsets[static_cast<std::size_t>(i)];
        const gdi::Point first = pathPoints[start];
        PathGroup g{start, lengths[static_cast<std::size_t>(i)], i, 1};
        pathPoints[start + g.length] = first;
        ++i;
        while (i < n) {
            const Box& u = boxes[static_cast<std::size_t>(i)];
            int t = i;
            if (!overlaps(u, u)) { // a flat box: search on, run by run
                if (!runs)
                    runs = std::make_unique<BoxRuns>(boxes);
                t = static_cast<int>(runs->firstOverlap(static_cast<std::size_t>(i), u));
            }
            if (t >= n)
                break;
            for (; i <= t; ++i) {
                const int len = lengths[static_cast<std::size_t>(i)];
                g.length += len + 1;
                ++g.ringCount;
                pathPoints[offsets[static_cast<std::size_t>(i)] + len] = first;
            }
        }
        pathGroups.push_back(g);
    }
    pointsUsed = total;
    return static_cast<int>(pathGroups.size());
}

//------------------------------------------------------------------------
// The emulated X drawing calls
//------------------------------------------------------------------------

int XOutputDev::XDrawLines(GfxState*,
                           const gdi::Region& clipRgn,
                           gdi::COLORREF color,
                           const gdi::Point* pts,
                           const int* counts,
                           int lines,
                           int width,
                           int style)
{
    for (int i = 0; i < lines; ++i)
        tk_log(1, "XDrawLines");
    ClipScope scope(clipRgn);
    g_page_bitmap.DrawPolyPolyline(pts, counts, lines, width, style, color);
    return 0;
}

int XOutputDev::XFillPolygon(GfxState* state,
                             const gdi::Region& clipRgn,
                             gdi::COLORREF color,
                             const gdi::Point* pts,
                             int n,
                             int,
                             int rule)
{
    tk_log(1, "XFillPolygon");
    if (!state)
        return -1;
    const int mode = rule == 0 ? gdi::kAlternate : gdi::kWinding;
    ClipScope scope(clipRgn);
    g_page_bitmap.FillPolygon(pts, n, 0, mode, 1, color);
    return 0;
}

// A group of one subpath is its polygon; a group of several is filled as its subpaths
// together: the lines out and back that join them add no area and are left out, so that the
// cost does not grow with the subpaths times the rows those lines cross.
void XOutputDev::collectRings(const PathGroup& g)
{
    ringPoints.clear();
    ringCounts.clear();
    for (int r = g.firstRing; r < g.firstRing + g.ringCount; ++r) {
        const PathGroup& ring = pathRings[static_cast<std::size_t>(r)];
        ringPoints.insert(ringPoints.end(), pathPoints.begin() + ring.start,
                          pathPoints.begin() + ring.start + ring.length);
        ringCounts.push_back(ring.length);
    }
}

int XOutputDev::fillGroup(
    GfxState* state, const gdi::Region& clipRgn, gdi::COLORREF color, const PathGroup& g, int rule)
{
    if (g.ringCount <= 1 || g.length < 3)
        return XFillPolygon(state, clipRgn, color, pathPoints.data() + g.start, g.length, 0, rule);
    tk_log(1, "XFillPolygon");
    if (!state)
        return -1;
    collectRings(g);
    ClipScope scope(clipRgn);
    g_page_bitmap.FillPolyPolygon(ringPoints.data(), ringCounts.data(),
                                  static_cast<int>(ringCounts.size()),
                                  rule == 0 ? gdi::kAlternate : gdi::kWinding, color);
    return 0;
}

//------------------------------------------------------------------------
// The page box
//------------------------------------------------------------------------

namespace {

// The device box of what a path paints, unrounded, from points given in user space: the extent
// a stroke or fill can reach, never less (a curve is bounded by its control points).
class PaintedExtent
{
public:
    explicit PaintedExtent(const double* ctm) : m(ctm) {}

    // A user-space point.
    void add(double x, double y)
    {
        addDevice(x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]);
    }
    // A disc of radius r (user space) around a point: an ellipse on the device, whose box
    // reaches r × |(a, c)| along x and r × |(b, d)| along y from its centre.
    void addDisc(double x, double y, double r)
    {
        const double cx = x * m[0] + y * m[2] + m[4], cy = x * m[1] + y * m[3] + m[5];
        const double rx = r * std::hypot(m[0], m[2]), ry = r * std::hypot(m[1], m[3]);
        addDevice(cx - rx, cy - ry);
        addDevice(cx + rx, cy + ry);
    }

    // None when nothing was added or a coordinate is not finite.
    std::optional<XOutputDev::DeviceBox> box() const
    {
        if (!any || !finite)
            return std::nullopt;
        return extent;
    }

private:
    void addDevice(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            finite = false;
            return;
        }
        if (!any)
            extent = {x, y, x, y};
        extent = {std::min(extent.left, x), std::min(extent.top, y), std::max(extent.right, x),
                  std::max(extent.bottom, y)};
        any = true;
    }

    const double* m;
    XOutputDev::DeviceBox extent;
    bool any = false, finite = true;
};

// Line caps and joins as the graphics state numbers them.
constexpr int kButtCap = 0, kRoundCap = 1, kSquareCap = 2;
constexpr int kMiterJoin = 0, kRoundJoin = 1;
// A square cap's corner, or a dash end's, lies this far (× half the width) from its end point.
constexpr double kSquareCorner = 1.4142135623730951;

// The fill of a path covers no more than its points' box (control points bound the curves).
std::optional<XOutputDev::DeviceBox> fillExtent(const ::GfxPath* path, const double* ctm)
{
    PaintedExtent extent(ctm);
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const ::GfxSubpath* sub = path->getSubpath(i);
        for (int k = 0; k < sub->getNumPoints(); ++k)
            extent.add(sub->getX(k), sub->getY(k));
    }
    return extent.box();
}

// The outline of a stroke, worked out in user space, where its pen is a disc of half the line
// width, then taken through the matrix:
// - each side: its two ends moved half the width either way across it;
// - a miter join: its tip, half the width over the sine of half the angle between the sides
//   from the corner, outwards, while that ratio is within the miter limit (a bevel beyond it,
//   which the sides' ends cover); a round join: the disc around the corner;
// - an open subpath's caps: none (butt), the disc (round), or the side's ends moved half the
//   width on beyond the end (square);
// - a curve: the discs around its control points and ends (it lies within their hull); its ends
//   join their neighbours along the lines to its control points, which have no joins;
// - dashes with caps: each straight side's ends moved on half the width beyond them; along a
//   curve the discs grow to a square cap's corner.
//
//     A + h n ----------- B + h n        a side from A to B, half the width h, n the unit
//     A ------------------- B              normal of A B: its outline's four corners
//     A - h n ----------- B - h n
std::optional<XOutputDev::DeviceBox> strokeExtent(GfxState* state)
{
    const ::GfxPath* path = state->getPath();
    const double h = std::max(state->getLineWidth(), 0.0) / 2;
    const int cap = state->getLineCap(), join = state->getLineJoin();
    const double limit = std::max(state->getMiterLimit(), 1.0);
    // Dashes with caps: along a straight side they reach half the width beyond its ends, along a
    // curve anywhere (a round cap half the width from its end, a square cap's corner further).
    const bool dashCaps = state->getLineDashLength() > 0 && cap != kButtCap;
    const double curveReach = dashCaps && cap == kSquareCap ? h * kSquareCorner : h;
    PaintedExtent extent(state->getCTM());

    struct Corner
    {
        double x, y;
        bool control; // a curve's control point only: no join there
    };
    std::vector<Corner> q;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const ::GfxSubpath* sub = path->getSubpath(i);
        const int n = sub->getNumPoints();
        // The corners without repeats: a side of no length has no direction.
        q.clear();
        for (int k = 0; k < n; ++k) {
            const double x = sub->getX(k), y = sub->getY(k);
            const bool control = sub->getCurve(k);
            const bool onCurve =
                control || (k > 0 && sub->getCurve(k - 1)) || (k + 1 < n && sub->getCurve(k + 1));
            extent.add(x, y);
            if (onCurve)
                extent.addDisc(x, y, curveReach);
            if (!q.empty() && q.back().x == x && q.back().y == y)
                q.back().control = q.back().control && control;
            else
                q.push_back({x, y, control});
        }
        const bool closed = sub->isClosed();
        if (closed && q.size() > 1 && q.back().x == q.front().x && q.back().y == q.front().y) {
            q.front().control = q.front().control && q.back().control;
            q.pop_back();
        }
        const std::size_t m = q.size();
        if (m == 0)
            continue;
        if (m == 1) { // a dot: its caps' square at most
            extent.addDisc(q[0].x, q[0].y, h * kSquareCorner);
            continue;
        }
        // The unit direction of the side from corner a to corner b.
        auto direction = [&](std::size_t a, std::size_t b) {
            const double dx = q[b].x - q[a].x, dy = q[b].y - q[a].y;
            const double len = std::hypot(dx, dy);
            return std::pair{dx / len, dy / len};
        };
        const std::size_t sides = closed ? m : m - 1;
        for (std::size_t k = 0; k < sides; ++k) {
            const std::size_t b = (k + 1) % m;
            const auto [dx, dy] = direction(k, b);
            // A line to or from a control point is no side: the curve's discs hold its dashes.
            const double beyondEnds = dashCaps && !q[k].control && !q[b].control ? h : 0;
            for (const double s : {-h, h}) {
                extent.add(q[k].x - dx * beyondEnds - dy * s, q[k].y - dy * beyondEnds + dx * s);
                extent.add(q[b].x + dx * beyondEnds - dy * s, q[b].y + dy * beyondEnds + dx * s);
            }
        }
        // Caps of an open subpath.
        if (!closed && cap != kButtCap) {
            for (const auto& [end, from] :
                 {std::pair{std::size_t{0}, std::size_t{1}}, std::pair{m - 1, m - 2}}) {
                if (cap == kRoundCap) {
                    extent.addDisc(q[end].x, q[end].y, h);
                    continue;
                }
                const auto [dx, dy] = direction(from, end);
                const double x = q[end].x + dx * h, y = q[end].y + dy * h;
                extent.add(x - dy * h, y + dx * h);
                extent.add(x + dy * h, y - dx * h);
            }
        }
        // Joins at the corners between two sides (a curve's ends among them, its tangent there
        // running to its control point); none at a control point.
        for (std::size_t k = closed ? 0 : 1; k < (closed ? m : m - 1); ++k) {
            const Corner& c = q[k];
            if (c.control)
                continue;
            if (join == kRoundJoin) {
                extent.addDisc(c.x, c.y, h);
                continue;
            }
            if (join != kMiterJoin)
                continue; // a bevel lies within its sides' ends
            const auto [ax, ay] = direction((k + m - 1) % m, k);
            const auto [bx, by] = direction(k, (k + 1) % m);
            // The sine of half the angle between the sides, and the way out of the corner.
            const double sine = std::sqrt(std::max(0.0, (1 + ax * bx + ay * by) / 2));
            const double ox = ax - bx, oy = ay - by, out = std::hypot(ox, oy);
            if (!(out > 0) || !(sine > 0) || 1 / sine > limit * (1 + 1e-9))
                continue;
            extent.add(c.x + ox / out * h / sine, c.y + oy / out * h / sine);
        }
    }
    return extent.box();
}

} // namespace

// Most paths have a point on the page and are judged by their points alone; a stroke whose
// points lie beyond the page is judged by its outline only when the farthest any of it can reach
// from its points (half the width, times the miter limit or a square's diagonal) reaches back
// onto the page.
bool XOutputDev::beyondPage(GfxState* state, bool stroked) const
{
    if (!pageBounds || !state || !state->getPath() || !state->getCTM())
        return false;
    const DeviceBox& page = *pageBounds;
    auto beyond = [&page](const DeviceBox& e) {
        return e.right < page.left || e.left > page.right || e.bottom < page.top ||
               e.top > page.bottom;
    };
    const double* m = state->getCTM();
    const std::optional<DeviceBox> points = fillExtent(state->getPath(), m);
    if (!points || !beyond(*points))
        return false;
    if (!stroked)
        return true;
    const double reach =
        std::max(state->getLineWidth(), 0.0) / 2 *
        std::max(kSquareCorner, state->getLineJoin() == kMiterJoin ? state->getMiterLimit() : 1.0);
    const double rx = reach * std::hypot(m[0], m[2]), ry = reach * std::hypot(m[1], m[3]);
    if (std::isfinite(rx) && std::isfinite(ry) &&
        beyond({points->left - rx, points->top - ry, points->right + rx, points->bottom + ry}))
        return true;
    const std::optional<DeviceBox> outline = strokeExtent(state);
    return outline && beyond(*outline);
}

//------------------------------------------------------------------------
// Stroke, fill, clip
//------------------------------------------------------------------------

void XOutputDev::stroke(GfxState* state)
{
    tk_log(1, "XOutputDev::stroke");
    if (!state)
        return;
    const int n = convertPath(state->getPath(), state->getCTM(), false);
    tk_log(1, "convertPath: %d subpaths, %d points", n, pointsUsed);
    if (n <= 0)
        return;

    const double transformed = state->transformWidth(state->getLineWidth());
    const int width = penWidth(transformed);
    const int style = state->getLineDashLength() > 0 ? gdi::kPenDash : gdi::kPenSolid;
    const gdi::COLORREF color = strokeColorRef(state);
    // The detector reads the path's own points; moving a side onto its clip's pixel changes only
    // what is painted, the record's points among it.
    const bool flat = flatForUnderlineDetector(n);
    // A stroke wholly beyond the page box paints nothing; the detector still sees it.
    const bool beyond = beyondPage(state, true);
    if (width == 1 && graphicsOn() && !beyond)
        snapToClip(state->getPath(), state->getCTM(), transformed);

    if (flat) {
        handToUnderlineDetector(color, 0, width, style, beyond ? nothing() : pathClipRegion());
        return;
    }

    if (!graphicsOn()) {
        tk_log(1, "PDF drawing is OFF");
        return;
    }
    if (beyond)
        return;
    // The subpaths side by side, drawn in one call: the clip is set once for the whole stroke.
    ringPoints.clear();
    ringCounts.clear();
    for (const PathGroup& g : pathGroups) {
        ringPoints.insert(ringPoints.end(), pathPoints.begin() + g.start,
                          pathPoints.begin() + g.start + g.length);
        ringCounts.push_back(g.length);
    }
    XDrawLines(state, pathClipRegion(), color, ringPoints.data(), ringCounts.data(),
               static_cast<int>(ringCounts.size()), width, style);
}

// A flat one-subpath path goes to the underline detector instead of being painted. True when
// the detector took the path as its pending line (set_points), read from the converted points as
// they are now: before anything moves them for painting.
bool XOutputDev::flatForUnderlineDetector(int subpaths)
{
    return subpaths == 1 && pdf_uline_processor::exists() &&
           pdf_uline_processor::instance().set_points(pointsUsed, pathPoints.data());
}

// The path the detector took: with drawing on, a pending record of the points as they are
// painted (later, unless it underlines text); with drawing off, nothing to paint.
void XOutputDev::handToUnderlineDetector(
    gdi::COLORREF color, int fillMode, int width, int style, const gdi::Region& clip)
{
    tk_log(1, "GOT POSSIBLE UNDERLINE!");
    if (graphicsOn())
        pdf_uline_processor::instance().process_line(std::make_unique<uline_undo_info>(
            color, pathPoints.data(), pathGroups[0].length, fillMode, width, style, clip));
    else
        pdf_uline_processor::instance().process_line(nullptr);
}

void XOutputDev::fill(GfxState* state)
{
    tk_log(1, "XOutputDev::fill");
    doFill(state, false);
}

void XOutputDev::eoFill(GfxState* state)
{
    tk_log(1, "XOutputDev::eoFill");
    doFill(state, true);
}

void XOutputDev::doFill(GfxState* state, bool evenOdd)
{
    tk_log(1, "XOutputDev::doFill");
    if (!state)
        return;
    const ::GfxPath* path = state->getPath();
    const int n = convertPath(path, state->getCTM(), true);
    tk_log(1, "convertPath: %d subpaths, %d points", n, pointsUsed);
    if (n <= 0)
        return;

    const gdi::COLORREF color = fillColorRef(state);
    const bool flat = flatForUnderlineDetector(n);
    // A fill wholly beyond the page box paints nothing; the detector still sees it.
    const bool beyond = beyondPage(state, false);
    // The outline of a single subpath is drawn with lines of a pixel, the area's own edges.
    if (path->getNumSubpaths() == 1 && graphicsOn() && !beyond)
        snapToClip(path, state->getCTM(), std::nullopt);

    if (flat) {
        handToUnderlineDetector(color, evenOdd ? gdi::kAlternate : gdi::kWinding, 1, gdi::kPenSolid,
                                beyond ? nothing() : pathClipRegion());
        return;
    }

    if (!graphicsOn()) {
        tk_log(1, "PDF drawing is OFF");
        return;
    }
    if (beyond)
        return;
    // A single subpath is also outlined in its own colour, so that thin shapes stay visible.
    const bool outline = path->getNumSubpaths() == 1;
    const gdi::Region& clip = pathClipRegion();
    for (const PathGroup& g : pathGroups) {
        const gdi::Point* pts = pathPoints.data() + g.start;
        fillGroup(state, clip, color, g, evenOdd ? 0 : 1);
        if (outline)
            XDrawLines(state, clip, color, pts, &g.length, 1, 1, gdi::kPenSolid);
    }
}

void XOutputDev::clip(GfxState* state)
{
    doClip(state, false);
}

void XOutputDev::eoClip(GfxState* state)
{
    doClip(state, true);
}

// A clip path narrows the clip in force: its regions are made later, when something is painted
// under it (madeRegion), from the shapes kept here.
//
// The clip of text and pictures is the union of the path's groups, each a polygon region (the
// pixels whose centres it covers). The clip of strokes and fills keeps what Ghostscript paints
// under the same clip: every pixel with any part inside. Each subpath is judged on its own when it
// lies apart from the group's other subpaths (then the rule of filling does not matter): an
// axis-aligned rectangle, or a subpath thinner than a pixel across (a band along x or y, whatever
// its points: extra points midway on a side, slanted mitre ends), keeps the pixels its unrounded
// box has any part in; any other shape its polygon region. Subpaths that overlap one another keep
// their compound polygon region, or their box's pixels when all of them together are that thin.
//
//     clip band  y 11.5 ... 12.0       polygon region: none
//     pixels with a part inside:       row 11 (11 ... 12), as Ghostscript fills it
//
// Edges on whole pixels do not move: a pixel that only touches the clip's edge is not inside.
// Lines are drawn on the pixel their coordinate rounds to, which may lie beyond such a clip
// though the line is inside it: snapToClip moves them onto the pixel Ghostscript paints.
void XOutputDev::doClip(GfxState* state, bool evenOdd)
{
    if (!state || !graphicsOn())
        return;
    const ::GfxPath* path = state->getPath();
    const double* ctm = state->getCTM();
    const int n = convertPath(path, ctm, true);
    const int mode = evenOdd ? gdi::kAlternate : gdi::kWinding;
    auto level = std::make_shared<ClipLevel>();
    level->parent = curClip;
    level->clipped = true;
    for (int i = 0; i < n; ++i) {
        const PathGroup& g = pathGroups[static_cast<std::size_t>(i)];
        ClipShape shape;
        shape.mode = mode;
        if (g.ringCount <= 1 || g.length < 3) {
            // The joined polygon has no area below three points, whatever its subpaths hold.
            shape.points.assign(pathPoints.begin() + g.start,
                                pathPoints.begin() + g.start + g.length);
            shape.counts.push_back(g.length);
        } else {
            collectRings(g);
            shape.points = ringPoints;
            shape.counts = ringCounts;
        }
        level->shapes.push_back(std::move(shape));
    }
    addPathClip(*level, path, ctm, mode);
    level->unmade = curClip && curClip->parent ? curClip->unmade + 1 : 1;
    curClip = std::move(level);
    if (curClip->unmade > kMaxUnmadeClips) {
        madeRegion(false);
        madeRegion(true);
    }
}

namespace {

// A device coordinate on Ghostscript's grid of 1/256 pixel, to which it rounds every coordinate
// before it decides which pixels are painted: an edge 1/1000 of a pixel short of a pixel's side
// lies on it.
double ghostscriptGrid(double v)
{
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return std::floor(v * 256 + 0.5) / 256;
}

// Pixels k with any part inside lo ... hi (on Ghostscript's grid): k < hi and k + 1 > lo, kept
// within 0 ... size. Ghostscript paints these under a rectangle, filled or clipped, wherever its
// edges lie; a band thinner than a pixel keeps the one or two pixels it has a part in.
//
//     edges 10.1 ... 20.9: pixels 10 ... 20        edges 10.0 ... 21.0: pixels 10 ... 20
std::pair<int, int> partPixels(double lo, double hi, int size)
{
    const double s = std::max(size, 0);
    return {static_cast<int>(std::clamp(std::floor(ghostscriptGrid(lo)), 0.0, s)),
            static_cast<int>(std::clamp(std::ceil(ghostscriptGrid(hi)), 0.0, s))};
}

// The pixels (first and last, across the line) that Ghostscript paints for a side along x or y at
// device coordinate v: for a stroke of a pen of one pixel `width` pixels wide (below 1.5), or for
// a fill's edge (no width).
// - a stroke thinner than a pixel: the one pixel its line lies in;
// - a stroke 1 to 1.5 pixels wide, its edges adjusted onto pixel centres: the two pixels either
//   side of the pixel side nearest to v;
// - a fill's edge: the pixel it lies in when it lies inside one; none on a pixel's side.
//
//     width 0.5 at 225.0 or 225.7: column 225         width 1 at 225.3: columns 224 and 225
std::pair<int, int> ghostscriptPixels(double v, std::optional<double> width)
{
    const double g = ghostscriptGrid(v);
    const int cell = static_cast<int>(std::floor(g));
    if (!width)
        return g == cell ? std::pair{1, 0} : std::pair{cell, cell};
    if (*width < 1)
        return {cell, cell};
    const int side = static_cast<int>(std::floor(g + 0.5));
    return {side - 1, side};
}

// Point k of a subpath on the device, unrounded.
std::pair<double, double> devicePoint(const ::GfxSubpath* sub, int k, const double* ctm)
{
    const double ux = sub->getX(k), uy = sub->getY(k);
    return {ux * ctm[0] + uy * ctm[2] + ctm[4], ux * ctm[1] + uy * ctm[3] + ctm[5]};
}

// The unrounded device box of a subpath (control points too, which bound its curves) and
// whether the subpath is an axis-aligned rectangle (isRectangle). False when a coordinate is not
// finite.
struct SubpathBox : ApartBox
{
    bool rectangle = false;
    bool thin() const { return right - left < 1 || bottom - top < 1; }
};

// Whether a subpath is an axis-aligned rectangle: four corners, once the points that lie on a
// side between its ends are left out (a point repeated, a midpoint a formatter puts on a side) and
// a last point closing on the first; its sides along x and y in turn, and opposite corners apart in
// both. A path that only stays on the sides of its box is none, nor one that runs back over a side:
//
//     +---+   +---+       two columns joined along their bottom edge: every side along x or
//     |   |   |   |       y and every point on the box's sides, but the middle is not inside
//     +---+---+---+
//
//     +---*---+           a midpoint on the bottom side: the same rectangle as its four corners
bool isRectangle(const ::GfxSubpath* sub, const double* ctm)
{
    using P = std::pair<double, double>;
    // b lies on the side from a to c, along x or y, between them (or on one of them).
    auto onSide = [](const P& a, const P& b, const P& c) {
        auto between = [](double lo, double mid, double hi) {
            return (lo <= mid && mid <= hi) || (hi <= mid && mid <= lo);
        };
        return (a.second == b.second && b.second == c.second &&
                between(a.first, b.first, c.first)) ||
               (a.first == b.first && b.first == c.first && between(a.second, b.second, c.second));
    };
    // The corners in one pass: a point goes when the next one shows it lay on a side.
    std::vector<P> p;
    const int count = sub->getNumPoints();
    for (int k = 0; k < count; ++k) {
        const P q = devicePoint(sub, k, ctm);
        if (!p.empty() && p.back() == q)
            continue;
        while (p.size() >= 2 && onSide(p[p.size() - 2], p.back(), q))
            p.pop_back();
        p.push_back(q);
        if (p.size() > 6) // a rectangle's four corners, a closing point and one still to go
            return false;
    }
    // Where the ring closes: a last point on the first, or on a side through the first.
    for (bool changed = true; changed && p.size() > 4;) {
        changed = true;
        if (p.back() == p.front() || onSide(p[p.size() - 2], p.back(), p.front()))
            p.pop_back();
        else if (onSide(p.back(), p.front(), p[1]))
            p.erase(p.begin());
        else
            changed = false;
    }
    if (p.size() != 4)
        return false;
    // Sides 0-1 and 2-3 run one way, 1-2 and 3-0 the other.
    auto alongX = [&](int a, int b) { return p[a].second == p[b].second; };
    auto alongY = [&](int a, int b) { return p[a].first == p[b].first; };
    const bool xFirst = alongX(0, 1) && alongY(1, 2) && alongX(2, 3) && alongY(3, 0);
    const bool yFirst = alongY(0, 1) && alongX(1, 2) && alongY(2, 3) && alongX(3, 0);
    return (xFirst || yFirst) && p[0].first != p[2].first && p[0].second != p[2].second;
}

bool subpathBox(const ::GfxSubpath* sub, const double* ctm, SubpathBox& box)
{
    const int count = sub->getNumPoints();
    if (count <= 0)
        return false;
    bool curved = false;
    for (int k = 0; k < count; ++k) {
        const auto [x, y] = devicePoint(sub, k, ctm);
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        if (k == 0) {
            box = {{x, y, x, y}, false};
        } else {
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
        curved = curved || sub->getCurve(k);
    }
    box.rectangle = !curved && isRectangle(sub, ctm);
    return true;
}

} // namespace

void XOutputDev::addPathClip(ClipLevel& level, const ::GfxPath* path, const double* ctm, int mode)
{
    const int subpaths = path ? path->getNumSubpaths() : 0;
    for (const PathGroup& g : pathGroups) {
        const int first = std::max(g.firstRing, 0);
        const int last = std::min(g.firstRing + g.ringCount, subpaths);
        std::vector<SubpathBox> boxes(static_cast<std::size_t>(std::max(last - first, 0)));
        bool boxed = last > first;
        for (int r = first; r < last && boxed; ++r)
            boxed =
                subpathBox(path->getSubpath(r), ctm, boxes[static_cast<std::size_t>(r - first)]);
        ClipShape compound;
        compound.mode = mode;
        SubpathBox joint;
        bool anyJoint = false;
        const std::vector<bool> apartFlags =
            boxed ? boxes_lying_apart(std::vector<ApartBox>(boxes.begin(), boxes.end()))
                  : std::vector<bool>(boxes.size(), false);
        for (int r = first; r < last; ++r) {
            const std::size_t k = static_cast<std::size_t>(r - first);
            const bool apart = apartFlags[k];
            const PathGroup& ring = pathRings[static_cast<std::size_t>(r)];
            if (apart) {
                const SubpathBox& b = boxes[k];
                if (!b.hasArea())
                    continue;
                if (b.rectangle || b.thin()) {
                    const auto [x0, x1] = partPixels(b.left, b.right, pageWidthPx);
                    const auto [y0, y1] = partPixels(b.top + ghostscriptShiftY,
                                                     b.bottom + ghostscriptShiftY, pageHeightPx);
                    level.pathRects.push_back({x0, y0, x1, y1});
                } else {
                    ClipShape own;
                    own.mode = mode;
                    own.points.assign(pathPoints.begin() + ring.start,
                                      pathPoints.begin() + ring.start + ring.length);
                    own.counts.push_back(ring.length);
                    level.pathShapes.push_back(std::move(own));
                }
                continue;
            }
            compound.points.insert(compound.points.end(), pathPoints.begin() + ring.start,
                                   pathPoints.begin() + ring.start + ring.length);
            compound.counts.push_back(ring.length);
            if (boxed) {
                const SubpathBox& b = boxes[k];
                joint = anyJoint
                            ? SubpathBox{{std::min(joint.left, b.left), std::min(joint.top, b.top),
                                          std::max(joint.right, b.right),
                                          std::max(joint.bottom, b.bottom)},
                                         false}
                            : b;
                anyJoint = true;
            }
        }
        if (compound.counts.empty())
            continue;
        if (boxed && anyJoint && joint.thin()) {
            if (joint.hasArea()) {
                const auto [x0, x1] = partPixels(joint.left, joint.right, pageWidthPx);
                const auto [y0, y1] = partPixels(joint.top + ghostscriptShiftY,
                                                 joint.bottom + ghostscriptShiftY, pageHeightPx);
                level.pathRects.push_back({x0, y0, x1, y1});
            }
            continue;
        }
        level.pathShapes.push_back(std::move(compound));
    }
}

const gdi::Region& XOutputDev::clipRegion() const
{
    return madeRegion(false);
}

const gdi::Region& XOutputDev::pathClipRegion() const
{
    return madeRegion(true);
}

// The levels from the newest one whose region is made down to the clip in force are made in
// turn, each over the pixels of the one below it: the region of a level is its parent's
// intersected with its own shapes, scanned within the parent's bounds only.
const gdi::Region& XOutputDev::madeRegion(bool paths) const
{
    static const gdi::Region none;
    if (!curClip)
        return none;
    auto slot = [paths](ClipLevel& l) -> std::optional<gdi::Region>& {
        return paths ? l.pathClip : l.clip;
    };
    // The levels to make, newest first. They are held here until the end: a made level lets go
    // of its parent, and a parent nobody else holds (two clips with no save between them) would
    // be freed while the levels below it are still to be looked at.
    std::vector<std::shared_ptr<ClipLevel>> pending;
    for (std::shared_ptr<ClipLevel> l = curClip; l && !slot(*l); l = l->parent)
        pending.push_back(l);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        ClipLevel& l = **it;
        const gdi::Region& under = l.parent ? *slot(*l.parent) : none;
        const gdi::Rect bounds = under.bounds();
        std::vector<gdi::Region> parts;
        for (const ClipShape& shape : paths ? l.pathShapes : l.shapes)
            parts.push_back(gdi::Region::poly_polygon(shape.points.data(), shape.counts.data(),
                                                      static_cast<int>(shape.counts.size()),
                                                      shape.mode, &bounds));
        if (paths)
            for (const gdi::Rect& r : l.pathRects)
                parts.push_back(gdi::Region::rectangle(
                    std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                    std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)));
        slot(l) = under.intersected(uniteAll(parts));
        ++regionsMade;
    }
    // A level with both regions made needs neither its parent nor its shapes any more.
    for (const std::shared_ptr<ClipLevel>& l : pending)
        if (l->clip && l->pathClip) {
            l->parent.reset();
            l->shapes.clear();
            l->pathShapes.clear();
            l->pathRects.clear();
            l->unmade = 0;
        }
    return *slot(*curClip);
}

// A line of a pixel is drawn on the pixel its coordinate rounds to, while Ghostscript paints its
// own pixels for it (see ghostscriptPixels), cut by the clip: a line on the edge of its clip, or
// inside a clip band thinner than a pixel, can round onto a pixel beyond the clip and vanish,
// though Ghostscript paints it; or be drawn twice where a formatter strokes one border in two
// halves clipped apart. Sides along x or y are moved onto Ghostscript's pixels:
// - a stroke thinner than a pixel, under a clip path, onto the one pixel Ghostscript paints for
//   it, whatever the clip keeps there (what the clip does not keep, Ghostscript does not paint);
// - the outline of a fill thinner than a pixel across (a band), onto the rows (columns)
//   Ghostscript fills for the band, every pixel with a part inside it: its first side onto the
//   first, its last onto the last, so that the outline is as thick as Ghostscript's fill;
// - any other (a stroke of one pixel's pen, a fill's outline, a thin stroke on the page alone),
//   only when its own row (column) has no pixel of the clip of paths along it: onto the nearest of
//   Ghostscript's pixels for it that has one.
//
//     band y 54.643 ... 54.87, filled: sides round to row 55, Ghostscript fills row 54: moved
//
//     clip  x ... 198.72                   line x 198.72, width 0.52: column 199, none inside
//     Ghostscript: column 198              moved to column 198
//
//     border halves clipped to x 224.75 ... 225 and 225 ... 225.25, each stroked 0.5 wide at 225:
//     Ghostscript paints column 225 of the right half and nothing of the left: one column
//
// A fill closes every subpath, written with `h` or not: the side from an open subpath's last
// point back to its first is one of its sides like the others. A stroke has only the sides it
// draws.
//
//     100.9 78 m 100.9 174 l 101.064 174 l 101.064 78 l f      (no h; both x round to 101)
//     sides moved onto columns 100 and 101; the ring's last point is a corner of its own, not
//     the first again: tied to the first it would narrow the band to a wedge
//
// Only subpaths without curves, whose converted points are their own points; `width` is the
// stroke's width in pixels (a pen of one pixel: below 1.5), none for a fill.
void XOutputDev::snapToClip(const ::GfxPath* path, const double* ctm, std::optional<double> width)
{
    if (!path || !ctm || (width && !(*width >= 0 && std::isfinite(*width))))
        return;
    const int subpaths = path->getNumSubpaths();
    if (subpaths != static_cast<int>(pathRings.size()))
        return;
    const bool thinUnderClip = width && *width < 1 && curClip && curClip->clipped;
    const gdi::Region* clip = nullptr;
    for (int i = 0; i < subpaths; ++i) {
        const ::GfxSubpath* sub = path->getSubpath(i);
        const PathGroup& ring = pathRings[static_cast<std::size_t>(i)];
        const int count = sub->getNumPoints();
        if (count < 2 || ring.length < count)
            continue;
        bool curved = false;
        for (int k = 0; k < count && !curved; ++k)
            curved = sub->getCurve(k);
        if (curved)
            continue;
        gdi::Point* pts = pathPoints.data() + ring.start;
        // The subpath's own last point is its first (`h`, `re`, or written so): its closing side
        // is among its sides already.
        const bool ownClosed = closesOnItself(sub);
        // A closed ring's last point is its first: the subpath's own closing point, or the one
        // the conversion put after a fill's open subpath. A side moved at either end moves both.
        const gdi::Point firstBefore = pts[0];
        gdi::Point& last = pts[ring.length - 1];
        const bool closed = ring.length > 2 && (ownClosed || ring.length > count);
        // A fill's open subpath has one side more: from its last point to that closing point.
        const int sides = std::min(count - 1 + (!width && !ownClosed ? 1 : 0), ring.length - 1);
        // A fill's band: Ghostscript's rows (columns) for it, first and last, on either axis.
        std::optional<std::pair<int, int>> bandRows, bandColumns;
        if (!width) {
            SubpathBox box;
            if (subpathBox(sub, ctm, box) && box.hasArea()) {
                // A band with a part on the page keeps its pixels there. (One wholly beyond the
                // page box is not painted at all.) One on the page box with no pixel of the
                // picture, beyond the rows of Ghostscript's raster (laid a fraction from ours) or
                // past our last row or column, has none: its sides go onto the pixel just beyond
                // that edge, so that nothing of it is painted (kept within the page, they would
                // be moved onto its first or last row).
                //
                //     page 252.5 high, Ghostscript's rows 0.5 lower: band y 0.1 ... 0.4 lies
                //     above its first row; sides moved onto row -1, where kept within the page
                //     they went onto row 0 and painted it
                auto rows = [](double lo, double hi, int size) {
                    const auto [first, end] = partPixels(lo, hi, size);
                    if (first < end)
                        return std::pair{first, end - 1};
                    const int beyond = first > 0 ? size : -1;
                    return std::pair{beyond, beyond};
                };
                if (box.bottom - box.top < 1)
                    bandRows = rows(box.top + ghostscriptShiftY, box.bottom + ghostscriptShiftY,
                                    pageHeightPx);
                if (box.right - box.left < 1)
                    bandColumns = rows(box.left, box.right, pageWidthPx);
            }
        }
        for (int k = 0; k < sides; ++k) {
            const auto [ax, ay] = devicePoint(sub, k, ctm);
            const auto [bx, by] = devicePoint(sub, k + 1 < count ? k + 1 : 0, ctm);
            const bool along = ay == by && ax != bx, down = ax == bx && ay != by;
            if (!along && !down)
                continue;
            gdi::Point& p = pts[k];
            gdi::Point& q = pts[k + 1];
            const double v = along ? ay : ax;
            const int at = along ? p.y : p.x;
            if ((along ? q.y : q.x) != at || !std::isfinite(v))
                continue;
            auto moveTo = [&](int c) {
                if (along)
                    p.y = q.y = c;
                else
                    p.x = q.x = c;
            };
            const std::optional<std::pair<int, int>>& band = along ? bandRows : bandColumns;
            if (band) {
                // The row the side lies in, kept within the band's: its last side on a pixel's
                // side goes onto the row above, the band's last.
                const double g = ghostscriptGrid(along ? v + ghostscriptShiftY : v);
                const int c =
                    std::clamp(static_cast<int>(std::floor(g)), band->first, band->second);
                if (c >= at - 1 && c <= at + 1)
                    moveTo(c);
                continue;
            }
            // Ghostscript's pixels lie within one of the line's own, unless the point was clamped
            // (far beyond the page): the line then stays where it was clamped.
            const auto [first, last] = ghostscriptPixels(along ? v + ghostscriptShiftY : v, width);
            if (first < at - 1 || last > at + 1)
                continue;
            if (thinUnderClip) {
                moveTo(first);
                continue;
            }
            // The side's own row (or column) of pixels at `c`.
            auto side = [&](int c) {
                return along ? gdi::Rect{std::min(p.x, q.x), c, std::max(p.x, q.x) + 1, c + 1}
                             : gdi::Rect{c, std::min(p.y, q.y), c + 1, std::max(p.y, q.y) + 1};
            };
            if (!clip)
                clip = &pathClipRegion();
            if (clip->intersects(side(at)))
                continue;
            // Ghostscript's pixel beside `at`, the one below first.
            for (int c : {at - 1, at + 1})
                if (c >= first && c <= last && clip->intersects(side(c))) {
                    moveTo(c);
                    break;
                }
        }
        if (closed) {
            gdi::Point& first = pts[0];
            first.x = last.x = first.x != firstBefore.x ? first.x : last.x;
            first.y = last.y = first.y != firstBefore.y ? first.y : last.y;
        }
    }
}

// The union of regions. They are united pairwise, so that many regions cost about their total
// size times the number of halvings instead of one growing union per region.
gdi::Region XOutputDev::uniteAll(std::vector<gdi::Region>& regions)
{
    if (regions.empty())
        return gdi::Region();
    while (regions.size() > 1) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < regions.size(); k += 2)
            regions[kept++] =
                k + 1 < regions.size() ? regions[k].united(regions[k + 1]) : std::move(regions[k]);
        regions.resize(kept);
    }
    return std::move(regions.front());
}

//------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------

void XOutputDev::drawChar(GfxState* state,
                          double x,
                          double y,
                          double dx,
                          double dy,
                          double originX,
                          double originY,
                          CharCode,
                          const Unicode16* u,
                          int uLen)
{
    tk_log(1, "XOutputDev::drawChar");
    if (!state)
        return;
    if ((state->getRender() & 3) == 3)
        return;
    double x1, y1, dx1, dy1;
    state->transform(x - originX, y - originY, &x1, &y1);
    state->transformDelta(dx, dy, &dx1, &dy1);
    (void)dy1;
    // The conversions truncate toward zero.
    auto trunc = [](double v) {
        if (!(v == v))
            return 0;
        return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit));
    };
    drawTextRun(state, clipRegion(), trunc(x1), trunc(y1), trunc(dx1), u, uLen);
}

namespace {

// Cuts `name` at the first of `marks` that occurs in it; true when one did.
bool cutAtFirst(std::string& name, std::initializer_list<const char*> marks)
{
    for (const char* mark : marks) {
        const std::size_t pos = name.find(mark);
        if (pos != std::string::npos) {
            name.resize(pos);
            return true;
        }
    }
    return false;
}

// atan2 that answers 0 when both arguments are (almost) zero.
double angleOf(double y, double x)
{
    if (std::fabs(y) < kMatrixEpsilon && std::fabs(x) < kMatrixEpsilon)
        return 0;
    return std::atan2(y, x);
}

} // namespace

// The face of a PDF font name, cleaned for the page bitmap: style suffixes become flags, the
// subset prefix goes, two Chinese faces get their Windows names.
//   "ABCDEF+Arial,BoldItalic" -> "Arial", bold, italic
void XOutputDev::cleanFaceName(std::string& face, bool& bold, bool& italic)
{
    if (cutAtFirst(face, {",Italic", "-Italic", "Italic"}))
        italic = true;
    if (cutAtFirst(face, {",Bold", "-Bold", "Bold", "-Black"}))
        bold = true;
    const std::size_t plus = face.find('+');
    if (plus != std::string::npos)
        face.erase(0, plus + 1);
    if (face.find("STHeiti") != std::string::npos)
        face = "SimHei";
    if (face.find("STSong") != std::string::npos)
        face = "SimSun";
}

int XOutputDev::drawTextRun(GfxState* state,
                            const gdi::Region& clipRgn,
                            int x,
                            int y,
                            int width,
                            const Unicode16* u,
                            int uLen)
{
    if (!state)
        return -1;
    const gdi::COLORREF color = fillColorRef(state);
    const gdi::COLORREF strokeColor = strokeColorRef(state);
    const int render = state->getRender();
    if ((render & 3) == 3)
        return 0;

    std::string face = "Courier";
    bool bold = false, italic = false, vertical = false;
    if (const GfxFont* font = state->getFont().get()) {
        if (font->getName() && !font->getName()->empty())
            face = *font->getName();
        bold = font->isBold();
        italic = font->isItalic();
        vertical = font->getWMode() == 1;
        g_page_bitmap.m_charSet = static_cast<std::uint8_t>(font->getWinCharSet());
        cleanFaceName(face, bold, italic);
    }
    if (!vertical)
        vertical = markedContentStack.verticalText();

    double m11, m12, m21, m22;
    state->getFontTransMat(&m11, &m12, &m21, &m22);
    double angle = 0;
    if (!(std::fabs(m11) < kMatrixEpsilon && std::fabs(m12) < kMatrixEpsilon))
        angle = std::atan2(-m12, m11) * kDegreesPerRadian;
    double size = 1;
    if (!(std::fabs(1000 * m21) < kMatrixEpsilon && std::fabs(1000 * m22) < kMatrixEpsilon))
        size = std::hypot(1000 * m21, 1000 * m22);
    if (!(size >= 1))
        size = 1;
    const int height = static_cast<int>(std::min(size * 0.001, kCoordLimit));

    // Skewed text is drawn italic.
    if (angle == 0 && !(std::fabs(m12) < kSkewEpsilon && std::fabs(m21) < kSkewEpsilon)) {
        double a = angleOf(m12, m11);
        const double b = angleOf(m22, m21);
        if (std::isfinite(a) && std::isfinite(b)) {
            while (a < b)
                a += 6.28318530718;
            if (std::fabs((a - b) - 1.5707963268) >= 0.000001)
                italic = true;
        }
    }

    ClipScope scope(clipRgn);
    g_page_bitmap.DrawText(x, y, reinterpret_cast<const char16_t*>(u), uLen, face.c_str(), width,
                           height, bold, italic, color, strokeColor, render, angle, vertical);
    return 0;
}

} // namespace pdfr
