// Which calls of the output-device interface a graphics-forwarding device (Kestrine's and
// Lumbrel's) hands to its page renderer: one table over the whole interface, run against each
// device with a recording renderer in place of its own. Every forwarded call must arrive once,
// with the device's state and its arguments unchanged; no other call may arrive; the picture
// calls arrive only while "convert pictures" is on, and needImages follows that switch;
// needShadings follows "convert graphics" alone.
#pragma once

#include <gtest/gtest.h>

#include <Object.h>
#include <goo/GooString.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PDFR/ForwardingOutputDev.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/Link.h"
#include "PDFR/PBMOutputDev.h"

namespace testsupport {

// A page renderer that notes every operation it receives, as "name args" with "@" when the
// state is the one expected (else "@other"), and draws nothing.
class recording_renderer : public pdfr::PBMOutputDev
{
public:
    recording_renderer(std::vector<std::string>& log, pdfr::GfxState* expected)
        : log_(log), expected_(expected)
    {
    }

    void startPage(int pageNum, pdfr::GfxState* s) override
    {
        note("startPage " + std::to_string(pageNum), s);
    }
    void endPage() override { log_.push_back("endPage"); }
    void abandonPage() override { log_.push_back("abandonPage"); }
    void pageFailed() override { log_.push_back("pageFailed"); }
    void dump() override { log_.push_back("dump"); }
    void setDefaultCTM(const double*) override { log_.push_back("setDefaultCTM"); }
    void drawLink(pdfr::Link*, pdfr::Catalog*) override { log_.push_back("drawLink"); }
    void saveState(pdfr::GfxState* s) override { note("saveState", s); }
    void restoreState(pdfr::GfxState* s) override { note("restoreState", s); }
    void updateAll(pdfr::GfxState* s) override { note("updateAll", s); }
    void updateCTM(
        pdfr::GfxState* s, double a, double b, double c, double d, double e, double f) override
    {
        std::ostringstream t;
        t << "updateCTM " << a << ' ' << b << ' ' << c << ' ' << d << ' ' << e << ' ' << f;
        note(t.str(), s);
    }
    void updateLineDash(pdfr::GfxState* s) override { note("updateLineDash", s); }
    void updateFlatness(pdfr::GfxState* s) override { note("updateFlatness", s); }
    void updateLineJoin(pdfr::GfxState* s) override { note("updateLineJoin", s); }
    void updateLineCap(pdfr::GfxState* s) override { note("updateLineCap", s); }
    void updateMiterLimit(pdfr::GfxState* s) override { note("updateMiterLimit", s); }
    void updateLineWidth(pdfr::GfxState* s) override { note("updateLineWidth", s); }
    void updateFillColor(pdfr::GfxState* s) override { note("updateFillColor", s); }
    void updateStrokeColor(pdfr::GfxState* s) override { note("updateStrokeColor", s); }
    void updateFillOpacity(pdfr::GfxState* s) override { note("updateFillOpacity", s); }
    void updateStrokeOpacity(pdfr::GfxState* s) override { note("updateStrokeOpacity", s); }
    void updateFont(pdfr::GfxState* s) override { note("updateFont", s); }
    void updateTextMat(pdfr::GfxState* s) override { note("updateTextMat", s); }
    void updateCharSpace(pdfr::GfxState* s) override { note("updateCharSpace", s); }
    void updateRender(pdfr::GfxState* s) override { note("updateRender", s); }
    void updateRise(pdfr::GfxState* s) override { note("updateRise", s); }
    void updateWordSpace(pdfr::GfxState* s) override { note("updateWordSpace", s); }
    void updateHorizScaling(pdfr::GfxState* s) override { note("updateHorizScaling", s); }
    void updateTextPos(pdfr::GfxState* s) override { note("updateTextPos", s); }
    void updateTextShift(pdfr::GfxState* s, double) override { note("updateTextShift", s); }
    void stroke(pdfr::GfxState* s) override { note("stroke", s); }
    void fill(pdfr::GfxState* s) override { note("fill", s); }
    void eoFill(pdfr::GfxState* s) override { note("eoFill", s); }
    void clip(pdfr::GfxState* s) override { note("clip", s); }
    void eoClip(pdfr::GfxState* s) override { note("eoClip", s); }
    void beginString(pdfr::GfxState* s, const GooString*) override { note("beginString", s); }
    void endString(pdfr::GfxState* s) override { note("endString", s); }
    void drawChar(pdfr::GfxState* s,
                  double,
                  double,
                  double,
                  double,
                  double,
                  double,
                  pdfr::CharCode,
                  const pdfr::Unicode16*,
                  int) override
    {
        note("drawChar", s);
    }
    void drawString(pdfr::GfxState* s, const GooString*) override { note("drawString", s); }
    void drawImageMask(pdfr::GfxState* s,
                       Object*,
                       Stream*,
                       int width,
                       int height,
                       bool invert,
                       bool inlineImg) override
    {
        note("drawImageMask " + size(width, height) + (invert ? " invert" : "") +
                 (inlineImg ? " inline" : ""),
             s);
    }
    void drawImage(pdfr::GfxState* s,
                   Object*,
                   Stream*,
                   int width,
                   int height,
                   GfxImageColorMap*,
                   const int* maskColors,
                   bool inlineImg) override
    {
        note("drawImage " + size(width, height) + (maskColors ? " keyed" : "") +
                 (inlineImg ? " inline" : ""),
             s);
    }
    void drawMaskedImage(pdfr::GfxState* s,
                         Object*,
                         Stream*,
                         int width,
                         int height,
                         GfxImageColorMap*,
                         const pdfr::ImageMaskSource& mask) override
    {
        note("drawMaskedImage " + size(width, height) + " mask " + size(mask.width, mask.height),
             s);
    }

private:
    static std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
    void note(const std::string& what, pdfr::GfxState* s)
    {
        log_.push_back(what + (s == expected_ ? " @" : " @other"));
    }

