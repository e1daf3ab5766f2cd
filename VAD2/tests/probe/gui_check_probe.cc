// A program start reduced to what the GUI start test needs:
//   (no argument)  the GUI check: exit 0 when the application object could be made;
//   internal       a level-2 failure on a worker thread: the internal-error dialog comes up on
//                  the user-interface thread (its caption and text go to standard output), is
//                  answered with OK, and the process ends with -1;
//   copy           the same, answered with "Copy to clipboard".
#include <cstdio>
#include <cstring>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include "TK/error_handler.h"
#include "VAD2/dlg_error.h"
#include "VAD2/g_wiz_pg.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/wizard_forms.h"

namespace {
class plain_page : public wizard_page
{
public:
    plain_page() : wizard_page(103, kind::welcome) {}
    bool page_init() override { return true; }
};
} // namespace

int main(int argc, char** argv)
{
    check_common_controls();
    QApplication app(argc, argv);
    const bool copy = argc >= 2 && std::strcmp(argv[1], "copy") == 0;
    if (argc < 2 || (std::strcmp(argv[1], "internal") != 0 && !copy))
        return 0;

    install_wizard_forms();
    error_handler handler(std::make_unique<wizard_error_reporter>());
    wizard_shell shell("T", 0, 0, 0);
    plain_page page;
    shell.add_page(&page);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [copy] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != "dlg_error_ex")
            return;
        const auto* text = modal->findChild<QLabel*>(QString::number(kDlgMessage));
        std::printf("%s|%s|%s|%s\n", qPrintable(modal->objectName()),
                    qPrintable(modal->windowTitle()),
                    text != nullptr ? qPrintable(text->text()) : "",
                    QThread::currentThread() == qApp->thread() ? "gui thread" : "other thread");
        std::fflush(stdout);
        modal->findChild<QAbstractButton*>(QString::number(copy ? kDlgCopy : kDlgOk))->click();
    });
    poll.start(10);
    std::thread worker;
    QTimer::singleShot(0, [&] {
        worker =
            std::thread([] { error_handler::instance().handle(tk_mail_assertion("a", 7), true); });
    });
    shell.run();
    worker.join();
    return 0; // not reached: the handler ends the process
}
