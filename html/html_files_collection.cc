/*
 * Writes the fixed files of an HTML page set into the current folder: the button GIFs compiled
 * into the program, the frameset index.html, the page list bookmark.html, the navigation bar
 * nav.html and the shared script func.js. generate is the one entry point, and every file goes
 * through create_image_file, the buttons first and then the four text files in a set order. The
 * text files are built from string constants. Only bookmark.html and nav.html depend on the page
 * count given to the constructor, which generate passes to them.
 */
#include "html/html_files_collection.h"

#include <cstdio>
#include <utility>

#include "TK/error_handler.h"
#include "TK/tk_except.h"
#include "TK/tk_file.h"
#include "TK/tk_log.h"
#include "html/html_buttons.h"

namespace {

// "bookmark.html": the head in four pieces, one row per page, the end.
constexpr const char kBookmarkHead[] =
    "<html>\n<head>\n<style type=\"text/css\">\n<!--\n"
    "    .page  {text-decoration: none; font-family: Geneva, Arial, Helvetica,sans-serif; "
    "font-size: 14px; }\n"
    "    .small {font-family: Arial, Helvetica, sans-serif; font-size: 11px; }\n"
    "    A:link {text-decoration: none; color: #3300FF}\n"
    "    A:visited {text-decoration: none; color: #CC00FF}\n"
    "    A:active {text-decoration: #FF0000}\n"
    "    A:hover {text-decoration: underline; color:#FF0000}\n"
    "    img { border: 0px }\n"
    "-->\n</style>\n</head>\n<body bgcolor=\"#FFFFFF\">\n<table>\n";
// One row per page. Both %03d take the page number, padded to at least three digits, which matches
// the names that nav.html's openpage builds (it prefixes "00" below 10 and "0" below 100). Page 42
// gives "page_042.html" and "Page&nbsp;042", and page 1000 gives "page_1000.html" in both places.
constexpr const char kBookmarkRow[] =
    "  <tr>\n    <td class=\"page\"><img align=\"absbottom\" src=\"page.gif\">&nbsp;<a "
    "href=\"page_%03d.html\" target=\"text\">Page&nbsp;%03d</a></td>\n  </tr>\n";
constexpr const char kBookmarkEnd[] = "\n</table>\n</body>\n</html>\n";

// "index.html": the frameset; the text frame starts with page 1.
constexpr const char kIndex[] =
    "<html>\n<head>\n<title>.</title>\n<script type=\"text/javascript\"><!--\n"
    "function settitle(str)\n{\n    document.title=str;\n}\n//-->\n</script>\n</head>\n"
    "<frameset cols='200,*' frameborder='YES' border='1' framespacing='1' rows='*'>\n"
    "<frameset  rows='30,*' frameborder='no' framespacing=0>\n"
    "<frame name='nav' src='nav.html' scrolling='no' marginheight=0 marginwidth=0 border=0>\n"
    "<frame name='menu' src='bookmark.html'>\n"
    "</frameset>\n"
    "<frame name='text' src='page_001.html'>\n"
    "</frameset>\n"
    "<noframes>\n<body bgcolor='#FFFFFF'>\n"
    "<p>Frames support is necessary to view the document</p>\n"
    "</body>\n</noframes>\n</html>\n";

// "nav.html" around its one formatted line; both halves are written as they stand (the zoom
// list's percent signs included).
constexpr const char kNavHead[] =
    "<html>\n<head>\n<title>.</title>\n"
    "<style type=\"text/css\">\n<!--\n"
    "body { margin: 5px 5px 5px 5px; background-color: #ECEADC }\n"
    ".inputBox { width: 60px; font: 10px Arial, Helvetica, Verdana, sans-serif; "
    "color: #000000; margin: -1px 0px 0px 0px }\n"
    "img { border: 0px }\n"
    "-->\n</style>\n"
    "<script type=\"text/javascript\">\n<!--\n"
    "    var firstpage = 1;\n";
// The only formatted piece of nav.html: the page count becomes lastpage, which glp, gnp and
// navbutrefresh compare against, while firstpage is fixed at 1 in the head.
constexpr const char kNavLastPage[] = "    var lastpage = %d;\n";
// The script starts at page 1 and 100%, matching the pictures the markup first shows: the first
// and previous buttons show the ones navbutrefresh picks at the first page. setzoom keeps the list
// in step with selectedIndex = 10 - (zoom - 100) / 10, so 150 gives 5, the option "150%", and 50
// gives 15, the last. zin and zot move by 10 and stop at 200 and 50, the ends of the list.
constexpr const char kNavTail[] =
    "    var curpage = 1;\n"
    "    var curzoom = 100;\n"
    "    var dp = 'dprev.gif';\n"
    "    var ep = 'eprev.gif';\n"
    "    var df = 'dfirst.gif';\n"
    "    var ef = 'efirst.gif';\n"
    "    var dn = 'dnext.gif';\n"
    "    var en = 'enext.gif';\n"
    "    var dl = 'dlast.gif';\n"
    "    var el = 'elast.gif';\n"
    "    var pd = 'dplus.gif';\n"
    "    var pl = 'eplus.gif';\n"
    "    var md = 'dminus.gif';\n"
    "    var ms = 'eminus.gif';\n"
    "    var icons = new Array(12);\n"
    "\n"
    "function preloadIcons()\n"
    "{\n"
    "    var names = new Array(dp, ep, df, ef, dn, en, dl, el, pd, pl, md, ms);\n"
    "    for (var i = 0; i < 12; i++) {\n"
    "        icons[i] = new Image();\n"
    "        icons[i].src = names[i];\n"
    "    }\n"
    "}\n"
    "\n"
    "function pagerefresh()\n"
    "{\n"
    "    if (parent.text && parent.text.refresh)\n"
    "        parent.text.refresh();\n"
    "    if (parent.text)\n"
    "        parent.text.focus();\n"
    "}\n"
    "\n"
    "function setzoom(zoom)\n"
    "{\n"
    "    zoom = parseInt(zoom);\n"
    "    if (zoom != curzoom) {\n"
    "        curzoom = zoom;\n"
    "        document.zoomfield.zoomlevel.selectedIndex = 10 - (zoom - 100) / 10;\n"
    "        zoombutrefresh();\n"
    "        pagerefresh();\n"
    "    }\n"
    "}\n"
    "\n"
    "function zoombutrefresh()\n"
    "{\n"
    "    document.images['zo'].src = (curzoom == 50) ? md : ms;\n"
    "    document.images['zi'].src = (curzoom == 200) ? pd : pl;\n"
    "}\n"
    "\n"
    "function navbutrefresh()\n"
    "{\n"
    "    var atfirst = (curpage == firstpage);\n"
    "    var atlast = (curpage == lastpage);\n"
    "    document.images['rf'].src = atfirst ? df : ef;\n"
    "    document.images['pp'].src = atfirst ? dp : ep;\n"
    "    document.images['rl'].src = atlast ? dl : el;\n"
    "    document.images['np'].src = atlast ? dn : en;\n"
    "}\n"
    "\n"
    "function setcurpage(pagenum)\n"
    "{\n"
    "    if (pagenum != curpage) {\n"
    "        curpage = pagenum;\n"
    "        navbutrefresh();\n"
    "    }\n"
    "}\n"
    "\n"
    "function gfp()\n"
    "{\n"
    "    openpage(firstpage);\n"
    "}\n"
    "\n"
    "function glp()\n"
    "{\n"
    "    openpage(lastpage);\n"
    "}\n"
    "\n"
    "function gpp()\n"
    "{\n"
    "    if (curpage - 1 >= firstpage)\n"
    "        openpage(curpage - 1);\n"
    "}\n"
    "\n"
    "function gnp()\n"
    "{\n"
    "    if (curpage + 1 <= lastpage)\n"
    "        openpage(curpage + 1);\n"
    "}\n"
    "\n"
    "function openpage(pagenum)\n"
    "{\n"
    "    var name = 'page_';\n"
    "    if (pagenum < 10)\n"
    "        name += '00';\n"
    "    else if (pagenum < 100)\n"
    "        name += '0';\n"
    "    parent.text.location = name + pagenum + '.html';\n"
    "    parent.text.focus();\n"
    "}\n"
    "\n"
    "function zin()\n"
    "{\n"
    "    if (curzoom < 200)\n"
    "        setzoom(Math.abs(curzoom) + 10);\n"
    "}\n"
    "\n"
    "function zot()\n"
    "{\n"
    "    if (curzoom > 50)\n"
    "        setzoom(curzoom - 10);\n"
    "}\n"
    "\n"
    "function _zoommenu(list)\n"
    "{\n"
    "    setzoom(list.options[list.selectedIndex].value);\n"
    "}\n"
    "//-->\n"
    "</script>\n"
    "</head>\n"
    "<body>\n"
    "<table class=\"inputBox\" border=\"0\" cellpadding=\"0\" cellspacing=\"2\">\n"
    "<tr>\n"
    "<td><a href=\"#\" onclick=\"gfp(); return false;\"><img src=\"dfirst.gif\" name=\"rf\" "
    "alt=\"First Page\" title=\"First Page\" width=\"16\" height=\"16\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"gpp(); return false;\"><img src=\"dprev.gif\" name=\"pp\" "
    "alt=\"Previous Page\" title=\"Previous Page\" width=\"16\" height=\"16\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"gnp(); return false;\"><img src=\"enext.gif\" name=\"np\" "
    "alt=\"Next Page\" title=\"Next Page\" width=\"16\" height=\"16\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"glp(); return false;\"><img src=\"elast.gif\" name=\"rl\" "
    "alt=\"Last Page\" title=\"Last Page\" width=\"16\" height=\"16\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"zot(); return false;\"><img src=\"eminus.gif\" name=\"zo\" "
    "alt=\"Zoom Out\" title=\"Zoom Out\" width=\"16\" height=\"16\"></a></td>\n"
    "<td><form name=\"zoomfield\" style=\"margin: 0px\" action=\"#\" "
    "onsubmit=\"return false;\">\n"
    "<select name=\"zoomlevel\" class=\"inputBox\" onchange=\"_zoommenu(this)\">\n"
    "<option value=\"200\">200%</option>\n"
    "<option value=\"190\">190%</option>\n"
    "<option value=\"180\">180%</option>\n"
    "<option value=\"170\">170%</option>\n"
    "<option value=\"160\">160%</option>\n"
    "<option value=\"150\">150%</option>\n"
    "<option value=\"140\">140%</option>\n"
    "<option value=\"130\">130%</option>\n"
    "<option value=\"120\">120%</option>\n"
    "<option value=\"110\">110%</option>\n"
    "<option value=\"100\" selected>100%</option>\n"
    "<option value=\"90\">90%</option>\n"
    "<option value=\"80\">80%</option>\n"
    "<option value=\"70\">70%</option>\n"
    "<option value=\"60\">60%</option>\n"
    "<option value=\"50\">50%</option>\n"
    "</select>\n"
    "</form></td>\n"
    "<td><a href=\"#\" onclick=\"zin(); return false;\"><img src=\"eplus.gif\" name=\"zi\" "
    "alt=\"Zoom In\" title=\"Zoom In\" width=\"16\" height=\"16\"></a></td>\n"
    "</tr>\n"
    "</table>\n"
    "</body>\n"
    "</html>\n";

// "func.js": loaded by every page file. refresh rescales the page to the navigation bar's zoom;
// setpagenum runs when a page has loaded. Both do nothing outside the frameset, and neither
// fails while the navigation bar is still loading.
constexpr const char kFuncJs[] =
    "function ie_getElementsByTagName(str)\n"
    "{\n"
    "    if (str == \"*\")\n"
    "        return document.all;\n"
    "    return document.all.tags(str);\n"
    "}\n"
    "\n"
    "function refresh()\n"
    "{\n"
    "    if (!parent || parent == self || !parent.nav)\n"
    "        return;\n"
    "    var nav = parent.nav;\n"
    "    if (typeof nav.curzoom == 'undefined' || zoomlevel == nav.curzoom)\n"
    "        return;\n"
    "    oldzoom = zoomlevel;\n"
    "    zoomlevel = nav.curzoom;\n"
    "    if (document.all)\n"
    "        document.getElementsByTagName = ie_getElementsByTagName;\n"
    "    var i, m;\n"
    "    var body = document.body;\n"
    "    if (body.id)\n"
    "        body.style.fontSize = parseInt(parseInt(body.id) * zoomlevel / 100) + 'px';\n"
    "    var imgs = document.getElementsByTagName('img');\n"
    "    for (i = 0; i < imgs.length; i++) {\n"
    "        m = /^_(\\d+):(\\d+)$/.exec(imgs[i].name);\n"
    "        if (m) {\n"
    "            imgs[i].width = m[2] * zoomlevel / 100;\n"
    "            imgs[i].height = m[1] * zoomlevel / 100;\n"
    "        }\n"
    "    }\n"
    "    var spans = document.getElementsByTagName('span');\n"
    "    for (i = 0; i < spans.length; i++) {\n"
    "        spans[i].style.verticalAlign = 'bottom';\n"
    "        m = /^_([0-9.]+)$/.exec(spans[i].id);\n"
    "        if (spans[i].style.fontSize && m)\n"
    "            spans[i].style.fontSize = parseInt(m[1] * zoomlevel / 100) + 'px';\n"
    "    }\n"
    "    var divs = document.getElementsByTagName('div');\n"
    "    for (i = 0; i < divs.length; i++) {\n"
    "        m = /^_(-?\\d+):(-?\\d+)$/.exec(divs[i].id);\n"
    "        if (!m)\n"
    "            continue;\n"
    "        var left = m[1] * zoomlevel / 100;\n"
    "        var top = m[2] * zoomlevel / 100;\n"
    "        if (document.all) {\n"
    "            divs[i].style.pixelLeft = left;\n"
    "            divs[i].style.pixelTop = top;\n"
    "        } else {\n"
    "            divs[i].style.left = left + 'px';\n"
    "            divs[i].style.top = top + 'px';\n"
    "        }\n"
    "    }\n"
    "}\n"
    "\n"
    "function setpagenum(num)\n"
    "{\n"
    "    if (parent && parent != self && parent.menu) {\n"
    "        if (parent.settitle)\n"
    "            parent.settitle(pagetitle);\n"
    "        if (parent.nav && parent.nav.setcurpage)\n"
    "            parent.nav.setcurpage(num);\n"
    "    }\n"
    "    refresh();\n"
    "}\n";

// Formats one piece with two int arguments and appends it. A format with a single conversion
// ignores the second argument, as nav_html's one %d does.
void append_format(std::string& out, const char* format, int a, int b)
{
    char line[512];
    // snprintf returns the length the whole result would have had, not the length that fit in the
    // buffer.
    const int n = std::snprintf(line, sizeof line, format, a, b);
    // A negative result (a format error) or an empty one appends nothing. A result of 512 or more
    // is cut to the 511 characters that fit before the terminator.
    if (n > 0)
        out.append(line,
                   static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

} // namespace

// Keeps the page count that generate later passes to bookmark_html and nav_html.
html_files_collection::html_files_collection(std::string source_path, int page_count)
    : source_path_(std::move(source_path)), page_count_(page_count)
{
    tk_log(1, "html_files_collection::ctor");
}

std::string html_files_collection::bookmark_html(int page_count)
{
    std::string text = kBookmarkHead;
    for (int i = 1; i <= page_count; ++i)
        append_format(text, kBookmarkRow, i, i);
    text += kBookmarkEnd;
    return text;
}

// The frameset is the same for any page count: nav.html above bookmark.html on the left, and the
// text frame on the right opening page_001.html.
std::string html_files_collection::index_html()
{
    return kIndex;
}

// Builds nav.html around one formatted line so that the page count enters the script as lastpage.
// With 12 pages, that line reads "    var lastpage = 12;".
std::string html_files_collection::nav_html(int page_count)
{
    std::string text = kNavHead;
    append_format(text, kNavLastPage, page_count, 0);
    text += kNavTail;
    return text;
}

// refresh reads 100% sizes from element names and ids. An img named "_40:60" is 40 high and 60
// wide, so at 150% it becomes 90 wide and 60 high. A div with id "_-10:20" is placed at left -15,
// top 30. The body's id is its base font size in pixels.
std::string html_files_collection::func_js()
{
    return kFuncJs;
}

// Writes one file under the given name, relative to the current folder. It serves the text files
// as well as the GIFs. Only tk_exception is caught here; any other exception leaves generate and
// skips the files after it.
void html_files_collection::create_image_file(const char* name,
                                              const void* data,
                                              std::uint32_t length)
{
    tk_log(1, "html_files_collection::create_image_file(%s,%d)", name, static_cast<int>(length));
    try {
        // The file object exists only inside the try, so a failure to open it and a failure to
        // write it reach the same handler.
        tk_stdio_file file(name, tk_file_create);
        file.put_at(0, data, length);
    } catch (const tk_exception& e) {
        // Ending allowed: at level 1 the report ends the conversion (tk_final_exception, or the
        // program on the console), so no later file is written.
        error_handler::instance().handle(e, false);
    }
}

// Writes the buttons in the order of html_buttons, then bookmark.html, index.html, nav.html and
// func.js. Each write reports its own failure. A report that does not end the conversion lets the
// remaining files be written.
void html_files_collection::generate()
{
    tk_log(1, "html_files_collection::generate");
    for (const html_button& b : html_buttons)
        create_image_file(b.name, b.data, b.length);
    // Text files go through the same writer as the images, with the length taken from the string,
    // so no terminating zero is written.
    auto write_text = [this](const char* name, const std::string& text) {
        create_image_file(name, text.data(), static_cast<std::uint32_t>(text.size()));
    };
    // The page count read here is the one stored by the constructor. Zero gives an empty page
    // list, and nav.html then holds "var lastpage = 0;".
    write_text("bookmark.html", bookmark_html(page_count_));
    write_text("index.html", index_html());
    write_text("nav.html", nav_html(page_count_));
    write_text("func.js", func_js());
}
