// Pages in scripts beyond Latin-1, converted for real and read back without a browser: every
// line's font size against the height of its line in the PDF (pdftotext), and the text of each
// line block against pdftotext's line text.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "html/lumbrix_convertor.h"
#include "html/tests/html_test_util.h"

namespace fs = std::filesystem;
using testsupport::fixture;

namespace {

// One positioned text block of a page file.
struct block
{
    int left = 0, top = 0;
    double fontPx = 0; // the line span's font size, 0 without one
    std::string text;  // UTF-8, tags and line feeds removed, character references resolved
};

void putUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::vector<block> blocks(const std::string& html)
{
    std::vector<block> out;
    const std::string open = "<div class=\"pos\" id=\"_";
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        block b;
        if (std::sscanf(html.c_str() + at + open.size(), "%d:%d", &b.left, &b.top) != 2)
            continue;
        const size_t start = html.find('>', at) + 1;
        const std::string inner = html.substr(start, html.find("</div>", start) - start);
        if (inner.find("<img") != std::string::npos)
            continue; // the page picture
        if (const size_t fs = inner.find("font-size:"); fs != std::string::npos)
            b.fontPx = std::stod(inner.substr(fs + 10));
        bool inTag = false;
        for (size_t i = 0; i < inner.size(); ++i) {
            const char c = inner[i];
            if (c == '<') {
                inTag = true;
            } else if (c == '>') {
                inTag = false;
            } else if (!inTag && c == '&' && inner.compare(i, 2, "&#") == 0) {
                const size_t end = inner.find(';', i);
                putUtf8(b.text, static_cast<unsigned>(std::stoul(inner.substr(i + 2))));
                i = end;
            } else if (!inTag && c != '\n') {
                b.text += c;
            }
        }
        out.push_back(b);
    }
    return out;
}

// pdftotext's lines of page 1 (browser_probe.py pdflines: left, top, width, height in pixels at
// 100 dpi, the page pictures' scale, and the words joined by blanks).
struct pdf_line
{
    double left = 0, top = 0, width = 0, height = 0;
    std::string text;
};

std::vector<pdf_line> pdfLines(const char* name)
{
    const std::string out = testsupport::capture(
        "python3 " +
        testsupport::shell_quote(std::string(MW_SOURCE_DIR) + "/html/tests/browser_probe.py") +
        " pdflines " + testsupport::shell_quote(fixture(name)) + " 1");
    std::vector<pdf_line> lines;
    std::istringstream in(out);
    std::string row;
    while (std::getline(in, row)) {
        pdf_line l;
        std::istringstream f(row);
        std::string cell;
        std::vector<std::string> cells;
        while (std::getline(f, cell, '\t'))
            cells.push_back(cell);
        if (cells.size() < 5)
            continue;
        l.left = std::stod(cells[0]);
        l.top = std::stod(cells[1]);
        l.width = std::stod(cells[2]);
        l.height = std::stod(cells[3]);
        l.text = cells[4];
        lines.push_back(l);
    }
    return lines;
}

class Scripts : public html_test::folder_test
{
protected:
    std::vector<block> convert(const char* name)
    {
        fs::remove_all(dir / "site");
        fs::create_directory(dir / "site");
        lumbrix_convertor conv(lumbrix_build::console);
        conv.src = fixture(name);
        conv.dest = "site";
        conv();
        EXPECT_TRUE(reports.empty()) << reports[0];
        return blocks(testsupport::read_file(dir / "site" / "page_001.html"));
    }
};

// The block of a PDF line: the one whose position is the line's (a block stands 2 pixels above
// its box).
const block* blockAt(const std::vector<block>& html, const pdf_line& p)
{
    for (const block& b : html)
        if (std::abs(b.left - p.left) <= 2 && std::abs(b.top + 2 - p.top) <= 2)
            return &b;
    return nullptr;
}

// Lines of Cyrillic capitals (whose low bytes are control codes) and of CJK characters get the
// size of their PDF line, and Latin lines after them keep theirs: the line's font is as tall as
// its PDF line (the fixtures' fonts are one em from ascent to descent), within -20 % and +25 %.
TEST_F(Scripts, NonLatinLinesGetTheSizeOfTheirPdfLine)
{
    for (const char* name : {"html-cyrillic.pdf", "html-cjk.pdf"}) {
        SCOPED_TRACE(name);
        const std::vector<block> html = convert(name);
        const std::vector<pdf_line> pdf = pdfLines(name);
        ASSERT_GE(pdf.size(), 20u);
        for (const pdf_line& p : pdf) {
            const block* b = blockAt(html, p);
            ASSERT_NE(b, nullptr) << p.text;
            // CSS pixels are 96 a inch, the PDF line's 100.
            const double ratio = b->fontPx / (p.height * 0.96);
            EXPECT_TRUE(ratio > 0.8 && ratio < 1.25)
                << p.text << ": " << b->fontPx << "px for a line " << p.height << "px high";
        }
    }
}

// Each block holds the text that pdftotext finds on its line: CJK characters shown one at a
// time in alternating fonts have no blank between them, phrases set apart keep theirs.
TEST_F(Scripts, LineTextIsTheTextPdftotextFinds)
{
    for (const char* name : {"html-cjk-subfonts.pdf", "html-cjk.pdf", "html-cyrillic.pdf"}) {
        SCOPED_TRACE(name);
        const std::vector<block> html = convert(name);
        const std::vector<pdf_line> pdf = pdfLines(name);
        ASSERT_GE(pdf.size(), 3u);
        for (const pdf_line& p : pdf) {
            const block* b = blockAt(html, p);
            ASSERT_NE(b, nullptr) << p.text;
            EXPECT_EQ(b->text, p.text);
        }
    }
}

} // namespace
