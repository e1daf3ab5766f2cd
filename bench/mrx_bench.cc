// Converts a generated 200-page document and a real text-heavy manual (gnuplot's, 311 pages, from
// Debian's gnuplot-doc package) with mrxagent and with pdftotext -layout in the same run, and
// prints both times and their ratio (best of three runs each; wall and CPU time). ksxagent and
// lmxagent of this build convert the same documents; with --before=BUILD, the three agents of
// another build (the build to compare with) run beside them and the ratios now / before are
// printed.
//
// Then mrxagent's goals against pdftotext -layout, each printed with "goal met" or "goal NOT
// met": one-page files (a page of text, a page with a picture) at most 1.2 times its time;
// documents with pictures (a generated 100-page document with an ICC-based picture on every
// page, and Ghostscript's colour-management manual, from Debian's ghostscript-doc) at most its
// time; a generated 10-page document whose figures (forms) fill a hundred axial shadings in
// three ICC-based colour spaces at most its time; peak memory on gnuplot's manual at most its
// peak.
//
//   mrx_bench [pages] [--before=BUILD]
//
// The manuals are fetched with "apt-get download" into the benchmark's temporary folder (or read
// from MRX_BENCH_DOC and MRX_BENCH_COLOUR_DOC when set); without them the benchmark says so and
// measures the generated documents alone.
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
    double peak_mb = 0; // the highest peak resident memory of the runs
};

// The best wall and CPU times of `runs` runs (wall negative when one failed) and their highest
// peak memory.
Figure measure(const std::vector<std::string>& args, const std::string& config, int runs = 3)
{
    const bench::run_figures r = bench::best_run(args, config, runs);
    return r.secs < 0 ? Figure{} : Figure{r.secs, r.cpu, r.peak_mb};
}

// A real document out of a Debian package: the file `env` names when it is set, else `inside`
// out of `package`, fetched with "apt-get download" into dir; empty when neither is there.
std::string debian_document(const fs::path& dir,
                            const char* env,
                            const std::string& package,
                            const std::string& inside)
{
    if (const char* given = std::getenv(env); given && fs::exists(given))
        return given;
    const fs::path pkg = dir / package;
    fs::create_directories(pkg);
    const std::string fetch = "cd '" + pkg.string() + "' && apt-get download " + package +
                              " >/dev/null 2>&1 && dpkg-deb -x " + package +
                              "_*.deb x >/dev/null 2>&1";
    if (std::system(fetch.c_str()) != 0)
        return {};
    const fs::path pdf = pkg / "x" / inside;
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

// mrxagent's goals against pdftotext -layout on the same file. Time goals compare wall times,
// best of five runs on one-page files and the short shading document, of three on the others.
constexpr double kOnePageGoal = 1.2; // x pdftotext's time on a one-page file
constexpr double kPictureGoal = 1.0; // x pdftotext's time on a document with pictures
constexpr double kShadingGoal = 1.0; // x pdftotext's time on a document with ICC-based shadings
constexpr double kMemoryGoal = 1.0;  // x pdftotext's peak memory on gnuplot's manual

std::string goals(const fs::path& dir, const std::string& config, const std::string& gnuplot)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    bool met = true;
    const std::string dest = (dir / "goal").string();
    auto runBoth = [&](const std::string& pdf, int runs, Figure& ours, Figure& ref) {
        ours = measure({MRX_AGENT_PATH, "--src=" + pdf, "--dest=" + dest + ".txt"}, config, runs);
        ref = measure({"pdftotext", "-layout", "-enc", "Latin1", pdf, dest + ".ref.txt"}, config,
                      runs);
        return ours.wall > 0 && ref.wall > 0;
    };
    auto verdict = [&](double ratio, double goal) {
        met = met && ratio <= goal;
        out << bench::goal_note(ratio, goal) << "\n";
    };
    auto timeGoal = [&](const std::string& what, const std::string& pdf, int runs, double goal) {
        out << "  " << what << ": ";
        if (pdf.empty()) {
            out << "not available, not measured\n";
            met = false;
            return;
        }
        Figure ours, ref;
        if (!runBoth(pdf, runs, ours, ref)) {
            out << "a run failed\n";
            met = false;
            return;
        }
        out << "mrxagent " << ours.wall << " s (cpu " << ours.cpu << " s), pdftotext -layout "
            << ref.wall << " s (cpu " << ref.cpu << " s): " << ours.wall / ref.wall << " x";
        verdict(ours.wall / ref.wall, goal);
    };
    auto generated = [&](const char* script, const std::string& name, int pages) {
        const std::string pdf = (dir / name).string();
        return bench::generate_with(MW_SOURCE_DIR, script, pdf, pages) ? pdf : std::string();
    };

    out << "goals of mrxagent against pdftotext -layout (wall time):\n";
    timeGoal("one page of text", generated("mrx_bench_doc.py", "page.pdf", 1), 5, kOnePageGoal);
    timeGoal("one page with a picture", generated("picture_bench_doc.py", "picture.pdf", 1), 5,
             kOnePageGoal);
    timeGoal("100 pages with an ICC-based picture each",
             generated("picture_bench_doc.py", "pictures.pdf", 100), 3, kPictureGoal);
    const std::string colour =
        debian_document(dir, "MRX_BENCH_COLOUR_DOC", "ghostscript-doc",
                        "usr/share/doc/ghostscript/GS9_Color_Management.pdf");
    if (colour.empty())
        out << "  ghostscript-doc is not available (apt-get download ghostscript-doc failed and "
               "MRX_BENCH_COLOUR_DOC is not set)\n";
    timeGoal("GS9_Color_Management.pdf", colour, 3, kPictureGoal);
    timeGoal("10 pages, 100 shadings in ICC-based spaces in forms",
             generated("shading_bench_doc.py", "shadings.pdf", 10), 5, kShadingGoal);

    out << "  peak memory, gnuplot.pdf: ";
    Figure ours, ref;
    if (gnuplot.empty()) {
        out << "not available, not measured\n";
        met = false;
    } else if (!runBoth(gnuplot, 3, ours, ref)) {
        out << "a run failed\n";
        met = false;
    } else {
        out.precision(1);
        out << "mrxagent " << ours.peak_mb << " MB, pdftotext -layout " << ref.peak_mb << " MB: ";
        out.precision(3);
        out << ours.peak_mb / ref.peak_mb << " x";
        verdict(ours.peak_mb / ref.peak_mb, kMemoryGoal);
    }
    out << (met ? "every goal met\n" : "goal missed\n");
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
    const std::string real =
        debian_document(dir, "MRX_BENCH_DOC", "gnuplot-doc", "usr/share/doc/gnuplot/gnuplot.pdf");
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
    std::cout << goals(dir, config, real);
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
