// The Text product's output device: receives the interpreter's text calls for each page, feeds
// them to its TextPage, and at the end of each page lays the page out and appends it to the
// destination. It draws nothing else: no paths, clips, images or links.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "PDFR/OutputDev.h"
#include "text/TextPage.h"

namespace pdfr {
class GfxFont;
}

namespace text_layout {

class TextOutputDev : public pdfr::OutputDev
{
public:
    // fileName "-" is standard output; otherwise the file is opened for binary appending
    // (append set) or writing. When it cannot be opened the device is not ok and has no page.
    // The encoding and end of line are the engine's (its GlobalParams must exist).
    TextOutputDev(const std::string& fileName, bool append);
    // The same with a given encoding.
    TextOutputDev(const std::string& fileName, bool append, TextEncoding encoding);
    ~TextOutputDev() override;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool needNonText() override { return false; }
    // Text only: pictures are neither decoded nor drawn.
    bool needImages() override { return false; }
    // Nor shadings.
    bool needShadings() override { return false; }
    // Nor colours: the text is written without them.
    bool needColors() override { return false; }

    void startPage(int pageNum, pdfr::GfxState* state) override;
    // Lays the page out and writes it; a failed write is kept for checkWrite (endPage runs in
    // the interpreter's clean-up and must not throw), and later pages are not written.
    void endPage() override;
    void updateFont(pdfr::GfxState* state) override;
    void beginString(pdfr::GfxState* state, const GooString* s) override;
    void endString(pdfr::GfxState* state) override;
    void drawChar(pdfr::GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double originX,
                  double originY,
                  pdfr::CharCode code,
                  const pdfr::Unicode16* u,
                  int uLen) override;

    bool isOk() const { return ok; }
    // errno of the failed open when not ok.
    int openError() const { return openErrno; }
    // A failed page write as a level-1 error with the system's message.
    void checkWrite() const;
    // Closes the file the device opened; a failure (data that could not be written) is a
    // level-1 error with the system's message. Standard output is flushed and checked.
    void finish();

private:
    void open(const std::string& fileName, bool append, TextEncoding encoding);
    TextState snapshot(pdfr::GfxState* state);
    const TextFontDesc* describe(const std::shared_ptr<pdfr::GfxFont>& font);
    static void write(void* stream, const char* text, int len);

    TextOutputFunc outputFunc = nullptr;
    FILE* outputStream = nullptr;
    bool needClose = false;
    std::unique_ptr<TextPage> text;
    bool ok = false;
    int openErrno = 0;
    int writeErrno = 0;

    // Descriptions of the page's fonts; they hold the fonts so that their identity stays.
    struct FontEntry
    {
        std::shared_ptr<pdfr::GfxFont> font;
        std::unique_ptr<TextFontDesc> desc;
    };
    std::map<const pdfr::GfxFont*, FontEntry> fonts;
    const pdfr::GfxFont* lastFont = nullptr;
    const TextFontDesc* lastDesc = nullptr;
};

// The engine's output encoding and end of line (defaults "Latin1", CR LF).
TextEncoding engineTextEncoding();

} // namespace text_layout
