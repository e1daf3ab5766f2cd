// Random word lists, degenerate ones included, in every mode combination: the analysis ends,
// and every word and line is reachable exactly once through flows, blocks, lines and the page
// order, with no wordless line left in a block or in the page order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

// Selects what addRandomWord makes. Mixed draws one of the first seven kinds for each word, so it
// never yields NonFinite or itself.
enum class Kind {
    Ordinary,    // rows of words with jitter, sizes 4 to 30
    ZeroHeight,  // boxes of zero height
    ZeroSize,    // font size 0 (and some negative)
    AtOrigin,    // words at x = 0 or y = 0
    Inverted,    // xMin > xMax and/or yMin > yMax
    Duplicates,  // every word drawn two or three times exactly
    AllVertical, // vertical words only
    Mixed,       // everything at once
    NonFinite,   // NaN and infinite coordinates and sizes among ordinary words
};

// A seeded Mersenne Twister with a fresh distribution for each draw, so a given seed repeats the
// same word list. real gives [a, b), and integer gives an inclusive range.
struct Gen
{
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
    bool chance(double p) { return real(0, 1) < p; }
};

// Builds each word by setting its fields directly rather than through addChar, so inverted, flat
// or non-finite boxes reach addWord as given. pos is the running character position, and made
// collects every word added.
void addRandomWord(
    TextPage& page, Gen& g, Kind kind, TextFontInfo* font, int& pos, std::vector<TextWord*>& made)
{
    // Twenty characters. The literal's terminator makes the array 21 long, but the draws of 0 to
    // 19 never pick it.
    const char16_t alphabet[] = u"abcdefgh12.,-=\u2022()xyz";
    double size = g.chance(0.8) ? 10 : g.real(4, 30);
    // x lies on a 12-point grid up to 480 with up to 2 points of jitter, and base lines on 50 rows
    // 12 apart with 1 point of jitter, so words often crowd the same rows and overlap.
    double x = g.integer(0, 40) * 12 + g.real(-2, 2);
    double base = g.integer(1, 50) * 12 + g.real(-1, 1);
    int n = g.integer(1, 6);
    double w = n * size * 0.5;
    // The box spans 0.95 x size above the base line and 0.35 x size below it. For size 10 on base
    // 120 that is 110.5 to 123.5.
    double yMin = base - 0.95 * size, yMax = base + 0.35 * size;
    int vertical = 0;
    int group = 0;

    Kind k = kind;
    if (kind == Kind::Mixed)
        k = static_cast<Kind>(g.integer(0, 6));
    switch (k) {
    case Kind::Ordinary:
        // Only the base line moves; the box computed above stays where it was.
        if (g.chance(0.2))
            base -= size * 0.4; // raised small words
        if (g.chance(0.3))
            group = 1000 + g.integer(1, 3);
        break;
    case Kind::ZeroHeight:
        yMin = yMax = base;
        break;
    case Kind::ZeroSize:
        size = g.chance(0.7) ? 0 : -g.real(1, 10);
        break;
    case Kind::AtOrigin:
        // Half the time x is 0. Otherwise base and yMin become 0, while yMax keeps the value it
        // took from the old base line.
        if (g.chance(0.5))
            x = 0;
        else
            base = yMin = 0;
        break;
    case Kind::Inverted:
        if (g.chance(0.7))
            std::swap(yMin, yMax);
        // A negative width puts xMax below xMin, and the character right edges then run leftwards.
        if (g.chance(0.7))
            w = -w;
        break;
    case Kind::Duplicates:
        break;
    case Kind::AllVertical:
        vertical = g.chance(0.5) ? 2 : 3;
        break;
    case Kind::Mixed:
        break;
    case Kind::NonFinite: {
        const double bad[] = {std::nan(""), INFINITY, -INFINITY};
        const double v = bad[g.integer(0, 2)];
        // Slots 0 to 4 each spoil one value. Slot 5 leaves the word finite, so ordinary words stay
        // among the bad ones.
        switch (g.integer(0, 5)) {
        case 0:
            x = v;
            break;
        case 1:
            base = v;
            break;
        case 2:
            size = v;
            break;
        case 3:
            yMin = v;
            break;
        case 4:
            w = v;
            break;
        default:
            break;
        }
        break;
    }
    }
    // Copies share position, size and box, but their characters and charLen are drawn afresh for
    // each copy.
    int copies = (k == Kind::Duplicates) ? g.integer(2, 3) : 1;
    for (int c = 0; c < copies; ++c) {
        TextWord* word = page.newWord(x, base, base, pos, font, size);
        word->size = n;
        word->text.resize(n);
        word->xRight.resize(n);
        for (int i = 0; i < n; ++i) {
            word->text[i] = alphabet[g.integer(0, 19)];
            // Right edges split the width evenly, and the last one lands on x + w. With a
            // non-finite x or w they are non-finite too.
            word->xRight[i] = x + w * (i + 1) / n;
        }
        word->len = n;
        // Half the words claim one more character position than they hold, as a trailing space
        // does.
        word->charLen = g.chance(0.5) ? n : n + 1;
        word->xMin = x;
        word->xMax = x + w;
        word->yMin = yMin;
        word->yMax = yMax;
        word->vertical = vertical;
        word->group = group;
        // Contiguous positions now and then, so that runs merge.
        pos += g.chance(0.3) ? word->charLen : word->charLen + 1;
        page.addWord(word);
        made.push_back(word);
    }
}

