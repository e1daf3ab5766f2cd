/*
 * Writes trace lines to the file of the single tk_logger, if one exists and is enabled. The first
 * call empties the file once. Each line then opens the file for appending, writes an optional
 * local time, the formatted text and an optional CRLF, and closes it again.
 */
#include "TK/tk_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

tk_logger::tk_logger(std::string file_, int threshold_, bool crlf_, bool timestamp_)
    : file(std::move(file_)), threshold(threshold_), crlf(crlf_), timestamp(timestamp_)
{
}

tk_logger::~tk_logger() = default;

void tk_log(int level, const char* format, ...)
{
    tk_logger* logger = tk_logger::pointer();
    if (logger == nullptr || !logger->enabled)
        return;
    // The file is emptied on the first call, even when that call's level is below the threshold.
    if (!logger->truncated) {
        if (FILE* f = std::fopen(logger->file.c_str(), "wb"))
            std::fclose(f);
        logger->truncated = true;
    }
    if (level < logger->threshold)
        return;
    FILE* f = std::fopen(logger->file.c_str(), "ab");
    if (f == nullptr)
        return;
    if (logger->timestamp) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::fprintf(f, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    // With crlf off, no line end is written, so successive lines run together.
    if (logger->crlf)
        std::fputs("\r\n", f);
    std::fclose(f);
}
