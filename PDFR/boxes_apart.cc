#include "PDFR/boxes_apart.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace pdfr {

namespace {

// The largest value set over ranges of slots, asked for over ranges: a segment tree in which a
// node keeps the largest value set over all of it (`whole`) and over any part of it (`part`).
class RangeMax
{
public:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    explicit RangeMax(std::size_t slots) : size_(std::max<std::size_t>(slots, 1))
    {
        whole_.assign(4 * size_, kNone);
        part_.assign(4 * size_, kNone);
    }
    // Slots [lo, hi) take at least v.
    void raise(std::size_t lo, std::size_t hi, double v) { raise(1, 0, size_, lo, hi, v); }
    // The largest value of slots [lo, hi); kNone when none was set.
    double largest(std::size_t lo, std::size_t hi) const { return largest(1, 0, size_, lo, hi); }

private:
    void
    raise(std::size_t k, std::size_t nlo, std::size_t nhi, std::size_t lo, std::size_t hi, double v)
    {
        if (hi <= nlo || nhi <= lo)
            return;
        part_[k] = std::max(part_[k], v);
        if (lo <= nlo && nhi <= hi) {
            whole_[k] = std::max(whole_[k], v);
            return;
        }
        const std::size_t mid = (nlo + nhi) / 2;
        raise(2 * k, nlo, mid, lo, hi, v);
        raise(2 * k + 1, mid, nhi, lo, hi, v);
    }
    double
    largest(std::size_t k, std::size_t nlo, std::size_t nhi, std::size_t lo, std::size_t hi) const
    {
        if (hi <= nlo || nhi <= lo)
            return kNone;
        if (lo <= nlo && nhi <= hi)
            return part_[k];
        const std::size_t mid = (nlo + nhi) / 2;
        return std::max(
            {whole_[k], largest(2 * k, nlo, mid, lo, hi), largest(2 * k + 1, mid, nhi, lo, hi)});
    }

    std::size_t size_;
    std::vector<double> whole_, part_;
};

} // namespace

// One sweep along x over the boxes' left and right sides:
// - a box starting at x overlaps an earlier-started one when one of those still reaching beyond
//   x spans a part of its rows: the largest right side over its rows is beyond its left;
// - a box ending at x overlaps a later-started one when any box started since it (and so before
//   x) spans a part of its rows: the latest start over its rows is later than its own.
// Rows are the elementary bands between the boxes' distinct top and bottom sides, so that open
// intervals share a band exactly when they overlap.
std::vector<bool> boxes_lying_apart(const std::vector<ApartBox>& boxes)
{
    const std::size_t n = boxes.size();
    std::vector<bool> apart(n, true);
    std::vector<double> ys;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < n; ++i)
        if (boxes[i].hasArea()) {
            ys.push_back(boxes[i].top);
            ys.push_back(boxes[i].bottom);
            order.push_back(i);
        }
    if (order.size() < 2)
        return apart;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto band = [&](double y) {
        return static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
    };
    // Events: a start at left, an end at right; at one x ends come first (boxes that only touch do
    // not overlap), and starts come in the order of the boxes.
    struct Event
    {
        double x;
        bool start;
        std::size_t box;
    };
    std::vector<Event> events;
    events.reserve(2 * order.size());
    for (std::size_t i : order) {
        events.push_back({boxes[i].left, true, i});
        events.push_back({boxes[i].right, false, i});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.start != b.start)
            return !a.start;
        return a.box < b.box;
    });
    RangeMax reach(ys.size()), started(ys.size());
    std::vector<double> startedAt(n, 0);
    double starts = 0;
    for (const Event& e : events) {
        const ApartBox& b = boxes[e.box];
        const std::size_t lo = band(b.top), hi = band(b.bottom);
        if (e.start) {
            if (reach.largest(lo, hi) > b.left)
                apart[e.box] = false;
            startedAt[e.box] = starts;
            reach.raise(lo, hi, b.right);
            started.raise(lo, hi, starts++);
        } else if (started.largest(lo, hi) > startedAt[e.box]) {
            apart[e.box] = false;
        }
    }
    return apart;
}

} // namespace pdfr
