// The RTF output device and the Word conversion run, byte for byte where the document's
// structure is fixed: header and font table, page-size lines, colour table, the picture shape,
// section breaks between pages, link marking and write failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "PDFR/pdf_uline_processor.h"
#include "testsupport/renderer_forwarding.h"
#include "word/RtfOutputDev.h"
#include "word/tests/rtf/convertor_support.h"
#include "word/tests/rtf/rtf_check.h"

namespace {

using namespace ksx_test;

const std::string kHeader =
    "{\\rtf \\ansi\\ansicpg1252\\deff0\\viewkind1\\margt80\\margb50\\margr120\r\n"
    "{\\fonttbl{\\f11\\fswiss\\fcharset0 Arial Narrow;}{\\f10\\fswiss\\fcharset0 Arial;}"
    "{\\f12\\fswiss\\fcharset0 Franklin Gothic;}{\\f13\\fswiss\\fcharset0 Verdana;}"
    "{\\f20\\froman\\fcharset0 Times New Roman;}{\\f21\\froman\\fcharset0 Garamond;}"
    "{\\f22\\froman\\fcharset0 Palatino Linotype;}{\\f30\\fmodern\\fcharset0 Courier New;}"
    "{\\f31\\fmodern\\fcharset0 Lucida Console;}{\\f40\\ftech\\fcharset2 Symbol;}"
    "{\\f50\\fscript\\fcharset0 Garamond;}{\\f60 Haettenschweiler;}}\r\n";

std::string colourTable()
{
    std::string t = "{\\colortbl;";
    const int v[] = {0, 64, 128, 192, 255};
    for (int r : v)
        for (int g : v)
            for (int b : v)
                t += "\\red" + std::to_string(r) + "\\green" + std::to_string(g) + "\\blue" +
                     std::to_string(b) + ";";
    return t + "}\r\n";
}

// The picture shape of a W x H pixel page, the picture data replaced by "@".
std::string shape(int w, int h)
{
    const std::string W = std::to_string(w), H = std::to_string(h);
    const std::string W20 = std::to_string(w * 20), H20 = std::to_string(h * 20);
    return "{\\shp\n {\\*\\shpinst\\shpleft0\\shptop0\\shpright" + W20 + "\\shpbottom" + H20 +
           "\n\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\n"
           "{\\sp{\\sn shapeType}{\\sv 75}}\n{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip\\picw" +
           W + " \\pich" + H + "\n\\picwgoal" + W20 + " \\pichgoal" + H20 +
           "\n\\picscalex100 \\picscaley100\n@\n}}}\n{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}"
           "\n{\\sp{\\sn posrelh}{\\sv 1}}\n{\\sp{\\sn posrelv}{\\sv 1}}"
           "\n{\\sp{\\sn fAllowOverlap}{\\sv 1}}\n{\\sp{\\sn fBehindDocument}{\\sv 1}}\n}}";
}

// The document with every run of picture data ("\picscaley100\n" up to the next line feed)
// replaced by "@"; the data itself is checked to be one lower-case hexadecimal JPEG.
std::string withoutPictureData(const std::string& rtf, int* pictures = nullptr)
{
    const std::string mark = "\\picscalex100 \\picscaley100\n";
    std::string out;
    size_t at = 0;
    int n = 0;
    for (size_t p; (p = rtf.find(mark, at)) != std::string::npos;) {
        const size_t data = p + mark.size();
        const size_t end = rtf.find('\n', data);
        EXPECT_NE(end, std::string::npos);
        const std::string hex = rtf.substr(data, end - data);
        // A plain scan: std::regex recurses per character and overflows the stack of a
        // sanitizer build on a page picture of some kilobytes.
        EXPECT_TRUE(std::all_of(hex.begin(), hex.end(),
                                [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }))
            << "picture " << n;
        EXPECT_EQ(hex.substr(0, 4), "ffd8") << "a JPEG starts with SOI";
        EXPECT_EQ(hex.substr(hex.size() - 4), "ffd9") << "and ends with EOI";
        out += rtf.substr(at, data - at) + "@";
        at = end;
        ++n;
    }
    if (pictures)
        *pictures = n;
    return out + rtf.substr(at);
}

TEST(RtfDevice, OnePageDocumentIsHeaderPageLinePictureColoursTextAndClosing)
{
    const Conversion c = convert(fixture("hello.pdf"));
    EXPECT_TRUE(c.reports.empty());
    EXPECT_TRUE(c.done);
    EXPECT_EQ(c.pages_done, 1u);
    int pictures = 0;
    const std::string doc = withoutPictureData(c.rtf, &pictures);
    EXPECT_EQ(pictures, 1);
    const std::string start =
        kHeader + "\\pgwsxn12240\\pghsxn15840\r\n" + shape(612, 792) + colourTable();
    ASSERT_GE(doc.size(), start.size());
    EXPECT_EQ(doc.substr(0, start.size()), start);
    EXPECT_NE(doc.find("Hello, world."), std::string::npos);
    // One page: no section break at all, the document's own closing brace last.
    EXPECT_EQ(count(doc, "\\sect"), 0u);
    EXPECT_EQ(doc.substr(doc.size() - 3), "}\r\n");
    EXPECT_TRUE(rtf_check::check(c.rtf).ok()) << rtf_check::check(c.rtf).text();
}

TEST(RtfDevice, PageSizeLinesInTwipsAndTheWideTableFactor)
{
    struct Case
    {
        const char* name;
        Options opts;
        std::string lines[3];
    };
    Options wide;
    wide.mode = Mode::Flowing;
    wide.tables = true;
    Options tablesOnly;
    tablesOnly.tables = true;
    const Case cases[] = {
        {"optimized",
         Options(),
         {"\\pgwsxn11900\\pghsxn16840\r\n", "\\pgwsxn15840\\pghsxn12240\r\n",
          "\\pgwsxn6000\\pghsxn8000\r\n"}},
        {"tables in optimized mode keep the width",
         tablesOnly,
         {"\\pgwsxn11900\\pghsxn16840\r\n", "\\pgwsxn15840\\pghsxn12240\r\n",
          "\\pgwsxn6000\\pghsxn8000\r\n"}},
        {"tables in flowing mode widen the page by 1.1",
         wide,
         {"\\pgwsxn13090\\pghsxn16840\r\n", "\\pgwsxn17424\\pghsxn12240\r\n",
          "\\pgwsxn6600\\pghsxn8000\r\n"}},
    };
    for (const Case& k : cases) {
        const Conversion c = convert(fixture("word-page-sizes.pdf"), k.opts);
        const std::string doc = withoutPictureData(c.rtf);
        size_t at = 0;
        for (const std::string& line : k.lines) {
            const size_t p = doc.find(line, at);
            EXPECT_NE(p, std::string::npos) << k.name << ": " << line;
            at = p == std::string::npos ? at : p + 1;
        }
        EXPECT_EQ(count(doc, "\\pgwsxn"), 3u) << k.name;
    }
}

TEST(RtfDevice, SectionBreaksStandBetweenPagesOnly)
{
    const Conversion c = convert(fixture("word-page-sizes.pdf"));
    const std::string doc = withoutPictureData(c.rtf);
    const std::string brk = "\\sect\\sectd\\pard\\plain\r\n";
    EXPECT_EQ(count(doc, brk), 2u);
    // Each break comes right before the next page's size line; nothing after the last page.
    EXPECT_EQ(count(doc, brk + "\\pgwsxn"), 2u);
    EXPECT_EQ(doc.rfind(brk), doc.find(brk + "\\pgwsxn6000"));
    EXPECT_EQ(count(doc, "{\\colortbl;"), 1u) << "the colour table is written once";
    EXPECT_LT(doc.find("{\\colortbl;"), doc.find("An A4 page."));
    EXPECT_GT(doc.find("{\\colortbl;"), doc.find("{\\shp"));
}

TEST(RtfDevice, UriLinksMarkTheWordsTheyCoverInDeviceSpace)
{
    const Conversion c = convert(fixture("word-links.pdf"));
    EXPECT_TRUE(c.reports.empty()) << "a link without an action is no error";
    const std::string& doc = c.rtf;
    struct Case
    {
        const char* target;
        const char* word;
    };
    const Case linked[] = {
        {"http://example.com/plain", "Target0"},
        {"http://example.com/a%7Db%7Bc", "Target1"},
        {"http://example.com/back%5Cslash", "Target2"},
        {"http://example.com/say%22hi%22", "Target3"},
        {"http://example.com/corner", "Cornered"},
        {"http://example.com/flipped", "Flipped"},
        {"http://example.com/scaled", "Scaled"},
    };
    for (const Case& k : linked) {
        const std::string field =
            std::string("{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"") + k.target + "\"}}";
        const size_t at = doc.find(field);
        ASSERT_NE(at, std::string::npos) << k.target;
        const size_t word = doc.find(k.word, at);
        EXPECT_NE(word, std::string::npos) << k.word;
        EXPECT_LT(word - at, field.size() + 40) << k.word << " is the field's text";
    }
    EXPECT_EQ(doc.find("example.com/outside"), std::string::npos)
        << "a word left of the rectangle is not linked";
    EXPECT_EQ(count(doc, "HYPERLINK"), 7u);
    EXPECT_TRUE(rtf_check::check(doc).ok()) << rtf_check::check(doc).text();
}

// The document's text as words, each with the target of the HYPERLINK field it stands in ("" when
// none). Control words, braces and field instructions are no words.
std::vector<std::pair<std::string, std::string>> linkedWords(const std::string& rtf)
{
    const std::string open = "{\\field{\\*\\fldinst {\\b HYPERLINK }{\\b \"";
    const std::string result = "{\\fldrslt{";
    const std::string close = "\n}}}";
    std::vector<std::pair<std::string, std::string>> out;
    std::string target, word;
    auto endWord = [&] {
        if (!word.empty())
            out.emplace_back(word, target);
        word.clear();
    };
    for (size_t i = 0; i < rtf.size();) {
        if (rtf.compare(i, open.size(), open) == 0) {
            endWord();
            const size_t q = rtf.find('"', i + open.size());
            target = rtf.substr(i + open.size(), q - i - open.size());
            i = rtf.find(result, q) + result.size();
        } else if (!target.empty() && rtf.compare(i, close.size(), close) == 0) {
            endWord();
            target.clear();
            i += close.size();
        } else if (rtf[i] == '\\' && i + 1 < rtf.size() && std::isalpha(rtf[i + 1])) {
            endWord();
            ++i;
            while (i < rtf.size() && (std::isalnum(rtf[i]) || rtf[i] == '-'))
                ++i;
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
        } else if (std::isspace(static_cast<unsigned char>(rtf[i])) || rtf[i] == '{' ||
                   rtf[i] == '}') {
            endWord();
            ++i;
        } else {
            word += rtf[i++];
        }
    }
    endWord();
    return out;
}

TEST(RtfDevice, EveryWordInALinkRectangleIsLinkedWhereverItsStringBegins)
{
    // Each case: consecutive words of the page and the target each must carry.
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> words;
    };
    const std::string m = "http://example.com/middle", e = "http://example.com/end",
                      g = "http://example.com/gap", w = "http://example.com/whole",
                      t = "http://example.com/twolines";
    const Case cases[] = {
        {"middle of a string", {{"see", ""}, {"this", ""}, {"link", m}, {"here", ""}}},
        {"end of a string", {{"word", ""}, {"is", ""}, {"linkend", e}}},
        {"after a gap in a TJ array", {{"left", ""}, {"gapword", g}}},
        {"whole string", {{"1.1.", w}, {"Introduction", w}, {"and", w}, {"overview", w}}},
        {"first of two lines", {{"first", t}, {"line", t}, {"of", t}, {"the", t}, {"link", t}}},
        {"second of two lines", {{"second", t}, {"line", t}, {"too", t}}},
        {"after the links", {{"Closing", ""}, {"words", ""}, {"without", ""}}},
    };
    for (Mode mode : {Mode::Optimized, Mode::Exact, Mode::Flowing}) {
        Options o;
        o.mode = mode;
        const Conversion c = convert(fixture("word-links-whole.pdf"), o);
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_TRUE(c.reports.empty());
        EXPECT_TRUE(rtf_check::check(c.rtf).ok()) << rtf_check::check(c.rtf).text();
        const auto words = linkedWords(withoutPictureData(c.rtf));
        for (const Case& k : cases) {
            bool found = false;
            for (size_t i = 0; !found && i + k.words.size() <= words.size(); ++i) {
                bool same = true;
                for (size_t j = 0; same && j < k.words.size(); ++j)
                    same = words[i + j].first == k.words[j].first;
                if (!same)
                    continue;
                found = true;
                for (size_t j = 0; j < k.words.size(); ++j)
                    EXPECT_EQ(words[i + j].second, k.words[j].second)
                        << k.name << ": " << k.words[j].first;
            }
            EXPECT_TRUE(found) << k.name;
        }
        // One field per link on each of its lines (a field ends with its paragraph).
        for (const std::string& u : {m, e, g, w})
            EXPECT_EQ(count(c.rtf, "\"" + u + "\""), 1u) << u;
        EXPECT_EQ(count(c.rtf, "\"" + t + "\""), 2u);
    }
}

// A turned page is laid out in the quarter turn in which its text reads left to right; the
// section's size and the page picture follow that turn. Before, upright text under /Rotate
// came out as vertical text boxes or mirrored words.
TEST(RtfDevice, TurnedPagesAreLaidOutInTheTurnTheirTextReadsIn)
{
    const struct
    {
        const char* file;
        const char* size; // the section's page-size line
        const char* picture;
    } cases[] = {
        {"turn-rotate90.pdf", "\\pgwsxn12240\\pghsxn15840", "\\picw612 \\pich792"},
        {"turn-rotate180.pdf", "\\pgwsxn12240\\pghsxn15840", "\\picw612 \\pich792"},
        {"turn-rotate270.pdf", "\\pgwsxn12240\\pghsxn15840", "\\picw612 \\pich792"},
        {"turn-drawn-turned.pdf", "\\pgwsxn15840\\pghsxn12240", "\\picw792 \\pich612"},
        {"turn-drawn-turned-norotate.pdf", "\\pgwsxn15840\\pghsxn12240", "\\picw792 \\pich612"},
        {"turn-no-text.pdf", "\\pgwsxn15840\\pghsxn12240", "\\picw792 \\pich612"},
    };
    for (Mode mode : {Mode::Optimized, Mode::Exact, Mode::Flowing})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.file) + " mode " + std::to_string(static_cast<int>(mode)));
            Options o;
            o.mode = mode;
            const Conversion c = convert(fixture(k.file), o);
            EXPECT_TRUE(c.reports.empty());
            EXPECT_TRUE(rtf_check::check(c.rtf).ok()) << rtf_check::check(c.rtf).text();
            EXPECT_NE(c.rtf.find(k.size), std::string::npos);
            // The display abandoned to turn the page leaves nothing in the document.
            EXPECT_EQ(count(c.rtf, "\\pgwsxn"), 1u);
            EXPECT_NE(c.rtf.find(k.picture), std::string::npos);
            EXPECT_EQ(c.rtf.find("txflTextFlow"), std::string::npos) << "no vertical text box";
            if (std::string(k.file) == "turn-no-text.pdf")
                continue;
            const auto words = linkedWords(withoutPictureData(c.rtf));
            std::string text;
            for (const auto& w : words)
                text += w.first + " ";
            size_t at = 0;
            for (const char* line :
                 {"Heading of the turned page", "Every word of this line reads left to right",
                  "Third line closes the little paragraph"}) {
                const size_t found = text.find(line, at);
                EXPECT_NE(found, std::string::npos) << line << "\n" << text;
                if (found != std::string::npos)
                    at = found;
            }
        }
}

