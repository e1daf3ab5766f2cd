// The frame files of an HTML page set: the small browser application around the page files.
// In page mode the converter writes them into the destination folder (the current folder during
// the conversion) before the first page:
//
//   the 13 button pictures   "dfirst.gif" ... "page.gif" (html_buttons.h)
//   "bookmark.html"          the page list, one row per page ("page_%03d.html", target "text")
//   "index.html"             the frameset: nav and menu on the left, the text frame on the right
//   "nav.html"               the navigation bar: first/previous/next/last page and the zoom list
//   "func.js"                the page files' script: title, current page and zoom rescaling
//
// The page files cooperate with them through the names the page writer gives: the body's id is
// the base font size in pixels, a positioned block's id "_left:top", the page picture's name
// "_height:width", a sized span's id "_size", and the page script's variables pagetitle,
// zoomlevel and oldzoom.
#pragma once

#include <cstdint>
#include <string>

class html_files_collection
{
public:
    // The source path is kept for the caller's sake: no frame file shows it.
    html_files_collection(std::string source_path, int page_count);

    // Writes the seventeen files in their order into the current folder. A file that cannot be
    // written is reported through the error handler with ending allowed, which ends the
    // conversion (tk_final_exception) or, on the console, the program; no later file is written.
    void generate();
    // Writes one file (created or emptied) with the bytes.
    void create_image_file(const char* name, const void* data, std::uint32_t length);

    // The texts as generate writes them.
    static std::string bookmark_html(int page_count);
    static std::string index_html();
    static std::string nav_html(int page_count);
    static std::string func_js();

private:
    std::string source_path_;
    int page_count_;
};
