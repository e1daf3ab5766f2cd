// Table recognition on grid sketches: column groups of the words, table blocks with rows and
// cells, cell edges and alignment signs, and the variants that must not become tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "word/tests/layout/table_support.h"

namespace word_layout {
namespace {

using namespace table_test;

// Header plus four rows; Item is left-aligned, Qty and Price are right-aligned.
constexpr const char* kPrices = R"(
grid x=72 y=100 lh=14
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
|Cherry     100      0.75
|Date         7    120.00
end
)";

TEST(TableRecognition, ThreeColumnTableBecomesOneTableBlock)
{
    Analysis a = analyse(kPrices);
    const TextPage& page = *a.page;
    SCOPED_TRACE(dumpPage(page));
    EXPECT_TRUE(checkInvariants(page, a.wordCount).empty());

    // Groups of the words: table 1, columns 1 to 3.
    const struct
    {
        const char* word;
        int group;
    } groups[] = {{"Item", 1001}, {"Date", 1001},  {"Qty", 1002},
                  {"100", 1002},  {"Price", 1003}, {"120.00", 1003}};
    for (const auto& g : groups)
        EXPECT_EQ(wordGroup(page, g.word), g.group) << g.word;

    auto tables = tableBlocks(page);
    ASSERT_EQ(tables.size(), 1u);
    const TextBlock* t = tables.front();
    EXPECT_EQ(t->tableTag, 1003);
    auto cells = linesOf(t);
    ASSERT_EQ(cells.size(), 15u);

    const char* texts[] = {"Item",  "Qty",    "Price", "Apple", "3",    "1.50", "Banana", "12",
                           "10.25", "Cherry", "100",   "0.75",  "Date", "7",    "120.00"};
    // Column boxes: Item 72..108 (Banana, Cherry), Qty 138..156, Price 180..216.
    const double edges[3][2] = {{72, 108}, {138, 156}, {180, 216}};
    for (size_t i = 0; i < cells.size(); ++i) {
        const TextLine* c = cells[i];
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(utf8(c->str()), texts[i]);
        EXPECT_EQ(c->rowId, static_cast<int>(i / 3 + 1) * 100);
        EXPECT_DOUBLE_EQ(c->cellXMin, edges[i % 3][0]);
        EXPECT_DOUBLE_EQ(c->cellXMax, edges[i % 3][1]);
        // The left-aligned column carries its group negated; right-aligned ones stay positive.
        EXPECT_EQ(c->group, i % 3 == 0 ? -1001 : 1002 + static_cast<int>(i % 3) - 1);
    }
    // Nothing but the table is left on the page.
    EXPECT_EQ(allBlocks(page).size(), 1u);
}

// Variants that must not give a table: every word keeps group 0 and no block is a table.
TEST(TableRecognition, VariantsWithoutTable)
{
    const struct
    {
        const char* name;
        const char* fixture;
        bool tables;
        size_t blocks; // ordinary blocks expected
    } cases[] = {
        {"tables off gives three column blocks", kPrices, false, 3},
        {"a page without words", "", true, 0},
        {"two columns are no table", R"(
grid x=72 y=100 lh=14
|Item       Qty
|Apple        3
|Banana      12
|Cherry     100
|Date         7
end
)",
         true, 2},
        {"three rows are too few for a column", R"(
grid x=72 y=100 lh=14
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
end
)",
         true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Analysis a = analyse(c.fixture, c.tables);
        SCOPED_TRACE(dumpPage(*a.page));
        EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
        EXPECT_TRUE(tableBlocks(*a.page).empty());
        EXPECT_EQ(allBlocks(*a.page).size(), c.blocks);
        for (const TextLine* l : allLines(*a.page)) {
            EXPECT_EQ(l->group, 0) << utf8(l->str());
            EXPECT_EQ(l->rowId, 0) << utf8(l->str());
            for (const TextWord* w = l->words; w; w = w->next)
                EXPECT_EQ(w->group, 0) << utf8(w->str());
        }
    }
}

// Three columns over one band whose cells stand in different rows: one full header row and
// twelve rows of one cell give 15 cells of 13 × 3, below 45 %.
TEST(TableRecognition, SparseTableIsDropped)
{
    Analysis a = analyse(R"(
grid x=72 y=100 lh=14
|Name      Size      Cost
|abcd
|          ab12
|                    cc01
|efgh
|          cd34
|                    cc02
|ijkl
|          ef56
|                    cc03
|mnop
|          gh78
|                    cc04
end
)");
    SCOPED_TRACE(dumpPage(*a.page));
    EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
    EXPECT_TRUE(tableBlocks(*a.page).empty());
    // The words still carry their column groups: the pre-pass found the table.
    EXPECT_EQ(wordGroup(*a.page, "abcd"), 1001);
    EXPECT_EQ(wordGroup(*a.page, "cc04"), 1003);
}

} // namespace
} // namespace word_layout

namespace word_layout {
namespace {

using namespace table_test;

// Two tables on one page: column numbers run over the whole page in the order the columns
// were found (left to right: the lower table's Pop column starts further left than Qty), and
// table numbers come from the seed search (on equal counts the band reaching lower wins).
TEST(TableRecognition, ColumnNumbersRunOverThePage)
{
    std::string f = kPrices;
    f += R"(
grid x=72 y=400 lh=14
|Town       Pop      Area
|Alton       51     12.50
|Bexley     112    110.25
|Cray      1300      0.75
|Dent         7     20.00
end
)";
    Analysis a = analyse(f);
    SCOPED_TRACE(dumpPage(*a.page));
    EXPECT_TRUE(checkInvariants(*a.page, a.wordCount).empty());
    const struct
    {
        const char* word;
        int group;
    } groups[] = {{"Apple", 2001}, {"Alton", 1002},  {"Pop", 1003},
                  {"100", 2004},   {"120.00", 2005}, {"20.00", 1006}};
    for (const auto& g : groups)
        EXPECT_EQ(wordGroup(*a.page, g.word), g.group) << g.word;
    auto tables = tableBlocks(*a.page);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->tableTag, 2003);
    EXPECT_EQ(tables[1]->tableTag, 1003);
}

} // namespace
} // namespace word_layout
