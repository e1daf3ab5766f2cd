// The text model: face classification, effective sizes, the record operations, the word list
// order, word building from the graphics state, and the fixture format.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

TEST(FaceClassification, FontNamesAndFlags)
{
    struct Case
    {
        const char* name;
        bool hasFont;
        const char* fontName;
        const char* descName;
        int flags;
        const char* tag;
        const char* face;
        bool bold, italic;
    };
    const Case cases[] = {
        {"subset Arial bold italic", true, "ABCDEF+Arial-BoldItalic", "", 0, "f10", "Arial", true,
         true},
        {"Helvetica is a row-0 keyword", true, "Helvetica", "", 0, "f11", "Arial Narrow", false,
         false},
        {"Palatino-Roman matches row 4 first", true, "Palatino-Roman", "", 0, "f20",
         "Times New Roman", false, false},
        {"descriptor name is searched too", true, "F1", "Tahoma", 0, "f10", "Arial", false, false},
        {"Verdana has a font number of its own", true, "Verdana", "", 0, "f13", "Verdana", false,
         false},
        {"display face", true, "Impact", "", 0, "f60", "Haettenschweiler", false, false},
        {"serif keyword outside the table", true, "Georgia", "", 0, "f20", "Times New Roman", false,
         false},
        {"sans keyword outside the table", true, "Trebuchet-Bold", "", 0, "f10", "Arial", true,
         false},
        {"fixed-pitch flag", true, "XYZ", "", 1, "f30", "Courier New", false, false},
        {"serif flag", true, "XYZ", "", 2, "f20", "Times New Roman", false, false},
        {"neither flag", true, "XYZ", "", 4, "f10", "Arial", false, false},
        {"Courier oblique", true, "Courier-Oblique", "", 0, "f30", "Courier New", false, true},
        {"TeX bold extended", true, "CMBX10", "", 0, "f20", "Times New Roman", true, false},
        {"no font", false, "Arial-Bold", "", 0, "f10", "Arial", false, false},
        {"keywords are case-sensitive", true, "arial", "", 0, "f10", "Arial", false, false},
    };
    for (const Case& c : cases) {
        FaceClass f = classifyFace(c.hasFont, c.fontName, c.descName, c.flags);
        EXPECT_EQ(f.fontTag, c.tag) << c.name;
        EXPECT_EQ(f.faceName, c.face) << c.name;
        EXPECT_EQ(f.bold, c.bold) << c.name;
        EXPECT_EQ(f.italic, c.italic) << c.name;
    }
    EXPECT_DOUBLE_EQ(classifyFace(true, "Verdana", "", 0).blankRatio, 0.3);
    EXPECT_DOUBLE_EQ(classifyFace(true, "Impact", "", 0).blankRatio, 0.1);
}

TEST(EffectiveSize, WordsAndLines)
{
    TextFontInfo f;
    struct Case
    {
        double size, scale, want;
    };
    const Case cases[] = {{10, 1, 9.9},    {10, 0.95, 9.405}, {400, 1, 240}, {401, 1, 401},
                          {500, 0.9, 450}, {0, 1, 0},         {-3, 1, 0}};
    for (const Case& c : cases) {
        TextWord w(0, 0, 0, 0, &f, c.size);
        EXPECT_NEAR(w.getFontSize(c.scale), c.want, 1e-9) << c.size;
    }
    // A line's negative size falls back to its first word's effective size, reduced again.
    TextWord w(0, 0, 0, 0, &f, 10);
    w.addChar(0, 10, 5, 0, u'a');
    TextLine l(&w);
    EXPECT_NEAR(l.getFontSize(1), 9.9, 1e-12);
    l.fontSize = -1;
    EXPECT_NEAR(l.getFontSize(1), 9.9 * (1 - 9.9 / 1000), 1e-12);
    l.words = nullptr;
    EXPECT_EQ(l.getFontSize(1), 0);
}

