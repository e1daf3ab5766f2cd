// Colour spaces, shadings and functions are weighed by what Poppler's parsers decode and keep of
// them (samples, code, profiles, objects), at every place the expansion of references reaches
// each part; beyond the budget they are refused as spaces that cannot be parsed. What passes is
// checked and parsed once per document, by reference or by content, and shared by every use.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <Object.h>

#include <GfxState.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_error_messages.h"
#include "PDFR/pdf_function_check.h"
#include "PDFR/tests/engine/counted_display.h"
#include "PDFR/tests/engine/object_file.h"
#include "PDFR/tests/engine/parse_counter.h"
#include "TK/tk_except.h"
#include "gfx_trace_util.h"

namespace {

using gfx_test::fixture;
using object_file::ObjectFile;

// A stream object over `data` with the dictionary entries `entries` and its /Length.
std::string stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The interpolation buffers of a sampled function of `inputs` inputs: a double and an int for
// each corner of its input cube.
constexpr long long corners(int inputs)
{
    return (8 + 4) * (1LL << inputs);
}

// Calculator code of `bytes` bytes whose tokens fill `slots` code slots: its text and its slots
// (with the 64 the parser grows them by).
constexpr long long code(long long bytes, long long slots)
{
    return bytes * pdfr::kCodeTextWeight + (slots + pdfr::kCodeSlotsAhead) * pdfr::kCodeSlotWeight;
}

const std::string kSampled100x3 =
    stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [100] /BitsPerSample 8", "");

TEST(ParserWeight, StreamDataWeighsWhatTheParserKeepsAtEveryPlaceItIsReached)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> objects;
        int root;
        long long data; // the weight beyond the objects' (expanded_objects x kObjectWeight)
    };
    using pdfr::kSampleWeight, pdfr::kStreamByteWeight;
    const std::string spaces(1000, ' ');
    const long long sampled100x3 = 100 * 3 * kSampleWeight + corners(1);
    const Case cases[] = {
        {"sampled: a double for each output of each sample", {kSampled100x3}, 1, sampled100x3},
        {"sampled, two inputs: the product of the sizes, four corners",
         {stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [10 20] /BitsPerSample 16",
                 "")},
         1,
         200 * kSampleWeight + corners(2)},
        {"sampled: the samples count from the dictionary, the data is not decoded",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [100] "
                 "/BitsPerSample 8 /Filter /FlateDecode",
                 "not Flate data")},
         1,
         sampled100x3},
        {"sampled with BitsPerSample 33: refused before any sample, the corners only",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100] /BitsPerSample 33", "")},
         1,
         corners(1)},
        {"sampled with a Size of 0: no samples",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8", "")},
         1,
         corners(1)},
        {"sampled without Range: no samples",
         {stream("/FunctionType 0 /Domain [0 1] /Size [100] /BitsPerSample 8", "")},
         1,
         corners(1)},
        {"a sampled function reached three times weighs three times",
         {kSampled100x3, "[1 0 R 1 0 R 1 0 R]"},
         2,
         3 * sampled100x3},
        {"each part of a stitching function naming it is a reach",
         {kSampled100x3, "<< /FunctionType 3 /Domain [0 1] /Functions [1 0 R 1 0 R] /Bounds [0.5] "
                         "/Encode [0 1 0 1] >>"},
         2,
         2 * sampled100x3},
        {"calculator: its text, and a slot for each operator and brace, three for a '{'",
         {stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ dup pop }")},
         1,
         code(11, 6)},
        {"calculator: whitespace and comments weigh their text alone",
         {stream("/FunctionType 4 /Domain [0 1] /Range [0 1]",
                 "{ dup" + spaces + "% a comment { }\n pop }")},
         1,
         code(11 + 1000 + 16, 6)},
        {"calculator: 'if' and 'ifelse' fill their braces' slots, numbers and words take one",
         {stream("/FunctionType 4 /Domain [0 1] /Range [0 1]",
                 "{ {}if {}if { 1 }{ 2.5 }ifelse abs}")},
         1,
         code(35, 3 + 4 + 4 + 5 + 5 + 1 + 1)},
        {"an Indexed lookup stream: the bytes the parser reads, hival + 1 times the base's",
         {stream("", std::string(1000, 'x')), "[/Indexed /DeviceRGB 1 1 0 R]"},
         2,
         2 * 3 * kStreamByteWeight},
        {"an Indexed lookup string: the same",
         {"[/Indexed /DeviceCMYK 2 <000000000000000000000000000000000000>]"},
         1,
         3 * 4 * kStreamByteWeight},
        {"an Indexed lookup over an ICC-based base: its /N components; hival past 255 is 255",
         {stream("/N 4", "0123456789"), stream("", std::string(4000, 'x')),
          "[/Indexed [/ICCBased 1 0 R] 300 2 0 R]"},
         3,
         10 * kStreamByteWeight + 256 * 4 * kStreamByteWeight},
        {"an ICC profile: its decoded length, not its /Length",
         {stream("/N 1 /Filter /ASCIIHexDecode", "00112233445566778899>"), "[/ICCBased 1 0 R]"},
         2,
         10 * kStreamByteWeight},
        {"a profile is read whole, whatever its dictionary says",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100] /BitsPerSample 8 /N 1",
                 "0123456789"),
          "[/ICCBased 1 0 R]"},
         2,
         10 * kStreamByteWeight},
        {"one stream as a profile and as a sampled function: weighed as each",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100] /BitsPerSample 8 /N 1",
                 "0123456789"),
          "[1 0 R [/ICCBased 1 0 R]]"},
         2,
         10 * kStreamByteWeight + 100 * kSampleWeight + corners(1)},
        {"a profile named by two spaces of a DeviceN weighs twice",
         {stream("/N 1", "0123456789"),
          "[/DeviceN [/a] [/ICCBased 1 0 R] 3 0 R << /Colorants << /a 4 0 R >> >>]",
          stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ }"),
          "[/Separation /a [/ICCBased 1 0 R] 3 0 R]"},
         2,
         2 * 10 * kStreamByteWeight + 2 * code(3, 4)},
    };
    for (const Case& c : cases) {
        ObjectFile file(c.objects);
        const Object root = file.ref(c.root);
        const long long objects = pdfr::expanded_objects(root, file.table(), 1000);
        ASSERT_LT(objects, 1000) << c.what;
        EXPECT_EQ(pdfr::parser_weight(root, file.table()), objects * pdfr::kObjectWeight + c.data)
            << c.what;
    }
}

