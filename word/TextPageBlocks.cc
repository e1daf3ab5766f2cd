// Blocks and reading order: stacking lines into blocks, walking the blocks in reading chains
// (merging continuations and lines broken by a wide gap) and absorbing nested blocks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "layout/CellIndex.h"
#include "word/OrderedInsert.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kBlockLineGap = 2.0;   // × last line size: a line further below starts a block
constexpr double kBlockSizeRatio = 2.0; // sizes further apart never share a block
constexpr double kSplitLineGap = 5.0;   // × right line's size: widest gap of a broken line
constexpr double kChainGap = 2.0;       // × current block's size: reading chain continues
constexpr double kNestMargin = 0.05;    // points: a nested block lies inside within this
constexpr double kNestBetween = 0.6;    // × size: a nested line lies between two base lines
constexpr double kNestOnto = 0.4;       // × larger size: a nested line lies on a base line
constexpr double kNestRightOf = 0.1;    // points

double firstSize(const TextBlock* b)
{
    return b->lines ? b->lines->fontSize : 0;
}

bool sizesApart(double a, double b)
{
    return a > kBlockSizeRatio * b || b > kBlockSizeRatio * a;
}

} // namespace

bool TextPage::blockFit(const TextBlock* b, const TextLine* m) const
{
    if (m->xMin < b->xSpaceL || m->xMax > b->xSpaceR || b->xMin < m->xSpaceL ||
        b->xMax > m->xSpaceR)
        return false;
    if (b->yMax > m->yMax)
        return false;
    if (b->group != m->group)
        return false;
    if (m->vertical != 0 || b->vertical != 0)
        return false;
    if (sizesApart(firstSize(b), m->fontSize))
        return false;
    return true;
}

TextBlock* TextPage::buildBlocks(TextLine* list)
{
    OrderedInsert<TextBlock> order;
    TextLine* remaining = list;
    while (remaining) {
        TextLine* first = remaining;
        remaining = first->next;
        first->next = nullptr;
        first->flowNext = nullptr;
        TextBlock* b = newBlock(first);
        TextLine* last = first;

        // The candidate scan takes the first remaining line, in order and while its top lies
        // above yLimit, that overlaps the block horizontally (and is of its group, not
        // vertical). Lines that failed those tests keep failing while the block's x range
        // stays the same, so the scan resumes after them (skipped: a prefix of the remaining
        // lines, all failing, with the largest top skippedTop); the yLimit test over the
        // prefix is kept through skippedTop. The chosen line is the one the full scan finds.
        TextLine* skippedLast = nullptr;
        double skippedTop = -std::numeric_limits<double>::infinity();
        double skippedXMin = b->xMin, skippedXMax = b->xMax;
        for (;;) {
            const double yLimit = last->yMax + kBlockLineGap * last->fontSize;
            if (b->xMin != skippedXMin || b->xMax != skippedXMax) {
                skippedLast = nullptr;
                skippedTop = -std::numeric_limits<double>::infinity();
                skippedXMin = b->xMin;
                skippedXMax = b->xMax;
            }
            TextLine* m = nullptr;
            TextLine* prev = skippedLast;
            if (!skippedLast || skippedTop < yLimit) {
                m = skippedLast ? skippedLast->next : remaining;
                for (; m && m->yMin < yLimit; prev = m, m = m->next) {
                    if (m->xMax > b->xMin && m->xMin < b->xMax && m->vertical == 0 &&
                        b->vertical == 0 && (b->group == 0 || b->group == m->group))
                        break;
                    if (std::isnan(m->yMin) || prev != skippedLast)
                        continue; // the skipped prefix must stay contiguous and comparable
                    skippedLast = m;
                    skippedTop = std::max(skippedTop, m->yMin);
                }
                if (m && !(m->yMin < yLimit))
                    m = nullptr;
            }
            // Only the first horizontally overlapping line is tried.
            if (!m || !blockFit(b, m))
                break;
            if (prev)
                prev->next = m->next;
            else
                remaining = m->next;
            m->next = nullptr;
            m->flowNext = nullptr;
            last->next = m;
            last->flowNext = m;
            b->xMin = std::min(b->xMin, m->xMin);
            b->xMax = std::max(b->xMax, m->xMax);
            b->yMax = std::max(b->yMax, m->yMax);
            b->xSpaceL = std::max(b->xSpaceL, m->xSpaceL);
            b->xSpaceR = std::min(b->xSpaceR, m->xSpaceR);
            b->maxFontSize = std::max(b->maxFontSize, m->fontSize);
            last = m;
        }
        // Insert in block y-x order; equal blocks keep their order.
        order.insert(
            b, [](const TextBlock& x, const TextBlock& y) { return x.isBefore(y); }, blockSlack);
    }
    TextBlock* blocks = nullptr;
    TextBlock* tail = nullptr;
    order.forEach([&](TextBlock* x) {
        x->next = nullptr;
        if (tail)
            tail->next = x;
        else
            blocks = x;
        tail = x;
    });
    return blocks;
}

