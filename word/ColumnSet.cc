// Column candidates of the table pre-pass (see ColumnSet.h).
//
// Tolerances are fractions of the effective size s of a word (× s) unless they are written as
// absolute points. "Within t" means an absolute difference below t.
#include "word/ColumnSet.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "word/TextLayout.h"

namespace word_layout {

namespace {

// Matching a word to a candidate while building (× s of the word).
constexpr double kNearEdge = 0.1;    // an edge this close, with the word near vertically
constexpr double kNearGap = 2.0;     // vertical distance for a near edge
constexpr double kBothEdges = 0.02;  // both edges this close ...
constexpr double kExactEdge = 0.004; // ... or one edge this close ...
constexpr double kFarGap = 6.0;      // ... within this vertical distance
constexpr double kEdgeCount = 0.02;  // words sharing an edge within this
constexpr int kMinEdgeWords = 4;     // an edge needs at least this many words
// Merging aligned candidates.
constexpr double kMergeLeft = 0.1;   // × s: left edges this close continue one another
constexpr double kMergeRight = 0.02; // × s: right edges this close continue one another
constexpr double kMergeAbs = 0.1;    // points: edges this close agree
constexpr double kMoveEdge = 0.02;   // × s: a word moves when its edge is this close
constexpr double kStopOverlap = 0.5; // x ranges overlapping no more than this: scan ends
constexpr double kMoveOverlap = 0.7; // x ranges overlapping more than this may merge
// Pruning.
constexpr int kMinWords = 4;       // fewer words: not a column
constexpr int kMaxCandidates = 50; // more candidates of very short words: no table ...
constexpr int kMinMidLen = 3;      // ... when their mean mid length is below this
// Column numbers are table number × 1000 + column number: one table has room for 999.
constexpr int kMaxColumnNumber = 999;
constexpr double kSameColumn = 0.01; // x ranges overlapping more than this: one column number

double centre(const TextWord* w)
{
    return (w->xMin + w->xMax) / 2;
}

bool within(double a, double b, double t)
{
    return std::fabs(a - b) < t;
}

int firstChar(const TextWord* w)
{
    return w->len > 0 ? static_cast<int>(w->text[0]) : -1;
}

// Bullets and dashes that stand alone in a table column are not cell text.
bool isBulletCode(int c)
{
    switch (c) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 128:
    case 149:
    case 150:
    case 165:
    case 183:
    case 216:
    case 8226:
        return true;
    default:
        return false;
    }
}

// Vertical spans overlap (one starts strictly inside the other).
bool spansOverlap(const ColumnCandidate& p, const ColumnCandidate& q)
{
    return (p.yMin < q.yMin && q.yMin < p.yMax) || (q.yMin < p.yMin && p.yMin < q.yMax);
}

// Ordered index of each candidate's four edge keys, so that a word is tried only against
// the candidates that have an edge near its own. The left keys (xMin, leftX) are compared
// with the word's xMin, the right keys (xMax, rightX) with its xMax. Entries are
// (key, candidate × 2 + kind).
class EdgeIndex
{
public:
    void insert(const ColumnCandidate& c, int idx)
    {
        left_.emplace(c.xMin, idx * 2);
        left_.emplace(c.leftX, idx * 2 + 1);
        right_.emplace(c.xMax, idx * 2);
        right_.emplace(c.rightX, idx * 2 + 1);
    }
    void erase(const ColumnCandidate& c, int idx)
    {
        left_.erase({c.xMin, idx * 2});
        left_.erase({c.leftX, idx * 2 + 1});
        right_.erase({c.xMax, idx * 2});
        right_.erase({c.rightX, idx * 2 + 1});
    }
    // Candidates with a left key within tol of xl or a right key within tol of xr (a superset
    // of the exact test: the window is widened by a rounding margin), ascending.
    void query(double xl, double xr, double tol, std::vector<int>& out) const
    {
        out.clear();
        collect(left_, xl, tol, out);
        collect(right_, xr, tol, out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    using Set = std::set<std::pair<double, int>>;
    static void collect(const Set& set, double x, double tol, std::vector<int>& out)
    {
        double eps = 1e-9 * (1.0 + std::fabs(x) + tol);
        auto it = set.lower_bound({x - tol - eps, -1});
        for (; it != set.end() && it->first <= x + tol + eps; ++it)
            out.push_back(it->second / 2);
    }
    Set left_, right_;
};

// Sorted edge values of one candidate's words while building.
struct EdgeValues
{
    std::vector<double> left, mid, right;
    void add(const TextWord* w)
    {
        left.insert(std::upper_bound(left.begin(), left.end(), w->xMin), w->xMin);
        double c = centre(w);
        mid.insert(std::upper_bound(mid.begin(), mid.end(), c), c);
        right.insert(std::upper_bound(right.begin(), right.end(), w->xMax), w->xMax);
    }
};

// The three matching tests of building, in order a (near), b (both edges), c (one exact edge).
bool matches(const ColumnCandidate& c, const TextWord* w, double s)
{
    double dL = std::fabs(w->xMin - c.xMin), dR = std::fabs(w->xMax - c.xMax);
    double eL = std::fabs(w->xMin - c.leftX), eR = std::fabs(w->xMax - c.rightX);
    double near = kNearEdge * s;
    if ((dL < near || dR < near || eL < near || eR < near) && w->xMin <= c.minRight &&
        (std::fabs(c.yMin - w->yMax) < kNearGap * s || (c.yMin < w->yMin && c.yMax > w->yMax) ||
         std::fabs(c.yMax - w->yMin) < kNearGap * s))
        return true;
    bool far =
        std::fabs(c.yMin - w->yMax) < kFarGap * s || std::fabs(c.yMax - w->yMin) < kFarGap * s;
    if (!far)
        return false;
    double both = kBothEdges * s;
    if ((eL < both || dL < both) && (eR < both || dR < both))
        return true;
    double exact = kExactEdge * s;
    return eL < exact || dL < exact || eR < exact || dR < exact;
}

} // namespace

int countWithin(const std::vector<double>& sorted, double ref, double tol)
{
    if (!(tol > 0))
        return 0;
    double eps = 1e-9 * (1.0 + std::fabs(ref) + tol);
    auto lo = std::lower_bound(sorted.begin(), sorted.end(), ref - tol - eps);
    auto hi = std::upper_bound(lo, sorted.end(), ref + tol + eps);
    int n = 0;
    if (tol <= 4 * eps) {
        for (auto it = lo; it != hi; ++it)
            n += std::fabs(*it - ref) < tol;
        return n;
    }
    // Values strictly inside the window pass the test whatever the rounding; only the two
    // ends are tested one by one.
    auto innerLo = std::upper_bound(lo, hi, ref - tol + eps);
    auto innerHi = std::lower_bound(innerLo, hi, ref + tol - eps);
    n = static_cast<int>(innerHi - innerLo);
    for (auto it = lo; it != innerLo; ++it)
        n += std::fabs(*it - ref) < tol;
    for (auto it = innerHi; it != hi; ++it)
        n += std::fabs(*it - ref) < tol;
    return n;
}

void ColumnCandidate::extendBy(const TextWord* w)
{
    xMin = std::min(xMin, w->xMin);
    xMax = std::max(xMax, w->xMax);
    yMin = std::min(yMin, w->yMin);
    yMax = std::max(yMax, w->yMax);
    minLen = std::min(minLen, w->len);
    maxLen = std::max(maxLen, w->len);
}

void ColumnCandidate::recomputeBox()
{
    if (words.empty())
        return;
    const TextWord* f = words.front();
    xMin = f->xMin, xMax = f->xMax, yMin = f->yMin, yMax = f->yMax;
    minLen = maxLen = f->len;
    for (const TextWord* w : words)
        extendBy(w);
}

double ColumnSet::sizeOf(const TextWord* w) const
{
    return w->getFontSize(fontScale);
}

ColumnSet ColumnSet::build(TextWord* words, double fontScale)
{
    ColumnSet set(fontScale);
    EdgeIndex index;
    std::vector<EdgeValues> values;
    std::vector<int> near;
    int nextId = 1;
    for (TextWord* w = words; w; w = w->next) {
        if (w->vertical != 0)
            continue;
        set.textXMin = std::min(set.textXMin, w->xMin);
        set.textXMax = std::max(set.textXMax, w->xMax);
        double s = set.sizeOf(w);

        int found = -1;
        index.query(w->xMin, w->xMax, kNearEdge * s, near);
        for (int i : near) {
            if (matches(set.candidates[i], w, s)) {
                found = i;
                break;
            }
        }

        if (found >= 0) {
            ColumnCandidate& c = set.candidates[found];
            index.erase(c, found);
            c.words.push_back(w);
            w->group = c.id;
            c.extendBy(w);
            c.minRight = std::min(c.minRight, w->xMax);
            EdgeValues& v = values[found];
            v.add(w);
            double t = kEdgeCount * s;
            int half = static_cast<int>(c.words.size()) / 2;
            int nl = countWithin(v.left, w->xMin, t);
            int nc = countWithin(v.mid, centre(w), t);
            int nr = countWithin(v.right, w->xMax, t);
            if (nl >= kMinEdgeWords && nl > half)
                c.leftX = w->xMin;
            if (nc >= kMinEdgeWords && nc > half)
                c.centerX = centre(w);
            if (nr >= kMinEdgeWords && nr > half)
                c.rightX = w->xMax;
            index.insert(c, found);
        } else {
            ColumnCandidate c;
            c.xMin = w->xMin, c.xMax = w->xMax, c.yMin = w->yMin, c.yMax = w->yMax;
            c.minRight = w->xMax;
            c.minLen = c.maxLen = w->len;
            c.id = nextId++;
            c.words.push_back(w);
            w->group = c.id;
            int idx = static_cast<int>(set.candidates.size());
            set.candidates.push_back(std::move(c));
            values.emplace_back();
            values.back().add(w);
            index.insert(set.candidates.back(), idx);
        }
    }
    return set;
}

void ColumnSet::dropSingles()
{
    std::erase_if(candidates, [](const ColumnCandidate& c) {
        if (c.words.size() != 1)
            return false;
        c.words.front()->group = 0;
        return true;
    });
}

void ColumnSet::mergeAligned()
{
    for (size_t pi = 0; pi < candidates.size(); ++pi) {
        // A candidate whose words have all moved elsewhere has nothing left to move.
        if (candidates[pi].words.empty())
            continue;
        double s = sizeOf(candidates[pi].words.front());
        for (size_t qi = pi + 1; qi < candidates.size(); ++qi) {
            ColumnCandidate& p = candidates[pi];
            ColumnCandidate& q = candidates[qi];
            if (std::fabs(q.xMin - p.xMin) >= kMergeLeft * s &&
                std::fabs(q.xMax - p.xMax) >= kMergeRight * s &&
                maxRangeOverlap(p.xMin, p.xMax, q.xMin, q.xMax) <= kStopOverlap)
                break;
            // The size of the larger candidate; it stays in force for the next stop test.
            const ColumnCandidate& larger = p.words.size() > q.words.size() ? p : q;
            if (!larger.words.empty())
                s = sizeOf(larger.words.front());
            if (p.words.size() <= 1 && q.words.size() <= 1)
                continue;

            double dTop = std::fabs(p.yMax - q.yMin), dBottom = std::fabs(q.yMax - p.yMin);
            bool overlap = spansOverlap(p, q);
            bool related = dTop < kNearGap * s || dBottom < kNearGap * s || overlap;
            if (!related && (dTop < kFarGap * s || dBottom < kFarGap * s)) {
                auto in = [](double a, double b) { return within(a, b, kMergeAbs); };
                related = (in(q.xMin, p.xMin) && in(q.xMax, p.xMax)) ||
                          (in(q.xMin, p.leftX) && in(q.xMax, p.rightX)) ||
                          (in(q.leftX, p.xMin) && in(q.rightX, p.xMax)) || in(q.leftX, p.leftX) ||
                          (q.centerX != 0 && in(q.centerX, p.centerX)) || in(q.rightX, p.rightX);
            }
            if (!related)
                continue;

            bool move = within(q.xMin, p.xMin, kMergeLeft * s) ||
                        within(q.xMax, p.xMax, kMergeRight * s) ||
                        within(q.xMin, p.leftX, kMergeAbs) || within(q.xMax, p.rightX, kMergeAbs) ||
                        within(q.leftX, p.xMin, kMergeAbs) ||
                        (q.centerX != 0 && within(q.centerX, p.centerX, kMergeAbs)) ||
                        within(q.rightX, p.xMax, kMergeAbs);
            if (!move)
                move = maxRangeOverlap(p.xMin, p.xMax, q.xMin, q.xMax) > kMoveOverlap && overlap &&
                       (p.leftX == 0 || within(q.xMin, p.leftX, kMergeAbs)) &&
                       (p.rightX == 0 || within(q.xMax, p.rightX, kMergeAbs)) &&
                       p.words.size() >= 2 && q.words.size() >= 2;
            if (!move)
                continue;

            double t = kMoveEdge * s;
            std::vector<TextWord*> stay;
            for (TextWord* w : p.words) {
                bool goes = (q.leftX != 0 && std::fabs(q.leftX - w->xMin) <= t) ||
                            (q.centerX != 0 && std::fabs(q.centerX - centre(w)) <= t) ||
                            (q.rightX != 0 && std::fabs(q.rightX - w->xMax) <= t) ||
                            std::fabs(q.xMin - w->xMin) <= t || std::fabs(q.xMax - w->xMax) <= t;
                if (goes) {
                    q.words.push_back(w);
                    w->group = q.id;
                    q.extendBy(w);
                } else {
                    stay.push_back(w);
                }
            }
            p.words = std::move(stay);

            // Q takes an edge of P that most of its words now share.
            int half = static_cast<int>(q.words.size()) / 2;
            int nl = 0, nc = 0, nr = 0;
            for (const TextWord* u : q.words) {
                nl += p.leftX != 0 && within(u->xMin, p.leftX, t);
                nc += p.centerX != 0 && within(centre(u), p.centerX, t);
                nr += p.rightX != 0 && within(u->xMax, p.rightX, t);
            }
            if (nl >= kMinEdgeWords && nl > half)
                q.leftX = p.leftX;
            if (nc >= kMinEdgeWords && nc > half)
                q.centerX = p.centerX;
            if (nr >= kMinEdgeWords && nr > half)
                q.rightX = p.rightX;
            break; // at most one merge per P
        }
    }
}

void ColumnSet::prune()
{
    auto release = [](ColumnCandidate& c) {
        for (TextWord* w : c.words)
            w->group = 0;
        c.words.clear();
    };

    long sum = 0;
    std::vector<bool> removed(candidates.size(), false);
    size_t remaining = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        ColumnCandidate& c = candidates[i];
        sum += (c.minLen + c.maxLen) / 2;
        bool symbols = false;
        if (c.maxLen == 1 && !c.words.empty()) {
            int ch = firstChar(c.words.front());
            symbols = ch >= 29 && ch <= 47;
        }
        if (static_cast<int>(c.words.size()) < kMinWords || symbols) {
            release(c);
            removed[i] = true;
        } else {
            ++remaining;
        }
    }
    if (remaining > static_cast<size_t>(kMaxCandidates) &&
        sum / static_cast<long>(remaining) < kMinMidLen) {
        for (size_t i = 0; i < candidates.size(); ++i) {
            release(candidates[i]);
            removed[i] = true;
        }
    }

