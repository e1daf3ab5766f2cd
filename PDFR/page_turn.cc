#include "PDFR/page_turn.h"

#include <cmath>
#include <vector>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/MarkedContent.h"
#include "PDFR/PDFDoc.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

// Extra clockwise turn that brings each direction to "right": text running down the device
// reads left to right after three quarter turns clockwise, and so on.
constexpr int kTurnFor[4] = {0, 270, 180, 90};

// Direction counting needs no resolution: one unit per point.
constexpr double kCountDpi = 72;

} // namespace

int text_directions::direction(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return -1;
    if (std::fabs(dx) >= std::fabs(dy))
        return dx > 0 ? right : left;
    return dy > 0 ? down : up;
}

void text_directions::add(double dx, double dy)
{
    if (const int d = direction(dx, dy); d >= 0)
        ++count[d];
}

bool text_directions::is_blank(CharCode code, const Unicode16* u, int uLen)
{
    return uLen > 0 ? (uLen == 1 && u != nullptr && u[0] == 0x20) : code == 0x20;
}

int text_directions::turn() const
{
    // Candidates in order of their turn (0, 90, 180, 270), so that a tie keeps the smaller.
    const int byTurn[4] = {right, up, left, down};
    int best = right;
    for (int d : byTurn)
        if (count[d] > count[best])
            best = d;
    return kTurnFor[best];
}

void text_device_direction(const GfxState& state, double* dx, double* dy)
{
    double vx = 1, vy = 0;
    // Only a simple font has a font matrix of its own (a Type 3 font may turn or mirror its
    // glyphs); Poppler leaves the matrix of a composite font unset, and its glyphs run along
    // the text x axis.
    if (const auto& font = state.getFont(); font && !font->isCIDFont()) {
        const double* fm = font->getFontMatrix();
        vx = fm[0];
        vy = fm[1];
    }
    const double* tm = state.getTextMat();
    const double s = state.getHorizScaling() < 0 ? -1 : 1;
    const double tx = s * (tm[0] * vx + tm[2] * vy);
    const double ty = s * (tm[1] * vx + tm[3] * vy);
    const double* ctm = state.getUnitCTM();
    *dx = ctm[0] * tx + ctm[2] * ty;
    *dy = ctm[1] * tx + ctm[3] * ty;
}

void quarter_turn_counter::startPage(int /*pageNum*/, GfxState* /*state*/)
{
    directions = text_directions{};
}

void quarter_turn_counter::drawChar(GfxState* state,
                                    double /*x*/,
                                    double /*y*/,
                                    double /*dx*/,
                                    double /*dy*/,
                                    double /*originX*/,
                                    double /*originY*/,
                                    CharCode code,
                                    const Unicode16* u,
                                    int uLen)
{
    if (state == nullptr || text_directions::is_blank(code, u, uLen))
        return;
    double dx, dy;
    text_device_direction(*state, &dx, &dy);
    directions.add(dx, dy);
}

int page_quarter_turn(PDFDoc& doc, int page)
{
    quarter_turn_counter counter;
    // Marked content left open carries from page to page; the count must not open it twice.
    const MarkedContentStack open = markedContentStack;
    try {
        doc.displayPage(&counter, page, kCountDpi, 0, false);
    } catch (const tk_exception&) {
        // The display for the layout meets the same failure and reports it for its page.
    }
    markedContentStack = open;
    const int turn = counter.directions.turn();
    tk_log(2, "page_quarter_turn(%d) = %d", page, turn);
    return turn;
}

int display_page_upright(PDFDoc& doc, OutputDev& out, int page, double dpi, bool doLinks)
{
    // What the page's display changes beyond the device: marked content left open carries from
    // page to page. What it changes behind the device (the renderer's underline detector) the
    // device's abandonPage takes back.
    const MarkedContentStack open = markedContentStack;

    int turn = 0;
    try {
        turn = doc.displayPage(&out, page, dpi, 0, doLinks, true);
    } catch (const tk_exception&) {
        // A file that changed under the page ends it as it is: nothing more is read of it.
        if (!doc.fileUnchanged())
            throw;
        // The count stopped where the page failed; a run of its own counts the page as a whole.
        const MarkedContentStack left = markedContentStack;
        markedContentStack = open;
        turn = page_quarter_turn(doc, page);
        if (turn == 0) {
            markedContentStack = left;
            out.pageFailed();
            throw;
        }
    } catch (...) {
        out.pageFailed();
        throw;
    }
    tk_log(2, "page_quarter_turn(%d) = %d", page, turn);
    if (turn == 0)
        return 0;
    out.abandonPage();
    markedContentStack = open;
    try {
        doc.displayPage(&out, page, dpi, turn, doLinks);
    } catch (...) {
        out.pageFailed();
        throw;
    }
    return turn;
}

} // namespace pdfr
