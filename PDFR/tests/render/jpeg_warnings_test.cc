// The JPEG decoder's warnings on damaged picture data go to the trace log, never to standard
// error, and the picture is still drawn as far as its data goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "PDFR/CBmpProc.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/PDFDoc.h"
#include "TK/tk_log.h"
#include "testsupport/agent_run.h"

namespace {

namespace fs = std::filesystem;

// A picture whose coded data holds a restart marker out of place: libjpeg warns "Corrupt JPEG
// data: premature end of data segment" and decodes on.
TEST(JpegWarnings, DamagedPictureDataIsTracedNotPrintedOnStandardError)
{
    const fs::path log = fs::path(::testing::TempDir()) / "jpeg_warnings.log";
    fs::remove(log);
    const testsupport::run_result r = testsupport::run_in_child([&] {
        tk_logger logger(log.string(), 1, false, false);
        pdfr::GlobalParams params;
        pdfr::PDFDoc doc(testsupport::fixture("render-jpeg-damaged.pdf"));
        pdfr::PBMOutputDev renderer;
        doc.displayPage(&renderer, 1, 72, 0, false);
        // The picture (x 20 ... 180, y 20 ... 80) is drawn: blue in its top left corner, where
        // the data was read before the damage (the decoder fills the rest grey).
        const gdi::COLORREF c = g_page_bitmap.GetPixel(30, 22);
        std::printf("%s", (c & 0xFF0000) > 0x800000 && (c & 0xFF) < 0x80 ? "blue" : "not blue");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "blue");
    const std::string trace = testsupport::read_file(log);
    EXPECT_NE(trace.find("JPEG: Corrupt JPEG data: premature end of data segment"),
              std::string::npos)
        << trace;
    fs::remove(log);
}

} // namespace
