// The layout passes of the Text converter's page, in the order coalesce runs them: duplicates,
// fragments, lines, line text and columns, line order, free space, blocks, block order, block
// free space, flows and the page order of the lines.
#include <algorithm>
#include <cmath>

#include "TK/tk_log.h"
#include "text/TextPage.h"

namespace text_layout {

namespace {

constexpr double kDupMaxPrimaryDelta = 0.1;   // × font size: xMin, xMax of a duplicate
constexpr double kDupMaxSecondaryDelta = 0.2; // × font size: yMin, yMax of a duplicate
constexpr double kFragmentSizeDelta = 0.05;   // points: fragments of one word share the size
constexpr double kFragmentBaseDelta = 0.05;   // points: and the baseline

// Line fit, × the line's font size.
constexpr double kLineMinOverlap = -0.5; // the word may start this far left of the last one
constexpr double kLineMaxGap = 0.95;     // × maxSpaceWidth: a wider gap leaves the line
constexpr double kSameBaseline = 0.12;   // baselines closer than this share a line
constexpr double kLineSizeRatio = 1.4;   // font sizes on one line differ by less than this
constexpr double kScriptMinSize = 0.4;   // super- and subscripts are bigger than this
constexpr double kScriptMaxSize = 1.01;  // and smaller than this
constexpr double kScriptOverlap = 0.6;   // they overlap the last word vertically by more
constexpr double kScriptMaxGap = 0.2;    // and stand closer to it than this

constexpr int kMaxColumnGap = 4;           // blanks a gap to an earlier line is worth, at most
constexpr double kLineOrderOverlap = 0.6;  // × font size: lines overlapping more share a row
constexpr double kBlockOrderOverlap = 0.5; // the same for blocks
constexpr double kBlockMaxGap = 2.0;       // × font size: a line further below ends the scan
constexpr double kBlockSizeRatio = 1.3;    // font sizes in one block differ by at most this

// y-x order: a comes before b. Items that overlap vertically by more than s stand in one row
// and go left to right; others go top to bottom.
template <class T> bool yxBefore(const T& a, const T& b, double s)
{
    if (b.yMin > a.yMax - s || b.yMax < a.yMin + s)
        return a.yMin < b.yMin || (a.yMin == b.yMin && a.xMin < b.xMin);
    return a.xMin < b.xMin;
}

// Inserts before the first item the new one comes before.
template <class T, class Size> void insertYX(std::vector<T*>& list, T* item, Size size)
{
    const double s = size(*item);
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const T* other) { return yxBefore(*item, *other, s); });
    list.insert(it, item);
}

bool sameText(const TextWord& a, const TextWord& b)
{
    return a.text == b.text;
}

} // namespace

void TextPage::coalesce()
{
    tk_log(2, "TextPage::coalesce");
    if (curWord_) // a string without its end: keep its characters
        addWord(std::move(curWord_));
    nest_ = 0;
    removeDuplicates();
    mergeFragments();
    buildLines();
    for (TextLine* line : lineList_)
        buildLineText(*line);
    assignColumns();
    sortLines();
    findLineSpace();
    buildBlocks();
    findBlockSpace();
    buildFlows();
    buildPageOrder();
}

// 1. Text drawn twice at almost the same place (fake bold, shadows) is kept once.
void TextPage::removeDuplicates()
{
    for (size_t i = 0; i < words_.size(); ++i) {
        const TextWord& w = *words_[i];
        const double fs = w.fontSize;
        for (size_t j = i + 1; j < words_.size(); ++j) {
            const TextWord& o = *words_[j];
            if (o.xMin >= w.xMin + kDupMaxPrimaryDelta * fs)
                break;
            if (sameText(w, o) && std::fabs(o.yMin - w.yMin) < kDupMaxSecondaryDelta * fs &&
                std::fabs(o.yMax - w.yMax) < kDupMaxSecondaryDelta * fs &&
                std::fabs(o.xMax - w.xMax) < kDupMaxPrimaryDelta * fs) {
                words_.erase(words_.begin() + static_cast<long>(j));
                j = i; // search again for the same word
            }
        }
    }
}

