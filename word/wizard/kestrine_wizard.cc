/*
 * Builds the Kestrine conversion wizard from a converter, an access wrapper over it, a shell and
 * five pages, then adds the pages to the shell in the order the user walks them. The settings page
 * holds a reference to the converter, and the files, progress and finish pages are handed the
 * wrapper, so the destructor drops every page before those members go.
 */
#include "word/wizard/kestrine_wizard.h"

#include <cstdio>
#include <string>

namespace {

// Formats the shell title. With 2 and 3 it gives "Kestrine 2.3", 12 characters, well inside the
// 32-byte buffer.
std::string title()
{
    char text[32];
    std::snprintf(text, sizeof text, "Kestrine %d.%d", 2, 3);
    return text;
}

} // namespace

// Members are built in declaration order: converter first, then access_ over it, then shell_ with
// the formatted title.
kestrine_wizard::kestrine_wizard()
    : converter(kestrix_build::wizard), access_(converter), shell_(title(), 501, 311, 312)
{
    // A failure outside the toolkit's family is shown in the error box; the wizard goes on to
    // its finish page.
    converter.unexpected_error = [](const std::string& text) { wizard_shell::error(text); };

    welcome = std::make_unique<welcome_page>("Welcome to the Kestrine\nConversion Wizard\n",
                                             "MS Word format. Click 'Next' to continue.");
    files = std::make_unique<sel_file_page>(
        access_,
        sel_file_page::form{"Step 1 of 3", "MS &Word document name:", "MS Word Documents (.doc)",
                            "*.doc", "doc", sel_file_page::dest_rules::word});
    settings = std::make_unique<settings_page>(converter);
    // The progress page is handed the finish page's id along with its own texts.
    progress = std::make_unique<progress_page>(access_, "Step 3 of 3",
                                               "converting your PDF document into MS Word format.",
                                               gui_finish_page::page_id);
    finish = std::make_unique<gui_finish_page_ex>(
        access_,
        "Wizard has converted your PDF document into\nMS Word format successfully.\n\nClick "
        "'Finish' to exit the wizard.",
        "There were some errors while converting the document.\nClick 'Finish' to exit the "
        "wizard.",
        "Select the checkbox below to open the resulting file\nwith MS Word (it must be "
        "installed on your system).");
    for (wizard_page* page : std::initializer_list<wizard_page*>{
             welcome.get(), files.get(), settings.get(), progress.get(), finish.get()})
        shell_.add_page(page);
}

// The pages are reset in reverse of their creation, all before shell_, access_ and converter are
// destroyed.
kestrine_wizard::~kestrine_wizard() noexcept
{
    finish.reset();
    progress.reset(); // waits for a stopped worker
    settings.reset();
    files.reset();
    welcome.reset();
}
