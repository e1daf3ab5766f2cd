// Dense but legal pages: each agent and pdftotext -layout on the three one-page documents of
// bench/dense_pages.py, in one run, with the time of each and its ratio to pdftotext. The goal
// is at most 20 times pdftotext on the same page: Mirabond on the 100,000 positioned words,
// Kestrine on the 100,000 copies of one word, both on the 20,000 one-point lines, Lumbrel (its
// page set, pictures included) on all three.
//
//   dense_bench [scale]   (scale < 1 shrinks the pages, for a quick look)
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

constexpr double kGoal = 20; // × pdftotext -layout on the same page

struct Run
{
    const char* page;
    const char* agent; // "mrx", "ksx" or "lmx"
    bool goal;         // the page is one this agent's goal is measured on
};

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const std::string scale = argc > 1 ? argv[1] : "1";
    const fs::path dir = fs::temp_directory_path() / ("dense_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string gen = "python3 '" + std::string(MW_SOURCE_DIR) + "/bench/dense_pages.py' '" +
                            dir.string() + "' " + scale;
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the dense pages\n";
        return 1;
    }
    const std::string config = (dir / "config").string();
    const Run runs[] = {
        {"dense-words.pdf", "mrx", true},  {"dense-words.pdf", "ksx", false},
        {"dense-words.pdf", "lmx", true},  {"dense-copies.pdf", "mrx", false},
        {"dense-copies.pdf", "ksx", true}, {"dense-copies.pdf", "lmx", true},
        {"dense-lines.pdf", "mrx", true},  {"dense-lines.pdf", "ksx", true},
        {"dense-lines.pdf", "lmx", true},
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(2);
    bool met = true;
    std::string lastPage;
    double ref = -1;
    for (const Run& r : runs) {
        const std::string pdf = (dir / r.page).string();
        if (r.page != lastPage) {
            ref = bench::best_of({"pdftotext", "-layout", pdf, (dir / "ref.txt").string()}, config,
                                 1);
            out << r.page << ": pdftotext -layout " << ref << " s\n";
            lastPage = r.page;
        }
        const std::string name = std::string(r.agent) + "agent";
        const std::string agent = name == "mrxagent"   ? MRX_AGENT_PATH
                                  : name == "ksxagent" ? KSX_AGENT_PATH
                                                       : LMX_AGENT_PATH;
        const fs::path dest = dir / (name == "mrxagent"   ? "out.txt"
                                     : name == "ksxagent" ? "out.rtf"
                                                          : "html"); // Lumbrel's page set folder
        const double t =
            bench::best_of({agent, "--src=" + pdf, "--dest=" + dest.string()}, config, 1);
        out << "  " << name << " " << t << " s";
        if (t > 0 && ref > 0) {
            const double ratio = t / ref;
            out << ", " << ratio << " x pdftotext";
            if (r.goal) {
                out << (ratio <= kGoal ? " (goal met)" : " (goal NOT met)");
                met = met && ratio <= kGoal;
            }
        } else {
            out << ", a run failed";
            met = met && !r.goal;
        }
        out << "\n";
    }
    out << (met ? "every goal met: at most " : "goal missed: more than ") << kGoal
        << " x pdftotext -layout\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return met ? 0 : 1;
}
