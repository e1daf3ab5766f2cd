// The page picture of the generated fixtures against pdftoppm -r 72 of the same page without
// its text (the renderer draws no text): every fixture whose first page has no text, and a few
// with text that Ghostscript's text filter takes out first (it is slow: a second a page).
//
// Tolerance: a pixel agrees when the other picture has a pixel within one pixel of it whose
// channels differ by at most 48 (the renderer draws aliased GDI-style edges and stretches
// pictures its own way; pdftoppm smooths edges and rounds half-pixel lines the other way),
// checked both ways. At least 97% of each page's pixels agree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChannelTolerance = 48; // per channel, 0 ... 255
constexpr double kMinAgreement = 0.97;

// Pages whose difference is known and is not the renderer's to mend.
const std::map<std::string, std::string> kKnownDifferences = {
    {"render-colour-huge-operands", "pdftoppm overflows a grey of 1e12 and paints it black"},
    {"render-clip-restore", "pdftoppm paints nothing after a Q with nothing to restore"},
    {"render-huge-coordinates", "points are kept within three page sizes before drawing"},
    {"interp-hostile", "only axial shadings are painted; pdftoppm paints a radial one"},
    {"engine-crop-boxes", "the page box follows the suite's crop-box rule, not the crop box"},
    {"engine-crop-inherited", "the page box follows the suite's crop-box rule, not the crop box"},
    {"render-image-huge", "pdftoppm takes a minute over a 100000 x 100000 picture"},
    {"hostile-form-fanout", "pdftoppm draws all million forms (seconds)"},
    {"render-thin-clip-bands", "pdftoppm greys a rule in a clip band thinner than a pixel by "
                               "the band's coverage; its rules are compared with Ghostscript"},
    {"render-icc-pictures", "pdftoppm refuses a named ICCBased space it has parsed before "
                            "(\"Bad color space\") and draws no picture"},
    {"interp-colour-bombs", "poppler-utils expand its colour space to 8^7 Separations (minutes)"},
    {"interp-colour-sample-fanout", "poppler-utils decode its sampled tint at each of 2,401 "
                                    "places (minutes, gigabytes)"},
    {"interp-colour-sample-fanout-small", "poppler-utils decode its sampled tint 2,401 times"},
    {"interp-colour-stitched-samples", "poppler-utils parse a sampled function for each of 1,000 "
                                       "stitched parts (minutes, gigabytes)"},
    {"interp-colour-stitched-code", "poppler-utils parse a calculator function for each of "
                                    "1,000 stitched parts (seconds)"},
    {"interp-colour-inline-uses", "poppler-utils parse a space of 70,000 objects at each of 200 "
                                  "uses (seconds)"},
    {"interp-colour-ref-uses", "poppler-utils parse a space of 70,000 objects at each of 200 "
                               "uses (seconds)"},
};

// Pages with text compared after Ghostscript's text filter.
const char* const kTextPages[] = {"render-underline", "render-ruled-table-end",
                                  "engine-form-extra-q", "sample", "form-xobject"};

struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const
    {
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    }
};

