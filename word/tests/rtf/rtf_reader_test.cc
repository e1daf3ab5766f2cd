// The written page read back by a real word processor (LibreOffice, when installed): the link
// target with "}", "\" and '"' survives, the vertical text box keeps a vertical writing mode,
// the table has its rows, and the text after the link is not lost. Whole documents converted by
// the Word converter: links over words inside a string, turned pages, and tables with --tab.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <Link.h>
#include <Object.h>
#include <goo/GooString.h>

#include "testsupport/agent_run.h"
#include "word/tests/rtf/convertor_support.h"
#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

// The five-row price grid, a line whose words "this link" get a link below, a word in braces and a
// vertical word; with tables on, the read-back must show five table rows.
constexpr const char* kPage = R"(
grid x=72 y=100 lh=14 size=10
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
|Cherry     100      0.75
|Date         7    120.00
end
w 72 300 12 see
w 100 300 12 this
w 130 300 12 link
w 160 300 12 after
w 72 330 12 "{brace}"
word VERTICAL 400 400 412 500 vertical=2 size=10
)";

// The shell's "command -v" exits with zero only when soffice is on the PATH; the test then skips
// instead of failing.
bool haveReader()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// Reads the whole file in binary; a missing file gives an empty string, which the caller asserts
// against.
std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RtfReader, LinksTablesAndVerticalTextReadBack)
{
    if (!haveReader())
        GTEST_SKIP() << "soffice is not installed";
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl itself becomes the directory's name.
    char tmpl[] = "/tmp/rtf_reader_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir(tmpl);
    // Removes the directory on every way out of the test, including an ASSERT that returns early.
    struct Cleanup
    {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{dir};

    // The target holds '}', '\' and '"'; read back, it must appear as %7D, %5C and %22.
    Object o(new GooString("http://e.x/a}b\\c\"d"));
    LinkURI uri(&o, std::nullopt);
    const struct
    {
        const char* name;
        Mode mode;
        bool tables;
        // Number of table rows expected in the read-back; zero for Exact mode without tables.
        int rows;
    } cases[] = {{"exact", Mode::Exact, false, 0},
                 {"optimized_tables", Mode::Optimized, true, 5},
                 {"flowing_tables", Mode::Flowing, true, 5}};
    for (const auto& c : cases) {
        TextPage page;
        loadFixture(kPage, page);
        for (TextWord* w = page.words; w; w = w->next)
            if (w->str() == u"this" || w->str() == u"link")
                w->link = &uri;
        FakeMetrics metrics;
        // writePage gives only the page body; the document around it adds the header, a font table
        // for the \f10 the body uses, the page size, a color table and a closing section break.
        const std::string body = writePage(page, c.mode, c.tables, metrics).rtf;
        const std::string doc =
            "{\\rtf \\ansi\\ansicpg1252\\deff0\\viewkind1\\margt80\\margb50\\margr120\r\n"
            "{\\fonttbl{\\f10\\fswiss\\fcharset0 Arial;}}\r\n\\pgwsxn12240\\pghsxn15840\r\n"
            "{\\colortbl;\\red0\\green0\\blue0;}\r\n" +
            body + "\\sect\\sectd\\pard\\plain\r\n}\r\n";
        // Checked as a whole document (no fragment flag) before soffice sees it, so a structure
        // fault shows up here and not as a failed conversion.
        ASSERT_TRUE(rtf_check::check(doc).ok()) << rtf_check::check(doc).text();
        std::ofstream(dir / (std::string(c.name) + ".rtf"), std::ios::binary) << doc;
    }
    // A fresh profile inside the temporary directory keeps soffice off the user's own profile;
    // timeout bounds a hanging conversion at 180 seconds, and every .rtf becomes a flat ODF
    // (.fodt) file beside it.
    const std::string cmd = "cd '" + dir.string() +
                            "' && timeout 180 soffice --headless --norestore "
                            "-env:UserInstallation=file://" +
                            dir.string() + "/profile --convert-to fodt *.rtf >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fodt = readFile(dir / (std::string(c.name) + ".fodt"));
        ASSERT_FALSE(fodt.empty());
        // Exactly one hyperlink element: the two linked words must come back as a single link.
        EXPECT_EQ(countOf(fodt, "xlink:href=\"http://e.x/a%7Db%5Cc%22d\""), 1);
        // Either of the two vertical writing modes counts.
        EXPECT_GE(countOf(fodt, "writing-mode=\"bt-lr\"") + countOf(fodt, "writing-mode=\"tb-rl\""),
                  1);
        EXPECT_EQ(countOf(fodt, "<table:table-row"), c.rows);
        for (const char* w : {"Banana", "after", "{brace}", "VERTICAL"})
            EXPECT_NE(fodt.find(w), std::string::npos) << w;
    }
}

} // namespace
} // namespace word_layout

