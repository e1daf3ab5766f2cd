// The engine's fonts: a wrapper around Poppler's font (built by ::GfxFont::makeFont, with its
// encodings, CMaps, ToUnicode maps and widths) that adds
//   - the writing mode, which a CID font copies from its CMap each time it decodes a character;
//   - a Windows character set (1, "default"; a Type 0 font may take "WinCharSet" from its
//     descendant font dictionary), which the renderer puts into the font it creates;
//   - the two-byte rule: a non-embedded simple font that is not a standard Latin font (or one
//     of its aliases) decodes a pair of high bytes as one character of the ANSI code page.
// Fonts are shared: a form's resources may die mid-page while layout records still hold one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <GfxFont.h>

namespace pdfr {

// One UTF-16 unit; characters reach the devices as 16-bit values.
using Unicode16 = std::uint16_t;
// The most UTF-16 units one character decodes to (values above 0xFFFF take two).
constexpr int kMaxCharUnicode = 8;

// Whether a base font name is one of the twelve standard Latin font names or one of their 45
// aliases (compared exactly; "Symbol", "ZapfDingbats" and subset names are not).
bool isBase14AliasName(std::string_view name);

class GfxFont
{
public:
    // Builds the font of a font dictionary (tag: the resource name; id: the dictionary's
    // reference, or a made-up identity for a direct dictionary).  Null when Poppler cannot
    // build it.
    static std::shared_ptr<GfxFont> makeFont(XRef* xref, const char* tag, Ref id, Dict* fontDict);

    GfxFont(const GfxFont&) = delete;
    GfxFont& operator=(const GfxFont&) = delete;

    const std::string& getTag() const { return font->getTag(); }
    const Ref* getID() const { return font->getID(); }
    bool matches(const char* tag) const { return font->matches(tag); }
    // The base font name as the dictionary gives it (no name for some Type 3 fonts).
    const std::optional<std::string>& getName() const { return font->getName(); }
    GfxFontType getType() const { return font->getType(); }
    bool isCIDFont() const { return font->isCIDFont(); }
    int getFlags() const { return font->getFlags(); }
    bool isFixedWidth() const { return font->isFixedWidth(); }
    bool isSerif() const { return font->isSerif(); }
    bool isSymbolic() const { return font->isSymbolic(); }
    bool isItalic() const { return font->isItalic(); }
    bool isBold() const { return font->isBold(); }
    const double* getFontMatrix() const { return font->getFontMatrix(); }
    const double* getFontBBox() const { return font->getFontBBox(); }
    double getAscent() const { return font->getAscent(); }
    double getDescent() const { return font->getDescent(); }

    // Whether the font descriptor names a font file stream of the font's type.
    bool isEmbedded() const { return embedded; }
    // 8-bit fonts: whether the base font name is a standard Latin name or an alias of one.
    bool isBase14Alias() const { return base14Alias; }
    // 0 horizontal, 1 vertical; a CID font sets it while decoding (0 before its first char).
    int getWMode() const { return wMode; }
    // The Windows character set for the renderer's logical font.
    int getWinCharSet() const { return winCharSet; }

    // Decodes the next character of s (len bytes left): its code, up to uSize UTF-16 units in
    // u (count in uLen), its displacement (dx, dy) and origin (ox, oy) in text space per unit
    // of font size.  Returns the number of bytes consumed (at least 1 while len > 0).
    int getNextChar(const char* s,
                    int len,
                    CharCode* code,
                    Unicode16* u,
                    int uSize,
                    int* uLen,
                    double* dx,
                    double* dy,
                    double* ox,
                    double* oy);

    // Poppler's font, for what the wrapper does not forward (encodings, widths, ToUnicode).
    const std::shared_ptr<::GfxFont>& getPopplerFont() const { return font; }

private:
    GfxFont(std::shared_ptr<::GfxFont> fontA, XRef* xref, Dict* fontDict);

    std::shared_ptr<::GfxFont> font;
    bool embedded = false;
    bool base14Alias = false;
    int wMode = 0;
    int winCharSet = 1;
};

// The fonts of one resource dictionary.  Fonts that cannot be built are left out.
class GfxFontDict
{
public:
    // fontDictRef: the reference of the /Font dictionary itself, or null when it is direct.
    GfxFontDict(XRef* xref, const Ref* fontDictRef, Dict* fontDict);

    // The font of a resource tag, or null.
    std::shared_ptr<GfxFont> lookup(const char* tag) const;
    int getNumFonts() const { return static_cast<int>(fonts.size()); }
    const std::shared_ptr<GfxFont>& getFont(int i) const { return fonts[i]; }

private:
    std::vector<std::shared_ptr<GfxFont>> fonts;
};

} // namespace pdfr
