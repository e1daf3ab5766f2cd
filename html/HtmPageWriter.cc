// The HTML page writer: every line of the laid-out page as an absolutely positioned block, a
// span per change of run style, anchors for web links, sub/sup for lowered and raised words,
// U for detected underlines, a square list item for a leading bullet.
//
// Markup nests: div > line span > a > word span > sub/sup. An anchor holds consecutive words
// of one target, never crosses a line end, and a word with another target opens its own.
#include <Link.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "TK/tk_log.h"
#include "html/HtmEscape.h"
#include "html/HtmlLayout.h"

namespace html_layout {

namespace {

constexpr double kFitSlack = 0.5;      // pixels: a line this close to its measured width keeps
                                       // the previous scale
constexpr int kShortLine = 10;         // characters
constexpr double kShortMinRatio = 0.7; // a short line is never shrunk below this ...
constexpr double kShortRatio = 0.71;   // ... but to this
constexpr double kShrinkCubic = 1.02;  // s = r + 1.02 (1 - r)^3 softens a shrink
constexpr double kScaleStep = 0.02;    // smaller changes of the scale are not made
constexpr double kSizeSame = 0.1;      // points: sizes this close need no span
constexpr int kTopLift = 2;            // pixels: a block stands this much above its box

bool isBullet(char16_t c)
{
    switch (c) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 0x80:
    case 0x95:
    case 0x96:
    case 0xA5:
    case 0xB7:
    case 0xD8:
    case 0x2022:
        return true;
    default:
        return false;
    }
}

// The href of a word's link, when it is a web link that may become an anchor.
std::optional<std::string> wordHref(const TextWord* w)
{
    if (!w || !w->link || w->link->getKind() != actionURI)
        return std::nullopt;
    const std::string& uri = static_cast<const LinkURI*>(w->link)->getURI();
    return htm_link_href(uri);
}

struct Out
{
    std::FILE* file;
    HtmWriteFn fn;

    void put(std::string_view s) const
    {
        if (!s.empty())
            fn(file, s.data(), static_cast<int>(s.size()));
    }
};

std::string hex6(int color)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(color) & 0xFFFFFFu);
    return buf;
}

// Whether the character at right edge x belongs to the word after w.
bool leavesWord(const TextWord* w, double x)
{
    if (w->vertical == 0)
        return x > w->xMax;
    if (w->yMax > w->yMin)
        return x > w->yMax;
    if (w->yMax < w->yMin)
        return x < w->yMax;
    return false;
}

constexpr double kNoFontMinSpace = 0.15; // × size: the smallest blank of a word without a font

// Whether the gap between two horizontal words of a line is a blank: wider than the smallest
// gap that separates words (the font record's minimum space × size). Words that touch (a font
// change inside a word, each CJK character shown on its own, a folded script) stay together,
// as on the page; vertical words are always set apart.
bool blankBetween(const TextWord* prev, const TextWord* next)
{
    if (prev->vertical != 0 || next->vertical != 0)
        return true;
    const double minSpace = prev->font ? prev->font->minSpaceWidth : kNoFontMinSpace;
    return next->xMin - prev->xMax > minSpace * prev->fontSize;
}

} // namespace

void htm_output_to_file(std::FILE* stream, const char* bytes, int len)
{
    if (len > 0)
        std::fwrite(bytes, 1, static_cast<size_t>(len), stream);
}

// ---------------------------------------------------------------------------------------------
// TagWord

TagWord::TagWord(const TextWord* w, int c, double fontScale)
    : color(c),
      fontName(w->faceName),
      bold(w->bold),
      italic(w->italic),
      fontSize(wordFontSize(*w, fontScale) * w->sizeScale)
{
}

