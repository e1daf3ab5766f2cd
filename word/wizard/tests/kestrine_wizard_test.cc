// kestrine-wizard driven as a user drives it: the five pages in order, the settings page's
// modes and switches, a conversion on the worker thread up to the finish page, the result opened
// on exit, the settings left behind (also after Cancel), page errors listed on the finish page,
// a Cancel during the conversion, and every refusal of the files page.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "PDFR/pdf_error_messages.h"
#include "TK/error_handler.h"
#include "VAD2/wizard_forms.h"
#include "testsupport/wizard_drive.h"
#include "word/wizard/kestrine_wizard.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr int kConversionTimeout = 60000; // ms; a few pages take well under a second

// Every message box caption starts with this title, followed by a space and the box kind, e.g.
// "Kestrine 2.3 Question".
const QString kTitle = "Kestrine 2.3";

// One run of the program, shown.
struct session : wizard_session<kestrine_wizard>
{
    // Each session starts the wizard under the name "Kestrine"; s.dir() gives a folder for
    // outputs, and s.end() returns the saved settings as a key-to-value map.
    session() : wizard_session("Kestrine") {}
};

// The ten values, as a fresh program saves them.
std::map<std::string, std::string> default_settings(const std::string& src, const std::string& dest)
{
    // These values mean Optimized mode, with drawings, pictures, XP compatibility and open-on-exit
    // on. The password is always expected empty, even in runs where one was typed.
    return {{"convert graphics", dword(true)},
            {"convert pictures", dword(true)},
            {"dest", quoted(dest)},
            {"open on exit", dword(true)},
            {"password", quoted("")},
            {"src", quoted(src)},
            {"tables_mode", dword(false)},
            {"noframe_mode", dword(false)},
            {"physLayout_mode", dword(false)},
            {"xp_mode", dword(true)}};
}

} // namespace

class KestrineWizardTest : public QObject
{
    Q_OBJECT

private slots:
    // The wizard forms are installed once, before any session starts.
    void initTestCase() { install_wizard_forms(); }
    void theProgramNeedsAGuiPlatform();
    void convertsThroughEveryPageAndOpensTheResult();
    void settingsPageModesAndSwitches();
    void keepsTheSettingsAfterCancel();
    void pageErrorsAreListedOnTheFinishPage();
    void cancelDuringTheConversionClosesPromptly();
    void filesPageRefusesInOrder();
    void noTwoControlsOfAPageShareAMnemonic();
    void aPageShownStartsAtItsFirstControl();
};

void KestrineWizardTest::convertsThroughEveryPageAndOpensTheResult()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    sel_file_page& files = *s.wizard->files;

    // Leaving the source box with an empty destination proposes the source's own folder; a
    // typed folder is kept and the source's name follows.
    const std::string src = fixture("encrypted-rc4-40.pdf");
    // Leaving the source box with the destination empty gives the fixture folder plus the source
    // name with a .doc extension.
    files.source_edit()->setText(QString::fromStdString(src));
    leave(files.source_edit());
    QCOMPARE(files.dest_edit()->text().toStdString(),
             (fs::path(MW_FIXTURE_DIR) / "encrypted-rc4-40.doc").string());
    // A typed "<dir>/old.rtf" keeps its folder, and after leaving the source box it becomes
    // "<dir>/encrypted-rc4-40.doc".
    type_into(files.dest_edit(), QString::fromStdString((s.dir() / "old.rtf").string()));
    leave(files.source_edit());
    const fs::path out = s.dir() / "encrypted-rc4-40.doc";
    QCOMPARE(files.dest_edit()->text().toStdString(), out.string());

    // The user password opens the document: it is passed in both slots.
    files.use_password()->click();
    files.password_edit()->setText("user");
    // Records each message box from here on, so a clean run can be checked for having none.
    box_answerer boxes;
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->progress->isVisible());
    // On the progress page, Back is either gone or disabled.
    QVERIFY(find_button(s.window(), "< Back") == nullptr ||
            !find_button(s.window(), "< Back")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    QVERIFY(s.wizard->converter.done);
    QVERIFY2(boxes.boxes.empty(), "no box during a clean run");

    const std::string rtf = read_text(out);
    QVERIFY(rtf.rfind("{\\rtf", 0) == 0);
    // This fixture yields two converted pages, and the output must start with an RTF header.
    QCOMPARE(s.wizard->converter.pages_done.load(), 2u);

    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1313)->text(),
             QString("Conversion is Completed"));
    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1314)->text(),
             QString("Wizard has converted your PDF document into\nMS Word format "
                     "successfully.\n\nClick 'Finish' to exit the wizard."));
    // On a clean run the error list is hidden, while label 1320 and the ticked open-on-exit box
    // are shown.
    QVERIFY(!control<QPlainTextEdit>(s.wizard->finish.get(), 1016)->isVisible());
    QVERIFY(control<QLabel>(s.wizard->finish.get(), 1320)->isVisible());
    QVERIFY(s.wizard->finish->open_on_exit()->isChecked());

    // Captures each URL the program asks to open. Finish must open exactly one: the converted
    // file.
    url_capture urls;
    QVERIFY(press(s.window(), "Finish"));
    QTRY_VERIFY(!s.window()->isVisible());
    QCOMPARE(urls.urls.size(), size_t(1));
    QCOMPARE(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(out.string())));

    // The typed password "user" is not kept, so the saved map equals the defaults.
    QCOMPARE(s.end(), default_settings(src, out.string()));
}

