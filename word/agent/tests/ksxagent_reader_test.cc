// ksxagent's documents opened by a real word processor: LibreOffice Writer converts them (with a
// private profile) back into PDF and into its flat XML, and poppler-utils compare the result
// with the source: page count and sizes, one page picture per page, every word in every mode,
// word positions in Exact mode, link targets, the table and vertical text.
//
// The conversions run once for the whole suite (two calls of soffice for all documents).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/agent_run.h"

namespace fs = std::filesystem;

namespace {

// Each fixture is converted once in each mode below and named "<doc>-m<mode>", e.g. "sample-m1";
// the tests rebuild those names to find the results.
const char* const kDocs[] = {"sample", "word-page-sizes", "word-links", "word-vertical"};
const int kModes[] = {0, 1, 2};

using testsupport::capture;
using testsupport::read_file;
using testsupport::shell_quote;

// Succeeds when the shell finds soffice on the search path. Both the suite setup and each test's
// SetUp ask, so the suite skips rather than fails where LibreOffice is absent.
bool have_soffice()
{
    int st = 0;
    capture("command -v soffice >/dev/null 2>&1", &st);
    return st == 0;
}

struct Size
{
    double w, h;
};
// Asking pdfinfo for pages 1 to 9999 makes it print one size line per page; "Page    2 size: 612 x
// 792 pts" becomes {612, 792}. A file that cannot be read gives an empty list, since standard
// error is dropped.
std::vector<Size> page_sizes(const fs::path& pdf)
{
    std::vector<Size> sizes;
    const std::string info =
        capture("pdfinfo -f 1 -l 9999 " + shell_quote(pdf.string()) + " 2>/dev/null");
    const std::regex line(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+) pts)");
    for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it)
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return sizes;
}

// Page 0 reads the whole document, any other number only that page. The multiset keeps repeated
// words, split at whitespace.
std::multiset<std::string> words(const fs::path& pdf, int page = 0)
{
    std::string range =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    std::istringstream in(
        capture("pdftotext" + range + " " + shell_quote(pdf.string()) + " - 2>/dev/null"));
    std::multiset<std::string> out;
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

// x is the word's left edge, y the bottom of its box (yMax) and xMax its right edge, all in
// points; page counts from 1.
struct Box
{
    std::string text;
    int page;
    double x, y, xMax;
};
// One regular expression matches both page openings and words, in document order, so the counter
// is already 1 by the first word of the first page. The groups are xMin, xMax, yMax and the text,
// taken out of that order into Box. Text stays as pdftotext escapes it, the same for source and
// result.
std::vector<Box> boxes(const fs::path& pdf)
{
    const std::string html =
        capture("pdftotext -bbox " + shell_quote(pdf.string()) + " - 2>/dev/null");
    std::vector<Box> out;
    int page = 0;
    const std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), item), end; it != end; ++it) {
        if ((*it)[0].str() == "<page ") {
            ++page;
            continue;
        }
        out.push_back(
            {(*it)[4], page, std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2])});
    }
    return out;
}

// dir stays null when soffice is missing or the temporary folder could not be made; SetUp turns
// those cases into a skip or a failure.
class KsxReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!have_soffice())
            return;
        // mkdtemp replaces the six X's in place, so the string then names the new folder.
        std::string tmpl = ::testing::TempDir() + "ksxreader-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            return;
        dir = new fs::path(tmpl);
        std::string rtfs, fodts;
        // Runs the agent with its output and errors merged, expects status 0 and adds the quoted
        // result to the list for the PDF conversion.
        auto agent = [&](const std::string& src, const std::string& name,
                         const std::string& extra) {
            const fs::path out = *dir / (name + ".rtf");
            int st = 0;
            capture(std::string(MW_AGENT_PATH) + " --src=" + shell_quote(src) +
                        " --dest=" + shell_quote(out.string()) + extra + " 2>&1",
                    &st);
            EXPECT_EQ(st, 0) << name;
            rtfs += " " + shell_quote(out.string());
            return out;
        };
        // Four documents in three modes: twelve runs.
        for (const char* doc : kDocs)
            for (int mode : kModes)
                agent(std::string(MW_FIXTURE_DIR) + "/" + doc + ".pdf",
                      std::string(doc) + "-m" + std::to_string(mode),
                      " --mode=" + std::to_string(mode));
        // The table fixture is converted only once, with table recognition and in the default
        // mode.
        agent(std::string(MW_FIXTURE_DIR) + "/word-table-3x4.pdf", "table", " --tab");
        // Only the results whose XML the link, table and vertical-text tests read are also
        // converted to flat XML. These names must match the ones given to the agent above.
        for (const char* name : {"word-links-m0", "word-links-m1", "word-links-m2", "table",
                                 "word-vertical-m0", "word-vertical-m1", "word-vertical-m2"})
            fodts += " " + shell_quote((*dir / (std::string(name) + ".rtf")).string());
        // Without an output folder soffice writes into the current one, hence the cd. The private
        // profile inside dir keeps the user's own profile out and is deleted with the folder.
        const std::string soffice = "cd " + shell_quote(dir->string()) +
                                    " && soffice --headless --norestore "
                                    "-env:UserInstallation=file://" +
                                    dir->string() + "/profile --convert-to ";
        // Failures here are not checked: a missing converted file shows up as a failed test below.
        capture(soffice + "pdf" + rtfs + " >/dev/null 2>&1");
        capture(soffice + "fodt" + fodts + " >/dev/null 2>&1");
    }
    static void TearDownTestSuite()
    {
        if (dir) {
            std::error_code ec;
            // The error_code overload keeps a removal failure from throwing out of teardown.
            fs::remove_all(*dir, ec);
            delete dir;
            dir = nullptr;
        }
    }
    void SetUp() override
    {
        // The skip comes before the assertion so that a machine without soffice skips instead of
        // failing on the null dir.
        if (!have_soffice())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed: make deps";
        ASSERT_NE(dir, nullptr);
    }
    static fs::path source(const std::string& doc)
    {
        return fs::path(MW_FIXTURE_DIR) / (doc + ".pdf");
    }
    static fs::path converted(const std::string& name, const char* ext = ".pdf")
    {
        return *dir / (name + ext);
    }
    static inline fs::path* dir = nullptr;
};

