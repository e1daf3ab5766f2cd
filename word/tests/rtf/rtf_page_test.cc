// The page writer on analysed fixture pages: frames, line spacing, indents, bullets, tables,
// vertical text, links, and pages whose analysis leaves gaps or degenerate boxes.
#include <gtest/gtest.h>

#include <Link.h>
#include <Object.h>
#include <goo/GooString.h>

#include "word/RtfNumbers.h"
#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size()))
        ++n;
    return n;
}

void expectSound(const std::string& rtf)
{
    const rtf_check::Result r = rtf_check::check(rtf, true);
    EXPECT_TRUE(r.ok()) << r.text() << rtf;
}

// ---------------------------------------------------------------------------------------------
// Exact mode

TEST(RtfExact, LineFrameGolden)
{
    const Written w = writeFixture("word abc 72 100 300 112\n", Mode::Exact);
    EXPECT_EQ(w.rtf, "{\\phpg\\posx1440\\pvpg\\posy2000\\absw5016\\absh240 \\li-5\\ri-15 "
                     "\\f10 \\fs22 \\cf0 abc \\par}\r\n");
    EXPECT_DOUBLE_EQ(w.fontScaleAfter, 0.95);
}

TEST(RtfExact, FrameHeightsAndWidths)
{
    const struct
    {
        const char* name;
        const char* fixture;
        const char* frame;
    } cases[] = {
        // 4 points high, 10-point text: 13 × the size in half-points (2 × 9.405 = 18.81).
        {"low line of 10-point text", "word ab 72 100 100 104 size=10\n", "\\absw616\\absh244 "},
        // 4 points high, 3-point text: the smallest frame.
        {"low line of 3-point text", "word ab 72 100 100 104 size=3\n", "\\absw616\\absh104 "},
        // Wider than the page after widening: the page's width.
        {"line as wide as the page", "page 100 200\nword ab 0 100 99 112\n",
         "\\absw2000\\absh240 "},
    };
    for (const auto& c : cases) {
        const std::string rtf = writeFixture(c.fixture, Mode::Exact).rtf;
        EXPECT_NE(rtf.find(c.frame), std::string::npos) << c.name << "\n" << rtf;
    }
}

TEST(RtfExact, BulletLine)
{
    const std::string rtf = writeFixture(R"(
w 200 100 10 "\u2022"
w 210 100 10 item
)",
                                         Mode::Exact)
                                .rtf;
    // 2.6 × 9.405 = 24.45 half-points; the bullet character itself is not written again.
    EXPECT_EQ(rtf, "{\\phpg\\posx4000\\pvpg\\posy1810\\absw660\\absh260 \\li-5\\ri-15 \\f10 \\fs18 "
                   "\\cf0 {\\f0\\fs24 \\bullet } item \\par}\r\n");
}