void KestrineWizardTest::settingsPageModesAndSwitches()
{
    const std::string src = fixture("hello.pdf");
    std::string dest;
    {
        session s;
        QVERIFY(s.shown);
        QVERIFY(press(s.window(), "Next >"));
        QTRY_VERIFY(s.wizard->files->isVisible());
        dest = (s.dir() / "hello.doc").string();
        s.wizard->files->source_edit()->setText(QString::fromStdString(src));
        type_into(s.wizard->files->dest_edit(), QString::fromStdString(dest));
        QVERIFY(press(s.window(), "Next >"));
        QTRY_VERIFY(s.wizard->settings->isVisible());
        // The page's controls are looked up by the ids declared in settings_page.
        QWidget* page = s.wizard->settings.get();
        auto* exact = control<QRadioButton>(page, 1329);
        auto* flowing = control<QRadioButton>(page, 1331);
        auto* optimized = control<QRadioButton>(page, 1330);
        auto* tables = control<QCheckBox>(page, 1206);
        auto* description = control<QLabel>(page, 1403);

        // A fresh program starts in the Optimized mode with drawings, pictures and XP on.
        QVERIFY(optimized->isChecked());
        // On a fresh program the description shows the Optimized text.
        QCOMPARE(description->text(), QString(settings_page::description(1330)));
        QVERIFY(control<QCheckBox>(page, 1202)->isChecked());
        QVERIFY(control<QCheckBox>(page, 1203)->isChecked());
        QVERIFY(control<QCheckBox>(page, 1205)->isChecked());
        QVERIFY(!tables->isChecked());
        QVERIFY(tables->isEnabled());

        // Exact disables table recognition but keeps its state; Flowing enables it again.
        tables->click();
        exact->click();
        QVERIFY(!tables->isEnabled());
        QVERIFY(tables->isChecked());
        QVERIFY(description->text().startsWith("Preserve the original layout"));
        flowing->click();
        QVERIFY(tables->isEnabled());
        QVERIFY(description->text().startsWith("Preserve text flow"));
        // Final state: Exact with pictures and XP off and tables still ticked. These four values
        // later differ from the defaults.
        exact->click();
        control<QCheckBox>(page, 1203)->click();
        control<QCheckBox>(page, 1205)->click();

        // Back stores the page; the files page and the settings page show it again.
        QVERIFY(press(s.window(), "< Back"));
        QTRY_VERIFY(s.wizard->files->isVisible());
        // Back has already written the Exact mode into the converter.
        QVERIFY(s.wizard->converter.physLayout_mode);
        QVERIFY(press(s.window(), "Next >"));
        QTRY_VERIFY(s.wizard->settings->isVisible());
        QVERIFY(exact->isChecked());
        QVERIFY(!tables->isEnabled());
        QVERIFY(tables->isChecked());
        QVERIFY(!control<QCheckBox>(page, 1203)->isChecked());

        // The exit question is answered Yes, and only the four changed keys differ in the saved
        // map.
        box_answerer yes("Yes");
        QVERIFY(press(s.window(), "Cancel"));
        QTRY_VERIFY(!s.window()->isVisible());

        auto expected = default_settings(src, dest);
        expected["convert pictures"] = dword(false);
        expected["xp_mode"] = dword(false);
        expected["tables_mode"] = dword(true);
        expected["physLayout_mode"] = dword(true);
        QCOMPARE(s.end(), expected);
    }
}

