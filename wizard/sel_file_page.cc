/*
 * Runs the files page: it moves the source, destination and password between its boxes and the
 * converter, proposes a destination when the source box loses the focus or a source is browsed,
 * and checks the fields on Next. Back and Next both call store_settings first, so the converter
 * holds what was typed even when Next is refused. The checks stop at the first refusal, which
 * shows one box and keeps the page; the destination checks depend on the form's rules.
 */
#include "wizard/sel_file_page.h"

#include <cerrno>
#include <cstdio>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PDFR/pdf_open.h"
#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "VAD2/g_f_dlg.h"
#include "VAD2/g_wiz_sh.h"
#include "wizard/wizard_converter.h"

namespace {

// Tag under which a failed assertion in begin_edit_dest is reported.
constexpr const char* kTag = "ksx_shel";
// Each box takes at most 259 characters, and text_of cuts to the same length.
constexpr int kMaxField = 260; // characters read from each box

constexpr const char* kNoSource = "You should enter source file name";
constexpr const char* kNoDest = "You should enter destination file name";
constexpr const char* kNoDestFolder = "You should enter destination path";
constexpr const char* kSourceMissing =
    "Source file does not exist.\r\nPlease verify the correct file name was given.";
constexpr const char* kOverwrite = "Destination file already exists. Overwrite?";
constexpr const char* kReadOnly = "Destination name specifies an existing read-only file.";
constexpr const char* kNoPath =
    "Destination path does not exist.\r\nPlease verify the correct path was given.";

QLineEdit* make_edit()
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(kMaxField - 1);
    return edit;
}

QPushButton* make_button(const char* text)
{
    auto* button = new QPushButton(text);
    // Keeps a focused Browse button from taking Enter.
    button->setAutoDefault(false);
    return button;
}

} // namespace

sel_file_page::sel_file_page(wizard_converter& converter, const form& f)
    : wizard_page(page_id, kind::middle, QString::fromStdString(f.step), "Select files"),
      converter_(converter), form_(f)
{
    place(new QLabel("Enter source and destination file names. Click 'Browse' to find "
                     "files\nthrough directory tree."),
          0, 7, 0, 300, 18);
    auto* source_label = place(new QLabel("&PDF document name:"), 0, 7, 22, 200, 8);
    source_ = place(make_edit(), source_id, 7, 32, 240, 14);
    // The buddy lets the label's mnemonic move the focus into the source box.
    source_label->setBuddy(source_);
    auto* browse_source = place(make_button("Browse..."), browse_source_id, 252, 32, 58, 14);
    use_password_ = place(new plain_check_box("&Use password:"), use_password_id, 7, 52, 70, 10);
    password_ = place(make_edit(), password_id, 80, 50, 110, 14);
    password_->setEchoMode(QLineEdit::Password);
    auto* dest_label = place(new QLabel(QString::fromStdString(f.dest_label)), 0, 7, 70, 200, 8);
    dest_ = place(make_edit(), dest_id, 7, 80, 240, 14);
    dest_label->setBuddy(dest_);
    auto* browse_dest = place(make_button("Browse..."), browse_dest_id, 252, 80, 58, 14);

    // The filter watches the source box for losing the focus, which fills in the destination.
    source_->installEventFilter(this);
    connect(browse_source, &QPushButton::clicked, this, [this] { on_browse_source(); });
    connect(browse_dest, &QPushButton::clicked, this, [this] { on_browse_dest(); });
    connect(use_password_, &QCheckBox::clicked, this, [this] { on_checkbox(use_password_); });
}

std::string sel_file_page::text_of(const QLineEdit* edit) const
{
    return edit->text().left(kMaxField - 1).toStdString();
}

bool sel_file_page::page_init()
{
    tk_converter& c = converter_.task();
    source_->setText(QString::fromStdString(c.src));
    dest_->setText(QString::fromStdString(c.dest));
    // The box is ticked exactly when a non-empty password is stored, and the password box is
    // enabled to match.
    const bool use = !converter_.password().empty();
    use_password_->setChecked(use);
    enable_ctrl(password_, use);
    password_->setText(QString::fromStdString(converter_.password()));
    return true;
}

void sel_file_page::store_settings()
{
    tk_converter& c = converter_.task();
    c.src = text_of(source_);
    c.dest = text_of(dest_);
    // An unticked box stores an empty password, whatever the password box still holds.
    converter_.password() = use_password_->isChecked() ? text_of(password_) : std::string();
}

bool sel_file_page::eventFilter(QObject* watched, QEvent* event)
{
    // Only a non-empty source triggers the proposal, which meets begin_edit_dest's assertion.
    if (watched == source_ && event->type() == QEvent::FocusOut && !source_->text().isEmpty())
        begin_edit_dest(text_of(source_));
    return wizard_page::eventFilter(watched, event);
}

void sel_file_page::on_checkbox(QCheckBox* box)
{
    tk_log(1, "sel_file_page::on_checkbox(%d)", box->objectName().toInt());
    const bool state = invert_chbox(box);
    if (box == use_password_)
        enable_ctrl(password_id, state);
}

