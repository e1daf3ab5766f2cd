// Focused table cases: heading trim, loose words, bullets, pieces of one cell, rows inserted
// between rows, and blocks split at large jumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "word/tests/layout/table_support.h"

namespace word_layout {
namespace {

using namespace table_test;

std::string fourRowBody(double y)
{
    std::ostringstream o;
    o << "grid x=72 y=" << y << " lh=14\n"
      << gridRow({{0, "Apple"}, {14, "Home"}, {28, "Alpha"}})
      << gridRow({{0, "Banana"}, {14, "Away"}, {28, "Beta"}})
      << gridRow({{0, "Cherry"}, {14, "Home"}, {28, "Gamma"}})
      << gridRow({{0, "Date"}, {14, "Field"}, {28, "Delta"}}) << "end\n";
    return o.str();
}

// A heading row on the table's top edge: in a larger size, off its columns' edges, it leaves
// the table; in the body's size, on the edges, it stays the table's first row.
TEST(TableCases, HeadingRowTrim)
{
    const struct
    {
        const char* name;
        int size;
        int headingGroup; // group of the heading word "Stock"
        size_t cells;
    } cases[] = {
        {"larger heading leaves the columns", 14, 0, 12},
        {"heading of body size stays a row", 10, 1002, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream f;
        f << "w 72 100 " << c.size << " Fruit\n"
          << "w 156 100 " << c.size << " Stock\n"
          << "w 240 100 " << c.size << " Place\n"
          << fourRowBody(118);
        Analysis a = analyse(f.str());
        SCOPED_TRACE(dumpPage(*a.page));
        EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
        EXPECT_EQ(wordGroup(*a.page, "Stock"), c.headingGroup);
        EXPECT_EQ(std::abs(wordGroup(*a.page, "Fruit")), c.headingGroup ? 1001 : 0);
        EXPECT_EQ(wordGroup(*a.page, "Apple"), 1001);
        auto tables = tableBlocks(*a.page);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0]->tableTag, 1003);
        EXPECT_EQ(linesOf(tables[0]).size(), c.cells);
    }
}

// A word inside the table that broke its column's alignment joins the column under it.
TEST(TableCases, LooseWordJoinsTheColumnUnderIt)
{
    Analysis a = analyse(R"(
grid x=72 y=100 lh=14
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
| Fig         5      2.00
|Cherry     100      0.75
|Date         7    120.00
end
)");
    SCOPED_TRACE(dumpPage(*a.page));
    EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
    auto tables = tableBlocks(*a.page);
    ASSERT_EQ(tables.size(), 1u);
    auto cells = linesOf(tables[0]);
    ASSERT_EQ(cells.size(), 18u);
    // Row 4 is Fig's: Fig, 5, 2.00 with one row number.
    EXPECT_EQ(utf8(cells[9]->str()), "Fig");
    EXPECT_EQ(std::abs(cells[9]->group), 1001);
    EXPECT_EQ(cells[9]->rowId, 400);
    EXPECT_EQ(cells[10]->rowId, 400);
    EXPECT_EQ(cells[11]->rowId, 400);
}

// A column of bullets is a column of the table whose words carry no group: each bullet joins
// the line of the cell beside it, and the table counts three column groups.
TEST(TableCases, BulletColumn)
{
    std::ostringstream f;
    f << "grid x=72 y=100 lh=14\n" << gridRow({{2, "Fruit"}, {14, "Where"}, {28, "Name"}});
    const char* rows[][3] = {{"Apple", "Home", "Alpha"},
                             {"Banana", "Away", "Beta"},
                             {"Cherry", "Home", "Gamma"},
                             {"Date", "Field", "Delta"}};
    for (auto& r : rows)
        f << gridRow({{0, "\u2022"}, {2, r[0]}, {14, r[1]}, {28, r[2]}});
    f << "end\n";
    Analysis a = analyse(f.str());
    SCOPED_TRACE(dumpPage(*a.page));
    EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
    EXPECT_EQ(wordGroup(*a.page, "\u2022"), 0);
    EXPECT_EQ(wordGroup(*a.page, "Apple"), 1002); // the bullets took column number 1
    EXPECT_EQ(wordGroup(*a.page, "Alpha"), 1004);
    auto tables = tableBlocks(*a.page);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->tableTag, 1003);
    auto cells = linesOf(tables[0]);
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(utf8(cells[3]->str()), "\u2022 Apple");
    EXPECT_EQ(utf8(cells[12]->str()), "\u2022 Date");
}

