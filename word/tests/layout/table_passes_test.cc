// The table passes one by one: column candidates, regions, table columns and tables built
// from hand-made words and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>

#include "word/ColumnList.h"
#include "word/ColumnSet.h"
#include "word/TableList.h"
#include "word/TablePasses.h"
#include "word/TableSet.h"
#include "word/tests/layout/table_support.h"

namespace word_layout {
namespace {

using namespace table_test;

// The candidates of a fixture's words after the given steps of the pre-pass.
struct Candidates
{
    TextPage page;
    ColumnSet set{1.0};
};

enum Steps { Built = 0, Singles = 1, Merged = 2, Pruned = 3 };

std::unique_ptr<Candidates> candidates(std::string_view fixture, Steps steps)
{
    auto c = std::make_unique<Candidates>();
    loadFixture(fixture, c->page);
    c->set = ColumnSet::build(c->page.words, 1.0);
    if (steps >= Singles)
        c->set.dropSingles();
    if (steps >= Merged)
        c->set.mergeAligned();
    if (steps >= Pruned)
        c->set.prune();
    return c;
}

TEST(ColumnCandidates, RightAlignedNumbersShareTheirRightEdge)
{
    auto c = candidates(R"(
grid x=72 y=100 lh=14
|   1
|  22
| 333
|4444
|  55
end
)",
                        Pruned);
    ASSERT_EQ(c->set.candidates.size(), 1u);
    const ColumnCandidate& k = c->set.candidates[0];
    EXPECT_EQ(k.words.size(), 5u);
    EXPECT_DOUBLE_EQ(k.rightX, 96);
    EXPECT_EQ(k.leftX, 0);
    EXPECT_EQ(k.minLen, 1);
    EXPECT_EQ(k.maxLen, 4);
    for (const TextWord* w = c->page.words; w; w = w->next)
        EXPECT_EQ(w->group, k.id);
}

// Pruning: what is not a column loses its candidates and its words' groups.
TEST(ColumnCandidates, Pruning)
{
    auto columnsOf = [](const char* word, int count, int pitch) {
        std::ostringstream o;
        o << "page 2000 800\ngrid x=0 y=100 lh=14\n";
        for (int row = 0; row < 4; ++row) {
            o << '|';
            for (int i = 0; i < count; ++i)
                o << word
                  << std::string(static_cast<size_t>(pitch) - std::string(word).size(), ' ');
            o << '\n';
        }
        o << "end\n";
        return o.str();
    };
    const struct
    {
        const char* name;
        std::string fixture;
        size_t kept;
    } cases[] = {
        {"three words are no column", "grid x=72 y=100\n|abc\n|abc\n|abc\nend\n", 0},
        {"four words are", "grid x=72 y=100\n|abc\n|abc\n|abc\n|abc\nend\n", 1},
        {"a column of hyphens", "grid x=72 y=100\n|-\n|-\n|-\n|-\n|-\nend\n", 0},
        {"a column of one-letter words", "grid x=72 y=100\n|a\n|a\n|a\n|a\n|a\nend\n", 1},
        {"51 columns of one character", columnsOf("a", 51, 3), 0},
        {"50 columns of one character", columnsOf("a", 50, 3), 50},
        {"51 columns of four characters", columnsOf("abcd", 51, 6), 51},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = candidates(k.fixture, Pruned);
        EXPECT_EQ(c->set.candidates.size(), k.kept);
        // Exactly the words of the kept candidates carry a group.
        size_t grouped = 0, held = 0;
        for (const TextWord* w = c->page.words; w; w = w->next)
            grouped += w->group != 0;
        for (const ColumnCandidate& k : c->set.candidates)
            held += k.words.size();
        EXPECT_EQ(grouped, held);
    }
}

// A column split in two by a shifted second half (0.05 points: not an exact edge, and too far
// below for a near one) merges back: the first part's words move to the second.
TEST(ColumnCandidates, SplitColumnMergesBack)
{
    const char* fixture = R"(
w 72 100 10 alpha
w 72 114 10 be
w 72 128 10 gamma
w 72 142 10 de
w 72 156 10 epsilonx
w 72.05 212 10 zeta
w 72.05 226 10 eta
w 72.05 240 10 theta
w 72.05 254 10 iota
)";
    auto split = candidates(fixture, Singles);
    ASSERT_EQ(split->set.candidates.size(), 2u);