namespace {

namespace fs = std::filesystem;
using testsupport::capture;
using testsupport::shell_quote;

// Runs pdftotext to standard output and splits on white space; the multiset keeps repeated words,
// and a failed command gives an empty set.
std::multiset<std::string> pdfWords(const fs::path& pdf)
{
    std::istringstream in(capture("pdftotext " + shell_quote(pdf.string()) + " - 2>/dev/null"));
    std::multiset<std::string> out;
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

// The text of the document with runs of white space as one blank.
std::string pdfText(const fs::path& pdf)
{
    // Same extraction joined by single blanks, with a trailing blank, so a phrase broken across
    // lines still matches.
    std::istringstream in(capture("pdftotext " + shell_quote(pdf.string()) + " - 2>/dev/null"));
    std::string out;
    for (std::string w; in >> w;)
        out += w + " ";
    return out;
}

// Box of a word or of red pixels; found stays false when nothing matched.
struct WordBox
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool found = false;
};
WordBox pdfWordBox(const fs::path& pdf, const std::string& word)
{
    const std::string html =
        capture("pdftotext -bbox " + shell_quote(pdf.string()) + " - 2>/dev/null");
    // Matches pdftotext -bbox output: groups 1 to 4 are the coordinates, group 5 the word, and the
    // first exact match wins; only unsigned decimals without exponent match.
    const std::regex item(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), item), end; it != end; ++it)
        if ((*it)[5] == word)
            return {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                    std::stod((*it)[4]), true};
    return {};
}

// The box of the strong red pixels of page 1 rendered at 72 dpi (one pixel per point).
WordBox redBox(const fs::path& pdf, const fs::path& dir)
{
    // pdftoppm adds its own page suffix to the prefix, so the directory is scanned for names
    // starting with the prefix; the last match in iteration order is read.
    const fs::path prefix = dir / (pdf.stem().string() + "-red");
    capture("pdftoppm -r 72 -f 1 -l 1 " + shell_quote(pdf.string()) + " " +
            shell_quote(prefix.string()) + " 2>/dev/null");
    std::string ppm;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix.filename().string(), 0) == 0)
            ppm = ksx_test::readFile(e.path());
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Consumes the single white-space byte after the maximum value, so tellg then points at the
    // first pixel byte.
    in.get();
    WordBox b;
    if (magic != "P6" || w <= 0 || h <= 0)
        return b;
    const size_t start = static_cast<size_t>(in.tellg());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes per pixel in row order: pixel (x = 2, y = 1) of a 100-pixel-wide image
            // starts 3 × (100 + 2) = 306 bytes after the header.
            const size_t i = start + 3 * (static_cast<size_t>(y) * w + x);
            // A truncated image ends the scan, returning the box found so far.
            if (i + 2 >= ppm.size())
                return b;
            const auto r = static_cast<unsigned char>(ppm[i]);
            const auto g = static_cast<unsigned char>(ppm[i + 1]);
            const auto bl = static_cast<unsigned char>(ppm[i + 2]);
            // Strong red: red above 200, green and blue below 80.
            if (r > 200 && g < 80 && bl < 80) {
                // The first hit sets the box to that one pixel; later hits widen it.
                if (!b.found)
                    b = {double(x), double(y), double(x), double(y), true};
                b.xMin = std::min(b.xMin, double(x));
                b.xMax = std::max(b.xMax, double(x));
                b.yMin = std::min(b.yMin, double(y));
                b.yMax = std::max(b.yMax, double(y));
            }
        }
    return b;
}

