/*
 * Builds the welcome page: the constructor places the title and two lines of text at fixed
 * positions beside the watermark, page_init then bolds the title label by its id, and help opens
 * this page's topic through the shell singleton.
 */
#include "wizard/welcome_page.h"

#include <QLabel>

#include "VAD2/g_wiz_sh.h"

welcome_page::welcome_page(const std::string& title, const std::string& second_line)
    : wizard_page(page_id, kind::welcome, {}, {}, {317, 193})
{
    // Beside the watermark strip, as the resource places them.
    place(new QLabel(QString::fromStdString(title)), title_id, 115, 8, 195, 40)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(new QLabel("This wizard helps you convert Adobe PDF document into"), 0, 115, 58, 195, 8);
    place(new QLabel(QString::fromStdString(second_line)), 0, 115, 67, 195, 8);
}

bool welcome_page::page_init()
{
    // Finds the title label by the title_id the constructor gave it.
    set_bold_font(title_id);
    return true;
}

void welcome_page::on_help()
{
    wizard_shell::instance().display_help(help_topic);
}
