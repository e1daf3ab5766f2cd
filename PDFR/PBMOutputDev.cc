#include "PDFR/PBMOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <GfxState.h>
#include <Stream.h>

#include "PDFR/CBmpProc.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/ImageRotator.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

// |det(ctm)| below this: the mask's matrix is singular and nothing is drawn.
constexpr double kSingularDet = 0.000001;
// Scales, shears and corners are kept within this (device pixels) before any conversion to int.
constexpr double kPlaceLimit = 1.0e9;
// Sample values of one picture row beyond this are not read at all (no real picture comes near;
// Poppler's line buffers would take gigabytes).
constexpr std::int64_t kMaxRowValues = std::int64_t(1) << 26;

// Rounding of placements: (v + 0.5) truncated toward zero, within the placement limit.
std::int64_t roundPlace(double v)
{
    if (!(v == v))
        return 0;
    v = std::clamp(v, -kPlaceLimit, kPlaceLimit);
    return static_cast<std::int64_t>(v + 0.5);
}

// The visible part of a box on an axis of `page` pixels: start and size.
void visiblePart(
    std::int64_t b0, std::int64_t b1, std::int64_t page, std::int64_t& c0, std::int64_t& c)
{
    c = b1 >= page ? page - b0 : b1 - b0 + 1;
    if (b0 < 0) {
        c0 = 0;
        c += b0;
    } else {
        c0 = b0;
    }
}

// The picture size read from a source of w x h pixels: the whole source, or, above the pixel
// cap, at most twice the box (dw x dh, in the source's orientation) and within the cap.
void readSize(int w, int h, std::int64_t dw, std::int64_t dh, int& rw, int& rh)
{
    rw = w;
    rh = h;
    if (static_cast<std::int64_t>(w) * h <= PBMOutputDev::kMaxPicturePixels)
        return;
    std::int64_t tw = std::min<std::int64_t>(w, std::max<std::int64_t>(1, 2 * dw));
    std::int64_t th = std::min<std::int64_t>(h, std::max<std::int64_t>(1, 2 * dh));
    if (tw * th > PBMOutputDev::kMaxPicturePixels) {
        const double f = std::sqrt(static_cast<double>(PBMOutputDev::kMaxPicturePixels) /
                                   (static_cast<double>(tw) * static_cast<double>(th)));
        tw = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(tw) * f));
        th = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(th) * f));
    }
    rw = static_cast<int>(tw);
    rh = static_cast<int>(th);
}

// Nearest-neighbour source index of each of n samples over a source of size src.
std::vector<int> sampleIndex(int n, int src)
{
    std::vector<int> idx(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto s = static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * src / n);
        idx[static_cast<std::size_t>(i)] =
            static_cast<int>(std::clamp<std::int64_t>(s, 0, src - 1));
    }
    return idx;
}

// Reads and drops n bytes; false when the data ended first.
bool skipBytes(Stream* str, std::int64_t n)
{
    unsigned char buf[4096];
    while (n > 0) {
        const int chunk = static_cast<int>(std::min<std::int64_t>(n, sizeof buf));
        const int got = str->doGetChars(chunk, buf);
        if (got < chunk)
            return false;
        n -= chunk;
    }
    return true;
}

// Installs the clip region in force on the page bitmap for one drawing call.
class ClipScope
{
public:
    explicit ClipScope(const gdi::Region& clip) { g_page_bitmap.m_hClipRgn = &clip; }
    ~ClipScope() { g_page_bitmap.m_hClipRgn = nullptr; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};

bool picturesOn()
{
    return !GlobalParams::exists() || GlobalParams::instance().convertPictures;
}

} // namespace

PBMOutputDev* PBMOutputDev::makePBMOutputDev(const char*, const char* fileRoot)
{
    return new PBMOutputDev(fileRoot);
}

PBMOutputDev::PBMOutputDev(const char*) {}

PBMOutputDev::~PBMOutputDev() = default;

