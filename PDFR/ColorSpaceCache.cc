#include "PDFR/ColorSpaceCache.h"

#include "PDFR/pdf_function_check.h"

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <GfxState.h>
#include <Stream.h>

namespace pdfr {

namespace {

// Levels of colour spaces inside colour spaces whose profiles are left out; Poppler itself parses
// no deeper than 8. A deeper one (never met in a real file) is parsed with its profiles.
constexpr int kMaxProfileLevels = 8;

Object withoutProfiles(const Object& space, XRef* xref, int level);

// An ICC profile stream stand-in: the same dictionary (its Alternate without profiles too) over
// no data. Poppler takes N, Alternate and Range from the dictionary, and a profile that cannot
// be opened leaves the space without transforms; it never makes the space fail.
Object profileStandIn(const Object& profile, XRef* xref, int level)
{
    if (!profile.isStream() || !profile.streamGetDict())
        return profile.copy();
    Dict* dict = profile.streamGetDict()->copy(xref);
    Object alternate = dict->lookup("Alternate");
    if (alternate.isArray())
        dict->set("Alternate", withoutProfiles(alternate, xref, level + 1));
    static const char noData[1] = {0};
    Stream* standIn = new MemStream(noData, 0, 0, Object(dict));
    return Object(standIn);
}

// A DeviceN space's attributes with the spaces of its /Colorants without profiles. Poppler parses
// every array among the colorants as a Separation space, whatever its first element says, and
// only reads it: each array keeps its place with its alternate (element 2) without profiles.
Object attributesWithoutProfiles(const Object& attributes, XRef* xref, int level)
{
    if (!attributes.isDict())
        return attributes.copy();
    const Object colorants = attributes.dictLookup("Colorants");
    if (!colorants.isDict())
        return attributes.copy();
    Dict* written = colorants.getDict();
    auto* spaces = new Dict(xref);
    for (int i = 0; i < written->getLength(); ++i) {
        const Object separation = written->getVal(i);
        if (!separation.isArray() || separation.arrayGetLength() < 3) {
            spaces->add(written->getKey(i), written->getValNF(i).copy());
            continue;
        }
        auto* arr = new Array(xref);
        for (int k = 0; k < separation.arrayGetLength(); ++k) {
            const Object alternate = k == 2 ? separation.arrayGet(k) : Object(objNull);
            arr->add(alternate.isArray() ? withoutProfiles(alternate, xref, level + 1)
                                         : separation.arrayGetNF(k).copy());
        }
        spaces->add(written->getKey(i), Object(arr));
    }
    Dict* dict = attributes.getDict()->copy(xref);
    dict->set("Colorants", Object(spaces));
    return Object(dict);
}

// A copy of a resolved colour space in which every ICC profile Poppler would read (of the space
// itself, of an Indexed space's base, of a Separation or DeviceN space's alternate, of the
// Separation spaces of a DeviceN space's /Colorants, of a Pattern space's underlying space, of an
// ICC-based space's own alternate) is replaced by its stand-in. Anything else stays as written.
Object withoutProfiles(const Object& space, XRef* xref, int level)
{
    if (!space.isArray() || space.arrayGetLength() < 2 || level > kMaxProfileLevels)
        return space.copy();
    const Object head = space.arrayGet(0);
    int inner = -1; // the element that is, or holds, a profile
    if (head.isName("ICCBased") || head.isName("Indexed") || head.isName("I") ||
        head.isName("Pattern"))
        inner = 1;
    else if ((head.isName("Separation") || head.isName("DeviceN")) && space.arrayGetLength() >= 3)
        inner = 2;
    if (inner < 0)
        return space.copy();
    // Poppler reads a DeviceN space's attributes (element 4) only when there are five elements.
    const int attributes = head.isName("DeviceN") && space.arrayGetLength() == 5 ? 4 : -1;
    auto* arr = new Array(xref);
    for (int i = 0; i < space.arrayGetLength(); ++i) {
        if (i == attributes) {
            arr->add(attributesWithoutProfiles(space.arrayGet(i), xref, level));
            continue;
        }
        if (i != inner) {
            arr->add(space.arrayGetNF(i).copy());
            continue;
        }
        Object resolved = space.arrayGet(i);
        if (head.isName("ICCBased"))
            arr->add(profileStandIn(resolved, xref, level));
        else if (resolved.isArray())
            arr->add(withoutProfiles(resolved, xref, level + 1));
        else
            arr->add(space.arrayGetNF(i).copy());
    }
    return Object(arr);
}

// Poppler's parse of a resolved colour space, unless it is too deeply nested for the
// dependency's recursive parsers or expands beyond kMaxExpandedObjects (then it cannot be read).
// The check comes first: the copy without profiles expands references as Poppler does, and is
// made only of a space whose expansion is within the bound.
std::unique_ptr<GfxColorSpace>
parseChecked(Object& resolved, XRef* xref, ::GfxState* helper, ColorSpaceCache::Use use)
{
    if (!safe_for_parsers(resolved, xref))
        return nullptr;
    if (use == ColorSpaceCache::Use::Checks) {
        Object bare = withoutProfiles(resolved, xref, 0);
        return std::unique_ptr<GfxColorSpace>(
            GfxColorSpace::parse(nullptr, &bare, nullptr, helper));
    }
    return std::unique_ptr<GfxColorSpace>(
        GfxColorSpace::parse(nullptr, &resolved, nullptr, helper));
}

} // namespace

ColorSpaceCache::ColorSpaceCache() = default;
ColorSpaceCache::~ColorSpaceCache() = default;

std::unique_ptr<GfxColorSpace> ColorSpaceCache::cached(
    Parses& parses, Map& map, Key key, Object& resolved, XRef* xref, ::GfxState* helper, Use use)
{
    auto it = map.find(key);
    if (it == map.end()) {
        ++parses.parses;
        it = map.emplace(key, parseChecked(resolved, xref, helper, use)).first;
    }
    if (!it->second)
        return nullptr;
    return std::unique_ptr<GfxColorSpace>(it->second->copy());
}

std::unique_ptr<GfxColorSpace>
ColorSpaceCache::parse(const Object& entry, XRef* xref, ::GfxState* helper, Use use)
{
    Parses& parses = use == Use::Drawing ? drawing : checks;
    if (entry.isRef()) {
        const Ref ref = entry.getRef();
        Object resolved = entry.fetch(xref);
        return cached(parses, parses.byObject, {ref.num, ref.gen}, resolved, xref, helper, use);
    }
    if (entry.isArray() && entry.arrayGetLength() >= 2) {
        const Object head = entry.arrayGet(0);
        const Object& profile = entry.arrayGetNF(1);
        if (head.isName("ICCBased") && profile.isRef()) {
            const Ref ref = profile.getRef();
            Object copy = entry.copy();
            return cached(parses, parses.byProfile, {ref.num, ref.gen}, copy, xref, helper, use);
        }
    }
    ++parses.parses;
    return parseUncached(entry, xref, helper, use);
}

Object ColorSpaceCache::profileFree(const Object& entry, XRef* xref)
{
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    return withoutProfiles(resolved, xref, 0);
}

std::unique_ptr<GfxColorSpace>
ColorSpaceCache::parseUncached(const Object& entry, XRef* xref, ::GfxState* helper, Use use)
{
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    return parseChecked(resolved, xref, helper, use);
}

} // namespace pdfr
