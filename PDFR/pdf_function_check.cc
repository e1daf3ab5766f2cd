// The check walks the object as the dependency's parsers would, but with a bound on its own
// depth, each reference walked once (its extent kept for its other uses), and a look into the
// code of every calculator function.
#include "PDFR/pdf_function_check.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <Stream.h>

namespace pdfr {

namespace {

// Calculator code read one character at a time as the dependency's tokenizer reads it: a "%"
// starts a comment that runs to the end of the line, "{" and "}" are tokens of their own, a run of
// digits, "." and "-" is a number, and any other character starts a word that runs on over
// letters and digits. It counts the brace levels and the code slots the parser fills: a "{"
// takes three (the operator and its two block offsets), "if" and "ifelse" none (they fill the
// slots of their "{"), any other token one.
struct CodeTokens
{
    int depth = 0;
    int deepest = 0;
    long long slots = 0;

    // The deepest level so far.
    int feed(char c)
    {
        switch (state) {
        case State::Comment:
            if (c == '\n' || c == '\r')
                state = State::Between;
            return deepest;
        case State::Number:
            if (numberChar(c))
                return deepest;
            ++slots;
            state = State::Between;
            break;
        case State::Word:
            if (std::isalnum(static_cast<unsigned char>(c))) {
                if (wordLength < sizeof word)
                    word[wordLength] = c;
                ++wordLength;
                return deepest;
            }
            endWord();
            break;
        case State::Between:
            break;
        }
        if (c == '%') {
            state = State::Comment;
        } else if (c == '{') {
            slots += 3;
            deepest = std::max(deepest, ++depth);
        } else if (c == '}') {
            ++slots;
            if (depth > 0)
                --depth;
        } else if (numberChar(c)) {
            state = State::Number;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            state = State::Word;
            word[0] = c;
            wordLength = 1;
        }
        return deepest;
    }

    // The end of the code: a token it ends counts.
    void finish()
    {
        if (state == State::Number)
            ++slots;
        else if (state == State::Word)
            endWord();
        state = State::Between;
    }

private:
    enum class State { Between, Comment, Number, Word };
    static bool numberChar(char c)
    {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    }
    void endWord()
    {
        const std::string_view w(word, std::min(wordLength, sizeof word));
        if (!(wordLength <= sizeof word && (w == "if" || w == "ifelse")))
            ++slots;
        state = State::Between;
    }

    State state = State::Between;
    char word[6] = {};
    std::size_t wordLength = 0;
};

// What the walk knows of one object: how many objects it expands to (every reference replaced by
// its target wherever it stands), what the parsers would decode and keep of it (the time weight
// of the parser budget, and the bytes kept by a parse for drawing and by one for the checks
// alone), and how many levels lie below it.
struct Extent
{
    long objects = 1;
    long long weight = kObjectWeight;
    long long drawing = kObjectKeep;
    long long checks = kObjectKeep;
    int height = 0;

    void add(long long w, long long d, long long c)
    {
        weight += w;
        drawing += d;
        checks += c;
    }
};

// The weights of a stream's data at one place it is reached (see Extent).
struct DataWeight
{
    long long weight = 0;
    long long drawing = 0;
    long long checks = 0;
};

// a * b for a, b >= 0, or cap + 1 when that is more than cap.
long long productWithin(long long a, long long b, long long cap)
{
    if (b != 0 && a > cap / b)
        return cap + 1;
    return std::min(cap + 1, a * b);
}

// The product of the entries of a sampled function's /Size, when each is a positive integer
// (else the parser refuses the function before it reads a sample: none); past `cap`, cap + 1.
long long sampleCount(const Object& size, long long cap)
{
    if (!size.isArray())
        return 0;
    long long count = 1;
    for (int i = 0; i < size.arrayGetLength(); ++i) {
        const Object n = size.arrayGet(i);
        if (!n.isInt() || n.getInt() <= 0)
            return 0;
        count = productWithin(count, n.getInt(), cap);
    }
    return count;
}

// Walks an object once per distinct reference: the extent of each reference is kept, so a
// reference met again adds its count and weight without a second walk (what the parsers would
// walk and decode, the work done here linear). A reference met while its own extent is being
// measured is a loop. A stream's data is read at most once, and no more of it in all than the
// weight bound allows.
class Checker
{
public:
    // What a walk looks at beyond the objects: the data of streams (their weight), and the code
    // of calculator functions (their brace depth).
    struct Reads
    {
        bool data;
        bool code;
    };

