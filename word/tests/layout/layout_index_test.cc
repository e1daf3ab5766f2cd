// The indexed forms of line building, line sorting and block building give exactly the
// results of the plain scans they replace (the plain scans are written out here).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "layout_test_util.h"
#include "word/OrderedInsert.h"

namespace word_layout::testing {
namespace {

// Random lines: mostly on a grid of rows, some with odd sizes, flat or inverted boxes and NaN.
std::vector<TextLine*> randomLines(TextPage& page, unsigned seed, int n)
{
    std::mt19937 rng(seed);
    auto real = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<TextLine*> out;
    for (int i = 0; i < n; ++i) {
        TextLine* l = page.newLine();
        l->xMin = pick(0, 30) * 20 + real(-3, 3);
        l->xMax = l->xMin + real(-5, 80);
        l->y_base = pick(0, 40) * 12 + real(-2, 2);
        l->fontSize = pick(0, 9) == 0 ? real(-5, 40) : 10;
        l->yMin = l->y_base - 0.95 * l->fontSize;
        l->yMax = l->y_base + 0.35 * l->fontSize;
        switch (pick(0, 12)) {
        case 0:
            std::swap(l->yMin, l->yMax);
            break;
        case 1:
            l->yMin = l->yMax;
            break;
        case 2:
            l->yMin = std::nan("");
            break;
        default:
            break;
        }
        out.push_back(l);
    }
    return out;
}

TEST(OrderedInsert, SameOrderAsLinearInsertion)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        TextPage page;
        std::vector<TextLine*> lines = randomLines(page, seed, 600);
        std::vector<TextLine*> linear;
        OrderedInsert<TextLine> indexed;
        for (TextLine* l : lines) {
            auto it = linear.begin();
            while (it != linear.end() && !lineBefore(*l, **it))
                ++it;
            linear.insert(it, l);
            indexed.insert(l, lineBefore, lineSlack);
        }
        std::vector<TextLine*> got;
        indexed.forEach([&](TextLine* l) { got.push_back(l); });
        ASSERT_EQ(got, linear) << "seed " << seed;
    }
}

// The plain form of buildBlocks: every candidate scan from the first remaining line.
std::vector<std::vector<TextLine*>> plainBlocks(TextPage& page, std::vector<TextLine*> remaining)
{
    std::vector<std::vector<TextLine*>> blocks;
    while (!remaining.empty()) {
        TextLine* first = remaining.front();
        remaining.erase(remaining.begin());
        first->next = nullptr;
        TextBlock* b = page.newBlock(first);
        std::vector<TextLine*> mine{first};
        for (;;) {
            TextLine* last = mine.back();
            const double yLimit = last->yMax + 2 * last->fontSize;
            size_t i = 0;
            for (; i < remaining.size() && remaining[i]->yMin < yLimit; ++i) {
                TextLine* m = remaining[i];
                if (m->xMax > b->xMin && m->xMin < b->xMax && m->vertical == 0 &&
                    b->vertical == 0 && (b->group == 0 || b->group == m->group))
                    break;
            }
            if (i == remaining.size() || !(remaining[i]->yMin < yLimit) ||
                !page.blockFit(b, remaining[i]))
                break;
            TextLine* m = remaining[i];
            remaining.erase(remaining.begin() + static_cast<long>(i));
            b->xMin = std::min(b->xMin, m->xMin);
            b->xMax = std::max(b->xMax, m->xMax);
            b->yMax = std::max(b->yMax, m->yMax);
            b->xSpaceL = std::max(b->xSpaceL, m->xSpaceL);
            b->xSpaceR = std::min(b->xSpaceR, m->xSpaceR);
            b->maxFontSize = std::max(b->maxFontSize, m->fontSize);
            mine.push_back(m);
        }
        blocks.push_back(mine);
    }
    return blocks;
}

