// Graphics state, path, colour, shading, image and marked-content operators.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <GfxState.h>
#include <Parser.h>
#include <Stream.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/Gfx.h"
#include "PDFR/GfxResources.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/OutputDev.h"
#include "PDFR/pdf_error_messages.h"
#include "PDFR/pdf_function_check.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

// Axial shading: the t axis is halved until each colour component at the two ends of a strip
// differs by at most kAxialColorDelta; never into more than kAxialMaxStrips strips.
constexpr int kAxialMaxStrips = 256;
constexpr double kAxialColorDelta = 1.0 / 256; // colour component units (0 to 1)

// A number truncated to an int, clamped to the int range (NaN gives 0).
int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// An image dictionary entry under its long key, else its short key.
Object lookup2(Dict* dict, const char* key, const char* shortKey)
{
    Object obj = dict->lookup(key);
    if (obj.isNull())
        obj = dict->lookup(shortKey);
    return obj;
}

// The same, the entry as written (a reference stays one).
Object lookup2NF(Dict* dict, const char* key, const char* shortKey)
{
    Object obj = dict->lookupNF(key).copy();
    if (obj.isNull())
        obj = dict->lookupNF(shortKey).copy();
    return obj;
}

// The components a colour space declares as written, for skipping a picture's data when the
// space is not parsed (one the engine refused): a device or CIE name's, an ICC-based space's /N,
// a DeviceN space's colorant names; one for Indexed and Separation spaces (and anything else).
int declaredComponents(const Object& written, XRef* xref)
{
    const Object space = written.isRef() ? written.fetch(xref) : written.copy();
    const Object head =
        space.isArray() && space.arrayGetLength() > 0 ? space.arrayGet(0) : space.copy();
    if (head.isName("DeviceRGB") || head.isName("RGB") || head.isName("CalRGB") ||
        head.isName("Lab"))
        return 3;
    if (head.isName("DeviceCMYK") || head.isName("CMYK"))
        return 4;
    if (head.isName("ICCBased") && space.arrayGetLength() > 1) {
        const Object profile = space.arrayGet(1);
        const Object n = profile.isStream() ? profile.streamGetDict()->lookup("N") : Object();
        if (n.isInt() && n.getInt() >= 1 && n.getInt() <= gfxColorMaxComps)
            return n.getInt();
    }
    if (head.isName("DeviceN") && space.arrayGetLength() > 1) {
        const Object names = space.arrayGet(1);
        if (names.isArray() && names.arrayGetLength() >= 1 &&
            names.arrayGetLength() <= gfxColorMaxComps)
            return names.arrayGetLength();
    }
    return 1;
}

// Leaves the upper halves of the vector registers clean. Drawing a picture runs Qt's vector code,
// which can leave them dirty; Poppler's arithmetic is plain SSE, and every SSE instruction after
// that pays for the dirty state (Poppler's colour map of a picture of one pixel took 14 us a map
// in the agents against 2 to 4 us in pdftotext, hostile_bench's 130,000 own colours).
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

void clearUpperVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpper();
}
#else
void clearUpperVectorState() {}
#endif

GfxColor zeroColor()
{
    GfxColor color;
    std::memset(&color, 0, sizeof color);
    return color;
}

// Widest range a colour component can have in any colour space (Lab's a and b, an ICC Range, an
// index); the fixed-point form (× 65536 in an int) holds up to 32767.
constexpr double kAnyComponentMax = 32767;

// A colour operand as a fixed-point component. The value is first kept within [lo, hi] (NaN
// counts as lo): a value far outside would overflow the conversion.
GfxColorComp toComp(double v, double lo = 0, double hi = 1)
{
    if (!(v == v))
        v = lo;
    return dblToCol(std::clamp(v, lo, hi));
}

// The range of component i of a colour space: 0 ... 1 for the device spaces, Separation and
// DeviceN; the space's own for Lab, ICC-based and Indexed ones.
void componentRange(const GfxColorSpace* cs, int i, double* lo, double* hi)
{
    *lo = 0;
    *hi = 1;
    if (!cs || i < 0 || i >= gfxColorMaxComps || i >= cs->getNComps())
        return;
    double low[gfxColorMaxComps], range[gfxColorMaxComps];
    for (int k = 0; k < gfxColorMaxComps; ++k) {
        low[k] = 0;
        range[k] = 1;
    }
    // An index beyond the table paints black: the top index is the end of the range.
    const int maxIndex = cs->getMode() == csIndexed
                             ? static_cast<const GfxIndexedColorSpace*>(cs)->getIndexHigh()
                             : 255;
    cs->getDefaultRanges(low, range, maxIndex);
    if (!std::isfinite(low[i]) || !std::isfinite(range[i]))
        return;
    *lo = std::clamp(std::min(low[i], low[i] + range[i]), -kAnyComponentMax, kAnyComponentMax);
    *hi = std::clamp(std::max(low[i], low[i] + range[i]), -kAnyComponentMax, kAnyComponentMax);
}

// A colour operand of sc, scn, SC or SCN for component i of the space.
GfxColorComp toComp(double v, const GfxColorSpace* cs, int i)
{
    double lo, hi;
    componentRange(cs, i, &lo, &hi);
    return toComp(v, lo, hi);
}

} // namespace

