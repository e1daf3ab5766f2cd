// Forms and annotation appearances restore only the states they saved: the text drawn after an
// unbalanced form lands where pdftotext -bbox puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/OutputDev.h"
#include "PDFR/PDFDoc.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;

// The device position of the first character of the page, and the font size there.
class FirstCharDev : public pdfr::OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    void drawChar(pdfr::GfxState* state,
                  double x,
                  double y,
                  double,
                  double,
                  double,
                  double,
                  pdfr::CharCode,
                  const pdfr::Unicode16*,
                  int) override
    {
        if (seen)
            return;
        seen = true;
        state->transform(x, y, &devX, &devY);
        size = state->getTransformedFontSize();
    }
    bool seen = false;
    double devX = 0, devY = 0, size = 0;
};

struct WordBox
{
    double xMin, yMin, xMax, yMax;
};

// The boxes of "After" on every page, from pdftotext -bbox; empty without poppler-utils.
std::vector<WordBox> pdftotextBoxes(const std::string& pdf)
{
    std::vector<WordBox> boxes;
    const std::string cmd = "pdftotext -bbox '" + pdf + "' - 2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return boxes;
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ::pclose(p);
    const std::regex word("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                          "yMax=\"([0-9.]+)\">After<");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator();
         ++it)
        boxes.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return boxes;
}

TEST(FormState, TextAfterAnUnbalancedFormLandsWherePdftotextPutsIt)
{
    pdfr::GlobalParams params;
    const std::string file = fixture("engine-form-extra-q.pdf");
    const std::vector<WordBox> boxes = pdftotextBoxes(file);
    if (boxes.empty())
        GTEST_SKIP() << "pdftotext is not installed";
    pdfr::PDFDoc doc(file);
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(static_cast<int>(boxes.size()), doc.getNumPages());
    const char* what[] = {"an extra Q in a form", "a q left open in a form",
                          "two extra Q and a balanced pair", "an extra Q in an appearance"};
    for (int page = 1; page <= doc.getNumPages(); ++page) {
        FirstCharDev dev;
        doc.displayPage(&dev, page, 72, 0, false);
        const WordBox& b = boxes[static_cast<std::size_t>(page - 1)];
        ASSERT_TRUE(dev.seen) << what[page - 1];
        EXPECT_NEAR(dev.devX, b.xMin, 1.0) << what[page - 1];
        // The baseline lies inside the word's box, in its lower part.
        EXPECT_GT(dev.devY, b.yMin + (b.yMax - b.yMin) / 2) << what[page - 1];
        EXPECT_LT(dev.devY, b.yMax + 1.0) << what[page - 1];
        EXPECT_NEAR(dev.size, b.yMax - b.yMin, 2.0) << what[page - 1];
    }
}

} // namespace
