// The quarter turn a page is laid out in, and the device area of a link rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "PDFR/link_area.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"
#include "TK/tk_except.h"

namespace {

std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

TEST(TextDirections, MostCharactersDecideAndTiesKeepTheViewersOrientation)
{
    using D = pdfr::text_directions;
    const struct
    {
        const char* name;
        std::array<std::int64_t, 4> count; // right, down, left, up
        int turn;
    } cases[] = {
        {"no characters", {0, 0, 0, 0}, 0},
        {"upright", {10, 0, 0, 0}, 0},
        {"running down", {1, 9, 0, 0}, 270},
        {"upside down", {0, 2, 7, 1}, 180},
        {"running up", {3, 0, 0, 4}, 90},
        {"tie with upright text", {5, 5, 0, 5}, 0},
        {"tie between up and down", {0, 4, 0, 4}, 90},
    };
    for (const auto& c : cases) {
        D d;
        d.count = c.count;
        EXPECT_EQ(d.turn(), c.turn) << c.name;
    }
    D d;
    d.add(1, 0.9);  // nearer the horizontal
    d.add(1, -1);   // 45 degrees: horizontal
    d.add(-0.1, 2); // down
    d.add(0, -3);   // up
    d.add(-5, 1);   // left
    d.add(0, 0);    // no direction
    d.add(NAN, 1);  // no direction
    EXPECT_EQ(d.count, (std::array<std::int64_t, 4>{2, 1, 1, 1}));
}

class PageTurn : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }
    std::unique_ptr<pdfr::GlobalParams> params;
};

TEST_F(PageTurn, TurnMakesMostTextReadLeftToRight)
{
    const struct
    {
        const char* file;
        int turn;
    } cases[] = {
        {"turn-rotate90.pdf", 270},
        {"turn-rotate180.pdf", 180},
        {"turn-rotate270.pdf", 90},
        {"turn-drawn-turned.pdf", 0},
        {"turn-drawn-turned-norotate.pdf", 90},
        {"turn-no-text.pdf", 0},
        {"turn-upright-labels.pdf", 0},
        {"hello.pdf", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto doc = pdfr::open_document(fixture(c.file), "");
        const int turn = pdfr::page_quarter_turn(*doc, 1);
        EXPECT_EQ(turn, c.turn);
        // Displayed with the turn, the page's text reads left to right (the few turned labels
        // of the upright page aside).
        pdfr::quarter_turn_counter counter;
        doc->displayPage(&counter, 1, 72, turn, false);
        const auto& n = counter.directions.count;
        EXPECT_GE(n[pdfr::text_directions::right], n[1] + n[2] + n[3]);
        if (std::string(c.file) != "turn-no-text.pdf") {
            EXPECT_GT(n[pdfr::text_directions::right], 10);
        }
    }
}

// One page as a device saw it.
struct PageRun
{
    int turn = 0;        // the turn displayed in (unknown after a failure: -1)
    bool failed = false; // the display ended with a tk_exception
    std::string trace;   // every device call
    std::string marked;  // the marked-content stack after the page
};

std::string markedContent()
{
    std::string s;
    for (const pdfr::MarkedContentEntry& e : pdfr::markedContentStack.entries())
        s += e.tag + "/" + std::to_string(e.count) + (e.verticalPointText ? "v " : " ");
    return s;
}

// Every page of the document, in order, displayed by the given way; an empty list when the
// document does not open without a password.
template <class Display> std::vector<PageRun> runPages(const std::string& file, Display display)
{
    std::unique_ptr<pdfr::PDFDoc> doc;
    try {
        doc = pdfr::open_document(file, "");
    } catch (const tk_exception&) {
        return {};
    }
    std::vector<PageRun> runs;
    for (int p = 1; p <= doc->getNumPages(); ++p) {
        PageRun r;
        pdfr::TraceDev dev;
        try {
            r.turn = display(*doc, dev, p);
        } catch (const tk_exception&) {
            r.failed = true;
            r.turn = -1;
        }
        r.trace = dev.text();
        r.marked = markedContent();
        runs.push_back(r);
    }
    return runs;
}

// The interpreter counts the characters during the page's one display and displays it a second
// time only to turn it: what the device finally sees of each page of every fixture (calls,
// arguments, failures, marked content carried on) is what a count of its own followed by one
// display in the counted turn gives. Both resolutions the converters use.
TEST_F(PageTurn, CountDuringTheDisplayGivesWhatACountOfItsOwnGave)
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(MW_FIXTURE_DIR))
        if (e.path().extension() == ".pdf")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int turned = 0, failed = 0;
    for (const auto& file : files)
        for (double dpi : {72.0, 100.0}) {
            SCOPED_TRACE(file.filename().string() + " at " + std::to_string(dpi));
            const auto before = runPages(file, [&](pdfr::PDFDoc& doc, pdfr::OutputDev& dev, int p) {
                const int turn = pdfr::page_quarter_turn(doc, p);
                doc.displayPage(&dev, p, dpi, turn, true);
                return turn;
            });
            const auto now = runPages(file, [&](pdfr::PDFDoc& doc, pdfr::OutputDev& dev, int p) {
                return pdfr::display_page_upright(doc, dev, p, dpi, true);
            });
            ASSERT_EQ(before.size(), now.size());
            for (size_t i = 0; i < now.size(); ++i) {
                SCOPED_TRACE("page " + std::to_string(i + 1));
                const PageRun& b = before[i];
                PageRun n = now[i];
                // A failed page ends with the device told so; nothing else differs.
                const std::string kFailed = "pageFailed\n";
                if (b.failed) {
                    ASSERT_GE(n.trace.size(), kFailed.size());
                    EXPECT_EQ(n.trace.substr(n.trace.size() - kFailed.size()), kFailed);
                    n.trace.resize(n.trace.size() - kFailed.size());
                }
                EXPECT_EQ(n.trace.find(kFailed), std::string::npos);
                EXPECT_EQ(n.turn, b.turn);
                EXPECT_EQ(n.failed, b.failed);
                EXPECT_EQ(n.marked, b.marked);
                const std::string kAbandon = "abandonPage\n";
                const size_t cut = n.trace.rfind(kAbandon);
                if (cut == std::string::npos) {
                    EXPECT_EQ(n.trace, b.trace);
                    EXPECT_TRUE(b.failed || b.turn == 0) << "a turned page displayed once";
                    continue;
                }
                // Displayed twice: the first display ended without endPage.
                ++turned;
                failed += b.failed ? 1 : 0;
                EXPECT_TRUE(b.turn != 0 || b.failed);
                EXPECT_EQ(n.trace.find(kAbandon), cut) << "one abandoned display";
                EXPECT_EQ(n.trace.substr(0, cut).find("endPage\n"), std::string::npos);
                EXPECT_EQ(n.trace.substr(cut + kAbandon.size()), b.trace);
            }
        }
    // The fixtures hold turned pages, one of them failing partway.
    EXPECT_GT(turned, 0);
    EXPECT_GT(failed, 0);
}

