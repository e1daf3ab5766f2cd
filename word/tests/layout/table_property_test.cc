// Random pages full of tables (aligned columns of every kind, missing cells, pieces of cells,
// long cells, bullets, headings, noise), degenerate ones included (zero-height columns, a band
// at y = 0, inverted boxes, size 0, exact duplicates), analysed with table recognition on in
// every mode: the analysis ends, the layout invariants hold, no word is lost, table blocks hold
// their cells in row order, and the rows of every table have distinct increasing numbers.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>

#include "word/ColumnList.h"
#include "word/TableList.h"
#include "word/TablePasses.h"
#include "word/tests/layout/table_support.h"

namespace word_layout {
namespace {

struct Gen
{
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
    bool chance(double p) { return real(0, 1) < p; }
};

enum class Feature {
    Plain,      // tables and a little noise
    ZeroHeight, // words of zero height, piles of them at one place (zero-height columns)
    TopEdge,    // a table whose first row starts at y = 0
    Degenerate, // inverted boxes, size 0, duplicates, vertical words mixed in
};

struct PageMaker
{
    TextPage& page;
    Gen& g;
    Feature feature;
    TextFontInfo* font;
    int pos = 0;

    void word(const std::u16string& text, double x, double base, double size, double cw = 0.5)
    {
        if (text.empty())
            return;
        double w = static_cast<double>(text.size()) * size * cw;
        double yMin = base - 0.95 * size, yMax = base + 0.35 * size;
        int vertical = 0;
        if (feature == Feature::ZeroHeight && g.chance(0.5))
            yMin = yMax = base;
        if (feature == Feature::Degenerate) {
            if (g.chance(0.05))
                std::swap(yMin, yMax);
            if (g.chance(0.05))
                w = -w;
            if (g.chance(0.05))
                size = g.chance(0.5) ? 0 : -3;
            if (g.chance(0.03))
                vertical = 2;
        }
        int copies = feature == Feature::Degenerate && g.chance(0.05) ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            TextWord* t = page.newWord(x, base, base, pos, font, size);
            const int n = static_cast<int>(text.size());
            t->size = n;
            t->text.assign(text.begin(), text.end());
            t->xRight.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                t->xRight[static_cast<size_t>(i)] = x + w * (i + 1) / n;
            t->len = n;
            t->charLen = n;
            t->xMin = x, t->xMax = x + w, t->yMin = yMin, t->yMax = yMax;
            t->vertical = vertical;
            pos += n + 1;
            page.addWord(t);
        }
    }

    std::u16string text(int minLen, int maxLen, bool digits)
    {
        const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyz";
        const char16_t numbers[] = u"0123456789.,";
        std::u16string s;
        int n = g.integer(minLen, maxLen);
        for (int i = 0; i < n; ++i)
            s += digits ? numbers[g.integer(0, 11)] : letters[g.integer(0, 25)];
        return s;
    }

    // One table: columns left-, right- or centre-aligned, rows with missing cells, pieces,
    // long cells, bullets and a heading now and then.
    void table(double x0, double y0)
    {
        const int cols = g.integer(2, 6), rows = g.integer(3, 12);
        const double size = g.chance(0.7) ? 10 : g.real(6, 14);
        const double lh = size * g.real(1.2, 1.8);
        struct Col
        {
            double x, width;
            int align; // 0 left, 1 right, 2 centre
            bool digits;
        };
        std::vector<Col> cs;
        double x = x0;
        for (int c = 0; c < cols; ++c) {
            Col col{x, g.real(20, 90), g.integer(0, 2), g.chance(0.5)};
            cs.push_back(col);
            x += col.width + g.real(4, 40);
        }
        const bool bullets = g.chance(0.2);
        double base = y0 + 0.95 * size;
        if (g.chance(0.3)) { // heading row in a larger size
            for (const Col& c : cs)
                word(text(3, 8, false), c.x, base, size * g.real(1.0, 1.6));
            base += lh * 1.5;
        }
        for (int r = 0; r < rows; ++r) {
            int lines = g.chance(0.05) ? g.integer(2, 20) : 1; // a long cell in one column
            int longCol = g.integer(0, cols - 1);
            for (int c = 0; c < cols; ++c) {
                if (g.chance(0.1))
                    continue; // missing cell
                const Col& col = cs[static_cast<size_t>(c)];
                int n = c == longCol ? lines : 1;
                for (int l = 0; l < n; ++l) {
                    std::u16string t = text(1, col.digits ? 6 : 12, col.digits);
                    double w = static_cast<double>(t.size()) * size * 0.5;
                    double wx = col.align == 0   ? col.x
                                : col.align == 1 ? col.x + col.width - w
                                                 : col.x + (col.width - w) / 2;
                    double b = base + l * lh;
                    if (g.chance(0.05)) { // a cell in pieces on slightly different base lines
                        word(t, wx, b, size);
                        word(text(2, 5, false), wx + w + size, b + size * 0.2, size);
                        word(text(2, 5, false), wx + w + size * 4, b + size * 0.4, size);
                        continue;
                    }
                    if (bullets && c == 0)
                        word(u"\u2022", wx - size, b, size);
                    word(t, wx + g.real(-0.01, 0.01), b, size);
                }
            }
            base += lh * std::max(1, lines);
        }
    }

