// The frame files of a page set: what is written, in which order, byte for byte where the format
// is fixed, and the button pictures as GIF readers see them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TK/tk_except.h"
#include "html/html_buttons.h"
#include "html/html_files_collection.h"
#include "html/tests/html_test_util.h"

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

// Every file generate writes for a page set; the test compares them as a sorted list with the
// folder's listing.
const char* const kFrameFiles[] = {
    "dfirst.gif", "dlast.gif",     "dnext.gif",  "dprev.gif",  "efirst.gif", "elast.gif",
    "enext.gif",  "eprev.gif",     "dminus.gif", "eminus.gif", "dplus.gif",  "eplus.gif",
    "page.gif",   "bookmark.html", "index.html", "nav.html",   "func.js",
};

// The fixed start of bookmark.html; the page rows come between it and kBookmarkEnd.
const std::string kBookmarkHead =
    "<html>\n<head>\n<style type=\"text/css\">\n<!--\n"
    "    .page  {text-decoration: none; font-family: Geneva, Arial, Helvetica,sans-serif; "
    "font-size: 14px; }\n    .small {font-family: Arial, Helvetica, sans-serif; font-size: "
    "11px; }\n"
    "    A:link {text-decoration: none; color: #3300FF}\n    A:visited {text-decoration: none; "
    "color: #CC00FF}\n    A:active {text-decoration: #FF0000}\n    A:hover {text-decoration: "
    "underline; color:#FF0000}\n    img { border: 0px }\n"
    "-->\n</style>\n</head>\n<body bgcolor=\"#FFFFFF\">\n<table>\n";
const std::string kBookmarkEnd = "\n</table>\n</body>\n</html>\n";

// One table row linking page_<number>.html into the "text" frame. The caller passes the number
// already padded, for example "001".
std::string bookmark_row(const char* number)
{
    return std::string("  <tr>\n    <td class=\"page\"><img align=\"absbottom\" "
                       "src=\"page.gif\">&nbsp;<a href=\"page_") +
           number + ".html\" target=\"text\">Page&nbsp;" + number + "</a></td>\n  </tr>\n";
}

// The frameset puts nav and bookmark in a 200-pixel left column, and the text frame opens
// page_001.html. Its title is ".", and the same bytes are expected for three pages and for none.
const std::string kIndex =
    "<html>\n<head>\n<title>.</title>\n<script type=\"text/javascript\"><!--\nfunction "
    "settitle(str)\n{\n    document.title=str;\n}\n//-->\n</script>\n</head>\n<frameset "
    "cols='200,*' frameborder='YES' border='1' framespacing='1' rows='*'>\n<frameset  "
    "rows='30,*' frameborder='no' framespacing=0>\n<frame name='nav' src='nav.html' "
    "scrolling='no' marginheight=0 marginwidth=0 border=0>\n<frame name='menu' "
    "src='bookmark.html'>\n</frameset>\n<frame name='text' "
    "src='page_001.html'>\n</frameset>\n<noframes>\n<body bgcolor='#FFFFFF'>\n<p>Frames support "
    "is necessary to view the document</p>\n</body>\n</noframes>\n</html>\n";

// The search resumes at at + 1, so overlapping matches count: "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Sorted, because directory_iterator gives no order.
std::vector<std::string> files_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class FrameFiles : public html_test::folder_test
{
};

TEST_F(FrameFiles, PageSetOfThreePages)
{
    // The path holds a quote and a script tag; the final loop checks that it reaches no frame
    // file.
    html_files_collection files("/docs/a \"</script>.pdf", 3);
    files.generate();
    EXPECT_EQ(files_in(dir), sorted({std::begin(kFrameFiles), std::end(kFrameFiles)}));
    // A run that succeeds reports nothing.
    EXPECT_TRUE(reports.empty());

    EXPECT_EQ(read_file(dir / "index.html"), kIndex);
    EXPECT_EQ(read_file(dir / "bookmark.html"), kBookmarkHead + bookmark_row("001") +
                                                    bookmark_row("002") + bookmark_row("003") +
                                                    kBookmarkEnd);

    const std::string nav = read_file(dir / "nav.html");
    EXPECT_EQ(count(nav, "\n    var lastpage = 3;\n"), 1u);
    EXPECT_EQ(count(nav, "lastpage = "), 1u);
    // Every other character stands as written: the zoom list keeps its percent signs.
    EXPECT_EQ(count(nav, "%</option>"), 16u);
    EXPECT_NE(nav.find("<option value=\"100\" selected>100%</option>"), std::string::npos);
    // No printf directive is left unfilled in nav.html.
    EXPECT_EQ(nav.find("%d"), std::string::npos);
    for (const char* name :
         {"name=\"rf\"", "name=\"pp\"", "name=\"np\"", "name=\"rl\"", "name=\"zo\"", "name=\"zi\"",
          "name=\"zoomfield\"", "name=\"zoomlevel\""})
        EXPECT_EQ(count(nav, name), 1u) << name;
    EXPECT_EQ(read_file(dir / "func.js"), html_files_collection::func_js());
    for (const char* fn : {"function ie_getElementsByTagName(str)", "function refresh()",
                           "function setpagenum(num)"})
        EXPECT_NE(read_file(dir / "func.js").find(fn), std::string::npos) << fn;

    // The source path is no part of any frame file.
    for (const char* name : kFrameFiles)
        EXPECT_EQ(read_file(dir / name).find("script>.pdf"), std::string::npos) << name;
}

