// Kestrine's settings page: the conversion mode (Exact, Flowing, Optimized) with its description,
// and the switches for drawings, pictures, MS Word XP compatibility and table recognition. Exact
// mode keeps every word in its own frame, so table recognition is disabled there (its state is
// kept and saved).
#pragma once

#include "VAD2/g_wiz_pg.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class kestrix_convertor;

class settings_page : public wizard_page
{
public:
    static constexpr int page_id = 107;
    static constexpr int help_topic = 1016;
    static constexpr int drawing_id = 1202;
    static constexpr int pictures_id = 1203;
    static constexpr int xp_id = 1205;
    static constexpr int tables_id = 1206;
    static constexpr int exact_id = 1329;
    static constexpr int optimized_id = 1330;
    static constexpr int flowing_id = 1331;
    static constexpr int description_id = 1403;

    explicit settings_page(kestrix_convertor& converter);

    bool page_init() override;
    int on_next() override;
    int on_back() override;
    void on_help() override;

    // The description of a mode's radio button.
    static const char* description(int radio_id);

private:
    void on_radio(int id);
    void save();
    QRadioButton* radio(int id) const;

    kestrix_convertor& converter_;
    QRadioButton* exact_;
    QRadioButton* flowing_;
    QRadioButton* optimized_;
    QLabel* description_;
    QCheckBox* drawing_;
    QCheckBox* pictures_;
    QCheckBox* xp_;
    QCheckBox* tables_;
};
