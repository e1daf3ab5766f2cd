// The check walks the object as the dependency's parsers would, but with a bound on its own
// depth, a visited set for references, and a look into the code of every calculator function.
#include "PDFR/pdf_function_check.h"

#include <algorithm>
#include <set>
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

class Checker
{
public:
    explicit Checker(XRef* xref_) : xref(xref_) {}

    bool check(const Object& obj, int depth)
    {
        if (depth > kMaxObjectNesting || ++seen > kMaxObjectsChecked)
            return false;
        if (obj.isRef()) {
            const Ref ref = obj.getRef();
            if (!visited.insert({ref.num, ref.gen}).second)
                return true; // looked at already (or a loop, which the parsers catch)
            Object target = obj.fetch(xref);
            return check(target, depth + 1);
        }
        if (obj.isArray()) {
            Array* a = obj.getArray();
            for (int i = 0; i < a->getLength(); ++i) {
                const Object& item = a->getNF(i);
                if (!check(item, depth + 1))
                    return false;
            }
            return true;
        }
        if (obj.isDict())
            return checkDict(obj.getDict(), depth);
        if (obj.isStream()) {
            Dict* dict = obj.streamGetDict();
            if (!checkDict(dict, depth))
                return false;
            const Object type = dict->lookup("FunctionType");
            if (type.isInt() && type.getInt() == 4)
                return calculatorOk(obj.getStream());
        }
        return true;
    }

private:
    bool checkDict(Dict* dict, int depth)
    {
        for (int i = 0; i < dict->getLength(); ++i) {
            const Object& value = dict->getValNF(i);
            if (!check(value, depth + 1))
                return false;
        }
        return true;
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
    std::set<std::pair<int, int>> visited;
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
    Checker checker(xref);
    return checker.check(obj, 0);
}

} // namespace pdfr
