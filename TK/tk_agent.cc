/*
 * Shared helpers of the console agents: two fail-and-exit routines, the source checks, the default
 * destination, and the option walk that feeds each option a tk_cmdli iterator finds to a callback.
 * parse_cmd_line traces arguments only through tk_traceable_argument, so no password value reaches
 * the trace. fatal_exit also traces its text; tk_console_unexpected only prints it. The source
 * checks run in a fixed order, and each failure ends the process before the probe runs.
 */
#include "TK/tk_agent.h"

#include <cstdio>
#include <cstring>

#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"

namespace {
constexpr const char* kPasswordPrefix = "--pswd=";
}

void fatal_exit(const std::string& text)
{
    tk_log(3, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    tk_exit_process(-1);
}

void tk_console_unexpected(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    tk_exit_process(-1);
}

void check_agent_source(const std::string& src, const std::function<void()>& probe)
{
    // The empty test comes first, so the existence probe is never asked about an empty name.
    if (src.empty())
        fatal_exit("You should specify source file");
    if (!tk_is_file_exist(src, tk_probe_read))
        fatal_exit("Source file does not exist.\nPlease verify the correct file name was given.");
    probe();
}

std::string agent_default_dest(const std::string& src, const char* extension)
{
    tk_fname name(src);
    name.set_ext(extension);
    return name.get_path();
}

std::string tk_traceable_argument(const char* arg)
{
    if (arg == nullptr)
        return {};
    const size_t n = std::strlen(kPasswordPrefix);
    // Only a non-empty value is masked: "--pswd=abc" is traced as "--pswd=****", while a bare
    // "--pswd=" is traced unchanged.
    if (std::strncmp(arg, kPasswordPrefix, n) == 0 && arg[n] != '\0')
        return std::string(kPasswordPrefix) + "****";
    return arg;
}

bool parse_cmd_line(int argc,
                    char* const* argv,
                    const tk_cmdli_option* table,
                    const std::function<void(int, const char*)>& apply,
                    bool trace_arguments)
{
    tk_log(1, "parse_cmd_line");
    if (trace_arguments)
        for (int i = 0; i < argc; ++i)
            tk_log(1, "parameter #%d: %s", i, tk_traceable_argument(argv[i]).c_str());
    tk_cmdli it(argc, argv, table);
    for (; it.valid(); it.next())
        if (it.id() >= 0)
            apply(it.id(), it.value());
    return it.positional_count() == 0;
}
