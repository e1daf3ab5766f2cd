// The toolkit's one way to fail: tk_exception and its family, and the assertion check.
#pragma once

#include <exception>
#include <string>

// A failure that is to reach the user: a text, a numeric code and a level
// (0: the user may continue; 1: error; 2: internal error).
class tk_exception : public std::exception
{
public:
    tk_exception(const std::string& message, int level);
    explicit tk_exception(int level);
    ~tk_exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    int code() const { return code_; }
    int level() const { return level_; }

protected:
    std::string message_;
    int code_ = 0;
    int level_ = 0;
};

// Level 1, code = errno read first, text = the C library's message for it.
class tk_exception_ex : public tk_exception
{
public:
    tk_exception_ex();
};

// Level 2, raised by an assertion from a source tag and a line:
// "Internal error: \ncode=" followed by hex("<file>\<line>").
class tk_mail_assertion : public tk_exception
{
public:
    tk_mail_assertion(const char* file, int line);
};

// Not a failure: ends the current conversion quietly. Deliberately not a tk_exception.
class tk_final_exception : public std::exception
{
public:
    tk_final_exception();
};

// The assertion text for a file tag and a line ("a", 7 -> "Internal error: \ncode=615c37").
std::string tk_assertion_text(const char* file, int line);

// Assertions name a fixed per-source tag (never __FILE__, which carries build paths) and the line
// of the check:  TK_ASSERT_AT(cond, "..\\TK/tk_singl.h", 35);
#define TK_ASSERT_AT(cond, file, line)                                                             \
    do {                                                                                           \
        if (!(cond))                                                                               \
            throw tk_mail_assertion((file), (line));                                               \
    } while (0)
