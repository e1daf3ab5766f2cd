// Line building: duplicate and continuation clean-up of the word list, grouping words into
// lines, the lines' text, their y-x order and the free space on either side of each line.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "layout/MaxTree.h"
#include "layout/SliceIndex.h"
#include "word/OrderedInsert.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

// Duplicates (text drawn twice for a bold or shadow effect).
constexpr double kDupScanX = 0.1;  // × size: words starting closer than this are compared
constexpr double kDupMaxDY = 0.2;  // × size: top and bottom must agree closer than this
constexpr double kDupMaxDXR = 0.1; // × size: right edges must agree closer than this

// Continuations (one word drawn as two strings).
constexpr double kMergeMaxDSize = 0.05; // points
constexpr double kMergeMaxDBase = 0.05; // points

// Line fit.
constexpr double kFitOverlap = 0.5; // × line size: a word may start this far left of the line end
constexpr double kFitBase = 0.12;   // × line size: largest base line difference
constexpr double kFitSizeRatio = 1.4; // sizes at this ratio or more never share a line

constexpr double kDefaultMinSpace = 0.15; // × size, a word without a font record
constexpr double kDefaultMaxSpace = 1.5;

double minSpaceOf(const TextFontInfo* f)
{
    return f ? f->minSpaceWidth : kDefaultMinSpace;
}
double maxSpaceOf(const TextFontInfo* f)
{
    return f ? f->maxSpaceWidth : kDefaultMaxSpace;
}

bool sameText(const TextWord& a, const TextWord& b)
{
    if (a.len != b.len)
        return false;
    for (int i = 0; i < a.len; ++i)
        if (a.text[i] != b.text[i])
            return false;
    return true;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// One-character words that never follow a one-character non-digit line: ! " # ... / : ; < = >
bool isJoinPunct(char16_t c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 62);
}

} // namespace

namespace {

// The list's words by position, and a tree of their xMin by which a scan along the list from a
// word "while xMin < limit" is cut: the first position whose xMin is not below the limit (a
// removed word never cuts; one whose xMin is not a number always does).
struct WordScan
{
    std::vector<TextWord*> at;
    layout_common::MaxTree xMins;

    explicit WordScan(TextWord* list) : at(listed(list)), xMins(at.size())
    {
        for (size_t j = 0; j < at.size(); ++j)
            xMins.set(j, std::isnan(at[j]->xMin) ? std::numeric_limits<double>::infinity()
                                                 : at[j]->xMin);
    }
    static std::vector<TextWord*> listed(TextWord* list)
    {
        std::vector<TextWord*> v;
        for (TextWord* w = list; w; w = w->next)
            v.push_back(w);
        return v;
    }
    size_t end(size_t from, double limit) const
    {
        if (!(limit > -std::numeric_limits<double>::infinity()))
            return from; // nothing lies below it (or the limit is not a number)
        return std::min(at.size(), xMins.firstAtLeast(from, limit));
    }
    void remove(size_t j)
    {
        xMins.set(j, layout_common::MaxTree::kNone);
        at[j]->next = nullptr;
        at[j] = nullptr;
    }
    TextWord* relink() const
    {
        TextWord* head = nullptr;
        TextWord* tail = nullptr;
        for (TextWord* w : at) {
            if (!w)
                continue;
            w->next = nullptr;
            (tail ? tail->next : head) = w;
            tail = w;
        }
        return head;
    }
};

} // namespace

// Each word removes every later word of its window (the scan from it while xMin stays below its
// xMin + 0.1 size) that duplicates it: removing one changes the window of no other, so this is
// the repeated search for the first duplicate. In the window only words with a top near its own
// can match; they are found by slices sorted by yMin (layout/SliceIndex.h), since a window may
// hold thousands of words at one x.
TextWord* TextPage::removeDuplicates(TextWord* list)
{
    wordIndexStale_ = true;
    WordScan scan(list);
    const size_t n = scan.at.size();
    const layout_common::SliceIndex byTop(n, [&](size_t j) { return scan.at[j]->yMin; });
    for (size_t i = 0; i < n; ++i) {
        const TextWord* w0 = scan.at[i];
        if (!w0)
            continue;
        const double sz = w0->fontSize;
        const size_t end = scan.end(i + 1, w0->xMin + kDupScanX * sz);
        const double dy = kDupMaxDY * sz;
        auto check = [&](size_t j) {
            const TextWord* w = scan.at[j];
            if (w && sameText(*w, *w0) && std::fabs(w->yMin - w0->yMin) < dy &&
                std::fabs(w->yMax - w0->yMax) < dy &&
                std::fabs(w->xMax - w0->xMax) < kDupMaxDXR * sz) {
                scan.remove(j);
                ++removedWords;
            }
        };
        if (std::isfinite(dy) && dy >= 0 && std::isfinite(w0->yMin)) {
            byTop.forEachNear(i + 1, end, w0->yMin - 2 * dy, w0->yMin + 2 * dy, check);
        } else {
            for (size_t j = i + 1; j < end; ++j)
                check(j);
        }
    }
    return scan.relink();
}

