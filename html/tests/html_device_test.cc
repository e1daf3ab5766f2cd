// The HTML output device over real documents: pages displayed at 100 dpi as the converter does,
// then read back with the HTML checker and from the page bitmap. Text that runs down the page
// goes into the picture, links mark every word in their rectangle whatever the coordinates,
// special glyphs are written as characters, the page picture keeps its last held-back rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"
#include "html/tests/html_test_support.h"
#include "testsupport/beyond_page.h"
#include "testsupport/clip_chains.h"
#include "testsupport/reference_rows.h"
#include "testsupport/renderer_forwarding.h"
#include "testsupport/thin_clip_bands.h"

namespace {

using namespace htm_test;

constexpr double kDpi = 100;

// One document displayed page by page into the device, in a temporary folder.
class Displayed
{
public:
    explicit Displayed(const std::string& fixture, bool single = false)
        : path(std::string(MW_FIXTURE_DIR) + "/" + fixture)
    {
        doc = pdfr::open_document(path, "");
        dev = std::make_unique<HtmOutputDev>(path, single, doc->getNumPages());
    }
    // The page's HTML file after displaying it (turned by `turn` degrees clockwise).
    std::string show(int page, int turn = 0)
    {
        doc->displayPage(dev.get(), page, kDpi, turn, true);
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.html", page);
        file = cwd.path / name;
        return read_file(file);
    }

