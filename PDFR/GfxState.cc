/*
 * Builds the graphics state of a page and changes it in place. The constructor derives the default
 * CTM, the 72-dpi unit matrix and the device page size from dpi, page box and rotation. Setters,
 * path builders and text-position methods then update the current state. save pushes a copy linked
 * to the state it saves, and restore hands the path and current point back before deleting that
 * copy, so callers must always replace their pointer with the returned state. Colour reads go
 * through the side's colour space unless that side is refused.
 */
#include "PDFR/GfxState.h"

#include <cmath>

#include "PDFR/GfxFont.h"

namespace pdfr {

GfxState::GfxState(double dpi, const PDFRectangle* pageBox, int rotateA, bool upsideDown)
{
    // For example, 144 dpi gives k = 2.
    const double k = dpi / 72.0; // device units per point

    px1 = pageBox->x1;
    py1 = pageBox->y1;
    px2 = pageBox->x2;
    py2 = pageBox->y2;

    // The default matrix puts the page box's corner at the device origin; device y grows
    // downwards when upsideDown.  Rotation turns the page clockwise on the device.
    rotate = rotateA;
    // The linear part at k device units per point.
    auto linear = [&](double k, double* m) {
        // With upsideDown the y axis is negated once more by the -flip or flip below, so device y
        // points down.
        const double flip = upsideDown ? k : -k;
        if (rotate == 90) {
            m[0] = 0, m[1] = flip, m[2] = k, m[3] = 0;
        } else if (rotate == 180) {
            m[0] = -k, m[1] = 0, m[2] = 0, m[3] = flip;
        } else if (rotate == 270) {
            m[0] = 0, m[1] = -flip, m[2] = -k, m[3] = 0;
        } else {
            m[0] = k, m[1] = 0, m[2] = 0, m[3] = -flip;
        }
    };
    // ctm is scaled by k, while unitCTM gets the same rotation and flip at scale 1; concatCTM
    // keeps both in step afterwards.
    linear(k, ctm);
    linear(1, unitCTM);
    // The translation brings the page box into the device's positive quadrant. For example, at
    // rotate 0, 72 dpi, upsideDown and box 0 0 612 792, ctm = [1 0 0 -1 0 792]: user (0,792) lands
    // on device (0,0). At 90 and 270 the page width and height swap.
    if (rotate == 90) {
        ctm[4] = -k * py1;
        ctm[5] = k * (upsideDown ? -px1 : px2);
        pageWidth = k * (py2 - py1);
        pageHeight = k * (px2 - px1);
    } else if (rotate == 180) {
        ctm[4] = k * px2;
        ctm[5] = k * (upsideDown ? -py1 : py2);
        pageWidth = k * (px2 - px1);
        pageHeight = k * (py2 - py1);
    } else if (rotate == 270) {
        ctm[4] = k * py2;
        ctm[5] = k * (upsideDown ? px2 : -px1);
        pageWidth = k * (py2 - py1);
        pageHeight = k * (px2 - px1);
    } else {
        ctm[4] = -k * px1;
        ctm[5] = k * (upsideDown ? py2 : -py1);
        pageWidth = k * (px2 - px1);
        pageHeight = k * (py2 - py1);
    }

    // A page starts in DeviceGray with every component zero.
    fillColorSpace = std::make_unique<GfxDeviceGrayColorSpace>();
    strokeColorSpace = std::make_unique<GfxDeviceGrayColorSpace>();
    fillColor = {};
    strokeColor = {};

    textMat[0] = 1;
    textMat[1] = 0;
    textMat[2] = 0;
    textMat[3] = 1;
    textMat[4] = 0;
    textMat[5] = 0;

    path = std::make_unique<GfxPath>();

    // The clip box starts as the whole device page, and clip() can only shrink it.
    clipXMin = 0;
    clipYMin = 0;
    clipXMax = pageWidth;
    clipYMax = pageHeight;
}

// Colour spaces and the font are shared through shared_ptr, while the patterns and the path are
// deep-copied by their copy(). The copy is therefore never linked to other's saved chain, because
// saved starts null.
GfxState::GfxState(const GfxState& other)
    : flipFlag(other.flipFlag), px1(other.px1), py1(other.py1), px2(other.px2), py2(other.py2),
      pageWidth(other.pageWidth), pageHeight(other.pageHeight), rotate(other.rotate),
      fillColorSpace(other.fillColorSpace), strokeColorSpace(other.strokeColorSpace),
      fillSpaceRefused(other.fillSpaceRefused), strokeSpaceRefused(other.strokeSpaceRefused),
      fillColor(other.fillColor), strokeColor(other.strokeColor),
      fillPattern(other.fillPattern ? other.fillPattern->copy() : nullptr),
      strokePattern(other.strokePattern ? other.strokePattern->copy() : nullptr),
      fillOpacity(other.fillOpacity), strokeOpacity(other.strokeOpacity),
      lineWidth(other.lineWidth), lineDash(other.lineDash), lineDashStart(other.lineDashStart),
      flatness(other.flatness), lineJoin(other.lineJoin), lineCap(other.lineCap),
      miterLimit(other.miterLimit), font(other.font), fontSize(other.fontSize),
      horizTextSize(other.horizTextSize), vertTextSize(other.vertTextSize),
      charSpace(other.charSpace), wordSpace(other.wordSpace), horizScaling(other.horizScaling),
      leading(other.leading), rise(other.rise), render(other.render), path(other.path->copy()),
      curX(other.curX), curY(other.curY), lineX(other.lineX), lineY(other.lineY),
      clipXMin(other.clipXMin), clipYMin(other.clipYMin), clipXMax(other.clipXMax),
      clipYMax(other.clipYMax), saved(nullptr)
{
    for (int i = 0; i < 6; ++i) {
        ctm[i] = other.ctm[i];
        textMat[i] = other.textMat[i];
    }
    for (int i = 0; i < 4; ++i)
        unitCTM[i] = other.unitCTM[i];
}

GfxState::~GfxState()
{
    // The saved chain is deleted iteratively: a deep "q" nesting must not recurse.
    GfxState* next = saved;
    saved = nullptr;
    while (next) {
        // Each popped state has its saved link cleared before delete, so its own destructor finds
        // nothing left to free.
        GfxState* below = next->saved;
        next->saved = nullptr;
        delete next;
        next = below;
    }
}

void GfxState::getFillGray(GfxGray* gray) const
{
    if (fillSpaceRefused)
        *gray = 0;
    else
        fillColorSpace->getGray(&fillColor, gray);
}

void GfxState::getStrokeGray(GfxGray* gray) const
{
    if (strokeSpaceRefused)
        *gray = 0;
    else
        strokeColorSpace->getGray(&strokeColor, gray);
}

void GfxState::getFillRGB(GfxRGB* rgb) const
{
    if (fillSpaceRefused)
        *rgb = {0, 0, 0};
    else
        fillColorSpace->getRGB(&fillColor, rgb);
}

void GfxState::getStrokeRGB(GfxRGB* rgb) const
{
    if (strokeSpaceRefused)
        *rgb = {0, 0, 0};
    else
        strokeColorSpace->getRGB(&strokeColor, rgb);
}

void GfxState::getFillCMYK(GfxCMYK* cmyk) const
{
    // Black in CMYK is full K with C, M and Y at zero.
    if (fillSpaceRefused)
        *cmyk = {0, 0, 0, gfxColorComp1};
    else
        fillColorSpace->getCMYK(&fillColor, cmyk);
}

void GfxState::getStrokeCMYK(GfxCMYK* cmyk) const
{
    if (strokeSpaceRefused)
        *cmyk = {0, 0, 0, gfxColorComp1};
    else
        strokeColorSpace->getCMYK(&strokeColor, cmyk);
}

double GfxState::transformWidth(double w) const
{
    // Maps the diagonal (1,1) through the CTM's linear part and takes its length over sqrt 2. For
    // example, a CTM scaling by 2 gives x = y = 2 and sqrt(0.5 * 8) = 2, so a width w becomes 2w.
    const double x = ctm[0] + ctm[2];
    const double y = ctm[1] + ctm[3];
    return w * std::sqrt(0.5 * (x * x + y * y));
}

double GfxState::getTransformedFontSize() const
{
    // Takes the text matrix's y column scaled by the text sizes, maps it through the CTM and
    // returns its length.
    const double x1 = textMat[2] * horizTextSize;
    const double y1 = textMat[3] * vertTextSize;
    const double x2 = ctm[0] * x1 + ctm[2] * y1;
    const double y2 = ctm[1] * x1 + ctm[3] * y1;
    return std::sqrt(x2 * x2 + y2 * y2);
}

void GfxState::getFontTransMat(double* m11, double* m12, double* m21, double* m22) const
{
    *m11 = (textMat[0] * ctm[0] + textMat[1] * ctm[2]) * horizTextSize;
    *m12 = (textMat[0] * ctm[1] + textMat[1] * ctm[3]) * vertTextSize;
    *m21 = (textMat[2] * ctm[0] + textMat[3] * ctm[2]) * horizTextSize;
    *m22 = (textMat[2] * ctm[1] + textMat[3] * ctm[3]) * vertTextSize;
}

void GfxState::setCTM(double a, double b, double c, double d, double e, double f)
{
    ctm[0] = a;
    ctm[1] = b;
    ctm[2] = c;
    ctm[3] = d;
    ctm[4] = e;
    ctm[5] = f;
}

void GfxState::concatCTM(double a, double b, double c, double d, double e, double f)
{
    // The old linear part is kept aside because ctm[0..3] are overwritten before the translation
    // is computed from them.
    const double a1 = ctm[0];
    const double b1 = ctm[1];
    const double c1 = ctm[2];
    const double d1 = ctm[3];

    // Computes the product new = [a b c d e f] x old. For example, old [2 0 0 2 10 20]
    // concatenated with a translation of (5, 5) gives e = 5*2 + 10 = 20 and f = 5*2 + 20 = 30.
    ctm[0] = a * a1 + b * c1;
    ctm[1] = a * b1 + b * d1;
    ctm[2] = c * a1 + d * c1;
    ctm[3] = c * b1 + d * d1;
    ctm[4] = e * a1 + f * c1 + ctm[4];
    ctm[5] = e * b1 + f * d1 + ctm[5];

    const double ua = unitCTM[0], ub = unitCTM[1], uc = unitCTM[2], ud = unitCTM[3];
    // unitCTM takes the same product without translation, so it needs no e or f.
    unitCTM[0] = a * ua + b * uc;
    unitCTM[1] = a * ub + b * ud;
    unitCTM[2] = c * ua + d * uc;
    unitCTM[3] = c * ub + d * ud;

    // A matrix that mirrors y and moves right: the image-mask drawing turns its rows over.
    flipFlag = d < 0 && e > 0;
}

void GfxState::setFillColorSpace(std::shared_ptr<GfxColorSpace> colorSpace)
{
    // The colour itself is left untouched, so callers set it separately after a space change.
    fillColorSpace = std::move(colorSpace);
    fillSpaceRefused = false;
}

void GfxState::setStrokeColorSpace(std::shared_ptr<GfxColorSpace> colorSpace)
{
    strokeColorSpace = std::move(colorSpace);
    strokeSpaceRefused = false;
}

void GfxState::setFillPattern(std::unique_ptr<GfxPattern> pattern)
{
    fillPattern = std::move(pattern);
}

void GfxState::setStrokePattern(std::unique_ptr<GfxPattern> pattern)
{
    strokePattern = std::move(pattern);
}

void GfxState::setLineDash(std::vector<double> dash, double start)
{
    lineDash = std::move(dash);
    lineDashStart = start;
}

void GfxState::setFont(std::shared_ptr<GfxFont> fontA, double size)
{
    font = std::move(fontA);
    fontSize = size;
    horizTextSize = size;
    vertTextSize = size;
}

void GfxState::setTextMat(double a, double b, double c, double d, double e, double f)
{
    textMat[0] = a;
    textMat[1] = b;
    textMat[2] = c;
    textMat[3] = d;
    textMat[4] = e;
    textMat[5] = f;
}

void GfxState::moveTo(double x, double y)
{
    curX = x;
    curY = y;
    path->moveTo(x, y);
}

void GfxState::lineTo(double x, double y)
{
    curX = x;
    curY = y;
    path->lineTo(x, y);
}

void GfxState::curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    curX = x3;
    curY = y3;
    path->curveTo(x1, y1, x2, y2, x3, y3);
}