TEST_F(KsxReader, PagesSizesAndOnePicturePerPage)
{
    for (const char* doc : kDocs)
        for (int mode : kModes) {
            const std::string name = std::string(doc) + "-m" + std::to_string(mode);
            const std::vector<Size> want = page_sizes(source(doc));
            const std::vector<Size> got = page_sizes(converted(name));
            ASSERT_FALSE(want.empty()) << doc;
            if (mode == 2) {
                // Flowing text may run over into a following page, but never leaves a page
                // without text (the trailing section break would make a blank last page).
                EXPECT_GE(got.size(), want.size()) << name;
                // Pages are numbered from 1, as pdftotext's -f and -l take them.
                for (size_t p = 1; p <= got.size(); ++p)
                    EXPECT_FALSE(words(converted(name), static_cast<int>(p)).empty())
                        << name << " page " << p << " is blank";
                continue;
            }
            ASSERT_EQ(got.size(), want.size()) << name << ": no extra blank page";
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(got[i].w, want[i].w, 1.0) << name << " page " << i + 1;
                EXPECT_NEAR(got[i].h, want[i].h, 1.0) << name << " page " << i + 1;
            }
            // One JPEG of the page's size in pixels on every page.
            const std::string list = capture(
                "pdfimages -list " + shell_quote(converted(name).string()) + " 2>/dev/null");
            // Matches only pdfimages data rows of type "image": the page, width and height, then
            // colour, components and bits, then the encoding. Header lines and mask rows do not
            // match.
            const std::regex row(
                R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+(\S+))");
            std::map<int, int> perPage;
            std::istringstream lines(list);
            for (std::string l; std::getline(lines, l);) {
                std::smatch m;
                if (!std::regex_search(l, m, row))
                    continue;
                const int page = std::stoi(m[1]);
                ++perPage[page];
                EXPECT_EQ(m[4], "jpeg") << name << " page " << page;
                // The picture's pixel size must equal the page's size in points, within 1.
                EXPECT_NEAR(std::stod(m[2]), want[page - 1].w, 1.0) << name << " page " << page;
                EXPECT_NEAR(std::stod(m[3]), want[page - 1].h, 1.0) << name << " page " << page;
            }
            // operator[] gives 0 for a page with no picture, so a missing picture and a second
            // picture both fail here.
            for (size_t p = 1; p <= want.size(); ++p)
                EXPECT_EQ(perPage[static_cast<int>(p)], 1) << name << " page " << p;
        }
}

TEST_F(KsxReader, EveryWordOfTheSourceInEveryMode)
{
    for (const char* doc : kDocs) {
        const std::multiset<std::string> want = words(source(doc));
        ASSERT_FALSE(want.empty()) << doc;
        for (int mode : kModes) {
            const std::string name = std::string(doc) + "-m" + std::to_string(mode);
            const std::multiset<std::string> got = words(converted(name));
            // Only presence is checked, once per distinct word; counts and extra words in the
            // result are not compared.
            for (const std::string& w : std::set<std::string>(want.begin(), want.end()))
                EXPECT_TRUE(got.count(w) > 0) << name << ": \"" << w << "\" missing";
        }
    }
}

