// The interpreter's rules that the devices rely on, checked on fixture traces: the numbers of
// text showing, the dump and page-end order, the bad-image page end, the marked-content stack,
// axial strips, and a trace of every fixture without a crash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "PDFR/Gfx.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/OutputDev.h"
#include "TK/tk_except.h"
#include "gfx_trace_util.h"

namespace {

using namespace gfx_test;

// The parameters member is built before each test body and destroyed after it, so the engine's
// global parameters exist while pages are traced.
class GfxDisplay : public ::testing::Test
{
protected:
    pdfr::GlobalParams params;
};

// Whether want appears in lines as a contiguous run.
bool containsRun(const std::vector<std::string>& lines, const std::vector<std::string>& want)
{
    // A contiguous match; an empty want matches at the start and counts as found.
    return std::search(lines.begin(), lines.end(), want.begin(), want.end()) != lines.end();
}

// One trace check: the page is traced with or without links, run must appear as consecutive lines,
// and each line in absent must match no trace line exactly.
struct KeyLines
{
    const char* what;
    const char* fixture;
    int page;
    bool links;
    std::vector<std::string> run; // must appear, in this order, one after the other
    std::vector<std::string> absent;
};

// drawChar prints x, y, dx, dy, originX, originY, then the code and the Unicode text. Worked
// numbers: the first case gives (0.25 * 10 + 1 + 3) * 50% = 3.25. TJ 500 at size 12 gives 500 /
// 1000 * 12 = 6. The operands case multiplies [2 3 4 5 6 7] by the default [1 0 0 -1 0 792],
// giving f = -7 + 792 = 785. The appearance maps BBox width 100 onto Rect width 200, a scale of 2,
// and height 50 onto 50.
const KeyLines kKeyLines[] = {
    {"horizontal: Tc 1, Tw 3, Tz 50, size 10, space 0.25 gives dx 3.25",
     "interp-text.pdf",
     1,
     false,
     {"beginString \" \"", "drawChar 0 0 3.25 0 0 0 code=32 u=0020", "endString"},
     {}},
    {"vertical one-byte space: dx 3, dy -9, originX 3 whatever the font said",
     "interp-text.pdf",
     2,
     false,
     {"drawChar 0 0 3 -9 3 8.8 code=32 u=0020"},
     {}},
    {"vertical two-byte: no word spacing, the font's origin, Tc into dy, Tz on dx",
     "interp-text.pdf",
     3,
     false,
     {"drawChar 0 0 0 -9 5 8.8 code=32 u=0020"},
     {}},
    {"TJ 500 at size 12 moves back 6 and tells the shift; vertical fonts shift horizontally",
     "interp-text.pdf",
     4,
     false,
     {"drawChar 0 0 6 0 0 0 code=97 u=0061", "endString", "updateTextShift 500 pos=0 0"},
     {}},
    {"TJ on a vertical font",
     "interp-text.pdf",
     4,
     false,
     {"drawChar 9 0 0 -12 6 10.56 code=65 u=0041", "endString", "updateTextShift 500 pos=3 -12"},
     {}},
    {"Q restores the font without updateFont",
     "interp-text.pdf",
     5,
     false,
     {"restoreState ctm=1 0 0 -1 0 792", "beginString \"c\"",
      "drawChar 12 0 6 0 0 0 code=99 u=0063"},
     {}},
    {"a Tf naming no font keeps the size",
     "interp-text.pdf",
     7,
     false,
     {"drawChar 0 0 5 0 0 0 code=97 u=0061"},
     {"beginString \"b\"", "beginString \"e\""}},
    {"an unbalanced Q; cm with seven numbers runs with the last six; sc with none runs",
     "interp-operands.pdf",
     1,
     false,
     {"updateAll", "restoreState ctm=1 0 0 -1 0 792", "updateCTM 2 3 4 5 6 7 ctm=2 -3 4 -5 6 785",
      "updateFillColor DeviceGray 0", "updateFillColor DeviceGray 0.5",
      "updateCTM 1 0 0 1 5 5 ctm=2 -3 4 -5 36 745"},
     {"updateFont none"}},
    {"a form's text between saveState and restoreState with the form matrix",
     "interp-forms.pdf",
     1,
     false,
     {"saveState", "updateCTM 1 0 0 1 100 200 ctm=1 0 0 -1 100 592",
      "clip path=m 0 0 l 200 0 l 200 100 l 0 100 l 0 0 h box=100 492 300 592",
      "updateFillColor DeviceRGB 0 0 1", "updateTextMat 1 0 0 1 0 0", "updateTextPos 0 0 line=0 0",
      "updateFont F1 Helvetica 10 wmode=0", "beginString \"Hi\""},
     {"beginString \"after\""}},
    {"an appearance with BBox 0 0 100 50 into 10 10 210 60",
     "interp-annots.pdf",
     1,
     true,
     {"drawLink 10 10 100 20", "dump", "saveState", "updateCTM 2 0 0 1 10 10 ctm=2 0 0 -1 10 782"},
     {}},
    {"a zero-width appearance BBox is not drawn; a bad Rect becomes 0 0 1 1",
     "interp-annots.pdf",
     1,
     true,
     {"updateCTM 1 0 0 1 0 0 ctm=1 0 0 -1 0 792",
      "clip path=m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h box=0 791 1 792", "updateLineWidth 1"},
     {"updateCTM 0 0 0 1 10 10 ctm=0 0 0 -1 10 782"}},
    {"no annotation drawn: no dump after the annotations",
     "interp-annots.pdf",
     2,
     true,
     {"updateLineWidth 1", "dump", "drawLink 10 10 100 20", "dump", "endPage"},
     {}},
    {"an inline image cut off by the end of the contents is still drawn",
     "interp-images.pdf",
     3,
     false,
     {"updateLineWidth 6", "drawImage 1x1 inline cs=DeviceGray comps=1 bpc=8", "dump"},
     {}},
    {"inline images: the parser resumes after EI",
     "interp-images.pdf",
     2,
     false,
     {"drawImage 2x2 inline cs=DeviceGray comps=1 bpc=8", "updateLineWidth 3",
      "drawImage 2x1 inline cs=DeviceRGB comps=3 bpc=8", "updateLineWidth 4",
      "drawImageMask 8x2 inline invert", "updateLineWidth 5"},
     {}},
    {"images by Do carry their reference; Decode [1 0] inverts; Mask keeps 2 per component",
     "interp-images.pdf",
     1,
     false,
     {"drawImage 2x2 ref=2 0 R cs=DeviceGray comps=1 bpc=8", "drawImageMask 8x1 ref=3 0 R invert",
      "drawImageMask 8x1 ref=4 0 R",
      "drawImage 1x1 ref=5 0 R cs=DeviceRGB comps=3 bpc=8 mask=0,10,20,30,40,50",
      "drawImage 1x1 ref=6 0 R cs=DeviceGray comps=1 bpc=8", "restoreState ctm=1 0 0 -1 0 792"},
     {}},
    {"a pattern fill only ends the path (and applies the pending clip)",
     "interp-colours.pdf",
     1,
     false,
     {"updateFillColor Pattern", "needNonText", "needNonText",
      "clip path=m 0 0 l 10 0 l 10 10 l 0 10 l 0 0 h box=0 782 10 792"},
     {"fill path=m 0 0 l 10 0 l 10 10 l 0 10 l 0 0 h"}},
    {"an unknown cs name keeps the space, sets 0 and tells the device",
     "interp-colours.pdf",
     1,
     false,
     {"updateFillColor DeviceGray 0.4", "updateFillColor DeviceGray 0"},
     {}},
    {"a clip pending without a current point waits for the next painted path",
     "interp-paths.pdf",
     1,
     false,
     {"fill path=m 0 0 l 10 0 l 10 10 l 0 0 h",
      "clip path=m 0 0 l 10 0 l 10 10 l 0 0 h box=10 782 10 782"},
     {}},
    {"axial shading with equal end colours is one strip",
     "interp-axial.pdf",
     1,
     false,
     {"saveState", "updateFillColor DeviceGray 0.5",
      "fill path=m 0 0 l 0 100 l 100 100 l 100 0 l 0 0 h", "restoreState ctm=1 0 0 -1 0 200"},
     {}},
    {"450 operators: dumps after 200, 400, at the end, after the links; restoreState per q",
     "interp-dump-450.pdf",
     1,
     true,
     {"updateLineWidth 1", "dump", "drawLink 10 10 100 20", "dump",
      "restoreState ctm=1 0 0 -1 0 792", "restoreState ctm=1 0 0 -1 0 792", "endPage"},
     {}},
    {"exactly 400 operators: no dump at the end of the contents",
     "interp-dump-400.pdf",
     1,
     false,
     {"updateLineWidth 2", "dump", "endPage"},
     {}},
};

TEST_F(GfxDisplay, KeyLinesOfThePage)
{
    for (const KeyLines& c : kKeyLines) {
        // Only the page named by the case is traced.
        const std::vector<std::string> lines =
            splitLines(trace(c.fixture, c.page, c.page, c.links));
        EXPECT_TRUE(containsRun(lines, c.run)) << c.what;
        for (const std::string& line : c.absent)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << c.what << ": " << line;
    }
}

// The fixture holds only q and w, so counting saveState and updateLineWidth lines counts
// operators. The last count is 0 because the dump after the links follows no further operator, and
// drawLink is not counted.
TEST_F(GfxDisplay, DumpsCountOperatorsPerRun)
{
    // Two "q" and 448 "w": the dumps fall after the 200th and 400th operator.
    const std::vector<std::string> lines = splitLines(trace("interp-dump-450.pdf", 1, 1, true));
    std::vector<int> opsBeforeDump;
    int ops = 0;
    for (const std::string& line : lines) {
        // rfind with position 0 is a prefix test.
        if (line == "saveState" || line.rfind("updateLineWidth", 0) == 0) {
            ++ops;
        } else if (line == "dump") {
            opsBeforeDump.push_back(ops);
            ops = 0;
        }
    }
    EXPECT_EQ(opsBeforeDump, (std::vector<int>{200, 200, 50, 0}));
}

// The colour line just before each fill is collected. Each strip is 100 / 256 = 0.390625 wide,
// printed as 0.3906.
TEST_F(GfxDisplay, BlackToWhiteAxialShadingIsCutInto256Strips)
{
    const std::vector<std::string> lines = splitLines(trace("interp-axial.pdf", 2, 2, false));
    std::vector<std::string> colours;
    int fills = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("fill ", 0) == 0) {
            ++fills;
            // Guards the read of the preceding line.
            ASSERT_GT(i, 0u);
            colours.push_back(lines[i - 1]);
        }
    }
    EXPECT_EQ(fills, 256);
    ASSERT_FALSE(colours.empty());
    // Each strip has the average of its end colours: (0 + 1/256) / 2 first, (255/256 + 1) / 2 last.
    EXPECT_EQ(colours.front(), "updateFillColor DeviceGray 0.002");
    EXPECT_EQ(colours.back(), "updateFillColor DeviceGray 0.998");
    EXPECT_TRUE(containsRun(lines, {"updateFillColor DeviceGray 0.002",
                                    "fill path=m 0 0 l 0 100 l 0.3906 100 l 0.3906 0 l 0 0 h"}));
}

