// The ANSI code page of the process and the one place that decodes its bytes to UTF-16.
//
// Linux has no ANSI code page: it is a process-wide setting derived from the locale at first
// use (ja -> 932, zh_CN/zh_SG -> 936, ko -> 949, zh_TW/zh_HK -> 950, otherwise 1252) that a
// program or a test may set.  Decoding goes through iconv; converters are cached per code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ANSI code page in force (1252, 932, ...).
int ansi_code_page();
// Sets the ANSI code page of the process; 0 returns to the locale's.
void set_ansi_code_page(int codePage);
// The code page that a locale name ("ja_JP.UTF-8", "zh_TW", "C") stands for.
int code_page_for_locale(std::string_view locale);

// Whether the code page encodes characters in one or two bytes (932, 936, 949, 950, 1361).
bool is_double_byte_code_page(int codePage);

// Bytes of a code page to UTF-16.  A byte or pair the code page cannot map becomes '?'.
// A code page that iconv does not know decodes each byte as its own character (Latin-1).
std::u16string code_page_to_utf16(int codePage, std::string_view bytes);
// The same under the ANSI code page in force.
std::u16string ansi_to_utf16(std::string_view bytes);

// UTF-8 text to bytes of the ANSI code page in force; characters it cannot encode become '?'.
// Used for passwords, which the security handler compares byte for byte.
std::string utf8_to_ansi(std::string_view utf8);

} // namespace platform
