// The wizard shell and its page base, driven on a three-page dummy wizard.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>

#include <QImage>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <vector>

#include "TK/tk_except.h"
#include "VAD2/dlg_error.h"
#include "VAD2/g_f_dlg.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/tests/gui_box.h"

// Catches the URLs the desktop would open.
class url_catcher : public QObject
{
    Q_OBJECT

public:
    // Each URL handed to the desktop while this object is the handler, in the order given.
    QList<QUrl> urls;

public slots:
    // Must be a slot: QDesktopServices::setUrlHandler calls it by the name "open".
    void open(const QUrl& url) { urls << url; }
};

namespace {
// A page that counts its activations and answers Next and Back as told.
class dummy_page : public wizard_page
{
public:
    using wizard_page::wizard_page;

    // Counts every activation, including a return by Back. The finish page also turns off Cancel
    // and Help, which the button table and the Escape and F1 test rely on. Returning false makes
    // the shell pass over the page.
    bool page_init() override
    {
        ++inits;
        if (page_kind() == kind::finish) {
            wizard_shell::instance().enable_button(wizard_shell::button::cancel, false);
            wizard_shell::instance().enable_button(wizard_shell::button::help, false);
        }
        return accept_activation;
    }
    // 0 moves to the next page in order, -1 stays on the page, and any other value is the id of
    // the page to go to. throw_on_next makes the shell's run() end with the exception.
    int on_next() override
    {
        if (throw_on_next)
            throw tk_exception("Broken page", 1);
        return next_answer;
    }
    int on_back() override { return back_answer; }
    void on_help() override { wizard_shell::instance().display_help(1013); }

    // page_init calls so far; a page reached again by Back or Next counts again.
    int inits = 0;
    int next_answer = 0;
    int back_answer = 0;
    bool accept_activation = true;
    bool throw_on_next = false;
};

// Three pages added in order: a welcome page, a middle page with step and title text for its
// header, and a finish page. Their ids 103, 104 and 126 are the values that set_cur_sel_id and
// on_next use.
struct dummy_wizard
{
    wizard_shell shell{"T", 501, 311, 312};
    dummy_page welcome{103, wizard_page::kind::welcome};
    dummy_page files{104, wizard_page::kind::middle, "Step 1 of 1", "Select files"};
    dummy_page finish{126, wizard_page::kind::finish};

    dummy_wizard()
    {
        shell.add_page(&welcome);
        shell.add_page(&files);
        shell.add_page(&finish);
    }
    QPushButton* b(wizard_shell::button which) { return shell.button_of(which); }
};

// Flags in the same order that state_of fills them.
struct button_state
{
    bool back, next_shown, next, finish_shown, cancel, help;
};

// Next and Finish share a place, so their visibility shows which of the two is up; the other flags
// are the enabled state.
button_state state_of(dummy_wizard& w)
{
    using B = wizard_shell::button;
    return {w.b(B::back)->isEnabled(),   w.b(B::next)->isVisible(),   w.b(B::next)->isEnabled(),
            w.b(B::finish)->isVisible(), w.b(B::cancel)->isEnabled(), w.b(B::help)->isEnabled()};
}
} // namespace