//------------------------------------------------------------------------
// Graphics state
//------------------------------------------------------------------------

void Gfx::opSave(Object*, int)
{
    if (saveDepth >= kMaxSaveDepth) {
        ++savesSkipped;
        return;
    }
    ++saveDepth;
    out->saveState(state);
    state = state->save();
}

void Gfx::opRestore(Object*, int)
{
    if (savesSkipped > formSkipFloor) {
        --savesSkipped;
        return;
    }
    // A form's Q without its own q would pop a state saved outside the form: ignored.
    if (formDepth > 0 && saveDepth <= formSaveFloor)
        return;
    if (saveDepth > 0)
        --saveDepth;
    // Without a saved state the state stays as it is; the device is told all the same.
    state = state->restore();
    out->restoreState(state);
}

void Gfx::opConcat(Object args[], int)
{
    double m[6];
    for (int i = 0; i < 6; ++i)
        m[i] = args[i].getNum();
    state->concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
    out->updateCTM(state, m[0], m[1], m[2], m[3], m[4], m[5]);
    fontChanged = true;
}

void Gfx::opSetDash(Object args[], int)
{
    std::vector<double> dash;
    Array* arr = args[0].getArray();
    for (int i = 0; i < arr->getLength(); ++i) {
        Object elem = arr->get(i);
        if (elem.isNum()) // a non-number element is skipped
            dash.push_back(elem.getNum());
    }
    state->setLineDash(std::move(dash), args[1].getNum());
    out->updateLineDash(state);
}

void Gfx::opSetFlat(Object args[], int)
{
    state->setFlatness(truncToInt(args[0].getNum()));
    out->updateFlatness(state);
}

void Gfx::opSetLineJoin(Object args[], int)
{
    state->setLineJoin(args[0].getInt());
    out->updateLineJoin(state);
}

void Gfx::opSetLineCap(Object args[], int)
{
    state->setLineCap(args[0].getInt());
    out->updateLineCap(state);
}

void Gfx::opSetMiterLimit(Object args[], int)
{
    state->setMiterLimit(args[0].getNum());
    out->updateMiterLimit(state);
}

void Gfx::opSetLineWidth(Object args[], int)
{
    state->setLineWidth(args[0].getNum());
    out->updateLineWidth(state);
}

void Gfx::opSetExtGState(Object args[], int)
{
    Object obj = res->lookupGState(args[0].getName());
    if (!obj.isDict())
        return;
    // Only the opacities are read.
    Object ca = obj.dictLookup("ca");
    if (ca.isNum()) {
        state->setFillOpacity(ca.getNum());
        out->updateFillOpacity(state);
    }
    Object CA = obj.dictLookup("CA");
    if (CA.isNum()) {
        state->setStrokeOpacity(CA.getNum());
        out->updateStrokeOpacity(state);
    }
}

//------------------------------------------------------------------------
// Colours
//------------------------------------------------------------------------

void Gfx::opSetFillGray(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setFillPattern(nullptr);
    state->setFillColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    color.c[0] = toComp(args[0].getNum());
    state->setFillColor(&color);
    out->updateFillColor(state);
}

void Gfx::opSetStrokeGray(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setStrokePattern(nullptr);
    state->setStrokeColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    color.c[0] = toComp(args[0].getNum());
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
}

void Gfx::opSetFillCMYKColor(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setFillPattern(nullptr);
    state->setFillColorSpace(std::make_unique<GfxDeviceCMYKColorSpace>());
    for (int i = 0; i < 4; ++i)
        color.c[i] = toComp(args[i].getNum());
    state->setFillColor(&color);
    out->updateFillColor(state);
}

void Gfx::opSetStrokeCMYKColor(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setStrokePattern(nullptr);
    state->setStrokeColorSpace(std::make_unique<GfxDeviceCMYKColorSpace>());
    for (int i = 0; i < 4; ++i)
        color.c[i] = toComp(args[i].getNum());
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
}

void Gfx::opSetFillRGBColor(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setFillPattern(nullptr);
    state->setFillColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    for (int i = 0; i < 3; ++i)
        color.c[i] = toComp(args[i].getNum());
    state->setFillColor(&color);
    out->updateFillColor(state);
}

void Gfx::opSetStrokeRGBColor(Object args[], int)
{
    GfxColor color = zeroColor();
    state->setStrokePattern(nullptr);
    state->setStrokeColorSpace(std::make_unique<GfxDeviceRGBColorSpace>());
    for (int i = 0; i < 3; ++i)
        color.c[i] = toComp(args[i].getNum());
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
}

