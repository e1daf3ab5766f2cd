#include "word/kestrix_convertor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/page_picture.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"
#include "PDFR/pdf_uline_processor.h"
#include "TK/error_handler.h"
#include "TK/init_conversion.h"
#include "TK/tk_agent.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "platform/gdi/gdi.h"
#include "word/RtfOutputDev.h"

namespace {

constexpr const char* kKeyPath = "Software\\Morrowick\\Kestrine";
constexpr const char* kTag = "ksx_conv.cc";
constexpr double kDpi = 72; // one pixel per point: twips = pixels × 20

// A temporary file in $TMPDIR (else /tmp), removed from its folder at once: it disappears
// when closed, whatever happens to the conversion. Null when it cannot be made.
std::FILE* open_temporary()
{
    const char* dir = std::getenv("TMPDIR");
    std::string name = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    name += "/ksxpictXXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return nullptr;
    ::unlink(name.c_str());
    std::FILE* f = ::fdopen(fd, "w+b");
    if (f == nullptr)
        ::close(fd);
    return f;
}

// The page picture as a picture shape behind the text, anchored at the page's top-left corner.
void write_picture_shape(RtfOutputDev& dev, std::FILE* jpeg, std::uint32_t w, std::uint32_t h)
{
    std::FILE* f = dev.file;
    std::fputs("{\\shp\n {\\*\\shpinst\\shpleft0\\shptop0", f);
    std::fprintf(f, "\\shpright%d\\shpbottom%d\n", static_cast<int>(w * 20.0),
                 static_cast<int>(h * 20.0));
    std::fputs("\\shpfhdr0\\shpbxpage\\shpbypage", f);
    std::fputs("\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0\n", f);
    std::fputs("{\\sp{\\sn shapeType}{\\sv 75}}\n", f);
    std::fputs("{\\sp{\\sn pib}{\\sv {\\pict", f);
    std::fputs("\\jpegblip", f);
    std::fprintf(f, "\\picw%d \\pich%d\n", static_cast<int>(w), static_cast<int>(h));
    std::fprintf(f, "\\picwgoal%d \\pichgoal%d\n", static_cast<int>(w * 20),
                 static_cast<int>(h * 20));
    std::fputs("\\picscalex100 \\picscaley100\n", f);
    std::rewind(jpeg);
    for (int c; (c = std::fgetc(jpeg)) != EOF;)
        dev.writeHexByte(c, jpeg);
    std::fputs("\n}}}\n{\\sp{\\sn fRecolorFillAsPicture}{\\sv 0}}", f);
    std::fputs("\n{\\sp{\\sn posrelh}{\\sv 1}}\n{\\sp{\\sn posrelv}{\\sv 1}}", f);
    std::fputs("\n{\\sp{\\sn fAllowOverlap}{\\sv 1}}", f);
    std::fputs("\n{\\sp{\\sn fBehindDocument}{\\sv 1}}\n}}", f);
}

} // namespace

kestrix_convertor::kestrix_convertor(kestrix_build build)
    : unexpected_error(tk_console_unexpected), build_(build), key(kKeyPath)
{
    password.clear();
    pages_done = 0;
    page_count = 0;
    // The engine's parameters belong to the converter; a program that made its own before
    // (a test program) keeps them.
    if (!pdfr::GlobalParams::exists())
        params = std::make_unique<pdfr::GlobalParams>(std::string());
    pdfr::GlobalParams& engine = pdfr::GlobalParams::instance();
    if (build_ == kestrix_build::wizard) {
        serialize(false);
        engine.convertGraphics = convert_graphics;
        engine.convertPictures = convert_pictures;
    } else {
        engine.convertGraphics = true;
        engine.convertPictures = true;
        tables_mode = false;
        xp_mode = false;
        noframe_mode = false;
        physLayout_mode = false;
    }
}

kestrix_convertor::~kestrix_convertor() noexcept
{
    if (build_ == kestrix_build::wizard && pdfr::GlobalParams::exists()) {
        convert_graphics = pdfr::GlobalParams::instance().convertGraphics;
        convert_pictures = pdfr::GlobalParams::instance().convertPictures;
        // Nothing may leave a destructor: settings that cannot be saved (no memory for them)
        // stay as they were in the file, which is written whole or not at all.
        try {
            serialize(true);
        } catch (const std::exception& e) {
            tk_log(2, "settings not saved: %s", e.what());
        }
    }
    params.reset();
    password.clear();
    key.close();
}

