// markedContentStack: the process-wide stack of open marked-content sequences.
//
// "BMC" and "BDC" push an entry, "EMC" pops the last one (nothing on an empty stack). Within
// one document the stack carries across pages, so a "BDC" left open on one page still holds
// for the next. The raster renderer reads it to decide whether text is drawn vertically.
//
// An entry keeps only what its readers need (the tag, the operand count, the vertical
// PointText flag), never an object of the document: entries can outlive their document.
// Opening a document clears the stack, so one file's unbalanced "BDC" never reaches the next.
// Pages are displayed one at a time on one thread; the stack has no lock.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pdfr {

struct MarkedContentEntry
{
    int count = 0;   // operands: 1 for "BMC", 2 for "BDC"
    std::string tag; // the tag name
    // "BDC" with the tag PointText and an inline properties dictionary whose "Vertical" entry
    // is the boolean true (a properties resource name never counts).
    bool verticalPointText = false;
};

class MarkedContentStack
{
public:
    void push(MarkedContentEntry entry) { entries_.push_back(std::move(entry)); }
    // Removes the last entry; nothing when the stack is empty.
    void pop()
    {
        if (!entries_.empty())
            entries_.pop_back();
    }
    void clear() { entries_.clear(); }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Bottom first, top last.
    const std::vector<MarkedContentEntry>& entries() const { return entries_; }

    // Whether text is vertical: some entry, walked from the bottom, is a vertical PointText.
    bool verticalText() const
    {
        for (const MarkedContentEntry& e : entries_) {
            if (e.verticalPointText)
                return true;
        }
        return false;
    }

private:
    std::vector<MarkedContentEntry> entries_;
};

// The one stack of the process.
extern MarkedContentStack markedContentStack;

} // namespace pdfr