std::string TagWord::getTagWord(const TextWord* w, int c, double fontScale, double p)
{
    if (!w) {
        std::string weights;
        if (bold)
            weights += "font-weight:bold";
        if (italic) {
            if (!weights.empty())
                weights += ";";
            weights += "font-style:italic";
        }
        bool any = !weights.empty();
        tag = fontSize == 0 ? std::string("style=\"")
                            : "id=\"_" + htm_fixed1(fontSize * p) + "\" style=\"";
        tag += weights;
        if (!fontName.empty()) {
            if (any)
                tag += ";";
            tag += " font-family:" + fontName;
            any = true;
        }
        if (fontSize != 0) {
            if (any)
                tag += ";";
            tag += " font-size:" + htm_fixed1(fontSize * p) + "px";
            any = true;
        }
        if (any)
            tag += ";";
        tag += " color:#" + hex6(color);
        return tag;
    }

    const double ws = wordFontSize(*w, fontScale) * w->sizeScale;
    std::string weights;
    auto add = [&weights](const char* part) {
        if (!weights.empty())
            weights += ";";
        weights += part;
    };
    if (bold && !w->bold)
        add("font-weight:normal");
    if (w->bold && !bold)
        add("font-weight:bold");
    if (italic && !w->italic)
        add("font-style:normal");
    if (w->italic && !italic)
        add("font-style:italic");
    const bool sizeDiffers = std::fabs(fontSize - ws) > kSizeSame;
    if (weights.empty() && w->faceName == fontName && c == color && !sizeDiffers) {
        tag.clear();
        return tag;
    }
    tag = sizeDiffers ? "id=\"_" + htm_fixed1(ws * p) + "\" style=\"" : std::string("style=\"");
    tag += weights;
    bool any = !weights.empty();
    if (w->faceName != fontName) {
        if (any)
            tag += ";";
        tag += " font-family:" + w->faceName;
        any = true;
    }
    if (sizeDiffers) {
        if (any)
            tag += ";";
        tag += " font-size:" + htm_fixed1(ws * p) + "px";
        any = true;
    }
    if (c != color) {
        if (any)
            tag += ";";
        tag += " color:#" + hex6(c);
    }
    return tag;
}

// ---------------------------------------------------------------------------------------------
// Characters

void TextPage::dumpChar(std::FILE* file, HtmWriteFn fn, char16_t ch)
{
    const Out out{file, fn};
    switch (ch) {
    case u'<':
        out.put("&lt;");
        return;
    case u'>':
        out.put("&gt;");
        return;
    case u'&':
        out.put("&amp;");
        return;
    case u'"':
        out.put("&quot;");
        return;
    default:
        break;
    }
    if (htm_is_control(ch)) {
        out.put(" ");
    } else if (ch < 0x7F) {
        const char b = static_cast<char>(ch);
        out.put(std::string_view(&b, 1));
    } else if (ch >= 0xD800 && ch <= 0xDFFF) {
        out.put("&#65533;"); // half of a pair: the writer joins whole pairs itself
    } else {
        out.put("&#" + std::to_string(static_cast<unsigned>(ch)) + ";");
    }
}

// ---------------------------------------------------------------------------------------------
// The page

