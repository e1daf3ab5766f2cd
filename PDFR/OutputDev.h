// OutputDev: the device interface that the content-stream interpreter (pdfr::Gfx) drives.
//
// Every device of the suite (raster renderer, RTF, HTML and text devices, the trace device)
// derives from it and overrides what it needs; OutputDev.cc gives every operation its default.
// It is our own interface: it does not derive from Poppler's OutputDev and Poppler never calls
// it, so an exception thrown by a device only ever crosses our own frames.
//
// The 45 operations stand in the order the devices were written against (destructor first);
// the masked-picture operation, the picture capability, abandonPage and pageFailed came
// later.
// A page reaches a device as: startPage, setDefaultCTM, updateAll (and a clip to the crop box),
// the content operators with dump after every 200 operators and at the end of the contents,
// drawLink per link then dump, the annotation appearances then dump, restoreState for each
// state still saved, endPage (or, for a page displayed again turned, abandonPage instead of the
// restoreState calls and endPage). A tk_exception inside the page (an image with bad parameters)
// ends the page at once: no endPage then.
#pragma once

#include <array>
#include <cstdint>

// Poppler's object model, used as it is.
class GooString;
class Object;
class Stream;
class GfxImageColorMap;

namespace pdfr {

class GfxState;
class Link;
class Catalog;

// Character codes as the font decodes them (a CID for composite fonts).
using CharCode = unsigned int;
// Unicode values reach the devices as 16-bit units (values above 0xFFFF as surrogate pairs).
using Unicode16 = std::uint16_t;

// The mask stream of a picture, as the interpreter hands it to drawMaskedImage. A stencil mask
// has one bit per sample (a sample of 1 masks the picture out, 0 lets it paint; the other way
// round with invert); a soft mask has gray samples read through softMap (coverage 0 to 1). The
// mask's grid (width x height) may differ from the picture's: it is laid over the same unit
// square.
struct ImageMaskSource
{
    Stream* str = nullptr;
    int width = 0;
    int height = 0;
    GfxImageColorMap* softMap = nullptr; // null: a stencil mask
    bool invert = false;                 // stencil masks only: Decode [1 0]
};

class OutputDev
{
public:
    OutputDev() = default;
    OutputDev(const OutputDev&) = delete;
    OutputDev& operator=(const OutputDev&) = delete;

    // 0
    virtual ~OutputDev();

    //----- capabilities
    // 1: does the device's y axis grow downwards? Asked once per page for the state's orientation.
    virtual bool upsideDown() = 0;
    // 2: characters one by one (drawChar) rather than whole strings? Every device answers true.
    virtual bool useDrawChar() = 0;
    // 3: does the device want non-text graphics painted (asked before each pattern fill)?
    virtual bool needNonText() { return true; }
    // Does the device draw pictures? When it does not, the interpreter still checks every
    // image's parameters (bad ones end the page all the same) and reads an inline image's data
    // to its end, but decodes nothing, builds no colour map and calls no image operation.
    virtual bool needImages() { return true; }
    // Does the device draw shadings ("sh")? When it does not, the interpreter passes them by:
    // nothing of a shading is parsed (no ICC profile read, no colour transform built) and the
    // device gets none of its calls.
    virtual bool needShadings() { return true; }
    // Does the device read the colours of fills, strokes and text? When it does not, the
    // interpreter parses the spaces that "cs" and "CS" set for their checks alone (no ICC
    // profile read, no colour transform built, no sample of a tint transform decoded): each
    // succeeds or fails, with the same kind and components, as a full parse would.
    virtual bool needColors() { return true; }

    //----- page
    // 4: keeps the default matrix (user space to device space) and its inverse.
    virtual void setDefaultCTM(const double* ctm);
    // 5
    virtual void startPage(int pageNum, GfxState* state);
    // 6
    virtual void endPage();
    // A page that ends without endPage because it is displayed again, turned
    // (pdfr::display_page_upright): nothing of it may reach the device's output. Its next
    // startPage starts the page anew. Not called after a failed page.
    virtual void abandonPage();
    // A page whose display failed partway stands as it is (no endPage follows, and the program
    // may end at once): what the device keeps back for the page's end but has to be in its
    // output already goes out now.
    virtual void pageFailed();
    // 7: after every 200 operators, at the end of the page contents, after the links and
    // after the annotation appearances.
    virtual void dump();

    //----- coordinate conversion through the default matrix
    // 8
    virtual void cvtDevToUser(int dx, int dy, double* ux, double* uy);
    // 9: rounded by adding 0.5 and truncating.
    virtual void cvtUserToDev(double ux, double uy, int* dx, int* dy);

    //----- link borders
    // 10
    virtual void drawLink(Link* link, Catalog* catalog);

