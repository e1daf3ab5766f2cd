// Link annotations of a page: rectangle, border width and Poppler's action (URI actions
// resolved against the catalog's base URI).  The actions live as long as their Links.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <Link.h>
#include <Object.h>

namespace pdfr {

class Link
{
public:
    // A link annotation dictionary.  Ok when its Rect is an array of four numbers and it has
    // an action ("Dest" first, else an "A" dictionary) that Poppler can parse.
    Link(Dict* dict, const std::optional<std::string>& baseURI);

    bool isOk() const { return ok; }
    // Whether (x, y) in default user space lies in the rectangle, edges included.
    bool inRect(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    LinkAction* getAction() const { return action.get(); }
    void getRect(double* xa1, double* ya1, double* xa2, double* ya2) const
    {
        *xa1 = x1;
        *ya1 = y1;
        *xa2 = x2;
        *ya2 = y2;
    }
    double getBorderWidth() const { return borderW; }

private:
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double borderW = 1;
    std::unique_ptr<LinkAction> action;
    bool ok = false;
};

class Links
{
public:
    // annots: the page's "Annots" entry, resolved.  Every dictionary element of subtype Link
    // whose link is ok is kept, in the array's order.
    Links(const Object& annots, const std::optional<std::string>& baseURI);

    int getNumLinks() const { return static_cast<int>(links.size()); }
    Link* getLink(int i) const { return links[i].get(); }
    // The action of the last link holding (x, y), or null.
    LinkAction* find(double x, double y) const;
    bool onLink(double x, double y) const { return find(x, y) != nullptr; }

private:
    std::vector<std::unique_ptr<Link>> links;
};

} // namespace pdfr
