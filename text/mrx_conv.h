// The Text product's converter: keeps the settings (source, destination, password, "open on
// exit") under the registry key "Software\Morrowick\Mirabond" and converts the whole document
// into a text file page by page. One instance per program: the wizard runs it on its worker
// thread, the console agent on its only thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "TK/tk_regk.h"
#include "TK/tk_singl.h"
#include "TK/tk_threa.h"

namespace pdfr {
class GlobalParams;
}

class mirabix_convertor : public tk_converter, public tk_singleton<mirabix_convertor>
{
public:
    // Loads the settings and creates the engine's parameters.
    mirabix_convertor();
    // Saves the settings (the password as an empty text) and deletes the engine's parameters.
    ~mirabix_convertor() noexcept override;

    // Loads (save false) or saves the four values; true when all four were transferred.
    bool serialize(bool save);
    // Percent of the pages written, in whole numbers; 0 before the page count is known.
    double get_progress() const;
    // The conversion: the destination is created empty, then every page is appended.
    void operator()() override;

    std::string password;
    bool open_on_exit = true;
    std::atomic<int> pages_done{0};
    std::atomic<int> page_count{0};

    // Reports a failure that is not of the toolkit's family. The console form writes the text
    // to standard error and ends the program with -1; the wizard replaces it with its box.
    std::function<void(const std::string&)> unexpected_error;

private:
    void prepare_destination() const;

    tk_regk key;
    std::unique_ptr<pdfr::GlobalParams> params;
};
