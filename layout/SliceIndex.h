// Shared by the layout forks: positions 0..n-1 of a list (in list order) in slices of 64, each
// slice sorted by a second key. A question "every position in [b, e) whose key lies in
// [lo, hi]" then costs a binary search per whole slice instead of a look at every position:
// the duplicate search, whose window along the list may hold thousands of words at one x, asks
// only for those near one top edge.
//
// Positions with a key that is not a number are in no slice; callers that need them ask for
// the positions one by one (eachPosition).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace layout_common {

class SliceIndex
{
public:
    static constexpr size_t kSlice = 64;

    template <class Key> SliceIndex(size_t n, Key key) : n_(n), slices_((n + kSlice - 1) / kSlice)
    {
        for (size_t j = 0; j < n; ++j) {
            const double k = key(j);
            if (!std::isnan(k))
                slices_[j / kSlice].push_back({k, j});
        }
        for (auto& s : slices_)
            std::sort(s.begin(), s.end());
    }

    // Calls f(position) for every position in [b, e) whose key lies in [lo, hi] (finite bounds),
    // and possibly for others of [b, e): in parts of slices every position is offered. The
    // caller applies its own test.
    template <class F> void forEachNear(size_t b, size_t e, double lo, double hi, F f) const
    {
        e = std::min(e, n_);
        for (size_t j = b; j < e;) {
            const size_t slice = j / kSlice;
            const size_t sliceEnd = std::min(n_, (slice + 1) * kSlice);
            if (j % kSlice != 0 || sliceEnd > e) {
                f(j++);
                continue;
            }
            const auto& s = slices_[slice];
            for (auto it = std::lower_bound(s.begin(), s.end(), std::make_pair(lo, size_t{0}));
                 it != s.end() && it->first <= hi; ++it)
                f(it->second);
            j = sliceEnd;
        }
    }

private:
    size_t n_;
    std::vector<std::vector<std::pair<double, size_t>>> slices_;
};

} // namespace layout_common
