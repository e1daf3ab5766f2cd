/*
 * Implements the RTF output device: the constructor opens the destination and writes the header
 * and font table, text callbacks feed the owned TextPage, and page graphics go on to the
 * forwarding renderer. A page runs through startPage (a pending section break is written and the
 * page size is held in twips), the text and link callbacks, then endPage or pageFailed, which
 * write the size line once. flushPage then analyses and writes the text and leaves the next
 * section break pending. The colour table goes out once, before the first page's text, and close()
 * or the destructor ends the document; closed, needClose and breakPending keep each of these
 * writes to one per occasion.
 */
#include "word/RtfOutputDev.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <Link.h>

#include "PDFR/GfxState.h"
#include "PDFR/Link.h"
#include "PDFR/link_area.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "word/RtfNumbers.h"
#include "word/kestrix_convertor.h"

namespace {

constexpr const char* kTag = "RtfOutputDev.cc";
// Compared with the whole file name; only an exact "-" selects standard output.
constexpr const char* kStandardOutput = "-";
constexpr const char* kCannotOpen = "Cannot open destination file";
constexpr const char* kCannotWrite = "Cannot write destination file";

// Page width factor when tables are rebuilt in Flowing mode: table rows may reach past the
// page's own width.
constexpr double kWideTableFactor = 1.1;

// Colours closer than this on every channel are one palette entry.
constexpr double kSameColour = 0.005;
// Channel to table value: (int)(c × 255 + 0.8) gives 0, 64, 128, 192, 255 for the cube.
constexpr double kChannelRound = 0.8;

} // namespace

RtfOutputDev::RtfOutputDev(const std::string& fileName,
                           bool physLayout_,
                           bool rawOrder,
                           bool append)
{
    tk_log(2, "RtfOutputDev::ctor(%d, %d, %d)", physLayout_ ? 1 : 0, rawOrder ? 1 : 0,
           append ? 1 : 0);
    physLayout = physLayout_;
    ok = true;
    // Standard output is not opened here, so needClose stays false and close() only flushes it.
    if (fileName == kStandardOutput) {
        file = stdout; // no line-end translation on this platform: already binary
    } else {
        // With append a new document follows whatever the file already holds; the header below is
        // written either way.
        file = std::fopen(fileName.c_str(), append ? "ab" : "wb");
        if (file == nullptr)
            throw tk_exception(kCannotOpen, 1);
        needClose = true;
    }
    writeFn = word_layout::output_to_file;
    // rawOrder stays with the TextPage, and dump later chooses Exact writing when it is set.
    text = std::make_unique<word_layout::TextPage>(rawOrder);

    // The outer group opened here stays open for the whole document; close() or the destructor
    // writes its matching brace.
    std::fputs("{", file);
    std::fputs("\\rtf \\ansi\\ansicpg1252\\deff0\\viewkind1", file);
    std::fputs("\\margt80\\margb50\\margr120", file);
    std::fputs("\r\n", file);
    std::fputs("{", file);
    std::fputs("\\fonttbl", file);
    for (const word_layout::RtfFontRow& row : word_layout::rtf_font_table)
        std::fputs(row.entry, file);
    std::fputs("}", file);
    std::fputs("\r\n", file);
}

RtfOutputDev::~RtfOutputDev() noexcept
{
    // A page whose size line is still held gets it before the end, even when close() was never
    // called.
    if (!closed && file != nullptr)
        writePageSize();
    // Only a file this device opened, and that close() did not finish, is closed here; standard
    // output gets no closing brace.
    if (needClose && !closed && file != nullptr) {
        // A conversion that failed: the document still gets its end, errors no longer matter.
        std::fputs("}\r\n", file);
        std::fclose(file);
        file = nullptr;
    }
    text.reset();
}

void RtfOutputDev::writeSectionBreak()
{
    // Only a flushed page leaves a break pending, so the first page, and a second call in a row,
    // write nothing.
    if (!breakPending)
        return;
    breakPending = false;
    std::fprintf(file, "%s%s%s%s%s", "\\sect", "\\sectd", "\\pard", "\\plain", "\r\n");
}

void RtfOutputDev::startPage(int pageNum, pdfr::GfxState* state)
{
    const kestrix_convertor& conv = kestrix_convertor::instance();
    // Example: a 612-point page with both modes on gives 612 × 20 × 1.1 = 13464 twips wide; the
    // height is never widened.
    const double factor = conv.tables_mode && conv.noframe_mode ? kWideTableFactor : 1.0;
    writeSectionBreak();
    // Without a state the size is 0 × 0 twips, still held and written at the page's end.
    const double w = state ? state->getPageWidth() : 0;
    const double h = state ? state->getPageHeight() : 0;
    pageSize = {word_layout::rtfInt(w * 20 * factor), word_layout::rtfInt(h * 20)};
    pdfr::ForwardingOutputDev::startPage(pageNum, state);
    tk_log(2, "TextPage::startPage ");
    // Drops any words still held from an earlier display before this page's text arrives.
    text->clear();
    text->setPageSize(w, h);
}

void RtfOutputDev::writePageSize()
{
    // Empty after a write or an abandon, so a second call (endPage then flushPage, or close)
    // writes nothing.
    if (!pageSize)
        return;
    std::fprintf(file, "%s%d%s%d", "\\pgwsxn", pageSize->first, "\\pghsxn", pageSize->second);
    std::fputs("\r\n", file);
    pageSize.reset();
}

