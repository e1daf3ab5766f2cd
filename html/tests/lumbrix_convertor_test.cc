// The Lumbrel converter in the wizard's form (errors recorded, not shown): its settings, the
// files of a run in both modes, where they go, and how failures end a run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "PDFR/tests/render/jpeg_decode.h"
#include "TK/tk_log.h"
#include "html/lumbrix_convertor.h"
#include "html/tests/html_test_util.h"
#include "testsupport/cut_source.h"
#include "testsupport/refuse_new.h"

namespace fs = std::filesystem;
using testsupport::fixture;
using testsupport::read_file;

namespace {

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<std::string> files_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using html_test::parsed_items;
using html_test::starting;

class Converter : public html_test::folder_test
{
protected:
    void SetUp() override
    {
        folder_test::SetUp();
        fs::create_directories(dir / "config");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        folder_test::TearDown();
    }

    // One run in the wizard's form; the reports it made.
    std::vector<std::string> convert(const std::string& src,
                                     const std::string& dest,
                                     bool single = false,
                                     const std::string& password = "")
    {
        reports.clear();
        lumbrix_convertor conv(lumbrix_build::console);
        conv.unexpected_error = [this](const std::string& text) {
            reports.push_back("unexpected:" + text);
        };
        conv.src = src;
        conv.dest = dest;
        conv.single_html = single;
        conv.password = password;
        conv();
        EXPECT_TRUE(conv.done);
        pages_done = conv.pages_done;
        return reports;
    }

    unsigned pages_done = 0;
};

TEST_F(Converter, SettingsKeepEverythingButThePassword)
{
    const fs::path reg = dir / "config" / "Morrowick" / "Lumbrel.reg";
    {
        lumbrix_convertor conv;
        EXPECT_TRUE(conv.convert_graphics);
        EXPECT_TRUE(conv.convert_pictures);
        EXPECT_TRUE(conv.open_on_exit);
        EXPECT_FALSE(conv.single_html);
        conv.src = "/docs/in.pdf";
        conv.dest = "/docs/site";
        conv.password = "secret";
        conv.single_html = true;
        conv.open_on_exit = false;
        pdfr::GlobalParams::instance().convertPictures = false;
    }
    const std::string stored = read_file(reg);
    EXPECT_EQ(stored.find("secret"), std::string::npos) << stored;
    for (const char* value : {"\"convert graphics\"", "\"convert pictures\"", "\"dest\"",
                              "\"open on exit\"", "\"password\"", "\"single html\"", "\"src\""})
        EXPECT_EQ(count(stored, value), 1u) << value << "\n" << stored;
    struct stat st;
    ASSERT_EQ(::stat(reg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    lumbrix_convertor again;
    EXPECT_EQ(again.src, "/docs/in.pdf");
    EXPECT_EQ(again.dest, "/docs/site");
    EXPECT_EQ(again.password, "");
    EXPECT_TRUE(again.single_html);
    EXPECT_FALSE(again.open_on_exit);
    EXPECT_FALSE(again.convert_pictures);
    EXPECT_FALSE(pdfr::GlobalParams::instance().convertPictures);
    EXPECT_TRUE(pdfr::GlobalParams::instance().convertGraphics);
}

// Settings that cannot be saved when the wizard's converter ends (no memory left) leave the
// stored ones as they were; the destructor must not let the failure out.
TEST_F(Converter, SettingsThatCannotBeSavedAtTheEndLeaveTheStoredOnes)
{
    const fs::path reg = dir / "config" / "Morrowick" / "Lumbrel.reg";
    {
        lumbrix_convertor conv;
        conv.src = "/docs/kept.pdf";
    }
    const std::string stored = read_file(reg);
    ASSERT_NE(stored.find("kept.pdf"), std::string::npos) << stored;
    EXPECT_EXIT(
        {
            auto conv = std::make_unique<lumbrix_convertor>();
            conv->src = "/docs/lost.pdf";
            {
                testsupport::refuse_new refuse;
                conv.reset();
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(reg), stored);
}

TEST_F(Converter, ConsoleBuildReadsAndWritesNoSettings)
{
    {
        lumbrix_convertor conv(lumbrix_build::console);
        conv.single_html = true;
    }
    EXPECT_FALSE(fs::exists(dir / "config" / "Morrowick"));
}

// The source is named relative to the starting folder; the run writes only in the destination
// and gives the starting folder back.
TEST_F(Converter, RelativeSourceAndNothingOutsideTheDestination)
{
    fs::copy_file(fixture("html-page-heights.pdf"), dir / "in.pdf");
    fs::create_directory(dir / "site");
    EXPECT_TRUE(convert("in.pdf", "site").empty()) << reports[0];
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_EQ(pages_done, 3u);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"config", "in.pdf", "site"}));
    EXPECT_EQ(files_in(dir / "config").size(), 0u);
    EXPECT_EQ(files_in(dir / "site").size(), 17u + 6u);
    for (const char* page : {"page_001.html", "page_002.html", "page_003.html"})
        EXPECT_EQ(starting(parsed_items(dir / "site" / page), "script"),
                  (std::vector<std::string>{"src=func.js", "inline"}))
            << page;
}

TEST_F(Converter, DestinationThatCannotBeMadeCurrentIsAnError)
{
    std::ofstream(dir / "plain") << "a file";
    EXPECT_EQ(convert(fixture("hello.pdf"), (dir / "plain").string()),
              std::vector<std::string>{"1:Not a directory"});
    EXPECT_EQ(convert(fixture("hello.pdf"), (dir / "missing").string()),
              std::vector<std::string>{"1:No such file or directory"});
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"config", "plain"}));
}

