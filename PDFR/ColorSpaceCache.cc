#include "PDFR/ColorSpaceCache.h"

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <GfxState.h>

namespace pdfr {

ColorSpaceCache::ColorSpaceCache() = default;
ColorSpaceCache::~ColorSpaceCache() = default;

std::unique_ptr<GfxColorSpace>
ColorSpaceCache::cached(std::map<Key, std::unique_ptr<GfxColorSpace>>& map,
                        Key key,
                        Object& resolved,
                        ::GfxState* helper)
{
    auto it = map.find(key);
    if (it == map.end()) {
        ++parses;
        it = map.emplace(key, std::unique_ptr<GfxColorSpace>(
                                  GfxColorSpace::parse(nullptr, &resolved, nullptr, helper)))
                 .first;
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
        return cached(byObject, {ref.num, ref.gen}, resolved, helper);
    }
    if (entry.isArray() && entry.arrayGetLength() >= 2) {
        const Object head = entry.arrayGet(0);
        const Object& profile = entry.arrayGetNF(1);
        if (head.isName("ICCBased") && profile.isRef()) {
            const Ref ref = profile.getRef();
            Object copy = entry.copy();
            return cached(byProfile, {ref.num, ref.gen}, copy, helper);
        }
    }
    ++parses;
    Object copy = entry.copy();
    return std::unique_ptr<GfxColorSpace>(GfxColorSpace::parse(nullptr, &copy, nullptr, helper));
}

} // namespace pdfr
