// Regions of device pixels on QRegion, which is banded like GDI's regions.
#include <QPolygon>
#include <QRegion>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {
const QRegion& empty_region()
{
    static const QRegion empty;
    return empty;
}
} // namespace

std::int64_t dib_stride(std::int64_t width, int bit_count)
{
    return (std::int64_t(bit_count) * width + 31) / 32 * 4;
}

Region::Region() = default;
Region::Region(const Region& other)
    : region_(other.region_ ? std::make_unique<QRegion>(*other.region_) : nullptr)
{
}
Region& Region::operator=(const Region& other)
{
    if (this != &other)
        region_ = other.region_ ? std::make_unique<QRegion>(*other.region_) : nullptr;
    return *this;
}
Region::Region(Region&&) noexcept = default;
Region& Region::operator=(Region&&) noexcept = default;
Region::~Region() = default;

const QRegion& Region::qt() const
{
    return region_ ? *region_ : empty_region();
}

Region Region::rectangle(int left, int top, int right, int bottom)
{
    Region r;
    if (right > left && bottom > top)
        r.region_ = std::make_unique<QRegion>(
            QRect(left, top, int(std::int64_t(right) - left), int(std::int64_t(bottom) - top)));
    return r;
}

Region Region::polygon(const Point* points, int count, int mode)
{
    Region r;
    if (!points || count < 3)
        return r;
    QPolygon poly(count);
    for (int i = 0; i < count; ++i)
        poly.setPoint(i, points[i].x, points[i].y);
    r.region_ =
        std::make_unique<QRegion>(poly, mode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return r;
}

Region Region::united(const Region& other) const
{
    Region r;
    r.region_ = std::make_unique<QRegion>(qt().united(other.qt()));
    return r;
}

Region Region::intersected(const Region& other) const
{
    Region r;
    r.region_ = std::make_unique<QRegion>(qt().intersected(other.qt()));
    return r;
}

bool Region::empty() const
{
    return qt().isEmpty();
}
bool Region::contains(int x, int y) const
{
    return qt().contains(QPoint(x, y));
}

Rect Region::bounds() const
{
    const QRect b = qt().boundingRect();
    if (b.isEmpty())
        return {};
    return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

} // namespace gdi
