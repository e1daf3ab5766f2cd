// The Word layout engine's records: fonts, words, lines, blocks, flows and the page that owns
// them. The page collects a page's characters into words (word building) and analyses them into
// lines, blocks, flows and one page order (coalesce).
//
// Ownership: the page is an arena. Every word, line, block and flow is made by the page
// (newWord, newLine, newBlock, newFlow) and lives until the page's clear() or destruction.
// A pass that "destroys" a record only unlinks it from every list (and may call discard() to
// empty it); nothing is freed before clear(), so a stale prev pointer never dangles and an
// exception in the middle of a pass leaks nothing.
//
// Sizes: TextWord::getFontSize and TextLine::getFontSize take the font scale as an explicit
// input. The scale lives in the conversion's LayoutContext; the caller copies it into
// AnalysisOptions::fontScale for the analysis, and the page writer changes it while it writes.
//
// The records compile without the PDF engine: the graphics-state entry points are declared
// with forward-declared engine types and live in their own source file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pdfr {
class GfxState;
class GfxFont;
} // namespace pdfr
class LinkAction; // Poppler's link action; the page being displayed owns it

namespace word_layout {

// The RTF writer's types (word/RtfWriter.h, word/TagWord.h).
class RtfMetrics;
struct RtfDumpOptions;
struct RtfOut;
struct RtfColor;
struct RtfLineFlags;
class TagWord;

// Per-conversion layout state shared by the device, the analysis and the writer.
struct LayoutContext
{
    // Scale of every effective font size; 1.0 when the output device is made. The writer sets
    // it while it writes a page; the next page's analysis reads what it left.
    double fontScale = 1.0;
};

// The conversion modes and the font scale, given to TextPage::coalesce by the caller that
// reads the converter's settings.
struct AnalysisOptions
{
    bool tables_mode = false;     // table pre-pass (step 3) and table pass (step 9)
    bool physLayout_mode = false; // skips folding of single-word lines (step 7)
    bool physLayout = false;      // the device's physical-layout flag: plain y-x block order
    double fontScale = 1.0;       // the LayoutContext's scale at the time of the analysis
};

// One row of the RTF font table: entry, up to seven keywords (five consulted), blank ratio.
struct RtfFontRow
{
    const char* entry;
    const char* keywords[7];
    double blankRatio;
};
inline constexpr int kRtfFontRows = 12;
extern const RtfFontRow rtf_font_table[kRtfFontRows];

// Keyword lists used when no font-table row matches.
extern const std::vector<const char*> kSerifKeywords;
extern const std::vector<const char*> kSansKeywords;
extern const std::vector<const char*> kItalicKeywords;
extern const std::vector<const char*> kBoldKeywords;

// The result of the face classification of a word's font names.
struct FaceClass
{
    int row = 1; // chosen rtf_font_table row
    std::string fontTag;
    std::string faceName;
    double blankRatio = 0;
    bool bold = false;
    bool italic = false;
};
// hasFont false: no font was set (row 1, no bold or italic). flags: font descriptor flags
// (bit 1 fixed pitch, bit 2 serif). table: the kRtfFontRows rows searched (the HTML fork has a
// table of its own of the same shape).
FaceClass classifyFace(bool hasFont,
                       const std::string& fontName,
                       const std::string& descriptorName,
                       int flags,
                       const RtfFontRow* table = rtf_font_table);

// Screen width of one blank in inches: (face, size, bold, italic). The device passes the
// width measurer; tests pass a function of their own, or none to keep the table ratio.
using BlankMeasure =
    double (*)(void* ctx, const std::string& face, float size, bool bold, bool italic);

// One per distinct font and effective horizontal scaling in use on the page.
class TextFontInfo
{
public:
    // Plain form, without a graphics state: avgWidth 0 gives the defaults 0.15 and 1.5.
    TextFontInfo(double horizScaling = 1.0, double avgWidth = 0.0);
    // From the graphics state (font, horizontal scaling, text matrix, widths of codes 0..255).
    explicit TextFontInfo(pdfr::GfxState* state);

    // True when the state's font is gfxFont and the effective scalings differ by less than 0.01.
    bool matches(pdfr::GfxState* state) const;
    // The same test on a font and an effective scaling.
    bool matches(const pdfr::GfxFont* font, double scaling) const;

    std::shared_ptr<pdfr::GfxFont> gfxFont; // may be null
    double horizScaling = 1.0;
    double avgWidth = 0.0;
    double minSpaceWidth = 0.15; // × font size; a smaller gap does not separate two words
    double maxSpaceWidth = 1.5;  // × font size; a larger gap never joins a word to a line

