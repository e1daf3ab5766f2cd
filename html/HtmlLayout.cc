// The HTML layout fork: its font table, sizes and widths, its line fit and its analysis pass.
// The passes that are the Word engine's (duplicates, word pieces, line building, line text,
// free space, blocks, nested blocks, flows) are called from there.
#include "html/HtmlLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PDFR/pdf_uline_processor.h"
#include "PDFR/pdf_width_getter.h"
#include "TK/tk_log.h"
#include "layout/OrderedInsert.h"

namespace html_layout {

const RtfFontRow html_font_table[kRtfFontRows] = {
    {"{\\f11 Arial Narrow;}", {"Narrow", "MSTT", "Cond"}, 0.11},
    {"{\\f10 Arial;}", {"Arial", "Helvetica", "Tahoma"}, 0.145},
    {"{\\f12 Franklin Gothic;}", {"FranklinGothic"}, 0.14},
    {"{\\f12 Verdana;}", {"Verdana"}, 0.3},
    {"{\\f20 Times New Roman;}", {"Roman", "Times", "CMR", "CMBX", "CMCSC"}, 0.14},
    {"{\\f21 Garamond;}", {"Garamond"}, 0.134},
    {"{\\f22 Palatino Linotype;}", {"Palatino"}, 0.15},
    {"{\\f30 Courier New;}", {"Courier", "CMTT", "Pica", "Elite"}, 0.323},
    {"{\\f31 Lucida Console;}", {"Console"}, 0.31},
    {"{\\f40 Symbol;}", {"Symbol", "CMSY", "Technical"}, 0.14},
    {"{\\f50 Minion;}", {"Minion", "Script", "CMMI", "CMTI", "Cursive"}, 0.1486},
    {"{\\f60 Haettenschweiler;}", {"Haettenschweiler", "Condensed", "Impact"}, 0.1},
};

// ---------------------------------------------------------------------------------------------
// Sizes and widths

double wordFontSize(const TextWord& w, double fontScale)
{
    if (w.fontSize <= 0)
        return 0;
    return w.fontSize * fontScale;
}

double lineFontSize(const TextLine& l, double fontScale)
{
    double x = l.fontSize;
    if (x < 0)
        x = l.words ? wordFontSize(*l.words, fontScale) : 0;
    return x * fontScale;
}

void HtmScreenMetrics::setFont(const std::string& face, float size, bool bold, bool italic)
{
    pdf_width_getter::instance().set_font(face, size, bold, italic);
}

double HtmScreenMetrics::width(std::string_view text)
{
    return pdf_width_getter::instance().get_width(text);
}

double HtmScreenMetrics::width(std::u16string_view text)
{
    return pdf_width_getter::instance().get_width(text);
}

double HtmScreenMetrics::pixelsPerPoint()
{
    return pdf_width_getter::instance().get_pixelsX();
}

bool HtmScreenMetrics::isUnderline(double x, double y)
{
    return pdf_uline_processor::instance().is_underline(x, y);
}

namespace {
constexpr char16_t kLastLatin1 = 0xFF; // characters up to this one are measured as their byte
} // namespace

double wordTextWidth(const TextWord& w, HtmMetrics& metrics)
{
    metrics.setFont(w.faceName, static_cast<float>(w.fontSize), w.bold, w.italic);
    const int n = std::clamp(w.len, 0, static_cast<int>(w.text.size()));
    const std::u16string_view chars(w.text.data(), static_cast<size_t>(n));
    // Latin-1 text keeps its byte measure (the same width, and the same output as ever); a
    // character beyond it has no byte of its own: its low byte would be another character or a
    // control code of no width, and the line fit would blow the line's size up.
    if (std::all_of(chars.begin(), chars.end(), [](char16_t c) { return c <= kLastLatin1; })) {
        std::string bytes(chars.begin(), chars.end());
        return metrics.width(std::string_view(bytes)) * 72;
    }
    return metrics.width(chars) * 72;
}

namespace {
constexpr int kShortLine = 10; // lines of fewer characters get the widening root term
} // namespace

double lineTextWidth(const TextLine& l, HtmMetrics& metrics)
{
    if (l.len <= 0)
        return 0;
    double sum = 0;
    const TextWord* last = nullptr;
    for (const TextWord* w = l.words; w; w = w->next) {
        sum += wordTextWidth(*w, metrics);
        if (last && last->xMax != 0)
            sum += w->xMin - last->xMax;
        last = w;
    }
    if (last && last->spaceAfter)
        sum += last->blankRatio * last->fontSize;
    if (l.len < kShortLine)
        sum *= std::pow(25.0 / l.len, 1.0 / 16);
    return sum;
}

int wordColor(const TextWord& w)
{
    auto channel = [](double c) {
        const double v = std::trunc(c * 255);
        return v >= 0 && v <= 255 ? static_cast<int>(v) : (v > 255 ? 255 : 0);
    };
    return (channel(w.color[0]) * 256 + channel(w.color[1])) * 256 + channel(w.color[2]);
}

// ---------------------------------------------------------------------------------------------
// Line fit

namespace {

constexpr double kFitOverlap = 0.5;     // × line size: a word may start this far left of the end
constexpr double kFitBase = 0.12;       // × line size: base lines this close are one line
constexpr double kFitSizeRatio = 1.4;   // sizes at this ratio or more need the box overlap
constexpr double kFitBoxOverlap = 0.8;  // of either height: a word this much inside joins
constexpr double kDefaultMaxSpace = 1.5; // × size, a word without a font record

} // namespace

TextPage::TextPage() : word_layout::TextPage(false)
{
    setFontTable(html_font_table);
}

double TextPage::lineFit(const TextLine* line, const TextWord* word, double* gapOut) const
{
    const double fs = line->fontSize;
    const double ws = word->fontSize;
    const TextWord* last = line->lastWord;
    if (!last)
        return -1;
    const double gap = word->xMin - last->xMax;
    const double maxGap = fs * (last->font ? last->font->maxSpaceWidth : kDefaultMaxSpace);
    if (gap < -kFitOverlap * fs || gap > maxGap || word->vertical != 0 || line->vertical != 0)
        return -1;
    bool fits = std::fabs(line->y_base - word->y_base) < kFitBase * fs &&
                fs < kFitSizeRatio * ws && ws < kFitSizeRatio * fs;
    if (!fits) {
        const double overlap =
            std::min(line->yMax, word->yMax) - std::max(line->yMin, word->yMin);
        const double hw = word->yMax - word->yMin;
        const double hl = line->yMax - line->yMin;
        // A flat box has no height to relate the overlap to.
        double ratio = -1;
        if (hw > 0)
            ratio = std::max(ratio, overlap / hw);
        if (hl > 0)
            ratio = std::max(ratio, overlap / hl);
        fits = ratio > kFitBoxOverlap;
    }
    if (!fits)
        return -1;
    if (gapOut)
        *gapOut = gap;
    return std::fabs(word->y_base - line->y_base);
}

double TextPage::lineFitReach(const TextWord* word) const
{
    // A little over the product, so that the rounding of either bound loses no line.
    constexpr double kReach = kFitBase * kFitSizeRatio * 1.01;
    return kReach * word->fontSize;
}

bool TextPage::lineClosed(const TextLine* line, const TextWord* word) const
{
    const TextWord* last = line->lastWord;
    if (!last)
        return false;
    const double maxGap =
        line->fontSize * (last->font ? last->font->maxSpaceWidth : kDefaultMaxSpace);
    return word->xMin - last->xMax > maxGap;
}

// ---------------------------------------------------------------------------------------------
// Base-line order

namespace {
constexpr double kBaseSlack = 0.6; // × the placed line's size: base lines this close are one row
} // namespace

bool TextPage::baseBefore(const TextLine& h, const TextLine& l)
{
    const double d = kBaseSlack * h.fontSize;
    return (std::fabs(l.y_base - h.y_base) < d && h.xMin < l.xMin) || h.y_base + d < l.y_base;
}

namespace {

// Each line goes before the first line of the list it precedes, else at the end: an insertion
// sort (the rule is no strict weak order, so no sort may replace it). The list is held by
// OrderedInsert under the base line as both edges, which skips only lines lying wholly above
// the placed one by more than its slack:
//
//   l.y_base < h.y_base - |0.6 × h.fontSize|  =>  h is not before l
//
// (neither on one row with it nor above it), so the order is exactly the linear scan's.
struct BaseEdge
{
    double yMin, yMax; // both the base line
    TextLine* line;
};

template <class Next> TextLine* insertInOrder(const std::vector<TextLine*>& in, Next next)
{
    std::vector<BaseEdge> edges;
    edges.reserve(in.size());
    for (TextLine* l : in)
        edges.push_back({l->y_base, l->y_base, l});
    layout_common::OrderedInsert<BaseEdge> order;
    for (BaseEdge& e : edges)
        order.insert(
            &e,
            [](const BaseEdge& h, const BaseEdge& l) {
                return TextPage::baseBefore(*h.line, *l.line);
            },
            [](const BaseEdge* h) { return kBaseSlack * h->line->fontSize; });
    TextLine* head = nullptr;
    TextLine* tail = nullptr;
    order.forEach([&](BaseEdge* e) {
        TextLine* l = e->line;
        next(l) = nullptr;
        if (tail)
            next(tail) = l;
        else
            head = l;
        tail = l;
    });
    return head;
}

} // namespace

TextLine* TextPage::orderByBase(TextLine* list)
{
    std::vector<TextLine*> in;
    for (TextLine* l = list; l; l = l->next)
        in.push_back(l);
    return insertInOrder(in, [](TextLine* l) -> TextLine*& { return l->next; });
}

TextLine* TextPage::pageOrder(TextFlow* flowList)
{
    std::vector<TextLine*> in;
    for (TextFlow* f = flowList; f; f = f->next)
        for (TextLine* l = f->lines; l; l = l->flowNext)
            in.push_back(l);
    return insertInOrder(in, [](TextLine* l) -> TextLine*& { return l->pageNext; });
}

// ---------------------------------------------------------------------------------------------
// Superscripts and subscripts

namespace {

constexpr double kBand = 0.8;       // × size of the band's first line: the band's depth
constexpr double kSizeSum = 2.6;    // X/Y + Y/X below this: sizes within about 2.2
constexpr double kNear = 0.5;       // × larger size: base lines and ends this close
constexpr double kLarger = 1.1;     // target size above 1.1 × the word's marks it lowered
constexpr double kGrow = 0.05;      // × the word's size: a marked word's box grows by this

bool singleWord(const TextLine* l)
{
    return l->words && !l->words->next;
}

TextLine* lineBefore(TextLine* head, TextLine* x)
{
    TextLine* p = nullptr;
    for (TextLine* l = head; l && l != x; l = l->next)
        p = l;
    return p;
}

} // namespace

TextLine* TextPage::foldScripts(TextLine* head, double scale)
{
    for (TextLine* l = head; l; l = l->next)
        for (TextWord* w = l->words; w; w = w->next)
            w->raised = w->lowered = false;
    if (!head)
        return head;

    auto efs = [scale](const TextLine* l) { return lineFontSize(*l, scale); };

    TextLine* s = head;
    double yLimit = s->y_base + kBand * efs(s);
    TextLine* r = s; // at the start of the page the band's first line is examined too
    bool testVertical = true;
    auto startBand = [&](TextLine* first) {
        s = first;
        r = s ? s->next : nullptr;
        if (s)
            yLimit = s->y_base + kBand * efs(s);
        testVertical = true;
    };

    while (r && s) {
        if (r->y_base >= yLimit) {
            startBand(r);
            continue;
        }
        if (testVertical) {
            if (r->vertical != 0) {
                r = r->next;
                continue;
            }
            testVertical = false;
        }
        if (!singleWord(r) && !singleWord(s)) {
            r = r->next;
            continue;
        }
        TextLine* W = singleWord(r) ? r : s;
        const double fsW = efs(W);

        TextLine* T = nullptr;
        for (TextLine* t = s; t && t->y_base < yLimit; t = t->next) {
            if (t == W)
                continue;
            const double ft = efs(t);
            if (!(fsW / ft + ft / fsW < kSizeSum))
                continue;
            const double m = std::max(ft, fsW);
            if (!(std::fabs(W->y_base - t->y_base) < kNear * m))
                continue;
            if (std::fabs(W->xMax - t->xMin) < kNear * m ||
                (W->xMin > t->xMin && W->xMax < t->xMax) ||
                std::fabs(W->xMin - t->xMax) < kNear * m) {
                T = t;
                break;
            }
        }
        if (!T) {
            TextLine* after = W->next;
            if (W == s)
                s = after; // the band's limit stays
            r = after;
            continue;
        }

        // Place W's word among T's words.
        TextWord* word = W->words;
        const double ft = efs(T);
        const double m = std::max(ft, fsW);
        bool placed = false;
        TextWord* prev = nullptr;
        for (TextWord* c = T->words; c; prev = c, c = c->next) {
            if (W->y_base + kNear * fsW < T->y_base)
                word->raised = true;
            if (W->y_base + kNear * fsW > T->y_base && ft > kLarger * fsW)
                word->lowered = true;
            if (word->raised && W->yMax - W->yMin < kLarger * fsW && W->yMin >= kGrow * fsW)
                W->yMin -= kGrow * fsW;
            if (word->lowered)
                W->yMax += kGrow * fsW;
            if (std::fabs(W->xMax - c->xMin) < kNear * m) {
                word->next = c;
                if (prev)
                    prev->next = word;
                else
                    T->words = word;
                placed = true;
                break;
            }
            if (std::fabs(W->xMin - c->xMax) < kNear * m) {
                word->next = c->next;
                c->next = word;
                if (c == T->lastWord)
                    T->lastWord = word;
                placed = true;
                break;
            }
        }
        if (!placed) {
            startBand(W->next); // W stays a line of its own, its word keeps the marks
            continue;
        }

        T->xMin = std::min(T->xMin, W->xMin);
        T->xMax = std::max(T->xMax, W->xMax);
        T->yMin = std::min(T->yMin, W->yMin);
        T->yMax = std::max(T->yMax, W->yMax);
        T->y_base = std::max(T->y_base, W->y_base);
        T->xSpaceL = std::min(T->xSpaceL, W->xSpaceL);
        T->xSpaceR = std::max(T->xSpaceR, W->xSpaceR);
        T->fontSize = std::max(fsW, ft);
        T->buildText();

        TextLine* before = lineBefore(head, W);
        if (before)
            before->next = W->next;
        else
            head = W->next;
        W->words = W->lastWord = nullptr;
        TextLine* after = W->next;
        discard(W);
        startBand(before ? before : after);
        if (!before) // W was the first line: the page starts again there, itself examined
            r = s;
    }
    return head;
}

// ---------------------------------------------------------------------------------------------
// The analysis

void TextPage::coalesce(double scale)
{
    tk_log(2, "TextPage::coalesce");
    removedWords = 0;
    lastAdded = nullptr;
    flows = nullptr;
    lines = nullptr;

    words = removeDuplicates(words);
    words = mergeWords(words);

    TextLine* lineList = buildLines(words);
    buildLineText(lineList);
    lineList = orderByBase(lineList);
    setFreeSpace(lineList, pageWidth);

    lineList = foldScripts(lineList, scale);

    TextBlock* blocks = buildBlocks(lineList);
    blocks = absorbNestedBlocks(blocks);
    linkFlowLines(blocks);
    flows = buildFlows(blocks, pageHeight);
    lines = pageOrder(flows);
}

} // namespace html_layout
