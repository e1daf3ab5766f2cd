// Table regions of the table pre-pass (see TableSet.h).
//
// Regions that go away are marked and compacted after the loops that walk them, never erased
// from the vector inside those loops.
#include "word/TableSet.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "word/ColumnSet.h"
#include "word/TextLayout.h"

namespace word_layout {

namespace {

constexpr double kMarginBound = 0.1;  // points: an edge this close to the text's edge
constexpr double kSeedOverlap = 0.95; // candidates of one band: they overlap this much
constexpr double kJoinOverlap = 0.8;  // a candidate joins a band it overlaps this much ...
constexpr double kJoinWeak = 0.6;     // ... or this much, when the larger fraction ...
constexpr double kJoinWeakMax = 0.9;  // ... is above this and no margin-bound column takes part
constexpr double kBandMerge = 0.8;    // regions of one band merge ...
constexpr double kBandGap = -2.0;     // ... when their gap is less than twice the wider one
constexpr double kSplitSlack = 0.1;   // points: one region lies inside the band of another
constexpr int kMinColumns = 3;        // fewer columns: not a table
constexpr double kRowEdge = 0.1;      // × s: a candidate starts/ends on the region's edge row
constexpr double kSizeDiff = 0.1;     // × s: a heading word differs in size by more
constexpr double kOnEdge = 0.01;      // × s: a word on its column's edge belongs to it
constexpr double kRegionMargin = 0.1; // points: margin of "lies within a region"
constexpr double kLooseOverlap = 0.5; // a loose word joins a column overlapping it this much

double centre(const TextWord* w)
{
    return (w->xMin + w->xMax) / 2;
}

bool within(double a, double b, double t)
{
    return std::fabs(a - b) < t;
}

bool marginBound(const ColumnCandidate& c, const ColumnSet& set)
{
    return (c.leftX != 0 && within(c.leftX, set.textXMin, kMarginBound)) ||
           (c.rightX != 0 && within(c.rightX, set.textXMax, kMarginBound));
}

bool contains(const TableRegion& r, double x0, double y0, double x1, double y1)
{
    return r.xMin <= x0 && r.xMax >= x1 && r.yMin <= y0 && r.yMax >= y1;
}

bool contains(const TableRegion& r, const TableRegion& t)
{
    return contains(r, t.xMin, t.yMin, t.xMax, t.yMax);
}

// A box lies within a region with a margin: each edge less than m outside the region's.
bool withinMargin(const ColumnCandidate& c, const TableRegion& r, double m)
{
    return c.xMin > r.xMin - m && c.xMax < r.xMax + m && c.yMin > r.yMin - m && c.yMax < r.yMax + m;
}

void grow(TableRegion& r, double x0, double y0, double x1, double y1)
{
    r.xMin = std::min(r.xMin, x0);
    r.xMax = std::max(r.xMax, x1);
    r.yMin = std::min(r.yMin, y0);
    r.yMax = std::max(r.yMax, y1);
}

double area(const TableRegion& r)
{
    return (r.xMax - r.xMin) * (r.yMax - r.yMin);
}

} // namespace

TableRegion* TableSet::region(int id)
{
    for (TableRegion& r : regions)
        if (r.id == id)
            return &r;
    return nullptr;
}

TableSet TableSet::build(ColumnSet& columns)
{
    TableSet set(columns);
    set.phase1();
    set.phase2();
    return set;
}

// Phase 1: seed search. Each round picks as seed the candidate that has the most candidates
// in its band and gathers the band into one new table. The seed is held as an index and
// always joins its table, so every round assigns at least one candidate and the search ends.
//
// Two indexes give the plain scan's result faster: a candidate remembers how many regions it
// has been tried against (a region's box no longer changes after its own round), and the
// band count looks only at candidates whose top lies near the seed's top (a band overlap
// above 0.95 needs the tops within 0.053 of the seed's height).
void TableSet::phase1()
{
    std::vector<ColumnCandidate>& cands = columns->candidates;
    std::vector<size_t> tried(cands.size(), 0);
    bool finite = true;
    for (const ColumnCandidate& c : cands)
        finite = finite && std::isfinite(c.yMin) && std::isfinite(c.yMax);
    std::vector<size_t> byTop(cands.size());
    for (size_t i = 0; i < byTop.size(); ++i)
        byTop[i] = i;
    std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
        return cands[a].yMin < cands[b].yMin || (cands[a].yMin == cands[b].yMin && a < b);
    });

    int next = 1;
    auto eligible = [&](const ColumnCandidate& u) { return u.tableId == 0 || u.tableId == next; };
    auto bandCount = [&](const ColumnCandidate& q) {
        const double h = q.yMax - q.yMin;
        int count = 0;
        if (finite && h == 0)
            return 0; // an empty range overlaps nothing
        if (!finite || h < 0) {
            for (const ColumnCandidate& u : cands)
                count +=
                    eligible(u) && minRangeOverlap(q.yMin, q.yMax, u.yMin, u.yMax) > kSeedOverlap;
            return count;
        }
        const double reach = 0.1 * h + 1e-9 * (1 + std::fabs(q.yMin) + h);
        auto it = std::lower_bound(byTop.begin(), byTop.end(), q.yMin - reach,
                                   [&](size_t i, double y) { return cands[i].yMin < y; });
        for (; it != byTop.end() && cands[*it].yMin <= q.yMin + reach; ++it) {
            const ColumnCandidate& u = cands[*it];
            count += eligible(u) && minRangeOverlap(q.yMin, q.yMax, u.yMin, u.yMax) > kSeedOverlap;
        }
        return count;
    };

    for (;;) {
        std::optional<size_t> seed;
        int bestCount = 0;
        bool bestMargin = false;
        double bandMin = 0, bandMax = 0;
        for (size_t qi = 0; qi < cands.size(); ++qi) {
            ColumnCandidate& q = cands[qi];
            if (q.tableId != 0)
                continue;
            auto home = std::find_if(
                regions.begin() + static_cast<long>(tried[qi]), regions.end(),
                [&](const TableRegion& r) { return contains(r, q.xMin, q.yMin, q.xMax, q.yMax); });
            tried[qi] = regions.size();
            if (home != regions.end()) {
                q.tableId = home->id;
                ++home->columnCount;
                continue;
            }
            bool margin = marginBound(q, *columns);
            int count = bandCount(q);
            if (!seed || count > bestCount ||
                (count == bestCount &&
                 ((bestMargin && !margin) || q.yMin < bandMin || q.yMax > bandMax))) {
                seed = qi;
                bestCount = count;
                bestMargin = margin;
                bandMin = q.yMin;
                bandMax = q.yMax;
            }
        }
        if (!seed)
            break;

        TableRegion* made = nullptr;
        for (size_t ui = 0; ui < cands.size(); ++ui) {
            ColumnCandidate& u = cands[ui];
            if (u.tableId != 0 && u.tableId != next)
                continue;
            double f = minRangeOverlap(bandMin, bandMax, u.yMin, u.yMax);
            bool join = ui == *seed || f > kJoinOverlap ||
                        (f > kJoinWeak && !bestMargin && !marginBound(u, *columns) &&
                         maxRangeOverlap(bandMin, bandMax, u.yMin, u.yMax) > kJoinWeakMax) ||
                        (u.yMin >= bandMin && u.yMax <= bandMax && !bestMargin);
            if (!join)
                continue;
            u.tableId = next;
            if (!made) {
                regions.push_back({next, 1, u.xMin, u.xMax, u.yMin, u.yMax});
                made = &regions.back();
            } else {
                grow(*made, u.xMin, u.yMin, u.xMax, u.yMax);
                ++made->columnCount;
            }
        }
        ++next;
    }
    tableCount = next - 1;

    // Every candidate has a table by now; one that had none would lose its words' groups.
    std::erase_if(cands, [](ColumnCandidate& c) {
        if (c.tableId != 0)
            return false;
        for (TextWord* w : c.words)
            w->group = 0;
        return true;
    });
}