// Each bad page throws a level-1 tk_exception with the generic message, and its trace holds no
// page end, link, restore or dump. The good page after it is traced through to endPage on the same
// document.
TEST_F(GfxDisplay, BadImageEndsThePageAndTheNextPageIsWhole)
{
    // Odd pages 1 to 13 draw an XObject with bad parameters, page 15 an inline one; each is
    // followed by a good page of the same document.
    pdfr::PDFDoc doc(fixture("interp-bad-images.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 20);
    for (int page = 1; page <= 15; page += 2) {
        pdfr::TraceDev bad;
        try {
            doc.displayPage(&bad, page, 72, 0, true);
            ADD_FAILURE() << "page " << page << " did not throw";
        } catch (const tk_exception& e) {
            EXPECT_EQ(e.level(), 1) << page;
            EXPECT_EQ(e.message(), "The program cannot read PDF document. It might be corrupted "
                                   "or\ndoes not comply with Adobe PDF format.");
        }
        const std::vector<std::string> badLines = bad.lines();
        // Prefix matching also catches lines with arguments, such as "restoreState ctm=...".
        for (const char* never : {"endPage", "drawLink 10 10 100 20", "restoreState", "dump"}) {
            EXPECT_EQ(std::count_if(badLines.begin(), badLines.end(),
                                    [&](const std::string& l) { return l.rfind(never, 0) == 0; }),
                      0)
                << "page " << page << ": " << never;
        }
        pdfr::TraceDev good;
        doc.displayPage(&good, page + 1, 72, 0, true);
        const std::vector<std::string> goodLines = good.lines();
        ASSERT_FALSE(goodLines.empty());
        EXPECT_EQ(goodLines.back(), "endPage") << "page " << page + 1;
    }
}

// A device whose page end fails (a page file that cannot be written) hands its failure to the
// caller of displayPage instead of ending the process from the interpreter's destructor.
TEST_F(GfxDisplay, FailingPageEndReachesTheCallerNotTerminate)
{
    // Records endPage through the base class, then throws. The test checks that displayPage passes
    // the exception on, that endPage is recorded once, and that a later page still draws fully.
    class failing_end : public pdfr::TraceDev
    {
    public:
        void endPage() override
        {
            pdfr::TraceDev::endPage();
            throw tk_exception("Cannot open destination file", 1);
        }
    };
    pdfr::PDFDoc doc(fixture("interp-bad-images.pdf"));
    ASSERT_TRUE(doc.isOk());
    failing_end dev;
    try {
        doc.displayPage(&dev, 2, 72, 0, true);
        ADD_FAILURE() << "no failure";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.message(), "Cannot open destination file");
    }
    const std::vector<std::string> lines = dev.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "endPage"), 1);
    pdfr::TraceDev next;
    doc.displayPage(&next, 4, 72, 0, true);
    ASSERT_FALSE(next.lines().empty());
    EXPECT_EQ(next.lines().back(), "endPage");
}