// A vertical line becomes a text box whose text group stays inside the shape instance.
TEST(RtfExact, VerticalTextBox)
{
    const std::string rtf =
        writeFixture("word VERT 100 100 112 160 vertical=2 size=10\n", Mode::Exact).rtf;
    EXPECT_EQ(rtf,
              "{\\shp\\shpleft2000\\shptop2000\\shpright2240\\shpbottom3200\n"
              "\\shpz0\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\n"
              "{\\*\\shpinst {\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 202}}\n"
              "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}\n"
              "{\\sp{\\sn dyTextTop}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}\n"
              "{\\sp{\\sn fFilled}{\\sv 0}}\n"
              "{\\sp{\\sn txflTextFlow}{\\sv 2}}{\\shptxt \\f10 \\fs17 \\cf0 VERT \\par}}}\r\n");
    // The text group opens at depth 3: shape, instance, text.
    const size_t at = rtf.find("{\\shptxt");
    const rtf_check::Result before = rtf_check::check(rtf.substr(0, at) + "{", true);
    EXPECT_EQ(before.errors.size(), 1u); // the fragment ends open ...
    EXPECT_NE(before.text().find("depth 3"), std::string::npos) << before.text();
    expectSound(rtf);
    for (Mode m : {Mode::Optimized, Mode::Flowing}) {
        const std::string r = writeFixture("word VERT 100 100 112 160 vertical=3 size=10\n", m).rtf;
        EXPECT_NE(r.find("{\\sv 3}}{\\shptxt \\f10 \\fs17 \\cf0 VERT }}}\r\n"), std::string::npos)
            << modeName(m) << "\n"
            << r;
        expectSound(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Optimized and Flowing mode

constexpr const char* kThreeLines = R"(
grid x=72 y=100 lh=14 size=10
|First line of the block here
|second line of the block
|third
end
)";

TEST(RtfOptimized, BlockParagraphsGolden)
{
    const std::string frame = "{\\phpg\\posx1440\\pvpg\\posy1810\\absw3696\\absh738 ";
    EXPECT_EQ(writeFixture(kThreeLines, Mode::Optimized).rtf,
              "\n" + frame +
                  "\\li-5\\ri-15\\sl-0 \\f10 \\fs18 \\cf0 First line of the block here \r\n"
                  "\\par}\n" +
                  frame +
                  "\\li-5\\ri-15\\sl-280 \\f10 \\fs18 \\cf0 second line of the block \r\n"
                  "\\par}\n" +
                  frame + "\\li-5\\ri-15\\sl-280 \\f10 \\fs18 \\cf0 third \\par}\r\n\r\n");
}

TEST(RtfFlowing, PlainParagraphsWithPageMargins)
{
    const std::string rtf = writeFixture(kThreeLines, Mode::Flowing).rtf;
    EXPECT_EQ(rtf, "\\marglsxn1440\\margtsxn1810\n\n"
                   "{\\li-5\\ri-15\\sl-0 \\f10 \\fs18 \\cf0 First line of the block here \r\n"
                   "\\par}\n{\\li-5\\ri-15\\sl-280 \\f10 \\fs18 \\cf0 second line of the block \r\n"
                   "\\par}\n{\\li-5\\ri-15\\sl-280 \\f10 \\fs18 \\cf0 third \\par}\r\n\r\n");
    EXPECT_EQ(count(rtf, "\\phpg"), 0u);
}

TEST(RtfFlowing, WideGapSplitsIntoEqualSpacings)
{
    // 42 points below: two empty paragraphs and the spacing 14 points.
    const std::string rtf = writeFixture(R"(
grid x=72 y=100 lh=14 size=10
|First line of the block here
|
|
|second line of the block
end
)",
                                         Mode::Flowing)
                                .rtf;
    EXPECT_NE(rtf.find("\n{\\li-5\\ri-15\\sl-280 \\f10 \\fs18 \\cf0 \\par \\par second"),
              std::string::npos)
        << rtf;
}

TEST(RtfOptimized, FirstLineIndent)
{
    const std::string rtf = writeFixture(R"(
grid x=72 y=100 lh=14 size=10 cw=6
|   Indented first line of a paragraph
|second line of the same paragraph ok
|third line of the same paragraph ok
end
)",
                                         Mode::Optimized)
                                .rtf;
    // 18 points: three characters of 6 points.
    EXPECT_NE(rtf.find("\\sl-0 \\f10 \\fs18 \\cf0 \\fi360 Indented"), std::string::npos) << rtf;
}

TEST(RtfFlowing, SameRowLineGetsBlanksInThePreviousFont)
{
    const std::string rtf = writeFixture(R"(
grid x=72 y=100 lh=14 size=10
|Name Smith              Age
|Town Springfield        Zip
end
)",
                                         Mode::Flowing)
                                .rtf;
    // "Age" at 216 follows "Name Smith" (72..132, boxes 54 points, measured 45) on its row:
    // (216 - 132 + 54 - 45) × 1.15 = 106.95 points, 21.39 blanks of 5 points, in 2 × 9.405.
    EXPECT_NE(rtf.find("Name Smith \r\n{\\fs18 " + std::string(21, ' ') + "}\n{\\fi0 Age "),
              std::string::npos)
        << rtf;
    for (const char* w : {"Town", "Springfield", "Zip"})
        EXPECT_NE(rtf.find(w), std::string::npos) << w;
    expectSound(rtf);
}

TEST(RtfOptimized, TinyBlockIsDropped)
{
    const std::string rtf = writeFixture(R"(
word tiny 72 300 90 303 size=2
w 72 100 10 kept
)",
                                         Mode::Optimized)
                                .rtf;
    EXPECT_EQ(rtf.find("tiny"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("kept"), std::string::npos) << rtf;
}