TEST(Records, VerticalOverlap)
{
    TextLine a, b;
    a.yMin = 0, a.yMax = 10;
    b.yMin = 5, b.yMax = 25;
    EXPECT_DOUBLE_EQ(verticalOverlap(&a, &b), 0.5);
    EXPECT_DOUBLE_EQ(verticalOverlap(&a, nullptr), 2);
    b.yMin = 20;
    EXPECT_DOUBLE_EQ(verticalOverlap(&a, &b), -1); // apart: -gap / the longer height
    // A flat line has no height to relate an overlap to: 0, never a division by zero.
    b.yMin = b.yMax = 5;
    EXPECT_EQ(verticalOverlap(&a, &b), 0);
    b.yMin = 6, b.yMax = 4;
    EXPECT_EQ(verticalOverlap(&a, &b), 0);
    EXPECT_DOUBLE_EQ(minRangeOverlap(0, 10, 5, 25), 0.25);
    EXPECT_DOUBLE_EQ(maxRangeOverlap(0, 10, 5, 25), 0.5);
    EXPECT_EQ(maxRangeOverlap(3, 3, 0, 10), 0);
}

TEST(Records, LineMergeWithWordlessLines)
{
    TextPage page;
    loadFixture("w 10 100 10 ab\nw 50 100 10 cd\n", page);
    TextWord* w1 = page.words;
    TextWord* w2 = w1->next;
    w1->next = nullptr;
    TextLine* a = page.newLine(w1);
    TextLine* b = page.newLine(w2);
    a->buildText();
    b->buildText();
    b->xSpaceR = 300;

    TextLine* empty = page.newLine();
    a->merge(*empty); // nothing to join
    EXPECT_EQ(utf8(a->str()), "ab");

    empty->merge(*b); // the wordless line takes the other over
    EXPECT_EQ(utf8(empty->str()), "cd");
    EXPECT_EQ(empty->words, w2);
    EXPECT_EQ(empty->y_base, 100);
    EXPECT_EQ(empty->xMin, 50);
    EXPECT_EQ(b->words, nullptr);

    a->merge(*empty);
    EXPECT_EQ(utf8(a->str()), "ab cd");
    EXPECT_EQ(a->len, 5);
    EXPECT_EQ(a->xRight[2], 50); // the blank ends at the other's left edge
    EXPECT_EQ(a->xMax, 60);
    EXPECT_EQ(a->xSpaceR, 300);
    EXPECT_EQ(a->lastWord, w2);
    EXPECT_TRUE(w1->spaceAfter);
    EXPECT_EQ(empty->words, nullptr);
}

TEST(Records, BlockBoxTakesTheFirstNonZeroGroup)
{
    TextLine l1, l2, l3;
    l1.xMin = 10, l1.xMax = 50, l1.yMin = 0, l1.yMax = 10, l1.xSpaceL = 5, l1.xSpaceR = 300;
    l2.xMin = 5, l2.xMax = 40, l2.yMin = 12, l2.yMax = 22, l2.xSpaceL = 2, l2.xSpaceR = 200;
    l3.xMin = 20, l3.xMax = 90, l3.yMin = 24, l3.yMax = 34, l3.xSpaceL = 8, l3.xSpaceR = 250;
    l1.fontSize = 10, l2.fontSize = 14, l3.fontSize = 9;
    l2.group = -2005, l3.group = 3001;
    l1.next = &l2, l2.next = &l3;
    TextBlock b(&l1);
    b.updateBox();
    EXPECT_EQ(b.xMin, 5);
    EXPECT_EQ(b.xMax, 90);
    EXPECT_EQ(b.yMax, 34);
    EXPECT_EQ(b.xSpaceL, 8);
    EXPECT_EQ(b.xSpaceR, 200);
    EXPECT_EQ(b.maxFontSize, 14);
    EXPECT_EQ(b.group, 2005);
}

