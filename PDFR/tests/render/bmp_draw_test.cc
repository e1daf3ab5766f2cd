// The page bitmap: every drawing operation probed pixel by pixel on real bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "PDFR/CBmpProc.h"
#include "PDFR/tests/render/jpeg_decode.h"
#include "PDFR/write_page_jpeg.h"
#include "TK/tk_except.h"

namespace {

using gdi::COLORREF;
// White is the ground that make_page paints, and row_of treats it as untouched. The picture tests
// show that a pure-white source pixel leaves the page unchanged.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = gdi::rgb(255, 0, 0);
constexpr COLORREF kBlue = gdi::rgb(0, 0, 255);

// A page as the renderer makes it: 24 bits, painted white.
void make_page(CBmpProc& page, int w, int h)
{
    // Clear comes before Create so that a page reused within one test starts again at the new
    // size. A failing ASSERT here returns only from make_page, so the calling test goes on.
    page.Clear();
    // Create reports success as 1 and failure as 0. Later tests also rely on FillRect, DrawImage
    // and SaveJpeg reporting this way.
    ASSERT_EQ(page.Create(w, h, 24), 1);
    ASSERT_EQ(page.FillRect(kWhite), 1);
}

// Reads pixels x0 to x1 - 1 of row y as '.' for white and '#' for anything else, so expectations
// read like a drawing. For example, row_of(page, 5, 0, 10) gives ten characters.
std::string row_of(const CBmpProc& page, int y, int x0, int x1)
{
    std::string out;
    for (int x = x0; x < x1; ++x)
        out += page.GetPixel(x, y) == kWhite ? '.' : '#';
    return out;
}

// Counts exact matches over the whole page, which lets clip tests check an area to the pixel
// rather than by sampling.
int count_colour(const CBmpProc& page, COLORREF colour)
{
    int n = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            n += page.GetPixel(x, y) == colour;
    return n;
}

TEST(PageBitmap, HeaderDescribesTheRequestedFormat)
{
    // Rows are padded to 4 bytes, so a 3 x 2 image takes 2 x padded row. At 1, 4 and 8 bits a row
    // needs 1, 2 and 3 bytes, padded to 4, giving 8. At 16 bits 6 bytes pad to 8, giving 16. At 24
    // bits 9 bytes pad to 12, giving 24. At 32 bits 12 bytes need no padding, giving 24.
    const struct
    {
        int bits;
        std::uint32_t compression;
        std::size_t table;
        std::uint32_t size_image; // of a 3 x 2 bitmap
    } cases[] = {{1, 0, 8, 8},    {4, 0, 64, 8},  {8, 0, 1024, 8},
                 {16, 3, 12, 16}, {24, 0, 0, 24}, {32, 3, 12, 24}};
    for (const auto& c : cases) {
        CBmpProc page;
        ASSERT_EQ(page.Create(3, 2, c.bits), 1) << c.bits;
        const gdi::BitmapInfoHeader& h = page.m_pBitmapInfo->bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 3);
        EXPECT_EQ(h.biHeight, 2) << "positive: bottom-up";
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, c.compression) << c.bits;
        EXPECT_EQ(h.biSizeImage, c.size_image) << c.bits;
        EXPECT_EQ(h.biXPelsPerMeter, 3779);
        EXPECT_EQ(page.m_pBitmapInfo->bmiColors.size(), c.table) << c.bits;
        EXPECT_EQ(page.m_nOrigin, 5);
        EXPECT_EQ(page.m_bValid, 1);
        gdi::Rect r;
        page.GetRect(&r);
        EXPECT_EQ(r.right, 3);
        EXPECT_EQ(r.bottom, 2);
        // Clear must return the page to its never-created state: not valid, origin 0 and no
        // header.
        page.Clear();
        EXPECT_EQ(page.m_bValid, 0);
        EXPECT_EQ(page.m_nOrigin, 0);
        EXPECT_EQ(page.m_pBitmapInfo, nullptr);
    }
    CBmpProc page;
    // A bit depth outside the six formats throws tk_mail_assertion instead of returning 0.
    EXPECT_THROW(page.Create(3, 2, 7), tk_mail_assertion);

    // A failing create over a created page leaves it empty and consistent.
    ASSERT_EQ(page.Create(3, 2, 24), 1);
    // The earlier 3 x 2 bitmap is not kept after the oversized create fails. The page ends up not
    // valid and without a header, and a following Clear must not throw.
    EXPECT_EQ(page.Create(40000, 2, 24), 0);
    EXPECT_EQ(page.m_bValid, 0);
    EXPECT_EQ(page.m_pBitmapInfo, nullptr);
    EXPECT_NO_THROW(page.Clear());
}

