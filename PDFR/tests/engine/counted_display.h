// One page displayed into the tracing device, with the Poppler parses it took (parse_counter):
// what the colour tests read of a page whose spaces the engine checks before Poppler parses them.
#pragma once

#include <string>

#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "PDFR/tests/engine/parse_counter.h"
#include "TK/tk_except.h"

namespace counted_display {

// A page's trace and whether it failed, with the Poppler parses it took.
struct Display
{
    std::string trace;
    bool failed = false;
    long parses = 0;
};

inline Display display(pdfr::PDFDoc& doc, int page)
{
    pdfr::TraceDev dev;
    Display d;
    const long before = parse_counter::color_spaces() + parse_counter::functions();
    try {
        doc.displayPage(&dev, page, 72, 0, false);
    } catch (const tk_exception&) {
        d.failed = true;
    }
    d.parses = parse_counter::color_spaces() + parse_counter::functions() - before;
    d.trace = dev.text();
    return d;
}

// How many times `what` stands in `text`.
inline int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace counted_display
