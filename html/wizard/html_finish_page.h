// Lumbrel's finish page: "Conversion is Completed", the success text and the "open on exit"
// box, whose Finish opens "index.html" of the destination folder (the frameset in page mode,
// the document itself in single-file mode). A conversion that reported errors shows the error
// text and the list instead of the success text, as the other wizards do.
#pragma once

#include "wizard/gui_finish_page.h"

class html_finish_page : public gui_finish_page_ex
{
public:
    static constexpr int page_id = 106;

    explicit html_finish_page(wizard_converter& converter);

protected:
    std::string result_path() const override;
};
