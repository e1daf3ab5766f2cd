// Kestrine's and Lumbrel's devices ask for shadings as their page renderer does: while it draws
// graphics, every shading's profiles are read and transforms built (once per document); with
// graphics off the renderer would paint nothing of them, and nothing of them is parsed, with
// pictures on or off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PDFR/ForwardingOutputDev.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/tests/engine/lcms_counter.h"
#include "TK/tk_except.h"

namespace {

TEST(ForwardingShadings, ProfilesReadOnlyWhileGraphicsAreDrawnWhateverThePictures)
{
    // interp-icc-shadings.pdf: 17 pages of ICC-based shadings; a drawing device reads six
    // profiles in all (see PDFR/tests/engine/shading_colour_test.cc).
    const std::string file = std::string(MW_FIXTURE_DIR) + "/interp-icc-shadings.pdf";
    struct Case
    {
        bool graphics;
        bool pictures;
        int reads;
    };
    const Case cases[] = {{true, true, 6}, {true, false, 6}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("graphics ") + (c.graphics ? "on" : "off") + ", pictures " +
                     (c.pictures ? "on" : "off"));
        pdfr::GlobalParams params;
        params.convertGraphics = c.graphics;
        params.convertPictures = c.pictures;
        pdfr::PDFDoc doc(file);
        ASSERT_TRUE(doc.isOk());
        pdfr::ForwardingOutputDev dev;
        const int reads = lcms_counter::profile_reads();
        const int transforms = lcms_counter::transforms();
        for (int page = 1; page <= doc.getNumPages(); ++page) {
            try {
                doc.displayPage(&dev, page, 72, 0, true);
            } catch (const tk_exception&) {
                ADD_FAILURE() << "page " << page << " failed";
            }
        }
        EXPECT_EQ(lcms_counter::profile_reads() - reads, c.reads);
        if (c.graphics)
            EXPECT_GT(lcms_counter::transforms() - transforms, 0);
        else
            EXPECT_EQ(lcms_counter::transforms() - transforms, 0);
    }
}

} // namespace
