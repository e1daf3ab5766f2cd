// What the drawing tests of the GDI stand-in share: their colours, a surface painted white, its
// rows compared pixel by pixel, and a star polygon.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_test {

using gdi::COLORREF;
inline constexpr COLORREF kBlack = 0x000000;
inline constexpr COLORREF kWhite = 0xFFFFFF;
inline constexpr COLORREF kRed = gdi::rgb(255, 0, 0);

// A surface of w x h pixels, all white.
inline gdi::Surface white_surface(int w, int h)
{
    gdi::Surface s;
    EXPECT_TRUE(s.create(w, h));
    s.fill_rect({0, 0, w, h}, kWhite);
    return s;
}

// Row y of a surface's pixels.
inline const QRgb* scan_row(const gdi::Surface& s, int y)
{
    return reinterpret_cast<const QRgb*>(s.qt().constScanLine(y));
}

// How many pixels two surfaces of one size differ in.
inline std::int64_t differing_pixels(const gdi::Surface& a, const gdi::Surface& b)
{
    std::int64_t differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = scan_row(a, y), *q = scan_row(b, y);
        for (int x = 0; x < a.width(); ++x)
            differ += p[x] != q[x];
    }
    return differ;
}

// A star polygon of `tips` points (odd) round the ellipse within the box, each tip joined to the
// one (tips - 1) / 2 further on: a row of it crosses many edges, and its region has a run of
// rectangles on every row, changing from row to row.
inline std::vector<gdi::Point> star(int left, int top, int right, int bottom, int tips)
{
    std::vector<gdi::Point> points;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    for (int i = 0; i < tips; ++i) {
        const double a = 2 * M_PI * double(i) * ((tips - 1) / 2) / tips;
        points.push_back(
            {int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a)))});
    }
    return points;
}

} // namespace gdi_test
