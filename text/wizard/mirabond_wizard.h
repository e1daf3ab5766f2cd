// The objects of mirabond-wizard, in the order of their construction: the converter (it loads
// the settings), the shell titled "Mirabond 2.1", and the four pages (welcome, files, progress,
// finish). They are destroyed in reverse; the converter saves the settings last, also after
// Cancel.
#pragma once

#include <memory>

#include "VAD2/g_wiz_sh.h"
#include "text/mrx_conv.h"
#include "wizard/gui_finish_page.h"
#include "wizard/progress_page.h"
#include "wizard/sel_file_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_converter.h"
#include "wizard/wizard_program.h"

class mirabond_wizard : public wizard_program
{
public:
    mirabond_wizard();
    ~mirabond_wizard() noexcept override;

    wizard_shell& shell() override { return shell_; }

    mirabix_convertor converter;

private:
    wizard_converter_of<mirabix_convertor> access_;
    wizard_shell shell_;

public:
    std::unique_ptr<welcome_page> welcome;
    std::unique_ptr<sel_file_page> files;
    std::unique_ptr<progress_page> progress;
    std::unique_ptr<gui_finish_page_ex> finish;
};
