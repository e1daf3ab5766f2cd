// mrxagent against pdftotext (poppler-utils) on the sample document and every generated fixture
// that pdftotext reads: the conversion succeeds, every page ends with a form feed, and every word
// pdftotext -layout -enc Latin1 finds on a page stands on the same page of our text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/agent_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::shell_quote;

// Runs a shell command; its exit status and standard output.
std::pair<int, std::string> capture(const std::string& cmd)
{
    int status = -1;
    std::string out = testsupport::capture(cmd, &status);
    return {status, std::move(out)};
}

// The page count pdfinfo reports, or -1 when it cannot read the file.
int page_count(const std::string& pdf)
{
    const auto [status, out] = capture("pdfinfo " + shell_quote(pdf) + " 2>/dev/null");
    if (status != 0)
        return -1;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Pages:", 0) == 0)
            return std::stoi(line.substr(6));
    return -1;
}

// Pages split at form feeds (the text after the last one is dropped).
std::vector<std::string> pages_of(const std::string& text)
{
    std::vector<std::string> pages;
    size_t start = 0, ff;
    while ((ff = text.find('\x0c', start)) != std::string::npos) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

std::set<std::string> words_of(const std::string& page)
{
    std::set<std::string> words;
    std::istringstream in(page);
    std::string w;
    while (in >> w)
        words.insert(w);
    return words;
}

// Documents the engine refuses by design, with its cannot-read message: an image with bad
// parameters (which ends the conversion after the pages before it), and the engine's own
// fixtures of documents it must refuse (names beginning "engine-": a page entry of the wrong
// type, a page tree that loops, a newer security handler). pdftotext reads them; a refusal
// of any other document fails.
const std::set<std::string> kRefused = {"interp-bad-images.pdf"};
const std::string kCannotRead = "Error:\nThe program cannot read PDF document. It might be "
                                "corrupted or does not comply with Adobe PDF format.\n";

// Pages where words of pdftotext may be cut: the page box is the crop box, and a character
// that starts beyond it is dropped, while pdftotext reads the media box.
const std::set<std::pair<std::string, size_t>> kCropped = {{"pages-boxes.pdf", 3}};

std::vector<std::string> documents()
{
    std::vector<std::string> docs;
    for (const auto& e : fs::directory_iterator(MW_FIXTURE_DIR))
        if (e.path().extension() == ".pdf")
            docs.push_back(e.path().string());
    std::sort(docs.begin(), docs.end());
    return docs;
}

TEST(MrxAgentAgainstPdftotext, EveryWordOnItsPageAndOneFormFeedPerPage)
{
    std::string tmpl = ::testing::TempDir() + "mrxcmp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const std::string env =
        "XDG_CONFIG_HOME=" + shell_quote(dir.string()) + " HOME=" + shell_quote(dir.string());

    int compared = 0;
    bool sample_seen = false;
    for (const std::string& pdf : documents()) {
        const int pages = page_count(pdf);
        if (pages < 0)
            continue; // damaged, or needs a password
        const std::string name = fs::path(pdf).filename().string();
        sample_seen = sample_seen || name == "sample.pdf";

        const auto [ref_status, ref] =
            capture("pdftotext -layout -enc Latin1 " + shell_quote(pdf) + " - 2>/dev/null");
        if (ref_status != 0)
            continue;
        const fs::path txt = dir / (name + ".txt");
        const auto [status, out] =
            capture(env + " " + shell_quote(MW_AGENT_PATH) + " --src=" + shell_quote(pdf) +
                    " --dest=" + shell_quote(txt.string()));
        if (status != 0 && (kRefused.count(name) || name.rfind("engine-", 0) == 0)) {
            EXPECT_EQ(out, kCannotRead) << name;
            EXPECT_EQ(status, 255) << name;
            continue;
        }
        EXPECT_EQ(status, 0) << name << ": " << out;
        if (status != 0)
            continue;
        std::ifstream in(txt, std::ios::binary);
        const std::string mine((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());

        const auto ours = pages_of(mine);
        const auto theirs = pages_of(ref);
        EXPECT_EQ(static_cast<int>(ours.size()), pages) << name << ": form feeds";
        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            if (kCropped.count({name, i + 1}))
                continue;
            // A word pdftotext joins where the layout sees a blank (or the other way round)
            // still counts when its characters stand together once blanks are dropped.
            const std::set<std::string> have = words_of(ours[i]);
            std::string squeezed;
            for (char c : ours[i])
                if (!std::isspace(static_cast<unsigned char>(c)))
                    squeezed += c;
            for (const std::string& w : words_of(theirs[i]))
                EXPECT_TRUE(have.count(w) || squeezed.find(w) != std::string::npos)
                    << name << " page " << i + 1 << ": missing \"" << w << "\"\n--- ours:\n"
                    << ours[i] << "\n--- pdftotext:\n"
                    << theirs[i];
        }
        ++compared;
    }
    EXPECT_TRUE(sample_seen) << "the sample document is among the fixtures";
    EXPECT_GT(compared, 0);
    fs::remove_all(dir);
}

} // namespace
