// Shadings' colour spaces come from the document's colour-space cache: their ICC profiles are read
// and their transforms built once per document for a device that draws shadings, and never for
// one that does not, while every shading is painted, or left unpainted, as Poppler's own parse of
// it decides.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Object.h>

#include <Dict.h>
#include <GfxState.h>
#include <gtest/gtest.h>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/Page.h"
#include "PDFR/TraceDev.h"
#include "PDFR/tests/engine/lcms_counter.h"
#include "TK/tk_except.h"

namespace {

const std::string kFixture = std::string(MW_FIXTURE_DIR) + "/interp-icc-shadings.pdf";

// Pages 1 to 10: a hundred shadings over the spaces S1, S2 and S3 (see the fixture), all three
// on page 1. Reads for them: P1 (S1), P2 (S2), and P3 twice (S3's alternate and its colorant's).
constexpr int kFigurePages = 10;
constexpr int kFigureProfileReads = 4;

// Trace lines of one page, with "# exception" when the page failed.
std::string tracePage(pdfr::PDFDoc& doc, pdfr::TraceDev& dev, int page)
{
    dev.clear();
    try {
        doc.displayPage(&dev, page, 72, 0, true);
    } catch (const tk_exception& e) {
        return dev.text() + "# exception " + std::to_string(e.level()) + "\n";
    }
    return dev.text();
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A trace of the fixture without the calls of its shadings: in it, and only there, a saved
// state starts with a fill colour, and the shading's calls end with the state's restore.
std::string shadingsLeftOut(const std::string& trace)
{
    std::string out;
    bool inShading = false;
    std::string previous;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line); previous = line) {
        if (!inShading && previous == "saveState" && line.rfind("updateFillColor ", 0) == 0) {
            out.resize(out.size() - previous.size() - 1); // the shading's own save
            inShading = true;
        }
        if (!inShading)
            out += line + "\n";
        else if (line.rfind("restoreState", 0) == 0)
            inShading = false;
    }
    return out;
}

// Profile reads and transforms made by a run.
struct LcmsCalls
{
    int reads = 0;
    int transforms = 0;
};

template <class Run> LcmsCalls counted(Run run)
{
    const int reads = lcms_counter::profile_reads();
    const int transforms = lcms_counter::transforms();
    run();
    return {lcms_counter::profile_reads() - reads, lcms_counter::transforms() - transforms};
}

class IccShadings : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }
    std::unique_ptr<pdfr::GlobalParams> params;
};

TEST_F(IccShadings, ProfilesReadOncePerDocumentNoneWithoutShadingsAndBadShadingsUnpainted)
{
    pdfr::PDFDoc drawnDoc(kFixture);
    pdfr::PDFDoc plainDoc(kFixture);
    ASSERT_TRUE(drawnDoc.isOk() && plainDoc.isOk());
    ASSERT_EQ(drawnDoc.getNumPages(), 17);
    pdfr::TraceDev drawing;
    pdfr::TraceDev::Options noShadings;
    noShadings.needShadings = false;
    pdfr::TraceDev plain(noShadings);

    std::vector<std::string> drawn, unpainted;
    auto display = [&](pdfr::PDFDoc& doc, pdfr::TraceDev& dev, int first, int last,
                       std::vector<std::string>* traces) {
        for (int page = first; page <= last; ++page) {
            std::string trace = tracePage(doc, dev, page);
            if (traces)
                traces->push_back(std::move(trace));
        }
    };
    const LcmsCalls firstPage = counted([&] { display(drawnDoc, drawing, 1, 1, &drawn); });
    const LcmsCalls otherFigures = counted([&] {
        display(drawnDoc, drawing, 2, kFigurePages, &drawn);
        display(drawnDoc, drawing, 1, kFigurePages, nullptr); // once more
    });
    const LcmsCalls otherPages =
        counted([&] { display(drawnDoc, drawing, kFigurePages + 1, 17, &drawn); });
    const LcmsCalls withoutShadings = counted([&] { display(plainDoc, plain, 1, 17, &unpainted); });

    EXPECT_EQ(firstPage.reads, kFigureProfileReads);
    EXPECT_GT(firstPage.transforms, 0) << "the counting hook sees no transform at all";
    EXPECT_EQ(otherFigures.reads, 0);
    EXPECT_EQ(otherFigures.transforms, 0);
    // Pages 15 and 16 read the profiles of the spaces written in their shadings (a DeviceN
    // array, an ICC-based array whose profile is a stream of no profile data): such spaces are
    // parsed on every use.
    EXPECT_EQ(otherPages.reads, 2);
    EXPECT_EQ(withoutShadings.reads, 0);
    EXPECT_EQ(withoutShadings.transforms, 0);

    // The device without shadings gets every call the drawing one gets but the shadings' own.
    ASSERT_EQ(unpainted.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(unpainted[i], shadingsLeftOut(drawn[i]));
        EXPECT_EQ(count(unpainted[i], "fill path="), 0) << unpainted[i];
        EXPECT_EQ(drawn[i].find("# exception"), std::string::npos) << drawn[i];
    }
    for (int page = 1; page <= kFigurePages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_GT(count(drawn[page - 1], "updateFillColor ICCBased"), 0);
        EXPECT_GT(count(drawn[page - 1], "updateFillColor DeviceN"), 0);
        EXPECT_GE(count(drawn[page - 1], "fill path="), 10);
    }

    // One shading on each other page, painted exactly when Poppler's own parse of it as written
    // (its colour space included) succeeds.
    struct Case
    {
        int page;
        const char* what;
        bool painted;
    };
    const Case cases[] = {
        {11, "ICC-based space with N 2 and no alternate", false},
        {12, "one function output for three components", false},
        {13, "colour space named as a resource", false},
        {14, "Background of the wrong length", true},
        {15, "DeviceN of two colorants over an ICC-based alternate", true},
        {16, "profile data that is no ICC profile", true},
        {17, "no Coords", false},
    };
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    const std::string text = "before the shadingafter the shading";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dict* res = drawnDoc.getPage(c.page)->getResourceDict();
        ASSERT_TRUE(res);
        Object shading = res->lookup("Shading").dictLookup("Sh");
        std::unique_ptr<GfxShading> own(GfxShading::parse(nullptr, &shading, nullptr, &helper));
        EXPECT_EQ(own != nullptr, c.painted);

        const std::string& trace = drawn[c.page - 1];
        EXPECT_EQ(count(trace, "fill path=") > 0, c.painted) << trace;
        EXPECT_EQ(count(trace, "drawChar"), int(text.size())) << trace;
        if (own) {
            const std::string space =
                GfxColorSpace::getColorSpaceModeName(own->getColorSpace()->getMode());
            EXPECT_NE(trace.find("updateFillColor " + space + " "), std::string::npos) << trace;
        }
    }
}

} // namespace
