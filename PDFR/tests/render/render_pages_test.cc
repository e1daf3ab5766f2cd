// Fixture PDFs displayed through the engine into the page renderer, the page bitmap probed.
// Pages are 200 x 100 points at 72 dpi: user (x, y) is device pixel (x, 100 - y).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"
#include "jpeg_decode.h"

namespace {

namespace fs = std::filesystem;

constexpr gdi::COLORREF kWhite = 0xFFFFFF;
constexpr gdi::COLORREF kRed = 0x0000FF;
constexpr gdi::COLORREF kGreen = 0x00FF00;
constexpr gdi::COLORREF kBlue = 0xFF0000;

std::string fixture(const std::string& name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

gdi::COLORREF at(int x, int y)
{
    return g_page_bitmap.GetPixel(x, y);
}

class RenderPages : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }

    // Displays one page into the renderer (or into `dev`).
    void show(const std::string& name, int page = 1, pdfr::OutputDev* dev = nullptr)
    {
        pdfr::PDFDoc doc(fixture(name));
        ASSERT_TRUE(doc.isOk()) << name;
        pdfr::PBMOutputDev renderer;
        doc.displayPage(dev ? dev : &renderer, page, 72, 0, false);
        ASSERT_EQ(g_page_bitmap.Width(), 200) << name;
        ASSERT_EQ(g_page_bitmap.Height(), 100) << name;
    }

    std::unique_ptr<pdfr::GlobalParams> params;
};

struct Probe
{
    int x, y;
    gdi::COLORREF color;
};

struct PageCase
{
    const char* file;
    const char* what;
    std::vector<Probe> probes;
};

TEST_F(RenderPages, VectorGraphicsLandWhereAViewerShowsThem)
{
    const PageCase cases[] = {
        {"render-fill-one-rect.pdf",
         "a single rectangle is filled and outlined in its colour",
         {{30, 30, kRed}, {50, 30, kRed}, {30, 50, kRed}, {52, 30, kWhite}}},
        {"render-fill-two-rects.pdf",
         "two rectangles are filled, not outlined",
         {{30, 30, kRed}, {120, 30, kRed}, {50, 30, kWhite}, {140, 30, kWhite}, {75, 30, kWhite}}},
        {"render-donut-nonzero.pdf",
         "nonzero fills the inner ring",
         {{20, 80, kRed}, {50, 50, kRed}}},
        {"render-donut-evenodd.pdf", "even-odd keeps the hole", {{20, 80, kRed}, {50, 50, kWhite}}},
        {"render-clip-two-rects.pdf",
         "a clip of two disjoint rectangles keeps both",
         {{20, 20, kRed}, {110, 20, kRed}, {70, 20, kWhite}, {20, 70, kWhite}, {180, 90, kWhite}}},
        {"render-clip-restore.pdf",
         "Q gives the page back and an unbalanced Q is ignored",
         {{20, 20, kBlue}, {100, 50, kBlue}, {190, 90, kBlue}}},
        // user y 49.5 is device 50.5, which rounds to 51
        {"render-thin-stroke.pdf",
         "a 0.3-pixel stroke is drawn one pixel wide",
         {{100, 51, kRed}, {100, 50, kWhite}, {100, 52, kWhite}}},
        {"render-huge-coordinates.pdf",
         "huge coordinates are clamped to the page's surroundings",
         {{0, 99, kRed}, {199, 60, kRed}, {100, 20, kWhite}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.file);
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(p.x, p.y), p.color) << c.file << " at " << p.x << "," << p.y;
    }
}

TEST_F(RenderPages, DashedStrokeHasGapsSolidHasNone)
{
    int red[2] = {0, 0};
    for (int page : {1, 2}) {
        show("render-dash-vs-solid.pdf", page);
        for (int x = 0; x < 200; ++x)
            red[page - 1] += at(x, 50) == kRed;
    }
    EXPECT_EQ(red[0], 200);
    EXPECT_GT(red[1], 40);
    EXPECT_LT(red[1], 180);
}

TEST_F(RenderPages, BezierCircleIsWithinAPixelOfTheTrueCircle)
{
    show("render-bezier-circle.pdf");
    // Centre (100, 50), radius 40: inside at r - 1.5, outside at r + 1.5, all round.
    for (int deg = 0; deg < 360; deg += 5) {
        const double a = deg * 3.14159265358979 / 180;
        const int xi = static_cast<int>(100 + (40 - 1.5) * std::cos(a) + 0.5);
        const int yi = static_cast<int>(50 + (40 - 1.5) * std::sin(a) + 0.5);
        const int xo = static_cast<int>(100 + (40 + 1.5) * std::cos(a) + 0.5);
        const int yo = static_cast<int>(50 + (40 + 1.5) * std::sin(a) + 0.5);
        EXPECT_EQ(at(xi, yi), kRed) << deg;
        EXPECT_EQ(at(xo, yo), kWhite) << deg;
    }
}