    // Cached from the font when the record is made (the state-free tests set them directly).
    double ascent = 0.95;       // × font size above the baseline; 0.95 without a font
    double descent = -0.35;     // × font size, negative below the baseline; -0.35 without a font
    std::string name;           // the font's name ("" when none)
    std::string descriptorName; // the font descriptor's font name ("" when none)
    int flags = 0;              // font descriptor flags
};

class TextWord
{
public:
    // Plain form: no graphics state, no width measurer. Classification is left empty (call
    // classify); yBase is the device y of the origin.
    TextWord(double x0, double y0, double yBase, int charPos, TextFontInfo* font, double fontSize);

    // Classification of the word's font (table row, tag, face, bold, italic) against `table`
    // and, when measure is given and the face name is not empty, the blank ratio measured on
    // screen.
    void classify(BlankMeasure measure = nullptr,
                  void* measureCtx = nullptr,
                  const RtfFontRow* table = rtf_font_table);

    // One character in device space: origin (x, y), advance (dx, dy). tmNegB: the text
    // matrix's second element is negative (a vertical word then gets vertical = 3).
    void addChar(double x, double y, double dx, double dy, char16_t u, bool tmNegB = false);
    void merge(const TextWord& other);
    bool xyBefore(const TextWord& other) const;
    double getFontSize(double fontScale) const;
    std::u16string str() const { return std::u16string(text.begin(), text.begin() + len); }
    // Width in points of the word on the screen font (the low byte of each character).
    double getScreenWidth(RtfMetrics& metrics) const;

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double y_base = 0;
    double x0 = 0, y0 = 0;
    // The origin in device space (x0, y0 through the CTM of the word's start); link areas are
    // matched against it.
    double originX = 0, originY = 0;
    const LinkAction* link = nullptr;
    std::vector<char16_t> text; // capacity `size`, `len` used
    std::vector<double> xRight;
    int len = 0;
    int size = 0;
    int charPos = 0;
    int charLen = 0;
    TextFontInfo* font = nullptr; // owned by the page
    double fontSize = 0;
    double blankRatio = 0;
    bool spaceAfter = false;
    TextWord* next = nullptr;
    bool bold = false, italic = false;
    bool raised = false, lowered = false;
    std::string fontTag;
    std::string faceName;
    int vertical = 0; // 0 horizontal; 2 vertical; 3 vertical with a negative text matrix b
    int group = 0;    // column-candidate id of the table pre-pass
    double sizeScale = 1.0;
    double color[3] = {0, 0, 0};
};

class TextLine
{
public:
    // A new line from its first word: box, y_base, font, fontSize, len, vertical, group.
    explicit TextLine(TextWord* first);
    TextLine() = default;

    // Joins other to the end of this line (one blank between). A wordless other changes
    // nothing; a wordless this takes over other's words, box, text and base line.
    void merge(TextLine& other);
    double getFontSize(double fontScale) const;
    // Refill text and xRight from the words (a blank after a word with spaceAfter and a
    // following word); len follows.
    void buildText();
    std::u16string str() const { return std::u16string(text.begin(), text.begin() + len); }
    // Width in points of the line from its words' screen widths and the gaps between them.
    double getTextWidth(RtfMetrics& metrics) const;

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double y_base = 0;
    double xSpaceL = 0, xSpaceR = 0;
    TextFontInfo* font = nullptr;
    double fontSize = 0;
    TextWord* words = nullptr;
    TextWord* lastWord = nullptr;
    std::vector<char16_t> text;
    std::vector<double> xRight;
    int len = 0;
    TextLine* pageNext = nullptr;
    TextLine* next = nullptr;
    TextLine* flowNext = nullptr;
    int vertical = 0;
    int group = 0;
    double cellXMax = 0, cellXMin = 0;
    int rowId = 0;
};

// Vertical overlap of two lines or blocks as the larger fraction of either height; 2 when
// one is missing; 0 when either height is zero or negative.
double verticalOverlap(const TextLine* a, const TextLine* b);
class TextBlock;
double verticalOverlap(const TextBlock* a, const TextBlock* b);

class TextBlock
{
public:
    TextBlock() = default;
    // A new block from its first line.
    explicit TextBlock(TextLine* first);

