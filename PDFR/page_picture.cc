#include "PDFR/page_picture.h"

#include <cstdlib>

#include "PDFR/CBmpProc.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

constexpr int kJpegBits = 24; // the one format the page bitmap writes

} // namespace

page_picture_size write_page_picture(std::FILE* out)
{
    finish_page_picture();
    // A bitmap that was never made has nothing to write: an empty picture would still be taken
    // for the page's (a 0-byte file, a 0 x 0 picture shape).
    if (!g_page_bitmap.m_bValid || !g_page_bitmap.m_pBitmapInfo) {
        tk_log(1, "The page bitmap was not made: no page picture");
        throw tk_exception(kCannotWritePicture, 0);
    }
    const auto& header = g_page_bitmap.m_pBitmapInfo->bmiHeader;
    const std::int64_t w = header.biWidth;
    const std::int64_t h = header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight;
    const bool written = g_page_bitmap.SaveJpeg(out, kJpegBits) != 0;
    // The JPEG library writes through the stream's buffer: what it could not hand on shows
    // only at the flush.
    if (!written || std::fflush(out) != 0 || std::ferror(out) != 0) {
        tk_log(1, "The page picture was not written completely");
        throw tk_exception(kCannotWritePicture, 0);
    }
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

page_picture_size save_page_picture(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) {
        tk_log(1, "Could not open new temporary file\n");
        throw tk_exception(kCannotOpenPicture, 0);
    }
    page_picture_size size;
    try {
        size = write_page_picture(f);
    } catch (const tk_exception&) {
        std::fclose(f);
        std::remove(name.c_str());
        throw;
    }
    if (std::fclose(f) != 0) {
        tk_log(1, "The page picture was not written completely");
        std::remove(name.c_str());
        throw tk_exception(kCannotWritePicture, 0);
    }
    return size;
}

} // namespace pdfr
