// The files page: the source PDF, its password and the destination, with the checks that keep
// the wizard on the page until a conversion can start. The Word and Text wizards use it with
// their own destination rules; the HTML wizard derives its folder page from it.
//
//   Enter source and destination file names. ...
//   &PDF document name:        [1003 source                ] [1107 Browse...]
//   [1222] &Use password:      [1005 password   ]
//   <destination label>        [1004 destination           ] [1104 Browse...]
//
// The password is taken only while "&Use password:" is ticked; text left in the disabled box is
// ignored, so no stale password reaches the document test or the conversion.
#pragma once

#include <string>

#include "VAD2/g_wiz_pg.h"

class QCheckBox;
class QLineEdit;
class wizard_converter;

class sel_file_page : public wizard_page
{
public:
    static constexpr int page_id = 104;
    static constexpr int help_topic = 1013;
    static constexpr int source_id = 1003;
    static constexpr int dest_id = 1004;
    static constexpr int password_id = 1005;
    static constexpr int use_password_id = 1222;
    static constexpr int browse_source_id = 1107;
    static constexpr int browse_dest_id = 1104;

    // How the page treats the destination after the common source checks.
    enum class dest_rules {
        word, // a file: the destination checks of the toolkit, then the overwrite question
        text, // a file: ".txt" appended when missing, then its own read-only and folder checks
        html, // a folder: the derived page's own checks
    };

    struct form
    {
        std::string step;         // header title, "Step 1 of 3"
        std::string dest_label;   // "MS &Word document name:"
        std::string dest_filter;  // the save dialog's filter, "MS Word Documents (.doc)"
        std::string dest_pattern; // "*.doc"
        std::string extension;    // "doc"; empty for a folder
        dest_rules rules;
    };

    sel_file_page(wizard_converter& converter, const form& f);

    bool page_init() override;
    int on_next() override;
    int on_back() override;
    void on_help() override;

    // Proposes the destination from the source text (called when the source box is left and
    // after a source was browsed).
    virtual void begin_edit_dest(const std::string& source);
    // Reads the fields into the converter's settings.
    virtual void store_settings();

    QLineEdit* source_edit() const { return source_; }
    QLineEdit* dest_edit() const { return dest_; }
    QLineEdit* password_edit() const { return password_; }
    QCheckBox* use_password() const { return use_password_; }

protected:
    // The checks that follow the source and document checks; true goes on.
    virtual bool check_destination();
    virtual void on_browse_dest();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::string text_of(const QLineEdit* edit) const;

    wizard_converter& converter_;
    form form_;
    // The check boxes are plain: a click reaches this handler, which toggles the box.
    virtual void on_checkbox(QCheckBox* box);

private:
    void on_browse_source();
    bool check_word_destination();
    bool check_text_destination();
    // Asks "Destination file already exists. Overwrite?" and deletes the file on Yes; false
    // stays on the page.
    bool ask_overwrite(const std::string& dest, bool report_failure);

    QLineEdit* source_;
    QLineEdit* password_;
    QLineEdit* dest_;
    QCheckBox* use_password_;
};
