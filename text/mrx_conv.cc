#include "text/mrx_conv.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_open.h"
#include "TK/init_conversion.h"
#include "TK/tk_agent.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "TK/tk_threa.h"
#include "TK/tk_utils.h"
#include "text/TextOutputDev.h"

namespace {

constexpr const char* kKeyPath = "Software\\Morrowick\\Mirabond";
constexpr double kDpi = 72; // one device unit per point
constexpr const char* kStandardOutput = "-";

} // namespace

mirabix_convertor::mirabix_convertor() : unexpected_error(tk_console_unexpected), key(kKeyPath)
{
    serialize(false);
    params = std::make_unique<pdfr::GlobalParams>(std::string());
}

mirabix_convertor::~mirabix_convertor() noexcept
{
    // Nothing may leave a destructor: settings that cannot be saved (no memory for them) stay as
    // they were in the file, which is written whole or not at all.
    try {
        serialize(true);
    } catch (const std::exception& e) {
        tk_log(2, "settings not saved: %s", e.what());
    }
    params.reset();
    key.close();
}

bool mirabix_convertor::serialize(bool save)
{
    tk_log(1, "serialize( %d )", save ? 1 : 0);
    if (key.create(&platform_current_user, key.path()) != 0)
        return false;
    if (!save)
        open_on_exit = true;
    bool ok = key.serialize_bool("open on exit", open_on_exit, save);
    ok = key.serialize_string("src", src, save) && ok;
    ok = key.serialize_string("dest", dest, save) && ok;
    ok = key.serialize_secret("password", password, save) && ok;
    key.close();
    return ok;
}

double mirabix_convertor::get_progress() const
{
    tk_log(1, "mirabix_convertor::get_progress");
    const int count = page_count;
    if (count == 0)
        return 0;
    return static_cast<double>(pages_done * 100 / count);
}

// Checks the destination and leaves it an empty file (standard output is left alone).
void mirabix_convertor::prepare_destination() const
{
    if (dest == kStandardOutput)
        return;
    struct stat st;
    if (::stat(dest.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw tk_exception("Destination name should specify a file, not folder.", 1);
    // Truncating the source would destroy it before it is read.
    check_dest_not_source(src, dest);
    errno = 0;
    FILE* f = std::fopen(dest.c_str(), "w+b");
    if (f == nullptr)
        throw tk_exception_ex();
    std::fclose(f);
}

void mirabix_convertor::operator()()
{
    init_conversion scope(done);
    tk_log(3, "src = [%s]\ndest = [%s]", src.c_str(), dest.c_str());
    run_conversion_work(
        [&] {
            pdfr::GlobalParams::instance().checkTextEncoding();
            prepare_destination();

            const std::unique_ptr<pdfr::PDFDoc> doc = pdfr::open_document(src, password);
            page_count = doc->getNumPages();
            tk_log(1, "Document has %d pages", static_cast<int>(page_count));

            text_layout::TextOutputDev device(dest, true);
            if (!device.isOk()) {
                errno = device.openError();
                throw tk_exception_ex();
            }
            while (pages_done < page_count) {
                tk_check_stop(); // a wizard's stop ends the run between pages
                // A turned page is laid out in the quarter turn its text reads in.
                const int page = static_cast<int>(pages_done) + 1;
                pdfr::display_page_upright(*doc, device, page, kDpi, false);
                device.checkWrite();
                tk_log(1, "Right after processing page #%d", static_cast<int>(pages_done));
                ++pages_done;
            }
            device.finish();
        },
        unexpected_error);
}