void Gfx::setColorSpace(Object* arg, bool fill)
{
    // Our own name lookup first, then Poppler's parser without resources.
    Object obj = res->lookupColorSpaceNF(arg->getName());
    ColorSpaceCache::Outcome outcome = ColorSpaceCache::Outcome::Parsed;
    std::shared_ptr<GfxColorSpace> cs = parseColorSpace(
        obj.isNull() ? *arg : obj,
        out->needColors() ? ColorSpaceCache::Use::Drawing : ColorSpaceCache::Use::Checks,
        &outcome);
    // A space Poppler cannot parse keeps the current one (and its refusal, if any). A space the
    // engine refuses paints nothing, as a picture in it: its side is marked refused, the current
    // space kept as the stand-in of the colour operators, until a space is set again.
    const bool refused = !cs && outcome == ColorSpaceCache::Outcome::Refused;
    GfxColor color = zeroColor();
    if (fill) {
        state->setFillPattern(nullptr);
        if (cs)
            state->setFillColorSpace(std::move(cs));
        else if (refused)
            state->refuseFillColorSpace();
        state->setFillColor(&color);
        out->updateFillColor(state);
    } else {
        state->setStrokePattern(nullptr);
        if (cs)
            state->setStrokeColorSpace(std::move(cs));
        else if (refused)
            state->refuseStrokeColorSpace();
        state->setStrokeColor(&color);
        out->updateStrokeColor(state);
    }
}

void Gfx::opSetFillColorSpace(Object args[], int)
{
    setColorSpace(&args[0], true);
}

void Gfx::opSetStrokeColorSpace(Object args[], int)
{
    setColorSpace(&args[0], false);
}

void Gfx::opSetFillColor(Object args[], int numArgs)
{
    // Components beyond the operands keep their values.
    GfxColor color = *state->getFillColor();
    state->setFillPattern(nullptr);
    for (int i = 0; i < numArgs; ++i)
        color.c[i] = toComp(args[i].getNum(), state->getFillColorSpace(), i);
    state->setFillColor(&color);
    out->updateFillColor(state);
}

void Gfx::opSetStrokeColor(Object args[], int numArgs)
{
    GfxColor color = *state->getStrokeColor();
    state->setStrokePattern(nullptr);
    for (int i = 0; i < numArgs; ++i)
        color.c[i] = toComp(args[i].getNum(), state->getStrokeColorSpace(), i);
    state->setStrokeColor(&color);
    out->updateStrokeColor(state);
}

void Gfx::setColorN(Object args[], int numArgs, bool fill)
{
    GfxColorSpace* cs = fill ? state->getFillColorSpace() : state->getStrokeColorSpace();
    GfxColor color = fill ? *state->getFillColor() : *state->getStrokeColor();
    auto tell = [&] {
        if (fill) {
            state->setFillColor(&color);
            out->updateFillColor(state);
        } else {
            state->setStrokeColor(&color);
            out->updateStrokeColor(state);
        }
    };
    if (cs && cs->getMode() == csPattern) {
        if (numArgs > 1) {
            for (int i = 0; i < numArgs && i < 4; ++i) {
                if (args[i].isNum())
                    color.c[i] = toComp(args[i].getNum(), -kAnyComponentMax, kAnyComponentMax);
            }
            tell();
        }
        // A name of a tiling pattern of the resources would become the pattern. Poppler
        // exports no way to build its pattern objects, and a pattern fill paints nothing with
        // every device of the suite, so the state keeps no pattern: the name only ends the
        // operator, without a device call.
        return;
    }
    if (fill)
        state->setFillPattern(nullptr);
    else
        state->setStrokePattern(nullptr);
    for (int i = 0; i < numArgs && i < 4; ++i) {
        if (args[i].isNum())
            color.c[i] = toComp(args[i].getNum(), cs, i);
    }
    tell();
}

void Gfx::opSetFillColorN(Object args[], int numArgs)
{
    setColorN(args, numArgs, true);
}

void Gfx::opSetStrokeColorN(Object args[], int numArgs)
{
    setColorN(args, numArgs, false);
}

//------------------------------------------------------------------------
// Path construction
//------------------------------------------------------------------------

void Gfx::opMoveTo(Object args[], int)
{
    state->moveTo(args[0].getNum(), args[1].getNum());
}

void Gfx::opLineTo(Object args[], int)
{
    if (!state->isCurPt())
        return;
    state->lineTo(args[0].getNum(), args[1].getNum());
}

void Gfx::opCurveTo(Object args[], int)
{
    if (!state->isCurPt())
        return;
    state->curveTo(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(),
                   args[4].getNum(), args[5].getNum());
}

void Gfx::opCurveTo1(Object args[], int)
{
    if (!state->isCurPt())
        return;
    state->curveTo(state->getCurX(), state->getCurY(), args[0].getNum(), args[1].getNum(),
                   args[2].getNum(), args[3].getNum());
}

void Gfx::opCurveTo2(Object args[], int)
{
    if (!state->isCurPt())
        return;
    const double x3 = args[2].getNum();
    const double y3 = args[3].getNum();
    state->curveTo(args[0].getNum(), args[1].getNum(), x3, y3, x3, y3);
}

void Gfx::opRectangle(Object args[], int)
{
    const double x = args[0].getNum();
    const double y = args[1].getNum();
    const double w = args[2].getNum();
    const double h = args[3].getNum();
    state->moveTo(x, y);
    state->lineTo(x + w, y);
    state->lineTo(x + w, y + h);
    state->lineTo(x, y + h);
    state->closePath();
}

void Gfx::opClosePath(Object*, int)
{
    if (!state->isCurPt())
        return;
    state->closePath();
}

//------------------------------------------------------------------------
// Painting and clipping
//------------------------------------------------------------------------

