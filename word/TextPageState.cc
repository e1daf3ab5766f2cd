// Word building from the graphics state: font records, the Type 3 size correction, opening
// words at the current point and adding the characters the interpreter draws.
#include <cmath>
#include <cstring>

#include <GfxState.h>

#include "PDFR/GfxFont.h"
#include "PDFR/GfxState.h"
#include "PDFR/GlyphText.h"
#include "PDFR/pdf_uline_processor.h"
#include "PDFR/pdf_width_getter.h"
#include "TK/tk_log.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kMatrixMin = 0.01;    // text matrix a and d below this do not scale spacing
constexpr double kScalingMatch = 0.01; // font records match within this horizontal scaling
constexpr int kMaxLeadings = 1000;     // text above the page folds down by fewer leadings
constexpr int kManyLeadings = 15;      // after this many, one more step when close to the top
constexpr double kTopSlack = 0.1;      // × leading

double effectiveScaling(const pdfr::GfxState* state)
{
    double hs = state->getHorizScaling();
    const double* tm = state->getTextMat();
    if (std::fabs(tm[0]) > kMatrixMin && std::fabs(tm[3]) > kMatrixMin)
        hs *= std::fabs(tm[0]) / std::fabs(tm[3]);
    return hs;
}

// The simple font of Poppler behind ours, or null for CID and Type 3 fonts.
const Gfx8BitFont* simpleFont(const pdfr::GfxFont& f, bool allowType3)
{
    if (f.isCIDFont())
        return nullptr;
    const GfxFontType t = f.getType();
    if (!allowType3 && t == fontType3)
        return nullptr;
    return dynamic_cast<const Gfx8BitFont*>(f.getPopplerFont().get());
}

double widthGetterBlank(void*, const std::string& face, float size, bool bold, bool italic)
{
    pdf_width_getter& wg = pdf_width_getter::instance();
    wg.set_font(face, size, bold, italic);
    return wg.get_width(" ");
}

} // namespace

TextFontInfo::TextFontInfo(pdfr::GfxState* state)
{
    tk_log(3, "TextFontInfo::ctor");
    gfxFont = state->getFont();
    horizScaling = effectiveScaling(state);
    avgWidth = 0;
    minSpaceWidth = 0.15 * horizScaling;
    maxSpaceWidth = 1.5 * horizScaling;
    if (!gfxFont)
        return;
    ascent = gfxFont->getAscent();
    descent = gfxFont->getDescent();
    if (gfxFont->getName())
        name = *gfxFont->getName();
    if (const GooString* emb = gfxFont->getPopplerFont()->getEmbeddedFontName())
        descriptorName = emb->toStr();
    flags = gfxFont->getFlags();
    if (gfxFont->getType() == fontType3)
        return;
    if (const Gfx8BitFont* f8 = simpleFont(*gfxFont, false)) {
        double sum = 0;
        int n = 0;
        for (int code = 0; code < 256; ++code) {
            double w = f8->getWidth(static_cast<unsigned char>(code));
            if (w > 0) {
                sum += w;
                ++n;
            }
        }
        if (n > 0) {
            avgWidth = sum / n;
            tk_log(3, ">> Got average width: %f", avgWidth);
            minSpaceWidth = horizScaling * avgWidth * 0.3;
            maxSpaceWidth = horizScaling * avgWidth * 2.0;
        }
    }
}

bool TextFontInfo::matches(pdfr::GfxState* state) const
{
    return matches(state->getFont().get(), effectiveScaling(state));
}

bool TextFontInfo::matches(const pdfr::GfxFont* font, double scaling) const
{
    return font == gfxFont.get() && std::fabs(scaling - horizScaling) < kScalingMatch;
}

TextFontInfo* TextPage::findFont(const pdfr::GfxFont* f, double scaling) const
{
    if (std::isnan(scaling))
        return nullptr; // no scaling is within kScalingMatch of it
    // The window is twice the match distance wide on each side, so rounding at its ends never
    // leaves a matching record out; every record in it is tested as the scan would.
    // updateFont makes a record only when none is that close, so the window holds few records.
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(f);
    const auto end = fontIndex_.upper_bound({key, scaling + 2 * kScalingMatch});
    std::size_t first = fonts.size();
    for (auto it = fontIndex_.lower_bound({key, scaling - 2 * kScalingMatch}); it != end; ++it)
        if (it->second < first && fonts[it->second]->matches(f, scaling))
            first = it->second;
    return first < fonts.size() ? fonts[first] : nullptr;
}