// 2. A word the interpreter drew in pieces (consecutive characters of one font and baseline)
// becomes one word again.
void TextPage::mergeFragments()
{
    for (size_t i = 0; i < words_.size(); ++i) {
        TextWord& w = *words_[i];
        for (size_t j = i + 1; j < words_.size(); ++j) {
            const TextWord& o = *words_[j];
            const double minSpace = w.font ? w.font->minSpaceWidth : 0.15;
            if (o.xMin >= w.xMax + w.fontSize * minSpace)
                break;
            if (o.font == w.font && std::fabs(o.fontSize - w.fontSize) < kFragmentSizeDelta &&
                std::fabs(o.yBase - w.yBase) < kFragmentBaseDelta &&
                o.charPos == w.charPos + w.charLen) {
                w.merge(o);
                words_.erase(words_.begin() + static_cast<long>(j));
                j = i;
            }
        }
    }
}

// 4. How well a word continues a line: -1 when it does not, else the baseline distance; the
// horizontal gap to the line's last word is passed out.
//
//      line:  [last]   gap   [word]       same line: baselines within 0.12 × fs0
//                                         super/subscript: a smaller word touching the last
double TextPage::lineFit(const TextLine& line, const TextWord& word, double* space) const
{
    const double fs0 = line.fontSize;
    const double fs1 = word.fontSize;
    const TextWord& last = *line.words.back();
    const double dx = word.xMin - last.xMax;
    const double maxSpace = last.font ? last.font->maxSpaceWidth : 1.5;
    if (dx < kLineMinOverlap * fs0 || dx > kLineMaxGap * fs0 * maxSpace)
        return -1;

    bool fits = std::fabs(line.yBase - word.yBase) < kSameBaseline * fs0 &&
                fs0 < kLineSizeRatio * fs1 && fs1 < kLineSizeRatio * fs0;
    const bool scriptSize = kScriptMinSize * fs0 < fs1 && fs1 < kScriptMaxSize * fs0;
    const bool touching = std::fabs(dx) < kScriptMaxGap * fs0;
    if (!fits && scriptSize && touching) {
        const bool superscript = (word.yMax < last.yMax || word.yBase < last.yBase) &&
                                 word.yMax - last.yMin > kScriptOverlap * fs0;
        const bool subscript = (word.yMin > last.yMin || word.yBase > last.yBase) &&
                               line.yMax - word.yMin > kScriptOverlap * fs0;
        fits = superscript || subscript;
    }
    if (!fits)
        return -1;
    *space = dx;
    return std::fabs(word.yBase - line.yBase);
}

// 3. Words in x order join the best fitting line, or start one.
void TextPage::buildLines()
{
    for (const auto& wp : words_) {
        TextWord* word = wp.get();
        TextLine* best = nullptr;
        double bestFit = 0, bestSpace = 0;
        for (TextLine* line : lineList_) {
            double space = 0;
            const double fit = lineFit(*line, *word, &space);
            if (fit >= 0 && (best == nullptr || fit < bestFit)) {
                best = line;
                bestFit = fit;
                bestSpace = space;
            }
        }
        if (best == nullptr) {
            lineStore_.push_back(std::make_unique<TextLine>());
            TextLine* line = lineStore_.back().get();
            line->xMin = word->xMin;
            line->xMax = word->xMax;
            line->yMin = word->yMin;
            line->yMax = word->yMax;
            line->yBase = word->yBase;
            line->font = word->font;
            line->fontSize = word->fontSize;
            line->words.push_back(word);
            line->len = word->len();
            lineList_.push_back(line);
            continue;
        }
        const double minSpace = best->font ? best->font->minSpaceWidth : 0.15;
        if (bestSpace > best->fontSize * minSpace) {
            best->words.back()->spaceAfter = true;
            ++best->len;
        }
        best->words.push_back(word);
        best->xMax = std::max(best->xMax, word->xMax);
        best->yMin = std::min(best->yMin, word->yMin);
        best->yMax = std::max(best->yMax, word->yMax);
        best->len += word->len();
    }
}

