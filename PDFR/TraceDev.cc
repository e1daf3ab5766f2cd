// The recording device: one line per call.
#include "PDFR/TraceDev.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <GfxState.h>
#include <Object.h>
#include <Stream.h>
#include <goo/GooString.h>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/Link.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/PDFDoc.h"
#include "TK/tk_except.h"

namespace pdfr {

// Prints with four fixed decimals, then trims trailing zeros and a bare point: 1.5 gives "1.5000"
// and then "1.5", and 2 gives "2.0000" and then "2". A finite value whose fixed form does not fit
// the 64-byte buffer, such as 1e300, fails to_chars and prints "?".
std::string TraceDev::num(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    if (res.ec != std::errc())
        return "?";
    std::string s(buf, res.ptr);
    // Trimming happens only after a decimal point, so the zeros of a whole number such as "100"
    // are never cut.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative value such as -0.00001 rounds to "-0.0000" and trims to "-0". Mapping that
    // to "0" makes it print the same as zero.
    if (s == "-0")
        s = "0";
    return s;
}

// Splits the recorded text at each newline. Because line() ends every record with '\n', no empty
// entry follows the last record: "a\nb\n" gives "a" (start 0, end 1), then "b" (start 2, end 3),
// then stops at start 4. Empty text gives an empty vector.
std::vector<std::string> TraceDev::lines() const
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string::npos)
            end = text_.size();
        out.push_back(text_.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Every device call records itself through here, one newline-terminated record each, which is what
// lines() relies on.
void TraceDev::line(const std::string& s)
{
    text_ += s;
    text_ += '\n';
}

namespace {

// Values are separated by single spaces, and n of zero gives an empty string, so an empty dash
// array prints as "[]".
std::string nums(const double* v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += TraceDev::num(v[i]);
    }
    return s;
}

// "m x y l x y c x1 y1 x2 y2 x3 y3 h" for every subpath of the state's path.
std::string pathText(GfxState* state)
{
    // A state with no path yields just "path=".
    std::string s = "path=";
    ::GfxPath* path = state->getPath();
    if (!path)
        return s;
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        if (i)
            s += ' ';
        s += "m " + TraceDev::num(sub->getX(0)) + " " + TraceDev::num(sub->getY(0));
        for (int j = 1; j < sub->getNumPoints(); ++j) {
            // A point flagged as a curve uses three points, j to j+2, as the two control points
            // and the end point. The j += 2 plus the loop's increment resumes at j+3. A curve flag
            // with fewer than two points after it prints as a line.
            if (sub->getCurve(j) && j + 2 < sub->getNumPoints()) {
                s += " c";
                for (int k = 0; k < 3; ++k)
                    s += " " + TraceDev::num(sub->getX(j + k)) + " " +
                         TraceDev::num(sub->getY(j + k));
                j += 2;
            } else {
                s += " l " + TraceDev::num(sub->getX(j)) + " " + TraceDev::num(sub->getY(j));
            }
        }
        if (sub->isClosed())
            s += " h";
    }
    return s;
}

// Prints the mode name, then each component converted by colToDbl. The loop stops at
// gfxColorMaxComps, so a space claiming more components never reads past the color's fixed array.
// A missing space prints "none".
std::string colorText(GfxColorSpace* cs, const GfxColor* color, GfxPattern* pattern)
{
    if (!cs)
        return "none";
    std::string s = GfxColorSpace::getColorSpaceModeName(cs->getMode());
    const int n = cs->getNComps();
    for (int i = 0; i < n && i < gfxColorMaxComps; ++i)
        s += " " + TraceDev::num(colToDbl(color->c[i]));
    if (pattern)
        s += " pattern=" + std::to_string(pattern->getType());
    return s;
}

// The clip's bounding box, in the order xMin yMin xMax yMax as filled by getClipBBox.
std::string clipText(GfxState* state)
{
    double b[4];
    state->getClipBBox(&b[0], &b[1], &b[2], &b[3]);
    return "box=" + nums(b, 4);
}

// Printable ASCII is copied except for the quote and the backslash. Every other byte becomes \xHH
// in upper-case hex, so a newline prints as \x0A and a quote as \x22. A null string prints as "".
std::string quoted(const GooString* s)
{
    std::string q = "\"";
    if (s) {
        for (int i = 0; i < s->getLength(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s->getChar(i));
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                q += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                q += buf;
            }
        }
    }
    return q + "\"";
}

// No object adds nothing, an indirect one adds " ref=NUM GEN R", and anything else adds "
// ref=direct".
std::string refText(Object* ref)
{
    if (!ref)
        return "";
    if (ref->isRef())
        return " ref=" + std::to_string(ref->getRefNum()) + " " + std::to_string(ref->getRefGen()) +
               " R";
    return " ref=direct";
}

} // namespace

// Records the query, then answers from the options the device was built with.
bool TraceDev::needNonText()
{
    line("needNonText");
    return options_.needNonText;
}

