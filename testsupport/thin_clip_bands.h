// The rules of render-thin-clip-bands.pdf, each stroked inside its own clip band thinner than a
// pixel as a formatter writes table borders: the cases both products' page pictures are compared
// on with Ghostscript's rendering of the same page, line of pixels by line of pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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
};

inline constexpr thin_clip_band_case kThinClipBandCases[] = {
    {"six-point rectangle around a held-back rule", 1, probe_line::column, 100, 8},
    {"six points in the other order", 2, probe_line::column, 100, 8},
    {"horizontal borders in trapezoids with a mitred end", 3, probe_line::column, 100, 8},
    {"vertical borders in bands a quarter point wide", 4, probe_line::row, 48, 8},
    {"vertical borders in trapezoids with mitred ends", 5, probe_line::row, 48, 8},
    {"a rule of two subpaths, never held back", 6, probe_line::column, 100, 8},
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

} // namespace testsupport
