/*
 * Builds the HTML wizard's finish page on the shared finish-page base. It hands the base the
 * success text, the error text and the open-on-exit hint. It also names the file that Finish opens
 * inside the chosen destination folder.
 */
#include "html/wizard/html_finish_page.h"

#include "wizard/wizard_converter.h"

html_finish_page::html_finish_page(wizard_converter& converter)
    : gui_finish_page_ex(converter,
                         "Wizard has converted your PDF document into\nHTML format "
                         "successfully.\n\nClick 'Finish' to exit the wizard.",
                         "There were some errors while converting the document.\nClick 'Finish' "
                         "to exit the wizard.",
                         "Select the checkbox below to open the resulting file\nwith default HTML "
                         "viewer installed on your system.",
                         page_id)
{
}

std::string html_finish_page::result_path() const
{
    // The destination is a folder, so the opened file is always its index.html: a destination of
    // "/out" opens "/out/index.html".
    return converter_.task().dest + "/index.html";
}
