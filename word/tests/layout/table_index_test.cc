// The indexed candidate building and pruning give the result of the plain scans they replace:
// a plain implementation (every candidate tried in order, every word counted) is compared
// with ColumnSet on random word lists whose edges sit on and near the tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

#include "word/ColumnSet.h"
#include "word/TextLayout.h"

namespace word_layout {
namespace {

struct Plain
{
    std::vector<ColumnCandidate> cands;
};

double centre(const TextWord* w)
{
    return (w->xMin + w->xMax) / 2;
}

// ColumnSet::build as a plain scan.
Plain plainBuild(const std::vector<TextWord*>& words, double scale)
{
    Plain p;
    int nextId = 1;
    for (TextWord* w : words) {
        if (w->vertical)
            continue;
        const double s = w->getFontSize(scale);
        ColumnCandidate* found = nullptr;
        for (ColumnCandidate& c : p.cands) {
            double dL = std::fabs(w->xMin - c.xMin), dR = std::fabs(w->xMax - c.xMax);
            double eL = std::fabs(w->xMin - c.leftX), eR = std::fabs(w->xMax - c.rightX);
            bool a =
                (dL < 0.1 * s || dR < 0.1 * s || eL < 0.1 * s || eR < 0.1 * s) &&
                w->xMin <= c.minRight &&
                (std::fabs(c.yMin - w->yMax) < 2 * s || (c.yMin < w->yMin && c.yMax > w->yMax) ||
                 std::fabs(c.yMax - w->yMin) < 2 * s);
            bool far = std::fabs(c.yMin - w->yMax) < 6 * s || std::fabs(c.yMax - w->yMin) < 6 * s;
            bool b = (eL < 0.02 * s || dL < 0.02 * s) && (eR < 0.02 * s || dR < 0.02 * s) && far;
            bool e = (eL < 0.004 * s || dL < 0.004 * s || eR < 0.004 * s || dR < 0.004 * s) && far;
            if (a || b || e) {
                found = &c;
                break;
            }
        }
        if (!found) {
            ColumnCandidate c;
            c.xMin = w->xMin, c.xMax = w->xMax, c.yMin = w->yMin, c.yMax = w->yMax;
            c.minRight = w->xMax;
            c.minLen = c.maxLen = w->len;
            c.id = nextId++;
            c.words.push_back(w);
            p.cands.push_back(c);
            continue;
        }
        ColumnCandidate& c = *found;
        c.words.push_back(w);
        c.extendBy(w);
        c.minRight = std::min(c.minRight, w->xMax);
        int nl = 0, nc = 0, nr = 0;
        for (const TextWord* u : c.words) {
            nl += std::fabs(u->xMin - w->xMin) < 0.02 * s;
            nc += std::fabs(centre(u) - centre(w)) < 0.02 * s;
            nr += std::fabs(u->xMax - w->xMax) < 0.02 * s;
        }
        int half = static_cast<int>(c.words.size()) / 2;
        if (nl >= 4 && nl > half)
            c.leftX = w->xMin;
        if (nc >= 4 && nc > half)
            c.centerX = centre(w);
        if (nr >= 4 && nr > half)
            c.rightX = w->xMax;
    }
    return p;
}

// The fresh edges of pruning step 3 as a plain count over every pair of words.
void plainEdges(ColumnCandidate& c, double scale)
{
    const double t = 0.02 * c.words.front()->getFontSize(scale);
    int bl = 0, bm = 0, br = 0;
    const TextWord *rl = nullptr, *rm = nullptr, *rr = nullptr;
    for (const TextWord* r : c.words) {
        int nl = 0, nm = 0, nr = 0;
        for (const TextWord* u : c.words) {
            nl += std::fabs(u->xMin - r->xMin) < t;
            nm += std::fabs(centre(u) - centre(r)) < t;
            nr += std::fabs(u->xMax - r->xMax) < t;
        }
        if (nl > bl)
            bl = nl, rl = r;
        if (nm > bm)
            bm = nm, rm = r;
        if (nr > br)
            br = nr, rr = r;
    }
    int third = static_cast<int>(c.words.size()) / 3;
    c.leftX = bl >= 4 && bl > third ? rl->xMin : 0;
    c.centerX = bm >= 4 && bm > third ? centre(rm) : 0;
    c.rightX = br >= 4 && br > third ? rr->xMax : 0;
}

void expectSame(const ColumnCandidate& a, const ColumnCandidate& b, const std::string& at)
{
    EXPECT_EQ(a.id, b.id) << at;
    EXPECT_EQ(a.words, b.words) << at;
    EXPECT_EQ(a.xMin, b.xMin) << at;
    EXPECT_EQ(a.xMax, b.xMax) << at;
    EXPECT_EQ(a.yMin, b.yMin) << at;
    EXPECT_EQ(a.yMax, b.yMax) << at;
    EXPECT_EQ(a.minRight, b.minRight) << at;
    EXPECT_EQ(a.leftX, b.leftX) << at;
    EXPECT_EQ(a.rightX, b.rightX) << at;
    EXPECT_EQ(a.centerX, b.centerX) << at;
}

TEST(CandidateIndex, SameResultAsThePlainScans)
{
    size_t joined = 0, pruned = 0; // the lists must exercise both steps
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto real = [&](double a, double b) {
            return std::uniform_real_distribution<double>(a, b)(rng);
        };
        auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
        TextPage page;
        TextFontInfo* f = page.newFont(TextFontInfo());
        // Column edges on a coarse grid, words offset from them by amounts around the
        // tolerances (0.004, 0.02, 0.1 of the size), sizes that make those tolerances cross.
        const double offsets[] = {0,    0.0395, 0.0396, 0.0397, 0.197,   0.198,  0.199, 0.989,
                                  0.99, 0.991,  0.05,   2,      -0.0396, -0.198, -0.99};
        const int n = pick(20, 400);
        for (int i = 0; i < n; ++i) {
            double size = pick(0, 5) ? 10 : real(4, 20);
            double x = pick(0, 12) * 30 + offsets[pick(0, 14)];
            double width = pick(0, 3) ? pick(1, 6) * 5.0 : real(1, 40);
            if (pick(0, 2) == 0) // right-aligned on the column's right edge
                x = pick(1, 12) * 30 + offsets[pick(0, 14)] - width;
            double base = pick(1, 60) * real(11, 13);
            TextWord* w = page.newWord(x, base, base, i * 4, f, size);
            w->text.assign(static_cast<size_t>(pick(1, 6)), u'x');
            w->len = static_cast<int>(w->text.size());
            w->xMin = x, w->xMax = x + width;
            w->yMin = base - 0.95 * size, w->yMax = base + 0.35 * size;
            w->vertical = pick(0, 30) == 0 ? 2 : 0;
            page.addWord(w);
        }
        std::vector<TextWord*> list;
        for (TextWord* w = page.words; w; w = w->next)
            list.push_back(w);

        const std::string at = "seed " + std::to_string(seed);
        Plain plain = plainBuild(list, 1.0);
        ColumnSet set = ColumnSet::build(page.words, 1.0);
        ASSERT_EQ(set.candidates.size(), plain.cands.size()) << at;
        for (const ColumnCandidate& c : plain.cands)
            joined += c.words.size() > 1;
        for (size_t i = 0; i < plain.cands.size(); ++i)
            expectSame(set.candidates[i], plain.cands[i], at + " candidate " + std::to_string(i));

        // Pruning of candidates of four words and more (no removal of the whole page here,
        // fewer than 50 remain or their words are long enough): the fresh edges agree.
        set.prune();
        std::vector<ColumnCandidate> kept;
        for (ColumnCandidate& c : plain.cands) {
            if (c.words.size() < 4 || (c.maxLen == 1 && c.words.front()->text[0] <= 47))
                continue;
            plainEdges(c, 1.0);
            if (c.leftX || c.centerX || c.rightX)
                kept.push_back(c);
        }
        if (set.candidates.empty() && kept.size() > 50)
            continue; // the whole page was dropped as too many short columns
        ASSERT_EQ(set.candidates.size(), kept.size()) << at;
        pruned += kept.size();
        for (size_t i = 0; i < kept.size(); ++i)
            expectSame(set.candidates[i], kept[i], at + " pruned " + std::to_string(i));
    }
    EXPECT_GT(joined, 1000u);
    EXPECT_GT(pruned, 300u);
}

} // namespace
} // namespace word_layout
