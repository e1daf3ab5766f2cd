/*
 * Shows the end of a run beside the watermark strip: when the page opens it fills in the success
 * text, or the error text with the shell's error list. The base page takes the list's first focus
 * only to hand it to Finish. The extended page adds the open-on-exit note and box, reads and
 * writes that choice through the converter, and on Finish opens the destination when the box is
 * ticked.
 */
#include "wizard/gui_finish_page.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "TK/tk_log.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/wizard_forms.h"
#include "wizard/wizard_converter.h"

gui_finish_page::gui_finish_page(const std::string& success, const std::string& errors, int id)
    : wizard_page(id, kind::finish, {}, {}, {317, 193}), success_(success), errors_(errors)
{
    tk_log(2, "gui_finish_page::ctor");
    // Beside the watermark strip.
    title_ = place(new QLabel("Conversion is Completed"), title_id, 115, 8, 195, 20);
    text_ = place(new QLabel, text_id, 115, 34, 195, 40);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    list_ = place(new QPlainTextEdit, list_id, 115, 78, 195, 70);
    // The list stays hidden until page_init finds errors; the filter catches its first focus.
    list_->hide();
    list_->installEventFilter(this);
}

bool gui_finish_page::page_init()
{
    tk_log(1, "gui_finish_page::page_init");
    set_bold_font(title_);
    wizard_shell& shell = wizard_shell::instance();
    // With Cancel and Help disabled, Finish is the only way out.
    shell.enable_button(wizard_shell::button::cancel, false);
    shell.enable_button(wizard_shell::button::help, false);
    if (shell.errors.empty()) {
        tk_log(1, "Display success-message");
        text_->setText(QString::fromStdString(success_));
        return true;
    }
    tk_log(1, "Display errors");
    text_->setText(QString::fromStdString(errors_));
    list_->show();
    QString all;
    // Each entry is copied so its line breaks can become spaces, then ends with a blank line:
    // "page 2\nbad font" shows as the paragraph "page 2 bad font".
    for (std::string entry : shell.errors) {
        std::replace(entry.begin(), entry.end(), '\n', ' ');
        all += QString::fromStdString(entry) + "\n\n";
    }
    list_->setPlainText(all);
    list_->setReadOnly(true);
    return true;
}

bool gui_finish_page::eventFilter(QObject* watched, QEvent* event)
{
    // first_focus_ limits this to the first time the list gets the focus.
    if (watched == list_ && event->type() == QEvent::FocusIn && first_focus_)
        on_eb_focus();
    return wizard_page::eventFilter(watched, event);
}

// The list takes the focus first when the page opens; it keeps no selection and hands the
// focus on to Finish, so that Enter finishes the wizard.
void gui_finish_page::on_eb_focus()
{
    tk_log(1, "gui_finish_page::on_eb_focus");
    first_focus_ = false;
    QTextCursor cursor = list_->textCursor();
    cursor.clearSelection();
    list_->setTextCursor(cursor);
    list_->ensureCursorVisible();
    if (QPushButton* finish = wizard_shell::instance().button_of(wizard_shell::button::finish))
        finish->setFocus();
}

gui_finish_page_ex::gui_finish_page_ex(wizard_converter& converter,
                                       const std::string& success,
                                       const std::string& errors,
                                       const std::string& note,
                                       int id)
    : gui_finish_page(success, errors, id), converter_(converter), note_text_(note)
{
    tk_log(2, "gui_finish_page_ex::ctor");
    note_ = place(new QLabel, note_id, 115, 130, 195, 20);
    open_ = place(new plain_check_box("&Open on exit"), open_id, 115, 156, 100, 10);
    connect(open_, &QCheckBox::clicked, this, [this] { invert_chbox(open_); });
}

bool gui_finish_page_ex::page_init()
{
    // The box starts from the choice stored in the converter, so an earlier unticking carries
    // over.
    open_->setChecked(converter_.open_on_exit());
    note_->setText(QString::fromStdString(note_text_));
    if (!wizard_shell::instance().errors.empty()) {
        note_->hide();
        open_->hide();
    }
    // The base page_init runs last; it sets the text and shows the list when errors exist.
    return gui_finish_page::page_init();
}

bool gui_finish_page_ex::on_finish()
{
    tk_log(1, "gui_finish_page_ex::on_finish");
    // The choice is stored before opening, so it is kept even when nothing is opened.
    converter_.open_on_exit() = open_->isChecked();
    if (open_->isChecked())
        wizard_open(result_path());
    return true;
}

std::string gui_finish_page_ex::result_path() const
{
    // The destination as stored by the files page, including any .txt it appended.
    return converter_.task().dest;
}
