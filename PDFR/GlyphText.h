// What a drawn glyph contributes as text, the rules every layout fork applies to the character
// calls of the interpreter (code and Unicode values) before a glyph joins a word.
//
// Header only and free of the engine's classes, so a fork's tests can use it on hand-built pages.
#pragma once

#include <cstdint>

namespace pdfr {

// The DEL rule: a glyph that stands for the control character DEL adds nothing to a word.
//
// A glyph with a Unicode value is DEL only when that value is U+007F: the code says nothing
// about it, in simple fonts as in composite ones (office suites give the 128th glyph of a subset
// font the code 127 and name its real character, a katakana or a letter, in ToUnicode). A glyph
// without a Unicode value is written as its code, so there code 127 stands for DEL.
//
// u: the uLen UTF-16 units of the glyph (std::uint16_t or char16_t).
template <class Unit> bool isDeleteGlyph(unsigned code, const Unit* u, int uLen)
{
    constexpr unsigned kDelete = 0x7F;
    if (uLen > 0 && u != nullptr)
        return uLen == 1 && static_cast<unsigned>(u[0]) == kDelete;
    return code == kDelete;
}

// A control character (below U+0020) is no text a reader can see: a form feed of a TeX math
// font or a carriage return of a Type 3 ligature would break a plain-text page. Writers that
// lay text out in lines put a blank in its place.
inline bool isControlChar(std::uint32_t c)
{
    return c < 0x20;
}

} // namespace pdfr
