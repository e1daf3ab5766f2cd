// The conversion error handler: its decisions with a recording reporter (the wizard's shape),
// and the console form's output and exit status in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TK/error_handler.h"
#include "TK/init_conversion.h"
#include "TK/tk_agent.h"
#include "TK/tk_log.h"
#include "testsupport/agent_run.h"

namespace {

// Records what a wizard would show; answers the continue question as told.
class recording_reporter : public error_reporter
{
public:
    // The text is recorded with an "internal:" prefix, so a test can tell the three kinds of
    // report apart.
    void show_internal_error(const std::string& text) override
    {
        shown.push_back("internal:" + text);
    }
    void show_error(const std::string& message) override { shown.push_back("error:" + message); }
    // Records the question and returns whatever answer the test stored beforehand.
    continue_answer show_continue(const std::string& message) override
    {
        shown.push_back("continue:" + message);
        return answer;
    }
    // Clearing with_list makes the handler see no list at all, as for a reporter without a finish
    // page.
    std::vector<std::string>* error_list() override { return with_list ? &list : nullptr; }
    void display_help(int topic) override { helps.push_back(topic); }

    std::vector<std::string> shown;
    std::vector<std::string> list;
    std::vector<int> helps;
    continue_answer answer;
    bool with_list = true;
};

// rep is a plain pointer to the reporter that the handler owns, so it stays valid only as long as
// handler lives.
struct handler_fixture : ::testing::Test
{
    handler_fixture()
    {
        auto r = std::make_unique<recording_reporter>();
        rep = r.get();
        handler = std::make_unique<error_handler>(std::move(r));
    }
    recording_reporter* rep;
    std::unique_ptr<error_handler> handler;
};

TEST_F(handler_fixture, MessageTakesTheContextAndLosesItsLineFeeds)
{
    handler->context = "Page 3";
    // A level-0 report with report_only set: the continue question is asked and nothing throws.
    handler->handle(tk_exception("A\nB", 0), true);
    ASSERT_EQ(rep->shown.size(), 1u);
    EXPECT_EQ(rep->shown[0], "continue:Page 3: A B");
    EXPECT_EQ(rep->list, std::vector<std::string>{"Page 3: A B"});
    EXPECT_EQ(handler->context, "Page 3") << "the handler does not clear the context";
}

TEST_F(handler_fixture, ACodeTextReplacesTheExceptionText)
{
    struct coded : tk_exception
    {
        // Sets the code directly, so the converter's text for code 7 is used in place of "own
        // text".
        coded() : tk_exception("own text", 1) { code_ = 7; }
    };
    handler->converter.messages[7] = "product text";
    handler->help_topics[7] = 42;
    // Level 1 with a help topic for the code: the topic is displayed, and report_only keeps the
    // call from throwing.
    handler->handle(coded(), true);
    EXPECT_EQ(rep->shown, std::vector<std::string>{"error:product text"});
    EXPECT_EQ(rep->helps, std::vector<int>{42});
}

TEST_F(handler_fixture, LevelOneDecisions)
{
    // report_only: shown, nothing thrown, the caller goes on.
    EXPECT_NO_THROW(handler->handle(tk_exception("bad", 1), true));
    EXPECT_EQ(rep->shown.back(), "error:bad");
    // Not report_only and boxes suppressed: nothing shown, the conversion ends.
    handler->dont_show_again = true;
    rep->shown.clear();
    // Suppression hides the box but not the throw: without report_only a level-1 error always ends
    // the conversion.
    EXPECT_THROW(handler->handle(tk_exception("bad", 1), false), tk_final_exception);
    EXPECT_TRUE(rep->shown.empty());
    EXPECT_EQ(rep->list.size(), 2u) << "suppressed errors are still listed";
}

TEST_F(handler_fixture, ContinueQuestionDecisions)
{
    // "Abort" with report_only: goes on, and the check box is taken over.
    rep->answer = {true, true};
    EXPECT_NO_THROW(handler->handle(tk_exception("warn", 0), true));
    EXPECT_TRUE(handler->dont_show_again);
    // Suppressed now: no question, still listed.
    rep->shown.clear();
    // dont_show_again was taken over by the previous call, so even without report_only this
    // returns silently.
    handler->handle(tk_exception("warn", 0), false);
    EXPECT_TRUE(rep->shown.empty());
    EXPECT_EQ(rep->list.size(), 2u);
}

TEST_F(handler_fixture, AbortWithoutReportOnlyEndsTheConversionAndKeepsTheCheckBoxUnread)
{
    rep->answer = {true, true};
    // The throw comes before the check box is read, so the handler's flag stays clear.
    EXPECT_THROW(handler->handle(tk_exception("warn", 0), false), tk_final_exception);
    EXPECT_FALSE(handler->dont_show_again);
}

TEST_F(handler_fixture, TheListKeepsTheFirstTwentyErrors)
{
    // Answers default to continue, so all 21 calls return and the list stops at 20.
    for (int i = 1; i <= 21; ++i)
        handler->handle(tk_exception("e" + std::to_string(i), 0), true);
    ASSERT_EQ(rep->list.size(), error_handler::max_listed);
    EXPECT_EQ(rep->list.back(), "e20");
    EXPECT_EQ(rep->shown.back(), "continue:e21") << "the 21st error is still shown";
}

TEST_F(handler_fixture, WithoutAListNothingIsRecorded)
{
    rep->with_list = false;
    handler->handle(tk_exception("x", 0), true);
    EXPECT_TRUE(rep->list.empty());
}

TEST(InitConversion, SetsDoneWhenTheScopeCloses)
{
    std::atomic<bool> done{false};
    {
        init_conversion scope(done);
        EXPECT_FALSE(done);
    }
    EXPECT_TRUE(done);
}

using testsupport::run_in_child;
using testsupport::run_result;

// status is the exit status the parent sees: 0 when the handler returns, 255 for the -1 exit.
struct console_case
{
    const char* name;
    int level;
    const char* text;
    const char* context;
    const char* out;
    int status;
};

std::vector<console_case> console_cases()
{
    // Static, so the c_str pointer stored in the case stays valid after the call returns. The
    // expected output shows that this message already begins with "Internal error: ".
    static const std::string assertion = tk_mail_assertion("a", 7).message();
    return {
        {"level 0 goes on", 0, "A\nB", "", "Error:\nA B\n", 0},
        {"level 0 with a context", 0, "A", "Page 2", "Error:\nPage 2: A\n", 0},
        {"level 1 ends with -1", 1, "Incorrect password", "", "Error:\nIncorrect password\n", 255},
        {"level 2 is written as it is", 2, "X\nY", "Page 1", "Internal error: X\nY\n", 255},
        {"an assertion shows its prefix twice", 2, assertion.c_str(), "",
         "Internal error: Internal error: \ncode=615c37\n", 255},
    };
}

// Runs the handler on the case in a child process after `prepare` has set up its streams.
run_result handle_in_child(const console_case& c, const std::function<void()>& prepare)
{
    // The console handler ends the process on levels 1 and 2, so each case runs in a child and its
    // output and status are collected.
    return run_in_child([&] {
        prepare();
        // The default constructor installs the console reporter.
        error_handler handler;
        handler.context = c.context;
        // report_only is false, but the console's continue answer never aborts, so level 0 returns
        // and exits with 0.
        handler.handle(tk_exception(c.text, c.level), false);
    });
}

TEST(ConsoleHandler, WritesToStandardOutputAndExitsByLevel)
{
    for (const console_case& c : console_cases()) {
        const run_result r = handle_in_child(c, [] {});
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// Standard output on a full device ("--dest=-" on a full disk) or closed: the report would be
// lost there, so it goes to standard error, with the same status.
TEST(ConsoleHandler, AReportThatStandardOutputCannotTakeGoesToStandardError)
{
    struct broken_output
    {
        const char* name;
        void (*prepare)();
    };
    static const broken_output outputs[] = {
        {"a full device", [] { ::dup2(::open("/dev/full", O_WRONLY), 1); }},
        {"a full device that failed earlier",
         [] {
             ::dup2(::open("/dev/full", O_WRONLY), 1);
             // Sets standard output's error flag before the handler runs, so console_report takes
             // its ferror branch.
             std::fputs("page text\n", stdout);
             std::fflush(stdout);
         }},
        {"a closed descriptor", [] { ::close(1); }},
    };
    // The full-device cases need /dev/full; without it, the whole test is skipped.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (const broken_output& o : outputs)
        for (const console_case& c : console_cases()) {
            const run_result r = handle_in_child(c, o.prepare);
            // Standard error carries exactly the text that standard output would have shown, and
            // the status is unchanged.
            EXPECT_EQ(r.err, c.out) << o.name << ": " << c.name;
            EXPECT_EQ(r.status, c.status) << o.name << ": " << c.name;
        }
}

TEST(FatalExit, WritesTheTextAndALineEndToStandardErrorAndExitsWith255)
{
    const run_result r = run_in_child([] {
        // Left unflushed in the buffer, to show that fatal_exit flushes standard output before
        // ending.
        std::printf("pending ");
        fatal_exit("You should specify source file");
    });
    EXPECT_EQ(r.err, "You should specify source file\n");
    EXPECT_EQ(r.out, "pending ") << "standard output is flushed before the end";
    EXPECT_EQ(r.status, 255);
}

TEST(ParseCmdLine, AppliesOptionsInOrderAndRefusesPositionalArguments)
{
    // The table ends with an entry whose prefix is empty.
    const tk_cmdli_option table[] = {{0, "--src="}, {1, "--dest="}, {2, "--pswd="}, {0, ""}};
    struct arg_case
    {
        std::vector<const char*> args;
        bool accepted;
        std::string applied;
    };
    // "--help" is not in this table, so it is refused, yet "--src=a" after it is still applied. A
    // "--dest" with no "=" is refused and nothing is applied.
    const arg_case cases[] = {
        {{"mrx", "--src=a", "--dest=b"}, true, "0=a;1=b;"},
        {{"mrx", "--src=a", "--src=c"}, true, "0=a;0=c;"},
        {{"mrx", "--pswd=x=y"}, true, "2=x=y;"},
        {{"mrx", "--help", "--src=a"}, false, "0=a;"},
        {{"mrx", "--dest", "b"}, false, ""},
    };
    for (const arg_case& c : cases) {
        std::string applied;
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        const bool ok = parse_cmd_line(
            static_cast<int>(argv.size()), argv.data(), table,
            [&](int id, const char* v) { applied += std::to_string(id) + "=" + v + ";"; }, true);
        // The first argument after the program name labels the case.
        EXPECT_EQ(ok, c.accepted) << c.args[1];
        EXPECT_EQ(applied, c.applied) << c.args[1];
    }
}

TEST(ParseCmdLine, TheTraceNeverShowsThePassword)
{
    const std::string log = ::testing::TempDir() + "mrx_parse_trace.log";
    std::string trace;
    {
        // Traces at level 1 into a temporary file, so the parameter trace lines written during
        // parsing can be read back.
        tk_logger logger(log, 1, false, false);
        const tk_cmdli_option table[] = {{2, "--pswd="}, {0, ""}};
        char* argv[] = {const_cast<char*>("mrx"), const_cast<char*>("--pswd=s3cret")};
        std::string pw;
        parse_cmd_line(
            2, argv, table, [&](int, const char* v) { pw = v; }, true);
        EXPECT_EQ(pw, "s3cret");
        FILE* f = std::fopen(log.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        // Reads at most the first 4096 bytes of the trace.
        trace.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    // The option's prefix is traced, but the value after it must not appear anywhere.
    EXPECT_NE(trace.find("parameter #1: --pswd="), std::string::npos) << trace;
    EXPECT_EQ(trace.find("s3cret"), std::string::npos) << trace;
}

} // namespace
