// Helpers of the RTF writer tests: a width measurer with fixed advances, the engine's global
// parameters (the writer needs the text encoding), and pages loaded from layout fixtures,
// analysed and written into a string.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "word/LayoutDump.h"
#include "word/LayoutFixture.h"
#include "word/RtfWriter.h"
#include "word/TextLayout.h"
#include "word/tests/rtf/rtf_check.h"

namespace word_layout::rtf_test {

// Every byte advances `advance` × the font size; underlines are explicit segments.
class FakeMetrics : public RtfMetrics
{
public:
    explicit FakeMetrics(double advance = 0.5) : advance_(advance) {}
    void setFont(const std::string& face, float size, bool, bool) override
    {
        face_ = face;
        size_ = size;
        ++fontCalls;
    }
    double width(std::string_view text) override
    {
        return static_cast<double>(text.size()) * advance_ * size_ / 72;
    }
    bool isUnderline(double x, double y) override
    {
        for (const auto& u : underlines)
            if (x >= u.x0 && x <= u.x1 && y >= u.y - 2.5 && y <= u.y + 2.5)
                return true;
        return false;
    }
    struct Segment
    {
        double x0, x1, y;
    };
    std::vector<Segment> underlines;
    int fontCalls = 0;

private:
    double advance_;
    std::string face_;
    double size_ = 0;
};

// The engine's parameters, once per test binary (the writer asks them for the text encoding).
inline void ensureGlobalParams()
{
    static std::unique_ptr<pdfr::GlobalParams> params;
    if (!pdfr::GlobalParams::exists())
        params = std::make_unique<pdfr::GlobalParams>();
}

// A memory stream that collects what the writer writes.
class MemStream
{
public:
    MemStream() { f_ = open_memstream(&buf_, &size_); }
    ~MemStream()
    {
        if (f_)
            std::fclose(f_);
        std::free(buf_);
    }
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;
    std::FILE* file() { return f_; }
    std::string str()
    {
        std::fflush(f_);
        return std::string(buf_, size_);
    }

private:
    std::FILE* f_ = nullptr;
    char* buf_ = nullptr;
    size_t size_ = 0;
};

enum class Mode { Exact, Optimized, Flowing };
inline const char* modeName(Mode m)
{
    return m == Mode::Exact ? "exact" : m == Mode::Optimized ? "optimized" : "flowing";
}

struct Written
{
    std::string rtf;
    double fontScaleAfter = 0;
};

// Analyses the page as the converter does for the mode and writes it.
inline Written writePage(TextPage& page,
                         Mode mode,
                         bool tables,
                         RtfMetrics& metrics,
                         LayoutContext* ctx = nullptr,
                         const RtfPalette& palette = RtfPalette())
{
    ensureGlobalParams();
    LayoutContext local;
    LayoutContext& c = ctx ? *ctx : local;
    AnalysisOptions a;
    a.tables_mode = tables;
    a.physLayout_mode = mode == Mode::Exact;
    a.physLayout = mode == Mode::Exact;
    a.fontScale = c.fontScale;
    page.coalesce(a);
    RtfDumpOptions o;
    o.physLayout = mode == Mode::Exact;
    o.noframe_mode = mode == Mode::Flowing;
    o.context = &c;
    o.metrics = &metrics;
    MemStream s;
    page.dump(s.file(), output_to_file, o, palette);
    return {s.str(), c.fontScale};
}

inline Written writeFixture(std::string_view fixture,
                            Mode mode,
                            bool tables = false,
                            RtfMetrics* metrics = nullptr)
{
    FakeMetrics fake;
    TextPage page;
    loadFixture(fixture, page);
    return writePage(page, mode, tables, metrics ? *metrics : fake);
}

inline int countOf(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size()))
        ++n;
    return n;
}

// The colour cube of the output device: red outermost, blue innermost.
inline RtfPalette colourCube()
{
    RtfPalette p;
    const double levels[] = {0, 0.25, 0.5, 0.75, 1.0};
    for (double r : levels)
        for (double g : levels)
            for (double b : levels)
                p.push_back({r, g, b});
    return p;
}

} // namespace word_layout::rtf_test