// A word continues another when it starts at the drawn character after the other's last: the
// continuations are found through an index by charPos; of those within the scan's window the
// first in list order is merged, and the search repeats for the grown word.
TextWord* TextPage::mergeWords(TextWord* list)
{
    wordIndexStale_ = true;
    WordScan scan(list);
    const size_t n = scan.at.size();
    std::unordered_map<int, std::vector<size_t>> byCharPos;
    for (size_t j = 0; j < n; ++j)
        byCharPos[scan.at[j]->charPos].push_back(j);
    for (size_t i = 0; i < n; ++i) {
        TextWord* w0 = scan.at[i];
        if (!w0 || w0->vertical != 0)
            continue;
        const double sz = w0->fontSize;
        for (;;) {
            const auto found = byCharPos.find(w0->charPos + w0->charLen);
            if (found == byCharPos.end())
                break;
            // The minimum, not the maximum, space width: a run continues only across no space.
            const size_t end = scan.end(i + 1, w0->xMax + sz * minSpaceOf(w0->font));
            size_t match = n;
            const std::vector<size_t>& next = found->second;
            for (auto it = std::upper_bound(next.begin(), next.end(), i);
                 it != next.end() && *it < end; ++it) {
                const TextWord* w = scan.at[*it];
                if (w && w->font == w0->font && std::fabs(w->fontSize - sz) < kMergeMaxDSize &&
                    std::fabs(w->y_base - w0->y_base) < kMergeMaxDBase) {
                    match = *it;
                    break;
                }
            }
            if (match == n)
                break;
            w0->merge(*scan.at[match]);
            scan.remove(match);
            ++removedWords;
        }
    }
    return scan.relink();
}

double TextPage::lineFit(const TextLine* line, const TextWord* word, double* gapOut) const
{
    const double fs = line->fontSize;
    const double ws = word->fontSize;
    const TextWord* last = line->lastWord;
    if (!last)
        return -1;
    const bool sameGroup = line->group != 0 && word->group != 0 && line->group == word->group;
    const double gap = word->xMin - last->xMax;
    if ((gap < -kFitOverlap * fs || gap > fs * maxSpaceOf(last->font)) && !sameGroup)
        return -1;
    if (word->vertical != 0 || line->vertical != 0)
        return -1;
    if (line->group != 0 && word->group != 0 && line->group != word->group)
        return -1;
    if (word->len == 1 && isJoinPunct(word->text[0]) && line->len == 1 && line->words &&
        line->words->len > 0 && !isDigit(line->words->text[0]))
        return -1;
    if (!(std::fabs(line->y_base - word->y_base) < kFitBase * fs && fs < kFitSizeRatio * ws &&
          ws < kFitSizeRatio * fs))
        return -1;
    if (gapOut)
        *gapOut = gap;
    return std::fabs(word->y_base - line->y_base);
}

bool TextPage::lineClosed(const TextLine*, const TextWord*) const
{
    return false;
}

double TextPage::lineFitReach(const TextWord* word) const
{
    constexpr double kIndexReach = kFitBase * kFitSizeRatio * 1.01;
    return kIndexReach * word->fontSize;
}

bool TextPage::lineFitsOverlap() const
{
    return false;
}

namespace {

// The lines that buildLines may still give a word: the horizontal lines with a base line that
// is a number, by base line and, for a fork whose fit also takes a word inside the line's box,
// by top edge. Every question returns a superset of the lines lineFit can accept; the caller
// asks lineFit itself.
class LineCandidates
{
public:
    explicit LineCandidates(bool byBox) : byBox_(byBox) {}

    // Position of a line in order of creation.
    size_t add(TextLine* line, size_t lastWord)
    {
        const size_t i = entries_.size();
        Entry& e = entries_.emplace_back();
        e.line = line;
        e.lastWord = lastWord;
        e.base = byBase_.emplace(line->y_base, i);
        addBox(i);
        return i;
    }
    TextLine* line(size_t i) const { return entries_[i].line; }
    size_t lastWord(size_t i) const { return entries_[i].lastWord; }

