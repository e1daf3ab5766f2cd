/*
 * Carries out the handler's decisions by exception level. handle composes the user message once
 * and adds it to the reporter's error list while there is room. It then either reports the raw
 * text and ends the process, shows the error and may throw tk_final_exception, or asks the
 * continue question. The console reporter sends every report through console_report, so a failed
 * standard output never swallows it.
 */
#include "TK/error_handler.h"

#include <algorithm>
#include <cstdio>

#include "TK/tk_log.h"
#include "TK/tk_utils.h"

namespace {
constexpr int kExitFailure = -1; // the status 255
}

namespace {

// A console report goes to standard output. When that stream has failed (the conversion wrote
// to it on a full device, or it is closed) or the report itself cannot be written there, the
// report goes to standard error instead, so a failing run never ends without saying why.
void console_report(const std::string& text)
{
    // ferror is checked first, so a stream that already failed earlier sends the report straight
    // to standard error. fputs alone can succeed into the buffer on a full device, so only the
    // failing fflush reveals the loss.
    if (std::ferror(stdout) == 0 && std::fputs(text.c_str(), stdout) >= 0 &&
        std::fflush(stdout) == 0)
        return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void console_error_reporter::show_internal_error(const std::string& text)
{
    console_report("Internal error: " + text + "\n");
}

void console_error_reporter::show_error(const std::string& message)
{
    console_report("Error:\n" + message + "\n");
}

// The default answer has abort and dont_show_again clear, so on the console a level-0 error never
// ends the conversion and is printed every time.
error_reporter::continue_answer console_error_reporter::show_continue(const std::string& message)
{
    show_error(message);
    return {};
}

error_handler::error_handler() : error_handler(std::make_unique<console_error_reporter>()) {}

error_handler::error_handler(std::unique_ptr<error_reporter> reporter)
    : reporter_(std::move(reporter))
{
    tk_log(2, "error_handler::empty ctor");
}

error_handler::~error_handler()
{
    help_topics.clear();
    converter.messages.clear();
    context.clear();
}

// Example: context "Page 3" and message "A\nB" with no code text give "Page 3: A B". The trace
// gets the message before its line feeds are replaced.
std::string error_handler::compose(const tk_exception& exc) const
{
    std::string message;
    if (!context.empty())
        message = context + ": ";
    const std::string text = converter.convert(exc.code());
    message += text.empty() ? exc.message() : text;
    tk_log(3, "Error:\n%s", message.c_str());
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

void error_handler::handle(const tk_exception& exc, bool report_only)
{
    tk_log(2, "error_handler::handle");
    // The reporter gets the exception's raw message, with no context or code text, and nothing is
    // listed.
    if (exc.level() == 2) {
        tk_log(3, "Internal error:\n%s", exc.message().c_str());
        reporter_->show_internal_error(exc.message());
        tk_exit_process(kExitFailure);
    }

    const std::string message = compose(exc);
    // The error is listed before any suppression is checked, so a hidden error is still listed.
    // With max_listed at 20, the 21st and later errors are shown but dropped from the list.
    if (std::vector<std::string>* list = reporter_->error_list();
        list != nullptr && list->size() < max_listed)
        list->push_back(message);

    if (exc.level() == 1) {
        tk_log(1, "Got 1-level error");
        if (!dont_show_again) {
            tk_log(1, "Step 1");
            reporter_->show_error(message);
        }
        tk_log(1, "Step 2");
        // On the console the process ends here, before any help topic or throw.
        if (reporter_->level1_ends_program())
            tk_exit_process(kExitFailure);
        if (const auto it = help_topics.find(exc.code()); it != help_topics.end())
            reporter_->display_help(it->second);
        if (!report_only)
            throw tk_final_exception();
        return;
    }

    tk_log(1, "Got 0-level error");
    // Every level other than 1 or 2 takes this level-0 path.
    if (dont_show_again)
        return;
    const error_reporter::continue_answer answer = reporter_->show_continue(message);
    // The throw comes before the assignment, so "Abort" without report_only leaves dont_show_again
    // unchanged. With report_only set, the check box is taken over even on "Abort".
    if (answer.abort && !report_only)
        throw tk_final_exception();
    dont_show_again = answer.dont_show_again;
}
