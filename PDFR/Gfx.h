// Gfx: the content-stream interpreter. One per page display.
//
// It reads operands and operators with Poppler's Parser, keeps the graphics state in our
// GfxState, finds named resources through the GfxResources stack and tells an OutputDev what
// to draw. Malformed operators, operands and resources are skipped silently; only an image with
// bad parameters fails, with the cannot-read tk_exception, and that ends the page at once.
//
// Operators are looked up in a table sorted by the byte values of their names (so '"' and '\''
// come first) by binary search. An operator with a count n >= 0 needs n operands and takes the
// last n held (stray ones in front are dropped, as Poppler does), one with -n at most n; every
// operand must be of the kind its position names. The last 8 operands are kept; a character the
// lexer cannot read ('{', '}', ')') is held as an operand like any other, so an operator after
// it still runs, and a stray ']' or '>>' is an unknown operator. The device's dump comes after
// every 200 operators of one loop run and at the end of the page contents (a form's run never
// dumps at its end).
#pragma once

#include <memory>
#include <set>
#include <vector>

#include <Object.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/GfxState.h"
#include "PDFR/page_turn.h"

class GfxAxialShading;
class GfxColorSpace;
class GfxImageColorMap;
class GfxShading;
class GooString;
class Parser;
class Stream;
class XRef;

namespace pdfr {

class GfxFont;
class GfxResources;
class OutputDev;
struct ImageMaskSource;

class Gfx;

// The operand kinds of the operator table.
enum class ArgKind {
    Bool,   // boolean
    Int,    // integer
    Num,    // integer or real
    String, // string
    Name,   // name
    Array,  // array
    Props,  // properties: dictionary or name
    SCN,    // colour component: integer, real or name
    None    // no operand
};

constexpr int kMaxArgs = 8; // operands kept before an operator: the last ones; older are dropped

struct Operator
{
    char name[4];
    int numArgs; // n >= 0: exactly n operands; -n: at most n
    ArgKind tchk[kMaxArgs];
    void (Gfx::*func)(Object args[], int numArgs);
};

class Gfx
{
public:
    // Starts a page: pushes the page's resources, creates the state, calls the device's
    // startPage, setDefaultCTM and updateAll, and clips to the crop box when crop is true.
    Gfx(XRef* xref,
        OutputDev* out,
        int pageNum,
        Dict* resDict,
        double dpi,
        const PDFRectangle* box,
        bool crop,
        const PDFRectangle* cropBox,
        int rotate);
    // Ends the page: restoreState for every state still saved, then endPage. After a failure
    // (an exception left display or doAnnot) it only releases: the device hears nothing more.
    ~Gfx();
    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;

    // Interprets a stream or an array of streams (read one after another as one stream);
    // anything else, or an array with an element that is not a stream, is not interpreted.
    // topLevel: the page contents (a dump at the end when operators ran since the last one).
    void display(Object* obj, bool topLevel = true);

    // Draws an annotation appearance stream scaled into the rectangle.
    void doAnnot(Object* str, double xMin, double yMin, double xMax, double yMax);

    // The page ends by an exception raised outside the interpreter (a device's drawLink):
    // the destructor then only releases, as after a failure inside it.
    void abandon() { failed = true; }
    // The regular end of the page: restoreState for every state still saved, then the device's
    // endPage, which may throw (a page file that cannot be written). Afterwards, or after a
    // failure, the destructor only releases: it never calls the device.
    void finish();

    GfxState* getState() { return state; }
    // The characters drawn so far on the page (contents, forms and annotation appearances),
    // by the way they read on the device; blanks do not count.
    const text_directions& textDirections() const { return directions; }

    // The document's colour-space cache (not owned; null: every colour space is parsed where
    // it is used).
    void setColorSpaceCache(ColorSpaceCache* cache) { csCache = cache; }

    // Would Poppler's image colour map accept this Decode entry (null or an array of at least
    // two numbers per component)? The check of the colour map, made without building one.
    static bool imageDecodeOk(const Object& decode, int nComps);
    OutputDev* getOutputDev() { return out; }

    // The operator table (sorted by name bytes) and the lookup; exposed for tests.
    static const Operator opTab[];
    static const int numOps;
    static const Operator* findOp(const char* name);