// Phase 2: regions of one band merge; a one-column region inside the band of another region
// gives that region the words of its column that lie in the band (a split candidate).
void TableSet::phase2()
{
    std::vector<ColumnCandidate>& cands = columns->candidates;
    std::vector<bool> gone(regions.size(), false);
    for (size_t ri = 0; ri < regions.size(); ++ri) {
        for (size_t si = 0; si < regions.size(); ++si) {
            if (si == ri || gone[si] || gone[ri])
                continue;
            TableRegion& r = regions[ri];
            TableRegion& s = regions[si];
            if (minRangeOverlap(r.yMin, r.yMax, s.yMin, s.yMax) > kBandMerge &&
                maxRangeOverlap(r.xMin, r.xMax, s.xMin, s.xMax) > kBandGap) {
                for (ColumnCandidate& c : cands) {
                    if (c.tableId == s.id) {
                        c.tableId = r.id;
                        ++r.columnCount;
                    }
                }
                grow(r, s.xMin, s.yMin, s.xMax, s.yMax);
                gone[si] = true;
                --tableCount;
            } else if (r.columnCount == 1 && s.yMin > r.yMin - kSplitSlack &&
                       s.yMax < r.yMax + kSplitSlack &&
                       maxRangeOverlap(r.xMin, r.xMax, s.xMin, s.xMax) > kBandGap) {
                auto first =
                    std::find_if(cands.begin(), cands.end(),
                                 [&](const ColumnCandidate& c) { return c.tableId == r.id; });
                if (first == cands.end())
                    continue;
                ColumnCandidate n;
                std::vector<TextWord*> stay;
                for (TextWord* w : first->words) {
                    if (w->yMin + kSplitSlack > s.yMin && w->yMax - kSplitSlack < s.yMax)
                        n.words.push_back(w);
                    else
                        stay.push_back(w);
                }
                if (n.words.empty())
                    continue;
                first->words = std::move(stay);
                n.recomputeBox();
                n.minRight = n.words.front()->xMax;
                n.leftX = first->leftX, n.rightX = first->rightX, n.centerX = first->centerX;
                n.tableId = s.id;
                n.id = 300 + static_cast<int>(cands.size());
                for (TextWord* w : n.words)
                    w->group = n.id;
                grow(s, n.xMin, n.yMin, n.xMax, n.yMax);
                ++s.columnCount;
                cands.push_back(std::move(n));
            }
        }
    }
    size_t k = 0;
    std::erase_if(regions, [&](const TableRegion&) { return gone[k++]; });
    // A column whose words all went to split candidates has nothing left to read.
    std::erase_if(cands, [](const ColumnCandidate& c) { return c.words.empty(); });
}