// Three pieces of one cell on slightly different base lines stay three lines; the row takes
// them as one cell, and the emptied lines leave their blocks (no text is lost, no wordless
// line stays behind to end the writer's walk).
TEST(TableCases, ThreePiecesOfOneCellInOneRow)
{
    std::ostringstream f;
    f << "grid x=72 y=100 lh=14\n"
      << gridRow({{0, "Name"}, {14, "Description"}, {34, "Code"}})
      << gridRow({{0, "Apple"}, {14, "longdescriptio"}, {34, "C1"}})
      << gridRow({{0, "Banana"}, {34, "C2"}})
      << gridRow({{0, "Cherry"}, {14, "longdescriptio"}, {34, "C3"}})
      << gridRow({{0, "Date"}, {14, "longdescriptio"}, {34, "C4"}}) << "end\n"
      << "word big 156 118.5 174 131.5 base=128 size=10\n"
      << "word red 180 120.5 198 133.5 base=130 size=10\n"
      << "word apple 204 122.5 234 135.5 base=132 size=10\n";
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact" : "flowing");
        Analysis a = analyse(f.str(), modes(true, exact));
        SCOPED_TRACE(dumpPage(*a.page));
        EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
        auto tables = tableBlocks(*a.page);
        ASSERT_EQ(tables.size(), 1u);
        auto cells = linesOf(tables[0]);
        ASSERT_EQ(cells.size(), 15u);
        EXPECT_EQ(utf8(cells[6]->str()), "Banana");
        EXPECT_EQ(utf8(cells[7]->str()), "big red apple");
        EXPECT_EQ(utf8(cells[8]->str()), "C2");
        for (int i = 6; i < 9; ++i)
            EXPECT_EQ(cells[i]->rowId, 300);
    }
}

// Twenty lines of one column between two rows of the other columns each get a row of their
// own; the numbers between rows 100 and 200 run out and the rows are numbered afresh, so that
// no two rows share a number.
TEST(TableCases, TwentyLineCellBesideOneLineCells)
{
    std::ostringstream f;
    const int bases[] = {100, 330, 380, 430, 480};
    const char* left[] = {"A1", "B1", "C1", "D1", "E1"};
    const char* right[] = {"F1", "G1", "H1", "I1", "J1"};
    for (int i = 0; i < 5; ++i)
        f << "w 72 " << bases[i] << " 40 " << left[i] << "\nw 400 " << bases[i] << " 40 "
          << right[i] << '\n';
    f << "w 200 100 10 Text\n";
    for (int i = 1; i <= 20; ++i)
        f << "w 200 " << 110 + 10 * i << " 10 line" << (i < 10 ? "0" : "") << i << '\n';
    for (int i = 1; i <= 4; ++i)
        f << "w 200 " << bases[i] << " 10 tail" << i << '\n';
    Analysis a = analyse(f.str());
    SCOPED_TRACE(dumpPage(*a.page));
    EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
    auto tables = tableBlocks(*a.page);
    ASSERT_EQ(tables.size(), 1u);
    auto cells = linesOf(tables[0]);
    // Cells in row order: row numbers never decrease, and the lines of the long cell, each in a
    // row of its own, have distinct numbers that differ from the rows of A1 and B1.
    for (size_t i = 1; i < cells.size(); ++i)
        EXPECT_LE(cells[i - 1]->rowId, cells[i]->rowId) << i;
    int a1 = lineWithText(*a.page, "A1")->rowId, b1 = lineWithText(*a.page, "B1")->rowId;
    int prev = a1;
    for (int i = 1; i <= 19; ++i) {
        std::string t = std::string("line") + (i < 10 ? "0" : "") + std::to_string(i);
        const TextLine* l = lineWithText(*a.page, t);
        ASSERT_NE(l, nullptr) << t;
        EXPECT_GT(l->rowId, prev) << t;
        EXPECT_LT(l->rowId, b1) << t;
        prev = l->rowId;
    }
}

// Consecutive lines of one block far apart sideways are split into two blocks when the table
// pass runs, found table or not.
TEST(TableCases, BlockSplitAtJump)
{
    const char* fixture = R"(
grid x=72 y=100 lh=14
|This is a long first line of the paragraph that spans the width of the page here
|short
|                                                                    tail end
end
)";
    const struct
    {
        bool tables;
        std::vector<std::string> blocks;
    } cases[] = {
        {false,
         {"This is a long first line of the paragraph that spans the width of the page here / "
          "short / tail end"}},
        {true,
         {"This is a long first line of the paragraph that spans the width of the page here / "
          "short",
          "tail end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables ? "tables on" : "tables off");
        Analysis a = analyse(fixture, c.tables);
        SCOPED_TRACE(dumpPage(*a.page));
        EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
        std::vector<std::string> blocks;
        for (const TextBlock* b : allBlocks(*a.page)) {
            std::string t;
            for (const TextLine* l : linesOf(b))
                t += (t.empty() ? "" : " / ") + utf8(l->str());
            blocks.push_back(t);
        }
        EXPECT_EQ(blocks, c.blocks);
    }
}

} // namespace
} // namespace word_layout
