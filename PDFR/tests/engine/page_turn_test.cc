// The quarter turn a page is laid out in, and the device area of a link rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/link_area.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"

namespace {

std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

TEST(TextDirections, MostCharactersDecideAndTiesKeepTheViewersOrientation)
{
    using D = pdfr::text_directions;
    const struct
    {
        const char* name;
        std::array<std::int64_t, 4> count; // right, down, left, up
        int turn;
    } cases[] = {
        {"no characters", {0, 0, 0, 0}, 0},
        {"upright", {10, 0, 0, 0}, 0},
        {"running down", {1, 9, 0, 0}, 270},
        {"upside down", {0, 2, 7, 1}, 180},
        {"running up", {3, 0, 0, 4}, 90},
        {"tie with upright text", {5, 5, 0, 5}, 0},
        {"tie between up and down", {0, 4, 0, 4}, 90},
    };
    for (const auto& c : cases) {
        D d;
        d.count = c.count;
        EXPECT_EQ(d.turn(), c.turn) << c.name;
    }
    D d;
    d.add(1, 0.9);  // nearer the horizontal
    d.add(1, -1);   // 45 degrees: horizontal
    d.add(-0.1, 2); // down
    d.add(0, -3);   // up
    d.add(-5, 1);   // left
    d.add(0, 0);    // no direction
    d.add(NAN, 1);  // no direction
    EXPECT_EQ(d.count, (std::array<std::int64_t, 4>{2, 1, 1, 1}));
}

class PageTurn : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }
    std::unique_ptr<pdfr::GlobalParams> params;
};

TEST_F(PageTurn, TurnMakesMostTextReadLeftToRight)
{
    const struct
    {
        const char* file;
        int turn;
    } cases[] = {
        {"turn-rotate90.pdf", 270},
        {"turn-rotate180.pdf", 180},
        {"turn-rotate270.pdf", 90},
        {"turn-drawn-turned.pdf", 0},
        {"turn-drawn-turned-norotate.pdf", 90},
        {"turn-no-text.pdf", 0},
        {"turn-upright-labels.pdf", 0},
        {"hello.pdf", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto doc = pdfr::open_document(fixture(c.file), "");
        const int turn = pdfr::page_quarter_turn(*doc, 1);
        EXPECT_EQ(turn, c.turn);
        // Displayed with the turn, the page's text reads left to right (the few turned labels
        // of the upright page aside).
        pdfr::quarter_turn_counter counter;
        doc->displayPage(&counter, 1, 72, turn, false);
        const auto& n = counter.directions.count;
        EXPECT_GE(n[pdfr::text_directions::right], n[1] + n[2] + n[3]);
        if (std::string(c.file) != "turn-no-text.pdf") {
            EXPECT_GT(n[pdfr::text_directions::right], 10);
        }
    }
}

TEST(LinkArea, RectangleThroughTheDefaultMatrixEdgesIncluded)
{
    // 72 dpi, upright: y flips about the page height 792.
    const std::array<double, 6> upright{1, 0, 0, -1, 0, 792};
    const pdfr::link_area a = pdfr::link_device_area(100, 700, 200, 720, upright);
    EXPECT_DOUBLE_EQ(a.xMin, 100);
    EXPECT_DOUBLE_EQ(a.xMax, 200);
    EXPECT_DOUBLE_EQ(a.yMin, 72);
    EXPECT_DOUBLE_EQ(a.yMax, 92);
    const struct
    {
        double x, y;
        bool in;
    } points[] = {{150, 80, true},   {100, 72, true},    {200, 92, true},
                  {99.9, 80, false}, {150, 92.1, false}, {150, 71.9, false}};
    for (const auto& p : points)
        EXPECT_EQ(a.contains(p.x, p.y), p.in) << p.x << "," << p.y;
    // Turned a quarter (the default matrix of /Rotate 90 at 72 dpi): x becomes y.
    const std::array<double, 6> turned{0, 1, 1, 0, 0, 0};
    const pdfr::link_area t = pdfr::link_device_area(200, 720, 100, 700, turned);
    EXPECT_DOUBLE_EQ(t.xMin, 700);
    EXPECT_DOUBLE_EQ(t.xMax, 720);
    EXPECT_DOUBLE_EQ(t.yMin, 100);
    EXPECT_DOUBLE_EQ(t.yMax, 200);
}

} // namespace
