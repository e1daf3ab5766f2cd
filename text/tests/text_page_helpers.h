// Hand-built pages: strings drawn at device positions into a TextPage, and the page's bytes.
#pragma once

#include <UnicodeMap.h>
#include <UnicodeMapFuncs.h>
#include <UnicodeMapTables.h>

#include <string>

#include "text/TextPage.h"

namespace text_test {

using namespace text_layout;

// Poppler's resident output encodings, made the way the engine's parameters make them.
inline const UnicodeMap* latin1Map()
{
    static UnicodeMap map("Latin1", false, latin1UnicodeMapRanges, latin1UnicodeMapLen);
    return &map;
}

inline const UnicodeMap* utf8Map()
{
    static UnicodeMap map("UTF-8", true, &mapUTF8);
    return &map;
}

inline void appendTo(void* stream, const char* text, int len)
{
    static_cast<std::string*>(stream)->append(text, static_cast<size_t>(len));
}

// A US Letter page displayed upside down at 72 dpi: device y = 792 - user y.
struct HandPage
{
    static constexpr double kHeight = 792;
    static constexpr double kWidth = 612;

    explicit HandPage(TextEncoding enc = {latin1Map(), TextEOL::dos_crlf}, double avgWidth = 0.5)
        : page(enc)
    {
        page.setPageSize(kWidth, kHeight);
        font.id = &font;
        font.widths.assign(256, avgWidth);
        state.ctm[3] = -1;
        state.ctm[5] = kHeight;
        state.font = &font;
    }

    // Draws s with its baseline at device (x, base), each glyph advance × fs wide.
    void text(double x, double base, double fs, const std::u16string& s, double advance = 0.5)
    {
        state.fontSize = fs;
        page.updateFont(state);
        const double uy = kHeight - base;
        page.beginWord(state, x, uy);
        for (char16_t c : s) {
            page.addChar(state, x, uy, advance * fs, 0, c, &c, 1);
            x += advance * fs;
        }
        page.endWord();
    }

    std::string dump(bool phys = true)
    {
        page.coalesce();
        std::string out;
        page.dump(&out, appendTo, phys);
        return out;
    }

    TextFontDesc font;
    TextState state;
    TextPage page;
};

} // namespace text_test
