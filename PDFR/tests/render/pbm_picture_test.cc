// The page renderer's picture pieces: the quarter-turn rotator, mask and picture placement,
// row handling, and pictures driven by direct calls with a real graphics state.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <GfxState.h>
#include <Page.h>
#include <Stream.h>
#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxState.h"
#include "PDFR/ImageRotator.h"
#include "PDFR/PBMOutputDev.h"

namespace {

using pdfr::ImageRotator;
using pdfr::PBMOutputDev;

TEST(ImageRotator, QuarterTurnsMoveEveryPixelAndNoneTakesTheBackground)
{
    // 3 x 2:  a b c      270 (and -90): d a     90: c f     180: f e d
    //         d e f                     e b         b e          c b a
    //                                   f c         a d
    const std::vector<std::uint32_t> in = {'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case
    {
        double angle;
        int w, h;
        std::vector<std::uint32_t> out;
    };
    const Case cases[] = {
        {-90, 2, 3, {'d', 'a', 'e', 'b', 'f', 'c'}}, {270, 2, 3, {'d', 'a', 'e', 'b', 'f', 'c'}},
        {90, 2, 3, {'c', 'f', 'b', 'e', 'a', 'd'}},  {180, 3, 2, {'f', 'e', 'd', 'c', 'b', 'a'}},
        {360, 3, 2, {'a', 'b', 'c', 'd', 'e', 'f'}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out;
        int w = 0, h = 0;
        ASSERT_TRUE(ImageRotator::rotate(in, 3, 2, c.angle, 'X', out, w, h)) << c.angle;
        EXPECT_EQ(w, c.w) << c.angle;
        EXPECT_EQ(h, c.h) << c.angle;
        EXPECT_EQ(out, c.out) << c.angle;
    }
}

TEST(ImageRotator, OtherAnglesAndBadBuffersLeaveThePictureUnturned)
{
    const std::vector<std::uint32_t> in(6, 1);
    std::vector<std::uint32_t> out = {7};
    int w = 0, h = 0;
    EXPECT_FALSE(ImageRotator::rotate(in, 3, 2, 45, 0, out, w, h));
    EXPECT_FALSE(ImageRotator::rotate(in, 4, 2, -90, 0, out, w, h)) << "buffer too small";
    EXPECT_FALSE(ImageRotator::rotate(in, 0, 2, -90, 0, out, w, h));
    EXPECT_EQ(out, std::vector<std::uint32_t>{7});
}

TEST(PBMPlacement, MaskBoxFromTheMatrix)
{
    struct Case
    {
        const char* what;
        double ctm[6];
        int scaledW, scaledH;
        PBMOutputDev::Placement want;
    };
    const Case cases[] = {
        // 50 x 50 at (100, 642 ... 691) on a 612 x 792 page
        {"upright", {50, 0, 0, -50, 100, 692}, 50, 50, {100, 642, 149, 691, 100, 642, 50, 50}},
        // a quarter turn (corner (a, b) at (tx + b, ty - a)): box x 100 ... 139, y 11 ... 90
        {"quarter turn", {0, -80, -40, 0, 140, 90}, 80, 40, {100, 11, 139, 90, 100, 11, 40, 80}},
        // sticking out left and below (round(-30) is -29: truncation toward zero after adding
        // 0.5): the visible part is cut to the page
        {"off the left and bottom",
         {100, 0, 0, -100, -30, 850},
         100,
         100,
         {-29, 750, 70, 849, 0, 750, 71, 42}},
    };
    for (const Case& c : cases) {
        int sw = 0, sh = 0;
        const auto p = PBMOutputDev::maskPlacement(c.ctm, 612, 792, &sw, &sh);
        EXPECT_EQ(sw, c.scaledW) << c.what;
        EXPECT_EQ(sh, c.scaledH) << c.what;
        EXPECT_EQ(p.bx0, c.want.bx0) << c.what;
        EXPECT_EQ(p.by0, c.want.by0) << c.what;
        EXPECT_EQ(p.bx1, c.want.bx1) << c.what;
        EXPECT_EQ(p.by1, c.want.by1) << c.what;
        EXPECT_EQ(p.cx0, c.want.cx0) << c.what;
        EXPECT_EQ(p.cy0, c.want.cy0) << c.what;
        EXPECT_EQ(p.cw, c.want.cw) << c.what;
        EXPECT_EQ(p.ch, c.want.ch) << c.what;
    }
}

TEST(PBMPlacement, PictureBoxAndHostileMatrices)
{
    const double upright[6] = {80, 0, 0, -60, 20, 80};
    auto p = PBMOutputDev::imagePlacement(upright, 200, 100);
    EXPECT_EQ(p.bx0, 20);
    EXPECT_EQ(p.bx1, 100);
    EXPECT_EQ(p.by0, 20);
    EXPECT_EQ(p.by1, 80);
    EXPECT_EQ(p.cw, 81);
    EXPECT_EQ(p.ch, 61);

    // Enormous and non-finite matrices give boxes within 64 bits, never undefined behaviour.
    const double huge[6] = {1e300, 1e300, -1e300, 1e300, 1e300, -1e300};
    p = PBMOutputDev::imagePlacement(huge, 200, 100);
    EXPECT_LE(p.cw, 200);
    EXPECT_LE(p.ch, 100);
    int sw = 0, sh = 0;
    const double nan[6] = {NAN, 1, 1, NAN, 0, 0};
    PBMOutputDev::maskPlacement(nan, 200, 100, &sw, &sh);
    const double tiny[6] = {1e-300, 1, 1, 1e-300, 0, 0};
    PBMOutputDev::maskPlacement(tiny, 200, 100, &sw, &sh);
    EXPECT_GE(sw, 0);
}

TEST(PBMPicture, RowsReverseAndMirror)
{
    PBMOutputDev::Picture pic{3, 2, {1, 2, 3, 4, 5, 6}};
    PBMOutputDev::reverseRows(pic);
    EXPECT_EQ(pic.pixels, (std::vector<std::uint32_t>{4, 5, 6, 1, 2, 3}));
    PBMOutputDev::mirrorRows(pic);
    EXPECT_EQ(pic.pixels, (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
    // Blue, green, red, 0 in memory.
    const std::uint32_t px = PBMOutputDev::packPixel(0x11, 0x22, 0x33);
    const auto* b = reinterpret_cast<const unsigned char*>(&px);
    EXPECT_EQ(b[0], 0x33);
    EXPECT_EQ(b[1], 0x22);
    EXPECT_EQ(b[2], 0x11);
    EXPECT_EQ(b[3], 0);
}

// A 200 x 100 page at 72 dpi with the renderer started on it.
struct Page
{
    Page()
    {
        PDFRectangle box(0, 0, 200, 100);
        state = std::make_unique<pdfr::GfxState>(72, &box, 0, true);
        state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
        GfxColor c{};
        c.c[2] = dblToCol(1); // blue
        state->setFillColor(&c);
        dev.startPage(1, state.get());
    }
    static gdi::COLORREF at(int x, int y) { return g_page_bitmap.GetPixel(x, y); }
    std::unique_ptr<pdfr::GfxState> state;
    PBMOutputDev dev;
};

// A stream over bytes held by the test.
std::unique_ptr<Stream> memStream(const std::vector<char>& bytes)
{
    return std::make_unique<MemStream>(bytes.data(), 0, static_cast<Goffset>(bytes.size()),
                                       Object(objNull));
}

TEST(PBMPicture, MaskRowsTheDataDoesNotReachStayUnpainted)
{
    // 8 x 4 mask over x 20 ... 99, y 30 ... 69 (20 pixels per row); one byte of data: the top
    // row paints in full, the three rows without data paint nothing.
    Page page;
    page.state->concatCTM(80, 0, 0, 40, 20, 30);
    const std::vector<char> data = {0x00};
    auto str = memStream(data);
    page.dev.drawImageMask(page.state.get(), nullptr, str.get(), 8, 4, false, false);
    EXPECT_EQ(Page::at(60, 35), 0xFF0000u);
    EXPECT_EQ(Page::at(60, 45), 0xFFFFFFu);
    EXPECT_EQ(Page::at(60, 65), 0xFFFFFFu);
}

TEST(PBMPicture, InvertedMaskPaintsSetBits)
{
    Page page;
    page.state->concatCTM(80, 0, 0, 40, 20, 30);
    // Decode [1 0]: a set bit paints. Top row: left half.
    const std::vector<char> data = {static_cast<char>(0xF0), 0, 0, 0};
    auto str = memStream(data);
    page.dev.drawImageMask(page.state.get(), nullptr, str.get(), 8, 4, true, false);
    EXPECT_EQ(Page::at(30, 35), 0xFF0000u);
    EXPECT_EQ(Page::at(90, 35), 0xFFFFFFu);
    EXPECT_EQ(Page::at(30, 65), 0xFFFFFFu);
}

TEST(PBMPicture, VeryLargeMaskIsReducedWhileItIsRead)
{
    // 20000 x 20000 = 400 M pixels, all painting: read row by row into at most twice its box
    // (80 x 40), never allocated whole.
    Page page;
    page.state->concatCTM(80, 0, 0, 40, 20, 30);
    const int side = 20000;
    const std::vector<char> data(static_cast<std::size_t>(side / 8) * side, 0);
    auto str = memStream(data);
    page.dev.drawImageMask(page.state.get(), nullptr, str.get(), side, side, false, false);
    EXPECT_EQ(Page::at(25, 35), 0xFF0000u);
    EXPECT_EQ(Page::at(95, 65), 0xFF0000u);
    EXPECT_EQ(Page::at(10, 10), 0xFFFFFFu);
}

TEST(PBMPicture, InlineDataOfAnUndrawnPictureIsReadToItsEnd)
{
    // Off the page: nothing is drawn, and the stream is left right behind the 4 x 2 RGB data.
    Page page;
    page.state->concatCTM(40, 0, 0, 30, 500, 500);
    std::vector<char> bytes(4 * 2 * 3, 'x');
    bytes.push_back('Z');
    auto str = memStream(bytes);
    Object decode(objNull);
    GfxImageColorMap map(8, &decode, new GfxDeviceRGBColorSpace());
    page.dev.drawImage(page.state.get(), nullptr, str.get(), 4, 2, &map, nullptr, true);
    EXPECT_EQ(str->getChar(), 'Z');
}

TEST(PBMPicture, ReducedInlinePicturesAreStillReadToTheirEnd)
{
    // Above the pixel cap a picture is reduced while it is read; an inline one is still read to
    // the end of its data, so the content stream goes on right behind it.
    Page page;
    page.state->concatCTM(80, 0, 0, 40, 20, 30);
    const int w = 4096, h = 4608; // 18 M pixels, one bit each
    std::vector<char> bytes(static_cast<std::size_t>(w / 8) * h, 0);
    bytes.push_back('Z');
    {
        auto str = memStream(bytes);
        page.dev.drawImageMask(page.state.get(), nullptr, str.get(), w, h, false, true);
        EXPECT_EQ(str->getChar(), 'Z');
        EXPECT_EQ(Page::at(60, 50), 0xFF0000u);
    }
    {
        auto str = memStream(bytes);
        Object decode(objNull);
        GfxImageColorMap map(1, &decode, new GfxDeviceGrayColorSpace());
        page.dev.drawImage(page.state.get(), nullptr, str.get(), w, h, &map, nullptr, true);
        EXPECT_EQ(str->getChar(), 'Z');
        EXPECT_EQ(Page::at(60, 50), 0x000000u) << "gray 0 is black";
    }
}

} // namespace
