#include "PDFR/PDFDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>

#include "PDFR/DocumentFile.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/pdf_error_messages.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "platform/codepage.h"

namespace pdfr {

namespace {

// Passwords are wiped from memory as soon as the security handler has seen them.
void wipe(std::string& s)
{
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

bool openableFile(const std::string& name)
{
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

std::string mapCase(std::string s, int (*fn)(int))
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [fn](unsigned char c) { return static_cast<char>(fn(c)); });
    return s;
}

} // namespace

PDFDoc::PDFDoc(const std::string& fileNameA,
               const std::optional<std::string>& ownerPassword,
               const std::optional<std::string>& userPassword)
    : fileName(fileNameA)
{
    // Poppler's fonts need the global parameters; the converter creates them first.
    TK_ASSERT_AT(GlobalParams::exists(), "PDFDoc.cc", __LINE__);
    // Marked content left open by the previous document does not reach this one.
    markedContentStack.clear();

    // The name as given, then lower-cased, then upper-cased.
    for (const std::string& name :
         {fileName, mapCase(fileName, ::tolower), mapCase(fileName, ::toupper)}) {
        if (openableFile(name)) {
            openedName = name;
            break;
        }
    }
    if (openedName.empty())
        return;

    // The security handler compares bytes: passwords go in the ANSI code page.
    std::optional<GooString> owner, user;
    if (ownerPassword) {
        std::string bytes = platform::utf8_to_ansi(*ownerPassword);
        owner.emplace(bytes);
        wipe(bytes);
    }
    if (userPassword) {
        std::string bytes = platform::utf8_to_ansi(*userPassword);
        user.emplace(bytes);
        wipe(bytes);
    }
    // A regular file is read in pieces through its descriptor (DocumentFile); anything else
    // (a pipe, a device) by Poppler from its name.
    file = DocumentFile::open(openedName);
    if (file)
        doc = std::make_unique<::PDFDoc>(new BlockStream(file, 0, file->size(), Object(objNull)),
                                         owner, user);
    else
        doc = std::make_unique<::PDFDoc>(std::make_unique<GooString>(openedName), owner, user);
    if (owner)
        wipe(owner->toNonConstStr());
    if (user)
        wipe(user->toNonConstStr());

    if (!doc->isOk()) {
        // A file cut short or gone while it was read is unreadable, whatever Poppler made of it.
        checkFile();
        const int code = doc->getErrorCode();
        if (code == errEncrypted) {
            checkEncryption(true); // throws
        }
        if (code == errBadCatalog) {
            tk_log(2, "%s", "Couldn't read page catalog");
        } else {
            tk_log(2, "%s", "Couldn't read xref table");
        }
        pdf_error_messages::throw_cannot_read();
    }
    checkEncryption(false);

    catalog = std::make_unique<Catalog>(doc->getXRef(), doc->getCatalog());
    if (!catalog->isOk()) {
        tk_log(2, "%s", "Couldn't read page catalog");
        pdf_error_messages::throw_cannot_read();
    }
    checkFile();
    ok = true;
}

bool PDFDoc::fileUnchanged() const
{
    return !file || file->unchanged();
}

std::int64_t PDFDoc::bytesRead() const
{
    return file ? file->bytesRead() : 0;
}

void PDFDoc::checkFile() const
{
    if (fileUnchanged())
        return;
    tk_log(2, "%s", "The document file changed or could not be read");
    pdf_error_messages::throw_cannot_read();
}

PDFDoc::~PDFDoc()
{
    // Links hold actions parsed from the document: they go before it.
    links.reset();
    catalog.reset();
    doc.reset();
}

XRef* PDFDoc::getXRef() const
{
    return doc ? doc->getXRef() : nullptr;
}

// Only the standard security handler with V 1-2 and R 2-3 (RC4) is supported; anything else
// is unreadable, even when Poppler could open it.  popplerRefused: Poppler found no password
// that opens the document.
void PDFDoc::checkEncryption(bool popplerRefused)
{
    XRef* xref = doc->getXRef();
    Object* trailer = xref ? xref->getTrailerDict() : nullptr;
    Object encrypt = trailer && trailer->isDict() ? trailer->dictLookup("Encrypt") : Object();
    if (!encrypt.isDict()) {
        if (popplerRefused) {
            tk_log(2, "%s", "Weird encryption info");
            pdf_error_messages::throw_cannot_read();
        }
        return;
    }

    Object filter = encrypt.dictLookup("Filter");
    if (!filter.isName("Standard")) {
        tk_log(2, "Unknown security handler '%s'", filter.isName() ? filter.getName() : "???");
        pdf_error_messages::throw_cannot_read();
    }

    Object v = encrypt.dictLookup("V");
    Object r = encrypt.dictLookup("R");
    Object length = encrypt.dictLookup("Length");
    Object o = encrypt.dictLookup("O");
    Object u = encrypt.dictLookup("U");
    Object p = encrypt.dictLookup("P");
    Object id = trailer->dictLookup("ID");
    if (!(v.isInt() && r.isInt() && o.isString() && o.getString()->getLength() == 32 &&
          u.isString() && u.getString()->getLength() == 32 && p.isInt() && id.isArray())) {
        tk_log(2, "%s", "Weird encryption info");
        pdf_error_messages::throw_cannot_read();
    }
    keyLength = length.isInt() ? length.getInt() / 8 : 5;
    encVersion = v.getInt();
    encRevision = r.getInt();
    permissions = p.getInt();

    if (!((encVersion == 1 || encVersion == 2) && (encRevision == 2 || encRevision == 3))) {
        tk_log(2, "Unsupported version/revision (%d/%d) of Standard security handler", encVersion,
               encRevision);
        pdf_error_messages::throw_cannot_read();
    }
    Object id0 = id.arrayGetLength() > 0 ? id.arrayGet(0) : Object();
    if (!id0.isString()) {
        tk_log(2, "%s", "Weird encryption info");
        pdf_error_messages::throw_cannot_read();
    }

    if (popplerRefused) {
        tk_log(2, "%s", "Incorrect password");
        pdf_error_messages::throw_bad_password();
    }
    encrypted = true;
}

} // namespace pdfr
