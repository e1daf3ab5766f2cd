// The pages of render-clip-chains.pdf: chains of clip paths set one over another (with and
// without saves between them, over levels made and unmade, beyond the number of unmade levels
// made at once), each followed by something painted under the last of them. Every product
// displays each page through its own device; the page picture is then the chain's rectangle,
// whatever the order in which its levels were made and let go.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace testsupport {

// A rectangle in user space on whole points, of a page 200 x 100 points high.
struct clip_rect
{
    int x0, y0, x1, y1;
};

struct clip_chain
{
    const char* name;
    clip_rect clip; // the clip in force at the end of the chain
};

inline constexpr clip_chain kClipChains[] = {
    {"two clips without a save", {10, 10, 150, 80}},
    {"three clips without a save", {20, 10, 120, 80}},
    {"two clips after a restore to a made clip", {10, 10, 150, 80}},
    {"two clips after a restore to an unmade clip", {20, 20, 150, 80}},
    {"forty clips in a row", {39, 0, 161, 61}},
    {"saves between, restores over made and unmade clips", {25, 20, 175, 80}},
};

// What each page paints after its chain.
enum class clip_paint {
    whole,  // the whole page: the picture is the chain's rectangle
    inside, // something inside the chain's rectangle only
    rules,  // two rules across the page: at user y 60 and 40, rows 40 and 60
};

struct clip_ending
{
    const char* name;
    clip_paint paint;
};

inline constexpr clip_ending kClipEndings[] = {
    {"a fill", clip_paint::whole},
    {"an image", clip_paint::whole},
    {"an inline image", clip_paint::whole},
    {"text down the page", clip_paint::inside},
    {"a restore", clip_paint::whole},
    {"held-back rules, the first under a clip restored before it is painted", clip_paint::rules},
};

inline constexpr int kClipChainPageWidth = 200, kClipChainPageHeight = 100;

inline int clip_chain_page(int chain, int ending)
{
    return chain * static_cast<int>(std::size(kClipEndings)) + ending + 1;
}

// Checks a page picture at 72 dpi (`dark(x, y)` on device pixels, y down) against what the
// ending paints under the chain's clip: nothing is painted more than `slack` pixels outside the
// clip; a whole-page paint covers the clip but for `slack` pixels along its edges; each rule is
// in the clip's middle column.
inline ::testing::AssertionResult painted_under(const clip_rect& clip,
                                                clip_paint paint,
                                                const std::function<bool(int, int)>& dark,
                                                int slack)
{
    const int left = clip.x0, right = clip.x1;
    const int top = kClipChainPageHeight - clip.y1, bottom = kClipChainPageHeight - clip.y0;
    int outside = 0, missing = 0;
    for (int y = 0; y < kClipChainPageHeight; ++y)
        for (int x = 0; x < kClipChainPageWidth; ++x) {
            const bool in =
                x >= left - slack && x < right + slack && y >= top - slack && y < bottom + slack;
            const bool deep =
                x >= left + slack && x < right - slack && y >= top + slack && y < bottom - slack;
            if (!in && dark(x, y))
                ++outside;
            if (deep && paint == clip_paint::whole && !dark(x, y))
                ++missing;
        }
    int rulesMissing = 0;
    if (paint == clip_paint::rules)
        for (int row : {40, 60}) {
            bool found = false;
            for (int y = row - 1 - slack; y <= row + slack && !found; ++y)
                found = dark((left + right) / 2, y);
            rulesMissing += !found;
        }
    if (outside == 0 && missing == 0 && rulesMissing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << outside << " pixels painted outside the clip, " << missing
           << " pixels of the clip not painted, " << rulesMissing << " rules missing";
}

} // namespace testsupport
