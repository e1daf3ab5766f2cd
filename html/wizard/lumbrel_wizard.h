// The objects of lumbrel-wizard, in the order of their construction: the converter (it loads
// the settings), the shell titled "Lumbrel 1.3", and the four pages (welcome, files with the
// destination folder and the HTML options, progress, finish). They are destroyed in reverse;
// the converter saves the settings last, also after Cancel.
#pragma once

#include <memory>

#include "VAD2/g_wiz_sh.h"
#include "html/lumbrix_convertor.h"
#include "html/wizard/html_finish_page.h"
#include "html/wizard/html_sel_file_page.h"
#include "wizard/progress_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_converter.h"
#include "wizard/wizard_program.h"

class lumbrel_wizard : public wizard_program
{
public:
    lumbrel_wizard();
    ~lumbrel_wizard() noexcept override;

    wizard_shell& shell() override { return shell_; }

    lumbrix_convertor converter;

private:
    wizard_converter_of<lumbrix_convertor> access_;
    wizard_shell shell_;

public:
    std::unique_ptr<welcome_page> welcome;
    std::unique_ptr<html_sel_file_page> files;
    std::unique_ptr<progress_page> progress;
    std::unique_ptr<html_finish_page> finish;
};
