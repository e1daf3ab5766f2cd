// Message texts by error code, for products that give codes their own texts. Empty unless a
// product fills it; an empty text means "use the exception's own text".
#pragma once

#include <map>
#include <string>

class tk_error_converter
{
public:
    tk_error_converter();

    // The text stored for the code, or an empty text.
    std::string convert(int code) const;

    std::map<int, std::string> messages;
};
