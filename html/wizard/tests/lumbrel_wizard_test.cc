// lumbrel-wizard driven as a user drives it: the pages in order, the destination folder proposed
// and created, the HTML options, a conversion on the worker thread up to the finish page,
// index.html opened on exit, the settings left behind (also after Cancel), a Cancel during the
// conversion, every refusal of the files page, and a folder that cannot be made ending the
// wizard with the failure.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <memory>

#include "PDFR/pdf_error_messages.h"
#include "TK/error_handler.h"
#include "TK/tk_except.h"
#include "VAD2/wizard_forms.h"
#include "html/wizard/lumbrel_wizard.h"
#include "testsupport/wizard_drive.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr int kConversionTimeout = 60000; // ms; a few pages take well under a second

const QString kTitle = "Lumbrel 1.3";

// One run of the program, shown.
struct session : wizard_session<lumbrel_wizard>
{
    // s.end() closes the run and returns the saved settings as a name-to-text map, which each test
    // compares in full.
    session() : wizard_session("Lumbrel") {}
};

// Sets the check box to the state through clicks, as the user would.
void set_box(QWidget* page, int id, bool state)
{
    // Clicks only when the state differs, so the clicked signal fires as it would for a user and a
    // box already in the wanted state is untouched.
    auto* box = control<QCheckBox>(page, id);
    if (box->isChecked() != state)
        box->click();
}

} // namespace

class LumbrelWizardTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test, so each session finds the wizard forms installed.
    void initTestCase() { install_wizard_forms(); }
    void theProgramNeedsAGuiPlatform();
    void convertsIntoANewFolderAndOpensItsIndex();
    void keepsTheSettingsAfterCancel();
    void cancelDuringTheConversionClosesPromptly();
    void aFailedConversionIsNotReportedAsASuccess();
    void filesPageRefusesInOrder();
    void aFolderThatCannotBeMadeEndsTheWizard();
    void noTwoControlsOfAPageShareAMnemonic();
    void aPageShownStartsAtItsFirstControl();
};

// Drives a whole run: the defaults, the proposed and the typed destination, a password-protected
// source, the conversion on the worker, the finish page, the URL opened on Finish and the settings
// saved at the end.
void LumbrelWizardTest::convertsIntoANewFolderAndOpensItsIndex()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    html_sel_file_page& files = *s.wizard->files;

    // A fresh program: drawings and pictures on, page mode.
    QVERIFY(control<QCheckBox>(&files, 1202)->isChecked());
    QVERIFY(control<QCheckBox>(&files, 1203)->isChecked());
    QVERIFY(!control<QCheckBox>(&files, 1204)->isChecked());

    // Leaving the source box with an empty destination proposes the source's path without its
    // extension; a destination already typed is kept.
    const std::string src = fixture("encrypted-rc4-40.pdf");
    files.source_edit()->setText(QString::fromStdString(src));
    leave(files.source_edit());
    QCOMPARE(files.dest_edit()->text().toStdString(),
             (fs::path(MW_FIXTURE_DIR) / "encrypted-rc4-40").string());
    // None of these three levels exists yet, so Next must create every one of them.
    const fs::path out = s.dir() / "out" / "deep" / "new";
    type_into(files.dest_edit(), QString::fromStdString(out.string()));
    // Leaving the source box again must keep the destination that was typed by hand.
    leave(files.source_edit());
    QCOMPARE(files.dest_edit()->text().toStdString(), out.string());

    // The user password opens the document: it is passed in both slots.
    files.use_password()->click();
    files.password_edit()->setText("user");
    // Pictures off and single file on. Single-file mode must leave only index.html, with no
    // page_001.html, and both choices reappear in the saved settings.
    set_box(&files, 1203, false);
    set_box(&files, 1204, true);
    box_answerer boxes;
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->progress->isVisible());
    QVERIFY2(fs::is_directory(out), "the missing levels are made before the conversion");
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QVERIFY(s.wizard->converter.done);
    QVERIFY2(boxes.boxes.empty(), "no box during a clean run");

    const std::string index = read_text(out / "index.html");
    QVERIFY(index.find("<html") != std::string::npos || index.find("<HTML") != std::string::npos);
    QVERIFY2(!fs::exists(out / "page_001.html"), "one HTML file");

    // Label 1313 holds the finish title and 1314 the result text, which switches to the error text
    // on a failed run.
    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1313)->text(),
             QString("Conversion is Completed"));
    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1314)->text(),
             QString("Wizard has converted your PDF document into\nHTML format "
                     "successfully.\n\nClick 'Finish' to exit the wizard."));
    // The open-on-exit box starts checked, so Finish must open exactly one URL.
    QVERIFY(s.wizard->finish->open_on_exit()->isChecked());

    // Records every URL the program asks the desktop to open, instead of opening it.
    url_capture urls;
    QVERIFY(press(s.window(), "Finish"));
    QTRY_VERIFY(!s.window()->isVisible());
    QCOMPARE(urls.urls.size(), size_t(1));
    // The one URL is the destination's index.html as a local-file URL, which matches
    // html_finish_page::result_path.
    QCOMPARE(urls.urls[0],
             QUrl::fromLocalFile(QString::fromStdString((out / "index.html").string())));

    // The saved password is empty although "user" was typed; the three box values follow the
    // clicks made above.
    const std::map<std::string, std::string> expected = {{"convert graphics", dword(true)},
                                                         {"convert pictures", dword(false)},
                                                         {"dest", quoted(out.string())},
                                                         {"open on exit", dword(true)},
                                                         {"password", quoted("")},
                                                         {"single html", dword(true)},
                                                         {"src", quoted(src)}};
    QCOMPARE(s.end(), expected);
}

