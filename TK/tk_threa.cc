#include "TK/tk_threa.h"

#include <chrono>
#include <system_error>

#include "TK/tk_except.h"
#include "TK/tk_log.h"

#define TK_THREA_TAG "..\\TK/tk_threa.cc"

namespace {

// The task that runs on this thread, for the checks of tk_stop_requested.
thread_local tk_runnable* t_current_task = nullptr;

constexpr auto kWaitStep = std::chrono::milliseconds(100); // one step of the default poll
constexpr auto kWaitSlice = std::chrono::milliseconds(5);  // how soon a wait sees a stop

} // namespace

void tk_runnable::operator()()
{
    while (!is_ready()) {
        if (stop_requested())
            return;
        wait();
    }
    execute();
}

void tk_runnable::wait()
{
    const auto end = std::chrono::steady_clock::now() + kWaitStep;
    while (!stop_requested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kWaitSlice,
                                                                                 end - now));
    }
}

bool tk_stop_requested()
{
    return t_current_task != nullptr && t_current_task->stop_requested();
}

void tk_check_stop()
{
    if (tk_stop_requested())
        throw tk_final_exception();
}

tk_run_scope::tk_run_scope(tk_runnable* task) : previous_(t_current_task)
{
    t_current_task = task;
}

tk_run_scope::~tk_run_scope()
{
    t_current_task = previous_;
}

tk_thread::tk_thread(bool owns_task) : owns_task_(owns_task) {}

tk_thread::~tk_thread()
{
    try {
        if (running())
            stop();
        else
            cleanup();
    } catch (...) {
        // a destructor reports nothing; the checks above leave no assertion to raise here
    }
}

tk_runnable* tk_thread::create_task()
{
    owns_task_ = true;
    return new tk_runnable;
}

bool tk_thread::running() const
{
    return thread_.joinable() && !ended_.load();
}

void tk_thread::start()
{
    TK_ASSERT_AT(!running(), TK_THREA_TAG, 92);
    cleanup();
    TK_ASSERT_AT(task_ == nullptr, TK_THREA_TAG, 100);
    task_ = create_task();
    TK_ASSERT_AT(task_ != nullptr, TK_THREA_TAG, 105);
    task_->clear_stop();
    failure_ = nullptr;
    ended_.store(false);
    try {
        thread_ = std::thread(&tk_thread::entry, this, task_);
    } catch (const std::system_error& e) {
        ended_.store(true);
        tk_log(3, "tk_thread::start: %s", e.what());
        cleanup();
        throw tk_exception(e.what(), 1);
    }
}

void tk_thread::stop()
{
    TK_ASSERT_AT(running(), TK_THREA_TAG, 55);
    task_->request_stop();
    thread_.join();
    cleanup();
}

void tk_thread::cleanup()
{
    TK_ASSERT_AT(!running(), TK_THREA_TAG, 71);
    if (thread_.joinable())
        thread_.join(); // the worker has ended; this only releases it
    if (owns_task_)
        delete task_;
    task_ = nullptr;
}

void tk_thread::entry(tk_thread* self, tk_runnable* task)
{
    // An exception must not leave the worker (that would end the process): it is kept for the
    // owner, who finds the run ended.
    try {
        TK_ASSERT_AT(task != nullptr, TK_THREA_TAG, 149);
        tk_run_scope scope(task);
        (*task)();
    } catch (...) {
        self->failure_ = std::current_exception();
    }
    self->ended_.store(true);
}

tk_converter::tk_converter()
{
    tk_log(2, "tk_converter::ctor");
}
