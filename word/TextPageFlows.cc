// Flows and page order: the free space above and below each block, runs of blocks read one
// after the other, and one top-to-bottom order of every line of the page.
#include <algorithm>
#include <vector>

#include "layout/CellIndex.h"
#include "word/OrderedInsert.h"
#include "word/TextLayout.h"

namespace word_layout {

void TextPage::linkFlowLines(TextBlock* blocks)
{
    for (TextBlock* b = blocks; b; b = b->next)
        for (TextLine* l = b->lines; l; l = l->next)
            l->flowNext = l->next;
}

bool TextPage::flowFit(const TextFlow* f, const TextBlock* k) const
{
    if (k->yMin < f->ySpaceT || k->yMax > f->ySpaceB || f->yMin < k->ySpaceT ||
        f->yMax > k->ySpaceB || f->vertical != 0 || k->vertical != 0)
        return false;
    // Near the flow's top, within the largest size of the flow's first block.
    const double e = f->blocks ? f->blocks->maxFontSize : 0;
    return k->yMin > f->yMin - e && k->yMin < f->yMin + e && k->yMax < f->yMax + e;
}

TextFlow* TextPage::buildFlows(TextBlock* blocks, double height)
{
    // The free space above and below each block, among the blocks that overlap it
    // horizontally: the strip index offers them in list order, as the scan of the list does.
    std::vector<TextBlock*> at;
    for (TextBlock* b = blocks; b; b = b->next)
        at.push_back(b);
    layout_common::CellIndex strips(at.size(), [&](size_t i, double& a, double& b) {
        a = at[i]->xMin;
        b = at[i]->xMax;
    });
    for (TextBlock* b : at) {
        b->ySpaceT = 0;
        b->ySpaceB = height;
        strips.forEachNear(b->xMin, b->xMax, 0, [&](size_t i) {
            TextBlock* k = at[i];
            if (k == b || !(k->xMin < b->xMax && k->xMax > b->xMin))
                return;
            if (k->yMax < b->yMin)
                b->ySpaceT = std::max(b->ySpaceT, k->yMax);
            else if (k->yMin > b->yMax && k->yMin < b->ySpaceB)
                b->ySpaceB = k->yMin;
        });
    }

    TextFlow* head = nullptr;
    TextFlow* tail = nullptr;
    while (blocks) {
        TextBlock* b0 = blocks;
        TextFlow* f = newFlow();
        f->blocks = b0;
        f->lines = b0->lines;
        f->yMin = b0->yMin;
        f->yMax = b0->yMax;
        f->ySpaceT = b0->ySpaceT;
        f->ySpaceB = b0->ySpaceB;
        f->vertical = b0->vertical;
        TextBlock* r = b0;
        while (r->lines && r->next && flowFit(f, r->next)) {
            TextBlock* n = r->next;
            f->yMin = std::min(f->yMin, n->yMin);
            f->yMax = std::max(f->yMax, n->yMax);
            f->ySpaceT = std::max(f->ySpaceT, n->ySpaceT);
            f->ySpaceB = std::min(f->ySpaceB, n->ySpaceB);
            r->lastLine()->flowNext = n->lines; // the flow reads on across the block end
            r = n;
        }
        blocks = r->next;
        r->next = nullptr;
        if (tail)
            tail->next = f;
        else
            head = f;
        tail = f;
    }
    return head;
}

TextLine* TextPage::buildPageOrder(TextFlow* flowList)
{
    // Insertion in line y-x order (not a strict weak order: it stays an insertion sort).
    OrderedInsert<TextLine> sorted;
    for (TextFlow* f = flowList; f; f = f->next)
        for (TextLine* l = f->lines; l; l = l->flowNext)
            sorted.insert(l, lineBefore, lineSlack);
    TextLine* order = nullptr;
    TextLine* tail = nullptr;
    sorted.forEach([&](TextLine* l) {
        l->pageNext = nullptr;
        if (tail)
            tail->pageNext = l;
        else
            order = l;
        tail = l;
    });
    return order;
}

} // namespace word_layout
