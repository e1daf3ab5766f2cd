// ColorSpaceCache: colour spaces of one document, parsed once.
//
// Parsing an ICC-based colour space reads and decodes its profile and builds its colour
// transforms, which costs far more than drawing a small picture; documents name the same few
// colour spaces on every page and for every picture. The cache keeps what Poppler's parser made
// of each colour space written as an indirect object (keyed by its reference) and of each
// ICC-based array whose profile is a reference (keyed by the profile's reference), and hands out
// copies, which share the profile and its transforms. A colour space that cannot be parsed is
// remembered as such. Other colour spaces (names, direct arrays) are parsed on every use.
//
// A picture that is not drawn needs its colour space only for the checks of its parameters
// (does it parse, how many components). Such spaces are parsed without their ICC profiles
// (`Use::Checks`) and kept apart from those parsed for drawing: no profile is read and no colour
// transform built, while Poppler still decides everything else from the same objects.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include <Object.h>

class GfxColorSpace;
class GfxState;
class XRef;

namespace pdfr {

class ColorSpaceCache
{
public:
    // What a colour space is parsed for: drawing with it (profiles read, transforms built), or
    // only the checks of a picture's parameters.
    enum class Use { Drawing, Checks };

    ColorSpaceCache();
    ~ColorSpaceCache();
    ColorSpaceCache(const ColorSpaceCache&) = delete;
    ColorSpaceCache& operator=(const ColorSpaceCache&) = delete;

    // A new colour space made from `entry` as written (a reference, a name or an array), or
    // null when it cannot be parsed (also when it is too deeply nested for the dependency's
    // parsers, or expands beyond kMaxExpandedObjects when its references are followed). `helper` is
    // the Poppler state the parser wants. For `Use::Checks` the result has the same success, kind
    // and components as for drawing, and its ICC-based spaces (at any level Poppler parses) have no
    // profile and no transforms: it is for the checks alone.
    std::unique_ptr<GfxColorSpace>
    parse(const Object& entry, XRef* xref, ::GfxState* helper, Use use = Use::Drawing);

    // The same parse without a cache.
    static std::unique_ptr<GfxColorSpace>
    parseUncached(const Object& entry, XRef* xref, ::GfxState* helper, Use use = Use::Drawing);

    // The colour space `entry` (a reference resolved) with every ICC profile Poppler would read,
    // at any level, replaced by a stand-in over no data: Poppler's parse of it succeeds or fails
    // as its parse of `entry` does, with the same kind and components, and reads no profile.
    // The copy expands references as Poppler does: `entry` must have passed safe_for_parsers.
    static Object profileFree(const Object& entry, XRef* xref);

    // Parses done so far (cache misses) for drawing, for the engine's own checks.
    int parsed() const { return drawing.parses; }

private:
    using Key = std::pair<int, int>; // object number, generation
    using Map = std::map<Key, std::unique_ptr<GfxColorSpace>>;
    struct Parses
    {
        Map byObject;  // null: cannot be parsed
        Map byProfile; // [/ICCBased ref] written directly
        int parses = 0;
    };
    std::unique_ptr<GfxColorSpace> cached(Parses& parses,
                                          Map& map,
                                          Key key,
                                          Object& resolved,
                                          XRef* xref,
                                          ::GfxState* helper,
                                          Use use);

    Parses drawing;
    Parses checks;
};

} // namespace pdfr