void PBMOutputDev::startPage(int pageNum, GfxState* state)
{
    ulinesBefore.reset();
    if (pdf_uline_processor::exists())
        ulinesBefore = pdf_uline_processor::instance().mark();

    // Device pixels, truncation after adding 0.5; kept within what the bitmap can be.
    auto px = [](double v) {
        if (!(v > 0))
            return 0;
        return static_cast<int>(std::min(v, 1.0e6) + 0.5);
    };
    const int width = state ? px(state->getPageWidth()) : 0;
    const int height = state ? px(state->getPageHeight()) : 0;

    g_page_bitmap.Clear();
    g_page_bitmap.Create(width, height, 24, nullptr);
    g_page_bitmap.FillRect(gdi::kWhite);

    pageWidthPx = width;
    pageHeightPx = height;
    XOutputDev::startPage(pageNum, state);
}

void PBMOutputDev::abandonPage()
{
    if (ulinesBefore && pdf_uline_processor::exists())
        pdf_uline_processor::instance().rewind(*ulinesBefore);
    ulinesBefore.reset();
}

//------------------------------------------------------------------------
// Placement
//------------------------------------------------------------------------

PBMOutputDev::Placement PBMOutputDev::maskPlacement(
    const double* ctm, int pageW, int pageH, int* scaledWidth, int* scaledHeight)
{
    const bool rot = std::fabs(ctm[1]) > std::fabs(ctm[0]);
    double xScale, yScale, xShear, yShear;
    if (rot) {
        xScale = -ctm[1];
        yScale = -ctm[2] + ctm[0] * ctm[3] / ctm[1];
        xShear = ctm[3] / yScale;
        yShear = -ctm[0] / ctm[1];
    } else {
        xScale = ctm[0];
        yScale = -ctm[3] + ctm[1] * ctm[2] / ctm[0];
        xShear = -ctm[2] / yScale;
        yShear = ctm[1] / ctm[0];
    }
    const std::int64_t tx = roundPlace(ctm[2] + ctm[4]);
    const std::int64_t ty = roundPlace(ctm[3] + ctm[5]);

    auto ceilAbs = [](double v) -> std::int64_t {
        if (!(v == v))
            return 0;
        return static_cast<std::int64_t>(std::ceil(std::min(std::fabs(v), kPlaceLimit)));
    };
    const std::int64_t sw = ceilAbs(xScale);
    const std::int64_t sh = ceilAbs(yScale);
    const std::int64_t xSign = xScale < 0 ? -1 : 1;
    const std::int64_t ySign = yScale < 0 ? -1 : 1;
    *scaledWidth = static_cast<int>(sw);
    *scaledHeight = static_cast<int>(sh);

    // Corners relative to (tx, ty).
    const std::int64_t urx1 = xSign * (sw - 1);
    const std::int64_t ury1 = roundPlace(yShear * static_cast<double>(urx1));
    const std::int64_t llx1 = roundPlace(xShear * static_cast<double>(ySign * (sh - 1)));
    const std::int64_t lly1 = ySign * (sh - 1) + roundPlace(yShear * static_cast<double>(llx1));
    const std::int64_t lrx1 = urx1 + llx1;
    const std::int64_t lry1 = ySign * (sh - 1) + roundPlace(yShear * static_cast<double>(lrx1));

    const std::int64_t cornersA[4] = {0, urx1, llx1, lrx1};
    const std::int64_t cornersB[4] = {0, ury1, lly1, lry1};
    Placement p;
    for (int i = 0; i < 4; ++i) {
        // A quarter-turned mask: (a, b) becomes (tx + b, ty - a).
        const std::int64_t x = rot ? tx + cornersB[i] : tx + cornersA[i];
        const std::int64_t y = rot ? ty - cornersA[i] : ty + cornersB[i];
        if (i == 0) {
            p.bx0 = p.bx1 = x;
            p.by0 = p.by1 = y;
        } else {
            p.bx0 = std::min(p.bx0, x);
            p.bx1 = std::max(p.bx1, x);
            p.by0 = std::min(p.by0, y);
            p.by1 = std::max(p.by1, y);
        }
    }
    visiblePart(p.bx0, p.bx1, pageW, p.cx0, p.cw);
    visiblePart(p.by0, p.by1, pageH, p.cy0, p.ch);
    return p;
}

