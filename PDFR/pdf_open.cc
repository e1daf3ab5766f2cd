#include "PDFR/pdf_open.h"

#include <new>
#include <optional>

#include "PDFR/pdf_error_messages.h"

namespace pdfr {

std::unique_ptr<PDFDoc> open_document(const std::string& path, const std::string& password)
{
    std::optional<std::string> pw;
    if (!password.empty())
        pw = password;
    std::unique_ptr<PDFDoc> doc;
    try {
        doc = std::make_unique<PDFDoc>(path, pw, pw);
    } catch (const std::bad_alloc&) {
        // A document whose opening asks for more memory than the process may have cannot be
        // read: reported as such, never a crash.
        pdf_error_messages::throw_cannot_read();
    }
    if (!doc->isOk())
        pdf_error_messages::throw_cannot_read();
    return doc;
}

void probe_document(const std::string& path, const std::string& password)
{
    open_document(path, password);
}

} // namespace pdfr
