// The fixtures of strokes and fills under clips that Qt's raster engine cannot set up in one
// piece: a star clip of 590,000 rectangles over a tall page, random strokes (wide pens, dashes,
// coordinates a billion points away) under squares, stars and polygons on pages up to 2000 x
// 14400 points, and fills of millions of pieces under clips. What Kestrine and Lumbrel must
// convert under limits on their address space.
#pragma once

#include <cstddef>

namespace testsupport {

// Limits on the agents' address space, in bytes.
inline constexpr unsigned long long kTwoGigabytes = 2000000ull * 1024;
inline constexpr unsigned long long kOneGigabyte = 1048576ull * 1024;

struct stroke_clip_fixture
{
    const char* file;
    std::size_t pages;
    unsigned long long limit; // on the address space, in bytes; 0: none
    const char* shown;        // the limit as the trace names it
};

// Strokes: with and without a 2 GB limit. Fills whose regions run to millions of rectangles
// (render_fill_clips.py: an even-odd fill and stroke of 1,400 subpaths under a grid clip over a
// tall page with an offset box, and pages of random fills under random clips from a fixed seed),
// where the fill's region in one piece and Qt's intersection of it with the clip wrote through a
// null pointer: under a 1 GB limit. The one-page files show "Before" and "After", the others
// "Page N" on each page.
inline constexpr stroke_clip_fixture kStrokeClipFixtures[] = {
    {"render-star-clip-tall-page.pdf", 1, 0, ""},
    {"render-star-clip-tall-page.pdf", 1, kTwoGigabytes, " under 2 GB"},
    {"render-strokes-under-clips.pdf", 8, kTwoGigabytes, " under 2 GB"},
    {"render-eofill-tall-page.pdf", 1, kOneGigabyte, " under 1 GB"},
    {"render-fills-under-clips.pdf", 6, kOneGigabyte, " under 1 GB"},
};

} // namespace testsupport