    // The line took the word at position `word`: its box may have grown.
    void took(size_t i, size_t word)
    {
        entries_[i].lastWord = word;
        removeBox(i);
        addBox(i);
    }
    // The line refuses every later word.
    void close(size_t i)
    {
        Entry& e = entries_[i];
        if (!e.open)
            return;
        e.open = false;
        byBase_.erase(e.base);
        removeBox(i);
    }

    // The open lines whose base line lies within `reach` of the word's or, by box, whose box
    // may overlap the word's; each once, in no particular order.
    const std::vector<size_t>& near(const TextWord& w, double reach)
    {
        ++stamp_;
        found_.clear();
        auto take = [&](size_t i) {
            Entry& e = entries_[i];
            if (e.open && e.seen != stamp_) {
                e.seen = stamp_;
                found_.push_back(i);
            }
        };
        for (auto it = byBase_.lower_bound(w.y_base - reach),
                  end = byBase_.upper_bound(w.y_base + reach);
             it != end; ++it)
            take(it->second);
        // Boxes overlap by a positive height only when the line's top is above the word's
        // bottom and its bottom below the word's top; no line is taller than tallest_. A word
        // edge that is not a number leaves the line's edge in the overlap (std::min and
        // std::max keep their first argument then): it bounds nothing.
        const double top = std::isnan(w.yMin) ? -kInf : w.yMin;
        const double bottom = std::isnan(w.yMax) ? kInf : w.yMax;
        if (byBox_ && top < bottom) {
            const double tol = kTallSlack * (std::fabs(top) + tallest_);
            for (auto it = byTop_.lower_bound(top - tallest_ - tol);
                 it != byTop_.end() && it->first < bottom; ++it)
                take(it->second);
            for (size_t i : unbounded_)
                take(i);
        }
        return found_;
    }

private:
    // Relative slack of the top-edge window: far above the rounding of the height and of the
    // window's bound (a few units of 2^-53), so that no overlapping line falls outside it.
    static constexpr double kTallSlack = 0x1p-40;
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    struct Entry
    {
        TextLine* line = nullptr;
        size_t lastWord = 0; // position of the word the line took last (or started with)
        std::multimap<double, size_t>::iterator base, top;
        bool open = true;
        bool inTop = false;     // in byTop_
        bool unbounded = false; // in unbounded_
        unsigned long seen = 0;
    };

    void addBox(size_t i)
    {
        Entry& e = entries_[i];
        const TextLine& l = *e.line;
        if (!byBox_ || !e.open || std::isnan(l.yMin) || std::isnan(l.yMax))
            return; // a box that is not a number overlaps nothing
        if (std::isfinite(l.yMin) && std::isfinite(l.yMax)) {
            e.top = byTop_.emplace(l.yMin, i);
            e.inTop = true;
            tallest_ = std::max(tallest_, l.yMax - l.yMin);
        } else {
            e.unbounded = true;
            unbounded_.push_back(i);
        }
    }
    void removeBox(size_t i)
    {
        Entry& e = entries_[i];
        if (e.inTop)
            byTop_.erase(e.top);
        e.inTop = false;
        if (e.unbounded)
            unbounded_.erase(std::find(unbounded_.begin(), unbounded_.end(), i));
        e.unbounded = false;
    }

    bool byBox_;
    std::vector<Entry> entries_;
    std::multimap<double, size_t> byBase_;
    std::multimap<double, size_t> byTop_;
    std::vector<size_t> unbounded_; // boxes reaching to an infinite edge
    double tallest_ = 0;            // the largest height a line of byTop_ ever had
    unsigned long stamp_ = 0;
    std::vector<size_t> found_;
};

} // namespace

