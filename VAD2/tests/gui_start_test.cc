// The program start's GUI check: without any GUI platform the wizard says so and ends with -1
// instead of letting the toolkit abort.
#include <QProcess>
#include <QTest>

class gui_start_test : public QObject
{
    Q_OBJECT

private slots:
    void no_gui_platform_ends_with_255()
    {
        const struct
        {
            const char* name;
            const char* variable; // the one GUI variable set, or null
            const char* value;
            int want_exit;
            const char* want_stderr;
        } cases[] = {
            {"none", nullptr, nullptr, 255, "Failed to initialize GUI library\n"},
            {"empty DISPLAY", "DISPLAY", "", 255, "Failed to initialize GUI library\n"},
            {"offscreen platform", "QT_QPA_PLATFORM", "offscreen", 0, ""},
        };
        for (const auto& c : cases) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(name);
            if (c.variable != nullptr)
                env.insert(c.variable, c.value);
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(MW_GUI_PROBE, {});
            QVERIFY2(probe.waitForFinished(30000), c.name);
            QVERIFY2(probe.exitStatus() == QProcess::NormalExit, c.name);
            QVERIFY2(probe.exitCode() == c.want_exit, c.name);
            const QByteArray err = probe.readAllStandardError();
            if (c.want_exit != 0)
                QVERIFY2(err == c.want_stderr, c.name);
        }
    }

    void an_internal_error_on_the_worker_shows_its_dialog_and_ends_with_255()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(MW_GUI_PROBE, {"internal"});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 255);
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardOutput()),
                 QString("dlg_error_ex|T Error|Internal error: \ncode=615c37|gui thread\n"));
    }
};

QTEST_GUILESS_MAIN(gui_start_test)
#include "gui_start_test.moc"