    // Nesting limit of forms and annotation appearances drawn inside one another.
    static constexpr int kMaxFormDepth = 32;
    // Forms and appearances drawn on one page at most: forms that each draw the next several
    // times multiply without a loop or deep nesting.
    static constexpr int kMaxFormsPerPage = 100000;
    // Levels of "q" kept at most: each level copies the whole state, so a stream of q without
    // Q would take memory without bound. A q beyond the limit and its Q are passed over.
    static constexpr int kMaxSaveDepth = 10000;

private:
    // The clip pending at the end of the current path.
    enum class PendingClip { None, Normal, EvenOdd };

    void go(bool topLevel);
    void execOp(Object* cmd, Object args[], int numArgs);
    static bool checkArg(const Object& arg, ArgKind kind);

    void pushResources(Dict* resDict);
    void popResources();

    // graphics state operators
    void opSave(Object args[], int numArgs);
    void opRestore(Object args[], int numArgs);
    void opConcat(Object args[], int numArgs);
    void opSetDash(Object args[], int numArgs);
    void opSetFlat(Object args[], int numArgs);
    void opSetLineJoin(Object args[], int numArgs);
    void opSetLineCap(Object args[], int numArgs);
    void opSetMiterLimit(Object args[], int numArgs);
    void opSetLineWidth(Object args[], int numArgs);
    void opSetExtGState(Object args[], int numArgs);

    // colour operators
    void opSetFillGray(Object args[], int numArgs);
    void opSetStrokeGray(Object args[], int numArgs);
    void opSetFillCMYKColor(Object args[], int numArgs);
    void opSetStrokeCMYKColor(Object args[], int numArgs);
    void opSetFillRGBColor(Object args[], int numArgs);
    void opSetStrokeRGBColor(Object args[], int numArgs);
    void opSetFillColorSpace(Object args[], int numArgs);
    void opSetStrokeColorSpace(Object args[], int numArgs);
    void opSetFillColor(Object args[], int numArgs);
    void opSetStrokeColor(Object args[], int numArgs);
    void opSetFillColorN(Object args[], int numArgs);
    void opSetStrokeColorN(Object args[], int numArgs);
    void setColorSpace(Object* arg, bool fill);
    void setColorN(Object args[], int numArgs, bool fill);

    // path construction, painting and clipping
    void opMoveTo(Object args[], int numArgs);
    void opLineTo(Object args[], int numArgs);
    void opCurveTo(Object args[], int numArgs);
    void opCurveTo1(Object args[], int numArgs);
    void opCurveTo2(Object args[], int numArgs);
    void opRectangle(Object args[], int numArgs);
    void opClosePath(Object args[], int numArgs);
    void opEndPath(Object args[], int numArgs);
    void opStroke(Object args[], int numArgs);
    void opCloseStroke(Object args[], int numArgs);
    void opFill(Object args[], int numArgs);
    void opEOFill(Object args[], int numArgs);
    void opFillStroke(Object args[], int numArgs);
    void opCloseFillStroke(Object args[], int numArgs);
    void opEOFillStroke(Object args[], int numArgs);
    void opCloseEOFillStroke(Object args[], int numArgs);
    void opClip(Object args[], int numArgs);
    void opEOClip(Object args[], int numArgs);
    void doPaint(bool close, bool fill, bool eo, bool stroke);
    void doFill(bool eo);
    void doPatternFill(bool eoFill);
    void doEndPath();
    void clipToRect(double x0, double y0, double x1, double y1);

    // shading
    void opShFill(Object args[], int numArgs);
    // The axial shading of `entry` as written (a reference or a dictionary) with its colour
    // space, checked and parsed once per document (through the document's cache); null members
    // when it cannot be painted.
    ColorSpaceCache::Shading parseShading(const Object& entry);
    void doAxialShFill(GfxAxialShading* shading);
    // Poppler's parse of the shading dictionary `dict` with its colour space already parsed
    // (`cs`, from the cache): the same success and the same shading, but the space is not
    // parsed again (the shading's own is a stand-in of as many components; use `cs`).
    std::unique_ptr<GfxShading> parseShadingAround(const Dict& dict, const GfxColorSpace& cs);

