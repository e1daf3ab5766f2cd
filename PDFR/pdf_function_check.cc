// The check walks the object as the dependency's parsers would, but with a bound on its own
// depth, each reference walked once (its extent kept for its other uses), and a look into the
// code of every calculator function.
#include "PDFR/pdf_function_check.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <Stream.h>

namespace pdfr {

namespace {

// Brace levels of calculator code read one character at a time; a "%" starts a comment that
// runs to the end of the line, as in the dependency's tokenizer.
struct BraceCounter
{
    int depth = 0;
    int deepest = 0;
    bool comment = false;

    // The deepest level so far.
    int feed(char c)
    {
        if (comment)
            comment = c != '\n' && c != '\r';
        else if (c == '%')
            comment = true;
        else if (c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == '}' && depth > 0)
            --depth;
        return deepest;
    }
};

// What the walk knows of one object: how many objects it expands to (every reference replaced by
// its target wherever it stands), what the parsers would decode and keep of it, and how many
// levels lie below it.
struct Extent
{
    long objects = 1;
    long long weight = kObjectWeight;
    int height = 0;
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
    // else whole), or whole as an ICC profile (element 1 of an [/ICCBased ...] array, which the
    // parser reads whole whatever its dictionary says).
    enum class Role { Own, Profile };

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
            extent.weight += inner->weight;
            extent.height = std::max(extent.height, inner->height + 1);
            return within(extent);
        };
        if (obj.isArray()) {
            Array* a = obj.getArray();
            const bool icc = a->getLength() >= 2 && a->get(0).isName("ICCBased");
            for (int i = 0; i < a->getLength(); ++i)
                if (!add(a->getNF(i), icc && i == 1 ? Role::Profile : Role::Own))
                    return std::nullopt;
        } else if (obj.isDict() || obj.isStream()) {
            Dict* dict = obj.isDict() ? obj.getDict() : obj.streamGetDict();
            for (int i = 0; i < dict->getLength(); ++i)
                if (!add(dict->getValNF(i), Role::Own))
                    return std::nullopt;
            if (obj.isStream() && reads.data) {
                const std::optional<long long> data = dataWeight(obj.getStream(), dict, role);
                if (!data)
                    return std::nullopt;
                extent.weight += *data;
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
    std::optional<long long> dataWeight(Stream* str, Dict* dict, Role role)
    {
        const Object type = role == Role::Own ? dict->lookup("FunctionType") : Object(objNull);
        if (type.isInt() && type.getInt() == 0)
            return sampledWeight(dict);
        const bool code = type.isInt() && type.getInt() == 4;
        const long long perByte = code ? kCodeByteWeight : kStreamByteWeight;
        const std::optional<long long> length = readData(str, perByte, code && reads.code);
        if (!length)
            return std::nullopt;
        return *length * perByte;
    }

    // A sampled function's samples as the parser keeps them (a double for each output of each
    // sample) and its interpolation buffers (a double and an int for each corner of the input
    // cube), read from the dictionary: the data is never decoded here.
    long long sampledWeight(Dict* dict) const
    {
        const Object bits = dict->lookup("BitsPerSample");
        const Object range = dict->lookup("Range");
        const Object domain = dict->lookup("Domain");
        const int inputs = domain.isArray() ? std::min(domain.arrayGetLength() / 2, 16) : 0;
        long long weight = static_cast<long long>(sizeof(double) + sizeof(int)) << inputs;
        if (!bits.isInt() || bits.getInt() < 1 || bits.getInt() > 32 || !range.isArray())
            return weight;
        const long long outputs = range.arrayGetLength() / 2;
        const long long samples = sampleCount(dict->lookup("Size"), weightBound);
        return weight + productWithin(productWithin(samples, outputs, weightBound), kSampleWeight,
                                      weightBound);
    }

    // The stream's decoded length, read once and never beyond what is left of the weight bound
    // at `perByte` a byte (the parsers' reading of it stays within what is measured here). With
    // `braces`, a calculator's code: its braces are counted as it is read. None when too long
    // or too deeply nested.
    std::optional<long long> readData(Stream* str, long long perByte, bool braces)
    {
        const long long allowed = readLeft / perByte;
        BraceCounter counter;
        unsigned char buf[4096];
        long long length = 0;
        bool ok = true;
        str->reset();
        for (int n; ok && (n = str->doGetChars(sizeof buf, buf)) > 0;) {
            length += n;
            ok = length <= allowed;
            for (int i = 0; ok && braces && i < n; ++i)
                ok = counter.feed(static_cast<char>(buf[i])) <= kMaxCalculatorDepth;
        }
        str->close();
        if (!ok)
            return std::nullopt;
        readLeft -= length * perByte;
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
    BraceCounter braces;
    for (long i = 0; i < length; ++i)
        if (braces.feed(code[i]) > limit)
            break;
    return braces.deepest;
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
    Checker checker(xref, kNoObjectBound, kParserBudget, {true, true});
    const std::optional<Extent> extent = checker.walk(obj, 0);
    if (!extent)
        return std::nullopt;
    return extent->weight;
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