TEST_F(RenderPages, PicturesPutTheirTopRowWhereAViewerSeesIt)
{
    // The 4 x 3 picture: top two rows red with a green last pixel, bottom row blue; its box is
    // x 20 ... 100, y 20 ... 80; cells are 20 pixels wide and high.
    const PageCase cases[] = {
        {"render-image-identity.pdf",
         "identity",
         {{30, 30, kRed}, {90, 30, kGreen}, {30, 70, kBlue}, {90, 70, kBlue}, {10, 10, kWhite}}},
        {"render-image-mirrored.pdf",
         "mirrored left to right",
         {{30, 30, kGreen}, {90, 30, kRed}, {30, 70, kBlue}}},
        {"render-image-flipped.pdf",
         "flipped top to bottom",
         {{30, 30, kBlue}, {30, 70, kRed}, {90, 70, kGreen}}},
        // Half of the box lies left of the page: scaled into the whole box, then cut. The
        // visible half shows the two right columns (red, green), not the squeezed picture.
        {"render-image-off-left.pdf",
         "partly off the page",
         {{10, 30, kRed}, {30, 30, kGreen}, {30, 70, kBlue}, {45, 30, kWhite}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.file);
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(p.x, p.y), p.color) << c.file << " at " << p.x << "," << p.y;
    }
}

// Whether each channel lies within `tol` of the expected colour's.
::testing::AssertionResult near(gdi::COLORREF got, gdi::COLORREF want, int tol = 24)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (a - b > tol || b - a > tol)
            return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(RenderPages, DctPictureIsDrawnInFull)
{
    // A regression: the end of the data was looked for before the first row was read, which a
    // DCT stream answers with EOF, so no DCT picture was ever drawn.
    show("render-image-dct.pdf"); // box x 20 ... 100, y 20 ... 80
    EXPECT_TRUE(near(at(40, 35), kRed));
    EXPECT_TRUE(near(at(80, 35), kGreen));
    EXPECT_TRUE(near(at(40, 65), kBlue));
    EXPECT_TRUE(near(at(80, 75), kBlue));
    EXPECT_EQ(at(10, 10), kWhite);
}

TEST_F(RenderPages, ColourKeyedAndWhitePixelsArePaintedInTheirStandInColours)
{
    // Four pixels in x 10 ... 50, y 40 ... 50: black and (5, 5, 5) lie in the key range
    // [0, 10] and become (250, 255, 255); white becomes (255, 255, 250); grey keeps its colour.
    show("render-image-colour-key.pdf");
    const gdi::COLORREF keyed = gdi::rgb(250, 255, 255);
    EXPECT_EQ(at(15, 45), keyed);
    EXPECT_EQ(at(25, 45), keyed);
    EXPECT_EQ(at(35, 45), gdi::rgb(255, 255, 250));
    EXPECT_EQ(at(45, 45), gdi::rgb(128, 128, 128));
}

TEST_F(RenderPages, ImageMasksUprightQuarterTurnedAndWhite)
{
    // The mask paints only the left half of its top row.
    show("render-mask-upright.pdf"); // box x 20 ... 100, y 30 ... 70
    EXPECT_EQ(at(30, 35), kBlue);
    EXPECT_EQ(at(55, 35), kBlue);
    EXPECT_EQ(at(70, 35), kWhite);
    EXPECT_EQ(at(30, 50), kWhite);

    // Flipped by its matrix (the flip flag set): the top row lies at the bottom of the box.
    show("render-mask-flipped.pdf");
    EXPECT_EQ(at(30, 65), kBlue);
    EXPECT_EQ(at(70, 65), kWhite);
    EXPECT_EQ(at(30, 35), kWhite);

    // Turned a quarter: box x 100 ... 140, y 10 ... 90; the top row runs down the left edge.
    show("render-mask-quarter-turn.pdf");
    EXPECT_EQ(at(105, 55), kBlue);
    EXPECT_EQ(at(105, 85), kBlue);
    EXPECT_EQ(at(105, 45), kWhite);
    EXPECT_EQ(at(135, 55), kWhite);
    EXPECT_EQ(at(115, 70), kWhite);

    // White fill on a black page: the mask paints 0xF0FFFF.
    show("render-mask-white.pdf");
    EXPECT_EQ(at(30, 35), 0xF0FFFFu);
    EXPECT_EQ(at(70, 35), 0x000000u);
}

