// Folding single-word lines (exponents, indices, footnote marks, small words set beside larger
// text) into the line beside them, marking them raised or lowered.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kFoldScanOverlap = 0.1;   // lines overlapping less than this end the window
constexpr double kFoldTargetOverlap = 0.8; // a target must overlap the single word this much
constexpr double kFoldSizeSum = 2.6;       // X/Y + Y/X below this: sizes within about 2.2
constexpr double kFoldNear = 0.5;          // × larger size: the word touches the target's end
constexpr double kFoldShift = 0.25;        // × X: base line shift that counts as raised/lowered
constexpr double kFoldLarger = 1.1;        // target size above 1.1 × X marks the word
constexpr double kFoldGrow = 0.05;         // × X: a marked word's box grows by this

bool singleWord(const TextLine* l)
{
    return l->words && !l->words->next;
}

} // namespace

TextLine* TextPage::findFoldTarget(TextLine* s, TextLine* n)
{
    const double scale = fontScale();
    const double x = s->getFontSize(scale);
    for (TextLine* q = n; q && verticalOverlap(s, q) > kFoldScanOverlap; q = q->next) {
        if (q == s || q->vertical != s->vertical)
            continue;
        const double y = q->getFontSize(scale);
        if (!(x > 0 && y > 0) || !(x / y + y / x < kFoldSizeSum))
            continue;
        if (!(verticalOverlap(s, q) > kFoldTargetOverlap))
            continue;
        const double m = std::max(x, y);
        if (kFoldNear * m > std::fabs(s->xMax - q->xMin) ||
            (s->xMin > q->xMin && s->xMax < q->xMax) ||
            kFoldNear * m > std::fabs(s->xMin - q->xMax))
            return q;
    }
    return nullptr;
}

bool TextPage::tryFold(TextLine* s, TextLine* q)
{
    const double scale = fontScale();
    TextWord* w = s->words;
    const double x = s->getFontSize(scale);
    const double y = q->getFontSize(scale);
    const double t = kFoldShift * x;

    if (s->y_base + t < q->y_base && y > kFoldLarger * x)
        w->raised = true;
    if (q->y_base + t < s->y_base && y > kFoldLarger * x)
        w->lowered = true;
    if ((w->raised || w->lowered) && kFoldLarger * x > s->yMax - s->yMin) {
        if (w->raised && kFoldGrow * x <= s->yMin)
            s->yMin -= kFoldGrow * x;
        if (w->lowered)
            s->yMax += kFoldGrow * x;
    }

    // The word's place among the target's words: before a word it ends at, or after a word it
    // starts at, whichever a word meets first (the before-test first on each word).
    const double m = std::max(y, x);
    TextWord* prev = nullptr;
    bool placed = false;
    for (TextWord* c = q->words; c; prev = c, c = c->next) {
        if (kFoldNear * m > std::fabs(s->xMax - c->xMin)) {
            w->next = c;
            if (prev)
                prev->next = w;
            else
                q->words = w;
            placed = true;
            break;
        }
        if (kFoldNear * m > std::fabs(s->xMin - c->xMax)) {
            w->next = c->next;
            c->next = w;
            if (c == q->lastWord) {
                q->lastWord = w;
                q->xMax = std::max(q->xMax, s->xMax);
            }
            placed = true;
            break;
        }
    }
    if (!placed)
        return false;

    q->xMin = std::min(q->xMin, s->xMin);
    q->xMax = std::max(q->xMax, s->xMax);
    q->yMin = std::min(q->yMin, s->yMin);
    q->yMax = std::max(q->yMax, s->yMax);
    q->y_base = std::max(q->y_base, s->y_base);
    q->xSpaceL = std::min(q->xSpaceL, s->xSpaceL);
    q->xSpaceR = std::max(q->xSpaceR, s->xSpaceR);
    q->fontSize = x > y ? x : y; // now an effective size
    q->buildText();              // arrays sized from the counted characters and blanks
    s->words = s->lastWord = nullptr;
    return true;
}

TextLine* TextPage::foldSingleWordLines(TextLine* list)
{
    if (!list)
        return list;
    // The line before each line, kept up to date as folded lines leave the list.
    std::unordered_map<TextLine*, TextLine*> before;
    for (TextLine *p = nullptr, *l = list; l; p = l, l = l->next)
        before[l] = p;

    TextLine* head = list;
    TextLine* n = head;
    TextLine* p = head;
    while (n) {
        while (p && p->vertical != 0)
            p = p->next;
        while (p && n && verticalOverlap(p, n) > kFoldScanOverlap) {
            const bool pSingle = singleWord(p);
            const bool nSingle = singleWord(n);
            if (!pSingle && !nSingle) {
                p = p->next;
                continue;
            }
            TextLine* s = pSingle ? p : n;
            TextLine* q = findFoldTarget(s, n);
            if (q && ((s->group != 0 && q->group != 0) || s->vertical != 0 || q->vertical != 0))
                q = nullptr;
            if (!q) {
                if (s == n)
                    n = s->next;
                p = s->next;
                continue;
            }
            if (tryFold(s, q)) {
                TextLine* sp = before[s];
                TextLine* sn = s->next;
                if (sp)
                    sp->next = sn;
                else
                    head = sn;
                if (sn)
                    before[sn] = sp;
                before.erase(s);
                discard(s);
                n = sp ? sp : sn;
                p = n ? n->next : nullptr;
            } else {
                n = s->next;
                p = n ? n->next : nullptr;
            }
        }
        n = p;
        p = n ? n->next : nullptr;
    }
    return head;
}

} // namespace word_layout
