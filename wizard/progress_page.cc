#include "wizard/progress_page.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "TK/error_handler.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "VAD2/g_wiz_sh.h"
#include "wizard/wizard_converter.h"

namespace {
constexpr auto kWorkerPoll =
    std::chrono::milliseconds(10); // how often the end of a stopped worker is checked
}

progress_page::progress_page(wizard_converter& converter,
                             const std::string& step,
                             const std::string& second_line,
                             int finish_id)
    : wizard_page(page_id,
                  kind::middle,
                  QString::fromStdString(step),
                  "Document converting is in progress"),
      converter_(converter), finish_id_(finish_id), thread_(converter.task())
{
    place(new QLabel("Document converting is in progress. Please wait until the wizard "
                     "completes"),
          0, 7, 0, 300, 8);
    place(new QLabel(QString::fromStdString(second_line)), 0, 7, 9, 300, 8);
    bar_ = place(new QProgressBar, bar_id, 7, 40, 300, 12);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    status_ = place(new QLabel, status_id, 7, 60, 300, 8);
    status_->setAlignment(Qt::AlignHCenter);
}

progress_page::~progress_page()
{
    end_worker();
}

bool progress_page::page_init()
{
    wizard_shell::instance().set_wizard_buttons(0);
    bar_->setValue(0);
    if (!thread_.running() && !converter_.task().done) {
        try {
            thread_.start();
        } catch (const tk_exception& e) {
            error_handler::instance().handle(e, true);
        }
    }
    return true;
}

void progress_page::on_timer()
{
    wizard_shell& shell = wizard_shell::instance();
    const double progress = converter_.progress();
    if (converter_.task().done) {
        shell.stop_timer();
        shell.set_cur_sel_id(finish_id_);
    }
    bar_->setValue(static_cast<int>(progress));
    char text[256];
    std::snprintf(text, sizeof text, "Processing page %ld of %ld", converter_.pages_done(),
                  converter_.page_count());
    status_->setText(text);
}

bool progress_page::on_cancel()
{
    if (!wizard_page::on_cancel())
        return false;
    // The worker ends at its next check; the wizard closes at once and waits for it when the
    // page ends.
    if (thread_.running())
        converter_.task().request_stop();
    return true;
}

void progress_page::on_help()
{
    wizard_shell::instance().display_help();
}

void progress_page::end_worker()
{
    if (!thread_.running())
        return;
    converter_.task().request_stop();
    // A worker may be waiting for an answer of the user-interface thread (a message box), so
    // this thread keeps serving events until the worker has ended.
    while (thread_.running()) {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(kWorkerPoll);
    }
    thread_.cleanup();
}
