// The interpreter's picture parameters for devices that draw no pictures, and the document's
// colour-space cache. Colour spaces of pictures that are not drawn are parsed for the parameter
// checks alone, with no ICC profile read and no colour transform built, and fail exactly where a
// drawing parse fails.
#include <memory>
#include <string>
#include <vector>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <GfxState.h>
#include <gtest/gtest.h>

#include "PDFR/Catalog.h"
#include "PDFR/ColorSpaceCache.h"
#include "PDFR/Gfx.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/Page.h"
#include "PDFR/TraceDev.h"
#include "PDFR/tests/engine/lcms_counter.h"
#include "TK/tk_except.h"

namespace {

std::string fixture(const std::string& name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// A trace device that draws no pictures.
class TextOnlyTrace : public pdfr::TraceDev
{
public:
    bool needImages() override { return false; }
};

// Each page's trace, with "# exception" after a page that failed.
std::vector<std::string> tracePages(pdfr::PDFDoc& doc, pdfr::TraceDev& dev)
{
    std::vector<std::string> pages;
    for (int page = 1; page <= doc.getNumPages(); ++page) {
        dev.clear();
        std::string failure;
        try {
            doc.displayPage(&dev, page, 72, 0, true);
        } catch (const tk_exception& e) {
            failure = "# exception " + std::to_string(e.level()) + "\n";
        }
        pages.push_back(dev.text() + failure);
    }
    return pages;
}

// Every page of a document traced into `dev`, with "# exception" after a page that failed.
std::string traceAll(pdfr::PDFDoc& doc, pdfr::TraceDev& dev)
{
    std::string text;
    for (const std::string& page : tracePages(doc, dev))
        text += page;
    return text;
}

// The trace without its picture calls.
std::string withoutPictures(const std::string& trace)
{
    std::string out;
    std::size_t start = 0;
    while (start < trace.size()) {
        const std::size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start + 1);
        if (line.rfind("drawImage", 0) != 0)
            out += line;
        start = end == std::string::npos ? trace.size() : end + 1;
    }
    return out;
}

// ICC-based spaces anywhere in the space (itself, an Indexed base, a Separation or DeviceN
// alternate, an ICC-based space's alternate) that hold an opened profile.
int openedProfiles(GfxColorSpace* cs)
{
    if (!cs)
        return 0;
    switch (cs->getMode()) {
    case csICCBased: {
        auto* icc = static_cast<GfxICCBasedColorSpace*>(cs);
        return (icc->getProfile() ? 1 : 0) + openedProfiles(icc->getAlt());
    }
    case csIndexed:
        return openedProfiles(static_cast<GfxIndexedColorSpace*>(cs)->getBase());
    case csSeparation:
        return openedProfiles(static_cast<GfxSeparationColorSpace*>(cs)->getAlt());
    case csDeviceN:
        return openedProfiles(static_cast<GfxDeviceNColorSpace*>(cs)->getAlt());
    default:
        return 0;
    }
}

// The picture /Im's colour space as written on a page, a resource name replaced by its entry.
Object pictureSpace(pdfr::PDFDoc& doc, int page)
{
    Dict* res = doc.getPage(page)->getResourceDict();
    if (!res)
        return Object(objNull);
    Object xobjects = res->lookup("XObject");
    if (!xobjects.isDict())
        return Object(objNull);
    Object im = xobjects.dictLookup("Im");
    if (!im.isStream() || !im.streamGetDict())
        return Object(objNull);
    Object space = im.streamGetDict()->lookupNF("ColorSpace").copy();
    if (space.isName()) {
        Object spaces = res->lookup("ColorSpace");
        if (spaces.isDict())
            space = spaces.dictLookupNF(space.getName()).copy();
    }
    return space;
}

class ImageParams : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }
    std::unique_ptr<pdfr::GlobalParams> params;
};

TEST_F(ImageParams, DevicesWithoutPicturesFailAndSucceedOnTheSamePages)
{
    // Bad parameters still end the same pages; inline data is still read to its end (the
    // operators after it arrive); only the picture calls are missing.
    for (const char* name :
         {"interp-images.pdf", "interp-bad-images.pdf", "render-picture-masks.pdf",
          "render-jpx-defaults.pdf", "render-icc-pictures.pdf", "interp-icc-images.pdf"}) {
        SCOPED_TRACE(name);
        pdfr::PDFDoc doc(fixture(name));
        ASSERT_TRUE(doc.isOk());
        pdfr::TraceDev full;
        TextOnlyTrace textOnly;
        const std::string drawn = traceAll(doc, full);
        const std::string skipped = traceAll(doc, textOnly);
        // Pictures drawn by a drawing device, or pages ended by bad parameters.
        EXPECT_TRUE(drawn.find("drawImage") != std::string::npos ||
                    drawn.find("# exception") != std::string::npos);
        EXPECT_EQ(skipped.find("drawImage"), std::string::npos) << skipped;
        EXPECT_EQ(skipped, withoutPictures(drawn));
    }
}

