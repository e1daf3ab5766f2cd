// Acceptance of the real lmxagent program: arguments, messages (byte for byte), streams, exit
// status and the files it writes. Every run gets its own settings folder (XDG_CONFIG_HOME),
// which must stay empty, and working folder.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/agent_run.h"
#include "testsupport/cut_source.h"
#include "testsupport/heavy_colour.h"
#include "testsupport/stroke_clips.h"
#include "testsupport/text_lines.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage = "LMXAGENT v1.3\nUsage: LMXAGENT.EXE OPTIONS\n\n"
                           "   --dest=...   path to the destination HTML document\n"
                           "   --help       display this help message and exit\n"
                           "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
                           "   --no_pict    don't convert pictures\n"
                           "   --pswd=...   password for the source PDF document (if any)\n"
                           "   --single     convert PDF file into a single HTML file\n"
                           "   --src=...    path to the source PDF document\n\n";
const std::string kCannotRead = "The program cannot read PDF document. It might be corrupted or "
                                "does not comply with Adobe PDF format.";
const std::string kSourceMissing =
    "Source file does not exist.\nPlease verify the correct file name was given.\n";

const char* const kFrameFiles[] = {
    "bookmark.html", "dfirst.gif", "dlast.gif",  "dminus.gif", "dnext.gif", "dplus.gif",
    "dprev.gif",     "efirst.gif", "elast.gif",  "eminus.gif", "enext.gif", "eplus.gif",
    "eprev.gif",     "func.js",    "index.html", "nav.html",   "page.gif",
};

using testsupport::fixture;
using testsupport::read_file;
using testsupport::run_result;

