/*
 * Sends the interpreter's text calls for each page into a TextPage, then writes the laid-out page
 * to standard output or a binary file. Each call is turned into a TextState snapshot whose font
 * description is cached per page. startPage empties the page and the font cache. endPage lays the
 * page out and writes it through the static write function. A failed write is only stored there,
 * because endPage must not throw; checkWrite or finish throws it later, and finish also reports a
 * failed close, which the destructor ignores.
 */
#include "text/TextOutputDev.h"

#include <cerrno>
#include <string>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"

namespace text_layout {

// If the engine reports an end-of-line kind outside these three cases, the TextEncoding default
// (CR LF) is kept.
TextEncoding engineTextEncoding()
{
    pdfr::GlobalParams& params = pdfr::GlobalParams::instance();
    TextEncoding enc;
    enc.map = params.getTextEncoding();
    switch (params.getTextEOL()) {
    case pdfr::EndOfLineKind::eolUnix:
        enc.eol = TextEOL::unix_lf;
        break;
    case pdfr::EndOfLineKind::eolMac:
        enc.eol = TextEOL::mac_cr;
        break;
    case pdfr::EndOfLineKind::eolDOS:
        enc.eol = TextEOL::dos_crlf;
        break;
    }
    return enc;
}

TextOutputDev::TextOutputDev(const std::string& fileName, bool append)
{
    open(fileName, append, engineTextEncoding());
}

TextOutputDev::TextOutputDev(const std::string& fileName, bool append, TextEncoding encoding)
{
    open(fileName, append, encoding);
}

// When the open fails, ok stays false and text stays null, so every later page call returns at
// once; errno is saved before logging.
void TextOutputDev::open(const std::string& fileName, bool append, TextEncoding encoding)
{
    if (fileName == "-") {
        // needClose stays false for standard output, so finish only flushes it and the destructor
        // leaves it open.
        outputStream = stdout; // binary already: no line-end translation here
    } else {
        outputStream = std::fopen(fileName.c_str(), append ? "ab" : "wb");
        if (outputStream == nullptr) {
            openErrno = errno;
            tk_log(2, "Couldn't open text file '%s'", fileName.c_str());
            return;
        }
        needClose = true;
    }
    outputFunc = &TextOutputDev::write;
    text = std::make_unique<TextPage>(encoding);
    ok = true;
}

TextOutputDev::~TextOutputDev()
{
    if (needClose && outputStream != nullptr)
        std::fclose(outputStream);
}

// A stored page-write failure is thrown first. Closing clears outputStream and needClose, so a
// second finish returns early and the destructor does not close again. ferror is read before
// fclose because the stream cannot be asked after it is closed. errno is reset so that a failure
// that sets none is reported as EIO.
void TextOutputDev::finish()
{
    checkWrite();
    if (outputStream == nullptr)
        return;
    FILE* f = outputStream;
    bool failed;
    errno = 0;
    if (needClose) {
        outputStream = nullptr;
        needClose = false;
        const bool hadError = std::ferror(f) != 0;
        failed = std::fclose(f) != 0 || hadError;
    } else {
        failed = std::fflush(f) != 0 || std::ferror(f) != 0;
    }
    if (failed) {
        if (errno == 0)
            errno = EIO;
        throw tk_exception_ex();
    }
}

void TextOutputDev::write(void* stream, const char* bytes, int len)
{
    std::fwrite(bytes, 1, static_cast<size_t>(len), static_cast<FILE*>(stream));
}

void TextOutputDev::startPage(int /*pageNum*/, pdfr::GfxState* state)
{
    tk_log(2, "TextPage::startPage");
    if (!text)
        return;
    // Clearing fonts releases the last page's font references; lastFont and lastDesc must be reset
    // too, or a new font at a reused address would hit the one-entry cache and return a freed
    // description.
    text->clear();
    fonts.clear();
    lastFont = nullptr;
    lastDesc = nullptr;
    // The converter displays a turned page in the quarter turn its text reads in (see
    // pdfr::display_page_upright), so the device lays out the page as the state gives it.
    text->setPageSize(state ? state->getPageWidth() : 0, state ? state->getPageHeight() : 0);
}

void TextOutputDev::endPage()
{
    if (!text)
        return;
    text->coalesce();
    // After one failed write, later pages are still laid out but no longer written.
    if (outputStream == nullptr || writeErrno != 0)
        return;
    errno = 0;
    text->dump(outputStream, outputFunc, true);
    // The page is on its way to the file: a full disk shows here. endPage runs inside the
    // interpreter's clean-up, so the failure is kept for checkWrite instead of thrown.
    if (std::fflush(outputStream) != 0 || std::ferror(outputStream) != 0)
        writeErrno = errno != 0 ? errno : EIO;
}

void TextOutputDev::checkWrite() const
{
    if (writeErrno != 0) {
        errno = writeErrno;
        throw tk_exception_ex();
    }
}

// A one-entry cache is checked first: consecutive characters in the same font skip the map lookup.
// Holding the shared_ptr in the entry keeps the pointer used as key and as id valid for the page.
const TextFontDesc* TextOutputDev::describe(const std::shared_ptr<pdfr::GfxFont>& font)
{
    if (!font)
        return nullptr;
    if (font.get() == lastFont)
        return lastDesc;
    FontEntry& entry = fonts[font.get()];
    if (!entry.desc) {
        entry.font = font;
        auto desc = std::make_unique<TextFontDesc>();
        desc->id = font.get();
        desc->ascent = font->getAscent();
        desc->descent = font->getDescent();
        desc->composite = font->isCIDFont();
        desc->type3 = font->getType() == fontType3;
        if (!desc->composite) { // a composite font's matrix is left unset by Poppler
            const double* m = font->getFontMatrix();
            for (int i = 0; i < 6; ++i)
                desc->fontMatrix[i] = m[i];
        }
        if (!desc->composite) {
            // Only 8-bit fonts get the 256-entry width table that TextFontInfo averages for blank
            // limits; Type 3 fonts also get glyph names, which TextPage::updateFont searches for
            // "m".
            if (auto* f8 = dynamic_cast<Gfx8BitFont*>(font->getPopplerFont().get())) {
                desc->widths.resize(256);
                for (int c = 0; c < 256; ++c)
                    desc->widths[c] = f8->getWidth(static_cast<unsigned char>(c));
                if (desc->type3) {
                    desc->names.resize(256);
                    for (int c = 0; c < 256; ++c)
                        if (const char* name = f8->getCharName(c))
                            desc->names[c] = name;
                }
            }
        }
        entry.desc = std::move(desc);
    }
    lastFont = font.get();
    lastDesc = entry.desc.get();
    return lastDesc;
}

TextState TextOutputDev::snapshot(pdfr::GfxState* state)
{
    // state must not be null. The matrices and spacings are copied, so TextPage never holds the
    // GfxState.
    TextState s;
    const double* c = state->getCTM();
    const double* tm = state->getTextMat();
    for (int i = 0; i < 6; ++i)
        s.textMat[i] = tm[i];
    for (int i = 0; i < 6; ++i)
        s.ctm[i] = c[i];
    s.charSpace = state->getCharSpace();
    s.wordSpace = state->getWordSpace();
    s.horizScaling = state->getHorizScaling();
    s.fontSize = state->getFontSize();
    s.curX = state->getCurX();
    s.curY = state->getCurY();
    s.font = describe(state->getFont());
    return s;
}

void TextOutputDev::updateFont(pdfr::GfxState* state)
{
    if (text)
        text->updateFont(snapshot(state));
}

void TextOutputDev::beginString(pdfr::GfxState* state, const GooString* /*s*/)
{
    if (text)
        text->beginWord(snapshot(state), state->getCurX(), state->getCurY());
}

void TextOutputDev::endString(pdfr::GfxState* /*state*/)
{
    if (text)
        text->endWord();
}

void TextOutputDev::drawChar(pdfr::GfxState* state,
                             double x,
                             double y,
                             double dx,
                             double dy,
                             double /*originX*/,
                             double /*originY*/,
                             pdfr::CharCode code,
                             const pdfr::Unicode16* u,
                             int uLen)
{
    if (!text)
        return;
    // A null or empty u gives an empty run (size 0), and TextPage then falls back to the character
    // code itself.
    std::u16string units;
    if (u != nullptr && uLen > 0)
        units.assign(u, u + uLen);
    text->addChar(snapshot(state), x, y, dx, dy, code, units.data(),
                  static_cast<int>(units.size()));
}

} // namespace text_layout
