// The strict RTF structure check of the suite's documents (header-only, for every test that
// reads the Word product's output).
//
// A document passes when: it starts with "{\rtf"; the group depth never falls below 1 before
// the final "}" and is 0 after it; nothing but line ends follows the final "}"; every "\'" is
// followed by two hexadecimal digits; no raw control byte (below 0x20 other than CR and LF, or
// DEL) occurs. The counts of page-size lines, picture shapes and section breaks let a caller
// compare them with the page count.
//
// A fragment (one page's text) passes when the depth never falls below 0 and ends at 0, with
// the same escape and byte rules.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace rtf_check {

struct Result
{
    std::vector<std::string> errors; // empty: the text is sound
    int pages = 0;                   // "\pgwsxn" control words
    int pictures = 0;                // "{\pict" groups
    int sections = 0;                // "\sect" control words
    int shapes = 0;                  // "{\shp" groups
    int maxDepth = 0;
    bool ok() const { return errors.empty(); }
    std::string text() const
    {
        std::string s;
        for (const std::string& e : errors)
            s += e + "\n";
        return s;
    }
};

inline Result check(std::string_view t, bool fragment = false)
{
    Result r;
    auto fail = [&](size_t at, const std::string& what) {
        if (r.errors.size() < 20)
            r.errors.push_back("offset " + std::to_string(at) + ": " + what);
    };
    if (!fragment && t.substr(0, 5) != "{\\rtf")
        fail(0, "does not start with {\\rtf");
    const int floor = fragment ? 0 : 1;
    int depth = 0;
    bool closed = false; // the document's final "}" has been seen
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (closed) {
            if (c != '\r' && c != '\n') {
                fail(i, "text after the final }");
                break;
            }
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F) {
            fail(i, "raw control byte " + std::to_string(c));
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
            if (depth > r.maxDepth)
                r.maxDepth = depth;
            if (t.substr(i, 5) == "{\\shp" &&
                (i + 5 >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i + 5]))))
                ++r.shapes;
            if (t.substr(i, 6) == "{\\pict")
                ++r.pictures;
            ++i;
            continue;
        }
        if (c == '}') {
            --depth;
            if (depth < 0) {
                fail(i, "group depth below 0");
                depth = 0;
            } else if (depth < floor) {
                closed = true;
            }
            ++i;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= t.size()) {
                fail(i, "backslash at the end");
                break;
            }
            const unsigned char n = static_cast<unsigned char>(t[i + 1]);
            if (n == '\'') {
                if (i + 3 >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i + 2])) ||
                    !std::isxdigit(static_cast<unsigned char>(t[i + 3])))
                    fail(i, "\\' without two hexadecimal digits");
                i += 4;
                continue;
            }
            if (std::isalpha(n)) {
                size_t j = i + 1;
                while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j])))
                    ++j;
                const std::string_view word = t.substr(i + 1, j - i - 1);
                if (j < t.size() && t[j] == '-')
                    ++j;
                while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])))
                    ++j;
                if (word == "pgwsxn")
                    ++r.pages;
                else if (word == "sect")
                    ++r.sections;
                if (j < t.size() && t[j] == ' ')
                    ++j;
                i = j;
                continue;
            }
            if (n < 0x20 && n != '\r' && n != '\n')
                fail(i + 1, "raw control byte after a backslash");
            i += 2; // a control symbol: \\ \{ \} \~ \- \* ...
            continue;
        }
        ++i;
    }
    if (!fragment && !closed)
        fail(t.size(), "no final }, depth " + std::to_string(depth));
    if (fragment && depth != 0)
        fail(t.size(), "fragment ends at depth " + std::to_string(depth));
    return r;
}

} // namespace rtf_check
