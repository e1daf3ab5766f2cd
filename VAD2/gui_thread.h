// Windows, dialogs, message boxes and timers belong to the user-interface thread. The worker
// thread of a conversion reports errors and starts the progress timer; these helpers carry such
// requests over to the user-interface thread:
//
//   gui_call   runs a function there and waits for its result (modal boxes and dialogs);
//   gui_post   queues a function there and returns at once (the timer start).
//
// The user-interface thread never waits for the worker while the worker waits for it: a waiting
// worker also watches its task's stop flag, and when the wizard asks the task to stop (Cancel on
// the progress page) the wait ends with the caller's fallback answer, so the wizard's join of the
// worker cannot lock up behind a box that will never be shown.
#pragma once

#include <functional>
#include <memory>
#include <optional>

class QObject;

// True on the thread that runs the application's event loop (and when there is no application:
// then every thread is its own user-interface thread).
bool is_gui_thread();

// Runs fn on the user-interface thread (directly when called there) and waits until it returned.
// A failure thrown by fn is thrown again to the caller. False when the wait was given up because
// the calling thread's task was asked to stop; fn then still runs, or is dropped when it had not
// started yet.
bool gui_invoke(std::function<void()> fn);

// Queues fn to the user-interface thread and returns. False when there is no application.
bool gui_post(std::function<void()> fn);
// The same, dropped when `context` is destroyed before fn runs (fn may use the context).
bool gui_post(QObject* context, std::function<void()> fn);

// gui_invoke with a result: the value fn returned, or `given_up` when the wait was given up.
template <class R> R gui_call(std::function<R()> fn, R given_up)
{
    auto result = std::make_shared<std::optional<R>>();
    if (!gui_invoke([fn = std::move(fn), result] { *result = fn(); }) || !result->has_value())
        return given_up;
    return std::move(**result);
}
