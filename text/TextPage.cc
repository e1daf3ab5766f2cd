#include "text/TextPage.h"

#include <UnicodeMap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "PDFR/GlyphText.h"
#include "TK/tk_log.h"

namespace text_layout {

namespace {

// Font infos: the average glyph width (× font size) scales the blank limits.
constexpr double kMinSpaceDefault = 0.15; // × horizontal scaling, without an average width
constexpr double kMaxSpaceDefault = 1.5;  // × horizontal scaling, without an average width
constexpr double kMinSpaceAvg = 0.3;      // × average width: a wider gap is a blank
constexpr double kMaxSpaceAvg = 2.0;      // × average width: a wider gap leaves the line
constexpr double kScalingMatch = 0.01;    // font infos with closer scalings are the same

// A word box without font metrics: ascent and descent × font size.
constexpr double kDefaultAscent = 0.95;
constexpr double kDefaultDescent = 0.35;

constexpr Unicode16 kBlank = 32;
// Characters a word has room for when it starts.
constexpr size_t kWordReserve = 8;

} // namespace

//------------------------------------------------------------------------------------------------
// TextState

void TextState::transform(double x, double y, double* x1, double* y1) const
{
    *x1 = ctm[0] * x + ctm[2] * y + ctm[4];
    *y1 = ctm[1] * x + ctm[3] * y + ctm[5];
}

void TextState::transformDelta(double x, double y, double* x1, double* y1) const
{
    *x1 = ctm[0] * x + ctm[2] * y;
    *y1 = ctm[1] * x + ctm[3] * y;
}

void TextState::textTransformDelta(double x, double y, double* x1, double* y1) const
{
    *x1 = textMat[0] * x + textMat[2] * y;
    *y1 = textMat[1] * x + textMat[3] * y;
}

double TextState::transformedFontSize() const
{
    const double x1 = textMat[2] * fontSize;
    const double y1 = textMat[3] * fontSize;
    const double x2 = ctm[0] * x1 + ctm[2] * y1;
    const double y2 = ctm[1] * x1 + ctm[3] * y1;
    return std::sqrt(x2 * x2 + y2 * y2);
}

//------------------------------------------------------------------------------------------------
// TextEncoding

// The map's bytes of every code point below kCachedChars.
struct TextEncoding::EncodedChars
{
    const UnicodeMap* map = nullptr;
    std::array<std::array<char, 8>, kCachedChars> bytes{};
    std::array<unsigned char, kCachedChars> size{};
};

namespace {

std::string mapped(const UnicodeMap& map, char32_t c)
{
    char buf[8];
    const int n = map.mapUnicode(c, buf, sizeof buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

} // namespace

std::string TextEncoding::encode(char32_t c) const
{
    if (map == nullptr)
        return {};
    if (c >= kCachedChars)
        return mapped(*map, c);
    if (!cached || cached->map != map) {
        auto table = std::make_shared<EncodedChars>();
        table->map = map;
        for (char32_t u = 0; u < kCachedChars; ++u) {
            const std::string b = mapped(*map, u);
            table->size[u] = static_cast<unsigned char>(std::min(b.size(), table->bytes[u].size()));
            std::copy_n(b.data(), table->size[u], table->bytes[u].data());
        }
        cached = std::move(table);
    }
    return std::string(cached->bytes[c].data(), cached->size[c]);
}

int TextEncoding::columns(char32_t c) const
{
    if (unicode())
        return 1;
    return static_cast<int>(encode(c).size());
}

bool TextEncoding::unicode() const
{
    return map != nullptr && map->isUnicode();
}

std::string TextEncoding::eolText() const
{
    switch (eol) {
    case TextEOL::unix_lf:
        return encode(10);
    case TextEOL::mac_cr:
        return encode(13);
    case TextEOL::dos_crlf:
        break;
    }
    return encode(13) + encode(10);
}

//------------------------------------------------------------------------------------------------
// TextFontInfo

namespace {
double scalingOf(const TextState& state)
{
    double h = state.horizScaling;
    const double a = std::fabs(state.textMat[0]);
    const double d = std::fabs(state.textMat[3]);
    if (a > 0.01 && d > 0.01)
        h *= a / d;
    return h;
}
} // namespace

TextFontInfo::TextFontInfo(const TextState& state)
    : font(state.font), horizScaling(scalingOf(state))
{
    tk_log(2, "TextFontInfo::ctor");
    minSpaceWidth = kMinSpaceDefault * horizScaling;
    maxSpaceWidth = kMaxSpaceDefault * horizScaling;
    if (font == nullptr || font->composite || font->type3)
        return;
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < font->widths.size() && i < 256; ++i) {
        if (font->widths[i] > 0) {
            sum += font->widths[i];
            ++count;
        }
    }
    if (count > 0) {
        const double avg = sum / count;
        tk_log(1, ">> Got average width: %f", avg);
        minSpaceWidth = horizScaling * kMinSpaceAvg * avg;
        maxSpaceWidth = horizScaling * kMaxSpaceAvg * avg;
    }
}

bool TextFontInfo::matches(const TextState& state) const
{
    return state.font == font && std::fabs(scalingOf(state) - horizScaling) < kScalingMatch;
}

//------------------------------------------------------------------------------------------------
// TextWord

TextWord::TextWord(const TextState& state,
                   double x0,
                   double y0,
                   int charPos_,
                   const TextFontInfo* font_,
                   double fontSize_)
    : charPos(charPos_), font(font_), fontSize(fontSize_)
{
    tk_log(1, "TextWord::ctor");
    double x, y;
    state.transform(x0, y0, &x, &y);
    xMin = xMax = x;
    yBase = y;
    if (state.font != nullptr) {
        yMin = y - state.font->ascent * fontSize;
        yMax = y - state.font->descent * fontSize;
    } else {
        yMin = y - kDefaultAscent * fontSize;
        yMax = y + kDefaultDescent * fontSize;
    }
    if (yMin == yMax) {
        yMin = y;
        yMax = y + 1;
    }
    tk_log(1, ">> Got font size=%f", fontSize);
}

void TextWord::addChar(double x, double /*y*/, double dx, double /*dy*/, Unicode16 u)
{
    if (text.empty()) {
        xMin = x;
        // Room for a common word at once, rather than growing one character at a time.
        text.reserve(kWordReserve);
        xRight.reserve(kWordReserve);
    }
    text.push_back(u);
    xRight.push_back(x + dx);
    xMax = x + dx;
}

void TextWord::merge(const TextWord& other)
{
    xMax = other.xMax;
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
    text.insert(text.end(), other.text.begin(), other.text.end());
    xRight.insert(xRight.end(), other.xRight.begin(), other.xRight.end());
    charLen += other.charLen;
}

//------------------------------------------------------------------------------------------------
// TextPage: collecting characters

TextPage::TextPage(TextEncoding encoding) : encoding_(encoding) {}

TextPage::~TextPage() = default;

void TextPage::clear()
{
    tk_log(1, "TextPage::clear");
    curWord_.reset();
    tk_log(1, "Right before deleteGList");
    words_.clear();
    lineList_.clear();
    lines_.clear();
    blocks_.clear();
    flows_.clear();
    blockStore_.clear();
    lineStore_.clear();
    fonts_.clear();
    wordsInOrder_ = true;
    wordsOneByOne_ = false;
    tk_log(1, "Right after deleteGList");
    pageWidth_ = pageHeight_ = 0;
    charPos_ = 0;
    font_ = nullptr;
    fontSize_ = 0;
    nest_ = 0;
}

void TextPage::setPageSize(double width, double height)
{
    pageWidth_ = width;
    pageHeight_ = height;
}

void TextPage::updateFont(const TextState& state)
{
    font_ = nullptr;
    for (const auto& info : fonts_) {
        if (info->matches(state)) {
            font_ = info.get();
            break;
        }
    }
    if (font_ == nullptr) {
        fonts_.push_back(std::make_unique<TextFontInfo>(state));
        font_ = fonts_.back().get();
    }
    fontSize_ = state.transformedFontSize();

    // A Type 3 font's size says nothing about its glyphs: measure an "m", a letter, or any
    // glyph against the width such a glyph has in an ordinary font.
    const TextFontDesc* f = state.font;
    if (f != nullptr && f->type3) {
        int mCode = -1, letterCode = -1, anyCode = -1;
        const size_t n = std::min<size_t>(256, std::min(f->names.size(), f->widths.size()));
        for (size_t code = 0; code < n; ++code) {
            const std::string& name = f->names[code];
            if (name.empty())
                continue;
            if (name == "m")
                mCode = static_cast<int>(code);
            if (letterCode < 0 && name.size() == 1 &&
                std::isalpha(static_cast<unsigned char>(name[0])))
                letterCode = static_cast<int>(code);
            if (anyCode < 0 && f->widths[code] > 0)
                anyCode = static_cast<int>(code);
        }
        double w;
        if (mCode >= 0 && (w = f->widths[mCode]) > 0)
            fontSize_ *= w / 0.6;
        else if (letterCode >= 0 && (w = f->widths[letterCode]) > 0)
            fontSize_ *= w / 0.5;
        else if (anyCode >= 0 && (w = f->widths[anyCode]) > 0)
            fontSize_ *= w / 0.5;
        const double a = f->fontMatrix[0];
        const double d = f->fontMatrix[3];
        if (a != 0)
            fontSize_ *= std::fabs(d / a);
    }
}

void TextPage::beginWord(const TextState& state, double x0, double y0)
{
    tk_log(1, "TextPage::beginWord(x=%lg, y=%lg, x0=%lg, y0=%lg", state.curX, state.curY, x0, y0);
    if (curWord_) {
        ++nest_;
        return;
    }
    curWord_ = std::make_unique<TextWord>(state, x0, y0, charPos_, font_, fontSize_);
}

void TextPage::endWord()
{
    if (nest_ > 0) {
        --nest_;
        return;
    }
    if (curWord_)
        addWord(std::move(curWord_));
}

void TextPage::addWord(std::unique_ptr<TextWord> word)
{
    // A word has a place on the page (addChar drops characters outside it); one without a
    // horizontal position could not be ordered.
    if (!word || word->len() == 0 || std::isnan(word->xMin))
        return;
    // A word goes before the first word it comes before. Words mostly arrive in x order; the
    // others are put in place once, by a stable sort, at the start of the layout: for keys that
    // are numbers that is the same order. A top that is not a number makes the comparison no
    // order at all; from such a word on, the page's words are inserted one by one.
    if (!wordsOneByOne_ && std::isnan(word->yMin)) {
        sortWords();
        wordsOneByOne_ = true;
    }
    if (wordsOneByOne_) {
        const auto at =
            std::find_if(words_.begin(), words_.end(),
                         [&](const std::unique_ptr<TextWord>& o) { return wordBefore(*word, *o); });
        words_.insert(at, std::move(word));
        return;
    }
    if (!words_.empty() && wordBefore(*word, *words_.back()))
        wordsInOrder_ = false;
    words_.push_back(std::move(word));
}

bool TextPage::wordBefore(const TextWord& a, const TextWord& b)
{
    return a.xMin < b.xMin || (a.xMin == b.xMin && a.yMin < b.yMin);
}

void TextPage::sortWords()
{
    if (wordsInOrder_)
        return;
    std::stable_sort(words_.begin(), words_.end(),
                     [](const std::unique_ptr<TextWord>& a, const std::unique_ptr<TextWord>& b) {
                         return wordBefore(*a, *b);
                     });
    wordsInOrder_ = true;
}

void TextPage::addChar(const TextState& state,
                       double x,
                       double y,
                       double dx,
                       double dy,
                       unsigned code,
                       const Unicode16* u,
                       int uLen)
{
    if (!curWord_)
        beginWord(state, x, y);

    double x1, y1;
    state.transform(x, y, &x1, &y1);
    // Outside the page (a position that is not a number, from a degenerate matrix, too).
    if (!(x1 >= 0 && x1 <= pageWidth_ && y1 >= 0 && y1 <= pageHeight_))
        return;
    if (pdfr::isDeleteGlyph(code, u, uLen))
        return;

    // The advance without the spacing that the state adds after the glyph.
    double sp = state.charSpace;
    if (code == 32)
        sp += state.wordSpace;
    double dx2, dy2;
    state.textTransformDelta(sp * state.horizScaling, 0, &dx2, &dy2);
    dx -= dx2;
    dy -= dy2;
    double w1, h1;
    state.transformDelta(dx, dy, &w1, &h1);
    if (!std::isfinite(w1) || !std::isfinite(h1))
        return;

    if (uLen == 1 && u[0] == kBlank) {
        if (curWord_)
            ++curWord_->charLen;
        ++charPos_;
        endWord();
        return;
    }

    if (curWord_ && curWord_->len() > 0) {
        const TextFontInfo* f = curWord_->font;
        const double minSpace = f ? f->minSpaceWidth : kMinSpaceDefault;
        if (x1 - curWord_->xRight.back() > minSpace * curWord_->fontSize) {
            endWord();
            beginWord(state, x, y);
        }
    }

    // Text drawn right to left: the word restarts at the glyph's far end.
    if (w1 < 0) {
        endWord();
        beginWord(state, x + dx, y + dy);
        x1 += w1;
        y1 += h1;
        w1 = -w1;
        h1 = -h1;
    }

    // The glyph's width is shared among its characters; the two halves of a surrogate pair
    // are one character and share one place.
    const auto pairAt = [&](int i) {
        return i + 1 < uLen && u[i] >= 0xD800 && u[i] < 0xDC00 && u[i + 1] >= 0xDC00 &&
               u[i + 1] < 0xE000;
    };
    int chars = 0;
    for (int i = 0; i < uLen; ++i, ++chars)
        if (pairAt(i))
            ++i;
    if (chars > 0) {
        w1 /= chars;
        h1 /= chars;
    }
    Unicode16 fallback;
    if (uLen <= 0 || (uLen == 1 && u[0] < 32 && u[0] < code)) {
        fallback = static_cast<Unicode16>(code);
        u = &fallback;
        uLen = 1;
    }
    if (!curWord_) // a nested word start kept the outer word closed
        beginWord(state, x, y);
    for (int i = 0, k = 0; i < uLen; ++i, ++k) {
        const double cx = x1 + k * w1, cy = y1 + k * h1;
        curWord_->addChar(cx, cy, w1, h1, u[i]);
        if (pairAt(i))
            curWord_->addChar(cx, cy, w1, h1, u[++i]);
    }
    ++curWord_->charLen;
    ++charPos_;
}

std::vector<const TextFlow*> TextPage::flowList() const
{
    std::vector<const TextFlow*> out;
    for (const auto& f : flows_)
        out.push_back(f.get());
    return out;
}

} // namespace text_layout