    //----- save/restore graphics state
    // 11: before a state is saved
    virtual void saveState(GfxState* state);
    // 12: after a state is restored
    virtual void restoreState(GfxState* state);

    //----- update graphics state
    // 13: calls 15 to 22 in order, then 25.
    virtual void updateAll(GfxState* state);
    // 14: after "cm" and at the start of forms and annotation appearances, with the matrix
    // that was concatenated.
    virtual void updateCTM(
        GfxState* state, double m11, double m12, double m21, double m22, double m31, double m32);
    virtual void updateLineDash(GfxState* state);      // 15
    virtual void updateFlatness(GfxState* state);      // 16
    virtual void updateLineJoin(GfxState* state);      // 17
    virtual void updateLineCap(GfxState* state);       // 18
    virtual void updateMiterLimit(GfxState* state);    // 19
    virtual void updateLineWidth(GfxState* state);     // 20
    virtual void updateFillColor(GfxState* state);     // 21
    virtual void updateStrokeColor(GfxState* state);   // 22
    virtual void updateFillOpacity(GfxState* state);   // 23
    virtual void updateStrokeOpacity(GfxState* state); // 24

    //----- update text state
    virtual void updateFont(GfxState* state);         // 25
    virtual void updateTextMat(GfxState* state);      // 26
    virtual void updateCharSpace(GfxState* state);    // 27
    virtual void updateRender(GfxState* state);       // 28
    virtual void updateRise(GfxState* state);         // 29
    virtual void updateWordSpace(GfxState* state);    // 30
    virtual void updateHorizScaling(GfxState* state); // 31
    virtual void updateTextPos(GfxState* state);      // 32
    // 33: per number of a "TJ" array, with the number as written (thousandths of text space).
    virtual void updateTextShift(GfxState* state, double shift);

    //----- path painting (the path is the state's current path)
    virtual void stroke(GfxState* state); // 34
    virtual void fill(GfxState* state);   // 35
    virtual void eoFill(GfxState* state); // 36

    //----- path clipping
    virtual void clip(GfxState* state);   // 37
    virtual void eoClip(GfxState* state); // 38

    //----- text drawing
    // 39: before the characters of a string; s is the string as written in the stream.
    virtual void beginString(GfxState* state, const GooString* s);
    // 40: after them
    virtual void endString(GfxState* state);
    // 41: one character. x, y: the current point plus the rise, in user space (the text matrix
    // applied, the CTM not); dx, dy: its displacement; originX, originY: the glyph origin
    // offset; both also through the text matrix without translation. u: uLen 16-bit Unicode
    // units (uLen may be 0).
    virtual void drawChar(GfxState* state,
                          double x,
                          double y,
                          double dx,
                          double dy,
                          double originX,
                          double originY,
                          CharCode code,
                          const Unicode16* u,
                          int uLen);
    // 42: never called (every device answers true to useDrawChar).
    virtual void drawString(GfxState* state, const GooString* s);

    //----- image drawing
    // ref: the unresolved XObject entry for "Do" (usually an indirect reference), null for an
    // inline image. The base behaviour reads and discards an inline image's data, so that the
    // interpreter finds "EI" right behind it: height * ((width + 7) / 8) bytes.
    virtual void drawImageMask(GfxState* state,
                               Object* ref,
                               Stream* str,
                               int width,
                               int height,
                               bool invert,
                               bool inlineImg); // 43
    // maskColors: null, or 2 values (min, max) per colour component (at most 2 * 8).
    // The base behaviour discards height * ((width * components * bits + 7) / 8) bytes of an
    // inline image.
    virtual void drawImage(GfxState* state,
                           Object* ref,
                           Stream* str,
                           int width,
                           int height,
                           GfxImageColorMap* colorMap,
                           const int* maskColors,
                           bool inlineImg); // 44
    // 45: a picture (never inline) with a mask stream, which the interpreter found readable
    // in its parameters: a stencil mask ("Mask" as a stream) or a soft mask ("SMask"). The base
    // behaviour draws the picture without its mask (drawImage with no mask values).
    virtual void drawMaskedImage(GfxState* state,
                                 Object* ref,
                                 Stream* str,
                                 int width,
                                 int height,
                                 GfxImageColorMap* colorMap,
                                 const ImageMaskSource& mask);

protected:
    // The matrix given to setDefaultCTM and its inverse.
    std::array<double, 6> defCTM{1, 0, 0, 1, 0, 0};
    std::array<double, 6> defICTM{1, 0, 0, 1, 0, 0};

    // Reads and discards count bytes of an inline image's data (at most what the stream has).
    static void skipImageData(Stream* str, long long count);

public:
    // Reads and discards an inline image's data: height rows of (width * nComps * bits + 7) / 8
    // bytes, at most what the stream has.
    static void skipInlineImage(Stream* str, int width, int height, int nComps, int bits);
};

} // namespace pdfr
