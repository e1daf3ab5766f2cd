// Converts a generated 200-page document and a real text-heavy manual (gnuplot's, 311 pages, from
// Debian's gnuplot-doc package) with mrxagent and with pdftotext -layout in the same run, and
// prints both times and their ratio (best of three runs each; wall and CPU time). ksxagent and
// lmxagent of this build convert the same documents; with --before=BUILD, the three agents of
// another build (the build to compare with) run beside them and the ratios now / before are
// printed.
//
//   mrx_bench [pages] [--before=BUILD]
//
// The manual is fetched with "apt-get download gnuplot-doc" into the benchmark's temporary
// folder (or read from MRX_BENCH_DOC when set); without it the benchmark says so and measures
// the generated document alone.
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

namespace {

struct Figure
{
    double wall = -1, cpu = -1;
};

Figure measure(const std::vector<std::string>& args, const std::string& config)
{
    Figure f;
    f.wall = bench::best_of(args, config, 3, &f.cpu);
    return f;
}

// The real manual: MRX_BENCH_DOC, else gnuplot.pdf out of the gnuplot-doc package; empty when
// neither is there.
std::string real_document(const fs::path& dir)
{
    if (const char* given = std::getenv("MRX_BENCH_DOC"); given && fs::exists(given))
        return given;
    const fs::path pkg = dir / "pkg";
    fs::create_directories(pkg);
    const std::string fetch = "cd '" + pkg.string() +
                              "' && apt-get download gnuplot-doc >/dev/null 2>&1 && "
                              "dpkg-deb -x gnuplot-doc_*.deb x >/dev/null 2>&1";
    if (std::system(fetch.c_str()) != 0)
        return {};
    const fs::path pdf = pkg / "x/usr/share/doc/gnuplot/gnuplot.pdf";
    return fs::exists(pdf) ? pdf.string() : std::string();
}

std::string ratio(const Figure& a, const Figure& b)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    if (a.wall > 0 && b.wall > 0 && a.cpu > 0 && b.cpu > 0)
        out << a.wall / b.wall << " (wall), " << a.cpu / b.cpu << " (cpu)";
    else
        out << "a run failed; no ratio";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    int pages = 200;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--before=", 0) == 0)
            before = a.substr(9);
        else
            pages = std::atoi(a.c_str());
    }
    const fs::path dir = fs::temp_directory_path() / ("mrx_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string generated = (dir / "bench.pdf").string();
    if (!bench::generate_document(MW_SOURCE_DIR, generated, pages)) {
        std::cerr << "cannot generate the benchmark document\n";
        return 1;
    }
    std::vector<std::string> documents = {generated};
    const std::string real = real_document(dir);
    if (real.empty())
        std::cout << "gnuplot-doc is not available (apt-get download gnuplot-doc failed and "
                     "MRX_BENCH_DOC is not set): the real manual is skipped\n";
    else
        documents.push_back(real);

    const std::string config = (dir / "config").string();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    bool ok = true;
    for (const std::string& pdf : documents) {
        const std::string dest = (dir / "out").string();
        auto agents = [&](const std::string& mrx, const std::string& ksx, const std::string& lmx) {
            return std::vector<Figure>{
                measure({mrx, "--src=" + pdf, "--dest=" + dest + ".txt"}, config),
                measure({ksx, "--src=" + pdf, "--dest=" + dest + ".rtf"}, config),
                measure({lmx, "--src=" + pdf, "--dest=" + dest + ".html"}, config)};
        };
        const std::vector<Figure> now = agents(MRX_AGENT_PATH, KSX_AGENT_PATH, LMX_AGENT_PATH);
        const Figure ref =
            measure({"pdftotext", "-layout", "-enc", "Latin1", pdf, dest + ".ref.txt"}, config);
        out << "document: " << fs::path(pdf).filename().string() << ", " << fs::file_size(pdf)
            << " bytes" << (pdf == generated ? " (" + std::to_string(pages) + " pages)" : "")
            << "\n";
        const char* names[] = {"mrxagent", "ksxagent", "lmxagent"};
        for (int i = 0; i < 3; ++i)
            out << "  " << names[i] << ":          " << now[i].wall << " s wall, " << now[i].cpu
                << " s cpu\n";
        out << "  pdftotext -layout: " << ref.wall << " s wall, " << ref.cpu << " s cpu\n";
        out << "  ratio mrxagent / pdftotext: " << ratio(now[0], ref) << "\n";
        ok = ok && now[0].wall > 0 && ref.wall > 0;
        if (!before.empty()) {
            const std::vector<Figure> then =
                agents(before + "/text/agent/mrxagent", before + "/word/agent/ksxagent",
                       before + "/html/agent/lmxagent");
            for (int i = 0; i < 3; ++i)
                out << "  " << names[i] << " now / before: " << ratio(now[i], then[i]) << "\n";
        }
    }
    std::cout << out.str();
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
