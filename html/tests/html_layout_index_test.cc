// The HTML fork's indexed line building and base-line order give exactly the results of the
// plain scans they replace (written out here): every open line tried for every word, and the
// linear insertion of each line before the first line it precedes. The random pages hold what
// the indexes must not lose: many lines starting at one x, words joining a line by the box
// overlap far from its base line, words out of x order (a line closed by a word further right
// refuses a later word on its left), equal scores, and boxes, sizes and positions that are flat,
// inverted, not positive, infinite or not a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "html/HtmlLayout.h"
#include "word/LayoutFixture.h"

namespace {

using namespace html_layout;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Uniform numbers from one seed.
struct Dice
{
    explicit Dice(unsigned seed) : rng(seed) {}
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int pick(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
    std::mt19937 rng;
};

// ---------------------------------------------------------------------------------------------
// Line building

enum class Shape {
    OneX,    // dense lines: nearly every line starts at one of three x, bases one point apart
    Mixed,   // sizes from 4 to 40 on a 12-point grid: big words overlap small lines' boxes
    Anywhere // sizes, positions and boxes at random
};

word_layout::LayoutFixture randomWords(unsigned seed, Shape shape, int n)
{
    Dice dice(seed);
    auto real = [&](double a, double b) { return dice.real(a, b); };
    auto pick = [&](int a, int b) { return dice.pick(a, b); };
    word_layout::LayoutFixture fx = word_layout::parseFixture(""); // the font "F"
    word_layout::FixtureFont narrow;
    narrow.name = "N";
    narrow.minSpace = 0.1;
    narrow.maxSpace = 0.4;
    fx.fonts.push_back(narrow);
    const char16_t* texts[] = {u"a", u"bc", u"def", u"ghij"};
    for (int i = 0; i < n; ++i) {
        word_layout::FixtureWord w;
        w.text = texts[pick(0, 3)];
        w.font = pick(0, 2) == 0 ? "N" : "F";
        switch (shape) {
        case Shape::OneX:
            w.size = pick(0, 9) == 0 ? real(0.5, 3) : 1;
            w.xMin = pick(0, 4) == 0 ? real(40, 90) : 50 + 10 * pick(0, 2);
            w.base = 100 + pick(0, 120) + (pick(0, 5) == 0 ? real(-0.3, 0.3) : 0);
            break;
        case Shape::Mixed:
            w.size = pick(0, 2) == 0 ? real(4, 40) : 10;
            w.xMin = pick(0, 40) * 6 + (pick(0, 3) == 0 ? real(-2, 2) : 0);
            w.base = 40 + pick(0, 40) * 12 + (pick(0, 3) == 0 ? real(-8, 8) : 0);
            break;
        case Shape::Anywhere:
            w.size = real(0.5, 30);
            w.xMin = real(0, 500);
            w.base = real(0, 700);
            break;
        }
        w.xMax = w.xMin + 0.5 * w.size * static_cast<double>(w.text.size());
        w.yMin = w.base - 0.95 * w.size;
        w.yMax = w.base + 0.35 * w.size;
        if (pick(0, 40) == 0)
            w.vertical = 2;
        fx.words.push_back(w);
    }
    return fx;
}

// What the loaded words get beside their fixture values, the same on every page made from one
// seed: odd boxes, sizes and positions, and (on odd seeds) a list out of x order.
struct Oddities
{
    unsigned seed;