void TextPage::dump(std::FILE* file, HtmWriteFn fn, HtmDumpContext& ctx)
{
    tk_log(2, "TextPage::dump");
    if (!ctx.hasEncoding)
        return;
    HtmScreenMetrics screen;
    HtmMetrics& metrics = ctx.metrics ? *ctx.metrics : screen;
    double localScale = 1.0;
    double& scale = ctx.fontScale ? *ctx.fontScale : localScale;
    const Out out{file, fn};
    const double p = metrics.pixelsPerPoint();

    scale = 1.0;
    double s = 1.0; // the scale the line fit asks for; the previous line's when it keeps
    for (TextLine* L = lines; L; L = L->pageNext) {
        TextWord* w = L->words;
        if (!w)
            continue;

        // Fit the line's screen width to its width on the page.
        const double l = lineTextWidth(*L, metrics) * p;
        const double m = L->xMax - L->xMin;
        // A line measured as 0 wide (or not at all) keeps the previous scale.
        if (std::fabs(m - l) > kFitSlack && l > 0 && std::isfinite(l) && std::isfinite(m)) {
            double r = m / l;
            if (L->len < kShortLine && r < kShortMinRatio)
                r = kShortRatio;
            const double sNew = r < 1 ? r + kShrinkCubic * std::pow(1 - r, 3) : r;
            if (std::isfinite(sNew) && sNew > 0)
                s = sNew;
        }
        if (std::fabs(scale - s) > kScaleStep)
            scale = s;

        TagWord R(w, wordColor(*w), scale);
        const std::string S = R.getTagWord(nullptr, 0, scale, p);

        const int top = htm_clamp(std::int64_t{htm_trunc(L->yMin)} + ctx.topOffset - kTopLift);
        const int left = htm_trunc(L->xMin);
        out.put("<div class=\"pos\" id=\"_" + std::to_string(left) + ":" + std::to_string(top) +
                "\" style=\"top:" + std::to_string(top) + ";left:" + std::to_string(left) +
                "\">\n");
        const bool lineSpan = !S.empty();
        if (lineSpan) {
            out.put("<span ");
            out.put(S);
            out.put("\">\n");
        }

        std::optional<std::string> anchor; // the href of the open anchor
        auto anchorFor = [&](const TextWord* word) {
            std::optional<std::string> href = wordHref(word);
            if (anchor && (!href || *href != *anchor)) {
                out.put("</a>");
                anchor.reset();
            }
            if (href && !anchor) {
                out.put("<a href=\"" + *href + "\">");
                anchor = std::move(href);
            }
        };
        std::vector<const char*> closing; // pending closing tags, last opened last
        auto closeAll = [&]() {
            while (!closing.empty()) {
                out.put(closing.back());
                closing.pop_back();
            }
        };
        anchorFor(w);

        bool bullet = false;
        if (L->len > 0 && isBullet(L->text[0]) && w->vertical == 0) {
            out.put("<li type=\"square\">");
            bullet = true;
        }

        for (int i = bullet ? 1 : 0; i < L->len && w; ++i) {
            const char16_t ch = L->text[i];
            if (leavesWord(w, L->xRight[i])) {
                const TextWord* prev = w;
                w = w->next;
                if (w) {
                    closeAll();
                    anchorFor(w);
                    const std::string T = R.getTagWord(w, wordColor(*w), scale, p);
                    if (!T.empty()) {
                        out.put("<span ");
                        out.put(T);
                        out.put("\">");
                        closing.push_back("</span>");
                    }
                    if (w->lowered) {
                        out.put("<sub>");
                        closing.push_back("</sub>");
                    }
                    if (w->raised) {
                        out.put("<sup>");
                        closing.push_back("</sup>");
                    }
                    if (ch != 0x20 && blankBetween(prev, w))
                        dumpChar(file, fn, 0x20);
                }
            }

            bool underline = false;
            if (!anchor && w && w->vertical == 0)
                underline = metrics.isUnderline(L->xRight[i] - 0.5, L->y_base);
            if (bullet && ch == 2)
                continue;
            bullet = false;
            if (underline)
                out.put("<U>");
            // A pair of surrogates is one character.
            if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < L->len && L->text[i + 1] >= 0xDC00 &&
                L->text[i + 1] <= 0xDFFF) {
                const unsigned cp = 0x10000 + ((ch - 0xD800u) << 10) + (L->text[i + 1] - 0xDC00u);
                out.put("&#" + std::to_string(cp) + ";");
                ++i;
            } else {
                dumpChar(file, fn, ch);
            }
            if (underline)
                out.put("</U>");
        }

        closeAll();
        if (anchor)
            out.put("</a>");
        if (lineSpan)
            out.put("</span>\n");
        out.put("</div>\n");
    }
}

} // namespace html_layout
