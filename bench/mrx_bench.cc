// Converts a generated 200-page document with mrxagent and with pdftotext -layout in the same
// run and prints both times and their ratio (best of three runs each).
//
//   mrx_bench [pages]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

// Runs the program with its arguments, standard output and error to /dev/null; the wall time
// in seconds, or a negative value when it failed.
double timed_run(const std::vector<std::string>& args, const std::string& config_home)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secs : -1;
}

double best_of(const std::vector<std::string>& args, const std::string& config_home)
{
    double best = -1;
    for (int i = 0; i < kRuns; ++i) {
        const double t = timed_run(args, config_home);
        if (t < 0)
            return -1;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("mrx_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string pdf = (dir / "bench.pdf").string();

    const std::string gen = std::string("python3 '") + MW_SOURCE_DIR +
                            "/bench/mrx_bench_doc.py' '" + pdf + "' " + std::to_string(pages);
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the benchmark document\n";
        return 1;
    }
    const std::string config = (dir / "config").string();
    const double mrx =
        best_of({MRX_AGENT_PATH, "--src=" + pdf, "--dest=" + (dir / "mrx.txt").string()}, config);
    const double ref = best_of(
        {"pdftotext", "-layout", "-enc", "Latin1", pdf, (dir / "ref.txt").string()}, config);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "document: " << pages << " pages, " << fs::file_size(pdf) << " bytes\n";
    out << "mrxagent:           " << mrx << " s\n";
    out << "pdftotext -layout:  " << ref << " s\n";
    if (mrx > 0 && ref > 0)
        out << "ratio mrxagent / pdftotext: " << mrx / ref << "\n";
    else
        out << "a run failed; no ratio\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return mrx > 0 && ref > 0 ? 0 : 1;
}
