// Running a program or a piece of code in a child process from a test: its standard output, its
// standard error and its exit status; and the small file and shell helpers the agent tests share.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testsupport {

struct run_result
{
    int status = -1; // the exit status; -1 when the child did not exit (a signal)
    std::string out, err;
};

// Everything left to read on the descriptor.
inline std::string read_all(int fd)
{
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    return s;
}

// Runs `child` in a forked process with its standard output and error going to pipes; the
// child ends with status 0 when `child` returns. Standard error is read after standard output,
// so the child's standard error must stay smaller than a pipe holds.
inline run_result run_in_child(const std::function<void()>& child)
{
    std::fflush(nullptr);
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        child();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    run_result r;
    r.out = read_all(out[0]);
    r.err = read_all(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// In a child: replaces the process with the program and its arguments; ends with 98 when the
// program cannot be started.
[[noreturn]] inline void exec_program(const std::string& program,
                                      const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::_Exit(98);
}

// Runs the program with the arguments in the folder `work`, with the environment variables
// `env` set on top of the test's own; `prepare`, when given, runs in the child just before the
// program starts (to point a stream elsewhere). A child that cannot change folder ends with 99,
// one that cannot start the program with 98.
inline run_result run_program(const std::string& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& work,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              const std::function<void()>& prepare = {})
{
    return run_in_child([&] {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(work.c_str()) != 0)
            std::_Exit(99);
        if (prepare)
            prepare();
        exec_program(program, args);
    });
}

// A `prepare` for run_program: the program's address space limited to `bytes`, as by
// "ulimit -v". Nothing under AddressSanitizer, whose shadow memory needs more than any such limit.
inline std::function<void()> address_space_limit(rlim_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return [] {};
#else
    return [bytes] {
        const struct rlimit limit = {bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(97);
    };
#endif
}

#ifdef MW_FAIL_NEW_PATH
// The environment of a program run whose operator new refuses every block larger than `bytes`
// with std::bad_alloc (testsupport/fail_new.cc preloaded), on top of `env`.
inline std::vector<std::pair<std::string, std::string>>
refusing_new_above(std::size_t bytes, std::vector<std::pair<std::string, std::string>> env)
{
    env.emplace_back("LD_PRELOAD", MW_FAIL_NEW_PATH);
    env.emplace_back("MW_FAIL_NEW_ABOVE", std::to_string(bytes));
    // Under AddressSanitizer, its runtime then does not come first; it works all the same.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") +
                                         "verify_asan_link_order=0");
    return env;
}
#endif

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text as one single-quoted shell word.
inline std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its standard output, and its exit status in *status when asked (-1 when
// the command could not be started or did not exit).
inline std::string capture(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    if (status != nullptr)
        *status = -1;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int st = ::pclose(p);
    if (status != nullptr)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

#ifdef MW_FIXTURE_DIR
// The path of a generated fixture.
inline std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// The arguments with their first "@" standing for the test folder and their first "%" for the
// fixture folder.
inline std::vector<std::string> expand_places(const std::vector<std::string>& args,
                                              const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    for (std::string a : args) {
        if (auto at = a.find('@'); at != std::string::npos)
            a.replace(at, 1, dir.string());
        if (auto at = a.find('%'); at != std::string::npos)
            a.replace(at, 1, MW_FIXTURE_DIR);
        out.push_back(a);
    }
    return out;
}
#endif

// A test of a console agent: every test gets a fresh folder `dir` holding the settings folder
// `config` (for XDG_CONFIG_HOME) and the working folder `work`; all of it goes at the end, even
// where a test took its write permissions away.
class agent_test : public ::testing::Test
{
protected:
    explicit agent_test(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + prefix_ + "-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        config = dir / "config";
        work = dir / "work";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(work);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir, config, work;

private:
    std::string prefix_;
};

} // namespace testsupport
