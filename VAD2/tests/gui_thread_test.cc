// Requests from the conversion's worker thread: the error handler's boxes and the progress
// timer run on the user-interface thread, and the two threads never wait for each other.
#include <atomic>
#include <thread>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "TK/error_handler.h"
#include "TK/init_conversion.h"
#include "TK/tk_threa.h"
#include "VAD2/dlg_error.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/gui_thread.h"
#include "VAD2/tests/gui_box.h"
#include "VAD2/wizard_forms.h"

namespace {
// A welcome page whose timer callback counts ticks and records whether any tick arrived off the
// application's thread; both fields are atomic because the worker and the user-interface thread
// can reach them while the test reads them.
class ticking_page : public wizard_page
{
public:
    ticking_page() : wizard_page(105, kind::welcome) {}
    bool page_init() override { return true; }
    // off_thread only ever goes from false to true, so a single tick delivered on another thread
    // is enough to fail the timer test, however many later ticks are correct.
    void on_timer() override
    {
        if (QThread::currentThread() != qApp->thread())
            off_thread = true;
        ++ticks;
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> off_thread{false};
};

// A shell with one page, shown at construction, so its boxes and timer exist before any worker
// asks for them. Box captions only carry the title once the shell is shown ("T Error" rather than
// "Error").
struct shown_shell
{
    wizard_shell shell{"T", 0, 0, 0};
    ticking_page page;
    shown_shell()
    {
        // The page is added before show(), because show() activates the first page.
        shell.add_page(&page);
        shell.show();
    }
};

// What a box looked like when it came up, seen from the user-interface thread.
struct box_view
{
    QString caption;
    QString text;
    bool on_gui_thread = false;
    // True when the box came up before the worker's handle() call returned, which shows the worker
    // was blocked waiting for the answer.
    bool worker_waiting = false;
};

// A task that asks a question on its worker and records the answer.
class asking_task : public tk_runnable
{
public:
    void operator()() override
    {
        // question() is called on the worker thread; the shell must carry it to the user-interface
        // thread and hand back the answer.
        answer = wizard_shell::question("Go on?", wiz_default_no) ? 1 : 0;
        asked = true;
    }
    // -1 is never produced by question(), so it tells "never returned" apart from a No (0).
    std::atomic<int> answer{-1};
    // Set only after question() has returned, so true means the worker's wait has ended.
    std::atomic<bool> asked{false};
};

class asking_thread : public tk_thread
{
public:
    asking_thread() : tk_thread(false) {}
    // Hands out its own member task, so the test can read the task's fields after stop().
    tk_runnable* create_task() override { return &task; }
    asking_task task;
};
} // namespace

class gui_thread_test : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any dialog in these tests is built.
    void initTestCase() { install_wizard_forms(); }
    // stop_pollers runs after each test, so a box answerer set up with answer_next_box and never
    // used does not carry into the next test.
    void cleanup() { stop_pollers(); }

