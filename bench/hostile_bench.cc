// Hostile but readable pages: each agent and its poppler-utils peer on the one-page documents of
// bench/hostile_pages.py, in one run, with the time and the peak memory of each. The goals:
// Mirabond on one word of 400,000 characters and Kestrine on 100,000 form drawings with a font
// each at most 20 times their peer's time; Kestrine on a page of 14,400 points square under
// 1 GB (the page bitmap alone is 0.8 GB); Kestrine and Lumbrel on pages that draw an empty form
// with a far-reaching clip 30 times (14,400 points square, and A0) at most pdftoppm's time at
// their resolution (72 and 100 dpi), the best of three runs each; each agent on a colour space
// that expands to 8^7 Separations once its references are followed in under two seconds, beside
// its peer (pdftotext -layout for Mirabond, pdftoppm at the agent's resolution for the others),
// which is stopped after ten seconds.
//
// Then the colour spaces weighed before they are parsed: each agent, without and with a limit of
// 4,000,000 kB on its address space (ulimit -v 4000000), on the DeviceN fan-outs whose 2,401 last
// Separations share a sampled tint of 262,144 and of 4,096 samples, the stitching functions of
// 1,000 parts of 100,000 samples and of 10,000 operators, and a space near the object bound used
// by 200 "cs" (written directly and as an indirect object), beside pdftotext -layout (stopped
// after ten seconds). The goals: every run ends with 0 or 255, never a signal, in under two
// seconds, and on all but the 200 uses with a peak under 200 MB.
//
// Then the colour cache: each agent beside pdftotext -layout in the same run, with its time, peak
// memory and ending, on the pages of hostile_pages.py that name many distinct inline spaces (300
// Indexed spaces of 1 MB lookup strings, a million spaces the engine refuses, 130,000 Indexed
// spaces of their own colour) and, when ../shared/repro is there beside the source, on its
// colour files. The goals: the first two end with 0 under 100 MB; the 130,000 spaces within
// 1.5 x pdftotext + 1 s; the repro files end with 0 under 600 MB (type4-empty-procs.pdf also
// under ulimit -v 1048576, with 0 or 255 and no signal); heavy-space-picture-x100.pdf under 3 s;
// pictures-in-64-heavy-spaces.pdf in Mirabond within 1 s of pdftotext.
//
//   hostile_bench [scale] [cache]   (scale < 1 shrinks the counts, for a quick look; "cache"
//                                    runs the colour cache's part alone)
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

constexpr double kTimeGoal = 20;          // × the peer's time on the same page
constexpr double kMemoryGoal = 1024;      // MB of peak memory
constexpr double kPeerGoal = 1;           // × the peer's time: clips nothing is painted under
constexpr double kSecondsGoal = 2;        // s: a colour space that expands beyond measure, refused
constexpr int kPeerTimeout = 10;          // s: a peer that expands it takes minutes, stopped here
constexpr double kWeightMemoryGoal = 200; // MB of peak memory: a heavy colour space, refused
constexpr rlim_t kAddressLimit = 4000000ull * 1024; // bytes: ulimit -v 4000000
constexpr double kCacheMemoryGoal = 100;            // MB: pages of many distinct inline spaces
constexpr double kRefusedMemoryGoal = 600;          // MB: the repro files' heavy spaces
constexpr double kCachePeerFactor = 1.5;            // × pdftotext, plus kCacheStartup
constexpr double kCacheStartup = 1;                 // s
constexpr double kPictureSecondsGoal = 3; // s: one picture drawn 100 times in a heavy space
constexpr double kChecksGoal = 1;         // s beyond pdftotext: pictures Mirabond never draws
constexpr rlim_t kSmallAddressLimit = 1048576ull * 1024; // bytes: ulimit -v 1048576

// The agent of a product ("mrx", "ksx" or "lmx") and where it writes in `dir`.
struct Agent
{
    std::string path;
    std::string dest;
};
Agent agentOf(const std::string& name, const fs::path& dir)
{
    if (name == "mrx")
        return {MRX_AGENT_PATH, (dir / "out.txt").string()};
    if (name == "lmx")
        return {LMX_AGENT_PATH, (dir / "out-html").string()};
    return {KSX_AGENT_PATH, (dir / "out.rtf").string()};
}
constexpr int kCachePeerTimeout = 120; // s: pdftotext on the heavy repro files