void KestrineWizardTest::keepsTheSettingsAfterCancel()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    const std::string src = fixture("hello.pdf");
    const std::string dest = (s.dir() / "kept.doc").string();
    s.wizard->files->source_edit()->setText(QString::fromStdString(src));
    type_into(s.wizard->files->dest_edit(), QString::fromStdString(dest));
    // The password "secret" is typed and ticked, yet the saved map still expects an empty
    // password.
    s.wizard->files->use_password()->click();
    s.wizard->files->password_edit()->setText("secret");
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    // A change on the settings page that no Next or Back stored is not saved.
    control<QRadioButton>(s.wizard->settings.get(), 1331)->click();

    // The first answer, No, keeps the window open. The answer is then switched to Yes, and Cancel
    // closes it.
    box_answerer boxes("No");
    QVERIFY(press(s.window(), "Cancel"));
    QTRY_COMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].caption, kTitle + " Question");
    QCOMPARE(boxes.boxes[0].text, QString("Are you sure you want to exit the wizard?"));
    QVERIFY(s.window()->isVisible());
    boxes.set_answer("Yes");
    QVERIFY(press(s.window(), "Cancel"));
    QTRY_VERIFY(!s.window()->isVisible());

    // The Flowing click was never stored, so the defaults come back with this run's source and
    // destination.
    QCOMPARE(s.end(), default_settings(src, dest));
}

void KestrineWizardTest::pageErrorsAreListedOnTheFinishPage()
{
    // Without a temporary folder no page picture can be kept: every page reports a level-0
    // error from the worker, the user continues, and the finish page lists the errors.
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    const fs::path out = s.dir() / "pages.doc";
    s.wizard->files->source_edit()->setText(
        QString::fromStdString(fixture("text-three-pages.pdf")));
    type_into(s.wizard->files->dest_edit(), QString::fromStdString(out.string()));
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    box_answerer boxes("Continue");
    // TMPDIR is saved so it can be restored or unset after the conversion.
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent-temporary-folder", 1);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->finish->isVisible(), kConversionTimeout);
    // TMPDIR is restored only after the finish page shows, because the worker needs the bad folder
    // for the whole run.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    // There is one box per page, each answered Continue and each naming its page number from 1 to
    // 3.
    QCOMPARE(boxes.boxes.size(), size_t(3));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(boxes.boxes[i].text.contains(QString("Page %1: Cannot open temporary file to "
                                                      "store graphics")
                                                  .arg(i + 1)),
                 qPrintable(boxes.boxes[i].text));
    QCOMPARE(control<QLabel>(s.wizard->finish.get(), 1314)->text(),
             QString("There were some errors while converting the document.\nClick 'Finish' to "
                     "exit the wizard."));
    auto* list = control<QPlainTextEdit>(s.wizard->finish.get(), 1016);
    QVERIFY(list->isVisible());
    QVERIFY(list->isReadOnly());
    // The list separates entries with a blank line.
    QVERIFY(list->toPlainText().startsWith(
        "Page 1: Cannot open temporary file to store graphics\n\nPage 2: "));
    // When errors occurred, label 1320 and the open-on-exit box are hidden.
    QVERIFY(!control<QLabel>(s.wizard->finish.get(), 1320)->isVisible());
    QVERIFY(!s.wizard->finish->open_on_exit()->isVisible());
    QVERIFY(read_text(out).rfind("{\\rtf", 0) == 0);

    // The hidden box still holds the stored choice, which decides the opening.
    url_capture urls;
    QVERIFY(press(s.window(), "Finish"));
    // The output is still opened once, because the hidden box stays ticked.
    QCOMPARE(urls.urls.size(), size_t(1));
}