    // The first part's words all move to the second part, which takes the first part's edge.
    auto merged = candidates(fixture, Merged);
    ASSERT_EQ(merged->set.candidates.size(), 2u);
    EXPECT_TRUE(merged->set.candidates[0].words.empty());
    const ColumnCandidate& q = merged->set.candidates[1];
    EXPECT_EQ(q.words.size(), 9u);
    EXPECT_DOUBLE_EQ(q.leftX, 72);
    for (const TextWord* w = merged->page.words; w; w = w->next)
        EXPECT_EQ(w->group, q.id) << utf8(w->str());

    auto pruned = candidates(fixture, Pruned);
    ASSERT_EQ(pruned->set.candidates.size(), 1u);
    EXPECT_EQ(pruned->set.candidates[0].words.size(), 9u);
}

// countWithin agrees with the plain test |v - ref| < tol, also at the window's ends.
TEST(ColumnCandidates, CountWithinMatchesThePlainTest)
{
    std::vector<double> v = {0, 0.1, 0.2, 0.30000000000000004, 0.3, 0.4, 1, 1, 1.02, 5};
    std::sort(v.begin(), v.end());
    for (double ref : {0.0, 0.1, 0.2, 1.0, 1.01, 4.98, -0.1})
        for (double tol : {0.0, 0.02, 0.1, 0.2, 0.198, 1.0, 10.0}) {
            int plain = 0;
            for (double x : v)
                plain += std::fabs(x - ref) < tol;
            EXPECT_EQ(countWithin(v, ref, tol), plain) << ref << ' ' << tol;
        }
}

// Hand-made candidates for the region search: each gets `words` words spread over its box.
struct Region
{
    std::deque<TextWord> words;
    ColumnSet set{1.0};
    void add(double x0, double y0, double x1, double y1, int n, double leftX = 0)
    {
        ColumnCandidate c;
        c.xMin = x0, c.xMax = x1, c.yMin = y0, c.yMax = y1;
        c.minRight = x1, c.leftX = leftX;
        c.id = static_cast<int>(set.candidates.size()) + 1;
        c.minLen = c.maxLen = 3;
        for (int i = 0; i < n; ++i) {
            double top = n > 1 ? y0 + (y1 - y0 - 10) * i / (n - 1) : y0;
            TextWord& w = words.emplace_back(x0, top + 8, top + 8, 0, nullptr, 10);
            w.xMin = x0, w.xMax = x1, w.yMin = top, w.yMax = std::min(y1, top + 10);
            w.len = 3;
            w.text = {u'a', u'b', u'c'};
            w.group = c.id;
            c.words.push_back(&w);
        }
        set.candidates.push_back(c);
        set.textXMin = std::min(set.textXMin, x0);
        set.textXMax = std::max(set.textXMax, x1);
    }
};

// The seed search ends with every candidate in a table, whatever the bands: zero-height
// candidates, a band at y = 0 and margin-bound seeds that no gathering test admits.
TEST(TableRegions, SeedSearchEndsWithEveryCandidateInATable)
{
    Region r;
    r.add(0, 0, 10, 0, 4, 0.05); // zero height at y = 0, margin-bound
    r.add(20, 0, 30, 0, 4);      // zero height at y = 0
    r.add(40, 50, 50, 50, 4);    // zero height elsewhere
    r.add(60, 0, 70, 100, 4);    // a band from y = 0
    r.add(80, 0, 90, 100, 4);
    r.add(100, 0, 110, 100, 4, 100); // margin-bound
    TableSet t = TableSet::build(r.set);
    for (const ColumnCandidate& c : r.set.candidates)
        EXPECT_NE(c.tableId, 0) << c.id;
    EXPECT_GE(t.tableCount, 1);
    // The three candidates of the band 0..100 form one table.
    EXPECT_EQ(r.set.candidates[3].tableId, r.set.candidates[4].tableId);
    EXPECT_EQ(r.set.candidates[3].tableId, r.set.candidates[5].tableId);
}

