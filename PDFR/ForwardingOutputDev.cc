/*
 * Passes every drawing call of Poppler's output device interface to an inner PBMOutputDev, which
 * replaceRenderer can swap for another. The forwarder asks the inner device whether it needs
 * pictures: when it does, every picture call goes to it; when not, plain pictures and masks go to
 * Poppler's base OutputDev, and a masked picture is dropped. Every call goes through inner without
 * a check, so it must be set whenever a call arrives.
 */
#include "PDFR/ForwardingOutputDev.h"

#include <utility>

#include "PDFR/PBMOutputDev.h"

namespace pdfr {

// A renderer from PBMOutputDev's factory is in place from construction on, so calls made before
// replaceRenderer reach it.
ForwardingOutputDev::ForwardingOutputDev()
    : inner(PBMOutputDev::makePBMOutputDev(nullptr, "c:\\tmp"))
{
}

ForwardingOutputDev::~ForwardingOutputDev() = default;

void ForwardingOutputDev::replaceRenderer(std::unique_ptr<PBMOutputDev> renderer)
{
    // A null renderer is ignored, so inner keeps the one it had.
    if (renderer)
        inner = std::move(renderer);
}

// Poppler asks these to decide whether to hand pictures and shadings to the device at all; the
// answer is the inner device's.
bool ForwardingOutputDev::needImages()
{
    return inner->needImages();
}

bool ForwardingOutputDev::needShadings()
{
    return inner->needShadings();
}

// Page, state and path calls pass straight through, in the order Poppler makes them.
void ForwardingOutputDev::startPage(int pageNum, GfxState* state)
{
    inner->startPage(pageNum, state);
}

void ForwardingOutputDev::abandonPage()
{
    inner->abandonPage();
}

void ForwardingOutputDev::saveState(GfxState* state)
{
    inner->saveState(state);
}
void ForwardingOutputDev::restoreState(GfxState* state)
{
    inner->restoreState(state);
}
void ForwardingOutputDev::updateAll(GfxState* state)
{
    inner->updateAll(state);
}
void ForwardingOutputDev::updateCTM(
    GfxState* state, double m11, double m12, double m21, double m22, double m31, double m32)
{
    inner->updateCTM(state, m11, m12, m21, m22, m31, m32);
}
void ForwardingOutputDev::updateLineDash(GfxState* state)
{
    inner->updateLineDash(state);
}
void ForwardingOutputDev::updateFlatness(GfxState* state)
{
    inner->updateFlatness(state);
}
void ForwardingOutputDev::updateLineJoin(GfxState* state)
{
    inner->updateLineJoin(state);
}
void ForwardingOutputDev::updateLineCap(GfxState* state)
{
    inner->updateLineCap(state);
}
void ForwardingOutputDev::updateMiterLimit(GfxState* state)
{
    inner->updateMiterLimit(state);
}
void ForwardingOutputDev::updateLineWidth(GfxState* state)
{
    inner->updateLineWidth(state);
}
void ForwardingOutputDev::updateFillColor(GfxState* state)
{
    inner->updateFillColor(state);
}
void ForwardingOutputDev::updateStrokeColor(GfxState* state)
{
    inner->updateStrokeColor(state);
}

void ForwardingOutputDev::stroke(GfxState* state)
{
    inner->stroke(state);
}
void ForwardingOutputDev::fill(GfxState* state)
{
    inner->fill(state);
}
void ForwardingOutputDev::eoFill(GfxState* state)
{
    inner->eoFill(state);
}
void ForwardingOutputDev::clip(GfxState* state)
{
    inner->clip(state);
}
void ForwardingOutputDev::eoClip(GfxState* state)
{
    inner->eoClip(state);
}

void ForwardingOutputDev::drawImageMask(
    GfxState* state, Object* ref, Stream* str, int width, int height, bool invert, bool inlineImg)
{
    // With pictures off, Poppler's base drawImageMask is used, which for an inline picture reads
    // past its data so that the content stream's parser stays in step.
    if (needImages())
        inner->drawImageMask(state, ref, str, width, height, invert, inlineImg);
    else
        OutputDev::drawImageMask(state, ref, str, width, height, invert, inlineImg);
}

void ForwardingOutputDev::drawImage(GfxState* state,
                                    Object* ref,
                                    Stream* str,
                                    int width,
                                    int height,
                                    GfxImageColorMap* colorMap,
                                    const int* maskColors,
                                    bool inlineImg)
{
    // The same choice as for masks: the base drawImage reads past an inline picture's data when
    // the inner device wants none.
    if (needImages())
        inner->drawImage(state, ref, str, width, height, colorMap, maskColors, inlineImg);
    else
        OutputDev::drawImage(state, ref, str, width, height, colorMap, maskColors, inlineImg);
}

// A masked picture is never inline: with pictures off there is no data to skip.
void ForwardingOutputDev::drawMaskedImage(GfxState* state,
                                          Object* ref,
                                          Stream* str,
                                          int width,
                                          int height,
                                          GfxImageColorMap* colorMap,
                                          const ImageMaskSource& mask)
{
    // With pictures off nothing is done here.
    if (needImages())
        inner->drawMaskedImage(state, ref, str, width, height, colorMap, mask);
}

} // namespace pdfr