// The colour cache's part: every agent beside pdftotext -layout on each page. True when every
// goal is met.
bool cacheRuns(const fs::path& dir, const std::string& config, std::ostream& out)
{
    enum class Goal { Memory, Peer, Refused, Picture, Checks };
    struct Page
    {
        std::string pdf;
        Goal goal;
        bool smallLimit; // also under ulimit -v 1048576: 0 or 255, no signal
    };
    std::vector<Page> pages = {
        {(dir / "cache-long-lookups.pdf").string(), Goal::Memory, false},
        {(dir / "cache-refused-inline.pdf").string(), Goal::Memory, false},
        {(dir / "cache-own-colours.pdf").string(), Goal::Peer, false},
    };
    const fs::path repro = fs::path(MW_SOURCE_DIR) / ".." / "shared" / "repro";
    const struct
    {
        const char* file;
        Goal goal;
        bool smallLimit;
    } reproFiles[] = {
        {"five-held-sampled-spaces.pdf", Goal::Refused, false},
        {"over-budget-picture-space.pdf", Goal::Refused, false},
        {"indexed-lookup-40MB.pdf", Goal::Refused, false},
        {"type4-whitespace-20MB.pdf", Goal::Refused, false},
        {"type4-empty-procs.pdf", Goal::Refused, true},
        {"heavy-space-picture-x100.pdf", Goal::Picture, false},
        {"pictures-in-64-heavy-spaces.pdf", Goal::Checks, false},
    };
    for (const auto& r : reproFiles)
        if (fs::exists(repro / r.file))
            pages.push_back({(repro / r.file).string(), r.goal, r.smallLimit});
    auto ending = [](const bench::run_figures& f) {
        return f.status < 0 ? "signal " + std::to_string(f.signal)
                            : "exit " + std::to_string(f.status);
    };
    bool met = true;
    for (const Page& p : pages) {
        out << fs::path(p.pdf).filename().string() << ":\n";
        const bench::run_figures ref =
            bench::measured_run({"timeout", std::to_string(kCachePeerTimeout), "pdftotext",
                                 "-layout", p.pdf, (dir / "ref.txt").string()},
                                config);
        out << "  pdftotext -layout: " << ref.wall << " s, " << ref.peak_mb << " MB, "
            << ending(ref) << "\n";
        for (const char* agentName : {"mrx", "ksx", "lmx"}) {
            const std::string name = agentName;
            const bool mrx = name == "mrx";
            const auto [agent, dest] = agentOf(name, dir);
            const std::vector<std::string> args = {agent, "--src=" + p.pdf, "--dest=" + dest};
            const bench::run_figures f = bench::measured_run(args, config);
            bool ok = f.status == 0;
            switch (p.goal) {
            case Goal::Memory:
                ok = ok && f.peak_mb < kCacheMemoryGoal;
                break;
            case Goal::Peer:
                ok = ok && f.wall <= kCachePeerFactor * ref.wall + kCacheStartup;
                break;
            case Goal::Refused:
                ok = ok && f.peak_mb < kRefusedMemoryGoal;
                break;
            case Goal::Picture:
                ok = ok && f.wall < kPictureSecondsGoal;
                break;
            case Goal::Checks:
                ok = ok && (!mrx || f.wall <= ref.wall + kChecksGoal);
                break;
            }
            out << "  " << name << "agent: " << f.wall << " s, " << f.peak_mb << " MB, "
                << ending(f);
            if (p.smallLimit) {
                const bench::run_figures small =
                    bench::measured_run(args, config, kSmallAddressLimit);
                out << "; under ulimit -v 1048576: " << small.wall << " s, " << ending(small);
                ok = ok && (small.status == 0 || small.status == 255);
            }
            out << (ok ? " (goal met)" : " (goal NOT met)") << "\n";
            met = met && ok;
        }
    }
    out << (met ? "colour cache: every goal met" : "colour cache: goal missed") << " (exit 0; "
        << kCacheMemoryGoal << " MB on the many inline spaces, " << kRefusedMemoryGoal
        << " MB on the repro files; " << kCachePeerFactor << " x pdftotext + " << kCacheStartup
        << " s on 130,000 spaces; " << kPictureSecondsGoal << " s for 100 draws of a heavy space; "
        << "Mirabond within " << kChecksGoal << " s of pdftotext on pictures it never draws)\n";
    return met;
}

