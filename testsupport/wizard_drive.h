// Driving a real wizard from a Qt Test: a settings folder of the test's own, the wizard's
// buttons pressed by their captions, the message boxes the pages open answered and recorded,
// the URLs the desktop would open captured, and the settings file read back.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TK/error_handler.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/wizard_forms.h"

namespace testsupport {

// A temporary folder that is also $XDG_CONFIG_HOME for its lifetime (the settings live there).
class temp_config
{
public:
    temp_config()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "wizard-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr)
            path = tmpl;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (had_)
            saved_ = old;
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~temp_config()
    {
        if (had_)
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    temp_config(const temp_config&) = delete;
    temp_config& operator=(const temp_config&) = delete;

    // The product's settings file, "Morrowick/<Product>.reg".
    std::filesystem::path settings(const char* product) const
    {
        return path / "Morrowick" / (std::string(product) + ".reg");
    }

    std::filesystem::path path;

private:
    bool had_ = false;
    std::string saved_;
};

// The values of a settings file as written: name -> the text after "=" ("dword:00000001",
// "\"/a/b.pdf\"", "hex(1):").
inline std::map<std::string, std::string> read_settings(const std::filesystem::path& file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || line[0] != '"')
            continue;
        const size_t end = line.find("\"=", 1);
        if (end == std::string::npos)
            continue;
        values[line.substr(1, end - 1)] = line.substr(end + 2);
    }
    return values;
}

inline std::string dword(bool value)
{
    return value ? "dword:00000001" : "dword:00000000";
}

inline std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The visible button of the window whose caption, without its "&", is `caption`.
inline QAbstractButton* find_button(QWidget* window, const QString& caption)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        QString text = b->text();
        text.remove('&');
        if (text == caption && b->isVisible())
            return b;
    }
    return nullptr;
}

// Clicks the button when it is there and enabled; false otherwise.
inline bool press(QWidget* window, const QString& caption)
{
    QAbstractButton* b = find_button(window, caption);
    if (b == nullptr || !b->isEnabled())
        return false;
    b->click();
    return true;
}

// Leaving a box: what the page sees when the user tabs away.
inline void leave(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// Typing into a box: the focus goes there first, as the user clicks or tabs into it (leaving
// the box that had it: the files page starts in the source box, whose leaving derives the
// destination).
inline void type_into(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->setText(text);
}

// One message box as the user saw it.
struct seen_box
{
    QString caption;
    QString text;
};

// Answers every modal box or dialog that opens while it lives with the button captioned
// `answer` ("Yes", "No", "OK", "Continue"; the "&" is ignored), or its default button when it
// has none of that caption, recording caption and text in order. `exclude` is never answered
// (the wizard itself, should it run modally).
class box_answerer
{
public:
    explicit box_answerer(const QString& answer = "OK", QWidget* exclude = nullptr)
        : answer_(answer), exclude_(exclude)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void set_answer(const QString& answer) { answer_ = answer; }

    std::vector<seen_box> boxes;

private:
    static QString text_of(QWidget* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            return box->text();
        QString text;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                text += (text.isEmpty() ? "" : "\n") + label->text();
        return text;
    }

    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == exclude_ || !modal->isVisible() || modal == last_)
            return;
        last_ = modal;
        boxes.push_back({modal->windowTitle(), text_of(modal)});
        QAbstractButton* chosen = nullptr;
        QAbstractButton* fallback = nullptr;
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
            QString caption = b->text();
            caption.remove('&');
            if (caption == answer_)
                chosen = b;
            auto* push = qobject_cast<QPushButton*>(b);
            if (fallback == nullptr && push != nullptr && push->isDefault())
                fallback = b;
        }
        if (chosen == nullptr)
            chosen = fallback;
        if (chosen != nullptr)
            chosen->click();
        // A closed box may be followed by a new one at the same address (a box on the stack).
        if (!modal->isVisible())
            last_ = nullptr;
    }

    QString answer_;
    QWidget* exclude_;
    QTimer timer_;
    QWidget* last_ = nullptr;
};