// The source path, which a user names, stands in the title and in the page script's title
// string as text: no element or script of its own.
TEST_F(Converter, SourcePathIsTextInTitleAndScript)
{
    const fs::path folder = dir / "a\"<" / "script><script>alert(1)<";
    fs::create_directories(folder);
    const fs::path src = folder / "script>.pdf";
    fs::copy_file(fixture("hello.pdf"), src);
    const std::string path = src.string();
    ASSERT_NE(path.find("a\"</script><script>alert(1)</script>.pdf"), std::string::npos);

    fs::create_directory(dir / "pages");
    EXPECT_TRUE(convert(path, "pages").empty());
    const std::vector<std::string> page = parsed_items(dir / "pages" / "page_001.html");
    EXPECT_EQ(starting(page, "script"), (std::vector<std::string>{"src=func.js", "inline"}));
    EXPECT_EQ(starting(page, "pagetitle"), std::vector<std::string>{path + " - page 1 of 1"});
    EXPECT_EQ(starting(page, "event"), std::vector<std::string>{"body onload"});

    fs::create_directory(dir / "single");
    EXPECT_TRUE(convert(path, "single", true).empty());
    const std::vector<std::string> single = parsed_items(dir / "single" / "index.html");
    EXPECT_EQ(starting(single, "script"), std::vector<std::string>{});
    EXPECT_EQ(starting(single, "title"), std::vector<std::string>{path});
    EXPECT_EQ(starting(single, "event"), std::vector<std::string>{});
}

// A page file that cannot be written ends the run: the pages before it stay complete.
TEST_F(Converter, PageFileThatCannotBeWrittenEndsTheRun)
{
    fs::create_directories(dir / "site" / "page_002.html");
    EXPECT_EQ(convert(fixture("html-page-heights.pdf"), "site"),
              std::vector<std::string>{"1:Cannot open destination file"});
    EXPECT_EQ(pages_done, 1u);
    EXPECT_TRUE(fs::exists(dir / "site" / "nav.html"));
    EXPECT_TRUE(fs::exists(dir / "site" / "page_001.html"));
    EXPECT_TRUE(fs::exists(dir / "site" / "page_001.jpg"));
    EXPECT_FALSE(fs::exists(dir / "site" / "page_002.jpg"));
    EXPECT_FALSE(fs::exists(dir / "site" / "page_003.html"));
}

// A page picture whose file cannot be made is reported for its page at the continue level (the
// trace names it too) and left out of the page's HTML; the run goes on.
TEST_F(Converter, PagePictureThatCannotBeOpenedIsReportedForItsPage)
{
    fs::create_directories(dir / "site" / "page_001.jpg");
    const fs::path trace = dir / "trace.log";
    {
        tk_logger logger(trace.string(), 1, false, false);
        EXPECT_EQ(
            convert(fixture("html-page-heights.pdf"), "site"),
            std::vector<std::string>{"0:Page 1: Cannot open temporary file to store graphics"});
    }
    EXPECT_EQ(pages_done, 3u);
    EXPECT_TRUE(fs::is_directory(dir / "site" / "page_001.jpg"));
    EXPECT_TRUE(fs::exists(dir / "site" / "page_001.html"));
    EXPECT_EQ(read_file(dir / "site" / "page_001.html").find("page_001.jpg"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "site" / "page_002.jpg"));
    EXPECT_TRUE(fs::exists(dir / "site" / "page_003.html"));
    const std::string log = read_file(trace);
    EXPECT_EQ(count(log, "Could not open new temporary file\n"), 1u) << log;
    EXPECT_NE(log.find("Right after processing page #3"), std::string::npos);
}

