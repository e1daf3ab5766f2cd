// Cutting a document's file while it is converted, as a LaTeX build rewriting its PDF or a
// disk that goes away does: in an agent (stopped as soon as it has the file open, cut, then let
// go on) and in process through the converter the wizards run on their worker thread (cut
// once the first page is done). Either way the conversion must end with the cannot-read
// message or with the whole conversion of the file as it was, and never through a signal.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "TK/tk_threa.h"
#include "testsupport/agent_run.h"

namespace testsupport {

struct cut_case
{
    const char* what;
    double keep; // the share of the file left
};

inline const cut_case cut_cases[] = {{"cut to half", 0.5}, {"cut to nothing", 0.0}};

// The first words of the engine's cannot-read message, as the agents print it.
inline const char* const cannot_read_start = "The program cannot read PDF document.";

inline void cut_file(const std::filesystem::path& p, double keep)
{
    const auto size = std::filesystem::file_size(p);
    std::filesystem::resize_file(p, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
}

// Whether the process has the file open: a descriptor of it, or a mapping of it, under /proc.
inline bool has_open(pid_t pid, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        std::error_code ec2;
        if (std::filesystem::read_symlink(e.path(), ec2) == file)
            return true;
    }
    return read_file(proc + "/maps").find(" " + file.string() + "\n") != std::string::npos;
}

// Runs the program with the arguments in `work` (standard output and error to files there);
// as soon as it has `source` open, stops it, cuts the file to `keep` of its size and lets it go
// on. `cut` tells whether the program was caught with the file open (a program that ended
// before is not). The status is -1 when the program ended through a signal.
inline run_result run_cutting_source(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::filesystem::path& work,
                                     const std::vector<std::pair<std::string, std::string>>& env,
                                     const std::filesystem::path& source,
                                     double keep,
                                     bool* cut = nullptr)
{
    const std::filesystem::path file = std::filesystem::canonical(source);
    const std::filesystem::path outFile = work / "cut-run.out", errFile = work / "cut-run.err";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(work.c_str()) != 0)
            std::_Exit(99);
        const int out = ::open(outFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        const int err = ::open(errFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        exec_program(program, args);
    }
    int status = 0;
    bool caught = false, ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!caught && !ended && std::chrono::steady_clock::now() < deadline) {
        if (has_open(pid, file)) {
            ::kill(pid, SIGSTOP);
            cut_file(file, keep);
            ::kill(pid, SIGCONT);
            caught = true;
        } else if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        }
    }
    if (!ended)
        ::waitpid(pid, &status, 0);
    if (cut != nullptr)
        *cut = caught;
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(outFile);
    r.err = read_file(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return r;
}

// The names and bytes of a file, or of every file below a folder, in one text.
inline std::string tree_bytes(const std::filesystem::path& p)
{
    if (!std::filesystem::is_directory(p))
        return read_file(p);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files)
        all += std::filesystem::relative(f, p).string() + "\n" + read_file(f) + "\n";
    return all;
}

// An agent converting `whole` (copied to `src`) into `dest` (a file or a folder) while the copy
// is cut, for each cut case: it ends with 255 and the cannot-read message, or with 0 and what
// an uncut run of the same copy wrote; never through a signal.
inline void expect_cut_source_is_unreadable(
    const std::string& program,
    const std::vector<std::string>& args,
    const std::filesystem::path& work,
    const std::vector<std::pair<std::string, std::string>>& env,
    const std::string& whole,
    const std::filesystem::path& src,
    const std::filesystem::path& dest)
{
    namespace fs = std::filesystem;
    fs::copy_file(whole, src, fs::copy_options::overwrite_existing);
    const run_result ref = run_program(program, args, work, env);
    ASSERT_EQ(ref.status, 0) << ref.out << ref.err;
    const std::string reference = tree_bytes(dest);
    ASSERT_FALSE(reference.empty());
    for (const cut_case& c : cut_cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        fs::copy_file(whole, src, fs::copy_options::overwrite_existing);
        bool caught = false;
        const run_result r = run_cutting_source(program, args, work, env, src, c.keep, &caught);
        EXPECT_TRUE(caught) << "the agent ended before it opened the source";
        ASSERT_NE(r.status, -1) << "ended by a signal";
        if (r.status == 0) {
            EXPECT_EQ(tree_bytes(dest), reference) << "a success converts the whole file";
        } else {
            EXPECT_EQ(r.status, 255);
            EXPECT_NE(r.out.find(cannot_read_start), std::string::npos) << r.out << r.err;
        }
    }
}

// Runs the converter as the wizards do, as the task of a worker thread, and cuts `source` to
// `keep` of its size once `pages_done` shows the first page done; returns when the run ended.
template <class Counter>
void convert_cutting_source(tk_runnable& conv,
                            const Counter& pages_done,
                            const std::filesystem::path& source,
                            double keep)
{
    struct worker_thread : tk_thread
    {
        tk_runnable* conv;
        explicit worker_thread(tk_runnable* c) : tk_thread(false), conv(c) {}
        tk_runnable* create_task() override { return conv; }
    } worker(&conv);
    worker.start();
    while (worker.running() && pages_done < 1)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    cut_file(source, keep);
    while (worker.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(worker.failure()) << "nothing escapes the converter";
    worker.cleanup();
}

// What a run over a cut source reported, each report "level:message": one cannot-read failure
// of level 1 when the run ended before its last page, nothing when it converted them all.
inline void expect_cut_run_reports(long pages_done, long pages, const std::vector<std::string>& reports)
{
    if (pages_done < pages) {
        ASSERT_EQ(reports.size(), 1u) << "one report ends the run";
        EXPECT_EQ(reports[0].rfind(std::string("1:") + cannot_read_start, 0), 0u) << reports[0];
    } else {
        EXPECT_TRUE(reports.empty());
    }
}

} // namespace testsupport
