/*
 * Builds one scope of PDF page resources from a resources dictionary and answers name lookups
 * across a chain of such scopes linked through next. The constructor keeps each sub-dictionary:
 * fonts go into a font dictionary object, and the other kinds are stored as Objects. Each lookup
 * checks this scope first and then each next scope in turn, returning the first hit, so earlier
 * scopes shadow later ones. A pointer-to-member lets one loop serve every Object sub-dictionary.
 */
#include "PDFR/GfxResources.h"

#include <Dict.h>
#include <XRef.h>

#include "PDFR/GfxFont.h"

namespace pdfr {

namespace {

// A sub-dictionary of the resources, kept only when it is a dictionary.
Object subDict(Dict* resDict, const char* key)
{
    // Missing or non-dictionary entries become null, so later isDict checks skip this scope for
    // that kind.
    Object obj = resDict->lookup(key);
    return obj.isDict() ? std::move(obj) : Object(objNull);
}

} // namespace

GfxResources::GfxResources(XRef* xref, Dict* resDict, GfxResources* nextA)
    : xObjDict(objNull), colorSpaceDict(objNull), patternDict(objNull), shadingDict(objNull),
      gStateDict(objNull), next(nextA)
{
    // With no dictionary, every field stays null and fonts stays empty, yet next is set, so
    // lookups still reach outer scopes.
    if (!resDict)
        return;
    Object fontObj = resDict->lookup("Font");
    if (fontObj.isDict()) {
        // The unresolved entry shows whether Font was an indirect reference; only then is its Ref
        // passed on, otherwise refPtr stays null.
        const Object& fontRef = resDict->lookupNF("Font");
        Ref ref;
        const Ref* refPtr = nullptr;
        if (fontRef.isRef()) {
            ref = fontRef.getRef();
            refPtr = &ref;
        }
        fonts = std::make_unique<GfxFontDict>(xref, refPtr, fontObj.getDict());
    }
    xObjDict = subDict(resDict, "XObject");
    colorSpaceDict = subDict(resDict, "ColorSpace");
    patternDict = subDict(resDict, "Pattern");
    shadingDict = subDict(resDict, "Shading");
    gStateDict = subDict(resDict, "ExtGState");
}

GfxResources::~GfxResources() = default;

std::shared_ptr<GfxFont> GfxResources::lookupFont(const char* name) const
{
    // Scopes without a Font dictionary are passed over.
    for (const GfxResources* r = this; r; r = r->next) {
        if (r->fonts) {
            if (std::shared_ptr<GfxFont> font = r->fonts->lookup(name))
                return font;
        }
    }
    return nullptr;
}

Object GfxResources::lookup(Object GfxResources::*member, const char* name, bool resolve) const
{
    for (const GfxResources* r = this; r; r = r->next) {
        const Object& dict = r->*member;
        if (!dict.isDict())
            continue;
        // resolve picks the reference-following lookup, or a copy of the raw entry for the NF
        // variants.
        Object obj = resolve ? dict.dictLookup(name) : dict.dictLookupNF(name).copy();
        // Null or none entries count as absent, so the search moves on to next.
        if (!obj.isNull() && !obj.isNone())
            return obj;
    }
    return Object(objNull);
}

Object GfxResources::lookupXObject(const char* name) const
{
    return lookup(&GfxResources::xObjDict, name, true);
}

Object GfxResources::lookupXObjectNF(const char* name) const
{
    return lookup(&GfxResources::xObjDict, name, false);
}

Object GfxResources::lookupColorSpace(const char* name) const
{
    return lookup(&GfxResources::colorSpaceDict, name, true);
}

Object GfxResources::lookupColorSpaceNF(const char* name) const
{
    return lookup(&GfxResources::colorSpaceDict, name, false);
}

Object GfxResources::lookupPattern(const char* name) const
{
    return lookup(&GfxResources::patternDict, name, true);
}

Object GfxResources::lookupShading(const char* name) const
{
    return lookup(&GfxResources::shadingDict, name, true);
}

Object GfxResources::lookupShadingNF(const char* name) const
{
    // The dictionary lookupShading finds it in: the first where it resolves to an object.
    for (const GfxResources* r = this; r; r = r->next) {
        if (!r->shadingDict.isDict())
            continue;
        // Resolving first skips entries whose target is null, matching lookupShading, before
        // returning that dictionary's raw entry.
        const Object obj = r->shadingDict.dictLookup(name);
        if (!obj.isNull() && !obj.isNone())
            return r->shadingDict.dictLookupNF(name).copy();
    }
    return Object(objNull);
}

Object GfxResources::lookupGState(const char* name) const
{
    return lookup(&GfxResources::gStateDict, name, true);
}

} // namespace pdfr
