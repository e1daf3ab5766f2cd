// The Mirabond converter in process: the page run and its counters, progress, failures reported
// through the error handler, the settings it loads and saves; and the output device on its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <thread>

#include "PDFR/GlobalParams.h"
#include "TK/error_handler.h"
#include "TK/tk_threa.h"
#include "text/TextOutputDev.h"
#include "text/mrx_conv.h"
#include "text/tests/text_page_helpers.h"
#include "testsupport/cut_source.h"
#include "testsupport/refuse_new.h"

namespace fs = std::filesystem;

namespace {

// Records each report as text tagged with its level ("2:" internal, "1:" error, "0:" continue
// question), so a test can compare the whole list at once, e.g. against {"1:Incorrect password"}.
class recording_reporter : public error_reporter
{
public:
    explicit recording_reporter(std::vector<std::string>& log) : log_(log) {}
    void show_internal_error(const std::string& text) override { log_.push_back("2:" + text); }
    void show_error(const std::string& message) override { log_.push_back("1:" + message); }
    continue_answer show_continue(const std::string& message) override
    {
        log_.push_back("0:" + message);
        // The recorded message is what tests check; the answer is a value-initialized
        // continue_answer.
        return {};
    }

private:
    // Refers to the fixture's vector, so TearDown resets the handler before the fixture's members
    // go away.
    std::vector<std::string>& log_;
};

// Reads in binary so that "\r\n" pairs and form feeds come back byte for byte; a file that cannot
// be opened gives an empty string.
std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fixture(const char* name)
{
    // MW_FIXTURE_DIR comes from the build; the name is appended after a "/".
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

class MirabixConvertor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the buffer then holds the new folder's name and
        // every test gets a folder of its own.
        std::string tmpl = ::testing::TempDir() + "mrxconv-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // Whether the variable existed is kept apart from its text, so TearDown can tell an unset
        // variable from one set to an empty value.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved_config = old ? old : "";
        had_config = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // Failures that the converter reports through the error handler end up in reports.
        handler = std::make_unique<error_handler>(std::make_unique<recording_reporter>(reports));
    }
    void TearDown() override
    {
        // The handler goes first because its reporter writes into reports.
        handler.reset();
        if (had_config)
            ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // Deletes the outputs and the stored settings, so no test sees settings saved by an
        // earlier one.
        fs::remove_all(dir);
    }
    fs::path settings_file() const { return dir / "Morrowick" / "Mirabond.reg"; }

    fs::path dir;
    std::string saved_config;
    bool had_config = false;
    std::vector<std::string> reports;
    std::unique_ptr<error_handler> handler;
};

TEST_F(MirabixConvertor, ConvertsEveryPageAndCountsThem)
{
    mirabix_convertor conv;
    // page_count is still 0, and get_progress returns 0 for that case instead of dividing by it.
    EXPECT_EQ(conv.get_progress(), 0) << "no page count yet";
    conv.src = fixture("text-three-pages.pdf");
    conv.dest = (dir / "out.txt").string();
    conv();
    EXPECT_TRUE(conv.done);
    EXPECT_EQ(conv.page_count, 3);
    EXPECT_EQ(conv.pages_done, 3);
    EXPECT_EQ(conv.get_progress(), 100);
    EXPECT_TRUE(reports.empty());
    const std::string text = read_file(dir / "out.txt");
    // Every page, empty or not, ends with a form feed, so three pages give exactly three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\x0c'), 3);
    // Under the default DOS ends of line an empty page writes only its form feed and "\r\n", so
    // two page ends back to back show that its page was kept.
    EXPECT_NE(text.find("\x0c\r\n\x0c\r\n"), std::string::npos) << "the empty page";
}

// The wizard's worker thread runs the converter as its task without owning it.
struct converter_thread : tk_thread
{
    // Points to the test's own converter, which create_task hands out as the task; the thread
    // never deletes it.
    tk_runnable* conv;
    explicit converter_thread(tk_runnable* c) : tk_thread(false), conv(c) {}
    tk_runnable* create_task() override { return conv; }
};

