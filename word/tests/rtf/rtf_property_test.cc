// Random word pages written in every mode, with table recognition on and off: the output passes
// the strict structure check, every plain word of the page reaches the output, and the writer
// ends on pages whose boxes are degenerate.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

// Wraps one seeded Mersenne Twister, so a given seed always yields the same sequence of pages;
// every helper draws from this single engine, so adding or reordering a call changes every later
// value.
struct Gen
{
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    // Draws uniformly from [a, b); chance(p) compares such a draw in [0, 1) against p, so
    // chance(0.12) holds about 12% of the time and chance(0) never.
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    // Inclusive at both ends: integer(1, 5) can return 5.
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
    bool chance(double p) { return real(0, 1) < p; }
};

// Characters that test the escapes: braces, backslashes, quotes, control codes, TeX codes,
// Latin-1, Symbol letters, other Unicode and surrogate halves.
const char16_t kOdd[] = {u'{',   u'}',   u'\\',  u'"',   0x01,   0x02,   0x09,   0x0C,
                         0x13,   0x1F,   0x7F,   0xE9,   0x2022, 0x201C, 0x2013, 0x03B1,
                         0x20AC, 0xFB01, 0xD83D, 0xDE00, 0x4E2D, 0xFFFD, 0x00A0, 0x00B7};

std::string hex4(char16_t c)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(c));
    return b;
}

// One page fixture; `plain` collects the words made of plain letters only.
std::string randomPage(Gen& g, std::set<std::string>& plain, bool degenerate)
{
    std::ostringstream f;
    // The classic locale keeps '.' as the decimal point and drops digit grouping whatever the
    // global locale is, so the coordinates read back the same everywhere.
    f.imbue(std::locale::classic());
    f << "page 612 792\n";
    const int paragraphs = g.integer(1, 5);
    for (int p = 0; p < paragraphs; ++p) {
        // Each paragraph in a band of its own, so that no two words overlap (a grid below).
        const double x0 = g.real(20, 400);
        // Paragraph p owns the 100-point band ending at 130 + 100p; for p = 0 the first baseline
        // is 30 + size, and the last band (p = 4) ends at 530, above the grid's y of 560 or more.
        const double bandEnd = 130 + p * 100;
        const double size = g.real(6, 24);
        double base = bandEnd - 100 + size;
        const int lines = g.integer(1, 6);
        // Baselines advance by 1.1 to 3.5 times the size, so lines of one paragraph keep apart,
        // and the loop ends at bandEnd even when fewer lines than drawn were written.
        for (int l = 0; l < lines && base < bandEnd; ++l, base += size * g.real(1.1, 3.5)) {
            double x = x0 + (g.chance(0.2) ? g.real(0, 30) : 0);
            const int words = g.integer(1, 8);
            // Words stop once x passes 590, near the right edge of the 612-point page.
            for (int w = 0; w < words && x < 590; ++w) {
                std::string text;
                std::string letters;
                const int n = g.integer(1, 9);
                // Set when the word holds an escaped character; such words are kept out of
                // `plain`, since their output need not contain the letters as one run.
                bool odd = false;
                for (int i = 0; i < n; ++i) {
                    if (g.chance(0.12)) {
                        text += "\\u" + hex4(kOdd[g.integer(0, std::size(kOdd) - 1)]);
                        odd = true;
                    } else {
                        const char c = static_cast<char>('a' + g.integer(0, 25));
                        text += c;
                        letters += c;
                    }
                }
                std::string keys;
                if (g.chance(0.03))
                    keys += " vertical=" + std::to_string(g.chance(0.5) ? 2 : 3);
                // On degenerate pages a tenth of the words get xMax up to 50 below xMin, a yMax
                // equal to yMin or shifted by -20 to 1e6, and a size from -5 to 1e5; they are
                // marked odd, so nothing is required of their text.
                if (degenerate && g.chance(0.1)) {
                    // Inverted, flat or huge boxes, sizes of zero or below.
                    const double a = g.real(0, 600), b = g.real(0, 800);
                    f << "word \"" << text << "\" " << a << ' ' << b << ' ' << a - g.real(0, 50)
                      << ' ' << b + (g.chance(0.5) ? 0 : g.real(-20, 1e6))
                      << " size=" << g.real(-5, 1e5) << keys << "\n";
                    odd = true;
                } else {
                    f << "w " << x << ' ' << base << ' ' << size << " \"" << text << "\"" << keys
                      << "\n";
                }
                // Only words of plain letters in an ordinary box without a vertical key must reach
                // the output.
                if (!odd && keys.empty())
                    plain.insert(letters);
                // Advances by the n characters at half the size plus a gap of 0.5 to 4 such
                // widths; 5 letters at size 10 with a gap of 2 move x by (5 + 2) × 10 × 0.5 = 35
                // points.
                x += (n + g.real(0.5, 4)) * size * 0.5;
            }
        }
    }
    // Half the pages get a four-column grid below the paragraph bands; its cells never enter
    // `plain`.
    if (g.chance(0.5)) {
        // A grid that may become a table.
        f << "grid x=" << g.real(20, 200) << " y=" << g.real(560, 640) << " lh=14 size=10\n";
        const int rows = g.integer(2, 6);
        for (int r = 0; r < rows; ++r) {
            f << "|";
            for (int c = 0; c < 4; ++c) {
                std::string cell;
                const int n = g.integer(1, 5);
                for (int i = 0; i < n; ++i)
                    cell += static_cast<char>('a' + g.integer(0, 25));
                // A cell of "{x}" puts braces into a table cell, so escaping inside tables is
                // exercised.
                if (g.chance(0.15))
                    cell = "{x}";
                // Each cell is padded to 12 characters so the columns line up; a cell holds at
                // most 5 letters or "{x}", so 12 - cell.size() stays positive.
                f << cell << std::string(12 - cell.size(), ' ');
            }
            f << "\n";
        }
        f << "end\n";
    }
    return f.str();
}

