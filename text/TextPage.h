// The Text converter's layout engine: the characters the interpreter draws on one page become
// words, the words lines, every character of a line gets an output column, the lines are ordered
// down the page, and the page is written as plain text in physical layout: each line starts at
// its column (padded with blanks), vertical gaps become blank lines, a form feed ends the page.
//
// All coordinates are device coordinates of the page displayed at 72 dpi (points, y growing
// downwards); sizes are in the same unit.
//
// The engine is fed through two small records, TextState and TextFontDesc, which the output
// device fills from the engine's graphics state and font (TextOutputDev.cc); hand-built pages in
// the tests fill them directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PDFR/GlyphText.h"

class UnicodeMap;

namespace layout_common {
class MaxTree;
}

namespace text_layout {

using Unicode16 = char16_t;

// What the layout reads of a font.
struct TextFontDesc
{
    const void* id = nullptr; // identity of the engine's font (matching of font infos)
    double ascent = 0.95;     // × font size, above the baseline
    double descent = -0.35;   // × font size, negative below the baseline
    bool composite = false;   // CID font
    bool type3 = false;
    std::vector<double> widths;     // codes 0..255, text-space units per font size unit
    std::vector<std::string> names; // glyph names of codes 0..255 (Type 3 size correction)
    double fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
};

// What the layout reads of the graphics state for one call.
struct TextState
{
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    double textMat[6] = {1, 0, 0, 1, 0, 0};
    double charSpace = 0;    // text-space units
    double wordSpace = 0;    // text-space units
    double horizScaling = 1; // the "Tz" value / 100
    double fontSize = 0;     // the "Tf" size
    double curX = 0, curY = 0;
    const TextFontDesc* font = nullptr; // none before the first "Tf"

    void transform(double x, double y, double* x1, double* y1) const;
    void transformDelta(double x, double y, double* x1, double* y1) const;
    void textTransformDelta(double x, double y, double* x1, double* y1) const;
    // The font size through the text matrix and the CTM.
    double transformedFontSize() const;
};

// The output encoding and end of line that the page is written in.
enum class TextEOL { unix_lf = 0, dos_crlf = 1, mac_cr = 2 };

struct TextEncoding
{
    TextEncoding(const UnicodeMap* m = nullptr, TextEOL e = TextEOL::dos_crlf) : map(m), eol(e) {}

    const UnicodeMap* map = nullptr; // none: nothing is written
    TextEOL eol = TextEOL::dos_crlf;

    // Bytes of one code point (none when the map cannot encode it). The code points below
    // kCachedChars are asked of the map once, on the first call, and then read from a table:
    // every character of every page is encoded at least twice (its columns, its bytes).
    std::string encode(char32_t c) const;
    // Output columns one code point takes: 1 for a Unicode encoding, else its byte count.
    int columns(char32_t c) const;
    bool unicode() const;
    std::string eolText() const;

    static constexpr char32_t kCachedChars = 0x800; // Latin, Greek, Cyrillic and more
    struct EncodedChars;
    mutable std::shared_ptr<const EncodedChars> cached; // of `map`, made on the first encode
};

// The characters of a line's UTF-16 text as they are written: a surrogate pair is one code
// point, a lone surrogate is U+FFFD, and a control character (below U+0020) is a blank, so that
// only the page's own ends of line and form feed structure the output. f(first unit, units,
// code point) is called once per character in order.
template <class F> void forEachOutputChar(const std::vector<Unicode16>& text, F f)
{
    for (size_t i = 0; i < text.size();) {
        const char32_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            f(i, size_t{2}, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            i += 2;
            continue;
        }
        char32_t c = u;
        if (u >= 0xD800 && u < 0xE000)
            c = 0xFFFD;
        else if (pdfr::isControlChar(u))
            c = 0x20;
        f(i, size_t{1}, c);
        ++i;
    }
}

//------------------------------------------------------------------------------------------------

class TextFontInfo
{
public:
    explicit TextFontInfo(const TextState& state);

    bool matches(const TextState& state) const;

    const TextFontDesc* font = nullptr; // not owned; may be none
    double horizScaling = 1;
    double minSpaceWidth = 0.15; // smallest gap that counts as a blank, × font size
    double maxSpaceWidth = 1.5;  // largest gap inside a line, × font size
};

class TextWord
{
public:
    TextWord(const TextState& state,
             double x0,
             double y0,
             int charPos,
             const TextFontInfo* font,
             double fontSize);

