// What a drawn glyph contributes as text, the rules every layout fork applies to the character
// calls of the interpreter (code and Unicode values) before a glyph joins a word.
//
// Header only and free of the engine's classes, so a fork's tests can use it on hand-built pages.
#pragma once

#include <cstdint>

namespace pdfr {

// The DEL rule: a glyph that stands for the control character DEL adds nothing to a word.
//
// Code 127 is DEL only where codes are single bytes of a simple font (Type 1, TrueType,
// Type 3). In a composite (CID) font the code names a glyph of the font's own collection, and
// glyph 127 of a subset font is a real character (a katakana, a bullet): only its Unicode
// value can say it is DEL. A glyph without a Unicode value is written as its code, so there the
// code stands for the value.
//
// simpleFont: the glyph's font has one-byte codes (also true when no font is set).
// u: the uLen UTF-16 units of the glyph (std::uint16_t or char16_t).
template <class Unit> bool isDeleteGlyph(bool simpleFont, unsigned code, const Unit* u, int uLen)
{
    constexpr unsigned kDelete = 0x7F;
    if (simpleFont && code == kDelete)
        return true;
    if (uLen == 1 && u != nullptr)
        return static_cast<unsigned>(u[0]) == kDelete;
    return uLen <= 0 && code == kDelete;
}

// A control character (below U+0020) is no text a reader can see: a form feed of a TeX math
// font or a carriage return of a Type 3 ligature would break a plain-text page. Writers that
// lay text out in lines put a blank in its place.
inline bool isControlChar(std::uint32_t c)
{
    return c < 0x20;
}

} // namespace pdfr