TEST(RtfDevice, LinksToPagesMarkNothing)
{
    const Conversion c = convert(fixture("links.pdf"));
    EXPECT_TRUE(c.reports.empty());
    EXPECT_EQ(count(c.rtf, "HYPERLINK"), 1u);
    EXPECT_NE(c.rtf.find("http://example.com/morrowick"), std::string::npos);
}

// chars-del-tounicode.pdf: code 127 of a simple font is a katakana by its ToUnicode entry, DEL
// by another, and DEL as the code of a glyph without a Unicode value.
TEST(RtfDevice, GlyphCoded127WithACharacterIsWrittenAndDelIsNot)
{
    const Conversion c = convert(fixture("chars-del-tounicode.pdf"));
    EXPECT_TRUE(c.reports.empty());
    EXPECT_NE(c.rtf.find("A{\\f63 \\u12477\\'3f}C"), std::string::npos) << c.rtf;
    EXPECT_NE(c.rtf.find("xy"), std::string::npos) << c.rtf;
    EXPECT_EQ(c.rtf.find('\x7f'), std::string::npos);
    EXPECT_EQ(c.rtf.find("\\u127"), std::string::npos);
}

TEST(RtfDevice, PicturesOffKeepImagesOutOfThePagePicture)
{
    // A DCT image page: with pictures off the page picture is the plain white page, the same
    // as the picture of a page that has no image at all.
    Options off;
    off.pictures = false;
    const Conversion with = convert(fixture("dct-image.pdf"));
    const Conversion without = convert(fixture("dct-image.pdf"), off);
    EXPECT_TRUE(with.reports.empty());
    EXPECT_TRUE(without.reports.empty());
    auto picture = [](const std::string& rtf) {
        const std::string mark = "\\picscalex100 \\picscaley100\n";
        const size_t p = rtf.find(mark) + mark.size();
        return rtf.substr(p, rtf.find('\n', p) - p);
    };
    EXPECT_NE(picture(with.rtf), picture(without.rtf));
    EXPECT_LT(picture(without.rtf).size(), picture(with.rtf).size());
}

// The graphics-state, path, clip and picture calls reach the page renderer unchanged, the
// picture calls only while pictures are on; the text, link and page-end calls never do.
TEST(RtfDevice, GraphicsCallsReachThePageRendererAndNothingElseDoes)
{
    TempDir dir;
    kestrix_convertor conv(kestrix_build::console);
    pdf_uline_processor ulines;
    RtfOutputDev dev((dir.path / "out.doc").string(), false, false, false);
    testsupport::expect_forwarding(dev);
}

} // namespace
