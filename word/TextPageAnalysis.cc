// The page analysis: the fixed order of the passes, selected by the conversion modes.
#include <ostream>

#include "TK/tk_log.h"
#include "word/LayoutFixture.h"
#include "word/TablePasses.h"
#include "word/TextLayout.h"

namespace word_layout {

void TextPage::coalesce(const AnalysisOptions& opts)
{
    tk_log(2, "TextPage::coalesce");
    if (fixtureOut_)
        writeFixture(*this, *fixtureOut_);
    opts_ = opts;
    removedWords = 0;
    lastAdded = nullptr;
    flows = nullptr;
    lines = nullptr;

    // 1, 2: clean-up of the word list.
    words = removeDuplicates(words);
    words = mergeWords(words);

    // 3: table pre-pass on the words (sets their column groups).
    if (opts.tables_mode)
        tablePrePass(*this, words);

    // 4-6: lines, their text, y-x order and free space.
    TextLine* lineList = buildLines(words);
    buildLineText(lineList);
    lineList = sortLines(lineList, pageWidth);
    lines = lineList;

    // 7: folding of single-word lines (not in physical layout).
    if (!opts.physLayout_mode)
        lineList = foldSingleWordLines(lineList);

    // 8: blocks, reading order, nested blocks.
    TextBlock* blocks = buildBlocks(lineList);
    lines = nullptr;
    blocks = orderBlocks(blocks, opts.physLayout);
    blocks = absorbNestedBlocks(blocks);

    // 9: table pass on the blocks (table blocks, jumps, alignment signs).
    if (opts.tables_mode)
        blocks = tableBlockPass(*this, blocks);

    // 10: flows and the page order.
    linkFlowLines(blocks);
    flows = buildFlows(blocks, pageHeight);
    lines = buildPageOrder(flows);
}

} // namespace word_layout
