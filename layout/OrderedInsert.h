// Shared by the layout forks. Insertion into a y-x ordered list, as a linear insertion sort does it
// (each element goes before the first element it is before; equal ones keep their arrival order),
// but with the list held in buckets that know the lowest bottom edge they could hold. The y-x
// comparison is not a strict weak order, so no sorting algorithm may replace the insertion; the
// buckets only skip elements the placed one provably is not before:
//
//   p lies wholly above a by more than the slack  (max(p.yMin, p.yMax) < a.yMin - |d|)
//   => a and p are apart, and a.yMin > p.yMin     => a is not before p.
//
// The result is exactly that of the linear scan.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace layout_common {

template <class T> class OrderedInsert
{
public:
    // before(a, b): a goes before b. slack(a): the y-x slack of a.
    template <class Before, class Slack> void insert(T* a, Before before, Slack slack)
    {
        const double threshold = a->yMin - std::fabs(slack(a));
        for (size_t bi = 0; bi < buckets_.size(); ++bi) {
            Bucket& b = buckets_[bi];
            if (b.maxKey < threshold)
                continue; // nothing in it that a could go before
            for (size_t i = 0; i < b.items.size(); ++i)
                if (before(*a, *b.items[i])) {
                    b.items.insert(b.items.begin() + static_cast<long>(i), a);
                    b.maxKey = std::max(b.maxKey, key(a));
                    split(bi);
                    return;
                }
        }
        if (buckets_.empty())
            buckets_.emplace_back();
        Bucket& last = buckets_.back();
        last.items.push_back(a);
        last.maxKey = std::max(last.maxKey, key(a));
        split(buckets_.size() - 1);
    }

    template <class F> void forEach(F f) const
    {
        for (const Bucket& b : buckets_)
            for (T* x : b.items)
                f(x);
    }

private:
    static constexpr size_t kBucket = 64;

    struct Bucket
    {
        std::vector<T*> items;
        double maxKey = -std::numeric_limits<double>::infinity();
    };

    // The lowest edge of an element; an element with a NaN edge is never skipped.
    static double key(const T* p)
    {
        if (std::isnan(p->yMin) || std::isnan(p->yMax))
            return std::numeric_limits<double>::infinity();
        return std::max(p->yMin, p->yMax);
    }

    void split(size_t bi)
    {
        if (buckets_[bi].items.size() < 2 * kBucket)
            return;
        Bucket tail;
        auto& items = buckets_[bi].items;
        tail.items.assign(items.begin() + kBucket, items.end());
        items.resize(kBucket);
        buckets_[bi].maxKey = -std::numeric_limits<double>::infinity();
        for (T* x : items)
            buckets_[bi].maxKey = std::max(buckets_[bi].maxKey, key(x));
        for (T* x : tail.items)
            tail.maxKey = std::max(tail.maxKey, key(x));
        buckets_.insert(buckets_.begin() + static_cast<long>(bi) + 1, std::move(tail));
    }

    std::vector<Bucket> buckets_;
};

} // namespace layout_common