// ---------------------------------------------------------------------------------------------
// Tables

constexpr const char* kPrices = R"(
grid x=72 y=100 lh=14
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
|Cherry     100      0.75
|Date         7    120.00
end
)";

TEST(RtfTables, RowsAndCells)
{
    for (Mode m : {Mode::Optimized, Mode::Flowing}) {
        SCOPED_TRACE(modeName(m));
        const Written w = writeFixture(kPrices, m, true);
        const std::string& rtf = w.rtf;
        EXPECT_EQ(count(rtf, "\\trowd\\trqr\\trgaph0\\trrh-280\\trleft0\n"), 5u) << rtf;
        EXPECT_EQ(count(rtf, "\\pard\\intbl\\row\n"), 5u);
        EXPECT_EQ(count(rtf, "\\cell\n"), 15u);
        EXPECT_EQ(count(rtf, "\\cellx"), 15u);
        // Item ends at 108 and Qty starts at 138: the first boundary lies before Qty, with the
        // whole gap as padding (Qty starts more than two gaps after Item); Price starts 42
        // points after Qty, less than two gaps of 24: half the gap.
        EXPECT_NE(rtf.find("\\clpadr240\\clpadfr3\\cellx2112 "), std::string::npos);
        EXPECT_NE(rtf.find("\\clpadr600\\clpadfr3\\cellx1272 \\pard\\intbl \\li0 \\sb28 \\ql"
                           "\\phpg\\posx1440\\pvpg\\posy1810 "),
                  std::string::npos)
            << rtf;
        // Reading order of the cells.
        size_t at = 0;
        for (const char* cell : {"Item", "Qty", "Price", "Apple", "3 ", "1.50", "Banana", "12",
                                 "10.25", "Cherry", "100", "0.75", "Date", "7 ", "120.00"}) {
            const size_t p = rtf.find(cell, at);
            ASSERT_NE(p, std::string::npos) << cell;
            at = p;
        }
        EXPECT_DOUBLE_EQ(w.fontScaleAfter, 0.95 * 0.9);
        expectSound(rtf);
    }
}

// ---------------------------------------------------------------------------------------------
// Links

TEST(RtfLinks, FieldWithEncodedTargetInEveryMode)
{
    Object o(new GooString("http://e.x/a}b\\c\"d e"));
    LinkURI uri(&o, std::nullopt);
    for (Mode m : {Mode::Exact, Mode::Optimized, Mode::Flowing}) {
        SCOPED_TRACE(modeName(m));
        TextPage page;
        loadFixture(R"(
w 72 100 10 see
w 95 100 10 this
w 120 100 10 link
w 72 114 10 next
w 97 114 10 line
)",
                    page);
        for (TextWord* w = page.words; w; w = w->next)
            if (w->str() == u"this" || w->str() == u"link")
                w->link = &uri;
        FakeMetrics metrics;
        const std::string rtf = writePage(page, m, false, metrics).rtf;
        EXPECT_EQ(count(rtf, "{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b "
                             "\"http://e.x/a%7Db%5Cc%22d%20e\"}}\n{\\fldrslt{"),
                  1u)
            << rtf;
        EXPECT_EQ(count(rtf, "\n}}}"), 1u) << rtf;
        const size_t open = rtf.find("fldrslt"), close = rtf.find("\n}}}");
        EXPECT_LT(open, rtf.find("this"));
        EXPECT_LT(rtf.find("link"), close);
        EXPECT_LT(close, rtf.find("next"));
        expectSound(rtf);
    }
}

// ---------------------------------------------------------------------------------------------
// Pages the analysis leaves in an odd state

