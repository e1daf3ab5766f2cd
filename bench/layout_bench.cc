// Times the Word page analysis on three synthetic pages of 20,000 words each and prints the
// time per page and mode: 400 lines of 50 words; 20,000 one-word lines on a grid; a numeric
// table of 100 columns and 200 rows. Build in release; never run by the test suite.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/word_pages.h"
#include "word/LayoutDump.h"
#include "word/TextLayout.h"

using namespace word_layout;
using bench::gridLines;
using bench::numericTable;
using bench::paragraphLines;

namespace {

void run(const char* name, const std::function<void(TextPage&)>& fill, bool tables)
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
        o.tables_mode = tables;
        o.physLayout_mode = o.physLayout = m.phys;
        auto t0 = std::chrono::steady_clock::now();
        page.coalesce(o);
        auto t1 = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        long lines = 0;
        for (TextLine* l = page.lines; l; l = l->pageNext)
            ++lines;
        std::printf("%-16s %-8s tables=%d  %9.1f ms/page  (%ld lines)\n", name, m.name,
                    tables ? 1 : 0, ms, lines);
    }
}

} // namespace

int main()
{
    run("400x50 lines", paragraphLines, false);
    run("20000 one-word", gridLines, false);
    run("100x200 table", numericTable, false);
    run("100x200 table", numericTable, true);
    return 0;
}
