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
    // Seeding with seed makes each seed give the same lines on every run, so a failing seed can be
    // rerun.
    std::mt19937 rng(seed);
    auto real = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<TextLine*> out;
    for (int i = 0; i < n; ++i) {
        TextLine* l = page.newLine();
        // xMin falls on a 20-point grid of 31 columns, jittered by up to 3. xMax lies from 5 left
        // to 80 right of xMin, so some lines have negative width.
        l->xMin = pick(0, 30) * 20 + real(-3, 3);
        l->xMax = l->xMin + real(-5, 80);
        l->y_base = pick(0, 40) * 12 + real(-2, 2);
        // One line in ten gets a size from −5 to 40, which includes zero and negative sizes; the
        // rest use 10. The box then spans 0.95 × size above the base and 0.35 × size below it.
        l->fontSize = pick(0, 9) == 0 ? real(-5, 40) : 10;
        l->yMin = l->y_base - 0.95 * l->fontSize;
        l->yMax = l->y_base + 0.35 * l->fontSize;
        // Of the 13 outcomes, one inverts the vertical extent, one flattens it and one makes the
        // top NaN. The other ten leave the box as it is.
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
            // The linear form passes every line the new one is not before, so a line that ties
            // with earlier ones goes after them. The index must keep that same tie order, for NaN
            // and inverted boxes too.
            while (it != linear.end() && !lineBefore(*l, **it))
                ++it;
            linear.insert(it, l);
            indexed.insert(l, lineBefore, lineSlack);
        }
        std::vector<TextLine*> got;
        indexed.forEach([&](TextLine* l) { got.push_back(l); });
        // Pointer sequences are compared, so equal-looking lines in a swapped order still fail.
        ASSERT_EQ(got, linear) << "seed " << seed;
    }
}

