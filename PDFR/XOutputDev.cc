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

// Extent across of a clip group, device pixels: a group thinner than this along either axis keeps
// every pixel row (or column) it touches for strokes and fills; from this on it keeps the pixels
// its polygon covers.
constexpr double kThinClip = 1.0;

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

void XOutputDev::startPage(int, GfxState*)
{
    clipStack.clear();
    pathClipStack.clear();
    curveFlatness = 0;
    // The sizes are taken as 16-bit unsigned values, as the page rectangle always was.
    curClip = gdi::Region::rectangle(0, 0, static_cast<std::uint16_t>(pageWidthPx),
                                     static_cast<std::uint16_t>(pageHeightPx));
    pathClip = curClip;
}

void XOutputDev::saveState(GfxState*)
{
    clipStack.push_back(curClip);
    pathClipStack.push_back(pathClip);
}

void XOutputDev::restoreState(GfxState* state)
{
    if (clipStack.empty())
        return;
    if (state)
        curveFlatness = static_cast<int>(std::clamp(state->getFlatness(), 0.0, 100.0));
    curClip = std::move(clipStack.back());
    clipStack.pop_back();
    if (!pathClipStack.empty()) {
        pathClip = std::move(pathClipStack.back());
        pathClipStack.pop_back();
    }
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

// With fillHack, each subpath is closed (its first point appended again when the last differs)
// and followed by one reserved point. Then the subpaths are joined into compound polygons:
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
                if (pl.x != p0.x || pl.y != p0.y)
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
                           int n,
                           int,
                           int width,
                           int style)
{
    tk_log(1, "XDrawLines");
    ClipScope scope(clipRgn);
    for (int i = 0; i + 1 < n; ++i)
        g_page_bitmap.DrawLines(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, width, style,
                                color);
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

gdi::Region XOutputDev::groupRegion(const PathGroup& g, int mode)
{
    // The joined polygon has no area below three points, whatever its subpaths hold.
    if (g.ringCount <= 1 || g.length < 3)
        return gdi::Region::polygon(pathPoints.data() + g.start, g.length, mode);
    collectRings(g);
    return gdi::Region::poly_polygon(ringPoints.data(), ringCounts.data(),
                                     static_cast<int>(ringCounts.size()), mode);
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

    const int width = penWidth(state->transformWidth(state->getLineWidth()));
    const int style = state->getLineDashLength() > 0 ? gdi::kPenDash : gdi::kPenSolid;
    const gdi::COLORREF color = strokeColorRef(state);

    if (handToUnderlineDetector(n, color, 0, width, style))
        return;

    if (!graphicsOn()) {
        tk_log(1, "PDF drawing is OFF");
        return;
    }
    for (const PathGroup& g : pathGroups)
        XDrawLines(state, pathClip, color, pathPoints.data() + g.start, g.length, 0, width, style);
}

// A flat one-subpath path goes to the underline detector instead of being painted: with
// drawing on as a pending record (painted later unless it underlines text), with drawing off as
// nothing to paint. True when the detector took the path.
bool XOutputDev::handToUnderlineDetector(
    int subpaths, gdi::COLORREF color, int fillMode, int width, int style)
{
    if (subpaths != 1 || !pdf_uline_processor::exists() ||
        !pdf_uline_processor::instance().set_points(pointsUsed, pathPoints.data()))
        return false;
    tk_log(1, "GOT POSSIBLE UNDERLINE!");
    if (graphicsOn())
        pdf_uline_processor::instance().process_line(std::make_unique<uline_undo_info>(
            color, pathPoints.data(), pathGroups[0].length, fillMode, width, style, pathClip));
    else
        pdf_uline_processor::instance().process_line(nullptr);
    return true;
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

    if (handToUnderlineDetector(n, color, evenOdd ? gdi::kAlternate : gdi::kWinding, 1,
                                gdi::kPenSolid))
        return;

    if (!graphicsOn()) {
        tk_log(1, "PDF drawing is OFF");
        return;
    }
    // A single subpath is also outlined in its own colour, so that thin shapes stay visible.
    const bool outline = path->getNumSubpaths() == 1;
    for (const PathGroup& g : pathGroups) {
        const gdi::Point* pts = pathPoints.data() + g.start;
        fillGroup(state, pathClip, color, g, evenOdd ? 0 : 1);
        if (outline)
            XDrawLines(state, pathClip, color, pts, g.length, 0, 1, gdi::kPenSolid);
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

// The clip path's region is the union of its groups' polygon regions; the clip becomes its
// intersection with the clip in force.
//
// Strokes and fills are clipped by the same path with one difference: a group thinner than a
// pixel across (its band along x or y, whatever its points: extra points midway on a side,
// slanted mitre ends) keeps every pixel row or column it touches. A line lands on the pixel its
// coordinate rounds to (pixel k spans k - 0.5 ... k + 0.5 across a line), while a polygon region
// keeps the pixels whose centres it covers (pixel k spans k ... k + 1): a rule stroked inside
// its own clip band thinner than a pixel, as some generators write every table border, would
// lose its pixel to that half-pixel difference, or keep none at all.
//
//     clip band  y 11.5 ... 12.0       polygon region: rows 12 ... 11, none
//     rule       y 11.75, row 12       rows touched:   row 12 (11.5 ... 12.5)
//
// Groups of a pixel or more keep their polygon regions, so that clip edges on whole pixels stay
// where they are.
void XOutputDev::doClip(GfxState* state, bool evenOdd)
{
    if (!state || !graphicsOn())
        return;
    const ::GfxPath* path = state->getPath();
    const double* ctm = state->getCTM();
    const int n = convertPath(path, ctm, true);
    const int mode = evenOdd ? gdi::kAlternate : gdi::kWinding;
    std::vector<gdi::Region> regions, pathRegions;
    regions.reserve(static_cast<std::size_t>(std::max(n, 0)));
    pathRegions.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const PathGroup& g = pathGroups[static_cast<std::size_t>(i)];
        regions.push_back(groupRegion(g, mode));
        std::optional<gdi::Region> thin = thinGroupRegion(path, ctm, g);
        pathRegions.push_back(thin ? std::move(*thin) : regions.back());
    }
    curClip = curClip.intersected(uniteAll(regions));
    pathClip = pathClip.intersected(uniteAll(pathRegions));
}

// The region of a clip group thinner than kThinClip across, from the unrounded device box of
// its subpaths' points (control points too, which bound their curves): along the thin axis
// every pixel the box touches, edges included, pixel k spanning k - 0.5 up to k + 0.5 (the
// pixels a line inside the band can round to: one on the band's edge at k + 0.5 lands on
// k + 1); along the other the pixels between its rounded edges, as its polygon's. Coordinates are
// clamped to three page sizes around the page, as points are. Nothing for a group without area or
// of a pixel or more both ways.
std::optional<gdi::Region>
XOutputDev::thinGroupRegion(const ::GfxPath* path, const double* ctm, const PathGroup& g) const
{
    if (!path || !ctm)
        return std::nullopt;
    const int last = std::min(g.firstRing + g.ringCount, path->getNumSubpaths());
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (int r = std::max(g.firstRing, 0); r < last; ++r) {
        const ::GfxSubpath* sub = path->getSubpath(r);
        for (int k = 0; k < sub->getNumPoints(); ++k) {
            const double ux = sub->getX(k), uy = sub->getY(k);
            const double x = ux * ctm[0] + uy * ctm[2] + ctm[4];
            const double y = ux * ctm[1] + uy * ctm[3] + ctm[5];
            if (!std::isfinite(x) || !std::isfinite(y))
                return std::nullopt;
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, x) : x;
            top = any ? std::min(top, y) : y;
            bottom = any ? std::max(bottom, y) : y;
            any = true;
        }
    }
    const double width = right - left, height = bottom - top;
    if (!any || !(width > 0 && height > 0) || (width >= kThinClip && height >= kThinClip))
        return std::nullopt;
    // [from, to) of the pixels along one axis, the page being `size` pixels long that way.
    auto pixels = [](double lo, double hi, int size, bool thin) {
        const double s = size;
        lo = std::clamp(lo, -s, 2 * s);
        hi = std::clamp(hi, -s, 2 * s);
        if (!thin)
            return std::pair{roundCoord(lo), roundCoord(hi)};
        return std::pair{static_cast<int>(std::floor(lo + 0.5)),
                         static_cast<int>(std::floor(hi + 0.5)) + 1};
    };
    const auto [x0, x1] = pixels(left, right, pageWidthPx, width < kThinClip);
    const auto [y0, y1] = pixels(top, bottom, pageHeightPx, height < kThinClip);
    return gdi::Region::rectangle(x0, y0, x1, y1);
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
    drawTextRun(state, curClip, trunc(x1), trunc(y1), trunc(dx1), u, uLen);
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
