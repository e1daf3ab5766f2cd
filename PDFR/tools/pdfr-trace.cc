// pdfr-trace: writes the device calls of a document's pages, one line per call.
//
//   pdfr-trace FILE [PAGE] [--no-links] [--dpi=N] [--password=TEXT]
//
// Exit code 0 when the document opened (a page that fails shows its exception in the trace),
// 1 on a usage error or a document that cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "TK/tk_except.h"

namespace {

const char* const kUsage =
    "usage: pdfr-trace FILE [PAGE] [--no-links] [--dpi=N] [--password=TEXT]\n";

bool parseInt(const std::string& s, int* out)
{
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6)
        return false;
    *out = std::atoi(s.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    std::optional<std::string> password;
    pdfr::TraceRunOptions options;
    int page = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int dpi = 0;
        if (arg == "--no-links") {
            options.links = false;
        } else if (arg.rfind("--dpi=", 0) == 0 && parseInt(arg.substr(6), &dpi) && dpi > 0) {
            options.dpi = dpi;
        } else if (arg.rfind("--password=", 0) == 0) {
            password = arg.substr(11);
        } else if (file.empty() && arg.rfind("--", 0) != 0) {
            file = arg;
        } else if (page == 0 && parseInt(arg, &page) && page > 0) {
        } else {
            std::cerr << kUsage;
            return 1;
        }
    }
    if (file.empty()) {
        std::cerr << kUsage;
        return 1;
    }
    try {
        pdfr::GlobalParams params;
        // The password goes in both slots.
        pdfr::PDFDoc doc(file, password, password);
        if (!doc.isOk()) {
            std::cerr << "pdfr-trace: cannot open " << file << "\n";
            return 1;
        }
        if (page > doc.getNumPages()) {
            std::cerr << "pdfr-trace: no page " << page << "\n";
            return 1;
        }
        if (page > 0) {
            options.firstPage = page;
            options.lastPage = page;
        }
        std::cout << pdfr::traceDocument(doc, options);
    } catch (const tk_exception& e) {
        std::cout << std::flush;
        std::cerr << "pdfr-trace: " << e.message() << " (level " << e.level() << ")\n";
        return 1;
    }
    return 0;
}
