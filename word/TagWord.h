// The format of a paragraph's base run, and the control words that turn it into a word's
// format. The page writer fills one per paragraph from the paragraph's first word; dumpLine
// compares every later word with it.
#pragma once

#include <string>

namespace word_layout {

class TextWord;

class TagWord
{
public:
    // With no word: the full base format ("\b\i \f20 \fs19 \cf0 "). With a word w and its
    // colour index k: the control words that change the base into w's format, "" when none
    // ("{\b0\i \f10 \fs23 \cf31 " is the group opening for an italic 12-point Arial word in
    // colour 31 against a bold 10-point Times base). fontScale: the current scale of the
    // effective sizes. The base format is not changed; `tag` is scratch.
    std::string getTagWord(const TextWord* w, int k, double fontScale);

    int color = 0;       // colour-table index of the base run
    std::string fontTag; // font control word without the backslash ("f20")
    std::string tag;     // scratch: the bold, italic and raise/lower words being assembled
    bool bold = false;
    bool italic = false;
    double fontSize = 0; // half-points, as written after "\fs"
};

} // namespace word_layout