// The pictures the HTML files of a page set refer to, by page number, with the size they are
// shown at (the img element's height and width).
struct shown_picture
{
    int height = 0, width = 0;
};
std::map<int, shown_picture> shown_pictures(const fs::path& site)
{
    static const std::regex img("src=\"page_(\\d+)\\.jpg\" height=\"(\\d+)\" width=\"(\\d+)\"");
    std::map<int, shown_picture> out;
    for (const auto& e : fs::directory_iterator(site)) {
        if (e.path().extension() != ".html")
            continue;
        const std::string html = read_file(e.path());
        for (std::sregex_iterator m(html.begin(), html.end(), img), end; m != end; ++m)
            out[std::stoi((*m)[1])] = {std::stoi((*m)[2]), std::stoi((*m)[3])};
    }
    return out;
}

// Every picture the page set shows is a complete JPEG of the size it is shown at.
void expect_shown_pictures_whole(const fs::path& site)
{
    for (const auto& [page, size] : shown_pictures(site)) {
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.jpg", page);
        const decoded_jpeg jpeg = decode_jpeg_file((site / name).string());
        EXPECT_TRUE(jpeg.ok) << name << " is shown but is no whole picture";
        EXPECT_EQ(jpeg.width, size.width) << name;
        EXPECT_EQ(jpeg.height, size.height) << name;
    }
}

// A page picture that cannot be made (a page beyond the page bitmap's caps or smaller than one
// pixel) or written completely (a full disk) is reported for its page at the continue level, in
// page mode and in single-file mode alike. The run goes on; the page's HTML shows no picture
// and no empty or cut picture file stays behind; the other pages show theirs.
TEST_F(Converter, PagePictureThatIsNotMadeOrNotWrittenIsReportedForItsPage)
{
    const bool fullDevice = ::access("/dev/full", W_OK) == 0;
    const struct
    {
        const char* name;
        const char* fixture;
        int pages;
        const char* fullPicture; // a picture file that is the full device
        std::vector<int> failed;
    } cases[] = {
        {"picture on a full disk", "html-page-heights.pdf", 3, "page_002.jpg", {2}},
        {"pages beyond the bitmap's caps or below one pixel",
         "render-picture-limits.pdf",
         5,
         nullptr,
         {2, 3, 4}},
    };
    int run = 0;
    for (const auto& k : cases)
        for (bool single : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (single ? ", single file" : ", page files"));
            if (k.fullPicture && !fullDevice)
                continue; // no full device here
            const fs::path site = dir / ("site" + std::to_string(++run));
            fs::create_directory(site);
            if (k.fullPicture)
                fs::create_symlink("/dev/full", site / k.fullPicture);
            std::vector<std::string> expected;
            for (int page : k.failed)
                expected.push_back("0:Page " + std::to_string(page) +
                                   ": Cannot write temporary file to store graphics");
            EXPECT_EQ(convert(fixture(k.fixture), site.string(), single), expected);
            EXPECT_EQ(pages_done, static_cast<unsigned>(k.pages));

            const std::map<int, shown_picture> shown = shown_pictures(site);
            for (int page = 1; page <= k.pages; ++page) {
                char name[32];
                std::snprintf(name, sizeof name, "page_%03d.jpg", page);
                const bool failed =
                    std::find(k.failed.begin(), k.failed.end(), page) != k.failed.end();
                EXPECT_EQ(shown.count(page), failed ? 0u : 1u) << name;
                EXPECT_EQ(fs::exists(fs::symlink_status(site / name)), !failed) << name;
            }
            expect_shown_pictures_whole(site);
        }
}

