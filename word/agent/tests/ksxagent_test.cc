// Acceptance of the real ksxagent program: arguments, messages (byte for byte), streams, exit
// status and the files it writes. Every run gets its own settings folder (XDG_CONFIG_HOME),
// which must stay empty, and working folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/agent_run.h"
#include "testsupport/cut_source.h"
#include "testsupport/heavy_colour.h"
#include "testsupport/stroke_clips.h"
#include "testsupport/text_lines.h"

#include "word/tests/rtf/rtf_check.h"

namespace fs = std::filesystem;

namespace {

const std::string kUsage =
    "KSXAGENT v2.3\nUsage: KSXAGENT.EXE OPTIONS\n\n"
    "   --dest=...   path to the destination MS Word document\n"
    "   --help       display this help message and exit\n"
    "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
    "   --no_pict    don't convert pictures\n"
    "   --mode=...   conversion mode (0 - 'Optimized', 1 - 'Exact',\n"
    "                2 - 'Flowing'). See product documentation for details.\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --src=...    path to the source PDF document\n"
    "   --tab        recognize tables\n"
    "   --xp         make the resulting file compatible with MS Word XP\n\n";
const std::string kCannotRead = "The program cannot read PDF document. It might be corrupted or "
                                "does not comply with Adobe PDF format.";

using testsupport::fixture;
using testsupport::read_file;
using testsupport::run_result;

// How often `word` stands in `text`.
std::size_t count(const std::string& text, const char* word)
{
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

class KsxAgent : public testsupport::agent_test
{
protected:
    KsxAgent() : agent_test("ksxagent") {}

    // Runs the agent in `work` with the settings in `config`; standard error is read after
    // standard output, which stays small except in the standard-output test.
    run_result run(const std::vector<std::string>& args)
    {
        // The sanitizer build's leak checker would list its suppressions on standard error.
        return testsupport::run_program(
            MW_AGENT_PATH, args, work,
            {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}});
    }

    bool settings_made() const { return fs::exists(config / "Morrowick"); }
};

// A source cut while the agent converts it: the cannot-read message and 255, or the whole
// conversion of the file as it was; never a signal and never a success with pages missing.
TEST_F(KsxAgent, ASourceCutDuringTheConversionIsUnreadableNeverASignal)
{
    testsupport::expect_cut_source_is_unreadable(
        MW_AGENT_PATH,
        {"--src=" + (dir / "doc.pdf").string(), "--dest=" + (dir / "doc.doc").string()}, work,
        {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
        testsupport::fixture("text-400-pages.pdf"), dir / "doc.pdf", dir / "doc.doc");
}

// Runs that fail: message, stream and status; nothing is written and no settings are made.
struct refusal
{
    const char* name;
    std::vector<std::string> args; // "@" stands for the test folder, "%" for the fixtures
    std::string out, err;
};

TEST_F(KsxAgent, RefusedCommandLines)
{
    fs::create_directories(dir / "ro");
    std::ofstream(dir / "ro" / "o.doc") << "old";
    fs::permissions(dir / "ro" / "o.doc", fs::perms::owner_read);
    const std::string source_missing =
        "Source file does not exist.\nPlease verify the correct file name was given.\n";
    const refusal cases[] = {
        {"no arguments", {}, "", kUsage},
        {"seven arguments",
         {"--tab", "--tab", "--tab", "--tab", "--tab", "--tab", "--tab"},
         "",
         kUsage},
        {"--help stops at once", {"--src=%/hello.pdf", "--help", "--tab"}, "", kUsage},
        {"--dest without its equals sign is positional",
         {"--src=%/hello.pdf", "--dest"},
         "",
         kUsage},
        {"a positional argument", {"--src=%/hello.pdf", "@/o.doc"}, "", kUsage},
        {"no source", {"--dest=@/o.doc", "--tab"}, "", "You should specify source file\n"},
        {"a missing source", {"--src=@/none.pdf", "--dest=@/o.doc"}, "", source_missing},
        {"a wrong password",
         {"--src=%/encrypted-rc4-128.pdf", "--pswd=wrong", "--dest=@/o.doc"},
         "Error:\nIncorrect password\n",
         ""},
        {"a damaged document",
         {"--src=%/damaged-not-pdf.pdf", "--dest=@/o.doc"},
         "Error:\n" + kCannotRead + "\n",
         ""},
        {"a destination that is a folder",
         {"--src=%/hello.pdf", "--dest=@"},
         "Error:\nDestination name should specify a file, not folder.\n",
         ""},
        {"a destination in a missing folder",
         {"--src=%/hello.pdf", "--dest=@/no/such/o.doc"},
         "Error:\nDestination path does not exist. Please verify the correct path was given.\n",
         ""},
        {"a read-only destination",
         {"--src=%/hello.pdf", "--dest=@/ro/o.doc"},
         "Error:\nDestination name specifies an existing read-only file.\n",
         ""},
    };
    for (const refusal& c : cases) {
        const run_result r = run(testsupport::expand_places(c.args, dir));
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
        EXPECT_FALSE(fs::exists(dir / "o.doc")) << c.name << ": nothing written";
        EXPECT_FALSE(settings_made()) << c.name;
    }
    EXPECT_EQ(read_file(dir / "ro" / "o.doc"), "old");
    EXPECT_EQ(kUsage.size(), 599u);
}

TEST_F(KsxAgent, RelativeSourceWithoutDestinationWritesTheDocBesideIt)
{
    fs::create_directories(work / "docs");
    fs::copy_file(fixture("word-page-sizes.pdf"), work / "docs" / "report.pdf");
    std::ofstream(work / "docs" / "report.doc") << "an older conversion";
    const run_result r = run({"--src=docs/report.pdf", "--tab", "--xp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string doc = read_file(work / "docs" / "report.doc");
    const rtf_check::Result check = rtf_check::check(doc);
    EXPECT_TRUE(check.ok()) << check.text();
    EXPECT_EQ(check.pages, 3);
    EXPECT_EQ(check.pictures, 3);
    EXPECT_EQ(check.sections, 2);
    EXPECT_FALSE(settings_made());
}

// Without XDG_RUNTIME_DIR the screen-font layer must not leave a "runtime-<user>" folder (or
// any other) in the temporary folder, on success or on failure.
TEST_F(KsxAgent, NothingIsLeftInTheTemporaryFolder)
{
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"conversion", {"--src=" + fixture("sample.pdf"), "--dest=" + (dir / "s.doc").string()}, 0},
        {"damaged source",
         {"--src=" + fixture("damaged-not-pdf.pdf"), "--dest=" + (dir / "d.doc").string()},
         255},
    };
    for (const auto& k : cases) {
        const run_result r = testsupport::run_program(MW_AGENT_PATH, k.args, work,
                                                      {{"XDG_CONFIG_HOME", config.string()},
                                                       {"LSAN_OPTIONS", "print_suppressions=0"},
                                                       {"XDG_RUNTIME_DIR", ""},
                                                       {"TMPDIR", tmp.string()}});
        EXPECT_EQ(r.status, k.status) << k.name << r.out << r.err;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tmp))
            left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << k.name << ": " << (left.empty() ? "" : left[0]);
    }
}

