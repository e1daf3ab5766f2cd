// Runs and characters: character escapes and substitutions, Symbol codes, run formats, the
// colour lookup, link targets and the line writer on hand-built lines.
#include <gtest/gtest.h>

#include <set>

#include <Link.h>
#include <Object.h>
#include <goo/GooString.h>

#include "word/RtfNumbers.h"
#include "word/TagWord.h"
#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

std::string charText(std::u16string s)
{
    MemStream m;
    for (char16_t c : s)
        TextPage::dumpChar(m.file(), c);
    return m.str();
}

TEST(RtfChars, Substitutions)
{
    const struct
    {
        const char* name;
        std::u16string in;
        std::string out;
    } cases[] = {
        {"plain letters", u"abc", "abc"},
        {"braces and backslash escaped", u"{a\\b}", "\\{a\\\\b\\}"},
        {"curly double quotes", u"\u201Cx\u201D", "\"x\""},
        {"en dash becomes hyphen", u"\u2013", "-"},
        {"curly single quotes", u"\u2018\u2019", "''"},
        {"ligatures above 255", u"\uFB00\uFB01\uFB03", "fffiffi"},
        {"TeX ligature codes", u"\x0B\x0C\x0E", "fffiffi"},
        {"TeX digit codes", u"\x13\x1C\x0F\x10\x11\x12", "09,-./"},
        {"euro as Unicode escape", u"\u20AC", "{\\f63 \\u8364\\'3f}"},
        {"alpha as SYMBOL field", u"\u03B1", "{\\field{\\*\\fldinst SYMBOL 97 \\\\f Symbol }}"},
        {"Latin-1 byte raw", u"\u00E9", "\xE9"},
        {"top of the 16-bit range unsigned", u"\uFFFD", "{\\f63 \\u65533\\'3f}"},
        {"surrogate pair as two escapes", u"\U0001F600",
         "{\\f63 \\u55357\\'3f}{\\f63 \\u56832\\'3f}"},
        {"control bytes as hex escapes", std::u16string(u"\x01\x09\x0A", 3) + char16_t(0),
         "\\'01\\'09\\'0a\\'00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charText(c.in), c.out) << c.name;
}

TEST(RtfChars, SymbolCodes)
{
    const struct
    {
        char16_t c;
        int code;
    } cases[] = {
        {0x03B1, 97},  {0x0391, 65},  {0x03A9 /* not in the table */, 0},
        {0x2126, 87},  {0x03C6, 102}, {0x2215, 47},
        {0x2213, 91},  {0x2219, 183}, {0x2211, 229},
        {0x2321, 245}, {0x0178, 32},  {'A', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(symbolCode(c.c), c.code) << std::hex << static_cast<int>(c.c);
    // 95 entries, five Unicode values twice: 90 values reach a code.
    std::set<int> codes;
    int values = 0;
    for (int c = 1; c < 0x10000; ++c)
        if (int k = symbolCode(static_cast<char16_t>(c))) {
            ++values;
            codes.insert(k);
        }
    EXPECT_EQ(values, 90);
    EXPECT_EQ(codes.size(), 90u);
}

TEST(RtfNumbers, IntegerPartSaturates)
{
    EXPECT_EQ(rtfInt(5016.000001), 5016);
    EXPECT_EQ(rtfInt(-2.9), -2);
    EXPECT_EQ(rtfInt(std::nan("")), 0);
    EXPECT_EQ(rtfInt(1e300), INT_MAX);
    EXPECT_EQ(rtfInt(-1e300), INT_MIN);
    EXPECT_EQ(rtfInt(INFINITY), INT_MAX);
}

TextWord makeWord(bool bold, bool italic, const char* tag, double size)
{
    TextWord w(0, 0, 0, 0, nullptr, size);
    w.bold = bold;
    w.italic = italic;
    w.fontTag = tag;
    return w;
}

TEST(RtfRuns, TagWordDifferences)
{
    TagWord base;
    base.bold = true;
    base.fontTag = "f20";
    TextWord ten = makeWord(true, false, "f20", 10);
    base.fontSize = 2 * ten.getFontSize(1.0);
    base.color = 0;

    // The word-difference example: italic 12-point Arial in colour 31.
    TextWord w = makeWord(false, true, "f10", 12);
    EXPECT_EQ(base.getTagWord(&w, 31, 1.0), "\\b0\\i \\f10 \\fs23 \\cf31 ");
    // The same format as the base gives nothing.
    EXPECT_EQ(base.getTagWord(&ten, 0, 1.0), "");
    // Raised and lowered words; a vertical word's size is scaled down.
    TextWord up = ten;
    up.raised = true;
    EXPECT_EQ(base.getTagWord(&up, 0, 1.0), "\\up006 ");
    TextWord down = ten;
    down.lowered = true;
    down.bold = false;
    EXPECT_EQ(base.getTagWord(&down, 0, 1.0), "\\b0\\dn006 ");
    TextWord vert = ten;
    vert.sizeScale = 0.95;
    EXPECT_EQ(base.getTagWord(&vert, 0, 1.0), "\\fs18 ");

    // The base format in full.
    EXPECT_EQ(base.getTagWord(nullptr, 0, 1.0), "\\b \\f20 \\fs19 \\cf0 ");
    TagWord empty;
    EXPECT_EQ(empty.getTagWord(nullptr, 0, 1.0), "\\cf0 ");
    TagWord bi;
    bi.bold = bi.italic = true;
    bi.color = 7;
    EXPECT_EQ(bi.getTagWord(nullptr, 0, 1.0), "\\b\\i \\cf7 ");
}

TEST(RtfRuns, ColourIndex)
{
    const RtfPalette cube = colourCube();
    ASSERT_EQ(cube.size(), 125u);
    const struct
    {
        double r, g, b;
        int index;
    } cases[] = {
        {0, 0, 0, 0},        // black is the reader's default colour
        {0, 0, 0.25, 2},     // exact second entry
        {1, 1, 1, 125},      // last entry
        {1, 0, 0, 101},      // pure red
        {0.1, 0, 0, 1},      // near the first entry
        {0.6, 0.3, 0.9, 59}, // each channel to the lowest level above channel - 0.25
        {0.5, 0.5, 0.5, 63}, // exact middle grey
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPage::getColorIndex(c.r, c.g, c.b, cube), c.index)
            << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(TextPage::getColorIndex(0.5, 0.5, 0.5, RtfPalette()), 0);
}

TEST(RtfRuns, LinkTargetsArePercentEncoded)
{
    EXPECT_EQ(rtfEncodeUri("http://example.com/a?b=1&c=%20#x"), "http://example.com/a?b=1&c=%20#x");
    EXPECT_EQ(rtfEncodeUri("http://x/a}b\\c\"d{e f"), "http://x/a%7Db%5Cc%22d%7Be%20f");
    EXPECT_EQ(rtfEncodeUri(std::string("a\x01\x7F\xC3\xA9", 5)), "a%01%7F%C3%A9");
}

// ---------------------------------------------------------------------------------------------
// The line writer

struct LineCase
{
    TextPage page;
    FakeMetrics metrics;
    const TextLine* line = nullptr;

    explicit LineCase(const char* fixture)
    {
        ensureGlobalParams();
        loadFixture(fixture, page);
        AnalysisOptions a;
        a.physLayout = a.physLayout_mode = true;
        page.coalesce(a);
        line = page.lines;
    }
    TextWord* word(int i)
    {
        TextWord* w = line->words;
        while (i-- > 0)
            w = w->next;
        return w;
    }
    std::string write(RtfLineFlags& flags, const RtfPalette& palette = colourCube())
    {
        MemStream m;
        RtfOut out;
        out.file = m.file();
        out.writeFn = output_to_file;
        out.metrics = &metrics;
        out.fontScale = 0.95;
        TagWord base;
        base.fontTag = line->words->fontTag;
        base.fontSize = 2 * line->words->getFontSize(0.95);
        TextPage::dumpLine(out, base, palette, line, flags);
        return m.str();
    }
    std::string write()
    {
        RtfLineFlags flags;
        return write(flags);
    }
};

// Words of 10-point characters 5 points wide; a blank is 5 points in the fake measurer.
constexpr const char* kTwoWords = R"(
w 72 100 10 hello
w 110 100 10 world
)";

TEST(RtfLine, TwoWordsOneFormatWithGapBlanks)
{
    LineCase c(kTwoWords);
    ASSERT_NE(c.line, nullptr);
    ASSERT_EQ(utf8(c.line->str()), "hello world");
    // Gap 13 points × 1.1 = 14.3, 2.86 blanks: 3, one of them the line's own blank.
    EXPECT_EQ(c.write(), "hello   world ");
}

TEST(RtfLine, WordInAnotherColourIsAGroup)
{
    LineCase c(kTwoWords);
    c.word(1)->color[0] = 1;
    EXPECT_EQ(c.write(), "hello{\\cf101    world }");
}

// "go a b c": the links tests mark some of the words.
constexpr const char* kFourWords = R"(
w 72 100 10 go
w 90 100 10 a
w 100 100 10 b
w 110 100 10 c
)";

TEST(RtfLine, LinkedWordsShareOneField)
{
    LineCase c(kFourWords);
    ASSERT_EQ(utf8(c.line->str()), "go a b c");
    Object o(new GooString("http://x/a}b\\c\"d"));
    LinkURI uri(&o, std::nullopt);
    ASSERT_TRUE(uri.isOk());
    c.word(1)->link = &uri;
    c.word(2)->link = &uri;
    const std::string out = c.write();
    // The field opens with the word after "go": its gap blanks are the link's.
    EXPECT_EQ(out, "go{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"http://x/a%7Db%5Cc%22d\"}}\n"
                   "{\\fldrslt{  a b\n}}} c ");
    EXPECT_TRUE(rtf_check::check(out, true).ok()) << rtf_check::check(out, true).text();

    // A link still open at the line's end stays open for the caller.
    c.word(3)->link = &uri;
    RtfLineFlags flags;
    const std::string open = c.write(flags);
    EXPECT_TRUE(flags.link);
    EXPECT_EQ(open.find("}}}"), std::string::npos);
}

TEST(RtfLine, LinkedWordWithAnotherTargetClosesTheFieldAndOpensItsOwn)
{
    LineCase c(kFourWords);
    Object oa(new GooString("http://x/a")), ob(new GooString("http://x/b"));
    LinkURI a(&oa, std::nullopt), b(&ob, std::nullopt);
    ASSERT_TRUE(a.isOk() && b.isOk());
    c.word(1)->link = &a;
    c.word(2)->link = &b;
    c.word(3)->link = &b;
    RtfLineFlags flags;
    const std::string out = c.write(flags);
    EXPECT_EQ(out,
              "go{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"http://x/a\"}}\n"
              "{\\fldrslt{  a\n}}}{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"http://x/b\"}}\n"
              "{\\fldrslt{ b c ");
    EXPECT_TRUE(flags.link);
    EXPECT_EQ(flags.linkTarget, "http://x/b");

    // The field the line leaves open closes at a next line's first word linked elsewhere.
    MemStream s;
    RtfOut o;
    o.file = s.file();
    o.writeFn = output_to_file;
    RtfLineFlags carried = flags;
    rtfLinkWord(o, &a, carried);
    EXPECT_EQ(s.str(),
              "\n}}}{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"http://x/a\"}}\n{\\fldrslt{");
    EXPECT_EQ(carried.linkTarget, "http://x/a");
}

TEST(RtfLine, UnderlinedWordWritesEachCharacterUnderlined)
{
    LineCase c(kTwoWords);
    c.metrics.underlines.push_back({110, 135, 100});
    EXPECT_EQ(c.write(), "hello   {\\ul w}{\\ul o}{\\ul r}{\\ul l}{\\ul d} ");
}

TEST(RtfLine, BulletLineSkipsItsBulletAndLeadingCode2)
{
    LineCase c(R"(
w 72 100 10 "\u2022\u0002\u0002ab"
)");
    RtfLineFlags flags;
    flags.bullet = true;
    EXPECT_EQ(c.write(flags), "ab ");
    EXPECT_FALSE(flags.bullet);
}

TEST(RtfLine, CharactersBeyondTheLastWordAreStillWritten)
{
    // A line whose text runs past its last word (its right edges lie beyond the word).
    TextPage page;
    TextFontInfo* f = page.newFont(TextFontInfo());
    TextWord* w = page.newWord(72, 100, 100, 0, f, 10);
    w->addChar(72, 100, 5, 0, u'a');
    w->addChar(77, 100, 5, 0, u'b');
    w->classify();
    TextLine* l = page.newLine(w);
    l->text = {u'a', u'b', u'c', u'd'};
    l->xRight = {77, 82, 87, 92};
    l->len = 4;
    FakeMetrics m;
    MemStream s;
    RtfOut out;
    out.file = s.file();
    out.writeFn = output_to_file;
    out.metrics = &m;
    RtfLineFlags flags;
    TextPage::dumpLine(out, TagWord(), RtfPalette(), l, flags);
    EXPECT_EQ(s.str(), "abcd ");
}

TEST(RtfLine, WidthsFromTheScreenFont)
{
    LineCase c(kTwoWords);
    // Five characters of 5 points each.
    EXPECT_DOUBLE_EQ(c.word(0)->getScreenWidth(c.metrics), 25);
    // 25 + 13 (gap) + 25 = 63; 11 characters: no short-line widening.
    EXPECT_NEAR(c.line->getTextWidth(c.metrics), 63, 1e-9);
    LineCase s(R"(
w 72 100 10 ab
)");
    // Two characters: widened by (25 / 2)^(1/16).
    EXPECT_NEAR(s.line->getTextWidth(s.metrics), 10 * std::pow(12.5, 1.0 / 16), 1e-9);
}

} // namespace
} // namespace word_layout
