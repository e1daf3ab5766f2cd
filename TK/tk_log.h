// Trace log: every module writes trace lines through tk_log. No program creates a tk_logger,
// so in the shipped programs a call costs one pointer test and writes nothing.
// Outside text (paths, messages) always goes as an argument of "%s", never as the format.
#pragma once

#include <string>

#include "TK/tk_singl.h"

void tk_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

class tk_logger : public tk_singleton<tk_logger>
{
public:
    tk_logger(std::string file, int threshold, bool crlf, bool timestamp);
    ~tk_logger();

    std::string file;
    int threshold = 1;
    bool crlf = true;
    bool enabled = true;
    bool truncated = false;
    bool timestamp = false;
};