TEST_F(FrameFiles, DocumentWithoutPages)
{
    // With zero pages, bookmark.html has no rows, lastpage is 0, and index.html is unchanged.
    html_files_collection files("empty.pdf", 0);
    files.generate();
    EXPECT_EQ(read_file(dir / "bookmark.html"), kBookmarkHead + kBookmarkEnd);
    EXPECT_EQ(count(read_file(dir / "nav.html"), "\n    var lastpage = 0;\n"), 1u);
    EXPECT_EQ(read_file(dir / "index.html"), kIndex);
}

TEST_F(FrameFiles, PageNumbersFromOneThousandAreNotCut)
{
    // Row numbers are padded to three digits; 1000 keeps all four. The size check allows exactly
    // 999 three-digit rows plus one four-digit row.
    const std::string text = html_files_collection::bookmark_html(1000);
    EXPECT_NE(text.find(bookmark_row("999")), std::string::npos);
    EXPECT_NE(text.find(bookmark_row("1000")), std::string::npos);
    EXPECT_EQ(text.size(), kBookmarkHead.size() + kBookmarkEnd.size() +
                               999 * bookmark_row("001").size() + bookmark_row("1000").size());
}

// The first file that cannot be written is reported once and ends the conversion; the files
// before it stay, none after it is written.
TEST_F(FrameFiles, FileThatCannotBeWrittenEndsTheConversion)
{
    // A folder in its place makes opening nav.html for writing fail.
    fs::create_directory(dir / "nav.html"); // a folder where the file should go
    html_files_collection files("x.pdf", 2);
    EXPECT_THROW(files.generate(), tk_final_exception);
    // Reported once at level 1. The files checked next show that page.gif, bookmark.html and
    // index.html are written before nav.html, and func.js after it.
    EXPECT_EQ(reports, std::vector<std::string>{"1:Error opening file"});
    EXPECT_TRUE(fs::exists(dir / "page.gif"));
    EXPECT_TRUE(fs::exists(dir / "bookmark.html"));
    EXPECT_TRUE(fs::exists(dir / "index.html"));
    EXPECT_FALSE(fs::exists(dir / "func.js"));
}

// GIF89a logical screen and image descriptor: the sizes a browser lays the buttons out with.
TEST_F(FrameFiles, ButtonPicturesAreGifsOfTheirSizes)
{
    html_files_collection("x.pdf", 1).generate();
    // Thirteen pictures: six buttons, each with a "d" and an "e" form, plus page.gif.
    ASSERT_EQ(html_button_count, 13);
    for (const html_button& b : html_buttons) {
        const std::string gif = read_file(dir / b.name);
        ASSERT_GE(gif.size(), 13u) << b.name;
        EXPECT_EQ(gif, std::string(reinterpret_cast<const char*>(b.data), b.length)) << b.name;
        EXPECT_EQ(gif.substr(0, 6), "GIF89a") << b.name;
        // GIF stores sizes as little-endian 16-bit values.
        auto u16 = [&](size_t at) {
            return static_cast<int>(static_cast<std::uint8_t>(gif[at]) |
                                    static_cast<std::uint8_t>(gif[at + 1]) << 8);
        };
        const int side = std::string(b.name) == "page.gif" ? 18 : 16;
        EXPECT_EQ(u16(6), side) << b.name;
        EXPECT_EQ(u16(8), side) << b.name;
        // global colour table flag; its size gives where the extension and image start
        const std::uint8_t flags = static_cast<std::uint8_t>(gif[10]);
        ASSERT_TRUE(flags & 0x80) << b.name;
        // The 6-byte signature and 7-byte screen descriptor end at offset 13. The global colour
        // table has 2^(N+1) entries of three bytes, where N is the low three bits of the flags.
        // For example, N = 1 gives 4 entries, 12 bytes, so at = 25.
        size_t at = 13 + 3 * (size_t(2) << (flags & 7));
        // A graphic control extension takes eight bytes: introducer 0x21, label, block size, four
        // data bytes and terminator.
        if (gif[at] == '\x21')   // graphic control extension
            at += 2 + 1 + 4 + 1; // introducer, label, size, block, terminator
        // The image separator 0x2C is followed by left and top (two bytes each), then width at +5
        // and height at +7.
        ASSERT_EQ(gif[at], '\x2c') << b.name;
        EXPECT_EQ(u16(at + 5), side) << b.name;
        EXPECT_EQ(u16(at + 7), side) << b.name;
        // A GIF ends with the trailer byte ';'.
        EXPECT_EQ(gif.back(), ';') << b.name;
    }
    // "d" and "e" pictures of one button differ (grey and colour).
    EXPECT_NE(read_file(dir / "dnext.gif"), read_file(dir / "enext.gif"));
    EXPECT_NE(read_file(dir / "dplus.gif"), read_file(dir / "dminus.gif"));
}

// The committed pictures are the generator's output, so a change of the drawing shows in review.
TEST_F(FrameFiles, CommittedPicturesAreTheGeneratorsOutput)
{
    // The script is run with python3 to write fresh pictures into dir/gen. Each must match the
    // committed file in the source tree byte for byte, and a non-zero exit status fails the test.
    const fs::path out = dir / "gen";
    int status = -1;
    testsupport::capture(
        "python3 " +
            testsupport::shell_quote(std::string(MW_SOURCE_DIR) + "/html/buttons/make_buttons.py") +
            " gifs " + testsupport::shell_quote(out.string()),
        &status);
    ASSERT_EQ(status, 0);
    for (const html_button& b : html_buttons)
        EXPECT_EQ(read_file(out / b.name),
                  read_file(fs::path(MW_SOURCE_DIR) / "html" / "buttons" / b.name))
            << b.name;
}

} // namespace
