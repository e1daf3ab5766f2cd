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

TextLine* TextPage::buildLines(TextWord*& list)
{
    // Lines in order of creation, and an index of the horizontal ones by base line: a line
    // can only take a word whose base line lies within 0.12 × the line's size, and the line's
    // size is below 1.4 × the word's, so only lines within 0.168 × the word's size qualify
    // (lineFitReach; a fork whose fit reaches farther says so there). The index returns
    // exactly the lines that a scan of all lines would find fitting; the best is chosen by
    // (score, creation) as the scan would.
    std::vector<TextLine*> created;
    std::multimap<double, size_t> byBase;
    TextLine* head = nullptr;
    TextLine* tail = nullptr;

    TextWord* word = list;
    while (word) {
        TextWord* nextWord = word->next;
        word->next = nullptr;

        TextLine* best = nullptr;
        size_t bestIndex = 0;
        double bestScore = 0, bestGap = 0;
        const double ws = word->fontSize;
        if (word->vertical == 0 && ws > 0 && std::isfinite(word->y_base) && std::isfinite(ws)) {
            const double reach = lineFitReach(word);
            auto it = byBase.lower_bound(word->y_base - reach);
            auto end = byBase.upper_bound(word->y_base + reach);
            while (it != end) {
                TextLine* line = created[it->second];
                if (lineClosed(line, word)) {
                    it = byBase.erase(it); // refuses this word and every later one
                    continue;
                }
                const auto at = it++;
                double gap = 0;
                double score = lineFit(line, word, &gap);
                if (score < 0)
                    continue; // -1: refused; never a best score
                if (!best || score < bestScore || (score == bestScore && at->second < bestIndex)) {
                    best = line;
                    bestIndex = at->second;
                    bestScore = score;
                    bestGap = gap;
                }
            }
        }

        if (!best || word->vertical != 0 || best->vertical != 0) {
            TextLine* line = newLine(word);
            if (tail)
                tail->next = line;
            else
                head = line;
            tail = line;
            created.push_back(line);
            if (line->vertical == 0 && std::isfinite(line->y_base))
                byBase.emplace(line->y_base, created.size() - 1);
        } else {
            TextWord* prevLast = best->lastWord;
            prevLast->next = word;
            best->lastWord = word;
            best->xMax = std::max(best->xMax, word->xMax);
            best->yMin = std::min(best->yMin, word->yMin);
            best->yMax = std::max(best->yMax, word->yMax);
            best->fontSize = std::max(best->fontSize, word->fontSize);
            if (best->group == 0)
                best->group = word->group;
            best->len += word->len;
            if (minSpaceOf(best->font) * best->fontSize < bestGap) {
                prevLast->spaceAfter = true;
                best->len += 1;
            }
        }
        word = nextWord;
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
