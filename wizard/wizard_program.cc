/*
 * Sets up the GUI check, the application, the wizard forms and the error handler, then builds the
 * product's program and runs it inside the try block, so any exception that escapes the product's
 * program ends up in the error handler or the error box.
 */
#include "wizard/wizard_program.h"

#include <exception>

#include <QApplication>

#include "TK/error_handler.h"
#include "TK/tk_except.h"
#include "VAD2/g_wiz_sh.h"
#include "VAD2/wizard_forms.h"

int wizard_program::run()
{
    return shell().run();
}

int wizard_main(int argc, char** argv, const std::function<std::unique_ptr<wizard_program>()>& make)
{
    check_common_controls();
    QApplication app(argc, argv);
    install_wizard_forms();
    error_handler handler(std::make_unique<wizard_error_reporter>());
    // Stays 0 when an exception ends the run, so a failed run still exits with 0.
    int code = 0;
    try {
        std::unique_ptr<wizard_program> program = make();
        code = program->run();
    } catch (const tk_exception& e) {
        error_handler::instance().handle(e, true);
    } catch (const std::exception& e) {
        wizard_shell::error(e.what());
    }
    return code;
}