    // images
    void opBeginImage(Object args[], int numArgs);
    void opBeginImageData(Object args[], int numArgs);
    void opEndImage(Object args[], int numArgs);
    Stream* buildImageStream();
    void doImage(Object* ref, Stream* str, bool inlineImg);
    // The mask stream of a picture ("SMask", else "Mask" as a stream) when its parameters can be
    // read; false (the picture is drawn opaque) otherwise.
    bool readMaskSource(Dict* dict,
                        ImageMaskSource& mask,
                        std::shared_ptr<GfxImageColorMap>& softMap,
                        Object& maskStream);
    // A colour space from its entry as written (through the document's cache: shared by every
    // use), or null; `outcome` tells a space Poppler cannot parse from one the engine refused.
    // For `ColorSpaceCache::Use::Checks` it serves only the checks of a picture that is not
    // drawn.
    std::shared_ptr<GfxColorSpace>
    parseColorSpace(const Object& entry,
                    ColorSpaceCache::Use use = ColorSpaceCache::Use::Drawing,
                    ColorSpaceCache::Outcome* outcome = nullptr);
    // A picture's colour map over `cs` (shared through the document's cache), or null when the
    // cache's bound leaves no room for it.
    std::shared_ptr<GfxImageColorMap>
    imageColorMap(const std::shared_ptr<GfxColorSpace>& cs, int bits, const Object& decode);

    // XObjects and forms
    void opXObject(Object args[], int numArgs);
    void doForm(Object* ref, Object* str);
    void doForm1(Object* str, Dict* resDict, const double* matrix, const double* bbox);

    // text
    void opBeginText(Object args[], int numArgs);
    void opEndText(Object args[], int numArgs);
    void opSetCharSpacing(Object args[], int numArgs);
    void opSetFont(Object args[], int numArgs);
    void opSetTextLeading(Object args[], int numArgs);
    void opSetTextRender(Object args[], int numArgs);
    void opSetTextRise(Object args[], int numArgs);
    void opSetWordSpacing(Object args[], int numArgs);
    void opSetHorizScaling(Object args[], int numArgs);
    void opTextMove(Object args[], int numArgs);
    void opTextMoveSet(Object args[], int numArgs);
    void opSetTextMatrix(Object args[], int numArgs);
    void opTextNextLine(Object args[], int numArgs);
    void opShowText(Object args[], int numArgs);
    void opMoveShowText(Object args[], int numArgs);
    void opMoveSetShowText(Object args[], int numArgs);
    void opShowSpaceText(Object args[], int numArgs);
    void doShowText(const GooString* s);

    // marked content
    void opBeginMarkedContent(Object args[], int numArgs);
    void opEndMarkedContent(Object args[], int numArgs);

    // accepted operators without an effect
    void opIgnore(Object args[], int numArgs);

    XRef* xref;
    OutputDev* out;
    std::unique_ptr<GfxResources> res; // innermost; outer ones are owned through outerRes
    std::vector<std::unique_ptr<GfxResources>> outerRes;
    GfxState* state = nullptr; // owned; saved states hang below it
    // A Poppler state for Poppler's colour-space, pattern and shading parsers.
    std::unique_ptr<::GfxState> helperState;
    ColorSpaceCache* csCache = nullptr;
    bool fontChanged = false;
    PendingClip clip = PendingClip::None;
    std::unique_ptr<Parser> parser;
    // The data of an inline image cut off by the end of the contents.
    std::unique_ptr<Stream> emptyStream;
    // Fonts shown on this page stay alive until the page ends, whatever resources they came from.
    std::vector<std::shared_ptr<GfxFont>> pageFonts;
    text_directions directions;
    // Forms being drawn (by object number) and the nesting depth of forms and appearances.
    std::set<int> formsDrawn;
    int formDepth = 0;
    int formsRun = 0;
    // Levels saved by q, and the q passed over beyond kMaxSaveDepth still waiting for their Q.
    int saveDepth = 0;
    int savesSkipped = 0;
    // Inside a form or an annotation appearance: the two counts when it began. Its Q cannot go
    // below them (it restores only what it saved itself); at its end both return to them.
    int formSaveFloor = 0;
    int formSkipFloor = 0;
    // Set when an exception left the page: the destructor then only releases.
    bool failed = false;
};

} // namespace pdfr