    Checker(XRef* xref_, long objectBound_, long long weightBound_, Reads reads_)
        : xref(xref_), objectBound(objectBound_), weightBound(weightBound_), reads(reads_),
          readLeft(weightBound_)
    {
    }

    // How a stream is read where it stands: by its own kind (a function by its type, anything
    // else whole), whole as an ICC profile (element 1 of an [/ICCBased ...] array, which the
    // parser reads whole whatever its dictionary says), or as an Indexed space's lookup (element
    // 3, of which the parser reads what its base and hival ask: weighed by the array).
    enum class Role { Own, Profile, Lookup };

    // The extent of `obj`, standing `depth` levels below the checked object; none when the
    // structure is refused (too deep, too many objects or too heavy expanded, a loop, too many
    // objects to look at, or a calculator too deeply nested).
    std::optional<Extent> walk(const Object& obj, int depth, Role role = Role::Own)
    {
        if (depth > kMaxObjectNesting || ++seen > kMaxObjectsChecked)
            return std::nullopt;
        if (obj.isRef())
            return walkRef(obj, depth, role);
        Extent extent;
        auto add = [&](const Object& item, Role itemRole) {
            const std::optional<Extent> inner = walk(item, depth + 1, itemRole);
            if (!inner)
                return false;
            extent.objects += inner->objects;
            extent.add(inner->weight, inner->drawing, inner->checks);
            extent.height = std::max(extent.height, inner->height + 1);
            return within(extent);
        };
        if (obj.isArray()) {
            Array* a = obj.getArray();
            const bool icc = a->getLength() >= 2 && a->get(0).isName("ICCBased");
            const bool indexed =
                a->getLength() >= 4 && (a->get(0).isName("Indexed") || a->get(0).isName("I"));
            for (int i = 0; i < a->getLength(); ++i) {
                const Role itemRole = icc && i == 1       ? Role::Profile
                                      : indexed && i == 3 ? Role::Lookup
                                                          : Role::Own;
                if (!add(a->getNF(i), itemRole))
                    return std::nullopt;
            }
            if (indexed) {
                // The parser reads (hival + 1) x the base's components of the lookup, whatever
                // its length, and keeps them.
                const long long bytes = lookupBytes(*a);
                extent.add(bytes * kStreamByteWeight, bytes, bytes);
                if (!within(extent))
                    return std::nullopt;
            }
        } else if (obj.isDict() || obj.isStream()) {
            Dict* dict = obj.isDict() ? obj.getDict() : obj.streamGetDict();
            for (int i = 0; i < dict->getLength(); ++i)
                if (!add(dict->getValNF(i), Role::Own))
                    return std::nullopt;
            if (obj.isStream() && reads.data) {
                const std::optional<DataWeight> data = dataWeight(obj.getStream(), dict, role);
                if (!data)
                    return std::nullopt;
                extent.add(data->weight, data->drawing, data->checks);
                if (!within(extent))
                    return std::nullopt;
            }
        }
        return extent;
    }

private:
    bool within(const Extent& extent) const
    {
        return extent.objects <= objectBound && extent.weight <= weightBound;
    }

    std::optional<Extent> walkRef(const Object& obj, int depth, Role role)
    {
        const Ref ref = obj.getRef();
        const std::tuple<int, int, Role> key{ref.num, ref.gen, role};
        auto it = measured.find(key);
        if (it != measured.end()) {
            // Met before: its objects count again here, and it stands as deep as it is met.
            // Still being measured: it lies inside its own expansion, which never ends.
            if (!it->second || depth + it->second->height > kMaxObjectNesting)
                return std::nullopt;
            return it->second;
        }
        measured.emplace(key, std::nullopt);
        Object target = obj.fetch(xref);
        std::optional<Extent> inner = walk(target, depth + 1, role);
        if (!inner)
            return std::nullopt;
        ++inner->height;
        measured[key] = inner;
        return inner;
    }

