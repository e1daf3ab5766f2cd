// Fonts: base-14 aliases, the two-byte rule under double- and single-byte code pages, writing
// mode, Windows character set, characters beyond 16 bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PDFR/GfxFont.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "platform/codepage.h"

namespace {

// Results of one getNextChar call: the bytes consumed, the character code, the UTF-16 text, the
// advance (dx, dy) and the origin (ox, oy).
struct Decoded
{
    int bytes = 0;
    CharCode code = 0;
    std::u16string text;
    double dx = 0, dy = 0, ox = 0, oy = 0;
};

// Decodes only the first character of s, passing the whole string so the font can see any trail
// byte. The local buffer always holds kMaxCharUnicode units, but only uSize is offered to the
// font, so the capacity limit can be tested.
Decoded decode(pdfr::GfxFont& font, const std::string& s, int uSize = pdfr::kMaxCharUnicode)
{
    Decoded d;
    pdfr::Unicode16 u[pdfr::kMaxCharUnicode];
    // Starts at -1 so that a call which never writes the length fails the first check below.
    int uLen = -1;
    d.bytes = font.getNextChar(s.data(), static_cast<int>(s.size()), &d.code, u, uSize, &uLen,
                               &d.dx, &d.dy, &d.ox, &d.oy);
    EXPECT_GE(uLen, 0);
    EXPECT_LE(uLen, uSize);
    // Clamping to zero keeps assign from taking a reversed range after a failed check.
    d.text.assign(u, u + std::max(uLen, 0));
    return d;
}

// Each test gets page 1's Font resources from engine-fonts.pdf under a fresh GlobalParams. The
// ANSI code page is saved first and restored in TearDown, so tests that switch it do not leak into
// later ones.
class Fonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCodePage = platform::ansi_code_page();
        params = std::make_unique<pdfr::GlobalParams>();
        doc = std::make_unique<pdfr::PDFDoc>(std::string(MW_FIXTURE_DIR) + "/engine-fonts.pdf");
        ASSERT_TRUE(doc->isOk());
        Dict* res = doc->getPage(1)->getResourceDict();
        ASSERT_NE(res, nullptr);
        Object fontObj = res->lookup("Font");
        ASSERT_TRUE(fontObj.isDict());
        dict = std::make_unique<pdfr::GfxFontDict>(doc->getXRef(), nullptr, fontObj.getDict());
    }
    void TearDown() override
    {
        platform::set_ansi_code_page(savedCodePage);
        // Torn down in the reverse order of construction: the font dictionary before the document
        // it was read from, and the parameters last.
        dict.reset();
        doc.reset();
        params.reset();
    }
    // lookup hands back a shared pointer held by dict, so the returned reference stays usable only
    // while dict keeps the font.
    pdfr::GfxFont& font(const char* tag)
    {
        auto f = dict->lookup(tag);
        EXPECT_NE(f, nullptr) << tag;
        return *f;
    }

    int savedCodePage = 0;
    std::unique_ptr<pdfr::GlobalParams> params;
    std::unique_ptr<pdfr::PDFDoc> doc;
    std::unique_ptr<pdfr::GfxFontDict> dict;
};

