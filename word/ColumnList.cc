// Table columns of the table pass on blocks (see ColumnList.h).
#include "word/ColumnList.h"

#include <algorithm>
#include <cmath>

#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr size_t kMinMergeLines = 4;  // a column needs this many lines to merge
constexpr double kEndRowSlack = 0.1;  // points: a line on the column's first or last row
constexpr double kMergeOverlap = 0.5; // split parts overlap horizontally by more than this
constexpr size_t kHeaderLines = 5;    // from this many lines on, the first is a header
constexpr double kAlignTol = 0.02;    // × size: edges this close are aligned
constexpr int kLongText = 15;         // characters: longer cells read left-aligned

// The first and last rows of a column are not much longer than an average row.
bool ordinaryEndRows(const TableColumn& c)
{
    const int n = static_cast<int>(c.lines.size());
    if (n < static_cast<int>(kMinMergeLines))
        return false;
    int top = 0, bottom = 0, middle = 0;
    for (const TextLine* l : c.lines) {
        if (std::fabs(l->yMin - c.yMin) < kEndRowSlack)
            top += l->len;
        else if (std::fabs(l->yMax - c.yMax) < kEndRowSlack)
            bottom += l->len;
        else
            middle += l->len;
    }
    int limit = 2 * (middle / (n - 2));
    return top <= limit && bottom <= limit;
}

} // namespace

ColumnList ColumnList::build(TextBlock* blocks, double fontScale)
{
    ColumnList list(fontScale);
    std::vector<TableColumn>& cols = list.columns;
    for (TextBlock* b = blocks; b; b = b->next) {
        for (TextLine* l = b->lines; l; l = l->next) {
            if (l->group == 0)
                continue;
            auto it = std::lower_bound(cols.begin(), cols.end(), l->group,
                                       [](const TableColumn& c, int g) { return c.group < g; });
            if (it == cols.end() || it->group != l->group) {
                TableColumn c;
                c.group = l->group;
                c.xMin = l->xMin, c.xMax = l->xMax, c.yMin = l->yMin, c.yMax = l->yMax;
                c.lines.push_back(l);
                cols.insert(it, std::move(c));
                continue;
            }
            TableColumn& c = *it;
            c.xMin = std::min(c.xMin, l->xMin);
            c.xMax = std::max(c.xMax, l->xMax);
            c.yMin = std::min(c.yMin, l->yMin);
            if (l->yMax > c.yMax) {
                c.yMax = l->yMax;
                c.lines.push_back(l);
                continue;
            }
            // The listed lines have strictly increasing yMax: the first q with l.yMax <= q.yMax.
            auto q = std::lower_bound(c.lines.begin(), c.lines.end(), l->yMax,
                                      [](const TextLine* a, double y) { return a->yMax < y; });
            if (q != c.lines.end() && l->yMax < (*q)->yMax)
                c.lines.insert(q, l);
            // Equal yMax: a second piece of one cell; it stays in its block, unlisted.
        }
    }
    return list;
}

void ColumnList::mergeSplitColumns()
{
    std::vector<bool> gone(columns.size(), false);
    for (size_t pi = 0; pi < columns.size(); ++pi) {
        if (gone[pi] || !ordinaryEndRows(columns[pi]))
            continue;
        for (size_t ri = pi + 1; ri < columns.size(); ++ri) {
            if (gone[ri])
                continue;
            TableColumn& p = columns[pi];
            TableColumn& r = columns[ri];
            if (r.group / 1000 != p.group / 1000 ||
                maxRangeOverlap(p.xMin, p.xMax, r.xMin, r.xMax) <= kMergeOverlap ||
                !ordinaryEndRows(r))
                continue;
            p.xMin = std::min(p.xMin, r.xMin);
            p.xMax = std::max(p.xMax, r.xMax);
            p.yMin = std::min(p.yMin, r.yMin);
            p.yMax = std::max(p.yMax, r.yMax);
            int g = p.lines.front()->group;
            for (TextLine* l : r.lines)
                l->group = g;
            // Keep the column in yMax order; on equal yMax the column's own line comes first.
            std::vector<TextLine*> merged;
            merged.reserve(p.lines.size() + r.lines.size());
            std::merge(p.lines.begin(), p.lines.end(), r.lines.begin(), r.lines.end(),
                       std::back_inserter(merged),
                       [](const TextLine* a, const TextLine* b) { return a->yMax < b->yMax; });
            p.lines = std::move(merged);
            r.lines.clear();
            gone[ri] = true;
        }
    }
    size_t k = 0;
    std::erase_if(columns, [&](const TableColumn&) { return gone[k++]; });
}

void ColumnList::findAlignment()
{
    for (TableColumn& c : columns) {
        if (c.lines.empty())
            continue;
        double o = kAlignTol * c.lines.front()->getFontSize(fontScale);
        for (TextLine* l : c.lines) {
            l->cellXMin = c.xMin;
            l->cellXMax = c.xMax;
        }
        // With five lines or more the first row is taken for a header.
        size_t start = c.lines.size() >= kHeaderLines ? 1 : 0;
        const TextLine* f = c.lines[start];
        double minL = f->xMin, maxL = f->xMin, minR = f->xMax, maxR = f->xMax;
        int maxLen = f->len;
        for (size_t i = start; i < c.lines.size(); ++i) {
            const TextLine* l = c.lines[i];
            // A line that came from another column (merged split column) does not count.
            int wg = l->words ? l->words->group : 0;
            if (wg != 0 && wg != l->group)
                continue;
            minL = std::min(minL, l->xMin), maxL = std::max(maxL, l->xMin);
            minR = std::min(minR, l->xMax), maxR = std::max(maxR, l->xMax);
            maxLen = std::max(maxLen, l->len);
        }
        bool left = maxL - minL < o;
        bool right = maxR - minR < o;
        bool longText = maxLen > kLongText;
        if (left && !right)
            c.alignLeft = true;
        else if (left && right)
            (longText ? c.alignLeft : c.alignRight) = true;
        else if (right)
            c.alignRight = true;
        else if (longText)
            c.alignLeft = true;
    }
}

void ColumnList::discard()
{
    for (TableColumn& c : columns)
        if (c.alignLeft)
            for (TextLine* l : c.lines)
                l->group = -l->group;
    columns.clear();
}

} // namespace word_layout
