// The page JPEG writer on libjpeg (the 6b compression API). The library's error exit would end
// the process; ours jumps back to the writer, which destroys the compressor and reports the
// failure, so a full disk or an exhausted heap fails one page and not the program.
#include "PDFR/write_page_jpeg.h"

#include <csetjmp>

#include <jpeglib.h>

namespace {

struct page_jpeg_error
{
    jpeg_error_mgr pub; // first: libjpeg sees only this part
    std::jmp_buf jump;
};

[[noreturn]] void return_to_writer(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<page_jpeg_error*>(cinfo->err)->jump, 1);
}

// Progress and information messages are never shown.
void no_message(j_common_ptr) {}
void no_emit(j_common_ptr, int) {}

constexpr int kQuality = 100;

// Runs the compression; only plain C data lives in this frame, so the jump back is safe.
int compress(int width,
             int height,
             int maxval,
             const std::uint8_t* pixels,
             std::FILE* out,
             jpeg_compress_struct* cinfo,
             page_jpeg_error* err)
{
    if (setjmp(err->jump))
        return -1;

    jpeg_create_compress(cinfo);
    cinfo->in_color_space = JCS_RGB;
    cinfo->input_components = 3;
    jpeg_set_defaults(cinfo);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->data_precision = 8;
    cinfo->dct_method = JDCT_DEFAULT;
    cinfo->arith_code = FALSE;
    cinfo->err->trace_level = 0;
    jpeg_default_colorspace(cinfo);
    cinfo->optimize_coding = FALSE;
    jpeg_set_quality(cinfo, kQuality, FALSE);
    jpeg_stdio_dest(cinfo, out);
    jpeg_start_compress(cinfo, TRUE);

    // The rescaling table (the identity for maxval 255) and the sample row, from the image pool;
    // an allocation failure there is a library error and comes back through the jump.
    auto* rescale = static_cast<JSAMPLE*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                   sizeof(JSAMPLE) * std::size_t(maxval + 1)));
    for (int i = 0; i <= maxval; ++i)
        rescale[i] = JSAMPLE((maxval / 2 + i * 255) / maxval);
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(width) * 3, 1);

    const std::uint8_t* at = pixels;
    while (cinfo->next_scanline < cinfo->image_height) {
        for (int i = 0; i < width * 3; ++i) {
            const int sample = *at++;
            row[0][i] = rescale[sample > maxval ? maxval : sample];
        }
        jpeg_write_scanlines(cinfo, row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 0;
}

} // namespace

int write_page_jpeg(
    int width, int height, int maxval, int format, const std::uint8_t* pixels, std::FILE* out)
{
    // libjpeg's own limit is 65500 per side; a page bitmap is at most 32767.
    if (format != kPageJpegFormatP6 || !pixels || !out || width <= 0 || height <= 0 ||
        width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION || maxval < 1 || maxval > 255)
        return -1;

    jpeg_compress_struct cinfo{};
    page_jpeg_error err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = return_to_writer;
    err.pub.output_message = no_message;
    err.pub.emit_message = no_emit;

    const int result = compress(width, height, maxval, pixels, out, &cinfo, &err);
    jpeg_destroy_compress(&cinfo);
    return result;
}
