// XOutputDev: the vector part of the page renderer. Paths become device-pixel polygons that are
// stroked and filled into the page bitmap g_page_bitmap under a clip region that follows the
// PDF clip operators and the q/Q nesting. Single characters can be drawn as text (the HTML
// product draws the characters that advance vertically). Flat one-piece paths go to the
// underline detector instead of being drawn, so that a line under text can become an underline.
//
// It is the base of PBMOutputDev, which supplies the page size and the bitmap; it is never used
// on its own.
//
// "Convert graphics" off: stroke and fill draw nothing, clip operators leave the clip at the
// page, and flat paths are still shown to the underline detector (which then never paints them).
//
// Every coordinate here is a device pixel of the page as displayed, y growing downwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PDFR/OutputDev.h"
#include "platform/gdi/gdi.h"

class GfxPath;    // Poppler's path, the state's current path
class GfxSubpath; // one of its subpaths

namespace pdfr {

class XOutputDev : public OutputDev
{
public:
    XOutputDev();
    ~XOutputDev() override;

    //----- capabilities
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }

    //----- page
    // Empties the clip stack, flatness 0, clip := the page rectangle.
    void startPage(int pageNum, GfxState* state) override;

    //----- save/restore: the clip region follows q/Q
    // Pushes the clip and continues with a copy of it.
    void saveState(GfxState* state) override;
    // Pops the newest saved clip; nothing at all when nothing is saved.
    void restoreState(GfxState* state) override;

    //----- state updates: only the flatness is kept; everything else is read when drawing
    void updateAll(GfxState* state) override;
    void updateFlatness(GfxState* state) override;

    //----- path painting and clipping
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;

    //----- text
    void drawChar(GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double originX,
                  double originY,
                  CharCode code,
                  const Unicode16* u,
                  int uLen) override;

    // Page size in device pixels: set by PBMOutputDev before startPage. The bounds of point
    // clamping and of the page clip.
    int pageWidthPx = 0;
    int pageHeightPx = 0;

    // A box in device pixels, unrounded, y growing downwards.
    struct DeviceBox
    {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    // Whether a stroke (its outline with its width, caps, joins and dashes) or a fill of the
    // state's path lies wholly beyond the page box: strictly past one of its edges, not touching
    // it. Such a path paints nothing, whatever the page's pixels: the box's edges may fall inside
    // a pixel, and the picture may have a row or column more than the box.
    bool beyondPage(GfxState* state, bool stroked) const;

    //----- the pieces of path conversion, public for the renderer's own checks

    // A curve is split into at most this many straight pieces.
    static constexpr int kMaxCurveSplits = 64;
    // Point groups of one conversion; the buffers live in the device and are reused.
    struct PathGroup
    {
        int start = 0;     // index of the group's first point in points()
        int length = 0;    // points of the group
        int firstRing = 0; // its first subpath in rings()
        int ringCount = 1; // and the number of its subpaths
    };
    // Converts `path` through `ctm` into device points (see XOutputDev.cc for the rules).
    // Without `fillHack` every subpath is a group; with it the subpaths are closed and joined
    // into compound polygons, so that holes survive. Returns the number of groups.
    int convertPath(const ::GfxPath* path, const double* ctm, bool fillHack);
    const std::vector<gdi::Point>& points() const { return pathPoints; }
    const std::vector<PathGroup>& groups() const { return pathGroups; }
    // The subpaths of the conversion (start and length; with fillHack closed, without the
    // reserved point): a group's area is that of its subpaths filled together.
    const std::vector<PathGroup>& rings() const { return pathRings; }
    int pointCount() const { return pointsUsed; }

    // round(v) = (int)(v + 0.5), the conversion truncating toward zero; v is first kept within
    // the range of int (NaN counts as 0), so a hostile matrix never overflows.
    static int roundCoord(double v);
    // A colour component (0.0 ... 1.0) as a byte of paths, text and masks: (int)(c × 65535) >> 8.
    static int colorByte(double c);
    // A colour component as a byte of picture pixels: (int)(c × 65535 + 0.5) >> 8.
    static int pictureByte(double c);
    // Pen width of a stroke: round(transformed width), at least 1.
    static int penWidth(double transformedWidth);

    // The face of a PDF font name as the page bitmap gets it: the first of ",Italic", "-Italic",
    // "Italic" cuts the name and sets italic; then the first of ",Bold", "-Bold", "Bold",
    // "-Black" cuts it and sets bold; a subset prefix ("ABCDEF+") goes; a name containing
    // "STHeiti" becomes "SimHei", then one containing "STSong" "SimSun".
    static void cleanFaceName(std::string& face, bool& bold, bool& italic);

    // The clip region in force, in device pixels: the clip of text and pictures. Made when first
    // asked for (see ClipLevel).
    const gdi::Region& clipRegion() const;
    // The clip region of strokes and fills, held-back flat paths among them: for each subpath
    // lying apart from the path's others that is an axis-aligned rectangle or thinner than a
    // pixel, every pixel that a fill of the whole page under it paints in Ghostscript (any part of
    // the pixel inside its box, on Ghostscript's grid of 1/256 pixel); other shapes, and subpaths
    // overlapping one another, keep the pixels whose centres they cover, as the clip does.
    const gdi::Region& pathClipRegion() const;
    // Clip paths made into regions since the page started (tests and benchmarks look at it: a
    // clip nobody paints under is never made).
    int clipRegionsMade() const { return regionsMade; }
    int flatness() const { return curveFlatness; }
    int savedClips() const { return static_cast<int>(clipStack.size()); }

