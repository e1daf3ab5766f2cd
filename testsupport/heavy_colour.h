// The fixtures of colour spaces and functions that Poppler's parsers would decode into gigabytes
// (a sampled tint reached 2,401 times, stitching functions of 1,000 heavy parts) and of a space
// near the bound used 200 times: what each agent must convert, with and without a limit on its
// address space. Each page of the heavy ones shows "Before" and "After"; the 200 uses, "After".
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
};

} // namespace testsupport
