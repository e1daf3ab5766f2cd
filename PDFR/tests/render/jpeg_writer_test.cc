// The page JPEG writer: real JPEG files, decoded again with libjpeg and probed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PDFR/tests/render/jpeg_decode.h"
#include "PDFR/write_page_jpeg.h"

namespace {

// Quality 100 keeps flat colours within a few levels.
constexpr int kTolerance = 6;

void expect_near_rgb(const unsigned char* got, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(got[0], r, kTolerance) << what;
    EXPECT_NEAR(got[1], g, kTolerance) << what;
    EXPECT_NEAR(got[2], b, kTolerance) << what;
}

TEST(PageJpeg, OneWhitePixel)
{
    const unsigned char white[] = {255, 255, 255};
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write_page_jpeg(1, 1, 255, kPageJpegFormatP6, white, f), 0);
    std::rewind(f);
    const decoded_jpeg j = decode_jpeg(f);
    std::fclose(f);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(j.width, 1);
    EXPECT_EQ(j.height, 1);
    expect_near_rgb(j.at(0, 0), 255, 255, 255, "white");
}

// A 3 x 2 picture: the first row of the buffer is the top row of the JPEG (brightness keeps its
// full resolution, so a white row over a black one survives the compression).
TEST(PageJpeg, ThreeByTwoRowOrder)
{
    std::vector<unsigned char> rgb(3 * 2 * 3, 0);
    std::fill(rgb.begin(), rgb.begin() + 9, 255);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write_page_jpeg(3, 2, 255, kPageJpegFormatP6, rgb.data(), f), 0);
    std::rewind(f);
    const decoded_jpeg j = decode_jpeg(f);
    std::fclose(f);
    ASSERT_TRUE(j.ok);
    ASSERT_EQ(j.width, 3);
    ASSERT_EQ(j.height, 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_GT(j.at(x, 0)[1], 200) << "top row, column " << x;
        EXPECT_LT(j.at(x, 1)[1], 55) << "bottom row, column " << x;
    }
}

// Rows top first, pixels red-green-blue. Blocks of 8 x 8 of each colour keep the chroma
// subsampling out of the way.
TEST(PageJpeg, RowOrderAndChannelOrder)
{
    const int w = 24, h = 16;
    const unsigned char colours[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                            {{255, 255, 0}, {0, 0, 0}, {255, 255, 255}}};
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(std::size_t(y) * w + x) * 3 + c] = colours[y / 8][x / 8][c];
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("lead", f); // the picture starts at the stream's position
    ASSERT_EQ(write_page_jpeg(w, h, 255, kPageJpegFormatP6, rgb.data(), f), 0);
    EXPECT_EQ(std::fputs("!", f) >= 0, true) << "the stream stays open";
    std::fseek(f, 4, SEEK_SET);
    const decoded_jpeg j = decode_jpeg(f);
    std::fclose(f);
    ASSERT_TRUE(j.ok);
    ASSERT_EQ(j.width, w);
    ASSERT_EQ(j.height, h);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            const unsigned char* c = colours[by][bx];
            expect_near_rgb(j.at(bx * 8 + 4, by * 8 + 4), c[0], c[1], c[2], "block centre");
        }
}

TEST(PageJpeg, WriteErrorIsReportedAndTheProcessLives)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    const int w = 64, h = 64;
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(write_page_jpeg(w, h, 255, kPageJpegFormatP6, rgb.data(), full), -1);
    const unsigned char white[] = {255, 255, 255};
    EXPECT_EQ(write_page_jpeg(1, 1, 255, kPageJpegFormatP6, white, full), -1)
        << "a small picture fails at the final flush";
    std::fclose(full);
}

std::string file_bytes(std::FILE* f)
{
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes += char(c);
    return bytes;
}

// The rows of a buffer, handed out one by one, with the rows asked for in order.
struct counted_rows
{
    const std::vector<unsigned char>* rgb;
    int width;
    mutable std::vector<int> asked;
    static void row(const void* context, int y, std::uint8_t* out)
    {
        const auto* self = static_cast<const counted_rows*>(context);
        self->asked.push_back(y);
        const std::size_t n = std::size_t(self->width) * 3;
        std::copy_n(self->rgb->data() + std::size_t(y) * n, n, out);
    }
};

// Rows handed over one at a time make the very file the whole buffer makes, each row asked
// for once, top first; a write error fails as with the buffer.
TEST(PageJpeg, RowByRowWritesTheFileOfTheWholeBuffer)
{
    const int w = 37, h = 23;
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i * 37) ^ (i >> 5));
    std::FILE* whole = std::tmpfile();
    std::FILE* rows = std::tmpfile();
    ASSERT_TRUE(whole && rows);
    ASSERT_EQ(write_page_jpeg(w, h, 255, kPageJpegFormatP6, rgb.data(), whole), 0);
    counted_rows source{&rgb, w, {}};
    ASSERT_EQ(write_page_jpeg_rows(w, h, counted_rows::row, &source, rows), 0);
    const std::string a = file_bytes(whole), b = file_bytes(rows);
    std::fclose(whole);
    std::fclose(rows);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << a.size() << " bytes against " << b.size();
    ASSERT_EQ(source.asked.size(), std::size_t(h));
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(source.asked[std::size_t(y)], y);

    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        return;
    counted_rows again{&rgb, w, {}};
    EXPECT_EQ(write_page_jpeg_rows(w, h, counted_rows::row, &again, full), -1);
    EXPECT_EQ(write_page_jpeg_rows(w, h, nullptr, &again, full), -1) << "no row source";
    std::fclose(full);
}

TEST(PageJpeg, UnusableInputIsRefused)
{
    const unsigned char px[] = {1, 2, 3};
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(write_page_jpeg(0, 1, 255, kPageJpegFormatP6, px, f), -1);
    EXPECT_EQ(write_page_jpeg(1, 1, 255, 0x5035, px, f), -1) << "only P6";
    EXPECT_EQ(write_page_jpeg(1, 1, 0, kPageJpegFormatP6, px, f), -1);
    EXPECT_EQ(write_page_jpeg(70000, 1, 255, kPageJpegFormatP6, px, f), -1);
    EXPECT_EQ(std::ftell(f), 0) << "nothing written";
    std::fclose(f);
}

} // namespace