bool TextPage::lineFit2(const TextLine* l1, const TextLine* l2) const
{
    const double a = l1->fontSize;
    const double b = l2->fontSize;
    const bool sameGroup = l1->group != 0 && l2->group != 0 && l1->group == l2->group;
    if (l2->xMin - l1->xMax < -0.5 * a && !sameGroup)
        return false;
    if (l1->vertical != 0 || l2->vertical != 0)
        return false;
    if (l1->group != 0 && l2->group != 0 && l1->group != l2->group)
        return false;
    if (!(std::fabs(l1->y_base - l2->y_base) < 0.12 * a && a < 1.4 * b && b < 1.4 * a))
        return false;
    return true;
}

bool TextPage::blockFit2(const TextBlock* b1, const TextBlock* b2) const
{
    if (b1->group != 0 && b1->group == b2->group)
        return true;
    if (b2->xMin < b1->xSpaceL || b2->xMax > b1->xSpaceR || b1->xMin < b2->xSpaceL ||
        b1->xMax > b2->xSpaceR)
        return false;
    if (b2->vertical != 0 || b1->vertical != 0)
        return false;
    if (sizesApart(firstSize(b1), firstSize(b2)))
        return false;
    return true;
}

namespace {

bool singleLine(const TextBlock* b)
{
    return b->lines && !b->lines->next;
}

// A block list held as positions 0..n-1 (list order) with the links of the blocks still in it,
// so a block found through the strip index leaves the list at once.
struct BlockChain
{
    static constexpr size_t kNone = static_cast<size_t>(-1);

    explicit BlockChain(TextBlock* list)
    {
        for (TextBlock* b = list; b; b = b->next)
            at.push_back(b);
        const size_t n = at.size();
        nextOf.resize(n);
        prevOf.resize(n);
        for (size_t i = 0; i < n; ++i) {
            nextOf[i] = i + 1 < n ? i + 1 : kNone;
            prevOf[i] = i > 0 ? i - 1 : kNone;
        }
        head = n > 0 ? 0 : kNone;
    }

    void unlink(size_t i)
    {
        if (prevOf[i] != kNone)
            nextOf[prevOf[i]] = nextOf[i];
        else
            head = nextOf[i];
        if (nextOf[i] != kNone)
            prevOf[nextOf[i]] = prevOf[i];
        at[i]->next = nullptr;
    }

    // The blocks still in the list, linked again in order.
    TextBlock* relink() const
    {
        TextBlock* first = nullptr;
        TextBlock* tail = nullptr;
        for (size_t i = head; i != kNone; i = nextOf[i]) {
            at[i]->next = nullptr;
            if (tail)
                tail->next = at[i];
            else
                first = at[i];
            tail = at[i];
        }
        return first;
    }

    std::vector<TextBlock*> at;
    std::vector<size_t> nextOf, prevOf;
    size_t head = kNone;
};

layout_common::CellIndex blockStrips(const BlockChain& chain)
{
    return layout_common::CellIndex(chain.at.size(), [&](size_t i, double& a, double& b) {
        a = chain.at[i]->xMin;
        b = chain.at[i]->xMax;
    });
}

} // namespace