void Gfx::doEndPath()
{
    if (state->isPath() && clip != PendingClip::None) {
        state->clip();
        if (clip == PendingClip::Normal)
            out->clip(state);
        else
            out->eoClip(state);
    }
    clip = PendingClip::None;
    state->clearPath();
}

void Gfx::doPatternFill(bool)
{
    // Tiling patterns are painted only for a device that wants non-text graphics; every device
    // of the suite answers false, and no device paints them, so the fill paints nothing.
    if (!out->needNonText())
        return;
}

void Gfx::doFill(bool eo)
{
    GfxColorSpace* cs = state->getFillColorSpace();
    if (cs && cs->getMode() == csPattern) {
        doPatternFill(eo);
    } else if (eo) {
        out->eoFill(state);
    } else {
        out->fill(state);
    }
}

void Gfx::doPaint(bool close, bool fill, bool eo, bool stroke)
{
    if (!state->isCurPt())
        return; // a pending clip stays pending
    if (state->isPath()) {
        if (close)
            state->closePath();
        // A side whose colour space the engine refused paints nothing; the other side paints,
        // and the path still ends (a pending clip is applied).
        if (fill && !state->isFillSpaceRefused())
            doFill(eo);
        if (stroke && !state->isStrokeSpaceRefused())
            out->stroke(state);
    }
    doEndPath();
}

void Gfx::opEndPath(Object*, int)
{
    doEndPath();
}

void Gfx::opStroke(Object*, int)
{
    doPaint(false, false, false, true);
}

void Gfx::opCloseStroke(Object*, int)
{
    doPaint(true, false, false, true);
}

void Gfx::opFill(Object*, int)
{
    doPaint(false, true, false, false);
}

void Gfx::opEOFill(Object*, int)
{
    doPaint(false, true, true, false);
}

void Gfx::opFillStroke(Object*, int)
{
    doPaint(false, true, false, true);
}

void Gfx::opCloseFillStroke(Object*, int)
{
    doPaint(true, true, false, true);
}

void Gfx::opEOFillStroke(Object*, int)
{
    doPaint(false, true, true, true);
}

void Gfx::opCloseEOFillStroke(Object*, int)
{
    doPaint(true, true, true, true);
}

void Gfx::opClip(Object*, int)
{
    clip = PendingClip::Normal;
}

void Gfx::opEOClip(Object*, int)
{
    clip = PendingClip::EvenOdd;
}

void Gfx::clipToRect(double x0, double y0, double x1, double y1)
{
    state->moveTo(x0, y0);
    state->lineTo(x1, y0);
    state->lineTo(x1, y1);
    state->lineTo(x0, y1);
    state->closePath();
    state->clip();
    out->clip(state);
    state->clearPath();
}

//------------------------------------------------------------------------
// Shading
//------------------------------------------------------------------------

void Gfx::opShFill(Object args[], int)
{
    // A device that draws no shadings gets nothing of them: nothing is parsed, no profile read.
    // (A shading that cannot be parsed only goes unpainted: there is nothing else to keep.)
    if (!out->needShadings())
        return;
    const Object entry = res->lookupShadingNF(args[0].getName());
    const Object obj = entry.isRef() ? entry.fetch(xref) : entry.copy();
    Dict* dict = obj.isDict() ? obj.getDict() : obj.isStream() ? obj.streamGetDict() : nullptr;
    if (!dict)
        return;
    // Only axial shadings are painted.
    Object type = dict->lookup("ShadingType");
    if (!type.isInt() || type.getInt() != 2)
        return;
    const ColorSpaceCache::Shading parsed = parseShading(entry);
    if (!parsed.shading)
        return;

    out->saveState(state);
    state = state->save();

    if (parsed.shading->getHasBBox()) {
        double xMin, yMin, xMax, yMax;
        parsed.shading->getBBox(&xMin, &yMin, &xMax, &yMax);
        clipToRect(xMin, yMin, xMax, yMax);
    }
    state->setFillPattern(nullptr);
    state->setFillColorSpace(parsed.space);

    doAxialShFill(static_cast<GfxAxialShading*>(parsed.shading.get()));

    state = state->restore();
    out->restoreState(state);
}

ColorSpaceCache::Shading Gfx::parseShading(const Object& entry)
{
    // A shading too deeply nested for the dependency's parsers, or one they would expand beyond
    // the budget (its references followed wherever they stand), cannot be read: not painted. The
    // document's cache checks and parses each distinct shading once.
    auto parse = [&](const Object& resolved) {
        ColorSpaceCache::ParsedShading made;
        Dict* dict = resolved.isDict()     ? resolved.getDict()
                     : resolved.isStream() ? resolved.streamGetDict()
                                           : nullptr;
        if (!dict)
            return made;
        // The colour space comes from the document's cache: its profile is read and its
        // transforms built once per document. A space that does not parse makes Poppler's parse
        // of the shading fail: not painted.
        ColorSpaceCache::Outcome outcome = ColorSpaceCache::Outcome::Parsed;
        std::shared_ptr<GfxColorSpace> cs =
            parseColorSpace(dict->lookupNF("ColorSpace"), ColorSpaceCache::Use::Drawing, &outcome);
        made.refused = outcome == ColorSpaceCache::Outcome::Refused;
        if (!cs)
            return made;
        std::unique_ptr<GfxShading> shading = parseShadingAround(*dict, *cs);
        if (!shading || shading->getType() != 2)
            return made;
        made.shading = std::move(shading);
        made.space = std::move(cs);
        return made;
    };
    if (csCache)
        return csCache->shading(entry, xref, parse);
    const Object resolved = entry.isRef() ? entry.fetch(xref) : entry.copy();
    if (!safe_for_parsers(resolved, xref))
        return {};
    ColorSpaceCache::ParsedShading made = parse(resolved);
    return {std::move(made.shading), std::move(made.space)};
}

