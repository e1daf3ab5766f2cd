// The indexed layout passes of the Text fork give exactly the page of the plain scans they
// replace. The plain scans are written out here (the PlainPage reference, the passes as they were
// before the indexes) and both run on random pages: words in random drawing order with
// duplicates, fragments, scripts, odd sizes, flat, inverted and not-a-number boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/tests/text_page_helpers.h"

namespace text_layout {
namespace {

// The reference: the same records, the plain passes.
class PlainPage
{
public:
    PlainPage(TextEncoding enc, double w, double h) : encoding_(enc), pageWidth_(w), pageHeight_(h)
    {
    }

    // Inserted in x order at the first word it comes before (equal ones keep their order).
    void addWord(std::unique_ptr<TextWord> word)
    {
        const auto before = [](const std::unique_ptr<TextWord>& a,
                               const std::unique_ptr<TextWord>& b) {
            return a->xMin < b->xMin || (a->xMin == b->xMin && a->yMin < b->yMin);
        };
        auto at = std::find_if(words_.begin(), words_.end(),
                               [&](const std::unique_ptr<TextWord>& o) { return before(word, o); });
        words_.insert(at, std::move(word));
    }

    void coalesce()
    {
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

    std::vector<std::unique_ptr<TextWord>> words_;
    std::vector<std::unique_ptr<TextLine>> lineStore_;
    std::vector<TextLine*> lineList_;
    std::vector<std::unique_ptr<TextBlock>> blockStore_;
    std::vector<TextBlock*> blocks_;
    std::vector<std::unique_ptr<TextFlow>> flows_;
    std::vector<TextLine*> lines_;

private:
    double lineFit(const TextLine& line, const TextWord& word, double* space) const;
    bool blockFit(const TextBlock& block, const TextLine& line) const;
    bool flowFit(const TextFlow& flow, const TextBlock& block) const;
    void removeDuplicates();
    void mergeFragments();
    void buildLines();
    void buildLineText(TextLine& line) const;
    void assignColumns();
    void sortLines();
    void findLineSpace();
    void buildBlocks();
    void findBlockSpace();
    void buildFlows();
    void buildPageOrder();

    TextEncoding encoding_;
    double pageWidth_, pageHeight_;
};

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

// 1. Text drawn twice at almost the same place (fake bold, shadows) is kept once.
void PlainPage::removeDuplicates()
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
void PlainPage::mergeFragments()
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
double PlainPage::lineFit(const TextLine& line, const TextWord& word, double* space) const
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
void PlainPage::buildLines()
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
void PlainPage::buildLineText(TextLine& line) const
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
void PlainPage::assignColumns()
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
void PlainPage::sortLines()
{
    std::vector<TextLine*> sorted;
    sorted.reserve(lineList_.size());
    for (TextLine* line : lineList_)
        insertYX(sorted, line, [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
    lineList_.swap(sorted);
}

// 8. Free space left and right of each line among the lines beside it.
void PlainPage::findLineSpace()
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

bool PlainPage::blockFit(const TextBlock& block, const TextLine& line) const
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
void PlainPage::buildBlocks()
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
void PlainPage::findBlockSpace()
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

bool PlainPage::flowFit(const TextFlow& flow, const TextBlock& block) const
{
    if (block.yMin < flow.ySpaceT || block.yMax > flow.ySpaceB)
        return false;
    if (flow.yMin < block.ySpaceT || flow.yMax > block.ySpaceB)
        return false;
    const double m = flow.blocks.front()->maxFontSize;
    return flow.yMin - m < block.yMin && block.yMin < flow.yMin + m && block.yMax < flow.yMax + m;
}

// 12. Blocks side by side that share their free space above and below form a flow.
void PlainPage::buildFlows()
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
void PlainPage::buildPageOrder()
{
    lines_.clear();
    for (const auto& flow : flows_)
        for (TextLine* line : flow->lines)
            insertYX(lines_, line,
                     [](const TextLine& l) { return kLineOrderOverlap * l.fontSize; });
}

// ---------------------------------------------------------------------------------------------

// What a laid-out page is: every line in page order with its text, columns, box and free
// space, and every flow as its blocks of lines with their free space.
std::string describe(const std::vector<const TextLine*>& lines,
                     const std::vector<const TextFlow*>& flows)
{
    std::string out;
    auto num = [&](double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g ", v);
        out += buf;
    };
    for (const TextLine* l : lines) {
        for (char16_t c : l->text)
            out += std::to_string(static_cast<int>(c)) + ",";
        out += " cols";
        for (int c : l->col)
            out += " " + std::to_string(c);
        out += " | ";
        for (double v : {l->xMin, l->xMax, l->yMin, l->yMax, l->xSpaceL, l->xSpaceR})
            num(v);
        out += std::to_string(l->convertedLen) + "\n";
    }
    for (const TextFlow* f : flows) {
        out += "flow ";
        for (double v : {f->yMin, f->yMax, f->ySpaceT, f->ySpaceB})
            num(v);
        for (const TextBlock* b : f->blocks) {
            out += "\n  block ";
            for (double v : {b->xMin, b->xMax, b->yMin, b->yMax, b->ySpaceT, b->ySpaceB})
                num(v);
            for (const TextLine* l : b->lines)
                num(l->xMin);
        }
        out += "\n";
    }
    return out;
}

struct RandomWord
{
    double x, base, fs, advance;
    int charPos, charLen;
    int font;
    std::u16string text;
    int box; // 0 ordinary, 1 flat, 2 inverted, 3 top not a number
};

// A page of words on rows and columns (so lines, blocks and flows form), with the special cases
// mixed in.
std::vector<RandomWord> randomPage(unsigned seed, int n)
{
    std::mt19937 rng(seed);
    auto real = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const std::u16string texts[] = {u"ab", u"cde", u"f", u"gh", u"ijkl", u"2", u"\U0001D400x"};
    std::vector<RandomWord> out;
    int charPos = 0;
    for (int i = 0; i < n; ++i) {
        RandomWord w;
        w.fs = pick(0, 8) == 0 ? real(3, 30) : 10;
        if (pick(0, 40) == 0)
            w.fs = pick(0, 1) ? 0 : -5;
        // Every third page has its words at a few x only: long windows of words at one x.
        w.x = seed % 3 == 0 ? pick(0, 3) * 150 : pick(0, 24) * 24 + real(-2, 2);
        w.base = 30 + pick(0, 50) * 14 + (pick(0, 3) == 0 ? real(-4, 4) : 0);
        w.advance = 0.5;
        w.font = pick(0, 1);
        w.text = texts[pick(0, 6)];
        w.charPos = charPos;
        w.charLen = static_cast<int>(w.text.size()) + pick(0, 1);
        charPos += w.charLen;
        w.box = pick(0, 30) < 3 ? pick(1, 3) : 0;
        out.push_back(w);
        switch (pick(0, 9)) {
        case 0: { // drawn again a little off (fake bold)
            RandomWord d = w;
            d.x += real(-0.4, 0.4);
            d.base += real(-1, 1);
            d.charPos = charPos;
            charPos += d.charLen;
            out.push_back(d);
            break;
        }
        case 1: { // the rest of the word, drawn as another string right after it
            RandomWord f = w;
            f.x = w.x + w.fs * w.advance * static_cast<double>(w.text.size()) + real(0, 2);
            f.charPos = w.charPos + w.charLen;
            f.text = u"zz";
            f.charLen = 2;
            charPos = f.charPos + f.charLen;
            out.push_back(f);
            break;
        }
        case 2: { // a superscript or subscript just after it
            RandomWord s = w;
            s.x = w.x + w.fs * w.advance * static_cast<double>(w.text.size()) + real(-0.5, 0.5);
            s.fs = w.fs * 0.6;
            s.base = w.base + (pick(0, 1) ? -0.35 : 0.2) * w.fs;
            s.text = u"2";
            s.charPos = charPos;
            s.charLen = 1;
            charPos += 1;
            out.push_back(s);
            break;
        }
        default:
            break;
        }
    }
    std::shuffle(out.begin(), out.end(), rng); // drawing order is not x order
    return out;
}

struct Fonts
{
    TextState state;
    TextFontInfo narrow{state}, wide{state};
    Fonts()
    {
        narrow.minSpaceWidth = 0.15;
        narrow.maxSpaceWidth = 1.5;
        wide.minSpaceWidth = 0.3;
        wide.maxSpaceWidth = 3.0;
    }
};

std::unique_ptr<TextWord> makeWord(const RandomWord& r, const Fonts& fonts)
{
    auto w = std::make_unique<TextWord>(fonts.state, 0, 0, r.charPos,
                                        r.font ? &fonts.wide : &fonts.narrow, r.fs);
    w->yBase = r.base;
    w->yMin = r.base - 0.95 * r.fs;
    w->yMax = r.base + 0.35 * r.fs;
    switch (r.box) {
    case 1:
        w->yMin = w->yMax;
        break;
    case 2:
        std::swap(w->yMin, w->yMax);
        break;
    case 3:
        w->yMin = std::nan("");
        break;
    default:
        break;
    }
    double x = r.x;
    for (char16_t c : r.text) {
        w->addChar(x, r.base, r.advance * r.fs, 0, c);
        x += r.advance * r.fs;
    }
    w->charLen = r.charLen;
    return w;
}

TEST(TextLayoutIndexes, SamePageAsThePlainScans)
{
    const TextEncoding encodings[] = {{text_test::latin1Map(), TextEOL::dos_crlf},
                                      {text_test::utf8Map(), TextEOL::unix_lf}};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::vector<RandomWord> page = randomPage(seed, seed % 4 == 0 ? 900 : 300);
        const TextEncoding enc = encodings[seed % 2];
        Fonts fonts;

        PlainPage plain(enc, 612, 792);
        TextPage indexed(enc);
        indexed.setPageSize(612, 792);
        for (const RandomWord& r : page) {
            plain.addWord(makeWord(r, fonts));
            indexed.addWord(makeWord(r, fonts));
        }
        plain.coalesce();
        indexed.coalesce();

        std::vector<const TextLine*> plainLines(plain.lines_.begin(), plain.lines_.end());
        std::vector<const TextFlow*> plainFlows;
        for (const auto& f : plain.flows_)
            plainFlows.push_back(f.get());
        std::vector<const TextLine*> lines(indexed.pageLines().begin(), indexed.pageLines().end());
        const std::string want = describe(plainLines, plainFlows);
        ASSERT_GT(plainLines.size(), 10u);
        ASSERT_EQ(describe(lines, indexed.flowList()), want) << "seed " << seed;

        std::string a, b;
        indexed.dump(&a, text_test::appendTo, true);
        EXPECT_FALSE(a.empty());
    }
}

} // namespace
} // namespace text_layout
