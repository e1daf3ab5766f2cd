// The drawable annotations of a page: those of the subtypes Widget, Ink, Line, Square, Circle,
// Highlight, StrikeOut, Underline, FreeText, Text, Sound, Stamp and FileAttachment that have
// an appearance given by reference.  Link, Popup and other subtypes are never drawn.
#pragma once

#include <memory>
#include <vector>

#include <Object.h>

namespace pdfr {

class Annot
{
public:
    Annot(XRef* xref, Dict* dict);

    // Ok when an appearance reference was found.
    bool isOk() const { return ok; }
    // The appearance stream reference as found (AP N, or the AS entry of AP N).
    const Object& getAppearanceNF() const { return appearance; }
    // The appearance resolved: draw it (Gfx::doAnnot) only when it is a stream.
    Object fetchAppearance() const { return appearance.fetch(xref); }
    // The rectangle with its corners in increasing order (0 0 1 1 when Rect is unusable).
    double getXMin() const { return xMin; }
    double getYMin() const { return yMin; }
    double getXMax() const { return xMax; }
    double getYMax() const { return yMax; }

private:
    XRef* xref;
    Object appearance;
    double xMin = 0, yMin = 0, xMax = 1, yMax = 1;
    bool ok = false;
};

class Annots
{
public:
    // annots: the page's "Annots" entry, resolved (anything but an array gives none).
    Annots(XRef* xref, const Object& annots);

    int getNumAnnots() const { return static_cast<int>(annots.size()); }
    Annot* getAnnot(int i) const { return annots[i].get(); }

private:
    std::vector<std::unique_ptr<Annot>> annots;
};

} // namespace pdfr
