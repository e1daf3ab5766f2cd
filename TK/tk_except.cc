/*
 * Builds the toolkit's exceptions. An empty message becomes "Unknown exception", tk_exception_ex
 * takes errno and the C library's text for it, and an assertion text encodes its location byte by
 * byte in hex.
 */
#include "TK/tk_except.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TK/tk_log.h"

namespace {
const char kUnknown[] = "Unknown exception";
}

tk_exception::tk_exception(const std::string& message, int level)
    : message_(message.empty() ? kUnknown : message), code_(0), level_(level)
{
}

tk_exception::tk_exception(int level) : message_(kUnknown), code_(0), level_(level) {}

tk_exception_ex::tk_exception_ex() : tk_exception(1)
{
    const int err = errno; // read first, before anything else can change it
    code_ = err;
    // tk_log opens and writes a file, which can change errno; that is why errno was saved above.
    tk_log(2, "tk_exception_ex::ctor");
    if (err != 0) {
        char buf[256];
        // the GNU form: thread-safe, returns the text (in buf or a static table)
        const char* text = strerror_r(err, buf, sizeof buf);
        // An empty text leaves the message as "Unknown exception", but the code is still errno.
        if (text != nullptr && *text != '\0') {
            message_ = text;
            tk_log(2, "GetLastError: %s", text);
        }
    }
}

std::string tk_assertion_text(const char* file, int line)
{
    char tail[32];
    std::snprintf(tail, sizeof tail, "\\%d", line);
    const std::string plain = std::string(file ? file : "") + tail;
    std::string text = "Internal error: \ncode=";
    static const char hex[] = "0123456789abcdef";
    // Each byte gives two lowercase hex digits, high nibble first: "x", 12 gives "x\12", bytes 78
    // 5c 31 32, so "785c3132".
    for (unsigned char c : plain) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    return text;
}

tk_mail_assertion::tk_mail_assertion(const char* file, int line)
    : tk_exception(tk_assertion_text(file, line), 2)
{
    tk_log(2, "tk_mail_assertion::ctor(%s)", file ? file : "");
}

tk_final_exception::tk_final_exception()
{
    tk_log(2, "tk_final_exception::ctor");
}
