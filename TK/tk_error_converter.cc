/*
 * Looks a code up in the message map a product fills in, and traces whether a text was found.
 */
#include "TK/tk_error_converter.h"

#include "TK/tk_log.h"

tk_error_converter::tk_error_converter()
{
    tk_log(2, "tk_error_converter::empty ctor");
}

std::string tk_error_converter::convert(int code) const
{
    tk_log(2, "tk_error_converter::convert(%d)", code);
    const auto it = messages.find(code);
    if (it == messages.end()) {
        tk_log(1, "Error message not found!");
        // A miss is not an error: callers fall back to the exception's own text.
        return {};
    }
    tk_log(1, "Error message has been found: %s", it->second.c_str());
    return it->second;
}