// A page whose size came from a hostile file: the create fails and every call stays harmless.
TEST(PageBitmap, FailedCreateIsSafeEverywhere)
{
    // Zero, negative and too-large sizes must all fail. Both sides of each size are 64-bit, so 1
    // << 33 has to be refused rather than narrowed to an int.
    const struct
    {
        std::int64_t w, h;
    } sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {32768, 10}, {20000, 20000}, {INT64_C(1) << 33, 1}};
    for (const auto& s : sizes) {
        CBmpProc page;
        EXPECT_EQ(page.Create(s.w, s.h, 24), 0) << s.w << " x " << s.h;
        EXPECT_EQ(page.m_bValid, 0);
        EXPECT_EQ(page.Width(), 0);
        EXPECT_EQ(page.Height(), 0);
        // r is preset to non-zero values, so the check proves that GetRect writes an empty
        // rectangle instead of leaving r as it was.
        gdi::Rect r{1, 2, 3, 4};
        page.GetRect(&r);
        EXPECT_EQ(r.right, 0);
        // Every call on the failed page is expected to do nothing. Those that return a status
        // report 0.
        EXPECT_EQ(page.FillRect(kRed), 0);
        page.DrawLines(0, 0, 10, 10, 1, 0, kRed);
        const gdi::Point tri[] = {{0, 0}, {10, 0}, {0, 10}};
        page.FillPolygon(tri, 3, 0, 1, 1, kRed);
        page.DrawText(5, 5, u"A", 1, "Arial", 10, 10, false, false, kRed, kRed, 0, 0, false);
        const std::uint8_t px[4] = {0, 0, 0, 0};
        EXPECT_EQ(page.DrawImage(32, 0, 1, 1, px, 0, 0, 1, 1), 0);
        std::FILE* f = std::tmpfile();
        EXPECT_EQ(page.SaveJpeg(f, 24), 0);
        std::fclose(f);
        page.Clear();
    }
}

TEST(PageBitmap, LinesAndPolygons)
{
    CBmpProc page;
    make_page(page, 40, 40);
    // The end point is excluded, so a width-1 line from x = 2 to x = 8 paints x = 2 to 7: six
    // pixels.
    page.DrawLines(2, 5, 8, 5, 1, 0, kBlack);
    EXPECT_EQ(row_of(page, 5, 0, 10), "..######..") << "a 1-pixel line ends one short";
    // A width-3 pen is centred on y = 20 and covers rows 19 to 21. These are characters 3 to 5 of
    // the column read from y = 16.
    page.DrawLines(2, 20, 12, 20, 3, 0, kBlack);
    std::string column;
    for (int y = 16; y < 25; ++y)
        column += page.GetPixel(5, y) == kWhite ? '.' : '#';
    EXPECT_EQ(column, "...###...") << "a width-3 line covers three rows";
    // Style 1 paints 3 pixels and skips 1, starting at x = 0. Over 0 to 15 this gives gaps at 3,
    // 7, 11 and 15, and x = 16 is the excluded end.
    page.DrawLines(0, 30, 16, 30, 1, 1, kBlack);
    EXPECT_EQ(row_of(page, 30, 0, 17), "###.###.###.###..") << "the dash";
    // Even a width-5 pen leaves a zero-length line unpainted.
    page.DrawLines(10, 35, 10, 35, 5, 0, kBlack);
    EXPECT_EQ(page.GetPixel(10, 35), kWhite) << "a zero-length line paints nothing";

    // The five points trace a pentagram. (20, 21) lies in the inner pentagon, (20, 8) in the top
    // point, and (20, 37) between the two lower points, outside the star.
    const gdi::Point star[] = {{20, 1}, {32, 38}, {1, 15}, {39, 15}, {8, 38}};
    make_page(page, 40, 40);
    page.FillPolygon(star, 5, 0, gdi::kAlternate, 1, kRed);
    EXPECT_EQ(page.GetPixel(20, 21), kWhite) << "alternate leaves the centre hollow";
    EXPECT_EQ(page.GetPixel(20, 8), kRed);
    page.FillPolygon(star, 5, 0, gdi::kWinding, 1, kRed);
    EXPECT_EQ(page.GetPixel(20, 21), kRed) << "winding fills the centre";
    EXPECT_EQ(page.GetPixel(20, 37), kWhite) << "no outline, nothing between the feet";
}