    // Fresh edges: for each kind, the first reference word shared by the most words.
    std::vector<double> ls, ms, rs;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (removed[i])
            continue;
        ColumnCandidate& c = candidates[i];
        double t = kEdgeCount * sizeOf(c.words.front());
        int n = static_cast<int>(c.words.size());
        ls.clear(), ms.clear(), rs.clear();
        for (const TextWord* w : c.words) {
            ls.push_back(w->xMin);
            ms.push_back(centre(w));
            rs.push_back(w->xMax);
        }
        std::sort(ls.begin(), ls.end());
        std::sort(ms.begin(), ms.end());
        std::sort(rs.begin(), rs.end());
        int bl = 0, bm = 0, br = 0;
        const TextWord *rl = nullptr, *rm = nullptr, *rr = nullptr;
        for (const TextWord* r : c.words) {
            int nl = countWithin(ls, r->xMin, t);
            int nm = countWithin(ms, centre(r), t);
            int nr = countWithin(rs, r->xMax, t);
            if (nl > bl)
                bl = nl, rl = r;
            if (nm > bm)
                bm = nm, rm = r;
            if (nr > br)
                br = nr, rr = r;
        }
        int third = n / 3;
        c.leftX = rl && bl >= kMinEdgeWords && bl > third ? rl->xMin : 0;
        c.centerX = rm && bm >= kMinEdgeWords && bm > third ? centre(rm) : 0;
        c.rightX = rr && br >= kMinEdgeWords && br > third ? rr->xMax : 0;
        if (c.leftX == 0 && c.centerX == 0 && c.rightX == 0) {
            release(c);
            removed[i] = true;
        }
    }

