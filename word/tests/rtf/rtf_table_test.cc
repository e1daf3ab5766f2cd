// The table writer on hand-built table blocks: column boundaries and padding, skipped and
// missing columns, new rows, and tables without columns.
#include <gtest/gtest.h>

#include "word/TableWriter.h"
#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

struct Cell
{
    double xMin, xMax, base;
    int column; // index into kColumns
    int rowId;
};

// Item 72..108, Qty 138..156, Price 180..216.
const double kColumns[3][2] = {{72, 108}, {138, 156}, {180, 216}};

struct TableCase
{
    TextPage page;
    TextBlock* block = nullptr;
    std::vector<TextLine*> lines;

    TableCase(const std::vector<Cell>& cells, int tableTag)
    {
        block = page.newBlock();
        block->tableTag = tableTag;
        TextLine* prev = nullptr;
        for (const Cell& c : cells) {
            TextLine* l = page.newLine();
            l->xMin = c.xMin;
            l->xMax = c.xMax;
            l->yMin = c.base - 9.5;
            l->yMax = c.base + 3.5;
            l->y_base = c.base;
            l->fontSize = 10;
            l->rowId = c.rowId;
            l->cellXMin = kColumns[c.column][0];
            l->cellXMax = kColumns[c.column][1];
            l->group = c.column == 0 ? -1001 : 1002;
            (prev ? prev->next : block->lines) = l;
            prev = l;
            lines.push_back(l);
        }
        block->updateBox();
    }

    // Writes every cell as the page writer does (cell start, a marker for the text, "\cell").
    std::string write(double* scaleAfter = nullptr)
    {
        MemStream m;
        RtfOut out;
        out.file = m.file();
        out.writeFn = output_to_file;
        out.fontScale = 0.95;
        TableWriter t(block, out);
        for (size_t i = 0; i < lines.size(); ++i) {
            t.writeCell(out, lines[i]);
            out.format("T%zu\\cell\n", i);
        }
        t.finishRow(out);
        if (scaleAfter)
            *scaleAfter = out.fontScale;
        return m.str();
    }
};

TEST(RtfTableWriter, FullRowsWithPaddingAndBoundaries)
{
    TableCase t({{72, 96, 110, 0, 100}, {144, 156, 110, 1, 100}, {186, 216, 110, 2, 100}}, 1003);
    double scale = 0;
    EXPECT_EQ(
        t.write(&scale),
        "{\\pard\\plain\\fs2\\sl-2\\par}\n" // the anchor paragraph before the first row
        "\\trowd\\trqr\\trgaph0\\trrh-494\\trleft0\n"
        "\\clpadr600\\clpadfr3\\cellx1272 \\pard\\intbl \\li0 \\sb49 \\ql"
        "\\phpg\\posx1440\\pvpg\\posy2010 T0\\cell\n"
        "\\clpadr240\\clpadfr3\\cellx2112 \\pard\\intbl \\li0 \\sb49 \\qr"
        "\\phpg\\posx1440\\pvpg\\posy2010 T1\\cell\n"
        "\\cellx2928 \\pard\\intbl \\li0 \\sb49 \\qr\\phpg\\posx1440\\pvpg\\posy2010 T2\\cell\n"
        "\\pard\\intbl\\row\n");
    EXPECT_DOUBLE_EQ(scale, 0.95 * 0.9);
}

// The columns come from every row; the second row has no Qty.
const std::vector<Cell> kFullFirstRow = {
    {72, 96, 110, 0, 100}, {144, 156, 110, 1, 100}, {186, 216, 110, 2, 100}};

TEST(RtfTableWriter, SkippedMiddleColumnGetsAnEmptyCell)
{
    std::vector<Cell> cells = kFullFirstRow;
    cells.push_back({72, 96, 124, 0, 200});
    cells.push_back({186, 216, 124, 2, 200});
    TableCase t(cells, 1003);
    const std::string rtf = t.write();
    EXPECT_NE(rtf.find("T3\\cell\n\\clpadr240\\clpadfr3\\cellx2112 \\pard\\intbl"
                       "\\phpg\\posx1440\\pvpg\\posy2010 \\cell\n\\cellx2928 \\pard\\intbl \\li0 "),
              std::string::npos)
        << rtf;
    EXPECT_EQ(countOf(rtf, "\\cellx"), 6) << rtf;
}

TEST(RtfTableWriter, MissingLastColumnsAreFilledAtTheRowEnd)
{
    std::vector<Cell> cells = kFullFirstRow;
    cells.push_back({72, 96, 124, 0, 200});
    TableCase t(cells, 1003);
    const std::string rtf = t.write();
    // The second row: its cell, then the boundaries of Qty and Price as empty cells.
    EXPECT_NE(rtf.find("T3\\cell\n\\clpadr240\\clpadfr3\\cellx2112 \\pard\\intbl"
                       "\\phpg\\posx1440\\pvpg\\posy2010 \\cell\n\\cellx2928 \\pard\\intbl"
                       "\\phpg\\posx1440\\pvpg\\posy2010 \\cell\n\\pard\\intbl\\row\n"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(countOf(rtf, "\\cellx"), 6) << rtf;
    EXPECT_EQ(countOf(rtf, "\\pard\\intbl\\row\n"), 2);
}

TEST(RtfTableWriter, CellFarBelowTheRowStartsANewRow)
{
    // Same row number, but the base line lies 20 points (more than the size) below.
    TableCase t({{72, 96, 110, 0, 100}, {144, 156, 130, 1, 100}}, 1003);
    EXPECT_EQ(countOf(t.write(), "\\trowd"), 2);
}

TEST(RtfTableWriter, TableWithoutColumnsWritesNoBoundaries)
{
    TableCase t({{72, 96, 110, 0, 100}, {144, 156, 110, 1, 100}, {72, 96, 124, 0, 200}}, 2000);
    const std::string rtf = t.write();
    EXPECT_EQ(rtf.find("\\cellx"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\clpadr"), std::string::npos) << rtf;
    EXPECT_EQ(countOf(rtf, "\\trowd"), 2);
    EXPECT_EQ(countOf(rtf, "\\pard\\intbl\\row\n"), 2);
}

TEST(RtfTableWriter, CellBeyondTheLastColumnStaysInsideTheColumns)
{
    // A second cell in the last column of the same row finds no column after it: it shares the
    // last column's boundary.
    std::vector<Cell> cells = kFullFirstRow;
    cells.push_back({200, 216, 110, 2, 100});
    TableCase t(cells, 1003);
    const std::string rtf = t.write();
    EXPECT_EQ(countOf(rtf, "\\cellx2928 "), 2) << rtf;
    EXPECT_EQ(countOf(rtf, "\\trowd"), 1) << rtf;
    EXPECT_TRUE(rtf_check::check(rtf, true).ok());
}

} // namespace
} // namespace word_layout