void sel_file_page::begin_edit_dest(const std::string& source)
{
    TK_ASSERT_AT(!source.empty(), kTag, 244);
    // The destination keeps the folder already typed; an empty field takes the source's folder
    // (the program's own folder is no place for documents).
    const std::string current = text_of(dest_);
    // With an empty destination the source supplies the folder: .../text-three-pages.pdf becomes
    // .../text-three-pages.txt in the same folder.
    const std::string base = current.empty() ? source : current;
    const tk_fname src_name(source);
    dest_->setText(
        QString::fromStdString(make_dest_file_name(base, src_name.fname, form_.extension, false)));
}

void sel_file_page::on_browse_source()
{
    open_file_dialog dialog(this, {{"PDF Files (.pdf)", "*.pdf"}, {"All Files (*.*)", "*.*"}},
                            "Select PDF document to convert", text_of(source_));
    if (!dialog.choose())
        return;
    source_->setText(QString::fromStdString(dialog.file_name()));
    // A chosen source also proposes the destination, as leaving the box does.
    begin_edit_dest(dialog.file_name());
}

void sel_file_page::on_browse_dest()
{
    save_file_dialog dialog(this,
                            {{form_.dest_filter, form_.dest_pattern}, {"All Files (*.*)", "*.*"}},
                            "Select the destination file", text_of(dest_), form_.extension);
    if (dialog.choose())
        dest_->setText(QString::fromStdString(dialog.file_name()));
}

int sel_file_page::on_back()
{
    // Back stores the fields unchecked and returns 0, so the page can always be left backwards.
    store_settings();
    return 0;
}

void sel_file_page::on_help()
{
    wizard_shell::instance().display_help(help_topic);
}

int sel_file_page::on_next()
{
    store_settings();
    // The checks read the stored fields in this order; each refusal shows one box and returns -1,
    // which keeps the page.
    const tk_converter& c = converter_.task();
    if (c.src.empty()) {
        wizard_shell::message(kNoSource);
        return -1;
    }
    if (c.dest.empty()) {
        // The html rules ask for a destination path rather than a file name.
        wizard_shell::message(form_.rules == dest_rules::html ? kNoDestFolder : kNoDest);
        return -1;
    }
    // A folder fails this read probe too, so it gets the missing-source message.
    if (!tk_is_file_exist(c.src, tk_probe_read)) {
        wizard_shell::error(kSourceMissing);
        return -1;
    }
    try {
        // The document test gives the password in both slots, as the conversion does.
        pdfr::probe_document(c.src, converter_.password());
    } catch (const tk_exception& e) {
        // The probe's exception carries the text shown, such as the bad-password or
        // unreadable-document message.
        wizard_shell::error(e.what());
        return -1;
    }
    return check_destination() ? 0 : -1;
}

bool sel_file_page::check_destination()
{
    switch (form_.rules) {
    case dest_rules::word:
        return check_word_destination();
    case dest_rules::text:
        return check_text_destination();
    case dest_rules::html:
        break;
    }
    return true;
}

bool sel_file_page::ask_overwrite(const std::string& dest, bool report_failure)
{
    // Defaults to No; declining keeps the file and refuses.
    if (!wizard_shell::question(kOverwrite, wiz_default_no))
        return false;
    // Cleared so that a value errno holds after a failed remove comes from that call.
    errno = 0;
    if (std::remove(dest.c_str()) != 0) {
        const tk_exception_ex failure;
        // The word rules let the failure reach their catch, which shows it; the text rules show it
        // here.
        if (!report_failure)
            throw failure;
        wizard_shell::error(failure.what());
        return false;
    }
    return true;
}

bool sel_file_page::check_word_destination()
{
    const tk_converter& c = converter_.task();
    try {
        // A tk_exception from any of these checks, or from a failed delete, ends in one error box.
        check_dest_file_name(c.dest);
        // Deleting or writing the destination would destroy the source before it is read.
        check_dest_not_source(c.src, c.dest);
        if (tk_is_file_exist(c.dest, tk_probe_read) && !ask_overwrite(c.dest, false))
            return false;
    } catch (const tk_exception& e) {
        wizard_shell::error(e.what());
        return false;
    }
    return true;
}

bool sel_file_page::check_text_destination()
{
    tk_converter& c = converter_.task();
    // Appended only when .txt occurs nowhere in the name: result becomes result.txt, and copy
    // becomes copy.txt, which may then equal the source.
    if (c.dest.find(".txt") == std::string::npos)
        c.dest += ".txt";
    try {
        // Runs after the append, so it compares the name that will be written.
        check_dest_not_source(c.src, c.dest);
    } catch (const tk_exception& e) {
        wizard_shell::error(e.what());
        return false;
    }
    if (tk_is_file_exist(c.dest, tk_probe_read)) {
        // Readable but not writable is refused before any overwrite question.
        if (!tk_is_file_exist(c.dest, tk_probe_read_write)) {
            wizard_shell::error(kReadOnly);
            return false;
        }
        return ask_overwrite(c.dest, true);
    }
    // A new file needs its folder: for /d/no/a.txt with no /d/no the page refuses.
    if (!tk_is_path_exist(tk_fname(c.dest).get_folder())) {
        wizard_shell::error(kNoPath);
        return false;
    }
    return true;
}