TEST(PageBitmap, ClipRegionLimitsEveryDrawing)
{
    // The clip is two 10 x 10 squares, at 0 to 10 and 20 to 30 on each axis. The 5 to 25 square
    // overlaps each of them in a 5 x 5 block, so exactly 25 + 25 red pixels are expected.
    const gdi::Region clip =
        gdi::Region::rectangle(0, 0, 10, 10).united(gdi::Region::rectangle(20, 20, 30, 30));
    CBmpProc page;
    make_page(page, 40, 40);
    const gdi::Point square[] = {{5, 5}, {25, 5}, {25, 25}, {5, 25}};
    // m_hClipRgn only points at the test's region. It is reset to nullptr before the probes so
    // that later fills and reads are not clipped.
    page.m_hClipRgn = &clip;
    page.FillPolygon(square, 4, 0, gdi::kWinding, 1, kRed);
    page.DrawLines(0, 35, 40, 35, 1, 0, kRed);
    page.m_hClipRgn = nullptr;
    EXPECT_EQ(page.GetPixel(7, 7), kRed);
    EXPECT_EQ(page.GetPixel(22, 22), kRed);
    EXPECT_EQ(page.GetPixel(15, 15), kWhite);
    EXPECT_EQ(page.GetPixel(22, 8), kWhite);
    EXPECT_EQ(page.GetPixel(12, 35), kWhite) << "the line lies outside the clip";
    EXPECT_EQ(count_colour(page, kRed), 25 + 25);
    page.m_hClipRgn = &clip;
    // FillRect with no rectangle paints all 1600 pixels despite the clip.
    page.FillRect(kBlue, nullptr);
    page.m_hClipRgn = nullptr;
    EXPECT_EQ(count_colour(page, kBlue), 40 * 40) << "FillRect ignores the clip region";
}

// 32-bit DIB rows (blue, green, red, 0), bottom row first.
std::vector<std::uint8_t> dib32(const std::vector<std::vector<COLORREF>>& rows_top_down)
{
    // The rows are walked in reverse so the top row of the picture ends last in the buffer. Each
    // pixel is written as four bytes; at 4 bytes per pixel the rows need no padding.
    std::vector<std::uint8_t> out;
    for (auto row = rows_top_down.rbegin(); row != rows_top_down.rend(); ++row)
        for (COLORREF c : *row) {
            out.push_back(std::uint8_t(gdi::blue_of(c)));
            out.push_back(std::uint8_t(gdi::green_of(c)));
            out.push_back(std::uint8_t(gdi::red_of(c)));
            out.push_back(0);
        }
    return out;
}

TEST(PageBitmap, PicturesAreBottomUpAndWhiteIsTransparent)
{
    constexpr COLORREF G = gdi::rgb(0, 160, 0), K = kBlack, R = kRed, B = kBlue, W = kWhite;
    constexpr COLORREF kAlmostWhite = gdi::rgb(255, 255, 250);
    // Asymmetric 4 x 3: only the top-left corner is red, the bottom-right blue.
    const std::vector<std::vector<COLORREF>> picture = {{R, G, G, G}, {G, K, K, G}, {G, G, G, B}};
    const std::vector<std::uint8_t> bits = dib32(picture);

    CBmpProc page;
    make_page(page, 20, 20);
    // The ground is a dark grey that appears in neither the picture nor white, so a pixel that was
    // missed cannot pass by accident.
    page.FillRect(gdi::rgb(9, 9, 9));
    ASSERT_EQ(page.DrawImage(32, 0, 4, 3, bits.data(), 2, 3, 4, 3), 1);
    // Picture row y must land on page row 3 + y. This proves that bottom-up data is shown upright.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(page.GetPixel(2 + x, 3 + y), picture[y][x]) << x << "," << y;

    // Scaled twice: the top-left 2 x 2 block is red.
    ASSERT_EQ(page.DrawImage(32, 0, 4, 3, bits.data(), 10, 10, 8, 6), 1);
    EXPECT_EQ(page.GetPixel(11, 11), R);
    EXPECT_EQ(page.GetPixel(17, 15), B);

    // White changes nothing; (255, 255, 250) is painted.
    make_page(page, 10, 10);
    page.FillRect(kRed);
    const std::vector<std::uint8_t> white = dib32({{W, W}, {W, W}});
    // An all-white picture stretched over the whole page leaves all 100 red pixels.
    ASSERT_EQ(page.DrawImage(32, 0, 2, 2, white.data(), 0, 0, 10, 10), 1);
    EXPECT_EQ(count_colour(page, kRed), 100);
    // The second pixel differs from white only in its blue byte, yet it is painted. Only exact
    // white is skipped.
    const std::vector<std::uint8_t> almost = dib32({{W, kAlmostWhite}});
    ASSERT_EQ(page.DrawImage(32, 0, 2, 1, almost.data(), 0, 0, 2, 1), 1);
    EXPECT_EQ(page.GetPixel(0, 0), kRed);
    EXPECT_EQ(page.GetPixel(1, 0), kAlmostWhite);

    // A 1-bit mask paints its set bits in the mask colour; clear bits are white, so untouched.
    // Rows are padded to 4 bytes; the bottom row comes first.
    const std::uint8_t mask[] = {0x80, 0, 0, 0, 0x40, 0, 0, 0}; // bottom: x=0; top: x=1
    make_page(page, 4, 4);
    // Bits are read high bit first. The bottom mask row, 0x80, sets x = 0 on page row 1, and the
    // top row, 0x40, sets x = 1 on page row 0.
    ASSERT_EQ(page.DrawImage(1, kBlue, 2, 2, mask, 0, 0, 2, 2), 1);
    EXPECT_EQ(page.GetPixel(1, 0), kBlue);
    EXPECT_EQ(page.GetPixel(0, 1), kBlue);
    EXPECT_EQ(page.GetPixel(0, 0), kWhite);
    EXPECT_EQ(page.GetPixel(1, 1), kWhite);

    // Under a clip region only the inside is painted.
    const gdi::Region clip = gdi::Region::rectangle(0, 0, 1, 4);
    const std::vector<std::uint8_t> black = dib32({{K, K}, {K, K}});
    page.m_hClipRgn = &clip;
    ASSERT_EQ(page.DrawImage(32, 0, 2, 2, black.data(), 0, 2, 2, 2), 1);
    page.m_hClipRgn = nullptr;
    EXPECT_EQ(page.GetPixel(0, 3), K);
    EXPECT_EQ(page.GetPixel(1, 3), kWhite);

    // Image data that is null is refused with 0.
    EXPECT_EQ(page.DrawImage(32, 0, 2, 2, nullptr, 0, 0, 2, 2), 0);
}