    void fill()
    {
        page.setPageSize(612, 792);
        int tables = g.integer(1, 3);
        double y = feature == Feature::TopEdge ? 0 : g.real(10, 80);
        for (int t = 0; t < tables && y < 700; ++t) {
            table(g.real(0, 150), y);
            y += g.real(150, 300);
        }
        for (int i = g.integer(0, 30); i > 0; --i) // noise: paragraph words and stray marks
            word(g.chance(0.2) ? u"-" : text(1, 9, g.chance(0.3)), g.integer(0, 50) * 12.0,
                 g.integer(1, 60) * 12.0, 10);
        if (feature == Feature::ZeroHeight) { // piles: columns of zero height
            for (int p = g.integer(1, 4); p > 0; --p) {
                double px = g.real(0, 500), pb = g.chance(0.5) ? 0 : g.real(0, 700);
                for (int k = g.integer(4, 8); k > 0; --k)
                    word(text(3, 3, false), px, pb, 10);
            }
        }
    }
};

// The passes of the analysis up to the tables, run one by one, so that the tables can be
// looked at before they become blocks.
void checkRows(TextPage& page, const AnalysisOptions& o, const std::string& what)
{
    page.words = page.removeDuplicates(page.words);
    page.words = page.mergeWords(page.words);
    tablePrePass(page, page.words);
    TextLine* lines = page.buildLines(page.words);
    page.buildLineText(lines);
    lines = page.sortLines(lines, page.pageWidth);
    if (!o.physLayout_mode)
        lines = page.foldSingleWordLines(lines);
    TextBlock* blocks = page.buildBlocks(lines);
    blocks = page.orderBlocks(blocks, o.physLayout);
    blocks = page.absorbNestedBlocks(blocks);
    ColumnList columns = ColumnList::build(blocks, page.fontScale());
    columns.mergeSplitColumns();
    columns.findAlignment();
    TableList tables = TableList::build(columns.columns, page.pageWidth, page.fontScale());
    std::set<const TextLine*> seen;
    for (const Table& t : tables.tables) {
        int prev = 0;
        for (const TableRow& r : t.rows) {
            ASSERT_FALSE(r.cells.empty()) << what;
            int id = r.cells.front()->rowId;
            EXPECT_GT(id, prev) << what << ": rows out of order or sharing a number";
            prev = id;
            for (const TextLine* c : r.cells) {
                EXPECT_EQ(c->rowId, id) << what << ": cells of one row with different numbers";
                EXPECT_TRUE(seen.insert(c).second) << what << ": a line is a cell twice";
            }
        }
    }
}

// Pages whose analysis gave at least one table block: the generator must make real tables.
int g_pagesWithTables = 0;
int g_pages = 0;

void checkPage(const std::function<void(TextPage&)>& fill, const std::string& what)
{
    for (int m = 0; m < 4; ++m) {
        AnalysisOptions o = table_test::modes(true, m & 1);
        o.physLayout = m & 2;
        const std::string at = what + " mode " + std::to_string(m);
        {
            TextPage page;
            fill(page);
            long count = 0;
            for (TextWord* w = page.words; w; w = w->next)
                ++count;
            page.coalesce(o);
            auto errs = checkInvariants(page, count - page.removedWords);
            ASSERT_TRUE(errs.empty()) << at << ": " << errs.front() << '\n' << dumpPage(page);
            ++g_pages;
            g_pagesWithTables += !table_test::tableBlocks(page).empty();
            for (const TextBlock* b : table_test::tableBlocks(page)) {
                int prev = 0;
                for (const TextLine* l = b->lines; l; l = l->next) {
                    ASSERT_GT(l->rowId, 0) << at << ": a table cell without row";
                    ASSERT_GE(l->rowId, prev) << at << ": table cells out of row order";
                    prev = l->rowId;
                }
            }
        }
        {
            TextPage page;
            fill(page);
            checkRows(page, o, at);
        }
    }
}

TEST(TableProperty, RandomTablePages)
{
    const Feature features[] = {Feature::Plain, Feature::ZeroHeight, Feature::TopEdge,
                                Feature::Degenerate};
    for (Feature f : features) {
        for (unsigned seed = 1; seed <= 60; ++seed) {
            checkPage(
                [&](TextPage& page) {
                    Gen g(seed * 7919 + static_cast<unsigned>(f));
                    PageMaker m{page, g, f, page.newFont(TextFontInfo())};
                    m.fill();
                },
                "feature " + std::to_string(static_cast<int>(f)) + " seed " + std::to_string(seed));
        }
    }
    EXPECT_GT(g_pagesWithTables * 4, g_pages) << g_pagesWithTables << " of " << g_pages;
}

} // namespace
} // namespace word_layout
