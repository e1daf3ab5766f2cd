// mrxagent: converts one PDF document into a text file in physical layout from the command line.
//
//   mrxagent --src=report.pdf [--dest=report.txt] [--pswd=secret]
//
// Usage and argument errors go to standard error, conversion errors ("Error:" and the message)
// to standard output; every failure ends with the status -1 (255). The converter loads the
// Text wizard's settings when it starts and saves them, the paths of this run included, when
// the program ends normally.
#include <cstdio>
#include <string>

#include "PDFR/pdf_open.h"
#include "TK/error_handler.h"
#include "TK/tk_agent.h"
#include "TK/tk_fname.h"
#include "TK/tk_utils.h"
#include "text/mrx_conv.h"

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 1;
constexpr const char kUsage[] = "MRXAGENT v%d.%d\nUsage: MRXAGENT.EXE OPTIONS\n\n"
                                "   --src=...   path to the source PDF document\n"
                                "   --dest=...  path to the destination ASCII text file\n"
                                "   --pswd=...  password for the source PDF document (if any)\n";
constexpr const char* kStandardOutput = "-";

enum option_id { opt_src = 0, opt_dest = 1, opt_pswd = 2 };
const tk_cmdli_option kOptions[] = {
    {opt_src, "--src="},
    {opt_dest, "--dest="},
    {opt_pswd, "--pswd="},
    {0, ""},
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

bool parse_arguments(int argc, char** argv)
{
    return parse_cmd_line(
        argc, argv, kOptions,
        [](int id, const char* value) {
            switch (id) {
            case opt_src:
                src_path = value;
                break;
            case opt_dest:
                dest_path = value;
                break;
            case opt_pswd:
                password = value;
                break;
            default:
                break;
            }
        },
        true);
}

} // namespace

int main(int argc, char** argv)
{
    mirabix_convertor converter;
    error_handler handler;
    try {
        if (argc < 2 || argc > 4 || !parse_arguments(argc, argv))
            fatal_exit(usage());
        check_agent_source(src_path, [] { pdfr::probe_document(src_path, password); });
        if (dest_path.empty())
            dest_path = agent_default_dest(src_path, ".txt");
        if (dest_path != kStandardOutput) {
            if (tk_is_file_exist(dest_path, tk_probe_read) &&
                !tk_is_file_exist(dest_path, tk_probe_read_write))
                fatal_exit("Destination name specifies an existing read-only file.");
            if (!tk_is_path_exist(tk_fname(dest_path).get_folder()))
                fatal_exit(
                    "Destination path does not exist.\nPlease verify the correct path was given.");
        }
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
