// Acceptance of the real mrxagent program: arguments, messages (byte for byte), streams, exit
// status, the files it writes and the settings it leaves. Every run gets its own settings
// folder (XDG_CONFIG_HOME) and working folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/agent_run.h"
#include "testsupport/cut_source.h"
#include "testsupport/heavy_colour.h"
#include "testsupport/sparse_pdf.h"
#include "testsupport/text_lines.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage = "MRXAGENT v2.1\nUsage: MRXAGENT.EXE OPTIONS\n\n"
                           "   --src=...   path to the source PDF document\n"
                           "   --dest=...  path to the destination ASCII text file\n"
                           "   --pswd=...  password for the source PDF document (if any)\n\n";
const std::string kCannotRead = "The program cannot read PDF document. It might be corrupted or "
                                "does not comply with Adobe PDF format.";

using testsupport::fixture;
using testsupport::read_file;
using testsupport::run_result;

class MrxAgent : public testsupport::agent_test
{
protected:
    MrxAgent() : agent_test("mrxagent") {}

    // Runs the agent in `work` with the settings in `config`; standard error is read after
    // standard output, which stays small except in the standard-output test.
    run_result run(const std::vector<std::string>& args)
    {
        return testsupport::run_program(MW_AGENT_PATH, args, work,
                                        {{"XDG_CONFIG_HOME", config.string()}});
    }

    // The same with HOME set to the test folder, where the engine looks for "pdfrc".
    run_result run_with_home(const std::vector<std::string>& args)
    {
        return testsupport::run_program(MW_AGENT_PATH, args, work,
                                        {{"XDG_CONFIG_HOME", config.string()}, {"HOME", dir}});
    }

    fs::path settings_file() const { return config / "Morrowick" / "Mirabond.reg"; }
    std::string settings() const { return read_file(settings_file()); }
};

// Runs that fail before converting: message, stream and status.
struct refusal
{
    const char* name;
    std::vector<std::string> args; // "@" stands for the test folder, "%" for the fixtures
    std::string out, err;
};

TEST_F(MrxAgent, RefusedCommandLines)
{
    const std::string missing_folder = "Destination path does not exist.\n"
                                       "Please verify the correct path was given.\n";
    const refusal cases[] = {
        {"no arguments", {}, "", kUsage},
        {"four arguments", {"a", "b", "c", "d"}, "", kUsage},
        {"a positional argument", {"--src=%/hello.pdf", "report.txt"}, "", kUsage},
        {"--help is no option of this agent", {"--src=%/hello.pdf", "--help"}, "", kUsage},
        {"--dest without its equals sign", {"--dest", "@/o.txt"}, "", kUsage},
        {"no source", {"--dest=@/o.txt"}, "", "You should specify source file\n"},
        {"an empty source", {"--src="}, "", "You should specify source file\n"},
        {"a missing source",
         {"--src=@/none.pdf"},
         "",
         "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        {"a source that is a folder",
         {"--src=@"},
         "",
         "Source file does not exist.\nPlease verify the correct file name was given.\n"},
        {"a destination folder that does not exist",
         {"--src=%/hello.pdf", "--dest=@/no/such/o.txt"},
         "",
         missing_folder},
        {"a wrong password",
         {"--src=%/encrypted-rc4-128.pdf", "--pswd=wrong"},
         "Error:\nIncorrect password\n",
         ""},
        {"no password for an encrypted document",
         {"--src=%/encrypted-rc4-40.pdf", "--dest=@/o.txt"},
         "Error:\nIncorrect password\n",
         ""},
        {"a damaged document",
         {"--src=%/damaged-not-pdf.pdf", "--dest=@/o.txt"},
         "Error:\n" + kCannotRead + "\n",
         ""},
        {"a truncated document",
         {"--src=%/damaged-truncated.pdf", "--dest=@/o.txt"},
         "Error:\n" + kCannotRead + "\n",
         ""},
        {"a destination that is a folder",
         {"--src=%/hello.pdf", "--dest=@"},
         "Error:\nDestination name should specify a file, not folder.\n",
         ""},
    };
    for (const refusal& c : cases) {
        const run_result r = run(testsupport::expand_places(c.args, dir));
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_FALSE(fs::exists(dir / "o.txt")) << c.name << ": nothing written";
    }
    EXPECT_EQ(kUsage.size(), 207u);
}

