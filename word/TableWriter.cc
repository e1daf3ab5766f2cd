// Table rows and vertical-text shapes.
//
// A table block's lines are its cells in row-major order; each knows its column's x range
// (cellXMin, cellXMax). The first row follows an empty paragraph ({\pard\plain\fs2\sl-2\par}).
// A row is written as
//   \trowd\trqr\trgaph0\trrh-H\trleft0
//   [\clpadrP\clpadfr3]\cellxR \pard\intbl \li0 \sbS \qr\phpg\posxX\pvpgposyY text \cell
//   ...
//   \pard\intbl\row
// with empty cells for the columns a row skips.
#include "word/TableWriter.h"

#include <algorithm>

#include "word/RtfNumbers.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kTableScale = 0.9;   // sizes inside a table are written 10% smaller
constexpr double kRowGuess = 1.9;     // × a line's height: a row's height when none follows
constexpr double kSpaceBefore = 0.1;  // × the row height: space before a cell's paragraph
constexpr double kColumnSlack = 0.1;  // × size: a cell reaching this far into a column ends there
constexpr int kNoColumnGroups = 1000; // tableTag mod this: the number of column groups
// An empty paragraph 1 point in size with an exact line height of 2 twips.
constexpr const char* kTableAnchor = "{\\pard\\plain\\fs2\\sl-2\\par}\n";

double height(const TextLine* l)
{
    return l->yMax - l->yMin;
}

} // namespace

TableWriter::TableWriter(TextBlock* b, RtfOut& out) : block(b)
{
    out.fontScale *= kTableScale;
    rowHeight = b->lines ? height(b->lines) : 0;
    prevCellXMin = 0;
    prevCellXMax = b->xMin;
    if (b->tableTag % kNoColumnGroups == 0)
        return;
    for (const TextLine* l = b->lines; l; l = l->next) {
        const std::pair<double, double> c(l->cellXMin, l->cellXMax);
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const auto& k) { return k.second >= c.second; });
        if (it != columns.end() && it->second == c.second)
            continue;
        columns.insert(it, c);
    }
}

int TableWriter::firstColumnPast(double x) const
{
    int i = 0;
    while (i < columnCount() && !(right(i) > x))
        ++i;
    return i;
}

void TableWriter::writePadding(RtfOut& out, int i)
{
    const double gap = left(i + 1) - right(i);
    if (left(i + 1) - left(i) > 2 * gap)
        out.format("\\clpadr%d\\clpadfr3", rtfInt(gap * 20));
    else
        out.format("\\clpadr%d\\clpadfr3", rtfInt(gap * 20 * 0.5));
}

// The boundary of column i's cell: before the next column's left edge when a gap separates
// them, else just beyond the column's right edge. Returns the boundary in points.
void TableWriter::writeBoundary(RtfOut& out, int i)
{
    if (i + 1 < columnCount() && left(i + 1) > right(i)) {
        writePadding(out, i);
        out.format("\\cellx%d \\pard\\intbl", rtfInt((left(i + 1) - block->xMin) * 20 - cellPad));
        lastCellRight = left(i + 1);
    } else {
        out.format("\\cellx%d \\pard\\intbl", rtfInt((right(i) - block->xMin) * 20 + cellPad));
        lastCellRight = right(i);
    }
}

void TableWriter::writeEmptyCellEnd(RtfOut& out)
{
    out.format("\\phpg\\posx%d\\pvpg\\posy%d \\cell\n", rtfInt(20 * block->xMin),
               rtfInt(20 * block->yMin));
}

// The row of line l: rowY, rowId and the largest height h of its cells; the distance to the
// next row's base line when one follows (else the first row guesses, a later row checks).
void TableWriter::scanRow(const TextLine* l, double& h, bool first)
{
    rowY = l->y_base;
    rowId = l->rowId;
    const TextLine* n = l->next;
    while (n && n->rowId == l->rowId) {
        h = std::max(h, height(n));
        n = n->next;
    }
    if (n)
        rowHeight = n->y_base - l->y_base;
    else if (first || rowHeight < height(l) || height(l) * kRowGuess < rowHeight)
        rowHeight = height(l) * kRowGuess;
    rowHeight = std::max(rowHeight, h);
}

