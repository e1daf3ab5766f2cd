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

namespace {

constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kBlue = 0xFF0000;

// Displays page 1 of a fixture as the converters do: the detector exists, the page picture is
// completed afterwards. Text is drawn into the bitmap but never reaches the detector.
class HeldBack : public ::testing::Test
{
protected:
    void show(const std::string& name)
    {
        pdfr::PDFDoc doc(std::string(MW_FIXTURE_DIR) + "/" + name);
        ASSERT_TRUE(doc.isOk()) << name;
        pdfr::PBMOutputDev renderer;
        doc.displayPage(&renderer, 1, 72, 0, false);
        ASSERT_EQ(g_page_bitmap.Width(), 200);
        ASSERT_EQ(g_page_bitmap.Height(), 100);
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
// 88 - 10 i + i / 8: every rule is painted on the row its y rounds to, and nowhere else.
TEST_F(HeldBack, RulesInsideClipBandsThinnerThanAPixelArePainted)
{
    show("render-thin-clipped-rules.pdf");
    finish_page_picture();
    std::vector<int> want, got;
    for (int i = 0; i < 8; ++i)
        want.push_back(static_cast<int>(100 - (88 - 10 * i + i / 8.0 + 0.25) + 0.5));
    for (int y = 0; y < 100; ++y)
        if (at(100, y) == 0u)
            got.push_back(y);
    EXPECT_EQ(got, want);
    EXPECT_EQ(at(19, want[0]), kWhite);
    EXPECT_EQ(at(20, want[0]), 0u);
}

} // namespace
