/*
 * Turns outside bytes into HTML text, JavaScript string bodies and link hrefs, and formats numbers
 * for the pages without locale effects. The escapers walk the input byte by byte. At a byte from
 * 0x80 they ask decodeUtf8 for one well-formed sequence, and when there is none they handle that
 * lone byte on its own. htm_link_href first cleans the target and checks its scheme, then escapes
 * it. The number helpers saturate out-of-range doubles and 64-bit sums into int and write one
 * decimal through to_chars.
 */
#include "html/HtmEscape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// One decoded UTF-8 sequence at s[i]: its code point and length, or length 0 when the bytes
// there form no well-formed sequence.
struct Decoded
{
    char32_t cp = 0;
    // Bytes the sequence takes, 2 to 4, or 0 for none; callers test this and not cp.
    size_t len = 0;
};

// Reads the lead byte to get the length and its payload bits, then folds in six bits per
// continuation byte. Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9 (233), length 2.
Decoded decodeUtf8(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    char32_t cp = 0;
    // C0 and C1 could only start overlong two-byte forms, so the two-byte range begins at C2;
    // leads from F5 would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return {};
    }
    // A sequence cut off by the end of the input counts as malformed, so s is never read past its
    // end.
    if (i + n > s.size())
        return {};
    for (size_t k = 1; k < n; ++k) {
        // Every following byte must have the form 10xxxxxx; any other byte ends the attempt with
        // length 0.
        if ((b(i + k) & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, n};
}

void appendRef(std::string& out, unsigned long cp)
{
    out += "&#";
    out += std::to_string(cp);
    out += ';';
}

// Uppercase hex, zero-padded to digits, after the prefix: ("%", 0xC3, 2) gives %C3.
void appendHex(std::string& out, const char* prefix, unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%0*X", prefix, digits, v);
    out += buf;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// ASCII bytes go through the switch. A byte from 0x80 consumes a whole UTF-8 sequence as one
// reference, so no raw non-ASCII byte reaches the output.
std::string htm_escape_text(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const Decoded d = decodeUtf8(s, i);
            // A lone byte without a valid sequence is taken as its Latin-1 value: 0xE9 gives
            // &#233;, while 0x85 falls in the C1 range and becomes a blank.
            const char32_t cp = d.len ? d.cp : c;
            if (htm_is_control(cp))
                out += ' ';
            else
                appendRef(out, cp);
            // Only the one byte is skipped when decoding failed, so a malformed byte never
            // swallows the bytes after it.
            i += d.len ? d.len : 1;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += htm_is_control(c) ? ' ' : static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

std::string htm_escape_js_string(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const Decoded d = decodeUtf8(s, i);
            if (d.len) {
                if (d.cp > 0xFFFF) {
                    const char32_t v = d.cp - 0x10000;
                    appendHex(out, "\\u", 0xD800 + (v >> 10), 4);
                    appendHex(out, "\\u", 0xDC00 + (v & 0x3FF), 4);
                } else {
                    appendHex(out, "\\u", d.cp, 4);
                }
                i += d.len;
            } else {
                // A byte that starts no sequence is written as its own value.
                appendHex(out, "\\x", c, 2);
                ++i;
            }
            continue;
        }
        // The backslash is doubled so that the literal reads it as one character and not as the
        // start of an escape.
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' ||
                 c == '&')
            appendHex(out, "\\x", c, 2);
        else
            out += static_cast<char>(c);
        ++i;
    }
    return out;
}

std::optional<std::string> htm_link_href(std::string_view uri)
{
    // Trim blanks and control characters at both ends, drop control characters inside.
    size_t b = 0, e = uri.size();
    const auto blankOrControl = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
    while (b < e && blankOrControl(static_cast<unsigned char>(uri[b])))
        ++b;
    while (e > b && blankOrControl(static_cast<unsigned char>(uri[e - 1])))
        --e;
    std::string clean;
    for (size_t i = b; i < e; ++i) {
        const unsigned char c = static_cast<unsigned char>(uri[i]);
        // Only controls are dropped inside; a space stays and is percent-encoded below. Example: "
        // java<tab>script:x" cleans to javascript:x and is then refused for its scheme.
        if (c < 0x20 || c == 0x7F)
            continue;
        clean += static_cast<char>(c);
    }
    if (clean.empty())
        return std::nullopt;

    // A scheme is what stands before a ':' that comes before any '/', '?' or '#'.
    const size_t colon = clean.find(':');
    const size_t stop = clean.find_first_of("/?#");
    // A colon after the first '/', '?' or '#' belongs to a path, query or fragment: "a/b:c" has no
    // scheme and is kept as relative.
    if (colon != std::string::npos && (stop == std::string::npos || colon < stop)) {
        std::string scheme;
        for (size_t i = 0; i < colon; ++i)
            scheme += lower(clean[i]);
        // Any other scheme refuses the link, an empty one from a leading ':' included.
        if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto")
            return std::nullopt;
    }

    std::string out;
    out.reserve(clean.size());
    for (char ch : clean) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Non-ASCII bytes are encoded one at a time, so C3 A9 becomes %C3%A9.
            if (c == ' ' || c >= 0x80)
                appendHex(out, "%", c, 2);
            else
                out += ch;
        }
    }
    return out;
}

std::string htm_fixed1(double v)
{
    if (!std::isfinite(v))
        v = 0;
    char buf[64];
    // to_chars ignores the locale, so the decimal mark is always a dot: 10 gives 10.0. A value too
    // long for the 64-byte buffer, such as 1e300, makes to_chars fail and also gives 0.0.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    if (r.ec != std::errc())
        return "0.0";
    return std::string(buf, r.ptr);
}

// Truncates toward zero, then saturates: -2.7 gives -2, 3e9 gives INT_MAX, NaN gives 0.
int htm_trunc(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

// Saturates a 64-bit sum: 3000000000 gives 2147483647.
int htm_clamp(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
