// mrxagent against pdftotext (poppler-utils) on the sample document and every generated fixture
// that pdftotext reads: the conversion succeeds, every page ends with a form feed and there is
// no other form feed, no control byte but the ends of line, and every word pdftotext -layout
// -enc Latin1 finds on a page stands on the same page of our text; in UTF-8 the output is also
// valid UTF-8.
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

// Documents the engine refuses by design, with its cannot-read message: images with bad
// parameters (which end the conversion after the pages before them), and the engine's own
// fixtures of documents it must refuse (names beginning "engine-": a page entry of the wrong
// type, a page tree that loops, a newer security handler). pdftotext reads them; a refusal
// of any other document fails.
const std::set<std::string> kRefused = {"interp-bad-images.pdf", "interp-icc-images.pdf",
                                        "turn-fails-partway.pdf",
                                        "interp-colour-bomb-pictures-unreadable.pdf"};
const std::string kCannotRead = "Error:\nThe program cannot read PDF document. It might be "
                                "corrupted or does not comply with Adobe PDF format.\n";

// Pages where words of pdftotext may be cut: the page box is the crop box, and a character
// that starts beyond it is dropped, while pdftotext reads the media box.
const std::set<std::pair<std::string, size_t>> kCropped = {{"pages-boxes.pdf", 3}};

// Documents pdftotext takes seconds to minutes and gigabytes over (it expands a colour space to
// 8^7 Separations at every use, decodes a sampled function at each of thousands of places it is
// reached, parses a space of 70,000 objects at each of 200 uses); mrxagent_test checks our text
// of them.
const std::set<std::string> kPeerTooSlow = {"interp-colour-bombs.pdf",
                                            "interp-colour-bomb-pictures.pdf",
                                            "interp-colour-sample-fanout.pdf",
                                            "interp-colour-sample-fanout-small.pdf",
                                            "interp-colour-stitched-samples.pdf",
                                            "interp-colour-stitched-code.pdf",
                                            "interp-colour-inline-uses.pdf",
                                            "interp-colour-ref-uses.pdf"};

// Documents whose words pdftotext itself runs together: twenty copies of one text, each a point
// or so to the side of the last (a page made slow on purpose for the wizards' Cancel tests).
// Form feeds, control bytes and the encoding are still checked.
const std::set<std::string> kOverprinted = {"wizard-slow-pages.pdf"};

// Strict UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool valid_utf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false; // cut short
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += n + 1;
    }
    return true;
}

