// Writing a laid-out page as plain text in physical layout.
//
//   col 0         col[0] of the line
//   |             |
//   ______________Heading                 <- blanks up to the line's column
//   (n ends of line for the gap below, 1 to 5)
//   text of a line  next line on the same row when it starts right of col
//   \f EOL                                <- every page ends so, an empty page too
#include <cmath>
#include <string>

#include "TK/tk_log.h"
#include "text/TextPage.h"

namespace text_layout {

namespace {

constexpr double kSameRow = 0.12; // × font size: baselines this close are one output row
constexpr double kNewRow = 0.6;   // × font size: a row change this big restarts at column 0
constexpr int kMaxEndsOfLine = 5; // ends of line written for a vertical gap, at most
constexpr char16_t kBlank = 32;
constexpr char16_t kFormFeed = 12;

// Ends of line for the gap from a line's bottom to the next line's top: the gap in font sizes,
// rounded, plus one, between 1 and 5.
int endsOfLine(const TextLine& line, const TextLine* next)
{
    if (next == nullptr || !(line.fontSize > 0))
        return 1;
    const double v = std::trunc((next->yMin - line.yMax) / line.fontSize + 0.5) + 1;
    if (std::isnan(v) || v < 1)
        return 1;
    return v > kMaxEndsOfLine ? kMaxEndsOfLine : static_cast<int>(v);
}

} // namespace

void TextPage::dump(void* stream, TextOutputFunc func, bool physLayout) const
{
    tk_log(2, "TextPage::dump");
    if (encoding_.map == nullptr)
        return;
    const std::string blank = encoding_.encode(kBlank);
    const std::string eol = encoding_.eolText();
    const std::string formFeed = encoding_.encode(kFormFeed);

    std::string out;
    std::vector<TextLine*> order = lines_;
    int col = 0;
    const TextLine* prev = nullptr;
    for (size_t k = 0; k < order.size(); ++k) {
        const TextLine& l = *order[k];
        const double t = kSameRow * l.fontSize;

        if (physLayout) {
            // Lines on L's baseline that start left of it are written first.
            size_t leftmost = k;
            for (size_t j = k + 1; j < order.size(); ++j) {
                if (std::fabs(order[j]->yBase - l.yBase) >= t)
                    break;
                if (order[j]->xMin < order[leftmost]->xMin)
                    leftmost = j;
            }
            if (leftmost != k) {
                TextLine* moved = order[leftmost];
                order.erase(order.begin() + static_cast<long>(leftmost));
                order.insert(order.begin() + static_cast<long>(k), moved);
            }
        }
        const TextLine& line = *order[k];
        const int col0 = line.col.empty() ? 0 : line.col[0];

        if (physLayout) {
            if (col > col0 && prev != nullptr &&
                std::fabs(prev->yBase - line.yBase) > kNewRow * line.fontSize)
                col = 0;
            for (; col < col0; ++col)
                out += blank;
        }
        forEachOutputChar(line.text,
                          [&](size_t, size_t, char32_t c) { out += encoding_.encode(c); });
        col += line.convertedLen;
        prev = &line;

        if (!physLayout) {
            out += eol;
            col = 0;
            continue;
        }
        const TextLine* next = k + 1 < order.size() ? order[k + 1] : nullptr;
        const int nextCol0 = next && !next->col.empty() ? next->col[0] : 0;
        if (next != nullptr && nextCol0 >= col && next->yMin <= line.yMax - kNewRow * line.fontSize)
            continue; // same output row, col kept
        if (next != nullptr && std::fabs(next->yMin - line.yMin) < t &&
            std::fabs(next->yMax - line.yMax) < t)
            continue; // a line of the same height beside this one: no end of line
        col = 0;
        for (int n = endsOfLine(line, next); n > 0; --n)
            out += eol;
    }
    out += formFeed;
    out += eol;
    func(stream, out.data(), static_cast<int>(out.size()));
}

} // namespace text_layout
