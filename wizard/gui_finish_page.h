// The finish page of the Word and Text wizards: "Conversion is Completed" in the bold title
// font, then the success text, or the error text with the run's error list (one entry per
// paragraph, read-only). The extended page adds the "open on exit" note and check box, hidden
// when errors were listed; Finish opens the destination with the desktop's default program
// when the box is ticked. Finish only; Cancel and Help are disabled.
#pragma once

#include <string>

#include "VAD2/g_wiz_pg.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class wizard_converter;

class gui_finish_page : public wizard_page
{
public:
    static constexpr int page_id = 126;
    static constexpr int title_id = 1313;
    static constexpr int text_id = 1314;
    static constexpr int list_id = 1016;

    gui_finish_page(const std::string& success, const std::string& errors, int id = page_id);

    bool page_init() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLabel* title_;
    QLabel* text_;
    QPlainTextEdit* list_;

private:
    void on_eb_focus();

    std::string success_;
    std::string errors_;
    bool first_focus_ = true;
};

class gui_finish_page_ex : public gui_finish_page
{
public:
    static constexpr int note_id = 1320;
    static constexpr int open_id = 1225;

    gui_finish_page_ex(wizard_converter& converter,
                       const std::string& success,
                       const std::string& errors,
                       const std::string& note,
                       int id = page_id);

    bool page_init() override;
    bool on_finish() override;

    QCheckBox* open_on_exit() const { return open_; }

protected:
    // What Finish opens: the destination.
    virtual std::string result_path() const;

    wizard_converter& converter_;

private:
    std::string note_text_;
    QLabel* note_;
    QCheckBox* open_;
};
