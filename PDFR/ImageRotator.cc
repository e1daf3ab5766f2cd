#include "PDFR/ImageRotator.h"

#include <cmath>
#include <cstddef>

namespace pdfr {

bool ImageRotator::rotate(const std::vector<std::uint32_t>& in,
                          int width,
                          int height,
                          double angle,
                          std::uint32_t /*background*/,
                          std::vector<std::uint32_t>& out,
                          int& outWidth,
                          int& outHeight)
{
    if (width <= 0 || height <= 0 || !std::isfinite(angle))
        return false;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (in.size() < w * h)
        return false;

    // -90 becomes 270; one fmod brings any finite angle into range.
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360.0;
    const int quarter = static_cast<int>(a / 90.0);
    if (a != quarter * 90.0)
        return false;

    std::vector<std::uint32_t> result(w * h);
    switch (quarter) {
    case 0:
        result.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(w * h));
        outWidth = width;
        outHeight = height;
        break;
    case 1:
        // out (y, w - 1 - x) := in (x, y); the result is h wide and w high.
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                result[(w - 1 - x) * h + y] = in[y * w + x];
        outWidth = height;
        outHeight = width;
        break;
    case 2:
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                result[(h - 1 - y) * w + (w - 1 - x)] = in[y * w + x];
        outWidth = width;
        outHeight = height;
        break;
    default:
        // 270: out (h - 1 - y, x) := in (x, y); the result is h wide and w high.
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                result[x * h + (h - 1 - y)] = in[y * w + x];
        outWidth = height;
        outHeight = width;
        break;
    }
    out.swap(result);
    return true;
}

} // namespace pdfr
