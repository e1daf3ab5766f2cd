// ImageRotator: turns a 32-bit picture (device-independent rows, 4 bytes per pixel) by a multiple
// of a quarter turn. The page renderer turns image masks placed with a quarter-turned matrix
// before it draws them.
//
// Pixels are handled as whole 32-bit values; where a row is stored (top-down or bottom-up) does
// not matter to the rotator, which works on rows in memory order:
//
//   in (w = 3, h = 2)      270 degrees (w' = 2, h' = 3): out(h-1-y, x) = in(x, y)
//     a b c                  d a
//     d e f                  e b
//                            f c
#pragma once

#include <cstdint>
#include <vector>

namespace pdfr {

class ImageRotator
{
public:
    // Turns `in` (width × height pixels, rows in memory order) by `angle` degrees, which is
    // first brought into 0 <= angle < 360. Quarter turns only: 0, 90, 180 and 270 (90 being the
    // inverse of 270). The result replaces `out`, and outWidth/outHeight receive its size (the
    // sides exchange for 90 and 270). No pixel of a quarter turn takes the background colour,
    // which is kept for the signature's sake. False (and `out` untouched) for any other angle,
    // a size that is not positive, or a buffer smaller than width × height: the caller then
    // keeps its picture unturned.
    static bool rotate(const std::vector<std::uint32_t>& in,
                       int width,
                       int height,
                       double angle,
                       std::uint32_t background,
                       std::vector<std::uint32_t>& out,
                       int& outWidth,
                       int& outHeight);
};

} // namespace pdfr
