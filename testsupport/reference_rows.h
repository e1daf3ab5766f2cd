// Rules across a page picture, found down one column (or standing on it, along one row), and the
// same line of a reference renderer's picture (Ghostscript at the same resolution): tests of
// thin rules compare the two.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// A run of dark pixels along a probe: its first pixel and how many.
struct dark_span
{
    int start = 0;
    int length = 0;
    bool operator==(const dark_span&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const dark_span& s)
{
    return out << s.start << "+" << s.length;
}

// Every run of dark rows, top to bottom; dark(y) says whether row y of the column is dark.
template <class Dark> std::vector<dark_span> dark_spans(int height, Dark dark)
{
    std::vector<dark_span> runs;
    bool inRun = false;
    for (int y = 0; y < height; ++y) {
        const bool d = dark(y);
        if (d && !inRun)
            runs.push_back({y, 0});
        if (d)
            ++runs.back().length;
        inRun = d;
    }
    return runs;
}

// The first row of every run of dark rows.
template <class Dark> std::vector<int> dark_runs(int height, Dark dark)
{
    std::vector<int> starts;
    for (const dark_span& s : dark_spans(height, dark))
        starts.push_back(s.start);
    return starts;
}

// Which line of pixels a probe follows.
enum class probe_line {
    column, // down column `at`: horizontal rules
    row,    // along row `at`: vertical rules
};

// Ghostscript's grey picture of `page` at `dpi` dots per inch: the dark runs down column `at`, or
// along row `at` (a grey below 128 is dark). None when Ghostscript is missing or fails.
inline std::optional<std::vector<dark_span>> reference_dark_spans(
    const std::string& pdf, int dpi, int at, int page = 1, probe_line line = probe_line::column)
{
    char path[] = "/tmp/mw-reference-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return {};
    ::close(fd);
    const std::string cmd = "timeout 60 gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r" +
                            std::to_string(dpi) + " -dFirstPage=" + std::to_string(page) +
                            " -dLastPage=" + std::to_string(page) + " -o '" + path + "' '" + pdf +
                            "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    if (status != 0)
        return std::nullopt;
    // "P5", width, height, maximum, each a token that comments ("#" to the end of the line) may
    // precede; one white-space byte, then the rows.
    std::vector<long> header;
    std::size_t pos = 0;
    while (header.size() < 4 && pos < data.size()) {
        while (pos < data.size() &&
               (std::isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        const std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        const std::string token = data.substr(start, pos - start);
        header.push_back(header.empty() ? (token == "P5" ? 0 : -1) : std::atol(token.c_str()));
    }
    ++pos;
    if (header.size() < 4 || header[0] != 0 || header[3] != 255 || at < 0)
        return std::nullopt;
    const long width = header[1], height = header[2];
    if (width <= 0 || height <= 0 || (line == probe_line::column ? width : height) <= at ||
        data.size() < pos + std::size_t(width) * std::size_t(height))
        return std::nullopt;
    auto dark = [&](long x, long y) {
        return static_cast<unsigned char>(
                   data[pos + std::size_t(y) * std::size_t(width) + std::size_t(x)]) < 128;
    };
    if (line == probe_line::row)
        return dark_spans(int(width), [&](int x) { return dark(x, at); });
    return dark_spans(int(height), [&](int y) { return dark(at, y); });
}

// The first pixels of those runs; empty when Ghostscript is missing or fails.
inline std::vector<int> reference_dark_runs(
    const std::string& pdf, int dpi, int at, int page = 1, probe_line line = probe_line::column)
{
    std::vector<int> starts;
    if (const auto spans = reference_dark_spans(pdf, dpi, at, page, line))
        for (const dark_span& s : *spans)
            starts.push_back(s.start);
    return starts;
}

} // namespace testsupport