    // Appends one character at device x with advance dx.
    void addChar(double x, double y, double dx, double dy, Unicode16 u);
    // Takes the other's characters and right edge; the other word is not changed.
    void merge(const TextWord& other);
    int len() const { return static_cast<int>(text.size()); }

    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 0;
    double yBase = 0;
    std::vector<Unicode16> text;
    std::vector<double> xRight; // right edge of each character
    int charPos = 0;            // first drawn character of the page it covers
    int charLen = 0;            // drawn characters it covers, a blank included
    const TextFontInfo* font = nullptr;
    double fontSize = 0;
    bool spaceAfter = false;
};

class TextLine
{
public:
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, yBase = 0;
    double xSpaceL = 0, xSpaceR = 0;
    const TextFontInfo* font = nullptr;
    double fontSize = 0;
    std::vector<TextWord*> words;
    std::vector<Unicode16> text; // words with a blank after each word marked spaceAfter
    std::vector<double> xRight;
    std::vector<int> col; // output column of each character
    int len = 0;
    int convertedLen = 0; // output columns the line occupies
};

class TextBlock
{
public:
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double xSpaceL = 0, xSpaceR = 0;
    double ySpaceT = 0, ySpaceB = 0;
    double maxFontSize = 0;
    std::vector<TextLine*> lines;
};

class TextFlow
{
public:
    double yMin = 0, yMax = 0;
    double ySpaceT = 0, ySpaceB = 0;
    std::vector<TextBlock*> blocks;
    std::vector<TextLine*> lines; // in flow order
};

// Receives the page's bytes.
using TextOutputFunc = void (*)(void* stream, const char* text, int len);

class TextPage
{
public:
    explicit TextPage(TextEncoding encoding);
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    // Forgets the page: words, lines, blocks, flows and font infos.
    void clear();
    void setPageSize(double width, double height);

    void updateFont(const TextState& state);
    void beginWord(const TextState& state, double x0, double y0);
    // x, y, dx, dy in user space; u: uLen Unicode values.
    void addChar(const TextState& state,
                 double x,
                 double y,
                 double dx,
                 double dy,
                 unsigned code,
                 const Unicode16* u,
                 int uLen);
    void endWord();
    // Takes over the word (a word without characters is dropped).
    void addWord(std::unique_ptr<TextWord> word);

    // Lays the page out: words, lines, columns, order, blocks, flows, page order.
    void coalesce();
    // Writes the page in physical layout through the output function.
    void dump(void* stream, TextOutputFunc func, bool physLayout) const;

    // For the tests and the trace: the words (in x order once coalesce has begun), the lines in
    // page order after the layout.
    const std::vector<std::unique_ptr<TextWord>>& wordList() const { return words_; }
    const std::vector<TextLine*>& pageLines() const { return lines_; }
    std::vector<const TextFlow*> flowList() const;
    double currentFontSize() const { return fontSize_; }

private:
    double lineFit(const TextLine& line, const TextWord& word, double* space) const;
    bool blockFit(const TextBlock& block, const TextLine& line) const;
    bool flowFit(const TextFlow& flow, const TextBlock& block) const;

    static bool wordBefore(const TextWord& a, const TextWord& b);
    void sortWords();
    void removeDuplicates();
    void mergeFragments();
    void buildLines();
    void buildLineText(TextLine& line) const;
    void assignColumns();
    void underColumn(const layout_common::MaxTree& reach,
                     const layout_common::MaxTree& ends,
                     const std::vector<size_t>& byLeft,
                     size_t f,
                     double x,
                     int* best) const;
    void sortLines();
    void findLineSpace();
    void buildBlocks();
    void findBlockSpace();
    void buildFlows();
    void buildPageOrder();

    TextEncoding encoding_;
    double pageWidth_ = 0, pageHeight_ = 0;
    std::unique_ptr<TextWord> curWord_;
    int charPos_ = 0;
    const TextFontInfo* font_ = nullptr;
    double fontSize_ = 0;
    int nest_ = 0;

    std::vector<std::unique_ptr<TextWord>> words_; // they own the words
    bool wordsInOrder_ = true;                     // words_ is in x order
    bool wordsOneByOne_ = false; // a word's top is not a number: insertion one by one
    std::vector<std::unique_ptr<TextLine>> lineStore_;
    std::vector<TextLine*> lineList_; // creation order, then y-x order
    std::vector<std::unique_ptr<TextBlock>> blockStore_;
    std::vector<TextBlock*> blocks_;
    std::vector<std::unique_ptr<TextFlow>> flows_;
    std::vector<TextLine*> lines_; // page order
    std::vector<std::unique_ptr<TextFontInfo>> fonts_;
};

} // namespace text_layout
