// The GDI stand-in: the few drawing and text facilities of Windows GDI that the page renderer and
// the text metrics use, on QtGui. Device coordinates are pixels, y growing downwards, (0, 0) the
// top-left pixel. Colours are COLORREF (0x00BBGGRR) at this layer's edge. Geometry is aliased.
// No Qt type appears in this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QRegion;
class QFont;

namespace gdi {

using COLORREF = std::uint32_t;

constexpr COLORREF rgb(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | COLORREF(g & 0xFF) << 8 | COLORREF(b & 0xFF) << 16;
}
constexpr int red_of(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int green_of(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int blue_of(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

constexpr COLORREF kWhite = 0xFFFFFF;

// The screen of every process: 96 pixels per inch, never queried from a real screen, so that
// every program measures and draws alike.
constexpr int kScreenDpi = 96;
// A 1920-pixel screen 508 mm wide: HORZRES × 1000 / HORZSIZE in pixels per metre.
constexpr int kScreenPixelsPerMeter = 1920 * 1000 / 508;
// The bit depth of the screen and of every surface (32-bit RGB, one unused byte).
constexpr int kScreenBitsPerPixel = 32;

// A POINT: two 32-bit signed integers.
struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A RECT: left and top inside, right and bottom outside.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Polygon fill modes, as in GDI.
constexpr int kAlternate = 1;
constexpr int kWinding = 2;

// Pen styles of the page bitmap's lines.
constexpr int kPenSolid = 0;
constexpr int kPenDash = 1;

// Bitmap header of a device-independent bitmap (the 40-byte BITMAPINFOHEADER).
struct BitmapInfoHeader
{
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0; // 0 BI_RGB, 3 BI_BITFIELDS
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// A BITMAPINFO: the header and its colour table (RGBQUAD entries blue, green, red, 0, or the
// three 32-bit masks of BI_BITFIELDS), as bytes.
struct BitmapInfo
{
    BitmapInfoHeader bmiHeader;
    std::vector<std::uint8_t> bmiColors;
};

// Bytes of one DIB row: rows are padded to 4 bytes. 64-bit, never negative for valid input.
std::int64_t dib_stride(std::int64_t width, int bit_count);

// A region of device pixels: a value (copies are independent), empty by default.
class Region
{
public:
    Region();
    Region(const Region&);
    Region& operator=(const Region&);
    Region(Region&&) noexcept;
    Region& operator=(Region&&) noexcept;
    ~Region();

    // The pixels of left <= x < right, top <= y < bottom.
    static Region rectangle(int left, int top, int right, int bottom);
    // A polygon region (CreatePolygonRgn): mode kAlternate or kWinding. Fewer than 3 points make
    // an empty region. With `bounds`, only its pixels within them: rows outside the bounds are
    // never scanned into the region, and no coordinate beyond them reaches QRegion.
    static Region polygon(const Point* points, int count, int mode, const Rect* bounds = nullptr);
    // Several polygons filled together with one mode (CreatePolyPolygonRgn): polygon i is the
    // next counts[i] points, closed from its last point to its first. The pixels are those of
    // one polygon joining them with lines out to each polygon and back along the same line
    // (which add no area), but the cost grows with the polygons' own edges and heights only.
    // `bounds` as for polygon.
    static Region poly_polygon(const Point* points,
                               const int* counts,
                               int polygons,
                               int mode,
                               const Rect* bounds = nullptr);

    // Made row by row in lists of our own: memory that cannot be had throws std::bad_alloc
    // before Qt, which does not check its allocations, is asked for any.
    Region united(const Region& other) const;
    Region intersected(const Region& other) const;

    bool empty() const;
    bool contains(int x, int y) const;
    // Whether any pixel of left <= x < right, top <= y < bottom is in the region.
    bool intersects(const Rect& r) const;
    Rect bounds() const;

    const QRegion& qt() const;

private:
    std::unique_ptr<QRegion> region_;
};

// A logical font (LOGFONT). The face is any length here; the font layer uses its first 31 bytes.
struct LogFont
{
    int lfHeight = 0;      // > 0: cell height in pixels; < 0: em height; 0: a default of 16 pixels
    int lfWidth = 0;       // 0: natural width; otherwise the average character width (a stretch)
    int lfEscapement = 0;  // tenths of a degree, counter-clockwise
    int lfOrientation = 0; // tenths of a degree (same as the escapement here)
    int lfWeight = 0;      // 0 default (400), 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;
};

// The LOGFONT of the stock system font (GetStockObject(SYSTEM_FONT)).
LogFont system_logfont();

// The installed family that a face name and character set resolve to, through the substitution
// table, the character-set fallback and DejaVu Sans; empty when no installed font resolves at all.
std::string resolve_family(std::string_view face, int charset);

struct Size
{
    int cx = 0;
    int cy = 0;
};

// A font made from a LogFont (CreateFontIndirect). Creating one needs a GUI application
// (ensure_gui is called).
class Font
{
public:
    // Null when no installed font resolves at all; never null for "not an exact match".
    static std::unique_ptr<Font> create(const LogFont& lf);
    ~Font();

    const LogFont& logfont() const { return lf_; }
    std::string family() const;
    // The em height in pixels that the LOGFONT height resolved to.
    double pixel_size() const;

    // GetTextExtentPoint32A: the extent of ANSI code-page bytes.
    Size extent_ansi(std::string_view bytes) const;
    // The extent of UTF-16 text.
    Size extent(std::u16string_view text) const;
    // The sum of the glyph advances of the text, unrounded (for checks).
    double advance_sum(std::u16string_view text) const;

    const QFont& qt() const { return *font_; }

private:
    Font(const LogFont& lf, std::unique_ptr<QFont> font);
    LogFont lf_;
    std::unique_ptr<QFont> font_;
};

// Decodes bytes of the process's ANSI code page to UTF-16 (the one place that does).
std::u16string decode_ansi(std::string_view bytes);

// Makes sure a QGuiApplication exists: creates one on the "offscreen" platform, with an argument
// list of its own, when there is none. Safe to call from any thread and any number of times;
// the first call belongs on the main thread, where Qt expects its application object.
void ensure_gui();

// A text path brush: solid, or HS_HORIZONTAL hatch lines of the colour on a transparent ground.
struct Brush
{
    COLORREF color = 0;
    bool hatch_horizontal = false;
};

// A 32-bit picture of device pixels (a screen-compatible bitmap selected into a memory DC).
// Every operation is a no-op (or returns a failure) on a surface that is not created.
class Surface
{
public:
    Surface();
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    ~Surface();

    // Each side at most this; larger is a failed create.
    static constexpr int kMaxSide = 32767;
    // width × height at most this.
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

    // A surface of width × height pixels, black. False (and not created) for sizes <= 0, beyond
    // the caps, or when the memory cannot be had.
    bool create(std::int64_t width, std::int64_t height);
    void release();
    bool created() const;
    int width() const;
    int height() const;

    // Opaque fill, no clip.
    void fill_rect(const Rect& rect, COLORREF color);
    // A geometric pen line (flat ends, mitre joins) from (x0, y0) to (x1, y1): width in pixels
    // (below 1 counts as 1), style kPenSolid or kPenDash. A zero-length line paints nothing.
    void
    line(int x0, int y0, int x1, int y1, int width, int style, COLORREF color, const Region* clip);
    // The lines between consecutive points (0-1, 1-2, ..., count-2 to count-1), each painted
    // exactly as `line` paints it alone: its own flat ends, no join with its neighbours (unlike
    // GDI's Polyline), a dashed pen's pattern starting again at its first point.
    void polyline(
        const Point* points, int count, int width, int style, COLORREF color, const Region* clip);
    // Several polylines (PolyPolyline): polyline i is the next counts[i] points (a count below 2
    // paints nothing, one below 0 counts as 0), each painted as `polyline` paints it. They share
    // one painter and one clip: Qt sets a clip up at a cost that grows with its rectangles times
    // its rows, which the call pays once, for the part of the clip within its reach only. A
    // clip whose set-up would ask Qt for more than 16 MB is set in bands of rows, a painter each.
    void poly_polyline(const Point* points,
                       const int* counts,
                       int polylines,
                       int width,
                       int style,
                       COLORREF color,
                       const Region* clip);
    // FillRgn with a solid colour under an optional clip.
    void fill_region(const Region& region, COLORREF color, const Region* clip);
    // FillRgn of Region::poly_polygon(points, counts, polygons, mode, the surface's bounds) under
    // an optional clip: the same pixels, filled row by row as the polygons are scanned, so that
    // no region of them is made (a fill in millions of pieces over a tall page costs the memory
    // of its edges and of one row).
    void fill_polygons(const Point* points,
                       const int* counts,
                       int polygons,
                       int mode,
                       COLORREF color,
                       const Region* clip);
    // TextOutW with baseline alignment and a transparent background.
    void text_out(int x,
                  int y,
                  std::u16string_view text,
                  const Font& font,
                  COLORREF color,
                  const Region* clip);
    // BeginPath, TextOutW, EndPath, StrokeAndFillPath.
    void text_path(int x,
                   int y,
                   std::u16string_view text,
                   const Font& font,
                   const Brush& brush,
                   COLORREF pen_color,
                   int pen_width,
                   const Region* clip);
    // Copies src to (x, y) at its own size, leaving the pixels of exactly the key colour
    // unchanged on this surface (the transparent blit).
    void transparent_blit(const Surface& src, int x, int y, COLORREF key, const Region* clip);
    // Halftone stretch (StretchDIBits in HALFTONE mode) of a bottom-up DIB over the whole
    // surface. Supported bit counts: 1, 4, 8 (colour table), 24, 32. False for a bad source.
    bool stretch_dib(const BitmapInfo& info, const void* bits, std::size_t bits_size);

    // GetDIBits in 24 or 32 bits: bottom-up rows, padded to 4 bytes, blue-green-red order.
    // Empty for other bit counts or an uncreated surface.
    std::vector<std::uint8_t> dib_bits(int bit_count) const;
    // The pixels as top-down rows of red, green, blue without padding (the JPEG writer's rows).
    std::vector<std::uint8_t> rgb_rows() const;
    // Row y (0 is the top) of those rows into `out`, width × 3 bytes; nothing when y is outside
    // or the surface is not created.
    void rgb_row(int y, std::uint8_t* out) const;

    // The pixel at (x, y), or 0xFFFFFFFF outside or uncreated.
    std::uint32_t pixel(int x, int y) const;

    const QImage& qt() const;
    QImage& qt();

private:
    std::unique_ptr<QImage> image_;
};

} // namespace gdi