TEST_F(RenderPages, DctMasksDrawNothingAndWriteNoFile)
{
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("render-dct-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    show("render-mask-dct.pdf");
    int painted = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            painted += at(x, y) != kWhite;
    EXPECT_EQ(painted, 0);
    // The inline one is read to its end: the square after it is drawn.
    show("render-mask-dct-inline.pdf");
    EXPECT_EQ(at(160, 80), kBlue);
    EXPECT_EQ(at(50, 50), kWhite);
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir)) << "no file in the current folder";
    EXPECT_FALSE(fs::exists(fs::path(MW_FIXTURE_DIR) / "c:\\tmp-000.jpg"));
    fs::remove_all(dir);
}

TEST_F(RenderPages, UndrawnInlineImagesKeepTheContentStreamInStep)
{
    // Off the page and singular: not drawn, their data read, so nothing of it runs as operators
    // (it would paint the page green) and the square behind them is drawn.
    show("render-inline-undrawn.pdf");
    EXPECT_EQ(at(100, 50), kWhite);
    EXPECT_EQ(at(20, 80), kBlue);
}

// Stands in for the layout: reports each character's device x range and baseline to the
// underline detector and draws no text.
class LayoutStandIn : public pdfr::PBMOutputDev
{
public:
    void drawChar(pdfr::GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double,
                  double,
                  pdfr::CharCode,
                  const pdfr::Unicode16*,
                  int) override
    {
        double x0, y0, x1, y1;
        state->transform(x, y, &x0, &y0);
        state->transform(x + dx, y + dy, &x1, &y1);
        pdf_uline_processor::instance().set_text_xy(x0, x1, y0);
    }
};

TEST_F(RenderPages, FlatStrokeAfterTextGoesToTheDetectorUnpainted)
{
    auto detector = std::make_unique<pdf_uline_processor>();
    LayoutStandIn dev;
    show("render-underline.pdf", 1, &dev);
    ASSERT_EQ(detector->segments().size(), 1u);
    EXPECT_NEAR(detector->segments()[0].y, 50, 0.01);
    EXPECT_EQ(at(50, 52), kWhite);
    detector->flush();
    for (int y = 45; y < 56; ++y)
        EXPECT_EQ(at(50, y), kWhite) << y;
}

TEST_F(RenderPages, GraphicsAndPicturesSwitches)
{
    // Graphics on: the fill clipped to x 10 ... 40, y 60 ... 90, two green strokes, the picture
    // at x 150 ... 190, y 10 ... 40.
    show("render-graphics-and-picture.pdf");
    EXPECT_EQ(at(20, 75), kRed);
    EXPECT_EQ(at(100, 5), kGreen);
    EXPECT_EQ(at(155, 15), kRed);
    EXPECT_EQ(at(185, 15), kGreen);

    params->convertGraphics = false;
    show("render-graphics-and-picture.pdf");
    EXPECT_EQ(at(20, 75), kWhite);
    EXPECT_EQ(at(100, 5), kWhite);
    EXPECT_EQ(at(100, 95), kWhite);
    EXPECT_EQ(at(155, 15), kRed) << "pictures still drawn";
    EXPECT_EQ(at(155, 35), kBlue);

    params->convertGraphics = true;
    params->convertPictures = false;
    show("render-graphics-and-picture.pdf");
    EXPECT_EQ(at(20, 75), kRed);
    EXPECT_EQ(at(155, 15), kWhite) << "no pictures";
}

TEST_F(RenderPages, VerticalTextIsTurnedFromWritingModeOrPointTextMarkedContent)
{
    // A fullwidth hyphen: a wide bar drawn horizontally; turned a quarter (the vertical form of
    // the face) inside /PointText <</Vertical true>> and with a vertical font.
    struct Case
    {
        const char* file;
        bool vertical;
    };
    const Case cases[] = {
        {"render-text-horizontal.pdf", false},
        {"render-text-pointtext.pdf", true},
        {"render-text-vertical-font.pdf", true},
    };
    for (const Case& c : cases) {
        show(c.file);
        int x0 = 200, x1 = -1, y0 = 100, y1 = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (at(x, y) != kWhite) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, x0) << c.file << ": nothing drawn";
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (c.vertical)
            EXPECT_GT(h, 2 * w) << c.file;
        else
            EXPECT_GT(w, 2 * h) << c.file;
    }
}