// Converts every document once per suite into a shared directory; the tests only read the results.
class ConvertedReader : public ::testing::Test
{
protected:
    struct Doc
    {
        const char* name;
        const char* source;
        ksx_test::Mode mode;
        bool tables;
    };
    // The name is the output file's stem; names starting with "links" are also converted to .fodt,
    // and m0, m1 and m2 pair with Optimized, Exact and Flowing as listed.
    static inline const Doc kDocs[] = {
        {"links-m0", "word-links-whole.pdf", ksx_test::Mode::Optimized, false},
        {"links-m1", "word-links-whole.pdf", ksx_test::Mode::Exact, false},
        {"links-m2", "word-links-whole.pdf", ksx_test::Mode::Flowing, false},
        {"links-adjacent-m0", "word-links-adjacent.pdf", ksx_test::Mode::Optimized, false},
        {"links-adjacent-m1", "word-links-adjacent.pdf", ksx_test::Mode::Exact, false},
        {"links-adjacent-m2", "word-links-adjacent.pdf", ksx_test::Mode::Flowing, false},
        {"rotate90", "turn-rotate90.pdf", ksx_test::Mode::Exact, false},
        {"rotate180", "turn-rotate180.pdf", ksx_test::Mode::Exact, false},
        {"drawn-turned", "turn-drawn-turned.pdf", ksx_test::Mode::Exact, false},
        {"rotate90-m0", "turn-rotate90.pdf", ksx_test::Mode::Optimized, false},
        {"table-m0", "word-table-3x4.pdf", ksx_test::Mode::Optimized, true},
        {"table-m1", "word-table-3x4.pdf", ksx_test::Mode::Exact, true},
        {"table-m2", "word-table-3x4.pdf", ksx_test::Mode::Flowing, true},
    };

