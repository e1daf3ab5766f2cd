// The progress page: starts the conversion on a worker thread when it becomes active and shows
// "Processing page N of M" on every tick of the shell's progress timer; when the converter's
// done flag is seen, the timer stops and the finish page becomes active. No buttons but Cancel
// and Help.
//
// Cancel asks the usual question; Yes asks the conversion to stop (the converter checks between
// pages and at every output dump) and the wizard closes. The worker is waited for when the page
// ends, while the user-interface thread keeps serving the worker's dialog requests.
#pragma once

#include <string>

#include "TK/tk_threa.h"
#include "VAD2/g_wiz_pg.h"

class QLabel;
class QProgressBar;
class wizard_converter;

class progress_page : public wizard_page
{
public:
    static constexpr int page_id = 105;
    static constexpr int bar_id = 1321;
    static constexpr int status_id = 1323;

    // finish_id: the page the tick turns to (126, or 106 in the HTML wizard).
    progress_page(wizard_converter& converter,
                  const std::string& step,
                  const std::string& second_line,
                  int finish_id);
    ~progress_page() override;

    bool page_init() override;
    bool on_cancel() override;
    void on_help() override;
    void on_timer() override;

    // Asks a running conversion to stop and waits for the worker to end.
    void end_worker();

private:
    // The worker's task is the converter singleton, which the thread does not own.
    class converter_thread : public tk_thread
    {
    public:
        explicit converter_thread(tk_runnable& task) : tk_thread(false), task_(task) {}
        tk_runnable* create_task() override { return &task_; }

    private:
        tk_runnable& task_;
    };

    wizard_converter& converter_;
    int finish_id_;
    converter_thread thread_;
    QProgressBar* bar_;
    QLabel* status_;
};
