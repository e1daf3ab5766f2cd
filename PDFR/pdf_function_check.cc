// The check walks the object as the dependency's parsers would, but with a bound on its own
// depth, each reference walked once (its extent kept for its other uses), and a look into the
// code of every calculator function.
#include "PDFR/pdf_function_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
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
// its target wherever it stands) and how many levels lie below it.
struct Extent
{
    long objects = 1;
    int height = 0;
};

// Walks an object once per distinct reference: the extent of each reference is kept, so a
// reference met again adds its count without a second walk (the count the parsers would walk,
// the work done here linear). A reference met while its own extent is being measured is a loop.
class Checker
{
public:
    Checker(XRef* xref_, long bound_, bool checkCode_)
        : xref(xref_), bound(bound_), checkCode(checkCode_)
    {
    }

    // The extent of `obj`, standing `depth` levels below the checked object; none when the
    // structure is refused (too deep, too large expanded, a loop, too many objects to look at,
    // or a calculator too deeply nested).
    std::optional<Extent> walk(const Object& obj, int depth)
    {
        if (depth > kMaxObjectNesting || ++seen > kMaxObjectsChecked)
            return std::nullopt;
        if (obj.isRef())
            return walkRef(obj, depth);
        Extent extent;
        auto add = [&](const Object& item) {
            const std::optional<Extent> inner = walk(item, depth + 1);
            if (!inner)
                return false;
            extent.objects += inner->objects;
            extent.height = std::max(extent.height, inner->height + 1);
            return extent.objects <= bound;
        };
        if (obj.isArray()) {
            Array* a = obj.getArray();
            for (int i = 0; i < a->getLength(); ++i)
                if (!add(a->getNF(i)))
                    return std::nullopt;
        } else if (obj.isDict() || obj.isStream()) {
            Dict* dict = obj.isDict() ? obj.getDict() : obj.streamGetDict();
            for (int i = 0; i < dict->getLength(); ++i)
                if (!add(dict->getValNF(i)))
                    return std::nullopt;
            if (obj.isStream() && checkCode) {
                const Object type = dict->lookup("FunctionType");
                if (type.isInt() && type.getInt() == 4 && !calculatorOk(obj.getStream()))
                    return std::nullopt;
            }
        }
        return extent;
    }

private:
    std::optional<Extent> walkRef(const Object& obj, int depth)
    {
        const Ref ref = obj.getRef();
        const std::pair<int, int> key{ref.num, ref.gen};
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
        std::optional<Extent> inner = walk(target, depth + 1);
        if (!inner)
            return std::nullopt;
        ++inner->height;
        measured[key] = inner;
        return inner;
    }

    static bool calculatorOk(Stream* str)
    {
        // The code as the dependency will read it: the decoded stream, from its start.
        BraceCounter braces;
        str->reset();
        bool ok = true;
        for (int c; ok && (c = str->getChar()) != EOF;)
            ok = braces.feed(static_cast<char>(c)) <= kMaxCalculatorDepth;
        str->close();
        return ok;
    }

    XRef* xref;
    const long bound;
    const bool checkCode;
    // Extents of the references walked; none while a reference is being measured.
    std::map<std::pair<int, int>, std::optional<Extent>> measured;
    long seen = 0;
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
    Checker checker(xref, kMaxExpandedObjects, true);
    return checker.walk(obj, 0).has_value();
}

long expanded_objects(const Object& obj, XRef* xref, long bound)
{
    // Only the size and the depth: what lies beyond either counts as past the bound.
    Checker checker(xref, bound, false);
    const std::optional<Extent> extent = checker.walk(obj, 0);
    return extent ? extent->objects : bound + 1;
}

} // namespace pdfr
