// pdfr-probe FILE [--owner=X] [--user=Y]
//
// Opens a document with the engine and prints what the engine knows of it: the page count,
// each page's boxes, crop and limit flags and rotation, its links and its drawable
// annotations; or the failure text with its level.  Output is deterministic (golden tests).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include "PDFR/Annot.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/Link.h"
#include "PDFR/PDFDoc.h"
#include "TK/tk_except.h"

namespace {

// Prints the four coordinates in the classic locale, so the decimal point never depends on the
// user's locale and golden output stays the same everywhere.
std::string box(const PDFRectangle* r)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << '[' << r->x1 << ' ' << r->y1 << ' ' << r->x2 << ' ' << r->y2 << ']';
    return out.str();
}

// Names a link's action for the listing: none when there is no action, the target of a URI, goto,
// or otherwise the numeric kind.
std::string action(LinkAction* a)
{
    if (!a)
        return "none";
    switch (a->getKind()) {
    case actionURI:
        // The cast is backed by the kind check just made.
        return "uri " + static_cast<LinkURI*>(a)->getURI();
    case actionGoTo:
        return "goto";
    default:
        return "kind " + std::to_string(static_cast<int>(a->getKind()));
    }
}

void probe(pdfr::PDFDoc& doc)
{
    // Everything is gathered here and written only at the end, so an exception part way through
    // prints no partial listing, only main's exception line.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "pages " << doc.getNumPages() << '\n';
    // Pages are numbered from 1 through getNumPages inclusive.
    for (int i = 1; i <= doc.getNumPages(); ++i) {
        pdfr::Page* page = doc.getPage(i);
        out << "page " << i << " media " << box(page->getMediaBox()) << " crop "
            << box(page->getCropBox()) << " cropped " << (page->isCropped() ? "yes" : "no")
            << " limit " << (page->isLimitToCropBox() ? "yes" : "no") << " box "
            << box(page->getBox()) << " rotate " << page->getRotate() << '\n';
        // The same annotations object feeds both the link list and the annotation list.
        Object annotsObj = page->getAnnots();
        pdfr::Links links(annotsObj, doc.getCatalog()->getBaseURI());
        for (int k = 0; k < links.getNumLinks(); ++k) {
            pdfr::Link* link = links.getLink(k);
            double x1, y1, x2, y2;
            link->getRect(&x1, &y1, &x2, &y2);
            PDFRectangle r(x1, y1, x2, y2);
            out << "  link " << box(&r) << " border " << link->getBorderWidth() << ' '
                << action(link->getAction()) << '\n';
        }
        pdfr::Annots annots(doc.getXRef(), annotsObj);
        for (int k = 0; k < annots.getNumAnnots(); ++k) {
            pdfr::Annot* annot = annots.getAnnot(k);
            PDFRectangle r(annot->getXMin(), annot->getYMin(), annot->getXMax(), annot->getYMax());
            // The appearance reference is printed as num gen R, and fetching it separately shows
            // whether it resolves to a stream.
            const Ref ref = annot->getAppearanceNF().getRef();
            Object ap = annot->fetchAppearance();
            out << "  annot " << box(&r) << " appearance " << ref.num << ' ' << ref.gen << " R"
                << (ap.isStream() ? " stream" : " not-a-stream") << '\n';
        }
    }
    std::cout << out.str();
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> owner, user;
    const char* file = nullptr;
    // Options may come in any order and the first bare argument is the file; a second bare
    // argument clears the file and zeroes argc to end the loop, which leads to the usage message.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--owner=", 8) == 0)
            owner = argv[i] + 8;
        else if (std::strncmp(argv[i], "--user=", 7) == 0)
            user = argv[i] + 7;
        else if (!file)
            file = argv[i];
        else
            file = nullptr, argc = 0;
    }
    if (!file) {
        std::cerr << "usage: pdfr-probe FILE [--owner=X] [--user=Y]\n";
        return 2;
    }
    // Declared outside the try, the parameters outlive the document.
    pdfr::GlobalParams params;
    try {
        pdfr::PDFDoc doc(file, owner, user);
        if (!doc.isOk()) {
            std::cout << "not ok\n";
            return 1;
        }
        probe(doc);
    } catch (const tk_exception& e) {
        std::cout << "exception level " << e.level() << ": " << e.message() << '\n';
        return 1;
    }
    return 0;
}