void KestrineWizardTest::cancelDuringTheConversionClosesPromptly()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    s.wizard->files->source_edit()->setText(
        QString::fromStdString(fixture("wizard-slow-pages.pdf")));
    type_into(s.wizard->files->dest_edit(),
              QString::fromStdString((s.dir() / "long.doc").string()));
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    QVERIFY(press(s.window(), "Next >"));
    // Waits until at least one page is done, so Cancel lands mid-conversion.
    QTRY_VERIFY_WITH_TIMEOUT(s.wizard->converter.pages_done > 0, kConversionTimeout);

    box_answerer yes("Yes");
    QVERIFY(press(s.window(), "Cancel"));
    // The window must close within 2000 ms of confirming the exit.
    QTRY_VERIFY_WITH_TIMEOUT(!s.window()->isVisible(), 2000);
    kestrix_convertor& conv = s.wizard->converter;
    // The stop was asked before the window closed: the page under way may still end, no other.
    const auto at_close = conv.pages_done.load();
    s.wizard->progress->end_worker();
    QVERIFY2(conv.pages_done <= at_close + 1, "the worker stops at its next check");
    QVERIFY(conv.done);
    // The slow fixture has 12 pages, and fewer than all of them are converted.
    QCOMPARE(conv.page_count.load(), 12u);
    QVERIFY(conv.pages_done < 12);
    QCOMPARE(yes.boxes.size(), size_t(1));

    const auto settings = s.end();
    // The destination is saved even though the run was cancelled.
    QCOMPARE(settings.at("dest"), quoted((s.dir() / "long.doc").string()));
}

