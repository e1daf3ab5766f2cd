// ColorSpaceCache: colour spaces and shadings of one document, checked and parsed once.
//
// Parsing an ICC-based colour space reads and decodes its profile and builds its colour
// transforms, which costs far more than drawing a small picture; parsing a large space (a DeviceN
// of many colorants, a sampled tint transform) costs up to the parser budget of
// pdf_function_check.h. Documents name the same few colour spaces on every page, for every fill
// and every picture, and often write one space again in an object of its own for each page. The
// cache keeps what Poppler's parser made of each colour space, keyed by its content as written,
// references inside kept as references, whether it stands directly (an array in the resources or
// in a picture) or as an object of its own: a thousand objects [/ICCBased 5 0 R] over one profile
// share one entry and one parse, while two different spaces never share one (the key is the
// whole object as written). An object without content of its own to compare (a stream) is keyed
// by its reference. What Poppler makes of a space depends on its content alone, so every object
// of one content has the outcome it would have alone. Each is checked (safe_for_parsers) and
// parsed once; every use shares that parse. A colour space that cannot be parsed, or is refused
// by the check, is remembered as such. Names (the device spaces) are parsed at every use: there
// is nothing to parse. The key of a space named by reference is remembered (kMaxRefKeys), so a
// use reads neither the object nor its digest again.
//
// Axial shadings are kept the same way, with the colour space they paint in: `sh` checks and
// parses each distinct shading once.
//
// What the cache keeps weighs what it holds in memory, in real bytes, against one bound
// (kMaxLiveWeight): each parse by the bytes Poppler keeps of it (ParserWeights: about 82 B an
// object, 8 B a sample's output, the profile only where it is read), each picture's colour map by
// its own copy of the space, its tables and its place, and every entry, a remembered failure too,
// by its key (the SHA-256 digest of the content: 32 bytes whatever the content's length, or a
// reference) and its place in the tables. The digest is libcrypto's, linked from its static
// archive; one it fails to make gives no key, and the space is parsed uncached. What the cache
// keeps for its own bookkeeping (keys and entries, failures included) is also held to
// kMaxBookkeeping, so that a document of a million distinct spaces that cannot be parsed keeps a
// few megabytes. Entries are let go of, least recently used first, when a new one would pass either
// bound: the entries no user holds stand in a recency list beside the table, so each is let go of
// in constant time, and an entry still held (a graphics state's space, a shading's space) is never
// let go of (it would free nothing). A parse that would pass the bound once everything free is let
// go of is refused, the cache left as it is, and not remembered (it may fit later). A few kilobytes
// that name many distinct heavy spaces cannot make the process hold more. A shading's weight is
// reserved before its own colour space is parsed, so that the two together stay within the bound
// too.
//
// A refusal of the engine's own (the check: too deep, a loop, beyond the parser budget; the
// bound) is told apart from a space Poppler cannot parse (Outcome): a picture in a refused space
// is left undrawn, as a fill in it is, while one Poppler cannot parse fails as it always has.
//
// A picture that is not drawn needs its colour space only for the checks of its parameters
// (does it parse, how many components). Such spaces are parsed without what only drawing needs
// (`Use::Checks`): no ICC profile is read and no colour transform built, and a sampled tint
// transform is read as a stand-in of one sample, while Poppler still decides everything else
// from the same objects. They are kept apart from those parsed for drawing. The fill and stroke
// spaces of a device that reads no colours are parsed so too. A picture drawn needs a colour map
// that owns its space: the cache makes one copy of the space for each depth and Decode drawn with
// it and keeps the map with the entry (colorMap), so that pictures and masks alternating between
// them copy the space no more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <Object.h>

#include "PDFR/pdf_function_check.h"

class GfxColorSpace;
class GfxImageColorMap;
class GfxShading;
class GfxState;
class XRef;

