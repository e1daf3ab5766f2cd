// Table regions of the table pre-pass: bands of the page where several column candidates
// stand side by side over the same height. The regions are merged and cleaned, a heading or
// footer row that does not belong to the table is trimmed, and words inside a region that no
// candidate holds join the candidate under them. The lasting result is each word's `group`
// (given by ColumnSet::numberColumns afterwards).
//
// Order of use: build (phase 1 seed search, phase 2 merge and split) -> clean ->
// addLooseWords -> ColumnSet::numberColumns.
#pragma once

#include <vector>

namespace word_layout {

class ColumnSet;
class TextWord;

struct TableRegion
{
    int id = 0;          // table number, from 1
    int columnCount = 0; // number of candidates assigned to it
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

class TableSet
{
public:
    explicit TableSet(ColumnSet& columns) : columns(&columns) {}

    // Phase 1 finds the regions (every candidate ends in one, or is removed with its words'
    // group set to 0); phase 2 merges regions of one band and splits one-column regions.
    static TableSet build(ColumnSet& columns);
    void clean();
    // Words of the page list with group 0 that lie inside a region join its first candidate
    // whose x range overlaps theirs by more than half.
    void addLooseWords(TextWord* words);

    std::vector<TableRegion> regions;
    ColumnSet* columns;
    // The next table number while regions are found; afterwards the number of tables,
    // decreased by one at each merge.
    int tableCount = 0;

private:
    void phase1();
    void phase2();
    void trimRows(TableRegion& r);
    TableRegion* region(int id);
};

} // namespace word_layout
