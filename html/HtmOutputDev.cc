/*
 * Collects a page's text from the renderer's callbacks and writes it as HTML at the page end.
 * startPage clears the text page. updateFont, beginString, drawChar and endString build its words,
 * while characters that advance vertically go to the forwarding renderer. drawLink then marks the
 * words under a link. endPage finishes the picture, lays out the words, opens the page file, saves
 * the picture, and writes the head, the picture block and the text through the page writer. The
 * font scale and, in single-file mode, the top offset carry over from one page to the next.
 */
#include "html/HtmOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <Link.h>

#include "PDFR/GfxState.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/Link.h"
#include "PDFR/PBMOutputDev.h"
#include "PDFR/link_area.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "html/HtmEscape.h"

namespace {

constexpr const char* kTag = "HtmOutputDev.cc";
constexpr const char* kCannotOpen = "Cannot open destination file";
constexpr const char* kCannotWrite = "Cannot write destination file";
constexpr double kDefaultBaseSize = 10.0; // pixels, the body's size on a page without text

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Clears the device's page-file pointer when the page end leaves, also by an exception.
struct FileScope
{
    // Bound to the device's file member, which would otherwise keep pointing at a closed stream.
    std::FILE*& slot;
    ~FileScope() { slot = nullptr; }
};

// The body's font size: the mean effective size of the page's words in pixels.
double baseSize(const html_layout::TextPage& page, double scale, double p)
{
    double sum = 0;
    long count = 0;
    // Sums each word's size scaled by its sizeScale and the pixels per point: words of 12 px and 8
    // px give 10.0.
    for (const html_layout::TextLine* l = page.lines; l; l = l->pageNext)
        for (const html_layout::TextWord* w = l->words; w; w = w->next) {
            sum += html_layout::wordFontSize(*w, scale) * w->sizeScale * p;
            ++count;
        }
    // No words, a zero total or an overflowed sum fall back to 10 pixels.
    if (sum == 0 || count == 0 || !std::isfinite(sum))
        return kDefaultBaseSize;
    return sum / static_cast<double>(count);
}

// Blank width for the word builder: selects the face on the given metrics and measures one space,
// which leaves that font selected there.
double blankThroughMetrics(void* ctx, const std::string& face, float size, bool bold, bool italic)
{
    auto* m = static_cast<html_layout::HtmMetrics*>(ctx);
    m->setFont(face, size, bold, italic);
    return m->width(" ");
}

} // namespace

HtmOutputDev::HtmOutputDev(const std::string& title_, bool single_, int pageCount_)
    : title(title_), single(single_), pageCount(pageCount_)
{
    tk_log(2, "HtmOutputDev::ctor");
}

HtmOutputDev::~HtmOutputDev() noexcept = default;

void HtmOutputDev::setMetrics(html_layout::HtmMetrics* m)
{
    metrics = m;
    if (m)
        text.setBlankMeasure(blankThroughMetrics, m);
    else
        text.setBlankMeasure(nullptr, nullptr);
}

// The forwarding device starts first, so the page bitmap is ready before any character reaches
// drawChar.
void HtmOutputDev::startPage(int pageNumArg, pdfr::GfxState* state)
{
    pdfr::ForwardingOutputDev::startPage(pageNumArg, state);
    tk_log(2, "TextPage::startPage ");
    text.clear();
    if (state)
        text.setPageSize(state->getPageWidth(), state->getPageHeight());
    else
        text.setPageSize(0, 0);
}

void HtmOutputDev::drawLink(pdfr::Link* link, pdfr::Catalog* /*catalog*/)
{
    tk_log(2, "HtmOutputDev::drawLink");
    TK_ASSERT_AT(link != nullptr, kTag, 181);
    // Words take the action of a valid link whatever its kind; the page writer makes anchors only
    // of URI actions.
    if (!link->isOk())
        return;
    const LinkAction* action = link->getAction();
    // Every word whose device origin lies in the link's device area, whether it began a string
    // or was begun inside one after a blank or a gap.
    const pdfr::link_area area = pdfr::link_device_area(*link, defCTM);
    // Walks the words before coalesce, in creation order; a later link overwrites an earlier
    // link's action on the same word.
    for (html_layout::TextWord* w = text.words; w != nullptr; w = w->next)
        if (area.contains(w->originX, w->originY))
            w->link = action;
}

void HtmOutputDev::updateFont(pdfr::GfxState* state)
{
    text.updateFont(state);
}

void HtmOutputDev::beginString(pdfr::GfxState* state, const GooString* /*s*/)
{
    text.beginWord(state, state->getCurX(), state->getCurY());
}

void HtmOutputDev::endString(pdfr::GfxState* /*state*/)
{
    text.endWord();
}

void HtmOutputDev::drawChar(pdfr::GfxState* state,
                            double x,
                            double y,
                            double dx,
                            double dy,
                            double originX,
                            double originY,
                            pdfr::CharCode code,
                            const pdfr::Unicode16* u,
                            int uLen)
{
    const double* m = state->getCTM();
    // The advance through the CTM's linear part, without translation. An identity CTM with dx = 0,
    // dy = 10 gives tdx = 0, tdy = 10, so the glyph goes to the picture; dx = 10, dy = 0 stays
    // text.
    const double tdx = dx * m[0] + dy * m[2];
    const double tdy = dx * m[1] + dy * m[3];
    if (std::fabs(tdx) <= 1 && std::fabs(tdy) >= 1) {
        // Text that runs down the page is painted into the page picture.
        renderer().drawChar(state, x, y, dx, dy, originX, originY, code, u, uLen);
        return;
    }
    text.addChar(state, x, y, dx, dy, code, u, uLen);
}

