#include "PDFR/ColorSpaceCache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// The low-level digest of libcrypto's static archive: the few objects of SHA-256 linked in, not
// the shared library with its providers (which costs every run a few milliseconds to load).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "PDFR/pdf_function_check.h"

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <GfxState.h>
#include <Stream.h>

namespace pdfr {

namespace {

// Levels of colour spaces inside colour spaces (and of functions inside stitching functions)
// whose profiles and samples are left out; Poppler itself parses no deeper than 8. A deeper one
// (never met in a real file) is parsed as written.
constexpr int kMaxProfileLevels = 8;

Object withoutProfiles(const Object& space, XRef* xref, int level);

// A tint transform as a parse for the checks reads it: a sampled function of the same dictionary
// but one sample in each dimension over no data (Poppler reads the sizes, then decodes every
// sample: with one, success, inputs and outputs are the same, and nothing is decoded), a
// stitching function with its parts so, anything else as written. A /Size that is not all
// positive integers stays: the parser refuses it before any sample.
Object tintForChecks(const Object& written, XRef* xref, int level)
{
    if (level > kMaxProfileLevels)
        return written.copy();
    const Object fn = written.isRef() ? written.fetch(xref) : written.copy();
    Dict* dict = fn.isStream() ? fn.streamGetDict() : fn.isDict() ? fn.getDict() : nullptr;
    if (!dict)
        return written.copy();
    const Object type = dict->lookup("FunctionType");
    if (type.isInt() && type.getInt() == 0 && fn.isStream()) {
        const Object size = dict->lookup("Size");
        if (!size.isArray())
            return written.copy();
        auto* ones = new Array(xref);
        for (int i = 0; i < size.arrayGetLength(); ++i) {
            const Object n = size.arrayGet(i);
            if (!n.isInt() || n.getInt() <= 0) {
                delete ones;
                return written.copy();
            }
            ones->add(Object(1));
        }
        Dict* standIn = dict->copy(xref);
        standIn->set("Size", Object(ones));
        static const char noData[1] = {0};
        return Object(static_cast<Stream*>(new MemStream(noData, 0, 0, Object(standIn))));
    }
    if (type.isInt() && type.getInt() == 3 && fn.isDict()) {
        const Object parts = dict->lookup("Functions");
        if (!parts.isArray())
            return written.copy();
        auto* arr = new Array(xref);
        for (int i = 0; i < parts.arrayGetLength(); ++i)
            arr->add(tintForChecks(parts.arrayGetNF(i), xref, level + 1));
        Dict* standIn = dict->copy(xref);
        standIn->set("Functions", Object(arr));
        return Object(standIn);
    }
    return written.copy();
}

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
            if (k == 3)
                arr->add(tintForChecks(separation.arrayGetNF(k), xref, level + 1));
            else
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
// ICC-based space's own alternate) is replaced by its stand-in, and every tint transform (of a
// Separation or DeviceN space, of the Separations of /Colorants) by its tintForChecks. Anything
// else stays as written.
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
    const int tint = inner == 2 && space.arrayGetLength() >= 4 ? 3 : -1;
    auto* arr = new Array(xref);
    for (int i = 0; i < space.arrayGetLength(); ++i) {
        if (i == attributes) {
            arr->add(attributesWithoutProfiles(space.arrayGet(i), xref, level));
            continue;
        }
        if (i == tint) {
            arr->add(tintForChecks(space.arrayGetNF(i), xref, level));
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

// A SHA-256 digest of what is appended, fed to libcrypto a few kilobytes at a time: the content
// of a direct object is never held whole beside the object. A digest libcrypto fails to make
// gives none (finish): a key shared by every space would mix them up.
class Digest
{
public:
    Digest() { ok = SHA256_Init(&ctx) == 1; }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    Digest& operator+=(char c)
    {
        pending += c;
        flushFull();
        return *this;
    }
    Digest& operator+=(const std::string& text)
    {
        append(text.data(), text.size());
        return *this;
    }
    void append(const char* data, std::size_t length)
    {
        if (length >= kChunk) {
            flush();
            update(data, length);
            return;
        }
        pending.append(data, length);
        flushFull();
    }
    std::optional<std::string> finish()
    {
        flush();
        unsigned char md[SHA256_DIGEST_LENGTH];
        if (!ok || SHA256_Final(md, &ctx) != 1)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(md), sizeof md);
    }

private:
    static constexpr std::size_t kChunk = 4096;
    void update(const char* data, std::size_t length)
    {
        ok = ok && SHA256_Update(&ctx, data, length) == 1;
    }
    void flushFull()
    {
        if (pending.size() >= kChunk)
            flush();
    }
    void flush()
    {
        if (!pending.empty())
            update(pending.data(), pending.size());
        pending.clear();
    }
    SHA256_CTX ctx;
    bool ok = false;
    std::string pending;
};

// Appends a length-prefixed text: "5:Hello".
void appendText(Digest& key, const char* text, std::size_t length)
{
    key += std::to_string(length);
    key += ':';
    key.append(text, length);
}

bool appendContent(const Object& obj, Digest& key, int depth)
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
        key += std::string(text);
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

// How the content of an object gives a key.
enum class Keyed {
    Yes,
    NoContent, // a stream, or nested deeper than kMaxObjectNesting
    Failed,    // the digest could not be made
};

Keyed digestOf(const Object& obj, std::string& key)
{
    Digest digest;
    if (!appendContent(obj, digest, 0))
        return Keyed::NoContent;
    std::optional<std::string> made = digest.finish();
    if (!made)
        return Keyed::Failed;
    key = std::move(*made);
    return Keyed::Yes;
}

// The key of an entry as written (a reference or a direct object) that names `resolved`: the
// digest of that object's content, references inside kept as references, so that spaces written
// alike share one key whether they stand directly or as objects of their own (a thousand objects
// [/ICCBased 5 0 R] over one profile: one key, one parse). What Poppler makes of a space depends
// on its content alone, so every object of one content has one outcome. An object without
// content of its own to compare (a stream, one nested too deep) is keyed by its reference; none
// when it has neither or the digest fails (parsed uncached).
std::optional<std::string> entryKey(const Object& entry, const Object& resolved)
{
    std::string digest;
    switch (digestOf(resolved, digest)) {
    case Keyed::Yes:
        return "C" + digest;
    case Keyed::NoContent:
        if (entry.isRef())
            return "R" + std::to_string(entry.getRefNum()) + "." +
                   std::to_string(entry.getRefGen());
        return std::nullopt;
    case Keyed::Failed:
        break;
    }
    return std::nullopt;
}

} // namespace

// A picture's colour map over its own copy of an entry's space, for one depth and Decode, and
// what it weighs (the copy, its tables, its place among the entry's maps).
struct ColorSpaceCache::Map
{
    std::shared_ptr<GfxImageColorMap> map;
    long long weight = 0;
};

// One key's result. An entry no user holds is idle: it stands in the recency list (prev, next),
// and letting go of it frees its weight. One a user holds (through a Hold) is out of that list
// until the last user lets go.
struct ColorSpaceCache::Entry
{
    const std::string* key = nullptr;
    std::shared_ptr<GfxColorSpace> space;      // a parsed colour space
    Shading shading;                           // a made shading, its space held from its own entry
    Outcome failure = Outcome::Parsed;         // a remembered failure: Unreadable or Refused
    long long keep = 0;                        // the parse's kept weight
    std::unordered_map<std::string, Map> maps; // pictures' colour maps by depth and Decode
    long long own = 0;                         // the entry's own bookkeeping
    long long weight = 0;                      // own + keep + the maps' weights
    std::weak_ptr<Hold> holders;
    bool held = false;
    Entry* prev = nullptr;
    Entry* next = nullptr;
};

// What every user of one entry shares: the parse kept alive (also should the cache go first),
// and the entry told when the last user lets go.
struct ColorSpaceCache::Hold
{
    Hold(std::shared_ptr<Link> link_, Entry* entry_)
        : link(std::move(link_)), entry(entry_), space(entry_->space), shading(entry_->shading)
    {
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    std::shared_ptr<Link> link;
    Entry* entry;
    std::shared_ptr<GfxColorSpace> space;
    Shading shading;
    ~Hold()
    {
        if (link->cache)
            link->cache->released(*entry);
    }
};

namespace {

// Colour maps kept with one entry: a space is drawn with one or two depths and Decodes (a
// picture's, its mask's); pictures of many more, each of its own, make their maps again.
constexpr std::size_t kMaxMapsPerEntry = 8;

// What a picture's colour map of `bits` over `space` keeps beside its copy of the space: a table
// of each component's decoded values (a GfxColorComp and a byte) for each sample value, of the
// space's components and, for spaces that look up their colours (Indexed, Separation, DeviceN),
// of the components looked up (at most gfxColorMaxComps).
long long mapTables(int bits, const GfxColorSpace& space)
{
    const long long comps = space.getNComps();
    const GfxColorSpaceMode mode = space.getMode();
    const long long looked =
        mode == csIndexed || mode == csSeparation || mode == csDeviceN ? gfxColorMaxComps : comps;
    const long long values = 1LL << std::clamp(bits, 1, 16);
    return values * (comps + looked) * static_cast<long long>(sizeof(GfxColorComp) + 1) + 1024;
}

} // namespace

long long ColorSpaceCache::entryBytes(const std::string& key)
{
    // Its node in the table (the entry and the key's string, the next pointer and the hash, two
    // bucket pointers at the table's load), its place in the table of spaces by address (a node
    // of two pointers, a hash and a next pointer, two buckets), and beyond the short-string
    // buffer, the key's text as a block of its own (a digest's 33 bytes, with the allocator's
    // header, 48).
    constexpr long long kNode = sizeof(std::pair<const std::string, Entry>) + 4 * sizeof(void*);
    constexpr long long kBySpace = 6 * sizeof(void*);
    return kNode + kBySpace + (key.size() > 15 ? static_cast<long long>(key.size()) + 16 : 0);
}

ColorSpaceCache::ColorSpaceCache(long long maxLiveWeight, long long maxBookkeeping)
    : maxLive(maxLiveWeight), maxBooks(maxBookkeeping), link(std::make_shared<Link>(Link{this}))
{
}

ColorSpaceCache::~ColorSpaceCache()
{
    // Users that still hold a parse keep it; they no longer tell the cache.
    link->cache = nullptr;
}

std::optional<std::string> ColorSpaceCache::contentKey(const Object& obj)
{
    std::string key;
    if (digestOf(obj, key) != Keyed::Yes)
        return std::nullopt;
    return key;
}

std::optional<std::string> ColorSpaceCache::keyOf(const Object& entry, XRef* xref, Object& resolved)
{
    if (entry.isRef()) {
        const auto known = refKeys.find(entry.getRef());
        if (known != refKeys.end())
            return known->second;
    }
    resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    std::optional<std::string> key = entryKey(entry, resolved);
    if (key && entry.isRef()) {
        // Each node: the reference, the key's string and its text as a block of its own, the
        // next pointer and the hash, two buckets.
        constexpr long long kNode = sizeof(std::pair<const Ref, std::string>) + 4 * sizeof(void*);
        const long long bytes = kNode + static_cast<long long>(key->size()) + 16;
        if (refKeyBytes + bytes > kMaxRefKeys) {
            refKeys.clear();
            refKeyBytes = 0;
        }
        refKeys.emplace(entry.getRef(), *key);
        refKeyBytes += bytes;
    }
    return key;
}

void ColorSpaceCache::unlinkIdle(Entry& e)
{
    (e.prev ? e.prev->next : oldest) = e.next;
    (e.next ? e.next->prev : newest) = e.prev;
    e.prev = e.next = nullptr;
    idle -= e.weight;
}

void ColorSpaceCache::linkIdle(Entry& e)
{
    e.prev = newest;
    e.next = nullptr;
    (newest ? newest->next : oldest) = &e;
    newest = &e;
    idle += e.weight;
}

void ColorSpaceCache::released(Entry& e) noexcept
{
    e.held = false;
    linkIdle(e);
}

void ColorSpaceCache::touch(Entry& e)
{
    if (e.held)
        return; // it goes to the recent end when its last user lets go
    unlinkIdle(e);
    linkIdle(e);
}

void ColorSpaceCache::charge(Entry& e, long long weight)
{
    e.weight += weight;
    total += weight;
    if (!e.held)
        idle += weight;
}

std::shared_ptr<ColorSpaceCache::Hold> ColorSpaceCache::hold(Entry& e)
{
    std::shared_ptr<Hold> h = e.holders.lock();
    if (h)
        return h;
    h = std::make_shared<Hold>(link, &e);
    e.holders = h;
    if (!e.held) {
        unlinkIdle(e);
        e.held = true;
    }
    return h;
}

void ColorSpaceCache::evictOldest()
{
    Entry& e = *oldest;
    unlinkIdle(e);
    total -= e.weight;
    books -= e.own;
    if (e.space)
        bySpace.erase(e.space.get());
    // Taken out before the entry goes: letting go of a shading lets go of its space's entry,
    // which then joins the idle list.
    std::shared_ptr<GfxColorSpace> space = std::move(e.space);
    Shading shading = std::move(e.shading);
    std::unordered_map<std::string, Map> maps = std::move(e.maps);
    const std::string key = *e.key;
    table.erase(key);
}

bool ColorSpaceCache::makeRoom(long long weight)
{
    // What the users hold cannot be let go of: when letting go of everything else is not enough,
    // nothing is.
    if (total - idle + weight > maxLive)
        return false;
    while (total + weight > maxLive && oldest)
        evictOldest();
    return total + weight <= maxLive;
}

ColorSpaceCache::Entry* ColorSpaceCache::insert(const std::string& key)
{
    const long long own = entryBytes(key);
    while (books + own > maxBooks && oldest)
        evictOldest();
    if (books + own > maxBooks || !makeRoom(own))
        return nullptr;
    auto placed = table.emplace(key, Entry{});
    Entry& e = placed.first->second;
    e.key = &placed.first->first;
    e.own = own;
    e.weight = own;
    books += own;
    total += own;
    linkIdle(e);
    return &e;
}

std::shared_ptr<GfxColorSpace> ColorSpaceCache::parse(
    const Object& entry, XRef* xref, ::GfxState* helper, Use use, Outcome* outcome)
{
    Outcome ignored;
    Outcome& result = outcome ? *outcome : ignored;
    Object resolved;
    std::optional<std::string> key = entry.isName() ? std::nullopt : keyOf(entry, xref, resolved);
    if (!key) {
        if (use == Use::Drawing)
            ++drawingParses;
        return parseUncached(entry, xref, helper, use, &result);
    }
    key->insert(0, 1, use == Use::Drawing ? 'D' : 'K');
    auto it = table.find(*key);
    if (it != table.end()) {
        Entry& e = it->second;
        touch(e);
        result = e.space ? Outcome::Parsed : e.failure;
        return e.space ? std::shared_ptr<GfxColorSpace>(hold(e), e.space.get()) : nullptr;
    }
    if (use == Use::Drawing)
        ++drawingParses;
    if (resolved.isNone()) // its key was known
        resolved = entry.fetch(xref);
    const std::optional<ParserWeights> weights = checked_weights(resolved, xref);
    auto remember = [&](Outcome failure) {
        result = failure;
        if (Entry* e = insert(*key))
            e->failure = failure;
        return nullptr;
    };
    if (!weights)
        return remember(Outcome::Refused);
    const long long keep = use == Use::Drawing ? weights->drawing : weights->checks;
    // Room for the entry and its parse, or a refusal not remembered: it may fit later.
    if (!makeRoom(entryBytes(*key) + keep)) {
        result = Outcome::Refused;
        return nullptr;
    }
    std::unique_ptr<GfxColorSpace> parsed = parseResolved(resolved, xref, helper, use);
    if (!parsed)
        return remember(Outcome::Unreadable);
    Entry* e = insert(*key);
    if (!e) { // the bookkeeping is all held
        result = Outcome::Refused;
        return nullptr;
    }
    e->space = std::shared_ptr<GfxColorSpace>(std::move(parsed));
    e->keep = keep;
    charge(*e, keep);
    bySpace[e->space.get()] = e;
    result = Outcome::Parsed;
    return std::shared_ptr<GfxColorSpace>(hold(*e), e->space.get());
}

ColorSpaceCache::Shading
ColorSpaceCache::shading(const Object& entry, XRef* xref, const ShadingParser& parse)
{
    Object resolved;
    std::optional<std::string> key = keyOf(entry, xref, resolved);
    if (key)
        key->insert(0, 1, 'S');
    auto handed = [this](Entry& e) -> Shading {
        if (!e.shading.shading)
            return {};
        const std::shared_ptr<Hold> h = hold(e);
        return {std::shared_ptr<GfxShading>(h, e.shading.shading.get()),
                std::shared_ptr<GfxColorSpace>(h, e.shading.space.get())};
    };
    auto it = key ? table.find(*key) : table.end();
    if (it != table.end()) {
        touch(it->second);
        return handed(it->second);
    }
    ++shadingParses;
    auto remember = [&](Outcome failure) -> Shading {
        if (Entry* e = key ? insert(*key) : nullptr)
            e->failure = failure;
        return {};
    };
    if (resolved.isNone()) // its key was known
        resolved = entry.fetch(xref);
    const std::optional<ParserWeights> weights = checked_weights(resolved, xref);
    if (!weights)
        return remember(Outcome::Refused);
    const long long weight = (key ? entryBytes(*key) : 0) + weights->drawing;
    if (!makeRoom(weight))
        return {};
    // The shading's weight is reserved while its colour space is parsed (through this cache):
    // the space makes its own room beside it.
    struct Reservation
    {
        long long& total;
        long long weight;
        ~Reservation() { total -= weight; }
    };
    ParsedShading made;
    {
        total += weight;
        Reservation reserved{total, weight};
        made = parse(resolved);
    }
    if (!made.shading || !made.space)
        return made.refused ? Shading{} : remember(Outcome::Unreadable);
    if (!key) { // deeper than a key reaches: made for this use alone, weighed by nothing
        return {std::shared_ptr<GfxShading>(std::move(made.shading)), std::move(made.space)};
    }
    // The room made before may have gone to the space: made again, or the shading goes.
    if (!makeRoom(weight))
        return {};
    Entry* e = insert(*key);
    if (!e)
        return {};
    e->shading = {std::shared_ptr<GfxShading>(std::move(made.shading)), std::move(made.space)};
    e->keep = weights->drawing;
    charge(*e, e->keep);
    return handed(*e);
}

// What a picture's colour map handed out shares with its user: the entry held (never let go of
// while a draw uses the map) and the map itself (never dropped from the entry while in use).
struct ColorSpaceCache::MapUse
{
    std::shared_ptr<Hold> hold;
    std::shared_ptr<GfxImageColorMap> map;
};

std::shared_ptr<GfxImageColorMap> ColorSpaceCache::colorMap(
    const std::shared_ptr<GfxColorSpace>& space, int bits, const Object& decode)
{
    Object written = decode.copy();
    const auto found = bySpace.find(space.get());
    const std::optional<std::string> decodeKey =
        found == bySpace.end() ? std::nullopt : contentKey(decode);
    if (!decodeKey) {
        ++spaceCopies;
        return std::make_shared<GfxImageColorMap>(bits, &written, space->copy());
    }
    Entry& e = *found->second;
    // Held while room is made: making room never lets go of the entry itself.
    const std::shared_ptr<Hold> held = hold(e);
    std::string mapKey = std::to_string(bits) + ":" + *decodeKey;
    auto handed = [&held](const std::shared_ptr<GfxImageColorMap>& map) {
        auto use = std::make_shared<MapUse>(MapUse{held, map});
        return std::shared_ptr<GfxImageColorMap>(use, map.get());
    };
    const auto kept = e.maps.find(mapKey);
    if (kept != e.maps.end())
        return handed(kept->second.map);
    // Each depth and Decode keeps its map with the entry: pictures and masks that alternate
    // between them copy the space once each. The map weighs its copy, its tables and its place.
    // Past kMaxMapsPerEntry (pictures each of a Decode of its own), the maps no draw uses go.
    if (e.maps.size() >= kMaxMapsPerEntry)
        dropIdleMaps(e);
    const long long weight = e.keep + mapTables(bits, *space) + mapSlotBytes(mapKey);
    if (!makeRoom(weight)) {
        // The entry's maps no draw uses give way first; still no room: left undrawn.
        dropIdleMaps(e);
        if (!makeRoom(weight))
            return nullptr;
    }
    ++spaceCopies;
    auto map = std::make_shared<GfxImageColorMap>(bits, &written, space->copy());
    if (!map->isOk())
        return map;
    e.maps.emplace(std::move(mapKey), Map{map, weight});
    charge(e, weight);
    return handed(map);
}

long long ColorSpaceCache::mapSlotBytes(const std::string& mapKey)
{
    // A node of the entry's table of maps (the key's string, the map's pointer and weight, the
    // next pointer and the hash, two buckets) and the key's text beyond the short-string buffer.
    constexpr long long kNode = sizeof(std::pair<const std::string, Map>) + 4 * sizeof(void*);
    return kNode + (mapKey.size() > 15 ? static_cast<long long>(mapKey.size()) + 16 : 0);
}

void ColorSpaceCache::dropIdleMaps(Entry& e)
{
    for (auto it = e.maps.begin(); it != e.maps.end();) {
        if (it->second.map.use_count() == 1) {
            charge(e, -it->second.weight);
            it = e.maps.erase(it);
        } else {
            ++it;
        }
    }
}

Object ColorSpaceCache::forChecks(const Object& entry, XRef* xref)
{
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    return withoutProfiles(resolved, xref, 0);
}

std::unique_ptr<GfxColorSpace> ColorSpaceCache::parseUncached(
    const Object& entry, XRef* xref, ::GfxState* helper, Use use, Outcome* outcome)
{
    Outcome ignored;
    Outcome& result = outcome ? *outcome : ignored;
    Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    if (!safe_for_parsers(resolved, xref)) {
        result = Outcome::Refused;
        return nullptr;
    }
    std::unique_ptr<GfxColorSpace> parsed = parseResolved(resolved, xref, helper, use);
    result = parsed ? Outcome::Parsed : Outcome::Unreadable;
    return parsed;
}

} // namespace pdfr
