// The interpreter's frame: construction per page, the operator table with its operand check,
// the execution loop with the device's periodic dump, the resource stack, XObjects, forms and
// annotation appearances. Text operators are in GfxText.cc, the others in GfxGraphics.cc.
#include "PDFR/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <Parser.h>
#include <XRef.h>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxResources.h"
#include "PDFR/OutputDev.h"
#include "TK/tk_threa.h"

namespace pdfr {

namespace {

constexpr int kDumpInterval = 200; // operators of one loop run between two dumps

using K = ArgKind;

// Reads an array of n numbers; false when it is not an array of at least n elements or one of
// the first n is not a number (the caller then treats the entry as not given).
bool readNumbers(const Object& obj, int n, double* out)
{
    if (!obj.isArray() || obj.arrayGetLength() < n)
        return false;
    for (int i = 0; i < n; ++i) {
        Object elem = obj.arrayGet(i);
        if (!elem.isNum())
            return false;
        out[i] = elem.getNum();
    }
    return true;
}

} // namespace

//------------------------------------------------------------------------
// The operator table, sorted by the byte values of the names.
//------------------------------------------------------------------------

// clang-format off
const Operator Gfx::opTab[] = {
    {"\"",  3, {K::Num, K::Num, K::String},                        &Gfx::opMoveSetShowText},
    {"'",   1, {K::String},                                        &Gfx::opMoveShowText},
    {"B",   0, {K::None},                                          &Gfx::opFillStroke},
    {"B*",  0, {K::None},                                          &Gfx::opEOFillStroke},
    {"BDC", 2, {K::Name, K::Props},                                &Gfx::opBeginMarkedContent},
    {"BI",  0, {K::None},                                          &Gfx::opBeginImage},
    {"BMC", 1, {K::Name},                                          &Gfx::opBeginMarkedContent},
    {"BT",  0, {K::None},                                          &Gfx::opBeginText},
    {"BX",  0, {K::None},                                          &Gfx::opIgnore},
    {"CS",  1, {K::Name},                                          &Gfx::opSetStrokeColorSpace},
    {"DP",  2, {K::Name, K::Props},                                &Gfx::opIgnore},
    {"Do",  1, {K::Name},                                          &Gfx::opXObject},
    {"EI",  0, {K::None},                                          &Gfx::opEndImage},
    {"EMC", 0, {K::None},                                          &Gfx::opEndMarkedContent},
    {"ET",  0, {K::None},                                          &Gfx::opEndText},
    {"EX",  0, {K::None},                                          &Gfx::opIgnore},
    {"F",   0, {K::None},                                          &Gfx::opFill},
    {"G",   1, {K::Num},                                           &Gfx::opSetStrokeGray},
    {"ID",  0, {K::None},                                          &Gfx::opBeginImageData},
    {"J",   1, {K::Int},                                           &Gfx::opSetLineCap},
    {"K",   4, {K::Num, K::Num, K::Num, K::Num},                   &Gfx::opSetStrokeCMYKColor},
    {"M",   1, {K::Num},                                           &Gfx::opSetMiterLimit},
    {"MP",  1, {K::Name},                                          &Gfx::opIgnore},
    {"Q",   0, {K::None},                                          &Gfx::opRestore},
    {"RG",  3, {K::Num, K::Num, K::Num},                           &Gfx::opSetStrokeRGBColor},
    {"S",   0, {K::None},                                          &Gfx::opStroke},
    {"SC",  -4, {K::Num, K::Num, K::Num, K::Num},                  &Gfx::opSetStrokeColor},
    {"SCN", -5, {K::SCN, K::SCN, K::SCN, K::SCN, K::SCN},          &Gfx::opSetStrokeColorN},
    {"T*",  0, {K::None},                                          &Gfx::opTextNextLine},
    {"TD",  2, {K::Num, K::Num},                                   &Gfx::opTextMoveSet},
    {"TJ",  1, {K::Array},                                         &Gfx::opShowSpaceText},
    {"TL",  1, {K::Num},                                           &Gfx::opSetTextLeading},
    {"Tc",  1, {K::Num},                                           &Gfx::opSetCharSpacing},
    {"Td",  2, {K::Num, K::Num},                                   &Gfx::opTextMove},
    {"Tf",  2, {K::Name, K::Num},                                  &Gfx::opSetFont},
    {"Tj",  1, {K::String},                                        &Gfx::opShowText},
    {"Tm",  6, {K::Num, K::Num, K::Num, K::Num, K::Num, K::Num},   &Gfx::opSetTextMatrix},
    {"Tr",  1, {K::Int},                                           &Gfx::opSetTextRender},
    {"Ts",  1, {K::Num},                                           &Gfx::opSetTextRise},
    {"Tw",  1, {K::Num},                                           &Gfx::opSetWordSpacing},
    {"Tz",  1, {K::Num},                                           &Gfx::opSetHorizScaling},
    {"W",   0, {K::None},                                          &Gfx::opClip},
    {"W*",  0, {K::None},                                          &Gfx::opEOClip},
    {"b",   0, {K::None},                                          &Gfx::opCloseFillStroke},
    {"b*",  0, {K::None},                                          &Gfx::opCloseEOFillStroke},
    {"c",   6, {K::Num, K::Num, K::Num, K::Num, K::Num, K::Num},   &Gfx::opCurveTo},
    {"cm",  6, {K::Num, K::Num, K::Num, K::Num, K::Num, K::Num},   &Gfx::opConcat},
    {"cs",  1, {K::Name},                                          &Gfx::opSetFillColorSpace},
    {"d",   2, {K::Array, K::Num},                                 &Gfx::opSetDash},
    {"d0",  2, {K::Num, K::Num},                                   &Gfx::opIgnore},
    {"d1",  6, {K::Num, K::Num, K::Num, K::Num, K::Num, K::Num},   &Gfx::opIgnore},
    {"f",   0, {K::None},                                          &Gfx::opFill},
    {"f*",  0, {K::None},                                          &Gfx::opEOFill},
    {"g",   1, {K::Num},                                           &Gfx::opSetFillGray},
    {"gs",  1, {K::Name},                                          &Gfx::opSetExtGState},
    {"h",   0, {K::None},                                          &Gfx::opClosePath},
    {"i",   1, {K::Num},                                           &Gfx::opSetFlat},
    {"j",   1, {K::Int},                                           &Gfx::opSetLineJoin},
    {"k",   4, {K::Num, K::Num, K::Num, K::Num},                   &Gfx::opSetFillCMYKColor},
    {"l",   2, {K::Num, K::Num},                                   &Gfx::opLineTo},
    {"m",   2, {K::Num, K::Num},                                   &Gfx::opMoveTo},
    {"n",   0, {K::None},                                          &Gfx::opEndPath},
    {"q",   0, {K::None},                                          &Gfx::opSave},
    {"re",  4, {K::Num, K::Num, K::Num, K::Num},                   &Gfx::opRectangle},
    {"rg",  3, {K::Num, K::Num, K::Num},                           &Gfx::opSetFillRGBColor},
    {"ri",  1, {K::Name},                                          &Gfx::opIgnore},
    {"s",   0, {K::None},                                          &Gfx::opCloseStroke},
    {"sc",  -4, {K::Num, K::Num, K::Num, K::Num},                  &Gfx::opSetFillColor},
    {"scn", -5, {K::SCN, K::SCN, K::SCN, K::SCN, K::SCN},          &Gfx::opSetFillColorN},
    {"sh",  1, {K::Name},                                          &Gfx::opShFill},
    {"v",   4, {K::Num, K::Num, K::Num, K::Num},                   &Gfx::opCurveTo1},
    {"w",   1, {K::Num},                                           &Gfx::opSetLineWidth},
    {"y",   4, {K::Num, K::Num, K::Num, K::Num},                   &Gfx::opCurveTo2},
};
// clang-format on

const int Gfx::numOps = sizeof(Gfx::opTab) / sizeof(Gfx::opTab[0]);

const Operator* Gfx::findOp(const char* name)
{
    // strcmp compares as unsigned char, which is the table's order.
    int lo = 0;
    int hi = numOps - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int cmp = std::strcmp(opTab[mid].name, name);
        if (cmp == 0)
            return &opTab[mid];
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

//------------------------------------------------------------------------
// Page start and end
//------------------------------------------------------------------------

Gfx::Gfx(XRef* xrefA,
         OutputDev* outA,
         int pageNum,
         Dict* resDict,
         double dpi,
         const PDFRectangle* box,
         bool crop,
         const PDFRectangle* cropBox,
         int rotate)
    : xref(xrefA), out(outA)
{
    res = std::make_unique<GfxResources>(xref, resDict, nullptr);
    state = new GfxState(dpi, box, rotate, out->upsideDown());
    // Poppler's colour-space and shading parsers want a state of their own kind; they read
    // nothing of ours from it.
    helperState = std::make_unique<::GfxState>(72.0, 72.0, box, 0, true);
    fontChanged = false;
    clip = PendingClip::None;

    try {
        out->startPage(pageNum, state);
        out->setDefaultCTM(state->getCTM());
        out->updateAll(state);
        if (crop && cropBox)
            clipToRect(cropBox->x1, cropBox->y1, cropBox->x2, cropBox->y2);
    } catch (...) {
        // A device failing at page start: no destructor runs, so the state goes here.
        delete state;
        throw;
    }
}

void Gfx::finish()
{
    if (failed)
        return;
    failed = true;
    while (state->hasSaves()) {
        state = state->restore();
        out->restoreState(state);
    }
    out->endPage();
}

Gfx::~Gfx()
{
    // Deleting the state deletes the states saved under it.
    delete state;
}

void Gfx::pushResources(Dict* resDict)
{
    outerRes.push_back(std::move(res));
    res = std::make_unique<GfxResources>(xref, resDict, outerRes.back().get());
}

void Gfx::popResources()
{
    if (outerRes.empty())
        return;
    res = std::move(outerRes.back());
    outerRes.pop_back();
}

//------------------------------------------------------------------------
// Streams and the execution loop
//------------------------------------------------------------------------

void Gfx::display(Object* obj, bool topLevel)
{
    if (obj->isArray()) {
        for (int i = 0; i < obj->arrayGetLength(); ++i) {
            Object elem = obj->arrayGet(i);
            if (!elem.isStream())
                return;
        }
    } else if (!obj->isStream()) {
        return;
    }
    // The parser reads the array of streams through this copy: it outlives the parser.
    Object copy = obj->copy();
    try {
        parser = std::make_unique<Parser>(xref, &copy, false);
        go(topLevel);
        parser.reset();
    } catch (...) {
        // The page ends here: the device hears nothing more of it.
        failed = true;
        parser.reset();
        throw;
    }
}

void Gfx::go(bool topLevel)
{
    Object args[kMaxArgs];
    int numArgs = 0;
    int opCount = 0; // operators of this run since the last dump

    Object obj = parser->getObj();
    while (!obj.isEOF()) {
        if (obj.isCmd()) {
            execOp(&obj, args, numArgs);
            for (int i = 0; i < numArgs; ++i)
                args[i].setToNull();
            numArgs = 0;
            if (++opCount == kDumpInterval) {
                out->dump();
                opCount = 0;
                tk_check_stop(); // a wizard's stop also ends a long page
            }
        } else {
            // An operand, or a character the lexer cannot read (an error object: Poppler reports
            // it, we say nothing). The operands just before an operator are its own: when
            // kMaxArgs are held, the oldest is dropped.
            if (numArgs == kMaxArgs) {
                std::move(args + 1, args + kMaxArgs, args);
                --numArgs;
            }
            args[numArgs++] = std::move(obj);
        }
        obj = parser->getObj();
    }
    // operands without an operator are dropped with args
    if (topLevel && opCount > 0)
        out->dump();
}

bool Gfx::checkArg(const Object& arg, ArgKind kind)
{
    switch (kind) {
    case ArgKind::Bool:
        return arg.isBool();
    case ArgKind::Int:
        return arg.isInt();
    case ArgKind::Num:
        return arg.isNum();
    case ArgKind::String:
        return arg.isString();
    case ArgKind::Name:
        return arg.isName();
    case ArgKind::Array:
        return arg.isArray();
    case ArgKind::Props:
        return arg.isDict() || arg.isName();
    case ArgKind::SCN:
        return arg.isNum() || arg.isName();
    case ArgKind::None:
        return false;
    }
    return false;
}

void Gfx::execOp(Object* cmd, Object args[], int numArgs)
{
    const Operator* op = findOp(cmd->getCmd());
    if (!op)
        return;
    if (op->numArgs >= 0) {
        if (numArgs < op->numArgs)
            return;
        // Stray operands in front of the operator's own (a stray token, an unreadable
        // character) are dropped and the operator runs, as in Poppler. An operator of a variable
        // count has no such front: more than it takes is skipped.
        args += numArgs - op->numArgs;
        numArgs = op->numArgs;
    } else if (numArgs > -op->numArgs) {
        return;
    }
    for (int i = 0; i < numArgs; ++i) {
        if (!checkArg(args[i], op->tchk[i]))
            return;
    }
    (this->*op->func)(args, numArgs);
}

void Gfx::opIgnore(Object*, int) {}

//------------------------------------------------------------------------
// XObjects, forms and annotation appearances
//------------------------------------------------------------------------

void Gfx::opXObject(Object args[], int)
{
    const char* name = args[0].getName();
    Object obj = res->lookupXObject(name);
    if (!obj.isStream())
        return;
    Object subtype = obj.streamGetDict()->lookup("Subtype");
    if (subtype.isName("Image")) {
        Object ref = res->lookupXObjectNF(name);
        doImage(&ref, obj.getStream(), false);
    } else if (subtype.isName("Form")) {
        Object ref = res->lookupXObjectNF(name);
        doForm(&ref, &obj);
    }
    // other subtypes are not drawn
}

void Gfx::doForm(Object* ref, Object* str)
{
    Dict* dict = str->streamGetDict();
    // FormType other than 1 is tolerated. A BBox of four numbers is required.
    double bbox[4];
    if (!readNumbers(dict->lookup("BBox"), 4, bbox))
        return;
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (!readNumbers(dict->lookup("Matrix"), 6, m)) {
        m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = 0, m[5] = 0;
    }
    Object resObj = dict->lookup("Resources");
    Dict* resDict = resObj.isDict() ? resObj.getDict() : nullptr;

    // A form that is already being drawn (it invokes itself, directly or through others) is
    // not drawn again.
    const int num = ref->isRef() ? ref->getRefNum() : -1;
    if (num >= 0 && formsDrawn.count(num))
        return;
    if (num >= 0)
        formsDrawn.insert(num);
    try {
        doForm1(str, resDict, m, bbox);
    } catch (...) {
        if (num >= 0)
            formsDrawn.erase(num);
        throw;
    }
    if (num >= 0)
        formsDrawn.erase(num);
}

void Gfx::doForm1(Object* str, Dict* resDict, const double* matrix, const double* bbox)
{
    if (formDepth >= kMaxFormDepth || formsRun >= kMaxFormsPerPage)
        return;
    ++formDepth;
    ++formsRun;

    pushResources(resDict);
    out->saveState(state);
    state = state->save();

    // Fill and stroke start black in DeviceGray, without a pattern; the device is not told.
    GfxColor black;
    std::memset(&black, 0, sizeof black);
    state->setFillPattern(nullptr);
    state->setStrokePattern(nullptr);
    state->setFillColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    state->setStrokeColorSpace(std::make_unique<GfxDeviceGrayColorSpace>());
    state->setFillColor(&black);
    state->setStrokeColor(&black);

    std::unique_ptr<Parser> oldParser = std::move(parser);

    state->concatCTM(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    out->updateCTM(state, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);

    clipToRect(bbox[0], bbox[1], bbox[2], bbox[3]);

    // The form restores only the states it saves: its Q stop at the levels in force now, and
    // the q it leaves open are closed at its end.
    const int outerSaveFloor = formSaveFloor, outerSkipFloor = formSkipFloor;
    formSaveFloor = saveDepth;
    formSkipFloor = savesSkipped;
    struct FloorGuard
    {
        Gfx& gfx;
        int save, skip;
        ~FloorGuard()
        {
            gfx.formSaveFloor = save;
            gfx.formSkipFloor = skip;
        }
    } guard{*this, outerSaveFloor, outerSkipFloor};

    display(str, false);

    savesSkipped = formSkipFloor;
    while (saveDepth > formSaveFloor) {
        --saveDepth;
        state = state->restore();
        out->restoreState(state);
    }

    parser = std::move(oldParser);
    state = state->restore();
    out->restoreState(state);
    popResources();
    --formDepth;
}

void Gfx::doAnnot(Object* str, double xMin, double yMin, double xMax, double yMax)
{
    if (!str->isStream())
        return;
    try {
        Dict* dict = str->streamGetDict();
        double bbox[4];
        if (!readNumbers(dict->lookup("BBox"), 4, bbox))
            return;
        // A BBox without width or height would scale without bound: not drawn.
        if (bbox[2] - bbox[0] == 0 || bbox[3] - bbox[1] == 0)
            return;
        double m[6] = {1, 0, 0, 1, 0, 0};
        if (!readNumbers(dict->lookup("Matrix"), 6, m)) {
            m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = 0, m[5] = 0;
        }
        const double sx = std::abs((xMax - xMin) / (bbox[2] - bbox[0]));
        const double sy = std::abs((yMax - yMin) / (bbox[3] - bbox[1]));
        m[0] *= sx;
        m[1] *= sy;
        m[2] *= sx;
        m[3] *= sy;
        m[4] = m[4] * sx + xMin;
        m[5] = m[5] * sy + yMin;
        Object resObj = dict->lookup("Resources");
        doForm1(str, resObj.isDict() ? resObj.getDict() : nullptr, m, bbox);
    } catch (...) {
        failed = true;
        throw;
    }
}

} // namespace pdfr
