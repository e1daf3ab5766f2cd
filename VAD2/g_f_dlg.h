// The file dialogs of the file pages and the folder browser of the HTML file page.
//
// A filter is a list of (shown text, pattern) pairs, shown exactly as given:
//   {{"PDF Files (.pdf)", "*.pdf"}, {"All Files (*.*)", "*.*"}}
// The pattern "*.*" means every file (as the Windows dialogs read it), not only names with a dot.
// The save dialog asks nothing about an existing file (the page asks) and applies the save-name
// rule: a chosen name that does not contain ".ext" anywhere gets ".ext" appended.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QStringList>

class QFileDialog;
class QWidget;

using file_filter = std::vector<std::pair<std::string, std::string>>;

class file_dialog
{
public:
    virtual ~file_dialog() = default;

    // Shows the dialog with the initial folder made current for the call; true when a file was
    // chosen.
    bool choose();
    // The chosen path.
    const std::string& file_name() const { return chosen_; }
    // The folder and the name (without extension) the dialog starts with.
    const std::string& initial_folder() const { return folder_; }
    const std::string& initial_name() const { return name_; }

    // Called with the dialog before it runs (tests drive it from here).
    static void set_run_hook(void (*hook)(QFileDialog& dialog));

protected:
    // initial_path: split into its folder and its name without extension; an empty path gives
    // the program's folder and an empty name.
    file_dialog(QWidget* owner,
                file_filter filter,
                std::string title,
                const std::string& initial_path);
    virtual void prepare(QFileDialog& dialog) = 0;
    virtual std::string finish(const std::string& chosen) { return chosen; }

private:
    QWidget* owner_;
    file_filter filter_;
    std::string title_;
    std::string folder_;
    std::string name_;
    std::string chosen_;
};

// The open dialog: the file must exist.
class open_file_dialog : public file_dialog
{
public:
    open_file_dialog(QWidget* owner,
                     file_filter filter,
                     std::string title,
                     const std::string& initial_path);

protected:
    void prepare(QFileDialog& dialog) override;
};

// The save dialog with its default extension ("doc" or ".doc"; an empty one is an internal
// error). No overwrite question.
class save_file_dialog : public file_dialog
{
public:
    save_file_dialog(QWidget* owner,
                     file_filter filter,
                     std::string title,
                     const std::string& initial_path,
                     const std::string& extension);

    // The save-name rule: chosen unchanged when it contains default_ext (".doc") anywhere, else
    // with default_ext appended.
    static std::string apply_extension(const std::string& chosen, const std::string& default_ext);
    const std::string& default_ext() const { return default_ext_; }

protected:
    void prepare(QFileDialog& dialog) override;
    std::string finish(const std::string& chosen) override;

private:
    std::string default_ext_;
};

// The folder browser: folders only, new names may be typed. initial: the folder selected at
// first (the current folder when empty). True when a folder was chosen; its path in `chosen`.
bool browse_for_folder(QWidget* owner,
                       const std::string& title,
                       const std::string& initial,
                       std::string& chosen);

// The Qt filter list for a file_filter: each shown text followed by its real patterns in
// parentheses, which the dialog hides ("*.*" becomes "*").
QStringList qt_name_filters(const file_filter& filter);
