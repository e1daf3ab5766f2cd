/*
 * Turns a page's link annotations into Link objects, each holding a normalised rectangle, a border
 * width and a parsed action it owns. Links walks the resolved Annots array and keeps each
 * Link-subtype dictionary whose Link came out ok. find scans from the end, so where rectangles
 * overlap, the link later in the array wins.
 */
#include "PDFR/Link.h"

#include <algorithm>

namespace pdfr {

Link::Link(Dict* dict, const std::optional<std::string>& baseURI)
{
    Object rect = dict->lookup("Rect");
    if (!rect.isArray() || rect.arrayGetLength() < 4)
        return;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        Object num = rect.arrayGet(i);
        if (!num.isNum())
            return;
        v[i] = num.getNum();
    }
    // Rect corners may come in any order, and min/max normalise them so inRect's plain comparisons
    // hold: [100 50 20 10] gives x1 = 20, x2 = 100, y1 = 10, y2 = 50.
    x1 = std::min(v[0], v[2]);
    x2 = std::max(v[0], v[2]);
    y1 = std::min(v[1], v[3]);
    y2 = std::max(v[1], v[3]);

    Object border = dict->lookup("Border");
    if (border.isArray() && border.arrayGetLength() >= 3) {
        Object width = border.arrayGet(2);
        if (width.isNum())
            borderW = width.getNum();
    }

    // A destination first, else an action dictionary.
    Object dest = dict->lookup("Dest");
    // A present Dest wins even when it fails to parse: A is then never tried and ok stays false.
    if (!dest.isNull() && !dest.isNone()) {
        action = LinkAction::parseDest(&dest);
    } else {
        Object a = dict->lookup("A");
        if (a.isDict())
            action = LinkAction::parseAction(&a, baseURI);
    }
    ok = action && action->isOk();
}

Links::Links(const Object& annots, const std::optional<std::string>& baseURI)
{
    if (!annots.isArray())
        return;
    for (int i = 0; i < annots.arrayGetLength(); ++i) {
        Object annot = annots.arrayGet(i);
        if (!annot.isDict())
            continue;
        Object subtype = annot.dictLookup("Subtype");
        if (!subtype.isName("Link"))
            continue;
        auto link = std::make_unique<Link>(annot.getDict(), baseURI);
        if (link->isOk())
            links.push_back(std::move(link));
    }
}

LinkAction* Links::find(double x, double y) const
{
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        if ((*it)->inRect(x, y))
            return (*it)->getAction();
    }
    return nullptr;
}

} // namespace pdfr
