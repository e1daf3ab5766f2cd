// Times the Word page analysis with table recognition on, on synthetic pages of 20,000 words:
// 400 lines of 50 words; 20,000 one-word lines on a grid; a numeric table of 100 columns and
// 200 rows; a page of 100 small tables of 4 columns and 50 rows; one column of 20,000 rows;
// 20,000 scattered words; 1,800 short columns in staggered bands; a table of 3 columns and
// 6,667 rows. Prints the time per page and
// mode and the table blocks found. Build in release; never run by the test suite.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/word_pages.h"
#include "word/TextLayout.h"

using namespace word_layout;
using bench::addWord;
using bench::gridLines;
using bench::numericTable;
using bench::paragraphLines;

namespace {

// 100 tables (10 across, 10 down) of 4 columns and 50 rows: a label column and three
// right-aligned number columns of 3 to 6 digits (shorter ones would make the page one of
// too many columns of very short words).
void manyTables(TextPage& page)
{
    page.setPageSize(3000, 7000);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int ty = 0; ty < 10; ++ty)
        for (int tx = 0; tx < 10; ++tx)
            for (int row = 0; row < 50; ++row) {
                const double x = 10 + tx * 290, base = 20 + ty * 680 + row * 12;
                std::u16string label = u"item";
                label += static_cast<char16_t>(u'a' + row % 26);
                addWord(page, f, label, x, base, 10, pos += 8, 5);
                for (int c = 0; c < 3; ++c) {
                    std::u16string s = u"9";
                    for (int d = 0; d < 2 + (row + c) % 4; ++d)
                        s += static_cast<char16_t>(u'0' + (row * 3 + d) % 10);
                    const double right = x + 120 + c * 50;
                    addWord(page, f, s, right - static_cast<double>(s.size()) * 5, base, 10,
                            pos += 8, 5);
                }
            }
}

// One column of 20,000 right-aligned numbers: a single candidate that every word joins.
void longColumn(TextPage& page)
{
    page.setPageSize(612, 250000);
    TextFontInfo* f = page.newFont(TextFontInfo());
    for (int row = 0; row < 20000; ++row) {
        std::u16string s = u"1";
        for (int d = 0; d < row % 6; ++d)
            s += static_cast<char16_t>(u'0' + (row + d) % 10);
        addWord(page, f, s, 300 - static_cast<double>(s.size()) * 5, 20 + row * 12, 10, row * 8, 5);
    }
}

// 20,000 words scattered without alignment: many small candidates, no table.
void scattered(TextPage& page)
{
    page.setPageSize(2000, 2000);
    TextFontInfo* f = page.newFont(TextFontInfo());
    unsigned r = 12345;
    auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 20000; ++i)
        addWord(page, f, u"word", static_cast<double>(next() % 19000) / 10,
                static_cast<double>(next() % 19800) / 10 + 10, 10, i * 8, 5);
}

// A table of 3 columns and 6,667 rows: every line walks the rows of its table from the top.
void tallTable(TextPage& page)
{
    page.setPageSize(612, 80100);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int row = 0; row < 6667; ++row) {
        const double base = 20 + row * 12;
        addWord(page, f, u"label", 20, base, 10, pos += 8, 5);
        for (int c = 0; c < 2; ++c) {
            std::u16string s = u"12";
            for (int d = 0; d < (row + c) % 4; ++d)
                s += static_cast<char16_t>(u'0' + (row + d) % 10);
            addWord(page, f, s, 200 + c * 100 - static_cast<double>(s.size()) * 5, base, 10,
                    pos += 8, 5);
        }
    }
}

// 1,800 short columns of 4 words, each at its own x, their bands shifted 3.3 points down one
// after the other: hundreds of rounds of the seed search.
void staggered(TextPage& page)
{
    page.setPageSize(2000, 6200);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int i = 0; i < 1800; ++i)
        for (int row = 0; row < 4; ++row)
            addWord(page, f, u"abcd", (i * 37) % 1800, 20 + i * 3.3 + row * 12, 10, pos += 8, 5);
}

bool g_tables = true;

void run(const char* name, const std::function<void(TextPage&)>& fill)
{
    struct Mode
    {
        const char* name;
        bool phys;
    };
    for (Mode m : {Mode{"flowing", false}, Mode{"exact", true}}) {
        TextPage page;
        fill(page);
        AnalysisOptions o;
        o.tables_mode = g_tables;
        o.physLayout_mode = o.physLayout = m.phys;
        auto t0 = std::chrono::steady_clock::now();
        page.coalesce(o);
        auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        long tables = 0, cells = 0;
        for (TextFlow* fl = page.flows; fl; fl = fl->next)
            for (TextBlock* b = fl->blocks; b; b = b->next)
                if (b->tableTag) {
                    ++tables;
                    for (TextLine* l = b->lines; l; l = l->next)
                        ++cells;
                }
        std::printf("%-16s %-8s tables %-3s %9.1f ms/page  (%ld table blocks, %ld cells)\n", name,
                    m.name, g_tables ? "on" : "off", ms, tables, cells);
    }
}

} // namespace

// "--off" runs the same pages with table recognition off, for comparison.
int main(int argc, char** argv)
{
    g_tables = !(argc > 1 && std::string(argv[1]) == "--off");
    run("400x50 lines", paragraphLines);
    run("20000 one-word", gridLines);
    run("100x200 table", numericTable);
    run("100 tables", manyTables);
    run("20000-row column", longColumn);
    run("20000 scattered", scattered);
    run("staggered bands", staggered);
    run("3x6667 table", tallTable);
    return 0;
}
