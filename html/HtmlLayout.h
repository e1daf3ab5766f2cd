// The HTML converter's layout fork. Word building and the records are the Word layout engine's
// (word/TextLayout.h), with this fork's font table; the analysis is a simpler pass of its own
// (coalesce): lines, superscripts and subscripts folded into their neighbours, blocks and flows
// only to settle which lines merge, and one list of every line of the page in base-line order,
// which the page writer walks, positioning each line on its own. No tables, no frames.
//
// Sizes: this fork has no reduction of small sizes. The effective size of a word or line is its
// size × the font scale, which the page writer sets line by line and the next page's analysis
// reads as the writer left it (the device keeps it from page to page).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "word/TextLayout.h"

namespace html_layout {

using word_layout::kRtfFontRows;
using word_layout::RtfFontRow;
using word_layout::TextBlock;
using word_layout::TextFlow;
using word_layout::TextFontInfo;
using word_layout::TextLine;
using word_layout::TextWord;

// The CSS families of the HTML pages, in the shape of the Word table ("{\fNN Face;}", five
// keywords consulted, blank ratio). "Helvetica" selects Arial here.
extern const RtfFontRow html_font_table[kRtfFontRows];

// Effective sizes without the small-size reduction: fontSize × fontScale, 0 when fontSize ≤ 0;
// a line of negative size takes its first word's (0 without words).
double wordFontSize(const TextWord& w, double fontScale);
double lineFontSize(const TextLine& l, double fontScale);

// Text widths on the screen and the page's underlines, as the page writer needs them. The
// device's form reads the registered width measurer and underline detector; tests give fixed
// advances.
class HtmMetrics
{
public:
    virtual ~HtmMetrics() = default;
    // Selects the font of the following measurements (face name, size in points).
    virtual void setFont(const std::string& face, float size, bool bold, bool italic) = 0;
    // Width in inches of a text of ANSI bytes in the selected font.
    virtual double width(std::string_view text) = 0;
    // Width in inches of UTF-16 text in the selected font, characters it lacks in the font the
    // system (and a browser) falls back to.
    virtual double width(std::u16string_view text) = 0;
    // Screen pixels per point.
    virtual double pixelsPerPoint() = 0;
    // Whether a character at device (x, y) is underlined.
    virtual bool isUnderline(double x, double y) = 0;
};

// pdf_width_getter and pdf_uline_processor, each through its registration.
class HtmScreenMetrics : public HtmMetrics
{
public:
    void setFont(const std::string& face, float size, bool bold, bool italic) override;
    double width(std::string_view text) override;
    double width(std::u16string_view text) override;
    double pixelsPerPoint() override;
    bool isUnderline(double x, double y) override;
};

// Measured width of a word in points, in its face, size, bold and italic: a word of Latin-1
// characters as the ANSI bytes of its characters, any other word (Cyrillic, CJK, typographic
// quotes, ...) as the characters themselves.
double wordTextWidth(const TextWord& w, HtmMetrics& metrics);
// The width the line's text takes on the screen, in points: its words, the gaps between them
// (after a word whose xMax is not 0), a last blank; × (25 / len)^(1/16) for lines of fewer
// than 10 characters.
double lineTextWidth(const TextLine& l, HtmMetrics& metrics);

// The output device's block writer: writes len bytes to the stream.
using HtmWriteFn = void (*)(std::FILE* stream, const char* bytes, int len);
void htm_output_to_file(std::FILE* stream, const char* bytes, int len);

// What TextPage::dump needs beside the page.
struct HtmDumpContext
{
    HtmMetrics* metrics = nullptr; // null: HtmScreenMetrics
    double* fontScale = nullptr;   // the conversion's font scale, set line by line
    int topOffset = 0;             // added to every top (single-file mode)
    bool hasEncoding = true;       // the engine's text-encoding map exists
};

class TextPage : public word_layout::TextPage
{
public:
    TextPage();

    // This fork's line fit: the word joins a line whose base line is close and size alike, or
    // whose box it overlaps by more than 0.8 of either height.
    double lineFit(const TextLine* line, const TextWord* word, double* gap) const override;
    // Base lines within 0.12 × the line's size, sizes within 1.4: as the Word fork's.
    double lineFitReach(const TextWord* word) const override;
    // The box-overlap rule takes words at any base line.
    bool lineFitsOverlap() const override { return true; }
    // A line whose last word ends further left of the word than the largest gap: words arrive
    // in x order, so it refuses every later word too.
    bool lineClosed(const TextLine* line, const TextWord* word) const override;

    // The analysis: leaves `lines` (page order through pageNext) and `flows`; the word list is
    // consumed. fontScale: the scale the previous page's writing left.
    void coalesce(double fontScale);

    // The passes of this fork (also called one by one by tests).
    // Base-line order: each line goes before the first line it precedes (same base line within
    // 0.6 × its size and further left, or a base line more than that above). Through `next`.
    static TextLine* orderByBase(TextLine* lines);
    static bool baseBefore(const TextLine& h, const TextLine& l);
    // Single-word lines folded into the line beside them, marked raised or lowered.
    TextLine* foldScripts(TextLine* lines, double fontScale);
    // The lines of every flow (following flowNext) in base-line order, through pageNext.
    static TextLine* pageOrder(TextFlow* flows);

    // ---- the page writer (html/HtmPageWriter.cc) ----
    // Writes every line of the page order as a positioned block.
    void dump(std::FILE* file, HtmWriteFn writeFn, HtmDumpContext& ctx);
    // One 16-bit character: "<", ">", "&" and '"' as references, controls (below 0x20, DEL and
    // 0x80-0x9F) as a blank, other codes from 0xA0 as numeric references.
    static void dumpChar(std::FILE* file, HtmWriteFn writeFn, char16_t ch);
};

// The running style of one line, from its first word.
class TagWord
{
public:
    // fontScale: the scale at the time the line is written.
    TagWord(const TextWord* w, int color, double fontScale);

    // No word: the line's full style attributes, e.g. `id="_16.0" style="font-weight:bold;
    // font-family:Arial; font-size:16.0px; color:#000000` (the caller closes the quote).
    // A word and its colour: the difference of that word against the line style, "" when none.
    // p: screen pixels per point.
    std::string getTagWord(const TextWord* w, int color, double fontScale, double p);

    std::string tag;
    int color = 0;
    std::string fontName;
    bool bold = false;
    bool italic = false;
    double fontSize = 0; // effective size × sizeScale, points
};

// 0xRRGGBB of a word's fill colour.
int wordColor(const TextWord& w);

} // namespace html_layout