TextLine* TextPage::buildLines(TextWord*& list)
{
    // Every word that looks for a line is tried against the open lines that may fit it: a
    // line can only take a word whose base line lies within 0.12 × the line's size, and the
    // line's size is below 1.4 × the word's, so only lines within 0.168 × the word's size
    // qualify (lineFitReach; a fork whose fit reaches farther says so there, one that also
    // takes words inside the line's box says so by lineFitsOverlap). The best is chosen by
    // (score, creation) as a scan of every line would.
    //
    // A line that a word looking for a line closes (lineClosed) refuses every later word. The
    // closing is asked when the line is next a candidate: lineClosed is monotone in the word's
    // xMin, so the line is closed when the word furthest right among those that looked since
    // it last took a word closes it (a tree of their xMin by position answers that).
    std::vector<TextWord*> at;
    for (TextWord* w = list; w; w = w->next)
        at.push_back(w);
    const size_t n = at.size();
    auto looks = [](const TextWord* w) {
        return w->vertical == 0 && w->fontSize > 0 && std::isfinite(w->y_base) &&
               std::isfinite(w->fontSize);
    };
    layout_common::MaxTree lookX(n);
    for (size_t j = 0; j < n; ++j)
        if (looks(at[j]))
            lookX.set(j, at[j]->xMin);
    auto closedNow = [&](const TextLine* line, size_t from, size_t to) {
        const double x = lookX.max(from, to);
        if (x == layout_common::MaxTree::kNone)
            return false;
        return lineClosed(line, at[lookX.firstAtLeast(from, x)]);
    };

    LineCandidates open(lineFitsOverlap());
    TextLine* head = nullptr;
    TextLine* tail = nullptr;
    for (size_t t = 0; t < n; ++t) {
        TextWord* word = at[t];
        word->next = nullptr;

        size_t best = 0;
        bool found = false;
        double bestScore = 0, bestGap = 0;
        if (looks(word)) {
            for (size_t i : open.near(*word, lineFitReach(word))) {
                TextLine* line = open.line(i);
                if (closedNow(line, open.lastWord(i) + 1, t + 1)) {
                    open.close(i);
                    continue;
                }
                double gap = 0;
                const double score = lineFit(line, word, &gap);
                if (!(score >= 0))
                    continue; // -1: refused; never a best score
                if (!found || score < bestScore || (score == bestScore && i < best)) {
                    found = true;
                    best = i;
                    bestScore = score;
                    bestGap = gap;
                }
            }
        }

        if (!found || word->vertical != 0 || open.line(best)->vertical != 0) {
            TextLine* line = newLine(word);
            if (tail)
                tail->next = line;
            else
                head = line;
            tail = line;
            if (line->vertical == 0 && std::isfinite(line->y_base))
                open.add(line, t);
        } else {
            TextLine* line = open.line(best);
            TextWord* prevLast = line->lastWord;
            prevLast->next = word;
            line->lastWord = word;
            line->xMax = std::max(line->xMax, word->xMax);
            line->yMin = std::min(line->yMin, word->yMin);
            line->yMax = std::max(line->yMax, word->yMax);
            line->fontSize = std::max(line->fontSize, word->fontSize);
            if (line->group == 0)
                line->group = word->group;
            line->len += word->len;
            if (minSpaceOf(line->font) * line->fontSize < bestGap) {
                prevLast->spaceAfter = true;
                line->len += 1;
            }
            open.took(best, t);
        }
    }
    list = nullptr;
    return head;
}

void TextPage::buildLineText(TextLine* list)
{
    for (TextLine* line = list; line; line = line->next)
        line->buildText();
}

TextLine* TextPage::sortLines(TextLine* list, double width)
{
    // Insertion in y-x order: each line goes before the first line it is before, so equal
    // lines keep their order. The comparison is not a strict weak order; it must stay an
    // insertion sort (OrderedInsert only skips lines the placed one cannot go before).
    OrderedInsert<TextLine> order;
    for (TextLine* line = list; line;) {
        TextLine* nextLine = line->next;
        order.insert(line, lineBefore, lineSlack);
        line = nextLine;
    }
    TextLine* sorted = nullptr;
    TextLine* tail = nullptr;
    order.forEach([&](TextLine* l) {
        l->next = nullptr;
        if (tail)
            tail->next = l;
        else
            sorted = l;
        tail = l;
    });
    setFreeSpace(sorted, width);
    return sorted;
}

void TextPage::setFreeSpace(TextLine* sorted, double width)
{
    // Free space on either side: the nearest text left and right at the line's height.
    TextLine* start = sorted;
    for (TextLine* r = sorted; r; r = r->next) {
        r->xSpaceL = 0;
        r->xSpaceR = width;
        while (start && start->yMax < r->yMin)
            start = start->next; // forward only
        for (TextLine* p = start; p && p->yMin < r->yMax; p = p->next) {
            if (!(p->yMax > r->yMin))
                continue;
            if (p->xMax < r->xMin)
                r->xSpaceL = std::max(r->xSpaceL, p->xMax);
            else if (p->xMin > r->xMax && p->xMin < r->xSpaceR)
                r->xSpaceR = p->xMin;
        }
    }
}

} // namespace word_layout
