/*
 * Assembles the wizard program around one converter: unexpected conversion errors go to the
 * shell's error box, the welcome, files, progress and finish pages are built on the converter's
 * access wrapper, and the shell gets the pages in the order the user walks them. Members start in
 * declaration order, so the converter exists before the wrapper that refers to it and before the
 * shell. The destructor ends the pages before any member goes.
 */
#include "text/wizard/mirabond_wizard.h"

#include <cstdio>
#include <string>

namespace {

// Builds the shell's title from the two version parts; 32 characters hold it with room to spare.
std::string title()
{
    char text[32];
    std::snprintf(text, sizeof text, "Mirabond %d.%d", 2, 1);
    return text;
}

} // namespace

mirabond_wizard::mirabond_wizard() : access_(converter), shell_(title(), 501, 311, 312)
{
    // A failure outside the toolkit's family is shown in the error box; the wizard goes on to
    // its finish page.
    converter.unexpected_error = [](const std::string& text) { wizard_shell::error(text); };

    welcome = std::make_unique<welcome_page>("Welcome to the Mirabond\nConversion Wizard\n",
                                             "plain text format. Click 'Next' to continue.");
    files = std::make_unique<sel_file_page>(
        access_, sel_file_page::form{"Step 1 of 2", "Plain &text file name:", "Text Files (.txt)",
                                     "*.txt", "txt", sel_file_page::dest_rules::text});
    progress = std::make_unique<progress_page>(
        access_, "Step 2 of 2", "converting your PDF document into plain text format.",
        gui_finish_page::page_id);
    finish = std::make_unique<gui_finish_page_ex>(
        access_,
        "Wizard has converted your PDF document into\nplain text format successfully.\n\nClick "
        "'Finish' to exit the wizard.",
        "There were some errors while converting the document.\nClick 'Finish' to exit the "
        "wizard.",
        "Select the checkbox below to open the resulting file\nwith the default text viewer "
        "installed on your system.");
    // Next leads from welcome to files, and the progress page turns to the finish page by its id.
    for (wizard_page* page : std::initializer_list<wizard_page*>{welcome.get(), files.get(),
                                                                 progress.get(), finish.get()})
        shell_.add_page(page);
}

// The pages end in the body, finish first, so the progress page's wait for its worker runs while
// the shell and converter still exist; members are destroyed only after the body.
mirabond_wizard::~mirabond_wizard() noexcept
{
    finish.reset();
    progress.reset(); // waits for a stopped worker
    files.reset();
    welcome.reset();
}
