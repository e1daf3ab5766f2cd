#include "PDFR/ColorSpaceCache.h"

#include "PDFR/pdf_function_check.h"

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <GfxState.h>

namespace pdfr {

namespace {

// Poppler's parse of a resolved colour space, unless it is too deeply nested for the
// dependency's recursive parsers (then it cannot be read).
std::unique_ptr<GfxColorSpace> parseChecked(Object& resolved, XRef* xref, ::GfxState* helper)
{
    if (!safe_for_parsers(resolved, xref))
        return nullptr;
    return std::unique_ptr<GfxColorSpace>(
        GfxColorSpace::parse(nullptr, &resolved, nullptr, helper));
}

} // namespace

ColorSpaceCache::ColorSpaceCache() = default;
ColorSpaceCache::~ColorSpaceCache() = default;

std::unique_ptr<GfxColorSpace>
ColorSpaceCache::cached(std::map<Key, std::unique_ptr<GfxColorSpace>>& map,
                        Key key,
                        Object& resolved,
                        XRef* xref,
                        ::GfxState* helper)
{
    auto it = map.find(key);
    if (it == map.end()) {
        ++parses;
        it = map.emplace(key, parseChecked(resolved, xref, helper)).first;
    }
    if (!it->second)
        return nullptr;
    return std::unique_ptr<GfxColorSpace>(it->second->copy());
}

std::unique_ptr<GfxColorSpace>
ColorSpaceCache::parse(const Object& entry, XRef* xref, ::GfxState* helper)
{
    if (entry.isRef()) {
        const Ref ref = entry.getRef();
        Object resolved = entry.fetch(xref);
        return cached(byObject, {ref.num, ref.gen}, resolved, xref, helper);
    }
    if (entry.isArray() && entry.arrayGetLength() >= 2) {
        const Object head = entry.arrayGet(0);
        const Object& profile = entry.arrayGetNF(1);
        if (head.isName("ICCBased") && profile.isRef()) {
            const Ref ref = profile.getRef();
            Object copy = entry.copy();
            return cached(byProfile, {ref.num, ref.gen}, copy, xref, helper);
        }
    }
    ++parses;
    Object copy = entry.copy();
    return parseChecked(copy, xref, helper);
}

} // namespace pdfr