TEST_F(MirabixConvertor, AStopEndsTheRunQuietlyBetweenPages)
{
    mirabix_convertor conv;
    conv.src = fixture("text-400-pages.pdf");
    conv.dest = (dir / "out.txt").string();
    converter_thread worker(&conv);
    worker.start();
    // Waits at most about 20 seconds (20000 rounds of 1 ms) for the first page, so the stop comes
    // while the run is under way.
    for (int i = 0; i < 20000 && conv.pages_done < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(conv.pages_done, 1) << "the run never started";
    worker.stop(); // requests the stop and waits for the worker
    EXPECT_TRUE(conv.done);
    EXPECT_EQ(conv.page_count, 400);
    // Fewer than 400 pages shows that the stop ended the page loop early.
    EXPECT_LT(conv.pages_done, 400);
    EXPECT_TRUE(reports.empty()) << "a stop is no failure";
    EXPECT_FALSE(worker.failure());
    const std::string text = read_file(dir / "out.txt");
    // tk_check_stop runs only before a page, so each page counted in pages_done was written whole
    // with its form feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\x0c'), static_cast<long>(conv.pages_done))
        << "the pages written before the stop are whole";
}

// The wizard's run over a source cut after its first page: the cannot-read failure ends it,
// or the whole document was converted; never a signal.
TEST_F(MirabixConvertor, ASourceCutDuringTheRunEndsItAsUnreadable)
{
    for (const auto& c : testsupport::cut_cases) {
        SCOPED_TRACE(c.what);
        // Cleared each round, so expect_cut_run_reports judges only this cut's reports.
        reports.clear();
        const fs::path src = dir / "doc.pdf";
        // overwrite_existing brings back the full 400-page file after the previous round's cut.
        fs::copy_file(fixture("text-400-pages.pdf"), src, fs::copy_options::overwrite_existing);
        mirabix_convertor conv;
        conv.src = src.string();
        conv.dest = (dir / "out.txt").string();
        testsupport::convert_cutting_source(conv, conv.pages_done, src, c.keep);
        EXPECT_TRUE(conv.done);
        testsupport::expect_cut_run_reports(conv.pages_done, 400, reports);
    }
}

// Each page is laid out in the quarter turn in which its text reads left to right: upright
// text under /Rotate, content drawn turned that /Rotate sets upright, and content drawn turned
// without any /Rotate all come out as the same lines, in reading order.
TEST_F(MirabixConvertor, TurnedPagesAreLaidOutInTheTurnTheirTextReadsIn)
{
    // Six layouts of the same four lines: the three /Rotate quarter turns, content drawn turned
    // with and without a /Rotate, and upright labels.
    const char* const docs[] = {"turn-rotate90.pdf",
                                "turn-rotate180.pdf",
                                "turn-rotate270.pdf",
                                "turn-drawn-turned.pdf",
                                "turn-drawn-turned-norotate.pdf",
                                "turn-upright-labels.pdf"};
    const char* const lines[] = {
        "Heading of the turned page", "Every word of this line reads left to right",
        "Second line follows with seven words here", "Third line closes the little paragraph"};
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        mirabix_convertor conv;
        conv.src = fixture(doc);
        conv.dest = (dir / "out.txt").string();
        conv();
        EXPECT_TRUE(reports.empty());
        const std::string text = read_file(dir / "out.txt");
        // Blanks squeezed: the padding between words depends on the columns.
        std::string squeezed;
        // Drops leading blanks and squeezes each run of blanks into one, e.g. "  a   b" becomes "a
        // b".
        for (char c : text)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
                squeezed += c;
        size_t at = 0;
        for (const char* line : lines) {
            // Searching from the previous match makes the four lines pass only in this order.
            const size_t found = squeezed.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << text;
            if (found != std::string::npos)
                at = found;
        }
    }
}

TEST_F(MirabixConvertor, ProgressIsTruncatedToWholePercents)
{
    mirabix_convertor conv;
    conv.page_count = 3;
    conv.pages_done = 1;
    // get_progress divides integers before turning the result into a double: 1 * 100 / 3 gives 33,
    // and 2 * 100 / 3 gives 66, not 67.
    EXPECT_EQ(conv.get_progress(), 33);
    conv.pages_done = 2;
    EXPECT_EQ(conv.get_progress(), 66);
}