// markedContentStack is global state. It survives between displayPage calls on one document and is
// empty once another PDFDoc is constructed. verticalText stays true on page 2 because the stored
// level below the top is vertical.
TEST_F(GfxDisplay, MarkedContentCarriesAcrossPagesButNotDocuments)
{
    {
        pdfr::PDFDoc doc(fixture("interp-marked-content.pdf"));
        ASSERT_TRUE(doc.isOk());
        pdfr::TraceDev dev;
        doc.displayPage(&dev, 1, 72, 0, false);
        // Span and Tag are balanced; the PointText by resource name is closed; one entry stays.
        ASSERT_EQ(pdfr::markedContentStack.size(), 1u);
        const pdfr::MarkedContentEntry& top = pdfr::markedContentStack.entries().back();
        EXPECT_EQ(top.count, 2);
        EXPECT_EQ(top.tag, "PointText");
        EXPECT_TRUE(top.verticalPointText);
        // The next page's PointText names its properties by resource: never vertical itself.
        doc.displayPage(&dev, 2, 72, 0, false);
        ASSERT_EQ(pdfr::markedContentStack.size(), 2u);
        EXPECT_FALSE(pdfr::markedContentStack.entries().back().verticalPointText);
        EXPECT_TRUE(pdfr::markedContentStack.verticalText());
    }
    pdfr::PDFDoc next(fixture("interp-operands.pdf"));
    ASSERT_TRUE(next.isOk());
    EXPECT_TRUE(pdfr::markedContentStack.empty());
    EXPECT_FALSE(pdfr::markedContentStack.verticalText());
}

