// Text operators and text showing.
//
// In vertical writing the character spacing goes into the vertical displacement, a one-byte
// character gets the horizontal origin 0.3 (x font size) and the word spacing of a one-byte
// space goes into the horizontal displacement; the horizontal scaling applies in both modes.
#include <goo/GooString.h>

#include "PDFR/Gfx.h"
#include "PDFR/GfxFont.h"
#include "PDFR/GfxResources.h"
#include "PDFR/OutputDev.h"

namespace pdfr {

namespace {

constexpr double kVerticalOriginX = 0.3; // x font size: origin of a one-byte vertical character

} // namespace

void Gfx::opBeginText(Object*, int)
{
    state->setTextMat(1, 0, 0, 1, 0, 0);
    state->textMoveTo(0, 0);
    out->updateTextMat(state);
    out->updateTextPos(state);
    fontChanged = true;
}

void Gfx::opEndText(Object*, int) {}

void Gfx::opSetCharSpacing(Object args[], int)
{
    state->setCharSpace(args[0].getNum());
    out->updateCharSpace(state);
}

void Gfx::opSetFont(Object args[], int)
{
    std::shared_ptr<GfxFont> font = res->lookupFont(args[0].getName());
    if (!font)
        return; // an unknown font changes nothing, not even the size
    // The page keeps every font it showed alive: a form's resources die with the form while
    // devices may still hold the font.
    bool known = false;
    for (const auto& f : pageFonts) {
        if (f == font) {
            known = true;
            break;
        }
    }
    if (!known)
        pageFonts.push_back(font);
    state->setFont(std::move(font), args[1].getNum());
    fontChanged = true;
}

void Gfx::opSetTextLeading(Object args[], int)
{
    state->setLeading(args[0].getNum());
}

void Gfx::opSetTextRender(Object args[], int)
{
    state->setRender(args[0].getInt());
    out->updateRender(state);
}

void Gfx::opSetTextRise(Object args[], int)
{
    state->setRise(args[0].getNum());
    out->updateRise(state);
}

void Gfx::opSetWordSpacing(Object args[], int)
{
    state->setWordSpace(args[0].getNum());
    out->updateWordSpace(state);
}

void Gfx::opSetHorizScaling(Object args[], int)
{
    state->setHorizScaling(args[0].getNum() * 0.01);
    out->updateHorizScaling(state);
    fontChanged = true;
}

void Gfx::opTextMove(Object args[], int)
{
    state->textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + args[1].getNum());
    out->updateTextPos(state);
}

void Gfx::opTextMoveSet(Object args[], int)
{
    const double ty = args[1].getNum();
    state->setLeading(-ty);
    state->textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + ty);
    out->updateTextPos(state);
}

void Gfx::opSetTextMatrix(Object args[], int)
{
    state->setTextMat(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(),
                      args[4].getNum(), args[5].getNum());
    state->textMoveTo(0, 0);
    out->updateTextMat(state);
    out->updateTextPos(state);
    fontChanged = true;
}

void Gfx::opTextNextLine(Object*, int)
{
    state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
    out->updateTextPos(state);
}

void Gfx::opShowText(Object args[], int)
{
    if (!state->getFont())
        return;
    doShowText(args[0].getString());
}

void Gfx::opMoveShowText(Object args[], int)
{
    if (!state->getFont())
        return;
    state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
    out->updateTextPos(state);
    doShowText(args[0].getString());
}

void Gfx::opMoveSetShowText(Object args[], int)
{
    if (!state->getFont())
        return;
    state->setWordSpace(args[0].getNum());
    state->setCharSpace(args[1].getNum());
    state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
    out->updateWordSpace(state);
    out->updateCharSpace(state);
    out->updateTextPos(state);
    doShowText(args[2].getString());
}

void Gfx::opShowSpaceText(Object args[], int)
{
    if (!state->getFont())
        return;
    Array* arr = args[0].getArray();
    for (int i = 0; i < arr->getLength(); ++i) {
        Object elem = arr->get(i);
        if (elem.isNum()) {
            // Along the text line, in both writing modes.
            const double n = elem.getNum();
            state->textShift(-n * 0.001 * state->getHorizTextSize(), 0);
            out->updateTextShift(state, n);
        } else if (elem.isString()) {
            doShowText(elem.getString());
        }
        // other elements are skipped
    }
}

void Gfx::doShowText(const GooString* s)
{
    const std::shared_ptr<GfxFont> font = state->getFont();
    if (fontChanged) {
        out->updateFont(state);
        fontChanged = false;
    }
    // Every device of the suite draws characters one by one.
    out->useDrawChar();

    double riseX, riseY;
    state->textTransformDelta(0, state->getRise(), &riseX, &riseY);

    // Font, text matrix and CTM stay for the whole string: one direction for its characters,
    // found at its first character that counts.
    int direction = -2; // -2: not yet known; -1: counts nowhere

    out->beginString(state, s);
    const char* p = s->c_str();
    int len = s->getLength();
    while (len > 0) {
        CharCode code = 0;
        Unicode16 u[kMaxCharUnicode];
        int uLen = 0;
        double dx = 0, dy = 0, originX = 0, originY = 0;
        int n = font->getNextChar(p, len, &code, u, kMaxCharUnicode, &uLen, &dx, &dy, &originX,
                                  &originY);
        if (n < 1 || n > len)
            n = 1;
        if (uLen < 0 || uLen > kMaxCharUnicode)
            uLen = 0;
        const bool oneByteSpace = n == 1 && *p == ' ';
        dx *= state->getHorizTextSize();
        if (font->getWMode() == 0) {
            dx += state->getCharSpace();
            if (oneByteSpace)
                dx += state->getWordSpace();
        } else if (n == 1) {
            originX = kVerticalOriginX;
            if (oneByteSpace)
                dx += state->getWordSpace();
        }
        dx *= state->getHorizScaling();
        dy *= state->getVertTextSize();
        if (font->getWMode() != 0)
            dy += state->getCharSpace();
        double tdx, tdy, tOriginX, tOriginY;
        state->textTransformDelta(dx, dy, &tdx, &tdy);
        originX *= state->getHorizTextSize();
        originY *= state->getVertTextSize();
        state->textTransformDelta(originX, originY, &tOriginX, &tOriginY);
        if (!text_directions::is_blank(code, u, uLen)) {
            if (direction == -2) {
                double ddx, ddy;
                text_device_direction(*state, &ddx, &ddy);
                direction = text_directions::direction(ddx, ddy);
            }
            if (direction >= 0)
                ++directions.count[direction];
        }
        out->drawChar(state, state->getCurX() + riseX, state->getCurY() + riseY, tdx, tdy, tOriginX,
                      tOriginY, code, u, uLen);
        state->shift(tdx, tdy);
        p += n;
        len -= n;
    }
    out->endString(state);
}

} // namespace pdfr
