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

#include "platform/gdi/gdi.h"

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

// Begins the painter of one call: aliased geometry and, under a clip, the part of the clip within
// `reach`, the pixels the call can paint. Qt sets a clip region up with a list of spans of its
// rows times its rectangles, once a painter: 4,800 squares over a page cost 3 ms, the few around
// one short line 20 us. Nothing beyond the reach is painted, so the pixels are those of the
// whole clip. False, with nothing begun, when no pixel of the clip lies within reach.
bool begin_painter(QPainter& p, QImage& image, const Region* clip, const QRect& reach)
{
    QRegion cut;
    if (clip) {
        cut = clip->qt().intersected(reach);
        if (cut.isEmpty())
            return false;
    }
    if (!p.begin(&image))
        return false;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (clip)
        p.setClipRegion(cut);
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

// The pixels of the image that lines of the pen between the points can paint: the points' box
// widened by half the pen and by the half-pixel shift of segment_outline, with a pixel to spare.
QRect reach_of(const Point* points, int count, int width, const QImage& image)
{
    std::int64_t left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min<std::int64_t>(left, points[i].x);
        right = std::max<std::int64_t>(right, points[i].x);
        top = std::min<std::int64_t>(top, points[i].y);
        bottom = std::max<std::int64_t>(bottom, points[i].y);
    }
    const double margin = std::max(width, 1) / 2 + 2;
    return pixels_within(double(left) - margin, double(top) - margin, double(right) + 1 + margin,
                         double(bottom) + 1 + margin, image);
}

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
    if (!image_ || !points || count < 2 || (clip && clip->empty()))
        return;
    QPainterPathStroker pen;
    set_segment_pen(pen, width, style);
    const QColor fill = qcolor(color);
    QPainter p; // begun by the first segment with a length
    for (int i = 0; i + 1 < count; ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1];
        if (a.x == b.x && a.y == b.y)
            continue;
        if (!p.isActive() &&
            !begin_painter(p, *image_, clip, reach_of(points, count, width, *image_)))
            return;
        p.fillPath(segment_outline(pen, a.x, a.y, b.x, b.y), fill);
    }
}

void Surface::fill_region(const Region& region, COLORREF color, const Region* clip)
{
    if (!image_)
        return;
    QRegion area = region.qt().intersected(image_->rect());
    if (clip)
        area = area.intersected(clip->qt());
    const QRgb value = qrgb_of(color);
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
            std::fill(row + r.left(), row + r.right() + 1, value);
        }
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
    QPainter p;
    if (!begin_painter(p, *image_, clip, reach_of(box, font.pixel_size() + 2, *image_)))
        return;
    p.setFont(font.qt());
    p.setPen(qcolor(color));
    p.setTransform(placement);
    p.drawText(QPointF(0, 0), string);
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
    QPainter p;
    if (!begin_painter(p, *image_, clip,
                       reach_of(placement.mapRect(path.controlPointRect()), 2 * pen + 2, *image_)))
        return;
    p.setTransform(placement);
    p.setBrush(brush.hatch_horizontal ? QBrush(qcolor(brush.color), Qt::HorPattern)
                                      : QBrush(qcolor(brush.color)));
    p.setPen(QPen(qcolor(pen_color), pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
}

void Surface::transparent_blit(const Surface& src, int x, int y, COLORREF key, const Region* clip)
{
    if (!image_ || !src.image_)
        return;
    QRegion area = QRegion(QRect(x, y, src.width(), src.height())).intersected(image_->rect());
    if (clip)
        area = area.intersected(clip->qt());
    const QRgb key_rgb = qrgb_of(key) & 0xFFFFFF;
    for (const QRect& r : area)
        for (int row = r.top(); row <= r.bottom(); ++row) {
            QRgb* out = reinterpret_cast<QRgb*>(image_->scanLine(row));
            const QRgb* in = reinterpret_cast<const QRgb*>(src.image_->constScanLine(row - y));
            for (int col = r.left(); col <= r.right(); ++col) {
                const QRgb p = in[col - x];
                if ((p & 0xFFFFFF) != key_rgb)
                    out[col] = p | 0xFF000000;
            }
        }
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
