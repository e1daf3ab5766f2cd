// Text-only conversions of a document with pictures: converts a generated 100-page document
// with one ICC-based picture and text on every page with mrxagent, with pdftotext -layout and
// with ksxagent --no_pict in the same run, and prints the times (best of three runs each) and
// the ratios mrxagent / pdftotext -layout and ksxagent --no_pict / mrxagent.
//
//   picture_bench [pages]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "bench/bench_run.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
    const fs::path dir =
        fs::temp_directory_path() / ("picture_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string pdf = (dir / "pictures.pdf").string();
    if (!bench::generate_with(MW_SOURCE_DIR, "picture_bench_doc.py", pdf, pages)) {
        std::cerr << "cannot generate the benchmark document\n";
        fs::remove_all(dir);
        return 1;
    }
    const std::string config = (dir / "config").string();
    const double mrx = bench::best_of(
        {MRX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "mrx.txt").string()}, config);
    const double ref = bench::best_of(
        {"pdftotext", "-layout", "-enc", "Latin1", pdf, (dir / "ref.txt").string()}, config);
    const double ksx = bench::best_of(
        {KSX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "ksx.doc").string(), "--no_pict"},
        config);

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "document: " << pages << " pages, one ICC-based picture each, " << fs::file_size(pdf)
        << " bytes\n";
    out << "mrxagent:            " << mrx << " s\n";
    out << "pdftotext -layout:   " << ref << " s\n";
    out << "ksxagent --no_pict:  " << ksx << " s\n";
    if (mrx > 0 && ref > 0 && ksx > 0) {
        out << "ratio mrxagent / pdftotext -layout: " << mrx / ref
            << bench::goal_note(mrx / ref, 1.0) << "\n";
        out << "ratio ksxagent --no_pict / mrxagent: " << ksx / mrx << "\n";
    } else {
        out << "a run failed; no ratio\n";
    }
    std::cout << out.str();
    fs::remove_all(dir);
    return mrx > 0 && ref > 0 && ksx > 0 ? 0 : 1;
}
