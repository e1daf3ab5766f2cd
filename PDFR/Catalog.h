// The document catalog: the page tree, read once by the engine itself, and the base URI of
// relative links.  Named destinations, outlines and the rest stay with Poppler's catalog.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <Object.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/Page.h"

class Catalog;
class LinkDest;
class GooString;

namespace pdfr {

class Catalog
{
public:
    // popplerCatalog: Poppler's catalog of the same document (may be null), for named
    // destinations.  Not ok when the root or its page tree cannot be read: the root or
    // "Pages" is not a dictionary, a node's "Kids" is not an array, a page is not ok, or a
    // node's kids lead back to one of its ancestors.
    Catalog(XRef* xref, ::Catalog* popplerCatalog);

    bool isOk() const { return ok; }
    int getNumPages() const { return static_cast<int>(pages.size()); }
    // Page i, 1-based; null outside 1 to getNumPages().
    Page* getPage(int i) const;
    // The reference of page i, 1-based ({-1, -1} for a direct page dictionary).
    Ref getPageRef(int i) const;
    // The page number of a page reference, 0 when no page has it.
    int findPage(Ref ref) const;
    // The catalog's "URI" "Base" string, against which relative URI links resolve.
    const std::optional<std::string>& getBaseURI() const { return baseURI; }
    // A named destination (through Poppler's catalog); null when unknown.
    std::unique_ptr<LinkDest> findDest(const GooString* name) const;
    ::Catalog* getPopplerCatalog() const { return popplerCatalog; }
    // The document's parsed colour spaces, shared by every page display.
    ColorSpaceCache* getColorSpaceCache() const { return colorSpaces.get(); }

private:
    bool readPageTree(Dict* node, const PageAttrs* attrs, std::vector<Ref>& ancestors, int depth);

    XRef* xref;
    ::Catalog* popplerCatalog;
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<Ref> pageRefs;
    std::optional<std::string> baseURI;
    std::unique_ptr<ColorSpaceCache> colorSpaces;
    bool ok = false;
};

} // namespace pdfr
