// Tables of the table pass on blocks: from a copy of the table columns, rows are assembled top
// to bottom and, in each row, cells left to right; rows are numbered 100, 200, ... Tables with
// too few columns or too many empty cells are dropped. The cell lines of each remaining table
// then leave their blocks and form one table block. Finally blocks whose consecutive lines
// jump far apart are split.
//
// Order of use: TableList::build -> dropSparse -> BlockList::insertTables ->
// BlockList::splitAtJumps -> BlockList::removeWordless.
#pragma once

#include <list>
#include <vector>

#include "word/ColumnList.h"

namespace word_layout {

class TextBlock;
class TextLine;
class TextPage;

struct TableRow
{
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // box of its cells
    std::vector<TextLine*> cells;                  // left to right
};

struct Table
{
    int id = 0; // table number = column group / 1000
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::vector<TableRow> rows; // top to bottom
};

class TableList
{
public:
    TableList(double pageWidth, double fontScale) : pageWidth(pageWidth), fontScale(fontScale) {}

    // Builds nothing when fewer than 3 columns are given. Lines merged into a cell keep their
    // place in their block without words (BlockList::removeWordless takes them out).
    static TableList build(std::vector<TableColumn> columns, double pageWidth, double fontScale);
    // Keeps a table when its fullest row has at least 3 cells and at least 45 % of its
    // rows × fullest-row cells are present.
    void dropSparse();

    std::vector<Table> tables; // in order of creation
    double pageWidth = 0;
    double fontScale = 1.0;

private:
    void addColumn(Table& t, const TableColumn& c);
};

// The page's ordered block list while the table pass changes it. Blocks are made through the
// page's arena and "destroyed" by unlinking (TextPage::discard).
class BlockList
{
public:
    BlockList(TextPage& page, TextBlock* blocks);

    // Moves the cells of each table into one table block, inserted after the block that held
    // its first cell; tableTag = table number × 1000 + distinct column groups.
    void insertTables(const TableList& tables);
    // Splits blocks (not table blocks) whose consecutive lines jump far apart.
    void splitAtJumps();
    // Unlinks the lines that the table pass left without words (merged into a cell) and
    // removes blocks left without lines.
    void removeWordless();

    TextBlock* head() const;

private:
    TextPage* page_;
    std::list<TextBlock*> blocks_;
    void relink();
};

} // namespace word_layout
