// Runs and characters: a line's text with RTF's escapes, each word's difference from the
// paragraph's base format as a run group, URI links as HYPERLINK fields, underlines per
// character, and blanks that reproduce the gaps between words.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>

#include <Link.h>

#include "PDFR/pdf_uline_processor.h"
#include "PDFR/pdf_width_getter.h"
#include "TK/tk_log.h"
#include "word/RtfNumbers.h"
#include "word/RtfWriter.h"
#include "word/TagWord.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kExactColor = 0.005;   // a palette entry this close in every channel is the colour
constexpr double kNearColor = 0.25;     // else the first entry this close (the cube's next level)
constexpr double kGapWiden = 1.1;       // a gap between words is written 10% wider in blanks
constexpr double kUnderlineProbe = 0.5; // points left of a character's right edge
constexpr int kMaxGapBlanks = 10000;    // more blanks than any page holds: a degenerate font size
constexpr int kShortLine = 10;          // lines of fewer characters measure a little wider

// Symbol-font code -> the Unicode character it stands for (0: none).
struct SymbolTable
{
    // Indexed by Symbol-font code; entries the constructor doesn't set stay 0, the "none" marker.
    char16_t code[256] = {};
    SymbolTable()
    {
        // Writes the listed values into consecutive codes starting at first, so run(65, {a, b})
        // fills codes 65 and 66.
        auto run = [this](int first, std::initializer_list<char16_t> values) {
            for (char16_t v : values)
                code[first++] = v;
        };
        run(32, {0x0178});
        run(34, {0x2200});
        run(36, {0x2203});
        run(42, {0x2217});
        run(45, {0x2212});
        run(47, {0x2215});
        run(65, {0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399});
        run(75, {0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4,
                 0x03A5, 0x03C2, 0x2126, 0x039E, 0x03A8, 0x0396});
        run(91, {0x2213});
        run(93, {0x2126});
        run(97,
            {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03C6, 0x03BA,
             0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5});
        run(119, {0x03C9, 0x03BE, 0x03C8, 0x03B6, 0xFB01});
        run(125, {0xFB00});
        run(163, {0x2264, 0x2215, 0x221E, 0xFB03});
        run(171, {0x2194, 0x2190, 0x2191, 0x2192, 0x2193});
        run(178, {0x201C, 0x2265, 0x2213});
        run(182, {0x2202, 0x2219});
        run(185, {0x2260, 0x2261, 0x2248, 0x2026});
        run(199, {0x2229, 0x222A});
        run(204, {0x2282, 0x2286, 0x2208});
        run(211, {0xF6D9, 0xF8EA, 0x220F, 0x221A, 0x2219});
        run(217, {0x2227, 0x2228});
        run(229, {0x2211});
        run(242, {0x222B, 0x2320, 0x2502, 0x2321});
    }
};

const SymbolTable& symbolTable()
{
    // Built once, on the first call, and shared by every later lookup.
    static const SymbolTable table;
    return table;
}

void putText(std::FILE* f, const char* s)
{
    std::fputs(s, f);
}

