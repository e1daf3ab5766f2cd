// Outside text on its way into the HTML pages: PDF text, the source path and link targets are
// written so that they stay text (never markup, script or an attribute of their own), and
// numbers are written the same in every locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text and attribute values: '&', '<', '>', '"' and '\'' as references, controls
// (htm_is_control) as a blank, other UTF-8 sequences as numeric references (a byte from 0x80
// that starts none as the reference of its Latin-1 value, or a blank when that is a control).
std::string htm_escape_text(std::string_view bytes);

// The body of a JavaScript string literal in double quotes inside a script element: '\' doubled,
// quotes, '<', '>', '&' and control characters as \xNN, UTF-8 sequences as \uNNNN (surrogate
// pairs above U+FFFF), other bytes from 0x80 as \xNN. "</script>" can never end the script.
std::string htm_escape_js_string(std::string_view bytes);

// The href of a link target, attribute-escaped, or none when the target must not become an
// anchor. Blanks and control characters are trimmed from both ends and control characters
// removed inside (as a browser reads the target); the target is kept when its scheme is http,
// https, ftp or mailto (any case) or when it has none (a relative target). Inside blanks and
// bytes from 0x80 are percent-encoded.
std::optional<std::string> htm_link_href(std::string_view uri);

// "%.1f" of v in the C locale whatever the process locale; a value that is not finite is
// written as 0.0.
std::string htm_fixed1(double v);

// A device coordinate truncated toward zero as an int, within the int range (NaN: 0).
int htm_trunc(double v);

// A position summed in 64 bits (a coordinate, the page's offset in a single file, a lift) as an
// int within the int range: absurd geometry (a page 2e9 points tall, a font size of -1e20) gives
// the nearest int, never a wrapped negative or positive value.
int htm_clamp(std::int64_t v);

// A character that shows nothing a reader could read and that a browser would take for
// something else: the controls below U+0020, DEL and the C1 controls U+0080-U+009F (which
// browsers read as Windows-1252 characters). The page text writes a blank in their place.
constexpr bool htm_is_control(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