    size_t k = 0;
    std::erase_if(candidates, [&](const ColumnCandidate&) { return removed[k++]; });
}

void ColumnSet::numberColumns()
{
    std::vector<bool> numbered(candidates.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        int counter = 1;
        for (size_t pi = 0; pi < candidates.size(); ++pi) {
            ColumnCandidate& p = candidates[pi];
            numbered[pi] = false;
            int e = 0;
            if (p.tableId != 0) {
                for (size_t qi = 0; qi < pi; ++qi) {
                    ColumnCandidate& q = candidates[qi];
                    if (!numbered[qi] || q.tableId != p.tableId ||
                        maxRangeOverlap(p.xMin, p.xMax, q.xMin, q.xMax) <= kSameColumn)
                        continue;
                    e = q.id;
                    double x0 = std::min(p.xMin, q.xMin), x1 = std::max(p.xMax, q.xMax);
                    double y0 = std::min(p.yMin, q.yMin), y1 = std::max(p.yMax, q.yMax);
                    p.xMin = q.xMin = x0, p.xMax = q.xMax = x1;
                    p.yMin = q.yMin = y0, p.yMax = q.yMax = y1;
                    break;
                }
                if (e == 0 && counter <= kMaxColumnNumber)
                    e = counter++;
            }
            p.id = e;
            numbered[pi] = e != 0;
            for (TextWord* w : p.words) {
                if (e == 0) {
                    w->group = 0; // no table, or past the last column number of the page
                } else if (w->len == 1 && isBulletCode(firstChar(w))) {
                    if (pass == 0)
                        w->group = 0;
                } else {
                    w->group = p.tableId * 1000 + e;
                }
            }
        }
    }
}

} // namespace word_layout
