// Whole conversions inside the test program: the Word converter (console build) with an error
// handler that records instead of printing or ending the program.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PDFR/GlobalParams.h"
#include "TK/error_handler.h"
#include "word/kestrix_convertor.h"

namespace ksx_test {

namespace fs = std::filesystem;

// One message received by RecordingReporter, kept in arrival order so a test can check both which
// callback fired and its exact text.
struct Report
{
    int level; // 0 continue question, 1 error, 2 internal error
    std::string message;
};

// Appends every report to a vector the caller owns; only a reference is held, so the vector must
// outlive the reporter.
class RecordingReporter : public error_reporter
{
public:
    explicit RecordingReporter(std::vector<Report>& out) : out_(out) {}
    void show_internal_error(const std::string& text) override
    {
        out_.push_back({2, text});
        // A non-fatal gtest failure: the conversion goes on and the record is still kept, but the
        // current test is marked failed.
        ADD_FAILURE() << "internal error: " << text;
    }
    void show_error(const std::string& message) override { out_.push_back({1, message}); }
    continue_answer show_continue(const std::string& message) override
    {
        out_.push_back({0, message});
        // Returns a value-initialized answer, so every continue question gets the same answer
        // without anyone being asked.
        return {};
    }

private:
    std::vector<Report>& out_;
};

// Joins the build-time fixture folder with the name; it does not check that the file exists.
inline std::string fixture(const std::string& name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, not an
// exception.
inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exact sets physLayout_mode, Flowing sets noframe_mode, and Optimized sets neither; the numeric
// values show up in test trace names.
enum class Mode { Optimized = 0, Exact = 1, Flowing = 2 };

struct Options
{
    Mode mode = Mode::Optimized;
    bool tables = false;
    bool pictures = true;
    bool graphics = true;
    std::string password;
    // The page picture's temporary file; empty: the converter's own.
    std::function<std::FILE*()> pictureFile;
};

// What a test needs after the converter is gone: the output text, the recorded reports, the texts
// passed to unexpected_error, and the progress and done values copied off the converter.
struct Conversion
{
    std::string rtf;
    std::vector<Report> reports;
    std::vector<std::string> unexpected;
    unsigned pages_done = 0;
    unsigned page_count = 0;
    bool done = false;
};

// A temporary folder removed at the end of the test.
class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = ::testing::TempDir() + "ksx-XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX in place; if it fails, the test is marked failed
        // and path keeps the unreplaced template.
        if (::mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Uses the error_code overload so the destructor never throws, even if the folder is gone
        // or was never made.
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Converts src into dest (a file in a temporary folder unless given) as ksxagent would.
inline Conversion
convert(const std::string& src, const Options& o = Options(), std::string dest = std::string())
{
    // The folder is made only when no destination is given, and lives until convert returns, after
    // the output has been read.
    std::optional<TempDir> tmp;
    if (dest.empty()) {
        tmp.emplace();
        dest = (tmp->path / "out.doc").string();
    }
    Conversion c;
    {
        // The inner scope destroys the converter and the handler before the destination is read
        // back.
        kestrix_convertor conv(kestrix_build::console);
        error_handler handler(std::make_unique<RecordingReporter>(c.reports));
        // Captures c by reference; c outlives conv, whose scope ends first.
        conv.unexpected_error = [&](const std::string& t) { c.unexpected.push_back(t); };
        conv.physLayout_mode = o.mode == Mode::Exact;
        conv.noframe_mode = o.mode == Mode::Flowing;
        conv.tables_mode = o.tables;
        // These are process-wide settings, so both are set back to true after the run and later
        // tests start from the defaults.
        pdfr::GlobalParams::instance().convertPictures = o.pictures;
        pdfr::GlobalParams::instance().convertGraphics = o.graphics;
        conv.src = src;
        conv.dest = dest;
        conv.password = o.password;
        conv.open_picture_file = o.pictureFile;
        conv();
        c.pages_done = conv.pages_done;
        c.page_count = conv.page_count;
        c.done = conv.done;
        pdfr::GlobalParams::instance().convertPictures = true;
        pdfr::GlobalParams::instance().convertGraphics = true;
    }
    // Device destinations such as /dev/full are not read back.
    if (dest.rfind("/dev/", 0) != 0)
        c.rtf = readFile(dest);
    return c;
}

// Counts overlapping matches because each search restarts one character past the last hit: "aa"
// occurs twice in "aaa".
inline size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace ksx_test