void KestrineWizardTest::filesPageRefusesInOrder()
{
    session s;
    QVERIFY(s.shown);
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->files->isVisible());
    sel_file_page& files = *s.wizard->files;

    const fs::path dir = s.dir();
    const std::string hello = fixture("hello.pdf");
    // Sets up the files that trigger the refusals: a source copy, a destination with mode 0444, an
    // existing file that must survive No, and a folder.
    fs::copy_file(hello, dir / "copy.pdf");
    std::ofstream(dir / "readonly.doc") << "keep";
    ::chmod((dir / "readonly.doc").c_str(), 0444);
    std::ofstream(dir / "exists.doc") << "old";
    fs::create_directory(dir / "folder");

    // Each case pairs inputs with the box answer and with the expected caption kind and text.
    struct refusal
    {
        const char* what;
        std::string src, dest, password;
        bool ticked;
        QString answer, kind, text;
    };
    const QString source_missing =
        "Source file does not exist.\r\nPlease verify the correct file name was given.";
    const std::string a_doc = (dir / "a.doc").string();
    // Each case changes one thing from a valid input. A password typed without the tick is not
    // used, so it gives the same bad-password error as a wrong one.
    const refusal cases[] = {
        {"no source", "", a_doc, "", false, "OK", "Message", "You should enter source file name"},
        {"no destination", hello, "", "", false, "OK", "Message",
         "You should enter destination file name"},
        {"missing source", (dir / "none.pdf").string(), a_doc, "", false, "OK", "Error",
         source_missing},
        {"damaged document", fixture("damaged-not-pdf.pdf"), a_doc, "", false, "OK", "Error",
         pdfr::pdf_error_messages::cannot_read},
        {"password typed but not ticked", fixture("encrypted-rc4-40.pdf"), a_doc, "user", false,
         "OK", "Error", pdfr::pdf_error_messages::bad_password},
        {"wrong password", fixture("encrypted-rc4-40.pdf"), a_doc, "wrong", true, "OK", "Error",
         pdfr::pdf_error_messages::bad_password},
        {"a folder as destination", hello, (dir / "folder").string(), "", false, "OK", "Error",
         "Destination name should specify a file, not folder."},
        {"read-only destination", hello, (dir / "readonly.doc").string(), "", false, "OK", "Error",
         "Destination name specifies an existing read-only file."},
        {"missing destination folder", hello, (dir / "no" / "a.doc").string(), "", false, "OK",
         "Error", "Destination path does not exist.\nPlease verify the correct path was given."},
        {"the source as destination", (dir / "copy.pdf").string(), (dir / "copy.pdf").string(), "",
         false, "OK", "Error",
         "Source and destination name the same file.\nPlease give another destination name."},
        {"existing destination, No", hello, (dir / "exists.doc").string(), "", false, "No",
         "Question", "Destination file already exists. Overwrite?"},
    };
    for (const refusal& c : cases) {
        files.source_edit()->setText(QString::fromStdString(c.src));
        type_into(files.dest_edit(), QString::fromStdString(c.dest));
        // Clicks the password tick only when its state differs from the case's.
        if (files.use_password()->isChecked() != c.ticked)
            files.use_password()->click();
        files.password_edit()->setText(QString::fromStdString(c.password));
        // Each case gets a fresh recorder, so the size check counts only this press.
        box_answerer boxes(c.answer);
        QVERIFY2(press(s.window(), "Next >"), c.what);
        QTRY_VERIFY2(!boxes.boxes.empty(), c.what);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        // The caption is the title, a space, and the box kind from the case.
        QCOMPARE(boxes.boxes[0].caption, kTitle + " " + c.kind);
        // The box shows the message's CR LF as one line break.
        QCOMPARE(boxes.boxes[0].text, QString(c.text).replace("\r\n", "\n"));
        // Every refusal leaves the user on the files page.
        QVERIFY2(files.isVisible(), c.what);
    }
    // Neither No nor the same-file refusal touched the existing files.
    QCOMPARE(read_text(dir / "exists.doc"), std::string("old"));
    QCOMPARE(read_text(dir / "copy.pdf"), read_text(hello));

    // Yes deletes the old file and the wizard goes on to the settings page.
    files.source_edit()->setText(QString::fromStdString(hello));
    type_into(files.dest_edit(), QString::fromStdString((dir / "exists.doc").string()));
    // Yes deletes the old file before the settings page appears.
    box_answerer yes("Yes");
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    QCOMPARE(yes.boxes.size(), size_t(1));
    QVERIFY(!fs::exists(dir / "exists.doc"));
}

void KestrineWizardTest::theProgramNeedsAGuiPlatform()
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clears every variable that could give the program a display, so the GUI cannot start.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    program.setProcessEnvironment(env);
    program.start(MW_WIZARD_PATH, {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Without a display, the program exits normally with code 255 and a single line on standard
    // error.
    QCOMPARE(program.exitCode(), 255);
    QCOMPARE(program.readAllStandardError(), QByteArray("Failed to initialize GUI library\n"));
}

void KestrineWizardTest::noTwoControlsOfAPageShareAMnemonic()
{
    session s;
    QVERIFY(s.shown);
    // mnemonic_clashes lists any two controls of one page that share an ampersand key; the list
    // must be empty.
    const QStringList clashes = mnemonic_clashes(s.wizard->shell());
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
}

void KestrineWizardTest::aPageShownStartsAtItsFirstControl()
{
    // The files page starts in its source box; the settings page at its checked mode.
    session s;
    QVERIFY(s.shown);
    // files_page_first_focus returns an empty string when the files page starts in its source box.
    const QString fault = files_page_first_focus(s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    sel_file_page& files = *s.wizard->files;
    files.source_edit()->setText(QString::fromStdString(fixture("hello.pdf")));
    type_into(files.dest_edit(), QString::fromStdString((s.dir() / "out.doc").string()));
    QVERIFY(press(s.window(), "Next >"));
    QTRY_VERIFY(s.wizard->settings->isVisible());
    // On a fresh program the checked mode is Optimized, so focus starts on that button.
    QCOMPARE(s.window()->focusWidget(),
             control<QWidget>(s.wizard->settings.get(), settings_page::optimized_id));
}

QTEST_MAIN(KestrineWizardTest)
#include "kestrine_wizard_test.moc"