    // One clip path in force over the clip it narrows. Its regions are made from the converted
    // path when a drawing call first needs them, only over the pixels its parent's region keeps,
    // and kept for the clips made over it; a clip nothing is painted under costs its points.
    struct ClipShape
    {
        std::vector<gdi::Point> points; // polygons side by side
        std::vector<int> counts;        // points of each polygon
        int mode = 0;                   // gdi::kAlternate or gdi::kWinding
    };
    struct ClipLevel
    {
        std::shared_ptr<ClipLevel> parent; // none: the page, or both regions are made
        std::vector<ClipShape> shapes;     // the clip: the union of these
        std::vector<ClipShape> pathShapes; // the clip of paths: the union of these
        std::vector<gdi::Rect> pathRects;  // and of these
        std::optional<gdi::Region> clip, pathClip;
        int unmade = 0;       // levels from this one down whose regions are not both made
        bool clipped = false; // a clip path's level; the page's own is not
    };
    // A clip path over this many unmade ones is made at once, so that the chain of levels a
    // region is made from (and their points) stays short whatever the page nests.
    static constexpr int kMaxUnmadeClips = 32;

protected:
    // The emulated X drawing calls: each installs `clipRgn` as the page bitmap's clip region for
    // the call. Lines between consecutive points (0-1, 1-2, ..., n-2 to n-1) of each of `lines`
    // polylines, polyline i the next counts[i] points, all drawn under one clip set.
    int XDrawLines(GfxState* state,
                   const gdi::Region& clipRgn,
                   gdi::COLORREF color,
                   const gdi::Point* pts,
                   const int* counts,
                   int lines,
                   int width,
                   int style);
    // The area of one group: its subpaths filled together with the rule (0 even-odd, 1
    // nonzero), the same pixels as its joined polygon, in time that grows with the subpaths'
    // own edges. -1 without a state.
    int fillGroup(GfxState* state,
                  const gdi::Region& clipRgn,
                  gdi::COLORREF color,
                  const PathGroup& group,
                  int rule);
    // Copies a group's subpaths side by side into ringPoints and ringCounts.
    void collectRings(const PathGroup& group);
    // rule 0 even-odd (GDI alternate), 1 nonzero winding (GDI winding). -1 without a state.
    int XFillPolygon(GfxState* state,
                     const gdi::Region& clipRgn,
                     gdi::COLORREF color,
                     const gdi::Point* pts,
                     int n,
                     int unused,
                     int rule);
    // One text run at (x, y) with the advance `width`, from the state's font and colours.
    // -1 without a state.
    int drawTextRun(GfxState* state,
                    const gdi::Region& clipRgn,
                    int x,
                    int y,
                    int width,
                    const Unicode16* u,
                    int uLen);

    // "Convert graphics" (on when no parameters exist).
    static bool graphicsOn();
    // The fill and stroke colours of the state as COLORREF (truncating bytes).
    static gdi::COLORREF fillColorRef(GfxState* state);
    static gdi::COLORREF strokeColorRef(GfxState* state);

    int curveFlatness = 0;
    // Where Ghostscript's raster lies below ours, in pixels (-0.5 ... 0.5): its rows are laid
    // from the page's bottom edge, ours from the top, so a page whose height is not a whole
    // number of pixels puts the page a fraction apart on them. Its pixel rules (ghostscriptGrid)
    // read device y coordinates moved by this.
    double ghostscriptShiftY = 0;
    // The box the picture shows (the MediaBox, or the CropBox when the page is drawn within it)
    // through the page's matrix, unrounded: set by startPage from its state (none without one).
    std::optional<DeviceBox> pageBounds;
    // The clip in force; saved clips, the newest last. Text and pictures are clipped by its
    // clipRegion(), strokes and fills by its pathClipRegion().
    std::shared_ptr<ClipLevel> curClip;
    std::vector<std::shared_ptr<ClipLevel>> clipStack;

private:
    void doFill(GfxState* state, bool evenOdd);
    bool flatForUnderlineDetector(int subpaths);
    void handToUnderlineDetector(
        gdi::COLORREF color, int fillMode, int width, int style, const gdi::Region& clip);
    void doClip(GfxState* state, bool evenOdd);
    void addPathClip(ClipLevel& level, const ::GfxPath* path, const double* ctm, int mode);
    void snapToClip(const ::GfxPath* path, const double* ctm, std::optional<double> width);
    const gdi::Region& madeRegion(bool paths) const;
    static gdi::Region uniteAll(std::vector<gdi::Region>& regions);
    // Appends a subpath's points; curves are flattened.
    void flattenSubpath(const ::GfxSubpath* subpath, const double* ctm);
    void flattenCurve(
        double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    void addPoint(int x, int y);

    // Reused by every conversion; they only ever grow.
    std::vector<gdi::Point> pathPoints;
    std::vector<PathGroup> pathGroups;
    std::vector<PathGroup> pathRings;
    // The subpaths of one group side by side, for the poly-polygon fill.
    std::vector<gdi::Point> ringPoints;
    std::vector<int> ringCounts;
    int pointsUsed = 0;
    mutable int regionsMade = 0;
};

} // namespace pdfr