PBMOutputDev::Placement PBMOutputDev::imagePlacement(const double* ctm, int pageW, int pageH)
{
    Placement p;
    const double ux[4] = {0, 0, 1, 1};
    const double uy[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        const std::int64_t x = roundPlace(ux[i] * ctm[0] + uy[i] * ctm[2] + ctm[4]);
        const std::int64_t y = roundPlace(ux[i] * ctm[1] + uy[i] * ctm[3] + ctm[5]);
        if (i == 0) {
            p.bx0 = p.bx1 = x;
            p.by0 = p.by1 = y;
        } else {
            p.bx0 = std::min(p.bx0, x);
            p.bx1 = std::max(p.bx1, x);
            p.by0 = std::min(p.by0, y);
            p.by1 = std::max(p.by1, y);
        }
    }
    visiblePart(p.bx0, p.bx1, pageW, p.cx0, p.cw);
    visiblePart(p.by0, p.by1, pageH, p.cy0, p.ch);
    return p;
}

//------------------------------------------------------------------------
// Pixel buffers
//------------------------------------------------------------------------

std::uint32_t PBMOutputDev::packPixel(int r, int g, int b)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                                    static_cast<unsigned char>(r), 0};
    std::uint32_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

void PBMOutputDev::reverseRows(Picture& pic)
{
    const auto w = static_cast<std::size_t>(pic.width);
    for (int i = 0, j = pic.height - 1; i < j; ++i, --j)
        std::swap_ranges(pic.pixels.begin() + static_cast<std::ptrdiff_t>(i * w),
                         pic.pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * w),
                         pic.pixels.begin() + static_cast<std::ptrdiff_t>(j * w));
}

void PBMOutputDev::mirrorRows(Picture& pic)
{
    const auto w = static_cast<std::size_t>(pic.width);
    for (int i = 0; i < pic.height; ++i) {
        auto row = pic.pixels.begin() + static_cast<std::ptrdiff_t>(i * w);
        std::reverse(row, row + static_cast<std::ptrdiff_t>(w));
    }
}

void PBMOutputDev::drawPicture(const Picture& pic, std::uint32_t maskColor, const Placement& pl)
{
    if (pic.width <= 0 || pic.height <= 0 || pl.cw <= 0 || pl.ch <= 0)
        return;
    const std::int64_t fw = pl.boxWidth();
    const std::int64_t fh = pl.boxHeight();
    ClipScope scope(clipRegion());

    if (pl.cx0 == pl.bx0 && pl.cy0 == pl.by0 && pl.cw == fw && pl.ch == fh) {
        g_page_bitmap.DrawImage(32, maskColor, pic.width, pic.height, pic.pixels.data(),
                                static_cast<int>(pl.bx0), static_cast<int>(pl.by0),
                                static_cast<int>(fw), static_cast<int>(fh));
        return;
    }

    // Partly off the page: the visible part, sampled at the scale of the whole box. A picture
    // that is reduced on the page keeps up to two samples per page pixel for the halftone
    // stretch; an enlarged one gets one sample per page pixel.
    const std::int64_t cw = pl.cw, ch = pl.ch;
    auto samples = [](std::int64_t visible, std::int64_t box, int src) {
        if (src <= box)
            return visible;
        const auto need = static_cast<std::int64_t>(
            std::ceil(static_cast<double>(visible) * src / static_cast<double>(box)));
        return std::clamp<std::int64_t>(need, visible, 2 * visible);
    };
    const std::int64_t tw = samples(cw, fw, pic.width);
    const std::int64_t th = samples(ch, fh, pic.height);

    std::vector<int> col(static_cast<std::size_t>(tw));
    for (std::int64_t j = 0; j < tw; ++j) {
        const double pos = static_cast<double>(pl.cx0 - pl.bx0) + (static_cast<double>(j) + 0.5) *
                                                                      static_cast<double>(cw) /
                                                                      static_cast<double>(tw);
        const auto s = static_cast<std::int64_t>(pos * pic.width / static_cast<double>(fw));
        col[static_cast<std::size_t>(j)] =
            static_cast<int>(std::clamp<std::int64_t>(s, 0, pic.width - 1));
    }
    Picture out;
    out.width = static_cast<int>(tw);
    out.height = static_cast<int>(th);
    out.pixels.resize(static_cast<std::size_t>(tw * th));
    for (std::int64_t i = 0; i < th; ++i) {
        // Visual rows count from the top; memory rows from the bottom.
        const double pos = static_cast<double>(pl.cy0 - pl.by0) + (static_cast<double>(i) + 0.5) *
                                                                      static_cast<double>(ch) /
                                                                      static_cast<double>(th);
        const auto sv = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(pos * pic.height / static_cast<double>(fh)), 0,
            pic.height - 1);
        const std::uint32_t* src =
            pic.pixels.data() + static_cast<std::size_t>(pic.height - 1 - sv) * pic.width;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(th - 1 - i) * tw;
        for (std::int64_t j = 0; j < tw; ++j)
            dst[j] = src[col[static_cast<std::size_t>(j)]];
    }
    g_page_bitmap.DrawImage(32, maskColor, out.width, out.height, out.pixels.data(),
                            static_cast<int>(pl.cx0), static_cast<int>(pl.cy0),
                            static_cast<int>(cw), static_cast<int>(ch));
}

