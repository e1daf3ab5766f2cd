// The Kestrine converter: holds the product's settings under the registry key
// "Software\Morrowick\Kestrine", creates the engine's parameters, reports the progress and
// converts one PDF document into an RTF document page by page. One instance per program: the
// wizard keeps it for the whole run and converts on its worker thread; ksxagent converts on its
// only thread. The layout engine and the output device read the mode flags through its
// registration.
//
// Two builds: the wizard build loads the ten settings at construction and saves them at
// destruction (the password always as an empty text: it is never stored in clear); the console
// build never opens the key, turns drawing and pictures on and every mode flag off.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "TK/tk_regk.h"
#include "TK/tk_singl.h"
#include "TK/tk_threa.h"

namespace pdfr {
class GlobalParams;
}

enum class kestrix_build { wizard, console };

class kestrix_convertor : public tk_converter, public tk_singleton<kestrix_convertor>
{
public:
    explicit kestrix_convertor(kestrix_build build = kestrix_build::wizard);
    ~kestrix_convertor() noexcept override;

    // Loads (save false) or saves the ten values; true only when every value was transferred.
    // False at once when the key cannot be opened.
    bool serialize(bool save);
    // Percent of the pages finished, in whole numbers; 0 before the page count is known.
    double get_progress() const;
    // One conversion from src to dest (see kestrix_convertor.cc).
    void operator()() override;

    kestrix_build build() const { return build_; }

    std::string password;
    bool convert_graphics = true;
    bool convert_pictures = true;
    bool open_on_exit = true;
    bool tables_mode = false;
    bool noframe_mode = false;    // Flowing mode
    bool physLayout_mode = false; // Exact mode
    bool xp_mode = true;
    std::atomic<std::uint32_t> pages_done{0};
    std::atomic<std::uint32_t> page_count{0};

    // Reports a failure that is not of the toolkit's family. The console form writes the text
    // to standard error and ends the program with -1; the wizard replaces it with its box.
    std::function<void(const std::string&)> unexpected_error;
    // Opens the page picture's temporary file, read and write (null when it cannot). Empty: a
    // file in $TMPDIR (else /tmp), unlinked at once. Tests give a file that cannot be written.
    std::function<std::FILE*()> open_picture_file;

private:
    kestrix_build build_;
    tk_regk key;
    std::unique_ptr<pdfr::GlobalParams> params;
};