TEST(Records, WordCharactersAndBox)
{
    TextFontInfo f;
    f.ascent = 0.8, f.descent = -0.2;
    TextWord w(0, 0, 100, 0, &f, 10);
    for (int i = 0; i < 17; ++i)
        w.addChar(10 + i * 5, 100, 5, 0, u'a');
    EXPECT_EQ(w.len, 17);
    EXPECT_EQ(w.size, 32); // grown by 16 at a time
    EXPECT_EQ(w.xMin, 10);
    EXPECT_EQ(w.xMax, 95);
    EXPECT_EQ(w.yMin, 92);
    EXPECT_EQ(w.yMax, 102);

    TextWord other(0, 0, 100, 17, &f, 10);
    other.addChar(95, 100, 5, 0, u'b');
    w.merge(other);
    EXPECT_EQ(w.len, 18);
    EXPECT_EQ(w.size, 32);
    EXPECT_EQ(w.xMax, 100);

    TextFontInfo flat;
    flat.ascent = flat.descent = 0;
    TextWord z(0, 0, 100, 0, &flat, 10);
    z.addChar(10, 100, 5, 0, u'z');
    EXPECT_EQ(z.yMin, z.yMax); // zero ascent and descent: a box of zero height

    TextWord v(0, 0, 100, 0, nullptr, 10);
    v.addChar(50, 100, 0, 12, u'v', /*tmNegB=*/true);
    EXPECT_EQ(v.vertical, 3);
    EXPECT_DOUBLE_EQ(v.sizeScale, 0.95);
    EXPECT_EQ(v.yMin, 100);
    EXPECT_EQ(v.yMax, 112);
    EXPECT_DOUBLE_EQ(v.xMin, 50 - 9.5); // no font: ascent 0.95
    EXPECT_DOUBLE_EQ(v.xMax, 50 + 3.5); // descent -0.35
}

TEST(Records, WordsWithoutAFontRecordUseTheDefaultSpaces)
{
    // Minimum space 0.15, maximum 1.5 (x size): a gap of 14 joins with a blank, 16 splits.
    for (double gap : {14.0, 16.0}) {
        TextPage page;
        page.setPageSize(612, 792);
        for (int i = 0; i < 2; ++i) {
            const double x = 100 + i * (10 + gap);
            TextWord* w = page.newWord(x, 100, 100, i * 10, nullptr, 10);
            w->addChar(x, 100, 5, 0, u'a');
            w->addChar(x + 5, 100, 5, 0, u'b');
            page.addWord(w);
        }
        page.coalesce(optionsFor(Mode::Exact));
        const std::vector<std::string> joined = {"ab ab"}, split = {"ab", "ab"};
        EXPECT_EQ(pageOrderTexts(page), gap < 15 ? joined : split) << gap;
    }
}

std::vector<std::string> listed(const TextPage& page)
{
    std::vector<std::string> out;
    for (const TextWord* w = page.words; w; w = w->next)
        out.push_back(utf8(w->str()));
    return out;
}

TEST(WordList, XyOrderWithStableTiesAndRawOrder)
{
    const char* fx = "w 50 100 10 c\nw 10 200 10 b\nw 10 100 10 a\nw 10 100 10 a2\n"
                     "w 60 50 10 d\nw 70 50 10 e\n";
    TextPage page;
    loadFixture(fx, page);
    EXPECT_EQ(listed(page), (std::vector<std::string>{"a", "a2", "b", "c", "d", "e"}));
    TextPage raw(true);
    loadFixture(fx, raw);
    EXPECT_EQ(listed(raw), (std::vector<std::string>{"c", "b", "a", "a2", "d", "e"}));
    // Words of no characters are dropped.
    TextWord* empty = page.newWord(0, 0, 0, 0, nullptr, 10);
    page.addWord(empty);
    EXPECT_EQ(listed(page).size(), 6u);
}

TEST(Fixture, DebugSwitchWritesTheCollectedWords)
{
    // A page analysed with the debug stream set writes its words first; loaded back, the
    // fixture gives the same analysis.
    const char* fx = "w 100 100 10 it\nw 115 100 10 is\nw 130 100 10 mc\nw 140 96 6 2\n";
    TextPage page;
    std::ostringstream words;
    page.setFixtureOutput(&words);
    analyse(page, fx, optionsFor(Mode::Flowing));
    EXPECT_NE(words.str().find("word \"mc\" 130 "), std::string::npos) << words.str();
    TextPage again;
    analyse(again, words.str(), optionsFor(Mode::Flowing));
    EXPECT_EQ(dumpPage(again), dumpPage(page));
}

