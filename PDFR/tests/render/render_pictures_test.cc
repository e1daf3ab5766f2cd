// Pictures with mask streams, pictures under quarter-turned matrices and JPX pictures that leave
// their parameters to the codestream, displayed through the engine into the page renderer and,
// where the orientation matters, compared with pdftoppm -r 72 of the same page.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "TK/tk_except.h"

namespace {

namespace fs = std::filesystem;

constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kRed = 0x0000FF;
constexpr gdi::COLORREF kBlue = 0xFF0000;
constexpr gdi::COLORREF kGreen = 0x00FF00;

std::string fixture(const std::string& name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

gdi::COLORREF at(int x, int y)
{
    return g_page_bitmap.GetPixel(x, y);
}

int channel(gdi::COLORREF c, int i)
{
    return static_cast<int>((c >> (8 * i)) & 0xFF);
}

// The largest difference of one colour channel.
int distance(gdi::COLORREF a, gdi::COLORREF b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(channel(a, i) - channel(b, i)));
    return d;
}

// One page as pdftoppm -r 72 renders it (a P6 file read back).
struct Reference
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    gdi::COLORREF at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return gdi::rgb(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

Reference pdftoppm(const std::string& file, int page)
{
    const fs::path dir =
        fs::temp_directory_path() / ("render_pictures." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string prefix = (dir / "page").string();
    const std::string cmd = "pdftoppm -q -r 72 -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " -singlefile '" + file + "' '" + prefix + "'";
    Reference ref;
    if (std::system(cmd.c_str()) != 0)
        return ref;
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> ref.width >> ref.height >> maxval;
    in.get();
    ref.rgb.resize(static_cast<std::size_t>(ref.width) * ref.height * 3);
    in.read(reinterpret_cast<char*>(ref.rgb.data()), static_cast<std::streamsize>(ref.rgb.size()));
    fs::remove_all(dir);
    if (magic != "P6" || !in)
        ref.width = ref.height = 0;
    return ref;
}

class RenderPictures : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }

    void show(const std::string& name, int page)
    {
        pdfr::PDFDoc doc(fixture(name));
        ASSERT_TRUE(doc.isOk()) << name;
        pdfr::PBMOutputDev renderer;
        doc.displayPage(&renderer, page, 72, 0, false);
    }

    std::unique_ptr<pdfr::GlobalParams> params;
};

TEST_F(RenderPictures, TheMaskDecidesWhichPixelsPaint)
{
    // The picture covers x 20 ... 180, y 20 ... 80; its left half is masked out.
    struct Case
    {
        int page;
        const char* what;
        gdi::COLORREF left, right;
    };
    const Case cases[] = {
        {1, "a soft mask of the picture's size", kWhite, kRed},
        {2, "a soft mask of half the picture's size", kWhite, kRed},
        {3, "a JPEG-coded soft mask", kWhite, kRed},
        {4, "a stencil mask stream", kWhite, kRed},
        {5, "a soft mask with /Matte", kWhite, kRed},
        {6, "a soft mask whose data ends early leaves the picture opaque", kRed, kRed},
        {7, "a soft mask without a size leaves the picture opaque", kRed, kRed},
        {8, "the page under the masked part shows through", kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show("render-picture-masks.pdf", c.page);
        for (int y : {25, 50, 75}) {
            for (int x : {25, 60, 95})
                EXPECT_EQ(at(x, y), c.left) << "left half at " << x << "," << y;
            for (int x : {105, 140, 175})
                EXPECT_EQ(at(x, y), c.right) << "right half at " << x << "," << y;
        }
    }
    // The page goes on after a picture whose mask cannot be read.
    show("render-picture-masks.pdf", 7);
    EXPECT_EQ(at(5, 95), kBlue);
}

TEST_F(RenderPictures, MaskedPicturesAgreeWithPdftoppm)
{
    // Pages whose mask is read (a mask that cannot be read is our own choice: opaque).
    for (int page : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Reference ref = pdftoppm(fixture("render-picture-masks.pdf"), page);
        ASSERT_EQ(ref.width, 200);
        show("render-picture-masks.pdf", page);
        // Away from the picture's edges and the masked part's edge, where smoothing differs.
        for (int y : {25, 50, 75})
            for (int x : {25, 60, 95, 140, 175})
                EXPECT_LE(distance(at(x, y), ref.at(x, y)), 8) << x << "," << y;
    }
}

TEST_F(RenderPictures, QuarterTurnedPicturesAgreeWithPdftoppm)
{
    // Pages 1 to 6: a 4 x 2 picture of eight colours under six matrices over x 50 ... 250,
    // y 50 ... 150 of a 300 x 200 page (quarter turns both ways and mirrored, then 0 and 180
    // degrees); every cell's centre is compared.
    const std::string file = fixture("render-turned-pictures.pdf");
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Reference ref = pdftoppm(file, page);
        ASSERT_EQ(ref.width, 300);
        show("render-turned-pictures.pdf", page);
        ASSERT_EQ(g_page_bitmap.Width(), 300);
        // A turned picture has 2 x 4 cells of 100 x 25 pixels, an upright one 4 x 2 of 50 x 50.
        const bool turned = page <= 4;
        const int cols = turned ? 2 : 4, rows = turned ? 4 : 2;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int x = 50 + (2 * c + 1) * 200 / (2 * cols);
                const int y = 50 + (2 * r + 1) * 100 / (2 * rows);
                EXPECT_LE(distance(at(x, y), ref.at(x, y)), 8)
                    << "cell " << c << "," << r << " ours " << std::hex << at(x, y) << " pdftoppm "
                    << ref.at(x, y);
            }
    }
}

