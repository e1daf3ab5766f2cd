// Placeholders of the table steps until table recognition lands (see TablePasses.h).
#include "word/TablePasses.h"

namespace word_layout {

void tablePrePass(TextPage&, TextWord*) {}

TextBlock* tableBlockPass(TextPage&, TextBlock* blocks)
{
    return blocks;
}

} // namespace word_layout
