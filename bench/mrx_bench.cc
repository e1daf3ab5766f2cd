// Converts a generated 200-page document with mrxagent and with pdftotext -layout in the same
// run and prints both times and their ratio (best of three runs each).
//
//   mrx_bench [pages]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("mrx_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string pdf = (dir / "bench.pdf").string();

    if (!bench::generate_document(MW_SOURCE_DIR, pdf, pages)) {
        std::cerr << "cannot generate the benchmark document\n";
        return 1;
    }
    const std::string config = (dir / "config").string();
    const double mrx = bench::best_of(
        {MRX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "mrx.txt").string()}, config);
    const double ref = bench::best_of(
        {"pdftotext", "-layout", "-enc", "Latin1", pdf, (dir / "ref.txt").string()}, config);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "document: " << pages << " pages, " << fs::file_size(pdf) << " bytes\n";
    out << "mrxagent:           " << mrx << " s\n";
    out << "pdftotext -layout:  " << ref << " s\n";
    if (mrx > 0 && ref > 0)
        out << "ratio mrxagent / pdftotext: " << mrx / ref << "\n";
    else
        out << "a run failed; no ratio\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return mrx > 0 && ref > 0 ? 0 : 1;
}