// Top and bottom rows: when few columns start on the region's top (or end on its bottom), a
// row there in another size, or off its column's edge, is a heading (footer) and leaves.
void TableSet::trimRows(TableRegion& r)
{
    std::vector<ColumnCandidate>& cands = columns->candidates;
    std::vector<size_t> mine;
    for (size_t i = 0; i < cands.size(); ++i)
        if (cands[i].tableId == r.id && !cands[i].words.empty())
            mine.push_back(i);

    // s is always the latest size computed: from the counting below, then from the last
    // qualifying candidate.
    double s = 0;
    int top = 0, bottom = 0;
    for (size_t i : mine) {
        const ColumnCandidate& c = cands[i];
        s = columns->sizeOf(c.words.front());
        top += within(r.yMin, c.yMin, kRowEdge * s);
        bottom += within(r.yMax, c.yMax, kRowEdge * s);
    }
    int third = static_cast<int>(mine.size()) / 3; // n: the region's candidates
    bool fixTop = top < third || top <= 3;
    bool fixBottom = bottom < third || bottom <= 3;
    if (!fixTop && !fixBottom)
        return;

    auto onEdge = [](const ColumnCandidate& c, const TextWord* w, double t) {
        return (c.leftX != 0 && std::fabs(w->xMin - c.leftX) <= t) ||
               (c.centerX != 0 && std::fabs(centre(w) - c.centerX) <= t) ||
               (c.rightX != 0 && std::fabs(w->xMax - c.rightX) <= t);
    };
    auto mark = [](TextWord* w) { w->group = -std::abs(w->group); };

    for (size_t i : mine) {
        if (!fixTop && !fixBottom)
            break;
        const ColumnCandidate& c = cands[i];
        bool qualifies = (fixTop && within(r.yMin, c.yMin, kRowEdge * s)) ||
                         (fixBottom && within(r.yMax, c.yMax, kRowEdge * s));
        if (!qualifies)
            continue;
        s = columns->sizeOf(c.words.front());
        const TextWord* mid = c.words[c.words.size() / 2]; // n: the candidate's words
        double midSize = columns->sizeOf(mid);
        for (TextWord* w : c.words) {
            if (!fixTop && !fixBottom)
                break;
            if (fixTop && within(w->yMin, r.yMin, kRowEdge * s)) {
                if (std::fabs(columns->sizeOf(w) - midSize) > kSizeDiff * s)
                    mark(w);
                else if (onEdge(c, w, kOnEdge * s))
                    fixTop = false;
                else
                    mark(w);
            }
            if (fixBottom && within(w->yMax, r.yMax, kRowEdge * s)) {
                if (std::fabs(columns->sizeOf(w) - midSize) > kSizeDiff * s)
                    mark(w);
                else if (onEdge(c, w, kOnEdge * s))
                    fixBottom = false;
                else
                    mark(w);
            }
        }
    }
    if (!fixTop && !fixBottom)
        return; // marked words keep their negative group until the numbering

    // Over every candidate of the set: marked words on the trimmed row leave; the others get
    // their group back.
    for (ColumnCandidate& c : cands) {
        if (c.words.empty())
            continue;
        double cs = columns->sizeOf(c.words.front());
        size_t before = c.words.size();
        std::erase_if(c.words, [&](TextWord* w) {
            if (w->group >= 0)
                return false;
            if ((fixTop && within(w->yMin, r.yMin, kRowEdge * cs)) ||
                (fixBottom && within(w->yMax, r.yMax, kRowEdge * cs))) {
                w->group = 0;
                return true;
            }
            w->group = -w->group;
            return false;
        });
        if (c.words.size() != before)
            c.recomputeBox();
    }
}