std::unique_ptr<GfxShading> Gfx::parseShadingAround(const Dict& dict, const GfxColorSpace& cs)
{
    // Of its colour space, Poppler's shading parser asks whether it parses and how many
    // components it has (the Background's length, the functions' outputs): a device space of
    // as many components, or else the space itself without its profiles, gives every other
    // answer as the space would. An axial shading needs nothing of a stream but its dictionary.
    Object standIn;
    switch (cs.getNComps()) {
    case 1:
        standIn = Object(objName, "DeviceGray");
        break;
    case 3:
        standIn = Object(objName, "DeviceRGB");
        break;
    case 4:
        standIn = Object(objName, "DeviceCMYK");
        break;
    default:
        standIn = ColorSpaceCache::forChecks(dict.lookupNF("ColorSpace"), xref);
        break;
    }
    Object shading(dict.copy(xref));
    shading.getDict()->set("ColorSpace", std::move(standIn));
    return std::unique_ptr<GfxShading>(
        GfxShading::parse(nullptr, &shading, nullptr, helperState.get()));
}

//  The t axis runs from (x0, y0) at t = 0 to (x1, y1) at t = 1. A strip between t = ta and
//  t = tb is bounded by the perpendiculars to the axis at its ends and by the clip box:
//
//        u(ta) +------+ u(tb)
//              |      |
//   axis ------+------+------>
//              |      |
//        v(ta) +------+ v(tb)
void Gfx::doAxialShFill(GfxAxialShading* shading)
{
    // The clip box in user space: the device box's corners through the inverse CTM.
    double dxMin, dyMin, dxMax, dyMax;
    state->getClipBBox(&dxMin, &dyMin, &dxMax, &dyMax);
    const double* ctm = state->getCTM();
    const double det = ctm[0] * ctm[3] - ctm[1] * ctm[2];
    if (det == 0 || !std::isfinite(det))
        return;
    const double ic[6] = {ctm[3] / det,
                          -ctm[1] / det,
                          -ctm[2] / det,
                          ctm[0] / det,
                          (ctm[2] * ctm[5] - ctm[3] * ctm[4]) / det,
                          (ctm[1] * ctm[4] - ctm[0] * ctm[5]) / det};
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    const double cx[4] = {dxMin, dxMin, dxMax, dxMax};
    const double cy[4] = {dyMin, dyMax, dyMin, dyMax};
    for (int i = 0; i < 4; ++i) {
        const double ux = ic[0] * cx[i] + ic[2] * cy[i] + ic[4];
        const double uy = ic[1] * cx[i] + ic[3] * cy[i] + ic[5];
        if (i == 0 || ux < xMin)
            xMin = ux;
        if (i == 0 || ux > xMax)
            xMax = ux;
        if (i == 0 || uy < yMin)
            yMin = uy;
        if (i == 0 || uy > yMax)
            yMax = uy;
    }

    double x0, y0, x1, y1;
    shading->getCoords(&x0, &y0, &x1, &y1);
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0 || !std::isfinite(len2))
        return; // no axis: nothing to paint
    double tMin = 0, tMax = 0;
    const double ux[4] = {xMin, xMin, xMax, xMax};
    const double uy[4] = {yMin, yMax, yMin, yMax};
    for (int i = 0; i < 4; ++i) {
        const double t = ((ux[i] - x0) * dx + (uy[i] - y0) * dy) / len2;
        if (i == 0 || t < tMin)
            tMin = t;
        if (i == 0 || t > tMax)
            tMax = t;
    }
    if (tMin < 0 && !shading->getExtend0())
        tMin = 0;
    if (tMax > 1 && !shading->getExtend1())
        tMax = 1;
    if (!(tMin <= tMax))
        return;

    const double t0 = shading->getDomain0();
    const double t1 = shading->getDomain1();
    const int nComps = std::min(shading->getColorSpace()->getNComps(), gfxColorMaxComps);
    auto colorAt = [&](double t, GfxColor* color) {
        *color = zeroColor();
        const double tt = t < 0 ? t0 : t > 1 ? t1 : t0 + (t1 - t0) * t;
        shading->getColor(tt, color);
    };
    auto close = [&](const GfxColor& a, const GfxColor& b) {
        for (int k = 0; k < nComps; ++k) {
            if (std::abs(colToDbl(a.c[k]) - colToDbl(b.c[k])) > kAxialColorDelta)
                return false;
        }
        return true;
    };
    // Where the perpendicular at t meets the clip box: its two middle intersections.
    auto ends = [&](double t, double* uxo, double* uyo, double* vxo, double* vyo) {
        const double tx = x0 + t * dx;
        const double ty = y0 + t * dy;
        double sMin, sMax;
        if (dx == 0) {
            sMin = (xMin - tx) / -dy;
            sMax = (xMax - tx) / -dy;
        } else if (dy == 0) {
            sMin = (yMin - ty) / dx;
            sMax = (yMax - ty) / dx;
        } else {
            double s[4] = {(yMin - ty) / dx, (yMax - ty) / dx, (xMin - tx) / -dy,
                           (xMax - tx) / -dy};
            std::sort(s, s + 4);
            sMin = s[1];
            sMax = s[2];
        }
        if (sMin > sMax)
            std::swap(sMin, sMax);
        *uxo = tx - sMin * dy;
        *uyo = ty + sMin * dx;
        *vxo = tx - sMax * dy;
        *vyo = ty + sMax * dx;
    };

    // ta[i] is the start of the strip that begins at slot i; next[i] the slot where it ends.
    double ta[kAxialMaxStrips + 1];
    int next[kAxialMaxStrips + 1];
    ta[0] = tMin;
    next[0] = kAxialMaxStrips;
    ta[kAxialMaxStrips] = tMax;

    int i = 0;
    while (i < kAxialMaxStrips) {
        int j = next[i];
        GfxColor c0, c1;
        colorAt(ta[i], &c0);
        colorAt(ta[j], &c1);
        while (j > i + 1 && !close(c0, c1)) {
            const int k = (i + j) / 2;
            ta[k] = (ta[i] + ta[j]) / 2;
            next[i] = k;
            next[k] = j;
            j = k;
            colorAt(ta[j], &c1);
        }
        GfxColor mid = zeroColor();
        for (int k = 0; k < nComps; ++k)
            mid.c[k] = static_cast<GfxColorComp>((std::int64_t(c0.c[k]) + c1.c[k]) / 2);
        double uxa, uya, vxa, vya, uxb, uyb, vxb, vyb;
        ends(ta[i], &uxa, &uya, &vxa, &vya);
        ends(ta[j], &uxb, &uyb, &vxb, &vyb);
        state->setFillColor(&mid);
        out->updateFillColor(state);
        state->moveTo(uxa, uya);
        state->lineTo(vxa, vya);
        state->lineTo(vxb, vyb);
        state->lineTo(uxb, uyb);
        state->closePath();
        out->fill(state);
        state->clearPath();
        i = j;
    }
}

