/*
 * Shows and stores Kestrine's conversion settings. page_init copies the engine's graphics and
 * picture switches and the converter's XP, tables and mode flags into the controls, and save
 * writes them back; both Next and Back call save. Clicking a mode only updates the description and
 * whether the tables box is enabled, so a change left by Cancel never reaches the converter.
 */
#include "word/wizard/settings_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "PDFR/GlobalParams.h"
#include "TK/tk_log.h"
#include "VAD2/g_wiz_sh.h"
#include "word/kestrix_convertor.h"

settings_page::settings_page(kestrix_convertor& converter)
    : wizard_page(page_id, kind::middle, "Step 2 of 3", "Conversion settings"),
      converter_(converter)
{
    // Each control goes in with an id followed by its position and size; the id is what the
    // handlers and lookups by id use later.
    place(new QLabel("On this page you can specify the conversion settings."), 0, 7, 0, 300, 8);
    place(new QGroupBox(" Conversion mode: "), 0, 7, 12, 150, 112);
    exact_ = place(new QRadioButton("&Exact"), exact_id, 14, 24, 80, 10);
    flowing_ = place(new QRadioButton("&Flowing"), flowing_id, 14, 36, 80, 10);
    optimized_ = place(new QRadioButton("&Optimized"), optimized_id, 14, 48, 80, 10);
    description_ = place(new QLabel, description_id, 14, 62, 136, 58);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    drawing_ = place(new plain_check_box("Convert PDF &drawing"), drawing_id, 165, 18, 148, 10);
    pictures_ = place(new plain_check_box("&Convert pictures"), pictures_id, 165, 32, 148, 10);
    xp_ = place(new plain_check_box("Make compatible with MS Word &XP"), xp_id, 165, 46, 148, 10);
    tables_ = place(new plain_check_box("&Recognize tables"), tables_id, 165, 60, 148, 10);
    // Each switch's handler logs its id, read back from the box's object name, and then passes the
    // box to invert_chbox.
    for (QCheckBox* box : {drawing_, pictures_, xp_, tables_})
        connect(box, &QCheckBox::clicked, this, [this, box] {
            tk_log(1, "settings_page::on_checkbox(%d)", box->objectName().toInt());
            invert_chbox(box);
        });
    for (QRadioButton* r : {exact_, flowing_, optimized_})
        connect(r, &QRadioButton::clicked, this, [this, r] { on_radio(r->objectName().toInt()); });
}

// Any id other than Exact and Optimized gets the flowing text, Flowing's own id included.
const char* settings_page::description(int radio_id)
{
    switch (radio_id) {
    case exact_id:
        return "Preserve the original layout using MS Word boxes (frames). The resulting document "
               "is hard to edit. Use this mode only if you do not need to make a lot of edits.";
    case optimized_id:
        return "The compromise between 'Exact' and 'Flowing' modes. We suggest to use this "
               "conversion mode for most PDF documents.";
    default:
        return "Preserve text flow and make the resulting document easy to edit. In this mode "
               "layout of MS Word document may differ from the original. Use it for simple "
               "documents.";
    }
}

// Any id other than Exact or Flowing falls through to the Optimized button.
QRadioButton* settings_page::radio(int id) const
{
    return id == exact_id ? exact_ : id == flowing_id ? flowing_ : optimized_;
}

bool settings_page::page_init()
{
    tk_log(1, "settings_page::page_init");
    const pdfr::GlobalParams& engine = pdfr::GlobalParams::instance();
    drawing_->setChecked(engine.convertGraphics);
    pictures_->setChecked(engine.convertPictures);
    xp_->setChecked(converter_.xp_mode);
    tables_->setChecked(converter_.tables_mode);
    // Physical layout takes precedence over noframe. Both flags false gives Optimized; only
    // noframe true gives Flowing.
    const int mode = converter_.physLayout_mode ? exact_id
                     : converter_.noframe_mode  ? flowing_id
                                                : optimized_id;
    radio(mode)->setChecked(true);
    // Table recognition is enabled in every mode except Exact.
    enable_ctrl(tables_, mode != exact_id);
    description_->setText(description(mode));
    return true;
}

// Changes only the view. The converter's flags change only in save.
void settings_page::on_radio(int id)
{
    tk_log(1, "settings_page::on_radio(%d)", id);
    enable_ctrl(tables_, id != exact_id);
    description_->setText(description(id));
}

void settings_page::save()
{
    pdfr::GlobalParams& engine = pdfr::GlobalParams::instance();
    engine.convertGraphics = drawing_->isChecked();
    engine.convertPictures = pictures_->isChecked();
    converter_.xp_mode = xp_->isChecked();
    converter_.tables_mode = tables_->isChecked(); // kept also while Exact disables it
    // Exact sets physLayout and clears noframe. Otherwise noframe follows the Flowing button, so
    // Optimized clears both flags.
    if (exact_->isChecked()) {
        converter_.physLayout_mode = true;
        converter_.noframe_mode = false;
    } else {
        converter_.noframe_mode = flowing_->isChecked();
        converter_.physLayout_mode = false;
    }
}

// Stores the page and returns 0. on_back does the same, so going Back keeps the page's changes
// too.
int settings_page::on_next()
{
    save();
    return 0;
}

int settings_page::on_back()
{
    save();
    return 0;
}

// Opens the shell's help at this page's topic.
void settings_page::on_help()
{
    wizard_shell::instance().display_help(help_topic);
}
