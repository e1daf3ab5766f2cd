// The page bitmap: the drawing surface of the page renderer, one page of pixels, and its export to
// the page JPEG writer. The one instance is g_page_bitmap.
//
// Device coordinates are pixels of the page as displayed, y growing downwards. Pixels handed in
// and read out are device-independent bitmaps (DIBs) with positive height: the first row in
// memory is the bottom row of the picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

class CBmpProc
{
public:
    CBmpProc();
    ~CBmpProc();
    CBmpProc(const CBmpProc&) = delete;
    CBmpProc& operator=(const CBmpProc&) = delete;

    // Makes the page bitmap on an empty object: bit count 1, 4, 8, 16, 24 or 32 (another is an
    // assertion). `bits`, when given, are the initial pixels as a DIB of that bit count.
    // 1 on success; 0 for a zero or negative size, a size beyond the surface caps, or no memory.
    int Create(std::int64_t width, std::int64_t height, int bitCount, const void* bits = nullptr);
    // Create with the bit count of the given surface (the screen's when none). 0 when width or
    // height is 0.
    int CreateCompatible(std::int64_t width,
                         std::int64_t height,
                         const gdi::Surface* dc = nullptr,
                         const void* bits = nullptr);
    // Releases the bitmap and the header; the object becomes empty.
    void Clear();

    // (0, 0, width, height), or all zeros when not valid.
    void GetRect(gdi::Rect* rect) const;
    // The size of the bitmap in pixels; 0 when not valid.
    int Width() const;
    int Height() const;

    // Opaque solid fill of the rectangle (the whole bitmap when none); ignores the clip region.
    // 0 when not valid, else 1.
    int FillRect(gdi::COLORREF color, const gdi::Rect* rect = nullptr);
    // One segment with a geometric pen: style 0 solid, 1 dashed; flat ends, mitre joins.
    void DrawLines(int x0, int y0, int x1, int y1, int width, int style, gdi::COLORREF color);
    // The segments between consecutive points (0-1, 1-2, ..., count-2 to count-1), each drawn
    // and traced as DrawLines draws it (no joins; a dashed pattern starts again at each), under
    // one clip set for them all.
    void
    DrawPolyline(const gdi::Point* points, int count, int width, int style, gdi::COLORREF color);
    // Several polylines, polyline i the next counts[i] points, each drawn and traced as
    // DrawPolyline draws it, all under one clip set for them all.
    void DrawPolyPolyline(const gdi::Point* points,
                          const int* counts,
                          int polylines,
                          int width,
                          int style,
                          gdi::COLORREF color);
    // Fills one polygon (fill mode 1 alternate, 2 winding); no outline. `unused` is ignored and
    // `width` only traced.
    void FillPolygon(const gdi::Point* points,
                     int count,
                     int unused,
                     int fillMode,
                     int width,
                     gdi::COLORREF color);
    // Fills several polygons together with one fill mode (1 alternate, 2 winding): polygon i is
    // the next counts[i] points. The pixels of the polygons joined into one by lines out and back.
    void FillPolyPolygon(const gdi::Point* points,
                         const int* counts,
                         int polygons,
                         int fillMode,
                         gdi::COLORREF color);
    // Draws a run of UTF-16 text with its baseline origin at (x, y): `face` the PDF font face,
    // `width` the character advance and `height` the font height in pixels, `renderMode` the PDF
    // text render mode 0 ... 7, `angle` the baseline angle in degrees.
    void DrawText(int x,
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
                  bool vertical);
    // The font and baseline origin with which DrawText draws a run whose first code unit is
    // `first`: after the name mapping, the vertical form of the face and its nudge.
    struct TextPlacement
    {
        gdi::LogFont font;
        int x = 0;
        int y = 0;
    };
    TextPlacement PlaceText(int x,
                            int y,
                            char16_t first,
                            const char* face,
                            int width,
                            int height,
                            bool bold,
                            bool italic,
                            double angle,
                            bool vertical) const;
    // Draws a DIB picture (bit count 1, 4, 8, 24, 32; a 1-bit picture paints its set bits in
    // maskColor) halftone-scaled into (x, y, destWidth, destHeight); pixels that come out exactly
    // white (0xFFFFFF) leave the page unchanged. 0 when bits is none or the drawing failed.
    int DrawImage(int bitCount,
                  gdi::COLORREF maskColor,
                  int srcWidth,
                  int srcHeight,
                  const void* bits,
                  int x,
                  int y,
                  int destWidth,
                  int destHeight);
    // Writes the bitmap as JPEG to the open stream at its current position (the stream stays
    // open). bitCount 0 keeps the current header; 24 is the only format written. 1 when written,
    // 0 when not valid, no file, or the writing failed.
    int SaveJpeg(std::FILE* file, int bitCount);

    // The pixel at device (x, y) as COLORREF, or 0xFFFFFFFF outside or when not valid.
    std::uint32_t GetPixel(int x, int y) const;

    // The pixels, the one surface of this object.
    gdi::Surface m_hBitmap;
    // Character set of every font that DrawText creates; the renderer sets it per character.
    std::uint8_t m_charSet = 0;
    // 1 between a successful Create and the next Clear.
    int m_bValid = 0;
    // 0 when empty; 5 when made by Create.
    int m_nOrigin = 0;
    // The format in which pixels are read and written; none when empty. The Word converter reads
    // the picture size from bmiHeader.biWidth and biHeight.
    std::unique_ptr<gdi::BitmapInfo> m_pBitmapInfo;
    // When set, DrawLines, DrawPolyline, DrawPolyPolyline, FillPolygon, DrawText and DrawImage draw
    // only inside it. The region belongs to the caller, which sets it just before a call and clears
    // it just after.
    const gdi::Region* m_hClipRgn = nullptr;

private:
    std::unique_ptr<gdi::BitmapInfo> make_header(int width, int height, int bitCount) const;
};

// The one page bitmap of the process.
extern CBmpProc g_page_bitmap;

// The PDF-to-system font name table of config.ini beside the program:
//   [FontNameMapping]
//   FontCount=2
//   DefaultFontName=...
//   PdfFontName1=Arial      OsFontName1=Tahoma
class CFontNameMapping
{
public:
    // The process's table, made on first use.
    static CFontNameMapping& instance();

    // The mapping of an explicit file (for tests and tools); the process uses config.ini beside
    // the executable.
    explicit CFontNameMapping(std::string path);

    // Reads the file unless the tables are present: 0 when FontCount is 0 (the file is then read
    // again at the next call), else 1.
    int Load();
    // Replaces `name` by the system face of the first slot whose PDF name equals it byte for
    // byte; 1 when mapped, 0 otherwise.
    int MapName(std::string& name);

    int FontCount() const { return font_count_; }
    const std::string& DefaultFontName() const { return default_font_name_; }

    // The folder of the running program, with a trailing '/'.
    static std::string program_folder();

private:
    std::string path_;
    int font_count_ = 0;
    std::vector<std::string> pdf_names_;
    std::vector<std::string> os_names_;
    std::string default_font_name_;
};

// GetPrivateProfileString: the value of key in section of an INI file (names case-insensitive,
// value trimmed, cut to 31 bytes); `fallback` when absent or the file cannot be read.
std::string profile_string(const std::string& path,
                           std::string_view section,
                           std::string_view key,
                           std::string_view fallback);
// GetPrivateProfileInt: the leading decimal integer of the value, `fallback` when absent.
int profile_int(const std::string& path,
                std::string_view section,
                std::string_view key,
                int fallback);
