#include "PDFR/ColorSpaceCache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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

// Poppler's parse of a resolved colour space that has passed safe_for_parsers: the copy without
// profiles expands references as Poppler does, and is made only of a space within the budget.
std::unique_ptr<GfxColorSpace>
parseResolved(Object& resolved, XRef* xref, ::GfxState* helper, ColorSpaceCache::Use use)
{
    if (use == ColorSpaceCache::Use::Checks) {
        Object bare = withoutProfiles(resolved, xref, 0);
        return std::unique_ptr<GfxColorSpace>(
            GfxColorSpace::parse(nullptr, &bare, nullptr, helper));
    }
    return std::unique_ptr<GfxColorSpace>(
        GfxColorSpace::parse(nullptr, &resolved, nullptr, helper));
}

// The key of an entry as written: its reference, or its content; none when it has neither.
std::optional<std::string> entryKey(const Object& entry)
{
    if (entry.isRef())
        return "R" + std::to_string(entry.getRefNum()) + "." + std::to_string(entry.getRefGen());
    std::optional<std::string> content = ColorSpaceCache::contentKey(entry);
    if (content)
        content->insert(0, 1, 'C');
    return content;
}

// Appends a length-prefixed text: "5:Hello".
void appendText(std::string& key, const char* text, std::size_t length)
{
    key += std::to_string(length);
    key += ':';
    key.append(text, length);
}

bool appendContent(const Object& obj, std::string& key, int depth)
{
    if (depth > kMaxObjectNesting)
        return false;
    switch (obj.getType()) {
    case objBool:
        key += obj.getBool() ? 't' : 'f';
        return true;
    case objInt:
        key += 'i' + std::to_string(obj.getInt()) + ';';
        return true;
    case objInt64:
        key += 'l' + std::to_string(obj.getInt64()) + ';';
        return true;
    case objReal: {
        // Every bit of the value: two reals share a key only when they are the same number.
        char text[40];
        std::snprintf(text, sizeof text, "r%a;", obj.getReal());
        key += text;
        return true;
    }
    case objString:
    case objHexString: {
        const GooString* text = obj.isString() ? obj.getString() : obj.getHexString();
        key += obj.isString() ? '(' : '<';
        appendText(key, text->c_str(), text->getLength());
        return true;
    }
    case objName:
        key += '/';
        appendText(key, obj.getName(), std::strlen(obj.getName()));
        return true;
    case objNull:
        key += 'n';
        return true;
    case objRef:
        key += 'R' + std::to_string(obj.getRefNum()) + '.' + std::to_string(obj.getRefGen()) + ';';
        return true;
    case objArray:
        key += '[';
        for (int i = 0; i < obj.arrayGetLength(); ++i)
            if (!appendContent(obj.arrayGetNF(i), key, depth + 1))
                return false;
        key += ']';
        return true;
    case objDict:
        key += '{';
        for (int i = 0; i < obj.dictGetLength(); ++i) {
            const char* name = obj.dictGetKey(i);
            appendText(key, name, std::strlen(name));
            if (!appendContent(obj.dictGetValNF(i), key, depth + 1))
                return false;
        }
        key += '}';
        return true;
    default: // a stream has no content of its own to compare; others are no objects of a file
        return false;
    }
}

} // namespace

ColorSpaceCache::ColorSpaceCache(long long maxLiveWeight)
    : maxLive(maxLiveWeight), live(std::make_shared<Live>())
{
}
ColorSpaceCache::~ColorSpaceCache() = default;

std::optional<std::string> ColorSpaceCache::contentKey(const Object& obj)
{
    std::string key;
    if (!appendContent(obj, key, 0))
        return std::nullopt;
    return key;
}

template <class T>
std::shared_ptr<T> ColorSpaceCache::tracked(std::unique_ptr<T> parsed, long long weight)
{
    live->weight += weight;
    return std::shared_ptr<T>(parsed.release(), [held = live, weight](T* p) {
        held->weight -= weight;
        delete p;
    });
}

bool ColorSpaceCache::makeRoom(long long weight)
{
    while (live->weight + weight > maxLive) {
        // The result used least recently, of every kind; failures weigh nothing and stay.
        std::uint64_t oldest = UINT64_MAX;
        std::map<std::string, SpaceEntry>* spaceMap = nullptr;
        std::string key;
        for (Spaces* spaces : {&drawing, &checks})
            for (const auto& [k, entry] : spaces->entries)
                if (entry.space && entry.lastUse < oldest) {
                    oldest = entry.lastUse;
                    spaceMap = &spaces->entries;
                    key = k;
                }
        bool shading = false;
        for (const auto& [k, entry] : shadings.entries)
            if (entry.value.shading && entry.lastUse < oldest) {
                oldest = entry.lastUse;
                shading = true;
                key = k;
            }
        if (shading)
            shadings.entries.erase(key);
        else if (spaceMap)
            spaceMap->erase(key);
        else
            return false;
    }
    return true;
}

std::shared_ptr<GfxColorSpace>
ColorSpaceCache::parse(const Object& entry, XRef* xref, ::GfxState* helper, Use use)
{
    Spaces& spaces = use == Use::Drawing ? drawing : checks;
    const std::optional<std::string> key = entry.isName() ? std::nullopt : entryKey(entry);
    if (!key) {
        ++spaces.parses;
        return parseUncached(entry, xref, helper, use);
    }
    auto it = spaces.entries.find(*key);
    if (it != spaces.entries.end()) {
        it->second.lastUse = ++uses;
        return it->second.space;
    }
    ++spaces.parses;
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    const std::optional<long long> weight = checked_weight(resolved, xref);
    if (!weight) {
        spaces.entries[*key] = {nullptr, ++uses};
        return nullptr;
    }
    if (!makeRoom(*weight))
        return nullptr;
    std::unique_ptr<GfxColorSpace> parsed = parseResolved(resolved, xref, helper, use);
    std::shared_ptr<GfxColorSpace> space = parsed ? tracked(std::move(parsed), *weight) : nullptr;
    spaces.entries[*key] = {space, ++uses};
    return space;
}

ColorSpaceCache::Shading
ColorSpaceCache::shading(const Object& entry, XRef* xref, const ShadingParser& parse)
{
    const std::optional<std::string> key = entryKey(entry);
    auto it = key ? shadings.entries.find(*key) : shadings.entries.end();
    if (it != shadings.entries.end()) {
        it->second.lastUse = ++uses;
        return it->second.value;
    }
    ++shadings.parses;
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    const std::optional<long long> weight = checked_weight(resolved, xref);
    Shading made;
    if (weight) {
        if (!makeRoom(*weight))
            return {};
        ParsedShading parsed = parse(resolved);
        if (parsed.shading && parsed.space)
            made = {tracked(std::move(parsed.shading), *weight), std::move(parsed.space)};
    }
    if (key)
        shadings.entries[*key] = {made, ++uses};
    return made;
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
    if (!safe_for_parsers(resolved, xref))
        return nullptr;
    return parseResolved(resolved, xref, helper, use);
}

} // namespace pdfr