//------------------------------------------------------------------------
// Image masks
//------------------------------------------------------------------------

void PBMOutputDev::drawImageMask(
    GfxState* state, Object*, Stream* str, int width, int height, bool invert, bool inlineImg)
{
    tk_log(2, "PBMOutputDev::drawImageMask");
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) + 7) / 8;
    // What is not drawn still has its inline data read, so that the content stream stays in
    // step.
    auto notDrawn = [&] {
        if (inlineImg && str && width > 0 && height > 0)
            skipImageData(str, rowBytes * height);
    };
    if (!state || !str || width <= 0 || height <= 0 || !picturesOn()) {
        notDrawn();
        return;
    }
    const double* ctm = state->getCTM();
    if (!(std::fabs(ctm[0] * ctm[3] - ctm[1] * ctm[2]) >= kSingularDet)) {
        notDrawn();
        return;
    }
    int scaledWidth = 0, scaledHeight = 0;
    const Placement pl = maskPlacement(ctm, pageWidthPx, pageHeightPx, &scaledWidth, &scaledHeight);
    if (scaledWidth <= 0 || scaledHeight <= 0 || pl.cw <= 0 || pl.ch <= 0) {
        notDrawn();
        return;
    }

    double dx10, dy10, dx11, dy11;
    state->transformDelta(1, 0, &dx10, &dy10);
    state->transformDelta(1, 1, &dx11, &dy11);
    const bool turn = std::fabs(dy10) > std::fabs(dx10);
    const bool rowFlag = turn ? dx11 > 0 : dy11 > 0;

    GfxRGB rgb;
    state->getFillRGB(&rgb);
    int r = colorByte(colToDbl(rgb.r));
    int g = colorByte(colToDbl(rgb.g));
    int b = colorByte(colToDbl(rgb.b));
    if (r == 255 && g == 255 && b == 255)
        b = 240; // a white mask still paints: 0xF0FFFF
    const gdi::COLORREF maskColor = gdi::rgb(r, g, b);

    // DCT-coded masks are not drawn; only the image's own data is read.
    if (str->getKind() == strDCT) {
        notDrawn();
        return;
    }

    // Read in stream order (row 0 = first row of the data), reduced when very large. Rows the
    // data does not reach stay unpainted.
    int rw, rh;
    readSize(width, height, turn ? pl.boxHeight() : pl.boxWidth(),
             turn ? pl.boxWidth() : pl.boxHeight(), rw, rh);
    const std::uint32_t white = packPixel(255, 255, 255);
    const std::uint32_t paint = packPixel(r, g, b);
    Picture pic;
    pic.width = rw;
    pic.height = rh;
    pic.pixels.assign(static_cast<std::size_t>(rw) * rh, white);
    const std::vector<int> col = sampleIndex(rw, width);
    const std::vector<int> row = sampleIndex(rh, height);

    str->reset();
    int ti = 0; // next picture row to fill
    bool more = true;
    for (int sr = 0; sr < height && more; ++sr) {
        if (ti >= rh || row[static_cast<std::size_t>(ti)] != sr) {
            // Rows that no picture row samples are read past; after the last sampled row only
            // an inline mask needs reading to its end.
            if (ti >= rh && !inlineImg)
                break;
            more = skipBytes(str, rowBytes);
            continue;
        }
        // The first picture row that samples this source row; copies go to the others.
        const int first = ti;
        std::uint32_t* dst = pic.pixels.data() + static_cast<std::size_t>(first) * rw;
        int j = 0;
        for (std::int64_t k = 0; k < rowBytes; ++k) {
            const int c = str->getChar();
            if (c == EOF) {
                more = false;
                break;
            }
            // A set bit paints once the byte is inverted when the mask is not.
            const int bits = invert ? c : (~c & 0xFF);
            while (j < rw && col[static_cast<std::size_t>(j)] / 8 == k) {
                if (bits & (0x80 >> (col[static_cast<std::size_t>(j)] % 8)))
                    dst[j] = paint;
                ++j;
            }
        }
        while (ti < rh && row[static_cast<std::size_t>(ti)] == sr) {
            if (ti != first)
                std::copy(dst, dst + rw, pic.pixels.data() + static_cast<std::size_t>(ti) * rw);
            ++ti;
        }
    }
    str->close();

    // Row order: the first row of the data lands at the bottom of the buffer when rowFlag
    // differs from the state's flip flag, at the top otherwise; then a quarter turn for a turned
    // matrix; then the rows are reversed when rowFlag is set.
    if (rowFlag == state->flipFlag)
        reverseRows(pic);
    if (turn) {
        Picture turned;
        if (ImageRotator::rotate(pic.pixels, pic.width, pic.height, -90, white, turned.pixels,
                                 turned.width, turned.height))
            pic = std::move(turned);
    }
    if (rowFlag)
        reverseRows(pic);

    drawPicture(pic, maskColor, pl);
}