    pdfr::GlobalParams params;
    TempCwd cwd;
    pdf_uline_processor ulines;
    std::string path;
    std::unique_ptr<pdfr::PDFDoc> doc;
    std::unique_ptr<HtmOutputDev> dev;
    fs::path file;
};

bool dark(int x, int y)
{
    const gdi::COLORREF c = g_page_bitmap.GetPixel(x, y);
    return gdi::red_of(c) < 128 && gdi::green_of(c) < 128 && gdi::blue_of(c) < 128;
}

TEST(HtmlDevice, TextRunningDownThePageIsPaintedIntoThePictureNotWritten)
{
    Displayed d("word-vertical.pdf");
    const std::string html = d.show(1);
    EXPECT_NE(html.find("vertical"), std::string::npos) << html;
    EXPECT_EQ(html.find("Upwards"), std::string::npos) << html;
    // "Upwards margin" runs up from user (560, 300), its glyphs left of x 560: device x
    // 760..778, rows 683 up to about 540.
    int inked = 0;
    for (int y = 540; y < 684; ++y)
        for (int x = 760; x < 779; ++x)
            inked += dark(x, y) ? 1 : 0;
    EXPECT_GT(inked, 20) << "the vertical text is in the page picture";
    // The horizontal line is not: the picture holds no text of it at its place.
    int other = 0;
    for (int y = 90; y < 105; ++y)
        for (int x = 100; x < 400; ++x)
            other += dark(x, y) ? 1 : 0;
    EXPECT_EQ(other, 0);
}

TEST(HtmlDevice, EveryWordInALinkRectangleIsLinkedWhereverItsStringBegan)
{
    Displayed d("word-links-whole.pdf");
    d.show(1);
    const auto anchors = starting(parsed_items(d.file), "anchor");
    auto has = [&](const std::string& href, const std::string& text) {
        return std::count(anchors.begin(), anchors.end(), href + "|" + text) == 1;
    };
    EXPECT_TRUE(has("http://example.com/middle", " link")) << ::testing::PrintToString(anchors);
    EXPECT_TRUE(has("http://example.com/end", " linkend"));
    // After a gap wider than a line takes, the word stands on a line of its own.
    EXPECT_TRUE(has("http://example.com/gap", "gapword"));
    EXPECT_TRUE(has("http://example.com/whole", "1.1. Introduction and overview"));
    EXPECT_TRUE(has("http://example.com/twolines", "first line of the link"));
    EXPECT_TRUE(has("http://example.com/twolines", "second line too"));
    EXPECT_EQ(anchors.size(), 6u) << ::testing::PrintToString(anchors);
}

TEST(HtmlDevice, LinksMatchFlippedAndScaledTextInDeviceSpace)
{
    Displayed d("word-links.pdf");
    d.show(1);
    const auto first = starting(parsed_items(d.file), "anchor");
    EXPECT_EQ(std::count(first.begin(), first.end(), "http://example.com/corner|Cornered"), 1);
    for (const std::string& a : first)
        EXPECT_EQ(a.find("outside"), std::string::npos) << a;
    d.show(2);
    EXPECT_EQ(starting(parsed_items(d.file), "anchor"),
              std::vector<std::string>{"http://example.com/flipped|Flipped target"});
    d.show(3);
    EXPECT_EQ(starting(parsed_items(d.file), "anchor"),
              std::vector<std::string>{"http://example.com/scaled|Scaled target"});
}

TEST(HtmlDevice, GlyphsBeyondPlainTextAreWrittenAsCharacters)
{
    {
        // Glyph 127 of the two-byte font is a katakana; code 127 of the simple font has no
        // Unicode value and is DEL.
        Displayed d("chars-del.pdf");
        const std::string html = d.show(1);
        EXPECT_NE(html.find("A&#12477;C"), std::string::npos) << html;
        EXPECT_NE(html.find("xy"), std::string::npos) << html;
        EXPECT_EQ(html.find("&#127;"), std::string::npos);
    }
    {
        // Code 127 of a simple font whose ToUnicode names a katakana is that katakana; one whose
        // ToUnicode names DEL is DEL.
        Displayed d("chars-del-tounicode.pdf");
        const std::string html = d.show(1);
        EXPECT_NE(html.find("A&#12477;C"), std::string::npos) << html;
        EXPECT_NE(html.find("xy"), std::string::npos) << html;
        EXPECT_NE(html.find("pq"), std::string::npos) << html;
        EXPECT_EQ(html.find("&#127;"), std::string::npos);
        EXPECT_EQ(html.find('\x7f'), std::string::npos);
    }
    {
        Displayed d("chars-control.pdf");
        const std::string html = d.show(1);
        for (char c : html)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n')
                << "raw control byte " << int(c);
        EXPECT_NE(html.find("end"), std::string::npos);
    }
    {
        Displayed d("chars-astral.pdf");
        const std::string html = d.show(1);
        EXPECT_NE(html.find("&#119808;"), std::string::npos) << html;
        EXPECT_NE(html.find("&#128512;"), std::string::npos) << html;
        EXPECT_EQ(html.find("&#55349;"), std::string::npos) << "no half of a pair";
    }
}

TEST(HtmlDevice, PagePictureKeepsTheLastRuleTheUnderlineDetectorHeldBack)
{
    Displayed d("render-ruled-table-end.pdf");
    const std::string html = d.show(1);
    ASSERT_EQ(g_page_bitmap.Width(), 278); // 200 points at 100 dpi
    ASSERT_EQ(g_page_bitmap.Height(), 139);
    // Rules at user y 80.5, 50.5 and 20.5: device rows (100 - y) × 100 / 72.
    for (double y : {80.5, 50.5, 20.5}) {
        const int row = static_cast<int>((100 - y) * 100 / 72 + 0.5);
        EXPECT_TRUE(dark(83, row) || dark(83, row - 1) || dark(83, row + 1)) << "rule at " << y;
    }
    EXPECT_EQ(html.find("<U>"), std::string::npos) << "no cell is underlined";
    EXPECT_NE(html.find("Alder"), std::string::npos);
}

// Eight 0.5-point rules, each stroked inside its own 0.5-point clip band at an offset of a
// multiple of an eighth of a point: every one is in the picture, each within a row of where
// Ghostscript draws it at the same resolution.
TEST(HtmlDevice, PagePictureKeepsRulesInsideClipBandsThinnerThanAPixel)
{
    const std::string pdf = std::string(MW_FIXTURE_DIR) + "/render-thin-clipped-rules.pdf";
    const std::vector<int> want = testsupport::reference_dark_runs(pdf, 100, 139);
    if (want.empty())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ASSERT_EQ(want.size(), 8u);
    Displayed d("render-thin-clipped-rules.pdf");
    d.show(1);
    ASSERT_EQ(g_page_bitmap.Height(), 139); // 100 points at 100 dpi
    const std::vector<int> got =
        testsupport::dark_runs(g_page_bitmap.Height(), [](int y) { return dark(139, y); });
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - want[i]), 1) << "rule " << i;
}

