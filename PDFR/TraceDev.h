// TraceDev: a recording device that writes one line per call with its key arguments.
//
// The golden traces of the interpreter are written with it, and it is the first tool to reach
// for when a page goes wrong (pdfr-trace FILE [page] [--no-links]). Numbers are written in the
// classic locale with at most four decimals, trailing zeros dropped ("-0" is written "0"), so
// a trace compares byte for byte.
//
// Lines (state-based calls show the state that the call announces):
//   startPage 1 612x792                  endPage / abandonPage / pageFailed / dump / saveState
//   updateAll / needNonText
//   setDefaultCTM 1 0 0 -1 0 792         restoreState ctm=1 0 0 -1 0 792
//   updateCTM 1 0 0 1 10 10 ctm=1 0 0 -1 10 782
//   updateLineWidth 2                    updateFillColor DeviceRGB 1 0 0
//   updateFillColor refused              (a colour space the engine refused: nothing painted)
//   updateFont F1 Helvetica 12 wmode=0   updateTextMat 1 0 0 1 0 0
//   updateTextPos 72 720 line=72 720     updateTextShift 500 pos=66 720
//   fill path=m 0 0 l 10 0 l 10 10 h     clip path=... box=0 0 612 792 (device space)
//   beginString "Hi\x0A"                 drawChar 72 720 6.67 0 0 0 code=72 u=0048
//   drawImage 8x8 ref=12 0 R cs=DeviceRGB comps=3 bpc=8 mask=0,10,0,10,0,10
//   drawImageMask 8x8 inline invert      drawLink 10 10 100 20
#pragma once

#include <string>
#include <vector>

#include "PDFR/OutputDev.h"

namespace pdfr {

class TraceDev : public OutputDev
{
public:
    struct Options
    {
        bool upsideDown = true;
        // The suite's devices answer false: a pattern fill then paints nothing.
        bool needNonText = false;
        // False: shadings are passed by (asked, not traced).
        bool needShadings = true;
        // False: the colours set are not read (the spaces parsed for their checks alone).
        bool needColors = true;
    };

    TraceDev() = default;
    explicit TraceDev(Options options) : options_(options) {}

    bool upsideDown() override { return options_.upsideDown; }
    bool useDrawChar() override { return true; }
    bool needNonText() override;
    bool needShadings() override { return options_.needShadings; }
    bool needColors() override { return options_.needColors; }

    // Everything recorded so far: one line per call, each ended by "\n".
    const std::string& text() const { return text_; }
    std::vector<std::string> lines() const;
    void clear() { text_.clear(); }

    void setDefaultCTM(const double* ctm) override;
    void startPage(int pageNum, GfxState* state) override;
    void endPage() override;
    void abandonPage() override;
    void pageFailed() override;
    void dump() override;
    void drawLink(Link* link, Catalog* catalog) override;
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
    void updateFillOpacity(GfxState* state) override;
    void updateStrokeOpacity(GfxState* state) override;
    void updateFont(GfxState* state) override;
    void updateTextMat(GfxState* state) override;
    void updateCharSpace(GfxState* state) override;
    void updateRender(GfxState* state) override;
    void updateRise(GfxState* state) override;
    void updateWordSpace(GfxState* state) override;
    void updateHorizScaling(GfxState* state) override;
    void updateTextPos(GfxState* state) override;
    void updateTextShift(GfxState* state, double shift) override;
    void stroke(GfxState* state) override;
    void fill(GfxState* state) override;
    void eoFill(GfxState* state) override;
    void clip(GfxState* state) override;
    void eoClip(GfxState* state) override;
    void beginString(GfxState* state, const GooString* s) override;
    void endString(GfxState* state) override;
    void drawChar(GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double originX,
                  double originY,
                  CharCode code,
                  const Unicode16* u,
                  int uLen) override;
    void drawString(GfxState* state, const GooString* s) override;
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

    // A number as the trace writes it: classic locale, at most 4 decimals, no trailing zeros.
    static std::string num(double v);

private:
    void line(const std::string& s);

    Options options_;
    std::string text_;
};

class PDFDoc;

struct TraceRunOptions
{
    int firstPage = 1;
    int lastPage = 0; // 0: the last page of the document
    bool links = true;
    double dpi = 72;
    int rotate = 0;
    TraceDev::Options device;
};

// Displays pages of an opened document into one TraceDev and returns the trace. After each
// page comes "# markedContent depth=N" (with " vertical" when the stack makes text vertical);
// a page that fails with a tk_exception ends with "# exception level=L MESSAGE" (line breaks of
// the message written as \n) and the run goes on with the next page.
std::string traceDocument(PDFDoc& doc, const TraceRunOptions& options);

} // namespace pdfr
