// What the drawing tests of the GDI stand-in share: their colours and a surface painted white.
#pragma once

#include <gtest/gtest.h>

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

} // namespace gdi_test
