/*
 * Builds the list of page annotations that get drawn. Annots walks the page's Annots array and
 * keeps only dictionaries whose Subtype is listed in kDrawnSubtypes. For each of those it
 * constructs an Annot, and keeps it only when that Annot found an appearance reference. Annot
 * reads the appearance reference and Rect once, and keeps the XRef so the reference can be fetched
 * later.
 */
#include "PDFR/Annot.h"

#include <algorithm>
#include <cstring>

namespace pdfr {

namespace {

// The subtypes whose appearance is drawn; Link, Popup and the rest never are.
const char* const kDrawnSubtypes[] = {
    "Widget",    "Ink",      "Line", "Square", "Circle", "Highlight",     "StrikeOut",
    "Underline", "FreeText", "Text", "Sound",  "Stamp",  "FileAttachment"};

} // namespace

Annot::Annot(XRef* xrefA, Dict* dict) : xref(xrefA), appearance(objNull)
{
    // Appearance: the state named by AS inside AP's normal appearances, else AP's normal
    // appearance itself; taken only as a reference.
    Object ap = dict->lookup("AP");
    if (ap.isDict()) {
        Object as = dict->lookup("AS");
        // When AS is absent or not a name, the else branch takes AP's N entry itself. A name in AS
        // selects that state from N's subdictionary, and a state missing from it leaves no
        // appearance.
        if (as.isName()) {
            Object normal = ap.dictLookup("N");
            if (normal.isDict()) {
                const Object& entry = normal.dictLookupNF(as.getName());
                if (entry.isRef())
                    appearance = entry.copy();
            }
        } else {
            const Object& normal = ap.dictLookupNF("N");
            if (normal.isRef())
                appearance = normal.copy();
        }
    }
    ok = appearance.isRef();

    Object rect = dict->lookup("Rect");
    // Any Rect that is not four numbers keeps the 0 0 1 1 defaults. Corners may come in either
    // order: [100 50 20 10] gives x 20 to 100 and y 10 to 50.
    if (rect.isArray() && rect.arrayGetLength() == 4) {
        double v[4];
        bool numbers = true;
        for (int i = 0; i < 4 && numbers; ++i) {
            Object num = rect.arrayGet(i);
            numbers = num.isNum();
            if (numbers)
                v[i] = num.getNum();
        }
        if (numbers) {
            xMin = std::min(v[0], v[2]);
            xMax = std::max(v[0], v[2]);
            yMin = std::min(v[1], v[3]);
            yMax = std::max(v[1], v[3]);
        }
    }
}

Annots::Annots(XRef* xref, const Object& annotsObj)
{
    if (!annotsObj.isArray())
        return;
    for (int i = 0; i < annotsObj.arrayGetLength(); ++i) {
        Object obj = annotsObj.arrayGet(i);
        if (!obj.isDict())
            continue;
        Object subtype = obj.dictLookup("Subtype");
        if (!subtype.isName())
            continue;
        const char* name = subtype.getName();
        // The match is exact and case-sensitive, so "widget" is skipped.
        const bool drawn = std::any_of(std::begin(kDrawnSubtypes), std::end(kDrawnSubtypes),
                                       [&](const char* s) { return std::strcmp(s, name) == 0; });
        if (!drawn)
            continue;
        auto annot = std::make_unique<Annot>(xref, obj.getDict());
        if (annot->isOk())
            annots.push_back(std::move(annot));
    }
}

} // namespace pdfr
