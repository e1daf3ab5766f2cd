// Times the Word page analysis on three synthetic pages of 20,000 words each and prints the
// time per page and mode: 400 lines of 50 words; 20,000 one-word lines on a grid; a numeric
// table of 100 columns and 200 rows. Build in release; never run by the test suite.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "word/LayoutDump.h"
#include "word/TextLayout.h"

using namespace word_layout;

namespace {

void addWord(TextPage& page,
             TextFontInfo* f,
             const std::u16string& s,
             double x,
             double base,
             double size,
             int pos,
             double cw)
{
    TextWord* w = page.newWord(x, base, base, pos, f, size);
    for (size_t i = 0; i < s.size(); ++i)
        w->addChar(x + static_cast<double>(i) * cw, base, cw, 0, s[i]);
    w->charLen = static_cast<int>(s.size());
    page.addWord(w);
}

void paragraphLines(TextPage& page)
{
    page.setPageSize(612, 5000);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int line = 0; line < 400; ++line)
        for (int i = 0; i < 50; ++i, pos += 4)
            addWord(page, f, u"abc", 20 + i * 11.5, 20 + line * 12, 10, pos, 2.7);
}

void gridLines(TextPage& page)
{
    page.setPageSize(3300, 2500);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 100; ++col, pos += 4)
            addWord(page, f, u"xyz", 10 + col * 32, 20 + row * 12, 10, pos, 5);
}

void numericTable(TextPage& page)
{
    page.setPageSize(6200, 2500);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 100; ++col, pos += 8) {
            // Right-aligned numbers of 2 to 6 digits in 60-point columns.
            std::u16string s = u"1";
            for (int d = 0; d < 1 + (row * 7 + col * 3) % 5; ++d)
                s += static_cast<char16_t>(u'0' + (row + col + d) % 10);
            const double right = 60 + col * 60;
            addWord(page, f, s, right - static_cast<double>(s.size()) * 5, 20 + row * 12, 10, pos,
                    5);
        }
}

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
