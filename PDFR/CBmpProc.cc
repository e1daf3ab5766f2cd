// The page bitmap on the GDI stand-in. Every drawing call works on the one surface of the object
// and keeps nothing between calls; a bitmap that failed to create draws nothing and reads as 0 x 0.
#include "PDFR/CBmpProc.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "PDFR/write_page_jpeg.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"

// Source tag given to each assertion below, together with its line.
#define CBMPPROC_TAG "..\\PDFR/CBmpProc.cc"

CBmpProc g_page_bitmap;

namespace {

bool allowed_bit_count(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// (int)v of a double that may come from a hostile matrix: truncation toward zero, saturated,
// NaN as 0.
int to_int(double v)
{
    // to_int(1e20) gives INT_MAX and to_int(-2.7) gives -2. A plain int(v) is undefined out of
    // range, hence the checks before it.
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

int clamp_int(std::int64_t v)
{
    // Narrows 64-bit sizes and sums for %d tracing and for coordinates; values beyond int saturate
    // rather than wrap.
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// The colour table that GetDIBits gives for a bit count (the 16 VGA colours for 4 bits, a colour
// cube and grey ramp for 8 bits); entries it does not fill stay 0xFF.
void fill_colour_table(gdi::BitmapInfo& info)
{
    auto& t = info.bmiColors;
    auto put_quad = [&](std::size_t i, int r, int g, int b) {
        t[i * 4] = std::uint8_t(b);
        t[i * 4 + 1] = std::uint8_t(g);
        t[i * 4 + 2] = std::uint8_t(r);
        t[i * 4 + 3] = 0;
    };
    // Each mask fills one four-byte table slot in host byte order.
    auto put_mask = [&](std::size_t i, std::uint32_t m) { std::memcpy(&t[i * 4], &m, 4); };
    switch (info.bmiHeader.biBitCount) {
    case 16:
        // 16 bits gives 5 bits each to red, green and blue, and 32 bits gives one byte each. Both
        // use the 12 bytes make_header reserves for bitfields.
        put_mask(0, 0x7C00);
        put_mask(1, 0x03E0);
        put_mask(2, 0x001F);
        break;
    case 32:
        put_mask(0, 0x00FF0000);
        put_mask(1, 0x0000FF00);
        put_mask(2, 0x000000FF);
        break;
    case 1:
        put_quad(0, 0, 0, 0);
        put_quad(1, 255, 255, 255);
        break;
    case 4: {
        static const int vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The i * 4 < t.size() bound keeps writes inside the table whose size make_header chose.
        for (std::size_t i = 0; i < 16 && i * 4 < t.size(); ++i)
            put_quad(i, vga[i][0], vga[i][1], vga[i][2]);
        break;
    }
    case 8:
        // Colour cube: red is i / 36, green is i / 6 % 6 and blue is i % 6, in steps of 51. So i =
        // 38 is 51 0 102 and i = 215 is 255 255 255.
        for (std::size_t i = 0; i < 216 && i * 4 < t.size(); ++i)
            put_quad(i, int(i / 36) * 51, int(i / 6 % 6) * 51, int(i % 6) * 51);
        for (std::size_t i = 216; i < 256 && i * 4 < t.size(); ++i) {
            // Grey ramp over the last 40 entries: i = 216 gives 0, i = 235 gives 19 * 255 / 39 =
            // 124, and i = 255 gives 255.
            const int grey = int(i - 216) * 255 / 39;
            put_quad(i, grey, grey, grey);
        }
        break;
    default:
        break;
    }
}

// The vertical forms: ideographic punctuation U+3001 ... U+300F, the long vowel mark U+30FC and
// the full-width forms U+FF00 ... U+FFFF are turned with the face.
bool needs_vertical_form(char16_t c)
{
    // char16_t ends at 0xFFFF, so the last test takes the whole block from 0xFF00 up.
    return (c >= 0x3001 && c <= 0x300F) || c == 0x30FC || c >= 0xFF00;
}

} // namespace

CBmpProc::CBmpProc() = default;

CBmpProc::~CBmpProc()
{
    // Clear's assertions can throw. The catch keeps any exception from leaving the destructor.
    try {
        Clear();
    } catch (const tk_exception&) {
        // a broken invariant at exit: the pixels go with the object anyway
    }
    m_hBitmap.release();
}

// Builds a header for a DIB of the given size and format, with a colour table sized by format and
// filled by fill_colour_table.
std::unique_ptr<gdi::BitmapInfo> CBmpProc::make_header(int width, int height, int bitCount) const
{
    TK_ASSERT_AT(allowed_bit_count(bitCount), CBMPPROC_TAG, __LINE__);
    auto info = std::make_unique<gdi::BitmapInfo>();
    gdi::BitmapInfoHeader& h = info->bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(bitCount);
    h.biCompression = (bitCount == 16 || bitCount == 32) ? gdi::kBiBitfields : gdi::kBiRgb;
    // Row stride times height, computed in 64 bits and stored in the 32-bit field.
    h.biSizeImage = std::uint32_t(std::int64_t(height) * gdi::dib_stride(width, bitCount));
    h.biXPelsPerMeter = gdi::kScreenPixelsPerMeter;
    h.biYPelsPerMeter = gdi::kScreenPixelsPerMeter;
    h.biClrUsed = 0;
    h.biClrImportant = 0;

    // Table bytes: 12 of masks for 16 and 32 bits. For 8 bits and below, 4 per palette entry;
    // biClrUsed is 0, so that is 1 << bitCount entries (2, 16 or 256). None for 24 bits.
    std::size_t table = 0;
    if (h.biCompression == gdi::kBiBitfields)
        table = 12;
    else if (bitCount <= 8)
        table = 4 * std::size_t(h.biClrUsed ? h.biClrUsed : 1u << bitCount);
    TK_ASSERT_AT(h.biSize == 40, CBMPPROC_TAG, __LINE__);
    // Bytes that fill_colour_table does not write stay 0xFF.
    info->bmiColors.assign(table, 0xFF);
    fill_colour_table(*info);
    return info;
}

int CBmpProc::Create(std::int64_t width, std::int64_t height, int bitCount, const void* bits)
{
    // clamp_int keeps the 64-bit sizes printable with %d.
    tk_log(1, "CBmpProc::Create(width=%d, height=%d)", clamp_int(width), clamp_int(height));
    if (width <= 0 || height <= 0)
        return 0;
    TK_ASSERT_AT(allowed_bit_count(bitCount), CBMPPROC_TAG, __LINE__);
    // Callers create on an empty object; a created one is emptied first, so that a failing
    // create never leaves a header without its pixels.
    if (m_bValid)
        Clear();
    // The surface enforces the size caps (32767 a side, 2^28 pixels); larger is a failed create.
    if (!m_hBitmap.create(width, height)) {
        tk_log(1, "CBitmap::CreateBitmap failed");
        return 0;
    }
    std::unique_ptr<gdi::BitmapInfo> info;
    // If the header cannot be allocated, the surface just made is released. The object stays empty
    // rather than holding pixels without a header.
    try {
        info = make_header(int(width), int(height), bitCount);
    } catch (const std::bad_alloc&) {
        m_hBitmap.release();
        return 0;
    }
    // Initial pixels are copied with the header's biSizeImage as the byte count. A failed copy
    // releases the surface in the same way.
    if (bits) {
        const std::size_t size = info->bmiHeader.biSizeImage;
        if (!m_hBitmap.stretch_dib(*info, bits, size)) {
            m_hBitmap.release();
            return 0;
        }
    }
    tk_log(1, "CBmpProc::ClearAndSetData");
    TK_ASSERT_AT(info && m_hBitmap.created(), CBMPPROC_TAG, __LINE__);
    // Header, origin and valid flag are set only after every step has succeeded, which is the
    // state Clear asserts.
    m_pBitmapInfo = std::move(info);
    m_nOrigin = 5;
    m_bValid = 1;
    return 1;
}

int CBmpProc::CreateCompatible(std::int64_t width,
                               std::int64_t height,
                               const gdi::Surface* dc,
                               const void* bits)
{
    // Only zero is tested here; a negative size goes on to Create, which returns 0 for it.
    if (width == 0 || height == 0)
        return 0;
    // Every surface, the screen's included, is 32 bits in one plane.
    const int bitCount = dc ? gdi::kScreenBitsPerPixel : gdi::kScreenBitsPerPixel;
    return Create(width, height, bitCount, bits);
}

void CBmpProc::Clear()
{
    tk_log(2, "CBmpProc::Clear");
    // An empty object must have origin 0, no header and no surface, or the assertion fails.
    if (!m_bValid) {
        TK_ASSERT_AT(m_nOrigin == 0 && !m_pBitmapInfo && !m_hBitmap.created(), CBMPPROC_TAG,
                     __LINE__);
        return;
    }
    TK_ASSERT_AT(m_nOrigin >= 1 && m_nOrigin <= 5, CBMPPROC_TAG, __LINE__);
    TK_ASSERT_AT(m_pBitmapInfo && m_hBitmap.created(), CBMPPROC_TAG, __LINE__);
    m_pBitmapInfo.reset();
    m_hBitmap.release();
    m_nOrigin = 0;
    m_bValid = 0;
}

void CBmpProc::GetRect(gdi::Rect* rect) const
{
    if (!rect)
        return;
    *rect = {};
    // The rectangle comes from the header, while Width and Height read the surface. Create sets
    // both from the same width and height.
    if (m_bValid && m_pBitmapInfo)
        *rect = {0, 0, m_pBitmapInfo->bmiHeader.biWidth, m_pBitmapInfo->bmiHeader.biHeight};
}

int CBmpProc::Width() const
{
    return m_bValid ? m_hBitmap.width() : 0;
}
int CBmpProc::Height() const
{
    return m_bValid ? m_hBitmap.height() : 0;
}

std::uint32_t CBmpProc::GetPixel(int x, int y) const
{
    return m_bValid ? m_hBitmap.pixel(x, y) : 0xFFFFFFFF;
}

int CBmpProc::FillRect(gdi::COLORREF color, const gdi::Rect* rect)
{
    if (!m_bValid)
        return 0;
    // A null rect means the whole surface. Unlike the line, fill and text calls, no clip region is
    // passed here.
    m_hBitmap.fill_rect(rect ? *rect : gdi::Rect{0, 0, m_hBitmap.width(), m_hBitmap.height()},
                        color);
    return 1;
}

void CBmpProc::DrawLines(int x0, int y0, int x1, int y1, int width, int style, gdi::COLORREF color)
{
    tk_log(1, "CBmpProc::DrawLines(x0=%d,y0=%d,x1=%d,y1=%d)", x0, y0, x1, y1);
    tk_log(1, "color=%08X, width=%d", color, width);
    m_hBitmap.line(x0, y0, x1, y1, width, style, color, m_hClipRgn);
}

void CBmpProc::DrawPolyline(
    const gdi::Point* points, int count, int width, int style, gdi::COLORREF color)
{
    // A single polyline: the address of count serves as a one-entry counts array.
    DrawPolyPolyline(points, &count, 1, width, style, color);
}

void CBmpProc::DrawPolyPolyline(const gdi::Point* points,
                                const int* counts,
                                int polylines,
                                int width,
                                int style,
                                gdi::COLORREF color)
{
    if (!points || !counts)
        return;
    // This loop only traces. line advances by each polyline's count, with negative counts taken as
    // 0. For counts {3, 2} it traces segments 0-1, 1-2 and then 3-4.
    const gdi::Point* line = points;
    for (int k = 0; k < polylines; ++k) {
        const int count = std::max(counts[k], 0);
        for (int i = 0; i + 1 < count; ++i) {
            tk_log(1, "CBmpProc::DrawLines(x0=%d,y0=%d,x1=%d,y1=%d)", line[i].x, line[i].y,
                   line[i + 1].x, line[i + 1].y);
            tk_log(1, "color=%08X, width=%d", color, width);
        }
        line += count;
    }
    // The original arrays go to the surface in one call, so the clip is applied once for all
    // polylines.
    m_hBitmap.poly_polyline(points, counts, polylines, width, style, color, m_hClipRgn);
}

void CBmpProc::FillPolygon(const gdi::Point* points,
                           int count,
                           int /*unused*/,
                           int fillMode,
                           int width,
                           gdi::COLORREF color)
{
    tk_log(1, "CBmpProc::FillPolygon(%d)", count);
    tk_log(1, "color=%08X, width=%d", color, width);
    if (!points || count < 1)
        return;
    for (int i = 0; i < count; ++i)
        tk_log(1, "x[%d]=%d, y[%d]=%d", i, points[i].x, i, points[i].y);
    if (fillMode != gdi::kAlternate && fillMode != gdi::kWinding)
        return; // CreatePolygonRgn makes no region of an unknown mode
    if (count < 3)
        return; // CreatePolygonRgn makes an empty region of fewer points
    // Only the bitmap's own pixels are scanned, row by row: a polygon far larger than the page
    // costs its rows on the page alone, and no region of it is made.
    m_hBitmap.fill_polygons(points, &count, 1, fillMode, color, m_hClipRgn);
}

void CBmpProc::FillPolyPolygon(
    const gdi::Point* points, const int* counts, int polygons, int fillMode, gdi::COLORREF color)
{
    tk_log(1, "CBmpProc::FillPolyPolygon(%d)", polygons);
    if (!points || !counts || polygons < 1)
        return;
    if (fillMode != gdi::kAlternate && fillMode != gdi::kWinding)
        return;
    m_hBitmap.fill_polygons(points, counts, polygons, fillMode, color, m_hClipRgn);
}

CBmpProc::TextPlacement CBmpProc::PlaceText(int x,
                                            int y,
                                            char16_t first,
                                            const char* face,
                                            int width,
                                            int height,
                                            bool bold,
                                            bool italic,
                                            double angle,
                                            bool vertical) const
{
    // Whole degrees, truncating toward zero: -0.6 becomes 0, 359.6 becomes 360.
    const int a = to_int(std::clamp(angle, -1e6, 1e6) + 0.5);
    std::string name(face ? face : "");

    gdi::LogFont lf = gdi::system_logfont();
    lf.lfHeight = height;
    // If the advance differs from the height by more than 3 pixels, the font width is half the
    // advance; otherwise 0 leaves the width to the face. Height 20 with width 10 gives 5; width 18
    // gives 0.
    lf.lfWidth = std::abs(std::int64_t(height) - width) > 3 ? width / 2 : 0;
    lf.lfItalic = italic ? 1 : 0;
    // m_charSet is read on each call, so the renderer's setting for the current character applies.
    lf.lfCharSet = m_charSet;
    lf.lfWeight = bold ? 700 : 0;

    // The PDF face is replaced by its system face when config.ini maps it; an unmapped name is
    // kept as it is.
    CFontNameMapping::instance().MapName(name);

    if (vertical) {
        // In vertical mode a caller's leading '@' is dropped, and put back only when the first
        // character needs the vertical form.
        if (!name.empty() && name[0] == '@')
            name.erase(0, 1);
        if (needs_vertical_form(first)) {
            // Nudge the turned glyph onto the column of its neighbours.
            const double r = a * 0.017453292519444445;
            x = to_int(x - double(width) * std::sin(r));
            y = to_int(y - double(height) * std::cos(r));
            // a % 360 keeps the sign of a, hence the correction: a = -30 gives c = 330.
            int c = a % 360;
            if (c < 0)
                c += 360;
            const std::int64_t h8 = height / 8, w8 = width / 8;
            if (c <= 45 || c > 315) {
                x = clamp_int(x + h8);
                y = clamp_int(y + w8);
            } else if (c <= 135) {
                x = clamp_int(x + h8);
                y = clamp_int(y - w8);
            } else {
                x = clamp_int(x - h8);
                y = clamp_int(y + w8);
            }
            name.insert(name.begin(), '@');
        }
    }

    // A face beginning with '@' is drawn turned by 270 degrees.
    const int e0 = name.size() >= 2 && name[0] == '@' ? 2700 : lf.lfEscapement;
    // Escapement is in tenths of a degree. Angle 30 on an '@' face gives 300 + 2700 = 3000. Angle
    // 90 gives 3600, which becomes 0. A single turn is added or removed.
    int e = to_int(double(a) * 10 + e0 + 0.5);
    if (e < 0)
        e += 3600;
    else if (e >= 3600)
        e -= 3600;
    // Escapement and orientation are kept equal, so each glyph turns with the baseline.
    lf.lfEscapement = lf.lfOrientation = e;
    lf.lfFaceName = name;
    return {lf, x, y};
}

void CBmpProc::DrawText(int x,
                        int y,
                        const char16_t* text,
                        int count,
                        const char* face,
                        int width,
                        int height,
                        bool bold,
                        bool italic,
                        gdi::COLORREF color,
                        gdi::COLORREF strokeColor,
                        int renderMode,
                        double angle,
                        bool vertical)
{
    // PlaceText looks only at the first code unit of the run when choosing the vertical form and
    // nudge.
    if (!face || !text || count <= 0)
        return;
    TextPlacement place =
        PlaceText(x, y, text[0], face, width, height, bold, italic, angle, vertical);
    gdi::LogFont& lf = place.font;
    x = place.x;
    y = place.y;

    std::unique_ptr<gdi::Font> font = gdi::Font::create(lf);
    // If the mapped face cannot be made, the default face from config.ini is tried once. If that
    // also fails, nothing is drawn.
    if (!font) {
        lf.lfFaceName = CFontNameMapping::instance().DefaultFontName();
        font = gdi::Font::create(lf);
        if (!font)
            return;
    }

    const std::u16string_view run(text, std::size_t(count));
    // Mode 0 draws plain text in color. Modes 1, 2, 4, 5 and 6 go through text_path, each with its
    // own fill colour and flag, stroke colour and final number (2 for mode 2, 1 for the rest).
    switch (renderMode) {
    case 0:
        m_hBitmap.text_out(x, y, run, *font, color, m_hClipRgn);
        break;
    case 1:
        m_hBitmap.text_path(x, y, run, *font, {gdi::kWhite, false}, strokeColor, 1, m_hClipRgn);
        break;
    case 2:
        m_hBitmap.text_path(x, y, run, *font, {color, false}, strokeColor, 2, m_hClipRgn);
        break;
    case 4:
        m_hBitmap.text_path(x, y, run, *font, {color, true}, color, 1, m_hClipRgn);
        break;
    case 5:
        m_hBitmap.text_path(x, y, run, *font, {gdi::kWhite, true}, strokeColor, 1, m_hClipRgn);
        break;
    case 6:
        m_hBitmap.text_path(x, y, run, *font, {color, true}, strokeColor, 1, m_hClipRgn);
        break;
    default: // 3 (invisible), 7 (clip only) and anything else draw nothing
        break;
    }
}

int CBmpProc::DrawImage(int bitCount,
                        gdi::COLORREF maskColor,
                        int srcWidth,
                        int srcHeight,
                        const void* bits,
                        int x,
                        int y,
                        int destWidth,
                        int destHeight)
{
    tk_log(2, "CBmpProc::DrawImage(bitcount=%d, maskColor=%08X)", bitCount, maskColor);
    if (!bits)
        return 0;
    TK_ASSERT_AT(allowed_bit_count(bitCount), CBMPPROC_TAG, __LINE__);
    // Only a zero source height is rejected. A negative one passes, and the byte count below uses
    // its absolute value.
    if (srcWidth <= 0 || srcHeight == 0 || destWidth <= 0 || destHeight <= 0)
        return 0;

    // Source header: a DIB of the given bit count; entry 0 white, entry 1 the mask colour.
    gdi::BitmapInfo source;
    source.bmiHeader.biWidth = srcWidth;
    source.bmiHeader.biHeight = srcHeight;
    source.bmiHeader.biBitCount = std::uint16_t(bitCount);
    // Two palette entries, white first and the mask colour second, each stored as blue, green,
    // red, reserved.
    source.bmiColors = {255,
                        255,
                        255,
                        0,
                        std::uint8_t(gdi::blue_of(maskColor)),
                        std::uint8_t(gdi::green_of(maskColor)),
                        std::uint8_t(gdi::red_of(maskColor)),
                        0};
    // Source byte count: row stride times the absolute source height, in 64 bits.
    const std::int64_t size =
        gdi::dib_stride(srcWidth, bitCount) * std::abs(std::int64_t(srcHeight));

    try {
        // The scaled copy is a separate object of the destination size. Its surface is released
        // when it leaves the try block, on every path.
        CBmpProc scaled;
        if (!scaled.CreateCompatible(destWidth, destHeight))
            return 0;
        if (!scaled.m_hBitmap.stretch_dib(source, bits, std::size_t(size)))
            return 0;
        // The page's validity is checked only after scaling, so an empty page bitmap returns 0
        // once the scaling is done.
        if (!m_bValid)
            return 0;
        // Exactly white pixels of the scaled copy leave the page untouched, which is why palette
        // entry 0 of the source is white.
        m_hBitmap.transparent_blit(scaled.m_hBitmap, x, y, gdi::kWhite, m_hClipRgn);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CBmpProc::SaveJpeg(std::FILE* file, int bitCount)
{
    if (!m_bValid || !file)
        return 0;
    TK_ASSERT_AT(m_pBitmapInfo != nullptr, CBMPPROC_TAG, __LINE__);
    const int width = m_pBitmapInfo->bmiHeader.biWidth;
    const int height = m_pBitmapInfo->bmiHeader.biHeight;
    int written = 0;
    try {
        std::unique_ptr<gdi::BitmapInfo> derived;
        // A nonzero bitCount builds a new header of the current size. It replaces m_pBitmapInfo
        // after the write, whether or not the write happened.
        if (bitCount != 0)
            derived = make_header(width, height, bitCount);
        const gdi::BitmapInfo& info = derived ? *derived : *m_pBitmapInfo;

        // The conversion reads three bytes a pixel: 24 bits is the one format it writes. The
        // rows go to the writer one at a time, straight from the surface: a page of 14,400
        // points square is 0.8 GB of pixels, and a copy of them in another layout would be as
        // large again.
        if (info.bmiHeader.biBitCount == 24 && m_hBitmap.created()) {
            // The lambda captures nothing, so it passes as a plain callback, with the surface
            // given as its context pointer.
            auto row = [](const void* surface, int y, std::uint8_t* rgb) {
                static_cast<const gdi::Surface*>(surface)->rgb_row(y, rgb);
            };
            // The writer returns 0 on success, which becomes the 1 this method returns.
            written = write_page_jpeg_rows(m_hBitmap.width(), m_hBitmap.height(), row, &m_hBitmap,
                                           file) == 0;
        }
        if (derived)
            m_pBitmapInfo = std::move(derived);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// config.ini

namespace {

// Strips isspace characters from both ends. The unsigned char cast keeps bytes above 127 within
// isspace's allowed input.
std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// Byte-by-byte comparison through tolower; different lengths never match.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A profile value holds at most 31 bytes (a buffer of 32 with its terminating zero).
constexpr std::size_t kProfileValueMax = 31;

// The raw value of the key, or false when the file, the section or the key is missing.
bool find_profile_value(const std::string& path,
                        std::string_view section,
                        std::string_view key,
                        std::string& value)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        // Each section header sets in_section anew. Another name ends the section, a repeat of the
        // same name reopens it, and a '[' without ']' also ends it.
        if (t[0] == '[') {
            const std::size_t close = t.find(']');
            in_section = close != std::string::npos &&
                         same_name(trim(std::string_view(t).substr(1, close - 1)), section);
            continue;
        }
        if (!in_section)
            continue;
        const std::size_t eq = t.find('=');
        // Lines without '=' are skipped. The first matching key in the section wins, and later
        // duplicates are never read.
        if (eq == std::string::npos || !same_name(trim(std::string_view(t).substr(0, eq)), key))
            continue;
        value = trim(std::string_view(t).substr(eq + 1));
        // A value in matching quotes loses them.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return true;
    }
    return false;
}

} // namespace

std::string profile_string(const std::string& path,
                           std::string_view section,
                           std::string_view key,
                           std::string_view fallback)
{
    std::string value;
    if (!find_profile_value(path, section, key, value))
        value = std::string(fallback);
    // The cut also applies to the fallback, so a long fallback comes back as 31 bytes.
    if (value.size() > kProfileValueMax)
        value.resize(kProfileValueMax);
    return value;
}

int profile_int(const std::string& path,
                std::string_view section,
                std::string_view key,
                int fallback)
{
    std::string value;
    if (!find_profile_value(path, section, key, value))
        return fallback;
    // Only a leading sign and digits are read. "-12abc" gives -12; "abc" or an empty value gives
    // 0, not the fallback. Digits saturate, so "99999999999" gives INT_MAX and its negative gives
    // -INT_MAX.
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    std::int64_t n = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i)
        n = std::min<std::int64_t>(n * 10 + (value[i] - '0'), INT_MAX);
    return int(negative ? -n : n);
}

CFontNameMapping::CFontNameMapping(std::string path) : path_(std::move(path)) {}

std::string CFontNameMapping::program_folder()
{
    return tk_get_module_dir();
}

CFontNameMapping& CFontNameMapping::instance()
{
    // A function-local static, built once on the first call from config.ini in the program folder,
    // even if first calls run concurrently.
    static CFontNameMapping mapping(program_folder() + "config.ini");
    return mapping;
}

int CFontNameMapping::Load()
{
    // A nonzero count means the tables are already read. A file with FontCount 0 is read again on
    // every call, MapName's included.
    if (font_count_ != 0)
        return 1;
    constexpr const char* kSection = "FontNameMapping";
    // More pairs than any table needs are ignored; a negative count is no mapping.
    constexpr int kMaxFontCount = 1000;
    // FontCount is clamped to 0 to 1000, so a negative or missing count gives no mapping.
    const int count = std::clamp(profile_int(path_, kSection, "FontCount", 0), 0, kMaxFontCount);
    if (count == 0)
        return 0;
    // MS Mincho in code page 932.
    static const char kMsMincho[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
    // When FontCount is 0 this line is never reached, and DefaultFontName stays empty until a load
    // succeeds.
    default_font_name_ = profile_string(path_, kSection, "DefaultFontName", kMsMincho);
    pdf_names_.clear();
    os_names_.clear();
    // Slots are numbered from 1, and a missing PdfFontName or OsFontName reads as "Default". Each
    // value is a separate file read, so N slots open the file 2N + 2 times.
    for (int i = 1; i <= count; ++i) {
        pdf_names_.push_back(
            profile_string(path_, kSection, "PdfFontName" + std::to_string(i), "Default"));
        os_names_.push_back(
            profile_string(path_, kSection, "OsFontName" + std::to_string(i), "Default"));
    }
    // font_count_ is set last, after both vectors hold count entries, so MapName's indices stay in
    // range.
    font_count_ = count;
    return 1;
}

int CFontNameMapping::MapName(std::string& name)
{
    if (!Load())
        return 0;
    // The first matching slot wins; the comparison is exact and case-sensitive.
    for (int i = 0; i < font_count_; ++i)
        if (pdf_names_[std::size_t(i)] == name) {
            name = os_names_[std::size_t(i)];
            return 1;
        }
    return 0;
}
