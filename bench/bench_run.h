// What the agent benchmarks share: timing a program run, the best of several runs, and the
// generated benchmark document.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// What one run of a program took: wall time in seconds (negative when it failed) and its peak
// resident memory in megabytes.
struct run_figures
{
    double secs = -1;
    double peak_mb = 0;
    double cpu = 0;  // user and system time in seconds (on a busy machine the steadier figure)
    double wall = 0; // the wall time in seconds, whatever the ending
    int status = -1; // the exit status; -1 when a signal ended the program
    int signal = 0;  // the signal that ended it, if one did
};

// Runs the program with its arguments, standard output and error to /dev/null and the settings
// in config_home; its wall time, peak memory and CPU time. A non-zero address_space limits the
// program's address space to that many bytes (setrlimit RLIMIT_AS, as "ulimit -v" does).
inline run_figures measured_run(const std::vector<std::string>& args,
                                const std::string& config_home,
                                rlim_t address_space = 0)
{
    // What the benchmark has printed so far is written now, not by the child as it reopens its
    // standard output.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        if (address_space != 0) {
            const struct rlimit limit = {address_space, address_space};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                std::_Exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    run_figures f;
    f.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.secs = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secs : -1;
    f.wall = secs;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    f.peak_mb = double(usage.ru_maxrss) / 1024; // ru_maxrss is in kilobytes on Linux
    return f;
}

// The wall time in seconds of measured_run, or a negative value when the run failed. cpu, when
// given, receives the program's CPU time in seconds.
inline double timed_run(const std::vector<std::string>& args,
                        const std::string& config_home,
                        double* cpu = nullptr)
{
    const run_figures f = measured_run(args, config_home);
    if (cpu)
        *cpu = f.cpu;
    return f.secs;
}

// The best wall and CPU times of `runs` runs and the highest peak memory among them; secs is
// negative as soon as one run fails.
inline run_figures
best_run(const std::vector<std::string>& args, const std::string& config_home, int runs = 3)
{
    run_figures best;
    best.cpu = -1;
    for (int i = 0; i < runs; ++i) {
        const run_figures f = measured_run(args, config_home);
        if (f.secs < 0)
            return run_figures{};
        if (best.secs < 0 || f.secs < best.secs)
            best.secs = f.secs;
        if (best.cpu < 0 || f.cpu < best.cpu)
            best.cpu = f.cpu;
        best.peak_mb = std::max(best.peak_mb, f.peak_mb);
    }
    return best;
}

// The best time of `runs` runs; negative as soon as one run fails. cpu, when given, receives the
// best CPU time of the runs.
inline double best_of(const std::vector<std::string>& args,
                      const std::string& config_home,
                      int runs = 3,
                      double* cpu = nullptr)
{
    const run_figures f = best_run(args, config_home, runs);
    if (cpu)
        *cpu = f.cpu;
    return f.secs;
}

// How a figure stands against a goal of at most `goal`, as every benchmark prints it after the
// figure: " (goal: at most 1.00, goal met)" or " (goal: at most 1.00, goal NOT met)".
inline std::string goal_note(double figure, double goal)
{
    char text[64];
    std::snprintf(text, sizeof text, " (goal: at most %.2f, %s)", goal,
                  figure <= goal ? "goal met" : "goal NOT met");
    return text;
}

// Writes the document of the given number of pages that the generator script bench/SCRIPT
// makes (mrx_bench_doc.py: text, picture_bench_doc.py: text and an ICC-based picture on every
// page, shading_bench_doc.py: text and a figure of ten ICC-based shadings on every page) to pdf;
// false when it cannot be made.
inline bool generate_with(const std::string& source_dir,
                          const std::string& script,
                          const std::string& pdf,
                          int pages)
{
    const std::string gen =
        "python3 '" + source_dir + "/bench/" + script + "' '" + pdf + "' " + std::to_string(pages);
    return pages > 0 && std::system(gen.c_str()) == 0;
}

// Writes the benchmark document of the given number of pages (bench/mrx_bench_doc.py) to pdf;
// false when it cannot be made.
inline bool generate_document(const std::string& source_dir, const std::string& pdf, int pages)
{
    return generate_with(source_dir, "mrx_bench_doc.py", pdf, pages);
}

} // namespace bench