// size counts every open level, but entries stores at most kMaxDepth of them.
TEST_F(GfxDisplay, UnbalancedMarkedContentInAFormDrawnManyTimesIsBounded)
{
    // A form opening two levels without closing them, drawn 10,000 times: 20,000 levels open,
    // of which only the bound is stored.
    pdfr::PDFDoc doc(fixture("hostile-marked-unbalanced.pdf"));
    ASSERT_TRUE(doc.isOk());
    pdfr::TraceDev dev;
    doc.displayPage(&dev, 1, 72, 0, false);
    EXPECT_EQ(pdfr::markedContentStack.size(), 20000u);
    EXPECT_EQ(pdfr::markedContentStack.entries().size(), pdfr::MarkedContentStack::kMaxDepth);
    EXPECT_EQ(dev.lines().back(), "endPage") << "the page after the forms is still drawn";
    // Cleared because the stack is global and would otherwise carry into later tests.
    pdfr::markedContentStack.clear();
}

// Levels beyond the bound are counted, and the EMC that closes one takes it off the count, so
// the stored levels below are closed by their own EMC.
TEST(MarkedContentStack, LevelsBeyondTheBoundAreCountedAndClosedFirst)
{
    // Each case opens below plain levels, one PointText, then beyond more levels, and closes some
    // of them. For example, "beyond, then into the stored levels" opens kMax - 1 + 1 + 5 levels;
    // six pops remove the five counted ones and the vertical top, leaving kMax - 1 levels and
    // horizontal text. "More EMC than levels" pops nine of three levels and ends at zero.
    constexpr std::size_t kMax = pdfr::MarkedContentStack::kMaxDepth;
    auto level = [](const char* tag, bool vertical) {
        pdfr::MarkedContentEntry e;
        e.count = vertical ? 2 : 1;
        e.tag = tag;
        e.verticalPointText = vertical;
        return e;
    };
    const struct
    {
        const char* name;
        std::size_t below;  // plain levels opened first
        bool verticalTop;   // then one vertical PointText
        std::size_t beyond; // then plain levels past the bound
        std::size_t closed; // then this many EMC
        std::size_t size;   // levels open afterwards
        std::size_t stored; // of which stored
        bool vertical;      // text vertical afterwards
    } cases[] = {
        {"within the bound", 3, true, 0, 1, 3, 3, false},
        {"at the bound, a vertical level on top", kMax - 1, true, 0, 0, kMax, kMax, true},
        {"beyond: the counted levels close first", kMax - 1, true, 5, 5, kMax, kMax, true},
        {"beyond, then into the stored levels", kMax - 1, true, 5, 6, kMax - 1, kMax - 1, false},
        {"more EMC than levels", 2, false, 0, 9, 0, 0, false},
        {"a vertical level past the bound is not stored", kMax, true, 0, 0, kMax + 1, kMax, false},
    };
    for (const auto& c : cases) {
        pdfr::MarkedContentStack stack;
        for (std::size_t i = 0; i < c.below; ++i)
            stack.push(level("Span", false));
        stack.push(level("PointText", c.verticalTop));
        // The pushed and popped PointText shows that a balanced pair leaves the count and the
        // stored entries unchanged.
        stack.pop(); // a balanced pair on the way leaves nothing
        stack.push(level("PointText", c.verticalTop));
        for (std::size_t i = 0; i < c.beyond; ++i)
            stack.push(level("Span", false));
        for (std::size_t i = 0; i < c.closed; ++i)
            stack.pop();
        EXPECT_EQ(stack.size(), c.size) << c.name;
        EXPECT_EQ(stack.entries().size(), c.stored) << c.name;
        EXPECT_EQ(stack.verticalText(), c.vertical) << c.name;
        EXPECT_EQ(stack.empty(), c.size == 0) << c.name;
        // clear resets the count, the stored entries and the vertical flag together.
        stack.clear();
        EXPECT_TRUE(stack.empty()) << c.name;
        EXPECT_FALSE(stack.verticalText()) << c.name;
    }
}

