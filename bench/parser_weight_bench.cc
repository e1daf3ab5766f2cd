// What Poppler's colour-space parser costs per unit of what it decodes and keeps: the figures
// behind the parser budget of PDFR/pdf_function_check.h. For each colour space of
// bench/parser_weight_doc.py it prints the engine's weight, Poppler's parse time (the best of
// three) and the heap the parsed space holds (glibc's allocator statistics before and after),
// and both per unit: per object once references are expanded, per sample output of a sampled
// function (samples x outputs), per byte of calculator code, per byte of an ICC profile; and the
// engine's kept weight (what it charges the colour cache's bound for the parse) beside the bytes
// Poppler keeps: it must not be below them.
//
//   parser_weight_bench
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale>
#include <memory>
#include <string>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <Dict.h>
#include <GfxState.h>
#include <Stream.h>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/Page.h"
#include "PDFR/pdf_function_check.h"

namespace fs = std::filesystem;

namespace {

// Bytes the allocator has handed out and not taken back.
long long heap_in_use()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

struct Parse
{
    double secs = -1;   // best of the runs
    long long kept = 0; // heap held by the parsed space
    double copy = -1;   // a copy of the parsed space (GfxColorSpace::copy), best of the runs
    bool ok = false;
};

Parse measure(Object& space, ::GfxState* helper, int runs)
{
    Parse p;
    for (int i = 0; i < runs; ++i) {
        ::malloc_trim(0);
        const long long before = heap_in_use();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<GfxColorSpace> cs(GfxColorSpace::parse(nullptr, &space, nullptr, helper));
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        p.kept = heap_in_use() - before;
        p.ok = cs != nullptr;
        if (p.secs < 0 || secs < p.secs)
            p.secs = secs;
        if (!cs)
            continue;
        const auto copyStart = std::chrono::steady_clock::now();
        std::unique_ptr<GfxColorSpace> copy(cs->copy());
        const double copySecs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
        if (p.copy < 0 || copySecs < p.copy)
            p.copy = copySecs;
    }
    return p;
}

// The decoded length of a stream.
long long decoded_length(Stream* str)
{
    long long n = 0;
    str->reset();
    while (str->getChar() != EOF)
        ++n;
    str->close();
    return n;
}

} // namespace

int main()
{
    std::cout.imbue(std::locale::classic());
    std::cout.setf(std::ios::fixed);
    const fs::path dir =
        fs::temp_directory_path() / ("parser_weight_bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string pdf = (dir / "weights.pdf").string();
    const std::string gen =
        "python3 '" + std::string(MW_SOURCE_DIR) + "/bench/parser_weight_doc.py' '" + pdf + "'";
    if (std::system(gen.c_str()) != 0) {
        std::cerr << "cannot generate the document\n";
        fs::remove_all(dir);
        return 1;
    }
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(pdf);
    Dict* res = doc.isOk() && doc.getPage(1) ? doc.getPage(1)->getResourceDict() : nullptr;
    const Object spaces = res ? res->lookup("ColorSpace") : Object(objNull);
    if (!spaces.isDict()) {
        std::cerr << "cannot read the document\n";
        fs::remove_all(dir);
        return 1;
    }
    XRef* xref = doc.getXRef();
    const PDFRectangle box(0, 0, 612, 792);
    ::GfxState helper(72.0, 72.0, &box, 0, true);

    std::cout << "space: engine weight, objects expanded, units; engine kept weight; Poppler's "
                 "parse: seconds, bytes kept, a copy's seconds; per unit: parse us, bytes kept, "
                 "copy us\n";
    for (int i = 0; i < spaces.dictGetLength(); ++i) {
        const std::string name = spaces.dictGetKey(i);
        Object space = spaces.dictGetVal(i);
        const Object& entry = spaces.dictGetValNF(i);
        const long long weight = pdfr::parser_weight(entry, xref, 1LL << 40);
        const long objects = pdfr::expanded_objects(entry, xref, 100000000);
        // The unit each space grows in, and how many it has.
        long long units = objects;
        const char* unit = "object";
        const bool code = name[0] == 'C' || name[0] == 'E' || name[0] == 'W';
        if (name[0] == 'S' || code || name[0] == 'I') {
            Object fn = space.arrayGet(name[0] == 'I' ? 1 : 3);
            if (name[0] == 'S') {
                const Object size = fn.streamGetDict()->lookup("Size");
                units = static_cast<long long>(size.arrayGet(0).getInt()) * 4;
                unit = "sample output";
            } else {
                units = decoded_length(fn.getStream());
                unit = code ? "code byte" : "profile byte";
            }
        }
        const Parse p = measure(space, &helper, 3);
        std::cout.precision(0);
        const auto kept = pdfr::checked_weights(entry, xref);
        std::cout << name << ": " << weight << ", " << objects << ", " << units << " " << unit
                  << "s; engine kept weight " << (kept ? std::to_string(kept->drawing) : "refused")
                  << "; ";
        std::cout.precision(4);
        std::cout << p.secs << " s, ";
        std::cout.precision(0);
        std::cout << p.kept << " B, ";
        std::cout.precision(4);
        std::cout << p.copy << " s; ";
        std::cout << p.secs * 1e6 / double(units) << " us, ";
        std::cout.precision(1);
        std::cout << double(p.kept) / double(units) << " B, ";
        std::cout.precision(4);
        std::cout << p.copy * 1e6 / double(units) << " us" << (p.ok ? "" : " (not parsed)") << "\n";
    }
    fs::remove_all(dir);
    return 0;
}