    // What the parsers decode and keep of a stream's data, at one place it is reached.
    std::optional<DataWeight> dataWeight(Stream* str, Dict* dict, Role role)
    {
        if (role == Role::Lookup)
            return DataWeight{};
        const Object type = role == Role::Own ? dict->lookup("FunctionType") : Object(objNull);
        if (type.isInt() && type.getInt() == 0)
            return sampledWeight(dict);
        if (type.isInt() && type.getInt() == 4) {
            CodeTokens tokens;
            const std::optional<long long> length = readData(str, kCodeTextWeight, &tokens);
            if (!length)
                return std::nullopt;
            const long long kept =
                *length * kCodeTextWeight + (tokens.slots + kCodeSlotsAhead) * kCodeSlotWeight;
            return DataWeight{kept, kept + kFunctionKeep, kept + kFunctionKeep};
        }
        const std::optional<long long> length = readData(str, kStreamByteWeight, nullptr);
        if (!length)
            return std::nullopt;
        const long long weight = *length * kStreamByteWeight;
        // A parse for the checks reads no profile (ColorSpaceCache's stand-in over no data).
        if (role == Role::Profile)
            return DataWeight{weight, weight + kProfileKeep, 0};
        return DataWeight{weight, weight, weight};
    }

    // A sampled function's samples as the parser keeps them (a double for each output of each
    // sample) and its interpolation buffers (a double and an int for each corner of the input
    // cube), read from the dictionary: the data is never decoded here. A parse for the checks
    // reads the function's stand-in of one sample (ColorSpaceCache).
    DataWeight sampledWeight(Dict* dict) const
    {
        const Object bits = dict->lookup("BitsPerSample");
        const Object range = dict->lookup("Range");
        const Object domain = dict->lookup("Domain");
        const int inputs = domain.isArray() ? std::min(domain.arrayGetLength() / 2, 16) : 0;
        const long long corners = static_cast<long long>(sizeof(double) + sizeof(int)) << inputs;
        if (!bits.isInt() || bits.getInt() < 1 || bits.getInt() > 32 || !range.isArray())
            return {corners, corners + kFunctionKeep, corners + kFunctionKeep};
        const long long outputs = range.arrayGetLength() / 2;
        const long long samples = sampleCount(dict->lookup("Size"), weightBound);
        const long long weight =
            corners +
            productWithin(productWithin(samples, outputs, weightBound), kSampleWeight, weightBound);
        const long long one = samples > 0 ? outputs * kSampleWeight : 0;
        return {weight, weight + kFunctionKeep, corners + one + kFunctionKeep};
    }

    // The bytes of an Indexed space's lookup the parser reads and keeps: (hival + 1) x the
    // components of its base (hival clamped to 0-255 as the parser does), for a lookup that is a
    // stream or a string; none otherwise (the parse fails before it reads any).
    long long lookupBytes(Array& indexed) const
    {
        const Object lookup = indexed.get(3);
        const Object hival = indexed.get(2);
        if (!(lookup.isStream() || lookup.isString()) || !hival.isInt())
            return 0;
        const long long entries = std::clamp(hival.getInt(), 0, 255) + 1;
        return entries * baseComponents(indexed.get(1));
    }

    // The components of an Indexed space's base, or more: what the parser would make of it,
    // read from the object as written (at most gfxColorMaxComps, 32).
    static long long baseComponents(const Object& base)
    {
        constexpr long long kMost = 32;
        auto named = [](const Object& name) -> long long {
            if (name.isName("DeviceGray") || name.isName("G") || name.isName("CalGray") ||
                name.isName("Separation"))
                return 1;
            if (name.isName("DeviceRGB") || name.isName("RGB") || name.isName("CalRGB") ||
                name.isName("Lab"))
                return 3;
            if (name.isName("DeviceCMYK") || name.isName("CMYK"))
                return 4;
            return kMost;
        };
        if (base.isName())
            return named(base);
        if (!base.isArray() || base.arrayGetLength() < 1)
            return kMost;
        const Object head = base.arrayGet(0);
        if (head.isName("ICCBased") && base.arrayGetLength() >= 2) {
            const Object profile = base.arrayGet(1);
            const Object n = profile.isStream() ? profile.streamGetDict()->lookup("N") : Object();
            return n.isInt() && n.getInt() >= 1 && n.getInt() <= kMost ? n.getInt() : kMost;
        }
        if (head.isName("DeviceN") && base.arrayGetLength() >= 2) {
            const Object names = base.arrayGet(1);
            const int n = names.isArray() ? names.arrayGetLength() : 0;
            return n >= 1 && n <= kMost ? n : kMost;
        }
        return named(head);
    }