    // One handler and one shell are reused through four stages, so dont_show_again, context and
    // the shell's error list carry from each stage into the next.
    void handle_on_the_worker_shows_its_boxes_on_the_gui_thread()
    {
        error_handler handler(std::make_unique<wizard_error_reporter>());
        shown_shell wizard;
        // The context prefixes every message: "A\nB" at level 0 is shown and listed as "Page 3: A
        // B", with the newline turned into a space.
        handler.context = "Page 3";

        // Level 0: the continue dialog; the user ticks "Do not show again" and continues.
        std::atomic<bool> returned{false};
        box_view seen;
        auto box = answer_next_box(
            [&](QWidget* dialog) {
                seen.caption = dialog->windowTitle();
                seen.text = dialog->findChild<QLabel*>(QString::number(kDlgMessage))->text();
                seen.on_gui_thread = QThread::currentThread() == qApp->thread();
                seen.worker_waiting = !returned.load();
                // Ticking "Do not show again" before Continue is what sets
                // handler.dont_show_again, which later stages depend on.
                dialog->findChild<QCheckBox*>(QString::number(kDlgDontShow))->click();
                dialog->findChild<QPushButton*>(QString::number(kDlgContinue))->click();
            },
            &wizard.shell);
        std::thread worker([&] {
            handler.handle(tk_exception("A\nB", 0), true);
            returned = true;
        });
        // The box needs this thread to process events, so waiting here must come before join();
        // joining first would leave the worker blocked on a box that never appears.
        QVERIFY(wait_for([&] { return returned.load(); }));
        worker.join();
        QVERIFY(box->opened);
        QCOMPARE(seen.caption, QString("T Error"));
        QCOMPARE(seen.text, QString("Page 3: A B"));
        QVERIFY(seen.on_gui_thread);
        QVERIFY(seen.worker_waiting);
        QVERIFY(handler.dont_show_again);
        QCOMPARE(wizard.shell.errors, std::vector<std::string>{"Page 3: A B"});

        // Level 1 with the box suppressed: nothing shown, still listed; report_only false throws.
        returned = false;
        // If a box did come up it is closed rather than left open; opened must stay false.
        box = answer_next_box([](QWidget* b) { b->close(); }, &wizard.shell);
        bool thrown = false;
        worker = std::thread([&] {
            try {
                // With report_only false, a level-1 error ends in tk_final_exception. It is caught
                // on the worker because an exception leaving a std::thread's function would
                // terminate the process.
                handler.handle(tk_exception("Bad page", 1), false);
            } catch (const tk_final_exception&) {
                thrown = true;
            }
            returned = true;
        });
        QVERIFY(wait_for([&] { return returned.load(); }));
        worker.join();
        QVERIFY(thrown);
        QVERIFY(!box->opened);
        // The suppressed error is still listed: "Page 3: A B" and "Page 3: Bad page".
        QCOMPARE(wizard.shell.errors.size(), size_t(2));

        // Level 1 shown: the shell's error box, from the worker, and the worker goes on.
        handler.dont_show_again = false;
        handler.context.clear();
        returned = false;
        // Removes the unused closing answerer from the previous stage, which would otherwise take
        // this box instead of the Ok click below.
        stop_pollers();
        box = answer_next_box(
            [&](QWidget* b) {
                seen.worker_waiting = !returned.load();
                seen.on_gui_thread = QThread::currentThread() == qApp->thread();
                click_box(b, QMessageBox::Ok);
            },
            &wizard.shell);
        worker = std::thread([&] {
            handler.handle(tk_exception("Damaged file", 1), true);
            returned = true;
        });
        QVERIFY(wait_for([&] { return returned.load(); }));
        worker.join();
        QVERIFY(box->opened);
        QCOMPARE(box->caption, QString("T Error"));
        QCOMPARE(box->text, QString("Damaged file"));
        QVERIFY(seen.worker_waiting);
        QVERIFY(seen.on_gui_thread);

        // The list keeps the first 20 errors of a run.
        handler.dont_show_again = true;
        worker = std::thread([&] {
            for (int i = 0; i < 30; ++i)
                handler.handle(tk_exception("E" + std::to_string(i), 0), true);
        });
        worker.join();
        // Three entries are already listed, so 17 more fit under the cap of 20: E0 to E16 are kept
        // and E17 to E29 are dropped.
        QCOMPARE(wizard.shell.errors.size(), error_handler::max_listed);
        QCOMPARE(wizard.shell.errors.back(),
                 std::string("E16") /* 3 earlier entries, then E0 to E16 */);
    }

    // No shell is ever shown here, so the error has nowhere to be listed.
    void before_the_first_show_nothing_is_listed()
    {
        error_handler handler(std::make_unique<wizard_error_reporter>());
        wizard_shell shell{"T", 0, 0, 0};
        // Suppressing the box keeps handle() from blocking this thread, which is also the one that
        // would have to show it.
        handler.dont_show_again = true;
        handler.handle(tk_exception("early", 0), true);
        QVERIFY(shell.errors.empty());
    }

