// The continue dialog, the internal-error dialog and the bug report.
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "VAD2/dlg_error.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/tests/gui_box.h"
#include "VAD2/wizard_forms.h"
#include "platform/desktop/desktop.h"

// Catches the URLs the desktop would open.
class url_catcher : public QObject
{
    Q_OBJECT

public:
    // The URLs in the order they were opened; each test clears the list before checking it.
    QList<QUrl> urls;

public slots:
    // Must be a slot named open, because setUrlHandler is given this method by that name.
    void open(const QUrl& url) { urls << url; }
};

namespace {
class plain_page : public wizard_page
{
public:
    // A welcome page with resource id 103 whose page_init returns true, so the shell has a page to
    // show.
    plain_page() : wizard_page(103, kind::welcome) {}
    bool page_init() override { return true; }
};

// A shown wizard titled "T", so that captions carry the title.
struct shown_shell
{
    // Title "T" and art ids 0, so there is no icon, watermark or header art; the shell is declared
    // before the page, so the page is destroyed first, as the shell requires.
    wizard_shell shell{"T", 0, 0, 0};
    plain_page page;
    shown_shell()
    {
        shell.add_page(&page);
        // Once shown, the shell makes captions read "T Error" and not the bare "Error".
        shell.show();
    }
};

QString label_text(QWidget* dialog)
{
    // Controls are found by their object name, the decimal text of their dialog id; no label gives
    // an empty string.
    auto* label = dialog->findChild<QLabel*>(QString::number(kDlgMessage));
    return label != nullptr ? label->text() : QString();
}

// Runs the dialog; `act` is called with it once it is up and must end it.
template <class D> int run_with(D& dialog, std::function<void(D&)> act)
{
    // A zero-delay shot fires only after run() has entered its event loop, so act finds the dialog
    // up; with &dialog as context the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        // For review, like the wizard pages.
        const QString folder = qEnvironmentVariable("MW_WIZARD_SCREENSHOTS");
        if (!folder.isEmpty())
            dialog.grab().save(folder + "/" + dialog.objectName() + ".png");
        act(dialog);
    });
    // run returns the id of the button that ended the dialog, which the checks compare with the
    // kDlg ids.
    return dialog.run();
}

void click(QWidget* dialog, int id)
{
    auto* b = dialog->findChild<QAbstractButton*>(QString::number(id));
    // A failed QVERIFY returns from this helper only and marks the running test as failed.
    QVERIFY(b != nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}
} // namespace

