// The page picture Kestrine embeds behind the text: decoded from the RTF and probed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "PDFR/tests/render/jpeg_decode.h"
#include "testsupport/beyond_page.h"
#include "testsupport/clip_chains.h"
#include "testsupport/reference_rows.h"
#include "testsupport/thin_clip_bands.h"
#include "word/tests/rtf/convertor_support.h"

namespace {

using namespace ksx_test;

// The embedded JPEG of an RTF document's page (one picture a page, 1 the first), decoded.
decoded_jpeg pagePicture(const std::string& rtf, int page = 1)
{
    const std::string mark = "\\picscalex100 \\picscaley100\n";
    std::size_t at = rtf.find(mark);
    for (int k = 1; k < page && at != std::string::npos; ++k)
        at = rtf.find(mark, at + mark.size());
    if (at == std::string::npos)
        return {};
    const std::size_t data = at + mark.size();
    const std::size_t end = rtf.find('\n', data);
    if (end == std::string::npos)
        return {};
    std::vector<unsigned char> bytes;
    for (std::size_t i = data; i + 1 < end; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(rtf.substr(i, 2), nullptr, 16)));
    std::FILE* f = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f)
        return {};
    decoded_jpeg out = decode_jpeg(f);
    std::fclose(f);
    return out;
}

bool dark(const decoded_jpeg& pic, int x, int y)
{
    const unsigned char* p = pic.at(x, y);
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
}

// The page ends with the table's bottom rule, the flat path the underline detector still holds
// back when the page is displayed: it must be in the picture like the rules above it.
TEST(KestrinePagePicture, PageEndingWithARuledTableKeepsItsBottomRule)
{
    const Conversion c = convert(fixture("render-ruled-table-end.pdf"));
    ASSERT_TRUE(c.reports.empty());
    const decoded_jpeg pic = pagePicture(c.rtf);
    ASSERT_TRUE(pic.ok);
    ASSERT_EQ(pic.width, 200);
    ASSERT_EQ(pic.height, 100);
    // Rules at user y 80.5, 50.5 and 20.5: device rows 20, 50 and 80; x 60 has no text.
    for (int row : {20, 50, 80})
        EXPECT_TRUE(dark(pic, 60, row)) << "rule on row " << row;
    EXPECT_FALSE(dark(pic, 60, 65)) << "between the rules the page stays white";
    // The underline marks are the detector's alone: none of the cells is underlined.
    EXPECT_EQ(c.rtf.find("{\\ul "), std::string::npos);
}

// Eight 0.5-point rules, each stroked inside its own 0.5-point clip band at an offset of a
// multiple of an eighth of a point: every one is in the picture, each within a row of where
// Ghostscript draws it.
TEST(KestrinePagePicture, RuleInsideAClipBandThinnerThanAPixelIsKept)
{
    const std::string pdf = fixture("render-thin-clipped-rules.pdf");
    const std::vector<int> want = testsupport::reference_dark_runs(pdf, 72, 100);
    if (want.empty())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ASSERT_EQ(want.size(), 8u);
    const Conversion c = convert(pdf);
    ASSERT_TRUE(c.reports.empty());
    const decoded_jpeg pic = pagePicture(c.rtf);
    ASSERT_TRUE(pic.ok);
    ASSERT_EQ(pic.height, 100);
    const std::vector<int> got =
        testsupport::dark_runs(pic.height, [&](int y) { return dark(pic, 100, y); });
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - want[i]), 1) << "rule " << i;
}

// Each case's page picture of `name` against Ghostscript's at 72 dpi.
void expectPicturesAsGhostscript(const std::string& name,
                                 std::span<const testsupport::thin_clip_band_case> cases)
{
    const std::string pdf = fixture(name);
    const Conversion c = convert(pdf);
    ASSERT_TRUE(c.reports.empty());
    testsupport::expect_rules_where_ghostscript_draws_them(
        pdf, 72, cases, [&](const testsupport::thin_clip_band_case& t) {
            const decoded_jpeg pic = pagePicture(c.rtf, t.page);
            EXPECT_TRUE(pic.ok) << t.name;
            const int at = testsupport::probe_pixel(t, 72);
            const bool column = t.line == testsupport::probe_line::column;
            return testsupport::dark_spans(column ? pic.height : pic.width, [&](int k) {
                return pic.ok && (column ? dark(pic, at, k) : dark(pic, k, at));
            });
        });
}