// The values stored by Back must survive a Cancel. A first Cancel answered No keeps the window,
// and a second answered Yes closes it.
void LumbrelWizardTest::keepsTheSettingsAfterCancel()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    html_sel_file_page& files = *s.wizard->files;
    const std::string src = fixture("hello.pdf");
    const std::string dest = (s.dir() / "kept").string();
    files.source_edit()->setText(QString::fromStdString(src));
    type_into(files.dest_edit(), QString::fromStdString(dest));
    files.use_password()->click();
    files.password_edit()->setText("secret");
    set_box(&files, 1202, false);
    QVERIFY(press(s.window(), "< Back")); // stores the page
    QTRY_VERIFY(s.wizard->welcome->isVisible());

    // Answers the exit question with No, so the first Cancel must leave the window up.
    box_answerer boxes("No");
    QVERIFY(press(s.window(), "Cancel"));
    QTRY_COMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].caption, kTitle + " Question");
    QCOMPARE(boxes.boxes[0].text, QString("Are you sure you want to exit the wizard?"));
    QVERIFY(s.window()->isVisible());
    boxes.set_answer("Yes");
    QVERIFY(press(s.window(), "Cancel"));
    QTRY_VERIFY(!s.window()->isVisible());

    // Graphics is off from the click, pictures and single file keep their defaults, and the typed
    // password "secret" is saved empty.
    const std::map<std::string, std::string> expected = {{"convert graphics", dword(false)},
                                                         {"convert pictures", dword(true)},
                                                         {"dest", quoted(dest)},
                                                         {"open on exit", dword(true)},
                                                         {"password", quoted("")},
                                                         {"single html", dword(false)},
                                                         {"src", quoted(src)}};
    QCOMPARE(s.end(), expected);
}

// A twelve-page document (page_count must reach 12) is cancelled after its first page, and the
// worker must stop within one page of the close.
void LumbrelWizardTest::cancelDuringTheConversionClosesPromptly()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    s.wizard->files->source_edit()->setText(
        QString::fromStdString(fixture("wizard-slow-pages.pdf")));
    type_into(s.wizard->files->dest_edit(), QString::fromStdString((s.dir() / "long").string()));
    QVERIFY(press(s.window(), "Next >"));
    // Waits for at least one finished page, so Cancel lands in the middle of the run.
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->converter.pages_done > 0, kConversionTimeout);

    box_answerer yes("Yes");
    QVERIFY(press(s.window(), "Cancel"));
    // The window must close within 2 s, far below the conversion timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!s.window()->isVisible(), 2000);
    lumbrix_convertor& conv = s.wizard->converter;
    // The stop was asked before the window closed: the page under way may still end, no other.
    const auto at_close = conv.pages_done.load();
    // Waits for the worker to finish, so the counters are final before they are compared.
    s.wizard->progress->end_worker();
    QVERIFY2(conv.pages_done <= at_close + 1, "the worker stops at its next check");
    QVERIFY(conv.done);
    QCOMPARE(conv.page_count.load(), 12u);
    QVERIFY(conv.pages_done < 12);
    // The only box shown is the exit question answered Yes.
    QCOMPARE(yes.boxes.size(), size_t(1));

    const auto settings = s.end();
    QCOMPARE(settings.at("dest"), quoted((s.dir() / "long").string()));
    QCOMPARE(settings.at("password"), quoted(""));
}

// A failed write must still reach the finish page. It shows one error box, the error text, and a
// visible list holding the box's text followed by two line breaks.
void LumbrelWizardTest::aFailedConversionIsNotReportedAsASuccess()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    // A folder where the single HTML file should go: the conversion cannot write it.
    const fs::path out = s.dir() / "out";
    // A directory named index.html blocks the single-file output while the destination itself
    // exists.
    fs::create_directories(out / "index.html");
    s.wizard->files->source_edit()->setText(QString::fromStdString(fixture("hello.pdf")));
    type_into(s.wizard->files->dest_edit(), QString::fromStdString(out.string()));
    set_box(s.wizard->files.get(), 1204, true);
    box_answerer boxes;
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].caption, kTitle + " Error");

    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1314)->text(),
             QString("There were some errors while converting the document.\nClick 'Finish' to "
                     "exit the wizard."));
    auto* list = control<QPlainTextEdit>(s.wizard->finish.get(), 1016);
    QVERIFY(list->isVisible());
    QCOMPARE(list->toPlainText(), boxes.boxes[0].text + "\n\n");
}

