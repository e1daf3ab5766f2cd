/*
 * Builds the two error dialogs in code, placing each label, button, check box and icon in dialog
 * units on a fixed-size window. The constructors create the controls and connect each button to
 * done with its id. run then calls on_init, which finds the message label by its numeric object
 * name, and exec returns the id the dialog ended with. A bug report goes through the platform mail
 * composer under a tk_dir_keeper.
 */
#include "VAD2/dlg_error.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "platform/desktop/desktop.h"

#ifndef MW_SUPPORT_EMAIL
#define MW_SUPPORT_EMAIL ""
#endif

namespace {
QString from_ansi(const std::string& text)
{
    // Reads the text in the local 8-bit encoding. Each CRLF pair becomes a single line feed, so a
    // Windows-style line break counts as one break in the label.
    QString s = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

QPushButton* add_button(QDialog* dialog, const char* text, int id, int x, int y, int w, int h)
{
    auto* button = new QPushButton(QString::fromLatin1(text), dialog);
    // Using the id as object name lets findChild look the control up by number, as on_init does
    // for kDlgMessage.
    button->setObjectName(QString::number(id));
    // Without auto-default, only the button given setDefault answers Enter.
    button->setAutoDefault(false);
    button->setGeometry(dlu_rect(dialog->font(), x, y, w, h));
    return button;
}

void add_icon(QDialog* dialog, int x, int y)
{
    auto* icon = new QLabel(dialog);
    const QRect place = dlu_rect(dialog->font(), x, y, 21, 21);
    // The icon is square, with the smaller side of the 21 by 21 dialog-unit box.
    const int side = qMin(place.width(), place.height());
    icon->setPixmap(
        dialog->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side));
    icon->setGeometry(place);
}
} // namespace

const char* tk_support_address()
{
    return MW_SUPPORT_EMAIL;
}

void tk_send_bug_report(const std::string& title, const std::string& text)
{
    // The mail composer may change the current folder; it is put back.
    const tk_dir_keeper keeper(".");
    // Logs 0 when the composer opened and 1 when it did not; the caller learns neither.
    const bool opened =
        platform::compose_mail(tk_support_address(), "Bug report on " + title, text);
    tk_log(2, "lpfnMAPISendMail returns %d", opened ? 0 : 1);
}

dlg_error_base::dlg_error_base(std::string message, const char* name, int width_dlu, int height_dlu)
    : message_(std::move(message)), name_(name)
{
    setObjectName(QString::fromLatin1(name));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(dlu_size(font(), width_dlu, height_dlu));
}

void dlg_error_base::on_init()
{
    tk_log(1, "%s::on_init", name_);
    setWindowTitle(QString::fromLocal8Bit(wizard_shell::caption("Error").c_str()));
    // The dialog's size is fixed in dialog units; a long caption widens it so none is cut.
    if (width() < caption_width(windowTitle()))
        setFixedWidth(caption_width(windowTitle()));
    if (auto* text = findChild<QLabel*>(QString::number(kDlgMessage)))
        text->setText(from_ansi(message_));
    // Centred on the work area: the dialog has no owner on the worker's behalf.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

int dlg_error_base::run()
{
    // on_init runs here rather than in the base constructor because the message label is made by
    // the derived constructor, after the base one has run.
    on_init();
    raise();
    return exec();
}

dlg_error_continue::dlg_error_continue(std::string message)
    : dlg_error_base(std::move(message), "dlg_error_continue", 264, 76)
{
    tk_log(1, "dlg_error_continue::ctor");
    auto* text = new QLabel(this);
    text->setObjectName(QString::number(kDlgMessage));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(dlu_rect(font(), 42, 10, 192, 24));
    QPushButton* go_on = add_button(this, "Continue", kDlgContinue, 42, 54, 50, 14);
    QPushButton* abort = add_button(this, "Abort", kDlgAbort, 102, 54, 50, 14);
    box_ = new plain_check_box(QStringLiteral("&Do not show this dialog box again"), this);
    box_->setObjectName(QString::number(kDlgDontShow));
    box_->setGeometry(dlu_rect(font(), 42, 40, 160, 8));
    add_icon(this, 8, 14);
    go_on->setDefault(true);
    go_on->setFocus();
    // Each answer ends exec with its id. kDlgAbort and kDlgOk are both 1, so the caller tells them
    // apart by which dialog ran.
    connect(go_on, &QPushButton::clicked, this, [this] { done(kDlgContinue); });
    connect(abort, &QPushButton::clicked, this, [this] { done(kDlgAbort); });
    connect(box_, &QCheckBox::clicked, this, [this] {
        checked_ = !box_->isChecked();
        box_->setChecked(checked_);
    });
}

void dlg_error_continue::reject()
{
    done(kDlgContinue);
}

dlg_error_ex::dlg_error_ex(std::string message)
    : dlg_error_base(std::move(message), "dlg_error_ex", 264, 58)
{
    tk_log(1, "dlg_error_ex::ctor");
    auto* text = new QLabel(this);
    text->setObjectName(QString::number(kDlgMessage));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The message can be selected with the mouse, so part of it can be copied by hand.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setGeometry(dlu_rect(font(), 41, 10, 192, 19));
    QPushButton* send = add_button(this, "Send bug", kDlgSendBug, 42, 37, 50, 14);
    QPushButton* ok = add_button(this, "OK", kDlgOk, 102, 37, 50, 14);
    QPushButton* copy = add_button(this, "Copy to clipboard", kDlgCopy, 162, 37, 70, 14);
    add_icon(this, 7, 7);
    send->setDefault(true);
    send->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { done(kDlgOk); });
    // Copying also closes the dialog, answering kDlgCopy.
    connect(copy, &QPushButton::clicked, this, [this] {
        tk_copy_to_clipboard(message_);
        done(kDlgCopy);
    });
    connect(send, &QPushButton::clicked, this, [this] {
        // Before the wizard shell exists, the subject is just "Bug report on ".
        const std::string title =
            wizard_shell::is_initialized() ? wizard_shell::instance().title() : "";
        tk_send_bug_report(title, message_);
        done(kDlgSendBug);
    });
}
