// Flat paths the underline detector holds back: the page picture is completed with them, each
// under the clip that was in force when it was drawn.
// Pages are 200 x 100 points at 72 dpi: user (x, y) is device pixel (x, 100 - y).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_uline_processor.h"
#include "testsupport/thin_clip_bands.h"

namespace {

constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kBlue = 0xFF0000;

// Displays page 1 of a fixture as the converters do: the detector exists, the page picture is
// completed afterwards. Text is drawn into the bitmap but never reaches the detector.
class HeldBack : public ::testing::Test
{
protected:
    void show(const std::string& name, int page = 1, int width = 200, int height = 100)
    {
        pdfr::PDFDoc doc(std::string(MW_FIXTURE_DIR) + "/" + name);
        ASSERT_TRUE(doc.isOk()) << name;
        pdfr::PBMOutputDev renderer;
        doc.displayPage(&renderer, page, 72, 0, false);
        ASSERT_EQ(g_page_bitmap.Width(), width);
        ASSERT_EQ(g_page_bitmap.Height(), height);
    }
    // The dark runs down column x of the page picture, top to bottom.
    static std::vector<int> runsDown(int x)
    {
        return testsupport::dark_runs(g_page_bitmap.Height(),
                                      [x](int y) { return at(x, y) != kWhite; });
    }
    static gdi::COLORREF at(int x, int y) { return g_page_bitmap.GetPixel(x, y); }

    void SetUp() override
    {
        params = std::make_unique<pdfr::GlobalParams>();
        detector = std::make_unique<pdf_uline_processor>();
    }
    void TearDown() override
    {
        detector.reset();
        params.reset();
    }

    std::unique_ptr<pdfr::GlobalParams> params;
    std::unique_ptr<pdf_uline_processor> detector;
};

TEST_F(HeldBack, LastRuleOfThePageIsPaintedBeforeThePictureIsTaken)
{
    show("render-ruled-table-end.pdf");
    ASSERT_NE(detector->pending(), nullptr) << "the bottom rule is still held back";
    EXPECT_EQ(at(60, 80), kWhite);
    finish_page_picture();
    EXPECT_EQ(detector->pending(), nullptr);
    for (int row : {20, 50, 80})
        EXPECT_EQ(at(60, row), 0u) << "rule on row " << row;
    EXPECT_EQ(at(60, 65), kWhite);
    // Completing the picture decides nothing about underlines; the page's flush paints nothing
    // twice and forgets them as before.
    EXPECT_TRUE(detector->segments().empty());
    detector->flush();
    EXPECT_EQ(at(60, 80), 0u);
    finish_page_picture(); // nothing pending: harmless
}

TEST_F(HeldBack, FlatStripsOfAGradientStayInsideTheirCircularClip)
{
    show("render-gradient-in-circle.pdf");
    finish_page_picture();
    struct Probe
    {
        int x, y;
        bool painted;
    };
    // The circle: centre (100, 50), radius 30.
    const Probe probes[] = {
        {100, 50, true},  {100, 22, true},  {100, 78, true},  {72, 50, true},
        {128, 50, true},  {75, 25, false},  {125, 25, false}, {75, 75, false},
        {125, 75, false}, {100, 15, false}, {60, 50, false},  {140, 50, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.x, p.y) != kWhite, p.painted) << p.x << "," << p.y;
    // The gradient runs from red at the bottom to blue at the top.
    const gdi::COLORREF top = at(100, 22), bottom = at(100, 78);
    EXPECT_GT(gdi::blue_of(top), gdi::red_of(top));
    EXPECT_GT(gdi::red_of(bottom), gdi::blue_of(bottom));
}

TEST_F(HeldBack, ClippedRuleStopsAtItsClipAndTheNextRuleDoesNot)
{
    show("render-clipped-rule.pdf");
    finish_page_picture();
    // The first rule (user y 60, width 2: rows 39 and 40) is clipped to x 50 ... 149.
    EXPECT_EQ(at(20, 40), kWhite);
    EXPECT_EQ(at(49, 40), kWhite);
    EXPECT_EQ(at(50, 40), kBlue);
    EXPECT_EQ(at(149, 40), kBlue);
    EXPECT_EQ(at(150, 40), kWhite);
    EXPECT_EQ(at(180, 40), kWhite);
    // The second (row 70) was drawn outside the clip's q ... Q.
    EXPECT_EQ(at(20, 70), kBlue);
    EXPECT_EQ(at(180, 70), kBlue);
}

// Eight 0.5-point rules, each stroked inside its own 0.5-point clip band starting at user y
// 88 - 10 i + i / 8: every rule is painted within a row of where Ghostscript draws it, and only
// within the band's columns.
TEST_F(HeldBack, RulesInsideClipBandsThinnerThanAPixelArePainted)
{
    const std::string pdf = std::string(MW_FIXTURE_DIR) + "/render-thin-clipped-rules.pdf";
    const std::vector<int> want = testsupport::reference_dark_runs(pdf, 72, 100);
    if (want.empty())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ASSERT_EQ(want.size(), 8u);
    show("render-thin-clipped-rules.pdf");
    finish_page_picture();
    const std::vector<int> got = runsDown(100);
    EXPECT_TRUE(testsupport::rules_within_a_pixel(got, want));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(at(19, got.front()), kWhite);
    EXPECT_EQ(at(20, got.front()), 0u);
}

// A clip 18 points tall with its edges on whole pixels: the rule inside it is painted, the thin
// rule 0.3 point beyond its edge is not, as Ghostscript draws them; the edge stays where it is.
TEST_F(HeldBack, RuleJustBeyondAClipOfWholePixelsIsNotPainted)
{
    const std::string pdf = std::string(MW_FIXTURE_DIR) + "/render-thin-clip-bands.pdf";
    const std::vector<int> want = testsupport::reference_dark_runs(pdf, 72, 100, 7);
    if (want.empty())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ASSERT_EQ(want.size(), 6u) << "the six rules inside their clips";
    show("render-thin-clip-bands.pdf", 7, 240, 126);
    finish_page_picture();
    EXPECT_TRUE(testsupport::rules_within_a_pixel(runsDown(100), want));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(at(100, 18 * i + 18), kWhite) << "the row below clip " << i;
}

} // namespace