// Each case sets all four inputs, so nothing carries over from the case before. Each Next must
// show exactly one box of the expected kind and text and stay on the page.
void LumbrelWizardTest::filesPageRefusesInOrder()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    html_sel_file_page& files = *s.wizard->files;

    const fs::path dir = s.dir();
    const std::string hello = fixture("hello.pdf");
    // An existing file used as a destination; it must keep its content "old" through every
    // refusal.
    std::ofstream(dir / "page.html") << "old";

    struct refusal
    {
        const char* what;
        std::string src, dest, password;
        bool ticked;
        QString kind, text;
    };
    const QString source_missing =
        "Source file does not exist.\r\nPlease verify the correct file name was given.";
    const QString not_a_folder =
        "You should enter path to the resulting HTML files, not a file name";
    const std::string out = (dir / "out").string();
    // Empty fields give Message boxes and the other cases give Error boxes. An unticked password
    // box means the typed password is not used, so the encrypted document is refused like a wrong
    // password.
    const refusal cases[] = {
        {"no source", "", out, "", false, "Message", "You should enter source file name"},
        {"no destination", hello, "", "", false, "Message", "You should enter destination path"},
        {"missing source", (dir / "none.pdf").string(), out, "", false, "Error", source_missing},
        {"damaged document", fixture("damaged-not-pdf.pdf"), out, "", false, "Error",
         pdfr::pdf_error_messages::cannot_read},
        {"password typed but not ticked", fixture("encrypted-rc4-40.pdf"), out, "user", false,
         "Error", pdfr::pdf_error_messages::bad_password},
        {"wrong password", fixture("encrypted-rc4-40.pdf"), out, "wrong", true, "Error",
         pdfr::pdf_error_messages::bad_password},
        {"a file as destination", hello, (dir / "page.html").string(), "", false, "Error",
         not_a_folder},
        {"the source as destination", hello, hello, "", false, "Error", not_a_folder},
    };
    for (const refusal& c : cases) {
        files.source_edit()->setText(QString::fromStdString(c.src));
        type_into(files.dest_edit(), QString::fromStdString(c.dest));
        // Clicks the password box only when it differs, as set_box does for the HTML boxes.
        if (files.use_password()->isChecked() != c.ticked)
            files.use_password()->click();
        files.password_edit()->setText(QString::fromStdString(c.password));
        box_answerer boxes;
        QVERIFY2(press(s.window(), "Next >"), c.what);
        QTRY_VERIFY2(!boxes.boxes.empty(), c.what);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, kTitle + " " + c.kind);
        // The box shows the message's CR LF as one line break.
        QCOMPARE(boxes.boxes[0].text, QString(c.text).replace("\r\n", "\n"));
        QVERIFY2(files.isVisible(), c.what);
    }
    // Several cases name this folder, yet none may create it, since each is refused before the
    // folder step.
    QVERIFY2(!fs::exists(out), "no folder is made before every check passed");
    QCOMPARE(read_text(dir / "page.html"), std::string("old"));
}

// A path below a regular file cannot be made. The failure must leave shell().run() as a
// tk_exception of level 1, with the window closed and no conversion started.
void LumbrelWizardTest::aFolderThatCannotBeMadeEndsTheWizard()
{
    session s;
    QVERIFY(s.shown);
    const fs::path blocker = s.dir() / "a-file";
    std::ofstream(blocker) << "not a folder";
    // The page's Next runs inside the modal run; its failure closes the wizard and leaves run()
    // for the program start's handler.
    QTimer::singleShot(0, [&] {
        press(s.window(), "Next >");
        s.wizard->files->source_edit()->setText(QString::fromStdString(fixture("hello.pdf")));
        type_into(s.wizard->files->dest_edit(),
                  QString::fromStdString((blocker / "sub" / "out").string()));
        press(s.window(), "Next >");
    });
    bool thrown = false;
    try {
        s.wizard->shell().run();
    } catch (const tk_exception& e) {
        thrown = true;
        QCOMPARE(e.level(), 1);
    }
    QVERIFY(thrown);
    QVERIFY(!s.window()->isVisible());
    QVERIFY2(!s.wizard->converter.done, "no conversion started");
}

// Starts the built program with every display variable removed. It must exit normally with code
// 255 and that single line on standard error.
void LumbrelWizardTest::theProgramNeedsAGuiPlatform()
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    program.setProcessEnvironment(env);
    program.start(MW_WIZARD_PATH, {});
    // Allows 30 s for the child to start and give up.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 255);
    QCOMPARE(program.readAllStandardError(), QByteArray("Failed to initialize GUI library\n"));
}

void LumbrelWizardTest::noTwoControlsOfAPageShareAMnemonic()
{
    session s;
    QVERIFY(s.shown);
    // Any clashes are joined into the failure message, so one run lists them all.
    const QStringList clashes = mnemonic_clashes(s.wizard->shell());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
}

void LumbrelWizardTest::aPageShownStartsAtItsFirstControl()
{
    session s;
    QVERIFY(s.shown);
    // An empty text means the files page opened with focus on its first control; anything else
    // describes what was wrong.
    const QString fault = files_page_first_focus(s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_MAIN(LumbrelWizardTest)
#include "lumbrel_wizard_test.moc"
