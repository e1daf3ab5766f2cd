// The area a link annotation covers on the device, for matching the words of a page against it.
//
// A link's rectangle is given in default user space; a layout word keeps its origin in device
// space (through the CTM of its string, which may be scaled, turned or moved away from the
// default matrix). Both are compared in device space: the rectangle's four corners go through
// the default matrix of the page as displayed, and the smallest upright box around them is the
// link's area. Any point on its edges belongs to it.
#pragma once

#include <array>

namespace pdfr {

class Link;

struct link_area
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    // Whether the device point lies in the area, edges included.
    bool contains(double x, double y) const
    {
        return xMin <= x && x <= xMax && yMin <= y && y <= yMax;
    }
};

// The device area of the rectangle (x1, y1, x2, y2) in default user space, through defCTM
// (a b c d e f).
link_area
link_device_area(double x1, double y1, double x2, double y2, const std::array<double, 6>& defCTM);
// The same for a link annotation's rectangle.
link_area link_device_area(const Link& link, const std::array<double, 6>& defCTM);

} // namespace pdfr