// Aliases match exactly: lower case, a subset prefix such as "ABCDEF+" and a space-separated style
// are all rejected. Symbol, ZapfDingbats and the empty name are not aliases either.
TEST(Base14Alias, NamesOfEitherColumnOnly)
{
    const struct
    {
        const char* name;
        bool alias;
    } cases[] = {
        {"Arial", true},
        {"Arial,BoldItalic", true},
        {"CourierNewPSMT", true},
        {"TimesNewRomanPS-BoldItalicMT", true},
        {"Helvetica-Italic", true},
        {"Courier", true},
        {"Times-Italic", true},
        {"Helvetica-BoldOblique", true},
        {"Symbol", false},
        {"ZapfDingbats", false},
        {"ABCDEF+Arial", false},
        {"arial", false},
        {"Arial Bold", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdfr::isBase14AliasName(c.name), c.alias) << c.name;
}

TEST_F(Fonts, PropertiesOfEachFont)
{
    // The dictionary holds ten fonts, more than the table below lists; an unknown tag gives
    // nullptr.
    EXPECT_EQ(dict->getNumFonts(), 10);
    EXPECT_EQ(dict->lookup("XX"), nullptr);

    const struct
    {
        const char* tag;
        bool alias, embedded, cid;
        int winCharSet;
    } cases[] = {
        {"TT", false, false, false, 1},  {"AR", true, false, false, 1},
        {"EM", false, true, false, 1},   {"HV", true, false, false, 1},
        {"V1", false, false, true, 128}, // WinCharSet 128 in the descendant font
        {"H1", false, false, true, 1},   // given as a name: ignored
        {"H2", false, false, true, 1},   // given as a real: ignored
    };
    // WMode reads 0 for every font here, V1 included, because no character has been decoded yet.
    for (const auto& c : cases) {
        pdfr::GfxFont& f = font(c.tag);
        EXPECT_EQ(f.isBase14Alias(), c.alias) << c.tag;
        EXPECT_EQ(f.isEmbedded(), c.embedded) << c.tag;
        EXPECT_EQ(f.isCIDFont(), c.cid) << c.tag;
        EXPECT_EQ(f.getWinCharSet(), c.winCharSet) << c.tag;
        EXPECT_EQ(f.getWMode(), 0) << c.tag;
    }
}

// Under code page 932, lead byte 0x82 and trail byte 0xA0 form one code, 0x82 * 256 + 0xA0 =
// 0x82A0. The advance adds the single-byte widths of both bytes.
TEST_F(Fonts, TwoByteCharacterUnderTheJapaneseCodePage)
{
    platform::set_ansi_code_page(932);
    Decoded d = decode(font("TT"), "\x82\xA0");
    EXPECT_EQ(d.bytes, 2);
    EXPECT_EQ(d.code, 0x82A0u);
    EXPECT_EQ(d.text, u"\u3042");
    EXPECT_DOUBLE_EQ(d.dx, 0.3 + 0.7); // width(0x82) + width(0xA0)
    EXPECT_EQ(d.dy, 0);
}

// A FontFile entry that is not a stream does not count as embedded, so the pair is still read as
// one character.
TEST_F(Fonts, FontFileThatIsNoStreamDoesNotStopTheTwoByteRule)
{
    platform::set_ansi_code_page(932);
    EXPECT_EQ(decode(font("NS"), "\x82\xA0").bytes, 2);
}

// Each pair fails one condition: a lead or trail byte out of range, no trail byte at all, a pair
// the code page does not map, or a standard, aliased or embedded font. In every case one byte is
// consumed and the code is that byte.
TEST_F(Fonts, PairsThatStayOneByteCharacters)
{
    platform::set_ansi_code_page(932);
    const struct
    {
        const char* name;
        const char* tag;
        std::string bytes;
    } cases[] = {
        {"lead byte 0x80", "TT", "\x80\xA0"},
        {"lead byte 0xFF", "TT", "\xFF\xA0"},
        {"trail byte 0x7F", "TT", "\x82\x7F"},
        {"trail byte 0xFF", "TT", "\x82\xFF"},
        {"last byte of the string", "TT", "\x82"},
        {"pair the code page does not map", "TT", "\x85\x80"},
        {"standard font alias", "AR", "\x82\xA0"},
        {"standard font", "HV", "\x82\xA0"},
        {"embedded font", "EM", "\x82\xA0"},
    };
    for (const auto& c : cases) {
        Decoded d = decode(font(c.tag), c.bytes);
        EXPECT_EQ(d.bytes, 1) << c.name;
        // The cast makes bytes from 0x80 up compare as 0x80..0xFF rather than as negative chars.
        EXPECT_EQ(d.code, static_cast<unsigned char>(c.bytes[0])) << c.name;
    }
}

TEST_F(Fonts, SingleByteCodePageKeepsEveryByteACharacter)
{
    // "çã" in CP1252: two characters, neither lost.
    platform::set_ansi_code_page(1252);
    pdfr::GfxFont& f = font("TT");
    // Code page 1252 has no lead bytes, so 0xE7 is decoded alone. The second call passes the
    // remaining byte, as a caller advancing by the consumed count would.
    Decoded first = decode(f, "\xE7\xE3");
    EXPECT_EQ(first.bytes, 1);
    EXPECT_EQ(first.text, u"\u00E7");
    Decoded second = decode(f, "\xE3");
    EXPECT_EQ(second.bytes, 1);
    EXPECT_EQ(second.text, u"\u00E3");
    EXPECT_EQ(decode(f, "\x82\xA0").bytes, 1);
}

// A CID font reports its writing mode only after decoding. V1 turns vertical on the first decode
// and gets a non-zero vertical advance, while H1 stays horizontal.
TEST_F(Fonts, CidFontTakesItsWritingModeWhenDecoding)
{
    pdfr::GfxFont& vertical = font("V1");
    EXPECT_EQ(vertical.getWMode(), 0);
    Decoded d = decode(vertical, std::string("\x00\x05", 2));
    EXPECT_EQ(d.bytes, 2);
    EXPECT_EQ(d.code, 5u);
    EXPECT_EQ(vertical.getWMode(), 1);
    EXPECT_NE(d.dy, 0); // vertical metrics

    pdfr::GfxFont& horizontal = font("H1");
    decode(horizontal, std::string("\x00\x05", 2));
    EXPECT_EQ(horizontal.getWMode(), 0);
}

TEST_F(Fonts, UnicodeBeyondSixteenBitsBecomesSurrogatePairs)
{
    pdfr::GfxFont& f = font("UC");
    // The ToUnicode map gives one code a character above U+FFFF, which comes out as two UTF-16
    // units.
    EXPECT_EQ(decode(f, "A").text, u"\U0001F600");
    // Nine characters for one code: the caller's capacity bounds the units.
    EXPECT_EQ(decode(f, "B").text, u"ABCDEFGH");
    // With a capacity of 3, only the first three units are kept.
    EXPECT_EQ(decode(f, "B", 3).text, u"ABC");
    // A capacity of 1 cannot hold both halves of the pair, so nothing is written.
    EXPECT_EQ(decode(f, "A", 1).text, u""); // a pair is never split
}

// DF's glyph names are first decoded without configuration. The test then writes a nameToUnicode
// file, rebuilds the parameters, document and fonts so the fonts are built again under the new
// GlobalParams, and checks that the configured names win.
TEST_F(Fonts, ConfiguredGlyphNamesOverrideTheFontsMapping)
{
    EXPECT_NE(decode(font("DF"), "A").text, u"\u00E9");
    EXPECT_EQ(decode(font("DF"), "B").text, u"B");

    // A pdfrc whose nameToUnicode file names the glyph.
    const std::string dir = std::string(MW_BINARY_DIR) + "/engine-font-names";
    std::filesystem::create_directories(dir);
    // Each line gives a hexadecimal Unicode value, then a glyph name: engineglyph becomes U+00E9,
    // and glyph B becomes U+0058 'X'.
    std::ofstream(dir + "/names.txt") << "00e9 engineglyph\n0058 B\n";
    std::ofstream(dir + "/pdfrc") << "nameToUnicode " << dir << "/names.txt\n";
    // Resetting in the same order as TearDown releases the fonts and the document before the
    // parameters they were built with.
    dict.reset();
    doc.reset();
    params.reset();
    params = std::make_unique<pdfr::GlobalParams>(dir + "/pdfrc");
    doc = std::make_unique<pdfr::PDFDoc>(std::string(MW_FIXTURE_DIR) + "/engine-fonts.pdf");
    Object fontObj = doc->getPage(1)->getResourceDict()->lookup("Font");
    ASSERT_TRUE(fontObj.isDict());
    dict = std::make_unique<pdfr::GfxFontDict>(doc->getXRef(), nullptr, fontObj.getDict());
    EXPECT_EQ(decode(font("DF"), "A").text, u"\u00E9");
    EXPECT_EQ(decode(font("DF"), "B").text, u"X");
    // A font with a ToUnicode map keeps its own.
    EXPECT_EQ(decode(font("UC"), "B").text, u"ABCDEFGH");
    // The directory is removed so a later run starts from a missing configuration.
    std::filesystem::remove_all(dir);
}

TEST_F(Fonts, FontOutlivesItsResourceDictionary)
{
    // The shared pointer keeps the font alive after the dictionary that made it is destroyed;
    // decoding then still applies the two-byte rule.
    std::shared_ptr<pdfr::GfxFont> kept = dict->lookup("TT");
    dict.reset();
    platform::set_ansi_code_page(932);
    EXPECT_EQ(decode(*kept, "\x82\xA0").text, u"\u3042");
}

} // namespace
