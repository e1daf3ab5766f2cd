/*
 * Transforms a link's rectangle through an affine matrix into device space, returning the box that
 * bounds its four transformed corners.
 */
#include "PDFR/link_area.h"

#include <algorithm>
#include <cmath>

#include "PDFR/Link.h"

namespace pdfr {

link_area
link_device_area(double x1, double y1, double x2, double y2, const std::array<double, 6>& m)
{
    // Starting from infinite, inverted bounds lets the first corner set every edge.
    link_area a{INFINITY, INFINITY, -INFINITY, -INFINITY};
    const double xs[2] = {x1, x2}, ys[2] = {y1, y2};
    for (double x : xs)
        for (double y : ys) {
            // Uses the matrix as (a b c d e f): x' = a·x + c·y + e, y' = b·x + d·y + f.
            const double dx = m[0] * x + m[2] * y + m[4];
            const double dy = m[1] * x + m[3] * y + m[5];
            a.xMin = std::min(a.xMin, dx);
            a.xMax = std::max(a.xMax, dx);
            a.yMin = std::min(a.yMin, dy);
            a.yMax = std::max(a.yMax, dy);
        }
    return a;
}

link_area link_device_area(const Link& link, const std::array<double, 6>& defCTM)
{
    double x1, y1, x2, y2;
    // The corners may come in either order, and the matrix may rotate or flip them.
    link.getRect(&x1, &y1, &x2, &y2);
    return link_device_area(x1, y1, x2, y2, defCTM);
}

} // namespace pdfr
