// dump of hand-built pages: padding, columns, blank lines for gaps, the same-row rules, the
// page end, the output encodings and ends of line.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "text/tests/text_page_helpers.h"

namespace {

using namespace text_test;

struct DumpCase
{
    const char* name;
    void (*draw)(HandPage&);
    std::string expected;
};

const DumpCase kCases[] = {
    {"an empty page is a form feed and one end of line", [](HandPage&) {}, "\x0c\r\n"},
    {"one word", [](HandPage& p) { p.text(0, 100, 10, u"Hello"); }, "Hello\r\n\x0c\r\n"},
    {"a line right of an earlier one is padded to that line's end plus the gap (at most 4)",
     [](HandPage& p) {
         p.text(0, 100, 10, u"ab");   // x 0..10, y 90.5..103.5
         p.text(100, 114, 10, u"cd"); // top 104.5: 0.1 sizes below, one end of line
     },
     "ab\r\n      cd\r\n\x0c\r\n"},
    {"a line starting under a character of an earlier line starts in its column",
     [](HandPage& p) {
         p.text(0, 100, 10, u"abcdef"); // right edges 5, 10, 15, ...
         p.text(12, 114, 10, u"gh");    // starts inside "c"
     },
     "abcdef\r\n  gh\r\n\x0c\r\n"},
    {"a gap of 2.4 font sizes gives 3 ends of line",
     [](HandPage& p) {
         p.text(0, 100, 10, u"top");   // bottom 103.5
         p.text(0, 136.5, 10, u"low"); // top 127.0: 2.35 sizes -> 2 + 1
     },
     "top\r\n\r\n\r\nlow\r\n\x0c\r\n"},
    {"a gap of 10 font sizes gives 5 ends of line",
     [](HandPage& p) {
         p.text(0, 100, 10, u"top");
         p.text(0, 212.5, 10, u"low"); // top 203: 9.95 sizes
     },
     "top\r\n\r\n\r\n\r\n\r\nlow\r\n\x0c\r\n"},
    {"text drawn twice 0.05 sizes apart (fake bold) is written once",
     [](HandPage& p) {
         p.text(50, 100, 10, u"Bold");
         p.text(50.5, 100, 10, u"Bold");
     },
     "Bold\r\n\x0c\r\n"},
    {"characters outside the page are dropped",
     [](HandPage& p) {
         p.text(-20, 100, 10, u"ab"); // x < 0
         p.text(0, 100, 10, u"in");
         p.text(0, 800, 10, u"zz"); // below the page
     },
     "in\r\n\x0c\r\n"},
    {"U+2014 is two bytes in Latin1 and takes two columns; an unencodable character none",
     [](HandPage& p) {
         p.text(0, 100, 10, u"a\u2014\u4e00b"); // right edges 5, 10, 15, 20
         p.text(16, 114, 10, u"c");             // under "b": column 3
     },
     "a--b\r\n   c\r\n\x0c\r\n"},
};

void PrintTo(const DumpCase& c, std::ostream* os)
{
    *os << c.name;
}

class DumpTable : public ::testing::TestWithParam<DumpCase>
{
};

TEST_P(DumpTable, WritesThePage)
{
    HandPage page;
    GetParam().draw(page);
    EXPECT_EQ(page.dump(), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Pages, DumpTable, ::testing::ValuesIn(kCases));

// The font's average width is 2/3, so a blank is a gap above 0.2 sizes and a line holds gaps up
// to 0.95 x 1.33 sizes.
struct GapCase
{
    double gap; // font sizes between "ab" and "cd"
    const char* expected;
};

TEST(DumpGaps, WordGapsBecomeBlanksOrPaddedLinesOnOneRow)
{
    const GapCase cases[] = {
        {0.1, "abcd\r\n\x0c\r\n"},      // below minSpaceWidth: one word
        {0.3, "ab cd\r\n\x0c\r\n"},     // a blank
        {3.0, "ab  cd\r\n\x0c\r\n"},    // two lines: column 2 + whole part of 3 / 1.33
        {20.0, "ab    cd\r\n\x0c\r\n"}, // the gap is worth at most 4 blanks
    };
    for (const GapCase& c : cases) {
        HandPage p({latin1Map(), TextEOL::dos_crlf}, 2.0 / 3.0);
        p.text(0, 100, 10, u"ab");
        p.text(10 + c.gap * 10, 100, 10, u"cd");
        EXPECT_EQ(p.dump(), c.expected) << "gap " << c.gap;
    }
}

TEST(DumpCharacters, DeleteCodeIsDroppedAndAGlyphWithoutUnicodeIsWrittenAsItsCode)
{
    HandPage p;
    p.state.fontSize = 10;
    p.page.updateFont(p.state);
    const double uy = HandPage::kHeight - 100;
    const char16_t a = u'a', ctl = 1;
    p.page.beginWord(p.state, 0, uy);
    p.page.addChar(p.state, 0, uy, 5, 0, 'a', &a, 1);
    p.page.addChar(p.state, 5, uy, 5, 0, 127, nullptr, 0); // DEL: nothing
    p.page.addChar(p.state, 5, uy, 5, 0, 'Q', nullptr, 0); // no Unicode value: the code
    p.page.addChar(p.state, 10, uy, 5, 0, 'R', &ctl, 1);   // a control value below the code
    p.page.endWord();
    EXPECT_EQ(p.dump(), "aQR\r\n\x0c\r\n");
}

// Glyphs whose text is not plain printable BMP text. draw() gets the page, whose font is simple
// unless the case says composite; each glyph is 5 points wide.
struct GlyphCase
{
    const char* name;
    bool utf8;
    bool composite;
    std::vector<std::pair<unsigned, std::u16string>> glyphs; // code, Unicode values
    const char* expected;
};

TEST(DumpCharacters, DeleteControlAndAstralGlyphs)
{
    const GlyphCase cases[] = {
        {"glyph 127 of a two-byte font is a character",
         true,
         true,
         {{'a', u"a"}, {127, u"\u30bd"}, {'b', u"b"}},
         "a\xe3\x82\xbd"
         "b\n\x0c\n"},
        {"a two-byte glyph whose value is U+007F is dropped",
         true,
         true,
         {{'a', u"a"}, {0x42, u"\x7f"}, {'b', u"b"}},
         "a b\n\x0c\n"}, // its place is a gap
        {"code 127 of a simple font with a Unicode value is that character",
         true,
         false,
         {{'a', u"a"}, {127, u"\u30bd"}, {'b', u"b"}},
         "a\xe3\x82\xbd"
         "b\n\x0c\n"},
        {"code 127 of a simple font without a Unicode value is dropped",
         true,
         false,
         {{'a', u"a"}, {127, u""}, {'b', u"b"}},
         "a b\n\x0c\n"},
        {"a simple-font glyph whose value is U+007F is dropped",
         true,
         false,
         {{'a', u"a"}, {'q', u"\x7f"}, {'b', u"b"}},
         "a b\n\x0c\n"},
        {"control characters without a Unicode value are blanks (UTF-8)",
         true,
         false,
         {{'a', u""}, {12, u""}, {13, u""}, {10, u""}, {0, u""}, {'b', u""}},
         "a    b\n\x0c\n"},
        {"control values of a glyph are blanks (Latin1)",
         false,
         false,
         {{'a', u"a"}, {200, u"\x0c\x0d"}, {'b', u"b"}},
         "a  b\n\x0c\n"},
        {"a surrogate pair is one UTF-8 character",
         true,
         true,
         {{'a', u"a"}, {1, u"\U0001D400"}, {'b', u"b"}},
         "a\xf0\x9d\x90\x80"
         "b\n\x0c\n"},
        {"a glyph of a pair and a letter shares its width between two characters",
         true,
         true,
         {{1, u"\U0001F600x"}, {'b', u"b"}},
         "\xf0\x9f\x98\x80"
         "xb\n\x0c\n"},
        {"a lone surrogate is U+FFFD in UTF-8",
         true,
         true,
         {{'a', u"a"}, {1, std::u16string(1, char16_t(0xD835))}, {'b', u"b"}},
         "a\xef\xbf\xbd"
         "b\n\x0c\n"},
        {"a pair that Latin1 cannot encode writes nothing",
         false,
         true,
         {{'a', u"a"}, {1, u"\U0001D400"}, {'b', u"b"}},
         "ab\n\x0c\n"},
    };
    for (const GlyphCase& c : cases) {
        HandPage p({c.utf8 ? utf8Map() : latin1Map(), TextEOL::unix_lf});
        p.font.composite = c.composite;
        p.state.fontSize = 10;
        p.page.updateFont(p.state);
        const double uy = HandPage::kHeight - 100;
        double x = 0;
        p.page.beginWord(p.state, x, uy);
        for (const auto& [code, u] : c.glyphs) {
            p.page.addChar(p.state, x, uy, 5, 0, code, u.data(), static_cast<int>(u.size()));
            x += 5;
        }
        p.page.endWord();
        EXPECT_EQ(p.dump(), c.expected) << c.name;
    }
}

TEST(DumpEncoding, AUtf8CharacterBeyondU_FFFFTakesOneColumn)
{
    HandPage p({utf8Map(), TextEOL::unix_lf});
    p.text(0, 100, 10, u"a\U0001D400b"); // the pair is drawn as two glyphs here: right edges
                                         // 5, 10, 15, 20; the line below starts under "b"
    p.text(16, 114, 10, u"c");
    EXPECT_EQ(p.dump(), "a\xf0\x9d\x90\x80"
                        "b\n  c\n\x0c\n");
}

TEST(DumpCharacters, CharactersAtPositionsThatAreNotNumbersAreDropped)
{
    HandPage p;
    p.text(0, 100, 10, u"kept");
    p.state.ctm[2] = std::numeric_limits<double>::infinity(); // y x inf: not a number at y 0
    p.state.fontSize = 10;
    p.page.updateFont(p.state);
    const char16_t c = u'x';
    p.page.addChar(p.state, 5, 0, 5, 0, 'x', &c, 1);
    p.page.endWord();
    EXPECT_EQ(p.dump(), "kept\r\n\x0c\r\n");
}

TEST(DumpEncoding, Utf8ColumnsCountCharactersNotBytes)
{
    HandPage p({utf8Map(), TextEOL::unix_lf});
    p.text(0, 100, 10, u"a\u2014b"); // right edges 5, 10, 15
    p.text(11, 114, 10, u"c");       // under "b": column 2
    EXPECT_EQ(p.dump(), "a\xe2\x80\x94"
                        "b\n  c\n\x0c\n");
}

TEST(DumpEncoding, EndOfLineStyles)
{
    const std::pair<TextEOL, const char*> cases[] = {
        {TextEOL::unix_lf, "x\n\n\ny\n\x0c\n"},
        {TextEOL::mac_cr, "x\r\r\ry\r\x0c\r"},
        {TextEOL::dos_crlf, "x\r\n\r\n\r\ny\r\n\x0c\r\n"},
    };
    for (const auto& [eol, expected] : cases) {
        HandPage p({latin1Map(), eol});
        p.text(0, 100, 10, u"x");
        p.text(0, 136.5, 10, u"y");
        EXPECT_EQ(p.dump(), expected);
    }
}

// Characters are encoded from a table made once per map: every code point gives the map's own
// bytes, on both sides of the table's end, and a changed map is asked anew.
TEST(DumpEncoding, EncodedCharactersAreTheMapsBytes)
{
    auto direct = [](const UnicodeMap* map, char32_t c) {
        char buf[8];
        const int n = map->mapUnicode(c, buf, sizeof buf);
        return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    };
    TextEncoding enc(latin1Map(), TextEOL::dos_crlf);
    for (const UnicodeMap* map : {latin1Map(), utf8Map(), latin1Map()}) {
        enc.map = map; // the same encoding object, its table made for the previous map
        for (char32_t c = 0; c < TextEncoding::kCachedChars + 0x100; ++c)
            ASSERT_EQ(enc.encode(c), direct(map, c))
                << map->getEncodingName() << " U+" << std::hex << unsigned(c);
        for (char32_t c : {char32_t(0x2014), char32_t(0xFFFD), char32_t(0x1F600)})
            EXPECT_EQ(enc.encode(c), direct(map, c))
                << map->getEncodingName() << " U+" << std::hex << unsigned(c);
    }
    EXPECT_EQ(TextEncoding(utf8Map()).encode(0xE9), "\xc3\xa9");
    EXPECT_EQ(TextEncoding(latin1Map()).encode(0xE9), "\xe9");
    EXPECT_EQ(TextEncoding(latin1Map()).encode(0x3B1), "") << "alpha is not Latin-1";
}

TEST(DumpEncoding, NoEncodingWritesNothing)
{
    HandPage p({nullptr, TextEOL::dos_crlf});
    p.text(0, 100, 10, u"x");
    EXPECT_EQ(p.dump(), "");
}

TEST(DumpRows, LinesOfOneHeightSideBySideShareTheRow)
{
    // Two columns of text: the right column's lines continue the rows of the left one.
    HandPage p;
    p.text(0, 100, 10, u"left1");
    p.text(0, 114, 10, u"left2");
    p.text(300, 100, 10, u"right1");
    p.text(300, 114, 10, u"right2");
    EXPECT_EQ(p.dump(), "left1    right1\r\nleft2    right2\r\n\x0c\r\n");
}

TEST(DumpRows, ALineLeftOfItsBaselineNeighbourIsWrittenFirst)
{
    // A tall heading at x 100 and a tiny label at x 0 on its baseline: the page order puts the
    // heading first (they overlap too little to share a row), the writer puts the label first.
    HandPage p;
    p.text(100, 200, 20, u"HEAD");
    p.text(0, 200, 2, u"tag");
    p.page.coalesce();
    ASSERT_EQ(p.page.pageLines().size(), 2u);
    EXPECT_EQ(p.page.pageLines()[0]->text, std::vector<char16_t>(u"HEAD", u"HEAD" + 4));
    std::string out;
    p.page.dump(&out, appendTo, true);
    EXPECT_EQ(out.substr(0, 3), "tag");
    EXPECT_NE(out.find("HEAD"), std::string::npos);
    EXPECT_EQ(out.find("\r\n"), out.find("HEAD") + 4) << "both on one output row";
}

TEST(DumpReadingOrder, WithoutPhysicalLayoutEachLineStandsAlone)
{
    HandPage p;
    p.text(0, 100, 10, u"ab");
    p.text(100, 114, 10, u"cd");
    EXPECT_EQ(p.dump(false), "ab\r\ncd\r\n\x0c\r\n");
}

} // namespace
