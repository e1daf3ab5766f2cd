#include "VAD2/g_wiz_sh.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/gui_thread.h"
#include "platform/desktop/desktop.h"

namespace {
#define G_WIZ_SH_TAG "..\\VAD2/g_wiz_sh.cc"
constexpr int kTimerRunningLine = 210;
constexpr int kTimerNotSetLine = 218;

QString from_ansi(const std::string& text)
{
    // Messages carry CR LF line ends; a label wants plain line feeds.
    QString s = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

int show_box(QMessageBox::Icon icon,
             const std::string& caption,
             const std::string& text,
             QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton default_button)
{
    QWidget* owner = wizard_shell::is_initialized() ? &wizard_shell::instance() : nullptr;
    QMessageBox box(icon, from_ansi(caption), from_ansi(text), buttons, owner);
    // Outside text (paths, messages) is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // A short text would make the box narrower than its caption, which the frame then cuts
    // ("Kestr... Error"): a row of the caption's width keeps the box that wide.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(caption_width(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.setDefaultButton(default_button);
    if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    return box.exec();
}

// The control a page's first Tab stops at: the first enabled control of the page, shown with it,
// that takes the focus by Tab; in a group of radio buttons the checked one, as Tab enters a
// group there. Null when the page has none.
QWidget* first_tab_stop(QWidget* page)
{
    QWidget* w = page->nextInFocusChain();
    for (; w != nullptr && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            break;
    }
    if (w == nullptr || w == page)
        return nullptr;
    const auto* radio = qobject_cast<QRadioButton*>(w);
    if (radio != nullptr && radio->autoExclusive() && !radio->isChecked()) {
        for (QRadioButton* sibling :
             w->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (sibling->autoExclusive() && sibling->isChecked() && sibling->isEnabled() &&
                sibling->isVisibleTo(page))
                return sibling;
    }
    return w;
}
} // namespace

int caption_width(const QString& caption)
{
    // Window managers draw captions bold, in about the title font; the icon at the left and up
    // to three buttons at the right take a square of the title bar's height each.
    constexpr int kTitleBarSquares = 4;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() + 6; // px; the title bar's height with its padding
    return metrics.horizontalAdvance(caption) + kTitleBarSquares * bar;
}

QPixmap wizard_art(int resource_id)
{
    switch (resource_id) {
    case 501:
        return QPixmap(QStringLiteral(":/vad2/icon.png"));
    case 311:
        return QPixmap(QStringLiteral(":/vad2/watermark.png"));
    case 312:
        return QPixmap(QStringLiteral(":/vad2/header.png"));
    default:
        return QPixmap();
    }
}

wizard_shell::wizard_shell(std::string title, int icon_id, int watermark_id, int header_id)
    : title_(std::move(title)), icon_id_(icon_id), session_(++sessions_)
{
    TK_ASSERT_AT(registered_ == nullptr, TK_SINGL_TAG, 35);
    registered_ = this;
    if (watermark_id != 0)
        watermark_ = wizard_art(watermark_id);
    if (header_id != 0)
        header_ = wizard_art(header_id);
    errors.clear();

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    stack_ = new QStackedWidget(this);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    // Help has no mnemonic (F1 is its key): its letter stays free for the pages' own texts, as
    // "Path to resulting &HTML files:" needs it.
    help_ = new QPushButton(tr("Help"), this);
    back_ = new QPushButton(tr("< &Back"), this);
    next_ = new QPushButton(tr("&Next >"), this);
    finish_ = new QPushButton(tr("Finish"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    help_->setObjectName("help");
    back_->setObjectName("back");
    next_->setObjectName("next");
    finish_->setObjectName("finish");
    cancel_->setObjectName("cancel");
    for (QPushButton* b : {help_, back_, next_, finish_, cancel_})
        b->setAutoDefault(false);
    finish_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addWidget(finish_);
    buttons->addSpacing(8);
    buttons->addWidget(cancel_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(stack_);
    column->addWidget(rule);
    auto* row = new QWidget(this);
    row->setLayout(buttons);
    column->addWidget(row);
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(back_, &QPushButton::clicked, this, [this] { press_back(); });
    connect(next_, &QPushButton::clicked, this, [this] { press_next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { press_finish(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { press_cancel(); });
    connect(help_, &QPushButton::clicked, this, [this] { press_help(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { press_help(); });

    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (wizard_page* page = current_page())
            guarded(
                [page] {
                    page->on_timer();
                    return 0;
                },
                0);
    });
}

wizard_shell::~wizard_shell()
{
    tk_log(1, "wizard_shell::dtor");
    shown_ = false;
    stop_timer();
    // The program owns the pages: detach any still here so that deleting them stays its job.
    for (wizard_page* page : pages_) {
        stack_->removeWidget(page);
        page->setParent(nullptr);
    }
    pages_.clear();
    errors.clear();
    registered_ = nullptr;
}

wizard_shell& wizard_shell::instance()
{
    TK_ASSERT_AT(registered_ != nullptr, TK_SINGL_TAG, 59);
    return *registered_;
}

void wizard_shell::add_page(wizard_page* page)
{
    pages_.push_back(page);
    stack_->addWidget(page);
}

void wizard_shell::remove_page(wizard_page* page)
{
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] != page)
            continue;
        pages_.erase(pages_.begin() + i);
        stack_->removeWidget(page);
        if (current_ == int(i))
            current_ = -1;
        else if (current_ > int(i))
            --current_;
        return;
    }
}

int wizard_shell::run()
{
    failure_ = nullptr;
    if (current_ < 0)
        activate_first();
    int result = failure_ ? int(Rejected) : exec();
    if (failure_) {
        std::exception_ptr failure = failure_;
        failure_ = nullptr;
        std::rethrow_exception(failure);
    }
    return result;
}

void wizard_shell::showEvent(QShowEvent* event)
{
    showing_ = true;
    if (current_ < 0)
        activate_first();
    showing_ = false;
    QDialog::showEvent(event);
}

void wizard_shell::activate_first()
{
    if (pages_.empty())
        return;
    current_ = -1;
    go_to(0, direction::forward);
}

template <class F> auto wizard_shell::guarded(F&& f, decltype(f()) on_failure) -> decltype(f())
{
    // A failure must not cross the event loop: it closes the wizard and leaves run().
    try {
        return f();
    } catch (...) {
        if (!failure_)
            failure_ = std::current_exception();
        QDialog::done(-1);
        return on_failure;
    }
}

void wizard_shell::on_first_show()
{
    if (shown_)
        return;
    setWindowTitle(from_ansi(title_));
    if (icon_id_ != 0) {
        const QPixmap icon = wizard_art(icon_id_);
        if (!icon.isNull())
            setWindowIcon(QIcon(icon));
    }
    // Centred on the owner, or on the work area of the screen.
    adjustSize();
    QRect area;
    if (parentWidget() != nullptr && parentWidget()->isVisible())
        area = parentWidget()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    shown_ = true;
}

bool wizard_shell::is_initialized()
{
    const wizard_shell* shell = pointer();
    return shell != nullptr && shell->shown_.load();
}

void wizard_shell::start_timer(int milliseconds)
{
    TK_ASSERT_AT(!timer_running_.load(), G_WIZ_SH_TAG, kTimerRunningLine);
    // The flag is set before the start is queued: the user-interface thread may run the queued
    // start at once, and a start that found the flag still clear would never start the timer
    // (the progress page would wait for ever). A stop that comes first (on the user-interface
    // thread) clears it and wins over the queued start.
    timer_running_ = true;
    const bool set = gui_post(this, [this, milliseconds] {
        if (timer_running_.load())
            timer_.start(milliseconds);
    });
    if (!set)
        timer_running_ = false;
    TK_ASSERT_AT(set, G_WIZ_SH_TAG, kTimerNotSetLine);
}

void wizard_shell::stop_timer()
{
    if (!timer_running_.exchange(false))
        return;
    if (is_gui_thread())
        timer_.stop();
    else
        gui_post(this, [this] { timer_.stop(); });
}

std::string wizard_shell::caption(const char* kind)
{
    if (is_initialized())
        return instance().title_ + " " + kind;
    return kind;
}

void wizard_shell::error(const std::string& text)
{
    tk_log(1, "wizard_shell::error(%s)", text.c_str());
    tk_log(3, "%s", text.c_str());
    const std::string title = caption("Error");
    gui_call<int>(
        [title, text] {
            return show_box(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
        },
        0);
}

void wizard_shell::message(const std::string& text)
{
    tk_log(1, "wizard_shell::message(%s)", text.c_str());
    tk_log(3, "%s", text.c_str());
    const std::string title = caption("Message");
    gui_call<int>(
        [title, text] {
            return show_box(QMessageBox::Information, title, text, QMessageBox::Ok,
                            QMessageBox::Ok);
        },
        0);
}

bool wizard_shell::question(const std::string& text, int style)
{
    const std::string title = caption("Question");
    const QMessageBox::StandardButton default_button =
        (style & wiz_default_no) != 0 ? QMessageBox::No : QMessageBox::Yes;
    const int answer = gui_call<int>(
        [title, text, default_button] {
            return show_box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                            default_button);
        },
        int(QMessageBox::No));
    return answer == QMessageBox::Yes;
}

std::string wizard_shell::help_file_path()
{
    tk_fname name(tk_get_module_path());
    name.set_ext(".chm");
    return name.get_path();
}

void wizard_shell::display_help()
{
    tk_log(1, "wizard_shell::display_help");
    display_help(-1);
}

void wizard_shell::display_help(int topic)
{
    if (topic >= 0)
        tk_log(1, "wizard_shell::display_help(%d)", topic);
    const std::string path = help_file_path();
    if (!tk_is_file_exist(path, tk_probe_read)) {
        error("Help file does not exist. Reinstall the program.");
        return;
    }
    // An outside viewer cannot honour a topic id: the file opens at its start.
    gui_post([path] { platform::shell_open(path); });
}

void wizard_shell::set_wizard_buttons(int flags)
{
    back_->setEnabled((flags & wiz_back) != 0);
    if ((flags & wiz_finish) != 0) {
        next_->hide();
        next_->setEnabled(false);
        finish_->show();
        finish_->setEnabled(true);
        finish_->setDefault(true);
    } else {
        finish_->hide();
        next_->show();
        next_->setEnabled((flags & wiz_next) != 0);
        next_->setDefault((flags & wiz_next) != 0);
    }
}

void wizard_shell::enable_button(button which, bool enable)
{
    QPushButton* b = button_of(which);
    tk_log(1, "wizard_shell::enable_button(%08X)", unsigned(reinterpret_cast<quintptr>(b)));
    b->setEnabled(enable);
}

QPushButton* wizard_shell::button_of(button which) const
{
    switch (which) {
    case button::back:
        return back_;
    case button::next:
        return next_;
    case button::finish:
        return finish_;
    case button::cancel:
        return cancel_;
    case button::help:
        break;
    }
    return help_;
}

wizard_page* wizard_shell::current_page() const
{
    return current_ >= 0 && current_ < int(pages_.size()) ? pages_[current_] : nullptr;
}

int wizard_shell::index_of(int resource_id) const
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->resource_id() == resource_id)
            return int(i);
    return -1;
}

void wizard_shell::apply_page_buttons(const wizard_page* page)
{
    set_wizard_buttons(page->buttons());
    help_->setEnabled(page->has_help());
}

void wizard_shell::go_to(int index, direction dir)
{
    // A picture of the page being left that is still to be taken is taken now.
    if (pending_shot_.first != 0)
        take_pending_screenshot();
    wizard_page* leaving = current_page();
    if (leaving != nullptr && !guarded([leaving] { return leaving->kill_active(); }, false))
        return;
    for (int i = index; i >= 0 && i < int(pages_.size()); i += int(dir)) {
        wizard_page* page = pages_[i];
        // The page shows while page_init runs, so that it can move the focus.
        current_ = i;
        stack_->setCurrentWidget(page);
        help_->setEnabled(page->has_help());
        if (guarded([page] { return page->OnSetActive(); }, false) || failure_) {
            if (!failure_) {
                // As a property sheet does, the page shown starts at its first tab stop
                // (a page without one leaves the focus on the buttons).
                if (QWidget* first = first_tab_stop(page))
                    first->setFocus(Qt::OtherFocusReason);
                schedule_screenshot();
            }
            return;
        }
    }
    // No page took the activation: the page that was left stays, with its buttons.
    if (leaving != nullptr) {
        current_ = index_of(leaving->resource_id());
        stack_->setCurrentWidget(leaving);
        apply_page_buttons(leaving);
    }
}

void wizard_shell::schedule_screenshot()
{
    // For review: with MW_WIZARD_SCREENSHOTS naming a folder, every page shown is saved there
    // as "<program>-s<session>-<nn>-page<id>.png", once its activation has been painted. The
    // session is the count of shells this process made, so that a program (or a test) running
    // the wizard several times keeps every session's pictures.
    if (qEnvironmentVariable("MW_WIZARD_SCREENSHOTS").isEmpty())
        return;
    pending_shot_ = {++screenshots_, pages_[current_]->resource_id()};
    // The first page is activated while the window is about to show: it is taken once the
    // window is up, or before the next page replaces it, whichever comes first. Later pages are
    // taken as they show.
    if (isVisible() && !showing_)
        take_pending_screenshot();
    else
        QTimer::singleShot(0, this, [this] { take_pending_screenshot(); });
}

void wizard_shell::take_pending_screenshot()
{
    const auto [sequence, id] = pending_shot_;
    pending_shot_ = {};
    const wizard_page* page = current_page();
    const QString folder = qEnvironmentVariable("MW_WIZARD_SCREENSHOTS");
    if (sequence == 0 || page == nullptr || page->resource_id() != id || folder.isEmpty() ||
        !isVisible())
        return;
    const QString name = QStringLiteral("%1-s%2-%3-page%4.png")
                             .arg(QCoreApplication::applicationName())
                             .arg(session_, 2, 10, QLatin1Char('0'))
                             .arg(sequence, 2, 10, QLatin1Char('0'))
                             .arg(id);
    QDir().mkpath(folder);
    screenshot().save(QDir(folder).filePath(name));
}

QPixmap wizard_shell::screenshot()
{
    // On X11 a window manager draws the frame with the caption: the picture is taken from the
    // screen. Elsewhere (offscreen) the window draws itself.
    QScreen* where = screen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || where == nullptr)
        return grab();
    // A window is on the screen, framed, a moment after it is mapped; without a window manager
    // no frame comes, and after the first wait for one the pictures are taken unframed.
    constexpr int kFrameWaitMs = 2000;
    auto ready = [this] {
        return windowHandle() != nullptr && windowHandle()->isExposed() &&
               (no_frames_ || frameGeometry() != geometry());
    };
    QElapsedTimer clock;
    clock.start();
    while (!ready() && clock.elapsed() < kFrameWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (frameGeometry() == geometry())
        no_frames_ = true;
    // Painted now, through the same connection that then reads the screen back.
    repaint();
    const QRect frame = frameGeometry();
    return where->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

void wizard_shell::set_cur_sel_id(int resource_id)
{
    const int target = index_of(resource_id);
    if (target < 0 || target == current_)
        return;
    go_to(target, target < current_ ? direction::backward : direction::forward);
}

void wizard_shell::press_next()
{
    wizard_page* page = current_page();
    if (page == nullptr || !next_->isVisible() || !next_->isEnabled())
        return;
    const int answer = guarded([page] { return page->on_next(); }, -1);
    if (answer == -1 || failure_)
        return;
    const int target = answer == 0 ? current_ + 1 : index_of(answer);
    if (target >= 0 && target < int(pages_.size()))
        go_to(target, direction::forward);
}

void wizard_shell::press_back()
{
    wizard_page* page = current_page();
    if (page == nullptr || !back_->isEnabled())
        return;
    const int answer = guarded([page] { return page->on_back(); }, -1);
    if (answer == -1 || failure_)
        return;
    const int target = answer == 0 ? current_ - 1 : index_of(answer);
    if (target >= 0 && target < int(pages_.size()))
        go_to(target, direction::backward);
}

void wizard_shell::press_finish()
{
    wizard_page* page = current_page();
    if (page == nullptr || !finish_->isVisible() || !finish_->isEnabled())
        return;
    if (guarded([page] { return page->on_finish(); }, false) && !failure_)
        QDialog::done(Accepted);
}

void wizard_shell::press_cancel()
{
    wizard_page* page = current_page();
    if (!cancel_->isEnabled())
        return;
    const bool cancel = page == nullptr || guarded([page] { return page->on_cancel(); }, false);
    if (cancel && !failure_)
        QDialog::done(Rejected);
}

void wizard_shell::press_help()
{
    wizard_page* page = current_page();
    if (page == nullptr || !help_->isEnabled())
        return;
    guarded(
        [page] {
            page->on_help();
            return 0;
        },
        0);
}

void wizard_shell::reject()
{
    // Escape and the close box ask like Cancel.
    press_cancel();
}
