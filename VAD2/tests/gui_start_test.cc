// The program start's GUI check: without a GUI platform that answers, the wizard says so and
// ends with -1 instead of letting the toolkit abort.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VAD2/tests/x_clipboard_manager.h"

namespace {
// A display name no X server answers on: no server holds its lock file.
QString dead_x_display()
{
    // Scans display numbers 93 to 399; a number is free when neither its X lock file nor its
    // socket exists.
    for (int n = 93; n < 400; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    // Falls back to 93 when every number in the range is taken.
    return QStringLiteral(":93");
}
} // namespace

class gui_start_test : public QObject
{
    Q_OBJECT

private slots:
    void no_gui_platform_ends_with_255()
    {
        const QString dead = dead_x_display();
        // A socket path in a directory that does not exist, so no compositor can answer on it.
        const QString gone = QDir::temp().filePath("mw-no-such-dir/wayland-gone");
        const struct
        {
            const char* name;
            std::vector<std::pair<const char*, QString>> variables; // the GUI variables set
            // The exit status 255 is -1 cut to the 8 bits a process exit code keeps.
            int want_exit;
        } cases[] = {
            {"none", {}, 255},
            {"empty DISPLAY", {{"DISPLAY", ""}}, 255},
            {"DISPLAY names no server", {{"DISPLAY", dead}}, 255},
            {"xcb asked for, DISPLAY names no server",
             {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", dead}},
             255},
            {"Wayland socket gone", {{"WAYLAND_DISPLAY", gone}}, 255},
            {"wayland asked for, its socket gone",
             {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", gone}},
             255},
            {"neither of two platforms answers",
             {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", gone}, {"DISPLAY", dead}},
             255},
            {"offscreen platform", {{"QT_QPA_PLATFORM", "offscreen"}}, 0},
            {"offscreen after a dead one",
             {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", dead}},
             0},
        };
        for (const auto& c : cases) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Removed first so the test's own display settings cannot leak into a case; each case
            // then sets only its listed variables.
            for (const char* name :
                 {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
                env.remove(name);
            for (const auto& [name, value] : c.variables)
                env.insert(name, value);
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(MW_GUI_PROBE, {});
            // A 30 s limit, so a probe that hangs fails its case instead of the whole run.
            QVERIFY2(probe.waitForFinished(30000), c.name);
            // NormalExit: the probe ended by itself, not by a crash or an abort.
            QVERIFY2(probe.exitStatus() == QProcess::NormalExit, c.name);
            QVERIFY2(probe.exitCode() == c.want_exit, c.name);
            const QByteArray err = probe.readAllStandardError();
            // On failure, standard error must hold exactly this one line.
            if (c.want_exit != 0)
                QVERIFY2(err == "Failed to initialize GUI library\n", c.name);
        }
    }

    void an_internal_error_on_the_worker_shows_its_dialog_and_ends_with_255()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display server.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(MW_GUI_PROBE, {"internal"});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 255);
        // The fields are split by '|': dialog class, caption, text and the thread the dialog ran
        // on, which must be the user-interface thread although the error came from the worker.
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardOutput()),
                 QString("dlg_error_ex|T Error|Internal error: \ncode=615c37|gui thread\n"));
    }

    void a_copied_report_is_handed_to_the_clipboard_manager_before_the_end()
    {
        // On X11 the clipboard lives in the program that copied: the internal-error dialog's
        // "Copy to clipboard" must reach the clipboard manager before the program ends with -1.
        // Without a manager the program still ends, at once.
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        // QSKIP ends this test function as skipped.
        if (xvfb.isEmpty())
            QSKIP("no Xvfb to run an X display on");
        QProcess server;
        // -displayfd 1 makes Xvfb print the display number it chose on standard output; -nolisten
        // tcp keeps it off the network.
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        QVERIFY(server.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return server.canReadLine(); }, 20000));
        // A line such as "99\n" gives the display name ":99".
        const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();

        const struct
        {
            const char* name;
            bool manager;
            // The clipboard text the manager must hold once the probe has ended; only checked when
            // there is a manager.
            std::string want_saved;
        } cases[] = {
            {"with a clipboard manager", true, "Internal error: \ncode=615c37"},
            {"without one", false, ""},
        };
        for (const auto& c : cases) {
            std::unique_ptr<x_clipboard_manager> manager;
            if (c.manager) {
                manager = std::make_unique<x_clipboard_manager>(display.toStdString());
                // The manager has to be ready before the probe copies, or the copied report would
                // find no one to take it.
                QVERIFY2(manager->ready(), c.name);
            }
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("WAYLAND_DISPLAY");
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display);
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(MW_GUI_PROBE, {"copy"});
            QVERIFY2(probe.waitForFinished(30000), c.name);
            QVERIFY2(probe.exitStatus() == QProcess::NormalExit, c.name);
            // Both cases end with 255; without a manager the program does not wait for one.
            QVERIFY2(probe.exitCode() == 255, c.name);
            QVERIFY2(probe.readAllStandardOutput().startsWith("dlg_error_ex|T Error|"), c.name);
            if (manager != nullptr)
                QCOMPARE(manager->saved(), c.want_saved);
        }
        // Ends Xvfb and waits up to 5 s so it does not outlive the test.
        server.terminate();
        server.waitForFinished(5000);
    }
};

// Only a QCoreApplication here: the windows open in the probe processes, not in this one.
QTEST_GUILESS_MAIN(gui_start_test)
#include "gui_start_test.moc"
