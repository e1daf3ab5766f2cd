// The page JPEG writer: compresses RGB rows as JPEG at quality 100, from one buffer or row by row.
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

// Fills `rgb` with row y (0 is the top row) of a picture: width × 3 bytes, red, green, blue.
// Called once per row, top first, from inside the compression: it must not throw.
using page_jpeg_row_source = void (*)(const void* context, int y, std::uint8_t* rgb);

// Writes width × height pixels of 8-bit samples as write_page_jpeg does, taking the rows from
// `source` one at a time: only one row of the picture is held besides the compressor, so a
// huge page is written without a second copy of it. 0 when written; -1 as write_page_jpeg.
int write_page_jpeg_rows(
    int width, int height, page_jpeg_row_source source, const void* context, std::FILE* out);