//------------------------------------------------------------------------
// Images
//------------------------------------------------------------------------

void Gfx::opBeginImage(Object*, int)
{
    std::unique_ptr<Stream> str(buildImageStream());
    if (!str)
        return;
    doImage(nullptr, str.get(), true);
    // Skip the rest of the data up to "EI", reading the content stream itself.
    Stream* raw = str->getUndecodedStream();
    int c1 = raw->getChar();
    int c2 = raw->getChar();
    while (!(c1 == 'E' && c2 == 'I') && c2 != EOF) {
        c1 = c2;
        c2 = raw->getChar();
    }
}

Stream* Gfx::buildImageStream()
{
    Object dict(new Dict(xref));
    Object obj = parser->getObj();
    while (!obj.isCmd("ID") && !obj.isEOF()) {
        if (obj.isName()) {
            std::string key = obj.getName();
            Object val = parser->getObj();
            if (val.isEOF() || val.isError())
                break;
            dict.dictAdd(key.c_str(), std::move(val));
        }
        // an object that is not a name where a key is expected is skipped
        obj = parser->getObj();
    }
    // The end of the contents also ends the dictionary: the image is still handed on, over
    // an empty stream when the contents have none left.
    Stream* base = parser->getStream();
    if (!base) {
        static const char empty[1] = {0};
        emptyStream = std::make_unique<MemStream>(empty, 0, 0, Object(objNull));
        base = emptyStream.get();
    }
    Stream* str = new EmbedStream(base, std::move(dict), false, 0, false);
    return str->addFilters(str->getDict());
}

void Gfx::opBeginImageData(Object*, int) {}
void Gfx::opEndImage(Object*, int) {}

std::shared_ptr<GfxColorSpace> Gfx::parseColorSpace(const Object& entry,
                                                    ColorSpaceCache::Use use,
                                                    ColorSpaceCache::Outcome* outcome)
{
    if (csCache)
        return csCache->parse(entry, xref, helperState.get(), use, outcome);
    return ColorSpaceCache::parseUncached(entry, xref, helperState.get(), use, outcome);
}

std::shared_ptr<GfxImageColorMap>
Gfx::imageColorMap(const std::shared_ptr<GfxColorSpace>& cs, int bits, const Object& decode)
{
    clearUpperVectorState();
    if (csCache)
        return csCache->colorMap(cs, bits, decode);
    Object written = decode.copy();
    return std::make_shared<GfxImageColorMap>(bits, &written, cs->copy());
}

bool Gfx::imageDecodeOk(const Object& decode, int nComps)
{
    if (decode.isNull())
        return true;
    if (!decode.isArray() || decode.arrayGetLength() / 2 < nComps)
        return false;
    for (int i = 0; i < 2 * nComps; ++i) {
        if (!decode.arrayGet(i).isNum())
            return false;
    }
    return true;
}

