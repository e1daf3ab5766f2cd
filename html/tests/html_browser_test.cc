// A page set in a real browser (headless Chromium, served over http on 127.0.0.1 by
// browser_probe.py): the text lines stand where the PDF has them, and the frameset navigates and
// zooms. Skipped when no Chromium is installed (`make deps` installs it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "html/lumbrix_convertor.h"
#include "html/tests/html_test_util.h"

namespace fs = std::filesystem;
using testsupport::fixture;

namespace {

constexpr int kNoBrowser = 3; // browser_probe.py's status when no Chromium is installed

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep))
        out.push_back(item);
    return out;
}

struct box
{
    double left = 0, top = 0, width = 0, height = 0;
    std::string text;
};

std::vector<box> boxes(const std::string& text)
{
    std::vector<box> out;
    for (const std::string& line : split(text, '\n')) {
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() < 5)
            continue;
        out.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), f[4]});
    }
    return out;
}

class Browser : public html_test::folder_test
{
protected:
    // Converts the fixture into the folder "site" of the test folder.
    void convert(const char* name)
    {
        fs::create_directory(dir / "site");
        lumbrix_convertor conv(lumbrix_build::console);
        conv.src = fixture(name);
        conv.dest = "site";
        conv();
        ASSERT_TRUE(reports.empty()) << reports[0];
    }

    // browser_probe.py's output; skips the test when there is no browser.
    std::string probe(const std::string& args)
    {
        int status = -1;
        const std::string out =
            testsupport::capture("python3 " +
                                     testsupport::shell_quote(std::string(MW_SOURCE_DIR) +
                                                              "/html/tests/browser_probe.py") +
                                     " " + args,
                                 &status);
        if (status == kNoBrowser)
            skipped = true;
        else
            EXPECT_EQ(status, 0) << args;
        return out;
    }

    bool skipped = false;
};

// Every line of the PDF (pdftotext's line boxes at 100 dpi) against the block the browser laid
// out with the same text: left edge within 2 pixels, top within 4, width within 0.85 to 1.10 of
// the PDF's, for at least 95 % of the lines. Lines in scripts beyond Latin-1 (Cyrillic capitals,
// whose low bytes are control codes; CJK characters, which the browser draws in a fallback
// font) are measured as the characters they are, so their sizes fit too.
TEST_F(Browser, LinesStandWhereThePdfHasThem)
{
    const char* const documents[] = {"html-lines.pdf", "html-cyrillic.pdf", "html-cjk.pdf"};
    for (const char* name : documents) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "site");
        convert(name);
        const std::string site = testsupport::shell_quote((dir / "site").string());
        const std::vector<box> html = boxes(probe("measure " + site + " page_001.html"));
        if (skipped)
            GTEST_SKIP() << "no chromium installed";
        const std::vector<box> pdf =
            boxes(probe("pdflines " + testsupport::shell_quote(fixture(name)) + " 1"));
        ASSERT_GE(pdf.size(), 20u);

        int good = 0;
        std::ostringstream misses;
        for (const box& p : pdf) {
            const box* h = nullptr;
            for (const box& b : html)
                if (b.text == p.text &&
                    (h == nullptr || std::fabs(b.top - p.top) < std::fabs(h->top - p.top)))
                    h = &b;
            if (h == nullptr) {
                misses << "no block for \"" << p.text << "\"\n";
                continue;
            }
            const double ratio = h->width / p.width;
            if (std::fabs(h->left - p.left) <= 2 && std::fabs(h->top - p.top) <= 4 &&
                ratio >= 0.85 && ratio <= 1.10)
                ++good;
            else
                misses << "\"" << p.text << "\": left " << h->left << " / " << p.left << ", top "
                       << h->top << " / " << p.top << ", width " << h->width << " / " << p.width
                       << "\n";
        }
        EXPECT_GE(good * 100, 95 * static_cast<int>(pdf.size()))
            << good << " of " << pdf.size() << " lines in place\n"
            << misses.str();
    }
}

// The frameset opens page 1, its next-page button loads page 2, and 200 in the zoom list doubles
// every position and the picture's size.
TEST_F(Browser, FramesetNavigatesAndZooms)
{
    convert("html-lines.pdf");
    const std::string out = probe("navigate " + testsupport::shell_quote((dir / "site").string()));
    if (skipped)
        GTEST_SKIP() << "no chromium installed";
    std::map<std::string, std::string> seen;
    for (const std::string& line : split(out, '\n'))
        if (auto eq = line.find('='); eq != std::string::npos)
            seen[line.substr(0, eq)] = line.substr(eq + 1);
    EXPECT_EQ(seen.count("timeout"), 0u) << seen["timeout"];
    const std::string src = fixture("html-lines.pdf");
    EXPECT_EQ(seen["first"], "/page_001.html");
    EXPECT_EQ(seen["title"], src + " - page 1 of 2");
    EXPECT_EQ(seen["next"], "/page_002.html");
    EXPECT_EQ(seen["title2"], src + " - page 2 of 2");
    EXPECT_EQ(seen["curpage"], "2");
    EXPECT_EQ(seen["prevbutton"], "eprev.gif");
    EXPECT_EQ(seen["zoominbutton"], "dplus.gif");

    const std::vector<std::string> at100 = split(seen["p2zoom100"], ' ');
    const std::vector<std::string> at200 = split(seen["p2zoom200"], ' ');
    ASSERT_EQ(at100.size(), at200.size());
    ASSERT_GE(at100.size(), 4u) << "the picture and some text blocks";
    EXPECT_EQ(at100[0], "img:850x1100");
    EXPECT_EQ(at200[0], "img:1700x2200");
    for (size_t i = 1; i < at100.size(); ++i) {
        double l1, t1, l2, t2;
        const auto a = at100[i].find('@'), b = at200[i].find('@');
        ASSERT_EQ(at100[i].substr(0, a), at200[i].substr(0, b));
        ASSERT_EQ(std::sscanf(at100[i].c_str() + a + 1, "%lf,%lf", &l1, &t1), 2) << at100[i];
        ASSERT_EQ(std::sscanf(at200[i].c_str() + b + 1, "%lf,%lf", &l2, &t2), 2) << at200[i];
        EXPECT_NEAR(l2, 2 * l1, 1) << at100[i] << " -> " << at200[i];
        EXPECT_NEAR(t2, 2 * t1, 1) << at100[i] << " -> " << at200[i];
    }
}

// A soft-masked picture laid over text, as the browser shows the page: no near-black pixel where
// the mask lets the page show through (beside the label, which is HTML text), all of them black
// where the mask is opaque.
TEST_F(Browser, SoftMaskedPictureShowsNoBlackBoxOverTheText)
{
    convert("html-softmask-over-text.pdf");
    // CSS pixels of the page: the picture covers x 42 ... 375, y 83 ... 194, its mask lets the
    // page through up to x 292; the label "Glow" ends before x 110.
    const std::string out = probe("dark " + testsupport::shell_quote((dir / "site").string()) +
                                  " page_001.html 125,87,288,191 296,87,372,191");
    if (skipped)
        GTEST_SKIP() << "no chromium installed";
    const std::vector<std::string> lines = split(out, '\n');
    ASSERT_EQ(lines.size(), 2u) << out;
    int dark = 0, all = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d", &dark, &all), 2) << out;
    EXPECT_EQ(all, 163 * 104);
    EXPECT_EQ(dark, 0) << "near-black pixels where the mask is transparent";
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d %d", &dark, &all), 2) << out;
    EXPECT_EQ(dark, all) << "the opaque part of the picture is shown";
}

} // namespace
