// One page displayed into the tracing device, with the Poppler parses it took (parse_counter):
// what the colour tests read of a page whose spaces the engine checks before Poppler parses them.
// A page's trace read as it would be with its fill space refused (refused_fill).
#pragma once

#include <sstream>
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

// A page's trace with the fill in its space (the square at 10 10) taken out and every colour set
// in that space shown refused (all but the blue of the square after it): what a fill space the
// engine refuses gives, where one Poppler cannot parse keeps the current space and paints in it.
// Empty when the trace has no such fill.
inline std::string refused_fill(const std::string& trace)
{
    const std::string square = "fill path=m 10 10 l 50 10 l 50 50 l 10 50 l 10 10 h";
    std::string out;
    bool filled = false;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line == square)
            filled = true;
        else if (line.rfind("updateFillColor ", 0) == 0 &&
                 line != "updateFillColor DeviceRGB 0 0 1")
            out += "updateFillColor refused\n";
        else
            out += line + "\n";
    }
    return filled ? out : std::string();
}

} // namespace counted_display