// The candidates below the current block are those of the blocks still to be ordered that
// overlap it horizontally: the strip index offers them in list order, so the first and second
// in block order are the ones the scan of the whole list finds.
TextBlock* TextPage::orderBlocks(TextBlock* r, bool physLayout)
{
    const double scale = fontScale();
    BlockChain chain(r);
    layout_common::CellIndex strips = blockStrips(chain);
    auto leave = [&](size_t i) {
        chain.unlink(i);
        strips.remove(i);
    };
    TextBlock* result = nullptr;
    TextBlock* tail = nullptr;
    TextBlock* cur = nullptr;
    while (chain.head != BlockChain::kNone) {
        TextBlock* best = nullptr;
        TextBlock* second = nullptr;
        size_t bestAt = BlockChain::kNone, secondAt = BlockChain::kNone;
        if (!cur) {
            bestAt = chain.head;
            best = chain.at[bestAt];
        } else {
            strips.forEachNear(cur->xMin, cur->xMax, 0, [&](size_t i) {
                TextBlock* k = chain.at[i];
                if (!(k->yMin > cur->yMin && k->xMax > cur->xMin && k->xMin < cur->xMax))
                    return;
                if (!best) {
                    best = k, bestAt = i;
                } else if (k->isBefore(*best)) {
                    second = best, secondAt = bestAt;
                    best = k, bestAt = i;
                } else if (!second || k->isBefore(*second)) {
                    second = k, secondAt = i;
                }
            });
            const double lim = cur->yMax + kChainGap * firstSize(cur);
            if (!best) {
                cur = cur->prev;
                continue;
            }
            // A line broken by a wide gap: two one-line blocks on one base line below cur.
            if (second && singleLine(best) && singleLine(second)) {
                TextLine* l1 = best->lines;
                TextLine* l2 = second->lines;
                if (std::fabs(l2->xMin - l1->xMax) < kSplitLineGap * l2->getFontSize(scale) &&
                    lineFit2(l1, l2) && best->yMin < lim && best->xMin > cur->xSpaceL &&
                    cur->xMin > best->xSpaceL && second->xMax < cur->xSpaceR &&
                    best->vertical == 0 && second->vertical == 0 && cur->vertical == 0) {
                    best->merge(*second);
                    strips.add(bestAt, best->xMin, best->xMax);
                    leave(secondAt);
                    discard(second);
                    continue;
                }
            }
            // A continuation of the current block.
            if (best->vertical == 0 && cur->vertical == 0 && best->yMin < lim &&
                best->yMax > cur->yMax && blockFit2(cur, best)) {
                cur->append(*best);
                leave(bestAt);
                discard(best);
                continue;
            }
        }
        if (cur && (best->xMin < cur->xSpaceL || best->xMax > cur->xSpaceR ||
                    best->yMin - cur->yMax > kChainGap * cur->maxFontSize)) {
            cur = cur->prev;
            continue;
        }
        leave(bestAt);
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

// The blocks nested in a block lie inside its x range: the strip index offers those after it
// in list order, as the scan of the rest of the list meets them. Absorption changes no block's
// box, so the candidates are the same.
TextBlock* TextPage::absorbNestedBlocks(TextBlock* list)
{
    BlockChain chain(list);
    layout_common::CellIndex strips = blockStrips(chain);
    for (size_t qi = chain.head; qi != BlockChain::kNone && chain.nextOf[qi] != BlockChain::kNone;
         qi = chain.nextOf[qi]) {
        TextBlock* q = chain.at[qi];
        strips.forEachNear(q->xMin - 1, q->xMax + 1, qi + 1, [&](size_t pi) {
            TextBlock* p = chain.at[pi];
            const bool inside = p->xMin + kNestMargin > q->xMin &&
                                q->xMax + kNestMargin > p->xMax &&
                                p->yMin + kNestMargin > q->yMin && q->yMax + kNestMargin > p->yMax;
            if (!(q->vertical == 0 && p->vertical == 0 && q->group == p->group && inside))
                return;
            TextLine* lPrev = nullptr;
            TextLine* l = p->lines;
            while (l) {
                bool moved = false;
                for (TextLine* a = q->lines; a && a->next; a = a->next) {
                    TextLine* b = a->next;
                    if (a->y_base + kNestBetween * l->fontSize < l->y_base &&
                        l->y_base + kNestBetween * b->fontSize < b->y_base) {
                        // Between a and b.
                        if (lPrev)
                            lPrev->next = lPrev->flowNext = l->next;
                        else
                            p->lines = l->next;
                        a->next = a->flowNext = l;
                        l->next = l->flowNext = b;
                        moved = true;
                        break;
                    }
                    if (kNestOnto * std::max(l->fontSize, a->fontSize) >
                            std::fabs(l->y_base - a->y_base) &&
                        l->xMin + kNestRightOf > a->xMax) {
                        // Onto a.
                        if (lPrev)
                            lPrev->next = lPrev->flowNext = l->next;
                        else
                            p->lines = l->next;
                        a->fontSize = std::max(l->fontSize, a->fontSize);
                        a->merge(*l);
                        discard(l);
                        moved = true;
                        break;
                    }
                }
                if (moved) {
                    lPrev = nullptr;
                    l = p->lines; // start again at P's first line
                } else {
                    lPrev = l;
                    l = l->next;
                }
            }
            if (!p->lines) {
                chain.unlink(pi);
                strips.remove(pi);
                discard(p);
            }
        });
    }
    return chain.relink();
}

} // namespace word_layout