TEST(ParserWeight, AWeightAtTheBoundIsWithinItAndOneMoreIsBeyond)
{
    const std::vector<std::vector<std::string>> files = {
        {kSampled100x3},
        {stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ dup pop }")},
        {stream("/N 1", "0123456789"), "[/ICCBased 1 0 R 1 0 R]"},
        {"[1 2 3]"},
    };
    for (const auto& objects : files) {
        ObjectFile file(objects);
        const Object root = file.ref(int(objects.size()));
        const long long weight = pdfr::parser_weight(root, file.table());
        EXPECT_EQ(pdfr::parser_weight(root, file.table(), weight), weight) << objects.back();
        EXPECT_EQ(pdfr::parser_weight(root, file.table(), weight - 1), weight) << objects.back();
    }
}

TEST(ParserWeight, ASampledFunctionPassesUpToTheBudgetAndIsRefusedBeyond)
{
    // One output, one input: the samples that fill the budget beside the dictionary's objects.
    auto sampled = [](long long size) {
        return stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [" + std::to_string(size) +
                          "] /BitsPerSample 8",
                      "");
    };
    ObjectFile probe({sampled(1)});
    const long long objects = pdfr::expanded_objects(probe.ref(1), probe.table());
    const long long room = pdfr::kParserBudget - objects * pdfr::kObjectWeight - corners(1);
    ASSERT_EQ(room % pdfr::kSampleWeight, 0);
    const long long fits = room / pdfr::kSampleWeight;
    for (const long long size : {fits, fits + 1}) {
        ObjectFile file({sampled(size)});
        EXPECT_EQ(pdfr::safe_for_parsers(file.ref(1), file.table()), size == fits) << size;
    }
}

