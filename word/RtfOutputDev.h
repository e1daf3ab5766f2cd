// RtfOutputDev: the Word converter's output device. Text calls build the page's words in its
// TextPage; graphics-state, path, clip and image calls go to the page renderer
// (pdfr::ForwardingOutputDev), which draws the page's graphics into the page bitmap (the
// converter places that picture behind the text). URI link annotations mark the words they cover.
//
// The device owns the RTF document: the header when it is made, a page-size line when a page
// ends (or, for a page whose display failed, when it is flushed), the colour table on the first page flush, each page's laid-out text at flushPage, and
// the closing brace at close() (or, after a failed conversion, at destruction).
//
// Section breaks stand between pages, never after the last one: flushPage leaves the break
// pending and the next startPage (or a flushPage without a startPage) writes it. A trailing
// break would give the reader a blank last page.
//
// While it exists the device is the registered tk_singleton<RtfOutputDev>; the converter writes
// the page-picture shape into `file` between the page display and flushPage. It also owns the
// registered text width measurer that the layout uses.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "PDFR/ForwardingOutputDev.h"
#include "PDFR/pdf_width_getter.h"
#include "TK/tk_singl.h"
#include "word/RtfWriter.h"
#include "word/TextLayout.h"

class RtfOutputDev : public tk_singleton<RtfOutputDev>, public pdfr::ForwardingOutputDev
{
public:
    // Opens the file ("-" is standard output; else "ab" with append, "wb" without) and writes
    // the header. A file that cannot be opened: tk_exception "Cannot open destination file",
    // level 1, and nothing is written.
    RtfOutputDev(const std::string& fileName, bool physLayout, bool rawOrder, bool append);
    // Closes a file the device opened (with its closing brace) when close() did not.
    ~RtfOutputDev() noexcept override;

    virtual bool isOk() const { return ok; }
    virtual bool isReserved() const { return false; }

    // Writes a pending section break, keeps the page-size line (twips; the width × 1.1 when
    // tables and Flowing mode are both on) for the page's end, starts the inner renderer's page
    // and clears the text.
    void startPage(int pageNum, pdfr::GfxState* state) override;
    // Writes the page-size line: the page is displayed for good.
    void endPage() override { writePageSize(); }
    // The page is displayed again, turned: its size line is not written, and the renderer takes
    // back what the first display left.
    void abandonPage() override
    {
        pageSize.reset();
        pdfr::ForwardingOutputDev::abandonPage();
    }
    // The page stands as far as it was displayed: its size line goes out.
    void pageFailed() override { writePageSize(); }
    void dump() override {}
    // A URI link marks every word whose origin lies in its rectangle, edges included, whether
    // the word began a string or was begun inside one. Both are compared in device space: the
    // word's origin through the CTM of its start, the rectangle through the default matrix. A
    // link without an action is ignored.
    void drawLink(pdfr::Link* link, pdfr::Catalog* catalog) override;

    void updateFont(pdfr::GfxState* state) override;

    void beginString(pdfr::GfxState* state, const GooString* s) override;
    void endString(pdfr::GfxState* state) override;
    void drawChar(pdfr::GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double originX,
                  double originY,
                  pdfr::CharCode code,
                  const pdfr::Unicode16* u,
                  int uLen) override;
    void drawString(pdfr::GfxState*, const GooString*) override {}

    // Writes a pending page-size line and section break, the colour table on the first call,
    // analyses the page, writes its text, flushes the underline detector; the page's break
    // becomes pending.
    void flushPage();
    // Writes the closing brace and closes the file; standard output is flushed. A write or close
    // failure (also one of an earlier write) is tk_exception "Cannot write destination file",
    // level 1. Later calls do nothing.
    void close();
    // Throws the write failure of close() when the stream's error flag is set.
    void checkWrite();

    // The byte as two lower-case hexadecimal digits, high digit first (the stream argument is
    // unused). The byte when both were written, else the failing write's result.
    int writeHexByte(int byte, std::FILE* stream);

    // The page's text collector (tests read its words).
    word_layout::TextPage& page() { return *text; }
    const word_layout::RtfPalette& colors() const { return palette; }
    // The measurement the page writer uses; null: the screen measurer. Tests give fixed advances.
    void setMetrics(word_layout::RtfMetrics* m) { metrics = m; }

    word_layout::RtfWriteFn writeFn = nullptr;
    std::FILE* file = nullptr;

private:
    void writeSectionBreak();
    void writePageSize();
    void writeColorTable();

    bool needClose = false;
    std::unique_ptr<word_layout::TextPage> text;
    bool physLayout = false;
    bool ok = false;
    word_layout::RtfPalette palette;
    bool colorTableWritten = false;
    pdf_width_getter widthGetter;

    bool breakPending = false;
    // The page-size line of the page being displayed (width, height in twips), until written.
    std::optional<std::pair<int, int>> pageSize;
    bool closed = false;
    word_layout::LayoutContext context;
    word_layout::RtfMetrics* metrics = nullptr;
};
