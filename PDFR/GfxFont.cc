#include "PDFR/GfxFont.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <XRef.h>

#include "PDFR/GlobalParams.h"
#include "platform/codepage.h"

namespace pdfr {

namespace {

// The standard Latin font names and their aliases.  A font with one of these base font names
// never decodes two-byte characters: its high bytes are Latin letters.
constexpr std::array<std::string_view, 57> kBase14AliasNames = {
    // aliases
    "Arial", "Arial,Bold", "Arial,BoldItalic", "Arial,Italic", "Arial-Bold", "Arial-BoldItalic",
    "Arial-BoldItalicMT", "Arial-BoldMT", "Arial-Italic", "Arial-ItalicMT", "ArialMT",
    "Courier,Bold", "Courier,Italic", "Courier,BoldItalic", "CourierNew", "CourierNew,Bold",
    "CourierNew,BoldItalic", "CourierNew,Italic", "CourierNew-Bold", "CourierNew-BoldItalic",
    "CourierNew-Italic", "CourierNewPS-BoldItalicMT", "CourierNewPS-BoldMT",
    "CourierNewPS-ItalicMT", "CourierNewPSMT", "Helvetica,Bold", "Helvetica,BoldItalic",
    "Helvetica,Italic", "Helvetica-BoldItalic", "Helvetica-Italic", "TimesNewRoman",
    "TimesNewRoman,Bold", "TimesNewRoman,BoldItalic", "TimesNewRoman,Italic", "TimesNewRoman-Bold",
    "TimesNewRoman-BoldItalic", "TimesNewRoman-Italic", "TimesNewRomanPS", "TimesNewRomanPS-Bold",
    "TimesNewRomanPS-BoldItalic", "TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPS-BoldMT",
    "TimesNewRomanPS-Italic", "TimesNewRomanPS-ItalicMT", "TimesNewRomanPSMT",
    // the standard names they stand for
    "Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-BoldItalic", "Times-Italic"};

// Made-up identities of fonts given as direct dictionaries in a direct /Font dictionary: a
// generation number no real object has, and a number no other such font has.
constexpr int kDirectFontGen = 200000;
std::atomic<int> g_nextDirectFontNum{1};

// One Unicode value as UTF-16 units appended at u[k]; false when it does not fit.
bool appendUtf16(Unicode c, Unicode16* u, int uSize, int* k)
{
    if (c >= 0x10000 && c <= 0x10FFFF) {
        if (*k + 2 > uSize)
            return false;
        c -= 0x10000;
        u[(*k)++] = static_cast<Unicode16>(0xD800 + (c >> 10));
        u[(*k)++] = static_cast<Unicode16>(0xDC00 + (c & 0x3FF));
        return true;
    }
    if (*k + 1 > uSize)
        return false;
    u[(*k)++] = static_cast<Unicode16>(c > 0x10FFFF ? 0xFFFD : c);
    return true;
}

} // namespace

bool isBase14AliasName(std::string_view name)
{
    return std::find(kBase14AliasNames.begin(), kBase14AliasNames.end(), name) !=
           kBase14AliasNames.end();
}

std::shared_ptr<GfxFont> GfxFont::makeFont(XRef* xref, const char* tag, Ref id, Dict* fontDict)
{
    if (!xref || !tag || !fontDict)
        return nullptr;
    std::unique_ptr<::GfxFont> built = ::GfxFont::makeFont(xref, tag, id, fontDict);
    if (!built || !built->isOk())
        return nullptr;
    return std::shared_ptr<GfxFont>(
        new GfxFont(std::shared_ptr<::GfxFont>(std::move(built)), xref, fontDict));
}

GfxFont::GfxFont(std::shared_ptr<::GfxFont> fontA, XRef* xref, Dict* fontDict)
    : font(std::move(fontA))
{
    // Embedded: the descriptor names a font file that can be read as a stream.
    Ref embRef;
    if (font->getEmbeddedFontID(&embRef)) {
        Object file = xref->fetch(embRef);
        embedded = file.isStream();
    }

    if (!font->isCIDFont()) {
        const std::optional<std::string>& name = font->getName();
        base14Alias = name && isBase14AliasName(*name);
    } else {
        // A Type 0 font may name its Windows character set in its descendant font.
        Object descendants = fontDict->lookup("DescendantFonts");
        if (descendants.isArray() && descendants.arrayGetLength() > 0) {
            Object descendant = descendants.arrayGet(0);
            if (descendant.isDict()) {
                Object charSet = descendant.dictLookup("WinCharSet");
                if (charSet.isInt())
                    winCharSet = charSet.getInt();
            }
        }
    }
}

int GfxFont::getNextChar(const char* s,
                         int len,
                         CharCode* code,
                         Unicode16* u,
                         int uSize,
                         int* uLen,
                         double* dx,
                         double* dy,
                         double* ox,
                         double* oy)
{
    if (!font->isCIDFont()) {
        auto* font8 = static_cast<Gfx8BitFont*>(font.get());
        // Double-byte text written with a simple font: a pair of high bytes is one character
        // of the ANSI code page.  Only a double-byte code page has such pairs; under a
        // single-byte one each byte stays a character of its own.
        if (len >= 2 && !base14Alias && !embedded) {
            const unsigned b0 = static_cast<unsigned char>(s[0]);
            const unsigned b1 = static_cast<unsigned char>(s[1]);
            const int codePage = platform::ansi_code_page();
            if (b0 >= 0x81 && b0 <= 0xFE && b1 >= 0x80 && b1 <= 0xFE &&
                platform::is_double_byte_code_page(codePage)) {
                const std::u16string text =
                    platform::code_page_to_utf16(codePage, std::string_view(s, 2));
                if (text.size() == 1) {
                    *code = b0 << 8 | b1;
                    *uLen = 0;
                    if (uSize > 0) {
                        u[0] = text[0];
                        *uLen = 1;
                    }
                    *dx = font8->getWidth(static_cast<unsigned char>(b0)) +
                          font8->getWidth(static_cast<unsigned char>(b1));
                    *dy = *ox = *oy = 0;
                    return 2;
                }
            }
        }
    }

    const Unicode* pu = nullptr;
    int n = 0;
    const int bytes = font->getNextChar(s, len, code, &pu, &n, dx, dy, ox, oy);
    if (font->isCIDFont())
        wMode = font->getWMode();

    int k = 0;
    // A glyph name given by a "nameToUnicode" file overrides the font's own mapping, unless
    // the font has a ToUnicode map.
    if (!font->isCIDFont() && !font->hasToUnicodeCMap() && *code < 256 && GlobalParams::exists()) {
        char** names = static_cast<Gfx8BitFont*>(font.get())->getEncoding();
        Unicode configured;
        if (names && names[*code] &&
            GlobalParams::instance().hasConfiguredName(names[*code], &configured)) {
            appendUtf16(configured, u, uSize, &k);
            *uLen = k;
            return bytes;
        }
    }
    for (int i = 0; i < n && pu; ++i) {
        if (!appendUtf16(pu[i], u, uSize, &k))
            break;
    }
    *uLen = k;
    return bytes;
}

GfxFontDict::GfxFontDict(XRef* xref, const Ref* fontDictRef, Dict* fontDict)
{
    if (!fontDict)
        return;
    for (int i = 0; i < fontDict->getLength(); ++i) {
        const Object& entry = fontDict->getValNF(i);
        Object obj = entry.fetch(xref);
        if (!obj.isDict())
            continue;
        Ref id;
        if (entry.isRef()) {
            id = entry.getRef();
        } else if (fontDictRef) {
            // Generation numbers have at most five digits: a six-digit one is no real object.
            id.num = i;
            id.gen = 100000 + fontDictRef->num;
        } else {
            id.num = g_nextDirectFontNum.fetch_add(1);
            id.gen = kDirectFontGen;
        }
        if (auto font = GfxFont::makeFont(xref, fontDict->getKey(i), id, obj.getDict()))
            fonts.push_back(std::move(font));
    }
}

std::shared_ptr<GfxFont> GfxFontDict::lookup(const char* tag) const
{
    for (const auto& font : fonts) {
        if (font->matches(tag))
            return font;
    }
    return nullptr;
}

} // namespace pdfr
