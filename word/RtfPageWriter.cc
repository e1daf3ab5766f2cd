// The page writer: one analysed page as RTF.
//
// Exact mode writes one absolutely positioned frame per line; Optimized mode one frame per
// block, paragraph by paragraph with exact line spacing; Flowing mode dissolves the ordinary
// blocks into one reading-ordered run of plain paragraphs (vertical text and tables keep their
// own form). Positions are twips: points × 20, truncated toward zero.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "TK/tk_log.h"
#include "word/RtfNumbers.h"
#include "word/RtfWriter.h"
#include "word/TableWriter.h"
#include "word/TagWord.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kPageFontScale = 0.95; // every page is written 5% smaller than analysed
constexpr double kFrameWiden = 1.1;     // frames are 10% wider than their text
constexpr double kBlockHeight = 0.9;    // × a block's height: its frame height
constexpr double kMinFrameHeight = 100; // twips; a lower frame gets 13 × its size in half-points
constexpr double kLineHeightPerSize = 13;
constexpr double kTinyLineHeight = 104;   // twips: a lower line frame of a tiny size
constexpr double kSameRow = 0.7;          // × size: a line this close to the row's top shares it
constexpr double kGapFill = 1.15;         // a gap between lines of a row is written 15% wider
constexpr double kManyBlanks = 70;        // beyond this, small-font gap blanks grow more slowly
constexpr double kSmallFont = 12;         // points
constexpr double kBlankDamp = 0.000025;   // n / sqrt(1 + n² × this)
constexpr double kOverlapSameLine = 0.55; // vertical overlap of two lines side by side
constexpr double kOverlapApart = 0.1;     // below this overlap, lines are one above the other
constexpr double kBaseSlack = 0.55;       // × size: a base line this much higher comes first
// Upper bound on the blanks written for one gap between lines that share a row.
constexpr int kMaxGapBlanks = 10000;

// Characters that mark a list item; a horizontal line starting with one gets an RTF \bullet run
// before its text.
bool isBullet(char16_t c)
{
    switch (c) {
    case 0xB7:
    case 0xA5:
    case 0x95:
    case 0x80:
    case 0x96:
    case 1:
    case 2:
    case 3:
    case 4:
    case 0xD8:
    case 0x2022:
        return true;
    default:
        return false;
    }
}

// The line's first character (0 for a line without text).
char16_t firstChar(const TextLine* l)
{
    return l->len > 0 && !l->text.empty() ? l->text[0] : 0;
}

// dump writes nothing when the engine's global parameters are missing or have no text encoding.
bool engineHasTextEncoding()
{
    return pdfr::GlobalParams::exists() &&
           pdfr::GlobalParams::instance().getTextEncoding() != nullptr;
}

// Writes one page through out_: writeExact for physical layout or raw order, writeBlocks
// otherwise, which may first rebuild the page's flows. flags_ carries the link, bullet and run
// state from line to line; base_ holds the formatting of the current paragraph's first word,
// against which each line's tag word is built.
class PageWriter
{
public:
    // palette_ is kept by reference; the copy dump receives outlives the writer.
    PageWriter(TextPage& page, RtfOut& out, const std::vector<RtfColor>& palette, bool noframe)
        : page_(page), out_(out), palette_(palette), noframe_(noframe)
    {
    }

    void writeExact();
    void writeBlocks();

private:
    TagWord baseOf(const TextWord* w) const;
    int colorOf(const TextWord* w) const
    {
        return TextPage::getColorIndex(w->color[0], w->color[1], w->color[2], palette_);
    }
    void writeBullet(const TextWord* w);
    void openLinkOf(const TextWord* w);
    void closeLink();

    void prepare();
    void dissolve();
    TextLine* sortReadingOrder(TextLine* lines);
    void writeBlock(TextBlock* b, std::unique_ptr<TableWriter>& table);
    int maxParagraphs(double sz) const;