std::vector<std::string> files_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The frame files and, for each page, its HTML file and picture.
std::vector<std::string> page_set(int pages)
{
    std::vector<std::string> names(std::begin(kFrameFiles), std::end(kFrameFiles));
    for (int i = 1; i <= pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.html", i);
        names.push_back(name);
        std::snprintf(name, sizeof name, "page_%03d.jpg", i);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Width and height from a JPEG's first frame header; 0 x 0 when there is none.
std::pair<int, int> jpeg_size(const std::string& jpeg)
{
    if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xff\xd8") != 0)
        return {0, 0};
    auto byte = [&](size_t at) { return static_cast<std::uint8_t>(jpeg[at]); };
    for (size_t at = 2; at + 9 < jpeg.size();) {
        if (byte(at) != 0xff)
            return {0, 0};
        const int marker = byte(at + 1);
        const size_t length = size_t(byte(at + 2)) << 8 | byte(at + 3);
        if (marker >= 0xc0 && marker <= 0xc3)
            return {int(byte(at + 7)) << 8 | byte(at + 8), int(byte(at + 5)) << 8 | byte(at + 6)};
        at += 2 + length;
    }
    return {0, 0};
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LmxAgent : public testsupport::agent_test
{
protected:
    LmxAgent() : agent_test("lmxagent") {}

    run_result run(const std::vector<std::string>& args)
    {
        // The sanitizer build's leak checker would list its suppressions on standard error.
        return testsupport::run_program(
            MW_AGENT_PATH, args, work,
            {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}});
    }

    // The same with HOME set to the test folder, where the engine looks for "pdfrc".
    run_result run_with_home(const std::vector<std::string>& args)
    {
        return testsupport::run_program(MW_AGENT_PATH, args, work,
                                        {{"XDG_CONFIG_HOME", config.string()},
                                         {"LSAN_OPTIONS", "print_suppressions=0"},
                                         {"HOME", dir.string()}});
    }

    bool settings_made() const { return fs::exists(config / "Morrowick"); }
};

// A source cut while the agent converts it: the cannot-read message and 255, or the whole
// conversion of the file as it was; never a signal and never a success with pages missing.
TEST_F(LmxAgent, ASourceCutDuringTheConversionIsUnreadableNeverASignal)
{
    testsupport::expect_cut_source_is_unreadable(
        MW_AGENT_PATH,
        {"--src=" + (dir / "doc.pdf").string(), "--dest=" + (dir / "doc.html").string()}, work,
        {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
        testsupport::fixture("text-400-pages.pdf"), dir / "doc.pdf", dir / "doc.html");
}

struct refusal
{
    const char* name;
    std::vector<std::string> args; // "@" stands for the test folder, "%" for the fixtures
    std::string out, err;
};

TEST_F(LmxAgent, RefusedCommandLines)
{
    std::ofstream(dir / "file.html") << "a file";
    const refusal cases[] = {
        {"no arguments", {}, "", kUsage},
        {"seven arguments",
         {"--single", "--single", "--single", "--single", "--single", "--single", "--single"},
         "",
         kUsage},
        {"--help stops at once", {"--src=%/hello.pdf", "--help", "--dest=@/out"}, "", kUsage},
        {"a positional argument", {"--src=%/hello.pdf", "@/out"}, "", kUsage},
        {"--dest without its equals sign is positional",
         {"--src=%/hello.pdf", "--dest"},
         "",
         kUsage},
        {"no source", {"--dest=@/out", "--single"}, "", "You must specify the source file\n"},
        {"a missing source", {"--src=@/none.pdf", "--dest=@/out"}, "", kSourceMissing},
        {"a source that is a folder", {"--src=@", "--dest=@/out"}, "", kSourceMissing},
        {"no destination", {"--src=%/hello.pdf"}, "", "You must specify the destination path\n"},
        {"a destination that is a file",
         {"--src=%/hello.pdf", "--dest=@/file.html"},
         "",
         "You must enter path to the resulting HTML files, not a file name\n"},
        {"a destination below a file",
         {"--src=%/hello.pdf", "--dest=@/file.html/out"},
         "",
         "File exists\n"},
    };
    for (const refusal& c : cases) {
        const run_result r = run(testsupport::expand_places(c.args, dir));
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.name << ": nothing made";
        EXPECT_FALSE(settings_made()) << c.name;
    }
    EXPECT_EQ(read_file(dir / "file.html"), "a file");
    EXPECT_EQ(kUsage.size(), 419u);
}

// The document is opened by the conversion, after the destination folder was made: it stays,
// empty.
TEST_F(LmxAgent, DocumentsThatDoNotOpen)
{
    const refusal cases[] = {
        {"a wrong password",
         {"--src=%/encrypted-rc4-128.pdf", "--pswd=wrong", "--dest=@/out"},
         "Error:\nIncorrect password\n",
         ""},
        {"no password",
         {"--src=%/encrypted-rc4-128.pdf", "--dest=@/out"},
         "Error:\nIncorrect password\n",
         ""},
        {"a damaged document",
         {"--src=%/damaged-not-pdf.pdf", "--dest=@/out"},
         "Error:\n" + kCannotRead + "\n",
         ""},
    };
    for (const refusal& c : cases) {
        const run_result r = run(testsupport::expand_places(c.args, dir));
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_TRUE(fs::is_directory(dir / "out")) << c.name;
        EXPECT_TRUE(fs::is_empty(dir / "out")) << c.name;
        fs::remove_all(dir / "out");
    }
    EXPECT_FALSE(settings_made());
}

TEST_F(LmxAgent, NewFolderChainGetsThePageSet)
{
    const fs::path out = dir / "new" / "a.b" / "c";
    const run_result r =
        run({"--src=" + fixture("html-page-heights.pdf"), "--dest=" + out.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(files_in(out), page_set(3));
    EXPECT_EQ(count(read_file(out / "nav.html"), "\n    var lastpage = 3;\n"), 1u);
    EXPECT_EQ(jpeg_size(read_file(out / "page_001.jpg")), std::make_pair(850, 1100));
    EXPECT_EQ(jpeg_size(read_file(out / "page_002.jpg")),
              std::make_pair(850, 833)); // rounded; the page file says ceil
    EXPECT_EQ(jpeg_size(read_file(out / "page_003.jpg")), std::make_pair(850, 556));
    EXPECT_NE(read_file(out / "page_002.html").find("src=\"page_002.jpg\""), std::string::npos);
    EXPECT_FALSE(settings_made());
    EXPECT_TRUE(files_in(work).empty()) << "nothing written outside the destination";
}

// Relative paths are taken against the folder the agent was started in, although the
// conversion runs in the destination folder.
TEST_F(LmxAgent, RelativeSourceAndDestination)
{
    fs::create_directories(work / "docs");
    fs::copy_file(fixture("hello.pdf"), work / "docs" / "hello.pdf");
    const run_result r = run({"--dest=site", "--src=docs/hello.pdf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(files_in(work / "site"), page_set(1));
    EXPECT_NE(read_file(work / "site" / "page_001.html").find("/docs/hello.pdf"), std::string::npos)
        << "the title names the source by its full path";
}

TEST_F(LmxAgent, UserOrOwnerPasswordOpensTheDocument)
{
    for (const char* pswd : {"user", "owner"}) {
        const fs::path out = dir / pswd;
        const run_result r = run({"--src=" + fixture("encrypted-rc4-128.pdf"),
                                  "--dest=" + out.string(), std::string("--pswd=") + pswd});
        EXPECT_EQ(r.status, 0) << pswd << r.out << r.err;
        EXPECT_EQ(files_in(out), page_set(2)) << pswd;
    }
}

TEST_F(LmxAgent, SingleFileStacksThePages)
{
    const fs::path out = dir / "single";
    const run_result r =
        run({"--single", "--src=" + fixture("html-page-heights.pdf"), "--dest=" + out.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"index.html", "page_001.jpg", "page_002.jpg",
                                                       "page_003.jpg"}));
    const std::string index = read_file(out / "index.html");
    EXPECT_EQ(count(index, "<html>"), 1u);
    EXPECT_EQ(count(index, "</html>"), 1u);
    // Each picture block stands below the pages before it: 1100 and 834 pixels high.
    const size_t p1 = index.find("<div class=\"pos\" id=\"_0:0\" style=\"top:0\">\n<img "
                                 "name=\"_1100:850\" src=\"page_001.jpg\"");
    const size_t p2 = index.find("<div class=\"pos\" id=\"_0:0\" style=\"top:1100\">\n<img "
                                 "name=\"_834:850\" src=\"page_002.jpg\"");
    const size_t p3 = index.find("<div class=\"pos\" id=\"_0:0\" style=\"top:1934\">\n<img "
                                 "name=\"_556:850\" src=\"page_003.jpg\"");
    EXPECT_NE(p1, std::string::npos) << index;
    EXPECT_NE(p2, std::string::npos);
    EXPECT_NE(p3, std::string::npos);
    EXPECT_TRUE(p1 < p2 && p2 < p3);
    EXPECT_LT(index.rfind("</html>"), index.size());
    EXPECT_GT(index.rfind("</html>"), p3);
}

// Without drawing the page picture is white; the same page with its blue bar is not.
// Underlined text whose underline band ends a hair short of the clip around the page (at 575.99998
// points, the clip at 576: 800 pixels at 100 dpi): the band's last pixel column is beyond the clip
// and is not painted, but the underline still reaches the last letter, in both modes.
TEST_F(LmxAgent, AnUnderlineEndingAtTheClipKeepsItsLastLetter)
{
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single file" : "page files");
        const fs::path out = dir / (single ? "single" : "pages");
        std::vector<std::string> args = {"--src=" + fixture("render-link-underline-at-clip.pdf"),
                                         "--dest=" + out.string()};
        if (single)
            args.push_back("--single");
        const run_result r = run(args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string html = read_file(out / (single ? "index.html" : "page_001.html"));
        EXPECT_NE(html.find("<U>N</U><U>e</U><U>x</U><U>t</U>"), std::string::npos) << html;
    }
}

TEST_F(LmxAgent, DrawingSwitchesReachTheRenderer)
{
    auto picture = [&](const std::vector<std::string>& extra, const char* name) {
        std::vector<std::string> args = {"--src=" + fixture("html-page-heights.pdf"),
                                         "--dest=" + (dir / name).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        return read_file(dir / name / "page_001.jpg");
    };
    const std::string drawn = picture({}, "drawn");
    const std::string plain = picture({"--no_graph", "--no_pict"}, "plain");
    EXPECT_EQ(jpeg_size(plain), jpeg_size(drawn));
    EXPECT_LT(plain.size(), drawn.size());
    EXPECT_EQ(picture({"--no_graph"}, "nograph"), plain);
}

// The pictures the HTML files of a page set show, by file name, with the size they are shown at
// (width, height).
std::map<std::string, std::pair<int, int>> shown_pictures(const fs::path& site)
{
    static const std::regex img("src=\"(page_\\d+\\.jpg)\" height=\"(\\d+)\" width=\"(\\d+)\"");
    std::map<std::string, std::pair<int, int>> out;
    for (const auto& e : fs::directory_iterator(site)) {
        if (e.path().extension() != ".html")
            continue;
        const std::string html = read_file(e.path());
        for (std::sregex_iterator m(html.begin(), html.end(), img), end; m != end; ++m)
            out[(*m)[1]] = {std::stoi((*m)[3]), std::stoi((*m)[2])};
    }
    return out;
}

// A whole JPEG: its frame header and, at its very end, the end-of-image marker.
bool whole_jpeg(const std::string& jpeg)
{
    return jpeg_size(jpeg) != std::pair<int, int>{0, 0} && jpeg.size() >= 2 &&
           jpeg.compare(jpeg.size() - 2, 2, "\xff\xd9") == 0;
}

// Pages whose picture cannot be made (beyond the page bitmap's caps, below one pixel) are
// reported on standard output for their page; the conversion goes on and ends with 0, and the
// pages show no picture.
TEST_F(LmxAgent, PagePictureThatCannotBeMadeIsReportedForItsPage)
{
    std::string expected;
    for (int page : {2, 3, 4})
        expected += "Error:\nPage " + std::to_string(page) +
                    ": Cannot write temporary file to store graphics\n";
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single file" : "page files");
        const fs::path out = dir / (single ? "single" : "pages");
        std::vector<std::string> args = {"--src=" + fixture("render-picture-limits.pdf"),
                                         "--dest=" + out.string()};
        if (single)
            args.push_back("--single");
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> pictures;
        for (const std::string& name : files_in(out))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0)
                pictures.push_back(name);
        EXPECT_EQ(pictures, (std::vector<std::string>{"page_001.jpg", "page_005.jpg"}));
        std::vector<std::string> shown;
        for (const auto& [name, size] : shown_pictures(out))
            shown.push_back(name);
        EXPECT_EQ(shown, pictures);
    }
}

// A small file system mounted for the test (root only); `mounted` tells whether it is.
class small_tmpfs
{
public:
    small_tmpfs(const fs::path& at, const std::string& size) : at_(at)
    {
        fs::create_directories(at);
        mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~small_tmpfs()
    {
        if (mounted)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;
    bool mounted = false;

private:
    fs::path at_;
};

// On a file system too small for the page set lmxagent says so: a page whose picture is cut off
// is reported for its page and shows no picture, a page file that is cut off ends the run with
// 255. Whatever fills up first, no page shows a picture that is cut off, and no cut picture
// stays in the folder.
TEST_F(LmxAgent, FileSystemTooSmallForThePicturesIsReported)
{
    const std::regex message("Error:\n(Page \\d+: Cannot write temporary file to store graphics|"
                             "Cannot write destination file|Cannot write into file)\n");
    const std::regex fatal("Error:\n(Cannot write destination file|Cannot write into file)\n");
    bool pageReported = false;
    int run_number = 0;
    for (const char* size : {"64k", "100k"})
        for (bool single : {false, true}) {
            SCOPED_TRACE(std::string(size) + (single ? ", single file" : ", page files"));
            const fs::path point = dir / ("small" + std::to_string(++run_number));
            small_tmpfs fs_(point, size);
            if (!fs_.mounted)
                GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
            const fs::path out = point / "site";
            std::vector<std::string> args = {"--src=" + fixture("sample.pdf"),
                                             "--dest=" + out.string()};
            if (single)
                args.push_back("--single");
            const run_result r = run(args);
            EXPECT_NE(r.out, "") << "a full file system is no success";
            std::string rest = r.out;
            for (std::smatch m; std::regex_search(rest, m, message);)
                rest = m.prefix().str() + m.suffix().str();
            EXPECT_EQ(rest, "") << "only the page's message or the run's end: " << r.out;
            pageReported = pageReported || r.out.find("Error:\nPage ") != std::string::npos;
            EXPECT_EQ(r.status, std::regex_search(r.out, fatal) ? 255 : 0) << r.out;
            if (!fs::exists(out))
                continue;
            for (const auto& [name, size] : shown_pictures(out)) {
                const std::string jpeg = read_file(out / name);
                EXPECT_TRUE(whole_jpeg(jpeg)) << name << " is shown but cut off";
                EXPECT_EQ(jpeg_size(jpeg), size) << name;
            }
            for (const std::string& name : files_in(out)) {
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) {
                    EXPECT_TRUE(whole_jpeg(read_file(out / name))) << name << " stayed cut off";
                }
            }
        }
    EXPECT_TRUE(pageReported) << "no run cut a page picture off";
}

// An output encoding the engine does not know would give pages without text: the run is
// refused as the conversion refuses it, before any folder or file is made.
TEST_F(LmxAgent, AnUnknownTextEncodingIsRefusedBeforeAnythingIsMade)
{
    std::ofstream(dir / "pdfrc") << "textEncoding Bogus\n";
    fs::create_directories(dir / "kept");
    const refusal cases[] = {
        {"a new folder", {"--src=%/hello.pdf", "--dest=@/out/sub"}, "", ""},
        {"a new folder, single file", {"--single", "--src=%/hello.pdf", "--dest=@/out"}, "", ""},
        {"an existing folder", {"--src=%/hello.pdf", "--dest=@/kept"}, "", ""},
    };
    const std::string message = "Error:\nUnknown text encoding \"Bogus\" (textEncoding in pdfrc): "
                                "the text cannot be written.\n";
    for (const refusal& c : cases) {
        const run_result r = run_with_home(testsupport::expand_places(c.args, dir));
        EXPECT_EQ(r.out, message) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.name << ": no folder made";
        EXPECT_TRUE(fs::is_empty(dir / "kept")) << c.name << ": nothing written";
    }
}

// A destination with "." or ".." over missing folders is made as the path names it after
// resolving them ("u/./v/../w" is "u/w"), and the conversion writes there; a second run into the
// same, now existing folder works too.
TEST_F(LmxAgent, DotAndDotDotInANewDestinationNameTheFolderThatIsWritten)
{
    struct dotted
    {
        const char* dest; // relative to the working folder
        const char* made;
        const char* not_made;
    };
    const dotted cases[] = {
        {"u/./v/../w", "u/w", "u/v"},
        {"x/../y/", "y", "x"},
        {"./p/q/..", "p", "p/q"},
    };
    for (const dotted& c : cases)
        for (int run_no = 1; run_no <= 2; ++run_no) {
            const run_result r =
                run({"--src=" + fixture("hello.pdf"), std::string("--dest=") + c.dest});
            EXPECT_EQ(r.status, 0) << c.dest << " run " << run_no << ": " << r.out << r.err;
            EXPECT_EQ(r.out + r.err, "") << c.dest;
            EXPECT_EQ(files_in(work / c.made), page_set(1)) << c.dest;
            EXPECT_FALSE(fs::exists(work / c.not_made)) << c.dest;
        }
}

// The JPEG decoder's warnings on a damaged picture are no message of the program's: a run that
// succeeds says nothing, in either mode.
TEST_F(LmxAgent, ADamagedJpegPictureConvertsWithoutLibraryWarnings)
{
    for (const std::string mode : {"page", "single"}) {
        const fs::path out = dir / mode;
        std::vector<std::string> args = {"--src=" + fixture("render-jpeg-damaged.pdf"),
                                         "--dest=" + out.string()};
        if (mode == "single")
            args.push_back("--single");
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0) << mode;
        EXPECT_EQ(r.out, "") << mode;
        EXPECT_EQ(r.err, "") << mode;
        EXPECT_TRUE(fs::exists(out / "page_001.jpg")) << mode;
    }
}

} // namespace

namespace {

// Colour spaces and functions that expand to millions of objects once their references are
// followed (a DeviceN space's colorants, a stitching function's parts) are refused unparsed, as
// spaces that cannot be read are: the run ends at once with every page, its text and picture.
TEST_F(LmxAgent, ColourSpacesThatExpandBeyondMeasureAreRefusedAndEveryPageConverted)
{
    const fs::path out = dir / "bombs";
    const run_result r =
        run({"--single", "--src=" + fixture("interp-colour-bombs.pdf"), "--dest=" + out.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string index = read_file(out / "index.html");
    EXPECT_EQ(count(index, "Before"), 5u);
    EXPECT_EQ(count(index, "After"), 5u);
    EXPECT_TRUE(fs::exists(out / "page_005.jpg"));
}

// Colour spaces and functions of a few kilobytes that the parsers would decode into gigabytes
// (a sampled tint reached 2,401 times, stitching functions of 1,000 heavy parts) are refused as
// spaces that cannot be read, and a space near the bound used 200 times is parsed once: every
// page, its text and picture, with and without a 4 GB limit on the address space (under which
// the first used to abort in the dependency's allocator).
TEST_F(LmxAgent, HeavyColourSpacesAreRefusedAndEveryPageConvertedUnderAMemoryLimit)
{
    const fs::path out = dir / "heavy";
    for (const auto& c : testsupport::kHeavyColourFixtures) {
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (limited ? " under 4 GB" : ""));
            fs::remove_all(out);
            const run_result r = testsupport::run_program(
                MW_AGENT_PATH, {"--single", "--src=" + fixture(c.file), "--dest=" + out.string()},
                work,
                {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
                limited ? testsupport::address_space_limit(4000000ull * 1024) : nullptr);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out + r.err, "");
            const std::string index = read_file(out / "index.html");
            EXPECT_EQ(count(index, "After"), c.pages);
            EXPECT_EQ(count(index, "Before"), c.before ? c.pages : 0);
            char last[32];
            std::snprintf(last, sizeof last, "page_%03zu.jpg", c.pages);
            EXPECT_TRUE(fs::exists(out / last));
        }
    }
}

// Strokes and fills under clips that the raster engine cannot set up in one piece
// (testsupport/stroke_clips.h): every page converts under its limit, where the painter's fill,
// and a fill's region and its intersection with the clip, used to write through a null pointer.
TEST_F(LmxAgent, StrokesAndFillsUnderLargeClipsConvertEveryPageUnderAMemoryLimit)
{
    const fs::path out = dir / "clips";
    for (const auto& c : testsupport::kStrokeClipFixtures) {
        SCOPED_TRACE(std::string(c.file) + c.shown);
        fs::remove_all(out);
        const run_result r = testsupport::run_program(
            MW_AGENT_PATH, {"--single", "--src=" + fixture(c.file), "--dest=" + out.string()}, work,
            {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
            c.limit ? testsupport::address_space_limit(c.limit) : nullptr);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (r.status != 0)
            continue;
        EXPECT_EQ(r.out + r.err, "");
        char last[32];
        std::snprintf(last, sizeof last, "page_%03zu.jpg", c.pages);
        EXPECT_TRUE(fs::exists(out / last));
        const std::string index = read_file(out / "index.html");
        EXPECT_EQ(count(index, "Page "), c.pages == 1 ? 0u : c.pages);
        if (c.pages == 1) {
            EXPECT_EQ(count(index, "Before"), 1u);
            EXPECT_EQ(count(index, "After"), 1u);
        }
    }
}

// An operand whose reading asks for one block of 32 MB while no block over 16 MB can be had (a
// library refuses them, as a limit on the process would): the run ends with the cannot-read
// message and the status 255, not a signal. The same refusal leaves an ordinary run alone.
TEST_F(LmxAgent, MemoryThatCannotBeHadEndsTheRunWithTheCannotReadMessage)
{
    const auto env = testsupport::refusing_new_above(
        16 << 20, {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}});
    const fs::path out = dir / "out";
    run_result r = testsupport::run_program(
        MW_AGENT_PATH,
        {"--single", "--src=" + fixture("hostile-big-operand.pdf"), "--dest=" + out.string()}, work,
        env);
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.out, "Error:\n" + kCannotRead + "\n");
    fs::remove_all(out);
    r = testsupport::run_program(
        MW_AGENT_PATH, {"--single", "--src=" + fixture("hello.pdf"), "--dest=" + out.string()},
        work, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(out / "index.html").find("Hello"), std::string::npos);
}

// A media box without area counts as missing: the page is the default 612 x 792 (850 x 1100
// pixels at 100 dpi) with its text; under a Pages node with a box, the page takes that box.
TEST_F(LmxAgent, MediaBoxWithoutAreaGivesTheDefaultPageAndItsText)
{
    const fs::path out = dir / "media";
    const run_result r =
        run({"--single", "--src=" + fixture("hostile-media-empty.pdf"), "--dest=" + out.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string index = read_file(out / "index.html");
    for (const char* word : {"Nothing", "Narrow", "Flat", "Inner"})
        EXPECT_NE(index.find(word), std::string::npos) << word;
    const struct
    {
        const char* picture;
        std::pair<int, int> size;
    } pages[] = {{"page_001.jpg", {850, 1100}},
                 {"page_002.jpg", {850, 1100}},
                 {"page_003.jpg", {850, 1100}},
                 {"page_004.jpg", {417, 556}}};
    for (const auto& p : pages)
        EXPECT_EQ(jpeg_size(read_file(out / p.picture)), p.size) << p.picture;
}

} // namespace

namespace {

// Twenty clip paths set one after another with no save between them, then a fill and an image:
// making the chain once let each level go before the pass over it read it. Freed memory filled
// with a pattern (MALLOC_PERTURB_) turned that read into a crash; the sanitized build reports it.
TEST_F(LmxAgent, TwentyClipsInARowThenAFillAndAnImageConvert)
{
    const fs::path out = dir / "clips";
    const run_result r = testsupport::run_program(
        MW_AGENT_PATH, {"--src=" + fixture("20-clips-in-a-row.pdf"), "--dest=" + out.string()},
        work,
        {{"XDG_CONFIG_HOME", config.string()},
         {"LSAN_OPTIONS", "print_suppressions=0"},
         {"MALLOC_PERTURB_", "85"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(out / "page_001.jpg"));
}

} // namespace

namespace {

// Stray tokens before, inside and after text objects (a character the lexer cannot read, a ']'
// or '>>' no operator takes) cost no text: every line pdftotext reads is a block of the page set
// (the pages stacked in one file), whole and in its order.
TEST_F(LmxAgent, StrayTokensLoseNoLineAndMoveNone)
{
    for (const char* name : testsupport::kStrayTokenFixtures) {
        SCOPED_TRACE(name);
        const std::vector<std::string> want = testsupport::pdftotext_lines(fixture(name));
        ASSERT_FALSE(want.empty()) << "pdftotext reads the fixture";
        const fs::path out = dir / (std::string(name) + ".site");
        const run_result r = run({"--single", "--src=" + fixture(name), "--dest=" + out.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "") << "the interpreter says nothing of what it drops";
        EXPECT_EQ(testsupport::html_lines(read_file(out / "index.html")), want);
    }
}

} // namespace
