// The text width measurer: how wide a run of text is in an installed font on the 96 pixels per
// inch screen. The layout engines size blanks, gaps and frames with it. One instance at a time,
// held by the Word or HTML output device; the layout reaches it through the singleton accessor.
#pragma once

#include <memory>
#include <string_view>

#include "TK/tk_singl.h"
#include "platform/gdi/gdi.h"

class pdf_width_getter : public tk_singleton<pdf_width_getter>
{
public:
    pdf_width_getter();
    // Not virtual: nothing derives from it, and the singleton registers before the object is
    // complete.
    ~pdf_width_getter();

    // Makes the font of the following measurements: the face (its first 31 bytes), the size in
    // points (below 5.5 scaled by 0.9, above 10 by 1.1), bold, italic.
    void set_font(std::string_view face, float size, bool bold, bool italic);
    // The width in inches of ANSI code-page text in the current font (the system font before any
    // set_font). An empty text is 0.
    double get_width(std::string_view text);
    // The width in inches of UTF-16 text in the current font. Characters the font lacks are
    // measured in the font the system falls back to for them (CJK, Cyrillic, ...), as a browser
    // draws them.
    double get_width(std::u16string_view text);
    // Screen pixels per point: 96 / 72.
    double get_pixelsX();

    // The LOGFONT height that the last set_font asked for (negative: an em height in pixels).
    int font_height() const { return logfont_.lfHeight; }

private:
    double measure(std::u16string_view text);

    std::unique_ptr<gdi::Font> font_;
    gdi::LogFont logfont_;
};
