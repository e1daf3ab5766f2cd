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

// UTF-16 text is measured as the characters it holds: Latin-1 text as wide as its ANSI bytes,
// Cyrillic capitals as letters (their low bytes would be control codes of no width), CJK
// characters a full em each in the font the system falls back to (Arial has none).
TEST(WidthGetter, Utf16TextIsMeasuredAsItsCharacters)
{
    auto getter = std::make_unique<pdf_width_getter>();
    getter->set_font("Arial", 12, false, false);
    const double em = 17.0 / 96; // inches: 12 points ask for a 17-pixel em
    EXPECT_DOUBLE_EQ(getter->get_width(u"Caf\u00e9 na\u00efve"),
                     getter->get_width("Caf\xe9 na\xefve"));
    EXPECT_EQ(getter->get_width(u""), 0.0);

    const struct
    {
        const char* name;
        std::u16string text;
        double minEm, maxEm; // the width's range in ems
    } cases[] = {
        {"Cyrillic capitals", u"\u0418\u0412\u0410\u041d", 2.0, 3.2},
        {"Chinese", u"\u76ee\u5f55\u53c2\u8003", 3.8, 4.2},
        {"Japanese kana", u"\u30ea\u30b9\u30c8", 2.8, 3.2},
        {"Hangul", u"\ud55c\uad6d\uc5b4", 2.0, 3.2},
    };
    for (const auto& c : cases) {
        const double w = getter->get_width(c.text);
        EXPECT_GE(w, c.minEm * em) << c.name;
        EXPECT_LE(w, c.maxEm * em) << c.name;
    }
}

TEST(WidthGetter, OneAtATime)
{
    auto first = std::make_unique<pdf_width_getter>();
    EXPECT_THROW(pdf_width_getter second, tk_mail_assertion);
    EXPECT_EQ(&pdf_width_getter::instance(), first.get());
}

} // namespace
