// The RTF writer's shared types: the block writer, the colour palette, the text measurement and
// underline source, and what the output device gives the page writer (TextPage::dump).
//
// Output: every text of the writer goes to one stdio stream; the longer format texts go
// through the device's block writer, single characters and control words straight to the
// stream. Write errors are left in the stream's error flag for the device to check at close.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class LinkAction; // Poppler's link action

namespace word_layout {

struct LayoutContext;

// The output device's block writer: writes len bytes to the stream.
using RtfWriteFn = void (*)(std::FILE* stream, const char* bytes, int len);

// One colour of the document's colour table; channels 0..1. Palette entry i is colour i + 1
// of the table (colour 0 is the reader's default colour).
struct RtfColor
{
    double r = 0, g = 0, b = 0;
};
using RtfPalette = std::vector<RtfColor>;

// Text widths on the screen font and the page's underlines. The device's form reads the
// registered width measurer and underline detector; tests give fixed advances.
class RtfMetrics
{
public:
    virtual ~RtfMetrics() = default;
    // Selects the font of the following measurements (face name, size in points).
    virtual void setFont(const std::string& face, float size, bool bold, bool italic) = 0;
    // Width in inches of a text of ANSI bytes in the selected font.
    virtual double width(std::string_view text) = 0;
    // Whether a character at device (x, y) is underlined.
    virtual bool isUnderline(double x, double y) = 0;
};

// The form used in a conversion: pdf_width_getter and pdf_uline_processor, each through its
// registration (the singleton assertion fires when one is missing).
class RtfScreenMetrics : public RtfMetrics
{
public:
    void setFont(const std::string& face, float size, bool bold, bool italic) override;
    double width(std::string_view text) override;
    bool isUnderline(double x, double y) override;
};

// What the page writer needs beside the page (given by RtfOutputDev::flushPage).
struct RtfDumpOptions
{
    bool physLayout = false;          // the device's physical-layout flag: Exact mode
    bool noframe_mode = false;        // the converter's setting: Flowing mode
    LayoutContext* context = nullptr; // holds fontScale, which the writer sets and lowers
    RtfMetrics* metrics = nullptr;    // null: RtfScreenMetrics
};

// The stream, block writer, measurement and current font scale of a page being written.
struct RtfOut
{
    std::FILE* file = nullptr;
    RtfWriteFn writeFn = nullptr;
    RtfMetrics* metrics = nullptr;
    double fontScale = 1.0;

    // Writes a formatted text through writeFn (numbers in the "C" form: no locale applies to
    // "%d").
    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void put(std::string_view text);
};

// The flags that the page writer and dumpLine share from line to line.
struct RtfLineFlags
{
    bool bullet = false;    // the line began with a bullet, written as "\bullet"
    bool link = false;      // a HYPERLINK field is open
    bool run = false;       // a run group "{" is open
    std::string linkTarget; // the URI of the open HYPERLINK field
};

// The block writer of the device: fwrite to the stream.
void output_to_file(std::FILE* stream, const char* bytes, int len);

// A link target as it is written into a HYPERLINK field: '"', '\', '{', '}', bytes below 0x21
// and from 0x7F percent-encoded (none of them is legal raw in a URI).
std::string rtfEncodeUri(std::string_view uri);

// The opening of a HYPERLINK field around the following text, and its closing (a line feed
// and "}}}").
void rtfOpenLink(RtfOut& out, const std::string& uri);
void rtfCloseLink(RtfOut& out);

// Puts the next word into the right HYPERLINK field: the open field is closed when the word has
// no link or a link to another target (a word whose link is no URI action has none), and a word
// whose link has a URI opens a field when none is open. Words with the same URI share a field.
void rtfLinkWord(RtfOut& out, const ::LinkAction* link, RtfLineFlags& flags);
// Whether a word with this link stays in the open HYPERLINK field (false when none is open).
bool rtfLinkContinues(const ::LinkAction* link, const RtfLineFlags& flags);

// The Symbol-font code of a Unicode character, 0 when it has none (the smallest code when
// two codes stand for it).
int symbolCode(char16_t c);

// The URI of a word's link action, or null when the action is not a URI action.
const std::string* linkUri(const ::LinkAction* action);

} // namespace word_layout
