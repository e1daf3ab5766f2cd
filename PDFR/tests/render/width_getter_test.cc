// The text width measurer: LOGFONT heights from point sizes, widths in inches at 96 pixels per
// inch, and the same answers on a worker thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "PDFR/pdf_width_getter.h"
#include "TK/tk_except.h"

namespace {

TEST(WidthGetter, HeightsFromPointSizes)
{
    const struct
    {
        float size;
        int height;
    } cases[] = {{12, -17}, {10, -13}, {5.5f, -7}, {5, -6}, {10.5f, -15}, {72, -105}, {0, 0}};
    auto getter = std::make_unique<pdf_width_getter>();
    for (const auto& c : cases) {
        getter->set_font("Times New Roman", c.size, false, false);
        EXPECT_EQ(getter->font_height(), c.height) << "size " << c.size;
    }
}

TEST(WidthGetter, WidthsInInches)
{
    auto getter = std::make_unique<pdf_width_getter>();
    EXPECT_GT(getter->get_width("x"), 0) << "the default font measures before any set_font";
    EXPECT_NEAR(getter->get_pixelsX(), 1.3333, 1e-4);

    // Courier New at 14 points: an em of 20 pixels, 12 pixels a character; 8 characters are
    // 96 pixels, one inch.
    getter->set_font("Courier New", 14, false, false);
    ASSERT_EQ(getter->font_height(), -20);
    EXPECT_DOUBLE_EQ(getter->get_width("MMMMMMMM"), 1.0);
    EXPECT_EQ(getter->get_width(""), 0.0);

    // No kerning: AVAVAV is exactly the sum of its glyph advances.
    getter->set_font("Arial", 24, false, false);
    const double av = getter->get_width("AVAVAV");
    EXPECT_DOUBLE_EQ(av, 3 * (getter->get_width("A") + getter->get_width("V")));
    getter->set_font("Arial", 24, true, false);
    EXPECT_GT(getter->get_width("AVAVAV"), av) << "bold is wider";

    // ANSI bytes: the euro sign of the code page measures as a glyph, not as nothing.
    EXPECT_GT(getter->get_width("\x80"), 0);

    // A face of any length is cut where it reaches the font layer.
    getter->set_font(std::string(200, 'Q'), 12, false, true);
    EXPECT_GT(getter->get_width("abc"), 0);
}

TEST(WidthGetter, WorkerThreadMeasuresAlike)
{
    const char* text = "The layout engine measures blanks";
    double here = 0;
    {
        auto getter = std::make_unique<pdf_width_getter>();
        getter->set_font("Arial", 11, false, false);
        here = getter->get_width(text);
    }
    double there = -1;
    std::thread worker([&] {
        auto getter = std::make_unique<pdf_width_getter>();
        getter->set_font("Arial", 11, false, false);
        there = getter->get_width(text);
    });
    worker.join();
    EXPECT_GT(here, 0);
    EXPECT_DOUBLE_EQ(here, there);
}

TEST(WidthGetter, OneAtATime)
{
    auto first = std::make_unique<pdf_width_getter>();
    EXPECT_THROW(pdf_width_getter second, tk_mail_assertion);
    EXPECT_EQ(&pdf_width_getter::instance(), first.get());
}

} // namespace
