// The underline detector. One page at a time: text runs come from the layout, flat paths from the
// renderer; a flat path whose middle lies within the band of the last run's y is an underline.
//
//     text run   |The quick fox|  y = 699
//     flat path  =============== y = 700.5   (within 2.5: an underline, not painted)
#include "PDFR/pdf_uline_processor.h"

#include <algorithm>
#include <cmath>

#include "PDFR/CBmpProc.h"
#include "TK/tk_log.h"

namespace {

// Bounding-box start values of set_points: left and top from here down, right and bottom up
// from 0 (device units).
constexpr int kBoxStart = 10000;
// A duplicate lies within this in y (strict) ...
constexpr double kDuplicateBandY = 2.5;
// ... and within this at both ends (strict).
constexpr double kDuplicateEnds = 1.0;
// A character continues the run when its y differs by less than this (strict) ...
constexpr double kSameRunY = 1.0;
// ... and its left edge lies within this of the run's end (strict).
constexpr double kSameRunGap = 0.1;
// A position is on an underline when its y lies within this of the segment's (strict) ...
constexpr double kOnLineY = 0.1;
// ... and its x within the segment widened by this at either end (inclusive).
constexpr double kOnLineX = 0.01;

} // namespace

uline_undo_info::uline_undo_info(gdi::COLORREF color_,
                                 const gdi::Point* points_,
                                 std::int32_t count_,
                                 std::int32_t fill_mode_,
                                 std::int32_t pen_width_,
                                 std::int32_t pen_style_,
                                 std::optional<gdi::Region> clip_)
    : color(color_), count(std::max(count_, 0)), fill_mode(fill_mode_), pen_width(pen_width_),
      pen_style(pen_style_), clip(std::move(clip_))
{
    if (points_ && count > 0)
        points.assign(points_, points_ + count);
    else
        count = 0;
}

pdf_uline_processor::pdf_uline_processor()
{
    tk_log(2, "pdf_uline_processor::ctor");
}

pdf_uline_processor::~pdf_uline_processor() = default; // the pending record goes unpainted

bool pdf_uline_processor::set_points(int count, const gdi::Point* points)
{
    if (!points || count < 1)
        return false;
    std::int64_t left = kBoxStart, right = 0, top = kBoxStart, bottom = 0;
    for (int i = 0; i < count; ++i) {
        left = std::min<std::int64_t>(left, points[i].x);
        right = std::max<std::int64_t>(right, points[i].x);
        top = std::min<std::int64_t>(top, points[i].y);
        bottom = std::max<std::int64_t>(bottom, points[i].y);
    }
    if (double(bottom - top) >= kFlatHeight)
        return false;
    set_line(double(left), double(right), double(top + bottom) / 2);
    return true;
}

void pdf_uline_processor::set_line(double x0, double x1, double y)
{
    write_line();
    line_xmin = std::min(x0, x1);
    line_xmax = std::max(x0, x1);
    line_y = y;
}

// Paints the pending record under the clip it was drawn with: its outline without the closing
// segment, then its fill with its own rule. The clip in force now (a later clip path, or the
// page) has nothing to do with it.
void pdf_uline_processor::write_line()
{
    if (!undo_info)
        return;
    const uline_undo_info& r = *undo_info;
    const gdi::Region* saved_clip = g_page_bitmap.m_hClipRgn;
    g_page_bitmap.m_hClipRgn = r.clip ? &*r.clip : nullptr;
    const int n = std::min<std::int64_t>(r.count, std::int64_t(r.points.size()));
    g_page_bitmap.DrawPolyline(r.points.data(), n, r.pen_width, r.pen_style, r.color);
    if (r.fill_mode != 0)
        g_page_bitmap.FillPolygon(r.points.data(), n, 0, r.fill_mode, 1, r.color);
    g_page_bitmap.m_hClipRgn = saved_clip;
    undo_info.reset();
}

void pdf_uline_processor::set_undo_info(std::unique_ptr<uline_undo_info> record)
{
    undo_info = std::move(record);
}

void pdf_uline_processor::process_line(std::unique_ptr<uline_undo_info> record)
{
    if (is_duplicated())
        return; // the record is dropped; run and pending line stay
    if (!process_as_underline())
        set_undo_info(std::move(record));
    text_xmin = text_xmax = text_y = 0;
}

bool pdf_uline_processor::is_duplicated() const
{
    if (line_xmin == 0 && line_xmax == 0 && line_y == 0)
        return false;
    for (const uline_segment& s : underlines)
        if (std::fabs(line_y - s.y) < kDuplicateBandY &&
            std::fabs(line_xmin - s.xmin) < kDuplicateEnds &&
            std::fabs(line_xmax - s.xmax) < kDuplicateEnds)
            return true;
    return false;
}

bool pdf_uline_processor::process_as_underline()
{
    if (text_xmin == 0 && text_xmax == 0 && text_y == 0)
        return false;
    if (line_xmin == 0 && line_xmax == 0 && line_y == 0)
        return false;
    if (text_y - kUnderlineBand <= line_y && line_y <= text_y + kUnderlineBand) {
        underlines.push_back({line_xmin, line_xmax, text_y});
        return true;
    }
    return false;
}

void pdf_uline_processor::set_text_xy(double x0, double x1, double y)
{
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    if (std::fabs(text_y - y) < kSameRunY && std::fabs(left - text_xmax) < kSameRunGap) {
        text_xmax = right;
        return;
    }
    if (process_as_underline())
        set_undo_info(nullptr);
    line_xmin = line_xmax = line_y = 0;
    text_xmin = left;
    text_y = y;
    text_xmax = right;
}

bool pdf_uline_processor::is_underline(double x, double y) const
{
    for (const uline_segment& s : underlines)
        if (std::fabs(y - s.y) < kOnLineY && s.xmin - kOnLineX <= x && x <= s.xmax + kOnLineX)
            return true;
    return false;
}

void pdf_uline_processor::paint_pending()
{
    write_line();
}

void pdf_uline_processor::flush()
{
    write_line();
    underlines.clear();
}

pdf_uline_processor::page_mark pdf_uline_processor::mark() const
{
    page_mark m;
    if (undo_info)
        m.pending = *undo_info;
    m.underlines = underlines;
    m.text[0] = text_xmin, m.text[1] = text_xmax, m.text[2] = text_y;
    m.line[0] = line_xmin, m.line[1] = line_xmax, m.line[2] = line_y;
    return m;
}

void pdf_uline_processor::rewind(const page_mark& m)
{
    undo_info = m.pending ? std::make_unique<uline_undo_info>(*m.pending) : nullptr;
    underlines = m.underlines;
    text_xmin = m.text[0], text_xmax = m.text[1], text_y = m.text[2];
    line_xmin = m.line[0], line_xmax = m.line[1], line_y = m.line[2];
}

void finish_page_picture()
{
    if (pdf_uline_processor::exists())
        pdf_uline_processor::instance().paint_pending();
}
