/*
 * Builds the engine's own list of pages by walking the page tree from the catalog root's Pages
 * dictionary depth first, so page numbers follow tree order. Each page's reference is stored at
 * the same index in a parallel list, which lets getPageRef and findPage map between page numbers
 * and references. A kid leading back to an ancestor, a tree deeper than the limit, or an
 * unreadable node leaves the catalog not ok. Named destinations go to Poppler's catalog.
 */
#include "PDFR/Catalog.h"

#include <algorithm>

#include <Catalog.h>
#include <Link.h>
#include <XRef.h>

namespace pdfr {

namespace {

constexpr int kMaxTreeDepth = 1000; // page-tree levels; a deeper tree is unreadable

} // namespace

Catalog::Catalog(XRef* xrefA, ::Catalog* popplerCatalogA)
    : xref(xrefA), popplerCatalog(popplerCatalogA),
      colorSpaces(std::make_unique<ColorSpaceCache>())
{
    if (!xref)
        return;
    Object root = xref->getCatalog();
    if (!root.isDict())
        return;
    Object pagesObj = root.dictLookup("Pages");
    if (!pagesObj.isDict())
        return;

    // The root Pages node goes on the ancestor list first, so a kid pointing back to it is refused
    // too.
    std::vector<Ref> ancestors;
    const Object& pagesRef = root.dictLookupNF("Pages");
    if (pagesRef.isRef())
        ancestors.push_back(pagesRef.getRef());
    PageAttrs rootAttrs;
    if (!readPageTree(pagesObj.getDict(), &rootAttrs, ancestors, 0))
        return;

    Object uri = root.dictLookup("URI");
    if (uri.isDict()) {
        Object base = uri.dictLookup("Base");
        if (base.isString())
            baseURI = base.getString()->toStr();
    }
    // Reached only when the whole tree has been read; any early return leaves ok false.
    ok = true;
}

bool Catalog::readPageTree(Dict* node,
                           const PageAttrs* parentAttrs,
                           std::vector<Ref>& ancestors,
                           int depth)
{
    if (depth > kMaxTreeDepth)
        return false;
    PageAttrs attrs(parentAttrs, node);
    Object kids = node->lookup("Kids");
    if (!kids.isArray())
        return false;
    for (int i = 0; i < kids.arrayGetLength(); ++i) {
        const Object& kidRef = kids.arrayGetNF(i);
        // Kids leading back to an ancestor would make the tree endless.
        if (kidRef.isRef() &&
            std::find(ancestors.begin(), ancestors.end(), kidRef.getRef()) != ancestors.end())
            return false;
        Object kid = kids.arrayGet(i);
        if (kid.isDict("Page")) {
            auto page =
                std::make_unique<Page>(xref, static_cast<int>(pages.size()) + 1, kid.getDict(),
                                       std::make_unique<PageAttrs>(&attrs, kid.getDict()));
            if (!page->isOk())
                return false;
            pages.push_back(std::move(page));
            // Keeps pageRefs index-aligned with pages; a direct page dictionary gets {-1, -1}.
            pageRefs.push_back(kidRef.isRef() ? kidRef.getRef() : Ref{-1, -1});
        } else if (kid.isDict()) {
            // A node without /Type is taken as a Pages node.
            if (kidRef.isRef())
                ancestors.push_back(kidRef.getRef());
            const bool read = readPageTree(kid.getDict(), &attrs, ancestors, depth + 1);
            // Popped once the subtree is done, so siblings may share a reference; only a true
            // ancestor is refused.
            if (kidRef.isRef())
                ancestors.pop_back();
            if (!read)
                return false;
        }
        // Any other kid is skipped.
    }
    return true;
}

Page* Catalog::getPage(int i) const
{
    // Numbers are 1-based: page 1 is pages[0].
    if (i < 1 || i > getNumPages())
        return nullptr;
    return pages[i - 1].get();
}

Ref Catalog::getPageRef(int i) const
{
    if (i < 1 || i > getNumPages())
        return Ref{-1, -1};
    return pageRefs[i - 1];
}

int Catalog::findPage(Ref ref) const
{
    for (size_t i = 0; i < pageRefs.size(); ++i) {
        if (pageRefs[i] == ref)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::unique_ptr<LinkDest> Catalog::findDest(const GooString* name) const
{
    if (!popplerCatalog || !name)
        return nullptr;
    return popplerCatalog->findDest(name);
}

} // namespace pdfr