TEST_F(RenderPages, HugeImageDictionaryNeitherCrashesNorAllocatesGigabytes)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    show("render-image-huge.pdf");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss in kilobytes
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512L * 1024);
    // The few bytes there are (8 blue pixels, then nothing) are drawn; rows without data stay
    // transparent, so the rest of the box stays white.
    EXPECT_EQ(at(100, 60), kWhite);
}

TEST_F(RenderPages, EveryFixturePageDisplaysWithoutACrash)
{
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(MW_FIXTURE_DIR)) {
        if (entry.path().extension() != ".pdf")
            continue;
        try {
            pdfr::PDFDoc doc(entry.path().string());
            if (!doc.isOk())
                continue;
            for (int p = 1; p <= doc.getNumPages() && p <= 20; ++p) {
                pdfr::PBMOutputDev renderer;
                try {
                    doc.displayPage(&renderer, p, 72, 0, false);
                } catch (const tk_exception&) {
                    // a page with bad parameters ends early; the next page still displays
                }
                ++pages;
            }
        } catch (const tk_exception&) {
            // damaged and encrypted documents fail to open with the engine's messages
        }
    }
    EXPECT_GT(pages, 20);
}

TEST(RenderTool, WritesAPagePictureForEveryFixtureWithoutACrash)
{
    const fs::path tool = fs::path(MW_BINARY_DIR) / "PDFR" / "pdfr-render";
    if (!fs::exists(tool))
        GTEST_SKIP() << "pdfr-render is not built";
    const fs::path out = fs::temp_directory_path() / ("render-tool-" + std::to_string(getpid()));
    fs::create_directories(out);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(MW_FIXTURE_DIR)) {
        if (entry.path().extension() != ".pdf")
            continue;
        const fs::path jpg = out / (entry.path().stem().string() + ".jpg");
        // Paths from our own folders only; quoted for the shell.
        const std::string cmd = "'" + tool.string() + "' '" + entry.path().string() + "' 1 '" +
                                jpg.string() + "' --dpi=100 >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << entry.path();
        const int rc = WEXITSTATUS(status);
        // 0 written; 1 a document that does not open (damaged, encrypted) or a bad page
        EXPECT_TRUE(rc == 0 || rc == 1) << entry.path() << " exit " << rc;
        if (rc == 0) {
            EXPECT_GT(fs::file_size(jpg), 100u) << entry.path();
            ++written;
        }
    }
    EXPECT_GT(written, 20);
    // At 100 dpi the red square of user 10 ... 50 lies at pixels 14 ... 69 from the top left
    // (page height 100 points = 139 pixels); JPEG keeps it close to pure red.
    const decoded_jpeg pic = decode_jpeg_file((out / "render-fill-one-rect.jpg").string());
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.width, 278);
    EXPECT_EQ(pic.height, 139);
    const unsigned char* red = pic.at(40, 40);
    EXPECT_GT(red[0], 230);
    EXPECT_LT(red[1], 25);
    const unsigned char* white = pic.at(200, 100);
    EXPECT_GT(white[1], 230);
    fs::remove_all(out);
}

// Forms whose bounding box under their matrix is a clip a billion points long beside the page
// (a hostile page drew 30 of them and took a minute, building each clip's region over thousands
// of rows). A clip nothing is painted under makes no region; one that is painted under makes its
// regions over the page's pixels alone (no far coordinate reaches the region library, which is
// what the sanitized build checks for leaks), and the fills inside, all beside the page, paint
// nothing of it, as in Ghostscript.
TEST_F(RenderPages, ClipsReachingFarBeyondThePageAreMadeOnlyWhenPaintedUnder)
{
    pdfr::PDFDoc doc(fixture("render-far-clips.pdf"));
    ASSERT_TRUE(doc.isOk());
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        pdfr::PBMOutputDev renderer;
        doc.displayPage(&renderer, page, 72, 0, false);
        ASSERT_EQ(g_page_bitmap.Width(), 200);
        ASSERT_EQ(g_page_bitmap.Height(), 200);
        if (page == 1)
            EXPECT_EQ(renderer.clipRegionsMade(), 0) << "empty forms paint nothing";
        else
            EXPECT_GE(renderer.clipRegionsMade(), 30) << "each fill needs its form's clip";
        int dark = 0, outside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (at(x, y) != kWhite) {
                    ++dark;
                    outside += x < 20 || x > 40 || y < 20 || y > 40;
                }
        EXPECT_EQ(outside, 0) << "only the square is painted";
        EXPECT_GE(dark, 400) << "the square after the forms is painted";
    }
}

} // namespace
