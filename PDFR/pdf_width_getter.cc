// The text width measurer on the GDI stand-in's fonts: one font at a time, measured on the
// constant 96 pixels per inch screen.
#include "PDFR/pdf_width_getter.h"

#include <algorithm>
#include <string>

#include "TK/tk_log.h"

namespace {

// Sizes are scaled toward what the converted documents' fonts measure on screen: below this
// size (points) by kSmallScale, above kLargeFrom by kLargeScale, unscaled in between (inclusive).
constexpr float kSmallBelow = 5.5f;
constexpr float kSmallScale = 0.9f;
constexpr float kLargeFrom = 10.0f;
constexpr float kLargeScale = 1.1f;
constexpr float kPointsPerInch = 72.0f;

} // namespace

pdf_width_getter::pdf_width_getter()
{
    tk_log(2, "pdf_width_getter::ctor");
    gdi::ensure_gui();
    logfont_.lfCharSet = 1; // DEFAULT_CHARSET
    logfont_.lfPitchAndFamily = 0;
}

pdf_width_getter::~pdf_width_getter()
{
    tk_log(2, "pdf_width_getter::dtor");
    font_.reset();
}

void pdf_width_getter::set_font(std::string_view face, float size, bool bold, bool italic)
{
    const std::string name(face);
    tk_log(1, "pdf_width_getter::set_font(%s, %f)", name.c_str(), double(size));
    logfont_.lfFaceName = name.substr(0, 31);
    logfont_.lfWeight = bold ? 700 : 0;
    logfont_.lfItalic = italic ? 1 : 0;

    float s = size;
    if (s < kSmallBelow)
        s = s * kSmallScale;
    else if (s > kLargeFrom)
        s = s * kLargeScale;
    // A negative height asks for the em height; truncated toward zero, kept in int range.
    const float pixels = float(gdi::kScreenDpi) * s / kPointsPerInch;
    const float limited = pixels != pixels ? 0.0f : std::clamp(pixels, -1e6f, 1e6f);
    logfont_.lfHeight = -int(limited);

    // The new font replaces the old one; when it cannot be made the old one stays in use.
    if (std::unique_ptr<gdi::Font> font = gdi::Font::create(logfont_))
        font_ = std::move(font);
}

double pdf_width_getter::get_width(std::string_view text)
{
    const std::string bytes(text);
    tk_log(1, "pdf_width_getter::get_width(%s)", bytes.c_str());
    return measure(gdi::decode_ansi(text));
}

double pdf_width_getter::get_width(std::u16string_view text)
{
    tk_log(1, "pdf_width_getter::get_width(%d UTF-16 units)", int(text.size()));
    return measure(text);
}

double pdf_width_getter::measure(std::u16string_view text)
{
    if (text.empty())
        return 0;
    if (!font_) // the device context's default font
        font_ = gdi::Font::create(gdi::system_logfont());
    if (!font_)
        return 0;
    return double(font_->extent(text).cx) / gdi::kScreenDpi;
}

double pdf_width_getter::get_pixelsX()
{
    tk_log(1, "pdf_width_getter::get_pixelsX()");
    return double(gdi::kScreenDpi) / 72.0;
}