void TableWriter::writeCell(RtfOut& out, const TextLine* l)
{
    const double s = l->getFontSize(out.fontScale);
    double h = height(l);
    if (firstRow) {
        lastCellRight = 0;
        scanRow(l, h, true);
    }
    const bool wide = l->xMax - l->xMin > 2 * s && prevCellXMax - prevCellXMin > 2 * s;
    const bool notRightOfPrev = l->xMax < prevCellXMax + s || l->xMin < prevCellXMin + s;
    const bool newRow =
        (wide && notRightOfPrev) || l->y_base - rowY > s || l->rowId != rowId || firstRow;
    if (newRow) {
        if (!firstRow) {
            finishRow(out);
            scanRow(l, h, false);
        } else {
            // The table's first row follows an empty paragraph of 0.1 point: a reader
            // (LibreOffice) anchors a positioned paragraph written before the table, and a page
            // picture when the table opens the page's text, to the paragraph that follows
            // them; a table row there drops both.
            out.format("%s", kTableAnchor);
        }
        out.format("\\trowd\\trqr\\trgaph0\\trrh%d\\trleft0\n", rtfInt(-(rowHeight * 20)));
        prevCellXMin = 0;
        prevCellXMax = block->xMin;
        curX = 0;
    }
    firstRow = false;

    if (!columns.empty()) {
        int i = firstColumnPast(cellPad / 20 + curX);
        if (i < columnCount() && cellPad / 20 + right(i) < l->xMax) {
            while (i < columnCount()) {
                if (l->xMax <= right(i) + kColumnSlack * s)
                    break;
                writeBoundary(out, i);
                writeEmptyCellEnd(out);
                curX = right(i);
                ++i;
            }
        }
        // A cell after the row's last column shares the last column's boundary.
        writeBoundary(out, std::min(i, columnCount() - 1));
    }

    out.format(" \\li0 \\sb%d %s\\phpg\\posx%d\\pvpg\\posy%d ",
               rtfInt(rowHeight * 20 * kSpaceBefore), l->group < 0 ? "\\ql" : "\\qr",
               rtfInt(20 * block->xMin), rtfInt(20 * block->yMin));

    prevCellXMin = l->xMin;
    prevCellXMax = l->xMax;
    curX = l->cellXMax;
    for (int k = 0; k < columnCount(); ++k)
        if (!(right(k) < l->cellXMax)) {
            curX = right(k);
            break;
        }
}

void TableWriter::finishRow(RtfOut& out)
{
    if (!columns.empty() && curX != 0) {
        const int i = firstColumnPast(cellPad / 20 + curX);
        const int count = columnCount();
        if (i + 1 < count || (i + 1 == count && lastCellRight < right(i))) {
            for (int k = i + 1; k <= count; ++k) {
                if (k < count) {
                    if (left(k) > right(k - 1))
                        writePadding(out, k - 1);
                    out.format("\\cellx%d \\pard\\intbl",
                               rtfInt((left(k) - block->xMin) * 20 - cellPad));
                } else {
                    out.format("\\cellx%d \\pard\\intbl",
                               rtfInt((right(k - 1) - block->xMin) * 20 + cellPad));
                }
                writeEmptyCellEnd(out);
            }
        }
    }
    out.put("\\pard\\intbl\\row\n");
}

// ---------------------------------------------------------------------------------------------
// Vertical text: a text box of the line's box, its text flowing top to bottom (2) or bottom to
// top (3). The text group stays inside the shape instance, the standard nesting; the page
// writer closes the text, the instance and the shape ("}}}").

void TextPage::dumpFrame(RtfOut& out, const TextLine* l)
{
    const double x0 = std::min(l->xMin, l->xMax), x1 = std::max(l->xMin, l->xMax);
    const double y0 = std::min(l->yMin, l->yMax), y1 = std::max(l->yMin, l->yMax);
    out.format("{\\shp\\shpleft%d\\shptop%d\\shpright%d\\shpbottom%d\n", rtfInt(20 * x0),
               rtfInt(20 * y0), rtfInt(20 * x1), rtfInt(20 * y1));
    out.put("\\shpz0\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\n");
    out.put("{\\*\\shpinst {\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 202}}\n");
    out.put("{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dxTextRight}{\\sv 0}}\n");
    out.put("{\\sp{\\sn dyTextTop}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}\n");
    out.put("{\\sp{\\sn fFilled}{\\sv 0}}\n");
    out.format("{\\sp{\\sn txflTextFlow}{\\sv %d}}{\\shptxt ", l->vertical);
}

} // namespace word_layout
