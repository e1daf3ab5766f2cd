// A compact text form of a page's collected words, for layout tests and for turning a fault
// seen on a real PDF into a few lines (the device's debug switch writes a page's words with
// writeFixture).
//
// One statement per line; '#' starts a comment; blank lines are ignored. Numbers are plain
// decimals (locale-independent). Text is UTF-8, one token; in double quotes it may hold blanks
// and the escapes \" \\ \uXXXX.
//
//   page W H                      page size in points (default 612 792)
//   font NAME [min=F] [max=F] [avg=F] [hs=F] [ascent=F] [descent=F]
//                                 a font record; avg/hs give min = 0.3 avg hs, max = 2 avg hs;
//                                 without them min = 0.15 hs, max = 1.5 hs (hs default 1).
//                                 The font "F" (0.15, 1.5, ascent 0.95, descent -0.35) always
//                                 exists.
//   word TEXT XMIN YMIN XMAX YMAX [key=value ...]
//                                 an explicit word; keys: base= (default YMAX), size= (default
//                                 YMAX - YMIN), font= (default F), pos= (charPos), clen=
//                                 (charLen, default the text length), vertical=, group=
//   w X BASE SIZE TEXT [key=value ...]
//                                 shorthand: xMin X, each character cw × SIZE wide (cw= default
//                                 0.5), yMin BASE - ascent × SIZE, yMax BASE - descent × SIZE of
//                                 the font; other keys as for `word`
//   grid [x=F] [y=F] [cw=F] [lh=F] [size=F] [font=NAME]
//   |text of one row
//   end                           a grid sketch: each '|' row is a base line (the first at y,
//                                 then every lh points), each run of non-blanks a word at
//                                 x + column × cw, cw wide per character (defaults x 0, y 12,
//                                 cw 6, lh 12, size 10, font F)
//
// Without pos=, each word gets the next free character position plus one (as if a blank
// stood between consecutive words), so that no two words are contiguous unless a fixture says
// so with pos=.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace word_layout {

class TextPage;

struct FixtureError : std::runtime_error
{
    FixtureError(int line, const std::string& what);
    int line;
};

struct FixtureFont
{
    std::string name;
    double minSpace = 0.15, maxSpace = 1.5, avgWidth = 0, horizScaling = 1;
    double ascent = 0.95, descent = -0.35;
};

struct FixtureWord
{
    std::u16string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double base = 0, size = 0;
    std::string font = "F";
    int charPos = -1; // -1: assigned when loading
    int charLen = -1; // -1: the text length
    int vertical = 0;
    int group = 0;
};

struct LayoutFixture
{
    double pageWidth = 612, pageHeight = 792;
    std::vector<FixtureFont> fonts; // the font "F" first
    std::vector<FixtureWord> words; // in statement order
};

// Parses the text; throws FixtureError with the 1-based line number.
LayoutFixture parseFixture(std::string_view text);

// Clears the page, sets its size, makes the font records and adds every word through
// TextPage::addWord (characters spread evenly over the box).
void loadFixture(const LayoutFixture& fixture, TextPage& page);
inline void loadFixture(std::string_view text, TextPage& page)
{
    loadFixture(parseFixture(text), page);
}

// Writes the page's collected word list (before the analysis) in the explicit form, so that
// parseFixture + loadFixture give the same words back.
void writeFixture(const TextPage& page, std::ostream& out);

} // namespace word_layout