TEST(ParserWeight, RealSpacesAndShadingsAreWithinTheBudget)
{
    // A printer's CMYK profile of 0.56 MB (as common as they come) and one of 4 MB.
    const std::string profile = stream("/N 4", std::string(557000, 'p'));
    const std::string large = stream("/N 4", std::string(4 << 20, 'p'));
    auto names = [](int n) {
        std::string s;
        for (int i = 1; i <= n; ++i)
            s += " /c" + std::to_string(i);
        return s;
    };
    // Object 3 of each file is the checked one. Object 1 is the profile, 2 a sampled tint.
    std::string colorants;
    for (int i = 1; i <= 32; ++i)
        colorants += " /c" + std::to_string(i) + " [/Separation /c" + std::to_string(i) +
                     " [/ICCBased 1 0 R] 2 0 R]";
    std::string stops, bounds, encode;
    for (int i = 0; i < 300; ++i) {
        stops += " << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] /N 1 >>";
        bounds += i ? " " + std::to_string(i / 300.0) : "";
        encode += " 0 1";
    }
    const struct
    {
        const char* what;
        std::vector<std::string> objects;
    } cases[] = {
        {"a DeviceN tint transform of Size [16 16 16 16] and four outputs",
         {profile,
          stream("/FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] "
                 "/Size [16 16 16 16] /BitsPerSample 8",
                 ""),
          "[/DeviceN [" + names(4) + "] /DeviceCMYK 2 0 R]"}},
        {"an ICC-based space of a 4 MB profile", {large, "<< >>", "[/ICCBased 1 0 R]"}},
        {"a DeviceN of 32 colorants, each a Separation with an ICC-based alternate and a sampled "
         "tint, with its process dictionary",
         {profile,
          stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [256] "
                 "/BitsPerSample 8",
                 ""),
          "[/DeviceN [" + names(32) + "] [/ICCBased 1 0 R] 2 0 R << /Colorants <<" + colorants +
              " >> /Process << /ColorSpace [/ICCBased 1 0 R] /Components [/Cyan /Magenta "
              "/Yellow /Black] >> >>]"}},
        {"an axial shading whose stitching function has 300 stops",
         {profile, "<< >>",
          "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << "
          "/FunctionType 3 /Domain [0 1] /Functions [" +
              stops + "] /Bounds [" + bounds + "] /Encode [" + encode + "] >> >>"}},
    };
    for (const auto& c : cases) {
        ObjectFile file(c.objects);
        EXPECT_TRUE(pdfr::safe_for_parsers(file.ref(3), file.table()))
            << c.what << ": " << pdfr::parser_weight(file.ref(3), file.table(), 1LL << 40);
    }
}

using counted_display::count;
using counted_display::display;
using counted_display::Display;
using counted_display::refused_fill;

TEST(ColourWeights, HeavySpacesAndFunctionsAreRefusedUnparsedAsUnreadableOnesAre)
{
    pdfr::GlobalParams params;
    struct Page
    {
        const char* file;
        int page;
        int unreadablePage; // of interp-colour-weights-unreadable.pdf
        const char* what;
        bool fill; // the space is a fill space (else a shading's)
    };
    const Page pages[] = {
        {"interp-colour-sample-fanout", 1, 1, "2,401 reaches of 262,144 samples: a fill space",
         true},
        {"interp-colour-sample-fanout", 2, 2, "the same space in an axial shading", false},
        {"interp-colour-sample-fanout-small", 1, 1, "2,401 reaches of 4,096 samples", true},
        {"interp-colour-sample-fanout-small", 2, 2, "the same in an axial shading", false},
        {"interp-colour-stitched-samples", 1, 3, "1,000 parts of 100,000 samples: a tint", true},
        {"interp-colour-stitched-samples", 2, 4, "the same as a shading's function", false},
        {"interp-colour-stitched-code", 1, 3, "1,000 parts of 10,000 operators: a tint", true},
        {"interp-colour-stitched-code", 2, 4, "the same as a shading's function", false},
    };
    // A page's trace without its number.
    auto body = [](const std::string& trace) { return trace.substr(trace.find('\n')); };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.what);
        pdfr::PDFDoc heavy(fixture(std::string(p.file) + ".pdf"));
        pdfr::PDFDoc unreadable(fixture("interp-colour-weights-unreadable.pdf"));
        ASSERT_TRUE(heavy.isOk() && unreadable.isOk());
        const Display refused = display(heavy, p.page);
        const Display plain = display(unreadable, p.unreadablePage);
        // A shading in a space of either kind is not painted; a fill in a refused space is not
        // painted either, while one in a space Poppler cannot parse paints in the current space.
        EXPECT_EQ(body(refused.trace),
                  p.fill ? refused_fill(body(plain.trace)) : body(plain.trace));
        EXPECT_FALSE(refused.failed);
        EXPECT_EQ(refused.parses, 0) << "refused before the parser sees any of it";
        EXPECT_GT(plain.parses, 0) << "the counting hooks see the parser";
        EXPECT_EQ(count(refused.trace, "drawChar"), 11) << "Before, After";
        EXPECT_EQ(count(refused.trace, "updateFillColor DeviceRGB 0 0 1"), 1) << refused.trace;
    }
}

// The resource colour space /B of page 1.
Object pageSpace(pdfr::PDFDoc& doc)
{
    Dict* res = doc.getPage(1)->getResourceDict();
    const Object spaces = res ? res->lookup("ColorSpace") : Object(objNull);
    return spaces.isDict() ? spaces.dictLookupNF("B").copy() : Object(objNull);
}

