// The button pictures of an HTML page set (GIF89a), compiled into the program from the files of
// html/buttons/, which html/buttons/make_buttons.py draws. In the order the page set writes them.
#pragma once

#include <cstdint>

struct html_button
{
    const char* name;          // file name in the destination folder, e.g. "dfirst.gif"
    const unsigned char* data; // the whole GIF file
    std::uint32_t length;      // its size in bytes
};

constexpr int html_button_count = 13;
extern const html_button html_buttons[html_button_count];