void HtmOutputDev::endPage()
{
    tk_log(2, "HtmOutputDev::endPage");
    const int n = pageNum;
    // The drawing the underline detector still holds back belongs to the page picture, which
    // the converter saves after the page; which characters are underlined does not change.
    finish_page_picture();
    // Layout uses the scale that the previous page's last line left, 1.0 on the first page.
    text.coalesce(scale);

    char name[32];
    const char* mode = "wb";
    if (single) {
        std::snprintf(name, sizeof name, "%s", "index.html");
        // Page 1 truncates index.html and later pages append to it; separate page files are always
        // truncated.
        mode = n == 1 ? "wb" : "ab";
    } else {
        std::snprintf(name, sizeof name, "page_%03d.html", n);
    }
    // Owned here until the explicit close below, so a throw from the picture or the writer still
    // closes it.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name, mode));
    if (!f)
        throw tk_exception(kCannotOpen, 1);
    file = f.get();
    FileScope scope{file};
    // The picture before the page's HTML, so that the HTML refers to no picture that is missing,
    // empty or cut off.
    const bool picture = !savePicture || savePicture(n);

    html_layout::HtmScreenMetrics screen;
    html_layout::HtmMetrics& mt = metrics ? *metrics : screen;
    const double p = mt.pixelsPerPoint();
    auto put = [&](const std::string& s) { writeFn(file, s.data(), static_cast<int>(s.size())); };

    // The head is written once per page file, or with page 1 only in single mode; its body size
    // comes from this page's words alone.
    if (!single || n == 1) {
        const std::string a = htm_fixed1(baseSize(text, scale, p));
        const std::string style = "<style type=\"text/css\">\n<!--\nbody { font-family: Arial; "
                                  "font-size: " +
                                  a +
                                  "px }\n.pos { position: absolute; z-index: 0; left: 0px; "
                                  "top: 0px }\n-->\n</style>\n</head>\n";
        if (single) {
            put("<html>\n<head>\n<title>" + htm_escape_text(title) + "</title>\n" + style +
                "<body>\n<nobr><nowrap>\n");
        } else {
            put("<html>\n<head>\n<title>.</title>\n<script language=\"javascript\" "
                "src=\"func.js\"></script>\n<script type=\"text/javascript\">\n<!--\n    var "
                "pagetitle=\"" +
                htm_escape_js_string(title) + " - page " + std::to_string(n) + " of " +
                std::to_string(pageCount) +
                "\";\n    var zoomlevel=100;\n    var oldzoom=100;\n    var "
                "lastsize=0;\n//-->\n</script>\n" +
                style + "<body  id=\"" + a + "\" onload=\"setpagenum(" + std::to_string(n) +
                ")\">\n<nobr><nowrap>\n");
        }
    }

    const double pw = text.pageWidth, ph = text.pageHeight;
    // Rounded up to whole pixels: a width of 612.3 gives W = 613; a non-finite size gives 0.
    const int W = std::isfinite(pw) ? htm_trunc(std::ceil(pw)) : 0;
    const int H = std::isfinite(ph) ? htm_trunc(std::ceil(ph)) : 0;
    if (picture) {
        char name[32];
        std::snprintf(name, sizeof name, "page_%03d.jpg", n);
        put("<div class=\"pos\" id=\"_0:0\" style=\"top:" + std::to_string(topOffset) +
            "\">\n<img name=\"_" + std::to_string(H) + ":" + std::to_string(W) + "\" src=\"" +
            name + "\" height=\"" + std::to_string(H) + "\" width=\"" + std::to_string(W) +
            "\" border=\"0\" usemap=\"#Map\"></div>\n");
    }

    html_layout::HtmDumpContext ctx;
    ctx.metrics = &mt;
    // dump resets and updates scale line by line through this pointer; fontScale() reports it and
    // the next page's coalesce uses it.
    ctx.fontScale = &scale;
    ctx.topOffset = topOffset;
    // Without a text encoding, dump writes no text, so the page keeps only its head, picture and
    // closing tags.
    ctx.hasEncoding = !pdfr::GlobalParams::exists() ||
                      pdfr::GlobalParams::instance().getTextEncoding() != nullptr;
    text.dump(file, writeFn, ctx);

    pdf_uline_processor::instance().flush();

    // The single file is closed only after the page numbered pageCount.
    if (!single || n == pageCount)
        put("</nowrap></nobr>\n</body>\n</html>\n");

    // The error flag is read before closing, since the stream is gone after fclose; a failed close
    // counts as a write failure too.
    const bool failed = std::ferror(file) != 0;
    file = nullptr;
    // release hands the stream to fclose, so the unique_ptr does not close it a second time.
    const bool closeFailed = std::fclose(f.release()) != 0;
    if (failed || closeFailed)
        throw tk_exception(kCannotWrite, 1);
    if (single)
        topOffset = htm_clamp(std::int64_t{topOffset} + H);
    // The counter advances only after a complete write; a throw leaves it on the failed page.
    ++pageNum;
}
