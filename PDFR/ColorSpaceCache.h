// ColorSpaceCache: colour spaces of one document, parsed once.
//
// Parsing an ICC-based colour space reads and decodes its profile and builds its colour
// transforms, which costs far more than drawing a small picture; documents name the same few
// colour spaces on every page and for every picture. The cache keeps what Poppler's parser made
// of each colour space written as an indirect object (keyed by its reference) and of each
// ICC-based array whose profile is a reference (keyed by the profile's reference), and hands out
// copies, which share the profile and its transforms. A colour space that cannot be parsed is
// remembered as such. Other colour spaces (names, direct arrays) are parsed on every use.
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
    ColorSpaceCache();
    ~ColorSpaceCache();
    ColorSpaceCache(const ColorSpaceCache&) = delete;
    ColorSpaceCache& operator=(const ColorSpaceCache&) = delete;

    // A new colour space made from `entry` as written (a reference, a name or an array), or
    // null when it cannot be parsed (also when it is too deeply nested for the dependency's
    // parsers). `helper` is the Poppler state the parser wants.
    std::unique_ptr<GfxColorSpace> parse(const Object& entry, XRef* xref, ::GfxState* helper);

    // Parses done so far (cache misses), for the engine's own checks.
    int parsed() const { return parses; }

private:
    using Key = std::pair<int, int>; // object number, generation
    std::unique_ptr<GfxColorSpace> cached(std::map<Key, std::unique_ptr<GfxColorSpace>>& map,
                                          Key key,
                                          Object& resolved,
                                          XRef* xref,
                                          ::GfxState* helper);

    std::map<Key, std::unique_ptr<GfxColorSpace>> byObject;  // null: cannot be parsed
    std::map<Key, std::unique_ptr<GfxColorSpace>> byProfile; // [/ICCBased ref] written directly
    int parses = 0;
};

} // namespace pdfr