// A page that fails partway has counted only the characters before the failure, as a count of
// its own stops there too: text drawn turned before a bad picture turns the page, though more
// upright text stands after it; the page then fails again in its turn. With upright text
// first, the page fails once, displayed as it stands. Either way the device hears of the
// failure last.
TEST_F(PageTurn, PageFailingPartwayTurnsByTheCharactersBeforeTheFailure)
{
    const auto doc = pdfr::open_document(fixture("turn-fails-partway.pdf"), "");
    const struct
    {
        int page;
        const char* starts; // the startPage lines the device sees
    } cases[] = {
        {1, "startPage 1 612x792|abandonPage|startPage 1 792x612|pageFailed|"},
        {2, "startPage 2 612x792|pageFailed|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(pdfr::page_quarter_turn(*doc, c.page), c.page == 1 ? 90 : 0);
        pdfr::TraceDev dev;
        EXPECT_THROW(pdfr::display_page_upright(*doc, dev, c.page, 72, false), tk_exception);
        std::string starts;
        for (const std::string& line : dev.lines())
            if (line.rfind("startPage", 0) == 0 || line == "abandonPage" || line == "endPage" ||
                line == "pageFailed")
                starts += line + "|";
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(LinkArea, RectangleThroughTheDefaultMatrixEdgesIncluded)
{
    // 72 dpi, upright: y flips about the page height 792.
    const std::array<double, 6> upright{1, 0, 0, -1, 0, 792};
    const pdfr::link_area a = pdfr::link_device_area(100, 700, 200, 720, upright);
    EXPECT_DOUBLE_EQ(a.xMin, 100);
    EXPECT_DOUBLE_EQ(a.xMax, 200);
    EXPECT_DOUBLE_EQ(a.yMin, 72);
    EXPECT_DOUBLE_EQ(a.yMax, 92);
    const struct
    {
        double x, y;
        bool in;
    } points[] = {{150, 80, true},   {100, 72, true},    {200, 92, true},
                  {99.9, 80, false}, {150, 92.1, false}, {150, 71.9, false}};
    for (const auto& p : points)
        EXPECT_EQ(a.contains(p.x, p.y), p.in) << p.x << "," << p.y;
    // Turned a quarter (the default matrix of /Rotate 90 at 72 dpi): x becomes y.
    const std::array<double, 6> turned{0, 1, 1, 0, 0, 0};
    const pdfr::link_area t = pdfr::link_device_area(200, 720, 100, 700, turned);
    EXPECT_DOUBLE_EQ(t.xMin, 700);
    EXPECT_DOUBLE_EQ(t.xMax, 720);
    EXPECT_DOUBLE_EQ(t.yMin, 100);
    EXPECT_DOUBLE_EQ(t.yMax, 200);
}

} // namespace
