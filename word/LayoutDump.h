// The canonical text dump of a page's analysis and the invariant checker.
//
// dumpPage writes, deterministically (classic locale, two decimals):
//   flow N [vertical=V]
//     block N box=XMIN,YMIN,XMAX,YMAX [group=G] [table=T] [vertical=V]
//       line "TEXT" base=B size=S [group=G] [row=R] [marks=^W,_W]
//   order
//     "TEXT"
//     ...
// marks lists the line's raised (^) and lowered (_) words.
#pragma once

#include <string>
#include <vector>

namespace word_layout {

class TextPage;
class TextLine;

std::string utf8(const std::u16string& s);

// The full canonical dump.
std::string dumpPage(const TextPage& page);

// Parts of the dump that tests compare: the texts of the lines in page order; the texts of
// the blocks (lines joined by " / ") in flow order, flows separated by an entry "|"; the
// raised/lowered marks of one line ("^2", "_2", "" when none).
std::vector<std::string> pageOrderTexts(const TextPage& page);
std::vector<std::string> blockTexts(const TextPage& page);
std::vector<std::vector<std::string>> flowBlockTexts(const TextPage& page);
std::string lineMarks(const TextLine& line);

// Checks a page after coalesce. wordCount: the number of words that the page held before
// (after duplicate removal and merging, words vanish: pass -1 to skip the count check).
// Returns one message per violation; empty when the page is sound:
//   - every line is reached exactly once through flows/blocks/next and exactly once through
//     the page order, and the flow's flowNext chain visits the same lines;
//   - every word is reached exactly once through the lines;
//   - no line in a block or in the page order is wordless;
//   - the page's word list is empty.
std::vector<std::string> checkInvariants(const TextPage& page, long wordCount = -1);

} // namespace word_layout
