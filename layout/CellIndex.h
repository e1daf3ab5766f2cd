// Shared by the layout forks: positions 0..n-1 of a list (in list order), each with an x range,
// filed in vertical strips of the page. A question "every position from `from` on whose range
// may meet [a, b]" then looks only at the strips [a, b] crosses instead of at every position:
// the block passes, which ask for the blocks above, below or inside one block, go from a scan of
// the whole page to a scan of its column.
//
// The answer is a superset, in list order and each position once: the caller applies its own
// test, so the result is exactly that of the plain scan. Ranges that are not finite, very far
// out or very wide are filed in every answer. A range may grow (add) and a position may leave
// (remove); stale strips only offer a position the caller's test rejects.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace layout_common {

class CellIndex
{
public:
    template <class Range> CellIndex(size_t n, Range range) : removed_(n, 0), stamp_(n, 0)
    {
        std::vector<double> widths;
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            double a, b;
            range(i, a, b);
            if (!sane(a) || !sane(b))
                continue;
            const double l = std::min(a, b), h = std::max(a, b);
            lo_ = any ? std::min(lo_, l) : l;
            hi_ = any ? std::max(hi_, h) : h;
            any = true;
            widths.push_back(h - l);
        }
        double w = 1;
        if (!widths.empty()) {
            std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
            w = widths[widths.size() / 2];
        }
        width_ = std::max({w, (hi_ - lo_) / kMaxCells, kMinWidth});
        cells_.resize(static_cast<size_t>((hi_ - lo_) / width_) + 1);
        for (size_t i = 0; i < n; ++i) {
            double a, b;
            range(i, a, b);
            add(i, a, b);
        }
    }

    // Position i also covers [a, b].
    void add(size_t i, double a, double b)
    {
        if (!sane(a) || !sane(b) || cellOf(std::max(a, b)) - cellOf(std::min(a, b)) > kMaxSpan) {
            file(wide_, i);
            return;
        }
        for (size_t c = cellOf(std::min(a, b)), e = cellOf(std::max(a, b)); c <= e; ++c)
            file(cells_[c], i);
    }

    void remove(size_t i) { removed_[i] = 1; }

    // Calls f(position) for every position from `from` on, not removed, whose range may meet
    // [a, b] (and for others), in increasing order, each once. f may add or remove positions.
    template <class F> void forEachNear(double a, double b, size_t from, F f)
    {
        size_t c0 = 0, c1 = cells_.size() - 1;
        if (sane(a) && sane(b)) {
            c0 = cellOf(std::min(a, b));
            c1 = cellOf(std::max(a, b));
            c0 = c0 > 0 ? c0 - 1 : 0; // a neighbour strip on each side: rounding at the edges
            c1 = std::min(c1 + 1, cells_.size() - 1);
        }
        if (++query_ == 0) { // the stamps wrapped around
            std::fill(stamp_.begin(), stamp_.end(), 0);
            query_ = 1;
        }
        found_.clear();
        collect(wide_, from);
        for (size_t c = c0; c <= c1; ++c)
            collect(cells_[c], from);
        if (!std::is_sorted(found_.begin(), found_.end())) // one strip gives them in order
            std::sort(found_.begin(), found_.end());
        std::vector<size_t> found;
        found.swap(found_); // f may ask again
        for (size_t i : found)
            if (!removed_[i])
                f(i);
        if (found_.empty())
            found_.swap(found); // keeps the buffer
    }

private:
    static constexpr double kMaxCells = 4096;
    static constexpr double kMinWidth = 0.25; // points
    static constexpr size_t kMaxSpan = 64;    // strips: a wider range is filed in every answer
    static constexpr double kFar = 1e9;       // points: further out is filed in every answer

    static bool sane(double x) { return std::isfinite(x) && std::fabs(x) < kFar; }

    size_t cellOf(double x) const
    {
        const double t = std::floor((x - lo_) / width_);
        if (!(t > 0))
            return 0;
        return std::min(static_cast<size_t>(t), cells_.size() - 1);
    }

    static void file(std::vector<size_t>& cell, size_t i)
    {
        if (cell.empty() || cell.back() < i) {
            cell.push_back(i);
            return;
        }
        auto it = std::lower_bound(cell.begin(), cell.end(), i);
        if (*it != i)
            cell.insert(it, i);
    }

    void collect(std::vector<size_t>& cell, size_t from)
    {
        // Removed positions are dropped from a strip once they are most of it.
        size_t gone = 0;
        for (auto it = std::lower_bound(cell.begin(), cell.end(), from); it != cell.end(); ++it) {
            if (removed_[*it]) {
                ++gone;
                continue;
            }
            if (stamp_[*it] != query_) {
                stamp_[*it] = query_;
                found_.push_back(*it);
            }
        }
        if (gone > 32 && 2 * gone > cell.size())
            cell.erase(std::remove_if(cell.begin(), cell.end(),
                                      [&](size_t i) { return removed_[i] != 0; }),
                       cell.end());
    }

    double lo_ = 0, hi_ = 0, width_ = 1;
    std::vector<std::vector<size_t>> cells_;
    std::vector<size_t> wide_;
    std::vector<char> removed_;
    std::vector<uint32_t> stamp_;
    uint32_t query_ = 0;
    std::vector<size_t> found_;
};

} // namespace layout_common