//------------------------------------------------------------------------
// Pictures
//------------------------------------------------------------------------

bool PBMOutputDev::needImages()
{
    return picturesOn();
}

bool PBMOutputDev::needShadings()
{
    return graphicsOn();
}

void PBMOutputDev::drawImage(GfxState* state,
                             Object*,
                             Stream* str,
                             int width,
                             int height,
                             GfxImageColorMap* colorMap,
                             const int* maskColors,
                             bool inlineImg)
{
    drawPictureFrom(state, str, width, height, colorMap, maskColors, inlineImg, nullptr);
}

void PBMOutputDev::drawMaskedImage(GfxState* state,
                                   Object*,
                                   Stream* str,
                                   int width,
                                   int height,
                                   GfxImageColorMap* colorMap,
                                   const ImageMaskSource& mask)
{
    drawPictureFrom(state, str, width, height, colorMap, nullptr, false, &mask);
}

bool PBMOutputDev::readMask(const ImageMaskSource& mask,
                            int width,
                            int height,
                            const std::vector<int>& col,
                            const std::vector<int>& row,
                            std::vector<unsigned char>& paint)
{
    const int mw = mask.width, mh = mask.height;
    const int nBits = mask.softMap ? mask.softMap->getBits() : 1;
    if (!mask.str || mw <= 0 || mh <= 0 || width <= 0 || height <= 0 || nBits <= 0 ||
        static_cast<std::int64_t>(mw) > kMaxRowValues)
        return false;
    // The mask lies over the same unit square as the picture: the centre of a picture sample
    // finds its mask sample.
    auto onMask = [](int i, int src, int dst) {
        const auto v = static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * dst / src);
        return static_cast<int>(std::clamp<std::int64_t>(v, 0, dst - 1));
    };
    std::vector<int> mcol(col.size()), mrow(row.size());
    for (std::size_t j = 0; j < col.size(); ++j)
        mcol[j] = onMask(col[j], width, mw);
    for (std::size_t i = 0; i < row.size(); ++i)
        mrow[i] = onMask(row[i], height, mh);
    const std::size_t rw = col.size();
    paint.assign(rw * row.size(), 0);

    ImageStream ms(mask.str, mw, 1, nBits);
    ms.reset();
    std::size_t ti = 0; // next picture row to fill
    bool complete = true;
    for (int r = 0; r < mh && ti < row.size(); ++r) {
        // The end of the data is looked for before each row after the first (a DCT stream
        // answers EOF to a look before its first read).
        if (r > 0 && mask.str->lookChar() == EOF) {
            complete = false;
            break;
        }
        if (mrow[ti] != r) {
            ms.skipLine();
            continue;
        }
        const unsigned char* line = ms.getLine();
        if (!line) {
            complete = false;
            break;
        }
        unsigned char* dst = paint.data() + ti * rw;
        for (std::size_t j = 0; j < rw; ++j) {
            const unsigned char v = line[mcol[j]];
            if (mask.softMap) {
                GfxGray gray;
                mask.softMap->getGray(&v, &gray);
                dst[j] = colToDbl(gray) >= 0.5;
            } else {
                // A stencil sample of 1 masks out, unless Decode [1 0] turns it round.
                dst[j] = mask.invert ? v != 0 : v == 0;
            }
        }
        for (std::size_t k = ti + 1; k < row.size() && mrow[k] == r; ++k)
            std::copy(dst, dst + rw, paint.data() + k * rw);
        while (ti < row.size() && mrow[ti] == r)
            ++ti;
    }
    ms.close();
    return complete && ti == row.size();
}

