// GfxResources: the resource dictionaries in force while a content stream runs.
//
// One per resource dictionary (the page's, then one per form or appearance being drawn), linked
// from the innermost to the outermost. Every lookup searches from the innermost dictionary
// outwards and takes the first entry whose value is not null.
#pragma once

#include <memory>

#include <Object.h>

class GfxPattern;
class GfxShading;
class XRef;

namespace pdfr {

class GfxFont;
class GfxFontDict;

class GfxResources
{
public:
    // resDict may be null (no resources); next is the outer set, not owned.
    GfxResources(XRef* xref, Dict* resDict, GfxResources* next);
    ~GfxResources();
    GfxResources(const GfxResources&) = delete;
    GfxResources& operator=(const GfxResources&) = delete;

    // The font of the first font dictionary holding the tag, or null.
    std::shared_ptr<GfxFont> lookupFont(const char* name) const;
    // The XObject, resolved; a null object when no dictionary holds it.
    Object lookupXObject(const char* name) const;
    // The XObject entry as written (an indirect reference for images drawn with "Do").
    Object lookupXObjectNF(const char* name) const;
    // The colour space entry, or a null object.
    Object lookupColorSpace(const char* name) const;
    // The colour space entry as written (a reference stays one), or a null object.
    Object lookupColorSpaceNF(const char* name) const;
    // The pattern entry, or a null object.
    Object lookupPattern(const char* name) const;
    // The entry of a shading, or a null object.
    Object lookupShading(const char* name) const;
    // The same entry as written (a reference stays one): the caches key shadings by it.
    Object lookupShadingNF(const char* name) const;
    // The graphics-state parameter dictionary entry, or a null object.
    Object lookupGState(const char* name) const;

    GfxResources* getNext() const { return next; }

private:
    // The first non-null entry of name in the sub-dictionary selected by member.
    Object lookup(Object GfxResources::*member, const char* name, bool resolve) const;

    std::unique_ptr<GfxFontDict> fonts;
    Object xObjDict;
    Object colorSpaceDict;
    Object patternDict;
    Object shadingDict;
    Object gStateDict;
    GfxResources* next;
};

} // namespace pdfr
