// The canonical dump of a page's analysis and the invariant checker (see LayoutDump.h).
#include "word/LayoutDump.h"

#include <cstdio>
#include <locale>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "word/TextLayout.h"

namespace word_layout {

// Encodes each UTF-16 code unit on its own into one to three bytes; for example 0xE9 becomes 0xC3
// 0xA9 (0xC0 | 233 >> 6, then 0x80 | 233 & 0x3F).
std::string utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        unsigned v = c;
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | (v >> 6));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (v >> 12));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

// Lists each raised or lowered word in line order, separated by commas, with ^ and/or _ before its
// text; a word that is both gets "^_" before its text, and a line with neither gives an empty
// string.
std::string lineMarks(const TextLine& line)
{
    std::string out;
    for (const TextWord* w = line.words; w; w = w->next) {
        if (!w->raised && !w->lowered)
            continue;
        if (!out.empty())
            out += ',';
        if (w->raised)
            out += '^';
        if (w->lowered)
            out += '_';
        out += utf8(w->str());
    }
    return out;
}

namespace {
// Formats with two decimals; a small negative value such as -0.001 prints as "-0.00" and is turned
// into "0.00", so the sign of a rounding residue cannot change the dump.
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v); // "C" numeric formatting: no locale is set
    std::string s = buf;
    if (s == "-0.00")
        s = "0.00";
    return s;
}
} // namespace

std::string dumpPage(const TextPage& page)
{
    std::ostringstream o;
    // The classic locale keeps integers such as group numbers free of digit grouping, so the dump
    // does not depend on the global locale.
    o.imbue(std::locale::classic());
    int fi = 0;
    for (const TextFlow* f = page.flows; f; f = f->next, ++fi) {
        o << "flow " << fi;
        if (f->vertical)
            o << " vertical=" << f->vertical;
        o << '\n';
        int bi = 0;
        for (const TextBlock* b = f->blocks; b; b = b->next, ++bi) {
            o << "  block " << bi << " box=" << num(b->xMin) << ',' << num(b->yMin) << ','
              << num(b->xMax) << ',' << num(b->yMax);
            if (b->group)
                o << " group=" << b->group;
            if (b->tableTag)
                o << " table=" << b->tableTag;
            if (b->vertical)
                o << " vertical=" << b->vertical;
            o << '\n';
            for (const TextLine* l = b->lines; l; l = l->next) {
                o << "    line \"" << utf8(l->str()) << "\" base=" << num(l->y_base)
                  << " size=" << num(l->fontSize);
                if (l->group)
                    o << " group=" << l->group;
                if (l->rowId)
                    o << " row=" << l->rowId;
                std::string marks = lineMarks(*l);
                if (!marks.empty())
                    o << " marks=" << marks;
                o << '\n';
            }
        }
    }
    // The order section walks pageNext from page.lines, apart from the flows, so the dump shows
    // both routes to the same lines.
    o << "order\n";
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        o << "  \"" << utf8(l->str()) << "\"\n";
    return o.str();
}

std::vector<std::string> pageOrderTexts(const TextPage& page)
{
    std::vector<std::string> out;
    for (const TextLine* l = page.lines; l; l = l->pageNext)
        out.push_back(utf8(l->str()));
    return out;
}

// Yields one inner vector per flow, even for a flow without blocks, and one string per block; a
// block without lines gives an empty string.
std::vector<std::vector<std::string>> flowBlockTexts(const TextPage& page)
{
    std::vector<std::vector<std::string>> out;
    for (const TextFlow* f = page.flows; f; f = f->next) {
        out.emplace_back();
        for (const TextBlock* b = f->blocks; b; b = b->next) {
            std::string t;
            for (const TextLine* l = b->lines; l; l = l->next) {
                if (!t.empty())
                    t += " / ";
                t += utf8(l->str());
            }
            out.back().push_back(t);
        }
    }
    return out;
}

