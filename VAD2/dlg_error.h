// The two modal dialogs through which the wizards' error handler talks to the user:
//
//   dlg_error_continue  a level-0 error: "Continue" (default; also Escape and the close box),
//                       "Abort", and the check box "&Do not show this dialog box again";
//   dlg_error_ex        an internal error before the program ends: "Send bug" (default),
//                       "OK", "Copy to clipboard"; Escape and the close box do nothing.
//
// Both run on the user-interface thread (the error handler carries the call over from the
// worker), without an owner when the calling thread has no active window.
#pragma once

#include <string>

#include <QDialog>

class QCheckBox;

// Control and answer ids of the dialogs.
constexpr int kDlgOk = 1;          // "OK" of dlg_error_ex
constexpr int kDlgAbort = 1;       // "Abort" of dlg_error_continue
constexpr int kDlgContinue = 2;    // "Continue"
constexpr int kDlgCopy = 1108;     // "Copy to clipboard"
constexpr int kDlgSendBug = 1112;  // "Send bug"
constexpr int kDlgDontShow = 1222; // the check box
constexpr int kDlgMessage = 1320;  // the message text

class dlg_error_base : public QDialog
{
public:
    // The id with which the dialog ended.
    int run();

protected:
    dlg_error_base(std::string message, const char* name, int width_dlu, int height_dlu);
    // Caption, message, centring: the dialog's set-up when it opens.
    void on_init();

    std::string message_;
    const char* name_; // the class name for the trace lines
};

class dlg_error_continue : public dlg_error_base
{
public:
    explicit dlg_error_continue(std::string message);
    // The check box's state when the dialog ended.
    bool dont_show_again() const { return checked_; }

protected:
    void reject() override; // Escape and the close box: "Continue"

private:
    bool checked_ = false;
    QCheckBox* box_;
};

class dlg_error_ex : public dlg_error_base
{
public:
    explicit dlg_error_ex(std::string message);

protected:
    void reject() override {} // Escape and the close box do nothing
};

// Opens the user's mail composer with the bug report: to the support address of the build
// (MW_SUPPORT_EMAIL; empty: the user fills it in), subject "Bug report on " + title, the text as
// body. Reports nothing, whether the composer opened or not.
void tk_send_bug_report(const std::string& title, const std::string& text);
// The support address the build was configured with (may be empty).
const char* tk_support_address();