// After the close, the current point follows the path's last point. With no subpaths at all, it is
// left as it was.
void GfxState::closePath()
{
    path->close();
    if (path->getNumSubpaths() > 0) {
        curX = path->getLastX();
        curY = path->getLastY();
    }
}

void GfxState::clearPath()
{
    // Only the path is emptied; curX and curY keep their values.
    path = std::make_unique<GfxPath>();
}

void GfxState::clip()
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool first = true;
    // Every stored point goes into the box in device space, curve control points included, so the
    // box can be larger than the curve.
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* subpath = path->getSubpath(i);
        for (int j = 0; j < subpath->getNumPoints(); ++j) {
            double x, y;
            transform(subpath->getX(j), subpath->getY(j), &x, &y);
            if (first) {
                xMin = xMax = x;
                yMin = yMax = y;
                first = false;
            } else {
                xMin = std::min(xMin, x);
                yMin = std::min(yMin, y);
                xMax = std::max(xMax, x);
                yMax = std::max(yMax, y);
            }
        }
    }
    // The clip box is intersected with the path box, never grown.
    clipXMin = std::max(clipXMin, xMin);
    clipYMin = std::max(clipYMin, yMin);
    clipXMax = std::min(clipXMax, xMax);
    clipYMax = std::min(clipYMax, yMax);
}

