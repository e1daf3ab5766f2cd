// The fixtures of colour spaces and functions that Poppler's parsers would decode into gigabytes
// (a sampled tint reached 2,401 times, stitching functions of 1,000 heavy parts) and of a space
// near the bound used 200 times, and pictures in spaces the engine refuses (beyond the budget,
// 8^7 Separations) or once over-weighed (a 40 MB Indexed lookup, 20 MB of whitespace in a
// calculator tint): what each agent must convert, with and without a limit on its address space
// (a picture in a refused space is left undrawn, the document goes on). Each page of the heavy
// ones shows "Before" and "After"; the 200 uses, "After".
#pragma once

#include <cstddef>

namespace testsupport {

struct heavy_colour_fixture
{
    const char* file;
    std::size_t pages;
    bool before; // each page shows "Before" too
};

inline constexpr heavy_colour_fixture kHeavyColourFixtures[] = {
    {"interp-colour-sample-fanout.pdf", 2, true},
    {"interp-colour-sample-fanout-small.pdf", 2, true},
    {"interp-colour-stitched-samples.pdf", 2, true},
    {"interp-colour-stitched-code.pdf", 2, true},
    {"interp-colour-inline-uses.pdf", 1, false},
    {"interp-colour-ref-uses.pdf", 1, false},
    {"interp-colour-refused-pictures.pdf", 4, true},
    {"interp-colour-bomb-pictures.pdf", 2, true},
};

} // namespace testsupport