// Table rules as a formatter writes them, each inside its own clip band thinner than a pixel:
// six-point rectangles, trapezoids with mitred ends, vertical bands, under a flipped matrix.
// Every rule is in the picture, within a pixel of where Ghostscript draws it.
TEST(KestrinePagePicture, RulesInsideFormattersClipBandsAreKeptWhereGhostscriptDrawsThem)
{
    expectPicturesAsGhostscript("render-thin-clip-bands.pdf", testsupport::kThinClipBandCases);
}

// Clips filled over the page keep Ghostscript's pixels: any part of a pixel inside a rectangle,
// whatever its edges' fractions, for one rectangle or a thousand; a subpath that only looks like a
// rectangle keeps its own shape; strokes on a clip's edge keep the one pixel Ghostscript paints.
TEST(KestrinePagePicture, ClipsKeepThePixelsGhostscriptPaintsUnderThem)
{
    expectPicturesAsGhostscript("render-clip-rule.pdf", testsupport::kClipRuleCases);
}

// Fills and strokes of any width wholly beyond an edge of the page box, on random pages (boxes
// whose edges fall inside a pixel, away from the origin, turned, drawn within a CropBox): nothing
// of them is in the picture, only the square in the middle.
TEST(KestrinePagePicture, NothingOfShapesBeyondThePageBoxIsPainted)
{
    const Conversion c = convert(fixture("render-beyond-page-random.pdf"));
    ASSERT_TRUE(c.reports.empty());
    for (int page = 1; page <= testsupport::kBeyondPagePages; ++page) {
        const decoded_jpeg pic = pagePicture(c.rtf, page);
        ASSERT_TRUE(pic.ok) << "page " << page;
        EXPECT_TRUE(testsupport::only_the_middle_is_marked(
            pic.width, pic.height, 72, [&](int x, int y) { return dark(pic, x, y); }))
            << "page " << page;
    }
}

// A calculator function nested 100,000 braces deep in a Separation colour space once overflowed
// the dependency's parser and ended the process with a signal, leaving half a document. The
// engine refuses the space: fills in it are skipped and the picture in it (page 3) is left
// undrawn, every page converted.
TEST(KestrineHostileInput, DeeplyNestedFunctionsGiveAConvertedDocument)
{
    const Conversion c = convert(fixture("engine-deep-functions.pdf"));
    EXPECT_TRUE(c.unexpected.empty());
    EXPECT_EQ(c.pages_done, 4u);
    EXPECT_TRUE(c.reports.empty()) << c.reports[0].message;
    EXPECT_EQ(count(c.rtf, "\\jpegblip"), 4u);
}

// Chains of clip paths, with and without saves between them, then a fill, pictures, text down
// the page, a restore or held-back rules: Kestrine makes each chain's regions without reading a
// level it let go, and every page picture is its chain's intersection (within a pixel: the
// picture is a JPEG).
TEST(KestrinePagePicture, PaintsUnderClipChainsAreClippedToTheirIntersection)
{
    const Conversion c = convert(fixture("render-clip-chains.pdf"));
    EXPECT_TRUE(c.reports.empty());
    EXPECT_TRUE(c.unexpected.empty());
    for (int k = 0; k < static_cast<int>(std::size(testsupport::kClipChains)); ++k)
        for (int e = 0; e < static_cast<int>(std::size(testsupport::kClipEndings)); ++e) {
            const testsupport::clip_chain& chain = testsupport::kClipChains[k];
            const testsupport::clip_ending& ending = testsupport::kClipEndings[e];
            SCOPED_TRACE(std::string(chain.name) + ", then " + ending.name);
            const decoded_jpeg pic = pagePicture(c.rtf, testsupport::clip_chain_page(k, e));
            ASSERT_TRUE(pic.ok);
            ASSERT_EQ(pic.width, testsupport::kClipChainPageWidth);
            ASSERT_EQ(pic.height, testsupport::kClipChainPageHeight);
            EXPECT_TRUE(testsupport::painted_under(
                chain.clip, ending.paint, [&](int x, int y) { return dark(pic, x, y); }, 1));
        }
}

} // namespace
