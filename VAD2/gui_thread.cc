/*
 * Moves work onto the thread that runs the application's event loop. gui_invoke runs the function
 * at once on that thread; otherwise it queues a lambda to the application object and waits on a
 * shared call_state, checking the task's stop flag every 20 ms. gui_post only queues and returns.
 * The shared_ptr keeps call_state alive for whichever side finishes last, and given_up lets a
 * lambda that has not started skip fn once the waiter has left.
 */
#include "VAD2/gui_thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "TK/tk_threa.h"

namespace {
// How often a waiting worker looks at its stop flag.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// Every field is read and written under lock, by both the waiting caller and the queued lambda.
struct call_state
{
    std::mutex lock;
    std::condition_variable finished_cv;
    bool finished = false;
    bool given_up = false;
    std::exception_ptr failure;
};
} // namespace

bool is_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no loop to queue to, so the caller itself counts as the
    // user-interface thread.
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool gui_invoke(std::function<void()> fn)
{
    if (is_gui_thread()) {
        fn();
        return true;
    }
    auto state = std::make_shared<call_state>();
    const bool queued = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> guard(state->lock);
                // Checked under the lock, so a lambda runs fn only if the waiter has not given up
                // first; one already past this check finishes, and its result goes unread.
                if (state->given_up)
                    return;
            }
            std::exception_ptr failure;
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(state->lock);
            state->failure = failure;
            state->finished = true;
            state->finished_cv.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued)
        return false;

    std::unique_lock<std::mutex> guard(state->lock);
    while (!state->finished) {
        if (tk_stop_requested()) {
            state->given_up = true;
            return false;
        }
        // A timed wait, so a stop request is seen within about 20 ms even when no notification
        // comes.
        state->finished_cv.wait_for(guard, kStopPoll);
    }
    // The failure fn threw on the user-interface thread is thrown again on the calling thread.
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}

bool gui_post(std::function<void()> fn)
{
    return gui_post(QCoreApplication::instance(), std::move(fn));
}

bool gui_post(QObject* context, std::function<void()> fn)
{
    if (context == nullptr || QCoreApplication::instance() == nullptr)
        return false;
    return QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}
