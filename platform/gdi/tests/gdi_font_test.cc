// Fonts of the GDI stand-in: face substitution, LOGFONT heights and widths, pinned measurement.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <thread>

#include "platform/codepage.h"
#include "platform/gdi/gdi.h"

namespace {

// ensure_gui makes the process's QGuiApplication on the offscreen platform when none exists yet;
// calling it again leaves that instance as it is, so every test may call it first.
TEST(GdiFont, GuardMakesAnOffscreenApplication)
{
    gdi::ensure_gui();
    ASSERT_NE(QGuiApplication::instance(), nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    gdi::ensure_gui(); // a second call keeps the same application
}

TEST(GdiFont, FacesResolveThroughTheSubstitutionTable)
{
    // Each case gives a face name and a charset, and the family that resolve_family must return
    // for them. The cases show that matching ignores letter case and a leading '@', and that a
    // face found nowhere falls back by charset: charsets 128 and 136 go to one family and charset
    // 0 to another.
    const struct
    {
        const char* face;
        int charset;
        const char* family;
    } cases[] = {
        {"Arial", 0, "Liberation Sans"},
        {"ARIAL", 0, "Liberation Sans"},
        {"Helvetica", 0, "Liberation Sans"},
        {"Times New Roman", 0, "Liberation Serif"},
        {"Courier New", 0, "Liberation Mono"},
        {"Lucida Console", 0, "Liberation Mono"},
        {"Arial Narrow", 0, "Nimbus Sans Narrow"},
        {"Palatino Linotype", 0, "P052"},
        {"Symbol", 2, "Standard Symbols PS"},
        {"Verdana", 0, "DejaVu Sans"},
        {"@Arial", 0, "Liberation Sans"},
        {"Nimbus Roman", 0, "Nimbus Roman"}, // an installed face stands for itself
        {"No Such Face", 0, "DejaVu Sans"},
        {"No Such Face", 128, "Droid Sans Fallback"},
        {"No Such Face", 136, "Droid Sans Fallback"},
        {"", 0, "DejaVu Sans"},
    };
    // The streamed face and charset name the failing row, since one loop checks every case.
    for (const auto& c : cases)
        EXPECT_EQ(gdi::resolve_family(c.face, c.charset), c.family) << c.face << "/" << c.charset;
}

TEST(GdiFont, CreationFailsOnlyWhenNothingResolves)
{
    gdi::LogFont lf;
    lf.lfHeight = -20;
    lf.lfFaceName = "Not Installed Anywhere";
    auto font = gdi::Font::create(lf);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family(), "DejaVu Sans");
    // The point here is only that a name far past that limit still yields a font and not null.
    lf.lfFaceName = std::string(300, 'x'); // only the first 31 bytes reach the font layer
    EXPECT_NE(gdi::Font::create(lf), nullptr);
}

TEST(GdiFont, HeightsFollowLogfontRules)
{
    gdi::LogFont lf;
    lf.lfFaceName = "Arial";
    // A negative lfHeight asks for that em size, so -40 gives pixel_size 40.
    lf.lfHeight = -40;
    auto em = gdi::Font::create(lf);
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(em->pixel_size(), 40) << "a negative height is the em";

    // A positive lfHeight is the whole cell, so the em comes out smaller: between 30 and 40 here,
    // while the measured height of "x" stays within 2 of 40.
    lf.lfHeight = 40;
    auto cell = gdi::Font::create(lf);
    ASSERT_NE(cell, nullptr);
    EXPECT_LT(cell->pixel_size(), 40) << "a positive height is the cell: ascent + descent";
    EXPECT_GT(cell->pixel_size(), 30);
    EXPECT_NEAR(cell->extent(u"x").cy, 40, 2);

    lf.lfHeight = -40;
    // lfWidth 10 at an em of 40 asks for narrow glyphs, so ten M's must come out shorter than with
    // the default width.
    lf.lfWidth = 10;
    auto narrow = gdi::Font::create(lf);
    ASSERT_NE(narrow, nullptr);
    EXPECT_LT(narrow->extent(u"MMMMMMMMMM").cx, em->extent(u"MMMMMMMMMM").cx)
        << "a width asks for a narrower face";
}

TEST(GdiFont, MeasurementHasNoKerning)
{
    gdi::LogFont lf;
    lf.lfFaceName = "Arial";
    lf.lfHeight = -48;
    auto font = gdi::Font::create(lf);
    ASSERT_NE(font, nullptr);
    const int av = font->extent(u"AVAVAV").cx;
    // Six letters measured as three A's plus three V's: any pair kerning between A and V would
    // break this equality.
    EXPECT_EQ(av, 3 * (font->extent(u"A").cx + font->extent(u"V").cx));
    // advance_sum keeps fractions, so the integer extent must lie within half a pixel of it.
    EXPECT_NEAR(av, font->advance_sum(u"AVAVAV"), 0.5);
    EXPECT_EQ(font->extent_ansi("AVAVAV").cx, av);
    EXPECT_EQ(font->extent(u"").cx, 0);
}

TEST(GdiFont, AnsiBytesDecodeInTheAnsiCodePage)
{
    platform::set_ansi_code_page(1252);
    EXPECT_EQ(gdi::decode_ansi("A\x80\xe9"), u"A\u20ac\u00e9");
    EXPECT_EQ(gdi::decode_ansi(std::string_view("\0z", 2)), std::u16string(u"\0z", 2));
    platform::set_ansi_code_page(932);
    EXPECT_EQ(gdi::decode_ansi("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"),
              u"\uFF2D\uFF33 \u660E\u671D");
    // Setting the code page back to 0 keeps the code pages set here from reaching the tests that
    // run later.
    platform::set_ansi_code_page(0);
}

TEST(GdiFont, WorkerThreadMeasuresAlike)
{
    gdi::LogFont lf;
    lf.lfFaceName = "Times New Roman";
    lf.lfHeight = -17;
    auto font = gdi::Font::create(lf);
    ASSERT_NE(font, nullptr);
    const int here = font->extent_ansi("The quick brown fox").cx;
    int there = -1;
    // The worker makes its own Font from the same LogFont. -2 marks a failed creation and differs
    // from -1, which means the lambda never ran. There is captured by reference and is read only
    // after join.
    std::thread worker([&] {
        auto own = gdi::Font::create(lf);
        there = own ? own->extent_ansi("The quick brown fox").cx : -2;
    });
    worker.join();
    EXPECT_EQ(here, there);
}

} // namespace
