// A long stroke under a clip of many rectangles: lmxagent against pdftoppm -r 100 -jpeg (the
// page picture Lumbrel makes, at its resolution) in the same run, on one stroke 0.5 points wide
// of 20,000 segments clipped to 4,800 separate squares (bench/stroke_clip_page.py), on the
// same stroke without the clip for comparison, and on one stroke of 20,000 page-long subpaths
// under the same clip. Prints each time (best of three runs) and the ratios. Goals: Lumbrel at
// most 1.25 times pdftoppm's time on the clipped page, at most 0.5 times on the subpaths (whose
// clip is set once for the stroke). With --before=BUILD, the lmxagent of another build is timed
// beside them.
//
//   stroke_clip_bench [scale] [--before=BUILD]   (scale < 1 shrinks the stroke, for a quick look)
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

constexpr double kGoal = 1.25;        // × pdftoppm -r 100 -jpeg on the clipped page
constexpr double kSubpathsGoal = 0.5; // × pdftoppm -r 100 -jpeg on the clipped subpaths

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    std::string scale = "1", before;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--before=", 0) == 0)
            before = a.substr(9);
        else
            scale = a;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("stroke_clip_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string gen = "python3 '" + std::string(MW_SOURCE_DIR) +
                            "/bench/stroke_clip_page.py' '" + dir.string() + "' " + scale;
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the stroke pages\n";
        fs::remove_all(dir);
        return 1;
    }
    const std::string config = (dir / "config").string();
    auto lmx = [&](const std::string& agent, const std::string& pdf) {
        return bench::best_run({agent, "--src=" + pdf, "--dest=" + (dir / "out.html").string()},
                               config);
    };
    auto pdftoppm = [&](const std::string& pdf) {
        return bench::best_run({"pdftoppm", "-r", "100", "-jpeg", pdf, (dir / "ref").string()},
                               config);
    };

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    bool met = true;
    for (const char* page : {"stroke-clip.pdf", "stroke-free.pdf", "subpaths-clip.pdf"}) {
        const std::string pdf = (dir / page).string();
        const bench::run_figures ref = pdftoppm(pdf);
        const bench::run_figures ours = lmx(LMX_AGENT_PATH, pdf);
        out << page << "\n  pdftoppm -r 100 -jpeg  " << ref.secs << " s (CPU " << ref.cpu
            << " s)\n  lmxagent               " << ours.secs << " s (CPU " << ours.cpu << " s)";
        if (ours.secs < 0 || ref.secs <= 0) {
            out << ", a run failed\n";
            met = false;
            continue;
        }
        const double ratio = ours.secs / ref.secs;
        out.precision(2);
        out << ", " << ratio << " x pdftoppm";
        const double goal = std::string(page) == "stroke-clip.pdf"     ? kGoal
                            : std::string(page) == "subpaths-clip.pdf" ? kSubpathsGoal
                                                                       : 0;
        if (goal > 0) {
            out << bench::goal_note(ratio, goal);
            met = met && ratio <= goal;
        }
        out.precision(3);
        out << "\n";
        if (!before.empty()) {
            const bench::run_figures then = lmx(before + "/html/agent/lmxagent", pdf);
            out << "  lmxagent before        " << then.secs << " s (CPU " << then.cpu << " s)";
            if (then.secs > 0) {
                out.precision(2);
                out << ", " << then.secs / ours.secs << " x now";
                out.precision(3);
            }
            out << "\n";
        }
    }
    std::cout << out.str();
    fs::remove_all(dir);
    return met ? 0 : 1;
}
