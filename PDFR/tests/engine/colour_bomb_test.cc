// Colour spaces, shadings and functions whose references, followed wherever they stand, expand
// beyond kMaxExpandedObjects are refused before Poppler parses them, exactly as spaces it cannot
// parse are: measured once per reference, whatever the parser would make of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <Object.h>

#include <Stream.h>
#include <XRef.h>

#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "PDFR/pdf_function_check.h"
#include "PDFR/tests/engine/counted_display.h"
#include "PDFR/tests/engine/object_file.h"
#include "PDFR/tests/engine/parse_counter.h"
#include "TK/tk_except.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;
using object_file::ObjectFile;

// Object 1 is [0]; each following object names the one before it `fan` times.
std::vector<std::string> fanOut(int fan, int levels)
{
    std::vector<std::string> objects = {"[0]"};
    for (int level = 1; level <= levels; ++level) {
        std::string arr = "[";
        for (int i = 0; i < fan; ++i)
            arr += " " + std::to_string(level) + " 0 R";
        objects.push_back(arr + " ]");
    }
    return objects;
}

TEST(ExpandedObjects, CountsEachReferenceAtEveryUseAndLoopsAsBeyondTheBound)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> objects;
        int root;
        long bound;
        long expanded;
    };
    const Case cases[] = {
        {"an array and its five scalars", {"[1 /a (s) true null]"}, 1, 100, 6},
        {"a dictionary's values count, its keys do not", {"<< /A [1 2] /B 3 >>"}, 1, 100, 5},
        {"a stream's dictionary counts, its data does not",
         {"<< /Length 3 /N 1 >>\nstream\nabc\nendstream"},
         1,
         100,
         3},
        {"a shared reference counts at each of its three uses",
         {"[1 2]", "[1 0 R 1 0 R 1 0 R]"},
         2,
         100,
         10},
        {"a diamond is no loop", {"[1]", "[1 0 R]", "[1 0 R]", "[2 0 R 3 0 R]"}, 4, 100, 7},
        {"two uses per level double the count", fanOut(2, 3), 4, 100, 23},
        {"a count at the bound is within it", fanOut(2, 3), 4, 23, 23},
        {"a count one past the bound is beyond it", fanOut(2, 3), 4, 22, 23},
        {"eight uses per level, seven levels", fanOut(8, 7), 8, pdfr::kMaxExpandedObjects,
         pdfr::kMaxExpandedObjects + 1},
        {"a loop of two arrays expands without end", {"[2 0 R]", "[1 0 R]"}, 1, 100, 101},
        {"a dictionary naming itself expands without end", {"<< /Self 1 0 R >>"}, 1, 100, 101},
    };
    for (const Case& c : cases) {
        ObjectFile file(c.objects);
        EXPECT_EQ(pdfr::expanded_objects(file.ref(c.root), file.table(), c.bound), c.expanded)
            << c.what;
    }
}

TEST(ExpandedObjects, ParsersGetOnlyStructuresWithinTheBoundAndTheDepth)
{
    const std::string nested30 = std::string(30, '[') + "1" + std::string(30, ']');
    const std::string nested40 = std::string(40, '[') + "1 0 R" + std::string(40, ']');
    struct Case
    {
        const char* what;
        std::vector<std::string> objects;
        int root;
        bool safe;
    };
    const Case cases[] = {
        {"ten uses per level, four levels: 21,111 objects", fanOut(10, 4), 5, true},
        {"ten uses per level, five levels: 211,111 objects", fanOut(10, 5), 6, false},
        {"a loop", {"[/Separation /A 2 0 R 3 0 R]", "[/Indexed 1 0 R 1 <00>]", "<< >>"}, 1, false},
        {"a shared object deep enough only where it is met the second time",
         {nested30, nested40, "[1 0 R 2 0 R]"},
         3,
         false},
        {"the same object met deep alone", {nested30, nested40}, 2, false},
        {"the same object met shallow alone", {nested30, "[1 0 R]"}, 2, true},
    };
    for (const Case& c : cases) {
        ObjectFile file(c.objects);
        EXPECT_EQ(pdfr::safe_for_parsers(file.ref(c.root), file.table()), c.safe) << c.what;
    }
}

using counted_display::count;
using counted_display::display;
using counted_display::Display;
using counted_display::refused_fill;

TEST(ColourBombs, RefusedUnparsedAsSpacesThatCannotBeParsedAndThePageGoesOn)
{
    pdfr::GlobalParams params;
    struct Page
    {
        const char* file;
        int page;
        const char* what;
        bool picture; // refused, the picture is left undrawn; the unreadable one fails the page
        bool fill;    // a fill space: refused, the fill in it is not painted
    };
    const Page pages[] = {
        {"interp-colour-bombs", 1, "a fill space of 8^7 Separations", false, true},
        {"interp-colour-bombs", 2, "the same space in an axial shading", false, false},
        {"interp-colour-bombs", 3, "a DeviceN whose colorants' alternate is itself", false, true},
        {"interp-colour-bombs", 4, "stitching functions of eight parts, seven levels", false,
         false},
        {"interp-colour-bombs", 5, "the space under a pattern space", false, true},
        {"interp-colour-bomb-pictures", 1, "the space of a picture: left undrawn", true, false},
        {"interp-colour-bomb-pictures", 2, "the space of an inline picture: the same", true, false},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.what);
        pdfr::PDFDoc bombs(fixture(std::string(p.file) + ".pdf"));
        pdfr::PDFDoc unreadable(fixture(std::string(p.file) + "-unreadable.pdf"));
        ASSERT_TRUE(bombs.isOk() && unreadable.isOk());
        const Display bomb = display(bombs, p.page);
        const Display plain = display(unreadable, p.page);
        // A shading in a space of either kind is not painted; a fill in a refused space is not
        // painted either, while one in a space Poppler cannot parse paints in the current space.
        if (!p.picture)
            EXPECT_EQ(bomb.trace, p.fill ? refused_fill(plain.trace) : plain.trace);
        EXPECT_FALSE(bomb.failed);
        EXPECT_EQ(plain.failed, p.picture) << "a space Poppler cannot parse: bad parameters";
        EXPECT_EQ(count(bomb.trace, "drawImage"), 0) << bomb.trace;
        // The huge structure is refused before the parser sees any of it; the one the parser
        // cannot read is parsed up to its unknown part.
        EXPECT_LE(bomb.parses, plain.parses);
        EXPECT_GT(plain.parses, 0) << "the counting hooks see the parser";
        EXPECT_EQ(count(bomb.trace, "drawChar"), 11) << "Before, After";
        EXPECT_EQ(count(plain.trace, "drawChar"), p.picture ? 6 : 11) << "Before, After";
        EXPECT_EQ(count(bomb.trace, "updateFillColor DeviceRGB 0 0 1"), 1) << bomb.trace;
    }
}

} // namespace
