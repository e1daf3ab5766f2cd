// The Word converter: its settings in both builds, the progress, the failures of a conversion
// (same file, write failure, temporary folder, page errors) and the structure of every fixture
// document converted in every mode, with tables on and off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <functional>
#include <set>
#include <string>

#include "PDFR/PDFDoc.h"
#include "TK/tk_except.h"
#include "word/tests/rtf/convertor_support.h"
#include "word/tests/rtf/rtf_check.h"
#include "testsupport/cut_source.h"
#include "testsupport/refuse_new.h"

namespace {

using namespace ksx_test;

// XDG_CONFIG_HOME pointed at a fresh folder for the test's lifetime.
class SettingsFolder
{
public:
    // Remembers whether XDG_CONFIG_HOME was set, and to what, before pointing it at dir; the dir
    // member is built before this body runs.
    SettingsFolder()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    }
    // Puts the variable back exactly as it was, unsetting it when it was absent, so later tests do
    // not read this test's settings.
    ~SettingsFolder()
    {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // The settings file the tests expect under the configuration folder.
    fs::path file() const { return dir.path / "Morrowick" / "Kestrine.reg"; }
    TempDir dir;

private:
    bool had_ = false;
    std::string old_;
};

TEST(KestrixConvertor, FirstRunTakesTheDefaultsAndSavesWithoutThePassword)
{
    // Every converter in this test is made and destroyed inside the scope of settings, so all
    // reads and saves use the fresh folder.
    SettingsFolder settings;
    {
        kestrix_convertor conv;
        EXPECT_TRUE(conv.convert_graphics);
        EXPECT_TRUE(conv.convert_pictures);
        EXPECT_TRUE(conv.open_on_exit);
        EXPECT_TRUE(conv.xp_mode);
        EXPECT_FALSE(conv.tables_mode);
        EXPECT_FALSE(conv.noframe_mode);
        EXPECT_FALSE(conv.physLayout_mode);
        EXPECT_EQ(conv.src, "");
        EXPECT_EQ(conv.password, "");
        EXPECT_FALSE(conv.serialize(false)) << "an empty key transfers nothing";
        conv.src = "/docs/in.pdf";
        conv.dest = "/docs/out.doc";
        conv.password = "secret";
        conv.physLayout_mode = true;
        conv.tables_mode = true;
        conv.xp_mode = false;
        // The second converter reads convert_pictures as false, which shows the saved value is
        // taken from the global parameter, not from the member.
        pdfr::GlobalParams::instance().convertPictures = false;
    }
    const std::string stored = readFile(settings.file());
    EXPECT_EQ(stored.find("secret"), std::string::npos) << "the password is never stored";
    // The password key is written, but the password itself is not.
    EXPECT_NE(stored.find("\"password\""), std::string::npos);
    {
        kestrix_convertor conv;
        EXPECT_TRUE(conv.serialize(false)) << "all ten values are present now";
        EXPECT_EQ(conv.src, "/docs/in.pdf");
        EXPECT_EQ(conv.dest, "/docs/out.doc");
        EXPECT_EQ(conv.password, "");
        EXPECT_TRUE(conv.physLayout_mode);
        EXPECT_TRUE(conv.tables_mode);
        EXPECT_FALSE(conv.xp_mode);
        EXPECT_FALSE(conv.convert_pictures);
        EXPECT_FALSE(pdfr::GlobalParams::instance().convertPictures);
        // Sets the global back so later tests convert pictures.
        pdfr::GlobalParams::instance().convertPictures = true;
    }
}

// Settings that cannot be saved when the wizard's converter ends (no memory left) leave the
// stored ones as they were; the destructor must not let the failure out.
TEST(KestrixConvertor, SettingsThatCannotBeSavedAtTheEndLeaveTheStoredOnes)
{
    SettingsFolder settings;
    {
        kestrix_convertor conv;
        conv.src = "/docs/kept.pdf";
    }
    const std::string stored = readFile(settings.file());
    ASSERT_NE(stored.find("kept.pdf"), std::string::npos) << stored;
    // Runs in a child process. refuse_new makes allocations fail while the destructor saves;
    // std::_Exit(0) ends the child without running static destructors, so exit code 0 shows the
    // destructor returned normally. The parent then checks that the file written before is
    // unchanged.
    EXPECT_EXIT(
        {
            auto conv = std::make_unique<kestrix_convertor>();
            conv->src = "/docs/lost.pdf";
            {
                testsupport::refuse_new refuse;
                conv.reset();
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(settings.file()), stored);
}

TEST(KestrixConvertor, ConsoleBuildNeverTouchesTheSettings)
{
    SettingsFolder settings;
    {
        kestrix_convertor conv(kestrix_build::console);
        EXPECT_FALSE(conv.xp_mode);
        EXPECT_FALSE(conv.tables_mode);
        EXPECT_TRUE(pdfr::GlobalParams::instance().convertGraphics);
        conv.tables_mode = true;
        conv.password = "secret";
    }
    // Not even the vendor folder under the configuration home is created by a console-build
    // converter.
    EXPECT_FALSE(fs::exists(settings.dir.path / "Morrowick"));
}

TEST(KestrixConvertor, ProgressInWholePercent)
{
    kestrix_convertor conv(kestrix_build::console);
    struct Case
    {
        unsigned done, count;
        double percent;
    };
    // Progress is truncated, not rounded: 3 of 7 is 42.857, giving 42, and 1 of 3 gives 33. A page
    // count of 0 gives 0, whatever the done count.
    const Case cases[] = {{0, 0, 0.0}, {3, 0, 0.0}, {3, 7, 42.0}, {7, 7, 100.0}, {1, 3, 33.0}};
    for (const Case& k : cases) {
        conv.pages_done = k.done;
        conv.page_count = k.count;
        EXPECT_EQ(conv.get_progress(), k.percent) << k.done << " of " << k.count;
    }
}

TEST(KestrixConvertor, SameFileAsSourceAndDestinationIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const fs::path src = dir.path / "report.doc";
    // A PDF copied under a .doc name serves as both source and destination.
    fs::copy_file(fixture("hello.pdf"), src);
    const std::string before = readFile(src);
    const Conversion c = convert(src.string(), Options(), src.string());
    ASSERT_EQ(c.reports.size(), 1u);
    EXPECT_EQ(c.reports[0].level, 1);
    EXPECT_EQ(c.reports[0].message,
              "Source and destination name the same file. Please give another destination name.");
    EXPECT_EQ(readFile(src), before);
    // The converter reports done even though it refused the run.
    EXPECT_TRUE(c.done);
}

// The wizard's run over a source cut after its first page: the cannot-read failure ends it
// once (no page by page reports), or the whole document was converted; never a signal.
TEST(KestrixConvertor, ASourceCutDuringTheRunEndsItAsUnreadable)
{
    for (const auto& c : testsupport::cut_cases) {
        SCOPED_TRACE(c.what);
        // Each cut case gets a fresh folder and a fresh copy of the source, because the copy is
        // changed during the run.
        TempDir tmp;
        const fs::path src = tmp.path / "doc.pdf";
        fs::copy_file(fixture("text-400-pages.pdf"), src);
        std::vector<Report> reports;
        kestrix_convertor conv(kestrix_build::console);
        error_handler handler(std::make_unique<RecordingReporter>(reports));
        conv.src = src.string();
        conv.dest = (tmp.path / "out.doc").string();
        testsupport::convert_cutting_source(conv, conv.pages_done, src, c.keep);
        EXPECT_TRUE(conv.done);
        std::vector<std::string> levelled;
        for (const Report& r : reports)
            levelled.push_back(std::to_string(r.level) + ":" + r.message);
        testsupport::expect_cut_run_reports(conv.pages_done, 400, levelled);
    }
}

TEST(KestrixConvertor, WriteFailureIsAnErrorNotASuccess)
{
    // /dev/full opens for writing but every write fails, which is how a destination's write
    // failure is produced.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Conversion c = convert(fixture("text-three-pages.pdf"), Options(), "/dev/full");
    ASSERT_FALSE(c.reports.empty());
    EXPECT_EQ(c.reports.back().level, 1);
    EXPECT_EQ(c.reports.back().message, "Cannot write destination file");
}

TEST(KestrixConvertor, DestinationThatCannotBeCreated)
{
    const Conversion c = convert(fixture("hello.pdf"), Options(), "/nonexistent-folder/x.doc");
    ASSERT_EQ(c.reports.size(), 1u);
    EXPECT_EQ(c.reports[0].level, 1);
    EXPECT_EQ(c.reports[0].message, "Cannot open destination file");
    // No page is counted when the destination cannot be opened.
    EXPECT_EQ(c.pages_done, 0u);
}

// The page picture's temporary file cannot be made, or cannot take the picture (a full
// temporary folder: a cut-off picture would be written as if whole), or the picture itself
// cannot be made (a page beyond the page bitmap's caps or smaller than one pixel: it would be
// an empty 0 x 0 picture shape). Each such page is reported at the continue level and written
// with its text and without a picture; the other pages keep theirs.
TEST(KestrixConvertor, PagePictureThatCannotBeStoredLeavesThePageWithoutPicture)
{
    const std::vector<std::string> pageSizeTexts = {"An A4 page.", "A Letter page turned sideways.",
                                                    "A small card."};
    const std::vector<std::string> limitTexts = {"Before", "Huge", "Wide", "After"};
    const struct
    {
        const char* name;
        const char* fixture;
        const char* tmpdir;
        std::function<std::FILE*()> file;
        const char* message;
        int pages;
        std::vector<int> failed;
        const std::vector<std::string>& texts;
    } cases[] = {
        // clang-format off
        {"no temporary folder", "word-page-sizes.pdf", "/nonexistent-temporary-folder", nullptr,
         "Cannot open temporary file to store graphics", 3, {1, 2, 3}, pageSizeTexts},
        {"full temporary folder", "word-page-sizes.pdf", nullptr,
         [] { return std::fopen("/dev/full", "w+b"); },
         "Cannot write temporary file to store graphics", 3, {1, 2, 3}, pageSizeTexts},
        {"pages beyond the bitmap's caps or below one pixel", "render-picture-limits.pdf",
         nullptr, nullptr, "Cannot write temporary file to store graphics", 5, {2, 3, 4},
         limitTexts},
        // clang-format on
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Cases that use /dev/full are skipped where it cannot be written.
        if (k.file && ::access("/dev/full", W_OK) != 0)
            continue; // no full device here
        TempDir dir;
        // TMPDIR is saved here and restored before any assertion, so a failing ASSERT cannot leave
        // later cases with the changed value.
        const char* old = std::getenv("TMPDIR");
        const std::string saved = old ? old : "";
        if (k.tmpdir)
            ::setenv("TMPDIR", k.tmpdir, 1);
        Options o;
        o.pictureFile = k.file;
        // An explicit destination keeps convert from making its own temporary folder while TMPDIR
        // is changed.
        const Conversion c = convert(fixture(k.fixture), o, (dir.path / "x.doc").string());
        if (old)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // One continue-level report per failed page, in page order.
        ASSERT_EQ(c.reports.size(), k.failed.size());
        for (size_t i = 0; i < k.failed.size(); ++i) {
            EXPECT_EQ(c.reports[i].level, 0);
            EXPECT_EQ(c.reports[i].message,
                      "Page " + std::to_string(k.failed[i]) + ": " + k.message);
        }
        const int pages = k.pages;
        EXPECT_EQ(c.pages_done, static_cast<unsigned>(pages));
        const rtf_check::Result r = rtf_check::check(c.rtf);
        EXPECT_TRUE(r.ok()) << r.text();
        // In the limits case there are 5 pages and pages 2, 3 and 4 fail, so 2 pictures are
        // expected.
        EXPECT_EQ(r.pictures, pages - static_cast<int>(k.failed.size()));
        EXPECT_EQ(r.pages, pages);
        // Every "\pict" substring must be a picture group that the checker counted.
        EXPECT_EQ(count(c.rtf, "\\pict"), static_cast<size_t>(r.pictures));
        EXPECT_EQ(c.rtf.find("\\picw0 "), std::string::npos) << "no empty picture shape";
        for (const std::string& text : k.texts)
            EXPECT_NE(c.rtf.find(text), std::string::npos) << text;
    }
}

TEST(KestrixConvertor, WrongPasswordIsReportedAndNoDocumentIsCreated)
{
    TempDir dir;
    Options o;
    o.password = "wrong";
    const fs::path dest = dir.path / "x.doc";
    convert(fixture("encrypted-rc4-128.pdf"), o, dest.string());
    // A wrong password leaves no file at all at the destination.
    EXPECT_FALSE(fs::exists(dest));
    o.password = "user";
    const Conversion ok = convert(fixture("encrypted-rc4-128.pdf"), o, dest.string());
    EXPECT_TRUE(ok.reports.empty());
    EXPECT_EQ(ok.pages_done, ok.page_count);
    o.password = "owner";
    const Conversion owner = convert(fixture("encrypted-rc4-128.pdf"), o, dest.string());
    EXPECT_TRUE(owner.reports.empty()) << "either password opens the document";
}

TEST(KestrixConvertor, FailedPagesAreReportedWithTheirNumberAndStillFlushedAndCounted)
{
    const Conversion c = convert(fixture("interp-bad-images.pdf"));
    ASSERT_FALSE(c.reports.empty());
    std::set<int> failed;
    for (const Report& r : c.reports) {
        int page = 0;
        // Every report must begin with "Page N: ", with N between 1 and the page count.
        ASSERT_EQ(std::sscanf(r.message.c_str(), "Page %d: ", &page), 1) << r.message;
        EXPECT_GE(page, 1);
        EXPECT_LE(page, static_cast<int>(c.page_count));
        failed.insert(page);
    }
    EXPECT_EQ(c.pages_done, c.page_count) << "every page is counted";
    const rtf_check::Result r = rtf_check::check(c.rtf);
    EXPECT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(r.pages, static_cast<int>(c.page_count));
    // Sections break only between pages, so there is one fewer break than pages, failed pages
    // included.
    EXPECT_EQ(r.sections, static_cast<int>(c.page_count) - 1) << "failed pages still end";
    EXPECT_EQ(r.pictures + static_cast<int>(failed.size()), static_cast<int>(c.page_count))
        << "a failed page has no picture";
}

// Every fixture document in every mode, tables on and off: a sound RTF document with one page
// line per page, one picture per page that was displayed, breaks only between pages.
TEST(KestrixConvertor, EveryFixtureInEveryModeIsSoundRtf)
{
    std::vector<fs::path> docs;
    for (const auto& e : fs::directory_iterator(MW_FIXTURE_DIR))
        if (e.path().extension() == ".pdf")
            docs.push_back(e.path());
    // Sorted so the fixtures always run in the same order.
    std::sort(docs.begin(), docs.end());
    // Guards against a fixture folder that is empty or wrong, which would let the test pass
    // without checking anything.
    ASSERT_GT(docs.size(), 20u);
    int converted = 0;
    for (const fs::path& doc : docs) {
        // Three modes times two table settings: six conversions per fixture.
        for (Mode mode : {Mode::Optimized, Mode::Exact, Mode::Flowing})
            for (bool tables : {false, true}) {
                Options o;
                o.mode = mode;
                o.tables = tables;
                const std::string what = doc.filename().string() + " mode " +
                                         std::to_string(static_cast<int>(mode)) +
                                         (tables ? " tables" : "");
                const Conversion c = convert(doc.string(), o);
                EXPECT_TRUE(c.unexpected.empty()) << what;
                EXPECT_TRUE(c.done) << what;
                if (c.page_count == 0 || c.rtf.empty())
                    continue; // refused before the document was made (damaged, encrypted)
                ++converted;
                const rtf_check::Result r = rtf_check::check(c.rtf);
                EXPECT_TRUE(r.ok()) << what << "\n" << r.text();
                EXPECT_EQ(c.pages_done, c.page_count) << what;
                EXPECT_EQ(r.sections, static_cast<int>(c.page_count) - 1) << what;
                int pageErrors = 0;
                for (const Report& rep : c.reports)
                    if (rep.message.rfind("Page ", 0) == 0)
                        ++pageErrors;
                EXPECT_LE(r.pages, static_cast<int>(c.page_count)) << what;
                // Each page has a picture unless it was reported as failed.
                EXPECT_GE(r.pictures + pageErrors, static_cast<int>(c.page_count)) << what;
            }
    }
    // Makes sure most runs produced a document rather than being skipped as refused.
    EXPECT_GT(converted, 100);
}

} // namespace
