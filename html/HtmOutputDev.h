// HtmOutputDev: the HTML converter's output device. Text calls build the page's words in the
// HTML layout fork's TextPage; graphics-state, path, clip and image calls go to the page
// renderer (pdfr::ForwardingOutputDev), which paints the page bitmap, and so do the characters
// that advance vertically: they are painted into the picture and are not part of the HTML text.
// Link annotations mark the words they cover.
//
// At the page end the device lays the page out, has the converter save the page's picture
// (savePicture) and writes the page: one file "page_%03d.html" per page, or in single-file mode
// one "index.html" that page 1 creates and later pages append to, their tops shifted by the
// heights of the pages before them. The files go into the current folder (the converter makes
// the destination folder current).
//
// While it exists the device is the registered tk_singleton<HtmOutputDev>; it also owns the
// registered text width measurer that the layout uses. The underline detector must be
// registered while pages are written.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "PDFR/ForwardingOutputDev.h"
#include "PDFR/pdf_width_getter.h"
#include "TK/tk_singl.h"
#include "html/HtmlLayout.h"

class HtmOutputDev : public tk_singleton<HtmOutputDev>, public pdfr::ForwardingOutputDev
{
public:
    // title: the source path as the converter holds it. single: one "index.html" for all pages.
    // pageCount: the document's page count (the last page closes the single file; the page
    // files name it in their title).
    HtmOutputDev(const std::string& title, bool single, int pageCount);
    ~HtmOutputDev() noexcept override;

    // Starts the inner renderer's page (which prepares the page bitmap), clears the text and
    // sets the text page's size to the page's (device pixels; 0 × 0 without a state).
    void startPage(int pageNum, pdfr::GfxState* state) override;
    // Lays the page out and writes its HTML; the page counter advances. A page file that cannot
    // be opened: tk_exception "Cannot open destination file", level 1; one that cannot be
    // written completely: "Cannot write destination file", level 1. Once the page file is open,
    // savePicture saves the page's picture; the HTML shows the picture only when it was saved.
    void endPage() override;
    void dump() override {}
    // A valid link marks every word of the page (not yet laid out) whose origin lies in its
    // rectangle, edges included, with its action, whatever its kind; a later link wins. Both
    // are compared in device space: the word's origin through the CTM of its start, the
    // rectangle through the default matrix (pdfr::link_device_area).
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
    // The page's text collector (tests fill and read it).
    html_layout::TextPage& page() { return text; }
    // Number of the page written next (1 after construction).
    int pageNumber() const { return pageNum; }
    // The font scale the last line written left.
    double fontScale() const { return scale; }
    // The measurement the page writer uses; null: the screen measurer. Tests give fixed advances.
    // Word building then measures blanks through it too.
    void setMetrics(html_layout::HtmMetrics* m);

    // The page writer's block writer (fwrite to the page file).
    html_layout::HtmWriteFn writeFn = html_layout::htm_output_to_file;
    // Saves the picture "page_%03d.jpg" of the page with the given number (the converter's
    // part); false when the page is left without one. Unset: the picture is written elsewhere
    // and the HTML refers to it all the same.
    std::function<bool(int pageNum)> savePicture;

private:
    std::FILE* file = nullptr;
    html_layout::TextPage text;
    int pageNum = 1;
    std::string title;
    pdf_width_getter widthGetter;
    int topOffset = 0;

    bool single = false;
    int pageCount = 0;
    double scale = 1.0;
    html_layout::HtmMetrics* metrics = nullptr;
};
