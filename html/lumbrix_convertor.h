// The Lumbrel converter: holds the product's settings under the registry key
// "Software\Morrowick\Lumbrel", creates the engine's parameters, reports the progress and
// converts one PDF document into a folder of HTML pages over JPEG page pictures, or into one
// HTML file. One instance per program: the wizard keeps it for the whole run and converts on its
// worker thread; lmxagent converts on its only thread. The HTML device reads the page count and
// the single-file switch through its registration.
//
// Two builds: the wizard build loads the seven settings at construction and saves them at
// destruction (the password always as an empty text: it is never stored in clear); the console
// build never opens the key and turns drawing and pictures on.
//
// Files of one conversion, all in the destination folder:
//   page mode         the frame files (html_files_collection.h), then per page
//                     "page_%03d.html" and "page_%03d.jpg"
//   single-file mode  "index.html" with every page, and per page "page_%03d.jpg"
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "TK/tk_regk.h"
#include "TK/tk_singl.h"
#include "TK/tk_threa.h"

namespace pdfr {
class GlobalParams;
}

enum class lumbrix_build { wizard, console };

class lumbrix_convertor : public tk_converter, public tk_singleton<lumbrix_convertor>
{
public:
    explicit lumbrix_convertor(lumbrix_build build = lumbrix_build::wizard);
    ~lumbrix_convertor() noexcept override;

    // Loads (save false) or saves the seven values; true only when every value was transferred.
    // False at once when the key cannot be opened.
    bool serialize(bool save);
    // Percent of the pages finished, in whole numbers; 0 before the page count is known.
    double get_progress() const;
    // One conversion of src into the folder dest, which must exist (common_create_path).
    void operator()() override;

    lumbrix_build build() const { return build_; }

    std::string password;
    bool convert_graphics = true;
    bool convert_pictures = true;
    bool open_on_exit = true;
    bool single_html = false;
    std::atomic<std::uint32_t> pages_done{0};
    std::atomic<std::uint32_t> page_count{0};

    // Reports a failure that is not of the toolkit's family. The console form writes the text
    // to standard error and ends the program with -1; the wizard replaces it with its box.
    std::function<void(const std::string&)> unexpected_error;

    // Page resolution of the pictures and positions, dots per inch.
    static constexpr double dpi = 100;

private:
    lumbrix_build build_;
    tk_regk key;
    std::unique_ptr<pdfr::GlobalParams> params;
};