    void updateBox();
    void merge(TextBlock& other);                // joins the first lines of the two blocks
    void append(TextBlock& below);               // joins the lines of a block below, by base line
    bool isBefore(const TextBlock& other) const; // block y-x order, slack 0.5 × first line size
    TextLine* lastLine() const;

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double xSpaceL = 0, xSpaceR = 0;
    double ySpaceT = 0, ySpaceB = 0;
    double maxFontSize = 0;
    TextLine* lines = nullptr;
    TextBlock* next = nullptr;
    TextBlock* prev = nullptr;
    int vertical = 0;
    int group = 0;
    int tableTag = 0; // table number × 1000 + distinct column groups; 0 for ordinary blocks
};

class TextFlow
{
public:
    double yMin = 0, yMax = 0;
    double ySpaceT = 0, ySpaceB = 0;
    TextBlock* blocks = nullptr;
    TextLine* lines = nullptr;
    TextFlow* next = nullptr;
    int vertical = 0;
};

// Range overlap of [a0, a1] and [b0, b1]: 0 when either is empty; otherwise the smaller (min)
// or larger (max) of overlap / length of either range (negative when apart).
double minRangeOverlap(double a0, double a1, double b0, double b1);
double maxRangeOverlap(double a0, double a1, double b0, double b1);
// Line y-x order with slack 0.6 × a.fontSize.
bool lineBefore(const TextLine& a, const TextLine& b);
double lineSlack(const TextLine* a);   // 0.6 × fontSize
double blockSlack(const TextBlock* a); // 0.5 × the first line's fontSize (0 without lines)

class TextPage
{
public:
    explicit TextPage(bool rawOrder = false);
    // The HTML fork derives its page from this one, with its own line fit and analysis.
    virtual ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // ---- word building (driven by the output device) ----
    void updateFont(pdfr::GfxState* state);
    void beginWord(pdfr::GfxState* state, double x0, double y0);
    // x, y, dx, dy in user space; c the character code; u its uLen UTF-16 units.
    void addChar(pdfr::GfxState* state,
                 double x,
                 double y,
                 double dx,
                 double dy,
                 unsigned c,
                 const std::uint16_t* u,
                 int uLen);
    void endWord();
    // Takes a word made by newWord into the page list (a word of no characters is dropped).
    void addWord(TextWord* word);
    void clear();
    void setPageSize(double w, double h)
    {
        pageWidth = w;
        pageHeight = h;
    }
    // The width measurer the state-based word construction uses for the blank ratio. By
    // default the registered pdf_width_getter (its singleton assertion fires when there is
    // none); tests give a function of their own.
    void setBlankMeasure(BlankMeasure m, void* ctx)
    {
        measure_ = m;
        measureCtx_ = ctx;
    }
    // The font table that word building classifies against (kRtfFontRows rows); by default
    // rtf_font_table.
    void setFontTable(const RtfFontRow* table) { fontTable_ = table; }
    const RtfFontRow* fontTable() const { return fontTable_; }

    // The record updateFont takes for a font (null: no font) at an effective horizontal
    // scaling: the first of `fonts` that matches, found through an index; null when none does.
    TextFontInfo* findFont(const pdfr::GfxFont* font, double scaling) const;

    // ---- arena ----
    TextFontInfo* newFont(const TextFontInfo& proto);
    TextWord*
    newWord(double x0, double y0, double yBase, int charPos, TextFontInfo* font, double fontSize);
    TextLine* newLine(TextWord* first);
    TextLine* newLine();
    TextBlock* newBlock(TextLine* first);
    TextBlock* newBlock();
    TextFlow* newFlow();
    // Empties a record that a pass has unlinked from every list ("destroyed").
    static void discard(TextLine* line);
    static void discard(TextBlock* block);

    // ---- page analysis ----
    // Runs the passes in their fixed order; leaves `lines` (page order) and `flows`.
    void coalesce(const AnalysisOptions& opts);
    // The device's debug switch: when a stream is set, coalesce first writes the page's
    // collected words to it in the fixture format (LayoutFixture.h), so that a layout fault
    // seen on a real page becomes a fixture of a few lines. Null (the default): nothing.
    void setFixtureOutput(std::ostream* out) { fixtureOut_ = out; }
    double fontScale() const { return opts_.fontScale; }
    const AnalysisOptions& options() const { return opts_; }

