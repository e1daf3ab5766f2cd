// The layout passes of the Text converter's page, in the order coalesce runs them: duplicates,
// fragments, lines, line text and columns, line order, free space, blocks, block order, block
// free space, flows and the page order of the lines.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "TK/tk_log.h"
#include "layout/MaxTree.h"
#include "layout/OrderedInsert.h"
#include "layout/SliceIndex.h"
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

// Inserts each item before the first item it comes before (OrderedInsert skips only items it
// provably does not come before, so the order is that of the linear insertion).
template <class T, class Size> std::vector<T*> orderYX(const std::vector<T*>& items, Size size)
{
    layout_common::OrderedInsert<T> order;
    for (T* item : items)
        order.insert(
            item, [&](const T& a, const T& b) { return yxBefore(a, b, size(a)); },
            [&](const T* a) { return size(*a); });
    std::vector<T*> out;
    out.reserve(items.size());
    order.forEach([&](T* item) { out.push_back(item); });
    return out;
}

// Positions 0..n-1 ordered by a key (not-a-number keys left out) and the sorted keys.
template <class Key>
void sortedBy(size_t n, Key key, std::vector<size_t>* order, std::vector<double>* keys)
{
    order->clear();
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(key(i)))
            order->push_back(i);
    std::stable_sort(order->begin(), order->end(),
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    keys->clear();
    for (size_t i : *order)
        keys->push_back(key(i));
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
    sortWords();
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
//
// Each word deletes every later word of its window (xMin below its xMin + 0.1 size) that
// duplicates it; deleting one changes nothing for the others, so this is the repeated search
// for the first duplicate. The window is searched by slices of 64 words sorted by yMin, since a
// duplicate's top lies within 0.2 sizes (a page of many words at one x would otherwise compare
// each with all; layout/SliceIndex.h).
void TextPage::removeDuplicates()
{
    const size_t n = words_.size();
    const layout_common::SliceIndex byTop(n, [&](size_t j) { return words_[j]->yMin; });
    std::vector<char> gone(n, 0);

    for (size_t i = 0; i < n; ++i) {
        if (gone[i])
            continue;
        const TextWord& w = *words_[i];
        const double fs = w.fontSize;
        const double xLimit = w.xMin + kDupMaxPrimaryDelta * fs;
        // The window (i, end): words are in xMin order.
        const auto first = words_.begin() + static_cast<long>(i) + 1;
        const size_t end =
            static_cast<size_t>(std::partition_point(first, words_.end(),
                                                     [&](const std::unique_ptr<TextWord>& o) {
                                                         return !(o->xMin >= xLimit);
                                                     }) -
                                words_.begin());
        const double dy = kDupMaxSecondaryDelta * fs;
        auto check = [&](size_t j) {
            const TextWord& o = *words_[j];
            if (!gone[j] && sameText(w, o) && std::fabs(o.yMin - w.yMin) < dy &&
                std::fabs(o.yMax - w.yMax) < dy &&
                std::fabs(o.xMax - w.xMax) < kDupMaxPrimaryDelta * fs)
                gone[j] = 1;
        };
        if (std::isfinite(dy) && dy >= 0 && std::isfinite(w.yMin)) {
            // Only words whose top lies near w's (twice the distance, so that rounding cannot
            // leave one out; check() decides).
            byTop.forEachNear(i + 1, end, w.yMin - 2 * dy, w.yMin + 2 * dy, check);
        } else {
            for (size_t j = i + 1; j < end; ++j)
                check(j);
        }
    }
    size_t kept = 0;
    for (size_t j = 0; j < n; ++j)
        if (!gone[j])
            words_[kept++] = std::move(words_[j]);
    words_.resize(kept);
}

// 2. A word the interpreter drew in pieces (consecutive characters of one font and baseline)
// becomes one word again. The piece that continues a word starts at the drawn character after
// its last, so the pieces are found through an index by charPos; among them the first in x
// order within the word's reach is taken, as the scan of the following words would.
void TextPage::mergeFragments()
{
    const size_t n = words_.size();
    std::unordered_map<int, std::vector<size_t>> byCharPos;
    for (size_t j = 0; j < n; ++j)
        byCharPos[words_[j]->charPos].push_back(j);
    std::vector<char> gone(n, 0);

    for (size_t i = 0; i < n; ++i) {
        if (gone[i])
            continue;
        TextWord& w = *words_[i];
        for (;;) {
            const auto found = byCharPos.find(w.charPos + w.charLen);
            if (found == byCharPos.end())
                break;
            const double minSpace = w.font ? w.font->minSpaceWidth : 0.15;
            const double xLimit = w.xMax + w.fontSize * minSpace;
            const std::vector<size_t>& pieces = found->second;
            size_t match = n;
            for (auto it = std::upper_bound(pieces.begin(), pieces.end(), i); it != pieces.end();
                 ++it) {
                if (gone[*it])
                    continue;
                const TextWord& o = *words_[*it];
                if (o.xMin >= xLimit)
                    break; // and so do all later words
                if (o.font == w.font && std::fabs(o.fontSize - w.fontSize) < kFragmentSizeDelta &&
                    std::fabs(o.yBase - w.yBase) < kFragmentBaseDelta) {
                    match = *it;
                    break;
                }
            }
            if (match == n)
                break;
            w.merge(*words_[match]);
            gone[match] = 1;
        }
    }
    size_t kept = 0;
    for (size_t j = 0; j < n; ++j)
        if (!gone[j])
            words_[kept++] = std::move(words_[j]);
    words_.resize(kept);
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

namespace {

// The lines that can take a word as a superscript or subscript. Either way the word and the
// line's last word overlap across (a superscript's bottom lies below the last word's top and its
// bottom or base line above the last word's; a subscript the other way round), so with
//   top = min(last yMin, last yBase), bottom = max(last yMax, last yBase, line yMax)
// for the line and the smallest and largest of yMin, yMax, yBase for the word, the two spans
// overlap. The lines are held by top, in classes of their height (below 2^k), so that a query
// only looks at tops that can reach the word; lines whose span is not finite are always tried.
class ScriptIndex
{
public:
    void put(size_t k, const TextLine& line)
    {
        if (where_.size() <= k)
            where_.resize(k + 1);
        const TextWord& last = *line.words.back();
        const double top = std::min(last.yMin, last.yBase);
        const double bottom = std::max({last.yMax, last.yBase, line.yMax});
        Where& w = where_[k];
        if (!std::isfinite(top) || !std::isfinite(bottom) || std::isnan(last.yMin) ||
            std::isnan(last.yMax) || std::isnan(line.yMax)) {
            w.loose = true;
            loose_.push_back(k);
            return;
        }
        const double h = bottom - top;
        w.cls = h > 0 ? std::ilogb(h) : kFlat;
        auto& byTop = classes_[w.cls];
        w.it = byTop.emplace(top, Item{k, bottom});
        w.indexed = true;
    }

    void remove(size_t k)
    {
        Where& w = where_[k];
        if (w.indexed)
            classes_[w.cls].erase(w.it);
        if (w.loose)
            loose_.erase(std::find(loose_.begin(), loose_.end(), k));
        w = Where();
    }

    // Lines whose span overlaps [top, bottom] (finite), and the loose lines.
    void find(double top, double bottom, std::vector<size_t>* out) const
    {
        for (const auto& [cls, byTop] : classes_) {
            const double reach = cls == kFlat ? 0 : std::ldexp(1.0, cls + 2); // twice the height
            for (auto it = byTop.lower_bound(top - reach); it != byTop.end() && it->first < bottom;
                 ++it)
                if (it->second.bottom > top)
                    out->push_back(it->second.line);
        }
        out->insert(out->end(), loose_.begin(), loose_.end());
    }

private:
    static constexpr int kFlat = -100000; // spans of no height
    struct Item
    {
        size_t line;
        double bottom;
    };
    using ByTop = std::multimap<double, Item>;
    struct Where
    {
        bool indexed = false, loose = false;
        int cls = 0;
        ByTop::iterator it;
    };
    std::map<int, ByTop> classes_;
    std::vector<size_t> loose_;
    std::vector<Where> where_;
};

} // namespace

// 3. Words in x order join the best fitting line, or start one.
//
// A line can take a word in two ways only, each found through an index instead of trying every
// line (fs0: the line's size, fs1: the word's):
//   same line   |line yBase - word yBase| < 0.12 fs0 and fs0 < 1.4 fs1: the line's base line
//               lies within 0.168 fs1 of the word's (index by yBase, which never changes);
//   script      the word and the line's last word overlap across (ScriptIndex).
// A word with a size of 0 or less fits no line; a word whose own keys are not finite tries
// every line. Among the candidates the best fit wins, the earlier line on a tie, as in the scan
// of all lines.
//
// Words come in x order, so a line whose last word ends further left of the current word than
// the line's largest gap (0.95 fs0 × maxSpaceWidth) can take no later word either: it leaves
// both indexes (a page of many short lines side by side would otherwise offer a whole row to
// every word).
void TextPage::buildLines()
{
    constexpr double kBaseReach = kSameBaseline * kLineSizeRatio * 1.01; // × fs1
    using BaseIndex = std::multimap<double, size_t>;
    BaseIndex byBase;
    std::vector<BaseIndex::iterator> baseEntry; // per line, or end()
    ScriptIndex scripts;
    std::vector<size_t> candidates;

    // Lines by the x beyond which they are out of reach; an entry is valid while its line has
    // taken no further word (version).
    struct Reach
    {
        double x;
        size_t line;
        unsigned version;
        bool operator>(const Reach& o) const { return x > o.x; }
    };
    std::priority_queue<Reach, std::vector<Reach>, std::greater<Reach>> reach;
    std::vector<unsigned> version;
    std::vector<Reach> retry;
    auto gapLimit = [&](const TextLine& line) {
        const TextWord& last = *line.words.back();
        const double maxSpace = last.font ? last.font->maxSpaceWidth : 1.5;
        return kLineMaxGap * line.fontSize * maxSpace;
    };
    auto schedule = [&](size_t k) {
        const TextLine& line = *lineList_[k];
        const double x = line.words.back()->xMax + gapLimit(line);
        if (std::isfinite(x))
            reach.push({x, k, version[k]});
    };
    auto retire = [&](double xMin) {
        retry.clear();
        while (!reach.empty() && reach.top().x < xMin) {
            const Reach r = reach.top();
            reach.pop();
            if (r.version != version[r.line])
                continue; // the line has grown since
            const TextLine& line = *lineList_[r.line];
            // The fit's own test, word xMin - last xMax > the limit, decides.
            if (!(xMin - line.words.back()->xMax > gapLimit(line))) {
                retry.push_back(r);
                continue;
            }
            if (baseEntry[r.line] != byBase.end()) {
                byBase.erase(baseEntry[r.line]);
                baseEntry[r.line] = byBase.end();
            }
            scripts.remove(r.line);
        }
        for (const Reach& r : retry)
            reach.push(r);
    };

    for (const auto& wp : words_) {
        TextWord* word = wp.get();
        const double fs1 = word->fontSize;
        retire(word->xMin);
        const double wTop = std::min({word->yMin, word->yMax, word->yBase});
        const double wBottom = std::max({word->yMin, word->yMax, word->yBase});
        candidates.clear();
        if (fs1 > 0 && std::isfinite(fs1) && std::isfinite(wTop) && std::isfinite(wBottom) &&
            !std::isnan(word->yMin) && !std::isnan(word->yMax) && !std::isnan(word->yBase)) {
            const double rb = kBaseReach * fs1;
            for (auto it = byBase.lower_bound(word->yBase - rb);
                 it != byBase.end() && it->first <= word->yBase + rb; ++it)
                candidates.push_back(it->second);
            scripts.find(wTop, wBottom, &candidates);
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        } else if (!(fs1 <= 0)) {
            candidates.resize(lineList_.size());
            std::iota(candidates.begin(), candidates.end(), size_t{0});
        }

        TextLine* best = nullptr;
        size_t bestIndex = 0;
        double bestFit = 0, bestSpace = 0;
        for (size_t k : candidates) {
            double space = 0;
            const double fit = lineFit(*lineList_[k], *word, &space);
            if (fit >= 0 && (best == nullptr || fit < bestFit)) {
                best = lineList_[k];
                bestIndex = k;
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
            const size_t k = lineList_.size() - 1;
            baseEntry.push_back(std::isfinite(line->yBase) ? byBase.emplace(line->yBase, k)
                                                           : byBase.end());
            scripts.put(k, *line);
            version.push_back(0);
            schedule(k);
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
        scripts.remove(bestIndex);
        scripts.put(bestIndex, *best);
        ++version[bestIndex];
        schedule(bestIndex);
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
//
// The earlier lines are found through two trees instead of a scan of all of them:
//   right of P (P.xMax <= x):  over the lines by xMax, the largest end (col[0] + convertedLen)
//     in each range of xMax that gives the same gap of d blanks (d falls as xMax grows);
//   under P (P.xMin < x < P.xMax): over the lines by xMin, those left of x whose xMax lies
//     beyond x; a line's column under x is at most its end, so parts of the tree whose ends
//     cannot beat the best found are skipped.
void TextPage::assignColumns()
{
    using layout_common::MaxTree;
    const size_t n = lineList_.size();
    std::vector<size_t> byRight, byLeft;
    std::vector<double> rightKeys, leftKeys;
    sortedBy(
        n, [&](size_t i) { return lineList_[i]->xMax; }, &byRight, &rightKeys);
    sortedBy(
        n, [&](size_t i) { return lineList_[i]->xMin; }, &byLeft, &leftKeys);
    std::vector<size_t> rightPos(n, n), leftPos(n, n);
    for (size_t p = 0; p < byRight.size(); ++p)
        rightPos[byRight[p]] = p;
    for (size_t p = 0; p < byLeft.size(); ++p)
        leftPos[byLeft[p]] = p;
    MaxTree endByRight(byRight.size()); // ends of the placed lines, by xMax
    MaxTree reachByLeft(byLeft.size()); // xMax of the placed lines, by xMin
    MaxTree endByLeft(byLeft.size());   // ends of the placed lines, by xMin

    for (size_t k = 0; k < n; ++k) {
        TextLine& l = *lineList_[k];
        const double x = l.xMin;
        int best = 0;
        if (!std::isnan(x)) {
            const double unit = (l.font ? l.font->maxSpaceWidth : 1.5) * l.fontSize;
            auto gap = [&](double xMax) { // blanks for a line ending at xMax <= x
                if (unit > 0) {
                    const double r = (x - xMax) / unit;
                    return r < kMaxColumnGap ? static_cast<int>(r) : kMaxColumnGap;
                }
                return x == xMax ? 0 : kMaxColumnGap;
            };
            // Lines ending at or left of x: positions [0, e) by xMax. The gap falls from 4 to
            // 0 along them; [from(d + 1), from(d)) are those of gap d.
            const size_t e = static_cast<size_t>(
                std::upper_bound(rightKeys.begin(), rightKeys.end(), x) - rightKeys.begin());
            auto from = [&](int d) { // first position whose gap is below d
                return static_cast<size_t>(
                    std::partition_point(rightKeys.begin(), rightKeys.begin() + e,
                                         [&](double xMax) { return gap(xMax) >= d; }) -
                    rightKeys.begin());
            };
            size_t hi = e;
            for (int d = 0; d <= kMaxColumnGap; ++d) {
                const size_t lo = d == kMaxColumnGap ? 0 : from(d + 1);
                const double end = endByRight.max(lo, hi);
                if (end != MaxTree::kNone)
                    best = std::max(best, static_cast<int>(end) + d);
                hi = lo;
            }
            // Lines that x falls inside: positions [0, f) by xMin with xMax > x.
            const size_t f = static_cast<size_t>(
                std::lower_bound(leftKeys.begin(), leftKeys.end(), x) - leftKeys.begin());
            underColumn(reachByLeft, endByLeft, byLeft, f, x, &best);
        }
        if (best > 0)
            for (int& c : l.col)
                c += best;
        if (l.col.empty())
            continue; // a line without characters gives no column
        const double end = static_cast<double>(l.col[0]) + l.convertedLen;
        if (rightPos[k] < n)
            endByRight.set(rightPos[k], end);
        if (leftPos[k] < n) {
            reachByLeft.set(leftPos[k], l.xMax);
            endByLeft.set(leftPos[k], end);
        }
    }
}

// The largest column under x among the placed lines at positions [0, f) by xMin whose xMax lies
// beyond x: the first character whose right edge passes x, else the last character.
void TextPage::underColumn(const layout_common::MaxTree& reach,
                           const layout_common::MaxTree& ends,
                           const std::vector<size_t>& byLeft,
                           size_t f,
                           double x,
                           int* best) const
{
    // Depth-first, the subtree with the larger end first; a subtree is left when no line in it
    // reaches beyond x or none ends beyond the best column found.
    struct Frame
    {
        size_t node, lo, hi;
    };
    std::vector<Frame> stack{{1, 0, reach.size()}};
    while (!stack.empty()) {
        const Frame fr = stack.back();
        stack.pop_back();
        if (fr.lo >= f || !(reach.node(fr.node) > x) || !(ends.node(fr.node) > *best))
            continue;
        if (fr.hi - fr.lo == 1) {
            const TextLine& p = *lineList_[byLeft[fr.lo]];
            size_t i = 0;
            while (i + 1 < p.xRight.size() && p.xRight[i] <= x)
                ++i;
            *best = std::max(*best, p.col[i]);
            continue;
        }
        const size_t mid = (fr.lo + fr.hi) / 2;
        const Frame left{2 * fr.node, fr.lo, mid}, right{2 * fr.node + 1, mid, fr.hi};
        if (ends.node(left.node) >= ends.node(right.node)) {
            stack.push_back(right);
            stack.push_back(left);
        } else {
            stack.push_back(left);
            stack.push_back(right);
        }
    }
}

// 7. Lines in y-x order.
void TextPage::sortLines()
{
    lineList_ =
        orderYX(lineList_, [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
}

// Free space beside each record among the records that overlap it across (lines: vertically,
// blocks: horizontally). The overlapping records are found through a tree over the records by
// their near edge: those starting before the record ends whose far edge passes its start.
template <class T, class Near, class Far, class Visit>
void forEachOverlapping(const std::vector<T*>& items, Near nearEdge, Far farEdge, Visit visit)
{
    const size_t n = items.size();
    std::vector<size_t> order;
    std::vector<double> keys;
    sortedBy(
        n, [&](size_t i) { return nearEdge(*items[i]); }, &order, &keys);
    layout_common::MaxTree far(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        far.set(p, farEdge(*items[order[p]]));
    for (size_t k = 0; k < n; ++k) {
        const T& item = *items[k];
        // o overlaps item: near(o) < far(item) and far(o) > near(item).
        const size_t e = static_cast<size_t>(
            std::lower_bound(keys.begin(), keys.end(), farEdge(item)) - keys.begin());
        if (std::isnan(farEdge(item)))
            continue;
        far.forEachAbove(0, e, nearEdge(item), [&](size_t p) {
            if (order[p] != k)
                visit(items[k], *items[order[p]]);
        });
    }
}

// 8. Free space left and right of each line among the lines beside it.
void TextPage::findLineSpace()
{
    for (TextLine* l : lineList_) {
        l->xSpaceL = 0;
        l->xSpaceR = pageWidth_;
    }
    forEachOverlapping(
        lineList_, [](const TextLine& l) { return l.yMin; },
        [](const TextLine& l) { return l.yMax; },
        [](TextLine* l, const TextLine& o) {
            if (o.xMax < l->xMin && o.xMax > l->xSpaceL)
                l->xSpaceL = o.xMax;
            if (o.xMin > l->xMax && o.xMin < l->xSpaceR)
                l->xSpaceR = o.xMin;
        });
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
// The lines a block has taken are skipped through a chain of the next line not taken.
void TextPage::buildBlocks()
{
    const std::vector<TextLine*>& remaining = lineList_;
    const size_t n = remaining.size();
    std::vector<size_t> nextFree(n + 1); // nextFree[i]: a position >= i, the first free one
    std::iota(nextFree.begin(), nextFree.end(), size_t{0});
    auto freeFrom = [&](size_t i) {
        size_t r = i;
        while (nextFree[r] != r)
            r = nextFree[r];
        while (nextFree[i] != r) { // shorten the chain
            const size_t up = nextFree[i];
            nextFree[i] = r;
            i = up;
        }
        return r;
    };
    auto take = [&](size_t i) { nextFree[i] = i + 1; };

    std::vector<TextBlock*> made;
    for (size_t head = freeFrom(0); head < n; head = freeFrom(head)) {
        TextLine* first = remaining[head];
        take(head);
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
            size_t found = n;
            for (size_t i = freeFrom(head); i < n; i = freeFrom(i + 1)) {
                if (remaining[i]->yMin >= yLimit)
                    break;
                if (remaining[i]->xMax > b.xMin && remaining[i]->xMin < b.xMax) {
                    found = i;
                    break;
                }
            }
            if (found == n || !blockFit(b, *remaining[found]))
                break;
            TextLine* line = remaining[found];
            take(found);
            b.lines.push_back(line);
            b.xMin = std::min(b.xMin, line->xMin);
            b.xMax = std::max(b.xMax, line->xMax);
            b.yMax = std::max(b.yMax, line->yMax);
            b.xSpaceL = std::max(b.xSpaceL, line->xSpaceL);
            b.xSpaceR = std::min(b.xSpaceR, line->xSpaceR);
            b.maxFontSize = std::max(b.maxFontSize, line->fontSize);
        }
        made.push_back(&b);
    }
    blocks_ = orderYX(made, [](const TextBlock& blk) {
        return kBlockOrderOverlap * blk.lines.front()->fontSize;
    });
}

// 11. Free space above and below each block among the blocks over and under it.
void TextPage::findBlockSpace()
{
    for (TextBlock* b : blocks_) {
        b->ySpaceT = 0;
        b->ySpaceB = pageHeight_;
    }
    forEachOverlapping(
        blocks_, [](const TextBlock& b) { return b.xMin; },
        [](const TextBlock& b) { return b.xMax; },
        [](TextBlock* b, const TextBlock& o) {
            if (o.yMax < b->yMin && o.yMax > b->ySpaceT)
                b->ySpaceT = o.yMax;
            if (o.yMin > b->yMax && o.yMin < b->ySpaceB)
                b->ySpaceB = o.yMin;
        });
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
    std::vector<TextLine*> flowOrder;
    for (const auto& flow : flows_)
        flowOrder.insert(flowOrder.end(), flow->lines.begin(), flow->lines.end());
    lines_ = orderYX(flowOrder, [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
}

} // namespace text_layout