// Each case's page picture of `name` against Ghostscript's at 100 dpi.
void expectPicturesAsGhostscript(const std::string& name,
                                 std::span<const testsupport::thin_clip_band_case> cases)
{
    Displayed d(name);
    testsupport::expect_rules_where_ghostscript_draws_them(
        std::string(MW_FIXTURE_DIR) + "/" + name, static_cast<int>(kDpi), cases,
        [&](const testsupport::thin_clip_band_case& t) {
            d.show(t.page);
            const int at = testsupport::probe_pixel(t, static_cast<int>(kDpi));
            const bool column = t.line == testsupport::probe_line::column;
            return testsupport::dark_spans(
                column ? g_page_bitmap.Height() : g_page_bitmap.Width(),
                [&](int k) { return column ? dark(at, k) : dark(k, at); });
        });
}

// Table rules as a formatter writes them, each inside its own clip band thinner than a pixel:
// six-point rectangles, trapezoids with mitred ends, vertical bands, under a flipped matrix.
// Every rule is in the picture, within a pixel of where Ghostscript draws it at 100 dpi.
TEST(HtmlDevice, PagePictureKeepsRulesInsideFormattersClipBandsWhereGhostscriptDrawsThem)
{
    expectPicturesAsGhostscript("render-thin-clip-bands.pdf", testsupport::kThinClipBandCases);
}

// Clips filled over the page keep Ghostscript's pixels at 100 dpi: any part of a pixel inside a
// rectangle, whatever its edges' fractions, for one rectangle or a thousand; a subpath that only
// looks like a rectangle keeps its own shape; strokes on a clip's edge keep the one pixel
// Ghostscript paints.
TEST(HtmlDevice, PagePictureClipsKeepThePixelsGhostscriptPaintsUnderThem)
{
    expectPicturesAsGhostscript("render-clip-rule.pdf", testsupport::kClipRuleCases);
}

// Fills and strokes of any width wholly beyond an edge of the page box, on random pages (boxes
// whose edges fall inside a pixel, away from the origin, turned, drawn within a CropBox): nothing
// of them is in the picture, only the square in the middle.
TEST(HtmlDevice, PagePictureHoldsNothingOfShapesBeyondThePageBox)
{
    Displayed d("render-beyond-page-random.pdf");
    ASSERT_EQ(d.doc->getNumPages(), testsupport::kBeyondPagePages);
    for (int page = 1; page <= testsupport::kBeyondPagePages; ++page) {
        d.show(page);
        EXPECT_TRUE(testsupport::only_the_middle_is_marked(
            g_page_bitmap.Width(), g_page_bitmap.Height(), static_cast<int>(kDpi), dark))
            << "page " << page;
    }
}

// The left and top of the positioned block whose text starts with `text`.
bool blockAt(const std::string& html, const std::string& text, int* left, int* top)
{
    const size_t at = html.find("\n" + text);
    if (at == std::string::npos)
        return false;
    const size_t div = html.rfind("<div class=\"pos\" id=\"_", at);
    return div != std::string::npos &&
           std::sscanf(html.c_str() + div, "<div class=\"pos\" id=\"_%d:%d\"", left, top) == 2;
}

