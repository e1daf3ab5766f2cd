// ksxagent: converts one PDF document into an RTF document (opened by Word as a ".doc") from
// the command line, in the Optimized, Exact or Flowing mode.
//
//   ksxagent --src=report.pdf [--dest=report.doc] [--mode=0|1|2] [--tab] [--no_graph]
//            [--no_pict] [--pswd=secret] [--xp]
//
// Usage and argument errors go to standard error, conversion errors ("Error:" and the message)
// to standard output; every failure ends with the status -1 (255). The program never reads or
// writes the Kestrine settings.
#include <cstdio>
#include <exception>
#include <string>

#include "PDFR/GlobalParams.h"
#include "PDFR/pdf_open.h"
#include "TK/error_handler.h"
#include "TK/tk_agent.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "word/kestrix_convertor.h"

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 3;
constexpr const char kUsage[] =
    "KSXAGENT v%d.%d\nUsage: KSXAGENT.EXE OPTIONS\n\n"
    "   --dest=...   path to the destination MS Word document\n"
    "   --help       display this help message and exit\n"
    "   --no_graph   don't convert PDF drawing (lines, polygon, etc)\n"
    "   --no_pict    don't convert pictures\n"
    "   --mode=...   conversion mode (0 - 'Optimized', 1 - 'Exact',\n"
    "                2 - 'Flowing'). See product documentation for details.\n"
    "   --pswd=...   password for the source PDF document (if any)\n"
    "   --src=...    path to the source PDF document\n"
    "   --tab        recognize tables\n"
    "   --xp         make the resulting file compatible with MS Word XP\n";

enum option_id {
    opt_dest = 0,
    opt_help,
    opt_no_graph,
    opt_no_pict,
    opt_mode2,
    opt_mode1,
    opt_mode0,
    opt_pswd,
    opt_src,
    opt_tab,
    opt_xp,
};
const tk_cmdli_option kOptions[] = {
    {opt_dest, "--dest="},      {opt_help, "--help"},    {opt_no_graph, "--no_graph"},
    {opt_no_pict, "--no_pict"}, {opt_mode2, "--mode=2"}, {opt_mode1, "--mode=1"},
    {opt_mode0, "--mode=0"},    {opt_pswd, "--pswd="},   {opt_src, "--src="},
    {opt_tab, "--tab"},         {opt_xp, "--xp"},        {0, ""},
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
    kestrix_convertor& conv = kestrix_convertor::instance();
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
    case opt_mode2:
        tk_log(1, "Text framed is OFF");
        conv.noframe_mode = true;
        conv.physLayout_mode = false;
        break;
    case opt_mode1:
        tk_log(1, "Physical document structure is ON");
        conv.physLayout_mode = true;
        conv.noframe_mode = false;
        break;
    case opt_mode0:
        break; // Optimized is the default: an earlier mode stays in force
    case opt_pswd:
        password = value;
        break;
    case opt_src:
        src_path = value;
        break;
    case opt_tab:
        tk_log(1, "Tables creation is ON");
        conv.tables_mode = true;
        break;
    case opt_xp:
        tk_log(1, "XP-optimized mode is ON");
        conv.xp_mode = true;
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    kestrix_convertor converter(kestrix_build::console);
    error_handler handler;
    try {
        if (argc < 2 || argc > 7 || !parse_cmd_line(argc, argv, kOptions, apply, false))
            fatal_exit(usage());
        check_agent_source(src_path, [] { pdfr::probe_document(src_path, password); });
        if (dest_path.empty())
            dest_path = agent_default_dest(src_path, ".doc");
        check_dest_file_name(dest_path);
        converter.src = src_path;
        converter.dest = dest_path;
        converter.password = password;
        converter();
    } catch (const tk_exception& e) {
        handler.handle(e, false);
    } catch (const std::exception& e) {
        fatal_exit(e.what());
    }
    return 0;
}