void TextPage::updateFont(pdfr::GfxState* state)
{
    tk_log(3, "TextPage::updateFont ");
    font = findFont(state->getFont().get(), effectiveScaling(state));
    if (!font)
        font = newFont(TextFontInfo(state));

    fontSize = state->getTransformedFontSize();

    // Type 3 fonts: their glyph space rarely matches 1/1000 of text space; estimate the size
    // from the width of an "m", else of a letter, else of any named glyph.
    const std::shared_ptr<pdfr::GfxFont>& gf = state->getFont();
    if (gf && gf->getType() == fontType3) {
        const Gfx8BitFont* f8 = simpleFont(*gf, true);
        if (f8) {
            int mCode = -1, letterCode = -1, anyCode = -1;
            for (int code = 0; code < 256; ++code) {
                const char* name = f8->getCharName(code);
                if (!name)
                    continue;
                const double w = f8->getWidth(static_cast<unsigned char>(code));
                if (std::strcmp(name, "m") == 0)
                    mCode = code;
                if (letterCode < 0 && name[0] && !name[1] &&
                    ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
                    letterCode = code;
                if (anyCode < 0 && w > 0)
                    anyCode = code;
            }
            auto width = [&](int code) {
                return code >= 0 ? f8->getWidth(static_cast<unsigned char>(code)) : 0.0;
            };
            if (mCode >= 0 && width(mCode) > 0)
                fontSize *= width(mCode) / 0.6;
            else if (letterCode >= 0 && width(letterCode) > 0)
                fontSize *= width(letterCode) * 2;
            else if (anyCode >= 0 && width(anyCode) > 0)
                fontSize *= width(anyCode) * 2;
        }
        const double* fm = gf->getFontMatrix();
        if (fm[0] != 0)
            fontSize *= std::fabs(fm[3] / fm[0]);
    }
}

void TextPage::beginWord(pdfr::GfxState* state, double x0, double y0)
{
    tk_log(3, "TextPage::beginWord(x=%lg, y=%lg, x0=%lg, y0=%lg) ", state->getCurX(),
           state->getCurY(), x0, y0);
    if (curWord) {
        ++nest;
        return;
    }
    const double* ctm = state->getCTM();
    const double yBase = x0 * ctm[1] + y0 * ctm[3] + ctm[5];
    TextWord* w = newWord(x0, y0, yBase, charPos, font, fontSize);
    w->originX = x0 * ctm[0] + y0 * ctm[2] + ctm[4];
    w->originY = yBase;
    tk_log(3, "TextWord::ctor");
    GfxRGB rgb;
    state->getFillRGB(&rgb);
    w->color[0] = colToDbl(rgb.r);
    w->color[1] = colToDbl(rgb.g);
    w->color[2] = colToDbl(rgb.b);
    w->classify(measure_ ? measure_ : widthGetterBlank, measureCtx_, fontTable_);
    tk_log(3, ">> Got avg font width=%f", font ? font->avgWidth : 0.0);
    tk_log(3, ">> Got font size=%f", fontSize);
    curWord = w;
}

void TextPage::addChar(pdfr::GfxState* state,
                       double x,
                       double y,
                       double dx,
                       double dy,
                       unsigned c,
                       const std::uint16_t* uIn,
                       int uLen)
{
    std::uint16_t u[8] = {0};
    if (uLen < 0)
        uLen = 0;
    if (uLen > 8)
        uLen = 8;
    for (int i = 0; i < uLen; ++i)
        u[i] = uIn[i];
    tk_log(3, "TextPage::addChar(x=%lg, y=%lg, c='%c', c16='%x', u16='%x%x')", x, y,
           static_cast<char>(c), c, uLen > 0 ? u[0] : 0, uLen > 1 ? u[1] : 0);

    double x1, y1;
    state->transform(x, y, &x1, &y1);
    if (!std::isfinite(x1) || !std::isfinite(y1))
        return; // a degenerate matrix: the character has no place on the page

    // Text above the page top, written upwards with a negative leading, folds down by whole
    // leadings; with a positive leading it is dropped.
    if (y1 < 0) {
        const double lead = state->getLeading();
        if (lead >= 0)
            return;
        int n = 1;
        while (n * lead > y1) {
            ++n;
            if (n >= kMaxLeadings)
                return;
        }
        y += n * lead;
        y1 -= n * lead;
        if (n > kManyLeadings && y1 < std::fabs(kTopSlack * lead)) {
            y += lead;
            y1 -= lead;
        }
    }
    if (x1 < 0 || x1 > pageWidth || y1 > pageHeight)
        return;

    if (!curWord)
        beginWord(state, x, y);
    if (pdfr::isDeleteGlyph(c, u, uLen))
        return; // DEL opens a word but adds nothing

    // The advance without character and word spacing.
    double sp = state->getCharSpace();
    if (c == 32)
        sp += state->getWordSpace();
    double dx2, dy2;
    state->textTransformDelta(sp * state->getHorizScaling(), 0, &dx2, &dy2);
    dx -= dx2;
    dy -= dy2;
    double w1, h1;
    state->transformDelta(dx, dy, &w1, &h1);
    if (!std::isfinite(w1) || !std::isfinite(h1))
        return;

    if (uLen == 1 && u[0] == 32) {
        if (curWord)
            ++curWord->charLen;
        ++charPos;
        endWord();
        return;
    }

    if (curWord && curWord->len > 0) {
        const double m = (curWord->font ? curWord->font->minSpaceWidth : 0.15) * curWord->fontSize;
        const double edge = curWord->xRight[curWord->len - 1];
        const double pos = curWord->vertical == 0 ? x1 : y1;
        if (pos - edge > m) {
            endWord();
            beginWord(state, x, y);
        }
    }

    if (w1 < 0) {
        endWord();
        beginWord(state, x + dx, y + dy);
        x1 += w1;
        y1 += h1;
        w1 = -w1;
        h1 = -h1;
    }

    if (uLen > 0) {
        w1 /= uLen;
        h1 /= uLen;
    }
    if (uLen == 0) {
        u[0] = static_cast<std::uint16_t>(c);
        uLen = 1;
    }
    if (uLen == 1 && u[0] < 32 && u[0] < c)
        u[0] = static_cast<std::uint16_t>(c);

    if (!curWord)
        return;
    const bool tmNegB = state->getTextMat()[1] < 0;
    for (int i = 0; i < uLen; ++i) {
        const double cx = x1 + i * w1, cy = y1 + i * h1;
        if (pdf_uline_processor::exists())
            pdf_uline_processor::instance().set_text_xy(cx, cx + w1, cy);
        curWord->addChar(cx, cy, w1, h1, static_cast<char16_t>(u[i]), tmNegB);
    }
    ++curWord->charLen;
    ++charPos;
}

} // namespace word_layout
