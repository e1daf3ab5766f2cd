// A fill or stroke in a colour space the document's cache refuses paints nothing (as a picture in
// it), until a space is set that the cache accepts; the other side still paints, the text is
// still shown, the path still ends. The pages of interp-colour-refused-fills.pdf are displayed
// with a cache whose bound leaves no room for their third Separation while the first two are
// held, and with a cache of the usual bound, under which the same pages paint everything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Object.h>

#include <GfxState.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/Gfx.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/Page.h"
#include "PDFR/TraceDev.h"
#include "PDFR/pdf_function_check.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;

// The trace of one page displayed with `cache`.
std::string display(pdfr::PDFDoc& doc, int pageNum, pdfr::ColorSpaceCache& cache)
{
    pdfr::Page* page = doc.getPage(pageNum);
    pdfr::TraceDev dev;
    pdfr::Gfx gfx(doc.getXRef(), &dev, pageNum, page->getResourceDict(), 72, page->getBox(), false,
                  nullptr, 0);
    gfx.setColorSpaceCache(&cache);
    Object contents = page->getContents();
    gfx.display(&contents);
    gfx.finish();
    return dev.text();
}

// What one Separation of the fixture weighs in the cache.
long long separationWeight(pdfr::PDFDoc& doc)
{
    Dict* res = doc.getPage(1)->getResourceDict();
    const Object spaces = res->lookup("ColorSpace");
    EXPECT_TRUE(spaces.isDict());
    const Object s3 = spaces.isDict() ? spaces.dictLookupNF("S3").copy() : Object(objNull);
    const auto weights = pdfr::checked_weights(s3, doc.getXRef());
    EXPECT_TRUE(weights);
    return weights ? weights->drawing : 0;
}

bool has(const std::string& trace, const std::string& what)
{
    return trace.find(what) != std::string::npos;
}

TEST(RefusedFill, ASpaceTheCacheRefusesPaintsNothingUntilASpaceItAcceptsIsSet)
{
    pdfr::GlobalParams params;
    struct Case
    {
        int page;
        const char* what;
        std::vector<std::string> painted; // with either cache
        std::vector<std::string> skipped; // painted with a roomy cache only
    };
    const Case cases[] = {
        {1,
         "fills in the refused space skipped, Q restores the space held below",
         {"fill path=m 2 0 l", "fill path=m 3 0 l"},
         {"fill path=m 0 0 l", "eoFill path=m 1 0 l"}},
        {2,
         "strokes skipped; B fills alone; 0 G ends the refusal",
         {"fill path=m 0 0 l", "stroke path=m 6 0 l 7 0"},
         {"stroke path=m 0 0 l", "stroke path=m 4 0 l 5 0"}},
        {3,
         "g, rg, k and a space the cache accepts end it; one Poppler cannot parse does not",
         {"fill path=m 1 0 l", "fill path=m 3 0 l", "fill path=m 5 0 l", "fill path=m 6 0 l"},
         {"fill path=m 0 0 l", "fill path=m 2 0 l", "fill path=m 4 0 l", "fill path=m 7 0 l"}},
        {4,
         "text shown, a stencil mask skipped to its end, a form starting in DeviceGray paints",
         {"drawChar", "beginString \"Shown\"", "updateLineWidth 7", "fill path=m 5 0 l"},
         {"drawImageMask 8x2 inline", "fill path=m 0 0 l"}},
        {5,
         "an axial shading paints in its own space",
         {"fill path=m 0 10 l"},
         {"fill path=m 0 0 l"}},
    };
    pdfr::PDFDoc doc(fixture("interp-colour-refused-fills.pdf"));
    ASSERT_TRUE(doc.isOk());
    const long long one = separationWeight(doc);
    ASSERT_GT(one, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Room for two and a half Separations: the third does not fit beside the two held.
        pdfr::ColorSpaceCache tight(one * 5 / 2);
        pdfr::ColorSpaceCache roomy;
        const std::string refused = display(doc, c.page, tight);
        const std::string parsed = display(doc, c.page, roomy);
        EXPECT_TRUE(has(refused, "updateFillColor refused") ||
                    has(refused, "updateStrokeColor refused"))
            << refused;
        EXPECT_FALSE(has(parsed, "refused")) << parsed;
        for (const std::string& line : c.painted) {
            EXPECT_TRUE(has(refused, line)) << line << "\n" << refused;
            EXPECT_TRUE(has(parsed, line)) << line << "\n" << parsed;
        }
        for (const std::string& line : c.skipped) {
            EXPECT_FALSE(has(refused, line)) << line << "\n" << refused;
            EXPECT_TRUE(has(parsed, line)) << line << "\n" << parsed;
        }
    }
}

// A side marked refused reads as black whatever its stand-in space and colour (text in it reaches
// the text devices in black, never in the previous space's colour); q and Q carry the mark, and
// setting a space ends it.
TEST(RefusedFill, ARefusedSideReadsBlackAndIsSavedAndRestoredWithTheState)
{
    PDFRectangle box(0, 0, 100, 100);
    auto* state = new pdfr::GfxState(72, &box, 0, true);
    GfxColor white;
    white.c[0] = white.c[1] = white.c[2] = gfxColorComp1;
    state->setFillColorSpace(std::make_shared<GfxDeviceRGBColorSpace>());
    state->setFillColor(&white);
    state->setStrokeColorSpace(std::make_shared<GfxDeviceRGBColorSpace>());
    state->setStrokeColor(&white);
    state = state->save();
    state->refuseFillColorSpace();

    GfxRGB rgb;
    state->getFillRGB(&rgb);
    EXPECT_EQ(rgb, (GfxRGB{0, 0, 0}));
    GfxGray gray = 1;
    state->getFillGray(&gray);
    EXPECT_EQ(gray, 0);
    GfxCMYK cmyk;
    state->getFillCMYK(&cmyk);
    EXPECT_EQ(cmyk.k, gfxColorComp1);
    EXPECT_TRUE(state->isFillSpaceRefused());
    EXPECT_FALSE(state->isStrokeSpaceRefused()) << "the stroke side is apart";
    state->getStrokeRGB(&rgb);
    EXPECT_EQ(rgb, (GfxRGB{gfxColorComp1, gfxColorComp1, gfxColorComp1}));

    state = state->save();
    EXPECT_TRUE(state->isFillSpaceRefused()) << "q keeps the mark";
    state->setFillColorSpace(std::make_shared<GfxDeviceGrayColorSpace>());
    EXPECT_FALSE(state->isFillSpaceRefused()) << "a space set ends it";
    state = state->restore();
    EXPECT_TRUE(state->isFillSpaceRefused()) << "Q brings it back";
    state = state->restore();
    EXPECT_FALSE(state->isFillSpaceRefused());
    state->getFillRGB(&rgb);
    EXPECT_EQ(rgb, (GfxRGB{gfxColorComp1, gfxColorComp1, gfxColorComp1}));
    delete state;
}

} // namespace