TEST(RtfProperty, RandomPagesInEveryMode)
{
    // A fixed seed gives the same 300 pages on every run, and the SCOPED_TRACE below prints the
    // failing fixture.
    Gen g(20261214);
    for (int page = 0; page < 300; ++page) {
        std::set<std::string> plain;
        // Pages 3, 7, 11 and so on carry degenerate boxes; for them only the structure check and
        // the scale bound are asserted.
        const bool degenerate = page % 4 == 3;
        const std::string fixture = randomPage(g, plain, degenerate);
        for (Mode m : {Mode::Exact, Mode::Optimized, Mode::Flowing})
            for (bool tables : {false, true}) {
                SCOPED_TRACE(std::string(modeName(m)) + (tables ? " tables" : "") + "\n" + fixture);
                FakeMetrics metrics;
                metrics.underlines.push_back({0, 300, 400});
                const Written w = writeFixture(fixture, m, tables, &metrics);
                const rtf_check::Result r = rtf_check::check(w.rtf, true);
                ASSERT_TRUE(r.ok()) << r.text() << w.rtf;
                if (!degenerate) {
                    // Underlined characters are written one group each.
                    std::string text = w.rtf;
                    for (size_t p; (p = text.find("{\\ul ")) != std::string::npos;)
                        text.erase(p, 5);
                    text.erase(std::remove(text.begin(), text.end(), '}'), text.end());
                    for (const std::string& word : plain)
                        ASSERT_NE(text.find(word), std::string::npos) << word << "\n" << w.rtf;
                }
                // Checked in every mode, with and without tables, on degenerate pages too.
                EXPECT_LE(w.fontScaleAfter, 0.95);
            }
    }
}

// The structure check itself: sound and broken texts.
TEST(RtfProperty, StructureCheck)
{
    // `fragment` asks for the check of a part of a document; `ok` is the expected verdict. The raw
    // NUL case passes its length so the embedded '\0' stays inside the string instead of ending
    // it.
    const struct
    {
        const char* name;
        std::string text;
        bool fragment;
        bool ok;
    } cases[] = {
        {"document", "{\\rtf1 {\\b x}\\'e9 \\{\\}\\\\}\r\n", false, true},
        {"not an RTF start", "{\\rt x}", false, false},
        {"text after the end", "{\\rtf1 x}y", false, false},
        {"depth falls to 0 early", "{\\rtf1 x}}", false, false},
        {"never closed", "{\\rtf1 {x}", false, false},
        {"short hex escape", "{\\rtf1 \\'e}", false, false},
        {"hex escape with a non-digit", "{\\rtf1 \\'eg}", false, false},
        {"raw control byte", std::string("{\\rtf1 a\x01}"), false, false},
        {"raw NUL", std::string("{\\rtf1 a\0}", 10), false, false},
        {"fragment balanced", "{a}{b}\r\n", true, true},
        {"fragment below 0", "}{", true, false},
        {"fragment open", "{a", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtf_check::check(c.text, c.fragment).ok(), c.ok) << c.name;
    // A whole document with two page-size declarations, one \sect, one \shp and one \pict; the
    // counts asserted below come from these.
    const rtf_check::Result r = rtf_check::check(
        "{\\rtf1 \\pgwsxn100\\pghsxn200\r\n{\\shp{\\*\\shpinst{\\sp}{\\pict x}}}\\sect\\sectd "
        "\\pgwsxn100\\pghsxn200\r\n}\r\n");
    EXPECT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(r.pictures, 1);
    EXPECT_EQ(r.shapes, 1);
    EXPECT_EQ(r.sections, 1);
}

} // namespace
} // namespace word_layout