// A soft-masked picture laid over text (a slide's glow behind its label) paints only where its
// mask covers at least one half: the page picture stays white where the mask lets the page show
// through, and is black where the mask is opaque. (Drawn without its mask, the glow was a black
// box over the label.)
TEST_F(Converter, SoftMaskedPictureOverTextIsNoBlackBoxInThePagePicture)
{
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single file" : "page files");
        const fs::path site = dir / (single ? "single" : "pages");
        fs::create_directory(site);
        EXPECT_TRUE(convert(fixture("html-softmask-over-text.pdf"), site.string(), single).empty());
        const decoded_jpeg jpeg = decode_jpeg_file((site / "page_001.jpg").string());
        ASSERT_TRUE(jpeg.ok);
        ASSERT_EQ(jpeg.width, 417);
        ASSERT_EQ(jpeg.height, 278);
        // Device pixels at 100 dpi: the picture covers x 42 ... 375, y 83 ... 194; its mask lets
        // the page through up to x 292. A few pixels' margin keeps JPEG ringing out.
        struct Area
        {
            const char* name;
            int x0, y0, x1, y1;
            bool black;
        };
        const Area areas[] = {{"where the mask lets the page through", 46, 87, 288, 191, false},
                              {"where the mask is opaque", 296, 87, 372, 191, true}};
        for (const Area& a : areas) {
            int dark = 0, all = 0;
            for (int y = a.y0; y < a.y1; ++y)
                for (int x = a.x0; x < a.x1; ++x, ++all) {
                    const unsigned char* px = jpeg.at(x, y);
                    dark += (px[0] < 64 && px[1] < 64 && px[2] < 64) ? 1 : 0;
                }
            EXPECT_EQ(dark, a.black ? all : 0) << a.name;
        }
    }
}

TEST_F(Converter, WrongPasswordWritesNothing)
{
    fs::create_directory(dir / "site");
    EXPECT_EQ(convert(fixture("encrypted-rc4-128.pdf"), "site", false, "wrong"),
              std::vector<std::string>{"1:Incorrect password"});
    EXPECT_TRUE(fs::is_empty(dir / "site"));
    EXPECT_TRUE(convert(fixture("encrypted-rc4-128.pdf"), "site", true, "user").empty());
    EXPECT_EQ(files_in(dir / "site"),
              (std::vector<std::string>{"index.html", "page_001.jpg", "page_002.jpg"}));
}

// A turned page is laid out in the quarter turn its text reads in: its text is HTML text (not
// painted into the picture), and picture and page share that orientation.
TEST_F(Converter, TurnedPagesAreLaidOutUpright)
{
    struct Case
    {
        const char* pdf;
        const char* picture; // the picture's name: height and width in pixels
    };
    const Case cases[] = {
        {"turn-rotate90.pdf", "name=\"_1100:850\""},
        {"turn-rotate270.pdf", "name=\"_1100:850\""},
        {"turn-drawn-turned-norotate.pdf", "name=\"_850:1100\""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "site");
        fs::create_directory(dir / "site");
        EXPECT_TRUE(convert(fixture(c.pdf), "site", true).empty()) << c.pdf;
        const std::string page = read_file(dir / "site" / "index.html");
        EXPECT_NE(page.find(c.picture), std::string::npos) << c.pdf;
        EXPECT_NE(
            starting(parsed_items(dir / "site" / "index.html"), "text")
                .at(0)
                .find("Heading of the turned page Every word of this line reads left to right"),
            std::string::npos)
            << c.pdf;
    }
}

// The wizard's run over a source cut after its first page: the cannot-read failure ends it,
// or the whole document was converted; never a signal.
TEST_F(Converter, ASourceCutDuringTheRunEndsItAsUnreadable)
{
    for (const auto& c : testsupport::cut_cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        const fs::path src = dir / "doc.pdf";
        fs::copy_file(fixture("text-400-pages.pdf"), src, fs::copy_options::overwrite_existing);
        lumbrix_convertor conv(lumbrix_build::console);
        conv.src = src.string();
        fs::create_directories(dir / "site");
        conv.dest = (dir / "site").string();
        conv.single_html = true;
        testsupport::convert_cutting_source(conv, conv.pages_done, src, c.keep);
        EXPECT_TRUE(conv.done);
        testsupport::expect_cut_run_reports(conv.pages_done, 400, reports);
    }
}

TEST_F(Converter, DocumentWithoutPages)
{
    fs::create_directory(dir / "pages");
    EXPECT_TRUE(convert(fixture("html-no-pages.pdf"), "pages").empty());
    EXPECT_EQ(files_in(dir / "pages").size(), 17u) << "the frame files only";
    fs::create_directory(dir / "single");
    EXPECT_TRUE(convert(fixture("html-no-pages.pdf"), "single", true).empty());
    EXPECT_TRUE(fs::is_empty(dir / "single"));
}

} // namespace