    std::vector<TextWord*> apply(TextPage& page) const
    {
        std::vector<TextWord*> words;
        for (TextWord* w = page.words; w; w = w->next)
            words.push_back(w);
        Dice dice(seed * 7919u + 1);
        auto pick = [&](int a, int b) { return dice.pick(a, b); };
        for (TextWord* w : words) {
            switch (pick(0, 25)) {
            case 0:
                w->yMin = w->yMax; // flat
                break;
            case 1:
                std::swap(w->yMin, w->yMax); // inverted
                break;
            case 2:
                w->yMin = kNaN;
                break;
            case 3:
                w->yMax = kInf;
                break;
            case 4:
                w->yMin = -kInf;
                break;
            case 5:
                w->fontSize = pick(0, 1) ? 0 : -w->fontSize;
                break;
            case 6:
                w->xMin = kNaN;
                break;
            case 7:
                w->y_base = kNaN;
                break;
            case 8:
                w->xMax = kInf;
                break;
            default:
                break;
            }
        }
        if (seed % 2 == 1) // words out of x order: a fifth of them moved elsewhere
            for (size_t k = 0; k < words.size() / 5; ++k)
                std::swap(words[static_cast<size_t>(pick(0, static_cast<int>(words.size()) - 1))],
                          words[static_cast<size_t>(pick(0, static_cast<int>(words.size()) - 1))]);
        for (size_t i = 0; i < words.size(); ++i)
            words[i]->next = i + 1 < words.size() ? words[i + 1] : nullptr;
        page.words = words.empty() ? nullptr : words.front();
        return words;
    }
};

// The lines as the positions of their words in the list, in order of creation.
using LineWords = std::vector<std::vector<size_t>>;

// The plain scan: every word that looks for a line asks every open line in order of creation;
// a line that the word closes is closed for good; the lowest score wins, the earlier line on
// equal scores.
LineWords plainLines(TextPage& page, const std::vector<TextWord*>& words)
{
    std::map<const TextWord*, size_t> pos;
    for (size_t i = 0; i < words.size(); ++i)
        pos[words[i]] = i;
    std::vector<TextLine*> lines;
    std::vector<bool> open;
    LineWords out;
    for (TextWord* w : words) {
        w->next = nullptr;
        int best = -1;
        double bestScore = 0, bestGap = 0;
        const bool looks = w->vertical == 0 && w->fontSize > 0 && std::isfinite(w->y_base) &&
                           std::isfinite(w->fontSize);
        for (size_t i = 0; looks && i < lines.size(); ++i) {
            if (!open[i])
                continue;
            if (page.lineClosed(lines[i], w)) {
                open[i] = false;
                continue;
            }
            double gap = 0;
            const double s = page.lineFit(lines[i], w, &gap);
            if (s >= 0 && (best < 0 || s < bestScore)) {
                best = static_cast<int>(i);
                bestScore = s;
                bestGap = gap;
            }
        }
        if (best < 0 || w->vertical != 0) {
            TextLine* l = page.newLine(w);
            lines.push_back(l);
            open.push_back(l->vertical == 0 && std::isfinite(l->y_base));
            out.push_back({pos[w]});
            continue;
        }
        TextLine* l = lines[static_cast<size_t>(best)];
        TextWord* prevLast = l->lastWord;
        prevLast->next = w;
        l->lastWord = w;
        l->xMax = std::max(l->xMax, w->xMax);
        l->yMin = std::min(l->yMin, w->yMin);
        l->yMax = std::max(l->yMax, w->yMax);
        l->fontSize = std::max(l->fontSize, w->fontSize);
        if (l->group == 0)
            l->group = w->group;
        l->len += w->len;
        const double minSpace = prevLast->font ? prevLast->font->minSpaceWidth : 0.15;
        if (minSpace * l->fontSize < bestGap) {
            prevLast->spaceAfter = true;
            l->len += 1;
        }
        out[static_cast<size_t>(best)].push_back(pos[w]);
    }
    return out;
}

LineWords builtLines(TextPage& page, const std::vector<TextWord*>& words)
{
    std::map<const TextWord*, size_t> pos;
    for (size_t i = 0; i < words.size(); ++i)
        pos[words[i]] = i;
    TextWord* list = page.words;
    LineWords out;
    for (TextLine* l = page.buildLines(list); l; l = l->next) {
        out.emplace_back();
        for (TextWord* w = l->words; w; w = w->next)
            out.back().push_back(pos.at(w));
    }
    return out;
}

TEST(HtmlLineBuildingIndex, SameLinesAsTryingEveryOpenLine)
{
    const Shape shapes[] = {Shape::OneX, Shape::Mixed, Shape::Anywhere};
    for (Shape shape : shapes)
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE("shape " + std::to_string(static_cast<int>(shape)) + " seed " +
                         std::to_string(seed));
            const word_layout::LayoutFixture fx = randomWords(seed, shape, 500);
            const Oddities odd{seed};
            TextPage plain;
            word_layout::loadFixture(fx, plain);
            const LineWords want = plainLines(plain, odd.apply(plain));
            TextPage indexed;
            word_layout::loadFixture(fx, indexed);
            const LineWords got = builtLines(indexed, odd.apply(indexed));
            size_t first = 0;
            while (first < got.size() && first < want.size() && got[first] == want[first])
                ++first;
            ASSERT_EQ(got, want) << "first different line: " << first;
        }
}

// The random pages do join words by the box overlap away from the base line, and do close
// lines that a later word would otherwise join: the comparison above covers both.
TEST(HtmlLineBuildingIndex, RandomPagesReachTheBoxRuleAndTheClosing)
{
    int byBox = 0, joinedAfterClosing = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const word_layout::LayoutFixture fx = randomWords(seed, Shape::Mixed, 500);
        TextPage page;
        word_layout::loadFixture(fx, page);
        const std::vector<TextWord*> words = Oddities{seed}.apply(page);
        TextWord* list = page.words;
        for (TextLine* l = page.buildLines(list); l; l = l->next)
            for (TextWord* w = l->words->next; w; w = w->next)
                if (std::isfinite(w->y_base) &&
                    !(std::fabs(w->y_base - l->y_base) < 0.12 * l->fontSize))
                    ++byBox;
        // The same words where no line is ever closed: some word then joins another line.
        class NeverClosed : public TextPage
        {
        public:
            bool lineClosed(const TextLine*, const TextWord*) const override { return false; }
        } open;
        word_layout::loadFixture(fx, open);
        TextPage again;
        word_layout::loadFixture(fx, again);
        if (builtLines(open, Oddities{seed}.apply(open)) !=
            builtLines(again, Oddities{seed}.apply(again)))
            ++joinedAfterClosing;
    }
    EXPECT_GT(byBox, 0);
    EXPECT_GT(joinedAfterClosing, 0);
}

