// The page picture: the page bitmap (g_page_bitmap) of the page just displayed, as the JPEG that
// Kestrine copies into its picture shape and Lumbrel writes as "page_NNN.jpg". Both make, write
// and check it here, so that a picture that was not made or not written completely is reported
// the same way in both products, and never taken for a picture.
//
// A picture is not made when the page's bitmap could not be created: a page beyond the bitmap's
// caps (32767 pixels a side, 2^28 pixels) or smaller than one pixel. It is not written
// completely when the stream refuses part of it (a full disk) or its file does not close.
// Either is a tk_exception at the continue level (0), which the converters report for the page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pdfr {

// The failure texts, level 0.
inline constexpr const char* kCannotOpenPicture = "Cannot open temporary file to store graphics";
inline constexpr const char* kCannotWritePicture = "Cannot write temporary file to store graphics";

// The picture's size in pixels.
struct page_picture_size
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Finishes the page picture (the drawings the underline detector still holds back are painted),
// writes it as JPEG at the stream's position and flushes the stream, which stays open. Throws
// tk_exception kCannotWritePicture (level 0) when the picture was not made or the stream did
// not take all of it. The size of the picture written.
page_picture_size write_page_picture(std::FILE* out);

// The page picture as the file `name` (created or replaced). Throws tk_exception (level 0)
// kCannotOpenPicture when the file cannot be created; kCannotWritePicture when the picture was
// not made or not written and closed completely: the file is removed then, so that no empty or
// cut picture stays behind.
page_picture_size save_page_picture(const std::string& name);

} // namespace pdfr
