// PBMOutputDev: the page renderer. A XOutputDev whose target is the page bitmap g_page_bitmap:
// at every page start it re-creates the bitmap at the page's size, painted white, and it paints
// image masks and pictures into it.
//
// The Word and HTML output devices own one for a conversion through their common base
// ForwardingOutputDev, which forwards to it startPage, saveState, restoreState, updateAll,
// updateCTM, the line, flatness and colour updates, stroke, fill, eoFill, clip and eoClip, and
// the three picture calls while "convert pictures" is on (the HTML device also hands it the
// characters that advance vertically). Displayed directly, the renderer checks that switch
// itself.
//
// Pictures are built as 32-bit DIB rows (blue, green, red, 0; the first row in memory is the
// bottom row of the drawn picture) and drawn with one CBmpProc::DrawImage each, scaled into
// their full box on the page and cut by the page bounds and the clip region.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "PDFR/XOutputDev.h"
#include "PDFR/pdf_uline_processor.h"

namespace pdfr {

class PBMOutputDev : public XOutputDev
{
public:
    // The factory; the owner keeps the pointer and deletes it. The display name is unused
    // (callers pass none); the file root is accepted for the callers' sake and unused, since
    // no picture is ever written to a file.
    static PBMOutputDev* makePBMOutputDev(const char* displayName, const char* fileRoot);

    explicit PBMOutputDev(const char* fileRoot = nullptr);
    ~PBMOutputDev() override;

    // Re-creates g_page_bitmap at the page's size (device pixels, rounded), 24 bits, white; the
    // page size becomes the base's bounds; then the base's page start. The underline detector's
    // state is noted first, for abandonPage.
    void startPage(int pageNum, GfxState* state) override;
    // A page that is displayed again (turned) leaves no trace in the underline detector: its
    // pending drawing, underlines, last run and line go back to what they were at startPage.
    void abandonPage() override;

    // Pictures are decoded and drawn only while "convert pictures" is on.
    bool needImages() override;
    // Shadings are asked for only while "convert graphics" is on: a shading is painted as fills
    // of its strips, and with graphics off a fill paints nothing (a flat strip would only be
    // shown to the underline detector, as any flat path is; a shading is passed by whole
    // instead). "Convert pictures" has nothing to do with them.
    bool needShadings() override;

    // A stencil mask painted in the fill colour (white becomes 0xF0FFFF so that it still
    // paints). DCT-coded masks are not drawn. An inline mask that is not drawn is still read to
    // its end, so that the content stream stays in step.
    void drawImageMask(GfxState* state,
                       Object* ref,
                       Stream* str,
                       int width,
                       int height,
                       bool invert,
                       bool inlineImg) override;
    // A picture, pixel by pixel through its colour map; pure white pixels become (255, 255, 250)
    // and colour-keyed ones (250, 255, 255), so that neither is taken as transparent.
    void drawImage(GfxState* state,
                   Object* ref,
                   Stream* str,
                   int width,
                   int height,
                   GfxImageColorMap* colorMap,
                   const int* maskColors,
                   bool inlineImg) override;
    // A picture with a mask stream: a pixel is painted where the mask, sampled onto the
    // picture's grid, is at least one half (a stencil mask: where its sample paints); elsewhere
    // the page shows through. A mask whose data ends early is dropped and the picture drawn
    // opaque.
    void drawMaskedImage(GfxState* state,
                         Object* ref,
                         Stream* str,
                         int width,
                         int height,
                         GfxImageColorMap* colorMap,
                         const ImageMaskSource& mask) override;

    //----- the pieces of picture placement, public for the renderer's own checks

    // Pictures of more source pixels than this are reduced while they are read (nearest
    // neighbour) to at most twice their box on the page; smaller ones are read whole.
    static constexpr std::int64_t kMaxPicturePixels = std::int64_t(16) << 20;

    // Where a picture lands: its full box on the page (inclusive corners) and the visible part
    // of it (cut by the page bounds).
    struct Placement
    {
        std::int64_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        std::int64_t cx0 = 0, cy0 = 0, cw = 0, ch = 0;
        std::int64_t boxWidth() const { return bx1 - bx0 + 1; }
        std::int64_t boxHeight() const { return by1 - by0 + 1; }
    };
    // An image mask's placement from the CTM: rot (|ctm[1]| > |ctm[0]|), the scaled size and the
    // box of its corners. Also fills scaledWidth and scaledHeight.
    static Placement
    maskPlacement(const double* ctm, int pageW, int pageH, int* scaledWidth, int* scaledHeight);
    // A picture's placement: the box of the unit square's corners through the CTM, rounded.
    static Placement imagePlacement(const double* ctm, int pageW, int pageH);

    // A 32-bit picture, rows in memory order (row 0 at the bottom once it is drawn).
    struct Picture
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
    };
    // One pixel as the 4 bytes blue, green, red, 0.
    static std::uint32_t packPixel(int r, int g, int b);
    static void reverseRows(Picture& pic);
    static void mirrorRows(Picture& pic);

    // Draws `pic` into its box, cut by the page and the clip region in force: a picture whose box
    // lies on the page is stretched into the whole box; one partly off the page is resampled
    // (nearest neighbour) for its visible part only, at the scale of the whole box.
    void drawPicture(const Picture& pic, std::uint32_t maskColor, const Placement& place);

    // Which of rw x rh picture samples (rows `row`, columns `col` of a width x height picture,
    // in stream order) the mask lets paint, row by row; false when the mask's data ends before
    // the last row needed.
    static bool readMask(const ImageMaskSource& mask,
                         int width,
                         int height,
                         const std::vector<int>& col,
                         const std::vector<int>& row,
                         std::vector<unsigned char>& paint);

private:
    // The underline detector as the page found it (none: no detector at startPage).
    std::optional<pdf_uline_processor::page_mark> ulinesBefore;

    void drawPictureFrom(GfxState* state,
                         Stream* str,
                         int width,
                         int height,
                         GfxImageColorMap* colorMap,
                         const int* maskColors,
                         bool inlineImg,
                         const ImageMaskSource* mask);
};

} // namespace pdfr
