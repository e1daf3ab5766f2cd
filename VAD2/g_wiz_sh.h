// wizard_shell: the one wizard window of a program (a singleton). Pages are shown one at a time
// in the order in which they were added, with the buttons Help, < Back, Next > / Finish and
// Cancel below them:
//
//   +-----------------------------------------------+
//   | header title / subtitle          [header art] |   middle pages
//   |-----------------------------------------------|
//   | [watermark] |   the page's controls           |   welcome and finish pages: no header
//   |-----------------------------------------------|
//   | Help              < Back   Next > / Finish  Cancel
//
// The shell never owns its pages: the program creates them, adds them and destroys them before
// the shell (a page still added when the shell goes is only detached).
//
// Message boxes, the progress timer and the error list may be used from the conversion's worker
// thread; the boxes then run on the user-interface thread while the worker waits (gui_thread.h).
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "TK/tk_singl.h"

class QPushButton;
class QStackedWidget;
class wizard_page;

// The extra style of wizard_shell::question that makes No the default button.
constexpr int wiz_default_no = 0x100;

// Registered like a tk_singleton (same checks), without deriving from it: a window's destructor
// may not throw.
class wizard_shell : public QDialog
{
public:
    // The registered shell: instance() asserts when there is none, pointer() gives null.
    static wizard_shell& instance();
    static wizard_shell* pointer() { return registered_; }
    static bool exists() { return registered_ != nullptr; }

    enum class button { back, next, finish, cancel, help };

    // The ids name the compiled-in art (0: none): icon 501, watermark 311, header 312.
    wizard_shell(std::string title, int icon_id, int watermark_id, int header_id);
    ~wizard_shell() override;

    // Adds a page after the ones already added.
    void add_page(wizard_page* page);
    // Forgets a page (its destructor calls this).
    void remove_page(wizard_page* page);
    // Runs the wizard modally: QDialog::Accepted after Finish, Rejected after Cancel. A failure
    // that a page operation threw closes the wizard and is thrown again from here.
    int run();

    // Called by every page activation: the first one sets title, icon and position.
    void on_first_show();
    // A shell exists and has shown its first page.
    static bool is_initialized();
    const std::string& title() const { return title_; }

    // The progress timer: ticks reach the current page's on_timer on the user-interface thread.
    // Starting may be requested from any thread; starting it twice is an internal error.
    void start_timer(int milliseconds);
    void stop_timer();
    bool timer_running() const { return timer_running_.load(); }

    // Message boxes, from any thread; the caption is the title followed by " Error",
    // " Message" or " Question" once the shell has shown itself, else "Error", "Message" or
    // "Question". question: true exactly for Yes; style wiz_default_no makes No the default.
    static void error(const std::string& text);
    static void message(const std::string& text);
    static bool question(const std::string& text, int style = 0);
    // The caption of a box of that kind ("Error", "Message", "Question").
    static std::string caption(const char* kind);

    // The help file: the program's path with the extension ".chm". Missing: the error box
    // "Help file does not exist. Reinstall the program."; else the desktop opens it (a topic
    // cannot be honoured by an outside viewer).
    void display_help();
    void display_help(int topic);
    static std::string help_file_path();

    // The buttons: the page's set (wiz_back | wiz_next | wiz_finish); Cancel and Help apart.
    void set_wizard_buttons(int flags);
    void enable_button(button which, bool enable);
    QPushButton* button_of(button which) const;

    // Makes the page with that resource id current, as a jump (the page's page_init runs).
    void set_cur_sel_id(int resource_id);
    wizard_page* current_page() const;
    int current_index() const { return current_; }
    const std::vector<wizard_page*>& pages() const { return pages_; }

    // The compiled-in art (null pixmaps when the id was 0).
    const QPixmap& watermark() const { return watermark_; }
    const QPixmap& header_art() const { return header_; }

    // Errors of the running conversion, appended by the error handler (at most 20).
    std::vector<std::string> errors;

    // The three buttons of navigation, as the user presses them.
    void press_next();
    void press_back();
    void press_finish();
    // Cancel, Escape and the close box: ignored while Cancel is disabled; otherwise the current
    // page's on_cancel decides.
    void press_cancel();
    void press_help();

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    enum class direction { forward = 1, backward = -1 };

    void activate_first();
    // Leaves the current page for the page at index (skipping pages that refuse in the given
    // direction); stays when none accepts or the current page refuses to be left.
    void go_to(int index, direction dir);
    int index_of(int resource_id) const;
    template <class F> auto guarded(F&& f, decltype(f()) on_failure) -> decltype(f());
    void apply_page_buttons(const wizard_page* page);
    void schedule_screenshot();
    void take_pending_screenshot();
    // The window as it shows: with the window manager's frame where one is drawn.
    QPixmap screenshot();

    static inline wizard_shell* registered_ = nullptr;
    static inline int sessions_ = 0;       // shells made by this process
    static inline bool no_frames_ = false; // no window manager frames this process's windows

    std::string title_;
    int icon_id_;
    std::atomic<bool> timer_running_{false};
    std::atomic<bool> shown_{false};
    QPixmap watermark_;
    QPixmap header_;
    QTimer timer_;
    std::vector<wizard_page*> pages_;
    int current_ = -1;
    int session_;
    int screenshots_ = 0;
    std::pair<int, int> pending_shot_; // sequence and page id of a picture still to be taken
    bool showing_ = false;             // the window is about to show
    std::exception_ptr failure_;

    QStackedWidget* stack_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* finish_;
    QPushButton* cancel_;
    QPushButton* help_;
};

// The compiled-in art by resource id: icon 501, watermark 311, header 312.
QPixmap wizard_art(int resource_id);

// The width, in pixels, a window needs for its frame to show the whole caption: the caption in
// the bold title font, and room for the title bar's icon and buttons. The message boxes and the
// error dialogs are at least that wide.
int caption_width(const QString& caption);
