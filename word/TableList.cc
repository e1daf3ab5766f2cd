// Tables, rows and table blocks of the table pass on blocks (see TableList.h).
#include "word/TableList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr int kMinColumns = 3;          // fewer columns: no table
constexpr double kNextTable = 0.33;     // × page width: a column farther right starts a table
constexpr double kRowOverlap = 0.9;     // a line overlapping a row this much is in it ...
constexpr double kRowOverlapWeak = 0.5; // ... or this much at a similar size
constexpr double kRowSizeDiff = 0.4;    // × s: similar size
constexpr int kRowStep = 100;           // row numbers 100, 200, ...
constexpr int kRowInsertStep = 10;      // a row inserted between two: the one above + 10 ...
constexpr int kMinFill = 45;            // per cent of rows × fullest row that must be present
constexpr size_t kMaxGroupsSeen = 1000; // groups counted for tableTag
constexpr double kJumpX = 20;           // × size: lines this far apart sideways ...
constexpr double kJumpY = 10;           // × size: ... or base lines this far apart split a block

// Widens the box (x0, y0)-(x1, y1) to take in the line's box.
void grow(double& x0, double& y0, double& x1, double& y1, const TextLine* l)
{
    x0 = std::min(x0, l->xMin);
    x1 = std::max(x1, l->xMax);
    y0 = std::min(y0, l->yMin);
    y1 = std::max(y1, l->yMax);
}

void grow(TableRow& r, const TextLine* l)
{
    grow(r.xMin, r.yMin, r.xMax, r.yMax, l);
}

void grow(Table& t, const TextLine* l)
{
    grow(t.xMin, t.yMin, t.xMax, t.yMax, l);
}

// A row holding a single cell, with that line's box.
TableRow rowOf(TextLine* l)
{
    TableRow r;
    r.xMin = l->xMin, r.xMax = l->xMax, r.yMin = l->yMin, r.yMax = l->yMax;
    r.cells.push_back(l);
    return r;
}

// Every cell of the row gets the same id, so a row is known by one number.
void setRowId(TableRow& r, int id)
{
    for (TextLine* c : r.cells)
        c->rowId = id;
}

} // namespace

TableList TableList::build(std::vector<TableColumn> columns, double pageWidth, double fontScale)
{
    TableList list(pageWidth, fontScale);
    // Fewer than three columns give an empty list.
    if (static_cast<int>(columns.size()) < kMinColumns)
        return list;
    for (const TableColumn& c : columns) {
        // Empty columns are skipped, since addColumn reads the first line's font size.
        if (c.lines.empty())
            continue;
        // Integer division keeps the thousands of the group number. Example: groups 2003 and 2007
        // both give table id 2.
        int id = c.group / 1000;
        // The first table with that id whose right edge lies less than a third of a page width
        // left of the column takes it. Example: page width 600, table xMax 200: a column at xMin
        // 390 joins (390 < 398), one at 400 starts a new table.
        auto t = std::find_if(list.tables.begin(), list.tables.end(), [&](const Table& t) {
            return t.id == id && c.xMin < t.xMax + kNextTable * pageWidth;
        });
        if (t != list.tables.end()) {
            list.addColumn(*t, c);
            continue;
        }
        // A table's first column sets its rows: one row per line, numbered 100, 200 and so on in
        // line order.
        Table n;
        n.id = id;
        n.xMin = c.xMin, n.xMax = c.xMax, n.yMin = c.yMin, n.yMax = c.yMax;
        for (TextLine* l : c.lines) {
            n.rows.push_back(rowOf(l));
            l->rowId = static_cast<int>(n.rows.size()) * kRowStep;
        }
        list.tables.push_back(std::move(n));
    }
    return list;
}

