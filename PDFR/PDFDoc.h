// One opened PDF file.  Poppler's document loads it (file, header search, cross-reference
// table with reconstruction, standard security handler); the engine classifies the outcome
// into its two messages and reads the page tree itself.
//
// Failures are tk_exception of level 1 with pdf_error_messages' texts: the cannot-read text
// when the table or the catalog cannot be read or the encryption is of an unsupported kind
// (anything but the standard handler, V 1-2, R 2-3), "Incorrect password" when no password
// given opens the document.  A file that cannot be opened under its name, lower-cased or
// upper-cased throws nothing: isOk() is false.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PDFR/Catalog.h"
#include "PDFR/Link.h"
#include "PDFR/Page.h"

class PDFDoc;
class XRef;

namespace pdfr {

class DocumentFile;
class OutputDev;

class PDFDoc
{
public:
    // Passwords are UTF-8 text (nullopt: not given); they are converted to the ANSI code page
    // and not kept.  A GlobalParams must exist.
    PDFDoc(const std::string& fileName,
           const std::optional<std::string>& ownerPassword = std::nullopt,
           const std::optional<std::string>& userPassword = std::nullopt);
    ~PDFDoc();
    PDFDoc(const PDFDoc&) = delete;
    PDFDoc& operator=(const PDFDoc&) = delete;

    bool isOk() const { return ok; }
    // The name as given to the constructor.
    const std::string& getFileName() const { return fileName; }
    // The name the file was opened under (as given, lower- or upper-cased).
    const std::string& getOpenedFileName() const { return openedName; }

    // 0 when the document is not ok.
    int getNumPages() const { return catalog ? catalog->getNumPages() : 0; }
    // Page i, 1-based; null outside 1 to getNumPages().
    Page* getPage(int i) const { return catalog ? catalog->getPage(i) : nullptr; }
    Catalog* getCatalog() const { return catalog.get(); }
    XRef* getXRef() const;
    ::PDFDoc* getPopplerDoc() const { return doc.get(); }

    // Encryption as found by the check (0 when the document is not encrypted).
    bool isEncrypted() const { return encrypted; }
    int getEncryptionVersion() const { return encVersion; }
    int getEncryptionRevision() const { return encRevision; }
    // File key length in bytes ("Length" / 8, else 5).
    int getKeyLength() const { return keyLength; }
    int getPermissions() const { return permissions; }

    // Displays page (1 to getNumPages()) at dpi with rotate degrees added to the page's own
    // rotation.  With doLinks, the previous page's links are replaced by this page's and
    // handed to the device.  Defined with the content-stream interpreter.  checkTurn and the
    // result as for Page::display (0 for a page outside the document).  Memory that cannot be
    // had during the page (std::bad_alloc) fails it with the cannot-read message.
    int displayPage(
        OutputDev* out, int page, double dpi, int rotate, bool doLinks, bool checkTurn = false);

    // The file as it was when the document was opened: no read of it failed or came up short,
    // and its size and modification time are those it was opened with. Always true for a file
    // that Poppler reads itself (not a regular file).
    bool fileUnchanged() const;
    // Throws the cannot-read failure when the file is no longer as it was when opened. The
    // constructor checks it once the document is read, and displayPage after every page
    // (the page's own failure, if any, gives way to it).
    void checkFile() const;

    // Bytes of the file read so far (0 for a file that Poppler reads itself), for the engine's
    // own checks.
    std::int64_t bytesRead() const;

    // The links of the page displayed last with links (null until then).
    Links* getLinks() const { return links.get(); }
    void setLinks(std::unique_ptr<Links> newLinks) { links = std::move(newLinks); }

private:
    void checkEncryption(bool popplerRefused);

    std::string fileName;
    std::string openedName;
    // The file the document's streams read (none: Poppler reads the file itself, which is not
    // a regular one).
    std::shared_ptr<DocumentFile> file;
    std::unique_ptr<::PDFDoc> doc;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Links> links;
    bool ok = false;
    bool encrypted = false;
    int encVersion = 0;
    int encRevision = 0;
    int keyLength = 0;
    int permissions = 0;
};

} // namespace pdfr