// Lines without words and blocks without lines are passed over; the rest of the page is written.
TEST(RtfDegenerate, EmptyLinesAndBlocksDoNotEndThePage)
{
    for (Mode m : {Mode::Exact, Mode::Optimized, Mode::Flowing}) {
        SCOPED_TRACE(modeName(m));
        ensureGlobalParams();
        TextPage page;
        loadFixture(kThreeLines, page);
        AnalysisOptions a;
        a.physLayout = a.physLayout_mode = m == Mode::Exact;
        page.coalesce(a);
        ASSERT_NE(page.flows, nullptr);
        // An empty line at the head of the page order and of the first block, an empty block
        // at the head of the first flow.
        TextLine* e1 = page.newLine();
        e1->pageNext = page.lines;
        page.lines = e1;
        TextBlock* b = page.flows->blocks;
        TextLine* e2 = page.newLine();
        e2->next = b->lines;
        b->lines = e2;
        TextBlock* eb = page.newBlock();
        eb->next = b;
        page.flows->blocks = eb;

        LayoutContext ctx;
        RtfDumpOptions o;
        o.physLayout = m == Mode::Exact;
        o.noframe_mode = m == Mode::Flowing;
        o.context = &ctx;
        FakeMetrics metrics;
        o.metrics = &metrics;
        MemStream s;
        page.dump(s.file(), output_to_file, o, RtfPalette());
        const std::string rtf = s.str();
        for (const char* w : {"First", "second", "third"})
            EXPECT_NE(rtf.find(w), std::string::npos) << w << "\n" << rtf;
        expectSound(rtf);
    }
}

// A line far below the page (a damaged size) cannot make millions of paragraph marks.
TEST(RtfDegenerate, HugeGapIsCapped)
{
    for (double bottom : {1e7, 1e12, double(INFINITY)}) {
        ensureGlobalParams();
        TextPage page;
        loadFixture(kThreeLines, page);
        AnalysisOptions a;
        page.coalesce(a);
        TextBlock* b = page.flows->blocks;
        TextLine* last = b->lines->next->next;
        ASSERT_NE(last, nullptr);
        last->yMax = bottom;
        b->yMax = bottom;
        FakeMetrics metrics;
        RtfDumpOptions o;
        LayoutContext ctx;
        o.context = &ctx;
        o.metrics = &metrics;
        o.noframe_mode = true;
        MemStream s;
        page.dump(s.file(), output_to_file, o, RtfPalette());
        const std::string rtf = s.str();
        EXPECT_LT(count(rtf, "\\par "), 400u) << bottom;
        EXPECT_NE(rtf.find("third"), std::string::npos);
        expectSound(rtf);
    }
}

// Lines of a size near zero: the paragraph count's limit (twice the lines of that size that fit
// on the page) lies beyond any int and is clamped, not overflowed.
TEST(RtfDegenerate, TinyFontSizesInFlowingModeDoNotOverflowTheParagraphCount)
{
    for (const char* size : {"1e-7", "1e-300", "0"}) {
        const std::string fixture = std::string("word first 72 100 100 110 size=") + size +
                                    "\nword second 72 200 100 210 size=" + size +
                                    "\nword third 72 300 100 310 size=" + size + "\n";
        const std::string rtf = writeFixture(fixture, Mode::Flowing).rtf;
        for (const char* w : {"first", "second", "third"})
            EXPECT_NE(rtf.find(w), std::string::npos) << size << " " << w;
        expectSound(rtf);
    }
}

// Two lines whose order flips back and forth (a negative size): the reading-order sort stops.
TEST(RtfDegenerate, FlowingSortOfAnUnsettledOrderEnds)
{
    const std::string rtf = writeFixture(R"(
word first 72 90 100 100 size=-100
word second 200 40 240 50 size=10
)",
                                         Mode::Flowing)
                                .rtf;
    EXPECT_NE(rtf.find("first"), std::string::npos);
    EXPECT_NE(rtf.find("second"), std::string::npos);
    expectSound(rtf);
}

// Each flow starts at the page's font scale, not at the scale a table left.
TEST(RtfDegenerate, TextAfterATableFlowKeepsThePageScale)
{
    ensureGlobalParams();
    TextPage page;
    loadFixture(std::string(kPrices) + "grid x=300 y=600 size=10\n|A paragraph far below\nend\n",
                page);
    FakeMetrics metrics;
    const std::string rtf = writePage(page, Mode::Optimized, true, metrics).rtf;
    int flows = 0;
    for (const TextFlow* f = page.flows; f; f = f->next)
        ++flows;
    ASSERT_GE(flows, 2);
    ASSERT_NE(page.flows->blocks->tableTag, 0); // the table's flow comes first
    // 2 × 10 × 0.99 × 0.95 = 18.81: the page's scale, not the table's 0.855.
    EXPECT_NE(rtf.find("\\fs18 \\cf0 A paragraph"), std::string::npos) << rtf;
}

} // namespace
} // namespace word_layout
