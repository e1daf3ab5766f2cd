#include "TK/tk_agent.h"

#include <cstdio>
#include <cstring>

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

std::string tk_traceable_argument(const char* arg)
{
    if (arg == nullptr)
        return {};
    const size_t n = std::strlen(kPasswordPrefix);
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