namespace pdfr {

// What a document's colour spaces, shadings and colour maps may hold in memory at one time, in
// bytes: four spaces at the parser budget (which keep at most 128 MB each), far beyond what real
// documents hold at once.
constexpr long long kMaxLiveWeight = 4 * kParserBudget;
// What the cache may keep for its own bookkeeping (keys, entries, remembered failures), in bytes:
// some 60,000 entries.
constexpr long long kMaxBookkeeping = 16LL << 20;
// What the keys of the spaces named by reference may take, remembered so that a use by reference
// neither reads the object again nor makes its digest, in bytes: some 30,000 references; past
// it they are forgotten and made again at their next use.
constexpr long long kMaxRefKeys = 4LL << 20;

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
        bool refused = false; // the space was refused by the engine (Outcome::Refused)
    };
    using ShadingParser = std::function<ParsedShading(const Object& resolved)>;

    // Why a parse gave no colour space (or that it gave one).
    enum class Outcome {
        Parsed,
        Unreadable, // Poppler cannot parse it
        Refused,    // the engine's own check or bound refused it: Poppler never saw it
    };

    // `maxLiveWeight`: what the parses, colour maps and entries alive at one time may weigh in
    // all; `maxBookkeeping`: what the keys and entries alone may.
    explicit ColorSpaceCache(long long maxLiveWeight = kMaxLiveWeight,
                             long long maxBookkeeping = kMaxBookkeeping);
    ~ColorSpaceCache();
    ColorSpaceCache(const ColorSpaceCache&) = delete;
    ColorSpaceCache& operator=(const ColorSpaceCache&) = delete;

    // The colour space made from `entry` as written (a reference, a name or an array), or null
    // when it cannot be parsed: Poppler cannot (`outcome` Unreadable), or the engine refuses it
    // (Refused: too deeply nested for the dependency's parsers, weighs more than kParserBudget
    // once its references are followed, or would pass kMaxLiveWeight). `helper` is the Poppler
    // state the parser wants. For `Use::Checks` the result has the same success, kind and
    // components as for drawing, and its ICC-based spaces and sampled tints (at any level
    // Poppler parses) have no profile, no transforms and one sample: it is for the checks alone.
    // Every use of one space shares one parse: a picture's colour map comes from colorMap.
    std::shared_ptr<GfxColorSpace> parse(const Object& entry,
                                         XRef* xref,
                                         ::GfxState* helper,
                                         Use use = Use::Drawing,
                                         Outcome* outcome = nullptr);

    // The shading of `entry` as written (a reference or a dictionary; the caller has seen it is
    // an axial shading): checked (safe_for_parsers) and, when it passes, made by `parse` once per
    // distinct shading; a shading refused or not made is remembered as such (but for the bound).
    Shading shading(const Object& entry, XRef* xref, const ShadingParser& parse);

    // A picture's colour map of `bits` a component and `decode` (as written) over `space`: for a
    // space this cache handed out, a map for each depth and Decode kept with its entry and shared
    // by every picture drawn with them (Poppler's map owns its space: one copy a map, not one a
    // picture), weighed and let go of with the entry; for any other space (a device space), a new
    // map over a copy. The map handed out holds the entry and itself while a draw uses it (a
    // picture and its mask); when the bound leaves no room for a new one, or the entry keeps a
    // handful already (pictures each of a Decode of its own), the entry's maps no draw uses give
    // way; still no room: null. The caller checks isOk().
    std::shared_ptr<GfxImageColorMap>
    colorMap(const std::shared_ptr<GfxColorSpace>& space, int bits, const Object& decode);

    // The same parse without a cache.
    static std::unique_ptr<GfxColorSpace> parseUncached(const Object& entry,
                                                        XRef* xref,
                                                        ::GfxState* helper,
                                                        Use use = Use::Drawing,
                                                        Outcome* outcome = nullptr);

    // The colour space `entry` (a reference resolved) as a `Use::Checks` parse reads it: every
    // ICC profile Poppler would read, at any level, replaced by a stand-in over no data, and
    // every sampled tint transform by one of the same dictionary but one sample a dimension.
    // Poppler's parse of it succeeds or fails as its parse of `entry` does, with the same kind
    // and components, and reads no profile and no samples. The copy expands references as
    // Poppler does: `entry` must have passed safe_for_parsers.
    static Object forChecks(const Object& entry, XRef* xref);

    // The key of a direct object by its content (a SHA-256 digest of it as written): equal for
    // two objects exactly when they are the same object as written (same kinds, values, order;
    // references as references). None for a stream, or an object nested deeper than
    // kMaxObjectNesting.
    static std::optional<std::string> contentKey(const Object& obj);

    // Parses done so far (cache misses) for drawing, for the engine's own checks.
    int parsed() const { return drawingParses; }
    // Shadings checked and parsed so far.
    int shadingsParsed() const { return shadingParses; }
    // Copies of colour spaces made so far for pictures' colour maps (one for each map made).
    long colorMapCopies() const { return spaceCopies; }
    // What the cache holds now against maxLiveWeight: the parses and colour maps of its entries
    // (held by it or by its users) and the entries themselves.
    long long liveWeight() const { return total; }
    // What the keys and entries weigh now (held to maxBookkeeping).
    long long bookkeeping() const { return books; }
    // Entries kept now, failures included.
    std::size_t entries() const { return table.size(); }

private:
    struct Entry;
    struct Hold;
    struct Map;
    struct MapUse;
    struct Link
    {
        ColorSpaceCache* cache;
    };

    // The key of `entry` (a reference or a direct object): remembered for a reference, made from
    // the content of the object otherwise, which is then left in `resolved` (else left none).
    std::optional<std::string> keyOf(const Object& entry, XRef* xref, Object& resolved);
    // A new entry for `key` (not in the table), counted in the bookkeeping, which is kept within
    // its bound by letting go of the oldest idle entries; null when there is no room for it.
    Entry* insert(const std::string& key);
    // What an entry of `key` weighs itself, beside its parse.
    static long long entryBytes(const std::string& key);
    // `weight` more (or less) counted for the entry.
    void charge(Entry& e, long long weight);
    // Room for `weight` more within maxLive, letting go of the least recently used idle entries
    // as needed; false (nothing let go of) when even all of them would not make it.
    bool makeRoom(long long weight);
    // What a colour map's place among its entry's maps weighs, beside the map.
    static long long mapSlotBytes(const std::string& mapKey);
    // Lets go of the entry's colour maps that no draw uses.
    void dropIdleMaps(Entry& e);
    // Lets go of the least recently used idle entry.
    void evictOldest();
    // The entry's parse handed to a user: the entry is held until the last user lets go.
    std::shared_ptr<Hold> hold(Entry& e);
    void touch(Entry& e);
    void unlinkIdle(Entry& e);
    void linkIdle(Entry& e);
    void released(Entry& e) noexcept;

    std::unordered_map<std::string, Entry> table;
    std::unordered_map<const GfxColorSpace*, Entry*> bySpace;
    std::unordered_map<Ref, std::string> refKeys; // the keys of spaces named by reference
    long long refKeyBytes = 0;
    Entry* oldest = nullptr; // the idle entries, least recently used first
    Entry* newest = nullptr;
    const long long maxLive;
    const long long maxBooks;
    long long total = 0; // every entry's weight, and what a shading being made reserves
    long long idle = 0;  // the weight of the idle entries: what letting go can free
    long long books = 0; // the entries' own weight
    int drawingParses = 0;
    int shadingParses = 0;
    long spaceCopies = 0;
    std::shared_ptr<Link> link;
};

} // namespace pdfr
