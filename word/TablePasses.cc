// The two table steps of the page analysis (see TablePasses.h).
#include "word/TablePasses.h"

#include "word/ColumnList.h"
#include "word/ColumnSet.h"
#include "word/TableList.h"
#include "word/TableSet.h"
#include "word/TextLayout.h"

namespace word_layout {

void tablePrePass(TextPage& page, TextWord* words)
{
    ColumnSet columns = ColumnSet::build(words, page.fontScale());
    columns.dropSingles();
    columns.mergeAligned();
    columns.prune();

    TableSet tables = TableSet::build(columns);
    tables.clean();
    tables.addLooseWords(words);
    columns.numberColumns();
    // The candidates and regions end here; only the words' groups last.
}

TextBlock* tableBlockPass(TextPage& page, TextBlock* blocks)
{
    ColumnList columns = ColumnList::build(blocks, page.fontScale());
    columns.mergeSplitColumns();
    columns.findAlignment();

    // The tables are built from a copy of the columns; the sign of the alignment is applied
    // to the original list when it is discarded.
    TableList tables = TableList::build(columns.columns, page.pageWidth, page.fontScale());
    tables.dropSparse();

    BlockList list(page, blocks);
    list.insertTables(tables);
    // Lines merged into a cell hold no words any more: a wordless line would end the writer's
    // walk of its block or flow, and the rest of the page would be lost.
    list.removeWordless();
    list.splitAtJumps();

    tables.tables.clear();
    columns.discard();
    return list.head();
}

} // namespace word_layout