// Flattens flowBlockTexts, putting "|" between flows but not before the first: flows [[a, b], [c]]
// give a, b, |, c.
std::vector<std::string> blockTexts(const TextPage& page)
{
    std::vector<std::string> out;
    bool firstFlow = true;
    for (auto& flow : flowBlockTexts(page)) {
        if (!firstFlow)
            out.push_back("|");
        firstFlow = false;
        for (auto& b : flow)
            out.push_back(b);
    }
    return out;
}

// Walks flows, blocks, lines and words, then each flow's flowNext chain and the pageNext chain,
// recording each line in one map per route; the maps are then cross-checked so that a line present
// on one route but absent from another is reported.
std::vector<std::string> checkInvariants(const TextPage& page, long wordCount)
{
    std::vector<std::string> errs;
    // Every walk is bounded, so a cycle is reported instead of hanging the checker.
    const size_t bound = 10'000'000;
    std::unordered_map<const TextLine*, int> viaBlocks, viaOrder, viaFlow;
    std::unordered_set<const TextWord*> words;
    // One step counter serves all walks, so the bound caps the total work: once it is reached
    // every remaining loop stops at its test and a single cycle message is added.
    size_t steps = 0;
    long wordsSeen = 0;

    if (page.words)
        errs.push_back("the page's word list is not empty");
    for (const TextFlow* f = page.flows; f && steps < bound; f = f->next, ++steps) {
        // f->lines heads the flowNext chain, so it must be the first block's first line.
        if (f->blocks && f->lines != f->blocks->lines)
            errs.push_back("a flow's first line is not its first block's first line");
        for (const TextBlock* b = f->blocks; b && steps < bound; b = b->next, ++steps) {
            if (!b->lines)
                errs.push_back("a block without lines stays in a flow");
            for (const TextLine* l = b->lines; l && steps < bound; l = l->next, ++steps) {
                // Comparing with exactly 2 reports each duplicated line once, however many more
                // times it is reached.
                if (++viaBlocks[l] == 2)
                    errs.push_back("a line is reached twice through the blocks: \"" +
                                   utf8(l->str()) + "\"");
                if (!l->words)
                    errs.push_back("a wordless line stays in a block");
                for (const TextWord* w = l->words; w && steps < bound; w = w->next, ++steps) {
                    // Counted before the duplicate test, so a word reached twice also raises
                    // wordsSeen above wordCount.
                    ++wordsSeen;
                    if (!words.insert(w).second)
                        errs.push_back("a word is reached twice: \"" + utf8(w->str()) + "\"");
                    // lastWord must close the next chain: a word equal to it that still has a
                    // successor means the two disagree.
                    if (w == l->lastWord && w->next)
                        errs.push_back("a line's last word has a next word");
                }
            }
        }
        for (const TextLine* l = f->lines; l && steps < bound; l = l->flowNext, ++steps)
            if (++viaFlow[l] == 2)
                errs.push_back("a line is reached twice through flowNext");
    }
    for (const TextLine* l = page.lines; l && steps < bound; l = l->pageNext, ++steps) {
        if (++viaOrder[l] == 2)
            errs.push_back("a line is reached twice in the page order");
        if (!l->words)
            errs.push_back("a wordless line stands in the page order");
    }
    if (steps >= bound)
        errs.push_back("a list does not end (cycle)");
    for (auto& [l, n] : viaBlocks) {
        if (!viaOrder.count(l))
            errs.push_back("a line of the flows is missing from the page order: \"" +
                           utf8(l->str()) + "\"");
        if (!viaFlow.count(l))
            errs.push_back("a line of the blocks is missing from its flow's flowNext chain");
    }
    for (auto& [l, n] : viaOrder)
        if (!viaBlocks.count(l))
            errs.push_back("a line of the page order is missing from the flows");
    for (auto& [l, n] : viaFlow)
        if (!viaBlocks.count(l))
            errs.push_back("flowNext reaches a line outside the flow's blocks");
    if (wordCount >= 0 && wordsSeen != wordCount)
        errs.push_back("words reached: " + std::to_string(wordsSeen) + ", expected " +
                       std::to_string(wordCount));
    return errs;
}

} // namespace word_layout