bool Gfx::readMaskSource(Dict* dict,
                         ImageMaskSource& mask,
                         std::shared_ptr<GfxImageColorMap>& softMap,
                         Object& maskStream)
{
    // A mask's own parameters: a size of at least one sample and a known depth.
    auto size = [](Dict* d, int& w, int& h) {
        Object ow = lookup2(d, "Width", "W");
        Object oh = lookup2(d, "Height", "H");
        if (!ow.isInt() || !oh.isInt())
            return false;
        w = ow.getInt();
        h = oh.getInt();
        return w >= 1 && h >= 1;
    };

    maskStream = dict->lookup("SMask");
    if (maskStream.isStream()) {
        Dict* md = maskStream.streamGetDict();
        int w = 0, h = 0;
        if (!md || !size(md, w, h))
            return false;
        // The depth and the gray space may be left to a JPX-coded mask's own codestream.
        Stream* ms = maskStream.getStream();
        Object bpc = lookup2(md, "BitsPerComponent", "BPC");
        Object csObj = md->lookupNF("ColorSpace").copy();
        int bits = bpc.isInt() ? bpc.getInt() : 0;
        if (ms->getKind() == strJPX && (bits == 0 || csObj.isNull())) {
            int jpxBits = 0;
            StreamColorSpaceMode mode = streamCSNone;
            ms->getImageParams(&jpxBits, &mode);
            if (bits == 0)
                bits = jpxBits;
        }
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
            return false;
        std::shared_ptr<GfxColorSpace> cs =
            csObj.isNull() ? std::make_shared<GfxDeviceGrayColorSpace>() : parseColorSpace(csObj);
        if (!cs || cs->getNComps() != 1)
            return false;
        Object decode = lookup2(md, "Decode", "D");
        // The map owns its space: one copy of the shared parse, kept with it by the cache.
        softMap = imageColorMap(cs, bits, decode);
        if (!softMap || !softMap->isOk()) {
            softMap.reset();
            return false;
        }
        mask.str = ms;
        mask.width = w;
        mask.height = h;
        mask.softMap = softMap.get();
        return true;
    }

    maskStream = dict->lookup("Mask");
    if (!maskStream.isStream())
        return false;
    Dict* md = maskStream.streamGetDict();
    int w = 0, h = 0;
    if (!md || !size(md, w, h))
        return false;
    Object im = lookup2(md, "ImageMask", "IM");
    if (!im.isBool() || !im.getBool())
        return false;
    Object bpc = lookup2(md, "BitsPerComponent", "BPC");
    if (!(bpc.isNull() || (bpc.isInt() && bpc.getInt() == 1)))
        return false;
    Object decode = lookup2(md, "Decode", "D");
    bool invert = false;
    if (decode.isArray() && decode.arrayGetLength() > 0) {
        Object first = decode.arrayGet(0);
        invert = first.isInt() && first.getInt() == 1;
    }
    mask.str = maskStream.getStream();
    mask.width = w;
    mask.height = h;
    mask.softMap = nullptr;
    mask.invert = invert;
    return true;
}

