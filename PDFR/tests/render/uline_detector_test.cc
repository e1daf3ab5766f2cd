// The underline detector on the real page bitmap: scenarios of text runs and flat paths, with the
// stored underlines, the pending record and the painted pixels checked after each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PDFR/CBmpProc.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"

namespace {

// Page background; every probe that expects no paint compares against it.
constexpr gdi::COLORREF kWhite = 0xFFFFFF;
// Colour of every record built here, so a probe that expects paint compares against it.
constexpr gdi::COLORREF kLine = gdi::rgb(0, 0, 255);

// One action on the detector; what a, b and c mean depends on the kind.
struct Step
{
    enum Kind {
        text,        // set_text_xy(a, b, c)
        stroke,      // a flat path from x 100 to 300, top a, bottom b; outlined
        fill,        // the same, filled with the winding rule
        drawing_off, // the same path with vector drawing off: no record
        flush,
    } kind;
    double a = 0, b = 0, c = 0;
};

// A point given to is_underline, with the expected answer.
struct Query
{
    double x, y;
    bool underline;
};

// A pixel of the page bitmap, expected to be kLine if painted and white otherwise.
struct Probe
{
    int x, y;
    bool painted;
};

// A sequence of steps, then what must hold before and after the flush.
struct Scenario
{
    const char* name;
    std::vector<Step> steps;
    std::size_t segments;       // stored underlines after the steps
    bool pending;               // a record waits after the steps
    std::vector<Query> queries; // asked after the steps
    std::vector<Probe> before;  // page pixels before the page's flush
    std::vector<Probe> after;   // and after it
};

// Googletest prints a parameter through PrintTo, so failures show the scenario's name instead of
// its bytes.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

// A record that paints the given points in kLine with the given fill mode; the record keeps its
// own copy of the points.
std::unique_ptr<uline_undo_info> record_for(const std::vector<gdi::Point>& pts, int fill_mode)
{
    return std::make_unique<uline_undo_info>(kLine, pts.data(), std::int32_t(pts.size()), fill_mode,
                                             1, 0);
}

// The three path kinds share one rectangle from x 100 to 300 between rows a and b. Text steps
// ignore it.
void run(pdf_uline_processor& d, const Step& s)
{
    const std::vector<gdi::Point> pts = {
        {100, int(s.a)}, {300, int(s.a)}, {300, int(s.b)}, {100, int(s.b)}};
    switch (s.kind) {
    case Step::text:
        d.set_text_xy(s.a, s.b, s.c);
        break;
    case Step::stroke:
    case Step::fill:
    case Step::drawing_off:
        // With a = 700 and b = 702 the path is 2 high, so it is flat. The assert returns from run
        // only, so the scenario's later checks still run.
        ASSERT_TRUE(d.set_points(int(pts.size()), pts.data())) << "the path is flat";
        // Graphics off hands the detector the path with no record, so there is nothing to paint
        // later, yet underlines are still found.
        d.process_line(s.kind == Step::drawing_off
                           ? nullptr
                           : record_for(pts, s.kind == Step::fill ? gdi::kWinding : 0));
        break;
    case Step::flush:
        d.flush();
        break;
    }
}

// Each scenario starts on a fresh 400 x 800 white 24-bit page bitmap. Create returns 1 on success.
class UnderlineScenario : public ::testing::TestWithParam<Scenario>
{
protected:
    void SetUp() override
    {
        g_page_bitmap.Clear();
        ASSERT_EQ(g_page_bitmap.Create(400, 800, 24), 1);
        g_page_bitmap.FillRect(kWhite);
    }
    void TearDown() override { g_page_bitmap.Clear(); }

    static void check(const std::vector<Probe>& probes, const char* when)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(g_page_bitmap.GetPixel(p.x, p.y), p.painted ? kLine : kWhite)
                << when << ": pixel " << p.x << "," << p.y;
    }
};

// Checks the state after the steps: stored segments, the pending record, query answers and pixels.
// Then it checks that the flush paints the pending record and leaves the detector empty.
TEST_P(UnderlineScenario, Holds)
{
    const Scenario& s = GetParam();
    auto detector = std::make_unique<pdf_uline_processor>();
    for (const Step& step : s.steps)
        run(*detector, step);
    EXPECT_EQ(detector->segments().size(), s.segments);
    EXPECT_EQ(detector->pending() != nullptr, s.pending);
    for (const Query& q : s.queries)
        EXPECT_EQ(detector->is_underline(q.x, q.y), q.underline) << q.x << "," << q.y;
    check(s.before, "before the flush");
    // The flush paints without a clip, whatever the renderer left installed.
    const gdi::Region nothing;
    // Pixels expected after the flush are painted even under this empty clip, so the flush must
    // ignore it.
    g_page_bitmap.m_hClipRgn = &nothing;
    detector->flush();
    // The flush must put back the clip it found.
    EXPECT_EQ(g_page_bitmap.m_hClipRgn, &nothing);
    // Cleared before nothing goes out of scope, so the page bitmap keeps no pointer to a dead
    // region.
    g_page_bitmap.m_hClipRgn = nullptr;
    EXPECT_TRUE(detector->segments().empty());
    EXPECT_EQ(detector->pending(), nullptr);
    check(s.after, "after the flush");
}

// Text run from x 100 to 300 on y 699.
const Step kText699{Step::text, 100, 300, 699};
const Step kStroke700{Step::stroke, 700, 702}; // line y 701
const Step kStroke701{Step::stroke, 701, 703}; // line y 702: 3 below the text

