// Helpers of the table recognition tests: analyse a fixture and read the tables back.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "word/LayoutDump.h"
#include "word/LayoutFixture.h"
#include "word/TextLayout.h"

namespace word_layout::table_test {

struct Analysis
{
    std::unique_ptr<TextPage> page = std::make_unique<TextPage>();
    long wordCount = 0; // words after the clean-up steps, before the analysis
};

inline AnalysisOptions modes(bool tables, bool exact = false)
{
    AnalysisOptions o;
    o.tables_mode = tables;
    o.physLayout_mode = exact;
    o.physLayout = exact;
    return o;
}

// Loads the fixture, runs the word clean-up (so that the word count is the one the lines must
// hold), then the whole analysis.
inline Analysis analyse(std::string_view fixture, const AnalysisOptions& opts)
{
    Analysis a;
    loadFixture(fixture, *a.page);
    a.page->words = a.page->removeDuplicates(a.page->words);
    a.page->words = a.page->mergeWords(a.page->words);
    for (TextWord* w = a.page->words; w; w = w->next)
        ++a.wordCount;
    a.page->coalesce(opts);
    return a;
}

inline Analysis analyse(std::string_view fixture, bool tables = true)
{
    return analyse(fixture, modes(tables));
}

// Groups of the words that the page list holds (before the analysis consumes it).
struct WordGroup
{
    std::string text;
    int group;
};

inline std::vector<const TextBlock*> allBlocks(const TextPage& page)
{
    std::vector<const TextBlock*> out;
    for (const TextFlow* f = page.flows; f; f = f->next)
        for (const TextBlock* b = f->blocks; b; b = b->next)
            out.push_back(b);
    return out;
}

inline std::vector<const TextBlock*> tableBlocks(const TextPage& page)
{
    std::vector<const TextBlock*> out;
    for (const TextBlock* b : allBlocks(page))
        if (b->tableTag)
            out.push_back(b);
    return out;
}

inline std::vector<const TextLine*> linesOf(const TextBlock* b)
{
    std::vector<const TextLine*> out;
    for (const TextLine* l = b->lines; l; l = l->next)
        out.push_back(l);
    return out;
}

// Every line of the page's flows.
inline std::vector<const TextLine*> allLines(const TextPage& page)
{
    std::vector<const TextLine*> out;
    for (const TextBlock* b : allBlocks(page))
        for (const TextLine* l = b->lines; l; l = l->next)
            out.push_back(l);
    return out;
}

// The group of the word with this text (the first one found in the lines); 0x7fffffff when
// no word has it.
inline int wordGroup(const TextPage& page, const std::string& text)
{
    for (const TextLine* l : allLines(page))
        for (const TextWord* w = l->words; w; w = w->next)
            if (utf8(w->str()) == text)
                return w->group;
    return 0x7fffffff;
}

inline const TextLine* lineWithText(const TextPage& page, const std::string& text)
{
    for (const TextLine* l : allLines(page))
        if (utf8(l->str()) == text)
            return l;
    return nullptr;
}

// One row of a grid sketch ("|" and the words placed at their character columns), so that a
// fixture's columns are given as numbers instead of counted blanks.
inline std::string gridRow(std::initializer_list<std::pair<int, std::string>> cells)
{
    std::string row = "|";
    size_t col = 0;
    for (const auto& [at, text] : cells) {
        while (col < static_cast<size_t>(at)) {
            row += ' ';
            ++col;
        }
        row += text;
        for (unsigned char ch : text) // characters, not the bytes of UTF-8
            col += (ch & 0xC0) != 0x80;
    }
    return row + "\n";
}

} // namespace word_layout::table_test