    // The passes (also called one by one by tests and by the forks).
    TextWord* removeDuplicates(TextWord* words);
    TextWord* mergeWords(TextWord* words);
    // Score of a word against a line (-1: no fit) and the gap; buildLines takes the lowest.
    virtual double lineFit(const TextLine* line, const TextWord* word, double* gap) const;
    // How far (in base-line distance) buildLines looks for lines that may take a word: the
    // lines farther away are never a fit by lineFit, unless lineFitsOverlap. Infinite: every
    // line is tried.
    virtual double lineFitReach(const TextWord* word) const;
    // Whether lineFit also takes a word whose box overlaps the line's by a positive height,
    // whatever their base lines: buildLines then also tries the lines by their boxes. This
    // fork: no.
    virtual bool lineFitsOverlap() const;
    // Whether a line refuses this word and, since words arrive in x order, every later word
    // too: buildLines then stops asking it, as soon as any later word that looks for a line
    // closes it. It must hold for every word further right once it holds for one. This fork:
    // never (a table group takes any gap).
    virtual bool lineClosed(const TextLine* line, const TextWord* word) const;
    TextLine* buildLines(TextWord*& words);
    void buildLineText(TextLine* lines);
    TextLine* sortLines(TextLine* lines, double pageWidth);
    // The second half of sortLines: xSpaceL and xSpaceR of each line of a list in y order,
    // from the lines beside it at its height (0 and pageWidth when there are none).
    static void setFreeSpace(TextLine* sorted, double pageWidth);
    TextLine* foldSingleWordLines(TextLine* lines);
    bool blockFit(const TextBlock* b, const TextLine* m) const;
    TextBlock* buildBlocks(TextLine* lines);
    bool lineFit2(const TextLine* l1, const TextLine* l2) const;
    bool blockFit2(const TextBlock* b1, const TextBlock* b2) const;
    TextBlock* orderBlocks(TextBlock* blocks, bool physLayout);
    TextBlock* absorbNestedBlocks(TextBlock* blocks);
    void linkFlowLines(TextBlock* blocks);
    bool flowFit(const TextFlow* f, const TextBlock* k) const;
    TextFlow* buildFlows(TextBlock* blocks, double pageHeight);
    TextLine* buildPageOrder(TextFlow* flows);

    // ---- RTF writer (word/RtfPageWriter.cc, word/RtfRuns.cc, word/TableWriter.cc) ----
    // Writes the analysed page: one frame per line (Exact), one per block (Optimized) or plain
    // paragraphs in reading order (Flowing). Sets opts.context->fontScale while it writes.
    void dump(std::FILE* file,
              void (*writeFn)(std::FILE*, const char*, int),
              const RtfDumpOptions& opts,
              std::vector<RtfColor> palette);
    // One line's characters, runs, links, underlines and gap blanks.
    static void dumpLine(RtfOut& out,
                         TagWord base,
                         const std::vector<RtfColor>& palette,
                         const TextLine* line,
                         RtfLineFlags& flags);
    // One 16-bit character with RTF's escapes and the substitutions of the target fonts.
    static void dumpChar(std::FILE* file, char16_t c);
    // The colour-table index of a fill colour (0 for black).
    static int getColorIndex(double r, double g, double b, const std::vector<RtfColor>& palette);
    // Opens the text-box shape of a vertical line; leaves "\shp" and "\shptxt" open.
    static void dumpFrame(RtfOut& out, const TextLine* line);

    // ---- fields ----
    bool rawOrder = false;
    double pageWidth = 0, pageHeight = 0;
    TextWord* curWord = nullptr;
    int charPos = 0;
    TextFontInfo* font = nullptr;
    double fontSize = 0;
    int nest = 0;
    TextWord* words = nullptr;
    TextWord* lastAdded = nullptr;
    TextLine* lines = nullptr; // after the analysis: the first line of the page order
    TextFlow* flows = nullptr;
    std::vector<TextFontInfo*> fonts; // owned through the arena
    // Words that duplicate removal and word merging took out of the list (checker input).
    long removedWords = 0;

private:
    bool indexedInsert(TextWord* word);
    bool tryFold(TextLine* s, TextLine* q);
    TextLine* findFoldTarget(TextLine* s, TextLine* n);

    AnalysisOptions opts_;
    std::ostream* fixtureOut_ = nullptr;
    BlankMeasure measure_ = nullptr;
    void* measureCtx_ = nullptr;
    const RtfFontRow* fontTable_ = rtf_font_table;
    std::deque<std::unique_ptr<TextFontInfo>> fontPool_;
    std::deque<TextWord> wordPool_;
    std::deque<TextLine> linePool_;
    std::deque<TextBlock> blockPool_;
    std::deque<TextFlow> flowPool_;
    // addWord's index of the word list by (xMin, yMin); see indexedInsert.
    std::multimap<std::pair<double, double>, TextWord*> wordIndex_;
    // findFont's index of `fonts`: (font address, horizontal scaling) to the record's place in
    // `fonts`. A page of many forms, each with a font of its own, makes a record per form.
    std::multimap<std::pair<std::uintptr_t, double>, std::size_t> fontIndex_;
    TextWord* indexHead_ = nullptr;
    TextWord* indexLast_ = nullptr;
    bool wordIndexOff_ = false;
    bool wordIndexStale_ = false;
};

} // namespace word_layout
