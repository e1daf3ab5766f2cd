// The graphics state of the engine: CTM, page box in device units, colours, line parameters,
// font and text parameters, current path, clip bounding box and the stack of saved states.
//
// Two additions to the usual state: a flip flag that records the shape of the last matrix
// concatenated onto the CTM (the image-mask drawing chooses its row order by it), and a
// horizontal and a vertical text size beside the font size (all three are always equal; the
// font operator is their only writer).
//
// Colour spaces, patterns and paths are Poppler's classes; fonts are our GfxFont, shared. Colour
// spaces are shared too: a saved state ("q") and every use of a space the document's cache
// parsed hold one parse (nobody changes a colour space once it is parsed); a picture's colour map,
// which owns its space, gets a copy.
//
// A side (fill or stroke) whose last colour space set was refused by the engine (its check or the
// cache's bound: Poppler never parsed it) is marked refused, and keeps its previous space only as
// a stand-in for the colour operators: the interpreter paints nothing with that side, and its
// colour reads as black (the colour of text in a space that cannot be known), until a space is
// set again. Saved and restored with the rest of the state.
#pragma once

#include <memory>
#include <vector>

#include <GfxState.h>
#include <Page.h>

namespace pdfr {

class GfxFont;
using PDFRectangle = ::PDFRectangle;

class GfxState
{
public:
    // The state at the start of a page: dpi dots per inch on both axes (72 gives one device
    // unit per point), the page box in default user space, rotation 0, 90, 180 or 270, and
    // whether device y grows downwards, as on a screen (upsideDown true) or upwards (false).
    GfxState(double dpi, const PDFRectangle* pageBox, int rotate, bool upsideDown);
    // A copy carries everything, the path and the flip flag included; the copy saves nothing.
    GfxState(const GfxState& other);
    GfxState& operator=(const GfxState&) = delete;
    // Deletes the states saved under this one.
    ~GfxState();

    GfxState* copy() const { return new GfxState(*this); }

    // Set by every concatCTM: true when the concatenated matrix has d < 0 and e > 0.
    bool flipFlag = false;

    //----- accessors
    const double* getCTM() const { return ctm; }
    // The linear part of the CTM (a, b, c, d) as it would be at 72 dpi: the same products of
    // the same matrices, so directions on the device read from it are the same bits at every
    // resolution (the page-turn count depends on no device's dpi).
    const double* getUnitCTM() const { return unitCTM; }
    double getX1() const { return px1; }
    double getY1() const { return py1; }
    double getX2() const { return px2; }
    double getY2() const { return py2; }
    double getPageWidth() const { return pageWidth; }
    double getPageHeight() const { return pageHeight; }
    int getRotate() const { return rotate; }
    GfxColor* getFillColor() { return &fillColor; }
    GfxColor* getStrokeColor() { return &strokeColor; }
    void getFillGray(GfxGray* gray) const;
    void getStrokeGray(GfxGray* gray) const;
    void getFillRGB(GfxRGB* rgb) const;
    void getStrokeRGB(GfxRGB* rgb) const;
    void getFillCMYK(GfxCMYK* cmyk) const;
    void getStrokeCMYK(GfxCMYK* cmyk) const;
    GfxColorSpace* getFillColorSpace() const { return fillColorSpace.get(); }
    GfxColorSpace* getStrokeColorSpace() const { return strokeColorSpace.get(); }
    bool isFillSpaceRefused() const { return fillSpaceRefused; }
    bool isStrokeSpaceRefused() const { return strokeSpaceRefused; }
    GfxPattern* getFillPattern() const { return fillPattern.get(); }
    GfxPattern* getStrokePattern() const { return strokePattern.get(); }
    double getFillOpacity() const { return fillOpacity; }
    double getStrokeOpacity() const { return strokeOpacity; }
    double getLineWidth() const { return lineWidth; }
    // The dash array (in user space units), its length and phase.
    const std::vector<double>& getLineDash(double* start) const
    {
        *start = lineDashStart;
        return lineDash;
    }
    int getLineDashLength() const { return static_cast<int>(lineDash.size()); }
    double getFlatness() const { return flatness; }
    int getLineJoin() const { return lineJoin; }
    int getLineCap() const { return lineCap; }
    double getMiterLimit() const { return miterLimit; }
    const std::shared_ptr<GfxFont>& getFont() const { return font; }
    double getFontSize() const { return fontSize; }
    double getHorizTextSize() const { return horizTextSize; }
    double getVertTextSize() const { return vertTextSize; }
    const double* getTextMat() const { return textMat; }
    double getCharSpace() const { return charSpace; }
    double getWordSpace() const { return wordSpace; }
    double getHorizScaling() const { return horizScaling; }
    double getLeading() const { return leading; }
    double getRise() const { return rise; }
    int getRender() const { return render; }
    GfxPath* getPath() const { return path.get(); }
    double getCurX() const { return curX; }
    double getCurY() const { return curY; }
    double getLineX() const { return lineX; }
    double getLineY() const { return lineY; }
    void getClipBBox(double* xMin, double* yMin, double* xMax, double* yMax) const
    {
        *xMin = clipXMin;
        *yMin = clipYMin;
        *xMax = clipXMax;
        *yMax = clipYMax;
    }
    bool isCurPt() const { return path->isCurPt(); }
    bool isPath() const { return path->isPath(); }