class error_dialogs_test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        install_wizard_forms();
        // Opened mailto URLs reach catcher_.open instead of a mail program.
        QDesktopServices::setUrlHandler("mailto", &catcher_, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("mailto"); }
    // Stops pollers left by gui_box helpers so none answers a later test's box.
    void cleanup() { stop_pollers(); }

    void continue_dialog_escape_continues_and_records_the_check_box()
    {
        const struct
        {
            const char* name;
            int clicks;
            bool want;
        } cases[] = {{"untouched", 0, false}, {"ticked", 1, true}, {"ticked twice", 2, false}};
        for (const auto& c : cases) {
            dlg_error_continue dialog("Page 3: A B");
            const int clicks = c.clicks;
            const int id = run_with<dlg_error_continue>(dialog, [clicks](dlg_error_continue& d) {
                for (int i = 0; i < clicks; ++i)
                    click(&d, kDlgDontShow);
                // Escape ends the dialog with kDlgContinue whatever the check box shows.
                QTest::keyClick(&d, Qt::Key_Escape);
            });
            QVERIFY2(id == kDlgContinue, c.name);
            QVERIFY2(dialog.dont_show_again() == c.want, c.name);
            QVERIFY2(dialog.findChild<QCheckBox*>(QString::number(kDlgDontShow))->isChecked() ==
                         c.want,
                     c.name);
        }

        dlg_error_continue dialog("Two\nlines");
        QString caption, text;
        const int id = run_with<dlg_error_continue>(dialog, [&](dlg_error_continue& d) {
            caption = d.windowTitle();
            text = label_text(&d);
            click(&d, kDlgAbort);
        });
        QCOMPARE(id, kDlgAbort);
        // No shell exists in this test, so the caption is the bare "Error".
        QCOMPARE(caption, QString("Error"));
        QCOMPARE(text, QString("Two\nlines"));

        // The close box continues too.
        dlg_error_continue closed("x");
        // Closing the window also gives kDlgContinue, like Escape.
        QCOMPARE(run_with<dlg_error_continue>(closed, [](dlg_error_continue& d) { d.close(); }),
                 kDlgContinue);
    }

    void internal_error_dialog_stays_on_escape_and_copies()
    {
        // A shown shell titled "T", so the caption expected below is "T Error".
        shown_shell wizard;
        const std::string text = "Internal error: \ncode=615c37";
        dlg_error_ex dialog(text);
        bool stayed = false;
        QString caption, shown;
        const int id = run_with<dlg_error_ex>(dialog, [&](dlg_error_ex& d) {
            QTest::keyClick(&d, Qt::Key_Escape);
            d.close();
            // Read after both Escape and close(): neither may end this dialog.
            stayed = d.isVisible();
            caption = d.windowTitle();
            shown = label_text(&d);
            // Copy ends the dialog with kDlgCopy and puts the whole text on the clipboard.
            click(&d, kDlgCopy);
        });
        QVERIFY(stayed);
        QCOMPARE(id, kDlgCopy);
        QCOMPARE(caption, QString("T Error"));
        QCOMPARE(shown, QString("Internal error: \ncode=615c37"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(text));

        dlg_error_ex ok("x");
        QCOMPARE(run_with<dlg_error_ex>(ok, [](dlg_error_ex& d) { click(&d, kDlgOk); }), kDlgOk);
    }

    void send_bug_opens_the_mail_composer()
    {
        catcher_.urls.clear();
        {
            shown_shell wizard;
            dlg_error_ex dialog("Internal error: \ncode=615c37 & more?");
            // "Send bug" is the default button: Enter sends.
            const int id = run_with<dlg_error_ex>(
                dialog, [](dlg_error_ex& d) { QTest::keyClick(&d, Qt::Key_Return); });
            QCOMPARE(id, kDlgSendBug);
        }
        QCOMPARE(catcher_.urls.size(), 1);
        const QUrl url = catcher_.urls[0];
        QCOMPARE(url.scheme(), QString("mailto"));
        // The recipient is the path part of the mailto URL.
        QCOMPARE(url.path(), QString::fromLatin1(tk_support_address()));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QString("Bug report on T"));
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                 QString("Internal error: \r\ncode=615c37 & more?"));
        // The query is percent-encoded: no raw blank, line end or ampersand of the text.
        const QByteArray encoded = url.toEncoded();
        QVERIFY(encoded.contains("subject=Bug%20report%20on%20T"));
        // %0D%0A is the line end, %20 the blank, %3D the equals sign, %26 the ampersand and %3F
        // the question mark.
        QVERIFY(encoded.contains("%0D%0Acode%3D615c37%20%26%20more%3F"));

        // Without a shell the subject ends after "on ".
        catcher_.urls.clear();
        dlg_error_ex dialog("x");
        run_with<dlg_error_ex>(dialog, [](dlg_error_ex& d) { click(&d, kDlgSendBug); });
        QCOMPARE(catcher_.urls.size(), 1);
        // The subject is "Bug report on " plus the shell's title, which is empty without a shell.
        QCOMPARE(QUrlQuery(catcher_.urls[0]).queryItemValue("subject", QUrl::FullyDecoded),
                 QString("Bug report on "));
    }

    void mail_url_of_an_address()
    {
        const QUrl url = platform::mail_url("help@example.org", "S", "a\r\nb\nc");
        // A "\r\n" and a lone "\n" both become %0D%0A, so an existing CRLF is not doubled.
        QCOMPARE(url.toEncoded(),
                 QByteArray("mailto:help@example.org?subject=S&body=a%0D%0Ab%0D%0Ac"));
    }

    void shell_open_goes_through_the_desktop()
    {
        url_catcher files;
        QDesktopServices::setUrlHandler("file", &files, "open");
        // A name with blanks, a semicolon and "$(x)" must reach the file handler as one local-file
        // URL with the name unchanged.
        QVERIFY(platform::shell_open("/tmp/a b;$(x).rtf"));
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(files.urls.size(), 1);
        QCOMPARE(files.urls[0].toLocalFile(), QString("/tmp/a b;$(x).rtf"));
    }

private:
    url_catcher catcher_;
};

// QTEST_MAIN creates a QApplication, which the dialogs and the clipboard need.
QTEST_MAIN(error_dialogs_test)
#include "error_dialogs_test.moc"