// 5. The line's characters, a blank after each word marked spaceAfter, and their columns in
// output units (characters for a Unicode encoding, else bytes), counted on the characters as
// they are written (forEachOutputChar).
void TextPage::buildLineText(TextLine& line) const
{
    line.text.clear();
    line.xRight.clear();
    for (size_t i = 0; i < line.words.size(); ++i) {
        const TextWord& w = *line.words[i];
        line.text.insert(line.text.end(), w.text.begin(), w.text.end());
        line.xRight.insert(line.xRight.end(), w.xRight.begin(), w.xRight.end());
        if (w.spaceAfter && i + 1 < line.words.size()) {
            line.text.push_back(32);
            line.xRight.push_back(line.words[i + 1]->xMin);
        }
    }
    line.len = static_cast<int>(line.text.size());
    line.col.assign(line.text.size(), 0);
    int count = 0;
    forEachOutputChar(line.text, [&](size_t first, size_t units, char32_t c) {
        for (size_t k = 0; k < units; ++k)
            line.col[first + k] = count; // both halves of a pair stand in its column
        count += encoding_.columns(c);
    });
    line.convertedLen = count;
}

// 6. Each line starts right of the lines before it that it lies right of (a gap of up to four
// blanks), or under the character of an earlier line that it starts under.
void TextPage::assignColumns()
{
    for (size_t k = 0; k < lineList_.size(); ++k) {
        TextLine& l = *lineList_[k];
        int best = 0;
        for (size_t p = 0; p < k; ++p) {
            const TextLine& prev = *lineList_[p];
            if (prev.col.empty())
                continue;
            int cand;
            if (l.xMin >= prev.xMax) {
                const double unit = (l.font ? l.font->maxSpaceWidth : 1.5) * l.fontSize;
                int d = kMaxColumnGap;
                if (unit > 0) {
                    const double r = (l.xMin - prev.xMax) / unit;
                    d = r < kMaxColumnGap ? static_cast<int>(r) : kMaxColumnGap;
                } else if (l.xMin == prev.xMax) {
                    d = 0;
                }
                cand = prev.col[0] + prev.convertedLen + d;
            } else if (l.xMin > prev.xMin) {
                size_t i = 0;
                while (i + 1 < prev.xRight.size() && prev.xRight[i] <= l.xMin)
                    ++i;
                cand = prev.col[i];
            } else {
                continue;
            }
            best = std::max(best, cand);
        }
        if (best > 0)
            for (int& c : l.col)
                c += best;
    }
}

