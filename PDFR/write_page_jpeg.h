// The page JPEG writer: compresses one buffer of RGB rows as JPEG at quality 100.
#pragma once

#include <cstdint>
#include <cstdio>

// The PNM tag of an RGB image, 'P' and '6' as one 16-bit value: the only format written.
constexpr int kPageJpegFormatP6 = 0x5036;

// Writes width × height pixels (rows top first, three bytes red, green, blue each, no padding;
// samples 0 ... maxval) as JPEG to the open stream at its current position. The stream stays
// open. 0 when written; -1 when the input is unusable or the library failed (a write error, no
// memory): the compressor is destroyed, nothing is printed and the process goes on.
int write_page_jpeg(
    int width, int height, int maxval, int format, const std::uint8_t* pixels, std::FILE* out);