// Runs the analysis once for each combination of the three mode flags, bits 0 to 2 of m. The page
// is refilled fresh each time, so every combination starts from the words that fill makes.
void checkAllModes(const std::function<void(TextPage&)>& fill, const std::string& what)
{
    for (int m = 0; m < 8; ++m) {
        AnalysisOptions o;
        o.tables_mode = m & 1;
        o.physLayout_mode = m & 2;
        o.physLayout = m & 4;
        TextPage page;
        fill(page);
        long count = 0;
        // Counted from the raw word list before coalesce runs.
        for (TextWord* w = page.words; w; w = w->next)
            ++count;
        page.coalesce(o);
        // Words the analysis reports as removed are subtracted, so the invariants expect each
        // remaining word exactly once.
        std::vector<std::string> errs = checkInvariants(page, count - page.removedWords);
        // The streamed message is built only when the assertion fails, so errs.front() is read
        // only when errs holds an error.
        ASSERT_TRUE(errs.empty()) << what << " mode " << m << ": " << errs.front();
    }
}

// Nine kinds, 40 seeds and 8 mode combinations make 2880 analyses.
TEST(AnalysisProperty, RandomWordListsInEveryMode)
{
    const Kind kinds[] = {Kind::Ordinary,    Kind::ZeroHeight, Kind::ZeroSize,
                          Kind::AtOrigin,    Kind::Inverted,   Kind::Duplicates,
                          Kind::AllVertical, Kind::Mixed,      Kind::NonFinite};
    for (Kind kind : kinds) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            // Between 1 and 90 words: seed 1 gives 8, seed 12 gives 85, and seed 13 gives 2 (91 %
            // 90 = 1).
            const int words = 1 + static_cast<int>(seed * 7 % 90);
            checkAllModes(
                [&](TextPage& page) {
                    // Seeded inside the fill, so every mode combination rebuilds the same list.
                    // Adding the kind keeps the kinds' sequences apart.
                    Gen g(seed * 1000 + static_cast<unsigned>(kind));
                    page.setPageSize(612, 792);
                    TextFontInfo* f = page.newFont(TextFontInfo());
                    TextFontInfo* f2 = page.newFont(TextFontInfo(1.0, 0.5));
                    int pos = 0;
                    std::vector<TextWord*> made;
                    for (int i = 0; i < words; ++i)
                        addRandomWord(page, g, kind, g.chance(0.8) ? f : f2, pos, made);
                },
                "kind " + std::to_string(static_cast<int>(kind)) + " seed " + std::to_string(seed));
        }
    }
}

TEST(AnalysisProperty, TwoThousandWordsOnOneBaseLine)
{
    checkAllModes(
        [](TextPage& page) {
            page.setPageSize(612, 792);
            TextFontInfo* f = page.newFont(TextFontInfo());
            for (int i = 0; i < 2000; ++i) {
                // Overlapping words crowd the base line (gaps of -3 to +20 points).
                TextWord* w = page.newWord(i * 0.3, 100, 100, i * 3, f, 10);
                w->addChar(i * 0.3, 100, 5, 0, u'a' + i % 26);
                w->addChar(i * 0.3 + 5, 100, 5, 0, u'b');
                w->charLen = 2;
                page.addWord(w);
            }
        },
        "2000 words on one base line");
}

TEST(AnalysisProperty, WordsMadeCharacterByCharacter)
{
    // Words built through addChar, vertical ones included, with the page's own ordering.
    checkAllModes(
        [](TextPage& page) {
            Gen g(77);
            page.setPageSize(612, 792);
            TextFontInfo* f = page.newFont(TextFontInfo());
            for (int i = 0; i < 300; ++i) {
                // x lies on a 10-point grid and y on a 12-point grid, so many words coincide or
                // touch.
                const double x = g.integer(0, 50) * 10.0, y = g.integer(1, 60) * 12.0;
                TextWord* w = page.newWord(x, y, y, i * 4, f, 10);
                const bool vertical = g.chance(0.1);
                // The bound is drawn anew on each pass, so the loop ends at the first draw not
                // above c. The first draw is at least 1, so every word gets a character.
                for (int c = 0; c < g.integer(1, 5); ++c) {
                    if (vertical)
                        w->addChar(x, y + c * 10, 0, 10, u'v');
                    else
                        w->addChar(x + c * 5, y, 5, 0, u'h');
                }
                // charLen follows the characters actually added, while positions advance by 4 per
                // word.
                w->charLen = w->len;
                page.addWord(w);
            }
        },
        "words made by addChar");
}

} // namespace
} // namespace word_layout::testing
