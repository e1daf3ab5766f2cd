// Converts a generated 100-page document with ksxagent in each mode and, in the same run, with
// pdftotext -layout (text only) and pdftoppm -r 72 -jpeg (page pictures only); prints the time
// per page of each (best of three runs).
//
//   ksx_bench [pages]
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

// Generates the document, times every row with bench::best_of, prints a table, and exits 1 when
// the page count is not positive, generation fails or any row's run failed.
int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    // atoi yields 0 for text that is not a number, so such an argument falls into the usage
    // message below.
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
    if (pages <= 0) {
        std::cerr << "usage: ksx_bench [pages]\n";
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("ksx_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "jpeg");
    const std::string pdf = (dir / "bench.pdf").string();
    if (!bench::generate_document(MW_SOURCE_DIR, pdf, pages)) {
        std::cerr << "cannot generate the benchmark document\n";
        return 1;
    }
    const std::string config = (dir / "config").string();

    struct Row
    {
        std::string name;
        std::vector<std::string> args;
        // secs stays -1 until measured; a negative value marks a failed run for both the table and
        // the exit code.
        double secs = -1;
    };
    std::vector<Row> rows;
    const char* modes[] = {"Optimized", "Exact", "Flowing"};
    // m is both the --mode value and the index into modes, so rows 0 to 2 are modes 0, 1, 2; the
    // ratio below relies on row 0 being Optimized.
    for (int m = 0; m < 3; ++m)
        rows.push_back({std::string("ksxagent --mode=") + std::to_string(m) + " (" + modes[m] + ")",
                        {KSX_AGENT_PATH, "--src=" + pdf,
                         "--dest=" + (dir / ("m" + std::to_string(m) + ".doc")).string(),
                         "--mode=" + std::to_string(m)}});
    rows.push_back(
        {"ksxagent --mode=0 --tab",
         {KSX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "tab.doc").string(), "--tab"}});
    rows.push_back(
        {"pdftotext -layout", {"pdftotext", "-layout", pdf, (dir / "ref.txt").string()}});
    rows.push_back({"pdftoppm -r 72 -jpeg",
                    {"pdftoppm", "-r", "72", "-jpeg", pdf, (dir / "jpeg" / "p").string()}});
    bool failed = false;
    // A failure does not stop the loop, so every row is still measured and printed.
    for (Row& r : rows) {
        r.secs = bench::best_of(r.args, config);
        failed = failed || r.secs < 0;
    }

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out << "document: " << pages << " pages, " << fs::file_size(pdf) << " bytes\n";
    for (const Row& r : rows) {
        // width applies only to the next output, padding the name left-aligned to 32 columns.
        out.width(32);
        out << std::left << r.name;
        if (r.secs < 0) {
            out << "failed\n";
            continue;
        }
        // Seconds print with 3 decimals, ms per page with 2: 1.5 s over 100 pages prints 1.500 s
        // and 15.00 ms/page.
        out.precision(3);
        out << r.secs << " s  ";
        out.precision(2);
        out << r.secs * 1000 / pages << " ms/page\n";
    }
    // Rows 4 and 5 are pdftotext and pdftoppm by push order; 3 s against 1 s + 2 s prints 1.00.
    if (rows[0].secs > 0 && rows[4].secs > 0 && rows[5].secs > 0) {
        out.precision(2);
        out << "Optimized / (pdftotext + pdftoppm): "
            << rows[0].secs / (rows[4].secs + rows[5].secs) << "\n";
    }
    std::cout << out.str();
    fs::remove_all(dir);
    return failed ? 1 : 0;
}
