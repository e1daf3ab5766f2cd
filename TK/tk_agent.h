// What the three console agents share: the fail-and-exit routines and the option walk.
#pragma once

#include <functional>
#include <string>

#include "TK/tk_cmdli.h"

// Traces the text, writes it and a line end to standard error and ends the program with -1
// (exit status 255) without running any destructor.
[[noreturn]] void fatal_exit(const std::string& text);

// A console converter's unexpected-error routine: writes the text and a line end to standard
// error and ends the program with -1 (exit status 255). Unlike fatal_exit it traces nothing (the
// converter has traced the failure already).
[[noreturn]] void tk_console_unexpected(const std::string& text);

// Walks every argument over the option table and hands each option to `apply` with its id and
// value, in argument order (a repeated option is applied again, so its last value stays).
// True only when no positional argument was met. With trace_arguments, every element of the
// argument vector is traced first, the program name included; a password value is never traced.
bool parse_cmd_line(int argc,
                    char* const* argv,
                    const tk_cmdli_option* table,
                    const std::function<void(int id, const char* value)>& apply,
                    bool trace_arguments);

// The source checks of a console agent, in order, before anything is written: a source was
// given and it exists as a readable file (each failure ends the program through fatal_exit),
// then `probe` opens the document (it throws on a damaged file or a wrong password).
void check_agent_source(const std::string& src, const std::function<void()>& probe);
// The destination an agent takes when none was given: the source's path with the extension.
std::string agent_default_dest(const std::string& src, const char* extension);

// The argument as it may appear in a trace: the value of "--pswd=" is hidden.
std::string tk_traceable_argument(const char* arg);