TEST(ImageDecode, TheCheckAgreesWithPopplersColourMap)
{
    // Each Decode entry against gray (1 component) and RGB (3 components).
    struct Case
    {
        const char* what;
        std::vector<Object> items; // empty with isArray false: no Decode entry
        bool isArray;
    };
    auto num = [](double v) { return Object(v); };
    std::vector<Case> cases;
    cases.push_back({"no Decode", {}, false});
    cases.push_back({"[1 0]", {}, true});
    cases.back().items.push_back(Object(1));
    cases.back().items.push_back(Object(0));
    cases.push_back({"[0 1 0 1 0 1]", {}, true});
    for (int i = 0; i < 6; ++i)
        cases.back().items.push_back(num(i % 2));
    cases.push_back({"[0 1 0 1 0 1 0 1] (too many)", {}, true});
    for (int i = 0; i < 8; ++i)
        cases.back().items.push_back(num(i % 2));
    cases.push_back({"[(a) 1]", {}, true});
    cases.back().items.push_back(Object(new GooString("a")));
    cases.back().items.push_back(Object(1));
    cases.push_back({"[0]", {}, true});
    cases.back().items.push_back(Object(0));
    cases.push_back({"[]", {}, true});

    for (const Case& c : cases) {
        for (int nComps : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + " comps " + std::to_string(nComps));
            Object decode(objNull);
            if (c.isArray) {
                auto* arr = new Array(nullptr);
                for (const Object& o : c.items)
                    arr->add(o.copy());
                decode = Object(arr);
            }
            GfxColorSpace* cs = nComps == 1
                                    ? static_cast<GfxColorSpace*>(new GfxDeviceGrayColorSpace())
                                    : new GfxDeviceRGBColorSpace();
            GfxImageColorMap map(8, &decode, cs);
            EXPECT_EQ(pdfr::Gfx::imageDecodeOk(decode, nComps), map.isOk());
        }
    }
    // The Decode entry as another kind of object: refused by both.
    Object five(5);
    GfxImageColorMap map(8, &five, new GfxDeviceGrayColorSpace());
    EXPECT_FALSE(map.isOk());
    EXPECT_FALSE(pdfr::Gfx::imageDecodeOk(five, 1));
}

TEST_F(ImageParams, AnIccColourSpaceIsParsedOncePerDocument)
{
    // Three pages, each naming the profile directly for one picture and through the resource
    // colour space (an indirect object written alike) for a fill and another picture: one
    // content, one parse in all.
    pdfr::PDFDoc doc(fixture("render-icc-pictures.pdf"));
    ASSERT_TRUE(doc.isOk());
    pdfr::TraceDev dev;
    const std::string trace = traceAll(doc, dev);
    EXPECT_EQ(trace.find("# exception"), std::string::npos) << trace;
    EXPECT_NE(trace.find("cs=ICCBased"), std::string::npos) << trace;
    EXPECT_EQ(doc.getCatalog()->getColorSpaceCache()->parsed(), 1);
}

TEST(ColorSpaceCache, CopiesOfOneParseAndFailuresRemembered)
{
    pdfr::ColorSpaceCache cache;
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    // Names are parsed on every use.
    Object rgb(objName, "DeviceRGB");
    auto a = cache.parse(rgb, nullptr, &helper);
    auto b = cache.parse(rgb, nullptr, &helper);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getNComps(), 3);
    EXPECT_EQ(cache.parsed(), 2);
    Object unknown(objName, "NoSuchSpace");
    EXPECT_FALSE(cache.parse(unknown, nullptr, &helper));
}