TEST_F(MrxAgent, RelativeSourceWithoutDestinationWritesBesideItAndStoresTheSettings)
{
    fs::create_directories(work / "docs");
    fs::copy_file(fixture("text-three-pages.pdf"), work / "docs" / "report.pdf");
    const run_result r = run({"--src=docs/report.pdf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string text = read_file(work / "docs" / "report.txt");
    EXPECT_EQ(text, "First page text.\r\n\x0c\r\n\x0c\r\nThird page text.\r\n\x0c\r\n");

    const std::string stored = settings();
    EXPECT_NE(stored.find("\"src\"=\"docs/report.pdf\""), std::string::npos) << stored;
    const std::string dest = fs::weakly_canonical(work / "docs" / "report.txt").string();
    EXPECT_NE(stored.find("\"dest\"=\"" + dest + "\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"password\"=\"\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"open on exit\"=dword:00000001"), std::string::npos) << stored;
}

TEST_F(MrxAgent, TheUserPasswordOpensTheDocumentAndIsNeverStored)
{
    const fs::path out = dir / "secret.txt";
    const run_result r =
        run({"--src=" + fixture("encrypted-rc4-128.pdf"), "--dest=" + out.string(), "--pswd=user"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = read_file(out);
    EXPECT_NE(text.find("Secret text."), std::string::npos) << text;
    EXPECT_NE(text.find("Second secret page."), std::string::npos) << text;
    const std::string stored = settings();
    EXPECT_NE(stored.find("\"password\"=\"\""), std::string::npos) << stored;
    EXPECT_EQ(stored.find("user"), std::string::npos) << stored;

    // The owner password opens it too.
    const run_result owner = run(
        {"--src=" + fixture("encrypted-rc4-128.pdf"), "--dest=" + out.string(), "--pswd=owner"});
    EXPECT_EQ(owner.status, 0) << owner.out;
}

TEST_F(MrxAgent, AFailedRunLeavesTheSettingsAsTheyWere)
{
    const fs::path out = dir / "hello.txt";
    ASSERT_EQ(run({"--src=" + fixture("hello.pdf"), "--dest=" + out.string()}).status, 0);
    const std::string before = settings();
    ASSERT_FALSE(before.empty());
    const run_result r = run({"--src=" + fixture("encrypted-rc4-128.pdf"), "--pswd=wrong",
                              "--dest=" + (dir / "other.txt").string()});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(settings(), before);
}

TEST_F(MrxAgent, SourceAndDestinationTheSameFileIsRefusedAndTheSourceKept)
{
    // A PDF named like a text file: the derived destination is the source itself.
    const fs::path src = work / "a.txt";
    fs::copy_file(fixture("hello.pdf"), src);
    const std::string original = read_file(src);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--src=a.txt"},
          std::vector<std::string>{"--src=a.txt", "--dest=./a.txt"}}) {
        const run_result r = run(args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "Error:\nSource and destination name the same file. "
                         "Please give another destination name.\n");
        EXPECT_EQ(read_file(src), original);
    }
}

TEST_F(MrxAgent, AnExistingDestinationIsReplacedNotAppendedTo)
{
    const fs::path out = dir / "o.txt";
    std::ofstream(out) << "old content that must go\n";
    ASSERT_EQ(run({"--src=" + fixture("hello.pdf"), "--dest=" + out.string()}).status, 0);
    EXPECT_EQ(read_file(out), "Hello, world.\r\n\x0c\r\n");
}

TEST_F(MrxAgent, AReadOnlyDestinationIsRefusedAlsoWhenDerived)
{
    fs::copy_file(fixture("hello.pdf"), work / "ro.pdf");
    for (const fs::path& ro : {dir / "given.txt", work / "ro.txt"}) {
        std::ofstream(ro) << "keep";
        fs::permissions(ro, fs::perms::owner_read);
    }
    const std::string msg = "Destination name specifies an existing read-only file.\n";
    const run_result given = run({"--src=ro.pdf", "--dest=" + (dir / "given.txt").string()});
    EXPECT_EQ(given.err, msg);
    EXPECT_EQ(given.status, 255);
    const run_result derived = run({"--src=ro.pdf"});
    EXPECT_EQ(derived.err, msg);
    EXPECT_EQ(derived.status, 255);
    EXPECT_EQ(read_file(work / "ro.txt"), "keep");
}

TEST_F(MrxAgent, AFullDiskIsAnErrorNotASuccess)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const run_result r = run({"--src=" + fixture("hello.pdf"), "--dest=/dev/full"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Error:\nNo space left on device\n");
}

// With "--dest=-" on a full device, the report that would go to standard output is lost there:
// it goes to standard error, whether the text or the report was the first to fail.
TEST_F(MrxAgent, AnErrorStandardOutputCannotTakeIsReportedOnStandardError)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    std::ofstream(dir / "pdfrc") << "textEncoding UTF8x\n";
    struct full_output_case
    {
        const char* name;
        std::string home; // where the engine looks for "pdfrc"
        std::string err;
    };
    const full_output_case cases[] = {
        {"the text fails to reach the device", work.string(), "Error:\nNo space left on device\n"},
        {"only the report is written", dir.string(),
         "Error:\nUnknown text encoding \"UTF8x\" (textEncoding in pdfrc): the text cannot be "
         "written.\n"},
    };
    for (const full_output_case& c : cases) {
        const run_result r =
            testsupport::run_program(MW_AGENT_PATH, {"--src=" + fixture("hello.pdf"), "--dest=-"},
                                     work, {{"XDG_CONFIG_HOME", config.string()}, {"HOME", c.home}},
                                     [] { ::dup2(::open("/dev/full", O_WRONLY), 1); });
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(MrxAgent, DashWritesToStandardOutputAndCreatesNoFile)
{
    const run_result r = run({"--src=" + fixture("text-three-pages.pdf"), "--dest=-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "First page text.\r\n\x0c\r\n\x0c\r\nThird page text.\r\n\x0c\r\n");
    EXPECT_FALSE(fs::exists(work / "-"));
}

// Colour spaces and functions that expand to millions of objects once their references are
// followed (a DeviceN space's colorants, a stitching function's parts) are refused unparsed, as
// spaces that cannot be read are: the run ends at once with every page's text.
TEST_F(MrxAgent, ColourSpacesThatExpandBeyondMeasureAreRefusedAndEveryPageConverted)
{
    const run_result r = run({"--src=" + fixture("interp-colour-bombs.pdf"), "--dest=-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pages;
    for (int i = 0; i < 5; ++i)
        pages += "Before\r\n\r\nAfter\r\n\x0c\r\n";
    EXPECT_EQ(r.out, pages);
}

// Colour spaces and functions of a few kilobytes that the parsers would decode into gigabytes
// (a sampled tint reached 2,401 times, stitching functions of 1,000 heavy parts) are refused as
// spaces that cannot be read, and a space near the bound used 200 times is parsed once: every
// page's text, with and without a 4 GB limit on the address space (under which the first used
// to abort in the dependency's allocator).
TEST_F(MrxAgent, HeavyColourSpacesAreRefusedAndEveryPageConvertedUnderAMemoryLimit)
{
    for (const auto& c : testsupport::kHeavyColourFixtures) {
        std::string text;
        for (std::size_t k = 0; k < c.pages; ++k)
            text += c.before ? "Before\r\n\r\nAfter\r\n\x0c\r\n" : "After\r\n\x0c\r\n";
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (limited ? " under 4 GB" : ""));
            const run_result r = testsupport::run_program(
                MW_AGENT_PATH, {"--src=" + fixture(c.file), "--dest=-"}, work,
                {{"XDG_CONFIG_HOME", config.string()}},
                limited ? testsupport::address_space_limit(4000000ull * 1024) : nullptr);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, text);
        }
    }
}

// An operand whose reading asks for one block of 32 MB while no block over 16 MB can be had (a
// library refuses them, as a limit on the process would): the run ends with the cannot-read
// message and the status 255, not a signal. The same refusal leaves an ordinary run alone.
TEST_F(MrxAgent, MemoryThatCannotBeHadEndsTheRunWithTheCannotReadMessage)
{
    const auto env =
        testsupport::refusing_new_above(16 << 20, {{"XDG_CONFIG_HOME", config.string()}});
    const fs::path dest = dir / "out.txt";
    run_result r = testsupport::run_program(
        MW_AGENT_PATH, {"--src=" + fixture("hostile-big-operand.pdf"), "--dest=" + dest.string()},
        work, env);
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.out, "Error:\n" + kCannotRead + "\n");
    r = testsupport::run_program(MW_AGENT_PATH, {"--src=" + fixture("hello.pdf"), "--dest=-"}, work,
                                 env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Hello"), std::string::npos) << r.out;
}

TEST_F(MrxAgent, ThePdfrcChoosesTheEndOfLineAndTheEncoding)
{
    // The engine reads "pdfrc" from $HOME.
    std::ofstream(dir / "pdfrc") << "textEOL unix\ntextEncoding UTF-8\n";
    const run_result r = run_with_home({"--src=" + fixture("text-latin1.pdf"), "--dest=-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Caf\xc3\xa9 M\xc3\xbcller \xe2\x80\x94 na\xc3\xafve \xe2\x80\xa2 end\n\x0c\n");
}

TEST_F(MrxAgent, AnUnknownTextEncodingIsRefusedBeforeAnythingIsWritten)
{
    std::ofstream(dir / "pdfrc") << "textEncoding UTF8x\n";
    std::ofstream(dir / "kept.txt") << "earlier text";
    const std::string message = "Error:\nUnknown text encoding \"UTF8x\" (textEncoding in pdfrc): "
                                "the text cannot be written.\n";
    const std::vector<std::string> dests = {(dir / "o.txt").string(), (dir / "kept.txt").string(),
                                            "-"};
    for (const std::string& dest : dests) {
        const run_result r = run_with_home({"--src=" + fixture("hello.pdf"), "--dest=" + dest});
        EXPECT_EQ(r.status, 255) << dest;
        EXPECT_EQ(r.out, message) << dest;
        EXPECT_EQ(r.err, "") << dest;
    }
    EXPECT_FALSE(fs::exists(dir / "o.txt")) << "no empty destination";
    EXPECT_EQ(read_file(dir / "kept.txt"), "earlier text") << "an existing file is not emptied";
}

// A source cut while the agent converts it: the cannot-read message and 255, or the whole
// text of the file as it was; never a signal and never a success with pages missing.
TEST_F(MrxAgent, ASourceCutDuringTheConversionIsUnreadableNeverASignal)
{
    testsupport::expect_cut_source_is_unreadable(
        MW_AGENT_PATH,
        {"--src=" + (dir / "doc.pdf").string(), "--dest=" + (dir / "doc.txt").string()}, work,
        {{"XDG_CONFIG_HOME", config.string()}}, fixture("text-400-pages.pdf"), dir / "doc.pdf",
        dir / "doc.txt");
}

// A document longer than 2 GiB (its page follows a picture of 2 GiB, a hole in a sparse file)
// is read like any other.
TEST_F(MrxAgent, ADocumentBeyondTwoGibibytesIsRead)
{
    const fs::path src = dir / "huge.pdf";
    if (!testsupport::write_sparse_pdf(src, (2LL << 30) + (64LL << 20), "Beyond two gibibytes"))
        GTEST_SKIP() << "no sparse files in " << dir;
    const run_result r = run({"--src=" + src.string(), "--dest=" + (dir / "huge.txt").string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(dir / "huge.txt").find("Beyond two gibibytes"), std::string::npos);
}

// A text converter loads no display stack: the agent's shared libraries, its own and theirs,
// hold the PDF core and no GUI, X11, xcb, OpenGL or D-Bus library.
TEST(MrxAgentLinks, NoDisplayLibraryIsLoaded)
{
    int status = -1;
    const std::string libs =
        testsupport::capture("ldd " + testsupport::shell_quote(MW_AGENT_PATH) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << libs;
    ASSERT_NE(libs.find("libpoppler"), std::string::npos) << "ldd listed:\n" << libs;
    const char* display[] = {"libQt6Gui", "libQt6DBus", "libX11",    "libxcb", "libxkbcommon",
                             "libGL",     "libEGL",     "libOpenGL", "libdbus"};
    for (const char* name : display)
        EXPECT_EQ(libs.find(name), std::string::npos) << name << " is loaded:\n" << libs;
}

} // namespace

namespace {

// Stray tokens before, inside and after text objects (a character the lexer cannot read, a ']'
// or '>>' no operator takes) cost no text: every line pdftotext reads stands whole in the text,
// in its order.
TEST_F(MrxAgent, StrayTokensLoseNoLineAndMoveNone)
{
    for (const char* name : testsupport::kStrayTokenFixtures) {
        SCOPED_TRACE(name);
        const std::vector<std::string> want = testsupport::pdftotext_lines(fixture(name));
        ASSERT_FALSE(want.empty()) << "pdftotext reads the fixture";
        const std::filesystem::path out = dir / "stray.txt";
        const run_result r = run({"--src=" + fixture(name), "--dest=" + out.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "") << "the interpreter says nothing of what it drops";
        EXPECT_EQ(testsupport::text_lines(read_file(out)), want);
    }
}

} // namespace