class wizard_shell_test : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { stop_pollers(); }

    // Table-driven: each step presses a button, then checks the current page and all six button
    // flags, naming the step on failure.
    void buttons_follow_each_page_and_page_init_runs_on_back()
    {
        dummy_wizard w;
        w.shell.show();
        QCOMPARE(w.shell.current_page(), &w.welcome);
        const struct
        {
            const char* step;
            // A pointer to member function lets one loop press either Next or Back.
            void (wizard_shell::*press)();
            wizard_page* page;
            button_state want;
        } steps[] = {
            {"Next to the files page",
             &wizard_shell::press_next,
             &w.files,
             {true, true, true, false, true, true}},
            {"Back to the welcome page",
             &wizard_shell::press_back,
             &w.welcome,
             {false, true, true, false, true, true}},
            {"Next again",
             &wizard_shell::press_next,
             &w.files,
             {true, true, true, false, true, true}},
            {"Next to the finish page",
             &wizard_shell::press_next,
             &w.finish,
             {false, false, false, true, false, false}},
        };
        for (const auto& s : steps) {
            (w.shell.*s.press)();
            QVERIFY2(w.shell.current_page() == s.page, s.step);
            const button_state got = state_of(w);
            QVERIFY2(got.back == s.want.back, s.step);
            QVERIFY2(got.next_shown == s.want.next_shown, s.step);
            QVERIFY2(got.next == s.want.next, s.step);
            QVERIFY2(got.finish_shown == s.want.finish_shown, s.step);
            QVERIFY2(got.cancel == s.want.cancel, s.step);
            QVERIFY2(got.help == s.want.help, s.step);
        }
        // Welcome: once at the first show and once on Back. Files: once for each Next that reaches
        // it. Finish: once.
        QCOMPARE(w.welcome.inits, 2); // first show and Back
        QCOMPARE(w.files.inits, 2);
        QCOMPARE(w.finish.inits, 1);
        // The stacked widget must show the finish page too, not only current_page().
        QCOMPARE(w.shell.findChild<QStackedWidget*>()->currentWidget(), &w.finish);
    }

    // -1 from on_next or on_back keeps the files page, and no page_init is run again.
    void minus_one_stays_on_the_page()
    {
        dummy_wizard w;
        w.shell.show();
        w.shell.press_next();
        w.files.next_answer = -1;
        w.shell.press_next();
        QCOMPARE(w.shell.current_page(), &w.files);
        w.files.back_answer = -1;
        w.shell.press_back();
        QCOMPARE(w.shell.current_page(), &w.files);
        // Still 1: staying on the page does not re-run its page_init.
        QCOMPARE(w.files.inits, 1);
        QCOMPARE(w.welcome.inits, 1);
        // Another value is the id of the page to go to.
        w.files.next_answer = 126;
        w.shell.press_next();
        QCOMPARE(w.shell.current_page(), &w.finish);
    }

    // The jump goes straight to the finish page without passing through the files page, and runs
    // the target's page_init once.
    void jump_by_id_and_refused_activation()
    {
        dummy_wizard w;
        w.shell.show();
        w.shell.set_cur_sel_id(126);
        QCOMPARE(w.shell.current_page(), &w.finish);
        QCOMPARE(w.finish.inits, 1);
        QVERIFY(w.b(wizard_shell::button::finish)->isVisible());
    }

    // The files page refuses activation, so Next from the welcome page lands on the finish page.
    // Its page_init still ran once before it was passed over.
    void refused_activation_passes_the_page_over()
    {
        dummy_wizard w;
        w.files.accept_activation = false;
        w.shell.show();
        w.shell.press_next();
        QCOMPARE(w.shell.current_page(), &w.finish);
        QCOMPARE(w.files.inits, 1);
    }

    void cancel_asks_with_no_as_default()
    {
        dummy_wizard w;
        w.shell.show();
        // Key events reach the shell only once its window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w.shell));
        // Escape: the question, answered with Enter, which takes the default (No).
        auto seen =
            answer_next_box([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, &w.shell);
        // Escape asks the same exit question as Cancel; Enter takes the default, No, so the shell
        // stays up.
        QTest::keyClick(&w.shell, Qt::Key_Escape);
        QVERIFY(wait_for([&] { return seen->opened; }));
        QCOMPARE(seen->text, QString("Are you sure you want to exit the wizard?"));
        QCOMPARE(seen->caption, QString("T Question"));
        QCOMPARE(seen->default_button, QString("No"));
        QVERIFY(w.shell.isVisible());

        // The Cancel button, answered No.
        seen = answer_next_box([](QWidget* box) { click_box(box, QMessageBox::No); }, &w.shell);
        w.b(wizard_shell::button::cancel)->click();
        QVERIFY(seen->opened);
        QVERIFY(w.shell.isVisible());

        // The close box, answered Yes: the wizard ends as cancelled.
        seen = answer_next_box([](QWidget* box) { click_box(box, QMessageBox::Yes); }, &w.shell);
        w.shell.close();
        QVERIFY(seen->opened);
        QVERIFY(!w.shell.isVisible());
        QCOMPARE(w.shell.result(), int(QDialog::Rejected));
    }

    // On the finish page, Cancel and Help are off, so Escape and F1 must raise no box. The closing
    // answerer keeps a stray box from hanging the test, and Finish accepts.
    void finish_page_ignores_escape_and_help()
    {
        dummy_wizard w;
        w.shell.show();
        w.shell.set_cur_sel_id(126);
        auto seen = answer_next_box([](QWidget* box) { box->close(); }, &w.shell);
        QTest::keyClick(&w.shell, Qt::Key_Escape);
        QTest::keyClick(&w.shell, Qt::Key_F1);
        // Time for a box to appear if either key had raised one.
        QTest::qWait(200);
        QVERIFY(!seen->opened);
        QVERIFY(w.shell.isVisible());
        w.shell.press_finish();
        QVERIFY(!w.shell.isVisible());
        QCOMPARE(w.shell.result(), int(QDialog::Accepted));
    }

    // Before any shell exists, captions carry no title and boxes have no owner. A shell that is
    // built but not yet shown still gives plain captions.
    void captions_before_and_after_the_first_show()
    {
        QCOMPARE(wizard_shell::caption("Error"), std::string("Error"));
        auto seen = answer_next_box([](QWidget* box) { click_box(box, QMessageBox::Ok); });
        wizard_shell::error("No shell yet");
        QCOMPARE(seen->caption, QString("Error"));
        QVERIFY(!seen->had_owner);

        dummy_wizard w;
        QCOMPARE(wizard_shell::caption("Error"), std::string("Error")); // not shown yet
        QVERIFY(!wizard_shell::is_initialized());
        w.shell.show();
        QVERIFY(wizard_shell::is_initialized());
        QCOMPARE(w.shell.windowTitle(), QString("T"));
        QVERIFY(!w.shell.windowIcon().isNull());
        seen = answer_next_box([](QWidget* box) { click_box(box, QMessageBox::Ok); }, &w.shell);
        // "\r\n" becomes "\n", and the markup is kept as literal text.
        wizard_shell::message("Line one\r\nLine two <b>not bold</b>");
        QCOMPARE(seen->caption, QString("T Message"));
        QCOMPARE(seen->text, QString("Line one\nLine two <b>not bold</b>"));
        QVERIFY(seen->had_owner);
        seen = answer_next_box([](QWidget* box) { click_box(box, QMessageBox::Ok); }, &w.shell);
        wizard_shell::error("x");
        QCOMPARE(seen->caption, QString("T Error"));
    }

    void boxes_are_wide_enough_for_their_whole_caption()
    {
        // A short text must not make a box narrower than its caption: the frame would cut it to
        // "Kestr... Error". Checked against the caption in the bold title font with room for the
        // title bar's icon and close box.
        QFont title_font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        // Bold, matching the caption as the test measures it in the title bar.
        title_font.setBold(true);
        const QFontMetrics metrics(title_font);
        // Five boxes: the shell's three kinds plus the two error dialogs, each checked under every
        // title.
        const struct
        {
            const char* kind;
            std::function<void()> open;
        } boxes[] = {
            {"Error", [] { wizard_shell::error("x"); }},
            {"Message", [] { wizard_shell::message("x"); }},
            {"Question", [] { wizard_shell::question("x"); }},
            {"Error",
             [] {
                 dlg_error_ex dialog("x");
                 dialog.run();
             }},
            {"Error",
             [] {
                 dlg_error_continue dialog("x");
                 dialog.run();
             }},
        };
        for (const char* title : {"Kestrine 2.3", "Lumbrel 1.3", "Mirabond 2.1",
                                  "A product whose name is rather long 10.10"}) {
            // Each title gets its own shell, shown, so every caption carries that title.
            wizard_shell shell(title, 0, 0, 0);
            dummy_page page{103, wizard_page::kind::welcome};
            shell.add_page(&page);
            shell.show();
            for (const auto& box : boxes) {
                const QString caption = QString("%1 %2").arg(title, box.kind);
                auto seen = answer_next_box(
                    [](QWidget* modal) {
                        // Presses the button named "1" if the box has one; otherwise the box is a
                        // question and is answered No.
                        if (auto* ok = modal->findChild<QAbstractButton*>("1"))
                            ok->click();
                        else
                            click_box(modal, QMessageBox::No);
                    },
                    &shell);
                box.open();
                QVERIFY2(seen->opened, qPrintable(caption));
                QCOMPARE(seen->caption, caption);
                // Caption width plus two line heights for the icon and close box. For example, a
                // caption 200 pixels wide in a font 16 pixels high needs at least 232.
                const int needed = metrics.horizontalAdvance(caption) + 2 * metrics.height();
                QVERIFY2(
                    seen->width >= needed,
                    qPrintable(QString("%1: %2 < %3").arg(caption).arg(seen->width).arg(needed)));
            }
            // Hidden before the next title's shell is built.
            shell.hide();
        }
    }

    void every_session_keeps_a_picture_of_every_page_shown()
    {
        // Two runs of the wizard in one process: the second must not overwrite the first's.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Saved so that a run already pointing this variable elsewhere gets its setting back
        // afterwards.
        const QByteArray review = qgetenv("MW_WIZARD_SCREENSHOTS");
        qputenv("MW_WIZARD_SCREENSHOTS", folder.path().toLocal8Bit());
        // The first run shows pages 103, 104, 126; the second shows 103, 104 and then 103 again on
        // Back.
        const std::vector<std::vector<wizard_shell::button>> runs = {
            {wizard_shell::button::next, wizard_shell::button::next},
            {wizard_shell::button::next, wizard_shell::button::back},
        };
        auto pictures = [&folder] {
            return QDir(folder.path()).entryList({"*.png"}, QDir::Files).size();
        };
        for (const auto& presses : runs) {
            const qsizetype before = pictures();
            dummy_wizard w;
            w.shell.show();
            // At least one new picture must exist after show() before the buttons are pressed.
            QVERIFY(wait_for([&] { return pictures() > before; }));
            for (wizard_shell::button which : presses)
                w.b(which)->click();
            w.shell.hide();
        }
        // A review run (scripts/wizard-screenshots.sh) goes on saving where it did.
        if (review.isEmpty())
            qunsetenv("MW_WIZARD_SCREENSHOTS");
        else
            qputenv("MW_WIZARD_SCREENSHOTS", review);

        // "<program>-s<session>-<nn>-page<id>.png": sessions apart, pages in the order shown.
        const QRegularExpression form("^wizard_shell_test-s(\\d+)-(\\d+)-page(\\d+)\\.png$");
        // Keyed by session number, so sessions come out in numeric order. Within a session, names
        // share a prefix and the two-digit counter keeps the name sort in showing order.
        std::map<int, std::vector<int>> pages_by_session;
        for (const QString& name :
             QDir(folder.path()).entryList({"*.png"}, QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch m = form.match(name);
            QVERIFY2(m.hasMatch(), qPrintable(name));
            // Each file must also load as an image, not just be named like one.
            QVERIFY(!QImage(QDir(folder.path()).filePath(name)).isNull());
            pages_by_session[m.captured(1).toInt()].push_back(m.captured(3).toInt());
        }
        std::vector<std::vector<int>> shown;
        for (const auto& [session, pages] : pages_by_session)
            shown.push_back(pages);
        const std::vector<std::vector<int>> want = {{103, 104, 126}, {103, 104, 103}};
        QVERIFY(shown == want);
    }

    // The help file path is the program's name with .chm, and no such file exists, so F1 must
    // report it.
    void missing_help_file_says_so()
    {
        QVERIFY(!QFile::exists(QString::fromStdString(wizard_shell::help_file_path())));
        QVERIFY(QString::fromStdString(wizard_shell::help_file_path())
                    .endsWith("wizard_shell_test.chm"));
        dummy_wizard w;
        w.shell.show();
        // F1 is delivered to the active window, so the shell is made active and the test waits for
        // that.
        QApplication::setActiveWindow(&w.shell);
        QVERIFY(QTest::qWaitForWindowActive(&w.shell));
        auto seen =
            answer_next_box([](QWidget* box) { click_box(box, QMessageBox::Ok); }, &w.shell);
        QTest::keyClick(&w.shell, Qt::Key_F1);
        QVERIFY(wait_for([&] { return seen->opened; }));
        QCOMPARE(seen->text, QString("Help file does not exist. Reinstall the program."));
        QCOMPARE(seen->caption, QString("T Error"));
    }

    // An empty help file is created and file URLs are redirected to the catcher, so pressing Help
    // hands its path to the desktop without raising an error box.
    void a_help_file_opens_through_the_desktop()
    {
        QFile help(QString::fromStdString(wizard_shell::help_file_path()));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        url_catcher files;
        QDesktopServices::setUrlHandler("file", &files, "open");
        {
            dummy_wizard w;
            w.shell.show();
            auto seen = answer_next_box([](QWidget* box) { box->close(); }, &w.shell);
            w.shell.press_help();
            const bool opened = wait_for([&] { return !files.urls.isEmpty(); });
            // The handler is removed and the file deleted before any check, so a failing check,
            // which returns at once, leaves neither behind.
            QDesktopServices::unsetUrlHandler("file");
            help.remove();
            QVERIFY(opened);
            QCOMPARE(files.urls[0].toLocalFile(), help.fileName());
            QVERIFY(!seen->opened);
        }
    }

    void a_page_failure_leaves_run()
    {
        dummy_wizard w;
        w.welcome.throw_on_next = true;
        // The press is queued so it happens inside run()'s event loop; the welcome page throws,
        // and run() must pass the exception on.
        QTimer::singleShot(50, [&] { w.shell.press_next(); });
        try {
            w.shell.run();
            // Reached only if run() returned normally.
            QFAIL("run() returned");
        } catch (const tk_exception& e) {
            QCOMPARE(e.message(), std::string("Broken page"));
        }
        QVERIFY(!w.shell.isVisible());
    }

    void page_controls_by_id()
    {
        dummy_wizard w;
        // Controls are placed by id with positions in dialog units; the ids are what invert_chbox,
        // enable_ctrl and ctrl_text look up.
        auto* box = w.files.place(new plain_check_box("&Use password:"), 1222, 10, 10, 60, 10);
        auto* edit = w.files.place(new QLineEdit, 1005, 80, 10, 100, 12);
        w.shell.show();
        w.shell.press_next();
        // A click does not toggle a plain check box; invert_chbox does.
        QTest::mouseClick(box, Qt::LeftButton);
        // invert_chbox returns the new state: true, then false.
        QVERIFY(!box->isChecked());
        QCOMPARE(w.files.invert_chbox(1222), true);
        QCOMPARE(w.files.invert_chbox(1222), false);
        w.files.enable_ctrl(1005, false);
        QVERIFY(!edit->isEnabled());
        w.files.set_ctrl_text(1005, "secret");
        QCOMPARE(w.files.ctrl_text(1005), std::string("secret"));
        // The length limit truncates: "secret" limited to 3 gives "sec".
        QCOMPARE(w.files.ctrl_text(1005, 3), std::string("sec"));
        // Middle-page controls sit below the header.
        QVERIFY(box->geometry().top() >=
                dlu_rect(w.files.font(), 0, wizard_page::kHeaderDlu, 0, 0).top());
        try {
            // Id 1005 is a line edit, not a check box, so inverting it is an assertion.
            w.files.invert_chbox(1005);
            QFAIL("no assertion");
        } catch (const tk_mail_assertion&) {
        }
    }

    // The extension is appended unless the chosen path already contains it anywhere, e.g.
    // "/tmp/out.txt" with ".doc" becomes "/tmp/out.txt.doc".
    void save_name_rule()
    {
        const struct
        {
            const char* chosen;
            const char* ext;
            const char* want;
        } cases[] = {
            {"/tmp/out", ".doc", "/tmp/out.doc"},
            {"/tmp/out.doc", ".doc", "/tmp/out.doc"},
            {"/tmp/out.docx", ".doc", "/tmp/out.docx"},       // contains ".doc": unchanged
            {"/tmp/a.doc.old/x", ".doc", "/tmp/a.doc.old/x"}, // anywhere in the name
            {"/tmp/out.txt", ".doc", "/tmp/out.txt.doc"},
            {"/tmp/notes", ".txt", "/tmp/notes.txt"},
        };
        for (const auto& c : cases)
            QCOMPARE(save_file_dialog::apply_extension(c.chosen, c.ext), std::string(c.want));

        // "doc" gains its dot, the folder keeps its trailing slash, and the initial name drops the
        // old extension.
        save_file_dialog a(nullptr, {}, "t", "/tmp/x.rtf", "doc");
        QCOMPARE(a.default_ext(), std::string(".doc"));
        QCOMPARE(a.initial_folder(), std::string("/tmp/"));
        QCOMPARE(a.initial_name(), std::string("x"));
        save_file_dialog b(nullptr, {}, "t", "", ".txt");
        QCOMPARE(b.default_ext(), std::string(".txt"));
        try {
            // An empty default extension is refused with an assertion.
            save_file_dialog c(nullptr, {}, "t", "", "");
            QFAIL("no assertion");
        } catch (const tk_mail_assertion&) {
        }
    }

    void filters_are_shown_as_named_and_star_dot_star_takes_every_file()
    {
        // Each label gets its pattern appended in parentheses, and "*.*" becomes "*" so it matches
        // names with no dot.
        const QStringList got =
            qt_name_filters({{"PDF Files (.pdf)", "*.pdf"}, {"All Files (*.*)", "*.*"}});
        QCOMPARE(got, QStringList({"PDF Files (.pdf) (*.pdf)", "All Files (*.*) (*)"}));

        // The save dialog, driven: a name without the extension comes back with it.
        QTemporaryDir dir;
        // The hook receives the dialog before it runs; the zero-delay timer queues the answer so
        // it runs once the dialog's own event loop is going.
        file_dialog::set_run_hook([](QFileDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog] {
                QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite), true);
                QCOMPARE(dialog.nameFilters().size(), 2);
                // The chosen name "result" has no extension, so it comes back as result.doc.
                dialog.selectFile(dialog.directory().filePath("result"));
                static_cast<QDialog&>(dialog).accept();
            });
        });
        save_file_dialog save(
            nullptr, {{"MS Word Documents (.doc)", "*.doc"}, {"All Files (*.*)", "*.*"}},
            "Select the destination file", (dir.path() + "/old.doc").toStdString(), "doc");
        const bool chosen = save.choose();
        // Cleared before the checks so a failed check cannot leave the hook set for later dialogs.
        file_dialog::set_run_hook(nullptr);
        QVERIFY(chosen);
        QCOMPARE(QString::fromStdString(save.file_name()), dir.path() + "/result.doc");
    }

    void folder_browser_gives_the_chosen_folder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        file_dialog::set_run_hook([](QFileDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog] {
                QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
                dialog.setDirectory(dialog.directory().filePath("out"));
                static_cast<QDialog&>(dialog).accept();
            });
        });
        std::string chosen;
        const bool ok = browse_for_folder(nullptr, "Select destination folder",
                                          dir.path().toStdString(), chosen);
        // Cancelled: nothing changes.
        std::string untouched = "kept";
        // Static so the capture-less hook can write it.
        static QString opened_in;
        file_dialog::set_run_hook([](QFileDialog& dialog) {
            opened_in = dialog.directory().absolutePath();
            QTimer::singleShot(0, &dialog, [&dialog] { static_cast<QDialog&>(dialog).reject(); });
        });
        // A folder still to be made: the browser opens in the nearest folder that exists.
        const bool cancelled =
            browse_for_folder(nullptr, "Select destination folder",
                              (dir.path() + "/new/deep").toStdString(), untouched);
        file_dialog::set_run_hook(nullptr);
        QVERIFY(ok);
        QCOMPARE(QString::fromStdString(chosen), dir.path() + "/out");
        QVERIFY(!cancelled);
        QCOMPARE(untouched, std::string("kept"));
        QCOMPARE(opened_in, dir.path());
    }
};

QTEST_MAIN(wizard_shell_test)
#include "wizard_shell_test.moc"