// Blanks that fill a gap of `gap` points in the font selected in the metrics.
int gapBlanks(RtfMetrics& m, double gap)
{
    // The metrics give inches; times 72 makes the blank's width points, the unit of gap.
    const double blank = m.width(" ") * 72;
    // A zero, negative, NaN or infinite blank width gives no blanks rather than a division by it;
    // the negated comparison is what also catches NaN.
    if (!(blank > 0) || !std::isfinite(blank))
        return 0;
    const int n = rtfInt(gap / blank + 0.5);
    return n > kMaxGapBlanks ? kMaxGapBlanks : n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Output helpers

void output_to_file(std::FILE* stream, const char* bytes, int len)
{
    // Zero or negative lengths write nothing, so an empty text never reaches fwrite.
    if (len > 0)
        std::fwrite(bytes, 1, static_cast<size_t>(len), stream);
}

void RtfOut::put(std::string_view text)
{
    writeFn(file, text.data(), static_cast<int>(text.size()));
}

void RtfOut::format(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the full length the text needs even when it cuts it short to fit buf; a
    // negative result is an encoding error and nothing is written.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    // Texts of up to 511 characters fit buf together with their terminator and are written
    // straight from it.
    if (static_cast<size_t>(n) < sizeof buf) {
        writeFn(file, buf, n);
        return;
    }
    // Longer texts are formatted again into a buffer of the needed length plus the terminator;
    // va_start is called a second time because the first vsnprintf used up the argument list.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    writeFn(file, big.data(), n);
}

void RtfScreenMetrics::setFont(const std::string& face, float size, bool bold, bool italic)
{
    // These forward to process-wide singletons, so the font selected here applies to every later
    // width call through any RtfScreenMetrics.
    pdf_width_getter::instance().set_font(face, size, bold, italic);
}

double RtfScreenMetrics::width(std::string_view text)
{
    return pdf_width_getter::instance().get_width(text);
}

bool RtfScreenMetrics::isUnderline(double x, double y)
{
    return pdf_uline_processor::instance().is_underline(x, y);
}

std::string rtfEncodeUri(std::string_view uri)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(uri.size());
    for (unsigned char c : uri) {
        // Example: a space (0x20) becomes "%20" and '"' becomes "%22"; RTF's own syntax characters
        // are encoded too, so the target can sit inside the quoted field instruction.
        if (c < 0x21 || c >= 0x7F || c == '"' || c == '\\' || c == '{' || c == '}') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const std::string* linkUri(const ::LinkAction* action)
{
    // Null actions and every other kind of action have no URI.
    if (action == nullptr || action->getKind() != actionURI)
        return nullptr;
    // The cast is reached only after the kind check; the pointer refers to the action's own
    // string, so it is valid only as long as the action is.
    return &static_cast<const LinkURI*>(action)->getURI();
}

void rtfOpenLink(RtfOut& out, const std::string& uri)
{
    // The blank after HYPERLINK separates the field's name from its target.
    const std::string target = rtfEncodeUri(uri);
    // Leaves three groups open (the field, its result and an inner group) for the linked text;
    // rtfCloseLink's three braces close them.
    out.format("{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"%s\"}}\n{\\fldrslt{", target.c_str());
}

void rtfCloseLink(RtfOut& out)
{
    out.format("\n}}}");
}

bool rtfLinkContinues(const ::LinkAction* link, const RtfLineFlags& flags)
{
    const std::string* uri = linkUri(link);
    // Compares URI text, so two distinct action objects with the same target count as one link.
    return flags.link && uri != nullptr && *uri == flags.linkTarget;
}

void rtfLinkWord(RtfOut& out, const ::LinkAction* link, RtfLineFlags& flags)
{
    // Closing comes before opening, so a word linking to a different URI ends the old field and
    // then starts its own. Example: words with URIs x, x and none: the first opens a field, the
    // second stays in it, the third closes it.
    if (flags.link && !rtfLinkContinues(link, flags)) {
        rtfCloseLink(out);
        flags.link = false;
    }
    const std::string* uri = linkUri(link);
    if (!flags.link && uri) {
        rtfOpenLink(out, *uri);
        flags.link = true;
        flags.linkTarget = *uri;
    }
}

int symbolCode(char16_t c)
{
    // 0 is the marker of empty table entries and has no code of its own.
    if (c == 0)
        return 0;
    const SymbolTable& t = symbolTable();
    // A linear scan returns the first, and so smallest, code holding c.
    for (int i = 0; i < 256; ++i)
        if (t.code[i] == c)
            return i;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Formats

std::string TagWord::getTagWord(const TextWord* w, int k, double fontScale)
{
    tk_log(3, "TagWord::getTagWord");
    std::string result;
    // tag is a member reused across calls, so it is cleared before this call's differences are
    // collected.
    tag.clear();
    // A null word asks for the paragraph's full base format instead of differences from it.
    if (w == nullptr) {
        if (bold)
            tag += "\\b";
        if (italic)
            tag += "\\i";
        if (!tag.empty())
            result = tag + " ";
        if (!fontTag.empty())
            result += "\\" + fontTag + " ";
        // A zero base size writes no \fs, leaving the reader's default size.
        if (fontSize != 0)
            result += "\\fs" + std::to_string(rtfInt(fontSize)) + " ";
        result += "\\cf" + std::to_string(color) + " ";
        return result;
    }
    // With a word, bold and italic are written only where they differ from the base, so closing
    // the word's run group returns to the base format.
    if (bold && !w->bold)
        tag += "\\b0";
    if (!bold && w->bold)
        tag += "\\b";
    if (italic && !w->italic)
        tag += "\\i0";
    if (!italic && w->italic)
        tag += "\\i";
    // Lowering and raising are not compared with the base: they are written whenever the word has
    // them.
    if (w->lowered)
        tag += "\\dn006";
    if (w->raised)
        tag += "\\up006";
    if (!tag.empty())
        result = tag + " ";
    // A word that never got a face keeps the base font ("\ " alone is no control word).
    if (fontTag != w->fontTag && !w->fontTag.empty())
        result += "\\" + w->fontTag + " ";
    // RTF's \fs counts half points, hence the factor 2. Example: a 12-point word at sizeScale 1
    // gives 24, and no \fs is written when the base fontSize is also 24.
    const double s = w->getFontSize(fontScale) * w->sizeScale * 2;
    if (fontSize != s)
        result += "\\fs" + std::to_string(rtfInt(s)) + " ";
    // k is the word's palette index from getColorIndex; a colour equal to the base's stays
    // implicit.
    if (k != color)
        result += "\\cf" + std::to_string(k) + " ";
    return result;
}

int TextPage::getColorIndex(double r, double g, double b, const std::vector<RtfColor>& palette)
{
    // Black maps to colour 0, the reader's default colour, without consulting the palette.
    if (r == 0 && g == 0 && b == 0)
        return 0;
    auto near = [&](const RtfColor& c, double d) {
        return std::fabs(c.r - r) < d && std::fabs(c.g - g) < d && std::fabs(c.b - b) < d;
    };
    // An exact match anywhere in the palette wins over an earlier near match. Example: with
    // palette [(1, 0, 0)], colour (0.9, 0.1, 0) fails the exact pass but every channel is within
    // 0.25, so it gets index 1; no close entry at all gives 0.
    for (size_t i = 0; i < palette.size(); ++i)
        if (near(palette[i], kExactColor))
            return static_cast<int>(i) + 1;
    for (size_t i = 0; i < palette.size(); ++i)
        if (near(palette[i], kNearColor))
            return static_cast<int>(i) + 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Widths

double TextWord::getScreenWidth(RtfMetrics& metrics) const
{
    // The width comes from the shared metrics state, so the word's font is selected before
    // measuring.
    metrics.setFont(faceName, static_cast<float>(fontSize), bold, italic);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(len > 0 ? len : 0));
    // Only the low byte of each character is measured, as the metrics read ANSI bytes.
    for (int i = 0; i < len; ++i)
        bytes += static_cast<char>(text[i] & 0xFF);
    return metrics.width(bytes) * 72;
}

double TextLine::getTextWidth(RtfMetrics& metrics) const
{
    // An empty line measures 0, which also keeps the pow below from dividing by zero.
    if (len <= 0)
        return 0;
    // Example: a 5-character line is widened by (25/5)^(1/16), about 1.106, and a 1-character line
    // by about 1.223; lines of 10 or more are not widened.
    const double f = len >= kShortLine ? 1.0 : std::pow(25.0 / len, 1.0 / 16);
    double sum = 0;
    const TextWord* last = nullptr;
    for (const TextWord* w = words; w; w = w->next) {
        sum += w->getScreenWidth(metrics);
        // The gap between consecutive words is taken from their page positions, not from measured
        // blanks.
        if (last)
            sum += w->xMin - last->xMax;
        last = w;
    }
    // A trailing space counts as the last word's blankRatio times its font size.
    if (last && last->spaceAfter)
        sum += last->blankRatio * last->fontSize;
    return sum * f;
}

// ---------------------------------------------------------------------------------------------
// Characters

void TextPage::dumpChar(std::FILE* file, char16_t c)
{
    if (c >= 256) {
        tk_log(3, "kod16='%x' kod10='%d' left='%c' right='%c'\n", c, c, (c >> 8) & 0xFF, c & 0xFF);
        switch (c) {
        case 0x201C:
        case 0x201D:
            std::fputc('"', file);
            return;
        case 0x2013:
            std::fputc('-', file);
            return;
        case 0x2018:
        case 0x2019:
            std::fputc('\'', file);
            return;
        case 0xFB00:
            putText(file, "ff");
            return;
        case 0xFB01:
            putText(file, "fi");
            return;
        case 0xFB03:
            putText(file, "ffi");
            return;
        default:
            break;
        }
        if (const int n = symbolCode(c)) {
            std::fprintf(file, "{\\field{\\*\\fldinst SYMBOL %d \\\\f Symbol }}", n);
            return;
        }
        // Each half of a surrogate pair is one 16-bit value: two groups in a row.
        std::fprintf(file, "{\\f63 \\u%u\\'3f}", static_cast<unsigned>(c));
        return;
    }
    const unsigned b = c;
    switch (b) {
    // Codes 11, 12 and 14 are written as the letter sequences ff, fi and ffi.
    case 14:
        putText(file, "ffi");
        return;
    case 11:
        putText(file, "ff");
        return;
    case 12:
        putText(file, "fi");
        return;
    // Backslash and braces are RTF syntax, so each is preceded by a backslash.
    case '\\':
    case '{':
    case '}':
        std::fputc('\\', file);
        std::fputc(static_cast<int>(b), file);
        return;
    default:
        break;
    }
    // Example: byte 19 is written as 48 and byte 28 as 57; the shifted range begins at 15.
    if (b >= 15 && b <= 28) {
        std::fputc(static_cast<int>(b + 29), file); // TeX fonts: 19-28 are the digits
        return;
    }
    if (b < 0x20 || b == 0x7F) {
        // Other control bytes are written as hex escapes: raw, a reader drops or breaks on them.
        std::fprintf(file, "\\'%02x", b);
        return;
    }
    std::fputc(static_cast<int>(b), file);
}

// ---------------------------------------------------------------------------------------------
// Lines
//
//   word:      [ w1 ]     [ w2 ]    [w3]
//   text:      h e l l o ␠ w o r l d ␠ !
//   xRight:    each character's right edge; a blank's edge is the next word's xMin
// A character whose right edge lies beyond the current word's right edge belongs to the next
// word, which starts a new run.

void TextPage::dumpLine(RtfOut& out,
                        TagWord base,
                        const std::vector<RtfColor>& palette,
                        const TextLine* line,
                        RtfLineFlags& flags)
{
    // A line without words writes nothing, not even the closing blank.
    const TextWord* w = line->words;
    if (w == nullptr)
        return;
    RtfMetrics& m = *out.metrics;
    double prevRight = w->xMax;
    bool prevSpace = w->spaceAfter;
    // A line marked with a bullet skips its first character.
    int i = flags.bullet ? 1 : 0;
    bool wordsLeft = true;
    // Indexing stops at the shortest of len, text and xRight, so mismatched sizes never read past
    // either vector.
    const int n = std::min(
        {line->len, static_cast<int>(line->text.size()), static_cast<int>(line->xRight.size())});
    while (i < n) {
        const char16_t c = line->text[i];
        const double edge = line->xRight[i];
        bool later;
        // Horizontal words are split by x; vertical words compare against yMax in whichever
        // direction the word runs, with yMax above or below yMin.
        if (w->vertical == 0)
            later = edge > w->xMax;
        else
            later = (w->yMax > w->yMin && edge > w->yMax) || (w->yMax < w->yMin && edge < w->yMax);
        // dumpLine opens runs only when it reaches a later word, so characters before the first
        // boundary keep the format current at entry; once the last word is passed, wordsLeft stays
        // false and no further word is taken.
        if (later && wordsLeft && w->next == nullptr) {
            // No later word: the rest of the line is still written, in the last word's run.
            wordsLeft = false;
        } else if (later && wordsLeft) {
            // Order: close the previous run, settle the link field, open the new run, then write
            // the gap blanks inside both.
            w = w->next;
            tk_log(3, "Word length=%d", w->len);
            if (flags.run) {
                std::fputc('}', out.file);
                flags.run = false;
            }
            rtfLinkWord(out, w->link, flags);
            const int k = getColorIndex(w->color[0], w->color[1], w->color[2], palette);
            const std::string t = base.getTagWord(w, k, out.fontScale);
            if (!t.empty()) {
                std::fputc('{', out.file);
                out.put(t);
                flags.run = true;
            }
            m.setFont(w->faceName, static_cast<float>(w->fontSize), w->bold, w->italic);
            // The gap is measured in the new word's font, selected just above, and widened by 10%.
            const double gap = (w->xMin - prevRight) * kGapWiden;
            int blanks = gapBlanks(m, gap);
            if (blanks > 0) {
                // When the character itself is a blank it supplies one of the gap's blanks.
                // Example: 4 gap blanks before a space write 3 plus the space.
                if (c == 32)
                    --blanks;
                for (int j = 0; j < blanks; ++j)
                    dumpChar(out.file, 32);
            } else if (c != 32 && prevSpace) {
                // With no gap blanks, a previous word that ended in a space still gets one blank
                // so the words don't run together.
                dumpChar(out.file, 32);
            }
            prevRight = w->xMax;
            prevSpace = w->spaceAfter;
        }

        // The underline is probed half a point inside the character at the line's baseline; for a
        // vertical word only characters past the last word's boundary are checked.
        const bool ul =
            m.isUnderline(edge - kUnderlineProbe, line->y_base) && (w->vertical == 0 || !wordsLeft);
        if (ul)
            putText(out.file, "{\\ul ");
        // Code 2 on a bullet line is skipped; the bullet flag lasts until the first non-blank
        // character is written.
        if (!(flags.bullet && c == 2)) {
            dumpChar(out.file, c);
            if (c != 32)
                flags.bullet = false;
        }
        if (ul)
            std::fputc('}', out.file);
        ++i;
    }
    // i equals n after the loop, so last is n - 1, or -1 for a line with no characters.
    const int last = std::min(i, n) - 1;
    // A line that doesn't end in a blank gets one, so its text doesn't join the next line's.
    if (last < 0 || line->text[last] != 32)
        dumpChar(out.file, 32);
    // Runs close at the end of each line, while an open HYPERLINK field stays open for the next
    // line's words.
    if (flags.run) {
        std::fputc('}', out.file);
        flags.run = false;
    }
}

} // namespace word_layout