    //----- transforms
    // User space to device space, with translation.
    void transform(double x1, double y1, double* x2, double* y2) const
    {
        *x2 = ctm[0] * x1 + ctm[2] * y1 + ctm[4];
        *y2 = ctm[1] * x1 + ctm[3] * y1 + ctm[5];
    }
    // User space to device space, without translation.
    void transformDelta(double x1, double y1, double* x2, double* y2) const
    {
        *x2 = ctm[0] * x1 + ctm[2] * y1;
        *y2 = ctm[1] * x1 + ctm[3] * y1;
    }
    // Text space to user space, with and without translation.
    void textTransform(double x1, double y1, double* x2, double* y2) const
    {
        *x2 = textMat[0] * x1 + textMat[2] * y1 + textMat[4];
        *y2 = textMat[1] * x1 + textMat[3] * y1 + textMat[5];
    }
    void textTransformDelta(double x1, double y1, double* x2, double* y2) const
    {
        *x2 = textMat[0] * x1 + textMat[2] * y1;
        *y2 = textMat[1] * x1 + textMat[3] * y1;
    }
    // A user-space width in device units (the mean of the two axes' scales).
    double transformWidth(double w) const;
    double getTransformedLineWidth() const { return transformWidth(lineWidth); }
    // The font size in device units: the text matrix's y axis scaled by the vertical and
    // horizontal text sizes, through the CTM.
    double getTransformedFontSize() const;
    // The 2x2 font matrix in device units (text matrix times CTM, scaled by the text sizes).
    void getFontTransMat(double* m11, double* m12, double* m21, double* m22) const;

    //----- setters
    void setCTM(double a, double b, double c, double d, double e, double f);
    // Concatenates [a b c d e f] onto the CTM and sets the flip flag (d < 0 and e > 0).
    void concatCTM(double a, double b, double c, double d, double e, double f);
    // Setting a space ends a refusal of that side.
    void setFillColorSpace(std::shared_ptr<GfxColorSpace> colorSpace);
    void setStrokeColorSpace(std::shared_ptr<GfxColorSpace> colorSpace);
    // The space just set for the side was refused: the current space stays as a stand-in.
    void refuseFillColorSpace() { fillSpaceRefused = true; }
    void refuseStrokeColorSpace() { strokeSpaceRefused = true; }
    void setFillColor(const GfxColor* color) { fillColor = *color; }
    void setStrokeColor(const GfxColor* color) { strokeColor = *color; }
    void setFillPattern(std::unique_ptr<GfxPattern> pattern);
    void setStrokePattern(std::unique_ptr<GfxPattern> pattern);
    void setFillOpacity(double opacity) { fillOpacity = opacity; }
    void setStrokeOpacity(double opacity) { strokeOpacity = opacity; }
    void setLineWidth(double width) { lineWidth = width; }
    void setLineDash(std::vector<double> dash, double start);
    void setFlatness(double value) { flatness = value; }
    void setLineJoin(int value) { lineJoin = value; }
    void setLineCap(int value) { lineCap = value; }
    void setMiterLimit(double limit) { miterLimit = limit; }
    // The font operator: the font and its size, written into the font size and both text sizes.
    void setFont(std::shared_ptr<GfxFont> fontA, double size);
    void setTextMat(double a, double b, double c, double d, double e, double f);
    void setCharSpace(double space) { charSpace = space; }
    void setWordSpace(double space) { wordSpace = space; }
    void setHorizScaling(double scale) { horizScaling = scale; }
    void setLeading(double value) { leading = value; }
    void setRise(double value) { rise = value; }
    void setRender(int value) { render = value; }

    //----- path (user space)
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void closePath();
    void clearPath();

    // Intersects the clip bounding box with the device-space bounding box of the path.
    void clip();

    //----- text position
    // Line start := (tx, ty); current point := the line start through the text matrix.
    void textMoveTo(double tx, double ty);
    // Moves the current point by (tx, ty) in text space (text matrix without translation).
    void textShift(double tx, double ty);
    // Moves the current point by (dx, dy) in user space.
    void shift(double dx, double dy);

    //----- save and restore
    // Returns a copy that saves this state ("q").
    GfxState* save();
    // Returns the saved state and deletes this one, handing the path, the current point and
    // the line start on ("Q"); without a saved state, returns this state unchanged.
    GfxState* restore();
    bool hasSaves() const { return saved != nullptr; }

private:
    double ctm[6];
    double unitCTM[4];
    double px1, py1, px2, py2;    // page corners, user space
    double pageWidth, pageHeight; // device units
    int rotate;

    std::shared_ptr<GfxColorSpace> fillColorSpace;
    std::shared_ptr<GfxColorSpace> strokeColorSpace;
    bool fillSpaceRefused = false;
    bool strokeSpaceRefused = false;
    GfxColor fillColor;
    GfxColor strokeColor;
    std::unique_ptr<GfxPattern> fillPattern;
    std::unique_ptr<GfxPattern> strokePattern;
    double fillOpacity = 1;
    double strokeOpacity = 1;

    double lineWidth = 1;
    std::vector<double> lineDash;
    double lineDashStart = 0;
    double flatness = 0;
    int lineJoin = 0;
    int lineCap = 0;
    double miterLimit = 10;

    std::shared_ptr<GfxFont> font;
    double fontSize = 0;
    double horizTextSize = 0;
    double vertTextSize = 0;
    double textMat[6];
    double charSpace = 0;
    double wordSpace = 0;
    double horizScaling = 1;
    double leading = 0;
    double rise = 0;
    int render = 0;

    std::unique_ptr<GfxPath> path;
    double curX = 0, curY = 0;
    double lineX = 0, lineY = 0;

    double clipXMin, clipYMin, clipXMax, clipYMax; // device units

    GfxState* saved = nullptr;
};

} // namespace pdfr
