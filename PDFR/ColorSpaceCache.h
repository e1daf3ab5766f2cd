// ColorSpaceCache: colour spaces and shadings of one document, checked and parsed once.
//
// Parsing an ICC-based colour space reads and decodes its profile and builds its colour
// transforms, which costs far more than drawing a small picture; parsing a large space (a DeviceN
// of many colorants, a sampled tint transform) costs up to the parser budget of
// pdf_function_check.h. Documents name the same few colour spaces on every page, for every fill
// and every picture. The cache keeps what Poppler's parser made of each colour space: one written
// as an indirect object is keyed by its reference; one written directly (an array in the
// resources or in a picture) by its content, every reference in it standing for its object (two
// different spaces never share an entry: the key is the whole direct object as written). Each is
// checked (safe_for_parsers) and parsed once; every use shares that parse. A colour space that
// cannot be parsed, or is refused by the check, is remembered as such. Names (the device spaces)
// are parsed at every use: there is nothing to parse.
//
// Axial shadings are kept the same way, with the colour space they paint in: `sh` checks and
// parses each distinct shading once.
//
// What the cache hands out stays alive while anyone holds it. All the parses of a document held
// at one time (by the cache or by the graphics states and shadings it handed them to) weigh at
// most kMaxLiveWeight, by the parser weight of each: when a new parse would pass it, the cache
// first lets go of what was used least recently; a parse that would still pass it is refused like a
// space that cannot be parsed (and not remembered: it may fit later). A few kilobytes that name
// many distinct heavy spaces cannot make the process hold more.
//
// A picture that is not drawn needs its colour space only for the checks of its parameters
// (does it parse, how many components). Such spaces are parsed without their ICC profiles
// (`Use::Checks`) and kept apart from those parsed for drawing: no profile is read and no colour
// transform built, while Poppler still decides everything else from the same objects.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <Object.h>

#include "PDFR/pdf_function_check.h"

class GfxColorSpace;
class GfxShading;
class GfxState;
class XRef;

namespace pdfr {

// Parses held at one time by a document's cache and its users, by parser weight: four spaces at
// the budget (some 0.5 GB), far beyond what real documents hold at once.
constexpr long long kMaxLiveWeight = 4 * kParserBudget;

class ColorSpaceCache
{
public:
    // What a colour space is parsed for: drawing with it (profiles read, transforms built), or
    // only the checks of a picture's parameters.
    enum class Use { Drawing, Checks };

    // A parsed axial shading and the colour space it paints in (both null when the shading
    // cannot be painted).
    struct Shading
    {
        std::shared_ptr<GfxShading> shading;
        std::shared_ptr<GfxColorSpace> space;
    };
    // Makes the shading of a resolved shading object that has passed the check, with its colour
    // space; null members when it cannot be painted.
    struct ParsedShading
    {
        std::unique_ptr<GfxShading> shading;
        std::shared_ptr<GfxColorSpace> space;
    };
    using ShadingParser = std::function<ParsedShading(const Object& resolved)>;

    // `maxLiveWeight`: what the parses alive at one time may weigh in all.
    explicit ColorSpaceCache(long long maxLiveWeight = kMaxLiveWeight);
    ~ColorSpaceCache();
    ColorSpaceCache(const ColorSpaceCache&) = delete;
    ColorSpaceCache& operator=(const ColorSpaceCache&) = delete;

    // The colour space made from `entry` as written (a reference, a name or an array), or null
    // when it cannot be parsed (also when it is too deeply nested for the dependency's parsers,
    // or weighs more than kParserBudget once its references are followed, or would pass
    // kMaxLiveWeight). `helper` is the Poppler state the parser wants. For `Use::Checks` the
    // result has the same success, kind and components as for drawing, and its ICC-based spaces
    // (at any level Poppler parses) have no profile and no transforms: it is for the checks
    // alone. Every use of one space shares one parse: whoever needs a space of its own (a
    // picture's colour map) copies it.
    std::shared_ptr<GfxColorSpace>
    parse(const Object& entry, XRef* xref, ::GfxState* helper, Use use = Use::Drawing);

    // The shading of `entry` as written (a reference or a dictionary; the caller has seen it is
    // an axial shading): checked (safe_for_parsers) and, when it passes, made by `parse` once per
    // distinct shading; a shading refused or not made is remembered as such.
    Shading shading(const Object& entry, XRef* xref, const ShadingParser& parse);

    // The same parse without a cache.
    static std::unique_ptr<GfxColorSpace>
    parseUncached(const Object& entry, XRef* xref, ::GfxState* helper, Use use = Use::Drawing);

    // The colour space `entry` (a reference resolved) with every ICC profile Poppler would read,
    // at any level, replaced by a stand-in over no data: Poppler's parse of it succeeds or fails
    // as its parse of `entry` does, with the same kind and components, and reads no profile.
    // The copy expands references as Poppler does: `entry` must have passed safe_for_parsers.
    static Object profileFree(const Object& entry, XRef* xref);

    // The key of a direct object by its content: equal for two objects exactly when they are
    // the same object as written (same kinds, values, order; references as references). None for
    // a stream, or an object nested deeper than kMaxObjectNesting.
    static std::optional<std::string> contentKey(const Object& obj);

    // Parses done so far (cache misses) for drawing, for the engine's own checks.
    int parsed() const { return drawing.parses; }
    // Shadings checked and parsed so far.
    int shadingsParsed() const { return shadings.parses; }
    // The parser weight of the parses alive now (held by the cache or by its users).
    long long liveWeight() const { return live->weight; }

private:
    struct Live
    {
        long long weight = 0;
    };
    // One result; a null space, or no shading: cannot be parsed.
    struct SpaceEntry
    {
        std::shared_ptr<GfxColorSpace> space;
        std::uint64_t lastUse = 0;
    };
    struct ShadingEntry
    {
        Shading value;
        std::uint64_t lastUse = 0;
    };
    struct Spaces
    {
        std::map<std::string, SpaceEntry> entries;
        int parses = 0;
    };

    // Room for a parse of `weight` within maxLive, letting go of the least recently used
    // results as needed; false when there is none.
    bool makeRoom(long long weight);
    // `parsed` shared, its weight counted alive until the last holder lets go of it.
    template <class T> std::shared_ptr<T> tracked(std::unique_ptr<T> parsed, long long weight);

    Spaces drawing;
    Spaces checks;
    struct
    {
        std::map<std::string, ShadingEntry> entries;
        int parses = 0;
    } shadings;
    const long long maxLive;
    std::shared_ptr<Live> live;
    std::uint64_t uses = 0;
};

} // namespace pdfr
