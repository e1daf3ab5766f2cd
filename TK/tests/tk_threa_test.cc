/*
 * Tests tk_thread, which runs the task from create_task on a worker thread, together with the
 * tasks it runs. start asserts if the thread is already running; otherwise it cleans up a finished
 * run and deletes the old task when the thread owns it. stop asks for a cooperative stop, which a
 * task sees through tk_check_stop. An exception that escapes the task is kept in failure() for the
 * caller. tk_runnable's call operator polls is_ready, calling wait between polls, then calls
 * execute once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TK/tk_except.h"
#include "TK/tk_threa.h"

namespace {

using namespace std::chrono_literals;

// Expected assertion text for a line of the thread source.
std::string threa_assertion(int line)
{
    return tk_assertion_text("..\\TK/tk_threa.cc", line);
}

// Waits (bounded) until the predicate holds.
template <class P> bool eventually(P p)
{
    // Polls every millisecond for about two seconds, then checks once more so the result reflects
    // the final state.
    for (int i = 0; i < 2000 && !p(); ++i)
        std::this_thread::sleep_for(1ms);
    return p();
}

// A task that blocks until released, counting its runs and deletions.
struct Gate : tk_runnable
{
    // The flags and counters live in the owning GateThread, so they outlive each Gate the thread
    // deletes.
    std::atomic<bool>* open;
    std::atomic<int>* runs;
    std::atomic<int>* deleted;
    Gate(std::atomic<bool>* o, std::atomic<int>* r, std::atomic<int>* d) : open(o), runs(r), deleted(d) {}
    // Counts deletions, so the test can see when the thread frees an owned task.
    ~Gate() override { ++*deleted; }
    bool is_ready() override { return open->load(); }
    void wait() override { std::this_thread::sleep_for(1ms); }
    void execute() override { ++*runs; }
};

struct GateThread : tk_thread
{
    std::atomic<bool> open{false};
    std::atomic<int> runs{0}, created{0}, deleted{0};
    // Passing true has the thread delete the tasks it created, as the deletion count shows after a
    // restart.
    GateThread() : tk_thread(true) {}
    tk_runnable* create_task() override
    {
        ++created;
        return new Gate(&open, &runs, &deleted);
    }
};

TEST(Thread, DoubleStartAssertsAndRestartAfterTheTaskEnded)
{
    GateThread t;
    // The gate is closed, so the task keeps polling and the thread stays running.
    t.start();
    EXPECT_TRUE(t.running());
    try {
        t.start();
        FAIL() << "second start while running";
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), threa_assertion(92).c_str());
    }
    // cleanup is refused with an assertion while the worker runs.
    try {
        t.cleanup();
        FAIL() << "cleanup while running";
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), threa_assertion(71).c_str());
    }
    tk_runnable* first = t.task();
    // Opening the gate lets the task execute once and end.
    t.open = true;
    ASSERT_TRUE(eventually([&] { return !t.running(); }));
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(t.failure(), nullptr);

    t.start(); // cleans up the ended run, creates a new task
    EXPECT_EQ(t.created, 2);
    EXPECT_EQ(t.deleted, 1) << "the owned first task was not deleted";
    ASSERT_TRUE(eventually([&] { return !t.running(); }));
    EXPECT_EQ(t.runs, 2);
    (void)first;
}

TEST(Thread, StopIsCooperativeAndEndsTheDefaultTask)
{
    tk_thread t; // default task: a loop that only a stop ends
    t.start();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(t.running());
    const auto before = std::chrono::steady_clock::now();
    // stop must return quickly, leave the thread stopped and clear its task; a second stop with
    // nothing running asserts.
    t.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.task(), nullptr);
    try {
        t.stop();
        FAIL() << "stop when not running";
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), threa_assertion(55).c_str());
    }
}

// A converter-like task that checks for a stop between its pages.
struct Pages : tk_converter
{
    std::atomic<int> pages{0};
    // Checks for a stop before each page; the stop arrives as tk_final_exception, which sets done
    // and ends the task normally.
    void operator()() override
    {
        try {
            for (;;) {
                tk_check_stop();
                ++pages;
                std::this_thread::sleep_for(1ms);
            }
        } catch (const tk_final_exception&) {
            done = true;
        }
    }
};

struct NotOwning : tk_thread
{
    tk_runnable* the_task;
    // Passing false leaves the task with the caller, so the caller's object outlives the thread.
    explicit NotOwning(tk_runnable* t) : tk_thread(false), the_task(t) {}
    tk_runnable* create_task() override { return the_task; }
};

TEST(Thread, DestructorStopsTheRunningConverterAndLeavesItAlive)
{
    Pages conv;
    EXPECT_FALSE(conv.done);
    {
        NotOwning t(&conv);
        t.start();
        ASSERT_TRUE(eventually([&] { return conv.pages > 2; }));
    } // the destructor requests the stop and waits
    EXPECT_TRUE(conv.done);
    const int pages = conv.pages;
    std::this_thread::sleep_for(10ms);
    // The page count must not change after the destructor, so the worker has ended and not merely
    // been asked to.
    EXPECT_EQ(conv.pages, pages) << "the worker outlived its wrapper";
    EXPECT_FALSE(tk_stop_requested()) << "the main thread has no task to stop";
}

struct Throws : tk_runnable
{
    // The exception escapes operator() on the worker thread.
    void operator()() override { throw tk_exception("worker failed", 1); }
};

struct NullTask : tk_thread
{
    tk_runnable* create_task() override { return nullptr; }
};

TEST(Thread, FailuresStayOnTheWorkerSideAndNullTaskAsserts)
{
    Throws task;
    NotOwning t(&task);
    t.start();
    ASSERT_TRUE(eventually([&] { return !t.running(); }));
    // The escaped exception is kept as an exception_ptr, which the caller can rethrow with its
    // text intact.
    ASSERT_NE(t.failure(), nullptr);
    try {
        std::rethrow_exception(t.failure());
    } catch (const tk_exception& e) {
        EXPECT_STREQ(e.what(), "worker failed");
    }
    NullTask n;
    try {
        // A null task from create_task makes start raise an assertion.
        n.start();
        FAIL();
    } catch (const tk_mail_assertion& a) {
        EXPECT_STREQ(a.what(), threa_assertion(105).c_str());
    }
}

TEST(Runnable, ReadyTaskExecutesOnceOnTheCallingThread)
{
    struct Ready : tk_runnable
    {
        int polls = 0, runs = 0;
        // Becomes ready on the third poll, so the call operator waits twice and then executes
        // once.
        bool is_ready() override { return ++polls > 2; }
        void wait() override {}
        void execute() override { ++runs; }
    } r;
    r();
    EXPECT_EQ(r.polls, 3);
    EXPECT_EQ(r.runs, 1);
}

} // namespace
