// Global parameters: pdfrc parsing, the configuration search, the resource opener's candidate
// order and the data-file lookups.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <UnicodeMap.h>

#include "PDFR/GlobalParams.h"

namespace fs = std::filesystem;

namespace {

// A private scratch folder that becomes the current directory, $HOME and $TMPDIR are set as the
// test asks; everything is restored afterwards.
class Scratch : public ::testing::Test
{
protected:
    // mkdtemp creates the folder and replaces the XXXXXX in templ in place, so templ then holds
    // its path. The working directory and both variables are saved before anything changes, and
    // TearDown puts them back from these copies.
    void SetUp() override
    {
        char templ[] = "/tmp/engine-gp-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        savedCwd = fs::current_path();
        // An optional tells an unset variable from an empty one, so TearDown can unset what was
        // unset instead of setting it empty.
        saveEnv("HOME", savedHome);
        saveEnv("TMPDIR", savedTmp);
        fs::create_directories(root / "work");
        fs::create_directories(root / "home");
        fs::current_path(root / "work");
        // HOME points into the scratch folder, so no pdfrc belonging to the user running the tests
        // is found. TMPDIR is removed, and only a test that needs it sets one.
        setenv("HOME", (root / "home").c_str(), 1);
        unsetenv("TMPDIR");
    }
    void TearDown() override
    {
        // Cleanup uses the error_code overloads, so it never throws. The root gets owner rights
        // again before remove_all descends into it.
        fs::current_path(savedCwd);
        restoreEnv("HOME", savedHome);
        restoreEnv("TMPDIR", savedTmp);
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    static void saveEnv(const char* name, std::optional<std::string>& slot)
    {
        if (const char* v = std::getenv(name))
            slot = v;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Takes ownership of the FILE and closes it. A null FILE reads as "(none)", the marker the
    // tests use for a lookup that found nothing; otherwise the whole content is read 256 bytes at
    // a time.
    static std::string readAll(FILE* f)
    {
        std::string s;
        if (!f)
            return "(none)";
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
        return s;
    }
    // A GlobalParams reading exactly these configuration lines.
    std::unique_ptr<pdfr::GlobalParams> withConfig(const std::string& lines)
    {
        // Every call overwrites the same cfg/pdfrc, so each case's GlobalParams reads only that
        // case's lines and nothing left from an earlier case.
        write(root / "cfg" / "pdfrc", lines);
        return std::make_unique<pdfr::GlobalParams>((root / "cfg" / "pdfrc").string());
    }

    fs::path root;
    fs::path savedCwd;
    std::optional<std::string> savedHome, savedTmp;
};

using GlobalParamsTest = Scratch;

TEST_F(GlobalParamsTest, DefaultsWithoutAnyPdfrc)
{
    // Neither the scratch home nor the working folder holds a pdfrc, so every value below is a
    // built-in default and no file name is reported.
    pdfr::GlobalParams params;
    EXPECT_EQ(params.getConfigFileName(), "");
    const UnicodeMap* map = params.getTextEncoding();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getEncodingName(), "Latin1");
    EXPECT_EQ(params.getTextEOL(), pdfr::EndOfLineKind::eolDOS);
    EXPECT_EQ(params.getPSPaperWidth(), 612);
    EXPECT_EQ(params.getPSPaperHeight(), 792);
    EXPECT_EQ(params.getPSLevel(), pdfr::PSLevel::level2);
    EXPECT_FALSE(params.getPSDuplex());
    EXPECT_TRUE(params.getPSEmbedType1());
    EXPECT_TRUE(params.getPSEmbedTrueType());
    EXPECT_FALSE(params.getPSOPI());
    EXPECT_EQ(params.getT1libControl(), pdfr::FontRastControl::low);
    EXPECT_EQ(params.getFreeTypeControl(), pdfr::FontRastControl::low);
    EXPECT_TRUE(params.getMapNumericCharNames());
    EXPECT_FALSE(params.getErrQuiet());
    EXPECT_TRUE(params.convertGraphics);
    EXPECT_TRUE(params.convertPictures);
    EXPECT_EQ(params.getURLCommand(), "");
    // Courier has a built-in X display font in Latin1. Arial has no entry at all, so its lookup
    // returns null.
    const pdfr::DisplayFontParam* courier = params.getDisplayFont("Courier");
    ASSERT_NE(courier, nullptr);
    EXPECT_EQ(courier->kind, pdfr::DisplayFontParamKind::displayFontX);
    EXPECT_EQ(courier->encoding, "Latin1");
    EXPECT_EQ(params.getDisplayFont("Arial"), nullptr);
    // An unknown glyph name maps to 0, while the standard name A maps to U+0041.
    EXPECT_EQ(params.mapNameToUnicode("no-such-glyph-name"), 0u);
    EXPECT_EQ(params.mapNameToUnicode("A"), 0x41u);
}

// Each case writes its lines to a fresh pdfrc and checks a new GlobalParams. A line with the wrong
// number of arguments or an unknown word is dropped whole and the default stays. Commands and
// yes/no values are case-sensitive, and '#' lines and blank lines are skipped.
TEST_F(GlobalParamsTest, EachCommandAndItsBadForms)
{
    using P = const pdfr::GlobalParams&;
    const struct
    {
        const char* name;
        const char* lines;
        std::function<void(P)> check;
    } cases[] = {
        {"text encoding", "textEncoding UTF-8\n",
         [](P p) { EXPECT_EQ(p.getTextEncodingName(), "UTF-8"); }},
        {"too many arguments change nothing", "textEncoding UTF-8 extra\n",
         [](P p) { EXPECT_EQ(p.getTextEncodingName(), "Latin1"); }},
        {"too few arguments change nothing", "textEncoding\n",
         [](P p) { EXPECT_EQ(p.getTextEncodingName(), "Latin1"); }},
        {"end of line unix", "textEOL unix\n",
         [](P p) { EXPECT_EQ(p.getTextEOL(), pdfr::EndOfLineKind::eolUnix); }},
        {"end of line mac", "textEOL mac\n",
         [](P p) { EXPECT_EQ(p.getTextEOL(), pdfr::EndOfLineKind::eolMac); }},
        {"end of line bad word", "textEOL cr\n",
         [](P p) { EXPECT_EQ(p.getTextEOL(), pdfr::EndOfLineKind::eolDOS); }},
        {"comment", "# textEOL mac\n#textEOL mac\n\n   \n",
         [](P p) { EXPECT_EQ(p.getTextEOL(), pdfr::EndOfLineKind::eolDOS); }},
        {"commands are case-sensitive", "TextEOL mac\n",
         [](P p) { EXPECT_EQ(p.getTextEOL(), pdfr::EndOfLineKind::eolDOS); }},
        {"paper by name", "psPaperSize A4\n",
         [](P p) {
             // A4 gives 595 by 842 points.
             EXPECT_EQ(p.getPSPaperWidth(), 595);
             EXPECT_EQ(p.getPSPaperHeight(), 842);
         }},
        {"paper A3 and legal", "psPaperSize legal\npsPaperSize A3\n",
         [](P p) {
             // Of two paper lines the later one wins, so A3's 842 by 1190 replaces legal's.
             EXPECT_EQ(p.getPSPaperWidth(), 842);
             EXPECT_EQ(p.getPSPaperHeight(), 1190);
         }},
        {"paper unknown name", "psPaperSize B5\n",
         [](P p) {
             // An unknown paper name leaves the 612 by 792 default.
             EXPECT_EQ(p.getPSPaperWidth(), 612);
             EXPECT_EQ(p.getPSPaperHeight(), 792);
         }},
        {"paper by numbers", "psPaperSize 300 400\n",
         [](P p) {
             // Two numbers are taken as width and height; three numbers are rejected, as the next
             // case shows.
             EXPECT_EQ(p.getPSPaperWidth(), 300);
             EXPECT_EQ(p.getPSPaperHeight(), 400);
         }},
        {"paper with three arguments", "psPaperSize 1 2 3\n",
         [](P p) { EXPECT_EQ(p.getPSPaperWidth(), 612); }},
        {"level word", "psLevel level1sep\n",
         [](P p) { EXPECT_EQ(p.getPSLevel(), pdfr::PSLevel::level1Sep); }},
        {"level unknown word", "psLevel level3\n",
         [](P p) { EXPECT_EQ(p.getPSLevel(), pdfr::PSLevel::level2); }},
        {"yes/no flags",
         "psDuplex yes\npsEmbedType1 no\npsEmbedTrueType no\npsOPI yes\n"
         "mapNumericCharNames no\nerrQuiet yes\n",
         [](P p) {
             // Each flag accepts yes or no exactly, and every flag here moves away from its
             // default.
             EXPECT_TRUE(p.getPSDuplex());
             EXPECT_FALSE(p.getPSEmbedType1());
             EXPECT_FALSE(p.getPSEmbedTrueType());
             EXPECT_TRUE(p.getPSOPI());
             EXPECT_FALSE(p.getMapNumericCharNames());
             EXPECT_TRUE(p.getErrQuiet());
         }},
        {"yes/no bad value", "psDuplex maybe\nerrQuiet YES\n",
         [](P p) {
             // maybe is not a yes/no word and YES is not lower case, so both flags keep their
             // default, false.
             EXPECT_FALSE(p.getPSDuplex());
             EXPECT_FALSE(p.getErrQuiet());
         }},
        {"rasteriser controls", "t1libControl plain\nfreetypeControl high\n",
         [](P p) {
             EXPECT_EQ(p.getT1libControl(), pdfr::FontRastControl::plain);
             EXPECT_EQ(p.getFreeTypeControl(), pdfr::FontRastControl::high);
         }},
        {"rasteriser control bad word", "t1libControl medium\nfreetypeControl none\n",
         [](P p) {
             // medium is not a control word, so low stays; none is one, so it is kept.
             EXPECT_EQ(p.getT1libControl(), pdfr::FontRastControl::low);
             EXPECT_EQ(p.getFreeTypeControl(), pdfr::FontRastControl::none);
         }},
        {"quoted folder with a blank",
         "cMapDir Adobe-Japan1 \"/some dir/cmap\"\n"
         "cMapDir Adobe-Japan1 '/other'\n",
         [](P p) {
             // Double and single quotes both hold a folder whose name has a blank. cMapDir lines
             // for one collection add to a list in file order.
             EXPECT_EQ(p.getCMapDirs("Adobe-Japan1"),
                       (std::vector<std::string>{"/some dir/cmap", "/other"}));
         }},
        {"quote without its end runs to the end of the line", "psFile \"/a b\n",
         [](P p) { EXPECT_EQ(p.getPSFile(), "/a b"); }},
        {"file tables replace their entries",
         "cidToUnicode Adobe-GB1 a.cid\ncidToUnicode Adobe-GB1 b.cid\nunicodeMap X x.map\n",
         [](P p) {
             // A second cidToUnicode for Adobe-GB1 replaces the first, giving b.cid, not a.cid.
             EXPECT_EQ(p.getCIDToUnicodeFileName("Adobe-GB1"), "b.cid");
             EXPECT_EQ(p.getUnicodeMapFileName("X"), "x.map");
         }},
        {"folder lists append", "toUnicodeDir /t1\ntoUnicodeDir /t2\nfontDir /f\n",
         [](P p) {
             // toUnicodeDir and fontDir lines append, keeping file order.
             EXPECT_EQ(p.getToUnicodeDirs(), (std::vector<std::string>{"/t1", "/t2"}));
             EXPECT_EQ(p.getFontDirs(), (std::vector<std::string>{"/f"}));
         }},
        {"display fonts",
         "displayFontT1 Foo /x/foo.pfb\ndisplayFontTT Bar /x/bar.ttf\n"
         "displayFontX Courier -misc-fixed ISO\ndisplayFontX Baz onlytwo\n"
         "displayCIDFontX Adobe-Japan1 -jis JISX0208\n",
         [](P p) {
             // displayFontX needs three arguments. Courier's built-in entry is replaced by the new
             // xlfd, while Baz, given two, is dropped and has no entry.
             ASSERT_NE(p.getDisplayFont("Foo"), nullptr);
             EXPECT_EQ(p.getDisplayFont("Foo")->kind, pdfr::DisplayFontParamKind::displayFontT1);
             EXPECT_EQ(p.getDisplayFont("Foo")->fileName, "/x/foo.pfb");
             EXPECT_EQ(p.getDisplayFont("Bar")->kind, pdfr::DisplayFontParamKind::displayFontTT);
             EXPECT_EQ(p.getDisplayFont("Courier")->xlfd, "-misc-fixed");
             EXPECT_EQ(p.getDisplayFont("Baz"), nullptr);
             ASSERT_NE(p.getDisplayCIDFont("Adobe-Japan1"), nullptr);
             EXPECT_EQ(p.getDisplayCIDFont("Adobe-Japan1")->encoding, "JISX0208");
         }},
        {"PostScript file and fonts", "psFile out.ps\npsFont Arial Helvetica\npsFont X\n",
         [](P p) {
             // psFont with a single argument is dropped, and a font with no mapping returns an
             // empty name.
             EXPECT_EQ(p.getPSFile(), "out.ps");
             EXPECT_EQ(p.getPSFont("Arial"), "Helvetica");
             EXPECT_EQ(p.getPSFont("X"), "");
         }},
        {"URL command is stored", "urlCommand 'browser %s'\n",
         [](P p) { EXPECT_EQ(p.getURLCommand(), "browser %s"); }},
        {"obsolete and unknown commands change nothing", "fontpath /x\nfontmap a b\nbogus 1\n",
         [](P p) { EXPECT_EQ(p.getTextEncodingName(), "Latin1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = withConfig(c.lines);
        // The file name is reported even when every line in the file was rejected, because reading
        // the file itself succeeded.
        EXPECT_EQ(params->getConfigFileName(), (root / "cfg" / "pdfrc").string());
        c.check(*params);
    }
}

TEST_F(GlobalParamsTest, LongLinesAreReadInPieces)
{
    // A line of more than 510 bytes goes on as the next piece: its tail is a command.
    std::string line = "psFile " + std::string(503, 'x') + "textEOL mac\n";
    // psFile plus its blank is 7 bytes, and 7 + 503 = 510. So the first piece ends right after the
    // x's, and textEOL mac starts the next piece, read as a command of its own.
    auto params = withConfig(line);
    EXPECT_EQ(params->getPSFile(), std::string(503, 'x'));
    EXPECT_EQ(params->getTextEOL(), pdfr::EndOfLineKind::eolMac);
}

TEST_F(GlobalParamsTest, ConfigurationSearchOrder)
{
    // Nothing anywhere: defaults.
    {
        pdfr::GlobalParams params;
        EXPECT_EQ(params.getConfigFileName(), "");
    }
    // The Resource folder of the current directory, when the user folder has none.
    write(root / "work" / "Resource" / "pdfrc", "textEOL mac\n");
    {
        pdfr::GlobalParams params;
        // With no pdfrc in the scratch home, Resource/pdfrc under the working folder is used and
        // reported by its relative name.
        EXPECT_EQ(params.getConfigFileName(), "Resource/pdfrc");
        EXPECT_EQ(params.getTextEOL(), pdfr::EndOfLineKind::eolMac);
    }
    // The user folder comes first.
    write(root / "home" / "pdfrc", "textEOL unix\n");
    {
        pdfr::GlobalParams params;
        // A pdfrc in HOME takes precedence and is reported by its full path.
        EXPECT_EQ(params.getConfigFileName(), (root / "home" / "pdfrc").string());
        EXPECT_EQ(params.getTextEOL(), pdfr::EndOfLineKind::eolUnix);
    }
    // A named file that does not exist falls back to the search.
    {
        // The named file is missing, so the search runs and reads the HOME pdfrc, which sets
        // textEOL unix.
        pdfr::GlobalParams params("no-such-file");
        EXPECT_EQ(params.getTextEOL(), pdfr::EndOfLineKind::eolUnix);
    }
    // Without HOME, the user folder is the current directory.
    unsetenv("HOME");
    write(root / "work" / "pdfrc", "textEncoding UTF-8\n");
    {
        // With HOME unset, work/pdfrc is found before work/Resource/pdfrc and reported as a full
        // path under the working folder.
        pdfr::GlobalParams params;
        EXPECT_EQ(params.getConfigFileName(), (root / "work" / "pdfrc").string());
        EXPECT_EQ(params.getTextEncodingName(), "UTF-8");
    }
}

TEST_F(GlobalParamsTest, ResourceOpenerCandidateOrder)
{
    // TMPDIR: a folder only its owner may write into.
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    // owner_all with replace leaves mode 700, clearing every group and other bit, so the opener
    // accepts this TMPDIR as a candidate.
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
    setenv("TMPDIR", tmp.c_str(), 1);

    // One relative path is copied to four places. Each step removes the file the previous step
    // found, which shows the order: the path as given from the working folder, then Resource/ with
    // only the last component, file.txt, then Resource/CMap/ with it, then the full path under
    // TMPDIR.
    const std::string path = "data/sub/file.txt";
    write(root / "work" / path, "as given");
    write(root / "work" / "Resource" / "file.txt", "resource");
    write(root / "work" / "Resource" / "CMap" / "file.txt", "cmap");
    write(tmp / path, "temporary");

    const struct
    {
        const char* removeFirst; // relative to the scratch root, or null
        const char* expected;
    } steps[] = {
        {nullptr, "as given"},
        {"work/data/sub/file.txt", "resource"},
        {"work/Resource/file.txt", "cmap"},
        {"work/Resource/CMap/file.txt", "temporary"},
    };
    for (const auto& step : steps) {
        if (step.removeFirst)
            fs::remove(root / step.removeFirst);
        EXPECT_EQ(readAll(pdfr::openResourceFile(path, "r")), step.expected);
    }
    // A temporary folder that other users may write into is never looked in.
    fs::permissions(tmp, fs::perms::owner_all | fs::perms::others_all, fs::perm_options::replace);
    // With others given full rights, the TMPDIR copy, the only one left, is skipped and nothing
    // opens.
    EXPECT_EQ(readAll(pdfr::openResourceFile(path, "r")), "(none)");
    // Back to mode 700, but with the file gone all four candidates are empty, and the opener
    // returns null.
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
    fs::remove(tmp / path);
    EXPECT_EQ(readAll(pdfr::openResourceFile(path, "r")), "(none)");
}

TEST_F(GlobalParamsTest, CMapFolderWithABlankThenTheResourceFolders)
{
    // The folder name holds a blank and is relative, so it is found from the working folder. A
    // collection with no cMapDir line finds nothing, since no Resource/CMap file exists yet.
    write(root / "work" / "cmap dir" / "UniJIS-UCS2-H", "in folder");
    auto params = withConfig("cMapDir Adobe-Japan1 \"cmap dir\"\n");
    EXPECT_EQ(readAll(params->findCMapFile("Adobe-Japan1", "UniJIS-UCS2-H")), "in folder");
    EXPECT_EQ(readAll(params->findCMapFile("Adobe-GB1", "UniJIS-UCS2-H")), "(none)");

    // With the file gone from the named folder, the lookup falls back to Resource/CMap under the
    // working folder.
    fs::remove(root / "work" / "cmap dir" / "UniJIS-UCS2-H");
    write(root / "work" / "Resource" / "CMap" / "UniJIS-UCS2-H", "resource cmap");
    EXPECT_EQ(readAll(params->findCMapFile("Adobe-Japan1", "UniJIS-UCS2-H")), "resource cmap");

    // Names from a document never step out of the folder.
    write(root / "work" / "secret", "secret");
    // secret sits in work, one level above cmap dir, so ../secret would reach it. Names with .., a
    // slash or a backslash are refused all the same.
    for (const char* name : {"../secret", "a/b", "a\\b", ".."})
        EXPECT_EQ(readAll(params->findCMapFile("Adobe-Japan1", name)), "(none)") << name;
}

TEST_F(GlobalParamsTest, DataFileLookups)
{
    // Each data file sits under the working folder, and the pdfrc names each one by a relative
    // path.
    write(root / "work" / "fonts" / "Foo.pfb", "pfb");
    write(root / "work" / "tu" / "Uni-UCS2", "to unicode");
    write(root / "work" / "a.cid", "cid");
    write(root / "work" / "names.txt", "0041 myglyph\n20ac euroalt extra\nlonely\n");
    write(root / "work" / "myenc.map", "0041 61\n0391 03a9 c1\n");
    auto params = withConfig("fontDir fonts\ntoUnicodeDir tu\ncidToUnicode Adobe-GB1 a.cid\n"
                             "nameToUnicode names.txt\nunicodeMap MyEnc myenc.map\n"
                             "textEncoding MyEnc\n");

    // Foo.pfa is absent and Foo.pfb is found, giving its full path. With only .ttf, or with a name
    // that climbs out through ../, the result is empty.
    EXPECT_EQ(params->findFontFile("Foo", ".pfa", ".pfb"),
              (root / "work" / "fonts" / "Foo.pfb").string());
    EXPECT_EQ(params->findFontFile("Foo", ".ttf", nullptr), "");
    EXPECT_EQ(params->findFontFile("../fonts/Foo", ".pfb", nullptr), "");
    EXPECT_EQ(readAll(params->findToUnicodeFile("Uni-UCS2")), "to unicode");
    EXPECT_EQ(readAll(params->getCIDToUnicodeFile("Adobe-GB1")), "cid");
    EXPECT_EQ(readAll(params->getCIDToUnicodeFile("Adobe-CNS1")), "(none)");

    // Each names.txt line holds a hex code and then a name. myglyph gives 0x41, the third field
    // after euroalt is ignored, and lonely, with a single field, defines nothing.
    EXPECT_EQ(params->mapNameToUnicode("myglyph"), 0x41u);
    EXPECT_EQ(params->mapNameToUnicode("euroalt"), 0x20ACu);
    EXPECT_EQ(params->mapNameToUnicode("lonely"), 0u);

    const UnicodeMap* map = params->getTextEncoding();
    ASSERT_NE(map, nullptr);
    // textEncoding MyEnc yields the same map object as a lookup by that name.
    EXPECT_EQ(map, params->getUnicodeMap("MyEnc"));
    char buf[8];
    ASSERT_EQ(map->mapUnicode(0x41, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 'a');
    ASSERT_EQ(map->mapUnicode(0x393, buf, sizeof buf), 1);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xC3);
    EXPECT_EQ(map->mapUnicode(0x42, buf, sizeof buf), 0);

    // Encodings without a map file of ours: the resident ones and Poppler's own.
    ASSERT_NE(params->getUnicodeMap("UTF-8"), nullptr);
    // UTF-8 needs no map file and writes U+20AC as three bytes. Big5 is also found without a map
    // file of ours, and an unknown name gives null.
    EXPECT_EQ(params->getUnicodeMap("UTF-8")->mapUnicode(0x20AC, buf, sizeof buf), 3);
    ASSERT_NE(params->getUnicodeMap("Big5"), nullptr);
    EXPECT_EQ(params->getUnicodeMap("No-Such-Encoding"), nullptr);
}

} // namespace
