// The conversion error handler: every failure that reaches a converter's catch (or a program
// start's catch) is handed to the one error_handler, which decides by the exception's level
// what the user sees and whether the program goes on:
//
//   level 2  internal error: shown as it is, then the process ends with -1
//   level 1  error: shown (unless the user asked not to see error boxes again); a console
//            program then ends with -1, a wizard goes on or ends the conversion
//   level 0  the user may continue: the continue question (unless suppressed); "Abort" ends
//            the conversion when the caller allows it
//
// The decisions live here; how a message is shown is the reporter's business: the console
// reporter writes to standard output, the wizard plugs in its dialogs and error list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TK/tk_error_converter.h"
#include "TK/tk_except.h"
#include "TK/tk_singl.h"

// How the handler's decisions reach the user.
class error_reporter
{
public:
    struct continue_answer
    {
        bool abort = false;           // the user chose "Abort"
        bool dont_show_again = false; // the check box "Do not show this dialog box again"
    };

    virtual ~error_reporter() = default;

    // A level-2 text, as it is. The handler ends the process when this returns.
    virtual void show_internal_error(const std::string& text) = 0;
    // A level-1 message (context and code text applied, line feeds replaced).
    virtual void show_error(const std::string& message) = 0;
    // A level-0 message; the user's answer.
    virtual continue_answer show_continue(const std::string& message) = 0;
    // The run's list of reported errors, when one is shown at the end (the wizard's finish
    // page); null when there is none.
    virtual std::vector<std::string>* error_list() { return nullptr; }
    // Opens a help topic for a level-1 error that has one.
    virtual void display_help(int /*topic*/) {}
    // Whether a level-1 error ends the program (console programs).
    virtual bool level1_ends_program() const { return false; }
};

// The console form: "Error:" and the message on standard output, or "Internal error: " and the
// text; a level-1 error ends the program with -1. When standard output has failed (a full
// device behind it) the report goes to standard error.
class console_error_reporter : public error_reporter
{
public:
    void show_internal_error(const std::string& text) override;
    void show_error(const std::string& message) override;
    continue_answer show_continue(const std::string& message) override;
    bool level1_ends_program() const override { return true; }
};

class error_handler : public tk_singleton<error_handler>
{
public:
    // The console form.
    error_handler();
    explicit error_handler(std::unique_ptr<error_reporter> reporter);
    ~error_handler();

    // Reports the failure. report_only forbids ending the conversion: with it clear, "Abort"
    // and (in a wizard) a level-1 error throw tk_final_exception. Level 2, and level 1 on the
    // console, end the process with -1.
    void handle(const tk_exception& exc, bool report_only);

    // The message as the user sees it: "context: " when a context is set, then the code's
    // text or the exception's own; line feeds become blanks.
    std::string compose(const tk_exception& exc) const;

    // Errors a run keeps in its list, at most; later ones are shown but not listed.
    static constexpr size_t max_listed = 20;

    std::string context;            // e.g. "Page 3"; not cleared by handle
    bool dont_show_again = false;   // suppresses the continue question and the level-1 box
    std::map<int, int> help_topics; // error code to help topic, for level-1 errors
    tk_error_converter converter;

private:
    std::unique_ptr<error_reporter> reporter_;
};