void TableSet::clean()
{
    std::vector<ColumnCandidate>& cands = columns->candidates;

    // 1. Regions of fewer than three columns are no tables.
    std::vector<int> dropped;
    std::erase_if(regions, [&](const TableRegion& r) {
        if (r.columnCount >= kMinColumns)
            return false;
        dropped.push_back(r.id);
        return true;
    });
    std::erase_if(cands, [&](ColumnCandidate& c) {
        if (std::find(dropped.begin(), dropped.end(), c.tableId) == dropped.end())
            return false;
        for (TextWord* w : c.words)
            w->group = 0;
        return true;
    });

    // 2. Heading and footer rows (a region numbered above tableCount is not visited).
    for (int t = 1; t <= tableCount; ++t)
        if (TableRegion* r = region(t))
            trimRows(*r);
    std::erase_if(cands, [](const ColumnCandidate& c) { return c.words.empty(); });

    // 3. Overlapping regions: the candidates of the smaller one that lie inside the larger
    // one move into it; a region contained in another goes away.
    std::vector<bool> gone(regions.size(), false);
    for (size_t ri = 0; ri < regions.size(); ++ri) {
        if (gone[ri])
            continue;
        for (size_t ti = ri + 1; ti < regions.size(); ++ti) {
            if (gone[ti])
                continue;
            TableRegion& r = regions[ri];
            TableRegion& t = regions[ti];
            bool overlap = minRangeOverlap(r.yMin, r.yMax, t.yMin, t.yMax) > 0 &&
                           minRangeOverlap(r.xMin, r.xMax, t.xMin, t.xMax) > 0;
            if (contains(r, t) || (overlap && area(t) <= area(r))) {
                for (ColumnCandidate& c : cands)
                    if (c.tableId == t.id && withinMargin(c, r, kRegionMargin))
                        c.tableId = r.id;
                if (contains(r, t)) {
                    gone[ti] = true;
                    --tableCount;
                }
            } else if (contains(t, r) || (overlap && area(r) <= area(t))) {
                for (ColumnCandidate& c : cands)
                    if (c.tableId == r.id && withinMargin(c, t, kRegionMargin))
                        c.tableId = t.id;
                if (contains(t, r)) {
                    gone[ri] = true;
                    --tableCount;
                    break; // the region after it is the next R
                }
            }
        }
    }
    size_t k = 0;
    std::erase_if(regions, [&](const TableRegion&) { return gone[k++]; });

    // 4. Region boxes from their candidates; a region left without candidates goes away.
    for (TableRegion& r : regions) {
        r.xMin = r.yMin = 9999;
        r.xMax = r.yMax = 0;
        for (const ColumnCandidate& c : cands)
            if (c.tableId == r.id)
                grow(r, c.xMin, c.yMin, c.xMax, c.yMax);
    }
    std::erase_if(regions, [](const TableRegion& r) { return r.xMax == 0 || r.yMax == 0; });
}

void TableSet::addLooseWords(TextWord* words)
{
    std::vector<ColumnCandidate>& cands = columns->candidates;
    for (TextWord* w = words; w; w = w->next) {
        if (w->group != 0)
            continue;
        auto r = std::find_if(regions.begin(), regions.end(), [&](const TableRegion& r) {
            return r.xMin < w->xMin + kRegionMargin && w->xMax < r.xMax + kRegionMargin &&
                   r.yMin < w->yMin + kRegionMargin && w->yMax < r.yMax + kRegionMargin;
        });
        if (r == regions.end())
            continue;
        for (ColumnCandidate& c : cands) {
            if (c.tableId != r->id ||
                maxRangeOverlap(c.xMin, c.xMax, w->xMin, w->xMax) <= kLooseOverlap)
                continue;
            c.words.push_back(w);
            c.extendBy(w);
            w->group = r->id * 1000 + c.id;
            break;
        }
    }
}

} // namespace word_layout