// Sorts every pixel of a probe into one of four classes, so a render mode can be judged by its
// counts.
struct TextProbe
{
    int colour = 0;    // pixels of the fill colour
    int stroke = 0;    // pixels of the stroke colour
    int white = 0;     // pixels turned white
    int untouched = 0; // pixels still the ground colour
};

TextProbe draw_h(int mode)
{
    // The ground colour differs from red, blue and white, so each counter in the probe is
    // unambiguous.
    constexpr COLORREF kGround = gdi::rgb(0, 200, 200);
    CBmpProc page;
    page.Create(120, 120, 24);
    page.FillRect(kGround);
    page.DrawText(10, 100, u"HH", 2, "Arial", 40, -90, true, false, kRed, kBlue, mode, 0.0, false);
    TextProbe p;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF c = page.GetPixel(x, y);
            p.colour += c == kRed;
            p.stroke += c == kBlue;
            p.white += c == kWhite;
            p.untouched += c == kGround;
        }
    return p;
}

TEST(PageBitmap, TextRenderModes)
{
    const TextProbe fill = draw_h(0);
    EXPECT_GT(fill.colour, 300) << "mode 0 fills the glyphs";
    EXPECT_EQ(fill.stroke, 0);

    const TextProbe outline = draw_h(1);
    EXPECT_GT(outline.white, 300) << "mode 1 fills the interiors white";
    EXPECT_GT(outline.stroke, 100) << "mode 1 strokes in the stroke colour";
    EXPECT_EQ(outline.colour, 0);

    const TextProbe invisible = draw_h(3);
    EXPECT_EQ(invisible.untouched, 120 * 120) << "mode 3 draws nothing";
    EXPECT_EQ(draw_h(7).untouched, 120 * 120) << "mode 7 draws nothing";

    const TextProbe hatch = draw_h(4);
    EXPECT_GT(hatch.colour, 100) << "mode 4: hatch and outline in the fill colour";
    EXPECT_GT(hatch.untouched, 0);
    // Comparing against the mode-0 count shows that the hatch covers less than a full fill.
    EXPECT_LT(hatch.colour, fill.colour) << "the hatch leaves gaps inside the glyphs";
}

