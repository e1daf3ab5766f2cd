// mirabond-wizard driven as a user drives it: the pages in order, a conversion on the worker
// thread up to the finish page, the result opened on exit, the settings it leaves behind (also
// after Cancel), a Cancel during the conversion, and every refusal of the files page.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "PDFR/pdf_error_messages.h"
#include "TK/error_handler.h"
#include "VAD2/wizard_forms.h"
#include "testsupport/wizard_drive.h"
#include "text/wizard/mirabond_wizard.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Both the wait for the finish page and the wait for the first converted page use this bound.
constexpr int kConversionTimeout = 60000; // ms; a few pages take well under a second

// Every box caption checked below is this title, a space and the box kind: Question, Message or
// Error.
const QString kTitle = "Mirabond 2.1";

// One run of the program, shown.
struct session : wizard_session<mirabond_wizard>
{
    session() : wizard_session("Mirabond") {}
};

} // namespace

class MirabondWizardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { install_wizard_forms(); }
    void theProgramNeedsAGuiPlatform();
    void convertsThroughEveryPageAndOpensTheResult();
    void keepsTheSettingsAfterCancel();
    void cancelDuringTheConversionClosesPromptly();
    void aPasswordIsUsedOnlyWhileTicked();
    void filesPageRefusesInOrder();
    void noTwoControlsOfAPageShareAMnemonic();
    void aPageShownStartsAtItsFirstControl();
};

void MirabondWizardTest::convertsThroughEveryPageAndOpensTheResult()
{
    session s;
    QVERIFY(s.shown);
    QTRY_VERIFY(s.wizard->welcome->isVisible());
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());

    // Leaving the source box with an empty destination proposes the source's own folder.
    const std::string src = fixture("text-three-pages.pdf");
    s.wizard->files->source_edit()->setText(QString::fromStdString(src));
    // Losing the focus with a non-empty source fills the empty destination: text-three-pages.pdf
    // in the fixture folder becomes text-three-pages.txt beside it.
    leave(s.wizard->files->source_edit());
    QCOMPARE(s.wizard->files->dest_edit()->text().toStdString(),
             (fs::path(MW_FIXTURE_DIR) / "text-three-pages.txt").string());

    // A name without ".txt" gets it appended.
    const fs::path out = s.dir() / "result";
    // Typing replaces the proposal; on Next the text rules turn result into result.txt, since the
    // name holds no .txt.
    type_into(s.wizard->files->dest_edit(), QString::fromStdString(out.string()));
    // Created before Next so that any box raised during the checks or the run is recorded; none is
    // expected.
    box_answerer boxes;
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->progress->isVisible());
    // The conversion runs on the worker thread; the progress page's timer tick sees the done flag
    // and turns to the finish page.
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QVERIFY(s.wizard->converter.done);
    QVERIFY2(boxes.boxes.empty(), "no box during a clean run");

    // The last tick showed the whole run before turning to the finish page.
    QCOMPARE(s.wizard->progress->findChild<QLabel*>("1323")->text(),
             QString("Processing page 3 of 3"));
    QCOMPARE(s.wizard->progress->findChild<QProgressBar*>("1321")->value(), 100);

    const std::string text = read_text(s.dir() / "result.txt");
    // The output holds one form feed per page, and only result.txt was written, never the typed
    // name.
    QCOMPARE(std::count(text.begin(), text.end(), '\x0c'), 3L);
    QVERIFY(!fs::exists(out));

    // 1313 and 1314 are the finish page's title_id and text_id; 1016 below is its list_id, hidden
    // because no error was listed.
    auto* title = s.wizard->finish->findChild<QLabel*>("1313");
    auto* message = s.wizard->finish->findChild<QLabel*>("1314");
    QCOMPARE(title->text(), QString("Conversion is Completed"));
    QCOMPARE(message->text(),
             QString("Wizard has converted your PDF document into\nplain text "
                     "format successfully.\n\nClick 'Finish' to exit the wizard."));
    QVERIFY(!s.wizard->finish->findChild<QPlainTextEdit*>("1016")->isVisible());
    QVERIFY(s.wizard->finish->open_on_exit()->isVisible());
    QVERIFY(s.wizard->finish->open_on_exit()->isChecked());
    // The finish page's page_init disables Cancel, so the button is either gone or greyed.
    QVERIFY(find_button(s.window(), "Cancel") == nullptr ||
            !find_button(s.window(), "Cancel")->isEnabled());

    // Finish opens result_path(), the destination after .txt was appended, and the capture records
    // it as one local-file URL.
    url_capture urls;
    QVERIFY(press(s.window(), "Finish"));
    QTRY_VERIFY(!s.window()->isVisible());
    QCOMPARE(urls.urls.size(), size_t(1));
    QCOMPARE(urls.urls[0],
             QUrl::fromLocalFile(QString::fromStdString((s.dir() / "result.txt").string())));

    // end() closes the session and returns what was saved: four keys, the destination as corrected
    // on Next.
    const auto settings = s.end();
    QCOMPARE(settings.size(), size_t(4));
    QCOMPARE(settings.at("src"), quoted(src));
    QCOMPARE(settings.at("dest"), quoted((s.dir() / "result.txt").string()));
    QCOMPARE(settings.at("open on exit"), dword(true));
    QCOMPARE(settings.at("password"), quoted(""));
}

