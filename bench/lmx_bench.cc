// Converts a generated 100-page document with lmxagent and, in the same run, with pdftohtml -c
// (poppler-utils: positioned HTML over page backgrounds, the nearest peer); prints the time of
// each (best of three runs) and the ratio. Goal: lmxagent within half of pdftohtml -c's time.
// The rows without drawing and pdftoppm -r 100 -jpeg show where lmxagent's time goes (the page
// pictures: painting and JPEG at 100 dpi, against the text layout and the page files).
//
//   lmx_bench [pages]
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
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
    if (pages <= 0) {
        std::cerr << "usage: lmx_bench [pages]\n";
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("lmx_bench." + std::to_string(::getpid()));
    for (const char* sub : {"config", "pages", "single", "plain", "pdftohtml", "jpeg"})
        fs::create_directories(dir / sub);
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
        double secs = -1;
    };
    std::vector<Row> rows = {
        {"lmxagent (page set)",
         {LMX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "pages").string()}},
        {"lmxagent --single",
         {LMX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "single").string(), "--single"}},
        {"lmxagent --no_graph --no_pict",
         {LMX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "plain").string(), "--no_graph",
          "--no_pict"}},
        {"pdftohtml -c", {"pdftohtml", "-c", "-q", pdf, (dir / "pdftohtml" / "bench").string()}},
        {"pdftoppm -r 100 -jpeg",
         {"pdftoppm", "-r", "100", "-jpeg", pdf, (dir / "jpeg" / "p").string()}},
    };
    bool failed = false;
    for (Row& r : rows) {
        r.secs = bench::best_of(r.args, config);
        failed = failed || r.secs < 0;
    }

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out << "document: " << pages << " pages, " << fs::file_size(pdf) << " bytes\n";
    for (const Row& r : rows) {
        out.width(32);
        out << std::left << r.name;
        if (r.secs < 0) {
            out << "failed\n";
            continue;
        }
        out.precision(3);
        out << r.secs << " s  ";
        out.precision(2);
        out << r.secs * 1000 / pages << " ms/page\n";
    }
    if (rows[0].secs > 0 && rows[3].secs > 0) {
        out.precision(2);
        const double ratio = rows[0].secs / rows[3].secs;
        out << "lmxagent / pdftohtml -c: " << ratio << bench::goal_note(ratio, 0.5) << "\n";
    }
    std::cout << out.str();
    fs::remove_all(dir);
    return failed ? 1 : 0;
}