TEST(HtmlDevice, TurnedPagesAreLaidOutInTheQuarterTurnTheirTextReadsIn)
{
    for (const char* name : {"turn-rotate90.pdf", "turn-rotate180.pdf", "turn-rotate270.pdf",
                             "turn-drawn-turned.pdf", "turn-drawn-turned-norotate.pdf"}) {
        SCOPED_TRACE(name);
        Displayed d(name);
        const std::string html = d.show(1, pdfr::page_quarter_turn(*d.doc, 1));
        int hl = 0, ht = 0, sl = 0, st = 0;
        ASSERT_TRUE(blockAt(html, "Heading of the turned page", &hl, &ht)) << html;
        ASSERT_TRUE(blockAt(html, "Second line follows with seven words here", &sl, &st));
        EXPECT_EQ(sl, hl) << "the lines stand one below the other";
        EXPECT_GT(st, ht + 40);
        // The red mark under the heading is in the picture in the same orientation.
        int redLeft = 1 << 30, redTop = 1 << 30;
        for (int y = 0; y < g_page_bitmap.Height(); ++y)
            for (int x = 0; x < g_page_bitmap.Width(); ++x) {
                const gdi::COLORREF c = g_page_bitmap.GetPixel(x, y);
                if (gdi::red_of(c) > 200 && gdi::green_of(c) < 60 && gdi::blue_of(c) < 60) {
                    redLeft = std::min(redLeft, x);
                    redTop = std::min(redTop, y);
                }
            }
        EXPECT_NEAR(redLeft, hl, 3);
        EXPECT_GT(redTop, ht + 20);
        EXPECT_LT(redTop, st);
    }
}

TEST(HtmlDevice, ALineMeasuredZeroWideKeepsAFiniteSize)
{
    struct ZeroWidth : FakeMetrics
    {
        double width(std::string_view) override { return 0; }
    } zero;
    HandDevice d;
    d.dev.setMetrics(&zero);
    const std::string html =
        d.page("page 850 1100\nfont Times\nw 100 200 16 Hello font=Times\n"
               "w 100 240 16 again font=Times\n");
    EXPECT_EQ(html.find("inf"), std::string::npos) << html;
    EXPECT_EQ(html.find("nan"), std::string::npos) << html;
    EXPECT_NE(html.find("font-size:21.3px"), std::string::npos) << html;
    EXPECT_DOUBLE_EQ(d.dev.fontScale(), 1.0);
}

TEST(HtmlDevice, PageFileThatCannotBeOpenedIsALevelOneError)
{
    HandDevice d;
    fs::create_directory("page_001.html"); // a folder where the page file goes
    word_layout::loadFixture("page 100 100\n", d.dev.page());
    try {
        d.dev.endPage();
        FAIL() << "no error";
    } catch (const tk_exception& e) {
        EXPECT_STREQ(e.what(), "Cannot open destination file");
        EXPECT_EQ(e.level(), 1);
    }
    EXPECT_EQ(d.dev.pageNumber(), 1) << "the page is not counted";
}

// The graphics-state, path, clip and picture calls reach the page renderer unchanged, the
// picture calls only while pictures are on (soft-masked pictures too); the text, link and
// page-end calls never do.
TEST(HtmlDevice, GraphicsCallsReachThePageRendererAndNothingElseDoes)
{
    pdfr::GlobalParams params;
    HandDevice d;
    testsupport::expect_forwarding(d.dev);
}

// Chains of clip paths, with and without saves between them, then a fill, pictures, text down
// the page, a restore or held-back rules: Lumbrel's device makes each chain's regions without
// reading a level it let go, and its page picture is the chain's intersection.
TEST(HtmlDevice, PaintsUnderClipChainsAreClippedToTheirIntersection)
{
    Displayed d("render-clip-chains.pdf");
    for (int c = 0; c < static_cast<int>(std::size(testsupport::kClipChains)); ++c)
        for (int e = 0; e < static_cast<int>(std::size(testsupport::kClipEndings)); ++e) {
            const testsupport::clip_chain& chain = testsupport::kClipChains[c];
            const testsupport::clip_ending& ending = testsupport::kClipEndings[e];
            SCOPED_TRACE(std::string(chain.name) + ", then " + ending.name);
            d.doc->displayPage(d.dev.get(), testsupport::clip_chain_page(c, e), 72, 0, true);
            ASSERT_EQ(g_page_bitmap.Width(), testsupport::kClipChainPageWidth);
            ASSERT_EQ(g_page_bitmap.Height(), testsupport::kClipChainPageHeight);
            EXPECT_TRUE(testsupport::painted_under(chain.clip, ending.paint, dark, 0));
        }
}

} // namespace