void MirabondWizardTest::keepsTheSettingsAfterCancel()
{
    // Fields stored by Back survive a Cancel: the settings are written though no conversion ran.
    const std::string src = fixture("hello.pdf");
    // A destination in a folder that does not exist passes here, since Back stores the fields
    // without checking them.
    const std::string dest = "/nowhere/hello.txt";
    {
        session s;
        QVERIFY(s.shown);
        QVERIFY(press(s.window(), "Next >"));
        QTRY_VERIFY(s.wizard->files->isVisible());
        s.wizard->files->source_edit()->setText(QString::fromStdString(src));
        type_into(s.wizard->files->dest_edit(), QString::fromStdString(dest));
        s.wizard->files->use_password()->click();
        s.wizard->files->password_edit()->setText("secret");
        // Back calls store_settings, which copies source, destination and, the box being ticked,
        // the password into the converter.
        QVERIFY(press(s.window(), "< Back")); // stores the fields
        QTRY_VERIFY(s.wizard->welcome->isVisible());

        // No keeps the wizard open; the second Cancel, answered Yes, closes it, making two boxes
        // in all.
        box_answerer boxes("No");
        QVERIFY(press(s.window(), "Cancel"));
        QTRY_COMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes[0].caption, kTitle + " Question");
        QCOMPARE(boxes.boxes[0].text, QString("Are you sure you want to exit the wizard?"));
        QVERIFY(s.window()->isVisible());

        boxes.set_answer("Yes");
        QVERIFY(press(s.window(), "Cancel"));
        QTRY_VERIFY(!s.window()->isVisible());
        QCOMPARE(boxes.boxes.size(), size_t(2));

        const auto settings = s.end();
        QCOMPARE(settings.size(), size_t(4));
        QCOMPARE(settings.at("src"), quoted(src));
        QCOMPARE(settings.at("dest"), quoted(dest));
        QCOMPARE(settings.at("open on exit"), dword(true));
        // The saved password is empty even though secret was stored while ticked.
        QCOMPARE(settings.at("password"), quoted(""));
    }
}

