// The PDF-to-system font name table of config.ini, read with profile-file rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PDFR/CBmpProc.h"

namespace {

// Each test gets its own empty file from mkstemp; only its name is kept, and TearDown removes it.
// write truncates and rewrites the file, so a test can change it under a live CFontNameMapping.
class ConfigIni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/bmp_config_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
    }
    void TearDown() override { std::remove(path.c_str()); }
    void write(const std::string& text)
    {
        // Binary mode keeps the "\r\n" endings as written, so the reader has to cope with them.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string path;
};

TEST_F(ConfigIni, MappingIsCaseSensitiveAndWholeString)
{
    // Section and key names here differ in case from the other tests, the count and the second
    // name carry spaces, and a ';' comment line comes first. The test expects keys to match
    // whatever their case and values to come back trimmed.
    write("; fonts of the converted documents\r\n"
          "[fontnamemapping]\r\n"
          "  FONTCOUNT = 2 \r\n"
          "PdfFontName1=Arial\r\n"
          "OsFontName1=  Tahoma  \r\n"
          "PdfFontName2=Arial,Bold\r\n"
          "OsFontName2=Verdana\r\n");
    CFontNameMapping mapping(path);
    const struct
    {
        const char* face;
        int mapped;
        const char* result;
    } cases[] = {
        {"Arial", 1, "Tahoma"},       {"arial", 0, "arial"},
        {"Arial,Bold", 1, "Verdana"}, {"Arial,BoldItalic", 0, "Arial,BoldItalic"},
        {"Arial ", 0, "Arial "},      {"", 0, ""},
    };
    // MapName rewrites the name in place and returns 1 on a hit; on a miss it returns 0 and leaves
    // the name as it was. A change of case, a longer name, a trailing space and an empty name all
    // miss.
    for (const auto& c : cases) {
        std::string name = c.face;
        EXPECT_EQ(mapping.MapName(name), c.mapped) << c.face;
        EXPECT_EQ(name, c.result) << c.face;
    }
    EXPECT_EQ(mapping.FontCount(), 2);
    // With no DefaultFontName key, a nonzero count yields a built-in default, compared here as raw
    // bytes.
    EXPECT_EQ(mapping.DefaultFontName(), "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9")
        << "MS Mincho in code page 932 by default";
}

TEST_F(ConfigIni, FontCountZeroMeansNoMappingAndIsReadAgain)
{
    write("[FontNameMapping]\nFontCount=0\nPdfFontName1=Arial\nOsFontName1=Tahoma\n");
    CFontNameMapping mapping(path);
    std::string name = "Arial";
    // With a count of 0, Load returns 0 and no default name is given either.
    EXPECT_EQ(mapping.Load(), 0);
    EXPECT_EQ(mapping.MapName(name), 0);
    EXPECT_EQ(name, "Arial");
    EXPECT_EQ(mapping.DefaultFontName(), "");

    // The file is read again while it holds no pairs, and kept once it does.
    write("[FontNameMapping]\nFontCount=1\nDefaultFontName=Liberation Serif\n"
          "PdfFontName1=Arial\nOsFontName1=Tahoma\n");
    EXPECT_EQ(mapping.MapName(name), 1);
    EXPECT_EQ(name, "Tahoma");
    EXPECT_EQ(mapping.DefaultFontName(), "Liberation Serif");
    // Once pairs are held, this rewrite to a count of 0 is never read.
    write("[FontNameMapping]\nFontCount=0\n");
    name = "Arial";
    EXPECT_EQ(mapping.MapName(name), 1) << "kept for the life of the program";
}

TEST_F(ConfigIni, OddFilesMeanNoOrBoundedMapping)
{
    const struct
    {
        const char* what;
        const char* text;
        int count;
    } cases[] = {
        {"no section", "FontCount=3\n", 0},
        {"other section", "[Fonts]\nFontCount=3\n", 0},
        {"negative count", "[FontNameMapping]\nFontCount=-4\n", 0},
        {"not a number", "[FontNameMapping]\nFontCount=many\n", 0},
        {"huge count", "[FontNameMapping]\nFontCount=99999999999\n", 1000},
        {"missing names default to Default", "[FontNameMapping]\nFontCount=1\n", 1},
    };
    for (const auto& c : cases) {
        write(c.text);
        CFontNameMapping mapping(path);
        mapping.Load();
        EXPECT_EQ(mapping.FontCount(), c.count) << c.what;
    }
    // path still holds the last case, a count of 1 with no name keys. Both names fall back to
    // "Default", so "Default" maps to itself and MapName returns 1.
    std::string name = "Default";
    CFontNameMapping defaults(path);
    EXPECT_EQ(defaults.MapName(name), 1);
    EXPECT_EQ(name, "Default");

    CFontNameMapping missing("/nonexistent/config.ini");
    EXPECT_EQ(missing.Load(), 0);
}

TEST_F(ConfigIni, ValuesAreCutTo31Bytes)
{
    const std::string long_name(40, 'n');
    // The file holds a 31-byte PDF name and a 40-byte system name. Reading cuts the system name to
    // 31 bytes, so the mapped result is 31 bytes long.
    write("[FontNameMapping]\nFontCount=1\nPdfFontName1=" + long_name.substr(0, 31) +
          "\nOsFontName1=" + long_name + "\n");
    CFontNameMapping mapping(path);
    std::string name = long_name.substr(0, 31);
    EXPECT_EQ(mapping.MapName(name), 1);
    EXPECT_EQ(name.size(), 31u);
    // profile_string matches section and key whatever their case, and, like profile_int, returns
    // the given fallback for a missing key.
    EXPECT_EQ(profile_string(path, "fontnamemapping", "osfontname1", "x").size(), 31u);
    EXPECT_EQ(profile_string(path, "FontNameMapping", "Missing", "fallback"), "fallback");
    EXPECT_EQ(profile_int(path, "FontNameMapping", "Missing", 7), 7);
}

} // namespace
