// Renders one page holding a single fill of 300,000 small rectangles with pdfr-render (the page
// renderer as the converters drive it) and with pdftoppm -r 72 -jpeg in the same run, and prints
// both times and their ratio (best of three runs each).
//
//   fill_bench [rectangles]
#include <unistd.h>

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

// A one-page PDF: the rectangles on a grid of 600 columns, 0.8 points wide at a 1.2-point pitch,
// all in one path filled once.
bool write_document(const std::string& path, int rects)
{
    const int columns = 600;
    // Rows round up. For example, 300,000 rectangles give 500 rows, and 601 give 2 rows.
    const int rows = (rects + columns - 1) / columns;
    std::ostringstream content;
    content.imbue(std::locale::classic());
    content << "0.2 0.3 0.8 rg\n";
    for (int i = 0; i < rects; ++i) {
        // For example, i = 601 gives c = 1 and r = 1, which places the rectangle at 21.2, 21.2.
        const int c = i % columns, r = i / columns;
        content << 20 + c * 1.2 << ' ' << 20 + r * 1.2 << " 0.8 0.8 re\n";
    }
    // A single f fills every re subpath added since the colour was set, as one path.
    content << "f\n";
    const std::string data = content.str();
    // The page adds a 20-point margin on each side. With 600 columns and 500 rows it is 760 × 640
    // points.
    const double width = 40 + columns * 1.2, height = 40 + rows * 1.2;

    std::ostringstream pdf;
    pdf.imbue(std::locale::classic());
    std::vector<std::size_t> offsets;
    pdf << "%PDF-1.4\n";
    // Objects are numbered 1, 2, 3, 4 in call order, matching the references 2 0 R, 3 0 R and 4 0
    // R. Each offset is the object's byte position, which the xref table needs.
    auto object = [&](const std::string& body) {
        offsets.push_back(std::size_t(pdf.tellp()));
        pdf << offsets.size() << " 0 obj\n" << body << "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::ostringstream page;
    page.imbue(std::locale::classic());
    // The resources are empty because the content uses only rg, re and f.
    page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << ' ' << height
         << "] /Resources << >> /Contents 4 0 R >>";
    object(page.str());
    // /Length is the byte count of the content alone, without the newline before endstream.
    object("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    const std::size_t xref = std::size_t(pdf.tellp());
    // The table starts at object 0, the free head entry, so it has one more entry than there are
    // objects.
    pdf << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        // Each xref entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, the letter
        // n and the line end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf << line;
    }
    pdf << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
        << xref << "\n%%EOF\n";
    std::ofstream out(path, std::ios::binary);
    out << pdf.str();
    // The result is false when the file could not be opened or written.
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::cout.imbue(std::locale::classic());
    // A non-numeric argument makes std::atoi return 0, so the program exits with 1.
    const int rects = argc > 1 ? std::atoi(argv[1]) : 300000;
    if (rects < 1)
        return 1;
    const fs::path dir = fs::temp_directory_path() / ("fill_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    const std::string pdf = (dir / "fill.pdf").string();
    if (!write_document(pdf, rects)) {
        std::cerr << "cannot write the benchmark document\n";
        return 1;
    }
    const std::string config = (dir / "config").string();
    // The arguments are the document, page 1 and the JPEG to write. best_of takes the best of
    // three runs.
    const double ours =
        bench::best_of({PDFR_RENDER_PATH, pdf, "1", (dir / "ours.jpg").string()}, config);
    // With -singlefile, pdftoppm writes ref.jpg without a page-number suffix.
    const double ref = bench::best_of(
        {"pdftoppm", "-r", "72", "-jpeg", "-singlefile", pdf, (dir / "ref").string()}, config);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "document: one fill of " << rects << " rectangles, " << fs::file_size(pdf) << " bytes\n";
    out << "pdfr-render:        " << ours << " s\n";
    out << "pdftoppm -r 72:     " << ref << " s\n";
    // The goal is a ratio of at most 3. The exit status reflects only whether both runs succeeded,
    // not whether the goal was met.
    if (ours > 0 && ref > 0)
        out << "ratio pdfr-render / pdftoppm: " << ours / ref << bench::goal_note(ours / ref, 3)
            << "\n";
    else
        out << "a run failed; no ratio\n";
    std::cout << out.str();
    fs::remove_all(dir);
    return ours > 0 && ref > 0 ? 0 : 1;
}
