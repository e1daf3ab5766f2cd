// RTF table rows for a table block of the page analysis: one cell per cell line, empty cells for
// the columns a row skips, "\trowd" ... "\cellx" ... "\cell" ... "\row". Positions in twips
// (points × 20, truncated toward zero).
#pragma once

#include <cstdio>
#include <utility>
#include <vector>

#include "word/RtfWriter.h"

namespace word_layout {

class TextBlock;
class TextLine;

class TableWriter
{
public:
    // Lowers out.fontScale by 0.9 for the rest of the page's flow (the writer restores the
    // flow's scale at every block). The column array is the block's cell ranges, sorted by
    // right edge, without duplicate right edges; none when tableTag mod 1000 is 0.
    TableWriter(TextBlock* block, RtfOut& out);

    // What precedes a cell line's text: a row start when a new row begins, empty cells for
    // skipped columns, the cell boundary and the cell's paragraph words.
    void writeCell(RtfOut& out, const TextLine* line);
    // Fills the row's remaining columns with empty cells and ends the row ("\pard\intbl\row").
    void finishRow(RtfOut& out);

    int columnCount() const { return static_cast<int>(columns.size()); }

    TextBlock* block = nullptr;
    bool firstRow = true;
    int rowId = 0;
    double rowHeight = 0;     // points
    double rowY = 0;          // y_base of the row's first cell
    double curX = 0;          // right edge of the last column written in this row
    double lastCellRight = 0; // right boundary of the last cell written
    double prevCellXMin = 0, prevCellXMax = 0;
    std::vector<std::pair<double, double>> columns; // (left, right), by right edge
    static constexpr double cellPad = 48;           // twips added to or taken from a cell boundary

private:
    double left(int i) const { return columns[i].first; }
    double right(int i) const { return columns[i].second; }
    int firstColumnPast(double x) const;
    void writePadding(RtfOut& out, int i);
    void writeBoundary(RtfOut& out, int i);
    void writeEmptyCellEnd(RtfOut& out);
    void scanRow(const TextLine* line, double& h, bool first);
};

} // namespace word_layout
