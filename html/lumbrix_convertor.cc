#include "html/lumbrix_convertor.h"

#include <cstdio>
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
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "html/HtmOutputDev.h"
#include "html/html_files_collection.h"

namespace {

constexpr const char* kKeyPath = "Software\\Morrowick\\Lumbrel";
constexpr const char* kTag = "lmx_conv.cc";

// Saves the page bitmap as the picture of the page in the current folder. A picture that cannot
// be made or written completely is reported for its page at the continue level; the page goes
// on without it (no empty or cut file stays behind).
bool save_picture_of_page(int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "page_%03d.jpg", page);
    try {
        pdfr::save_page_picture(name);
        return true;
    } catch (const tk_exception& e) {
        // The page's context holds for this report only: a failure that later ends the run
        // belongs to no page.
        error_handler& handler = error_handler::instance();
        const std::string previous = handler.context;
        char context[32];
        std::snprintf(context, sizeof context, "Page %d", page);
        handler.context = context;
        handler.handle(e, true);
        handler.context = previous;
        return false;
    }
}

} // namespace

lumbrix_convertor::lumbrix_convertor(lumbrix_build build)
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
    if (build_ == lumbrix_build::wizard) {
        serialize(false);
        engine.convertGraphics = convert_graphics;
        engine.convertPictures = convert_pictures;
    } else {
        single_html = false;
        convert_graphics = true;
        convert_pictures = true;
        engine.convertGraphics = true;
        engine.convertPictures = true;
    }
}

lumbrix_convertor::~lumbrix_convertor() noexcept
{
    if (build_ == lumbrix_build::wizard && pdfr::GlobalParams::exists()) {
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

bool lumbrix_convertor::serialize(bool save)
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
    ok = flag("single html", single_html, false) && ok;
    ok = key.serialize_string("src", src, save) && ok;
    key.close();
    return ok;
}

double lumbrix_convertor::get_progress() const
{
    const std::uint32_t count = page_count;
    if (count == 0)
        return 0;
    const std::uint32_t done_pages = pages_done;
    return static_cast<double>(done_pages * 100u / count);
}

// One conversion. The destination folder is the current folder for the whole run, so every
// file of the page set is written there and nowhere else; the source path is made absolute
// before the folder changes. Any failure ends the run (pages written so far stay).
void lumbrix_convertor::operator()()
{
    tk_log(1, "lumbrix_convertor::operator()");
    tk_log(3, "src = [%s]\ndest = [%s]", src.c_str(), dest.c_str());
    init_conversion scope(done);
    run_conversion_work(
        [&] {
            // An empty destination would make the program's own folder current.
            TK_ASSERT_AT(!src.empty() && !dest.empty(), kTag, 96);
            pdfr::GlobalParams::instance().checkTextEncoding();
            const std::string source = tk_fname(src).get_path();
            // The folder as common_create_path made it: "." and ".." resolved in the name.
            tk_dir_keeper folder(tk_fname(dest).get_path());
            if (!folder.changed)
                throw tk_exception_ex();

            const std::unique_ptr<pdfr::PDFDoc> doc = pdfr::open_document(source, password);
            tk_log(1, "tk_file_name=%s", tk_fname(dest).fname.c_str());
            page_count = static_cast<std::uint32_t>(doc->getNumPages());

            pdf_uline_processor ulines;
            if (!single_html) {
                html_files_collection files(source, static_cast<int>(page_count));
                files.generate();
            }
            HtmOutputDev device(source, single_html, static_cast<int>(page_count));
            // Each page's picture is saved at its page end, before the HTML that shows it.
            device.savePicture = save_picture_of_page;
            while (pages_done < page_count) {
                tk_check_stop();
                const int page = static_cast<int>(pages_done) + 1;
                // A turned page is laid out in the quarter turn its text reads in; the page
                // size, the page picture and the link areas follow that turn.
                pdfr::display_page_upright(*doc, device, page, dpi, true);
                tk_log(1, "Right after processing page #%d", page);
                ++pages_done;
            }
        },
        unexpected_error);
}