TEST_F(KsxAgent, SameFileAsSourceAndDestinationIsRefused)
{
    fs::copy_file(fixture("hello.pdf"), work / "x.doc");
    const std::string before = read_file(work / "x.doc");
    const run_result r = run({"--src=x.doc"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Error:\nSource and destination name the same file. Please give another "
                     "destination name.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(work / "x.doc"), before);
}

TEST_F(KsxAgent, ModesAndSwitches)
{
    auto convert = [&](const std::vector<std::string>& extra, const char* name) {
        std::vector<std::string> args = {"--src=" + fixture("word-table-3x4.pdf"),
                                         "--dest=" + (dir / name).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "") << name;
        return read_file(dir / name);
    };
    const std::string optimized = convert({}, "o.doc");
    const std::string exact = convert({"--mode=1"}, "e.doc");
    const std::string flowing = convert({"--mode=2"}, "f.doc");
    EXPECT_NE(optimized, exact);
    EXPECT_NE(optimized, flowing);
    EXPECT_NE(exact, flowing);
    EXPECT_EQ(convert({"--mode=0"}, "o0.doc"), optimized);
    EXPECT_EQ(convert({"--mode=1", "--mode=0"}, "e0.doc"), exact)
        << "--mode=0 leaves an earlier mode in force";
    EXPECT_EQ(convert({"--mode=1", "--mode=2"}, "ef.doc"), flowing) << "the last mode wins";
    EXPECT_EQ(flowing.find("\\phpg"), std::string::npos) << "Flowing mode writes no frames";
    const std::string tables = convert({"--tab"}, "t.doc");
    EXPECT_NE(tables.find("\\trowd"), std::string::npos);
    EXPECT_EQ(optimized.find("\\trowd"), std::string::npos);
    const std::string plain = convert({"--no_graph", "--no_pict"}, "p.doc");
    EXPECT_TRUE(rtf_check::check(plain).ok());
    EXPECT_FALSE(settings_made());
}

// A link underlined as a browser prints it, its underline band ending a hair short of the clip
// around the page (at 575.99998, the clip at 576): the band's last pixel column is beyond the clip
// and is not painted, but the underline still reaches the link's last letter, in every mode.
TEST_F(KsxAgent, AnUnderlineEndingAtTheClipKeepsItsLastLetter)
{
    for (const char* mode : {"--mode=0", "--mode=1", "--mode=2"}) {
        const fs::path out = dir / (std::string(mode + 7) + ".doc");
        const run_result r = run({"--src=" + fixture("render-link-underline-at-clip.pdf"),
                                  "--dest=" + out.string(), mode});
        ASSERT_EQ(r.status, 0) << mode << r.out << r.err;
        const std::string rtf = read_file(out);
        std::size_t underlined = 0;
        for (std::size_t at = rtf.find("{\\ul t}"); at != std::string::npos;
             at = rtf.find("{\\ul t}", at + 1))
            ++underlined;
        EXPECT_EQ(underlined, 2u) << mode << ": the last letter of both underlined words";
        EXPECT_NE(rtf.find("{\\ul x}"), std::string::npos) << mode;
    }
}

TEST_F(KsxAgent, StandardOutputDestinationGetsTheDocumentWithoutItsClosingBrace)
{
    const run_result r = run({"--src=" + fixture("hello.pdf"), "--dest=-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 5), "{\\rtf");
    EXPECT_NE(r.out.find("Hello, world."), std::string::npos);
    EXPECT_NE(r.out.substr(r.out.size() - 3), "}\r\n");
}

// The JPEG decoder's warnings on a damaged picture are no message of the program's: a run that
// succeeds says nothing.
TEST_F(KsxAgent, ADamagedJpegPictureConvertsWithoutLibraryWarnings)
{
    const run_result r =
        run({"--src=" + fixture("render-jpeg-damaged.pdf"), "--dest=" + (dir / "j.doc").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(dir / "j.doc").find("Damaged picture below."), std::string::npos);
}

} // namespace

namespace {

// A media box without area counts as missing: the page is the default 612 x 792 points with its
// text; under a Pages node with a box of 300 x 400, the page takes that box.
TEST_F(KsxAgent, MediaBoxWithoutAreaGivesTheDefaultPageAndItsText)
{
    const run_result r = run(
        {"--src=" + fixture("hostile-media-empty.pdf"), "--dest=" + (dir / "media.doc").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string doc = read_file(dir / "media.doc");
    auto count_of = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1))
            ++n;
        return n;
    };
    for (const char* word : {"Nothing", "Narrow", "Flat", "Inner"})
        EXPECT_NE(doc.find(word), std::string::npos) << word;
    EXPECT_EQ(count_of("\\pgwsxn12240\\pghsxn15840"), 3u) << "three pages of 612 x 792";
    EXPECT_EQ(count_of("\\pgwsxn6000\\pghsxn8000"), 1u) << "one page of 300 x 400";
}

// Colour spaces and functions that expand to millions of objects once their references are
// followed (a DeviceN space's colorants, a stitching function's parts) are refused unparsed, as
// spaces that cannot be read are: the run ends at once with every page and its text.
TEST_F(KsxAgent, ColourSpacesThatExpandBeyondMeasureAreRefusedAndEveryPageConverted)
{
    const fs::path dest = dir / "bombs.doc";
    const run_result r =
        run({"--src=" + fixture("interp-colour-bombs.pdf"), "--dest=" + dest.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string doc = read_file(dest);
    for (const char* word : {"Before", "After"}) {
        std::size_t n = 0;
        for (auto at = doc.find(word); at != std::string::npos; at = doc.find(word, at + 1))
            ++n;
        EXPECT_EQ(n, 5u) << word << " on each of the five pages";
    }
}

// Colour spaces and functions of a few kilobytes that the parsers would decode into gigabytes
// (a sampled tint reached 2,401 times, stitching functions of 1,000 heavy parts) are refused as
// spaces that cannot be read, and a space near the bound used 200 times is parsed once: every
// page and its text, with and without a 4 GB limit on the address space (under which the first
// used to abort in the dependency's allocator).
TEST_F(KsxAgent, HeavyColourSpacesAreRefusedAndEveryPageConvertedUnderAMemoryLimit)
{
    const fs::path dest = dir / "heavy.doc";
    for (const auto& c : testsupport::kHeavyColourFixtures) {
        for (const bool limited : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (limited ? " under 4 GB" : ""));
            fs::remove(dest);
            const run_result r = testsupport::run_program(
                MW_AGENT_PATH, {"--src=" + fixture(c.file), "--dest=" + dest.string()}, work,
                {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
                limited ? testsupport::address_space_limit(4000000ull * 1024) : nullptr);
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_EQ(r.out + r.err, "");
            const std::string doc = read_file(dest);
            EXPECT_EQ(count(doc, "\\pgwsxn"), c.pages);
            EXPECT_EQ(count(doc, "After"), c.pages);
            EXPECT_EQ(count(doc, "Before"), c.before ? c.pages : 0);
        }
    }
}

// Strokes and fills under clips that the raster engine cannot set up in one piece
// (testsupport/stroke_clips.h): every page converts under its limit, where the painter's fill,
// and a fill's region and its intersection with the clip, used to write through a null pointer.
TEST_F(KsxAgent, StrokesAndFillsUnderLargeClipsConvertEveryPageUnderAMemoryLimit)
{
    const fs::path dest = dir / "clips.doc";
    for (const auto& c : testsupport::kStrokeClipFixtures) {
        SCOPED_TRACE(std::string(c.file) + c.shown);
        fs::remove(dest);
        const run_result r = testsupport::run_program(
            MW_AGENT_PATH, {"--src=" + fixture(c.file), "--dest=" + dest.string()}, work,
            {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}},
            c.limit ? testsupport::address_space_limit(c.limit) : nullptr);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (r.status != 0)
            continue;
        EXPECT_EQ(r.out + r.err, "");
        const std::string doc = read_file(dest);
        EXPECT_EQ(count(doc, "\\pgwsxn"), c.pages);
        if (c.pages == 1) {
            EXPECT_EQ(count(doc, "Before"), 1u);
            EXPECT_EQ(count(doc, "After"), 1u);
        }
    }
}

// An operand whose reading asks for one block of 32 MB while no block over 16 MB can be had (a
// library refuses them, as a limit on the process would): the page, and with it the run, ends
// with the cannot-read message and the status 255, not a signal. The same refusal leaves an
// ordinary run alone.
TEST_F(KsxAgent, MemoryThatCannotBeHadEndsTheRunWithTheCannotReadMessage)
{
    const auto env = testsupport::refusing_new_above(
        16 << 20, {{"XDG_CONFIG_HOME", config.string()}, {"LSAN_OPTIONS", "print_suppressions=0"}});
    const fs::path dest = dir / "out.doc";
    run_result r = testsupport::run_program(
        MW_AGENT_PATH, {"--src=" + fixture("hostile-big-operand.pdf"), "--dest=" + dest.string()},
        work, env);
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.out, "Error:\nPage 1: " + kCannotRead + "\n");
    r = testsupport::run_program(
        MW_AGENT_PATH, {"--src=" + fixture("hello.pdf"), "--dest=" + dest.string()}, work, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(dest).find("Hello"), std::string::npos);
}

// A page whose display fails partway ends the run; the document keeps the page's size line,
// in the turn its text before the failure reads in (the first page: landscape), whether the
// page was displayed once or abandoned and displayed again turned.
TEST_F(KsxAgent, PageFailingPartwayKeepsItsSizeLineInItsTurn)
{
    const std::string landscape = "\\pgwsxn15840\\pghsxn12240";
    for (const std::string dest : {"fails.doc", "-"}) {
        SCOPED_TRACE(dest);
        const std::string path = dest == "-" ? dest : (dir / dest).string();
        const run_result r = run({"--src=" + fixture("turn-fails-partway.pdf"), "--dest=" + path});
        EXPECT_EQ(r.status, 255);
        EXPECT_NE((r.out + r.err).find("Page 1: " + kCannotRead), std::string::npos);
        const std::string rtf = dest == "-" ? r.out : read_file(dir / dest);
        EXPECT_EQ(rtf.find("\\pgwsxn"), rtf.find(landscape)) << rtf.substr(0, 800);
        EXPECT_NE(rtf.find(landscape), std::string::npos);
        EXPECT_EQ(rtf.find("\\pgwsxn", rtf.find(landscape) + 1), std::string::npos);
    }
}

} // namespace

namespace {

// Twenty clip paths set one after another with no save between them, then a fill and an image:
// making the chain once let each level go before the pass over it read it. Freed memory filled
// with a pattern (MALLOC_PERTURB_) turned that read into a crash; the sanitized build reports it.
TEST_F(KsxAgent, TwentyClipsInARowThenAFillAndAnImageConvert)
{
    const run_result r = testsupport::run_program(
        MW_AGENT_PATH,
        {"--src=" + fixture("20-clips-in-a-row.pdf"), "--dest=" + (dir / "c.doc").string()}, work,
        {{"XDG_CONFIG_HOME", config.string()},
         {"LSAN_OPTIONS", "print_suppressions=0"},
         {"MALLOC_PERTURB_", "85"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file(dir / "c.doc").find("\\jpegblip"), std::string::npos);
}

} // namespace

namespace {

// Stray tokens before, inside and after text objects (a character the lexer cannot read, a ']'
// or '>>' no operator takes) cost no text: every line pdftotext reads is a paragraph of the
// document, whole and in its order.
TEST_F(KsxAgent, StrayTokensLoseNoLineAndMoveNone)
{
    for (const char* name : testsupport::kStrayTokenFixtures) {
        SCOPED_TRACE(name);
        const std::vector<std::string> want = testsupport::pdftotext_lines(fixture(name));
        ASSERT_FALSE(want.empty()) << "pdftotext reads the fixture";
        const fs::path out = dir / "stray.doc";
        const run_result r = run({"--src=" + fixture(name), "--dest=" + out.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "") << "the interpreter says nothing of what it drops";
        EXPECT_EQ(testsupport::rtf_lines(read_file(out)), want);
    }
}

} // namespace