void MirabondWizardTest::cancelDuringTheConversionClosesPromptly()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    s.wizard->files->source_edit()->setText(
        QString::fromStdString(fixture("wizard-slow-pages.pdf")));
    type_into(s.wizard->files->dest_edit(),
              QString::fromStdString((s.dir() / "long.txt").string()));
    QVERIFY(press(s.window(), "Next >"));
    // Cancel is pressed only after a page is converted, so the output file exists and page_count
    // is known.
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->converter.pages_done > 0, kConversionTimeout);

    box_answerer yes("Yes");
    QVERIFY(press(s.window(), "Cancel"));
    // Yes requests a stop and the window closes without waiting for the worker; two seconds bounds
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(!s.window()->isVisible(), 2000);
    mirabix_convertor& conv = s.wizard->converter;
    // The stop was asked before the window closed: the page under way may still end, no other.
    const auto at_close = conv.pages_done.load();
    // end_worker keeps serving events until the worker thread has ended, so the counts read after
    // it are final.
    s.wizard->progress->end_worker();
    QVERIFY2(conv.pages_done <= at_close + 1, "the worker stops at its next check");
    QVERIFY(conv.done);
    QCOMPARE(conv.page_count.load(), 12);
    QVERIFY(conv.pages_done < 12);
    const std::string text = read_text(s.dir() / "long.txt");
    // The output keeps exactly the pages finished, one form feed each.
    QCOMPARE(std::count(text.begin(), text.end(), '\x0c'), static_cast<long>(conv.pages_done));

    const auto settings = s.end();
    QCOMPARE(settings.at("dest"), quoted((s.dir() / "long.txt").string()));
    QCOMPARE(settings.at("password"), quoted(""));
}

void MirabondWizardTest::aPasswordIsUsedOnlyWhileTicked()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    sel_file_page& files = *s.wizard->files;
    QVERIFY(!files.password_edit()->isEnabled());
    files.source_edit()->setText(QString::fromStdString(fixture("encrypted-rc4-40.pdf")));
    type_into(files.dest_edit(), QString::fromStdString((s.dir() / "secret.txt").string()));
    files.use_password()->click();
    QVERIFY(files.password_edit()->isEnabled());
    files.password_edit()->setText("user"); // the user password: both slots are tried
    // Unticking disables the password box but keeps its text; store_settings then stores an empty
    // password.
    files.use_password()->click();
    QVERIFY(!files.password_edit()->isEnabled());

    box_answerer boxes;
    // With no password the encrypted document fails the probe on Next: one bad-password box, and
    // the files page stays.
    QVERIFY(press(s.window(), "Next >"));
    QTRY_COMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text, QString(pdfr::pdf_error_messages::bad_password));
    QVERIFY(files.isVisible());

    // Ticking again re-enables the box with user still in it, so the probe and the conversion get
    // that password.
    files.use_password()->click();
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY(s.wizard->finish->findChild<QLabel*>("1314")->text().contains("successfully"));
    QVERIFY(fs::file_size(s.dir() / "secret.txt") > 0);
    // "Open on exit" unticked: nothing is opened, and the choice is kept.
    s.wizard->finish->open_on_exit()->click();
    QVERIFY(!s.wizard->finish->open_on_exit()->isChecked());
    url_capture urls;
    QVERIFY(press(s.window(), "Finish"));
    QCOMPARE(urls.urls.size(), size_t(0));
    const auto settings = s.end();
    QCOMPARE(settings.at("password"), quoted(""));
    QCOMPARE(settings.at("open on exit"), dword(false));
}

