// render-beyond-page-random.pdf: random pages, each with a square in the middle and one fill or
// stroke wholly beyond an edge of the box the picture shows. Nothing of the shape may be painted:
// the page picture's only dark pixels are the square's.
#pragma once

#include <gtest/gtest.h>

namespace testsupport {

// The fixture's pages and the side of its square, in points (centred on the page).
inline constexpr int kBeyondPagePages = 36;
inline constexpr double kBeyondPageMark = 20;

// The square is dark in its middle, and no pixel of the picture (width × height at `dpi`) is
// dark more than two pixels outside it: the square's pixels lie within a pixel of its edges, and
// a decoded JPEG's ringing another pixel out.
template <class Dark>
::testing::AssertionResult only_the_middle_is_marked(int width, int height, int dpi, Dark dark)
{
    const double half = kBeyondPageMark / 2 * dpi / 72 + 2;
    const double cx = width / 2.0, cy = height / 2.0;
    if (!dark(width / 2, height / 2))
        return ::testing::AssertionFailure() << "no square in the middle";
    int marks = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool middle =
                x + 1 > cx - half && x < cx + half && y + 1 > cy - half && y < cy + half;
            if (!middle && dark(x, y) && marks++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (marks == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << marks << " dark pixels outside the middle, the first at (" << firstX << ", " << firstY
           << ") of " << width << " x " << height;
}

} // namespace testsupport
