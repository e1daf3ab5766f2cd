// Table columns of the table pass on blocks: after lines and blocks exist, the lines that carry
// a column group (table number × 1000 + column number, from the pre-pass) are collected per
// group. Columns of one table that the pre-pass split in two are merged again, every cell line
// learns the left and right edge of its column, and each column is classified as left- or
// right-aligned. discard() negates the `group` of every line of a left-aligned column: the
// page writer reads the sign as the cells' alignment.
//
// Order of use: build -> mergeSplitColumns -> findAlignment -> (tables from a copy of
// `columns`) -> discard.
#pragma once

#include <vector>

namespace word_layout {

class TextBlock;
class TextLine;

struct TableColumn
{
    int group = 0;                                 // the column group of its lines
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // box of its listed lines
    bool alignLeft = false, alignRight = false;
    std::vector<TextLine*> lines; // ordered by yMax
};

class ColumnList
{
public:
    explicit ColumnList(double fontScale) : fontScale(fontScale) {}

    // Columns of the lines of the ordered block list whose group is not 0. Of two lines of
    // one column with the same yMax only the first is listed.
    static ColumnList build(TextBlock* blocks, double fontScale);
    // A column that the pre-pass split into two overlapping columns of one table merges back
    // unless either has a first or last row longer than twice its average row. The lines of
    // the right part join in yMax order (on equal yMax after the column's own).
    void mergeSplitColumns();
    // Cell edges (cellXMin, cellXMax) of every listed line and the alignment of each column.
    void findAlignment();
    // Negates the group of every listed line of a left-aligned column, then forgets the
    // columns. Lines that were never listed keep their sign.
    void discard();

    std::vector<TableColumn> columns; // in increasing order of group
    double fontScale = 1.0;
};

} // namespace word_layout