    // The stream's decoded length, read once and never beyond what is left of the weight bound
    // at `perByte` a byte (the parsers' reading of it stays within what is measured here). With
    // `code`, a calculator's code: its tokens are counted and its braces too, as it is read. None
    // when too long, too heavy or too deeply nested.
    std::optional<long long> readData(Stream* str, long long perByte, CodeTokens* code)
    {
        const long long allowed = readLeft / perByte;
        unsigned char buf[4096];
        long long length = 0;
        bool ok = true;
        str->reset();
        for (int n; ok && (n = str->doGetChars(sizeof buf, buf)) > 0;) {
            length += n;
            ok = length <= allowed;
            for (int i = 0; ok && code && i < n; ++i)
                ok = code->feed(static_cast<char>(buf[i])) <= kMaxCalculatorDepth || !reads.code;
        }
        str->close();
        if (!ok)
            return std::nullopt;
        long long weight = length * perByte;
        if (code) {
            code->finish();
            weight += productWithin(code->slots + kCodeSlotsAhead, kCodeSlotWeight, weightBound);
            if (weight > readLeft)
                return std::nullopt;
        }
        readLeft -= weight;
        return length;
    }

    XRef* xref;
    const long objectBound;
    const long long weightBound;
    const Reads reads;
    // Extents of the references walked, for each way their streams are read; none while a
    // reference is being measured.
    std::map<std::tuple<int, int, Role>, std::optional<Extent>> measured;
    long seen = 0;
    // The weight of stream data that may still be read: the data of distinct streams weighs at
    // least as much in the expansion as it does read once.
    long long readLeft;
};

} // namespace

int calculator_depth(const char* code, long length, int limit)
{
    CodeTokens tokens;
    for (long i = 0; i < length; ++i)
        if (tokens.feed(code[i]) > limit)
            break;
    return tokens.deepest;
}

bool safe_for_parsers(const Object& obj, XRef* xref)
{
    return checked_weight(obj, xref).has_value();
}

// Bounds that never stop a walk: twice one of them still fits its type.
constexpr long kNoObjectBound = std::numeric_limits<long>::max() / 2;
constexpr long long kNoWeightBound = std::numeric_limits<long long>::max() / 2;

std::optional<long long> checked_weight(const Object& obj, XRef* xref)
{
    const std::optional<ParserWeights> weights = checked_weights(obj, xref);
    if (!weights)
        return std::nullopt;
    return weights->time;
}

std::optional<ParserWeights> checked_weights(const Object& obj, XRef* xref)
{
    Checker checker(xref, kNoObjectBound, kParserBudget, {true, true});
    const std::optional<Extent> extent = checker.walk(obj, 0);
    if (!extent)
        return std::nullopt;
    return ParserWeights{extent->weight, extent->drawing, extent->checks};
}

long long parser_weight(const Object& obj, XRef* xref, long long bound)
{
    Checker checker(xref, kNoObjectBound, bound, {true, false});
    const std::optional<Extent> extent = checker.walk(obj, 0);
    return extent ? extent->weight : bound + 1;
}

long expanded_objects(const Object& obj, XRef* xref, long bound)
{
    // Only the size and the depth: what lies beyond either counts as past the bound. Stream
    // data weighs nothing here (and is not read).
    Checker checker(xref, bound, kNoWeightBound, {false, false});
    const std::optional<Extent> extent = checker.walk(obj, 0);
    return extent ? extent->objects : bound + 1;
}

} // namespace pdfr
