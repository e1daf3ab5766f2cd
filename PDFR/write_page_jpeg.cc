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

// Runs the compression; only plain C data lives in this frame, so the jump back is safe. The
// row source runs to its end between two library calls and is never jumped over.
int compress(int width,
             int height,
             page_jpeg_row_source source,
             const void* context,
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

    // The sample row, from the image pool; an allocation failure there is a library error and
    // comes back through the jump.
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(width) * 3, 1);
    while (cinfo->next_scanline < cinfo->image_height) {
        source(context, int(cinfo->next_scanline), row[0]);
        jpeg_write_scanlines(cinfo, row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 0;
}

// The rows of one buffer, samples 0 ... maxval rescaled to 0 ... 255.
struct buffer_rows
{
    const std::uint8_t* pixels;
    int width;
    int maxval;
    JSAMPLE rescale[256];
};

void buffer_row(const void* context, int y, std::uint8_t* rgb)
{
    const auto* b = static_cast<const buffer_rows*>(context);
    const std::size_t n = std::size_t(b->width) * 3;
    const std::uint8_t* at = b->pixels + std::size_t(y) * n;
    for (std::size_t i = 0; i < n; ++i)
        rgb[i] = b->rescale[at[i] > b->maxval ? b->maxval : at[i]];
}

bool usable_size(int width, int height)
{
    // libjpeg's own limit is 65500 per side; a page bitmap is at most 32767.
    return width > 0 && height > 0 && width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION;
}

} // namespace

int write_page_jpeg_rows(
    int width, int height, page_jpeg_row_source source, const void* context, std::FILE* out)
{
    if (!source || !out || !usable_size(width, height))
        return -1;

    jpeg_compress_struct cinfo{};
    page_jpeg_error err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = return_to_writer;
    err.pub.output_message = no_message;
    err.pub.emit_message = no_emit;

    const int result = compress(width, height, source, context, out, &cinfo, &err);
    jpeg_destroy_compress(&cinfo);
    return result;
}

int write_page_jpeg(
    int width, int height, int maxval, int format, const std::uint8_t* pixels, std::FILE* out)
{
    if (format != kPageJpegFormatP6 || !pixels || maxval < 1 || maxval > 255)
        return -1;
    buffer_rows rows{pixels, width, maxval, {}};
    for (int i = 0; i <= maxval; ++i)
        rows.rescale[i] = JSAMPLE((maxval / 2 + i * 255) / maxval);
    return write_page_jpeg_rows(width, height, buffer_row, &rows, out);
}
