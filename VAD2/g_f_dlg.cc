/*
 * Wraps QFileDialog for the wizards' open and save choices and for the folder browser.
 * file_dialog::choose builds the dialog from the stored folder, name and filter, and lets the
 * derived prepare set the mode. It then runs the dialog through run (or the test hook) and passes
 * the chosen path to the derived finish, whose result becomes chosen_. Strings cross between the
 * two sides in the local 8-bit encoding.
 */
#include "VAD2/g_f_dlg.h"

#include <atomic>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"

namespace {
#define G_F_DLG_TAG "..\\VAD2/g_f_dlg.cc"
constexpr int kNoExtensionLine = 62;

// A null hook lets exec wait for the user.
std::atomic<void (*)(QFileDialog&)> g_run_hook{nullptr};

QString from_ansi(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

std::string to_ansi(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Runs the dialog (or hands it to the test hook, which must end it).
bool run(QFileDialog& dialog)
{
    if (void (*hook)(QFileDialog&) = g_run_hook.load())
        hook(dialog);
    // An accepted dialog with no selected file still counts as cancelled, so callers can take
    // first() without a check.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}
} // namespace

QStringList qt_name_filters(const file_filter& filter)
{
    QStringList list;
    // Each pair becomes one Qt filter: "PDF files" with "*.pdf;*.PDF" gives "PDF files (*.pdf
    // *.PDF)".
    for (const auto& [shown, pattern] : filter) {
        // Windows reads "*.*" as every file; Qt's wildcard would need a dot in the name.
        QString patterns = from_ansi(pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QStringList parts = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& p : parts)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        list << from_ansi(shown) + QStringLiteral(" (") + parts.join(QLatin1Char(' ')) +
                    QLatin1Char(')');
    }
    return list;
}

void file_dialog::set_run_hook(void (*hook)(QFileDialog& dialog))
{
    g_run_hook = hook;
}

file_dialog::file_dialog(QWidget* owner,
                         file_filter filter,
                         std::string title,
                         const std::string& initial_path)
    : owner_(owner), filter_(std::move(filter)), title_(std::move(title))
{
    const tk_fname parts(initial_path);
    // initial_path splits into the folder the dialog opens in and the name it preselects.
    folder_ = parts.get_folder();
    name_ = parts.fname;
}

bool file_dialog::choose()
{
    // The folder is made current for the dialog's run and restored when choose returns.
    const tk_dir_keeper keeper(folder_);
    QFileDialog dialog(owner_, from_ansi(title_), from_ansi(folder_));
    // Hiding the filter details shows only each filter's shown name.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(qt_name_filters(filter_));
    if (!name_.empty())
        dialog.selectFile(from_ansi(name_));
    prepare(dialog);
    if (!run(dialog))
        return false;
    // chosen_ changes only on acceptance; a cancel leaves the earlier choice.
    chosen_ = finish(to_ansi(dialog.selectedFiles().first()));
    return true;
}

open_file_dialog::open_file_dialog(QWidget* owner,
                                   file_filter filter,
                                   std::string title,
                                   const std::string& initial_path)
    : file_dialog(owner, std::move(filter), std::move(title), initial_path)
{
}

void open_file_dialog::prepare(QFileDialog& dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
}

save_file_dialog::save_file_dialog(QWidget* owner,
                                   file_filter filter,
                                   std::string title,
                                   const std::string& initial_path,
                                   const std::string& extension)
    : file_dialog(owner, std::move(filter), std::move(title), initial_path)
{
    TK_ASSERT_AT(!extension.empty(), G_F_DLG_TAG, kNoExtensionLine);
    // "pdf" and ".pdf" both give ".pdf"; an empty extension is an internal error.
    default_ext_ = extension[0] == '.' ? extension : "." + extension;
}

void save_file_dialog::prepare(QFileDialog& dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The page asks about an existing file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
}

std::string save_file_dialog::apply_extension(const std::string& chosen,
                                              const std::string& default_ext)
{
    // "a.pdf" is kept as it is, and "a" becomes "a.pdf".
    if (chosen.find(default_ext) != std::string::npos)
        return chosen;
    return chosen + default_ext;
}

std::string save_file_dialog::finish(const std::string& chosen)
{
    return apply_extension(chosen, default_ext_);
}

bool browse_for_folder(QWidget* owner,
                       const std::string& title,
                       const std::string& initial,
                       std::string& chosen)
{
    // The browser opens inside the initial folder (or the nearest folder of it that exists), so
    // that choosing at once gives that folder and browsing gives the folder browsed to.
    const QString given = from_ansi(initial);
    // A relative path is taken from the current folder, and an empty one means the current folder
    // itself.
    QString folder = QDir::cleanPath(
        QDir::current().absoluteFilePath(given.isEmpty() ? QStringLiteral(".") : given));
    // Walks up to the nearest existing parent: with only /home/u existing, /home/u/new/sub opens
    // /home/u. The root ends the walk.
    while (!QDir(folder).exists() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    QFileDialog dialog(owner, from_ansi(title), folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!run(dialog)) {
        tk_log(1, "SHBrowseFolder failed");
        return false;
    }
    chosen = to_ansi(dialog.selectedFiles().first());
    // An empty converted selection fails as well, so a true result always leaves chosen non-empty.
    if (chosen.empty()) {
        tk_log(1, "SHGetPathFromIDList failed");
        return false;
    }
    tk_log(1, "Got path: %s", chosen.c_str());
    return true;
}