// Time: at most kTimeGoal × the peer; Memory: under kMemoryGoal; Peer: at most kPeerGoal × the
// peer; Seconds: under kSecondsGoal, the peer stopped after kPeerTimeout.
enum class Goal { None, Time, Memory, Peer, Seconds };

struct Run
{
    const char* page;
    const char* agent; // "mrx", "ksx" or "lmx"
    const char* peer;  // "pdftotext" (-layout) or "pdftoppm" (-r 72, -r 100 beside lmx)
    Goal goal;
};

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const std::string scale = argc > 1 ? argv[1] : "1";
    const fs::path dir =
        fs::temp_directory_path() / ("hostile_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string gen = "python3 '" + std::string(MW_SOURCE_DIR) +
                            "/bench/hostile_pages.py' '" + dir.string() + "' " + scale;
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the hostile pages\n";
        fs::remove_all(dir);
        return 1;
    }
    const std::string config = (dir / "config").string();
    if (argc > 2 && std::string(argv[2]) == "cache") {
        std::ostringstream cacheOut;
        cacheOut.imbue(std::locale::classic());
        cacheOut.setf(std::ios::fixed);
        cacheOut.precision(2);
        const bool cacheMet = cacheRuns(dir, config, cacheOut);
        std::cout << cacheOut.str();
        fs::remove_all(dir);
        return cacheMet ? 0 : 1;
    }
    const Run runs[] = {
        {"long-word.pdf", "mrx", "pdftotext", Goal::Time},
        {"form-fonts.pdf", "ksx", "pdftoppm", Goal::Time},
        {"huge-page.pdf", "ksx", "pdftoppm", Goal::Memory},
        {"marked-forms.pdf", "ksx", "pdftoppm", Goal::None},
        {"marked-forms.pdf", "mrx", "pdftotext", Goal::None},
        {"clip-forms.pdf", "ksx", "pdftoppm", Goal::Peer},
        {"clip-forms.pdf", "lmx", "pdftoppm", Goal::Peer},
        {"clip-forms-a0.pdf", "ksx", "pdftoppm", Goal::Peer},
        {"clip-forms-a0.pdf", "lmx", "pdftoppm", Goal::Peer},
        {"colour-bomb.pdf", "mrx", "pdftotext", Goal::Seconds},
        {"colour-bomb.pdf", "ksx", "pdftoppm", Goal::Seconds},
        {"colour-bomb.pdf", "lmx", "pdftoppm", Goal::Seconds},
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(2);
    bool met = true;
    for (const Run& r : runs) {
        const std::string pdf = (dir / r.page).string();
        const bool text_peer = std::string(r.peer) == "pdftotext";
        const std::string agentName = r.agent;
        const bool lmx = agentName == "lmx";
        const std::string dpi = lmx ? "100" : "72";
        std::vector<std::string> peer =
            text_peer
                ? std::vector<std::string>{"pdftotext", "-layout", pdf, (dir / "ref.txt").string()}
                : std::vector<std::string>{"pdftoppm", "-r", dpi,
                                           "-jpeg",    pdf,  (dir / "ref").string()};
        const bool seconds = r.goal == Goal::Seconds;
        if (seconds)
            peer.insert(peer.begin(), {"timeout", std::to_string(kPeerTimeout)});
        const int tries = r.goal == Goal::Peer ? 3 : 1;
        const bench::run_figures ref = bench::best_run(peer, config, tries);
        const auto [agent, dest] = agentOf(agentName, dir);
        std::vector<std::string> args = {agent, "--src=" + pdf, "--dest=" + dest};
        if (agentName == "ksx" && r.goal == Goal::Peer)
            args.push_back("--mode=1");
        const bench::run_figures ours = bench::best_run(args, config, tries);

        out << r.page << ": " << (text_peer ? "pdftotext -layout " : "pdftoppm -r " + dpi + " ");
        if (seconds && ref.secs < 0)
            out << "timed out after " << kPeerTimeout << " s\n";
        else
            out << ref.secs << " s, " << ref.peak_mb << " MB\n";
        out << "  " << agentName << "agent " << ours.secs << " s, " << ours.peak_mb << " MB";
        if (seconds) {
            if (ours.secs < 0)
                out << ", a run failed\n";
            else
                out << bench::goal_note(ours.secs, kSecondsGoal) << "\n";
            met = met && ours.secs >= 0 && ours.secs <= kSecondsGoal;
            continue;
        }
        if (ours.secs < 0 || ref.secs <= 0) {
            out << ", a run failed\n";
            met = met && r.goal == Goal::None;
            continue;
        }
        const double ratio = ours.secs / ref.secs;
        out << ", " << ratio << " x the time";
        if (r.goal == Goal::Time) {
            out << (ratio <= kTimeGoal ? " (goal met)" : " (goal NOT met)");
            met = met && ratio <= kTimeGoal;
        } else if (r.goal == Goal::Memory) {
            out << (ours.peak_mb < kMemoryGoal ? " (memory goal met)" : " (memory goal NOT met)");
            met = met && ours.peak_mb < kMemoryGoal;
        } else if (r.goal == Goal::Peer) {
            out << bench::goal_note(ratio, kPeerGoal);
            met = met && ratio <= kPeerGoal;
        }
        out << "\n";
    }
    // The colour spaces weighed before they are parsed.
    const struct
    {
        const char* page;
        bool memoryGoal;
    } weighed[] = {
        {"colour-sample-fanout.pdf", true},    {"colour-sample-fanout-small.pdf", true},
        {"colour-stitched-samples.pdf", true}, {"colour-stitched-code.pdf", true},
        {"colour-inline-uses.pdf", false},     {"colour-ref-uses.pdf", false},
    };
    auto ending = [](const bench::run_figures& f) {
        if (f.status < 0)
            return "signal " + std::to_string(f.signal);
        return "exit " + std::to_string(f.status);
    };
    bool weightsMet = true;
    for (const auto& w : weighed) {
        const std::string pdf = (dir / w.page).string();
        out << w.page << ":\n";
        for (const rlim_t limit : {rlim_t(0), kAddressLimit}) {
            const bench::run_figures ref =
                bench::measured_run({"timeout", std::to_string(kPeerTimeout), "pdftotext",
                                     "-layout", pdf, (dir / "ref.txt").string()},
                                    config, limit);
            out << "  pdftotext -layout" << (limit ? " (ulimit -v 4000000)" : "") << ": ";
            if (ref.status == 124)
                out << "timed out after " << kPeerTimeout << " s, " << ref.peak_mb << " MB\n";
            else
                out << ref.wall << " s, " << ref.peak_mb << " MB, " << ending(ref) << "\n";
        }
        for (const char* agentName : {"mrx", "ksx", "lmx"}) {
            const std::string name = agentName;
            const auto [agent, dest] = agentOf(name, dir);
            for (const rlim_t limit : {rlim_t(0), kAddressLimit}) {
                const bench::run_figures f =
                    bench::measured_run({agent, "--src=" + pdf, "--dest=" + dest}, config, limit);
                const bool ended = f.status == 0 || f.status == 255;
                const bool fast = f.wall <= kSecondsGoal;
                const bool small = !w.memoryGoal || f.peak_mb < kWeightMemoryGoal;
                out << "  " << name << "agent" << (limit ? " (ulimit -v 4000000)" : "") << ": "
                    << f.wall << " s, " << f.peak_mb << " MB, " << ending(f)
                    << (ended && fast && small ? " (goals met)" : " (goal NOT met)") << "\n";
                weightsMet = weightsMet && ended && fast && small;
            }
        }
    }
    met = met && weightsMet && cacheRuns(dir, config, out);

    out << (met ? "every goal met: " : "goal missed: ") << "time at most " << kTimeGoal
        << " x the peer (" << kPeerGoal << " x on the clip pages), peak memory under "
        << kMemoryGoal << " MB, the colour space that expands beyond measure under " << kSecondsGoal
        << " s, the weighed colour spaces under " << kSecondsGoal << " s (and " << kWeightMemoryGoal
        << " MB but for the 200 uses), with and without the address-space limit, never a signal\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return met ? 0 : 1;
}