void PBMOutputDev::drawPictureFrom(GfxState* state,
                                   Stream* str,
                                   int width,
                                   int height,
                                   GfxImageColorMap* colorMap,
                                   const int* maskColors,
                                   bool inlineImg,
                                   const ImageMaskSource* mask)
{
    tk_log(2, "PBMOutputDev::drawImage(width=%d,height=%d)", width, height);
    const int nComps = colorMap ? colorMap->getNumPixelComps() : 0;
    const int nBits = colorMap ? colorMap->getBits() : 0;
    tk_log(1, "nComps=%d, nBits=%d", nComps, nBits);
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * nComps * nBits + 7) / 8;
    auto notDrawn = [&] {
        if (inlineImg && str && width > 0 && height > 0 && colorMap)
            skipImageData(str, rowBytes * height);
    };
    if (!state || !str || !colorMap || width <= 0 || height <= 0 || nComps <= 0 ||
        nComps > gfxColorMaxComps || nBits <= 0 || !picturesOn() ||
        static_cast<std::int64_t>(width) * nComps > kMaxRowValues) {
        notDrawn();
        return;
    }
    const double* ctm = state->getCTM();
    const Placement pl = imagePlacement(ctm, pageWidthPx, pageHeightPx);
    if (pl.cw < 1 || pl.ch < 1) {
        notDrawn();
        return;
    }

    // A picture whose matrix turns it a quarter (the image's rows run up or down the page) is
    // turned before it is drawn; otherwise its orientation comes from the untranslated corner
    // (1, 1).
    const bool turn = std::fabs(ctm[1]) > std::fabs(ctm[0]);
    bool mirror, rowFlag;
    if (turn) {
        mirror = ctm[1] + ctm[3] < 0;
        rowFlag = ctm[0] + ctm[2] > 0;
    } else {
        mirror = ctm[0] + ctm[2] < 0;
        rowFlag = ctm[1] + ctm[3] > 0;
    }

    int rw, rh;
    readSize(width, height, turn ? pl.boxHeight() : pl.boxWidth(),
             turn ? pl.boxWidth() : pl.boxHeight(), rw, rh);
    Picture pic;
    pic.width = rw;
    pic.height = rh;
    // Rows the data does not reach stay white, which the page bitmap leaves transparent.
    const std::uint32_t white = packPixel(255, 255, 255);
    pic.pixels.assign(static_cast<std::size_t>(rw) * rh, white);
    const std::vector<int> col = sampleIndex(rw, width);
    const std::vector<int> row = sampleIndex(rh, height);
    const std::uint32_t keyed = packPixel(250, 255, 255);
    const std::uint32_t paperWhite = packPixel(255, 255, 250);

    // The mask first (a stream of its own): which samples paint. A mask that cannot be read
    // leaves the picture opaque.
    std::vector<unsigned char> paint;
    if (mask && !readMask(*mask, width, height, col, row, paint))
        paint.clear();

    ImageStream imgStr(str, width, nComps, nBits);
    imgStr.reset();
    int ti = 0;
    // The end of the data is looked for after each row (a DCT stream answers EOF to a look
    // before its first read): rows after it stay white.
    for (int sr = 0; sr < height; ++sr) {
        if (sr > 0 && str->lookChar() == EOF)
            break;
        if (ti >= rh || row[static_cast<std::size_t>(ti)] != sr) {
            if (ti >= rh && !inlineImg)
                break;
            imgStr.skipLine();
            continue;
        }
        const unsigned char* line = imgStr.getLine();
        if (!line)
            break;
        const int first = ti;
        std::uint32_t* dst = pic.pixels.data() + static_cast<std::size_t>(first) * rw;
        const unsigned char* painted =
            paint.empty() ? nullptr : paint.data() + static_cast<std::size_t>(first) * rw;
        for (int j = 0; j < rw; ++j) {
            if (painted && !painted[j]) {
                dst[j] = white; // masked out: the page shows through
                continue;
            }
            const unsigned char* pix =
                line + static_cast<std::size_t>(col[static_cast<std::size_t>(j)]) * nComps;
            if (maskColors) {
                // The colour key: every component within its [min, max] range.
                bool inKey = true;
                for (int c = 0; c < nComps && inKey; ++c)
                    inKey = maskColors[2 * c] <= pix[c] && pix[c] <= maskColors[2 * c + 1];
                if (inKey) {
                    dst[j] = keyed;
                    continue;
                }
            }
            GfxRGB rgb;
            colorMap->getRGB(pix, &rgb);
            const int r = pictureByte(colToDbl(rgb.r));
            const int g = pictureByte(colToDbl(rgb.g));
            const int b = pictureByte(colToDbl(rgb.b));
            // Pure white is the page bitmap's transparent colour: picture white stays visible.
            dst[j] = (r == 255 && g == 255 && b == 255) ? paperWhite : packPixel(r, g, b);
        }
        while (ti < rh && row[static_cast<std::size_t>(ti)] == sr) {
            if (ti != first) {
                std::uint32_t* copy = pic.pixels.data() + static_cast<std::size_t>(ti) * rw;
                std::copy(dst, dst + rw, copy);
                // A row sampled twice may meet different mask rows.
                if (!paint.empty()) {
                    const unsigned char* p = paint.data() + static_cast<std::size_t>(ti) * rw;
                    for (int j = 0; j < rw; ++j)
                        if (!p[j])
                            copy[j] = white;
                }
            }
            ++ti;
        }
    }
    imgStr.close();

    // The buffer now holds the rows in stream order (the first row of the data first).
    if (turn) {
        // Rows of the image run along the page's y axis: a quarter turn makes the first image
        // column the first row, the last image row the first column,
        //
        //   stream order      turned (-90)
        //     a b c             d a
        //     d e f             e b
        //                       f c
        //
        // which is the picture as seen when the image's x axis points down the page (ctm[1]
        // > 0) and its y axis points right (ctm[2] > 0). The other signs flip it; memory rows
        // count from the bottom.
        Picture turned;
        if (ImageRotator::rotate(pic.pixels, pic.width, pic.height, -90, white, turned.pixels,
                                 turned.width, turned.height)) {
            pic = std::move(turned);
            if (ctm[1] > 0)
                reverseRows(pic);
            if (ctm[2] < 0)
                mirrorRows(pic);
            drawPicture(pic, 0, pl);
            return;
        }
    }
    // Source row r goes to buffer row r (the bottom first) when rowFlag is set, else to row
    // height - 1 - r.
    if (!rowFlag)
        reverseRows(pic);
    if (mirror)
        mirrorRows(pic);
    drawPicture(pic, 0, pl);
}

} // namespace pdfr
