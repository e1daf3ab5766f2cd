// Lumbrel's files page: the source PDF and its password as on the other wizards' page, a
// destination folder instead of a file, and the three HTML options (drawings, pictures, one
// HTML file). Leaving the source box with an empty destination proposes the source's path
// without its extension as the folder; Next refuses an existing file as the destination and
// creates a missing folder level by level before the conversion starts.
#pragma once

#include "wizard/sel_file_page.h"

class lumbrix_convertor;

class html_sel_file_page : public sel_file_page
{
public:
    static constexpr int drawing_id = 1202;
    static constexpr int pictures_id = 1203;
    static constexpr int single_id = 1204;

    html_sel_file_page(wizard_converter& access, lumbrix_convertor& converter);

    bool page_init() override;
    void begin_edit_dest(const std::string& source) override;
    void store_settings() override;

protected:
    bool check_destination() override;
    // The folder browser (the operation keeps its historical name, on_browse_src).
    void on_browse_dest() override;

private:
    lumbrix_convertor& lumbrix_;
    QCheckBox* drawing_;
    QCheckBox* pictures_;
    QCheckBox* single_;
};