// The plain form of buildBlocks: every candidate scan from the first remaining line.
std::vector<std::vector<TextLine*>> plainBlocks(TextPage& page, std::vector<TextLine*> remaining)
{
    std::vector<std::vector<TextLine*>> blocks;
    // The scan is greedy. The first remaining line seeds a block, which takes lines until none is
    // accepted; then the next remaining line seeds the next block.
    while (!remaining.empty()) {
        TextLine* first = remaining.front();
        remaining.erase(remaining.begin());
        first->next = nullptr;
        TextBlock* b = page.newBlock(first);
        std::vector<TextLine*> mine{first};
        for (;;) {
            TextLine* last = mine.back();
            // Lines are looked for only above a limit two sizes below the last taken line's
            // bottom. For example, a bottom of 103.5 at size 10 gives 123.5.
            const double yLimit = last->yMax + 2 * last->fontSize;
            size_t i = 0;
            // The scan stops at the first line whose top is not above the limit, including a NaN
            // top, since a comparison with NaN is false. Within that window, the candidate is the
            // first line that overlaps the block horizontally, is not vertical and matches the
            // block's group (any group when the block has none).
            for (; i < remaining.size() && remaining[i]->yMin < yLimit; ++i) {
                TextLine* m = remaining[i];
                if (m->xMax > b->xMin && m->xMin < b->xMax && m->vertical == 0 &&
                    b->vertical == 0 && (b->group == 0 || b->group == m->group))
                    break;
            }
            // Only that first candidate is tried. If blockFit rejects it, the block ends, even
            // when a later line in the window would fit.
            if (i == remaining.size() || !(remaining[i]->yMin < yLimit) ||
                !page.blockFit(b, remaining[i]))
                break;
            TextLine* m = remaining[i];
            remaining.erase(remaining.begin() + static_cast<long>(i));
            // The block widens to take in the new line and keeps the narrowest free space on each
            // side. Its top stays that of the first line.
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
        // On even seeds the lines are chained and put in order by sortLines, so blocks stack and
        // widen. Odd seeds keep the random creation order.
        if (seed % 2 == 0) {
            for (size_t i = 0; i < raw.size(); ++i)
                raw[i]->next = i + 1 < raw.size() ? raw[i + 1] : nullptr;
            lines.clear();
            for (TextLine* l = page.sortLines(raw.front(), 612); l; l = l->next)
                lines.push_back(l);
        }
        for (TextLine* l : lines) {
            // Independently, one line in five gets free space ending just left of its xMin, and
            // one in five gets free space ending just right of its xMax.
            l->xSpaceL = rng() % 5 == 0 ? l->xMin - 1 : 0;
            l->xSpaceR = rng() % 5 == 0 ? l->xMax + 1 : 612;
            // One line in seven joins group 1001 or 1002, so group matching decides some
            // candidates.
            if (rng() % 7 == 0)
                l->group = 1001 + static_cast<int>(rng() % 2);
            // The size changes but the box does not, so the limit two sizes below each bottom
            // varies apart from the line's height.
            if (rng() % 3 == 0)
                l->fontSize = 4 + static_cast<double>(rng() % 20); // yLimit varies
        }
        // plainBlocks runs first and cuts next links, so the chain is rebuilt in the same order
        // before buildBlocks reads it.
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
            // Each word gets a random x up to 500 and a base line on one of 30 rows 12 apart,
            // jittered by up to 1.5. Its text is "." for one word in five and "ab" otherwise; one
            // word in nine belongs to group 1001.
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
        // Each word, in the page's word order, is scored against every line built so far. A
        // negative score from lineFit means the word cannot join that line, and the strict < keeps
        // the earliest line when scores are equal.
        for (TextWord* w = page.words; w; w = w->next) {
            int best = -1;
            double bestScore = 0, gap = 0, bestGap = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                double s = page.lineFit(lines[i], w, &gap);
                if (s >= 0 && (best < 0 || s < bestScore)) {
                    best = static_cast<int>(i), bestScore = s, bestGap = gap;
                }
            }
            // A vertical word, or a best line that is vertical, starts a new line instead of
            // joining one.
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
                // The length counts one extra character for a blank when the gap exceeds 0.15 of
                // the line's size, which is by now the larger of the two sizes. At size 10, a gap
                // over 1.5 counts.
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

// ---------------------------------------------------------------------------------------------
// The word list: insertion through the index, duplicate removal and word merging against the
// plain scans (written out here as they were).

struct RandomWord
{
    double x, y, fs;
    int charPos, charLen, font;
    std::u16string text;
    bool nanTop;
};

// Words on a few x only (long windows at one x), repeated with small offsets (duplicates),
// continued right after their end (continuations), in random drawing order; some pages have a
// top that is not a number.
std::vector<RandomWord> randomWords(unsigned seed, int n)
{
    std::mt19937 rng(seed);
    auto real = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const std::u16string texts[] = {u"ab", u"cde", u"f", u"ab"};
    std::vector<RandomWord> out;
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        RandomWord w;
        // Odd seeds put every word at one of four x values, which makes long runs at a single x.
        // Even seeds use a 12-point grid with jitter up to 1.
        w.x = seed % 2 ? pick(0, 3) * 100 : pick(0, 40) * 12 + real(-1, 1);
        // Rows are 11 apart, starting at 40. One word in four is shifted by up to 2.
        w.y = 40 + pick(0, 60) * 11 + (pick(0, 3) == 0 ? real(-2, 2) : 0);
        w.fs = pick(0, 6) == 0 ? real(4, 20) : 10;
        w.font = pick(0, 1);
        w.text = texts[pick(0, 3)];
        w.charPos = pos;
        // charLen is the text length or one more, and pos advances by it on every record, so no
        // two records share a charPos.
        w.charLen = static_cast<int>(w.text.size()) + pick(0, 1);
        pos += w.charLen;
        // Only seeds divisible by 5 have NaN tops, on about one word in 41.
        w.nanTop = seed % 5 == 0 && pick(0, 40) == 0;
        out.push_back(w);
        // extra is 0 to 5. A value of 0 adds a near copy, 1 adds a continuation, and the other
        // four values add nothing.
        const int extra = pick(0, 5);
        if (extra == 0) { // drawn again, a little off
            RandomWord d = w;
            // At size 10 the duplicate checks allow 1 in x and 2 in y. Offsets of up to 1.2 and
            // 2.5 therefore leave some copies too far off to be removed.
            d.x += real(-1.2, 1.2);
            d.y += real(-2.5, 2.5);
            // The copy takes a new charPos, so it never counts as a continuation of the original.
            d.charPos = pos;
            pos += d.charLen;
            out.push_back(d);
        } else if (extra == 1) { // continued by another string
            RandomWord c = w;
            // 5 per character is the 0.5 × 10 advance makeWords gives size-10 characters. At that
            // size the continuation starts from 0.5 before to 2.5 after the word's end.
            c.x = w.x + 5 * static_cast<double>(w.text.size()) + real(-0.5, 2.5);
            // A shift of 0.03 is less than the 0.05 base-line tolerance applied by
            // plainMergeWords.
            c.y += pick(0, 3) == 0 ? 0.03 : 0;
            // charPos starts right after the word's characters, which is the position
            // plainMergeWords requires of a continuation.
            c.charPos = w.charPos + w.charLen;
            c.text = u"zz";
            c.charLen = 2;
            pos = c.charPos + c.charLen;
            out.push_back(c);
        }
    }
    std::shuffle(out.begin(), out.end(), rng);
    return out;
}

std::vector<TextWord*> makeWords(TextPage& page, const std::vector<RandomWord>& rs)
{
    // The two fonts are built from different TextFontInfo values, so the font-equality check in
    // merging decides some pairs.
    TextFontInfo* fonts[2] = {page.newFont(TextFontInfo(1.0, 0.5)),
                              page.newFont(TextFontInfo(1.0, 0.9))};
    std::vector<TextWord*> out;
    for (const RandomWord& r : rs) {
        TextWord* w = page.newWord(r.x, r.y, r.y, r.charPos, fonts[r.font], r.fs);
        double x = r.x;
        for (char16_t c : r.text) {
            w->addChar(x, r.y, 0.5 * r.fs, 0, c);
            x += 0.5 * r.fs;
        }
        // charLen is set after the characters are added, so it can exceed the text length by one.
        w->charLen = r.charLen;
        if (r.nanTop)
            w->yMin = std::nan("");
        out.push_back(w);
    }
    return out;
}

// The plain insertion: from the last inserted word when it is before the new one, else from the
// start, before the first word the new one is before.
void plainAdd(TextWord*& head, TextWord*& lastAdded, TextWord* word)
{
    TextWord* prev = nullptr;
    TextWord* w = head;
    // When the last added word is before the new one, the walk starts after it instead of at the
    // head.
    if (lastAdded && lastAdded->xyBefore(*word)) {
        prev = lastAdded;
        w = lastAdded->next;
    }
    // The walk passes every word the new one is not before, so a new word goes after any words it
    // ties with.
    while (w && !word->xyBefore(*w)) {
        prev = w;
        w = w->next;
    }
    word->next = w;
    (prev ? prev->next : head) = word;
    lastAdded = word;
}

TextWord* plainRemoveDuplicates(TextWord* list, long* removed)
{
    // A word stays current until no duplicate of it is left in its window, because each scan
    // removes only the first match.
    for (TextWord* w0 = list; w0;) {
        const double sz = w0->fontSize;
        bool found = false;
        TextWord* prev = w0;
        // The window holds the following words whose xMin is less than 0.1 × size past the current
        // word's. At size 10 that is 1 point.
        for (TextWord* w = w0->next; w && w->xMin < w0->xMin + 0.1 * sz; prev = w, w = w->next) {
            // A duplicate has the same text, a top and bottom within 0.2 × size and a right edge
            // within 0.1 × size. A NaN top never matches, since the comparison is false.
            if (w->str() == w0->str() && std::fabs(w->yMin - w0->yMin) < 0.2 * sz &&
                std::fabs(w->yMax - w0->yMax) < 0.2 * sz &&
                std::fabs(w->xMax - w0->xMax) < 0.1 * sz) {
                prev->next = w->next;
                w->next = nullptr;
                ++*removed;
                found = true;
                break;
            }
        }
        if (!found)
            w0 = w0->next;
    }
    return list;
}

TextWord* plainMergeWords(TextWord* list, long* removed)
{
    for (TextWord* w0 = list; w0;) {
        if (w0->vertical != 0) {
            w0 = w0->next;
            continue;
        }
        const double sz = w0->fontSize;
        // The window reaches one minimum space width past the word's end, scaled by size, or 0.15
        // × size when the word has no font.
        const double xLimit = w0->xMax + sz * (w0->font ? w0->font->minSpaceWidth : 0.15);
        bool merged = false;
        TextWord* prev = w0;
        for (TextWord* w = w0->next; w && w->xMin < xLimit; prev = w, w = w->next) {
            // A continuation has the same font, a size and base line within 0.05, and starts at
            // the character position right after the word's.
            if (w->font == w0->font && std::fabs(w->fontSize - sz) < 0.05 &&
                std::fabs(w->y_base - w0->y_base) < 0.05 &&
                w->charPos == w0->charPos + w0->charLen) {
                // After a merge the word stays current, so a run of continuations merges into it
                // one by one.
                w0->merge(*w);
                prev->next = w->next;
                w->next = nullptr;
                ++*removed;
                merged = true;
                break;
            }
        }
        if (!merged)
            w0 = w0->next;
    }
    return list;
}

// A list as text: each word's characters, charLen and position.
std::vector<std::string> describe(const TextWord* list)
{
    std::vector<std::string> out;
    for (const TextWord* w = list; w; w = w->next) {
        char buf[96];
        // %.17g prints enough digits that positions are compared exactly.
        std::snprintf(buf, sizeof buf, " %d %d %.17g %.17g", w->charPos, w->charLen, w->xMin,
                      w->yMin);
        out.push_back(utf8(w->str()) + buf);
    }
    return out;
}

TEST(WordListIndex, SameListAndCleanUpAsThePlainScans)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const std::vector<RandomWord> rs = randomWords(seed, seed % 3 == 0 ? 1500 : 400);
        TextPage indexed, plain;
        const std::vector<TextWord*> a = makeWords(indexed, rs);
        const std::vector<TextWord*> b = makeWords(plain, rs);
        TextWord* head = nullptr;
        TextWord* last = nullptr;
        for (size_t i = 0; i < a.size(); ++i) {
            indexed.addWord(a[i]);
            plainAdd(head, last, b[i]);
            // On seeds divisible by 4, duplicates are removed from both lists halfway through. The
            // insertions after that must still agree, so the index has to follow a list that was
            // changed outside it.
            if (i == a.size() / 2 && seed % 4 == 0) {
                // The list changed by a pass in the middle of the page: the index follows.
                indexed.words = indexed.removeDuplicates(indexed.words);
                long ignored = 0;
                head = plainRemoveDuplicates(head, &ignored);
            }
        }
        ASSERT_EQ(describe(indexed.words), describe(head)) << "insertion, seed " << seed;

        long removed = 0;
        // The halfway pass is not counted: removedWords is reset here, and the plain count starts
        // at zero.
        indexed.removedWords = 0;
        TextWord* w1 = indexed.removeDuplicates(indexed.words);
        TextWord* p1 = plainRemoveDuplicates(head, &removed);
        ASSERT_EQ(describe(w1), describe(p1)) << "duplicates, seed " << seed;
        w1 = indexed.mergeWords(w1);
        p1 = plainMergeWords(p1, &removed);
        ASSERT_EQ(describe(w1), describe(p1)) << "continuations, seed " << seed;
        // The page's removedWords must equal the plain count of removed duplicates plus merged
        // words.
        EXPECT_EQ(indexed.removedWords, removed) << "seed " << seed;
        // Each seed must remove something, so the comparisons above are never made only on lists
        // that were left unchanged.
        EXPECT_GT(removed, 0) << "seed " << seed;
    }
}

} // namespace
} // namespace word_layout::testing
