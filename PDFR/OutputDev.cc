// The default of every device operation: a device overrides only what it uses.
#include "PDFR/OutputDev.h"

#include <climits>
#include <cmath>

#include <GfxState.h>
#include <Stream.h>

namespace pdfr {

namespace {

// A device coordinate from a double, rounded by adding 0.5 and truncating; values outside the
// int range (a degenerate matrix, a hostile file) are clamped rather than overflowing.
int roundToDev(double v)
{
    // Adding 0.5 and truncating rounds toward zero, so negatives round up: 2.5 gives 3, -1.7 gives
    // -1.2 and then -1. The negated comparison is also true for NaN, which the v != v test tells
    // apart from huge negatives.
    v += 0.5;
    if (!(v > INT_MIN)) // also NaN
        return v != v ? 0 : INT_MIN;
    // At or beyond INT_MAX the cast would be undefined, so the value is clamped instead.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// rows * bytes per row, both positive; a product beyond 64 bits means "until the data ends".
long long clampedProduct(long long rows, long long rowBytes)
{
    // The division tests for overflow before multiplying. Rows of 2^40 with 2^30 bytes each give
    // LLONG_MAX, and skipImageData then simply reads until EOF.
    if (rowBytes > 0 && rows > LLONG_MAX / rowBytes)
        return LLONG_MAX;
    return rows * rowBytes;
}

} // namespace

OutputDev::~OutputDev() = default;

void OutputDev::setDefaultCTM(const double* ctm)
{
    for (int i = 0; i < 6; ++i)
        defCTM[i] = ctm[i];
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    // A non-finite determinant comes from infinite or NaN entries. Inverting with it would spread
    // NaN into every later cvtDevToUser.
    if (det == 0 || !std::isfinite(det)) {
        // A singular matrix has no inverse: device points then map to the user origin.
        defICTM = {0, 0, 0, 0, 0, 0};
        return;
    }
    // This is the inverse of the affine matrix [a b c d e f]. For {2, 0, 0, 2, 10, 20}, det = 4
    // and the inverse is {0.5, 0, 0, 0.5, -5, -10}.
    const double inv = 1 / det;
    defICTM[0] = ctm[3] * inv;
    defICTM[1] = -ctm[1] * inv;
    defICTM[2] = -ctm[2] * inv;
    defICTM[3] = ctm[0] * inv;
    defICTM[4] = (ctm[2] * ctm[5] - ctm[3] * ctm[4]) * inv;
    defICTM[5] = (ctm[1] * ctm[4] - ctm[0] * ctm[5]) * inv;
}

void OutputDev::startPage(int, GfxState*) {}
void OutputDev::endPage() {}
void OutputDev::abandonPage() {}
void OutputDev::pageFailed() {}
void OutputDev::dump() {}

// Nothing is rounded here. After a singular default matrix, every device point maps to (0, 0).
void OutputDev::cvtDevToUser(int dx, int dy, double* ux, double* uy)
{
    *ux = defICTM[0] * dx + defICTM[2] * dy + defICTM[4];
    *uy = defICTM[1] * dx + defICTM[3] * dy + defICTM[5];
}

void OutputDev::cvtUserToDev(double ux, double uy, int* dx, int* dy)
{
    *dx = roundToDev(defCTM[0] * ux + defCTM[2] * uy + defCTM[4]);
    *dy = roundToDev(defCTM[1] * ux + defCTM[3] * uy + defCTM[5]);
}

void OutputDev::drawLink(Link*, Catalog*) {}
void OutputDev::saveState(GfxState*) {}
void OutputDev::restoreState(GfxState*) {}

// Opacities and the text-state updates other than the font are not part of this call. A device
// that needs them after a fresh state must read them itself.
void OutputDev::updateAll(GfxState* state)
{
    updateLineDash(state);
    updateFlatness(state);
    updateLineJoin(state);
    updateLineCap(state);
    updateMiterLimit(state);
    updateLineWidth(state);
    updateFillColor(state);
    updateStrokeColor(state);
    updateFont(state);
}

void OutputDev::updateCTM(GfxState*, double, double, double, double, double, double) {}
void OutputDev::updateLineDash(GfxState*) {}
void OutputDev::updateFlatness(GfxState*) {}
void OutputDev::updateLineJoin(GfxState*) {}
void OutputDev::updateLineCap(GfxState*) {}
void OutputDev::updateMiterLimit(GfxState*) {}
void OutputDev::updateLineWidth(GfxState*) {}
void OutputDev::updateFillColor(GfxState*) {}
void OutputDev::updateStrokeColor(GfxState*) {}
void OutputDev::updateFillOpacity(GfxState*) {}
void OutputDev::updateStrokeOpacity(GfxState*) {}
void OutputDev::updateFont(GfxState*) {}
void OutputDev::updateTextMat(GfxState*) {}
void OutputDev::updateCharSpace(GfxState*) {}
void OutputDev::updateRender(GfxState*) {}
void OutputDev::updateRise(GfxState*) {}
void OutputDev::updateWordSpace(GfxState*) {}
void OutputDev::updateHorizScaling(GfxState*) {}
void OutputDev::updateTextPos(GfxState*) {}
void OutputDev::updateTextShift(GfxState*, double) {}
void OutputDev::stroke(GfxState*) {}
void OutputDev::fill(GfxState*) {}
void OutputDev::eoFill(GfxState*) {}
void OutputDev::clip(GfxState*) {}
void OutputDev::eoClip(GfxState*) {}
void OutputDev::beginString(GfxState*, const GooString*) {}
void OutputDev::endString(GfxState*) {}
void OutputDev::drawChar(
    GfxState*, double, double, double, double, double, double, CharCode, const Unicode16*, int)
{
}
void OutputDev::drawString(GfxState*, const GooString*) {}

void OutputDev::skipImageData(Stream* str, long long count)
{
    if (!str)
        return;
    // The stream is reset before reading and closed afterwards even when count is zero or
    // negative. Reading stops at EOF, so a clamped LLONG_MAX count ends with the data.
    str->reset();
    for (long long i = 0; i < count; ++i) {
        if (str->getChar() == EOF)
            break;
    }
    str->close();
}

void OutputDev::skipInlineImage(Stream* str, int width, int height, int nComps, int bits)
{
    // If any parameter is not positive, the stream is left untouched and no bytes are read.
    if (width <= 0 || height <= 0 || nComps <= 0 || bits <= 0)
        return;
    // 64-bit: width and height come from the file.
    const long long bitsPerRow = static_cast<long long>(width) * nComps * bits;
    // Rows are padded to whole bytes. Width 10 with 3 components of 8 bits gives 240 bits, which
    // is 30 bytes per row. Width 5 at 1 bit gives 1 byte per row.
    skipImageData(str, clampedProduct(height, (bitsPerRow + 7) / 8));
}

void OutputDev::drawImageMask(
    GfxState*, Object*, Stream* str, int width, int height, bool, bool inlineImg)
{
    // A mask is one component of one bit. A mask drawn through "Do" is not inline, so its stream
    // is left unread.
    if (inlineImg)
        skipInlineImage(str, width, height, 1, 1);
}

void OutputDev::drawImage(GfxState*,
                          Object*,
                          Stream* str,
                          int width,
                          int height,
                          GfxImageColorMap* colorMap,
                          const int*,
                          bool inlineImg)
{
    // Without a colour map the data cannot be sized, so nothing is skipped.
    if (inlineImg && colorMap)
        skipInlineImage(str, width, height, colorMap->getNumPixelComps(), colorMap->getBits());
}

void OutputDev::drawMaskedImage(GfxState* state,
                                Object* ref,
                                Stream* str,
                                int width,
                                int height,
                                GfxImageColorMap* colorMap,
                                const ImageMaskSource&)
{
    // The mask is dropped, and inlineImg is passed as false because masked pictures are never
    // inline. A device that overrides only drawImage therefore still receives masked pictures,
    // drawn unmasked.
    drawImage(state, ref, str, width, height, colorMap, nullptr, false);
}

} // namespace pdfr