    // The worker's question can only be shown when this thread processes events, and it never does
    // before stop().
    void a_stop_ends_the_wait_for_an_unanswered_box()
    {
        shown_shell wizard;
        asking_thread thread;
        thread.start();
        // The question is queued but never answered: the events are not processed while the
        // user-interface thread stops the worker, which must not lock up.
        QThread::msleep(50);
        // stop() has to end the worker's wait itself; if it only waited for the answer, both
        // threads would lock up.
        thread.stop();
        QVERIFY(thread.task.asked);
        QCOMPARE(thread.task.answer.load(), 0); // given up: No
        // The queued question is dropped, not shown later.
        auto box = answer_next_box([](QWidget* b) { b->close(); }, &wizard.shell);
        // qWait processes events, so a question still queued would surface now; it must not.
        QTest::qWait(100);
        QVERIFY(!box->opened);
    }

    // The conversion scope is entered on a worker; the timer it starts must tick on the
    // user-interface thread and stop when asked.
    void the_timer_started_from_the_worker_ticks_on_the_gui_thread()
    {
        shown_shell wizard;
        std::atomic<bool> done{false};
        std::string second_start;
        std::thread worker([&] {
            {
                init_conversion scope(done);
                try {
                    // The scope has already started the timer, so this second start is refused
                    // with a tk_mail_assertion, caught on the worker.
                    wizard.shell.start_timer(kProgressTimerMs);
                } catch (const tk_mail_assertion& e) {
                    second_start = e.message();
                }
            }
        });
        worker.join();
        QVERIFY(done);
        // Leaving the scope does not stop the timer.
        QVERIFY(wizard.shell.timer_running());
        // The expected assertion text names the shell's source position where a second start is
        // refused.
        QCOMPARE(second_start, tk_assertion_text("..\\VAD2/g_wiz_sh.cc", 210));
        // At least two ticks show that the timer repeats, not just that it fired once.
        QVERIFY(wait_for([&] { return wizard.page.ticks.load() >= 2; }));
        QVERIFY(!wizard.page.off_thread);
        wizard.shell.stop_timer();
        QVERIFY(!wizard.shell.timer_running());
        const int ticks = wizard.page.ticks;
        // Three full periods with no new tick show that stop_timer took effect.
        QTest::qWait(3 * kProgressTimerMs);
        QCOMPARE(wizard.page.ticks.load(), ticks);
    }

    // With no shell instance, entering a conversion scope fails with an assertion raised in the
    // singleton header.
    void the_timer_start_without_a_shell_is_an_internal_error()
    {
        std::atomic<bool> done{false};
        try {
            init_conversion scope(done);
            // Reached only if the scope's constructor did not throw.
            QFAIL("no assertion");
        } catch (const tk_mail_assertion& e) {
            QCOMPARE(e.message(), tk_assertion_text("..\\TK/tk_singl.h", 59));
        }
    }

    // gui_call carries a value back from the user-interface thread, and gui_invoke carries an
    // exception back, rethrowing it on the caller's thread.
    void gui_call_runs_on_the_gui_thread_and_passes_failures_back()
    {
        std::atomic<bool> on_gui{false};
        int value = 0;
        std::string failure;
        std::thread worker([&] {
            // The worker gets 42, which shows the lambda ran; the -1 passed alongside is not what
            // comes back.
            value = gui_call<int>(
                [&] {
                    on_gui = is_gui_thread();
                    return 42;
                },
                -1);
            try {
                gui_invoke([] { throw tk_exception("from the GUI thread", 1); });
            } catch (const tk_exception& e) {
                failure = e.message();
            }
        });
        // failure is the last thing the worker sets, so once it is non-empty every earlier result
        // is in place.
        QVERIFY(wait_for([&] { return !failure.empty(); }));
        worker.join();
        QVERIFY(on_gui);
        QCOMPARE(value, 42);
        QCOMPARE(failure, std::string("from the GUI thread"));
    }
};

QTEST_MAIN(gui_thread_test)
#include "gui_thread_test.moc"
