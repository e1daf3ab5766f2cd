// The strip index of the block passes (reading order, nested blocks, free space of the flows)
// gives exactly the results of the plain scans of the whole block list, written out here, on
// random pages of columns, broken lines, nested and wide blocks, groups and odd boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "layout_test_util.h"

namespace word_layout::testing {
namespace {

// A random page: columns of text with gaps that break lines, short nested lines inside
// blocks, a few page-wide lines, groups and sizes that keep blocks apart.
std::string randomPage(unsigned seed)
{
    // The page depends only on the seed, so a failing seed rebuilds the same fixture on every run.
    std::mt19937 rng(seed);
    auto real = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::string fx;
    char buf[400];
    const std::string veryWide(140, 'w'); // wider than the strips hold: offered to every question
    const int cols = pick(2, 8);
    for (int i = 0; i < 700; ++i) {
        const int col = pick(0, cols - 1);
        // The columns share 560 points starting at x 20, each word jittered by up to 4 points:
        // with 4 columns, a word of column 2 starts near 20 + 2 × 140 = 300.
        double x = 20 + col * (560.0 / cols) + real(-4, 4);
        // Base lines sit on a grid of 61 rows 12 points apart, from 30 to 750, jittered by half a
        // point so that words of one row still share a line.
        double base = 30 + pick(0, 60) * 12 + real(-0.5, 0.5);
        // One word in six gets a random size from 4 to 30 points; the rest are 10 points.
        double size = pick(0, 5) == 0 ? real(4, 30) : 10;
        const char* text = pick(0, 3) == 0 ? "wordy" : "ab";
        // Four of the seventeen outcomes change the word, so roughly one word in four is a wide
        // line, a broken line or an in-between line.
        switch (pick(0, 16)) {
        case 0: // a wide line
            x = real(0, 100);
            text = "wide-line-of-the-page-across-columns";
            break;
        case 1: // a very wide line
            x = real(0, 40);
            text = veryWide.c_str();
            break;
        // Shifting by 20 to 60 points leaves a gap inside the column, so the row's words split
        // into two parts of one line.
        case 13: // a second part of a line broken by a gap
            x += real(20, 60);
            break;
        // Six points below a grid row and smaller, the word lands between two rows and is a
        // candidate for being nested into the block around it.
        case 2: // between two base lines
            base += 6;
            size = real(5, 9);
            break;
        default:
            break;
        }
        // Each fixture line reads "w x base size text"; about one word in twelve joins group 1001
        // and about one in 41 is vertical.
        std::snprintf(buf, sizeof buf, "w %.3f %.3f %.3f %s%s%s\n", x, base, size, text,
                      pick(0, 11) == 0 ? " group=1001" : "", pick(0, 40) == 0 ? " vertical=1" : "");
        fx += buf;
    }
    return fx;
}

// Lines to blocks, as the analysis does before the block passes.
TextBlock* blocksOf(TextPage& page, const std::string& fx, bool fold)
{
    // Each page loads the fixture itself, so the two pages compared by the test hold separate but
    // identical lists.
    loadFixture(fx, page);
    TextWord* w = page.removeDuplicates(page.words);
    w = page.mergeWords(w);
    TextLine* lines = page.buildLines(w);
    page.buildLineText(lines);
    lines = page.sortLines(lines, page.pageWidth);
    // The test folds single-word lines only when the layout is not physical.
    if (fold)
        lines = page.foldSingleWordLines(lines);
    return page.buildBlocks(lines);
}

// Removes b from the list that starts at head, moving head on when b is first; b's next is cleared
// even when b was not found.
void unlinkBlock(TextBlock*& head, TextBlock* b)
{
    if (head == b) {
        head = b->next;
    } else {
        TextBlock* p = head;
        while (p && p->next != b)
            p = p->next;
        if (p)
            p->next = b->next;
    }
    b->next = nullptr;
}

double firstSize(const TextBlock* b)
{
    // 0 for a block without lines, which makes the limit below equal to the block's bottom.
    return b->lines ? b->lines->fontSize : 0;
}

bool singleLine(const TextBlock* b)
{
    return b->lines && !b->lines->next;
}

// The plain reading order: every remaining block looked at for each step.
TextBlock* plainOrder(TextPage& page, TextBlock* r, bool physLayout)
{
    TextBlock* result = nullptr;
    TextBlock* tail = nullptr;
    TextBlock* cur = nullptr;
    while (r) {
        TextBlock* best = nullptr;
        TextBlock* second = nullptr;
        // With no current block, the head of the remaining list is taken, so in physical layout,
        // where cur is never set, the order stays as built and nothing merges.
        if (!cur) {
            best = r;
        } else {
            for (TextBlock* k = r; k; k = k->next) {
                // A candidate starts below cur's top and overlaps it horizontally; best and second
                // end up as the two earliest candidates by isBefore.
                if (!(k->yMin > cur->yMin && k->xMax > cur->xMin && k->xMin < cur->xMax))
                    continue;
                if (!best) {
                    best = k;
                } else if (k->isBefore(*best)) {
                    second = best;
                    best = k;
                } else if (!second || k->isBefore(*second)) {
                    second = k;
                }
            }
            // For a block ending at y 100 whose first line is 10 points, a merge candidate must
            // start above 120.
            const double lim = cur->yMax + 2.0 * firstSize(cur);
            // Without a candidate, the search backs up to the block placed before cur; once cur is
            // null, the next step takes the list head.
            if (!best) {
                cur = cur->prev;
                continue;
            }
            // Two one-line candidates side by side, less than five font sizes apart and inside
            // cur's free space, become one block; the same cur is then searched again.
            if (second && singleLine(best) && singleLine(second)) {
                TextLine* l1 = best->lines;
                TextLine* l2 = second->lines;
                if (std::fabs(l2->xMin - l1->xMax) < 5.0 * l2->getFontSize(1.0) &&
                    page.lineFit2(l1, l2) && best->yMin < lim && best->xMin > cur->xSpaceL &&
                    cur->xMin > best->xSpaceL && second->xMax < cur->xSpaceR &&
                    best->vertical == 0 && second->vertical == 0 && cur->vertical == 0) {
                    best->merge(*second);
                    unlinkBlock(r, second);
                    TextPage::discard(second);
                    continue;
                }
            }
            // A block just below cur that reaches further down and fits it is appended to cur
            // instead of being placed.
            if (best->vertical == 0 && cur->vertical == 0 && best->yMin < lim &&
                best->yMax > cur->yMax && page.blockFit2(cur, best)) {
                cur->append(*best);
                unlinkBlock(r, best);
                TextPage::discard(best);
                continue;
            }
        }
        // A best block outside cur's free space, or more than two of cur's largest font sizes
        // below it, belongs to an earlier block, so the search backs up.
        if (cur && (best->xMin < cur->xSpaceL || best->xMax > cur->xSpaceR ||
                    best->yMin - cur->yMax > 2.0 * cur->maxFontSize)) {
            cur = cur->prev;
            continue;
        }
        unlinkBlock(r, best);
        if (tail)
            tail->next = best;
        else
            result = best;
        tail = best;
        if (!physLayout) {
            best->prev = cur;
            cur = best;
        }
    }
    return result;
}

// The plain absorption: every later block tried for each block.
TextBlock* plainAbsorb(TextBlock* list)
{
    for (TextBlock* q = list; q && q->next; q = q->next) {
        TextBlock* pPrev = q;
        TextBlock* p = q->next;
        while (p) {
            TextBlock* pNext = p->next;
            // The 0.05 tolerance lets a block whose edges equal q's count as inside.
            const bool inside = p->xMin + 0.05 > q->xMin && q->xMax + 0.05 > p->xMax &&
                                p->yMin + 0.05 > q->yMin && q->yMax + 0.05 > p->yMax;
            if (q->vertical == 0 && p->vertical == 0 && q->group == p->group && inside) {
                TextLine* lPrev = nullptr;
                TextLine* l = p->lines;
                while (l) {
                    bool moved = false;
                    // Only pairs of consecutive lines of q are tried, so the last line of q is
                    // looked at only as b.
                    for (TextLine* a = q->lines; a && a->next; a = a->next) {
                        TextLine* b = a->next;
                        // With a at base 100, b at 124 and a 10-point l at 112, both gaps exceed 6
                        // points, so l is inserted between a and b.
                        if (a->y_base + 0.6 * l->fontSize < l->y_base &&
                            l->y_base + 0.6 * b->fontSize < b->y_base) {
                            if (lPrev)
                                lPrev->next = lPrev->flowNext = l->next;
                            else
                                p->lines = l->next;
                            a->next = a->flowNext = l;
                            l->next = l->flowNext = b;
                            moved = true;
                            break;
                        }
                        // On a's base line, within 0.4 of the larger font size, and starting to
                        // the right of a, l joins a, which keeps the larger size.
                        if (0.4 * std::max(l->fontSize, a->fontSize) >
                                std::fabs(l->y_base - a->y_base) &&
                            l->xMin + 0.1 > a->xMax) {
                            if (lPrev)
                                lPrev->next = lPrev->flowNext = l->next;
                            else
                                p->lines = l->next;
                            a->fontSize = std::max(l->fontSize, a->fontSize);
                            a->merge(*l);
                            TextPage::discard(l);
                            moved = true;
                            break;
                        }
                    }
                    // After a move, the scan restarts at p's first line because the list was
                    // relinked; it ends since each move takes a line out of p.
                    if (moved) {
                        lPrev = nullptr;
                        l = p->lines;
                    } else {
                        lPrev = l;
                        l = l->next;
                    }
                }
                // An emptied block is dropped, and pPrev stays where it is.
                if (!p->lines) {
                    pPrev->next = pNext;
                    TextPage::discard(p);
                    p = pNext;
                    continue;
                }
            }
            pPrev = p;
            p = pNext;
        }
    }
    return list;
}

// The plain free space: every other block looked at for each block.
void plainSpaces(TextBlock* blocks, double height)
{
    for (TextBlock* b = blocks; b; b = b->next) {
        b->ySpaceT = 0;
        b->ySpaceB = height;
        for (TextBlock* k = blocks; k; k = k->next) {
            // Only blocks that overlap b horizontally count; a block that also overlaps b
            // vertically bounds neither side.
            if (k == b || !(k->xMin < b->xMax && k->xMax > b->xMin))
                continue;
            if (k->yMax < b->yMin)
                b->ySpaceT = std::max(b->ySpaceT, k->yMax);
            else if (k->yMin > b->yMax && k->yMin < b->ySpaceB)
                b->ySpaceB = k->yMin;
        }
    }
}

// Every block in order, with its box, free space and lines, at full precision.
std::string describe(const std::vector<TextBlock*>& blocks, bool spaces)
{
    std::string s;
    char buf[300];
    for (const TextBlock* b : blocks) {
        // Seventeen significant digits print every double exactly, so the comparison catches any
        // difference in the computed values.
        std::snprintf(buf, sizeof buf, "block %.17g %.17g %.17g %.17g", b->xMin, b->yMin, b->xMax,
                      b->yMax);
        s += buf;
        if (spaces) {
            std::snprintf(buf, sizeof buf, " space %.17g %.17g", b->ySpaceT, b->ySpaceB);
            s += buf;
        }
        s += "\n";
        for (const TextLine* l = b->lines; l; l = l->next) {
            const std::u16string text(l->text.begin(), l->text.end());
            std::snprintf(buf, sizeof buf, "  line %.17g %.17g %.17g %.17g %s\n", l->xMin, l->xMax,
                          l->y_base, l->fontSize, utf8(text).c_str());
            s += buf;
        }
    }
    return s;
}

// "" when equal; otherwise the first line where they differ (the descriptions are long).
std::string difference(const std::string& got, const std::string& want)
{
    if (got == want)
        return "";
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    // Because both texts agree up to i, the line start found in got also holds for want; a missing
    // newline after i takes the rest of the text.
    const size_t from = got.rfind('\n', i) == std::string::npos ? 0 : got.rfind('\n', i) + 1;
    return "got: " + got.substr(from, got.find('\n', i) - from) +
           "\nwant: " + want.substr(from, want.find('\n', i) - from);
}

std::vector<TextBlock*> listOf(TextBlock* b)
{
    std::vector<TextBlock*> v;
    for (; b; b = b->next)
        v.push_back(b);
    return v;
}

TEST(BlockPassIndex, SameOrderNestingAndSpaceAsThePlainScans)
{
    size_t merged = 0, absorbed = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string fx = randomPage(seed);
        // Every fourth seed runs the physical layout, which skips folding and ordering merges.
        const bool phys = seed % 4 == 0;
        // The plain scans and the indexed passes each work on their own copy of the page.
        TextPage plain, indexed;
        TextBlock* a = blocksOf(plain, fx, !phys);
        TextBlock* b = blocksOf(indexed, fx, !phys);
        const size_t built = listOf(a).size();

        a = plainOrder(plain, a, phys);
        b = indexed.orderBlocks(b, phys);
        ASSERT_EQ(difference(describe(listOf(b), false), describe(listOf(a), false)), "")
            << "order, seed " << seed;
        const size_t ordered = listOf(a).size();
        // The ordering pass only merges or appends blocks, so the count removed is built minus
        // ordered.
        merged += built - ordered;

        a = plainAbsorb(a);
        b = indexed.absorbNestedBlocks(b);
        ASSERT_EQ(difference(describe(listOf(b), false), describe(listOf(a), false)), "")
            << "nested, seed " << seed;
        absorbed += ordered - listOf(a).size();

        // Only the pointers are kept here; the free space that plainSpaces sets is read when the
        // description is made.
        std::vector<TextBlock*> want = listOf(a);
        plainSpaces(a, plain.pageHeight);
        indexed.linkFlowLines(b);
        std::vector<TextBlock*> got;
        // The blocks are collected flow by flow, so the flows must also keep the order of the
        // block list.
        for (TextFlow* f = indexed.buildFlows(b, indexed.pageHeight); f; f = f->next)
            for (TextBlock* k = f->blocks; k; k = k->next)
                got.push_back(k);
        ASSERT_EQ(difference(describe(got, true), describe(want, true)), "")
            << "free space, seed " << seed;
    }
    // The pages exercise the passes that change the list.
    EXPECT_GT(merged, 0u);
    EXPECT_GT(absorbed, 0u);
}

} // namespace
} // namespace word_layout::testing
