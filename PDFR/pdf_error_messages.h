// The engine's two failure texts, each thrown as a tk_exception of level 1 (code 0).
#pragma once

namespace pdfr::pdf_error_messages {

// The document's cross-reference table or catalog cannot be read, its encryption is of an
// unsupported kind, or an image's parameters are bad.
extern const char* const cannot_read;
// The document is encrypted and no password given opens it.
extern const char* const bad_password;

// Throw tk_exception(text, 1).
[[noreturn]] void throw_cannot_read();
[[noreturn]] void throw_bad_password();

} // namespace pdfr::pdf_error_messages
