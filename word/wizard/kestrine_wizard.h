// The objects of kestrine-wizard, in the order of their construction: the converter (it loads
// the settings), the shell titled "Kestrine 2.3", and the five pages (welcome, files, settings,
// progress, finish). They are destroyed in reverse: the pages, the shell, and last the converter,
// which saves the settings, also after Cancel.
#pragma once

#include <memory>

#include "VAD2/g_wiz_sh.h"
#include "wizard/gui_finish_page.h"
#include "wizard/progress_page.h"
#include "wizard/sel_file_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_converter.h"
#include "wizard/wizard_program.h"
#include "word/kestrix_convertor.h"
#include "word/wizard/settings_page.h"

class kestrine_wizard : public wizard_program
{
public:
    kestrine_wizard();
    ~kestrine_wizard() noexcept override;

    wizard_shell& shell() override { return shell_; }

    kestrix_convertor converter;

private:
    wizard_converter_of<kestrix_convertor> access_;
    wizard_shell shell_;

public:
    std::unique_ptr<welcome_page> welcome;
    std::unique_ptr<sel_file_page> files;
    std::unique_ptr<settings_page> settings;
    std::unique_ptr<progress_page> progress;
    std::unique_ptr<gui_finish_page_ex> finish;
};