    TextPage& page_;
    RtfOut& out_;
    const std::vector<RtfColor>& palette_;
    bool noframe_;
    RtfLineFlags flags_;
    TagWord base_;
    // Frame width factor: kFrameWiden, or in Flowing mode the square root of page width over text
    // extent, kept within [1, 2].
    double f_ = kFrameWiden;
};

TagWord PageWriter::baseOf(const TextWord* w) const
{
    TagWord t;
    t.color = colorOf(w);
    t.bold = w->bold;
    t.italic = w->italic;
    t.fontTag = w->fontTag;
    // RTF sizes are half-points: a 12-point word with sizeScale 1 gives 24.
    t.fontSize = 2 * w->getFontSize(out_.fontScale) * w->sizeScale;
    return t;
}

void PageWriter::writeBullet(const TextWord* w)
{
    std::fputc('{', out_.file);
    // Colour index 0 writes no \cf.
    if (const int k = colorOf(w))
        out_.format("\\cf%d ", k);
    // The bullet uses font 0 at 2.6 half-points per point of scaled size: a 10-point size gives
    // \fs26.
    out_.format("\\f0\\fs%d %s }", rtfInt(w->getFontSize(out_.fontScale) * 2.6), "\\bullet");
}

void PageWriter::openLinkOf(const TextWord* w)
{
    if (w->link)
        tk_log(3, "Got uriLink (b_Link=%d)", flags_.link ? 1 : 0);
    rtfLinkWord(out_, w->link, flags_);
}

