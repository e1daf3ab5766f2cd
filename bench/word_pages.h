// The synthetic pages the Word page-analysis benchmarks share, each of 20,000 words: 400 lines
// of 50 words; 20,000 one-word lines on a grid; a numeric table of 100 columns and 200 rows.
#pragma once

#include <string>

#include "word/TextLayout.h"

namespace bench {

using word_layout::TextFontInfo;
using word_layout::TextPage;
using word_layout::TextWord;

// One word of the given characters, each cw wide, its baseline at base.
inline void addWord(TextPage& page,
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

inline void paragraphLines(TextPage& page)
{
    page.setPageSize(612, 5000);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int line = 0; line < 400; ++line)
        for (int i = 0; i < 50; ++i, pos += 4)
            addWord(page, f, u"abc", 20 + i * 11.5, 20 + line * 12, 10, pos, 2.7);
}

inline void gridLines(TextPage& page)
{
    page.setPageSize(3300, 2500);
    TextFontInfo* f = page.newFont(TextFontInfo());
    int pos = 0;
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 100; ++col, pos += 4)
            addWord(page, f, u"xyz", 10 + col * 32, 20 + row * 12, 10, pos, 5);
}

inline void numericTable(TextPage& page)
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

} // namespace bench