// The base class takes the matrix first, then the call is recorded.
void TraceDev::setDefaultCTM(const double* ctm)
{
    OutputDev::setDefaultCTM(ctm);
    line("setDefaultCTM " + nums(ctm, 6));
}

void TraceDev::startPage(int pageNum, GfxState* state)
{
    line("startPage " + std::to_string(pageNum) + " " + num(state->getPageWidth()) + "x" +
         num(state->getPageHeight()));
}

void TraceDev::endPage()
{
    line("endPage");
}
void TraceDev::abandonPage()
{
    line("abandonPage");
}
void TraceDev::pageFailed()
{
    line("pageFailed");
}
void TraceDev::dump()
{
    line("dump");
}

// A null link is recorded with an all-zero rectangle.
void TraceDev::drawLink(Link* link, Catalog*)
{
    double r[4] = {0, 0, 0, 0};
    if (link)
        link->getRect(&r[0], &r[1], &r[2], &r[3]);
    line("drawLink " + nums(r, 4));
}

void TraceDev::saveState(GfxState*)
{
    line("saveState");
}
// Records the CTM as it stands after the restore.
void TraceDev::restoreState(GfxState* state)
{
    line("restoreState ctm=" + nums(state->getCTM(), 6));
}
void TraceDev::updateAll(GfxState*)
{
    line("updateAll");
}

// Records both the matrix being concatenated and the CTM that results from it.
void TraceDev::updateCTM(
    GfxState* state, double m11, double m12, double m21, double m22, double m31, double m32)
{
    const double m[6] = {m11, m12, m21, m22, m31, m32};
    line("updateCTM " + nums(m, 6) + " ctm=" + nums(state->getCTM(), 6));
}

void TraceDev::updateLineDash(GfxState* state)
{
    double phase = 0;
    // getLineDash also fills in phase.
    const std::vector<double>& dash = state->getLineDash(&phase);
    line("updateLineDash [" + nums(dash.data(), static_cast<int>(dash.size())) + "] " + num(phase));
}

void TraceDev::updateFlatness(GfxState* state)
{
    line("updateFlatness " + num(state->getFlatness()));
}
void TraceDev::updateLineJoin(GfxState* state)
{
    line("updateLineJoin " + std::to_string(state->getLineJoin()));
}
void TraceDev::updateLineCap(GfxState* state)
{
    line("updateLineCap " + std::to_string(state->getLineCap()));
}
void TraceDev::updateMiterLimit(GfxState* state)
{
    line("updateMiterLimit " + num(state->getMiterLimit()));
}
void TraceDev::updateLineWidth(GfxState* state)
{
    line("updateLineWidth " + num(state->getLineWidth()));
}

void TraceDev::updateFillColor(GfxState* state)
{
    // A refused fill space is recorded as such, and its color is not read.
    if (state->isFillSpaceRefused()) {
        line("updateFillColor refused");
        return;
    }
    line("updateFillColor " +
         colorText(state->getFillColorSpace(), state->getFillColor(), state->getFillPattern()));
}

void TraceDev::updateStrokeColor(GfxState* state)
{
    if (state->isStrokeSpaceRefused()) {
        line("updateStrokeColor refused");
        return;
    }
    line("updateStrokeColor " + colorText(state->getStrokeColorSpace(), state->getStrokeColor(),
                                          state->getStrokePattern()));
}

void TraceDev::updateFillOpacity(GfxState* state)
{
    line("updateFillOpacity " + num(state->getFillOpacity()));
}
void TraceDev::updateStrokeOpacity(GfxState* state)
{
    line("updateStrokeOpacity " + num(state->getStrokeOpacity()));
}

void TraceDev::updateFont(GfxState* state)
{
    const std::shared_ptr<GfxFont>& font = state->getFont();
    // No font records "none", and a font without a name records "-" in the name's place.
    if (!font) {
        line("updateFont none");
        return;
    }
    const std::optional<std::string>& name = font->getName();
    line("updateFont " + font->getTag() + " " + (name ? *name : std::string("-")) + " " +
         num(state->getFontSize()) + " wmode=" + std::to_string(font->getWMode()));
}

void TraceDev::updateTextMat(GfxState* state)
{
    line("updateTextMat " + nums(state->getTextMat(), 6));
}
void TraceDev::updateCharSpace(GfxState* state)
{
    line("updateCharSpace " + num(state->getCharSpace()));
}
void TraceDev::updateRender(GfxState* state)
{
    line("updateRender " + std::to_string(state->getRender()));
}
void TraceDev::updateRise(GfxState* state)
{
    line("updateRise " + num(state->getRise()));
}
void TraceDev::updateWordSpace(GfxState* state)
{
    line("updateWordSpace " + num(state->getWordSpace()));
}
void TraceDev::updateHorizScaling(GfxState* state)
{
    line("updateHorizScaling " + num(state->getHorizScaling()));
}
void TraceDev::updateTextPos(GfxState* state)
{
    line("updateTextPos " + num(state->getCurX()) + " " + num(state->getCurY()) +
         " line=" + num(state->getLineX()) + " " + num(state->getLineY()));
}
void TraceDev::updateTextShift(GfxState* state, double shift)
{
    line("updateTextShift " + num(shift) + " pos=" + num(state->getCurX()) + " " +
         num(state->getCurY()));
}

