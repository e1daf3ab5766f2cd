#include "PDFR/Page.h"

#include <utility>

namespace pdfr {

namespace {

constexpr double kLimitToCropShare = 0.25; // of the crop box's size; media box reaching further
                                           // out of the crop box makes the crop box the page box

// A box entry: an array of exactly four numbers, corners put in order (a box written with
// swapped corners is legal PDF and must not give negative sizes).  False leaves box unchanged.
bool readBox(Dict* dict, const char* key, PDFRectangle* box)
{
    Object obj = dict->lookup(key);
    if (!obj.isArray() || obj.arrayGetLength() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        Object num = obj.arrayGet(i);
        if (!num.isNum())
            return false;
        v[i] = num.getNum();
    }
    box->x1 = std::min(v[0], v[2]);
    box->x2 = std::max(v[0], v[2]);
    box->y1 = std::min(v[1], v[3]);
    box->y2 = std::max(v[1], v[3]);
    return true;
}

} // namespace

PageAttrs::PageAttrs()
    : mediaBox(0, 0, 612, 792), cropBox(mediaBox), bleedBox(mediaBox), trimBox(mediaBox),
      artBox(mediaBox), resources(objNull)
{
}

PageAttrs::PageAttrs(const PageAttrs* parent, Dict* dict)
    : mediaBox(parent->mediaBox), cropBox(parent->cropBox), haveCropBox(parent->haveCropBox),
      rotate(parent->rotate), resources(parent->resources.copy())
{
    // A media box without area (zero width or height, "[0 0 0 0]" the usual case) counts as
    // missing: the page keeps the inherited box, 612 x 792 at the root, and its text stays.
    PDFRectangle ownMedia;
    if (readBox(dict, "MediaBox", &ownMedia) && ownMedia.x2 > ownMedia.x1 &&
        ownMedia.y2 > ownMedia.y1)
        mediaBox = ownMedia;

    PDFRectangle ownCrop;
    if (readBox(dict, "CropBox", &ownCrop)) {
        cropBox = ownCrop;
        haveCropBox = true;
    } else if (!haveCropBox) {
        cropBox = mediaBox;
    }

    // When the media box reaches out of the crop box by more than a quarter of the crop box
    // on either axis, the crop box is the page box.
    limitToCropBox = false;
    if (haveCropBox) {
        const double w = kLimitToCropShare * (cropBox.x2 - cropBox.x1);
        const double h = kLimitToCropShare * (cropBox.y2 - cropBox.y1);
        if ((cropBox.x1 - mediaBox.x1) + (mediaBox.x2 - cropBox.x2) > w ||
            (cropBox.y1 - mediaBox.y1) + (mediaBox.y2 - cropBox.y2) > h)
            limitToCropBox = true;
    }

    bleedBox = cropBox;
    readBox(dict, "BleedBox", &bleedBox);
    trimBox = cropBox;
    readBox(dict, "TrimBox", &trimBox);
    artBox = cropBox;
    readBox(dict, "ArtBox", &artBox);

    Object rot = dict->lookup("Rotate");
    if (rot.isInt()) {
        rotate = rot.getInt() % 360;
        if (rotate < 0)
            rotate += 360;
    }

    Object res = dict->lookup("Resources");
    if (res.isDict())
        resources = std::move(res);
}

Page::Page(XRef* xrefA, int numA, Dict* pageDict, std::unique_ptr<PageAttrs> attrsA)
    : xref(xrefA), num(numA), attrs(std::move(attrsA))
{
    // Contents and Annots stay unresolved: a reference, an array or null; anything else
    // makes the page, and with it the document, unreadable.
    const Object& contentsNF = pageDict->lookupNF("Contents");
    contents = contentsNF.isNone() ? Object(objNull) : contentsNF.copy();
    const Object& annotsNF = pageDict->lookupNF("Annots");
    annots = annotsNF.isNone() ? Object(objNull) : annotsNF.copy();
    ok = (contents.isRef() || contents.isArray() || contents.isNull()) &&
         (annots.isRef() || annots.isArray() || annots.isNull());
}

} // namespace pdfr