TEST(BlockBuilding, SameBlocksAsThePlainScan)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        TextPage page;
        std::vector<TextLine*> raw = randomLines(page, seed, 500);
        std::mt19937 rng(seed);
        // Sorted as line building leaves them, half of the time, so that blocks stack and
        // widen; groups and free space at random.
        std::vector<TextLine*> lines = raw;
        if (seed % 2 == 0) {
            for (size_t i = 0; i < raw.size(); ++i)
                raw[i]->next = i + 1 < raw.size() ? raw[i + 1] : nullptr;
            lines.clear();
            for (TextLine* l = page.sortLines(raw.front(), 612); l; l = l->next)
                lines.push_back(l);
        }
        for (TextLine* l : lines) {
            l->xSpaceL = rng() % 5 == 0 ? l->xMin - 1 : 0;
            l->xSpaceR = rng() % 5 == 0 ? l->xMax + 1 : 612;
            if (rng() % 7 == 0)
                l->group = 1001 + static_cast<int>(rng() % 2);
            if (rng() % 3 == 0)
                l->fontSize = 4 + static_cast<double>(rng() % 20); // yLimit varies
        }
        std::vector<std::vector<TextLine*>> want = plainBlocks(page, lines);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i]->next = i + 1 < lines.size() ? lines[i + 1] : nullptr;
        TextBlock* got = page.buildBlocks(lines.front());
        // Same blocks (as sets of line sequences) regardless of the block order.
        std::multimap<TextLine*, std::vector<TextLine*>> gotBlocks;
        for (TextBlock* b = got; b; b = b->next) {
            std::vector<TextLine*> ls;
            for (TextLine* l = b->lines; l; l = l->next)
                ls.push_back(l);
            gotBlocks.emplace(ls.front(), ls);
        }
        ASSERT_EQ(gotBlocks.size(), want.size()) << "seed " << seed;
        for (auto& w : want) {
            auto it = gotBlocks.find(w.front());
            ASSERT_NE(it, gotBlocks.end()) << "seed " << seed;
            EXPECT_EQ(it->second, w) << "seed " << seed;
        }
    }
}

TEST(LineBuildingIndex, SameLinesAsTryingEveryLine)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        auto real = [&](double a, double b) {
            return std::uniform_real_distribution<double>(a, b)(rng);
        };
        std::string fx;
        for (int i = 0; i < 400; ++i) {
            char buf[160];
            const double size = rng() % 4 == 0 ? real(3, 30) : 10;
            std::snprintf(buf, sizeof buf, "w %.2f %.2f %.2f %s%s\n", real(0, 500),
                          static_cast<int>(rng() % 30) * 12 + real(-1.5, 1.5), size,
                          rng() % 5 == 0 ? "." : "ab", rng() % 9 == 0 ? " group=1001" : "");
            fx += buf;
        }
        TextPage page;
        loadFixture(fx, page);
        // The plain form: every existing line, in order of creation; the smallest score wins,
        // the earlier line on equal scores.
        std::vector<TextLine*> lines;
        std::vector<std::vector<TextWord*>> want;
        for (TextWord* w = page.words; w; w = w->next) {
            int best = -1;
            double bestScore = 0, gap = 0, bestGap = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                double s = page.lineFit(lines[i], w, &gap);
                if (s >= 0 && (best < 0 || s < bestScore)) {
                    best = static_cast<int>(i), bestScore = s, bestGap = gap;
                }
            }
            if (best < 0 || w->vertical || lines[best]->vertical) {
                TextLine* l = page.newLine(w);
                lines.push_back(l);
                want.push_back({w});
            } else {
                TextLine* l = lines[best];
                l->lastWord = w;
                l->xMax = std::max(l->xMax, w->xMax);
                l->yMin = std::min(l->yMin, w->yMin);
                l->yMax = std::max(l->yMax, w->yMax);
                l->fontSize = std::max(l->fontSize, w->fontSize);
                if (l->group == 0)
                    l->group = w->group;
                l->len += w->len + (0.15 * l->fontSize < bestGap ? 1 : 0);
                want[best].push_back(w);
            }
        }
        // The real pass on a fresh copy of the same words.
        TextPage page2;
        loadFixture(fx, page2);
        TextWord* words = page2.words;
        std::vector<std::vector<std::u16string>> got, wantText;
        for (TextLine* l = page2.buildLines(words); l; l = l->next) {
            got.emplace_back();
            for (TextWord* w = l->words; w; w = w->next)
                got.back().push_back(w->str() + u"@" + std::u16string(1, char16_t(int(w->xMin))));
        }
        for (auto& ws : want) {
            wantText.emplace_back();
            for (TextWord* w : ws)
                wantText.back().push_back(w->str() + u"@" +
                                          std::u16string(1, char16_t(int(w->xMin))));
        }
        ASSERT_EQ(got, wantText) << "seed " << seed;
    }
}

} // namespace
} // namespace word_layout::testing