void Gfx::doImage(Object* ref, Stream* str, bool inlineImg)
{
    tk_log(1, "Gfx::doImage");
    auto bad = [] {
        tk_log(2, "Bad image parameters");
        pdf_error_messages::throw_cannot_read();
    };
    Dict* dict = str->getDict();
    if (!dict)
        bad();

    Object obj = lookup2(dict, "Width", "W");
    if (!obj.isInt())
        bad();
    const int width = obj.getInt();
    obj = lookup2(dict, "Height", "H");
    if (!obj.isInt())
        bad();
    const int height = obj.getInt();
    // A size below 1 has no pixels; devices would size their buffers by it.
    if (width < 1 || height < 1)
        bad();

    bool mask = false;
    obj = lookup2(dict, "ImageMask", "IM");
    if (obj.isBool())
        mask = obj.getBool();
    else if (!obj.isNull())
        bad();

    // A stencil mask may leave its depth out: it can only be 1. A JPX-coded picture may leave
    // out its depth and its colour space: its codestream carries them, and Poppler reads them
    // once the stream is initialised.
    obj = lookup2(dict, "BitsPerComponent", "BPC");
    int bits = 0;
    if (obj.isInt())
        bits = obj.getInt();
    else if (!obj.isNull())
        bad();
    else if (mask)
        bits = 1;
    Object csObj = lookup2NF(dict, "ColorSpace", "CS");
    if (!mask && str->getKind() == strJPX && (bits == 0 || csObj.isNull())) {
        int jpxBits = 0;
        StreamColorSpaceMode mode = streamCSNone;
        str->getImageParams(&jpxBits, &mode);
        if (bits == 0)
            bits = jpxBits;
        if (csObj.isNull()) {
            if (mode == streamCSDeviceGray)
                csObj = Object(objName, "DeviceGray");
            else if (mode == streamCSDeviceRGB)
                csObj = Object(objName, "DeviceRGB");
            else if (mode == streamCSDeviceCMYK)
                csObj = Object(objName, "DeviceCMYK");
        }
    }
    if (bits == 0)
        bad();

    const bool draws = out->needImages();
    if (mask) {
        if (bits != 1)
            bad();
        bool invert = false;
        obj = lookup2(dict, "Decode", "D");
        if (obj.isArray()) {
            if (obj.arrayGetLength() > 0) {
                Object first = obj.arrayGet(0);
                invert = first.isInt() && first.getInt() == 1;
            }
        } else if (!obj.isNull()) {
            bad();
        }
        // A device without pictures, or a fill colour space the engine refused (a stencil mask
        // paints in the fill colour): only an inline mask's data is read, to its end.
        if (!draws || state->isFillSpaceRefused()) {
            if (inlineImg)
                OutputDev::skipInlineImage(str, width, height, 1, 1);
            return;
        }
        tk_log(1, "Right before drawImageMask call");
        out->drawImageMask(state, ref, str, width, height, invert, inlineImg);
        return;
    }

    // Image samples have 1, 2, 4, 8 or 16 bits; Poppler's colour map is undefined beyond.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        bad();
    if (csObj.isRef()) {
        // A reference to a name is the name.
        Object target = csObj.fetch(xref);
        if (target.isName())
            csObj = std::move(target);
    }
    if (csObj.isName()) {
        Object found = res->lookupColorSpaceNF(csObj.getName());
        if (!found.isNull())
            csObj = std::move(found);
    }
    // A picture that is not drawn needs its colour space for the checks alone: no ICC profile
    // is read for it, no colour transform built and no sample of a tint transform decoded.
    ColorSpaceCache::Outcome outcome = ColorSpaceCache::Outcome::Parsed;
    std::shared_ptr<GfxColorSpace> cs = parseColorSpace(
        csObj, draws ? ColorSpaceCache::Use::Drawing : ColorSpaceCache::Use::Checks, &outcome);
    // A space the engine refuses (beyond the parser budget, or the cache's bound) leaves the
    // picture undrawn, as it leaves a fill: the document goes on. One Poppler cannot parse is bad
    // parameters, as always.
    if (!cs && outcome == ColorSpaceCache::Outcome::Refused) {
        tk_log(2, "Picture in a refused colour space left undrawn");
        if (inlineImg)
            OutputDev::skipInlineImage(str, width, height, declaredComponents(csObj, xref), bits);
        return;
    }
    if (!cs)
        bad();
    Object decode = lookup2(dict, "Decode", "D");

    if (!draws) {
        // The colour map's own check, without the map: a Decode entry it would refuse is bad
        // parameters all the same.
        const int nComps = cs->getNComps();
        if (!imageDecodeOk(decode, nComps))
            bad();
        if (inlineImg)
            OutputDev::skipInlineImage(str, width, height, nComps, bits);
        return;
    }

    // The map owns its space: one copy of the shared parse, kept with it by the cache and shared
    // by every picture drawn in it. No room for it under the cache's bound: left undrawn.
    const std::shared_ptr<GfxImageColorMap> colorMap = imageColorMap(cs, bits, decode);
    if (!colorMap) {
        tk_log(2, "Picture whose colour map finds no room left undrawn");
        if (inlineImg)
            OutputDev::skipInlineImage(str, width, height, cs->getNComps(), bits);
        return;
    }
    // A map that is not ok is bad parameters: a device reading its data would misread the rest
    // of the contents.
    if (!colorMap->isOk())
        bad();

    int maskColors[2 * gfxColorMaxComps] = {};
    bool haveMask = false;
    obj = dict->lookup("Mask");
    if (obj.isArray()) {
        // At most two values (min, max) per colour component; others are dropped.
        const int n = std::min(obj.arrayGetLength(), 2 * colorMap->getNumPixelComps());
        for (int i = 0; i < n; ++i) {
            Object v = obj.arrayGet(i);
            maskColors[i] = v.isInt() ? v.getInt() : v.isNum() ? truncToInt(v.getNum()) : 0;
        }
        haveMask = true;
    }

    // A mask stream ("SMask", or "Mask" as a stencil) decides which pixels paint; one whose
    // parameters cannot be read leaves the picture opaque. Inline images have none.
    if (!inlineImg) {
        ImageMaskSource source;
        std::shared_ptr<GfxImageColorMap> softMap;
        Object maskStream;
        const bool soft = dict->lookup("SMask").isStream();
        if ((soft || !haveMask) && readMaskSource(dict, source, softMap, maskStream)) {
            tk_log(1, "Right before drawMaskedImage call");
            out->drawMaskedImage(state, ref, str, width, height, colorMap.get(), source);
            return;
        }
    }
    tk_log(1, "Right before drawImage call");
    out->drawImage(state, ref, str, width, height, colorMap.get(), haveMask ? maskColors : nullptr,
                   inlineImg);
}

//------------------------------------------------------------------------
// Marked content
//------------------------------------------------------------------------

void Gfx::opBeginMarkedContent(Object args[], int numArgs)
{
    MarkedContentEntry entry;
    entry.count = numArgs;
    entry.tag = args[0].getName();
    if (numArgs == 2 && entry.tag == "PointText" && args[1].isDict()) {
        Object vertical = args[1].dictLookup("Vertical");
        entry.verticalPointText = vertical.isBool() && vertical.getBool();
    }
    markedContentStack.push(std::move(entry));
}

void Gfx::opEndMarkedContent(Object*, int)
{
    markedContentStack.pop();
}

} // namespace pdfr