// 7. Lines in y-x order.
void TextPage::sortLines()
{
    std::vector<TextLine*> sorted;
    sorted.reserve(lineList_.size());
    for (TextLine* line : lineList_)
        insertYX(sorted, line, [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
    lineList_.swap(sorted);
}

// 8. Free space left and right of each line among the lines beside it.
void TextPage::findLineSpace()
{
    for (TextLine* l : lineList_) {
        l->xSpaceL = 0;
        l->xSpaceR = pageWidth_;
        for (const TextLine* o : lineList_) {
            if (o == l || !(o->yMin < l->yMax && o->yMax > l->yMin))
                continue;
            if (o->xMax < l->xMin && o->xMax > l->xSpaceL)
                l->xSpaceL = o->xMax;
            if (o->xMin > l->xMax && o->xMin < l->xSpaceR)
                l->xSpaceR = o->xMin;
        }
    }
}

bool TextPage::blockFit(const TextBlock& block, const TextLine& line) const
{
    if (line.xMin < block.xSpaceL || line.xMax > block.xSpaceR)
        return false;
    if (block.xMin < line.xSpaceL || block.xMax > line.xSpaceR)
        return false;
    const double fs0 = block.lines.front()->fontSize;
    const double fs1 = line.fontSize;
    return fs1 <= kBlockSizeRatio * fs0 && fs0 <= kBlockSizeRatio * fs1;
}

// 9, 10. Lines stacked close under each other in one column form a block; blocks in y-x order.
void TextPage::buildBlocks()
{
    std::vector<TextLine*> remaining = lineList_;
    size_t head = 0;
    std::vector<bool> taken(remaining.size(), false);
    while (true) {
        while (head < remaining.size() && taken[head])
            ++head;
        if (head >= remaining.size())
            break;
        TextLine* first = remaining[head];
        taken[head] = true;
        blockStore_.push_back(std::make_unique<TextBlock>());
        TextBlock& b = *blockStore_.back();
        b.xMin = first->xMin;
        b.xMax = first->xMax;
        b.yMin = first->yMin;
        b.yMax = first->yMax;
        b.xSpaceL = first->xSpaceL;
        b.xSpaceR = first->xSpaceR;
        b.maxFontSize = first->fontSize;
        b.lines.push_back(first);
        while (true) {
            const TextLine* last = b.lines.back();
            const double yLimit = last->yMax + kBlockMaxGap * last->fontSize;
            size_t found = remaining.size();
            for (size_t i = head; i < remaining.size(); ++i) {
                if (taken[i])
                    continue;
                if (remaining[i]->yMin >= yLimit)
                    break;
                if (remaining[i]->xMax > b.xMin && remaining[i]->xMin < b.xMax) {
                    found = i;
                    break;
                }
            }
            if (found == remaining.size() || !blockFit(b, *remaining[found]))
                break;
            TextLine* line = remaining[found];
            taken[found] = true;
            b.lines.push_back(line);
            b.xMin = std::min(b.xMin, line->xMin);
            b.xMax = std::max(b.xMax, line->xMax);
            b.yMax = std::max(b.yMax, line->yMax);
            b.xSpaceL = std::max(b.xSpaceL, line->xSpaceL);
            b.xSpaceR = std::min(b.xSpaceR, line->xSpaceR);
            b.maxFontSize = std::max(b.maxFontSize, line->fontSize);
        }
        insertYX(blocks_, &b, [](const TextBlock& blk) {
            return kBlockOrderOverlap * blk.lines.front()->fontSize;
        });
    }
}

// 11. Free space above and below each block among the blocks over and under it.
void TextPage::findBlockSpace()
{
    for (TextBlock* b : blocks_) {
        b->ySpaceT = 0;
        b->ySpaceB = pageHeight_;
        for (const TextBlock* o : blocks_) {
            if (o == b || !(o->xMin < b->xMax && o->xMax > b->xMin))
                continue;
            if (o->yMax < b->yMin && o->yMax > b->ySpaceT)
                b->ySpaceT = o->yMax;
            if (o->yMin > b->yMax && o->yMin < b->ySpaceB)
                b->ySpaceB = o->yMin;
        }
    }
}

bool TextPage::flowFit(const TextFlow& flow, const TextBlock& block) const
{
    if (block.yMin < flow.ySpaceT || block.yMax > flow.ySpaceB)
        return false;
    if (flow.yMin < block.ySpaceT || flow.yMax > block.ySpaceB)
        return false;
    const double m = flow.blocks.front()->maxFontSize;
    return flow.yMin - m < block.yMin && block.yMin < flow.yMin + m && block.yMax < flow.yMax + m;
}

// 12. Blocks side by side that share their free space above and below form a flow.
void TextPage::buildFlows()
{
    TextFlow* flow = nullptr;
    for (TextBlock* b : blocks_) {
        if (flow != nullptr && flowFit(*flow, *b)) {
            flow->blocks.push_back(b);
            flow->yMin = std::min(flow->yMin, b->yMin);
            flow->yMax = std::max(flow->yMax, b->yMax);
            flow->ySpaceT = std::max(flow->ySpaceT, b->ySpaceT);
            flow->ySpaceB = std::min(flow->ySpaceB, b->ySpaceB);
        } else {
            flows_.push_back(std::make_unique<TextFlow>());
            flow = flows_.back().get();
            flow->blocks.push_back(b);
            flow->yMin = b->yMin;
            flow->yMax = b->yMax;
            flow->ySpaceT = b->ySpaceT;
            flow->ySpaceB = b->ySpaceB;
        }
        flow->lines.insert(flow->lines.end(), b->lines.begin(), b->lines.end());
    }
}

// 13. The page order: the lines of each flow in flow order, inserted in y-x order.
void TextPage::buildPageOrder()
{
    lines_.clear();
    for (const auto& flow : flows_)
        for (TextLine* line : flow->lines)
            insertYX(lines_, line,
                     [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
}

} // namespace text_layout
