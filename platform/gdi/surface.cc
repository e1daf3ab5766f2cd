// Surfaces of the GDI stand-in: a 32-bit QImage (Format_RGB32 holds the bytes of a 32-bit
// Windows bitmap: blue, green, red, unused) and the drawing operations on it.
#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region_rows.h"

namespace gdi {

namespace {

QColor qcolor(COLORREF c)
{
    return QColor(red_of(c), green_of(c), blue_of(c));
}

QRgb qrgb_of(COLORREF c)
{
    return qRgb(red_of(c), green_of(c), blue_of(c));
}

COLORREF colorref_of(QRgb p)
{
    return rgb(qRed(p), qGreen(p), qBlue(p));
}

QString to_qstring(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// GDI's geometric PS_DASH: a dash of 3 pen widths, a gap of 1.
const QList<qreal> kDashPattern = {3, 1};

// The pixels of the image within left <= x < right, top <= y < bottom (device units, rounded
// outwards); empty when none are.
QRect pixels_within(double left, double top, double right, double bottom, const QImage& image)
{
    const double l = std::max(std::floor(left), 0.0), t = std::max(std::floor(top), 0.0);
    const double r = std::min(std::ceil(right), double(image.width()));
    const double b = std::min(std::ceil(bottom), double(image.height()));
    if (!(r > l && b > t)) // NaN too
        return QRect();
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

// Qt's raster engine lays a clip region out as spans when it first paints under it, in one
// buffer it asks for at once: (rows of the clip's bounding box) × (rectangles of the region)
// spans of 16 bytes, the product taken in an int, the malloc never checked. A star clip on a
// 2,778 × 20,000-pixel page (100,000 rectangles over 19,000 rows) asks for 29.9 GB, and where
// that cannot be had Qt writes its spans through the null pointer; a product beyond an int wraps
// round to a buffer too small for the spans. So no painter is handed a clip whose product passes
// this many spans (16 MB): a larger clip is cut into bands of whole rows, each within it, and the
// drawing is done once a band. A band is a run of the region's own bands, or, for one band of
// the region too wide for it, a run of its rows (a row's rectangles are at most half the
// surface's 32,767 columns). The rows each band paints are those of the whole clip, so the
// pixels are those of one painter under it.
constexpr std::int64_t kMaxClipSpans = std::int64_t(1) << 20;
// Bytes of one span of that buffer, and of the line record Qt keeps beside it for each row.
constexpr std::size_t kClipSpanBytes = 16;
constexpr std::size_t kClipLineBytes = 16;

// The bands of a clip: each the rows top <= y < bottom of the region, made from the region's own
// rectangles (which come band by band, top to bottom, a band's rectangles sharing their rows).
std::vector<QRegion> clip_bands(const QRegion& clip)
{
    std::vector<QRegion> bands;
    const std::int64_t count = clip.rectCount();
    if (std::int64_t(clip.boundingRect().height()) * count <= kMaxClipSpans) {
        bands.push_back(clip);
        return bands;
    }
    const QRect* const rects = clip.begin();
    std::vector<QRect> part;
    // Rectangles first <= i < last, their rows cut to top <= y < bottom.
    auto band = [&](std::int64_t first, std::int64_t last, int top, int bottom) {
        part.assign(rects + first, rects + last);
        for (QRect& r : part) {
            r.setTop(std::max(r.top(), top));
            r.setBottom(std::min(r.bottom(), bottom - 1));
        }
        bands.push_back(rows::checked_region(part));
    };
    std::int64_t first = 0; // the first rectangle of the band being gathered
    std::int64_t i = 0;
    while (i < count) {
        const int top = rects[i].top(), bottom = top + rects[i].height();
        std::int64_t next = i;
        while (next < count && rects[next].top() == top)
            ++next;
        const int from = rects[first].top();
        if (first < i && std::int64_t(bottom - from) * (next - first) > kMaxClipSpans) {
            band(first, i, from, rects[i - 1].top() + rects[i - 1].height());
            first = i;
        }
        const std::int64_t n = next - i;
        if (first == i && std::int64_t(bottom - top) * n > kMaxClipSpans) {
            const int rows = int(std::max<std::int64_t>(1, kMaxClipSpans / n));
            for (int y = top; y < bottom; y += rows)
                band(i, next, y, int(std::min<std::int64_t>(std::int64_t(y) + rows, bottom)));
            first = next;
        }
        i = next;
    }
    if (first < count)
        band(first, count, rects[first].top(), rects[count - 1].top() + rects[count - 1].height());
    return bands;
}

// The clip of each painter of one call: the part of the clip within `reach`, the pixels the call
// can paint, in bands as clip_bands makes them; one painter without a clip when there is none.
// Qt also sets a clip up at a cost that grows with its rows times its rectangles, once a painter:
// 4,800 squares over a page cost 3 ms, the few around one short line 20 us. Nothing beyond the
// reach is painted, so the pixels are those of the whole clip. Empty when no pixel of the clip
// lies within reach.
struct PainterClips
{
    bool clipped = false;
    std::vector<QRegion> bands;

    PainterClips(const Region* clip, const QRect& reach)
    {
        if (!clip) {
            bands.emplace_back();
            return;
        }
        clipped = true;
        const Region cut = clip->intersected(Region::rectangle(
            reach.left(), reach.top(), reach.left() + reach.width(), reach.top() + reach.height()));
        if (cut.empty())
            return;
        bands = clip_bands(cut.qt());
        // Qt lays each band out when its painter first paints, in one block it does not check.
        for (const QRegion& band : bands)
            if (band.rectCount() > 1)
                rows::check_available(std::size_t(band.boundingRect().height()) *
                                          std::size_t(band.rectCount()) * kClipSpanBytes +
                                      kClipLineBytes * std::size_t(band.boundingRect().height()));
    }
    // The rows of band i that anything is painted on, for a quick test of what reaches it.
    QRect rows_of(std::size_t i) const { return clipped ? bands[i].boundingRect() : QRect(); }
};

// Begins the painter of one band of a call: aliased geometry and, under a clip, the band's clip.
// False, with nothing begun, when Qt cannot paint on the image.
bool begin_painter(QPainter& p, QImage& image, const PainterClips& clips, std::size_t band)
{
    if (!p.begin(&image))
        return false;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (clips.clipped)
        p.setClipRegion(clips.bands[band]);
    return true;
}

// The pen of `line` and `polyline`: a geometric pen `width` pixels wide (below 1 counts as 1),
// flat ends, mitre joins, GDI's dash pattern for kPenDash.
void set_segment_pen(QPainterPathStroker& stroker, int width, int style)
{
    stroker.setWidth(std::max(width, 1));
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    if (style == kPenDash)
        stroker.setDashPattern(kDashPattern);
}

// The area one segment of the pen paints, to be filled with the winding rule; the segment has
// a length. The line covers the pixels whose centres lie in its pen rectangle. The rectangle
// starts half a pixel before the centre of the first pixel and ends half a pixel before the
// centre of the last, so that, as in GDI, the last pixel of a line is not drawn:
//
//     x0        x1             a 1-pixel line (x0, y) to (x1, y) paints x0 ... x1 - 1
//     [#][#][#][ ]
QPainterPath segment_outline(const QPainterPathStroker& pen, int x0, int y0, int x1, int y1)
{
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    QPainterPath path(QPointF(x0 + 0.5 - 0.5 * ux, y0 + 0.5 - 0.5 * uy));
    path.lineTo(QPointF(x1 + 0.5 - 0.5 * ux, y1 + 0.5 - 0.5 * uy));
    QPainterPath outline = pen.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// The box of device points; empty until a point is added.
struct PointBox
{
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;

    void add(const Point& p)
    {
        left = std::min<std::int64_t>(left, p.x);
        right = std::max<std::int64_t>(right, p.x);
        top = std::min<std::int64_t>(top, p.y);
        bottom = std::max<std::int64_t>(bottom, p.y);
    }
};

// How far beyond its points the pen of `width` paints: half the pen and the half-pixel shift of
// segment_outline, with a pixel to spare.
std::int64_t pen_margin(int width)
{
    return std::max(width, 1) / 2 + 2;
}

// The pixels of the image that lines of the pen between points within `box` can paint.
QRect reach_of(const PointBox& box, int width, const QImage& image)
{
    const double margin = double(pen_margin(width));
    return pixels_within(double(box.left) - margin, double(box.top) - margin,
                         double(box.right) + 1 + margin, double(box.bottom) + 1 + margin, image);
}

// Whether the line of the pen from a to b can paint on rows top <= y <= bottom.
bool reaches_rows(const Point& a, const Point& b, int width, const QRect& rows)
{
    const std::int64_t margin = pen_margin(width);
    return std::min<std::int64_t>(a.y, b.y) - margin <= rows.bottom() &&
           std::max<std::int64_t>(a.y, b.y) + 1 + margin >= rows.top();
}

// Outlines kept for the bands of one call: at most this many path elements (24 bytes each) at
// once, beyond the first outline.
constexpr std::size_t kMaxKeptElements = std::size_t(1) << 20;

// A segment's outline kept for the bands of a call, with the rows of each of its subpaths (a
// dashed segment's dashes), ordered by their tops.
struct KeptOutline
{
    struct Subpath
    {
        double top = 0, bottom = 0; // the y of its highest and lowest points
        int first = 0, end = 0;     // its elements
    };
    QPainterPath path;
    std::vector<Subpath> subpaths;
    double tallest = 0; // the greatest bottom - top of a subpath

    explicit KeptOutline(QPainterPath outline) : path(std::move(outline))
    {
        const int n = path.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            if (e.isMoveTo() || subpaths.empty())
                subpaths.push_back({e.y, e.y, i, i});
            Subpath& s = subpaths.back();
            s.end = i + 1;
            s.top = std::min(s.top, e.y);
            s.bottom = std::max(s.bottom, e.y);
        }
        for (const Subpath& s : subpaths)
            tallest = std::max(tallest, s.bottom - s.top);
        std::sort(subpaths.begin(), subpaths.end(),
                  [](const Subpath& a, const Subpath& b) { return a.top < b.top; });
    }

    // The subpaths that can cover a pixel centre on the rows of `rows` (a pixel to spare): the
    // whole outline when all can, an empty path when none can. A subpath reaching the rows has
    // its top at most a pixel below their bottom and at most the tallest subpath above them.
    QPainterPath within(const QRect& rows) const
    {
        const double from = rows.top() - 2 - tallest, to = rows.bottom() + 2;
        auto first = std::lower_bound(subpaths.begin(), subpaths.end(), from,
                                      [](const Subpath& s, double y) { return s.top < y; });
        auto last = std::upper_bound(first, subpaths.end(), to,
                                     [](double y, const Subpath& s) { return y < s.top; });
        auto reaches = [&](const Subpath& s) { return s.bottom + 2 >= rows.top(); };
        if (first == subpaths.begin() && last == subpaths.end() &&
            std::all_of(first, last, reaches))
            return path;
        QPainterPath part;
        part.setFillRule(path.fillRule());
        for (auto s = first; s != last; ++s) {
            if (!reaches(*s))
                continue;
            for (int i = s->first; i < s->end; ++i) {
                const QPainterPath::Element& e = path.elementAt(i);
                if (e.isMoveTo()) {
                    part.moveTo(e.x, e.y);
                } else if (e.isLineTo()) {
                    part.lineTo(e.x, e.y);
                } else if (e.isCurveTo() && i + 2 < s->end) {
                    const QPainterPath::Element& c2 = path.elementAt(i + 1);
                    const QPainterPath::Element& to = path.elementAt(i + 2);
                    part.cubicTo(e.x, e.y, c2.x, c2.y, to.x, to.y);
                    i += 2;
                }
            }
        }
        return part;
    }
};

// The pixels of the image that text drawn within `box` (device units) can paint, with `margin`
// pixels to spare on every side.
QRect reach_of(const QRectF& box, double margin, const QImage& image)
{
    return pixels_within(box.left() - margin, box.top() - margin, box.right() + margin,
                         box.bottom() + margin, image);
}

// Where text is drawn: its baseline origin at (x, y), turned by the font's escapement.
QTransform text_placement(int x, int y, const Font& font)
{
    QTransform t;
    t.translate(x, y);
    if (font.logfont().lfEscapement != 0)
        t.rotate(-font.logfont().lfEscapement / 10.0);
    return t;
}

} // namespace

Surface::Surface() = default;
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;
Surface::~Surface() = default;

bool Surface::create(std::int64_t width, std::int64_t height)
{
    release();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        width * height > kMaxPixels)
        return false;
    try {
        auto image = std::make_unique<QImage>(int(width), int(height), QImage::Format_RGB32);
        if (image->isNull()) // Qt could not allocate the pixels
            return false;
        image->fill(qRgb(0, 0, 0));
        image_ = std::move(image);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Surface::release()
{
    image_.reset();
}
bool Surface::created() const
{
    return image_ != nullptr;
}
int Surface::width() const
{
    return image_ ? image_->width() : 0;
}
int Surface::height() const
{
    return image_ ? image_->height() : 0;
}

const QImage& Surface::qt() const
{
    static const QImage none;
    return image_ ? *image_ : none;
}
QImage& Surface::qt()
{
    static QImage none;
    return image_ ? *image_ : none;
}

std::uint32_t Surface::pixel(int x, int y) const
{
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return 0xFFFFFFFF;
    return colorref_of(reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x]);
}

void Surface::fill_rect(const Rect& rect, COLORREF color)
{
    if (!image_)
        return;
    const int left = std::max(rect.left, 0), right = std::min(rect.right, image_->width());
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, image_->height());
    const QRgb value = qrgb_of(color);
    for (int y = top; y < bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
        std::fill(row + left, row + std::max(left, right), value);
    }
}

void Surface::line(
    int x0, int y0, int x1, int y1, int width, int style, COLORREF color, const Region* clip)
{
    const Point ends[] = {{x0, y0}, {x1, y1}};
    polyline(ends, 2, width, style, color, clip);
}

// Each segment's outline is filled on its own: outlines joined into one path would be filled with
// one winding count, and where two segments of opposite direction overlap their counts would
// cancel. An opaque fill of one colour paints the same pixels whatever came before it, so only
// the painter and its clip are shared.
void Surface::polyline(
    const Point* points, int count, int width, int style, COLORREF color, const Region* clip)
{
    poly_polyline(points, &count, 1, width, style, color, clip);
}

void Surface::poly_polyline(const Point* points,
                            const int* counts,
                            int polylines,
                            int width,
                            int style,
                            COLORREF color,
                            const Region* clip)
{
    if (!image_ || !points || !counts || polylines <= 0 || (clip && clip->empty()))
        return;
    // The first points of the segments with a length, and the box of every polyline that has
    // one: no painter is begun for none.
    std::vector<const Point*> segments;
    PointBox box;
    std::int64_t at = 0;
    for (int k = 0; k < polylines; ++k) {
        const int n = std::max(counts[k], 0);
        const Point* line = points + at;
        at += n;
        const std::size_t before = segments.size();
        for (int i = 0; i + 1 < n; ++i)
            if (line[i].x != line[i + 1].x || line[i].y != line[i + 1].y)
                segments.push_back(line + i);
        if (segments.size() > before)
            for (int i = 0; i < n; ++i)
                box.add(line[i]);
    }
    if (segments.empty())
        return;
    const PainterClips clips(clip, reach_of(box, width, *image_));
    if (clips.bands.empty())
        return;
    QPainterPathStroker pen;
    set_segment_pen(pen, width, style);
    const QColor fill = qcolor(color);
    if (clips.bands.size() == 1) {
        QPainter p;
        if (!begin_painter(p, *image_, clips, 0))
            return;
        for (const Point* s : segments)
            p.fillPath(segment_outline(pen, s[0].x, s[0].y, s[1].x, s[1].y), fill);
        return;
    }
    // In bands: a segment whose pen reaches the rows of one band only is drawn there as it is
    // drawn without bands. The outline of one that reaches several is made once and kept for
    // them, and each band fills the subpaths of it (a dashed segment's dashes) that reach its
    // rows: a closed subpath adds to the winding of no pixel centre beyond its own rows, so an
    // outline's pixels within a band are those of its subpaths that reach the band. Outlines
    // are kept for a run of segments at a time, as many as kMaxKeptElements allows.
    std::vector<QRect> rows(clips.bands.size());
    for (std::size_t band = 0; band < rows.size(); ++band)
        rows[band] = clips.rows_of(band);
    // The bands lie one below another; the first that can be reached is the first whose bottom
    // row is not above the pen's reach.
    auto several_bands = [&](const Point* s) {
        const std::int64_t top = std::min<std::int64_t>(s[0].y, s[1].y) - pen_margin(width);
        auto r = std::lower_bound(rows.begin(), rows.end(), top,
                                  [](const QRect& r, std::int64_t y) { return r.bottom() < y; });
        std::size_t reached = 0;
        for (; r != rows.end() && reached < 2 && reaches_rows(s[0], s[1], width, *r); ++r)
            ++reached;
        return reached > 1;
    };
    std::vector<KeptOutline> kept;
    std::vector<int> kept_of; // per segment of the run: its kept outline, or -1
    for (std::size_t next = 0; next < segments.size();) {
        const std::size_t first = next;
        kept.clear();
        kept_of.clear();
        std::size_t elements = 0;
        while (next < segments.size() && (kept.empty() || elements < kMaxKeptElements)) {
            const Point* s = segments[next++];
            if (!several_bands(s)) {
                kept_of.push_back(-1);
                continue;
            }
            kept_of.push_back(int(kept.size()));
            kept.emplace_back(segment_outline(pen, s[0].x, s[0].y, s[1].x, s[1].y));
            elements += std::size_t(kept.back().path.elementCount());
        }
        for (std::size_t band = 0; band < clips.bands.size(); ++band) {
            QPainter p;
            if (!begin_painter(p, *image_, clips, band))
                return;
            for (std::size_t i = first; i < next; ++i) {
                const Point* s = segments[i];
                if (!reaches_rows(s[0], s[1], width, rows[band]))
                    continue;
                const int k = kept_of[i - first];
                if (k < 0) {
                    p.fillPath(segment_outline(pen, s[0].x, s[0].y, s[1].x, s[1].y), fill);
                    continue;
                }
                const QPainterPath part = kept[std::size_t(k)].within(rows[band]);
                if (!part.isEmpty())
                    p.fillPath(part, fill);
            }
        }
    }
}

// The pixels are those of the region within the clip, found band by band without asking Qt for
// a region (whose lists it does not check): the memory is that of two bands' spans.
void Surface::fill_region(const Region& region, COLORREF color, const Region* clip)
{
    if (!image_ || region.empty() || (clip && clip->empty()))
        return;
    const QRgb value = qrgb_of(color);
    const std::int64_t w = image_->width(), h = image_->height();
    auto fill = [&](std::int64_t top, std::int64_t bottom, std::int64_t left, std::int64_t right) {
        top = std::max<std::int64_t>(top, 0), bottom = std::min(bottom, h);
        left = std::max<std::int64_t>(left, 0), right = std::min(right, w);
        if (left >= right)
            return;
        for (std::int64_t y = top; y < bottom; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image_->scanLine(int(y)));
            std::fill(row + left, row + right, value);
        }
    };
    if (!clip) {
        for (const QRect& r : region.qt())
            fill(r.top(), std::int64_t(r.top()) + r.height(), r.left(),
                 std::int64_t(r.left()) + r.width());
        return;
    }
    rows::combine(region.qt(), clip->qt(), false,
                  [&](std::int64_t top, std::int64_t bottom, const rows::Spans& spans) {
                      for (const auto& s : spans)
                          fill(top, bottom, s.first, s.second);
                  });
}

// Each row's spans of the polygons are cut to the clip's spans on that row and filled at once:
// no region of the polygons is made, so a fill covering a tall page in many pieces costs the
// memory of its edges and one row.
void Surface::fill_polygons(const Point* points,
                            const int* counts,
                            int polygons,
                            int mode,
                            COLORREF color,
                            const Region* clip)
{
    if (!image_ || (clip && clip->empty()))
        return;
    // The surface's pixels, within the clip's box: rows beyond it are never scanned.
    Rect scanned{0, 0, image_->width(), image_->height()};
    if (clip) {
        const Rect b = clip->bounds();
        scanned = {std::max(scanned.left, b.left), std::max(scanned.top, b.top),
                   std::min(scanned.right, b.right), std::min(scanned.bottom, b.bottom)};
    }
    const QRgb value = qrgb_of(color);
    auto fill = [&](std::int64_t y, std::int64_t left, std::int64_t right) {
        QRgb* row = reinterpret_cast<QRgb*>(image_->scanLine(int(y)));
        std::fill(row + left, row + right, value);
    };
    rows::RegionRows clipRows(clip ? clip->qt() : QRegion());
    rows::scan_polygons(
        points, counts, polygons, mode, &scanned, [&](std::int64_t y, const rows::Spans& spans) {
            if (!clip) {
                for (const auto& s : spans)
                    fill(y, s.first, s.second);
                return;
            }
            auto [first, last] = clipRows.at(y);
            // Both run left to right: the one of a span and a rectangle that ends first is done.
            auto s = spans.begin();
            for (const QRect* r = first; r != last && s != spans.end();) {
                const std::int64_t right = std::int64_t(r->left()) + r->width();
                const std::int64_t from = std::max<std::int64_t>(s->first, r->left());
                const std::int64_t to = std::min(s->second, right);
                if (from < to)
                    fill(y, from, to);
                if (s->second < right)
                    ++s;
                else
                    ++r;
            }
        });
}

void Surface::text_out(
    int x, int y, std::u16string_view text, const Font& font, COLORREF color, const Region* clip)
{
    if (!image_ || text.empty() || (clip && clip->empty()))
        return;
    const QString string = to_qstring(text);
    const QTransform placement = text_placement(x, y, font);
    // The metrics' box covers every pixel the glyphs paint; an em to spare.
    const QRectF box =
        placement.mapRect(QFontMetricsF(font.qt(), image_.get()).boundingRect(string));
    const PainterClips clips(clip, reach_of(box, font.pixel_size() + 2, *image_));
    for (std::size_t band = 0; band < clips.bands.size(); ++band) {
        QPainter p;
        if (!begin_painter(p, *image_, clips, band))
            return;
        p.setFont(font.qt());
        p.setPen(qcolor(color));
        p.setTransform(placement);
        p.drawText(QPointF(0, 0), string);
    }
}

void Surface::text_path(int x,
                        int y,
                        std::u16string_view text,
                        const Font& font,
                        const Brush& brush,
                        COLORREF pen_color,
                        int pen_width,
                        const Region* clip)
{
    if (!image_ || text.empty() || (clip && clip->empty()))
        return;
    QPainterPath path;
    path.addText(QPointF(0, 0), font.qt(), to_qstring(text));
    const QTransform placement = text_placement(x, y, font);
    // The outline's mitres reach at most twice the pen's width beyond the path.
    const int pen = std::max(pen_width, 1);
    const PainterClips clips(
        clip, reach_of(placement.mapRect(path.controlPointRect()), 2 * pen + 2, *image_));
    for (std::size_t band = 0; band < clips.bands.size(); ++band) {
        QPainter p;
        if (!begin_painter(p, *image_, clips, band))
            return;
        p.setTransform(placement);
        p.setBrush(brush.hatch_horizontal ? QBrush(qcolor(brush.color), Qt::HorPattern)
                                          : QBrush(qcolor(brush.color)));
        p.setPen(QPen(qcolor(pen_color), pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPath(path);
    }
}

void Surface::transparent_blit(const Surface& src, int x, int y, COLORREF key, const Region* clip)
{
    if (!image_ || !src.image_)
        return;
    const QRect area = QRect(x, y, src.width(), src.height()).intersected(image_->rect());
    if (area.isEmpty())
        return;
    const QRgb key_rgb = qrgb_of(key) & 0xFFFFFF;
    auto copy = [&](std::int64_t top, std::int64_t bottom, std::int64_t left, std::int64_t right) {
        for (std::int64_t row = top; row < bottom; ++row) {
            QRgb* out = reinterpret_cast<QRgb*>(image_->scanLine(int(row)));
            const QRgb* in = reinterpret_cast<const QRgb*>(src.image_->constScanLine(int(row - y)));
            for (std::int64_t col = left; col < right; ++col) {
                const QRgb p = in[col - x];
                if ((p & 0xFFFFFF) != key_rgb)
                    out[col] = p | 0xFF000000;
            }
        }
    };
    if (!clip) {
        copy(area.top(), area.top() + area.height(), area.left(), area.left() + area.width());
        return;
    }
    // The clip's spans within the picture, found without asking Qt for a region (see fill_region).
    rows::combine(QRegion(area), clip->qt(), false,
                  [&](std::int64_t top, std::int64_t bottom, const rows::Spans& spans) {
                      for (const auto& s : spans)
                          copy(top, bottom, s.first, s.second);
                  });
}

// Halftone stretch: each destination pixel is the average of the source pixels it covers when
// the picture shrinks, the one source pixel under it when it grows. Exactly white areas stay
// exactly white, so the transparent blit leaves them out.
bool Surface::stretch_dib(const BitmapInfo& info, const void* bits, std::size_t bits_size)
{
    const BitmapInfoHeader& h = info.bmiHeader;
    if (!image_ || !bits || h.biWidth <= 0 || h.biHeight == 0)
        return false;
    const int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32)
        return false;
    const std::int64_t sw = h.biWidth;
    const std::int64_t sh = std::abs(std::int64_t(h.biHeight));
    if (sw > kMaxSide || sh > kMaxSide || sw * sh > kMaxPixels)
        return false;
    const std::int64_t stride = dib_stride(sw, bc);
    if (std::uint64_t(stride * sh) > bits_size)
        return false;

    // The colour table of 1, 4 and 8-bit pictures; missing entries are black.
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
        const std::size_t at = std::size_t(i) * 4;
        palette[i] = at + 3 < info.bmiColors.size()
                         ? qRgb(info.bmiColors[at + 2], info.bmiColors[at + 1], info.bmiColors[at])
                         : qRgb(0, 0, 0);
    }
    const auto* base = static_cast<const std::uint8_t*>(bits);
    const bool bottom_up = h.biHeight > 0;
    auto source_pixel = [&](std::int64_t sx, std::int64_t sy) -> QRgb {
        const std::uint8_t* row = base + (bottom_up ? sh - 1 - sy : sy) * stride;
        switch (bc) {
        case 1:
            return palette[(row[sx >> 3] >> (7 - (sx & 7))) & 1];
        case 4:
            return palette[(row[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xF];
        case 8:
            return palette[row[sx]];
        case 24:
            return qRgb(row[sx * 3 + 2], row[sx * 3 + 1], row[sx * 3]);
        default:
            return qRgb(row[sx * 4 + 2], row[sx * 4 + 1], row[sx * 4]);
        }
    };

    const std::int64_t dw = image_->width(), dh = image_->height();
    for (std::int64_t dy = 0; dy < dh; ++dy) {
        const std::int64_t sy0 = dy * sh / dh;
        const std::int64_t sy1 = std::max(sy0 + 1, (dy + 1) * sh / dh);
        QRgb* out = reinterpret_cast<QRgb*>(image_->scanLine(int(dy)));
        for (std::int64_t dx = 0; dx < dw; ++dx) {
            const std::int64_t sx0 = dx * sw / dw;
            const std::int64_t sx1 = std::max(sx0 + 1, (dx + 1) * sw / dw);
            if (sx1 - sx0 == 1 && sy1 - sy0 == 1) {
                out[dx] = source_pixel(sx0, sy0);
                continue;
            }
            std::uint64_t r = 0, g = 0, b = 0;
            for (std::int64_t sy = sy0; sy < sy1; ++sy)
                for (std::int64_t sx = sx0; sx < sx1; ++sx) {
                    const QRgb p = source_pixel(sx, sy);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            const std::uint64_t n = std::uint64_t((sx1 - sx0) * (sy1 - sy0));
            out[dx] = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
        }
    }
    return true;
}

std::vector<std::uint8_t> Surface::dib_bits(int bit_count) const
{
    std::vector<std::uint8_t> out;
    if (!image_ || (bit_count != 24 && bit_count != 32))
        return out;
    const std::int64_t w = image_->width(), h = image_->height();
    const std::int64_t stride = dib_stride(w, bit_count);
    out.assign(std::size_t(stride * h), 0);
    const int bytes = bit_count / 8;
    for (std::int64_t y = 0; y < h; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image_->constScanLine(int(h - 1 - y)));
        std::uint8_t* row = out.data() + y * stride;
        for (std::int64_t x = 0; x < w; ++x) {
            row[x * bytes] = std::uint8_t(qBlue(in[x]));
            row[x * bytes + 1] = std::uint8_t(qGreen(in[x]));
            row[x * bytes + 2] = std::uint8_t(qRed(in[x]));
        }
    }
    return out;
}

std::vector<std::uint8_t> Surface::rgb_rows() const
{
    std::vector<std::uint8_t> out;
    if (!image_)
        return out;
    const std::size_t row = std::size_t(image_->width()) * 3;
    out.resize(row * std::size_t(image_->height()));
    for (int y = 0; y < image_->height(); ++y)
        rgb_row(y, out.data() + std::size_t(y) * row);
    return out;
}

void Surface::rgb_row(int y, std::uint8_t* out) const
{
    if (!image_ || y < 0 || y >= image_->height())
        return;
    const QRgb* in = reinterpret_cast<const QRgb*>(image_->constScanLine(y));
    const int width = image_->width(); // a call into Qt: asked once a row, not once a pixel
    for (int x = 0; x < width; ++x) {
        *out++ = std::uint8_t(qRed(in[x]));
        *out++ = std::uint8_t(qGreen(in[x]));
        *out++ = std::uint8_t(qBlue(in[x]));
    }
}

} // namespace gdi