TEST(ColorSpaceCache, A200TimesUsedSpaceIsCheckedAndParsedOnceInlineOrIndirect)
{
    pdfr::GlobalParams params;
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    for (const char* file : {"interp-colour-inline-uses.pdf", "interp-colour-ref-uses.pdf"}) {
        SCOPED_TRACE(file);
        pdfr::PDFDoc doc(fixture(file));
        ASSERT_TRUE(doc.isOk());
        const Object space = pageSpace(doc);
        ASSERT_TRUE(space.isArray() || space.isRef());
        // A space near the object bound, within the budget.
        EXPECT_GT(pdfr::expanded_objects(space, doc.getXRef()), 70000);
        ASSERT_TRUE(pdfr::safe_for_parsers(space, doc.getXRef()));
        long before = parse_counter::color_spaces();
        ASSERT_TRUE(pdfr::ColorSpaceCache::parseUncached(space, doc.getXRef(), &helper));
        const long oneParse = parse_counter::color_spaces() - before;

        before = parse_counter::color_spaces();
        const Display d = display(doc, 1);
        EXPECT_EQ(parse_counter::color_spaces() - before, oneParse);
        EXPECT_EQ(doc.getCatalog()->getColorSpaceCache()->parsed(), 1);
        EXPECT_FALSE(d.failed);
        EXPECT_EQ(count(d.trace, "\nfill "), 200) << d.trace.substr(0, 2000);
        EXPECT_EQ(count(d.trace, "drawChar"), 5) << "After";
    }
}

TEST(ColorSpaceCache, AShadingIsCheckedAndParsedOnceWhetherWrittenAsAnObjectOrDirectly)
{
    // One shading written twice alike, as an object of its own and directly: one content, one
    // parse.
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(fixture("interp-colour-shading-uses.pdf"));
    ASSERT_TRUE(doc.isOk());
    const long before = parse_counter::functions();
    const Display d = display(doc, 1);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(doc.getCatalog()->getColorSpaceCache()->shadingsParsed(), 1);
    EXPECT_EQ(parse_counter::functions() - before, 1) << "one function for both";
    // Every use paints: each of the 100 "q ... sh Q" saves twice (its "q" and the shading's
    // own), and the strips of each clip get their fills.
    EXPECT_EQ(count(d.trace, "saveState"), 200);
    EXPECT_GE(count(d.trace, "\nfill "), 100);
}

TEST(ContentKey, EqualExactlyForTheSameDirectObjectAsWritten)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", "[/Indexed /DeviceRGB 1 <000000FFFFFF>]", true},
        {"<< /A 1 /B [2 3] >>", "<< /A 1 /B [2 3] >>", true},
        {"[/ab /c]", "[/a /bc]", false},
        {"[/a#2Fb]", "[/a /b]", false},
        {"[(ab) (c)]", "[(a) (bc)]", false},
        {"[(a) (b)]", "[(a\\(b)]", false},
        {"[/a]", "[(a)]", false},
        {"[1]", "[1.0]", false},
        {"[0.1]", "[0.1000001]", false},
        {"[1 0 R]", "[1 1 R]", false},
        {"[2 0 R]", "[3 0 R]", false},
        {"[[1] 2]", "[[1 2]]", false},
        {"<< /A 1 /B 2 >>", "<< /A 1 >>", false},
        {"<< /A 1 >>", "<< /B 1 >>", false},
        {"[true]", "[false]", false},
        {"[null]", "[]", false},
    };
    for (const Case& c : cases) {
        ObjectFile file({c.a, c.b});
        const Object a = file.ref(1).fetch(file.table());
        const Object b = file.ref(2).fetch(file.table());
        const auto keyA = pdfr::ColorSpaceCache::contentKey(a);
        const auto keyB = pdfr::ColorSpaceCache::contentKey(b);
        ASSERT_TRUE(keyA && keyB) << c.a << " " << c.b;
        EXPECT_EQ(*keyA == *keyB, c.same) << c.a << " " << c.b;
    }
    // A structure deeper than the parsers take, and a stream, have no key (they are parsed
    // uncached, and refused or parsed as before).
    const std::string deep = std::string(pdfr::kMaxObjectNesting + 2, '[') + "1" +
                             std::string(pdfr::kMaxObjectNesting + 2, ']');
    ObjectFile file({deep, stream("/N 1", "x")});
    EXPECT_FALSE(pdfr::ColorSpaceCache::contentKey(file.ref(1).fetch(file.table())));
    EXPECT_FALSE(pdfr::ColorSpaceCache::contentKey(file.ref(2).fetch(file.table())));
}

