// A conversion runs as a task (tk_runnable). In a wizard the progress page hands the converter to
// the thread wrapper tk_thread, which runs it on a worker thread; an agent calls the task's run
// operation directly.
//
// Stopping is cooperative: tk_thread::stop requests a stop (an atomic flag of the task) and waits
// for the worker to end. The default run loop checks the flag while it waits; a converter checks
// it between pages and at every output-device dump through tk_stop_requested() or
// tk_check_stop(), which also work on the agents' main thread (where nothing requests a stop).
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <thread>

// The task: a run operation whose default polls is_ready in wait steps and then executes.
class tk_runnable
{
public:
    tk_runnable() = default;
    virtual ~tk_runnable() = default;
    tk_runnable(const tk_runnable&) = delete;
    tk_runnable& operator=(const tk_runnable&) = delete;

    // While is_ready is false: wait, and ask again; then execute. The loop also ends (without
    // execute) when a stop was requested. With the defaults it ends only by a stop.
    virtual void operator()();
    virtual bool is_ready() { return false; }
    // Sleeps 100 ms, waking early when a stop is requested.
    virtual void wait();
    virtual void execute() {}

    // Asks the task to end at its next check; safe from any thread.
    void request_stop() { stop_.store(true); }
    bool stop_requested() const { return stop_.load(); }
    // Forgets an earlier request (the wrapper calls it before each start).
    void clear_stop() { stop_.store(false); }

private:
    std::atomic<bool> stop_{false};
};

// True when the task that runs on the calling thread (through tk_thread, or a tk_converter whose
// run operation is inside tk_run_scope) has been asked to stop.
bool tk_stop_requested();
// Throws tk_final_exception when tk_stop_requested(): the converters catch it first and end
// the conversion without a report.
void tk_check_stop();

// Makes `task` the current task of the calling thread for the scope (the thread wrapper does it
// for its worker; an agent may do it around a direct call).
class tk_run_scope
{
public:
    explicit tk_run_scope(tk_runnable* task);
    ~tk_run_scope();
    tk_run_scope(const tk_run_scope&) = delete;
    tk_run_scope& operator=(const tk_run_scope&) = delete;

private:
    tk_runnable* previous_;
};

// The thread wrapper: runs the task of create_task on a worker thread.
//   idle -> running (start) -> ended (the task returned) -> idle (cleanup, or the next start)
class tk_thread
{
public:
    explicit tk_thread(bool owns_task = true);
    virtual ~tk_thread();
    tk_thread(const tk_thread&) = delete;
    tk_thread& operator=(const tk_thread&) = delete;

    // The task to run; the default makes a new plain tk_runnable and sets owns_task.
    virtual tk_runnable* create_task();

    // Starts a worker on a new task. Starting while running is an internal error; an ended
    // run is cleaned up first. A thread that cannot be created throws tk_exception (level 1)
    // and leaves the wrapper idle.
    void start();
    // Requests a stop of the running task and waits until the worker has ended, then cleans up.
    // Not running is an internal error.
    void stop();
    // Forgets the ended worker and the task (deleting it when owned). Running is an internal
    // error.
    void cleanup();

    // A worker exists and has not ended.
    bool running() const;
    tk_runnable* task() const { return task_; }
    bool owns_task() const { return owns_task_; }
    // A failure that escaped the task's run operation in the last run (none when it returned).
    std::exception_ptr failure() const { return failure_; }

protected:
    bool owns_task_;

private:
    static void entry(tk_thread* self, tk_runnable* task);

    std::thread thread_;
    tk_runnable* task_ = nullptr;
    std::atomic<bool> ended_{true};
    std::exception_ptr failure_;
};

// The base of the three converters: the source and destination paths and the done flag that
// ends the wizard's progress display. The derived converters override the run operation with
// the whole conversion.
class tk_converter : public tk_runnable
{
public:
    tk_converter();
    ~tk_converter() override = default;

    // Set when a conversion has ended; read by the wizard's progress timer on another thread.
    std::atomic<bool> done{false};
    std::string src;  // source PDF path
    std::string dest; // destination path (a folder in the HTML product)
};
