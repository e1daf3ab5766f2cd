#include "VAD2/wizard_forms.h"

#include <atomic>
#include <cstdio>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "TK/init_conversion.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "VAD2/dlg_error.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/gui_thread.h"
#include "platform/clipboard.h"
#include "platform/desktop/desktop.h"

namespace {
// How long the end of the program waits for the clipboard manager to save the clipboard: the
// time Qt itself gives it when the application object goes.
constexpr int kClipboardHandOverMs = 5000;

// Something was put on the clipboard: it belongs to this process until handed over.
std::atomic<bool> g_clipboard_owned{false};

void start_progress_timer()
{
    wizard_shell::instance().start_timer(kProgressTimerMs);
}

bool write_clipboard(const std::string& text)
{
    return gui_call<bool>(
        [text] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (clipboard == nullptr)
                return false;
            clipboard->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
            g_clipboard_owned = true;
            return true;
        },
        false);
}
} // namespace

void wizard_error_reporter::show_internal_error(const std::string& text)
{
    gui_call<int>(
        [text] {
            dlg_error_ex dialog(text);
            return dialog.run();
        },
        0);
    // The program ends right after this dialog, without the application object's orderly end
    // that would hand the clipboard over: what "Copy to clipboard" put there is handed to the
    // clipboard manager now, or it would go with the program.
    if (g_clipboard_owned.load())
        hand_over_clipboard();
}

void hand_over_clipboard()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return; // the other platforms keep the clipboard beyond the program themselves
    const bool gui = is_gui_thread();
    const bool saved = platform::hand_over_clipboard(kClipboardHandOverMs, [gui] {
        // The user-interface thread serves the clipboard: on it, keep serving while waiting.
        if (gui)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    tk_log(1, "clipboard handed over: %d", int(saved));
}

void wizard_error_reporter::show_error(const std::string& message)
{
    wizard_shell::error(message);
}

error_reporter::continue_answer wizard_error_reporter::show_continue(const std::string& message)
{
    // A dialog that cannot be shown (or a wait given up on a stop) counts as "Continue".
    return gui_call<continue_answer>(
        [message] {
            dlg_error_continue dialog(message);
            const int id = dialog.run();
            return continue_answer{id == kDlgAbort, dialog.dont_show_again()};
        },
        continue_answer{});
}

std::vector<std::string>* wizard_error_reporter::error_list()
{
    return wizard_shell::is_initialized() ? &wizard_shell::instance().errors : nullptr;
}

void wizard_error_reporter::display_help(int topic)
{
    if (wizard_shell* shell = wizard_shell::pointer())
        shell->display_help(topic);
}

void install_wizard_forms()
{
    set_conversion_start_hook(&start_progress_timer);
    platform::set_clipboard_writer(&write_clipboard);
}

void check_common_controls()
{
    if (platform::gui_platform_available())
        return;
    std::fputs("Failed to initialize GUI library\n", stderr);
    tk_exit_process(-1);
}

bool wizard_open(const std::string& path)
{
    return gui_call<bool>([path] { return platform::shell_open(path); }, false);
}
