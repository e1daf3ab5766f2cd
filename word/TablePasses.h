// The two table steps of the page analysis, called by TextPage::coalesce when
// AnalysisOptions::tables_mode is set:
//   step 3, after the word clean-up and before line building: tablePrePass gives the words
//     that form table columns their `group` (table number × 1000 + column number);
//   step 9, after the ordered, absorbed block list exists: tableBlockPass builds the table
//     columns, rows and table blocks, splits blocks at large jumps, negates the groups of
//     left-aligned columns and returns the new block list.
//
// word/TablePasses.cc implements both with the ColumnSet/TableSet/ColumnList/TableList passes.
//
// Contract for the implementation: records are made through the page's arena
// (TextPage::newBlock); a block taken out of the list is unlinked and may be emptied with
// TextPage::discard; effective sizes use page.fontScale(); the page width is page.pageWidth.
#pragma once

namespace word_layout {

class TextPage;
class TextWord;
class TextBlock;

// Step 3. `words` is the page's word list (page.words) in xy order; only `group` may change.
void tablePrePass(TextPage& page, TextWord* words);

// Step 9. `blocks` is the ordered block list after absorption; returns the final block list.
TextBlock* tableBlockPass(TextPage& page, TextBlock* blocks);

} // namespace word_layout
