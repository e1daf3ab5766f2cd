/*
 * Builds the wizard program from the converter, an access wrapper around it, the shell and four
 * pages. Members initialise in declaration order, so access_ wraps a constructed converter and the
 * pages are made after both. The destructor drops the pages, finish first, before the members they
 * were built on.
 */
#include "html/wizard/lumbrel_wizard.h"

#include <cstdio>
#include <string>

namespace {

std::string title()
{
    char text[32];
    std::snprintf(text, sizeof text, "Lumbrel %d.%d", 1, 3);
    return text;
}

} // namespace

lumbrel_wizard::lumbrel_wizard()
    : converter(lumbrix_build::wizard), access_(converter), shell_(title(), 501, 311, 312)
{
    // A failure outside the toolkit's family is shown in the error box; the wizard goes on to
    // its finish page.
    converter.unexpected_error = [](const std::string& text) { wizard_shell::error(text); };

    welcome = std::make_unique<welcome_page>("Welcome to the Lumbrel\nConversion Wizard\n",
                                             "HTML format. Click 'Next' to continue.");
    files = std::make_unique<html_sel_file_page>(access_, converter);
    progress = std::make_unique<progress_page>(access_, "Step 2 of 2",
                                               "converting your PDF document into HTML format.",
                                               html_finish_page::page_id);
    finish = std::make_unique<html_finish_page>(access_);
    // The order of adding is the order of showing: welcome, files, progress, finish.
    for (wizard_page* page : std::initializer_list<wizard_page*>{welcome.get(), files.get(),
                                                                 progress.get(), finish.get()})
        shell_.add_page(page);
}

lumbrel_wizard::~lumbrel_wizard() noexcept
{
    // The pages go in the body, so each is gone before access_, shell_ and the converter are
    // destroyed after it.
    finish.reset();
    progress.reset(); // waits for a stopped worker
    files.reset();
    welcome.reset();
}
