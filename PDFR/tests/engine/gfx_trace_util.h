// Helpers of the interpreter tests: traces of fixture documents and their golden files.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"

namespace gfx_test {

inline std::string fixture(const std::string& name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

inline std::string goldenPath(const std::string& name)
{
    return std::string(MW_SOURCE_DIR) + "/PDFR/tests/engine/golden/" + name;
}

// The trace of pages first..last (0: to the end) of a fixture, with links or without.
inline std::string trace(const std::string& file, int first = 1, int last = 0, bool links = true)
{
    pdfr::PDFDoc doc(fixture(file));
    if (!doc.isOk())
        return "# not ok\n";
    pdfr::TraceRunOptions options;
    options.firstPage = first;
    options.lastPage = last;
    options.links = links;
    return pdfr::traceDocument(doc, options);
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs of identical lines written once with their count: "updateLineWidth 1 (x198)".
inline std::string collapseRuns(const std::string& text)
{
    const std::vector<std::string> lines = splitLines(text);
    std::string out;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j < lines.size() && lines[j] == lines[i])
            ++j;
        out += lines[i];
        if (j - i > 1)
            out += " (x" + std::to_string(j - i) + ")";
        out += "\n";
        i = j;
    }
    return out;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace gfx_test
