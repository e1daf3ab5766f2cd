// ForwardingOutputDev: the base of the output devices that put a page's graphics into the page
// picture (Kestrine's RtfOutputDev, Lumbrel's HtmOutputDev). It owns the page renderer
// (PBMOutputDev, made with the file root "c:\tmp") for the device's lifetime and hands it, as
// they arrive from the interpreter:
//
//   startPage, abandonPage, saveState, restoreState, updateAll, updateCTM, the line, flatness
//   and colour updates, stroke, fill, eoFill, clip, eoClip               -- always
//   drawImageMask, drawImage, drawMaskedImage                            -- while the renderer
//                                                                           draws pictures
//
// needImages and needShadings are the renderer's own answers ("convert pictures", "convert
// graphics"), so that with pictures off the interpreter decodes no picture, and with graphics
// off parses no shading (reads no profile, builds no colour transform), for either product.
// Everything else (the page end, links, the font and text-state updates, the string and character
// calls) stays with the derived device, which owns the text; the opacity updates do nothing.
//
// A renderer operation added here reaches both products; a derived device that overrides a
// forwarded operation (startPage) calls this one.
#pragma once

#include <memory>

#include "PDFR/OutputDev.h"

namespace pdfr {

class PBMOutputDev;

class ForwardingOutputDev : public OutputDev
{
public:
    ForwardingOutputDev();
    ~ForwardingOutputDev() override;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    // Pattern fills are skipped by the interpreter for these devices.
    bool needNonText() override { return false; }
    // The renderer's answer: pictures are read only while it draws them.
    bool needImages() override;
    // The renderer's answer: shadings are parsed only while it draws graphics.
    bool needShadings() override;

    void startPage(int pageNum, GfxState* state) override;
    // A page displayed again, turned: the renderer forgets what the first display left.
    void abandonPage() override;

    void saveState(GfxState* state) override;
    void restoreState(GfxState* state) override;
    void updateAll(GfxState* state) override;
    void updateCTM(GfxState* state,
                   double m11,
                   double m12,
                   double m21,
                   double m22,
                   double m31,
                   double m32) override;
    void updateLineDash(GfxState* state) override;
    void updateFlatness(GfxState* state) override;
    void updateLineJoin(GfxState* state) override;
    void updateLineCap(GfxState* state) override;
    void updateMiterLimit(GfxState* state) override;
    void updateLineWidth(GfxState* state) override;
    void updateFillColor(GfxState* state) override;
    void updateStrokeColor(GfxState* state) override;

    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;

    // To the renderer while it draws pictures; otherwise an inline image's data is only skipped.
    void drawImageMask(GfxState* state,
                       Object* ref,
                       Stream* str,
                       int width,
                       int height,
                       bool invert,
                       bool inlineImg) override;
    void drawImage(GfxState* state,
                   Object* ref,
                   Stream* str,
                   int width,
                   int height,
                   GfxImageColorMap* colorMap,
                   const int* maskColors,
                   bool inlineImg) override;
    void drawMaskedImage(GfxState* state,
                         Object* ref,
                         Stream* str,
                         int width,
                         int height,
                         GfxImageColorMap* colorMap,
                         const ImageMaskSource& mask) override;

    // The page renderer (the HTML converter hands it the document's cross-reference table).
    PBMOutputDev& renderer() { return *inner; }
    // Puts another renderer in place of the device's own (tests record what reaches it).
    void replaceRenderer(std::unique_ptr<PBMOutputDev> renderer);

private:
    std::unique_ptr<PBMOutputDev> inner;
};

} // namespace pdfr