void PageWriter::closeLink()
{
    // Closing only while a link is open keeps repeated calls (line end, paragraph break, shape)
    // from writing extra braces.
    if (flags_.link) {
        rtfCloseLink(out_);
        flags_.link = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Exact mode: one frame per line.

void PageWriter::writeExact()
{
    tk_log(3, "Got: physLayout=%d, rawOrder=%d", 1, page_.rawOrder ? 1 : 0);
    for (TextLine* l = page_.lines; l; l = l->pageNext) {
        const TextWord* w = l->words;
        if (w == nullptr || l->len <= 0)
            continue; // a line without words writes nothing; the page goes on
        // The width uses the box's extent whichever way its coordinates run, while posx takes xMin
        // as it stands.
        const double lo = std::min(l->xMin, l->xMax), hi = std::max(l->xMin, l->xMax);
        const double width = hi - lo;
        const int posx = rtfInt(20 * l->xMin);
        const int posy = rtfInt(20 * l->yMin);
        double h = 20 * (std::max(l->yMin, l->yMax) - std::min(l->yMin, l->yMax));
        const double size2 = 2 * l->getFontSize(out_.fontScale);
        // A flat horizontal line frame is raised to a readable height: size2 20 gives 13 × 20 =
        // 260 twips; size2 of 8 or less gives 104.
        if (width > 0 && w->vertical == 0 && h < kMinFrameHeight)
            h = size2 > 8 ? kLineHeightPerSize * size2 : kTinyLineHeight;
        // Example: 300 points of text gives 300 × 20 × 1.1 = 6600 twips, under the 12240-twip cap
        // of a 612-point page.
        const double wd = std::min(width * 20 * kFrameWiden, 20 * page_.pageWidth);
        bool shape = false;
        if (w->vertical == 0) {
            out_.format("%s%s%s%d%s%s%d%s%d%s%d \\li-5\\ri-15 ", "{", "\\phpg", "\\posx", posx,
                        "\\pvpg", "\\posy", posy, "\\absw", rtfInt(wd), "\\absh", rtfInt(h));
        } else {
            // A vertical line becomes a text-box shape whose groups stay open until after its
            // \par.
            TextPage::dumpFrame(out_, l);
            shape = true;
        }
        base_ = baseOf(w);
        out_.put(base_.getTagWord(nullptr, 0, out_.fontScale));
        if (isBullet(firstChar(l)) && w->vertical == 0) {
            writeBullet(w);
            flags_.bullet = true;
        }
        rtfLinkWord(out_, w->link, flags_);
        TextPage::dumpLine(out_, base_, palette_, l, flags_);
        // No link field stays open past the line's group.
        closeLink();
        out_.format("%s%s", "\\par", "}");
        if (shape)
            out_.put("}}"); // the text box's text and instance groups, then the shape
        out_.put("\r\n");
        // The bullet flag belongs to one line; the next line tests its own first character.
        flags_.bullet = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Optimized and Flowing mode.

// Base lines of lines that have none; lines without words leave their blocks.
void PageWriter::prepare()
{
    // Runs before dissolve and before any block is written, so later code can rely on every listed
    // line having words and a base line.
    for (TextFlow* fl = page_.flows; fl; fl = fl->next)
        for (TextBlock* b = fl->blocks; b; b = b->next) {
            TextLine** link = &b->lines;
            while (*link) {
                TextLine* l = *link;
                // A negative base means none: it is put 72% of the way from yMin to yMax, e.g.
                // yMin 100, yMax 110 gives 107.2.
                if (l->y_base < 0)
                    l->y_base = 0.72 * l->yMax + 0.28 * l->yMin;
                if (l->words == nullptr || l->len <= 0) {
                    *link = l->next;
                    continue;
                }
                link = &l->next;
            }
        }
}

// Reading order of the dissolved text: neighbours swap while the later one stands to the left
// on the same line, or clearly above. At most n² passes: an order that never settles stops.
TextLine* PageWriter::sortReadingOrder(TextLine* lines)
{
    std::vector<TextLine*> v;
    for (TextLine* l = lines; l; l = l->next)
        v.push_back(l);
    const size_t n = v.size();
    const size_t maxPasses = n * n;
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            TextLine* a = v[i];
            TextLine* b = v[i + 1];
            const double o = verticalOverlap(a, b);
            // Example: two lines overlapping 0.8 vertically swap when the later starts at xMin 50
            // and the earlier at 300; lines overlapping under 0.1 swap when the later base line is
            // more than 0.55 × its size above the earlier.
            if ((o > kOverlapSameLine && a->xMin > b->xMin) ||
                (o < kOverlapApart && b->y_base + kBaseSlack * b->fontSize < a->y_base)) {
                std::swap(v[i], v[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    // next and flowNext are both relinked to the sorted order, and the last line ends both chains.
    for (size_t i = 0; i < n; ++i) {
        v[i]->next = i + 1 < n ? v[i + 1] : nullptr;
        v[i]->flowNext = v[i]->next;
    }
    return n ? v[0] : nullptr;
}

void PageWriter::dissolve()
{
    // t gathers the horizontal non-table lines, v the vertical ones; table blocks keep their own
    // lines.
    TextBlock* t = page_.newBlock();
    TextBlock* v = page_.newBlock();
    v->vertical = 2;
    TextLine* tTail = nullptr;
    TextLine* vTail = nullptr;
    // Splices a block's whole line chain after the tail, links the old tail's flowNext as well,
    // and walks to the new tail.
    auto append = [](TextBlock* to, TextLine*& tail, TextLine* first) {
        if (!first)
            return;
        if (tail) {
            tail->next = first;
            tail->flowNext = first;
        } else {
            to->lines = first;
        }
        tail = first;
        while (tail->next)
            tail = tail->next;
    };
    std::vector<TextBlock*> tables;
    for (TextFlow* fl = page_.flows; fl; fl = fl->next)
        for (TextBlock* b = fl->blocks; b; b = b->next) {
            if (b->vertical != 0)
                append(v, vTail, b->lines);
            else if (b->tableTag == 0)
                append(t, tTail, b->lines);
            else
                tables.push_back(b);
        }
    if (tTail)
        tTail->flowNext = nullptr;

    t->lines = sortReadingOrder(t->lines);
    if (t->lines) {
        t->updateBox();
        // Example: text ending at x 306 on a 612-point page gives sqrt(2) ≈ 1.41; a result below 1
        // or NaN becomes 1, and an xMax of 0 gives infinity, clamped to 2.
        double f = std::sqrt(page_.pageWidth / t->xMax);
        if (!(f >= 1))
            f = 1;
        if (f > 2)
            f = 2;
        f_ = f;
        // The section margins are set to the text's top-left corner in twips.
        out_.format("\\marglsxn%d\\margtsxn%d\n", rtfInt(20 * t->xMin), rtfInt(20 * t->yMin));
    }
    if (v->lines)
        v->updateBox();

    std::vector<TextBlock*> chain;
    if (t->lines)
        chain.push_back(t);
    if (v->lines)
        chain.push_back(v);
    // Table blocks follow in the order their flows listed them.
    chain.insert(chain.end(), tables.begin(), tables.end());
    // With more than one block, the plain text block moves to the end, after the vertical block
    // and the tables.
    if (chain.size() > 1 && chain[0]->vertical == 0 && chain[0]->tableTag == 0)
        std::rotate(chain.begin(), chain.begin() + 1, chain.end());
    // A page with nothing left gets no flows and writes nothing.
    if (chain.empty()) {
        page_.flows = nullptr;
        return;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
        chain[i]->prev = i ? chain[i - 1] : nullptr;
    }
    // One new flow holding the whole chain replaces the page's flows.
    TextFlow* flow = page_.newFlow();
    flow->blocks = chain[0];
    flow->lines = chain[0]->lines;
    page_.flows = flow;
}

int PageWriter::maxParagraphs(double sz) const
{
    // Empty paragraphs beyond twice the lines of this size that fit on the page would push the
    // text off the page: a damaged line box cannot make millions of them.
    // Counted in floating point and clamped before the conversion: a size near zero (or zero)
    // gives a quotient beyond any int.
    const double h = std::max(page_.pageHeight, 792.0);
    // Example: a 612 × 792 page at size 12 gives 2 × 792 / 12 + 1 = 133; a page shorter than 792
    // points counts as 792.
    const double n = 2 * h / sz + 1;
    // A NaN count fails this comparison too and returns INT_MAX.
    if (!(n < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return std::max(1, rtfInt(n));
}

void PageWriter::writeBlocks()
{
    prepare();
    // Reset on each page, so the widening computed by one page's dissolve does not carry into the
    // next.
    f_ = kFrameWiden;
    if (noframe_)
        dissolve();
    const double pageScale = out_.fontScale;
    for (TextFlow* fl = page_.flows; fl; fl = fl->next) {
        // One table writer per flow: a table block makes a new one, and writeBlock treats a block
        // as a table only while the writer belongs to it.
        std::unique_ptr<TableWriter> table;
        for (TextBlock* b = fl->blocks; b; b = b->next) {
            if (b->lines == nullptr)
                continue; // a block without lines writes nothing; the flow goes on
            // The page scale is put back before each block, undoing whatever the previous block
            // left in out_.fontScale.
            out_.fontScale = pageScale;
            if (b->tableTag != 0)
                table = std::make_unique<TableWriter>(b, out_);
            writeBlock(b, table);
        }
    }
}

void PageWriter::writeBlock(TextBlock* b, std::unique_ptr<TableWriter>& table)
{
    const bool optimized = !noframe_;
    const bool isTable = b->tableTag != 0 && table && table->block == b;
    const int posx = rtfInt(20 * b->xMin);
    const int posy = rtfInt(20 * b->yMin);
    // The frame height is 90% of the block's height: a 50-point tall block gives 900 twips.
    const double wd = (b->xMax - b->xMin) * 20 * f_;
    double ht = (b->yMax - b->yMin) * 20 * kBlockHeight;
    const double size2 = 2 * b->lines->getFontSize(out_.fontScale);
    bool firstLine = true;
    bool outer = true;
    double rowStart = 0, rowMax = 0, spacing = 0;
    double indent = 0; // the current row's distance from the block's left edge
    const TextWord* first = b->lines->words;
    const bool firstVertical = first && first->vertical != 0;
    bool skip = false;
    // A flat horizontal block gets 13 × size2 twips; one of size2 5 or less, or a horizontal block
    // of zero, negative or NaN width, is logged and skipped.
    if (wd > 0 && !firstVertical && ht < kMinFrameHeight) {
        if (size2 > 5)
            ht = kLineHeightPerSize * size2;
        else
            skip = true;
    } else if (!(wd > 0) && !firstVertical) {
        skip = true;
    }
    if (skip) {
        tk_log(1, "miss block: xMin=%.2f, xMax=%.2f; yMin=%.2f, yMax=%.2f", b->xMin, b->xMax,
               b->yMin, b->yMax);
        return;
    }
    // Only blocks of more than one line treat an indented line as a paragraph start.
    const bool manyLines = b->lines->next != nullptr;

    TextLine* prev = nullptr;
    for (TextLine* l = b->lines; l; prev = l, l = l->next) {
        const TextWord* w = l->words;
        const double sz0 = l->getFontSize(out_.fontScale);
        double sz = sz0;
        double dy = 0;
        int parCount = 0;
        bool shape = false;
        flags_.bullet = false;
        if (firstLine) {
            dy = 0;
            rowStart = rowMax = l->yMax;
            indent = l->xMin - b->xMin;
        } else {
            // dy is measured from the top of the row's first line; a line within 0.7 × its size of
            // it that starts right of the previous line's end continues the row.
            dy = l->yMax - rowStart;
            if (dy <= kSameRow * sz && l->xMin >= prev->xMax) {
                if (isTable) {
                    // In a table such a line is its own cell, and the row only moves when its top
                    // differs.
                    if (dy != 0)
                        rowStart = rowMax = l->yMax;
                } else {
                    dy = 0;
                    // The previous line is measured in its first word's font as single bytes; what
                    // its boxes claim beyond the measured width is added to the gap.
                    const TextWord* pw = prev->words;
                    RtfMetrics& m = *out_.metrics;
                    m.setFont(pw->faceName, static_cast<float>(pw->fontSize), pw->bold, pw->italic);
                    std::string t;
                    double boxes = 0;
                    for (const TextWord* x = pw; x; x = x->next) {
                        for (int j = 0; j < x->len; ++j)
                            t += static_cast<char>(x->text[j] & 0xFF);
                        boxes += x->xMax - x->xMin;
                    }
                    // Example: a 30-point gap, boxes of 200 and a measured 190 give r = (30 + 10)
                    // × 1.15 = 46; with a 4-point blank that is 12 blanks.
                    const double r = (l->xMin - prev->xMax + boxes - m.width(t) * 72) * kGapFill;
                    const double blank = m.width(" ") * 72;
                    // A blank measuring zero, negative or not finite gives no blanks.
                    int n = blank > 0 && std::isfinite(blank) ? rtfInt(r / blank + 0.5) : 0;
                    // Small fonts damp large counts: n = 200 gives 200 / sqrt(1 + 40000 ×
                    // 0.000025) = 200 / √2, so 141.
                    if (n > kManyBlanks && pw->fontSize < kSmallFont)
                        n = rtfInt(n / std::sqrt(1 + static_cast<double>(n) * n * kBlankDamp));
                    n = std::min(n, kMaxGapBlanks);
                    if (n > 0) {
                        out_.format("{\\fs%d ", rtfInt(2 * pw->getFontSize(out_.fontScale)));
                        for (int j = 0; j < n; ++j)
                            TextPage::dumpChar(out_.file, 32);
                        std::fputc('}', out_.file);
                    }
                }
            } else {
                // The row's size: the largest of the lines that follow on the same row.
                const TextLine* before = l;
                // Looks ahead through later lines of the same row for the largest size, so the
                // row's spacing follows its biggest text.
                for (const TextLine* n = l->next; n; before = n, n = n->next) {
                    const double sn = n->getFontSize(out_.fontScale);
                    if (!(kSameRow * sn > n->yMax - before->yMax && n->xMin > before->xMax))
                        break;
                    sz = std::max(sz, sn);
                }
                // For a gap over 1.5 sizes after a row that grew below its first line, dy is
                // measured from the row's lowest yMax instead.
                if (1.5 * sz < dy && rowStart < rowMax)
                    dy = l->yMax - rowMax;
                // A line spacing is never below the size.
                if (dy < sz)
                    dy = sz;
                const int maxN = maxParagraphs(sz);
                int n = 1;
                // Large gaps become several paragraphs of at most 2 × size each: dy 100 at size 10
                // gives a guess of 5, and 100 / 5 = 20 keeps it there, so 5 paragraphs of 20.
                if (sz > 3 && dy > 2 * sz) {
                    const double guess = std::ceil(dy / (2 * sz));
                    n = guess >= maxN ? maxN : std::max(2, static_cast<int>(guess));
                    while (n > 2 && dy / (n - 1) <= 2 * sz)
                        --n;
                    while (n < maxN && dy / n > 2 * sz)
                        ++n;
                    // With an earlier spacing and an unchanged size, n grows until the share comes
                    // within a point of that spacing; a miss by more than a point, or a share
                    // below the size, takes one paragraph off.
                    if (spacing > 0 && spacing + 1 < dy / n &&
                        std::fabs(sz - prev->getFontSize(out_.fontScale)) < 0.2) {
                        while (n < maxN && dy / n - spacing > 1)
                            ++n;
                        if (std::fabs(dy / n - spacing) > 1)
                            --n;
                        else if (dy / n < sz)
                            --n;
                    }
                }
                if (n < 1)
                    n = 1;
                dy = dy / n;
                // These are written as empty paragraphs before the line, each dy tall through \sl.
                parCount = n - 1;
                indent = l->xMin - b->xMin;
                if (dy != 0)
                    rowStart = rowMax = l->yMax;
            }
        }
        rowMax = std::max(rowMax, l->yMax);

        if (isBullet(firstChar(l)) && w->vertical == 0)
            flags_.bullet = true;

        if (isTable) {
            table->writeCell(out_, l);
        } else if (l->vertical != 0) {
            closeLink();
            TextPage::dumpFrame(out_, l);
            base_ = baseOf(w);
            out_.put(base_.getTagWord(nullptr, 0, out_.fontScale));
            shape = true;
        } else {
            // An indented line (over 1 point right of the block edge) in a multi-line block always
            // starts a paragraph, and gets \fi.
            const bool indented = manyLines && l->xMin - b->xMin > 1;
            bool startsPar = firstLine;
            bool breaks = false;
            if (indented) {
                breaks = !firstLine;
            } else if (!firstLine) {
                const char16_t c0 = firstChar(l);
                // Otherwise a break comes on a spacing change over a point, a bullet, a leading en
                // dash or a character whose low byte is 30, a previous line ending short enough to
                // have room for this line's first word, empty paragraphs to write, or a one-word
                // line of more than one character.
                breaks = (dy > 4 && std::fabs(dy - spacing) > 1) || flags_.bullet || c0 == 0x2013 ||
                         (c0 & 0xFF) == 30 ||
                         (prev->xMin - b->xMin) + prev->getTextWidth(*out_.metrics) +
                                 w->getScreenWidth(*out_.metrics) <
                             wd / 20 ||
                         parCount > 0 || (w->next == nullptr && w->len > 1);
            }
            if (breaks) {
                // A link field never spans the end of a paragraph group.
                closeLink();
                // When outer is set only the paragraph group is open and \par} ends it; otherwise
                // a run group is open as well, and both are closed.
                if (dy > 1) {
                    if (outer) {
                        out_.format("%s}", "\\par");
                        outer = false;
                    } else {
                        out_.format("}%s", "\\par");
                        std::fputc('}', out_.file);
                    }
                } else if (outer) {
                    outer = false;
                } else {
                    std::fputc('}', out_.file);
                }
                startsPar = true;
            }
            if (startsPar) {
                if (flags_.link && !rtfLinkContinues(w->link, flags_))
                    closeLink();
                out_.format("\n%s", "{");
                // Frame position and spacing are written only for the block's first line or one
                // that moved down over a point; Flowing mode writes no frame, only \sl.
                if (dy > 1 || firstLine) {
                    if (optimized)
                        out_.format("%s%s%d%s%s%d%s%d%s%d ", "\\phpg", "\\posx", posx, "\\pvpg",
                                    "\\posy", posy, "\\absw", rtfInt(wd), "\\absh", rtfInt(ht));
                    // A negative \sl is exact spacing: dy 14 points gives \sl-280.
                    out_.format("\\li-5\\ri-15\\sl-%d ", rtfInt(dy * 20));
                    spacing = dy;
                    outer = true;
                    base_ = baseOf(w);
                    out_.put(base_.getTagWord(nullptr, 0, out_.fontScale));
                }
                for (int j = 0; j < parCount; ++j)
                    out_.put("\\par ");
                // The first-line indent is the row's distance from the block's left edge, in
                // twips.
                if (indented)
                    out_.format("\\fi%d ", rtfInt(indent * 20));
            }
        }

        if (flags_.bullet)
            writeBullet(w);
        openLinkOf(w);
        firstLine = false;
        const std::string t = base_.getTagWord(w, colorOf(w), out_.fontScale);
        // An empty tag word opens no run group.
        if (!t.empty()) {
            std::fputc('{', out_.file);
            out_.put(t);
            flags_.run = true;
        }
        tk_log(3, "Before dumpChar cycle, line->len=%d", l->len);
        tk_log(3, "Word length=%d", w->len);
        TextPage::dumpLine(out_, base_, palette_, l, flags_);

        // The block's last line closes any link and ends its paragraph by whichever groups are
        // still open.
        if (l->next == nullptr) {
            closeLink();
            if (l->vertical == 0) {
                if (!outer)
                    out_.format("}%s", "\\par");
                else if (isTable)
                    out_.put("\\par");
                else
                    out_.format("%s}", "\\par");
            }
        }
        if (shape) {
            closeLink();
            out_.put("}}}"); // the text box's text, its instance and the shape
        }
        if (isTable)
            out_.put("\\cell\n");
        out_.put("\r\n");
    }

    // A table block ends its row and resets paragraph formatting; a horizontal block closes a
    // paragraph group still left open.
    if (isTable) {
        table->finishRow(out_);
        out_.put("\\pard\n");
    } else if (b->vertical == 0) {
        if (!outer)
            std::fputc('}', out_.file);
        out_.put("\r\n");
    }
}

} // namespace

void TextPage::dump(std::FILE* file,
                    RtfWriteFn writeFn,
                    const RtfDumpOptions& opts,
                    std::vector<RtfColor> palette)
{
    tk_log(2, "TextPage::dump");
    // Without a text encoding nothing is written, and the context's scale is left untouched.
    if (!engineHasTextEncoding())
        return;
    // One screen measurer shared by every call, used when the caller gives none.
    static RtfScreenMetrics screen;
    LayoutContext local;
    LayoutContext& ctx = opts.context ? *opts.context : local;
    // Each page starts at scale 0.95; whatever the writer leaves in out.fontScale is stored back
    // into the caller's context afterwards.
    ctx.fontScale = kPageFontScale;
    RtfOut out;
    out.file = file;
    out.writeFn = writeFn ? writeFn : output_to_file;
    out.metrics = opts.metrics ? opts.metrics : &screen;
    out.fontScale = kPageFontScale;
    PageWriter writer(*this, out, palette, opts.noframe_mode);
    if (opts.physLayout || rawOrder)
        writer.writeExact();
    else
        writer.writeBlocks();
    ctx.fontScale = out.fontScale;
}

} // namespace word_layout
