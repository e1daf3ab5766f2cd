// The rules of render-thin-clip-bands.pdf, each stroked inside its own clip band thinner than a
// pixel as a formatter writes table borders, in clip paths of several subpaths, fills under bands
// half a point high, and frames stroked on their form's bounding box: the cases both products'
// page pictures are compared on with Ghostscript's rendering of the same page, line of pixels by
// line of pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "testsupport/reference_rows.h"

namespace testsupport {

struct thin_clip_band_case
{
    const char* name;
    int page;        // of render-thin-clip-bands.pdf
    probe_line line; // down a column across horizontal rules, or along a row across vertical ones
    double at;       // the probe's column or row, in points from the page's left or top
    int rules;       // rules Ghostscript draws across it
    int slack;       // pixels each rule's first and last pixel may lie from Ghostscript's
};

inline constexpr thin_clip_band_case kThinClipBandCases[] = {
    {"six-point rectangle around a held-back rule", 1, probe_line::column, 100, 8, 1},
    {"six points in the other order", 2, probe_line::column, 100, 8, 1},
    {"horizontal borders in trapezoids with a mitred end", 3, probe_line::column, 100, 8, 1},
    {"vertical borders in bands a quarter point wide", 4, probe_line::row, 48, 8, 1},
    {"vertical borders in trapezoids with mitred ends", 5, probe_line::row, 48, 8, 1},
    {"a rule of two subpaths, never held back", 6, probe_line::column, 100, 8, 1},
    {"a band, then a square beside it, in one clip path", 8, probe_line::column, 100, 8, 1},
    {"a square, then a band beside it, in one clip path", 9, probe_line::column, 100, 8, 1},
    {"two bands in one clip path", 10, probe_line::column, 100, 16, 1},
    {"three vertical bands in one clip path", 11, probe_line::row, 48, 24, 1},
    {"fills under bands half a point high paint Ghostscript's rows", 12, probe_line::column, 100, 8,
     0},
    {"a band just above the page paints nothing on it", 13, probe_line::column, 100, 1, 1},
    // Frames at scale s and offset (x, y) of the fixture: down their middle column x + 144 s,
    // along their middle row 252 - (y + 144 s) points from the top.
    {"frame at 0.69 on its box: top and bottom", 14, probe_line::column, 119.66, 2, 1},
    {"frame at 0.69 on its box: left and right", 14, probe_line::row, 131.94, 2, 1},
    {"frame at 0.5 on its box: top and bottom", 15, probe_line::column, 102.15, 2, 1},
    {"frame at 0.5 on its box: left and right", 15, probe_line::row, 119.55, 2, 1},
    {"frame at 0.43 on its box: top and bottom", 16, probe_line::column, 112.52, 2, 1},
    {"frame at 0.43 on its box: left and right", 16, probe_line::row, 119.88, 2, 1},
    {"frame at 0.77 on its box: top and bottom", 17, probe_line::column, 120.98, 2, 1},
    {"frame at 0.77 on its box: left and right", 17, probe_line::row, 125.22, 2, 1},
};

// The pages of render-clip-rule.pdf: clip paths filled over the whole page (the clip's own pixels:
// Ghostscript keeps every pixel with a part inside a rectangle, wherever its edges lie), strokes
// under clips, and bands filled on the page alone, along a row (vertical edges) or down a column
// (horizontal ones).
inline constexpr thin_clip_band_case kClipRuleCases[] = {
    // Polygons keep the pixels whose centres they cover: Ghostscript's any part makes their
    // edges a pixel wider at 100 dpi.
    {"two columns joined along their bottom edge in one subpath", 1, probe_line::row, 100, 2, 1},
    {"a path running back over its own edge", 2, probe_line::row, 100, 1, 1},
    {"a clip of 64 rectangles 1.8 points wide", 3, probe_line::row, 100, 64, 0},
    {"a clip of 65 rectangles, judged as the 64", 4, probe_line::row, 100, 65, 0},
    {"a clip of 1,000 rectangles", 5, probe_line::row, 127, 50, 0},
    {"vertical cell borders in halves clipped apart, stroked on their common edge", 6,
     probe_line::row, 126, 10, 0},
    {"horizontal cell borders in halves clipped apart", 7, probe_line::column, 120, 10, 0},
    {"clip rectangles whose left and right edges lie at tenths", 8, probe_line::row, 126, 10, 0},
    {"clip rectangles whose top and bottom edges lie at tenths", 9, probe_line::column, 120, 10, 0},
    {"frames stroked on their clip box: left and right sides", 10, probe_line::row, 197, 10, 0},
    {"frames stroked on their clip box: top and bottom sides", 11, probe_line::column, 55, 9, 0},
    // Pages whose height is not a whole number of pixels: Ghostscript's rows lie a fraction
    // below ours.
    {"thin lines on a page 252.5 points high", 12, probe_line::column, 120, 10, 0},
    {"bands filled and stroked on a page 252.5 points high", 13, probe_line::column, 120, 10, 0},
    {"thin lines on a page as high as A4", 14, probe_line::column, 120, 10, 0},
    {"bands filled and stroked on a page as high as A4", 15, probe_line::column, 120, 10, 0},
    {"thin lines across a page turned a quarter, 252.5 points high as shown", 16,
     probe_line::column, 120, 10, 0},
    {"clip rectangles with points on their sides, edges at tenths", 17, probe_line::row, 126, 10,
     0},
    {"thin lines on a page 842.04 points high (a row fewer at 100 dpi in Ghostscript)", 18,
     probe_line::column, 120, 10, 0},
    {"table borders filled and stroked with a pen of width 0, at their first column", 19,
     probe_line::column, 104.3, 10, 0},
    // Bands 0.164 point across whose sides round onto one pixel side, left open and closed with
    // h, painted with f, f*, B and B*: a fill closes each, so an open one is as wide as the
    // closed one along its whole length (10 points from where they start), at each quarter turn.
    {"bands along y, open and closed, f f* B B*", 20, probe_line::row, 222, 8, 0},
    {"bands along x, open and closed, f f* B B*", 20, probe_line::column, 160, 8, 0},
    {"bands along y, open and closed, on a page turned a quarter", 21, probe_line::column, 30, 8,
     0},
    {"bands along x, open and closed, on a page turned a quarter", 21, probe_line::row, 160, 8, 0},
    {"bands along y, open and closed, on a page turned a half", 22, probe_line::row, 30, 8, 0},
    {"bands along x, open and closed, on a page turned a half", 22, probe_line::column, 92, 8, 0},
    {"bands along y, open and closed, on a page turned three quarters", 23, probe_line::column, 222,
     8, 0},
    {"bands along x, open and closed, on a page turned three quarters", 23, probe_line::row, 92, 8,
     0},
    // MediaBoxes away from the origin: Ghostscript takes their height as the difference of the
    // corners as floats, a row more (842.04 points from y 245.189, at 100 dpi) or fewer (252.5
    // points from y 100.3, at 72 dpi) than the height as a double gives.
    {"thin lines and bands, MediaBox y 245.189 ... 1087.229", 24, probe_line::column, 120, 10, 0},
    {"thin lines and bands, MediaBox x 245.189 ... 1087.229 turned a quarter", 25,
     probe_line::column, 120, 10, 0},
    {"thin lines and bands, MediaBox y 245.189 ... 1087.229 turned a half", 26, probe_line::column,
     120, 10, 0},
    {"thin lines and bands, MediaBox x 245.189 ... 1087.229 turned three quarters", 27,
     probe_line::column, 120, 10, 0},
    {"thin lines and bands, MediaBox y 100.3 ... 352.8", 28, probe_line::column, 120, 10, 0},
    {"thin lines and bands, MediaBox x 100.3 ... 352.8 turned a quarter", 29, probe_line::column,
     120, 10, 0},
    {"thin lines and bands, MediaBox y 100.3 ... 352.8 turned a half", 30, probe_line::column, 120,
     10, 0},
    {"thin lines and bands, MediaBox x 100.3 ... 352.8 turned three quarters", 31,
     probe_line::column, 120, 10, 0},
    // Bands wholly beyond an edge paint nothing on the page, whichever edge is shown first; one
    // band on the page crosses each probe.
    {"bands beyond the left and right edges", 32, probe_line::row, 126, 1, 0},
    {"bands beyond the top and bottom edges", 32, probe_line::column, 120, 1, 0},
    {"bands beyond the bottom and top edges, turned a quarter", 33, probe_line::row, 126, 1, 0},
    {"bands beyond the left and right edges, turned a quarter", 33, probe_line::column, 120, 1, 0},
    {"bands beyond the right and left edges, turned a half", 34, probe_line::row, 126, 1, 0},
    {"bands beyond the bottom and top edges, turned a half", 34, probe_line::column, 120, 1, 0},
    {"bands beyond the top and bottom edges, turned three quarters", 35, probe_line::row, 126, 1,
     0},
    {"bands beyond the right and left edges, turned three quarters", 35, probe_line::column, 120, 1,
     0},
    {"bands beyond a CropBox's left and right edges paint nothing", 36, probe_line::row, 126, 0, 0},
    {"bands beyond a CropBox's top and bottom edges paint nothing", 36, probe_line::column, 120, 0,
     0},
    {"bands beyond a CropBox's right and left edges, turned a half", 37, probe_line::row, 126, 0,
     0},
    {"bands beyond a CropBox's bottom and top edges, turned a half", 37, probe_line::column, 120, 0,
     0},
    // Fills and strokes 0.2 to 4 points wide wholly beyond an edge, on boxes whose edges fall
    // inside a pixel: nothing of them is painted, wherever the edge lies in its pixel and whether
    // or not the picture has a row or column more than Ghostscript's raster. Each probe crosses a
    // fill beyond one edge and a stroke beyond the opposite one, and the page's two bands across
    // it. (Where the pixel the edge lies in has its centre on the page, Ghostscript paints any
    // part of it: those probes are left out.)
    {"fill 2.5 wide and stroke 0.3 wide beyond the left and right edges, 300.5 x 252.5", 38,
     probe_line::row, 63.12, 2, 1},
    {"stroke 0.3 wide and fill 2.5 wide beyond the left and right edges, 300.5 x 252.5", 38,
     probe_line::row, 189.38, 2, 1},
    {"fill and stroke beyond the top and bottom edges, 300.5 x 252.5", 38, probe_line::column,
     75.12, 2, 1},
    {"stroke and fill beyond the top and bottom edges, 300.5 x 252.5", 38, probe_line::column,
     225.38, 2, 1},
    {"fill 1.2 wide 0.03 beyond and stroke 4 wide 0.05 beyond, turned a quarter", 39,
     probe_line::column, 189.38, 2, 1},
    {"fill 0.35 wide and stroke 1 wide beyond the edges, turned a half", 40, probe_line::column,
     75.12, 2, 1},
    {"fill 3 wide and stroke 0.2 wide beyond the edges, turned three quarters", 41,
     probe_line::column, 63.12, 2, 1},
    {"stroke 0.2 wide and fill 3 wide beyond the edges, turned three quarters", 41,
     probe_line::column, 189.38, 2, 1},
    {"fill and stroke beyond the top and bottom edges, MediaBox 79 160.77 400 413.27", 42,
     probe_line::column, 80.25, 2, 1},
    {"fill and stroke beyond the edges, MediaBox 79 160.77 400 413.27 turned a quarter", 43,
     probe_line::row, 80.25, 2, 1},
    {"stroke and fill beyond the edges, MediaBox 79 160.77 400 413.27 turned a quarter", 43,
     probe_line::column, 189.38, 2, 1},
    {"fill and stroke beyond the edges, MediaBox 79 160.77 400 413.27 turned a half", 44,
     probe_line::column, 80.25, 2, 1},
    {"fill and stroke beyond the edges, MediaBox 79 160.77 400 413.27 turned three quarters", 45,
     probe_line::row, 80.25, 2, 1},
    {"fill and stroke beyond the top and bottom edges, the same turned three quarters", 45,
     probe_line::column, 63.12, 2, 1},
    {"stroke and fill beyond the top and bottom edges, the same turned three quarters", 45,
     probe_line::column, 189.38, 2, 1},
    {"fill and stroke beyond the top and bottom edges, 153 x 842.04", 46, probe_line::column, 38.25,
     2, 1},
    {"fill and stroke beyond the top and bottom edges, 300.5 x 200.5", 47, probe_line::column,
     75.12, 2, 1},
    {"stroke and fill beyond the top and bottom edges, 300.5 x 200.5", 47, probe_line::column,
     225.38, 2, 1},
    {"fill and stroke beyond a CropBox's left and right edges at fractions", 48, probe_line::row,
     62.94, 0, 0},
    {"stroke and fill beyond a CropBox's left and right edges at fractions", 48, probe_line::row,
     188.81, 0, 0},
    {"stroke and fill beyond a CropBox's top and bottom edges at fractions", 48, probe_line::column,
     189.38, 0, 0},
    {"stroke and fill beyond a CropBox's edges at fractions, turned a quarter", 49, probe_line::row,
     189.38, 0, 0},
    {"fill and stroke beyond a CropBox's edges at fractions, turned a quarter", 49,
     probe_line::column, 62.94, 0, 0},
};

// The probe's pixel at `dpi` dots per inch.
inline int probe_pixel(const thin_clip_band_case& c, int dpi)
{
    return static_cast<int>(c.at * dpi / 72);
}

// Every rule of the reference has one of ours within a pixel of it, in the same order, and ours
// has no other.
inline ::testing::AssertionResult rules_within_a_pixel(const std::vector<int>& got,
                                                       const std::vector<int>& want)
{
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = std::abs(got[i] - want[i]) <= 1;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rules at " << ::testing::PrintToString(got)
                                         << ", Ghostscript's at " << ::testing::PrintToString(want);
}

// Every rule of the reference has one of ours whose first and last pixels lie within `slack`
// pixels of its own, in the same order, and ours has no other.
inline ::testing::AssertionResult
rules_match(const std::vector<dark_span>& got, const std::vector<dark_span>& want, int slack)
{
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = std::abs(got[i].start - want[i].start) <= slack &&
               std::abs((got[i].start + got[i].length) - (want[i].start + want[i].length)) <= slack;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rules (first pixel+pixels) " << ::testing::PrintToString(got) << ", Ghostscript's "
           << ::testing::PrintToString(want);
}

// Each case's line of our picture of its page (`ours(case)`, the dark spans along it) against the
// same line of Ghostscript's picture of `pdf` at `dpi`; skips when Ghostscript is missing.
template <class Ours>
void expect_rules_where_ghostscript_draws_them(const std::string& pdf,
                                               int dpi,
                                               std::span<const thin_clip_band_case> cases,
                                               Ours ours)
{
    for (const thin_clip_band_case& t : cases) {
        const auto want = reference_dark_spans(pdf, dpi, probe_pixel(t, dpi), t.page, t.line);
        if (!want)
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        ASSERT_EQ(want->size(), std::size_t(t.rules)) << t.name;
        EXPECT_TRUE(rules_match(ours(t), *want, t.slack)) << t.name << " at " << dpi << " dpi";
    }
}

} // namespace testsupport
