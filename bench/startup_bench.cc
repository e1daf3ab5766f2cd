// What a one-page conversion costs Mirabond beside pdftotext -layout: on a few generated pages
// (text alone; a colour space written directly, whose key is a digest; an ICC-based space by
// reference; a picture) and on real one-page documents (the first page of PDF manuals found in
// /usr/share/doc, cut with pdfseparate, and LibreOffice's own one-page PDF), the CPU time of
// each in paired runs (pdftotext, then Mirabond), and the median of the pairs' ratios. The goal is
// at most 1.10 times pdftotext on each, what the agent took before its colour cache had keys.
//
//   startup_bench [pairs] [other-mrxagent]   (20 pairs a document unless told; another build's
//                                             agent is timed in the same pairs, beside)
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 1.10; // × pdftotext -layout's median CPU time on the same page

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A one-page PDF of `body` with `resources` (extra objects in `objects`, numbered from 5).
void writePage(const fs::path& path,
               const std::string& body,
               const std::string& resources,
               const std::vector<std::string>& objects = {})
{
    std::vector<std::string> all = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << "
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> " +
            resources + " >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream",
    };
    all.insert(all.end(), objects.begin(), objects.end());
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < all.size(); ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + all[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(all.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        text += entry;
    }
    text += "trailer\n<< /Size " + std::to_string(all.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string other = argc > 2 ? argv[2] : "";
    const fs::path dir =
        fs::temp_directory_path() / ("startup_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string config = (dir / "config").string();

    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "BT /F1 11 Tf 72 " + std::to_string(740 - 16 * i) + " Td (Line " +
                 std::to_string(i) + " of a plain page of text) Tj ET\n";
    std::vector<fs::path> pages = {dir / "text.pdf", dir / "direct-space.pdf",
                                   dir / "icc-space.pdf", dir / "picture.pdf"};
    writePage(pages[0], lines, "");
    writePage(pages[1], "/CS0 cs 0.5 sc 72 72 100 100 re f\n" + lines,
              "/ColorSpace << /CS0 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] "
              "/C0 [1 1 1] /C1 [1 0 0] /N 1 >>] >>");
    writePage(
        pages[2], "/CS0 cs 0.1 0.2 0.3 sc 72 72 100 100 re f\n" + lines,
        "/ColorSpace << /CS0 5 0 R >>",
        {"[/ICCBased 6 0 R]", "<< /N 3 /Alternate /DeviceRGB /Length 0 >>\nstream\n\nendstream"});
    writePage(pages[3], "q 100 0 0 100 72 72 cm /Im Do Q\n" + lines, "/XObject << /Im 5 0 R >>",
              {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace [/Indexed "
               "/DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8 /Length 4 >>\nstream\n\x01\x00\x01"
               "\x00\nendstream"});
    // Real documents: their first page.
    for (const char* real : {"/usr/share/doc/libtasn1-doc/libtasn1.pdf",
                             "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"}) {
        if (!fs::exists(real))
            continue;
        const fs::path first = dir / (fs::path(real).stem().string() + "-page1.pdf");
        const std::string cut =
            "pdfseparate -f 1 -l 1 '" + std::string(real) + "' '" + first.string() + "'";
        if (std::system(cut.c_str()) == 0 && fs::exists(first))
            pages.push_back(first);
    }
    if (fs::exists("/usr/lib/libreoffice/share/xpdfimport/xpdfimport_err.pdf"))
        pages.push_back("/usr/lib/libreoffice/share/xpdfimport/xpdfimport_err.pdf");

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(2);
    bool met = true;
    for (const fs::path& pdf : pages) {
        std::vector<double> peer, agent, before, ratios, beforeRatios;
        bool ok = true;
        for (int i = 0; i < pairs; ++i) {
            const bench::run_figures p = bench::measured_run(
                {"pdftotext", "-layout", pdf.string(), (dir / "ref.txt").string()}, config);
            const bench::run_figures a = bench::measured_run(
                {MRX_AGENT_PATH, "--src=" + pdf.string(), "--dest=" + (dir / "out.txt").string()},
                config);
            ok = ok && p.status == 0 && a.status == 0;
            peer.push_back(p.cpu * 1000);
            agent.push_back(a.cpu * 1000);
            ratios.push_back(a.cpu / std::max(p.cpu, 1e-6));
            if (!other.empty())
                before.push_back(bench::measured_run({other, "--src=" + pdf.string(),
                                                      "--dest=" + (dir / "out.txt").string()},
                                                     config)
                                     .cpu *
                                 1000);
            if (!other.empty())
                beforeRatios.push_back(before.back() / std::max(p.cpu * 1000, 1e-3));
        }
        // Each pair's ratio, run next to each other: a machine busy with other work slows both.
        const double ratio = median(ratios);
        out << pdf.filename().string() << ": pdftotext -layout " << median(peer)
            << " ms CPU, mrxagent " << median(agent) << " ms, " << ratio << " x"
            << bench::goal_note(ratio, kGoal) << (ok ? "" : " (a run failed)");
        if (!other.empty())
            out << "; the other agent " << median(before) << " ms, " << median(beforeRatios)
                << " x";
        out << "\n";
        met = met && ok && ratio <= kGoal;
    }
    out << (met ? "startup: every goal met" : "startup: goal missed") << " (medians of " << pairs
        << " pairs)\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return met ? 0 : 1;
}
