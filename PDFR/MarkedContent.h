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
    // Levels stored at most. A form with a "BMC" and no "EMC", drawn many times on a page, would
    // otherwise grow the stack without bound. A level opened beyond the bound is counted, not
    // stored; the levels counted are the newest, so an "EMC" takes one off the count first.
    static constexpr std::size_t kMaxDepth = 10000;

    void push(MarkedContentEntry entry)
    {
        if (entries_.size() >= kMaxDepth) {
            ++passedOver_;
            return;
        }
        if (entry.verticalPointText)
            ++vertical_;
        entries_.push_back(std::move(entry));
    }
    // Removes the last level; nothing when the stack is empty.
    void pop()
    {
        if (passedOver_ > 0) {
            --passedOver_;
        } else if (!entries_.empty()) {
            if (entries_.back().verticalPointText)
                --vertical_;
            entries_.pop_back();
        }
    }
    void clear()
    {
        entries_.clear();
        passedOver_ = 0;
        vertical_ = 0;
    }

    bool empty() const { return size() == 0; }
    // Levels open, the counted ones included.
    std::size_t size() const { return entries_.size() + passedOver_; }
    // The stored levels, bottom first, top last.
    const std::vector<MarkedContentEntry>& entries() const { return entries_; }

    // Whether text is vertical: some stored level is a vertical PointText. Asked for every
    // character drawn, so it is kept as a count rather than a walk of the stack.
    bool verticalText() const { return vertical_ > 0; }

private:
    std::vector<MarkedContentEntry> entries_;
    std::size_t passedOver_ = 0; // levels opened beyond kMaxDepth and not yet closed
    std::size_t vertical_ = 0;   // stored levels that are a vertical PointText
};

// The one stack of the process.
extern MarkedContentStack markedContentStack;

} // namespace pdfr
