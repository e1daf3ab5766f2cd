// The records' own operations: fonts, words, lines, blocks, overlaps, the y-x order and the
// face classification against the RTF font table.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TK/tk_log.h"
#include "word/TextLayout.h"

namespace word_layout {

// ---------------------------------------------------------------------------------------------
// RTF font table and the fallback keyword lists

const RtfFontRow rtf_font_table[kRtfFontRows] = {
    {"{\\f11\\fswiss\\fcharset0 Arial Narrow;}", {"Narrow", "MSTT", "Helvetica", "Cond"}, 0.11},
    {"{\\f10\\fswiss\\fcharset0 Arial;}", {"Arial", "Tahoma"}, 0.145},
    {"{\\f12\\fswiss\\fcharset0 Franklin Gothic;}", {"FranklinGothic"}, 0.14},
    {"{\\f13\\fswiss\\fcharset0 Verdana;}", {"Verdana"}, 0.3},
    {"{\\f20\\froman\\fcharset0 Times New Roman;}",
     {"Roman", "Times", "CMR", "CMBX", "CMCSC"},
     0.14},
    {"{\\f21\\froman\\fcharset0 Garamond;}", {"Garamond"}, 0.134},
    {"{\\f22\\froman\\fcharset0 Palatino Linotype;}", {"Palatino"}, 0.15},
    {"{\\f30\\fmodern\\fcharset0 Courier New;}", {"Courier", "CMTT", "Pica", "Elite"}, 0.323},
    {"{\\f31\\fmodern\\fcharset0 Lucida Console;}", {"Console"}, 0.31},
    {"{\\f40\\ftech\\fcharset2 Symbol;}", {"Symbol", "CMSY", "Technical"}, 0.14},
    {"{\\f50\\fscript\\fcharset0 Garamond;}",
     {"Minion", "Script", "CMMI", "CMTI", "Cursive"},
     0.1486},
    {"{\\f60 Haettenschweiler;}", {"Haettenschweiler", "Condensed", "Impact"}, 0.1},
};

// Consulted by classifyFace only when no table row keyword matched; a hit here picks the first row
// whose entry has family digit '2' and variant digit '0'. "Bookman" and "Georgia" appear in no
// row, so they reach a row only this way.
const std::vector<const char*> kSerifKeywords = {"Roman",    "CMR",      "CMCSC",   "CMBX",
                                                 "Garamond", "Palatino", "Bookman", "Georgia"};
// The sans fallback, tried after the serif list, picks the first row with family digit '1' and
// variant digit '0'.
const std::vector<const char*> kSansKeywords = {
    "Arial",     "Century Gothic", "Sans",   "Swiss",   "AvantGarde",
    "Helvetica", "FranklinGothic", "Tahoma", "Verdana", "Trebuchet"};
// Italic and bold come from these lists alone and are set whichever row was chosen; the match is a
// case-sensitive substring test, so "Italic" does not match "italic".
const std::vector<const char*> kItalicKeywords = {"CMTI", "CMMI", "Italic", "Oblique", "CMSL"};
const std::vector<const char*> kBoldKeywords = {"CMBX", "Bold", "Chicago"};

namespace {

// Only the first five keywords of a row are consulted, though a row has room for seven.
constexpr int kKeywordsConsulted = 5;

// Case-sensitive substring search in either name.
bool inEither(const char* key, const std::string& a, const std::string& b)
{
    return a.find(key) != std::string::npos || b.find(key) != std::string::npos;
}

// True at the first key found in either name; an empty list gives false.
bool anyIn(const std::vector<const char*>& keys, const std::string& a, const std::string& b)
{
    for (const char* k : keys)
        if (inEither(k, a, b))
            return true;
    return false;
}

// First row whose entry holds `c3` at position 3 (family digit) and, unless 0, `c4` at
// position 4 (variant digit). c3 == 0 tests position 4 only.
int firstRow(const RtfFontRow* table, char c3, char c4)
{
    // Entries are RTF font-table strings, so e[3] and e[4] are the two digits after "\f": for
    // "{\f20\froman…" they are '2' and '0'. With c3 = '2', c4 = '0' the loop returns 4; with c3 =
    // 0, c4 = '0' it skips row 0 ("f11") and returns 1.
    for (int i = 0; i < kRtfFontRows; ++i) {
        const char* e = table[i].entry;
        if (std::strlen(e) < 5)
            continue;
        if ((c3 == 0 || e[3] == c3) && (c4 == 0 || e[4] == c4))
            return i;
    }
    // Returns row 1 whatever table was passed, so the table must have at least two rows.
    return 1;
}

void takeRow(const RtfFontRow* table, FaceClass& fc, int row)
{
    // For "{\f11\fswiss\fcharset0 Arial Narrow;}" the tag is "f11" and, since only the first blank
    // counts, the face name is "Arial Narrow". For "{\f60 Haettenschweiler;}" it is
    // "Haettenschweiler".
    const std::string e = table[row].entry;
    fc.row = row;
    fc.fontTag = e.size() >= 5 ? e.substr(2, 3) : std::string();
    fc.blankRatio = table[row].blankRatio;
    // The face name stands between the first blank and the closing ";}".
    size_t blank = e.find(' ');
    // Without a blank the face name stays empty, and TextWord::classify then keeps the table's
    // blank ratio instead of measuring.
    if (blank == std::string::npos || e.size() < 2 || blank + 1 > e.size() - 2)
        fc.faceName.clear();
    else
        fc.faceName = e.substr(blank + 1, e.size() - 2 - (blank + 1));
}

} // namespace

FaceClass classifyFace(bool hasFont,
                       const std::string& fontName,
                       const std::string& descriptorName,
                       int flags,
                       const RtfFontRow* table)
{
    FaceClass fc;
    // No font: the first row with variant digit '0' (row 1 here). Italic and bold keep FaceClass's
    // defaults.
    if (!hasFont) {
        takeRow(table, fc, firstRow(table, 0, '0'));
        return fc;
    }
    int chosen = -1;
    // Rows are tried in table order and the first row with a matching keyword wins; the break
    // leaves only the inner loop, the outer condition ends the scan. "TimesNewRoman,Bold" misses
    // rows 0 to 3 and stops at row 4 through "Roman". Null keyword slots are skipped.
    for (int i = 0; i < kRtfFontRows && chosen < 0; ++i)
        for (int k = 0; k < kKeywordsConsulted; ++k) {
            const char* key = table[i].keywords[k];
            if (key && inEither(key, fontName, descriptorName)) {
                chosen = i;
                break;
            }
        }
    // Fallback order: serif keywords, sans keywords, then flag bit 0 before bit 1, so a font with
    // both bits set lands on the first family '3' row (row 7 here).
    if (chosen < 0) {
        if (anyIn(kSerifKeywords, fontName, descriptorName))
            chosen = firstRow(table, '2', '0');
        else if (anyIn(kSansKeywords, fontName, descriptorName))
            chosen = firstRow(table, '1', '0');
        else if (flags & 1) // fixed pitch
            chosen = firstRow(table, '3', 0);
        else if (flags & 2) // serif
            chosen = firstRow(table, '2', 0);
        else
            chosen = firstRow(table, 0, '0');
    }
    takeRow(table, fc, chosen);
    // "TimesNewRoman,Bold" gives bold through "Bold" and not italic.
    fc.italic = anyIn(kItalicKeywords, fontName, descriptorName);
    fc.bold = anyIn(kBoldKeywords, fontName, descriptorName);
    return fc;
}

// ---------------------------------------------------------------------------------------------
// TextFontInfo

namespace {
constexpr double kDefaultMinSpace = 0.15; // × size, when the font gives no average width
constexpr double kDefaultMaxSpace = 1.5;
constexpr double kMinSpaceOfAvg = 0.3; // × average glyph width
constexpr double kMaxSpaceOfAvg = 2.0;
} // namespace

// With hs = 1 and avg = 0.5 the space bounds are 0.15 and 1.0. A zero, negative or NaN average
// fails the test, keeps the default bounds 0.15·hs and 1.5·hs, and is stored as 0.
TextFontInfo::TextFontInfo(double hs, double avg) : horizScaling(hs), avgWidth(avg)
{
    minSpaceWidth = kDefaultMinSpace * horizScaling;
    maxSpaceWidth = kDefaultMaxSpace * horizScaling;
    if (avgWidth > 0) {
        minSpaceWidth = horizScaling * avgWidth * kMinSpaceOfAvg;
        maxSpaceWidth = horizScaling * avgWidth * kMaxSpaceOfAvg;
    } else {
        avgWidth = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// TextWord

namespace {
constexpr int kWordGrowth = 16;             // characters added to a word's arrays at a time
constexpr double kVerticalSizeScale = 0.95; // size written for vertical words
constexpr double kNoFontAscent = 0.95;
constexpr double kNoFontDescent = -0.35;
} // namespace

// pos is the page's character counter when the word opened; box, text and direction are filled by
// addChar.
TextWord::TextWord(double ox, double oy, double yBase, int pos, TextFontInfo* f, double fs)
    : y_base(yBase), x0(ox), y0(oy), charPos(pos), font(f), fontSize(fs)
{
}

void TextWord::classify(BlankMeasure measure, void* measureCtx, const RtfFontRow* table)
{
    // A record counts as a font when it has a Poppler font, a name, a descriptor name or non-zero
    // flags; a word without a record is classified as fontless.
    FaceClass fc = font ? classifyFace(font->gfxFont != nullptr || !font->name.empty() ||
                                           !font->descriptorName.empty() || font->flags != 0,
                                       font->name, font->descriptorName, font->flags, table)
                        : classifyFace(false, "", "", 0, table);
    fontTag = fc.fontTag;
    faceName = fc.faceName;
    blankRatio = fc.blankRatio;
    bold = fc.bold;
    italic = fc.italic;
    // A measured blank replaces the table's ratio, scaled by 72 / fontSize: a result of 0.0278 at
    // size 10 gives 0.2. A zero size is skipped, which also avoids the division.
    if (measure && !faceName.empty() && fontSize != 0) {
        double inches = measure(measureCtx, faceName, static_cast<float>(fontSize), bold, italic);
        blankRatio = inches * 72.0 / fontSize;
    }
}

// text and xRight grow by kWordGrowth slots when full and always hold len entries in use. The
// first character fixes the direction: under 1 unit across and over 1 along y makes the word
// vertical, 3 when the text matrix b is negative, else 2.
void TextWord::addChar(double x, double y, double dx, double dy, char16_t u, bool tmNegB)
{
    if (len == size) {
        size += kWordGrowth;
        text.resize(size);
        xRight.resize(size);
    }
    text[len] = u;
    if (len == 0) {
        if (std::fabs(dx) < 1 && std::fabs(dy) > 1) {
            yMin = y;
            vertical = tmNegB ? 3 : 2;
            sizeScale = kVerticalSizeScale;
        } else {
            xMin = x;
        }
        double asc = font ? font->ascent : kNoFontAscent;
        double desc = font ? font->descent : kNoFontDescent;
        if (vertical == 0) {
            // Horizontal words take their height from the font: baseline y = 700, ascent 0.95,
            // descent −0.35 and size 10 give yMin 690.5 and yMax 703.5. Vertical words use the
            // same numbers across x.
            yMin = y - asc * fontSize;
            yMax = y - desc * fontSize;
        } else {
            xMin = x - asc * fontSize;
            xMax = x - desc * fontSize;
        }
    }
    // xRight holds each character's far edge along the writing direction, and the word's end edge
    // follows the last character.
    if (vertical == 0) {
        xRight[len] = x + dx;
        xMax = x + dx;
    } else {
        xRight[len] = y + dy;
        yMax = y + dy;
    }
    ++len;
}

void TextWord::merge(const TextWord& other)
{
    tk_log(3, "TextWord::merge");
    // The right edge is taken from other, so other is expected to follow this word; xMin, next and
    // spaceAfter are left as they were. Capacity grows to exactly the joined length.
    xMax = other.xMax;
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
    if (size < len + other.len) {
        size = len + other.len;
        text.resize(size);
        xRight.resize(size);
    }
    for (int i = 0; i < other.len; ++i) {
        text[len + i] = other.text[i];
        xRight[len + i] = other.xRight[i];
    }
    len += other.len;
    charLen += other.charLen;
}

bool TextWord::xyBefore(const TextWord& other) const
{
    // Strict order on (xMin, yMin): words with equal keys are not before one another, which
    // addWord relies on to keep arrival order. A NaN key compares false both ways.
    return xMin < other.xMin || (xMin == other.xMin && yMin < other.yMin);
}

namespace {
// Effective size: sizes up to 400 points are reduced by size/1000 of themselves.
double effectiveSize(double x, double scale)
{
    // Sizes above 400 are only scaled. At 12 with scale 1: 12 × (1 − 0.012) = 11.856; at 400 the
    // result is 240.
    if (x / 1000 > 0.4)
        return x * scale;
    return x * (1 - x / 1000) * scale;
}
} // namespace

double TextWord::getFontSize(double fontScale) const
{
    // A zero or negative size gives 0.
    if (fontSize <= 0)
        return 0;
    return effectiveSize(fontSize, fontScale);
}

// ---------------------------------------------------------------------------------------------
// TextLine

TextLine::TextLine(TextWord* first)
{
    // The line starts as its one word, which is both head and tail of the word list.
    xMin = first->xMin;
    xMax = first->xMax;
    yMin = first->yMin;
    yMax = first->yMax;
    y_base = first->y_base;
    font = first->font;
    fontSize = first->fontSize;
    len = first->len;
    vertical = first->vertical;
    group = first->group;
    words = lastWord = first;
}

double TextLine::getFontSize(double fontScale) const
{
    double x = fontSize;
    // A negative line size falls back to the first word's effective size, which is then passed
    // through effectiveSize once more.
    if (x < 0)
        x = words ? words->getFontSize(fontScale) : 0;
    return effectiveSize(x, fontScale);
}

// Other's words move into this line, and other keeps its box and text but no words. Into an empty
// line everything is taken over as is; otherwise one blank joins the two texts.
void TextLine::merge(TextLine& other)
{
    if (!other.words)
        return;
    if (!words) {
        xMin = other.xMin;
        xMax = other.xMax;
        yMin = other.yMin;
        yMax = other.yMax;
        y_base = other.y_base;
        xSpaceR = other.xSpaceR;
        words = other.words;
        lastWord = other.lastWord;
        text = other.text;
        xRight = other.xRight;
        len = other.len;
        other.words = other.lastWord = nullptr;
        return;
    }
    xMax = other.xMax;
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
    xSpaceR = other.xSpaceR;
    lastWord->spaceAfter = true;
    lastWord->next = other.words;
    lastWord = other.lastWord;
    other.words = other.lastWord = nullptr;
    size_t n = static_cast<size_t>(std::max(len, 0));
    size_t m = static_cast<size_t>(std::max(other.len, 0));
    // With lengths 3 and 2 the result has 6 slots: the blank sits at index 3 and its edge is
    // other's xMin. buildText reproduces the same blank through spaceAfter.
    text.resize(n + m + 1);
    xRight.resize(n + m + 1);
    text[n] = 32;
    xRight[n] = other.xMin;
    for (size_t i = 0; i < m; ++i) {
        text[n + 1 + i] = other.text[i];
        xRight[n + 1 + i] = other.xRight[i];
    }
    len = static_cast<int>(n + m + 1);
}

void TextLine::buildText()
{
    // Count first, so the arrays hold exactly the characters and blanks that are written.
    size_t count = 0;
    // A blank is counted only after a word marked spaceAfter that has a successor, so the line
    // never ends in a blank.
    for (TextWord* w = words; w; w = w->next) {
        count += static_cast<size_t>(std::max(w->len, 0));
        if (w->spaceAfter && w->next)
            ++count;
    }
    text.assign(count, 0);
    xRight.assign(count, 0);
    size_t i = 0;
    for (TextWord* w = words; w; w = w->next) {
        for (int j = 0; j < w->len; ++j, ++i) {
            text[i] = w->text[j];
            xRight[i] = w->xRight[j];
        }
        if (w->spaceAfter && w->next) {
            text[i] = 32;
            xRight[i] = w->next->xMin;
            ++i;
        }
    }
    len = static_cast<int>(count);
}

namespace {
template <class R> double overlapOf(const R* a, const R* b)
{
    // A missing box gives 2, above any ratio two real boxes can give (at most 1).
    if (!a || !b)
        return 2;
    double ha = a->yMax - a->yMin;
    double hb = b->yMax - b->yMin;
    // A flat or inverted box has no height to relate an overlap to.
    if (!(ha > 0) || !(hb > 0))
        return 0;
    // Boxes 0..10 and 5..25 overlap by 5, giving max(0.5, 0.25) = 0.5; disjoint boxes give a
    // negative result.
    double o = std::min(a->yMax, b->yMax) - std::max(a->yMin, b->yMin);
    return std::max(o / ha, o / hb);
}
} // namespace

double verticalOverlap(const TextLine* a, const TextLine* b)
{
    return overlapOf(a, b);
}

double verticalOverlap(const TextBlock* a, const TextBlock* b)
{
    return overlapOf(a, b);
}

// ---------------------------------------------------------------------------------------------
// TextBlock

TextBlock::TextBlock(TextLine* first)
{
    xMin = first->xMin;
    xMax = first->xMax;
    yMin = first->yMin;
    yMax = first->yMax;
    xSpaceL = first->xSpaceL;
    xSpaceR = first->xSpaceR;
    maxFontSize = first->fontSize;
    vertical = first->vertical;
    group = first->group;
    lines = first;
}

// Walks the whole list on each call.
TextLine* TextBlock::lastLine() const
{
    TextLine* l = lines;
    while (l && l->next)
        l = l->next;
    return l;
}

void TextBlock::updateBox()
{
    TextLine* l = lines;
    if (!l)
        return;
    xMin = l->xMin;
    xMax = l->xMax;
    yMin = l->yMin;
    yMax = l->yMax;
    xSpaceL = l->xSpaceL;
    xSpaceR = l->xSpaceR;
    maxFontSize = l->fontSize;
    vertical = l->vertical;
    // The group is the first non-zero |group| among the lines. The left free space is the widest
    // and the right the narrowest of the lines'.
    group = std::abs(l->group);
    for (l = l->next; l; l = l->next) {
        xMin = std::min(xMin, l->xMin);
        yMin = std::min(yMin, l->yMin);
        xMax = std::max(xMax, l->xMax);
        yMax = std::max(yMax, l->yMax);
        xSpaceL = std::max(xSpaceL, l->xSpaceL);
        xSpaceR = std::min(xSpaceR, l->xSpaceR);
        maxFontSize = std::max(maxFontSize, l->fontSize);
        if (group == 0)
            group = std::abs(l->group);
    }
}

// Only the first line of each block is merged; other's later lines stay where they are, and the
// box is widened from the merged line.
void TextBlock::merge(TextBlock& other)
{
    if (!lines || !other.lines)
        return;
    lines->merge(*other.lines);
    xMax = lines->xMax;
    yMin = std::min(yMin, lines->yMin);
    yMax = std::max(yMax, lines->yMax);
    xSpaceR = lines->xSpaceR;
}

void TextBlock::append(TextBlock& d)
{
    if (!d.lines)
        return;
    if (!lines) {
        lines = d.lines;
    } else if (yMax <= d.yMin) {
        TextLine* last = lastLine();
        last->next = d.lines;
        last->flowNext = d.lines;
    } else {
        // Merge the two line lists by base line; D's lines never go before C's first line.
        TextLine* p = lines;
        TextLine* q = p->next;
        TextLine* r = d.lines;
        while (q && r) {
            if (q->y_base <= r->y_base) {
                p = q;
                q = q->next;
            } else {
                TextLine* rn = r->next;
                p->next = r;
                p->flowNext = r;
                r->next = q;
                r->flowNext = q;
                p = r;
                r = rn;
            }
        }
        if (!q && r) {
            p->next = r;
            p->flowNext = r;
        }
    }
    d.lines = nullptr;
    xMin = std::min(xMin, d.xMin);
    xMax = std::max(xMax, d.xMax);
    // yMax is taken from d in every case.
    yMax = d.yMax;
    xSpaceL = std::max(xSpaceL, d.xSpaceL);
    xSpaceR = std::min(xSpaceR, d.xSpaceR);
    maxFontSize = std::max(maxFontSize, d.maxFontSize);
}

namespace {
constexpr double kLineSlack = 0.6;  // × the placed line's font size: y-x order slack
constexpr double kBlockSlack = 0.5; // × the placed block's first line's font size

template <class R> bool yxBefore(const R& a, const R& b, double d)
{
    // Boxes further apart than the slack are ordered by yMin, then xMin; otherwise they share a
    // row and go by xMin. At size 10 the line slack is 6: a at 100..110 before b at 112..122 by y;
    // b at 103..113 shares a's row. The slack comes from a alone, so swapping the arguments can
    // give another answer.
    if (a.yMax - d < b.yMin || a.yMin + d > b.yMax)
        return a.yMin < b.yMin || (a.yMin == b.yMin && a.xMin < b.xMin);
    return a.xMin < b.xMin;
}
} // namespace

double lineSlack(const TextLine* a)
{
    return kLineSlack * a->fontSize;
}

double blockSlack(const TextBlock* a)
{
    // A block without lines has no slack.
    return a->lines ? kBlockSlack * a->lines->fontSize : 0;
}

bool TextBlock::isBefore(const TextBlock& other) const
{
    return yxBefore(*this, other, blockSlack(this));
}

bool lineBefore(const TextLine& a, const TextLine& b)
{
    return yxBefore(a, b, lineSlack(&a));
}

double minRangeOverlap(double a0, double a1, double b0, double b1)
{
    // An empty range gives 0. For 0..10 and 5..25 the overlap is 5, so the min form gives 0.25 and
    // maxRangeOverlap gives 0.5; disjoint ranges give negative results.
    if (a0 == a1 || b0 == b1)
        return 0;
    double o = std::min(a1, b1) - std::max(a0, b0);
    return std::min(o / (a1 - a0), o / (b1 - b0));
}

double maxRangeOverlap(double a0, double a1, double b0, double b1)
{
    if (a0 == a1 || b0 == b1)
        return 0;
    double o = std::min(a1, b1) - std::max(a0, b0);
    return std::max(o / (a1 - a0), o / (b1 - b0));
}

} // namespace word_layout
