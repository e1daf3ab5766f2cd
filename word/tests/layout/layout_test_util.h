// Helpers of the layout tests: load a fixture, run the analysis or the line passes, and read
// the parts of the result that a test compares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "word/LayoutDump.h"
#include "word/LayoutFixture.h"
#include "word/TextLayout.h"

namespace word_layout::testing {

enum class Mode { Flowing, Optimized, Exact };

// The conversion modes as the converter gives them: Exact sets physLayout_mode and the
// device's physical-layout flag; Flowing and Optimized clear both.
inline AnalysisOptions optionsFor(Mode m, bool tables = false)
{
    AnalysisOptions o;
    o.tables_mode = tables;
    o.physLayout_mode = m == Mode::Exact;
    o.physLayout = m == Mode::Exact;
    return o;
}

inline void analyse(TextPage& page, std::string_view fixture, const AnalysisOptions& opts)
{
    loadFixture(fixture, page);
    page.coalesce(opts);
}

// Lines after the line passes only (steps 1, 2, 4-6), in sorted order; words separated by '|'.
inline std::vector<std::string> sortedLineWords(TextPage& page, std::string_view fixture)
{
    loadFixture(fixture, page);
    TextWord* w = page.removeDuplicates(page.words);
    w = page.mergeWords(w);
    TextLine* lines = page.buildLines(w);
    page.words = nullptr;
    page.buildLineText(lines);
    lines = page.sortLines(lines, page.pageWidth);
    std::vector<std::string> out;
    for (TextLine* l = lines; l; l = l->next) {
        std::string s;
        for (TextWord* x = l->words; x; x = x->next) {
            if (!s.empty())
                s += '|';
            s += utf8(x->str());
        }
        out.push_back(s);
    }
    return out;
}

inline const TextLine* findLine(const TextPage& page, const std::string& text)
{
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        if (utf8(l->str()) == text)
            return l;
    return nullptr;
}

} // namespace word_layout::testing
