// Displaying a page: the interpreter runs the contents, then the links and the annotation
// appearances reach the device, endPage last.
#include <memory>
#include <new>

#include "PDFR/Annot.h"
#include "PDFR/Catalog.h"
#include "PDFR/Gfx.h"
#include "PDFR/Link.h"
#include "PDFR/OutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/Page.h"
#include "PDFR/pdf_error_messages.h"

namespace pdfr {

int Page::display(
    OutputDev* out, double dpi, int rotate, Links* links, Catalog* catalog, bool checkTurn)
{
    rotate += getRotate();
    if (rotate >= 360)
        rotate -= 360;
    else if (rotate < 0)
        rotate += 360;

    // The constructor starts the page: startPage, setDefaultCTM, updateAll, the crop clip.
    auto gfx = std::make_unique<Gfx>(xref, out, num, getResourceDict(), dpi, getBox(), isCropped(),
                                     getCropBox(), rotate);
    gfx->setColorSpaceCache(catalog ? catalog->getColorSpaceCache() : nullptr);
    try {
        Object contents = getContents();
        if (!contents.isNull())
            gfx->display(&contents);

        if (links) {
            for (int i = 0; i < links->getNumLinks(); ++i)
                out->drawLink(links->getLink(i), catalog);
            out->dump();
        }

        Object annotsObj = getAnnots();
        Annots annots(xref, annotsObj);
        for (int i = 0; i < annots.getNumAnnots(); ++i) {
            const Annot* annot = annots.getAnnot(i);
            Object ap = annot->fetchAppearance();
            if (ap.isStream())
                gfx->doAnnot(&ap, annot->getXMin(), annot->getYMin(), annot->getXMax(),
                             annot->getYMax());
        }
        if (annots.getNumAnnots() > 0)
            out->dump();
    } catch (...) {
        // The page ends here: no further calls, no restoreState and no endPage; everything
        // the page acquired is released on the way out.
        gfx->abandon();
        throw;
    }
    if (checkTurn) {
        if (const int turn = gfx->textDirections().turn(); turn != 0) {
            gfx->abandon();
            return turn;
        }
    }
    // restoreState for every state still saved, then endPage; a failure of the device's page
    // end travels to the caller like any other failure of the page.
    gfx->finish();
    return 0;
}

int PDFDoc::displayPage(
    OutputDev* out, int page, double dpi, int rotate, bool doLinks, bool checkTurn)
{
    Page* p = getPage(page);
    if (!p)
        return 0; // a document that is not ok, or a page number outside the document
    Links* pageLinks = nullptr;
    if (doLinks) {
        links.reset();
        links = std::make_unique<Links>(p->getAnnots(), catalog->getBaseURI());
        pageLinks = links.get();
    }
    // A file that changed under the page (cut short, rewritten, its disk gone) fails the page
    // with the cannot-read message, whatever the page made of what it read.
    int turn = 0;
    try {
        turn = p->display(out, dpi, rotate, pageLinks, catalog.get(), checkTurn);
    } catch (const std::bad_alloc&) {
        // Memory that cannot be had (a limit on the process, a page beyond what it allows) ends
        // the page like any page that cannot be read: the caller reports it, nothing aborts.
        checkFile();
        pdf_error_messages::throw_cannot_read();
    } catch (...) {
        checkFile();
        throw;
    }
    checkFile();
    return turn;
}

} // namespace pdfr
