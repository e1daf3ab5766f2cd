// The fixtures of strokes under clips that Qt's raster engine cannot set up in one piece: a star
// clip of 590,000 rectangles over a tall page, and random strokes (wide pens, dashes,
// coordinates a billion points away) under squares, stars and polygons on pages up to 2000 x
// 14400 points. What Kestrine and Lumbrel must convert, with and without a 2 GB limit on their
// address space; the one-page star shows "Before" and "After".
#pragma once

#include <cstddef>

namespace testsupport {

struct stroke_clip_fixture
{
    const char* file;
    std::size_t pages;
    bool limited; // run under a 2 GB limit on the address space
};

inline constexpr stroke_clip_fixture kStrokeClipFixtures[] = {
    {"render-star-clip-tall-page.pdf", 1, false},
    {"render-star-clip-tall-page.pdf", 1, true},
    {"render-strokes-under-clips.pdf", 8, true},
};

// The limit the limited runs have, in bytes.
inline constexpr unsigned long long kStrokeClipAddressLimit = 2000000ull * 1024;

// The fixtures of fills whose regions run to millions of rectangles (render_fill_clips.py): an
// even-odd fill and stroke of 1,400 subpaths under a grid clip over a tall page with an offset
// box, and pages of random fills under random clips from a fixed seed. What Kestrine and
// Lumbrel must convert under a 1 GB limit on their address space, where the fill's region in one
// piece and Qt's intersection of it with the clip wrote through a null pointer; the tall page
// shows "Before" and "After".
struct fill_clip_fixture
{
    const char* file;
    std::size_t pages;
};

inline constexpr fill_clip_fixture kFillClipFixtures[] = {
    {"render-eofill-tall-page.pdf", 1},
    {"render-fills-under-clips.pdf", 6},
};

inline constexpr unsigned long long kFillClipAddressLimit = 1048576ull * 1024;

} // namespace testsupport