// Every PDF in the fixture directory is traced. In the trace, each page's last line comes just
// before a "# markedContent" line and must be endPage or an exception note, so the number of such
// endings must equal the page count. Documents that are not ok, or that throw tk_exception on
// opening, are skipped. The final count shows that more than ten fixtures were actually traced.
TEST_F(GfxDisplay, EveryFixtureTracesWithoutACrash)
{
    int traced = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MW_FIXTURE_DIR)) {
        if (entry.path().extension() != ".pdf")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        try {
            pdfr::PDFDoc doc(entry.path().string());
            if (!doc.isOk())
                continue;
            pdfr::TraceRunOptions options;
            const std::vector<std::string> lines = splitLines(pdfr::traceDocument(doc, options));
            // Every page ends with endPage or with its exception.
            int ends = 0;
            // Stops one line early so lines[i + 1] stays in range.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                if (lines[i + 1].rfind("# markedContent", 0) == 0)
                    ends += lines[i] == "endPage" || lines[i].rfind("# exception", 0) == 0;
            }
            EXPECT_EQ(ends, doc.getNumPages());
            ++traced;
        } catch (const tk_exception&) {
            // damaged and encrypted fixtures fail to open with the engine's messages
        }
    }
    EXPECT_GT(traced, 10);
}

TEST_F(GfxDisplay, TraceToolWritesTheCallsOfAPage)
{
    // The tool is looked for under the build directory; the test is skipped when it is absent.
    const std::string tool = std::string(MW_BINARY_DIR) + "/PDFR/pdfr-trace";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "pdfr-trace not built";
    auto run = [&](const std::string& args, std::string* out) {
        FILE* p = popen((tool + " " + args + " 2>/dev/null").c_str(), "r");
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out->append(buf, n);
        const int status = pclose(p);
        // An exit by signal becomes -1, which fails the 0-or-1 check below, so a crash is
        // reported.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(run("'" + fixture("interp-annots.pdf") + "' 2 --no-links", &out), 0);
    // The exact output for page 2 without links: page start, default CTM, state updates, one dump,
    // endPage and the marked-content depth.
    EXPECT_EQ(out, "startPage 2 612x792\nsetDefaultCTM 1 0 0 -1 0 792\nupdateAll\n"
                   "updateLineWidth 1\ndump\nendPage\n# markedContent depth=0\n");
    std::string ignored;
    // Running without arguments exits with 1.
    EXPECT_EQ(run("", &ignored), 1);
    // Every fixture: a trace (0) or a document that does not open (1), never a crash.
    for (const auto& entry : std::filesystem::directory_iterator(MW_FIXTURE_DIR)) {
        if (entry.path().extension() != ".pdf")
            continue;
        ignored.clear();
        const int code = run("'" + entry.path().string() + "'", &ignored);
        EXPECT_TRUE(code == 0 || code == 1) << entry.path().filename() << " exit " << code;
    }
    // A missing file also exits with 1.
    EXPECT_EQ(run("'" + fixture("no-such-file.pdf") + "'", &ignored), 1);
}

//------------------------------------------------------------------------
// The operator table and the device defaults
//------------------------------------------------------------------------

TEST(GfxOperatorTable, SortedByByteValueAndFoundByBinarySearch)
{
    // The table has 73 entries sorted as strings. The quote operators come first because '"' and
    // '\'' sort below letters. Strict ordering rules out duplicates, and findOp returns the table
    // entry's own address. The unknown names include the empty name, a prefix of an operator,
    // operators with extra characters, and 0x7F.
    ASSERT_EQ(pdfr::Gfx::numOps, 73);
    EXPECT_STREQ(pdfr::Gfx::opTab[0].name, "\"");
    EXPECT_STREQ(pdfr::Gfx::opTab[1].name, "'");
    for (int i = 1; i < pdfr::Gfx::numOps; ++i)
        EXPECT_LT(std::string(pdfr::Gfx::opTab[i - 1].name), std::string(pdfr::Gfx::opTab[i].name));
    for (int i = 0; i < pdfr::Gfx::numOps; ++i)
        EXPECT_EQ(pdfr::Gfx::findOp(pdfr::Gfx::opTab[i].name), &pdfr::Gfx::opTab[i]);
    for (const char* unknown : {"", "A", "BD", "BDCX", "Tz*", "zz", "\x7f"})
        EXPECT_EQ(pdfr::Gfx::findOp(unknown), nullptr) << unknown;
}

// Records the base class's calls without overriding updateAll.
class BaseDev : public pdfr::OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    void updateLineDash(pdfr::GfxState*) override { calls += "dash "; }
    void updateFlatness(pdfr::GfxState*) override { calls += "flat "; }
    void updateLineJoin(pdfr::GfxState*) override { calls += "join "; }
    void updateLineCap(pdfr::GfxState*) override { calls += "cap "; }
    void updateMiterLimit(pdfr::GfxState*) override { calls += "miter "; }
    void updateLineWidth(pdfr::GfxState*) override { calls += "width "; }
    void updateFillColor(pdfr::GfxState*) override { calls += "fill "; }
    void updateStrokeColor(pdfr::GfxState*) override { calls += "stroke "; }
    void updateFillOpacity(pdfr::GfxState*) override { calls += "fillOpacity "; }
    void updateStrokeOpacity(pdfr::GfxState*) override { calls += "strokeOpacity "; }
    void updateFont(pdfr::GfxState*) override { calls += "font "; }
    // Collects the names in call order, each followed by a space.
    std::string calls;
};

