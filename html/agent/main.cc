// lmxagent: converts one PDF document into a folder of HTML pages over page pictures, with a
// frameset, navigation bar and page list, or into one HTML file, from the command line.
//
//   lmxagent --src=report.pdf --dest=out/report [--single] [--no_graph] [--no_pict]
//            [--pswd=secret]
//
// The destination is a folder, made with every missing parent when it does not exist. Usage and
// argument errors go to standard error, conversion errors ("Error:" and the message) to standard
// output; every failure ends with the status -1 (255). The program never reads or writes the
// Lumbrel settings.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>

#include "PDFR/GlobalParams.h"
#include "TK/error_handler.h"
#include "TK/tk_agent.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "html/common_create_path.h"
#include "html/lumbrix_convertor.h"

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
constexpr const char kUsage[] = "LMXAGENT v%d.%d\nUsage: LMXAGENT.EXE OPTIONS\n\n"
                                "   --dest=...   path to the destination HTML document\n"
                                "   --help       display this help message and exit\n"
                                "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
                                "   --no_pict    don't convert pictures\n"
                                "   --pswd=...   password for the source PDF document (if any)\n"
                                "   --single     convert PDF file into a single HTML file\n"
                                "   --src=...    path to the source PDF document\n";

enum option_id {
    opt_dest = 0,
    opt_help,
    opt_no_graph,
    opt_no_pict,
    opt_pswd,
    opt_single,
    opt_src,
};
const tk_cmdli_option kOptions[] = {
    {opt_dest, "--dest="},        {opt_help, "--help"},
    {opt_no_graph, "--no_graph"}, {opt_no_pict, "--no_pict"},
    {opt_pswd, "--pswd="},        {opt_single, "--single"},
    {opt_src, "--src="},          {0, ""},
};

std::string src_path;
std::string dest_path;
std::string password;

std::string usage()
{
    char text[sizeof kUsage + 16];
    std::snprintf(text, sizeof text, kUsage, kVersionMajor, kVersionMinor);
    return text;
}

void apply(int id, const char* value)
{
    pdfr::GlobalParams& params = pdfr::GlobalParams::instance();
    switch (id) {
    case opt_dest:
        dest_path = value;
        break;
    case opt_help:
        fatal_exit(usage());
    case opt_no_graph:
        tk_log(1, "Turn drawing primitives OFF");
        params.convertGraphics = false;
        break;
    case opt_no_pict:
        tk_log(1, "Turn pictures OFF");
        params.convertPictures = false;
        break;
    case opt_pswd:
        password = value;
        break;
    case opt_single:
        tk_log(1, "Convert in single .html file");
        lumbrix_convertor::instance().single_html = true;
        break;
    case opt_src:
        src_path = value;
        break;
    default:
        break;
    }
}

// Something other than a folder stands at the path (a file, a device, a link to one).
bool is_non_folder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
    lumbrix_convertor converter(lumbrix_build::console);
    error_handler handler;
    try {
        if (argc < 2 || argc > 7 || !parse_cmd_line(argc, argv, kOptions, apply, true))
            fatal_exit(usage());
        if (src_path.empty())
            fatal_exit("You must specify the source file");
        if (!tk_is_file_exist(src_path, tk_probe_read))
            fatal_exit(
                "Source file does not exist.\nPlease verify the correct file name was given.");
        if (dest_path.empty())
            fatal_exit("You must specify the destination path");
        // A run that could write no text is refused before the destination folder is made,
        // as the conversion would refuse it: "Error:" and the message, status -1.
        try {
            pdfr::GlobalParams::instance().checkTextEncoding();
        } catch (const tk_exception& e) {
            handler.handle(e, false);
        }
        // The folder is the path with "." and ".." resolved in the name, as it is made and as
        // the conversion enters it ("u/./v/../w" is "u/w" even when "u/v" does not exist).
        const std::string folder = tk_fname(dest_path).get_path();
        if (!tk_is_path_exist(folder)) {
            if (is_non_folder(folder))
                fatal_exit("You must enter path to the resulting HTML files, not a file name");
            common_create_path(folder);
        }
        converter.src = tk_fname(src_path).get_path();
        converter.dest = dest_path;
        converter.password = password;
        converter();
    } catch (const tk_exception& e) {
        fatal_exit(e.what());
    } catch (const std::exception& e) {
        // Nothing unexpected may abort the program: it ends with -1 like every failure.
        fatal_exit(e.what());
    }
    return 0;
}