// The lines of a further column find their rows: a row they overlap takes them as cells (to
// the right of its cells, or before the first cell right of them); a line between rows gets a
// row of its own.
void TableList::addColumn(Table& t, const TableColumn& c)
{
    // s is half the size of this column's first line and is the tolerance for both the position
    // and the size checks.
    const double s = 0.5 * c.lines.front()->getFontSize(fontScale);
    for (TextLine* l : c.lines) {
        int prevId = 0;
        bool placed = false;
        // Rows are visited in stored order and the first decision places the line; prevId carries
        // the id of the last row passed without a decision.
        for (size_t ri = 0; ri < t.rows.size() && !placed; ++ri) {
            TableRow& r = t.rows[ri];
            TextLine* first = r.cells.front();
            double ov = maxRangeOverlap(l->yMin, l->yMax, r.yMin, r.yMax);
            bool match = ov > kRowOverlap ||
                         (ov > kRowOverlapWeak &&
                          std::fabs(l->getFontSize(fontScale) - first->getFontSize(fontScale)) <
                              kRowSizeDiff * s);
            // Example: with s = 5 and row xMax 300, a line at xMin 296 counts as right of the
            // row's cells.
            if (match && l->xMin + s > r.xMax) {
                // Right of the row's cells: a piece of the last cell, or a new cell.
                l->rowId = first->rowId;
                TextLine* last = r.cells.back();
                // A line of the same group as the last cell is merged into that cell instead of
                // becoming a new one.
                if (l->group == last->group)
                    last->merge(*l);
                else
                    r.cells.push_back(l);
                grow(t, l);
                grow(r, l);
                placed = true;
            } else if (match) {
                // Otherwise the line goes before the first cell that starts right of its right
                // edge and takes that cell's row id.
                auto k = std::find_if(r.cells.begin(), r.cells.end(),
                                      [&](const TextLine* k) { return k->xMin > l->xMax; });
                if (k != r.cells.end()) {
                    l->rowId = (*k)->rowId;
                    if (l->group == (*k)->group)
                        l->merge(**k);
                    r.cells.insert(k, l);
                    grow(t, l);
                }
                grow(r, l);
                placed = true;
            } else if (r.yMax > l->yMax) {
                // Between rows: a row of its own before this one.
                int nextId = first->rowId;
                // The new row gets an id 10 above the previous row's when that stays below the
                // next row's, else one above. Example: 100 and 200 give 110; 100 and 105 give 101;
                // 100 and 101 give 101, which is not below 101 and triggers the renumbering.
                int id = prevId + kRowInsertStep < nextId ? prevId + kRowInsertStep : prevId + 1;
                l->rowId = id;
                t.rows.insert(t.rows.begin() + static_cast<long>(ri), rowOf(l));
                // No room left between the two numbers: number the rows afresh.
                if (id >= nextId)
                    for (size_t i = 0; i < t.rows.size(); ++i)
                        setRowId(t.rows[i], static_cast<int>(i + 1) * kRowStep);
                placed = true;
            } else {
                // A row whose yMax doesn't exceed the line's sets the lower bound for an id
                // inserted after it.
                prevId = first->rowId;
            }
        }
        if (!placed) {
            // A line that matched no row and preceded none is appended as a new last row numbered
            // by its position.
            t.rows.push_back(rowOf(l));
            l->rowId = static_cast<int>(t.rows.size()) * kRowStep;
        }
    }
}

void TableList::dropSparse()
{
    // A table stays only when its fullest row has at least three cells and its rows hold at least
    // 45% of that row's count. Example: 4 rows, fullest 3, 6 cells in all: 600 / 12 = 50, kept;
    // with 5 cells, 500 / 12 = 41, dropped. The earlier tests short-circuit, so no division by
    // zero happens.
    std::erase_if(tables, [](const Table& t) {
        long rows = static_cast<long>(t.rows.size()), most = 0, total = 0;
        for (const TableRow& r : t.rows) {
            most = std::max(most, static_cast<long>(r.cells.size()));
            total += static_cast<long>(r.cells.size());
        }
        return !(most >= kMinColumns && rows > 0 && total * 100 / (most * rows) >= kMinFill);
    });
}

BlockList::BlockList(TextPage& page, TextBlock* blocks) : page_(&page)
{
    // The list mirrors the block chain; edits go to the list and relink writes the next pointers
    // back.
    for (TextBlock* b = blocks; b; b = b->next)
        blocks_.push_back(b);
}

TextBlock* BlockList::head() const
{
    return blocks_.empty() ? nullptr : blocks_.front();
}

void BlockList::relink()
{
    // Each block's next is rewritten from list order and the chain ends in null; list edits leave
    // next pointers stale until this runs.
    TextBlock* prev = nullptr;
    for (TextBlock* b : blocks_) {
        if (prev)
            prev->next = b;
        prev = b;
    }
    if (prev)
        prev->next = nullptr;
}

