/*
 * Extends the shared source and destination page with a destination folder and three HTML check
 * boxes. page_init loads the boxes from the engine's global parameters and the converter's
 * single_html flag, and store_settings writes them back, so the options reach the conversion.
 * begin_edit_dest proposes a folder only into an empty destination. on_browse_dest picks a folder,
 * starting from the stored destination or the working directory. check_destination accepts an
 * existing path, refuses an existing file and creates anything else before Next proceeds.
 */
#include "html/wizard/html_sel_file_page.h"

#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>

#include "PDFR/GlobalParams.h"
#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"
#include "VAD2/g_f_dlg.h"
#include "VAD2/g_wiz_sh.h"
#include "html/common_create_path.h"
#include "html/lumbrix_convertor.h"
#include "wizard/wizard_converter.h"

namespace {

constexpr const char* kTag = "lmx_shel";
constexpr const char* kNotAFolder =
    "You should enter path to the resulting HTML files, not a file name";

} // namespace

html_sel_file_page::html_sel_file_page(wizard_converter& access, lumbrix_convertor& converter)
    : sel_file_page(
          access,
          form{"Step 1 of 2", "Path to resulting &HTML files:", "", "", "", dest_rules::html}),
      lumbrix_(converter)
{
    drawing_ = place(new plain_check_box("Convert PDF &drawing"), drawing_id, 7, 102, 95, 10);
    pictures_ = place(new plain_check_box("&Convert pictures"), pictures_id, 110, 102, 90, 10);
    // "&Single": H belongs to the destination's label above.
    single_ = place(new plain_check_box("&Single HTML file"), single_id, 210, 102, 90, 10);
    // All three boxes share one handler: each click passes the clicked box itself to on_checkbox.
    for (QCheckBox* box : {drawing_, pictures_, single_})
        connect(box, &QCheckBox::clicked, this, [this, box] { on_checkbox(box); });
}

bool html_sel_file_page::page_init()
{
    // The base fields load first. The page then reports true whatever the base call returned.
    sel_file_page::page_init();
    const pdfr::GlobalParams& engine = pdfr::GlobalParams::instance();
    drawing_->setChecked(engine.convertGraphics);
    pictures_->setChecked(engine.convertPictures);
    single_->setChecked(lumbrix_.single_html);
    return true;
}

void html_sel_file_page::store_settings()
{
    sel_file_page::store_settings();
    pdfr::GlobalParams& engine = pdfr::GlobalParams::instance();
    engine.convertGraphics = drawing_->isChecked();
    engine.convertPictures = pictures_->isChecked();
    lumbrix_.single_html = single_->isChecked();
}

void html_sel_file_page::begin_edit_dest(const std::string& source)
{
    TK_ASSERT_AT(!source.empty(), kTag, 212);
    tk_log(1, "sel_file_page::begin_edit_dest(%s)", source.c_str());
    // A destination the user already typed is never replaced; only an empty box gets the proposal.
    if (!dest_edit()->text().isEmpty())
        return;
    // "/docs/report.pdf" proposes the folder "/docs/report".
    tk_fname folder(source);
    folder.set_ext("");
    dest_edit()->setText(QString::fromStdString(folder.get_path()));
}

void html_sel_file_page::on_browse_dest()
{
    tk_log(1, "sel_file_page::on_browse_src");
    std::string initial = converter_.task().dest;
    // With no stored destination the browser starts in the working directory. If getcwd fails, for
    // example on a path longer than the buffer, it starts from an empty path.
    if (initial.empty()) {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) != nullptr)
            initial = buffer;
    }
    std::string chosen;
    if (!browse_for_folder(nullptr, "Select destination folder", initial, chosen)) {
        tk_log(1, "SHBrowseFolder failed");
        return;
    }
    tk_log(1, "Got path: %s", chosen.c_str());
    // An empty choice leaves the destination box as it was.
    if (!chosen.empty())
        dest_edit()->setText(QString::fromStdString(chosen));
}

bool html_sel_file_page::check_destination()
{
    const std::string& dest = converter_.task().dest;
    // An existing folder passes unchanged. A plain file such as page.html fails this check and is
    // caught by the next one.
    if (tk_is_path_exist(dest))
        return true;
    if (tk_is_file_exist(dest, tk_probe_read)) {
        wizard_shell::error(kNotAFolder);
        return false;
    }
    // A folder that cannot be made is not the page's to report: the failure leaves the page,
    // the wizard closes and the program start reports it.
    common_create_path(dest);
    return true;
}
