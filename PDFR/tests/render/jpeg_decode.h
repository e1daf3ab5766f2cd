// Test helper: decodes a JPEG file with libjpeg into top-down RGB rows.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

struct decoded_jpeg
{
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top first, red-green-blue

    // Red, green, blue of pixel (x, y), top-down.
    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

namespace jpeg_decode_detail {
// pub must stay the first member, because on_error turns the err pointer libjpeg hands back into
// an error_mgr and reads jump from it.
struct error_mgr
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// Takes the place of libjpeg's error exit: it jumps back to the setjmp in run, which then returns
// false.
inline void on_error(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<error_mgr*>(c->err)->jump, 1);
}
inline bool run(std::FILE* f, jpeg_decompress_struct* d, error_mgr* e, decoded_jpeg* out)
{
    // setjmp returns nonzero only when on_error jumps here; out may then hold a size and a buffer
    // but no full picture.
    if (setjmp(e->jump))
        return false;
    jpeg_create_decompress(d);
    jpeg_stdio_src(d, f);
    jpeg_read_header(d, TRUE);
    // Asking for RGB output makes libjpeg give three components per pixel for grey or colour files
    // alike, matching the stride of rgb.
    d->out_color_space = JCS_RGB;
    jpeg_start_decompress(d);
    out->width = int(d->output_width);
    out->height = int(d->output_height);
    out->rgb.resize(std::size_t(out->width) * out->height * 3);
    while (d->output_scanline < d->output_height) {
        // Each scanline is decoded in place; for width 24, scanline 8 starts at byte 8 × 24 × 3 =
        // 576.
        JSAMPROW row = &out->rgb[std::size_t(d->output_scanline) * out->width * 3];
        jpeg_read_scanlines(d, &row, 1);
    }
    jpeg_finish_decompress(d);
    return true;
}
} // namespace jpeg_decode_detail

// Decodes from the stream's current position.
inline decoded_jpeg decode_jpeg(std::FILE* f)
{
    decoded_jpeg out;
    jpeg_decompress_struct d{};
    jpeg_decode_detail::error_mgr e{};
    d.err = jpeg_std_error(&e.pub);
    e.pub.error_exit = jpeg_decode_detail::on_error;
    out.ok = jpeg_decode_detail::run(f, &d, &e, &out);
    jpeg_destroy_decompress(&d);
    return out;
}

inline decoded_jpeg decode_jpeg_file(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that can't be opened gives a default result: ok false, size 0, no pixels.
    if (!f)
        return {};
    decoded_jpeg out = decode_jpeg(f);
    std::fclose(f);
    return out;
}