// Receives the URLs that the desktop would open for a scheme, while it lives.
class url_capture : public QObject
{
    Q_OBJECT
public:
    explicit url_capture(const QString& scheme = "file") : scheme_(scheme)
    {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    ~url_capture() override { QDesktopServices::unsetUrlHandler(scheme_); }

    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }

private:
    QString scheme_;
};

inline std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// One run of a wizard program: its settings folder, the error handler and the wizard, shown.
// `Wizard` has `shell()` and a `welcome` page; `product` names its settings file.
template <class Wizard> struct wizard_session
{
    temp_config config;
    error_handler handler{std::make_unique<wizard_error_reporter>()};
    std::unique_ptr<Wizard> wizard = std::make_unique<Wizard>();
    std::string product;
    bool shown = false;

    explicit wizard_session(std::string productName) : product(std::move(productName))
    {
        wizard->shell().show();
        shown = QTest::qWaitFor([this] { return wizard->welcome->isVisible(); }) &&
                QTest::qWaitForWindowExposed(&wizard->shell());
    }
    QWidget* window() { return &wizard->shell(); }
    std::filesystem::path dir() const { return config.path; }
    // Closes the program: the pages, the shell and the converter (which saves the settings).
    std::map<std::string, std::string> end()
    {
        wizard.reset();
        return read_settings(config.settings(product.c_str()));
    }
};

// The mnemonic keys (Alt+letter) of the window while the page shows, each with the texts that
// claim it: the shell's buttons and every control of the page that a mnemonic reaches (buttons,
// labels with a buddy, checkable group boxes), shown or hidden for now.
inline std::map<QString, QStringList> mnemonics_of(wizard_shell& shell, wizard_page* page)
{
    std::map<QString, QStringList> keys;
    auto add = [&keys](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            keys[key.toString()] << text;
    };
    using B = wizard_shell::button;
    for (B which : {B::help, B::back, B::next, B::finish, B::cancel})
        add(shell.button_of(which)->text());
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy())
            add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w);
                 group != nullptr && group->isCheckable())
            add(group->title());
    }
    return keys;
}

// "page 104: Alt+H: Help, Single &HTML file" for every key that two texts of one page claim.
inline QStringList mnemonic_clashes(wizard_shell& shell)
{
    QStringList clashes;
    for (wizard_page* page : shell.pages())
        for (const auto& [key, texts] : mnemonics_of(shell, page))
            if (texts.size() > 1)
                clashes << QStringLiteral("page %1: %2: %3")
                               .arg(page->resource_id())
                               .arg(key, texts.join(QStringLiteral(", ")));
    return clashes;
}

// Whether the files page starts in its source box when it shows, from the welcome page and
// again after Back with the focus left elsewhere: empty when it does, else what went wrong.
template <class Wizard> QString files_page_first_focus(wizard_session<Wizard>& s)
{
    auto shown_from_welcome = [&s]() -> QString {
        if (!press(s.window(), "Next >") ||
            !QTest::qWaitFor([&s] { return s.wizard->files->isVisible(); }))
            return "the files page did not show";
        if (s.window()->focusWidget() != s.wizard->files->source_edit())
            return "the focus is on " + (s.window()->focusWidget() != nullptr
                                             ? s.window()->focusWidget()->objectName()
                                             : QString("nothing"));
        return {};
    };
    if (QString fault = shown_from_welcome(); !fault.isEmpty())
        return fault;
    s.wizard->files->use_password()->setFocus();
    if (!press(s.window(), "< Back") ||
        !QTest::qWaitFor([&s] { return s.wizard->welcome->isVisible(); }))
        return "Back did not reach the welcome page";
    if (QString fault = shown_from_welcome(); !fault.isEmpty())
        return "shown again: " + fault;
    return {};
}

// The control of a page by its resource id (its object name).
template <class W> W* control(QWidget* page, int id)
{
    return page->findChild<W*>(QString::number(id));
}

} // namespace testsupport