    // Without soffice, or if mkdtemp fails, dir stays null; SetUp then skips or fails each test.
    static void SetUpTestSuite()
    {
        if (std::system("command -v soffice >/dev/null 2>&1") != 0)
            return;
        std::string tmpl = ::testing::TempDir() + "rtf_reader_docs_XXXXXX";
        // mkdtemp writes the generated name into the std::string's own buffer through data().
        if (::mkdtemp(tmpl.data()) == nullptr)
            return;
        // Allocated here and freed in TearDownTestSuite.
        dir = new fs::path(tmpl);
        std::string rtfs, links;
        for (const Doc& d : kDocs) {
            ksx_test::Options o;
            o.mode = d.mode;
            o.tables = d.tables;
            const fs::path out = *dir / (std::string(d.name) + ".rtf");
            const ksx_test::Conversion c =
                ksx_test::convert(ksx_test::fixture(d.source), o, out.string());
            // EXPECT rather than ASSERT, so one document with reports does not stop the others
            // from being converted.
            EXPECT_TRUE(c.reports.empty()) << d.name;
            rtfs += " " + shell_quote(out.string());
            // rfind with position 0 tests for the "links" prefix.
            if (std::string(d.name).rfind("links", 0) == 0)
                links += " " + shell_quote(out.string());
        }
        const std::string soffice = "cd " + shell_quote(dir->string()) +
                                    " && timeout 300 soffice --headless --norestore "
                                    "-env:UserInstallation=file://" +
                                    dir->string() + "/profile --convert-to ";
        // One soffice call turns every RTF into PDF, a second turns the link documents into .fodt;
        // their results are not checked here, so a failed conversion shows up later as an empty
        // read or a word not found.
        capture(soffice + "pdf" + rtfs + " >/dev/null 2>&1");
        capture(soffice + "fodt" + links + " >/dev/null 2>&1");
    }
    // The error_code overload of remove_all reports failure without throwing.
    static void TearDownTestSuite()
    {
        if (dir) {
            std::error_code ec;
            fs::remove_all(*dir, ec);
            delete dir;
            dir = nullptr;
        }
    }
    void SetUp() override
    {
        if (std::system("command -v soffice >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "soffice is not installed";
        // Reached with soffice installed only if SetUpTestSuite's mkdtemp failed.
        ASSERT_NE(dir, nullptr);
    }
    // Path of a converted output in the shared directory; the default extension is .pdf.
    static fs::path converted(const std::string& name, const char* ext = ".pdf")
    {
        return *dir / (name + ext);
    }
    static inline fs::path* dir = nullptr;
};

struct LinkCase
{
    const char* target;
    const char* text;
};

// The hyperlinks LibreOffice reads from a converted document: (target, its words joined by
// single blanks).
std::vector<std::pair<std::string, std::string>> readLinks(const fs::path& fodt)
{
    // Group 1 is the href, group 2 the content up to the first closing tag, taken lazily; [\s\S]
    // lets the content span line breaks.
    const std::regex anchor(R"re(<text:a [^>]*xlink:href="([^"]*)"[^>]*>([\s\S]*?)</text:a>)re");
    const std::regex tag(R"(<[^>]*>)");
    const std::string xml = ksx_test::readFile(fodt);
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(xml.begin(), xml.end(), anchor), end; it != end; ++it) {
        // Tags are removed before splitting, so a word cut by a span joins again:
        // "link<text:span>end</text:span>" reads "linkend".
        std::istringstream in(std::regex_replace((*it)[2].str(), tag, ""));
        std::string text;
        for (std::string w; in >> w;)
            text += (text.empty() ? "" : " ") + w;
        found.emplace_back((*it)[1], text);
    }
    return found;
}

// Each target is exactly one hyperlink, holding exactly its words.
void expectOneLinkEach(const fs::path& fodt, const std::vector<LinkCase>& cases)
{
    // An empty result means a missing or unconverted file; the ASSERT stops before every case
    // reports a count of zero.
    const auto found = readLinks(fodt);
    ASSERT_FALSE(found.empty()) << fodt;
    for (const LinkCase& k : cases) {
        int n = 0;
        for (const auto& [target, text] : found)
            if (target == k.target) {
                ++n;
                EXPECT_EQ(text, k.text) << k.target;
            }
        // n counts anchors with this target; one is required, so a link split into two anchors, or
        // dropped, fails even when the words match.
        EXPECT_EQ(n, 1) << k.target;
    }
}

// A link over one word inside a string, and one over a whole string, is one hyperlink holding
// exactly its words.
TEST_F(ConvertedReader, LinksHoldEveryWordOfTheirRectangle)
{
    const std::vector<LinkCase> cases = {
        {"http://example.com/middle", "link"},
        {"http://example.com/end", "linkend"},
        {"http://example.com/gap", "gapword"},
        {"http://example.com/whole", "1.1. Introduction and overview"}};
    for (const char* name : {"links-m0", "links-m1", "links-m2"}) {
        SCOPED_TRACE(name);
        expectOneLinkEach(converted(name, ".fodt"), cases);
    }
}

// A linked word right after a word linked elsewhere starts its own hyperlink: two contents
// entries on consecutive lines, and two words of one line, keep their own targets.
TEST_F(ConvertedReader, AdjacentLinksWithDifferentTargetsAreSeparateHyperlinks)
{
    const std::vector<LinkCase> cases = {
        {"http://example.com/gnu", "1.6. What is GNU"},
        {"http://example.com/pronunciation", "1.7. How does one pronounce Debian"},
        {"http://example.com/alpha", "alpha"},
        {"http://example.com/beta", "beta"}};
    for (const char* name : {"links-adjacent-m0", "links-adjacent-m1", "links-adjacent-m2"}) {
        SCOPED_TRACE(name);
        expectOneLinkEach(converted(name, ".fodt"), cases);
    }
}

// Each turned page is one page whose text reads left to right with every word of the source,
// and whose picture stands in the same orientation: the red mark drawn below the heading is
// found below the heading.
TEST_F(ConvertedReader, TurnedPagesReadLeftToRightOverAPictureInTheSameOrientation)
{
    // The words of turn-rotate90.pdf are the reference for all four converted documents.
    const std::multiset<std::string> want = pdfWords(ksx_test::fixture("turn-rotate90.pdf"));
    ASSERT_FALSE(want.empty());
    for (const char* name : {"rotate90", "rotate180", "drawn-turned", "rotate90-m0"}) {
        SCOPED_TRACE(name);
        const fs::path pdf = converted(name);
        // pdfinfo pads the count with blanks; the exact string requires one page.
        EXPECT_NE(capture("pdfinfo " + shell_quote(pdf.string()) + " 2>/dev/null")
                      .find("Pages:           1\n"),
                  std::string::npos);
        const std::multiset<std::string> got = pdfWords(pdf);
        for (const std::string& w : std::set<std::string>(want.begin(), want.end()))
            EXPECT_GT(got.count(w), 0u) << w;
        const std::string text = pdfText(pdf);
        size_t at = 0;
        // Each line is searched from where the previous one was found, so the lines must come in
        // this order; a missing line leaves `at` as it was, so later lines are still checked.
        for (const char* line :
             {"Heading of the turned page", "Every word of this line reads left to right",
              "Third line closes the little paragraph"}) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << text;
            if (found != std::string::npos)
                at = found;
        }
        // A block frame of the Optimized mode covers the mark: LibreOffice paints a frame
        // without a fill of its own with the page's background, over the page picture.
        if (std::string(name) == "rotate90-m0")
            continue;
        const WordBox heading = pdfWordBox(pdf, "Heading");
        // At 72 dpi a pixel is a point, so the red box compares directly with the pdftotext boxes.
        const WordBox red = redBox(pdf, *dir);
        ASSERT_TRUE(heading.found);
        ASSERT_TRUE(red.found) << "no page picture";
        // The mark starts within 10 points of the heading's left edge, its top lies below the
        // heading's top and less than 15 points below its bottom, and it is over 150 points wide.
        EXPECT_NEAR(red.xMin, heading.xMin, 10);
        EXPECT_GT(red.yMin, heading.yMin);
        EXPECT_LT(red.yMin, heading.yMax + 15);
        EXPECT_GT(red.xMax - red.xMin, 150) << "the mark runs along the heading";
    }
}

// With --tab, a heading written above a table and the page picture both arrive.
TEST_F(ConvertedReader, TablesKeepTheHeadingAboveThemAndThePagePicture)
{
    const std::multiset<std::string> want = pdfWords(ksx_test::fixture("word-table-3x4.pdf"));
    ASSERT_FALSE(want.empty());
    for (const char* name : {"table-m0", "table-m1", "table-m2"}) {
        SCOPED_TRACE(name);
        const fs::path pdf = converted(name);
        const std::multiset<std::string> got = pdfWords(pdf);
        for (const std::string& w : std::set<std::string>(want.begin(), want.end()))
            EXPECT_GT(got.count(w), 0u) << w;
        const std::string list =
            capture("pdfimages -list " + shell_quote(pdf.string()) + " 2>/dev/null");
        // pdfimages -list prints the image type in its own column; " jpeg " there marks the page
        // picture.
        EXPECT_NE(list.find(" jpeg "), std::string::npos) << "no page picture\n" << list;
    }
}

} // namespace
