// Shared by the layout forks: a segment tree over the positions 0..n-1 of a list ordered by one
// coordinate, holding one value per position (none: minus infinity). It answers the range
// questions of the page passes ("the largest right edge among the lines left of x", "every line
// above y whose bottom reaches below y") in logarithmic time instead of a scan of all records,
// and reports exactly the positions a scan would find.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace layout_common {

class MaxTree
{
public:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    explicit MaxTree(size_t n)
    {
        while (size_ < n)
            size_ <<= 1;
        t_.assign(2 * size_, kNone);
    }

    // A value that is not a number is none: it is above no bound.
    void set(size_t i, double v)
    {
        i += size_;
        t_[i] = std::isnan(v) ? kNone : v;
        for (i >>= 1; i > 0; i >>= 1)
            t_[i] = t_[2 * i] > t_[2 * i + 1] ? t_[2 * i] : t_[2 * i + 1];
    }

    // The largest value in [b, e); kNone when there is none.
    double max(size_t b, size_t e) const
    {
        double m = kNone;
        for (b += size_, e += size_; b < e; b >>= 1, e >>= 1) {
            if (b & 1)
                m = t_[b] > m ? t_[b] : m, ++b;
            if (e & 1)
                --e, m = t_[e] > m ? t_[e] : m;
        }
        return m;
    }

    // Calls f(position) for every position in [b, e) whose value is above bound, in order.
    template <class F> void forEachAbove(size_t b, size_t e, double bound, F f) const
    {
        if (b < e)
            visit(1, 0, size_, b, e, bound, f);
    }

    // The first position from `from` on whose value is at least bound; size() when none.
    size_t firstAtLeast(size_t from, double bound) const
    {
        size_t node = from + size_;
        if (from >= size_)
            return size_;
        if (t_[node] >= bound)
            return from;
        // Up until a right sibling holds such a value, then down to its first leaf.
        for (;;) {
            while (node & 1) { // a right child: go up
                node >>= 1;
                if (node == 0)
                    return size_;
            }
            ++node; // the right sibling
            if (t_[node] >= bound)
                break;
        }
        while (node < size_)
            node = t_[2 * node] >= bound ? 2 * node : 2 * node + 1;
        return node - size_;
    }

    // The value of a tree node (1 is the root, 2n and 2n + 1 its children; leaves from size()).
    double node(size_t i) const { return t_[i]; }
    size_t size() const { return size_; }

private:
    template <class F>
    void visit(size_t node, size_t lo, size_t hi, size_t b, size_t e, double bound, F& f) const
    {
        if (hi <= b || lo >= e || !(t_[node] > bound))
            return;
        if (hi - lo == 1) {
            f(lo);
            return;
        }
        const size_t mid = (lo + hi) / 2;
        visit(2 * node, lo, mid, b, e, bound, f);
        visit(2 * node + 1, mid, hi, b, e, bound, f);
    }

    size_t size_ = 1;
    std::vector<double> t_;
};

} // namespace layout_common