TEST(PageBitmap, TextSurvivesHostileArguments)
{
    CBmpProc page;
    make_page(page, 50, 50);
    // NaN, huge and near-360 angles, extreme sizes, an unknown face, a zero count, a null face and
    // a 400-byte face must all be drawn or skipped without throwing. SUCCEED marks that reaching
    // the end is the test.
    const double angles[] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 359.6, -0.6};
    for (double a : angles)
        page.DrawText(10, 40, u"\u3001x", 2, "@Nonexistent", INT32_MAX, INT32_MIN, false, false,
                      kRed, kRed, 0, a, true);
    page.DrawText(10, 40, u"x", 0, "Arial", 10, 10, false, false, kRed, kRed, 0, 0, false);
    page.DrawText(10, 40, u"x", 1, nullptr, 10, 10, false, false, kRed, kRed, 0, 0, false);
    page.DrawText(10, 40, u"x", 1, std::string(400, 'f').c_str(), 10, -20, false, false, kRed, kRed,
                  0, 0, false);
    SUCCEED();
}

// The page goes to the JPEG writer row by row from the surface; the file is the one the whole
// picture in the writer's layout gives.
TEST(PageBitmap, SaveJpegStreamsTheRowsOfTheWholePicture)
{
    CBmpProc page;
    make_page(page, 45, 30);
    const gdi::Rect band{5, 3, 40, 11};
    page.FillRect(kRed, &band);
    page.DrawLines(0, 29, 44, 0, 3, 0, kBlue);
    std::FILE* saved = std::tmpfile();
    std::FILE* whole = std::tmpfile();
    ASSERT_TRUE(saved && whole);
    ASSERT_EQ(page.SaveJpeg(saved, 24), 1);
    // rgb_rows gives the whole picture as one buffer, which write_page_jpeg encodes in a single
    // call. The streamed file must match it byte for byte.
    const std::vector<std::uint8_t> rgb = page.m_hBitmap.rgb_rows();
    ASSERT_EQ(write_page_jpeg(45, 30, 255, kPageJpegFormatP6, rgb.data(), whole), 0);
    // The lambda rewinds and reads the file, then closes it, so each FILE can be read only once.
    auto bytes = [](std::FILE* f) {
        std::string b;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;)
            b += char(c);
        std::fclose(f);
        return b;
    };
    const std::string a = bytes(saved), b = bytes(whole);
    EXPECT_FALSE(a.empty());
    // EXPECT_TRUE is used so that a failure prints only the two sizes and not the binary contents.
    EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();
}

TEST(PageBitmap, SaveJpegWritesTheTopRowFirst)
{
    CBmpProc page;
    make_page(page, 32, 16);
    const gdi::Rect top{0, 0, 32, 8};
    page.FillRect(kRed, &top);
    const gdi::Rect corner{24, 8, 32, 16};
    page.FillRect(kBlue, &corner);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(page.SaveJpeg(f, 24), 1);
    std::rewind(f);
    const decoded_jpeg j = decode_jpeg(f);
    std::fclose(f);
    ASSERT_TRUE(j.ok);
    ASSERT_EQ(j.width, 32);
    ASSERT_EQ(j.height, 16);
    // The thresholds allow for JPEG loss. Index 0 is red and index 2 is blue, as the messages
    // state.
    EXPECT_GT(j.at(4, 4)[0], 245);
    EXPECT_LT(j.at(4, 4)[2], 10) << "red on top, in red-green-blue order";
    EXPECT_GT(j.at(28, 12)[2], 245);
    EXPECT_LT(j.at(28, 12)[0], 10) << "blue at the bottom right";
    EXPECT_GT(j.at(4, 12)[1], 245) << "white at the bottom left";

    // A 3 x 2 page: rows of 9 bytes padded to 12 in the DIB, written without the padding. The
    // top row white, the bottom one black (brightness keeps its full resolution in a JPEG).
    make_page(page, 3, 2);
    const gdi::Rect bottom{0, 1, 3, 2};
    page.FillRect(kBlack, &bottom);
    std::FILE* small = std::tmpfile();
    ASSERT_EQ(page.SaveJpeg(small, 0), 1);
    std::rewind(small);
    const decoded_jpeg s = decode_jpeg(small);
    std::fclose(small);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.width, 3);
    ASSERT_EQ(s.height, 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_GT(s.at(x, 0)[1], 200) << "top row first, column " << x;
        EXPECT_LT(s.at(x, 1)[1], 55) << "bottom row second, column " << x;
    }

    // With no file, SaveJpeg reports 0.
    EXPECT_EQ(page.SaveJpeg(nullptr, 24), 0);
}

TEST(PageBitmap, SaveJpegToAFullDiskFailsAndTheProcessLives)
{
    // On Linux every write to /dev/full fails, so the JPEG writer meets a full disk. The test is
    // skipped where the device is absent.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    CBmpProc page;
    make_page(page, 64, 64);
    EXPECT_EQ(page.SaveJpeg(full, 24), 0);
    std::fclose(full);
    EXPECT_EQ(page.m_bValid, 1) << "the page stays usable";
}

} // namespace
