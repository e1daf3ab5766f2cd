// The quarter turn in which a page is laid out.
//
// A layout reads text left to right. A page whose text runs down, up or right to left on the
// device (a /Rotate over upright content, or content drawn turned that /Rotate sets upright
// again, or a landscape table drawn turned without any /Rotate) is laid out in the quarter turn
// in which most of its characters read left to right. Each drawn character counts once, by the
// direction of its text x axis on the device as a viewer shows the page; a blank does not count.
// A page without characters keeps the orientation a viewer shows.
//
// The turn is added to the page's own rotation when the page is displayed for its layout, so
// that text, page picture, page size and link areas all come out in one orientation. The
// interpreter counts the characters while it displays the page for the device; only a page
// whose count asks for a turn is abandoned before its end and displayed again, turned:
//
//     pdfr::display_page_upright(doc, device, page, dpi, links);
//
//   reads on the device    right   down   left   up
//   turn (clockwise)           0    270    180   90
#pragma once

#include <array>
#include <cstdint>

#include "PDFR/OutputDev.h"

namespace pdfr {

class PDFDoc;

// Characters of one page counted by the way they read on the device (y growing downwards).
struct text_directions
{
    enum : int { right = 0, down = 1, left = 2, up = 3 };
    std::array<std::int64_t, 4> count{};

    // Counts one character whose text x axis points along (dx, dy) on the device. A direction
    // that is not finite or has no length counts nowhere; a diagonal goes to the nearer axis
    // (exactly 45 degrees: the horizontal one).
    void add(double dx, double dy);
    // The direction add() counts (dx, dy) in; -1: none.
    static int direction(double dx, double dy);
    // A drawn character that counts nowhere: its one Unicode value is U+0020, or, without a
    // Unicode value, its code is 0x20.
    static bool is_blank(CharCode code, const Unicode16* u, int uLen);
    // The extra clockwise turn (0, 90, 180 or 270 degrees) under which the most characters read
    // left to right. Ties keep the smaller turn, so a page without characters, or one whose
    // directions are evenly split with its upright text, keeps the orientation a viewer shows.
    int turn() const;
};

// A device that only counts the characters a page draws, by their device direction.
class quarter_turn_counter : public OutputDev
{
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool needNonText() override { return false; }
    bool needShadings() override { return false; }
    void startPage(int pageNum, GfxState* state) override;
    void drawChar(GfxState* state,
                  double x,
                  double y,
                  double dx,
                  double dy,
                  double originX,
                  double originY,
                  CharCode code,
                  const Unicode16* u,
                  int uLen) override;

    text_directions directions;
};

// The direction on the device of the text x axis of the state's current characters: the font
// matrix (when a font is set), the text matrix with the sign of the horizontal scaling, then
// the CTM at 72 dpi (GfxState::getUnitCTM), without translation.
void text_device_direction(const GfxState& state, double* dx, double* dy);

// The extra turn for displaying the page (1 to the page count) for its layout, by a run of its
// own: the page is interpreted once more, without links and drawing nothing; a failure inside
// that run (the same failure the real display then reports) ends the count with what was
// counted so far.
int page_quarter_turn(PDFDoc& doc, int page);

// Displays the page (1 to the page count) for its layout, in the quarter turn page_quarter_turn
// gives, with one interpretation for a page that needs no turn. The page is displayed as it
// stands while the interpreter counts its characters; when the count asks for a turn, the page
// is abandoned before endPage (the device's abandonPage instead, which takes back what the device
// and its renderer changed), the marked-content stack goes back to what it held before it, and
// the page is displayed again, turned. A page whose display fails partway is counted by
// page_quarter_turn, as the failure may have cut its count short; it fails again in its turn, or,
// needing none, as it failed. The device hears pageFailed before a failure leaves. Returns the
// turn the page was displayed in.
int display_page_upright(PDFDoc& doc, OutputDev& out, int page, double dpi, bool doLinks);

} // namespace pdfr