// The base updateAll calls the state updates in the order shown and leaves out both opacity
// updates; needNonText defaults to true.
TEST(GfxOutputDev, BaseBehaviours)
{
    BaseDev dev;
    dev.updateAll(nullptr);
    EXPECT_EQ(dev.calls, "dash flat join cap miter width fill stroke font ");
    EXPECT_TRUE(dev.needNonText());

    // 100 dpi, page 612 x 792, upside down: x * 100/72, y flipped.
    const double ctm[6] = {100.0 / 72, 0, 0, -100.0 / 72, 0, 1100};
    dev.setDefaultCTM(ctm);
    int dx = 0, dy = 0;
    dev.cvtUserToDev(72, 72, &dx, &dy);
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(dy, 1000);
    dev.cvtUserToDev(0.5, 791.8, &dx, &dy); // 0.69 -> 1 (+0.5, truncated), 0.28 -> 0
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 0);
    double ux = 0, uy = 0;
    // The inverse conversion takes device (100, 1000) back to (72, 72) within rounding.
    dev.cvtDevToUser(100, 1000, &ux, &uy);
    EXPECT_NEAR(ux, 72, 1e-9);
    EXPECT_NEAR(uy, 72, 1e-9);
    // Values beyond the int range are clamped, not overflowed.
    const double huge[6] = {1e300, 0, 0, 1e300, 0, 0};
    dev.setDefaultCTM(huge);
    // 1 * 1e300 becomes INT32_MAX, and -1 * 1e300 becomes INT32_MIN.
    dev.cvtUserToDev(1, -1, &dx, &dy);
    EXPECT_EQ(dx, INT32_MAX);
    EXPECT_EQ(dy, INT32_MIN);
}

} // namespace