// The bytes below 0x20 that a page may hold: its ends of line and form feeds. The first other
// one found, or -1.
int stray_control_byte(const std::string& text, const std::string& eol_bytes)
{
    for (char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 && b != 0x0c && eol_bytes.find(ch) == std::string::npos)
            return b;
    }
    return -1;
}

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
    // A second run of each document writes UTF-8 with line feeds.
    const fs::path utf8_home = dir / "utf8";
    fs::create_directories(utf8_home);
    std::ofstream(utf8_home / "pdfrc") << "textEncoding UTF-8\ntextEOL unix\n";
    const std::string utf8_env =
        "XDG_CONFIG_HOME=" + shell_quote(dir.string()) + " HOME=" + shell_quote(utf8_home.string());

    int compared = 0;
    bool sample_seen = false;
    for (const std::string& pdf : documents()) {
        const int pages = page_count(pdf);
        if (pages < 0)
            continue; // damaged, or needs a password
        const std::string name = fs::path(pdf).filename().string();
        sample_seen = sample_seen || name == "sample.pdf";
        if (kPeerTooSlow.count(name))
            continue;

        const auto [ref_status, ref] =
            capture("pdftotext -layout -enc Latin1 " + shell_quote(pdf) + " - 2>/dev/null");
        if (ref_status != 0)
            continue;
        const fs::path txt = dir / (name + ".txt");
        const fs::path utf8_txt = dir / (name + ".utf8.txt");
        const fs::path utf8_status_file = dir / (name + ".utf8.status");
        // The UTF-8 run goes on beside the Latin1 run; its status lands in a file.
        const std::string utf8_run = "(" + utf8_env + " " + shell_quote(MW_AGENT_PATH) +
                                     " --src=" + shell_quote(pdf) + " --dest=- >" +
                                     shell_quote(utf8_txt.string()) + " 2>/dev/null; echo $? >" +
                                     shell_quote(utf8_status_file.string()) + ") & ";
        const auto [status, out] = capture(
            utf8_run + env + " " + shell_quote(MW_AGENT_PATH) + " --src=" + shell_quote(pdf) +
            " --dest=" + shell_quote(txt.string()) + "; s=$?; wait; exit $s");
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
        // pdftotext writes the value U+007F, which the layout drops as DEL.
        std::string ref_text = ref;
        ref_text.erase(std::remove(ref_text.begin(), ref_text.end(), '\x7f'), ref_text.end());
        const auto theirs = pages_of(ref_text);
        EXPECT_EQ(std::count(mine.begin(), mine.end(), '\x0c'), pages) << name << ": form feeds";
        EXPECT_EQ(stray_control_byte(mine, "\r\n"), -1) << name;

        std::ifstream utf8_in(utf8_txt, std::ios::binary);
        const std::string utf8((std::istreambuf_iterator<char>(utf8_in)),
                               std::istreambuf_iterator<char>());
        int utf8_status = -1;
        std::ifstream(utf8_status_file) >> utf8_status;
        EXPECT_EQ(utf8_status, 0) << name << " in UTF-8";
        EXPECT_EQ(std::count(utf8.begin(), utf8.end(), '\x0c'), pages) << name << " in UTF-8";
        EXPECT_EQ(stray_control_byte(utf8, "\n"), -1) << name << " in UTF-8";
        EXPECT_TRUE(valid_utf8(utf8)) << name << " decodes as UTF-8";

        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
            if (kCropped.count({name, i + 1}) || kOverprinted.count(name))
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

// The characters of a UTF-8 text, each as its encoded bytes, without blanks, control
// characters and DEL.
std::multiset<std::string> characters_of(const std::string& text)
{
    std::multiset<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (c > 0x20 && c != 0x7f)
            out.insert(text.substr(i, n));
        i += n;
    }
    return out;
}

// Glyphs coded 127 in simple and composite fonts, with and without a character in ToUnicode:
// every character pdftotext finds stands in our UTF-8 text as often.
TEST(MrxAgentAgainstPdftotext, Utf8TextKeepsEveryCharacterOfGlyphsCoded127)
{
    std::string tmpl = ::testing::TempDir() + "mrxdel-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "pdfrc") << "textEncoding UTF-8\ntextEOL unix\n";
    const std::string env =
        "XDG_CONFIG_HOME=" + shell_quote(dir.string()) + " HOME=" + shell_quote(dir.string());
    for (const char* name : {"chars-del.pdf", "chars-del-tounicode.pdf"}) {
        SCOPED_TRACE(name);
        const std::string pdf = std::string(MW_FIXTURE_DIR) + "/" + name;
        const auto [ref_status, ref] =
            capture("pdftotext -enc UTF-8 " + shell_quote(pdf) + " - 2>/dev/null");
        ASSERT_EQ(ref_status, 0);
        const auto [status, ours] = capture(env + " " + shell_quote(MW_AGENT_PATH) +
                                            " --src=" + shell_quote(pdf) + " --dest=- 2>/dev/null");
        ASSERT_EQ(status, 0);
        const std::multiset<std::string> want = characters_of(ref), have = characters_of(ours);
        ASSERT_FALSE(want.empty());
        for (const std::string& c : std::set<std::string>(want.begin(), want.end()))
            EXPECT_EQ(have.count(c), want.count(c)) << "\"" << c << "\" in\n" << ours;
    }
    fs::remove_all(dir);
}

} // namespace