// Exact mode: every word stands on its source line (base line within 6 points), and every word
// that starts a run of text (no word ending just left of it on its line) also within 6 points
// across. Words further along a run move with the reader's substitute font widths.
TEST_F(KsxReader, ExactModeKeepsEveryWordWithinSixPoints)
{
    constexpr double kSlack = 6;   // points
    constexpr double kRunGap = 12; // points: a word ending this close on the left continues a run
    for (const char* doc : {"sample", "word-page-sizes", "word-links"}) {
        const std::vector<Box> want = boxes(source(doc));
        const std::vector<Box> got = boxes(converted(std::string(doc) + "-m1"));
        ASSERT_FALSE(want.empty());
        int far = 0;
        for (const Box& w : want) {
            // A word starts a run unless another word on its page, at the same y within 1 point,
            // ends at or left of its left edge and less than 12 points before it. For a word at x
            // = 100, a word ending at 95 makes it a continuation, checked only down; one ending at
            // 85 does not.
            bool startsRun = true;
            for (const Box& o : want)
                if (o.page == w.page && std::fabs(o.y - w.y) < 1 && o.xMax <= w.x &&
                    o.xMax > w.x - kRunGap)
                    startsRun = false;
            bool near = false;
            for (const Box& g : got)
                if (g.page == w.page && g.text == w.text && std::fabs(g.y - w.y) <= kSlack &&
                    (!startsRun || std::fabs(g.x - w.x) <= kSlack)) {
                    near = true;
                    break;
                }
            // Every miss is counted, but only the first ten are reported, to keep the output
            // short.
            if (!near && ++far <= 10)
                ADD_FAILURE() << doc << " page " << w.page << ": \"" << w.text << "\" at (" << w.x
                              << ", " << w.y << ") has no counterpart within 6 points";
        }
        EXPECT_EQ(far, 0) << doc;
    }
}

TEST_F(KsxReader, LinkTargetsSurviveInEveryMode)
{
    // Compared as a whole vector, so the result must hold exactly these targets in this order,
    // with braces, backslash and quotes intact.
    const std::vector<std::string> want = {
        "http://example.com/plain",       "http://example.com/a}b{c",
        "http://example.com/back\\slash", "http://example.com/say\"hi\"",
        "http://example.com/corner",      "http://example.com/flipped",
        "http://example.com/scaled"};
    // Undoes the escaping the flat XML adds: %XX becomes the byte of those two hex digits, and
    // "&quot;" and "&amp;" become their characters, so "a%7Db%7Bc" gives "a}b{c". Other entities
    // are left as they are.
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // A '%' needs two characters after it; otherwise it is copied as is.
            if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else if (s.compare(i, 6, "&quot;") == 0) {
                out += '"';
                i += 5;
            } else if (s.compare(i, 5, "&amp;") == 0) {
                out += '&';
                i += 4;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    for (int mode : kModes) {
        const std::string name = "word-links-m" + std::to_string(mode);
        const std::string xml = read_file(converted(name, ".fodt"));
        std::vector<std::string> got;
        const std::regex href(R"re(xlink:href="([^"]*)")re");
        for (std::sregex_iterator it(xml.begin(), xml.end(), href), end; it != end; ++it)
            got.push_back(decode((*it)[1]));
        EXPECT_EQ(got, want) << name;
    }
}

TEST_F(KsxReader, TableOfThreeColumnsAndFourRowsInReadingOrder)
{
    const std::string xml = read_file(converted("table", ".fodt"));
    const size_t start = xml.find("<table:table ");
    ASSERT_NE(start, std::string::npos) << "no table";
    // If the closing tag is missing, the substring runs to the end of the text.
    const std::string table = xml.substr(start, xml.find("</table:table>", start) - start);
    // The matches are lazy, so each row and each cell ends at its first closing tag.
    const std::regex row(R"(<table:table-row[^>]*>([\s\S]*?)</table:table-row>)");
    const std::regex cell(R"(<table:table-cell[^>]*>([\s\S]*?)</table:table-cell>)");
    const std::regex tag(R"(<[^>]*>)");
    const std::vector<std::vector<std::string>> want = {{"Station", "Depth", "Reading"},
                                                        {"Alder", "12", "North"},
                                                        {"Birch", "37", "South"},
                                                        {"Cedar", "58", "Western"}};
    std::vector<std::vector<std::string>> got;
    for (std::sregex_iterator r(table.begin(), table.end(), row), end; r != end; ++r) {
        const std::string cells = (*r)[1];
        got.emplace_back();
        for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) {
            // Markup inside a cell is removed and its words joined by single spaces, so paragraph
            // and span structure do not matter.
            std::string text = std::regex_replace((*c)[1].str(), tag, "");
            std::istringstream in(text);
            std::string w, joined;
            while (in >> w)
                joined += (joined.empty() ? "" : " ") + w;
            got.back().push_back(joined);
        }
    }
    EXPECT_EQ(got, want);
}

TEST_F(KsxReader, VerticalTextKeepsItsWritingMode)
{
    for (int mode : kModes) {
        const std::string name = "word-vertical-m" + std::to_string(mode);
        const std::string xml = read_file(converted(name, ".fodt"));
        // Both strings are searched for anywhere in the XML, not tied to one element.
        EXPECT_NE(xml.find("writing-mode=\"bt-lr\""), std::string::npos) << name;
        EXPECT_NE(xml.find("Upwards"), std::string::npos) << name;
    }
}

} // namespace
