// Colour spaces and colour maps shared: each agent beside its poppler-utils peer, with CPU time
// and peak memory, on the documents of bench/colour_sharing_pages.py and, when ../shared/repro
// is there beside the source, on its files of the same kinds.
//
// Spaces written alike in objects of their own (1,000 pages each with its own [/ICCBased P 0 R]
// over one 171 kB CMYK profile; 500 such objects on one page): Mirabond within 1.5 x pdftotext
// -layout's CPU time + 0.5 s and within 2 x its peak memory + 20 MB; Kestrine and Lumbrel within
// 1.5 x pdftoppm -r 100 -jpeg's + 1 s and under 150 MB.
//
// Pictures in one heavy Separation (a sampled tint of 1,000,000 samples of three outputs) that
// alternate two Decodes, two depths, inline pictures that alternate two Decodes, and a picture
// whose soft mask is in the same space with the other Decode: every agent within 1.5 x its own
// CPU time on the same pictures with one Decode + 1 s.
//
//   colour_sharing_bench [scale]   (scale < 1 shrinks the counts, for a quick look)
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTextFactor = 1.5;   // × pdftotext's CPU time, plus kTextStartup
constexpr double kTextStartup = 0.5;  // s
constexpr double kTextMemFactor = 2;  // × pdftotext's peak memory, plus kTextMemExtra
constexpr double kTextMemExtra = 20;  // MB
constexpr double kDrawFactor = 1.5;   // × pdftoppm -r 100 -jpeg's CPU time, plus kDrawStartup
constexpr double kDrawStartup = 1;    // s
constexpr double kDrawMemory = 150;   // MB of peak memory
constexpr double kDecodeFactor = 1.5; // × the agent's CPU time with one Decode, plus kDecodeExtra
constexpr double kDecodeExtra = 1;    // s

struct Agent
{
    const char* name;
    std::string path;
    std::string dest;
};

std::string ending(const bench::run_figures& f)
{
    return f.status < 0 ? "signal " + std::to_string(f.signal) : "exit " + std::to_string(f.status);
}

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const std::string scale = argc > 1 ? argv[1] : "1";
    const fs::path dir =
        fs::temp_directory_path() / ("colour_sharing_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string gen = "python3 '" + std::string(MW_SOURCE_DIR) +
                            "/bench/colour_sharing_pages.py' '" + dir.string() + "' " + scale;
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the colour sharing pages\n";
        fs::remove_all(dir);
        return 1;
    }
    const std::string config = (dir / "config").string();
    const fs::path repro = fs::path(MW_SOURCE_DIR) / ".." / "shared" / "repro";
    const std::vector<Agent> agents = {
        {"mrx", MRX_AGENT_PATH, (dir / "out.txt").string()},
        {"ksx", KSX_AGENT_PATH, (dir / "out.rtf").string()},
        {"lmx", LMX_AGENT_PATH, (dir / "out-html").string()},
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(2);
    bool met = true;

    // Spaces written alike in objects of their own.
    std::vector<fs::path> shared = {dir / "icc-objects-1000-pages.pdf",
                                    dir / "icc-objects-500-one-page.pdf"};
    if (fs::exists(repro / "icc-profile-500-space-objects.pdf"))
        shared.push_back(repro / "icc-profile-500-space-objects.pdf");
    for (const fs::path& pdf : shared) {
        out << pdf.filename().string() << ":\n";
        const bench::run_figures text = bench::measured_run(
            {"pdftotext", "-layout", pdf.string(), (dir / "ref.txt").string()}, config);
        const bench::run_figures pictures = bench::measured_run(
            {"pdftoppm", "-r", "100", "-jpeg", pdf.string(), (dir / "ref").string()}, config);
        out << "  pdftotext -layout: " << text.cpu << " s CPU, " << text.peak_mb << " MB\n"
            << "  pdftoppm -r 100 -jpeg: " << pictures.cpu << " s CPU, " << pictures.peak_mb
            << " MB\n";
        for (const Agent& a : agents) {
            const bench::run_figures f =
                bench::measured_run({a.path, "--src=" + pdf.string(), "--dest=" + a.dest}, config);
            const bool mrx = std::string(a.name) == "mrx";
            const double cpuGoal = mrx ? kTextFactor * text.cpu + kTextStartup
                                       : kDrawFactor * pictures.cpu + kDrawStartup;
            const double memGoal =
                mrx ? kTextMemFactor * text.peak_mb + kTextMemExtra : kDrawMemory;
            const bool ok = f.status == 0 && f.cpu <= cpuGoal && f.peak_mb <= memGoal;
            out << "  " << a.name << "agent: " << f.cpu << " s CPU (goal " << cpuGoal << "), "
                << f.peak_mb << " MB (goal " << memGoal << "), " << ending(f)
                << (ok ? " (goal met)" : " (goal NOT met)") << "\n";
            met = met && ok;
        }
    }

    // Colour maps by depth and Decode: each file against the same pictures with one Decode.
    const struct
    {
        const char* base;
        std::vector<const char*> others;
        bool repro;
    } sets[] = {
        {"heavy-decodes-one.pdf",
         {"heavy-decodes-two.pdf", "heavy-depths-two.pdf", "heavy-inline-decodes-two.pdf",
          "heavy-mask-decodes-two.pdf"},
         false},
        {"heavy-space-pictures-one-decode.pdf",
         {"heavy-space-pictures-two-decodes.pdf", "heavy-space-pictures-two-depths.pdf",
          "heavy-space-inline-pictures-two-decodes.pdf",
          "heavy-space-picture-and-mask-two-decodes.pdf"},
         true},
    };
    for (const auto& set : sets) {
        const fs::path from = set.repro ? repro : dir;
        if (!fs::exists(from / set.base))
            continue;
        for (const Agent& a : agents) {
            auto run = [&](const char* file) {
                return bench::measured_run(
                    {a.path, "--src=" + (from / file).string(), "--dest=" + a.dest}, config);
            };
            const bench::run_figures base = run(set.base);
            const double goal = kDecodeFactor * base.cpu + kDecodeExtra;
            out << a.name << "agent, " << set.base << ": " << base.cpu << " s CPU, " << base.peak_mb
                << " MB, " << ending(base) << "\n";
            met = met && base.status == 0;
            for (const char* file : set.others) {
                if (!fs::exists(from / file))
                    continue;
                const bench::run_figures f = run(file);
                const bool ok = f.status == 0 && f.cpu <= goal;
                out << "  " << file << ": " << f.cpu << " s CPU (goal " << goal << "), "
                    << f.peak_mb << " MB, " << ending(f) << (ok ? " (goal met)" : " (goal NOT met)")
                    << "\n";
                met = met && ok;
            }
        }
    }
    out << (met ? "colour sharing: every goal met" : "colour sharing: goal missed") << "\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return met ? 0 : 1;
}