// A one-column region that stands across the band of a three-column region gives that region
// the words of its column inside the band, as a split candidate numbered from 300.
TEST(TableRegions, OneColumnRegionSplitsAlongABand)
{
    Region r;
    r.add(0, 0, 30, 500, 11);   // one tall column
    r.add(40, 100, 70, 200, 5); // three columns over 100..200
    r.add(80, 100, 110, 200, 5);
    r.add(120, 100, 150, 200, 5);
    TableSet t = TableSet::build(r.set);
    ASSERT_EQ(r.set.candidates.size(), 5u);
    const ColumnCandidate& n = r.set.candidates[4];
    EXPECT_EQ(n.id, 304);
    EXPECT_EQ(n.tableId, r.set.candidates[1].tableId);
    ASSERT_FALSE(n.words.empty());
    for (const TextWord* w : n.words) {
        EXPECT_EQ(w->group, 304);
        EXPECT_GE(w->yMin, 100);
        EXPECT_LE(w->yMax, 200);
    }
    EXPECT_EQ(r.set.candidates[0].words.size() + n.words.size(), 11u);
    const TableRegion* band = nullptr;
    for (const TableRegion& g : t.regions)
        if (g.id == n.tableId)
            band = &g;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->columnCount, 4);

    // Cleaning keeps the band's table and drops the one-column region with its words' groups.
    t.clean();
    ASSERT_EQ(t.regions.size(), 1u);
    EXPECT_EQ(t.regions[0].id, n.tableId);
    for (const TextWord& w : r.words) {
        if (w.xMin == 0 && (w.yMin < 100 || w.yMax > 200)) {
            EXPECT_EQ(w.group, 0);
        }
    }
}

// A table of 1001 columns: column numbers stop at 999 on a page, and the words of the
// columns past that number get no group.
TEST(TableRegions, ColumnNumbersStopAt999)
{
    std::ostringstream f;
    f << "page 30000 800\ngrid x=0 y=100 lh=14 cw=6\n";
    for (int row = 0; row < 4; ++row) {
        f << '|';
        for (int c = 0; c < 1001; ++c)
            f << "abc ";
        f << '\n';
    }
    f << "end\n";
    TextPage page;
    loadFixture(f.str(), page);
    tablePrePass(page, page.words);
    for (const TextWord* w = page.words; w; w = w->next) {
        int col = static_cast<int>(w->xMin / 24) + 1;
        EXPECT_EQ(w->group, col <= 999 ? 1000 + col : 0) << col;
    }
}

// Lines for the column passes: one block per column, lines as given.
struct Lines
{
    TextPage page;
    TextBlock* blocks = nullptr;
    TextBlock* last = nullptr;
    TextLine* line(TextBlock* b, double x0, double y0, double x1, double y1, int group, int len)
    {
        TextLine* l = page.newLine();
        l->xMin = x0, l->xMax = x1, l->yMin = y0, l->yMax = y1;
        l->y_base = y1 - 3;
        l->fontSize = 10;
        l->group = group;
        l->len = len;
        TextLine** at = &b->lines;
        while (*at)
            at = &(*at)->next;
        *at = l;
        return l;
    }
    TextBlock* block()
    {
        TextBlock* b = page.newBlock();
        (last ? last->next : blocks) = b;
        last = b;
        return b;
    }
};

TEST(TableColumns, SecondPieceOnTheSameBottomIsNotListed)
{
    Lines s;
    TextBlock* b = s.block();
    TextLine* a = s.line(b, 0, 0, 20, 10, 1001, 3);
    TextLine* piece = s.line(b, 30, 2, 50, 10, 1001, 3);
    TextLine* c = s.line(b, 0, 20, 20, 30, 1001, 3);
    ColumnList list = ColumnList::build(s.blocks, 1.0);
    ASSERT_EQ(list.columns.size(), 1u);
    EXPECT_EQ(list.columns[0].lines, (std::vector<TextLine*>{a, c}));
    // Its extent still counts for the column's box.
    EXPECT_DOUBLE_EQ(list.columns[0].xMax, 50);
    (void)piece;
}

