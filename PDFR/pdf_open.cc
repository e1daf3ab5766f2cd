#include "PDFR/pdf_open.h"

#include <optional>

#include "PDFR/pdf_error_messages.h"

namespace pdfr {

std::unique_ptr<PDFDoc> open_document(const std::string& path, const std::string& password)
{
    std::optional<std::string> pw;
    if (!password.empty())
        pw = password;
    auto doc = std::make_unique<PDFDoc>(path, pw, pw);
    if (!doc->isOk())
        pdf_error_messages::throw_cannot_read();
    return doc;
}

void probe_document(const std::string& path, const std::string& password)
{
    open_document(path, password);
}

} // namespace pdfr
