// The underline detector: decides, while a page is displayed, which flat paths underline the text
// drawn just before them. An underline is not painted; the writers mark its text as underlined.
// A flat path that is no underline is painted into the page bitmap once that is known.
//
// Coordinates are device coordinates of the page as displayed, y growing downwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TK/tk_singl.h"
#include "platform/gdi/gdi.h"

// One underline: the line's x range and the y of the text it underlines.
struct uline_segment
{
    double xmin = 0;
    double xmax = 0;
    double y = 0;
};

// A flat path held back from painting until it is known not to be an underline. The record owns
// a copy of the points and of the clip in force when the path was drawn, as the renderer keeps
// it for strokes and fills (the pixels Ghostscript paints under the clip path); it is painted
// under that clip (none: unclipped).
struct uline_undo_info
{
    uline_undo_info(gdi::COLORREF color,
                    const gdi::Point* points,
                    std::int32_t count,
                    std::int32_t fill_mode,
                    std::int32_t pen_width,
                    std::int32_t pen_style,
                    std::optional<gdi::Region> clip = std::nullopt);

    gdi::COLORREF color = 0;         // of the lines and of the fill
    std::vector<gdi::Point> points;  // the path's points
    std::int32_t count = 0;          // number of points
    std::int32_t fill_mode = 0;      // 0 outline only; else also filled, 1 alternate, 2 winding
    std::int32_t pen_width = 1;      // outline width in pixels
    std::int32_t pen_style = 0;      // 0 solid, 1 dashed
    std::optional<gdi::Region> clip; // the clip of the drawing call that made the record
};

class pdf_uline_processor : public tk_singleton<pdf_uline_processor>
{
public:
    pdf_uline_processor();
    // Not virtual: nothing derives from it, and the singleton registers before the object is
    // complete.
    ~pdf_uline_processor();

    // True when the path is flat (its height below kFlatHeight); its line then becomes the
    // pending line. Called for a path of exactly one subpath, before anything is painted.
    bool set_points(int count, const gdi::Point* points);
    // Right after set_points answered true: the path's record, or none when vector drawing is off
    // (then nothing of it is ever painted).
    void process_line(std::unique_ptr<uline_undo_info> record);
    // Every character the layout adds to a word: its x range and y.
    void set_text_xy(double x0, double x1, double y);
    // Whether a character position lies on a stored underline.
    bool is_underline(double x, double y) const;
    // Paints the pending record now, under its clip, and forgets it. Which characters are
    // underlined does not change: the stored underlines and the pending line stay.
    void paint_pending();
    // End of the page: paints the pending record and forgets the page's underlines.
    void flush();

    // Everything a page's display changes in the detector, taken before the page so that a
    // display that is abandoned (the page is displayed again, turned) leaves no trace.
    struct page_mark
    {
        std::optional<uline_undo_info> pending;
        std::vector<uline_segment> underlines;
        double text[3] = {};
        double line[3] = {};
    };
    page_mark mark() const;
    void rewind(const page_mark& m);

    const std::vector<uline_segment>& segments() const { return underlines; }
    const uline_undo_info* pending() const { return undo_info.get(); }

    // Height in device units below which a path counts as flat (a line).
    static constexpr double kFlatHeight = 4;
    // A line whose middle lies within this of the text's y (inclusive) underlines it.
    static constexpr double kUnderlineBand = 2.5;

private:
    void set_line(double x0, double x1, double y);
    void write_line();
    void set_undo_info(std::unique_ptr<uline_undo_info> record);
    bool process_as_underline();
    bool is_duplicated() const;

    std::unique_ptr<uline_undo_info> undo_info;
    std::vector<uline_segment> underlines;
    double text_xmin = 0;
    double text_xmax = 0;
    double text_y = 0;
    double line_xmin = 0;
    double line_xmax = 0;
    double line_y = 0;
};

// Completes the page picture before it is saved or handed on: the drawings the underline detector
// still holds back are painted into the page bitmap (nothing when no detector exists). Every
// converter calls it after a page is displayed and before the page bitmap is read; pdfr-render
// does the same, so it shows what the converters put behind the text.
void finish_page_picture();
