// The recording device: one line per call.
#include "PDFR/TraceDev.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pdfr {

std::string TraceDev::num(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    if (res.ec != std::errc())
        return "?";
    std::string s(buf, res.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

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

void TraceDev::line(const std::string& s)
{
    text_ += s;
    text_ += '\n';
}

bool TraceDev::needNonText()
{
    line("needNonText");
    return options_.needNonText;
}

void TraceDev::setDefaultCTM(const double* ctm)
{
    OutputDev::setDefaultCTM(ctm);
    std::string s = "setDefaultCTM";
    for (int i = 0; i < 6; ++i)
        s += " " + num(ctm[i]);
    line(s);
}

void TraceDev::startPage(int pageNum, GfxState*) { line("startPage " + std::to_string(pageNum)); }
void TraceDev::endPage() { line("endPage"); }
void TraceDev::dump() { line("dump"); }
void TraceDev::drawLink(Link*, Catalog*) { line("drawLink"); }
void TraceDev::saveState(GfxState*) { line("saveState"); }
void TraceDev::restoreState(GfxState*) { line("restoreState"); }
void TraceDev::updateAll(GfxState*) { line("updateAll"); }

void TraceDev::updateCTM(GfxState*, double m11, double m12, double m21, double m22, double m31,
                         double m32)
{
    line("updateCTM " + num(m11) + " " + num(m12) + " " + num(m21) + " " + num(m22) + " " +
         num(m31) + " " + num(m32));
}

void TraceDev::updateLineDash(GfxState*) { line("updateLineDash"); }
void TraceDev::updateFlatness(GfxState*) { line("updateFlatness"); }
void TraceDev::updateLineJoin(GfxState*) { line("updateLineJoin"); }
void TraceDev::updateLineCap(GfxState*) { line("updateLineCap"); }
void TraceDev::updateMiterLimit(GfxState*) { line("updateMiterLimit"); }
void TraceDev::updateLineWidth(GfxState*) { line("updateLineWidth"); }
void TraceDev::updateFillColor(GfxState*) { line("updateFillColor"); }
void TraceDev::updateStrokeColor(GfxState*) { line("updateStrokeColor"); }
void TraceDev::updateFillOpacity(GfxState*) { line("updateFillOpacity"); }
void TraceDev::updateStrokeOpacity(GfxState*) { line("updateStrokeOpacity"); }
void TraceDev::updateFont(GfxState*) { line("updateFont"); }
void TraceDev::updateTextMat(GfxState*) { line("updateTextMat"); }
void TraceDev::updateCharSpace(GfxState*) { line("updateCharSpace"); }
void TraceDev::updateRender(GfxState*) { line("updateRender"); }
void TraceDev::updateRise(GfxState*) { line("updateRise"); }
void TraceDev::updateWordSpace(GfxState*) { line("updateWordSpace"); }
void TraceDev::updateHorizScaling(GfxState*) { line("updateHorizScaling"); }
void TraceDev::updateTextPos(GfxState*) { line("updateTextPos"); }
void TraceDev::updateTextShift(GfxState*, double shift) { line("updateTextShift " + num(shift)); }
void TraceDev::stroke(GfxState*) { line("stroke"); }
void TraceDev::fill(GfxState*) { line("fill"); }
void TraceDev::eoFill(GfxState*) { line("eoFill"); }
void TraceDev::clip(GfxState*) { line("clip"); }
void TraceDev::eoClip(GfxState*) { line("eoClip"); }
void TraceDev::beginString(GfxState*, const GooString*) { line("beginString"); }
void TraceDev::endString(GfxState*) { line("endString"); }

void TraceDev::drawChar(GfxState*, double x, double y, double dx, double dy, double originX,
                        double originY, CharCode code, const Unicode16* u, int uLen)
{
    std::string s = "drawChar " + num(x) + " " + num(y) + " " + num(dx) + " " + num(dy) + " " +
                    num(originX) + " " + num(originY) + " code=" + std::to_string(code) + " u=";
    for (int i = 0; i < uLen; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", i ? "," : "", static_cast<unsigned>(u[i]));
        s += buf;
    }
    line(s);
}

void TraceDev::drawString(GfxState*, const GooString*) { line("drawString"); }

void TraceDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                             bool invert, bool inlineImg)
{
    line("drawImageMask " + std::to_string(width) + "x" + std::to_string(height) +
         (inlineImg ? " inline" : "") + (invert ? " invert" : ""));
    OutputDev::drawImageMask(state, ref, str, width, height, invert, inlineImg);
}

void TraceDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, const int* maskColors, bool inlineImg)
{
    line("drawImage " + std::to_string(width) + "x" + std::to_string(height) +
         (inlineImg ? " inline" : "") + (maskColors ? " mask" : ""));
    OutputDev::drawImage(state, ref, str, width, height, colorMap, maskColors, inlineImg);
}

} // namespace pdfr
