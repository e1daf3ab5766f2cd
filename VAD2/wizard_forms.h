// The wizard forms of the toolkit's conversion services, and the program start's checks:
//
//   wizard_error_reporter   error_handler's dialogs: the continue dialog (level 0), the shell's
//                           error box (level 1), the internal-error dialog (level 2), the
//                           shell's error list and help topics; from the worker thread they run
//                           on the user-interface thread while the worker waits;
//   install_wizard_forms    the conversion start starts the shell's progress timer (200 ms),
//                           the clipboard writes to the desktop's clipboard, which the
//                           internal-error dialog hands to the clipboard manager before the
//                           program ends;
//   check_common_controls   without a GUI platform: "Failed to initialize GUI library" on
//                           standard error and exit status 255, before Qt would abort.
//
// A wizard program's start:
//
//   check_common_controls();
//   QApplication app(argc, argv);
//   install_wizard_forms();
//   error_handler handler(std::make_unique<wizard_error_reporter>());
//   ... converter, wizard_shell, pages, shell.run() ...
#pragma once

#include <string>
#include <vector>

#include "TK/error_handler.h"

class wizard_error_reporter : public error_reporter
{
public:
    void show_internal_error(const std::string& text) override;
    void show_error(const std::string& message) override;
    continue_answer show_continue(const std::string& message) override;
    // The shell's list while the shell is initialised; none before.
    std::vector<std::string>* error_list() override;
    void display_help(int topic) override;
};

// The progress timer's period, started with every conversion.
constexpr int kProgressTimerMs = 200;

void install_wizard_forms();
void check_common_controls();

// Before the program ends: hands what this process put on the clipboard to the desktop's
// clipboard manager (X11), waiting for it at most a few seconds. Without a manager nothing is
// kept: on X11 the clipboard's text lives only as long as the program that copied it.
void hand_over_clipboard();

// Opens a file or folder with the desktop's default program ("open" of the shell).
bool wizard_open(const std::string& path);