void BlockList::insertTables(const TableList& tables)
{
    using Pos = std::list<TextBlock*>::iterator;
    // Maps each line to the list position of its block, so a cell's block is found without a
    // search.
    std::unordered_map<const TextLine*, Pos> holder;
    for (Pos it = blocks_.begin(); it != blocks_.end(); ++it)
        for (TextLine* l = (*it)->lines; l; l = l->next)
            holder[l] = it;

    for (const Table& t : tables.tables) {
        TextBlock* b = nullptr;
        TextLine* bLast = nullptr;
        Pos bPos;
        std::vector<int> seen;
        int distinct = 0;
        for (const TableRow& row : t.rows) {
            for (TextLine* l : row.cells) {
                // Distinct groups are counted across the whole table, at most 1000 of them; cells
                // found in no block are still counted.
                if (seen.size() < kMaxGroupsSeen &&
                    std::find(seen.begin(), seen.end(), l->group) == seen.end()) {
                    seen.push_back(l->group);
                    ++distinct;
                }
                auto h = holder.find(l);
                if (h == holder.end())
                    continue;
                Pos pPos = h->second;
                TextBlock* p = *pPos;
                // The line is unlinked from its block, directly when it heads the chain and
                // otherwise after finding its predecessor, keeping next and flowNext in step.
                if (p->lines == l) {
                    p->lines = l->next;
                } else {
                    TextLine* q = p->lines;
                    while (q && q->next != l)
                        q = q->next;
                    if (!q)
                        continue; // not where the index says; leave it
                    q->next = l->next;
                    q->flowNext = l->next;
                }
                l->next = nullptr;
                l->flowNext = nullptr;
                // The table's first moved line creates the table block, placed right after the
                // block that line came from; later cells are appended to it in row order.
                if (!b) {
                    b = page_->newBlock();
                    bPos = blocks_.insert(std::next(pPos), b);
                    b->lines = l;
                    b->xMin = l->xMin, b->xMax = l->xMax, b->yMin = l->yMin, b->yMax = l->yMax;
                    b->xSpaceL = l->xSpaceL, b->xSpaceR = l->xSpaceR;
                    b->maxFontSize = l->fontSize;
                    b->vertical = l->vertical;
                    b->group = std::abs(l->group);
                    b->tableTag = t.id;
                } else {
                    bLast->next = l;
                    bLast->flowNext = l;
                    b->xMin = std::min(b->xMin, l->xMin);
                    b->xMax = std::max(b->xMax, l->xMax);
                    b->yMax = std::max(b->yMax, l->yMax);
                    b->xSpaceL = std::max(b->xSpaceL, l->xSpaceL);
                    b->xSpaceR = std::min(b->xSpaceR, l->xSpaceR);
                    b->maxFontSize = std::max(b->maxFontSize, l->fontSize);
                    if (b->group == 0)
                        b->group = std::abs(l->group);
                }
                bLast = l;
                holder[l] = bPos;
                // A block left without lines is erased and discarded; std::list erase leaves the
                // other positions in holder valid, and each line that pointed at the erased one
                // was re-pointed to bPos when it moved.
                if (!p->lines) {
                    blocks_.erase(pPos);
                    TextPage::discard(p);
                } else {
                    p->updateBox();
                }
            }
        }
        // Example: table 2 with 5 distinct groups gets tableTag 2005.
        if (b)
            b->tableTag = t.id * 1000 + distinct;
    }
    relink();
}

void BlockList::splitAtJumps()
{
    // Passes repeat until one makes no split, since the lower part of a split block may need
    // splitting again.
    for (bool split = true; split;) {
        split = false;
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            TextBlock* p = *it;
            // Table blocks and blocks of fewer than two lines are never split.
            if (p->tableTag != 0 || !p->lines || !p->lines->next)
                continue;
            for (TextLine* q = p->lines; q->next; q = q->next) {
                TextLine* r = q->next;
                // Thresholds scale with the lower line's font size. Example: at size 10, a
                // sideways jump needs no overlap and both edge distances above 200, while a
                // baseline difference above 100 splits on its own.
                double f = r->fontSize;
                bool overlaps = (q->xMax > r->xMin && q->xMax < r->xMax) ||
                                (q->xMin > r->xMin && q->xMin < r->xMax);
                bool jump = !overlaps && std::fabs(q->xMax - r->xMin) > kJumpX * f &&
                            std::fabs(q->xMin - r->xMax) > kJumpX * f;
                if (!jump && !(std::fabs(q->y_base - r->y_base) > kJumpY * f))
                    continue;
                // The new block takes r and every line after it; the old block now ends at q.
                TextBlock* n = page_->newBlock();
                n->lines = r;
                q->next = nullptr;
                q->flowNext = nullptr;
                n->xSpaceL = r->xSpaceL, n->xSpaceR = r->xSpaceR;
                n->maxFontSize = r->fontSize;
                n->vertical = r->vertical;
                n->group = std::abs(r->group);
                n->tableTag = 0;
                p->updateBox();
                n->updateBox();
                blocks_.insert(std::next(it), n); // the pass goes on with n
                split = true;
                break;
            }
        }
    }
    relink();
}

void BlockList::removeWordless()
{
    // Lines with no words are unlinked and discarded, and a block left empty is removed too.
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        TextBlock* b = *it;
        bool changed = false;
        TextLine* prev = nullptr;
        for (TextLine* l = b->lines; l;) {
            TextLine* next = l->next;
            if (l->words) {
                prev = l;
            } else {
                if (prev) {
                    prev->next = next;
                    prev->flowNext = next;
                } else {
                    b->lines = next;
                }
                l->next = nullptr;
                l->flowNext = nullptr;
                TextPage::discard(l);
                changed = true;
            }
            l = next;
        }
        if (!b->lines) {
            it = blocks_.erase(it);
            TextPage::discard(b);
            continue;
        }
        // Only blocks that lost lines recompute their box.
        if (changed)
            b->updateBox();
        ++it;
    }
    relink();
}

} // namespace word_layout