TEST(TableColumns, Alignment)
{
    struct L
    {
        double x0, x1;
        int len;
    };
    const struct
    {
        const char* name;
        std::vector<L> lines;
        bool left, right;
    } cases[] = {
        {"numbers right-aligned", {{10, 30, 3}, {20, 30, 1}, {15, 30, 2}, {5, 30, 4}}, false, true},
        {"short labels on both edges",
         {{10, 30, 4}, {10, 30, 4}, {10, 30, 4}, {10, 30, 4}},
         false,
         true},
        {"long labels on both edges",
         {{10, 130, 20}, {10, 130, 20}, {10, 130, 20}, {10, 130, 20}},
         true,
         false},
        {"left-aligned text", {{10, 30, 3}, {10, 60, 8}, {10, 40, 5}, {10, 35, 4}}, true, false},
        {"ragged long text",
         {{10, 130, 20}, {14, 90, 16}, {12, 140, 22}, {18, 100, 17}},
         true,
         false},
        {"ragged short text", {{10, 30, 3}, {14, 60, 8}, {12, 40, 5}, {18, 35, 4}}, false, false},
        // With five lines the first is a header and does not count.
        {"header above numbers",
         {{0, 60, 10}, {20, 30, 1}, {15, 30, 2}, {5, 30, 4}, {10, 30, 3}},
         false,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Lines s;
        TextBlock* b = s.block();
        double y = 0;
        for (const L& l : k.lines) {
            s.line(b, l.x0, y, l.x1, y + 10, 1001, l.len);
            y += 14;
        }
        ColumnList list = ColumnList::build(s.blocks, 1.0);
        list.findAlignment();
        ASSERT_EQ(list.columns.size(), 1u);
        const TableColumn& c = list.columns[0];
        EXPECT_EQ(c.alignLeft, k.left);
        EXPECT_EQ(c.alignRight, k.right);
        for (const TextLine* l : c.lines) {
            EXPECT_EQ(l->cellXMin, c.xMin);
            EXPECT_EQ(l->cellXMax, c.xMax);
        }
        list.discard();
        for (const TextLine* l = b->lines; l; l = l->next)
            EXPECT_EQ(l->group, k.left ? -1001 : 1001);
    }
}

// A column split in two by the pre-pass merges back when both parts have ordinary first and
// last rows; the right part's lines join in yMax order and take the column's group.
TEST(TableColumns, SplitColumnsMerge)
{
    for (bool longTop : {false, true}) {
        SCOPED_TRACE(longTop ? "a long first row keeps the parts apart" : "parts merge");
        Lines s;
        TextBlock* b1 = s.block();
        TextBlock* b2 = s.block();
        std::vector<TextLine*> left, right;
        for (int i = 0; i < 4; ++i) {
            left.push_back(s.line(b1, 0, i * 28, 40, i * 28 + 10, 1001, 4));
            right.push_back(
                s.line(b2, 5, i * 28 + 14, 42, i * 28 + 24, 1002, longTop && i == 0 ? 40 : 4));
        }
        ColumnList list = ColumnList::build(s.blocks, 1.0);
        list.mergeSplitColumns();
        if (longTop) {
            EXPECT_EQ(list.columns.size(), 2u);
            continue;
        }
        ASSERT_EQ(list.columns.size(), 1u);
        const TableColumn& c = list.columns[0];
        ASSERT_EQ(c.lines.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(c.lines[i], i % 2 ? right[i / 2] : left[i / 2]) << i;
            EXPECT_EQ(c.lines[i]->group, 1001);
        }
        EXPECT_DOUBLE_EQ(c.xMax, 42);
    }
}

// Tables from columns: a column far to the right starts another table of the same number;
// two columns never make a table.
TEST(Tables, AssemblyAndSparseTables)
{
    auto column = [](Lines& s, TextBlock* b, double x0, double x1, int group, int rows) {
        TableColumn c;
        c.group = group;
        c.xMin = x0, c.xMax = x1, c.yMin = 0, c.yMax = (rows - 1) * 14 + 10;
        for (int i = 0; i < rows; ++i)
            c.lines.push_back(s.line(b, x0, i * 14, x1, i * 14 + 10, group, 3));
        return c;
    };
    {
        Lines s;
        TextBlock* b = s.block();
        std::vector<TableColumn> cols = {column(s, b, 0, 20, 1001, 4),
                                         column(s, b, 30, 50, 1002, 4)};
        EXPECT_TRUE(TableList::build(cols, 600, 1.0).tables.empty());
    }
    {
        Lines s;
        TextBlock* b = s.block();
        std::vector<TableColumn> cols = {
            column(s, b, 0, 20, 1001, 4), column(s, b, 30, 50, 1002, 4),
            column(s, b, 60, 80, 1003, 4),
            column(s, b, 300, 320, 1004, 4), // beyond 80 + 0.33 × 600
        };
        TableList t = TableList::build(cols, 600, 1.0);
        ASSERT_EQ(t.tables.size(), 2u);
        EXPECT_EQ(t.tables[0].id, 1);
        EXPECT_EQ(t.tables[1].id, 1);
        EXPECT_EQ(t.tables[0].rows.size(), 4u);
        EXPECT_EQ(t.tables[0].rows[0].cells.size(), 3u);
        EXPECT_EQ(t.tables[1].rows[0].cells.size(), 1u);
        t.dropSparse(); // the one-column table goes
        ASSERT_EQ(t.tables.size(), 1u);
        EXPECT_EQ(t.tables[0].rows[3].cells[2]->rowId, 400);
    }
}

} // namespace
} // namespace word_layout