// A command with a time limit, its output thrown away; true when it succeeded.
bool run(const std::string& cmd)
{
    return std::system(("timeout 30 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

bool tool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

Picture readPpm(const fs::path& path)
{
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0)
        return {};
    p.rgb.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return in ? p : Picture{};
}

// The renderer's picture of page 1 as the converters make it; empty when the page fails.
Picture renderOurs(const fs::path& pdf)
{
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
    Picture p;
    try {
        pdfr::PDFDoc doc(pdf.string());
        if (!doc.isOk() || doc.getNumPages() < 1)
            return p;
        auto detector = std::make_unique<pdf_uline_processor>();
        PagePicture renderer;
        doc.displayPage(&renderer, 1, 72, 0, false);
        finish_page_picture();
        p.width = g_page_bitmap.Width();
        p.height = g_page_bitmap.Height();
        p.rgb.reserve(std::size_t(p.width) * std::size_t(p.height) * 3);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const gdi::COLORREF c = g_page_bitmap.GetPixel(x, y);
                p.rgb.push_back(static_cast<unsigned char>(gdi::red_of(c)));
                p.rgb.push_back(static_cast<unsigned char>(gdi::green_of(c)));
                p.rgb.push_back(static_cast<unsigned char>(gdi::blue_of(c)));
            }
    } catch (const tk_exception&) {
        return {};
    }
    return p;
}

// pdftoppm's picture of page 1 without its text; empty when a tool fails.
Picture renderReference(const fs::path& pdf, const fs::path& work)
{
    const std::string q = "'" + pdf.string() + "'";
    fs::path source = pdf;
    // Paths from our own folders only; quoted for the shell.
    const fs::path text = work / "text.txt";
    if (!run("pdftotext -f 1 -l 1 " + q + " '" + text.string() + "'"))
        return {};
    std::ifstream in(text);
    std::stringstream words;
    words << in.rdbuf();
    if (words.str().find_first_not_of(" \t\r\n\f") != std::string::npos) {
        if (std::none_of(std::begin(kTextPages), std::end(kTextPages),
                         [&](const char* n) { return pdf.stem() == n; }))
            return {};
        source = work / "textless.pdf";
        if (!run("gs -q -dNOPAUSE -dBATCH -dSAFER -dFirstPage=1 -dLastPage=1 -dFILTERTEXT "
                 "-sDEVICE=pdfwrite -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode "
                 "-dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode -o '" +
                 source.string() + "' " + q))
            return {};
    }
    const fs::path out = work / "ref";
    if (!run("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + source.string() + "' '" + out.string() +
             "'"))
        return {};
    return readPpm(work / "ref.ppm");
}

// Whether pixel (x, y) of a has a pixel of b within one pixel of it and within the tolerance.
bool near(const Picture& a, const Picture& b, int x, int y)
{
    const unsigned char* p = a.at(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int u = x + dx, v = y + dy;
            if (u < 0 || v < 0 || u >= b.width || v >= b.height)
                continue;
            const unsigned char* r = b.at(u, v);
            if (std::abs(p[0] - r[0]) <= kChannelTolerance &&
                std::abs(p[1] - r[1]) <= kChannelTolerance &&
                std::abs(p[2] - r[2]) <= kChannelTolerance)
                return true;
        }
    return false;
}

double agreement(const Picture& ours, const Picture& ref)
{
    long agree = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x)
            if (near(ours, ref, x, y) && near(ref, ours, x, y))
                ++agree;
    return double(agree) / (double(ours.width) * ours.height);
}

TEST(PdftoppmAgreement, PagePicturesOfTheFixturesMatchPdftoppmWithoutText)
{
    if (!tool("pdftoppm") || !tool("pdftotext") || !tool("gs"))
        GTEST_SKIP() << "poppler-utils or Ghostscript is not installed";
    pdfr::GlobalParams params;
    const fs::path work = fs::temp_directory_path() / ("agreement-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::vector<fs::path> docs;
    for (const auto& e : fs::directory_iterator(MW_FIXTURE_DIR))
        if (e.path().extension() == ".pdf")
            docs.push_back(e.path());
    std::sort(docs.begin(), docs.end());
    int compared = 0;
    for (const fs::path& doc : docs) {
        const std::string name = doc.stem().string();
        if (kKnownDifferences.count(name))
            continue;
        const Picture ours = renderOurs(doc);
        if (ours.rgb.empty())
            continue; // a document or page that does not display (damaged, encrypted)
        const Picture ref = renderReference(doc, work);
        if (ref.rgb.empty())
            continue; // a page with text not in the list, or one the tools cannot render
        if (ref.width != ours.width || ref.height != ours.height) {
            ADD_FAILURE() << name << ": " << ours.width << "x" << ours.height << " against "
                          << ref.width << "x" << ref.height;
            continue;
        }
        ++compared;
        EXPECT_GE(agreement(ours, ref), kMinAgreement) << name;
    }
    EXPECT_GT(compared, 40);
    fs::remove_all(work);
}

} // namespace
