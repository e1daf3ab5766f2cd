// Which of a set of boxes lie apart from all the others: the clip of paths judges such a subpath
// of a clip path on its own (its box's pixels), and subpaths that overlap one another together.
#pragma once

#include <vector>

namespace pdfr {

// A box in device pixels, unrounded, y growing downwards.
struct ApartBox
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool hasArea() const { return right > left && bottom > top; }
};

// For each box, whether no other box overlaps it: strictly in both directions (boxes that only
// touch lie apart). A box without area overlaps nothing and lies apart. Time n log n for any
// number of boxes.
std::vector<bool> boxes_lying_apart(const std::vector<ApartBox>& boxes);

} // namespace pdfr
