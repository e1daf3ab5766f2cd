// Pages and their inherited attributes, as the engine reads them from the page tree.
//
// Boxes are read only from arrays of exactly four numbers, with their corners put in order
// (x1 < x2, y1 < y2).  The crop box is inherited like the media box; when the media box
// reaches out of the crop box by more than a quarter of the crop box's size on either axis,
// the crop box becomes the page box ("limit to crop box"), else the media box stays the page
// box and the page is clipped to the crop box.
#pragma once

#include <memory>

#include <Object.h>
#include <Page.h>

namespace pdfr {

using PDFRectangle = ::PDFRectangle;
class OutputDev;
class Links;
class Catalog;

class PageAttrs
{
public:
    // The attributes at the root of the tree: media box 0 0 612 792, no crop box, rotation 0,
    // no resources.
    PageAttrs();
    // A node's attributes: its own entries over its parent's. A media box without area is
    // taken as absent.
    PageAttrs(const PageAttrs* parent, Dict* dict);

    const PDFRectangle* getMediaBox() const { return &mediaBox; }
    const PDFRectangle* getCropBox() const { return &cropBox; }
    // Whether the node or an ancestor has a crop box.
    bool isCropped() const { return haveCropBox; }
    // Whether the crop box is the page box (the media box reaches too far out of it).
    bool isLimitToCropBox() const { return limitToCropBox; }
    const PDFRectangle* getBleedBox() const { return &bleedBox; }
    const PDFRectangle* getTrimBox() const { return &trimBox; }
    const PDFRectangle* getArtBox() const { return &artBox; }
    // Degrees, 0 to 359.
    int getRotate() const { return rotate; }
    // The resource dictionary, or null.
    Dict* getResourceDict() const { return resources.isDict() ? resources.getDict() : nullptr; }
    const Object& getResources() const { return resources; }

private:
    PDFRectangle mediaBox;
    PDFRectangle cropBox;
    bool haveCropBox = false;
    bool limitToCropBox = false;
    PDFRectangle bleedBox;
    PDFRectangle trimBox;
    PDFRectangle artBox;
    int rotate = 0;
    Object resources; // a dictionary or null
};

class Page
{
public:
    // num is 1-based.  Not ok when "Contents" or "Annots" is neither a reference, an array
    // nor null.
    Page(XRef* xref, int num, Dict* pageDict, std::unique_ptr<PageAttrs> attrs);

    bool isOk() const { return ok; }
    int getNum() const { return num; }
    XRef* getXRef() const { return xref; }
    const PageAttrs* getAttrs() const { return attrs.get(); }
    const PDFRectangle* getMediaBox() const { return attrs->getMediaBox(); }
    const PDFRectangle* getCropBox() const { return attrs->getCropBox(); }
    bool isCropped() const { return attrs->isCropped(); }
    bool isLimitToCropBox() const { return attrs->isLimitToCropBox(); }
    // The page box: the crop box when limited to it, else the media box.
    const PDFRectangle* getBox() const
    {
        return attrs->isLimitToCropBox() ? attrs->getCropBox() : attrs->getMediaBox();
    }
    int getRotate() const { return attrs->getRotate(); }
    Dict* getResourceDict() const { return attrs->getResourceDict(); }

    // "Contents" and "Annots" as written (a reference, an array or null) and resolved.
    const Object& getContentsNF() const { return contents; }
    Object getContents() const { return contents.fetch(xref); }
    const Object& getAnnotsNF() const { return annots; }
    Object getAnnots() const { return annots.fetch(xref); }

    // Runs the page into the device: the contents, then the links (when given), then the
    // drawable annotations, endPage last.  dpi: 72 gives one device unit per point; rotate
    // is added to the page's rotation.  Defined with the content-stream interpreter.
    // With checkTurn, a page whose characters read in another quarter turn (text_directions)
    // ends before its restoreState and endPage, and the turn they ask for is returned; the
    // device has then seen the whole page but its end. Otherwise, and for a page that needs no
    // turn, returns 0.
    int display(OutputDev* out,
                double dpi,
                int rotate,
                Links* links,
                Catalog* catalog,
                bool checkTurn = false);

private:
    XRef* xref;
    int num;
    std::unique_ptr<PageAttrs> attrs;
    Object contents;
    Object annots;
    bool ok = false;
};

} // namespace pdfr