TEST_F(RenderPictures, RotatedPageWithAGradientAgreesWithPdftoppm)
{
    // Page 7: /Rotate 90, a 48 x 24 gradient over the whole page; the page picture is 100 x 200.
    const std::string file = fixture("render-turned-pictures.pdf");
    const Reference ref = pdftoppm(file, 7);
    ASSERT_EQ(ref.width, 100);
    ASSERT_EQ(ref.height, 200);
    show("render-turned-pictures.pdf", 7);
    ASSERT_EQ(g_page_bitmap.Width(), 100);
    ASSERT_EQ(g_page_bitmap.Height(), 200);
    // Nearly every pixel within a small tolerance (the two scalers differ by a sample at most).
    int close = 0, total = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) {
            ++total;
            close += distance(at(x, y), ref.at(x, y)) <= 24;
        }
    EXPECT_GE(close * 100, total * 97) << close << " of " << total;
}

TEST_F(RenderPictures, JpxPicturesTakeTheirParametersFromTheCodestream)
{
    // Page 1: an RGB picture without /ColorSpace and /BitsPerComponent (left half red, right
    // half blue), then a green square: the page goes on after the picture.
    show("render-jpx-defaults.pdf", 1);
    EXPECT_LE(distance(at(50, 50), kRed), 8);
    EXPECT_LE(distance(at(150, 50), kBlue), 8);
    EXPECT_EQ(at(5, 5), kGreen);
    // Page 2: a gray one without /BitsPerComponent (black, then mid-gray).
    show("render-jpx-defaults.pdf", 2);
    EXPECT_LE(distance(at(50, 50), 0x000000), 8);
    EXPECT_LE(distance(at(150, 50), 0x808080), 8);

    // The interpreter hands them on as 8-bit pictures with the codestream's colour space, and
    // every page is interpreted to its end.
    pdfr::PDFDoc doc(fixture("render-jpx-defaults.pdf"));
    ASSERT_TRUE(doc.isOk());
    const std::string trace = pdfr::traceDocument(doc, {});
    EXPECT_NE(trace.find("drawImage 16x8 ref=2 0 R cs=DeviceRGB comps=3 bpc=8"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("drawImage 16x8 ref=3 0 R cs=DeviceGray comps=1 bpc=8"), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("# exception"), std::string::npos) << trace;
}

} // namespace