void RtfOutputDev::drawLink(pdfr::Link* link, pdfr::Catalog* /*catalog*/)
{
    tk_log(2, "RtfOutputDev::drawLink");
    TK_ASSERT_AT(link != nullptr, kTag, 7581);
    if (!link->isOk())
        return;
    // A link annotation without an action is valid PDF: it marks nothing.
    const LinkAction* action = link->getAction();
    // Only URI actions mark words; any other kind of action is ignored.
    if (action == nullptr || action->getKind() != actionURI)
        return;

    // Every word whose device origin lies in the link's device area, whether it began a
    // string or was begun inside one after a blank or a gap.
    const pdfr::link_area area = pdfr::link_device_area(*link, defCTM);
    // Every word of the page is tested, not only those of the current string; a word inside
    // several link areas keeps the action of the last link drawn.
    for (word_layout::TextWord* w = text->words; w != nullptr; w = w->next)
        if (area.contains(w->originX, w->originY))
            w->link = action;
}

void RtfOutputDev::updateFont(pdfr::GfxState* state)
{
    text->updateFont(state);
}

void RtfOutputDev::beginString(pdfr::GfxState* state, const GooString* /*s*/)
{
    text->beginWord(state, state->getCurX(), state->getCurY());
}

void RtfOutputDev::endString(pdfr::GfxState* /*state*/)
{
    text->endWord();
}

void RtfOutputDev::drawChar(pdfr::GfxState* state,
                            double x,
                            double y,
                            double dx,
                            double dy,
                            double /*originX*/,
                            double /*originY*/,
                            pdfr::CharCode code,
                            const pdfr::Unicode16* u,
                            int uLen)
{
    text->addChar(state, x, y, dx, dy, code, u, uLen);
}

void RtfOutputDev::writeColorTable()
{
    // The 125 colours of a five-level cube are appended after any entries the palette already
    // holds, each only when no entry lies within kSameColour on all three channels.
    const double levels[] = {0, 0.25, 0.5, 0.75, 1.0};
    for (double r : levels)
        for (double g : levels)
            for (double b : levels) {
                const bool known = std::any_of(
                    palette.begin(), palette.end(), [&](const word_layout::RtfColor& c) {
                        return std::fabs(c.r - r) < kSameColour &&
                               std::fabs(c.g - g) < kSameColour && std::fabs(c.b - b) < kSameColour;
                    });
                if (!known)
                    palette.push_back({r, g, b});
            }
    // The semicolon right after the control word gives the table an empty first entry before the
    // palette's colours.
    std::fprintf(file, "%s%s;", "{", "\\colortbl");
    for (const word_layout::RtfColor& c : palette)
        std::fprintf(file, "\\red%d\\green%d\\blue%d;",
                     word_layout::rtfInt(c.r * 255 + kChannelRound),
                     word_layout::rtfInt(c.g * 255 + kChannelRound),
                     word_layout::rtfInt(c.b * 255 + kChannelRound));
    std::fputs("}\r\n", file);
    // Set without checking the writes; a stream error shows up at checkWrite or close.
    colorTableWritten = true;
}

void RtfOutputDev::flushPage()
{
    // A page whose display failed after its start still gets its size line.
    writePageSize();
    // A page whose display failed before its start still separates itself from the last one.
    writeSectionBreak();
    if (!colorTableWritten)
        writeColorTable();

    const kestrix_convertor& conv = kestrix_convertor::instance();
    // Analysis options combine the converter's global modes with this device's physLayout; the
    // shared context carries the font scale from page to page.
    word_layout::AnalysisOptions analysis;
    analysis.tables_mode = conv.tables_mode;
    analysis.physLayout_mode = conv.physLayout_mode;
    analysis.physLayout = physLayout;
    analysis.fontScale = context.fontScale;
    text->coalesce(analysis);

    TK_ASSERT_AT(file != nullptr, kTag, 7065);
    word_layout::RtfDumpOptions opts;
    opts.physLayout = physLayout;
    opts.noframe_mode = conv.noframe_mode;
    opts.context = &context;
    opts.metrics = metrics;
    // dump takes the palette by value, so colours resolved while writing do not change the
    // device's palette.
    text->dump(file, writeFn, opts, palette);

    pdf_uline_processor::instance().flush();
    // The break is written by the next startPage or flushPage, never here, so the last page has
    // none.
    breakPending = true;
}

void RtfOutputDev::checkWrite()
{
    if (file != nullptr && std::ferror(file) != 0)
        throw tk_exception(kCannotWrite, 1);
}

void RtfOutputDev::close()
{
    // A second call, or one after the file was closed, does nothing.
    if (closed || file == nullptr)
        return;
    writePageSize();
    // Set before any throw, so the destructor neither rewrites the brace nor closes the file again
    // after a failed close.
    closed = true;
    if (!needClose) {
        // Standard output gets neither the closing brace nor a close.
        const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
        if (failed)
            throw tk_exception(kCannotWrite, 1);
        return;
    }
    std::fputs("}\r\n", file);
    // The error flag is read before fclose ends the stream; either failure throws, after file has
    // been cleared.
    const bool hadError = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (hadError || closeFailed)
        throw tk_exception(kCannotWrite, 1);
}

int RtfOutputDev::writeHexByte(int byte, std::FILE* /*stream*/)
{
    static const char kDigits[] = "0123456789abcdef";
    // Masking keeps only the low byte: -1 gives 0xFF, written "ff".
    const unsigned b = static_cast<unsigned>(byte) & 0xFF;
    const int hi = std::fputc(kDigits[b >> 4], file);
    if (hi == EOF)
        return hi;
    const int lo = std::fputc(kDigits[b & 0xF], file);
    if (lo == EOF)
        return lo;
    // The argument itself comes back, not the masked byte.
    return byte;
}
