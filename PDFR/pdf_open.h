// Opening a document the way the converters and their agents do.
#pragma once

#include <memory>
#include <string>

#include "PDFR/PDFDoc.h"

namespace pdfr {

// Opens the document with the user's password in both the owner and the user slot (either
// password may be the one given; an empty one is no password). Throws the cannot-read failure
// (pdf_error_messages, tk_exception of level 1) when the document does not open, also when its
// opening runs out of memory (std::bad_alloc).
std::unique_ptr<PDFDoc> open_document(const std::string& path, const std::string& password);

// Opens the document once and closes it again, to report a damaged file or a wrong password
// before anything is written; throws as open_document.
void probe_document(const std::string& path, const std::string& password);

} // namespace pdfr