TEST_F(ImageParams, PicturesThatAreNotDrawnBuildNoColourTransform)
{
    // The same pages end with bad parameters for both devices (8 to 13); the device that draws
    // no pictures gets everything else and no colour transform is made for it.
    std::vector<std::string> skipped, drawn;
    int forSkipped = 0, forDrawn = 0;
    {
        pdfr::PDFDoc doc(fixture("interp-icc-images.pdf"));
        ASSERT_TRUE(doc.isOk());
        ASSERT_EQ(doc.getNumPages(), 15);
        TextOnlyTrace dev;
        const int before = lcms_counter::transforms();
        skipped = tracePages(doc, dev);
        forSkipped = lcms_counter::transforms() - before;
    }
    {
        pdfr::PDFDoc doc(fixture("interp-icc-images.pdf"));
        ASSERT_TRUE(doc.isOk());
        pdfr::TraceDev dev;
        const int before = lcms_counter::transforms();
        drawn = tracePages(doc, dev);
        forDrawn = lcms_counter::transforms() - before;
    }
    EXPECT_EQ(forSkipped, 0);
    EXPECT_GT(forDrawn, 0) << "the counting hook sees no transform at all";
    ASSERT_EQ(skipped.size(), drawn.size());
    for (int page = 1; page <= int(drawn.size()); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string& s = skipped[page - 1];
        const std::string& d = drawn[page - 1];
        const bool bad = page >= 8 && page <= 13;
        EXPECT_EQ(s.find("# exception 1") != std::string::npos, bad) << s;
        EXPECT_EQ(d.find("# exception 1") != std::string::npos, bad) << d;
        EXPECT_EQ(d.find("drawImage") != std::string::npos, !bad) << d;
        EXPECT_EQ(s.find("drawImage"), std::string::npos) << s;
        // The text after the picture (after inline data holding "EI", on the last page).
        EXPECT_EQ(s.find("drawChar") != std::string::npos, !bad) << s;
    }
}

TEST_F(ImageParams, ParseForTheChecksAgreesWithTheDrawingParseWithoutProfiles)
{
    struct Case
    {
        int page;
        const char* what;
        bool parses;
        int profiles; // opened by the drawing parse
    };
    const Case cases[] = {
        {1, "resource space, an indirect ICC-based array", true, 1},
        {2, "ICC-based array written in the picture", true, 1},
        {3, "Indexed over ICC", true, 1},
        {4, "Separation with an ICC alternate", true, 1},
        {5, "DeviceN with an ICC alternate", true, 1},
        {6, "ICC whose alternate is ICC", true, 2},
        {7, "data that is no profile", true, 0},
        {8, "N 2 without alternate", false, 0},
        {9, "N 3 with a gray alternate", false, 0},
        {10, "profile not a stream", false, 0},
        {11, "no N", false, 0},
        {12, "Indexed over a bad ICC space", false, 0},
        {13, "good space, short Decode", true, 1},
        // Its colorant's Separation space reads the profile too, out of any getter's reach.
        {15, "DeviceN with an ICC alternate and ICC-based colorants", true, 1},
    };
    pdfr::PDFDoc doc(fixture("interp-icc-images.pdf"));
    ASSERT_TRUE(doc.isOk());
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    using Use = pdfr::ColorSpaceCache::Use;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Object space = pictureSpace(doc, c.page);
        ASSERT_FALSE(space.isNull());
        pdfr::ColorSpaceCache cache;
        const int before = lcms_counter::transforms();
        const int readsBefore = lcms_counter::profile_reads();
        auto checked = cache.parse(space, doc.getXRef(), &helper, Use::Checks);
        auto again = cache.parse(space, doc.getXRef(), &helper, Use::Checks);
        auto uncached =
            pdfr::ColorSpaceCache::parseUncached(space, doc.getXRef(), &helper, Use::Checks);
        EXPECT_EQ(lcms_counter::transforms(), before);
        EXPECT_EQ(lcms_counter::profile_reads(), readsBefore);
        EXPECT_EQ(cache.parsed(), 0) << "no parse for drawing";
        auto drawing = cache.parse(space, doc.getXRef(), &helper, Use::Drawing);

        EXPECT_EQ(bool(drawing), c.parses);
        EXPECT_EQ(bool(checked), c.parses);
        EXPECT_EQ(bool(again), c.parses);
        EXPECT_EQ(bool(uncached), c.parses);
        EXPECT_EQ(openedProfiles(drawing.get()), c.profiles);
        if (!c.parses || !drawing || !checked)
            continue;
        for (GfxColorSpace* cs : {checked.get(), again.get(), uncached.get()}) {
            EXPECT_EQ(cs->getMode(), drawing->getMode());
            EXPECT_EQ(cs->getNComps(), drawing->getNComps());
            EXPECT_EQ(openedProfiles(cs), 0);
        }
    }
}

} // namespace