TEST(Fixture, ErrorsNameTheirLine)
{
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {{"page 1 2\nbogus\n", 2},       {"w 1 2 x ab\n", 1},
                          {"\n\nword \"ab 1 2 3 4\n", 3}, {"grid\n|ab\n", 2},
                          {"w 1 2 3 ab font=G\n", 1},     {"grid\nab\nend\n", 2},
                          {"w 1 2 3 ab colour=red\n", 1}};
    for (const Case& c : cases) {
        try {
            parseFixture(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FixtureError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
}

TEST(Fixture, GridSketchAndRoundTrip)
{
    LayoutFixture fx = parseFixture("grid x=10 y=20 cw=4 lh=14 size=8\n|ab  cde\n| f\nend\n"
                                    "word \"x y\\u00E9\" 1 2 3 4 base=3.5 pos=9 vertical=2\n");
    ASSERT_EQ(fx.words.size(), 4u);
    EXPECT_EQ(fx.words[1].text, u"cde");
    EXPECT_EQ(fx.words[1].xMin, 26);
    EXPECT_EQ(fx.words[1].xMax, 38);
    EXPECT_EQ(fx.words[2].base, 34);
    EXPECT_EQ(fx.words[2].xMin, 14);
    EXPECT_EQ(fx.words[3].text, u"x y\u00E9");
    EXPECT_EQ(fx.words[3].charPos, 9);

    TextPage page;
    loadFixture(fx, page);
    std::ostringstream once, twice;
    writeFixture(page, once);
    TextPage again;
    loadFixture(once.str(), again);
    writeFixture(again, twice);
    EXPECT_EQ(once.str(), twice.str());
    EXPECT_EQ(listed(again), listed(page));
}

// ---------------------------------------------------------------------------------------------
// Word building from the graphics state (no font set: the defaults apply).

struct StatePage
{
    pdfr::PDFRectangle box{0, 0, 612, 792};
    pdfr::GfxState state{72, &box, 0, true}; // device y = 792 - user y
    TextPage page;
    StatePage()
    {
        page.clear();
        page.setPageSize(612, 792);
        page.setBlankMeasure(
            [](void*, const std::string&, float size, bool, bool) { return 0.25 * size / 72; },
            nullptr); // a blank a quarter of the size wide
        page.updateFont(&state);
    }
    void show(double x, double y, const char16_t* s, double adv = 6)
    {
        for (; *s; ++s, x += adv) {
            std::uint16_t u = *s;
            page.addChar(&state, x, y, adv, 0, u, &u, 1);
        }
    }
};

TEST(WordBuilding, SpacesGapsAndTheWordList)
{
    StatePage p;
    p.state.setFont(nullptr, 10);
    p.page.updateFont(&p.state);
    p.page.beginWord(&p.state, 100, 700);
    p.show(100, 700, u"ab cd");
    p.show(200, 700, u"ef"); // gap above the minimum space: a new word
    p.page.endWord();
    EXPECT_EQ(listed(p.page), (std::vector<std::string>{"ab", "cd", "ef"}));
    const TextWord* ab = p.page.words;
    EXPECT_EQ(ab->charLen, 3); // the space counts
    EXPECT_EQ(ab->next->charPos, 3);
    EXPECT_EQ(ab->fontTag, "f10");
    EXPECT_NEAR(ab->blankRatio, 0.25, 1e-12);
    EXPECT_EQ(ab->y_base, 92);
    EXPECT_EQ(p.page.charPos, 7);
    EXPECT_EQ(p.page.fonts.size(), 1u); // the same state finds the same record
}

TEST(WordBuilding, TextAboveThePageFoldsByLeadings)
{
    struct Case
    {
        double leading;
        bool kept;
        double yBase;
    };
    const Case cases[] = {{-12, true, 6}, {12, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        StatePage p;
        p.state.setFont(nullptr, 10);
        p.state.setLeading(c.leading);
        p.page.updateFont(&p.state);
        p.show(100, 822, u"x"); // device y -30
        p.page.endWord();
        ASSERT_EQ(p.page.words != nullptr, c.kept) << c.leading;
        if (c.kept) {
            EXPECT_DOUBLE_EQ(p.page.words->y_base, c.yBase);
        }
    }
}

TEST(WordBuilding, DroppedReversedAndFallbackCharacters)
{
    StatePage p;
    p.state.setFont(nullptr, 10);
    p.page.updateFont(&p.state);
    p.show(-5, 700, u"a");  // left of the page
    p.show(100, -10, u"b"); // below the page
    p.page.endWord();
    EXPECT_EQ(p.page.words, nullptr);

    std::uint16_t del = 127;
    p.page.addChar(&p.state, 100, 700, 6, 0, 127, &del, 1);
    p.page.endWord();
    EXPECT_EQ(p.page.words, nullptr); // DEL opens a word but adds nothing

    p.page.addChar(&p.state, 100, 700, 6, 0, 'Q', nullptr, 0); // no mapping: the code
    std::uint16_t low = 5;
    p.page.addChar(&p.state, 106, 700, 6, 0, 'R', &low, 1);     // below 32, code larger
    p.page.addChar(&p.state, 130, 700, -6, 0, 'S', nullptr, 0); // written leftwards
    p.page.endWord();
    EXPECT_EQ(listed(p.page), (std::vector<std::string>{"QR", "S"}));
    const TextWord* s = p.page.words->next;
    EXPECT_EQ(s->xMin, 124);
    EXPECT_EQ(s->xMax, 130);
}

// ---------------------------------------------------------------------------------------------
// Font records from real fonts (layout-fonts.pdf).

// The fonts of page 1 of a fixture document.
class FixtureFonts : public ::testing::Test
{
protected:
    void load(const char* file)
    {
        params = std::make_unique<pdfr::GlobalParams>();
        doc = std::make_unique<pdfr::PDFDoc>(std::string(MW_FIXTURE_DIR) + "/" + file);
        ASSERT_TRUE(doc->isOk());
        Dict* res = doc->getPage(1)->getResourceDict();
        ASSERT_NE(res, nullptr);
        Object fontObj = res->lookup("Font");
        ASSERT_TRUE(fontObj.isDict());
        dict = std::make_unique<pdfr::GfxFontDict>(doc->getXRef(), nullptr, fontObj.getDict());
    }
    void TearDown() override
    {
        dict.reset();
        doc.reset();
        params.reset();
    }
    std::unique_ptr<pdfr::GlobalParams> params;
    std::unique_ptr<pdfr::PDFDoc> doc;
    std::unique_ptr<pdfr::GfxFontDict> dict;
};

class FontRecords : public FixtureFonts
{
protected:
    void SetUp() override { load("layout-fonts.pdf"); }
};

TEST_F(FontRecords, AverageWidthNamesAndTheType3Size)
{
    StatePage p;
    std::shared_ptr<pdfr::GfxFont> f1 = dict->lookup("F1");
    std::shared_ptr<pdfr::GfxFont> f2 = dict->lookup("F2");
    ASSERT_TRUE(f1 && f2);

    p.state.setFont(f1, 12);
    p.page.updateFont(&p.state);
    TextFontInfo* rec = p.page.font;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->gfxFont, f1);           // the record shares the font
    EXPECT_NEAR(rec->avgWidth, 0.5, 1e-9); // 250, 500, 750; the zero width is left out
    EXPECT_NEAR(rec->minSpaceWidth, 0.15, 1e-9);
    EXPECT_NEAR(rec->maxSpaceWidth, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(p.page.fontSize, 12);
    p.show(72, 720, u"ab");
    p.page.endWord();
    ASSERT_NE(p.page.words, nullptr);
    EXPECT_EQ(p.page.words->fontTag, "f20"); // no keyword; the serif flag
    EXPECT_TRUE(p.page.words->italic);
    EXPECT_NEAR(p.page.words->yMin, 72 - 0.8 * 12, 1e-9); // the font's ascent

    // Horizontal scaling makes another record; the same font and scaling find the first.
    p.state.setHorizScaling(0.5);
    p.page.updateFont(&p.state);
    EXPECT_NE(p.page.font, rec);
    p.state.setHorizScaling(1);
    p.page.updateFont(&p.state);
    EXPECT_EQ(p.page.font, rec);
    EXPECT_EQ(p.page.fonts.size(), 3u); // with the no-font record made first

    // Type 3: the last "m" (code 110; the standard encoding's "m" at 109 has no width) is
    // 0.9 wide: size x 0.9 / 0.6, then x |d / a| of the font matrix (2).
    p.state.setFont(f2, 10);
    p.page.updateFont(&p.state);
    EXPECT_NEAR(p.page.fontSize, 10 * 1.5 * 2, 1e-9);
    EXPECT_EQ(p.page.font->avgWidth, 0); // no average for Type 3 fonts
    EXPECT_NEAR(p.page.font->minSpaceWidth, 0.15, 1e-12);
}

// updateFont finds a record through an index; on any sequence of fonts and scalings it must
// take the record the scan of the page's records from the first would take. Scalings on a grid
// of 0.002 make records 0.01 apart, so that a scaling between two matches both and only the
// first made is right (a nearest-record index fails here).
TEST_F(FontRecords, IndexedLookupTakesTheRecordTheScanFromTheFirstTakes)
{
    std::shared_ptr<pdfr::GfxFont> f1 = dict->lookup("F1");
    std::shared_ptr<pdfr::GfxFont> f2 = dict->lookup("F2");
    ASSERT_TRUE(f1 && f2);
    const std::shared_ptr<pdfr::GfxFont> fonts[] = {nullptr, f1, f2};
    std::size_t twoMatched = 0;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::mt19937 rng(seed);
        StatePage p;
        for (int step = 0; step < 600; ++step) {
            p.state.setFont(fonts[rng() % 3], 10);
            // Mostly near 1 on the grid; sometimes far off, or not a number.
            const unsigned pick = rng() % 20;
            const double scaling = pick == 0   ? std::nan("")
                                   : pick == 1 ? 50.0 + int(rng() % 5)
                                               : 0.97 + 0.002 * int(rng() % 30);
            p.state.setHorizScaling(scaling);
            TextFontInfo* scanned = nullptr;
            int matching = 0;
            for (TextFontInfo* f : p.page.fonts)
                if (f->matches(&p.state)) {
                    scanned = scanned ? scanned : f;
                    ++matching;
                }
            twoMatched += matching > 1;
            const std::size_t before = p.page.fonts.size();
            p.page.updateFont(&p.state);
            if (scanned) {
                ASSERT_EQ(p.page.font, scanned) << "seed " << seed << " step " << step;
                ASSERT_EQ(p.page.fonts.size(), before);
            } else {
                ASSERT_EQ(p.page.fonts.size(), before + 1) << "seed " << seed << " step " << step;
                ASSERT_EQ(p.page.font, p.page.fonts.back());
            }
        }
    }
    EXPECT_GT(twoMatched, 0u) << "the sequences never met a scaling matching two records";
}

// A glyph with a Unicode value is DEL only when the value is U+007F; one without a value is DEL
// when its code is 127, in simple and composite fonts alike: office suites give the 128th glyph
// of a subset font code 127 and name its character in ToUnicode (chars-del.pdf: C1 is a
// two-byte font, F1 Helvetica).
class DeleteRule : public FixtureFonts
{
protected:
    void SetUp() override { load("chars-del.pdf"); }
};

TEST_F(DeleteRule, OnlyTheValueU007FOrCode127WithoutAValueIsDropped)
{
    struct Case
    {
        const char* name;
        const char* font;
        unsigned code;
        std::vector<std::uint16_t> u;
        bool kept;
    };
    const Case cases[] = {
        {"glyph 127 of a two-byte font, a katakana", "C1", 127, {0x30BD}, true},
        {"glyph 127 of a two-byte font without a Unicode value", "C1", 127, {}, false},
        {"a two-byte glyph whose value is U+007F", "C1", 0x42, {0x7F}, false},
        {"code 127 of a simple font named a katakana by ToUnicode", "F1", 127, {0x30BD}, true},
        {"code 127 of a simple font named a bullet by its encoding", "F1", 127, {0x2022}, true},
        {"code 127 of a simple font without a value", "F1", 127, {}, false},
        {"code 127 of a simple font whose value is U+007F", "F1", 127, {0x7F}, false},
        {"a simple-font glyph whose value is U+007F", "F1", 'q', {0x7F}, false},
        {"a two-character value that starts with U+007F", "C1", 0x43, {0x7F, 0x41}, true},
        {"an ordinary letter", "F1", 'a', {'a'}, true},
    };
    for (const Case& c : cases) {
        StatePage p;
        std::shared_ptr<pdfr::GfxFont> font = dict->lookup(c.font);
        ASSERT_TRUE(font) << c.font;
        p.state.setFont(font, 12);
        p.page.updateFont(&p.state);
        p.page.addChar(&p.state, 100, 700, 6, 0, c.code, c.u.data(), static_cast<int>(c.u.size()));
        p.page.endWord();
        EXPECT_EQ(p.page.words != nullptr, c.kept) << c.name;
    }
}

} // namespace
} // namespace word_layout::testing