TEST(ColorSpaceCache, TwoDifferentDirectSpacesNeverShareAParse)
{
    // Each pair differs in one detail that changes the colour of the component value 0.5; the
    // spaces are written directly (objects 3 and 4 fetched, as a resource array is read), their
    // functions indirect (objects 1 and 2).
    struct Case
    {
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", "[/Indexed /DeviceRGB 1 <000000FF0000>]"},
        {"[/Separation /S /DeviceRGB 1 0 R]", "[/Separation /S /DeviceRGB 2 0 R]"},
        {"[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 "
         ">>]",
         "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 2 "
         ">>]"},
    };
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        ObjectFile file({"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 1 0] /N 1 >>",
                         "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 0 1] /N 1 >>", c.a,
                         c.b});
        const Object a = file.ref(3).fetch(file.table());
        const Object b = file.ref(4).fetch(file.table());
        ASSERT_TRUE(a.isArray() && b.isArray());
        pdfr::ColorSpaceCache cache;
        const auto first = cache.parse(a, file.table(), &helper);
        const auto second = cache.parse(b, file.table(), &helper);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(cache.parse(a, file.table(), &helper).get(), first.get()) << "one parse each";
        EXPECT_EQ(cache.parsed(), 2);
        GfxColor half = {};
        half.c[0] = dblToCol(0.5);
        GfxRGB ra, rb;
        first->getRGB(&half, &ra);
        second->getRGB(&half, &rb);
        EXPECT_TRUE(ra.r != rb.r || ra.g != rb.g || ra.b != rb.b)
            << ra.r << " " << ra.g << " " << ra.b << " / " << rb.r << " " << rb.g << " " << rb.b;
    }
}

TEST(ColorSpaceCache, ParsesAliveTogetherNeverWeighMoreThanTheLimit)
{
    // Six distinct Separation spaces (objects 1 to 6) of sampled tints (7 to 12) of about one
    // weight; room for two and a half of the heaviest.
    std::vector<std::string> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back("[/Separation /S /DeviceGray " + std::to_string(7 + i) + " 0 R]");
    for (int i = 0; i < 6; ++i)
        objects.push_back(stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [" +
                                     std::to_string(1000 + i) + "] /BitsPerSample 8",
                                 ""));
    ObjectFile file(objects);
    const long long limit = pdfr::checked_weights(file.ref(6), file.table())->drawing * 5 / 2;
    PDFRectangle box(0, 0, 10, 10);
    ::GfxState helper(72.0, 72.0, &box, 0, true);
    pdfr::ColorSpaceCache cache(limit);

    // Used one after another and let go: each parses, the oldest give way.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(cache.parse(file.ref(i), file.table(), &helper)) << i;
        EXPECT_LE(cache.liveWeight(), limit) << i;
    }
    EXPECT_EQ(cache.parsed(), 6);
    // Held by their users, two leave no room for a third, whatever the cache lets go of; once
    // one is let go, the third parses (the refusal was not remembered).
    auto first = cache.parse(file.ref(1), file.table(), &helper);
    auto second = cache.parse(file.ref(2), file.table(), &helper);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(cache.parse(file.ref(3), file.table(), &helper));
    EXPECT_LE(cache.liveWeight(), limit);
    first.reset();
    EXPECT_TRUE(cache.parse(file.ref(3), file.table(), &helper));
    EXPECT_LE(cache.liveWeight(), limit);
}

// A device that cannot have the memory for a character.
class OutOfMemoryDev : public pdfr::TraceDev
{
public:
    void drawChar(pdfr::GfxState*,
                  double,
                  double,
                  double,
                  double,
                  double,
                  double,
                  CharCode,
                  const pdfr::Unicode16*,
                  int) override
    {
        throw std::bad_alloc();
    }
};

TEST(PageFailure, MemoryThatCannotBeHadFailsThePageWithTheCannotReadMessage)
{
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(fixture("hello.pdf"));
    ASSERT_TRUE(doc.isOk());
    for (const bool upright : {false, true}) {
        SCOPED_TRACE(upright ? "display_page_upright" : "displayPage");
        OutOfMemoryDev dev;
        std::string message;
        try {
            if (upright)
                pdfr::display_page_upright(doc, dev, 1, 72, false);
            else
                doc.displayPage(&dev, 1, 72, 0, false);
        } catch (const tk_exception& e) {
            message = e.message();
        }
        EXPECT_EQ(message, pdfr::pdf_error_messages::cannot_read);
        if (upright) {
            EXPECT_NE(dev.text().find("pageFailed"), std::string::npos) << dev.text();
        }
    }
}

} // namespace