void TraceDev::stroke(GfxState* state)
{
    line("stroke " + pathText(state));
}
void TraceDev::fill(GfxState* state)
{
    line("fill " + pathText(state));
}
void TraceDev::eoFill(GfxState* state)
{
    line("eoFill " + pathText(state));
}
void TraceDev::clip(GfxState* state)
{
    line("clip " + pathText(state) + " " + clipText(state));
}
void TraceDev::eoClip(GfxState* state)
{
    line("eoClip " + pathText(state) + " " + clipText(state));
}

void TraceDev::beginString(GfxState*, const GooString* s)
{
    line("beginString " + quoted(s));
}
void TraceDev::endString(GfxState*)
{
    line("endString");
}

void TraceDev::drawChar(GfxState*,
                        double x,
                        double y,
                        double dx,
                        double dy,
                        double originX,
                        double originY,
                        CharCode code,
                        const Unicode16* u,
                        int uLen)
{
    std::string s = "drawChar " + num(x) + " " + num(y) + " " + num(dx) + " " + num(dy) + " " +
                    num(originX) + " " + num(originY) + " code=" + std::to_string(code) + " u=";
    // Each Unicode value prints as four hex digits, comma-separated after the first. buf holds the
    // comma, the digits and the terminator.
    for (int i = 0; i < uLen; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", i ? "," : "", static_cast<unsigned>(u[i]));
        s += buf;
    }
    line(s);
}

void TraceDev::drawString(GfxState*, const GooString* s)
{
    line("drawString " + quoted(s));
}

void TraceDev::drawImageMask(
    GfxState* state, Object* ref, Stream* str, int width, int height, bool invert, bool inlineImg)
{
    line("drawImageMask " + std::to_string(width) + "x" + std::to_string(height) + refText(ref) +
         (inlineImg ? " inline" : "") + (invert ? " invert" : ""));
    // After recording, the base implementation still runs, so the stream sees whatever that
    // implementation does with it.
    OutputDev::drawImageMask(state, ref, str, width, height, invert, inlineImg);
}

void TraceDev::drawImage(GfxState* state,
                         Object* ref,
                         Stream* str,
                         int width,
                         int height,
                         GfxImageColorMap* colorMap,
                         const int* maskColors,
                         bool inlineImg)
{
    std::string s = "drawImage " + std::to_string(width) + "x" + std::to_string(height) +
                    refText(ref) + (inlineImg ? " inline" : "");
    if (colorMap) {
        s += " cs=";
        s += GfxColorSpace::getColorSpaceModeName(colorMap->getColorSpace()->getMode());
        s += " comps=" + std::to_string(colorMap->getNumPixelComps()) +
             " bpc=" + std::to_string(colorMap->getBits());
    }
    // Two mask values per pixel component. Printing needs colorMap because the count comes from
    // it.
    if (maskColors && colorMap) {
        s += " mask=";
        for (int i = 0; i < 2 * colorMap->getNumPixelComps(); ++i)
            s += (i ? "," : "") + std::to_string(maskColors[i]);
    }
    line(s);
    // As with the mask, the base implementation runs after the record.
    OutputDev::drawImage(state, ref, str, width, height, colorMap, maskColors, inlineImg);
}

// Traces pages firstPage to last, where a lastPage of zero or less means the document's last page;
// a first page past the last gives an empty string. Each page appends its records, then an
// optional failure line, then a marked-content line. displayPage runs without checkTurn. Only
// tk_exception is caught, so any other failure ends the whole trace.
std::string traceDocument(PDFDoc& doc, const TraceRunOptions& options)
{
    TraceDev dev(options.device);
    const int last = options.lastPage > 0 ? options.lastPage : doc.getNumPages();
    std::string text;
    for (int page = options.firstPage; page <= last; ++page) {
        // Clearing before each page makes dev.text() hold only this page's calls.
        dev.clear();
        std::string failure;
        try {
            doc.displayPage(&dev, page, options.dpi, options.rotate, options.links);
        } catch (const tk_exception& e) {
            failure = "# exception level=" + std::to_string(e.level()) + " ";
            // Newlines in the message are escaped so the failure stays on one line of the trace.
            for (char c : e.message())
                failure += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        text += dev.text();
        if (!failure.empty())
            text += failure + "\n";
        // The shared marked-content stack is not cleared between pages here. The depth therefore
        // counts whatever this page and earlier pages left open.
        text += "# markedContent depth=" + std::to_string(markedContentStack.size()) +
                (markedContentStack.verticalText() ? " vertical" : "") + "\n";
    }
    return text;
}

} // namespace pdfr