// The first scenario's queries bound the match: y 699.05 hits but 699.2 misses, and x may pass the
// run's ends by 0.005 but not by 0.02.
const Scenario kScenarios[] = {
    {"text then a flat path 2 below is an underline, never painted",
     {kText699, kStroke700},
     1,
     false,
     {{150, 699.05, true},
      {150, 699.2, false},
      {300.005, 699, true},
      {300.02, 699, false},
      {99.995, 699, true},
      {99.98, 699, false},
      {150, 701, false}},
     {{200, 700, false}},
     {{200, 700, false}, {200, 701, false}}},
    {"a path 3 units low stays pending and is painted at the flush",
     {kText699, kStroke701},
     0,
     true,
     {{150, 699, false}},
     {{200, 701, false}},
     {{200, 701, true}, {200, 703, true}}},
    {"a second identical path is a duplicate: dropped, no second segment",
     {kText699, kStroke700, kStroke700},
     1,
     false,
     {{150, 699, true}},
     {},
     {{200, 700, false}}},
    {"graphics off: the path is never painted, underline or not",
     {{Step::drawing_off, 700, 702}},
     0,
     false,
     {},
     {},
     {{200, 700, false}, {200, 702, false}}},
    {"graphics off still finds underlines",
     {kText699, {Step::drawing_off, 700, 702}},
     1,
     false,
     {{150, 699, true}},
     {},
     {{200, 700, false}}},
    {"a path before its text is painted as an ordinary line",
     {kStroke700, kText699},
     0,
     true,
     {{150, 699, false}},
     {{200, 700, false}},
     {{200, 700, true}}},
    {"the next flat path paints the pending one",
     {{Step::stroke, 400, 402}, {Step::stroke, 500, 502}},
     0,
     true,
     {},
     {{200, 400, true}, {200, 500, false}},
     {{200, 400, true}, {200, 500, true}}},
    // Outline: (100,500)-(300,500)-(300,502)-(100,502), no closing segment back to (100,500);
    // fill: rows 500 and 501 from x 100 to 299.
    {"a filled path is painted as its open outline, then filled",
     {{Step::fill, 500, 502}},
     0,
     true,
     {},
     {},
     {{200, 501, true}, {300, 501, true}, {101, 502, true}, {100, 502, false}, {99, 501, false}}},
    {"a character within 0.1 of the run's end extends the run and keeps its y",
     {kText699, {Step::text, 300.05, 320, 699.5}, kStroke700},
     1,
     false,
     {{150, 699, true}, {150, 699.5, false}},
     {},
     {}},
    {"a character 0.1 away starts a new run with its own y",
     {kText699, {Step::text, 300.1, 320, 699.5}, kStroke700},
     1,
     false,
     {{150, 699, false}, {150, 699.5, true}},
     {},
     {}},
    {"a page without text stores nothing and paints its last path at the flush",
     {{Step::stroke, 300, 302}},
     0,
     true,
     {},
     {{200, 300, false}},
     {{200, 300, true}}},
};

// Each scenario becomes its own test under the prefix Page.
INSTANTIATE_TEST_SUITE_P(Page, UnderlineScenario, ::testing::ValuesIn(kScenarios));

TEST(UnderlineDetector, FlatMeansLowerThanFour)
{
    auto detector = std::make_unique<pdf_uline_processor>();
    const gdi::Point flat[] = {{100, 700}, {300, 700}, {300, 702}, {100, 702}};
    const gdi::Point tall[] = {{100, 700}, {300, 700}, {300, 704}, {100, 704}};
    // Two points are enough. A height of 3 (700 to 703) is still flat, while 704 in tall gives 4
    // and is rejected.
    const gdi::Point almost[] = {{100, 700}, {300, 703}};
    EXPECT_TRUE(detector->set_points(4, flat));
    EXPECT_FALSE(detector->set_points(4, tall));
    EXPECT_TRUE(detector->set_points(2, almost));
    // No points measure as not flat.
    EXPECT_FALSE(detector->set_points(0, flat));
    // The box starts at top 10000 and bottom 0: a path above the page measures down to 0.
    const gdi::Point wide[] = {{-50000, 20}, {50000, 21}};
    // Width never matters, only height: 20 to 21 is 1 high.
    EXPECT_TRUE(detector->set_points(2, wide));
    const gdi::Point above[] = {{100, -20}, {300, -19}};
    // The top becomes -20 but the bottom stays at its start of 0, so the height is 20.
    EXPECT_FALSE(detector->set_points(2, above));
}

// Changing, clearing and freeing the source vector must leave the record's two points as they
// were.
TEST(UnderlineDetector, RecordOwnsACopyOfItsPoints)
{
    std::vector<gdi::Point> pts = {{1, 2}, {3, 4}};
    uline_undo_info r(kLine, pts.data(), 2, 0, 1, 0);
    pts[0].x = 99;
    pts.clear();
    pts.shrink_to_fit();
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].x, 1);
    // A null point array gives count 0, whatever count was passed.
    uline_undo_info none(kLine, nullptr, 5, 0, 1, 0);
    EXPECT_EQ(none.count, 0);
}

// Only one detector exists at a time. A second construction throws, instance() returns the live
// one, and destroying it leaves none.
TEST(UnderlineDetector, OneAtATime)
{
    auto first = std::make_unique<pdf_uline_processor>();
    EXPECT_THROW(pdf_uline_processor second, tk_mail_assertion);
    EXPECT_EQ(&pdf_uline_processor::instance(), first.get());
    first.reset();
    EXPECT_FALSE(pdf_uline_processor::exists());
}

} // namespace
