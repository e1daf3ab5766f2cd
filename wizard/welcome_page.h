// The first page of every wizard: the product's welcome title in the bold title font and two
// lines of text beside the watermark. Next only; no header; help topic 1012.
#pragma once

#include <string>

#include "VAD2/g_wiz_pg.h"

class welcome_page : public wizard_page
{
public:
    static constexpr int page_id = 103;
    static constexpr int title_id = 1337;
    static constexpr int help_topic = 1012;

    // title: "Welcome to the Kestrine\nConversion Wizard\n"; second_line: "MS Word format. ..."
    welcome_page(const std::string& title, const std::string& second_line);

    bool page_init() override;
    void on_help() override;
};
