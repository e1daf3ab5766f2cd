// Tokens no operator takes, read as Poppler reads them: a character the lexer cannot read ('{',
// '}', ')', a lone '>') is held as an operand and dropped from the front of the next operator's
// operands, which still runs; a stray ']' or '>>' is an unknown operator. No text is lost or
// moved: each case of interp-stray-tokens.pdf shows its text where its Td puts it. An operator
// with too few operands (split by an unknown one) is skipped alone, where Poppler would end the
// content stream.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_trace_util.h"

namespace {

using namespace gfx_test;

// Whether `want` appears in `lines` as a run of consecutive lines.
bool containsRun(const std::vector<std::string>& lines, const std::vector<std::string>& want)
{
    return std::search(lines.begin(), lines.end(), want.begin(), want.end()) != lines.end();
}

const std::string kAfter1At680 = "drawChar 72 680 6.672 0 0 0 code=97 u=0061";

TEST(GfxStrayTokens, TheOperatorAfterAStrayTokenRunsAndTheTextStaysInPlace)
{
    pdfr::GlobalParams params;
    struct Case
    {
        const char* file;
        int page;
        const char* what;
        std::vector<std::vector<std::string>> runs; // each must appear, one line after another
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"interp-stray-tokens.pdf",
         1,
         "'}' between two text objects: the BT after it runs",
         {{"updateTextMat 1 0 0 1 0 0", "updateTextPos 0 0 line=0 0",
           "updateTextPos 72 680 line=72 680", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after1\"", kAfter1At680}},
         {}},
        {"interp-stray-tokens.pdf",
         2,
         "'{' between two text objects: both later text objects and the fill",
         {{"updateTextPos 72 680 line=72 680", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after1\"", kAfter1At680},
          {"updateFillColor DeviceRGB 0 0 1",
           "fill path=m 10 10 l 60 10 l 60 60 l 10 60 l 10 10 h"},
          {"updateTextPos 72 660 line=72 660", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after2\"", "drawChar 72 660 6.672 0 0 0 code=97 u=0061"}},
         {}},
        {"interp-stray-tokens.pdf",
         3,
         "'] >> } {' on a line of their own",
         {{"updateTextPos 72 680 line=72 680", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after1\"", kAfter1At680},
          {"updateTextPos 72 660 line=72 660", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after2\"", "drawChar 72 660 6.672 0 0 0 code=97 u=0061"}},
         {}},
        {"interp-stray-tokens.pdf",
         4,
         "'}' between Tf and Td: the Td runs",
         {{"updateTextPos 72 680 line=72 680", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after1\"", kAfter1At680}},
         {}},
        {"interp-stray-tokens.pdf",
         5,
         "ten '}' before Td: the last operands held are the Td's own",
         {{"updateTextPos 72 680 line=72 680", "updateFont F1 Helvetica 12 wmode=0",
           "beginString \"after1\"", kAfter1At680}},
         {}},
        {"interp-stray-tokens.pdf",
         6,
         "')' and '>' before Tj, '{' before TJ",
         {{"beginString \"after1\"", kAfter1At680},
          {"beginString \"after2\"", "drawChar 102.684 680 6.672 0 0 0 code=97 u=0061"}},
         {}},
        {"interp-stray-tokens.pdf",
         7,
         "'}' before the three operands of '\"'",
         {{"updateWordSpace 0", "updateCharSpace 0", "updateTextPos 72 666 line=72 666",
           "updateFont F1 Helvetica 12 wmode=0", "beginString \"after1\"",
           "drawChar 72 666 6.672 0 0 0 code=97 u=0061"}},
         {}},
        {"interp-stray-tokens.pdf",
         8,
         "'}' before cm: the matrix is set",
         {{"saveState", "updateCTM 1 0 0 1 10 10 ctm=1 0 0 -1 10 782",
           "fill path=m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h", "restoreState ctm=1 0 0 -1 0 792"}},
         {}},
        {"interp-stray-tokens.pdf",
         9,
         "'}' before sc: an operator of a variable count is skipped, as in Poppler",
         {{"updateFillColor DeviceGray 0.25", "updateTextMat 1 0 0 1 0 0"},
          {"beginString \"after1\"", kAfter1At680}},
         {"updateFillColor DeviceGray 0.75"}},
        {"interp-split-operands.pdf",
         1,
         "']' splits the Td's operands: that Td alone is skipped, the text after it is shown",
         {{"beginString \"after1\"", kAfter1At680},
          {"endString", "beginString \"after2\"",
           "drawChar 102.684 680 6.672 0 0 0 code=97 u=0061"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = trace(c.file, c.page, c.page, false);
        const std::vector<std::string> lines = splitLines(text);
        for (const auto& run : c.runs)
            EXPECT_TRUE(containsRun(lines, run)) << run.front() << "\n" << text;
        for (const auto& line : c.absent)
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

} // namespace