bool kestrix_convertor::serialize(bool save)
{
    tk_log(1, "serialize( %d )", save ? 1 : 0);
    if (key.create(&platform_current_user, key.path()) != 0)
        return false;
    auto flag = [&](const char* name, bool& value, bool def) {
        if (!save)
            value = def;
        return key.serialize_bool(name, value, save);
    };
    bool ok = flag("convert graphics", convert_graphics, true);
    ok = flag("convert pictures", convert_pictures, true) && ok;
    ok = key.serialize_string("dest", dest, save) && ok;
    ok = flag("open on exit", open_on_exit, true) && ok;
    ok = key.serialize_secret("password", password, save) && ok;
    ok = key.serialize_string("src", src, save) && ok;
    ok = flag("tables_mode", tables_mode, false) && ok;
    ok = flag("noframe_mode", noframe_mode, false) && ok;
    ok = flag("physLayout_mode", physLayout_mode, false) && ok;
    ok = flag("xp_mode", xp_mode, true) && ok;
    key.close();
    return ok;
}

double kestrix_convertor::get_progress() const
{
    const std::uint32_t count = page_count;
    if (count == 0)
        return 0;
    const std::uint32_t done_pages = pages_done;
    return static_cast<double>(done_pages * 100u / count);
}

// One conversion. Every failure is reported here: a failure inside a page goes to the error
// handler with the context "Page N" and the page is still flushed and counted; a failure
// outside the pages ends the conversion. The RTF document is closed explicitly after the last
// page, so that a full disk is reported instead of a truncated document taken as a success.
void kestrix_convertor::operator()()
{
    tk_log(1, "kestrix_convertor::operator()");
    init_conversion scope(done);
    TK_ASSERT_AT(!src.empty() && !dest.empty(), kTag, 73);
    tk_log(3, "src = [%s]\ndest = [%s]", src.c_str(), dest.c_str());
    run_conversion_work(
        [&] {
            // Writing the destination would destroy the source before it is read.
            check_dest_not_source(src, dest);
            const std::unique_ptr<pdfr::PDFDoc> doc = pdfr::open_document(src, password);
            page_count = static_cast<std::uint32_t>(doc->getNumPages());

            pdf_uline_processor ulines;
            RtfOutputDev device(dest, physLayout_mode, false, false);
            while (pages_done < page_count) {
                tk_check_stop();
                const int page = static_cast<int>(pages_done) + 1;
                try {
                    // A turned page is laid out in the quarter turn its text reads in; the
                    // page size, the page picture and the link areas follow that turn.
                    pdfr::display_page_upright(*doc, device, page, kDpi, true);
                    tk_log(1, "Right after processing page #%d", static_cast<int>(pages_done));
                    std::unique_ptr<std::FILE, int (*)(std::FILE*)> tmp(
                        open_picture_file ? open_picture_file() : open_temporary(), &std::fclose);
                    if (!tmp)
                        throw tk_exception(pdfr::kCannotOpenPicture, 0);
                    // A picture that was not made (a page beyond the bitmap's caps or below one
                    // pixel) or cut off by a full temporary folder is reported for the page,
                    // which goes without a picture shape rather than with an empty or broken one.
                    const pdfr::page_picture_size size = pdfr::write_page_picture(tmp.get());
                    write_picture_shape(RtfOutputDev::instance(), tmp.get(), size.width,
                                        size.height);
                } catch (const tk_exception& e) {
                    // A file that changed under the conversion ends it: the pages still to
                    // come cannot be read as they were.
                    if (!doc->fileUnchanged())
                        throw;
                    char context[32];
                    std::snprintf(context, sizeof context, "Page %d", page);
                    error_handler::instance().context = context;
                    error_handler::instance().handle(e, true);
                }
                RtfOutputDev::instance().flushPage();
                RtfOutputDev::instance().checkWrite();
                ++pages_done;
            }
            device.close();
        },
        unexpected_error);
}
