// pdfr-render: renders one page's vector graphics and pictures, as the Word converter puts them
// behind the text (no text is drawn), into a JPEG file to look at.
//
//   pdfr-render FILE PAGE OUT.jpg [--dpi=72|100] [--no_graph] [--no_pict] [--pswd=PASSWORD]
//
// Exit codes: 0 written; 1 the document or the page failed (message on standard error);
// 2 bad arguments.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/page_picture.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"

namespace {

const char kUsage[] =
    "Usage: pdfr-render FILE PAGE OUT.jpg [--dpi=72|100] [--no_graph] [--no_pict] "
    "[--pswd=PASSWORD]\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The page renderer as the Word device drives it: characters never reach it.
class PagePicture : public pdfr::PBMOutputDev
{
public:
    void drawChar(pdfr::GfxState*,
                  double,
                  double,
                  double,
                  double,
                  double,
                  double,
                  pdfr::CharCode,
                  const pdfr::Unicode16*,
                  int) override
    {
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    const std::string file = argv[1];
    char* end = nullptr;
    const long page = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || page < 1 || page > 1000000)
        return usage();
    const std::string out = argv[3];
    double dpi = 72;
    bool graphics = true, pictures = true;
    std::optional<std::string> password;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dpi=72")
            dpi = 72;
        else if (arg == "--dpi=100")
            dpi = 100;
        else if (arg == "--no_graph")
            graphics = false;
        else if (arg == "--no_pict")
            pictures = false;
        else if (arg.rfind("--pswd=", 0) == 0)
            password = arg.substr(7);
        else
            return usage();
    }

    try {
        pdfr::GlobalParams params;
        params.convertGraphics = graphics;
        params.convertPictures = pictures;
        pdfr::PDFDoc doc(file, password, password);
        if (!doc.isOk()) {
            std::fprintf(stderr, "pdfr-render: cannot open %s\n", file.c_str());
            return 1;
        }
        if (page > doc.getNumPages()) {
            std::fprintf(stderr, "pdfr-render: the document has %d pages\n", doc.getNumPages());
            return 1;
        }
        // The converters' road: flat paths go through the underline detector (no text reaches
        // it here, so none becomes an underline), and the picture is finished and saved by the
        // routine the converters save theirs with.
        pdf_uline_processor detector;
        PagePicture renderer;
        doc.displayPage(&renderer, static_cast<int>(page), dpi, 0, false);
        try {
            pdfr::save_page_picture(out);
        } catch (const tk_exception&) {
            std::fprintf(stderr, "pdfr-render: cannot write %s\n", out.c_str());
            return 1;
        }
    } catch (const tk_exception& e) {
        std::fprintf(stderr, "pdfr-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