void MirabondWizardTest::filesPageRefusesInOrder()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    sel_file_page& files = *s.wizard->files;

    const fs::path dir = s.dir();
    const std::string hello = fixture("hello.pdf");
    // A copy of the PDF under a .txt name lets the source itself be named as the destination.
    fs::copy_file(hello, dir / "copy.txt");
    std::ofstream(dir / "readonly.txt") << "keep";
    ::chmod((dir / "readonly.txt").c_str(), 0444);
    std::ofstream(dir / "exists.txt") << "old";

    struct refusal
    {
        const char* what;
        std::string src, dest, password;
        bool ticked;
        QString answer;
        QString kind, text;
    };
    const QString source_missing =
        "Source file does not exist.\r\nPlease verify the correct file name was given.";
    // The cases follow on_next's order: empty source, empty destination, unreadable source,
    // document probe, then the text destination rules; each passes every earlier check. A folder
    // fails the read probe like a missing file, and copy gains .txt before the same-file test, so
    // it names copy.txt.
    const refusal cases[] = {
        {"no source", "", "x.txt", "", false, "OK", "Message", "You should enter source file name"},
        {"no destination", hello, "", "", false, "OK", "Message",
         "You should enter destination file name"},
        {"missing source", (dir / "none.pdf").string(), (dir / "a.txt").string(), "", false, "OK",
         "Error", source_missing},
        {"a folder as source", dir.string(), (dir / "a.txt").string(), "", false, "OK", "Error",
         source_missing},
        {"damaged document", fixture("damaged-not-pdf.pdf"), (dir / "a.txt").string(), "", false,
         "OK", "Error", pdfr::pdf_error_messages::cannot_read},
        {"wrong password", fixture("encrypted-rc4-40.pdf"), (dir / "a.txt").string(), "wrong", true,
         "OK", "Error", pdfr::pdf_error_messages::bad_password},
        {"the source as destination", (dir / "copy.txt").string(), (dir / "copy.txt").string(), "",
         false, "OK", "Error",
         "Source and destination name the same file.\nPlease give another destination name."},
        {"the source as destination without .txt", (dir / "copy.txt").string(),
         (dir / "copy").string(), "", false, "OK", "Error",
         "Source and destination name the same file.\nPlease give another destination name."},
        {"read-only destination", hello, (dir / "readonly.txt").string(), "", false, "OK", "Error",
         "Destination name specifies an existing read-only file."},
        {"missing destination folder", hello, (dir / "no" / "a.txt").string(), "", false, "OK",
         "Error", "Destination path does not exist.\r\nPlease verify the correct path was given."},
        {"existing destination, No", hello, (dir / "exists.txt").string(), "", false, "No",
         "Question", "Destination file already exists. Overwrite?"},
    };
    for (const refusal& c : cases) {
        files.source_edit()->setText(QString::fromStdString(c.src));
        type_into(files.dest_edit(), QString::fromStdString(c.dest));
        // click toggles, so it is pressed only when the box's state differs from the case's.
        if (files.use_password()->isChecked() != c.ticked)
            files.use_password()->click();
        files.password_edit()->setText(QString::fromStdString(c.password));
        // Each refusal raises exactly one box; the answer is OK except for the overwrite question,
        // where No refuses and keeps the old file.
        box_answerer boxes(c.answer);
        QVERIFY2(press(s.window(), "Next >"), c.what);
        QTRY_VERIFY2(!boxes.boxes.empty(), c.what);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        // The kind names the shell call that raised the box: message, error or question.
        QCOMPARE(boxes.boxes[0].caption, kTitle + " " + c.kind);
        // The box shows the message's CR LF as one line break.
        QCOMPARE(boxes.boxes[0].text, QString(c.text).replace("\r\n", "\n"));
        QVERIFY2(files.isVisible(), c.what);
    }
    // Neither the declined overwrite nor the same-file refusals touched an existing file.
    QCOMPARE(read_text(dir / "exists.txt"), std::string("old"));
    QCOMPARE(read_text(dir / "copy.txt"), read_text(hello));

    // Yes deletes the old file and the wizard goes on.
    files.source_edit()->setText(QString::fromStdString(hello));
    type_into(files.dest_edit(), QString::fromStdString((dir / "exists.txt").string()));
    // Yes makes ask_overwrite delete exists.txt before the wizard moves on; the conversion then
    // writes it afresh.
    box_answerer yes("Yes");
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QCOMPARE(yes.boxes.size(), size_t(1));
    QVERIFY(read_text(dir / "exists.txt") != "old");
}

void MirabondWizardTest::theProgramNeedsAGuiPlatform()
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed the GUI cannot start; the program is expected to exit
    // normally with code 255 and the one-line message on standard error.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    program.setProcessEnvironment(env);
    program.start(MW_WIZARD_PATH, {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 255);
    QCOMPARE(program.readAllStandardError(), QByteArray("Failed to initialize GUI library\n"));
}

void MirabondWizardTest::noTwoControlsOfAPageShareAMnemonic()
{
    session s;
    QVERIFY(s.shown);
    const QStringList clashes = mnemonic_clashes(s.wizard->shell());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
}

void MirabondWizardTest::aPageShownStartsAtItsFirstControl()
{
    session s;
    QVERIFY(s.shown);
    const QString fault = files_page_first_focus(s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(MirabondWizardTest)
#include "mirabond_wizard_test.moc"
