// Hand-built HTML pages: a fake width measurer with fixed advances, a device writing into a
// temporary folder, words from the layout fixture format; html_test::parsed_items (Python's
// html.parser) reports what a browser takes as script, event handler, link and text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <Link.h>
#include <Object.h>

#include "PDFR/pdf_uline_processor.h"
#include "html/HtmOutputDev.h"
#include "html/tests/html_test_util.h"
#include "html/HtmlLayout.h"
#include "word/LayoutFixture.h"

namespace htm_test {

namespace fs = std::filesystem;

// Every character is 0.5 em wide; 96 screen pixels per inch; underlines as given.
class FakeMetrics : public html_layout::HtmMetrics
{
public:
    struct Segment
    {
        double xmin, xmax, y;
    };

    void setFont(const std::string& face, float s, bool, bool) override
    {
        faces.push_back(face);
        size = s;
    }
    double width(std::string_view text) override { return text.size() * size * 0.5 / 72.0; }
    double width(std::u16string_view text) override { return text.size() * size * 0.5 / 72.0; }
    double pixelsPerPoint() override { return 96.0 / 72.0; }
    bool isUnderline(double x, double y) override
    {
        for (const Segment& s : underlines)
            if (x >= s.xmin && x <= s.xmax && std::abs(y - s.y) <= 2.5)
                return true;
        return false;
    }

    double size = 0;
    std::vector<std::string> faces;
    std::vector<Segment> underlines;
};

using testsupport::read_file;

inline void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A temporary folder made current for the test's lifetime.
class TempCwd
{
public:
    TempCwd()
    {
        std::string tmpl = ::testing::TempDir() + "lmx-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        path = tmpl;
        saved = fs::current_path();
        fs::current_path(path);
    }
    ~TempCwd()
    {
        std::error_code ec;
        fs::current_path(saved, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
    fs::path saved;
};

// The device of one conversion in a temporary folder, with the fake measurer and an underline
// detector.
struct HandDevice
{
    explicit HandDevice(const std::string& title = "doc.pdf", bool single = false, int pages = 1)
        : dev(title, single, pages)
    {
        dev.setMetrics(&metrics);
    }

    // Lays out and writes one page built from fixture statements; returns what the page file
    // holds afterwards (index.html in single-file mode).
    std::string page(std::string_view fixture, void (*decorate)(html_layout::TextPage&) = nullptr)
    {
        word_layout::loadFixture(fixture, dev.page());
        if (decorate)
            decorate(dev.page());
        return writeCurrent();
    }
    std::string writeCurrent()
    {
        const int n = dev.pageNumber();
        dev.endPage();
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.html", n);
        return read_file(fs::exists(name) ? fs::path(name) : fs::path("index.html"));
    }

    TempCwd cwd;
    pdf_uline_processor ulines;
    FakeMetrics metrics;
    HtmOutputDev dev;
};

// The first word of the page's word list whose text is `text`.
inline html_layout::TextWord* findWord(html_layout::TextPage& page, std::u16string_view text)
{
    for (html_layout::TextWord* w = page.words; w; w = w->next)
        if (w->str() == text)
            return w;
    ADD_FAILURE() << "no such word";
    return nullptr;
}

// A URI action as a link annotation holds it. The caller keeps it alive while the page exists.
inline std::unique_ptr<LinkURI> uriAction(const std::string& uri)
{
    Object o(new GooString(uri));
    return std::make_unique<LinkURI>(&o, std::nullopt);
}

using html_test::parsed_items;
using html_test::starting;

} // namespace htm_test