void GfxState::textMoveTo(double tx, double ty)
{
    lineX = tx;
    lineY = ty;
    // The current point is in user space, because only the text matrix is applied, not the CTM.
    textTransform(tx, ty, &curX, &curY);
}

void GfxState::textShift(double tx, double ty)
{
    double dx, dy;
    textTransformDelta(tx, ty, &dx, &dy);
    curX += dx;
    curY += dy;
}

void GfxState::shift(double dx, double dy)
{
    curX += dx;
    curY += dy;
}

GfxState* GfxState::save()
{
    // The returned copy becomes the current state and owns this one through saved; its destructor
    // frees the whole chain below it.
    GfxState* newState = copy();
    newState->saved = this;
    return newState;
}

GfxState* GfxState::restore()
{
    // An unbalanced restore with nothing saved is ignored.
    if (!saved)
        return this;
    GfxState* oldState = saved;
    // The path, the current point and the line start are not part of the saved state.
    oldState->path = std::move(path);
    oldState->curX = curX;
    oldState->curY = curY;
    oldState->lineX = lineX;
    oldState->lineY = lineY;
    path = std::make_unique<GfxPath>();
    // Cleared before the delete, so the destructor does not free oldState and the chain under it.
    saved = nullptr;
    delete this;
    return oldState;
}

} // namespace pdfr
