// The interpreter's picture parameters for devices that draw no pictures, and the document's
// colour-space cache.
#include <memory>
#include <string>
#include <vector>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <GfxState.h>
#include <gtest/gtest.h>

#include "PDFR/Catalog.h"
#include "PDFR/ColorSpaceCache.h"
#include "PDFR/Gfx.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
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

// Every page of a document traced into `dev`, with "# exception" after a page that failed.
std::string traceAll(pdfr::PDFDoc& doc, pdfr::TraceDev& dev)
{
    std::string text;
    for (int page = 1; page <= doc.getNumPages(); ++page) {
        dev.clear();
        std::string failure;
        try {
            doc.displayPage(&dev, page, 72, 0, true);
        } catch (const tk_exception& e) {
            failure = "# exception " + std::to_string(e.level()) + "\n";
        }
        text += dev.text() + failure;
    }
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
    // colour space (an indirect object) for a fill and another picture: two parses in all.
    pdfr::PDFDoc doc(fixture("render-icc-pictures.pdf"));
    ASSERT_TRUE(doc.isOk());
    pdfr::TraceDev dev;
    const std::string trace = traceAll(doc, dev);
    EXPECT_EQ(trace.find("# exception"), std::string::npos) << trace;
    EXPECT_NE(trace.find("cs=ICCBased"), std::string::npos) << trace;
    EXPECT_EQ(doc.getCatalog()->getColorSpaceCache()->parsed(), 2);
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

} // namespace