// ---------------------------------------------------------------------------------------------
// Base-line order

std::vector<TextLine*> randomLines(TextPage& page, unsigned seed, int n)
{
    Dice dice(seed);
    auto real = [&](double a, double b) { return dice.real(a, b); };
    auto pick = [&](int a, int b) { return dice.pick(a, b); };
    std::vector<TextLine*> out;
    for (int i = 0; i < n; ++i) {
        TextLine* l = page.newLine();
        l->xMin = seed % 3 == 0 ? 50 : pick(0, 30) * 20 + real(-3, 3); // one x: long rows
        l->y_base = pick(0, 60) * (seed % 2 ? 1.0 : 12.0) + (pick(0, 3) == 0 ? real(-4, 4) : 0);
        l->fontSize = pick(0, 6) == 0 ? real(-5, 40) : (seed % 2 ? 1 : 10);
        switch (pick(0, 40)) {
        case 0:
            l->y_base = kNaN;
            break;
        case 1:
            l->fontSize = kNaN;
            break;
        case 2:
            l->fontSize = kInf;
            break;
        case 3:
            l->y_base = pick(0, 1) ? kInf : -kInf;
            break;
        case 4:
            l->xMin = kNaN;
            break;
        default:
            break;
        }
        out.push_back(l);
    }
    return out;
}

std::vector<TextLine*> linearOrder(const std::vector<TextLine*>& lines)
{
    std::vector<TextLine*> out;
    for (TextLine* h : lines) {
        auto it = out.begin();
        while (it != out.end() && !TextPage::baseBefore(*h, **it))
            ++it;
        out.insert(it, h);
    }
    return out;
}

TEST(HtmlBaseOrderIndex, SameOrderAsLinearInsertion)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        TextPage page;
        const std::vector<TextLine*> lines = randomLines(page, seed, 700);
        const std::vector<TextLine*> want = linearOrder(lines);

        for (size_t i = 0; i < lines.size(); ++i)
            lines[i]->next = i + 1 < lines.size() ? lines[i + 1] : nullptr;
        std::vector<TextLine*> byBase;
        for (TextLine* l = TextPage::orderByBase(lines.front()); l; l = l->next)
            byBase.push_back(l);
        ASSERT_EQ(byBase, want);

        // The page order reads the same lines through flows (three flows, in list order).
        TextFlow* flows[3];
        for (TextFlow*& f : flows)
            f = page.newFlow();
        flows[0]->next = flows[1];
        flows[1]->next = flows[2];
        const size_t cut[4] = {0, lines.size() / 3, lines.size() / 2, lines.size()};
        for (int f = 0; f < 3; ++f) {
            flows[f]->lines = lines[cut[f]];
            for (size_t i = cut[f]; i < cut[f + 1]; ++i)
                lines[i]->flowNext = i + 1 < cut[f + 1] ? lines[i + 1] : nullptr;
        }
        std::vector<TextLine*> paged;
        for (TextLine* l = TextPage::pageOrder(flows[0]); l; l = l->pageNext)
            paged.push_back(l);
        ASSERT_EQ(paged, want);
    }
}

} // namespace