    std::vector<std::string>& log_;
    pdfr::GfxState* expected_;
};

// One call of the interface on a device, and what the renderer must receive from it ("": the
// call stays with the device). Picture calls reach it only while "convert pictures" is on.
struct forwarding_case
{
    const char* name;
    std::function<void(pdfr::OutputDev&, pdfr::GfxState*)> call;
    const char* forwarded;
    bool picture = false;
};

// The whole interface, in its slot order.
inline std::vector<forwarding_case> forwarding_cases(pdfr::Link* link)
{
    using S = pdfr::GfxState*;
    using D = pdfr::OutputDev&;
    static const double ctm[6] = {1, 0, 0, 1, 0, 0};
    static const pdfr::Unicode16 letter[1] = {'A'};
    static const int keys[2] = {0, 0};
    static GooString text("A");
    return {
        {"setDefaultCTM", [](D d, S) { d.setDefaultCTM(ctm); }, ""},
        {"startPage", [](D d, S s) { d.startPage(3, s); }, "startPage 3 @"},
        {"abandonPage", [](D d, S) { d.abandonPage(); }, "abandonPage"},
        {"pageFailed", [](D d, S) { d.pageFailed(); }, ""},
        {"dump", [](D d, S) { d.dump(); }, ""},
        {"cvtDevToUser",
         [](D d, S) {
             double x, y;
             d.cvtDevToUser(1, 2, &x, &y);
         },
         ""},
        {"cvtUserToDev",
         [](D d, S) {
             int x, y;
             d.cvtUserToDev(1, 2, &x, &y);
         },
         ""},
        {"drawLink", [link](D d, S) { d.drawLink(link, nullptr); }, ""},
        {"saveState", [](D d, S s) { d.saveState(s); }, "saveState @"},
        {"restoreState", [](D d, S s) { d.restoreState(s); }, "restoreState @"},
        {"updateAll", [](D d, S s) { d.updateAll(s); }, "updateAll @"},
        {"updateCTM", [](D d, S s) { d.updateCTM(s, 2, 0.5, -0.25, 3, 40, 50); },
         "updateCTM 2 0.5 -0.25 3 40 50 @"},
        {"updateLineDash", [](D d, S s) { d.updateLineDash(s); }, "updateLineDash @"},
        {"updateFlatness", [](D d, S s) { d.updateFlatness(s); }, "updateFlatness @"},
        {"updateLineJoin", [](D d, S s) { d.updateLineJoin(s); }, "updateLineJoin @"},
        {"updateLineCap", [](D d, S s) { d.updateLineCap(s); }, "updateLineCap @"},
        {"updateMiterLimit", [](D d, S s) { d.updateMiterLimit(s); }, "updateMiterLimit @"},
        {"updateLineWidth", [](D d, S s) { d.updateLineWidth(s); }, "updateLineWidth @"},
        {"updateFillColor", [](D d, S s) { d.updateFillColor(s); }, "updateFillColor @"},
        {"updateStrokeColor", [](D d, S s) { d.updateStrokeColor(s); }, "updateStrokeColor @"},
        {"updateFillOpacity", [](D d, S s) { d.updateFillOpacity(s); }, ""},
        {"updateStrokeOpacity", [](D d, S s) { d.updateStrokeOpacity(s); }, ""},
        {"updateFont", [](D d, S s) { d.updateFont(s); }, ""},
        {"updateTextMat", [](D d, S s) { d.updateTextMat(s); }, ""},
        {"updateCharSpace", [](D d, S s) { d.updateCharSpace(s); }, ""},
        {"updateRender", [](D d, S s) { d.updateRender(s); }, ""},
        {"updateRise", [](D d, S s) { d.updateRise(s); }, ""},
        {"updateWordSpace", [](D d, S s) { d.updateWordSpace(s); }, ""},
        {"updateHorizScaling", [](D d, S s) { d.updateHorizScaling(s); }, ""},
        {"updateTextPos", [](D d, S s) { d.updateTextPos(s); }, ""},
        {"updateTextShift", [](D d, S s) { d.updateTextShift(s, -250); }, ""},
        {"stroke", [](D d, S s) { d.stroke(s); }, "stroke @"},
        {"fill", [](D d, S s) { d.fill(s); }, "fill @"},
        {"eoFill", [](D d, S s) { d.eoFill(s); }, "eoFill @"},
        {"clip", [](D d, S s) { d.clip(s); }, "clip @"},
        {"eoClip", [](D d, S s) { d.eoClip(s); }, "eoClip @"},
        {"beginString", [](D d, S s) { d.beginString(s, &text); }, ""},
        // A character that advances along the line: text, never the picture.
        {"drawChar", [](D d, S s) { d.drawChar(s, 10, 20, 7, 0, 0, 0, 'A', letter, 1); }, ""},
        {"endString", [](D d, S s) { d.endString(s); }, ""},
        {"drawString", [](D d, S s) { d.drawString(s, &text); }, ""},
        {"drawImageMask", [](D d, S s) { d.drawImageMask(s, nullptr, nullptr, 5, 4, true, false); },
         "drawImageMask 5x4 invert @", true},
        {"drawImage",
         [](D d, S s) { d.drawImage(s, nullptr, nullptr, 6, 2, nullptr, keys, false); },
         "drawImage 6x2 keyed @", true},
        {"drawMaskedImage",
         [](D d, S s) {
             pdfr::ImageMaskSource mask;
             mask.width = 3;
             mask.height = 1;
             d.drawMaskedImage(s, nullptr, nullptr, 7, 8, nullptr, mask);
         },
         "drawMaskedImage 7x8 mask 3x1 @", true},
        {"endPage", [](D d, S) { d.endPage(); }, ""},
    };
}

// Runs the table against the device, with pictures on and off. The device must be ready for a
// page (its converter, underline detector and folder exist as in a conversion).
inline void expect_forwarding(pdfr::ForwardingOutputDev& dev)
{
    const PDFRectangle box(0, 0, 200, 100);
    pdfr::GfxState state(72, &box, 0, true);
    std::vector<std::string> log;
    dev.replaceRenderer(std::make_unique<recording_renderer>(log, &state));
    Dict empty(static_cast<XRef*>(nullptr));
    pdfr::Link link(&empty, std::nullopt); // a link without rectangle or action: marks nothing

    pdfr::GlobalParams& params = pdfr::GlobalParams::instance();
    const bool pictures = params.convertPictures;
    for (bool on : {true, false}) {
        params.convertPictures = on;
        EXPECT_EQ(dev.needImages(), on) << "needImages with pictures " << (on ? "on" : "off");
        for (const forwarding_case& c : forwarding_cases(&link)) {
            SCOPED_TRACE(std::string(c.name) + (on ? ", pictures on" : ", pictures off"));
            log.clear();
            c.call(dev, &state);
            const bool reaches = *c.forwarded != '\0' && (on || !c.picture);
            EXPECT_EQ(log,
                      reaches ? std::vector<std::string>{c.forwarded} : std::vector<std::string>{});
        }
    }
    // A shading is painted as fills: wanted while graphics are drawn, pictures or not.
    const bool graphics = params.convertGraphics;
    for (bool graphicsOn : {true, false}) {
        for (bool picturesOn : {true, false}) {
            params.convertGraphics = graphicsOn;
            params.convertPictures = picturesOn;
            EXPECT_EQ(dev.needShadings(), graphicsOn)
                << "needShadings with graphics " << (graphicsOn ? "on" : "off") << ", pictures "
                << (picturesOn ? "on" : "off");
        }
    }
    params.convertGraphics = graphics;
    params.convertPictures = pictures;
}

} // namespace testsupport