TEST_F(MirabixConvertor, AWrongPasswordIsReportedAndLeavesAnEmptyDestination)
{
    mirabix_convertor conv;
    conv.src = fixture("encrypted-rc4-128.pdf");
    conv.dest = (dir / "out.txt").string();
    conv.password = "wrong";
    conv();
    EXPECT_TRUE(conv.done) << "a reported failure ends the conversion with done set";
    EXPECT_EQ(reports, std::vector<std::string>{"1:Incorrect password"});
    ASSERT_TRUE(fs::exists(dir / "out.txt"));
    // prepare_destination truncates the destination before the document is opened, so the failed
    // open leaves a file of 0 bytes.
    EXPECT_EQ(fs::file_size(dir / "out.txt"), 0u);
}

TEST_F(MirabixConvertor, ADestinationThatCannotBeCreatedIsAnErrorWithTheSystemsMessage)
{
    mirabix_convertor conv;
    conv.src = fixture("hello.pdf");
    conv.dest = (dir / "no" / "such" / "out.txt").string();
    conv();
    // fopen fails because the folders do not exist, and the report is the system's text for the
    // errno it left.
    EXPECT_EQ(reports, std::vector<std::string>{"1:No such file or directory"});
}

TEST_F(MirabixConvertor, AnUnknownTextEncodingIsALevelOneErrorBeforeTheDestinationIsMade)
{
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    ::setenv("HOME", dir.c_str(), 1);
    std::ofstream(dir / "pdfrc") << "textEncoding Latin-1\n";
    {
        // The converter lives only inside this block, so its destructor runs before HOME is
        // restored.
        mirabix_convertor conv;
        conv.src = fixture("hello.pdf");
        conv.dest = (dir / "out.txt").string();
        conv();
        EXPECT_TRUE(conv.done);
        // checkTextEncoding runs before prepare_destination and before the document is opened, so
        // page_count stays 0 and out.txt is never made.
        EXPECT_EQ(conv.page_count, 0) << "the document is not opened";
    }
    if (old_home)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(reports, std::vector<std::string>{"1:Unknown text encoding \"Latin-1\" (textEncoding "
                                                "in pdfrc): the text cannot be written."});
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(MirabixConvertor, SavesTheSettingsWithoutThePasswordAndLoadsThemBack)
{
    {
        // At the end of this block the destructor saves the settings.
        mirabix_convertor conv;
        EXPECT_TRUE(conv.open_on_exit) << "default";
        conv.src = "a.pdf";
        conv.dest = "/tmp/a.txt";
        conv.password = "secret";
        conv.open_on_exit = false;
    }
    const std::string stored = read_file(settings_file());
    EXPECT_EQ(stored.find("secret"), std::string::npos) << stored;
    // The password is stored as an empty text, whatever the converter held.
    EXPECT_NE(stored.find("\"password\"=\"\""), std::string::npos) << stored;
    // The constructor loads what the first converter saved; only the password comes back empty.
    mirabix_convertor again;
    EXPECT_EQ(again.src, "a.pdf");
    EXPECT_EQ(again.dest, "/tmp/a.txt");
    EXPECT_EQ(again.password, "");
    EXPECT_FALSE(again.open_on_exit);
}

// Settings that cannot be saved at the end (no memory left) leave the stored ones as they were;
// the destructor must not let the failure out, which would end the process.
TEST_F(MirabixConvertor, SettingsThatCannotBeSavedAtTheEndLeaveTheStoredOnes)
{
    {
        mirabix_convertor conv;
        conv.src = "kept.pdf";
    }
    const std::string stored = read_file(settings_file());
    ASSERT_NE(stored.find("kept.pdf"), std::string::npos) << stored;
    // EXPECT_EXIT runs the block in a child process. refuse_new makes allocations fail while the
    // destructor saves, and the destructor catches the failure, so the child reaches _Exit(0),
    // which skips the usual exit handlers.
    EXPECT_EXIT(
        {
            auto conv = std::make_unique<mirabix_convertor>();
            conv->src = "lost.pdf";
            {
                testsupport::refuse_new refuse;
                conv.reset();
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The failed save in the child left the file exactly as the parent's first save wrote it.
    EXPECT_EQ(read_file(settings_file()), stored);
}

TEST_F(MirabixConvertor, AStoredPasswordFromAnOlderStoreIsStillUsed)
{
    fs::create_directories(settings_file().parent_path());
    // A plain quoted password, as an older store kept it, is still loaded by serialize_secret.
    std::ofstream(settings_file()) << "[HKEY_CURRENT_USER\\Software\\Morrowick\\Mirabond]\n"
                                      "\"password\"=\"user\"\n";
    mirabix_convertor conv;
    EXPECT_EQ(conv.password, "user");
    conv.src = fixture("encrypted-rc4-128.pdf");
    conv.dest = (dir / "out.txt").string();
    conv();
    EXPECT_TRUE(reports.empty());
    // The loaded password opens the encrypted fixture, so its text is written with no report.
    EXPECT_NE(read_file(dir / "out.txt").find("Secret text."), std::string::npos);
}

TEST(EngineTextEncoding, DefaultsAndThePdfrcChoices)
{
    struct rc_case
    {
        // A null pdfrc means that round runs with no pdfrc at all.
        const char* pdfrc; // null: no file
        text_layout::TextEOL eol;
        const char* page_end; // an empty page
    };
    const rc_case cases[] = {
        {nullptr, text_layout::TextEOL::dos_crlf, "\x0c\r\n"},
        {"textEOL unix\n", text_layout::TextEOL::unix_lf, "\x0c\n"},
        {"textEOL mac\n", text_layout::TextEOL::mac_cr, "\x0c\r"},
        {"textEOL dos\ntextEncoding UTF-8\n", text_layout::TextEOL::dos_crlf, "\x0c\r\n"},
    };
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    std::string tmpl = ::testing::TempDir() + "mrxrc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    ::setenv("HOME", tmpl.c_str(), 1);
    for (const rc_case& c : cases) {
        // Removes the previous round's file first, so each round reads only its own pdfrc.
        fs::remove(fs::path(tmpl) / "pdfrc");
        if (c.pdfrc)
            std::ofstream(fs::path(tmpl) / "pdfrc") << c.pdfrc;
        // A GlobalParams is built in each round, so each round's pdfrc under the temp HOME is read
        // afresh.
        pdfr::GlobalParams params;
        const text_layout::TextEncoding enc = text_layout::engineTextEncoding();
        EXPECT_EQ(enc.eol, c.eol) << (c.pdfrc ? c.pdfrc : "no pdfrc");
        ASSERT_NE(enc.map, nullptr);
        const bool utf8 = c.pdfrc && std::string(c.pdfrc).find("UTF-8") != std::string::npos;
        EXPECT_EQ(enc.unicode(), utf8);
        text_layout::TextPage page(enc);
        std::string out;
        page.coalesce();
        // A page with nothing drawn on it dumps to its form feed and one end of line in the chosen
        // style.
        page.dump(&out, text_test::appendTo, true);
        EXPECT_EQ(out, c.page_end);
    }
    if (old_home)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    fs::remove_all(tmpl);
}

TEST(TextOutputDevice, WithoutItsFileItIsNotOkAndIgnoresThePage)
{
    // The folder does not exist, so the file cannot be opened.
    text_layout::TextOutputDev dev("/nonexistent-folder/out.txt", true,
                                   {text_test::latin1Map(), text_layout::TextEOL::dos_crlf});
    EXPECT_FALSE(dev.isOk());
    EXPECT_NE(dev.openError(), 0);
    // Once the device is not ok, the page calls and finish are expected to do nothing and not
    // throw, even with null arguments.
    dev.startPage(1, nullptr);
    dev.endString(nullptr);
    dev.endPage();
    EXPECT_NO_THROW(dev.finish());
}

TEST(TextOutputDevice, AppendsPagesToAnExistingFile)
{
    const fs::path p = fs::path(::testing::TempDir()) / "mrx_append.txt";
    std::ofstream(p) << "before\n";
    {
        text_layout::TextOutputDev dev(p.string(), true,
                                       {text_test::latin1Map(), text_layout::TextEOL::unix_lf});
        ASSERT_TRUE(dev.isOk());
        dev.startPage(1, nullptr);
        dev.endPage();
        dev.finish();
    }
    // "before\n" is kept: the device appends, and the empty page adds a form feed and a unix "\n".
    EXPECT_EQ(read_file(p), "before\n\x0c\n");
    fs::remove(p);
}

} // namespace
