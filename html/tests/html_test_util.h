// What the html tests share: a fresh folder per test that is the current folder while the test
// runs, and an error reporter that records instead of showing (a wizard's handler: a level-1
// report ends the conversion with tk_final_exception instead of the program).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "TK/error_handler.h"
#include "testsupport/agent_run.h"

namespace html_test {

// What an HTML parser sees in the file (html_items.py), one item a line.
inline std::vector<std::string> parsed_items(const std::filesystem::path& file)
{
    // The system's interpreter when there is one: it starts faster than a version manager's.
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ";
    int status = -1;
    const std::string out = testsupport::capture(
        python +
            testsupport::shell_quote(std::string(MW_SOURCE_DIR) + "/html/tests/html_items.py") +
            " " + testsupport::shell_quote(file.string()),
        &status);
    EXPECT_EQ(status, 0) << file;
    std::vector<std::string> items;
    size_t at = 0;
    for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        items.push_back(out.substr(at, nl - at));
    return items;
}

// The items of one kind, without the kind.
inline std::vector<std::string> starting(const std::vector<std::string>& items,
                                         const std::string& kind)
{
    std::vector<std::string> out;
    for (const std::string& i : items)
        if (i.compare(0, kind.size() + 1, kind + " ") == 0)
            out.push_back(i.substr(kind.size() + 1));
    return out;
}

class recording_reporter : public error_reporter
{
public:
    explicit recording_reporter(std::vector<std::string>& log) : log_(log) {}
    void show_internal_error(const std::string& text) override { log_.push_back("2:" + text); }
    void show_error(const std::string& message) override { log_.push_back("1:" + message); }
    continue_answer show_continue(const std::string& message) override
    {
        log_.push_back("0:" + message);
        return {};
    }

private:
    std::vector<std::string>& log_;
};

// A test in its own folder `dir`, made current for the test; the previous current folder comes
// back and the folder goes at the end.
class folder_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "html-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        handler = std::make_unique<error_handler>(std::make_unique<recording_reporter>(reports));
    }
    void TearDown() override
    {
        handler.reset();
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir, previous;
    std::vector<std::string> reports;
    std::unique_ptr<error_handler> handler;
};

} // namespace html_test
