// The page as the arena of its records, and the state-free half of word building: the word
// list in xy order, closing words and clearing the page.
#include <cmath>

#include "TK/tk_log.h"
#include "word/TextLayout.h"

namespace word_layout {

TextPage::TextPage(bool raw) : rawOrder(raw) {}

TextPage::~TextPage()
{
    clear();
}

TextFontInfo* TextPage::newFont(const TextFontInfo& proto)
{
    fontPool_.push_back(std::make_unique<TextFontInfo>(proto));
    TextFontInfo* f = fontPool_.back().get();
    // A scaling that is not a number matches nothing and would break the index's order.
    if (!std::isnan(f->horizScaling))
        fontIndex_.emplace(
            std::make_pair(reinterpret_cast<std::uintptr_t>(f->gfxFont.get()), f->horizScaling),
            fonts.size());
    fonts.push_back(f);
    return f;
}

TextWord* TextPage::newWord(double x0, double y0, double yBase, int pos, TextFontInfo* f, double fs)
{
    return &wordPool_.emplace_back(x0, y0, yBase, pos, f, fs);
}

TextLine* TextPage::newLine(TextWord* first)
{
    return &linePool_.emplace_back(first);
}

TextLine* TextPage::newLine()
{
    return &linePool_.emplace_back();
}

TextBlock* TextPage::newBlock(TextLine* first)
{
    return &blockPool_.emplace_back(first);
}

TextBlock* TextPage::newBlock()
{
    return &blockPool_.emplace_back();
}

TextFlow* TextPage::newFlow()
{
    return &flowPool_.emplace_back();
}

void TextPage::discard(TextLine* line)
{
    if (!line)
        return;
    line->words = line->lastWord = nullptr;
    line->next = line->flowNext = line->pageNext = nullptr;
    line->text.clear();
    line->xRight.clear();
    line->len = 0;
}

void TextPage::discard(TextBlock* block)
{
    if (!block)
        return;
    block->lines = nullptr;
    block->next = nullptr;
}

void TextPage::endWord()
{
    tk_log(3, "TextPage::endWord ");
    if (nest > 0) {
        --nest;
        return;
    }
    if (curWord) {
        TextWord* w = curWord;
        curWord = nullptr;
        addWord(w);
    }
}

void TextPage::addWord(TextWord* word)
{
    tk_log(3, "TextPage::addWord ");
    if (!word || word->len == 0)
        return; // a word of no characters is dropped (the arena frees it at clear)
    word->next = nullptr;
    if (rawOrder) {
        if (lastAdded) {
            word->next = lastAdded->next;
            lastAdded->next = word;
        } else {
            word->next = words;
            words = word;
        }
    } else if (indexedInsert(word)) {
        // placed through the index
    } else {
        // Words arriving in xy order go right after the last one without a search; equal
        // words keep their arrival order.
        TextWord* prev = nullptr;
        TextWord* w = words;
        if (lastAdded && lastAdded->xyBefore(*word)) {
            prev = lastAdded;
            w = lastAdded->next;
        }
        while (w && !word->xyBefore(*w)) {
            prev = w;
            w = w->next;
        }
        word->next = w;
        if (prev)
            prev->next = word;
        else
            words = word;
    }
    lastAdded = word;
}

// The list is in xy order, which for keys that are numbers is a strict weak order: the scan's
// place (after every word the new one is not before) is the upper bound of its key. The index
// holds the list's words by key while the list is changed by addWord alone; it is rebuilt when
// the list was changed otherwise, and given up for the page when a key is not a number (the
// scan then places every word, as it always did).
bool TextPage::indexedInsert(TextWord* word)
{
    if (wordIndexOff_)
        return false;
    if (std::isnan(word->xMin) || std::isnan(word->yMin)) {
        wordIndexOff_ = true;
        wordIndex_.clear();
        return false;
    }
    if (words != indexHead_ || lastAdded != indexLast_ || wordIndexStale_) {
        wordIndex_.clear();
        wordIndexStale_ = false;
        TextWord* prev = nullptr;
        for (TextWord* w = words; w; prev = w, w = w->next) {
            if (std::isnan(w->xMin) || std::isnan(w->yMin) || (prev && w->xyBefore(*prev))) {
                wordIndexOff_ = true;
                wordIndex_.clear();
                return false;
            }
            wordIndex_.emplace_hint(wordIndex_.end(), std::make_pair(w->xMin, w->yMin), w);
        }
    }
    const auto key = std::make_pair(word->xMin, word->yMin);
    const auto at = wordIndex_.upper_bound(key);
    if (at == wordIndex_.begin()) {
        word->next = words;
        words = word;
    } else {
        TextWord* prev = std::prev(at)->second;
        word->next = prev->next;
        prev->next = word;
    }
    wordIndex_.emplace_hint(at, key, word);
    indexHead_ = words;
    indexLast_ = word;
    return true;
}

void TextPage::clear()
{
    tk_log(3, "TextPage::clear");
    curWord = nullptr;
    tk_log(3, "Right before deleteGList");
    fonts.clear();
    fontIndex_.clear();
    tk_log(3, "Right after deleteGList");
    flowPool_.clear();
    blockPool_.clear();
    linePool_.clear();
    wordPool_.clear();
    fontPool_.clear();
    fontSize = 0;
    charPos = 0;
    font = nullptr;
    nest = 0;
    words = nullptr;
    lastAdded = nullptr;
    lines = nullptr;
    flows = nullptr;
    removedWords = 0;
    wordIndex_.clear();
    indexHead_ = indexLast_ = nullptr;
    wordIndexOff_ = wordIndexStale_ = false;
}

} // namespace word_layout
