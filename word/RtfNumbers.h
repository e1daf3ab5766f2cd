// The one conversion of a double to the integer that a "%d" control word writes: toward zero,
// NaN as 0, values beyond the int range saturated. Twips, half-points and counts all go
// through it, so a damaged page can never make the writer print an undefined value.
#pragma once

#include <climits>
#include <cmath>

namespace word_layout {

inline int rtfInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v); // truncates toward zero
}

} // namespace word_layout
