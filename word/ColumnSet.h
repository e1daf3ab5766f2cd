// Column candidates of the table pre-pass: before any line exists, the page's words are
// grouped into candidates, sets of words whose left edges, right edges or centres line up and
// that stand above one another, as the cells of one table column do. Every word that joins a
// candidate takes the candidate's id as its `group` at once; a word that leaves the candidates
// again gets 0.
//
// Order of use (one set per page analysis, discarded after the pre-pass):
//   build -> dropSingles -> mergeAligned -> prune   (then TableSet, then numberColumns)
#pragma once

#include <vector>

namespace word_layout {

class TextWord;

struct ColumnCandidate
{
    double xMin = 0, xMax = 0; // horizontal extent of its words
    double minRight = 0;       // smallest xMax of its words
    double leftX = 0;          // left edge shared by many of its words; 0 = none
    double rightX = 0;         // right edge shared by many of its words; 0 = none
    double centerX = 0;        // centre shared by many of its words; 0 = none
    double yMin = 0, yMax = 0; // vertical extent of its words
    int minLen = 0, maxLen = 0;
    int tableId = 0; // table region it belongs to; 0 = none
    // Number given to its words as `group`: 1, 2, ... in order of creation; split columns get
    // 300 + the candidate count; after numberColumns the page-wide column number.
    int id = 0;
    std::vector<TextWord*> words; // in order of joining

    // Extends box, minLen and maxLen by the word (not minRight, not the edges).
    void extendBy(const TextWord* w);
    // Box, minLen and maxLen again from the remaining words (minRight and the edges stay).
    void recomputeBox();
};

class ColumnSet
{
public:
    explicit ColumnSet(double fontScale) : fontScale(fontScale) {}

    // Candidates of the page's word list (xy order; vertical words are skipped).
    static ColumnSet build(TextWord* words, double fontScale);
    // Removes candidates of exactly one word.
    void dropSingles();
    // Merges candidates that continue one another (at most one merge per candidate).
    void mergeAligned();
    // Removes small, symbol-only and too numerous candidates; sets fresh edges.
    void prune();
    // Gives every candidate its page-wide column number and every word of a table column its
    // group, table number × 1000 + column number. Two passes, the second over the widened
    // ranges. Column numbers stop at 999 per page: the words of further candidates get 0.
    void numberColumns();

    // Effective size of a word at the analysis's font scale.
    double sizeOf(const TextWord* w) const;

    std::vector<ColumnCandidate> candidates; // in order of creation
    double textXMin = 999.9;                 // smallest xMin of the page's horizontal words
    double textXMax = 0;                     // largest xMax of those words
    double fontScale = 1.0;
};

// Number of values v in `sorted` (ascending) with |v - ref| < tol, exactly as that test
// computes it in doubles (values at the window's ends are tested one by one).
int countWithin(const std::vector<double>& sorted, double ref, double tol);

} // namespace word_layout
