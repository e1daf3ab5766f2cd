// The colour cache's bound in real memory: what a parse keeps (for drawing, for the checks
// alone), keys weighed as digests, failures weighed and let go of, entries still held never let
// go of, and the held weight never past the cap, shadings and their own spaces included.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Object.h>

#include <Function.h>
#include <GfxState.h>
#include <Page.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/pdf_function_check.h"
#include "PDFR/tests/engine/object_file.h"

namespace {

using object_file::ObjectFile;
using Outcome = pdfr::ColorSpaceCache::Outcome;
using Use = pdfr::ColorSpaceCache::Use;

std::string stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A sampled function of one input and `outputs` outputs, of `size` samples (no data: the check
// reads the dictionary, the parser reads zeros past the end).
std::string sampled(long long size, int outputs = 1)
{
    std::string range;
    for (int i = 0; i < outputs; ++i)
        range += " 0 1";
    return stream("/FunctionType 0 /Domain [0 1] /Range [" + range + "] /Size [" +
                      std::to_string(size) + "] /BitsPerSample 8",
                  "");
}

struct Helper
{
    PDFRectangle box{0, 0, 10, 10};
    ::GfxState state{72.0, 72.0, &box, 0, true};
};

TEST(KeptWeight, AParseKeepsItsObjectsAndDataForDrawingAndLessForTheChecks)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> objects;
        int root;
        long long drawing; // beyond the objects' (expanded_objects x kObjectKeep)
        long long checks;
    };
    using pdfr::kSampleWeight;
    const long long corners1 = (8 + 4) * 2;
    const Case cases[] = {
        {"a sampled tint: every sample for drawing, one for the checks",
         {sampled(1000, 3), "[/Separation /S /DeviceRGB 1 0 R]"},
         2,
         1000 * 3 * kSampleWeight + corners1 + pdfr::kFunctionKeep,
         3 * kSampleWeight + corners1 + pdfr::kFunctionKeep},
        {"an ICC profile: read for drawing, not for the checks",
         {stream("/N 1", "0123456789"), "[/ICCBased 1 0 R]"},
         2,
         10 * pdfr::kStreamByteWeight + pdfr::kProfileKeep,
         0},
        {"an Indexed lookup: the bytes read, one each, for both",
         {stream("", std::string(5000, 'x')), "[/Indexed /DeviceRGB 3 1 0 R]"},
         2,
         4 * 3,
         4 * 3},
        {"calculator code: its text and slots, for both",
         {stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ dup pop }"),
          "[/Separation /S /DeviceGray 1 0 R]"},
         2,
         11 * pdfr::kCodeTextWeight + (6 + pdfr::kCodeSlotsAhead) * pdfr::kCodeSlotWeight +
             pdfr::kFunctionKeep,
         11 * pdfr::kCodeTextWeight + (6 + pdfr::kCodeSlotsAhead) * pdfr::kCodeSlotWeight +
             pdfr::kFunctionKeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFile file(c.objects);
        const Object root = file.ref(c.root);
        const long objects = pdfr::expanded_objects(root, file.table());
        const auto weights = pdfr::checked_weights(root, file.table());
        ASSERT_TRUE(weights);
        EXPECT_EQ(weights->drawing, objects * pdfr::kObjectKeep + c.drawing);
        EXPECT_EQ(weights->checks, objects * pdfr::kObjectKeep + c.checks);
        EXPECT_EQ(weights->time, pdfr::parser_weight(root, file.table()));
    }
}

TEST(ColorSpaceCache, AParseForTheChecksDecodesNoSampleAndAgreesWithTheDrawingParse)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> objects; // the last is the space
        bool parses;
    };
    const std::string stitched = "<< /FunctionType 3 /Domain [0 1] /Functions [1 0 R 1 0 R] "
                                 "/Bounds [0.5] /Encode [0 1 0 1] >>";
    const Case cases[] = {
        {"Separation, a sampled tint",
         {sampled(100000, 3), "[/Separation /S /DeviceRGB 1 0 R]"},
         true},
        {"DeviceN, a tint of two inputs",
         {stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [300 200] "
                 "/BitsPerSample 16",
                 ""),
          "[/DeviceN [/a /b] /DeviceCMYK 1 0 R]"},
         true},
        {"a stitching tint of sampled parts",
         {sampled(50000, 3), stitched, "[/Separation /S /DeviceRGB 2 0 R]"},
         true},
        {"a DeviceN's colorant with a sampled tint",
         {sampled(50000, 1), "[/Separation /a /DeviceGray 1 0 R]",
          "[/DeviceN [/a] /DeviceGray 1 0 R << /Colorants << /a 2 0 R >> >>]"},
         true},
        {"an Indexed base of a Separation",
         {sampled(50000, 3), "[/Indexed [/Separation /S /DeviceRGB 1 0 R] 1 <0011>]"},
         true},
        {"a Size of 0", {sampled(0, 3), "[/Separation /S /DeviceRGB 1 0 R]"}, false},
        {"a Size that is no integer",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [10.5] "
                 "/BitsPerSample 8",
                 ""),
          "[/Separation /S /DeviceRGB 1 0 R]"},
         false},
        {"a Size of the wrong length",
         {stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [10 10] "
                 "/BitsPerSample 8",
                 ""),
          "[/Separation /S /DeviceRGB 1 0 R]"},
         false},
        {"too few outputs for the alternate",
         {sampled(1000, 1), "[/Separation /S /DeviceRGB 1 0 R]"},
         false},
        {"a tint of an unknown type beside a sampled one",
         {sampled(1000, 3), "[/Separation /S /DeviceRGB << /FunctionType 7 /Domain [0 1] >>]"},
         false},
    };
    pdfr::GlobalParams params;
    Helper helper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFile file(c.objects);
        const Object space = file.ref(int(c.objects.size()));
        pdfr::ColorSpaceCache cache;
        Outcome checkedOutcome = Outcome::Parsed, drawingOutcome = Outcome::Parsed;
        const auto checked =
            cache.parse(space, file.table(), &helper.state, Use::Checks, &checkedOutcome);
        const auto drawing =
            cache.parse(space, file.table(), &helper.state, Use::Drawing, &drawingOutcome);
        EXPECT_EQ(bool(drawing), c.parses);
        EXPECT_EQ(bool(checked), c.parses);
        EXPECT_EQ(checkedOutcome, drawingOutcome);
        if (!drawing || !checked)
            continue;
        EXPECT_EQ(checked->getMode(), drawing->getMode());
        EXPECT_EQ(checked->getNComps(), drawing->getNComps());
        if (checked->getMode() == csSeparation) {
            auto* sep = static_cast<GfxSeparationColorSpace*>(checked.get());
            const Function* tint = sep->getFunc();
            if (tint->getType() == 0) { // sampled
                EXPECT_EQ(static_cast<const SampledFunction*>(tint)->getSampleSize(0), 1)
                    << "no sample decoded for the checks";
            }
        }
    }
}

TEST(ColorSpaceCache, AKeyWeighsADigestWhateverTheLengthOfTheContent)
{
    // An Indexed space whose lookup string is a megabyte: the parser reads three bytes of it.
    const std::string big = "[/Indexed /DeviceRGB 0 <" + std::string(2 << 20, '7') + ">]";
    ObjectFile file({big, "[/Indexed /DeviceRGB 0 <777777>]"});
    const Object a = file.ref(1).fetch(file.table());
    const Object b = file.ref(2).fetch(file.table());
    const auto key = pdfr::ColorSpaceCache::contentKey(a);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    EXPECT_NE(*key, *pdfr::ColorSpaceCache::contentKey(b));
    pdfr::GlobalParams params;
    Helper helper;
    pdfr::ColorSpaceCache cache;
    ASSERT_TRUE(cache.parse(a, file.table(), &helper.state));
    EXPECT_LT(cache.bookkeeping(), 1024);
    EXPECT_LT(cache.liveWeight(), 4096);
}

TEST(ColorSpaceCache, FailuresAreWeighedAndTheLeastRecentLetGo)
{
    // Distinct spaces the engine refuses (a tint past the budget) and ones Poppler cannot parse
    // (an unknown alternate), 3,000 of each, under a bookkeeping bound of some 100 entries.
    const long long bound = 100 * 512;
    ObjectFile file({sampled(pdfr::kParserBudget / 8, 1)});
    pdfr::GlobalParams params;
    Helper helper;
    pdfr::ColorSpaceCache cache(pdfr::kMaxLiveWeight, bound);
    auto space = [&](int i) {
        const std::string name = "/s" + std::to_string(i);
        return i % 2 ? "[/Separation " + name + " /DeviceGray 1 0 R]"
                     : "[/Separation " + name +
                           " /Nothing << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]";
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 6000; ++i)
        texts.push_back(space(i));
    ObjectFile spaces(texts);
    for (int i = 0; i < 6000; ++i) {
        const Object written = spaces.ref(i + 1).fetch(spaces.table());
        Outcome outcome = Outcome::Parsed;
        EXPECT_FALSE(cache.parse(written, file.table(), &helper.state, Use::Drawing, &outcome));
        EXPECT_EQ(outcome, i % 2 ? Outcome::Refused : Outcome::Unreadable) << i;
        ASSERT_LE(cache.bookkeeping(), bound) << i;
        ASSERT_LE(cache.liveWeight(), pdfr::kMaxLiveWeight) << i;
    }
    EXPECT_GT(cache.entries(), 20u);
    EXPECT_LT(cache.entries(), 200u);
    // The last ones are remembered (no new check, no new parse); the first ones were let go.
    const int parses = cache.parsed();
    Outcome outcome = Outcome::Parsed;
    cache.parse(spaces.ref(6000).fetch(spaces.table()), file.table(), &helper.state, Use::Drawing,
                &outcome);
    EXPECT_EQ(cache.parsed(), parses);
    EXPECT_EQ(outcome, Outcome::Refused);
    cache.parse(spaces.ref(1).fetch(spaces.table()), file.table(), &helper.state);
    EXPECT_EQ(cache.parsed(), parses + 1);
}

TEST(ColorSpaceCache, EntriesStillHeldAreNeverLetGoAndARefusalLeavesTheCacheAsItWas)
{
    // Five Separations (objects 6 to 10) of sampled tints (1 to 5) of about one weight; room for
    // three and a half.
    std::vector<std::string> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(sampled(100000 + i));
    for (int i = 0; i < 5; ++i)
        objects.push_back("[/Separation /S /DeviceGray " + std::to_string(1 + i) + " 0 R]");
    ObjectFile file(objects);
    const long long one = pdfr::checked_weights(file.ref(10), file.table())->drawing;
    pdfr::GlobalParams params;
    Helper helper;
    pdfr::ColorSpaceCache cache(one * 7 / 2);
    auto parse = [&](int i) { return cache.parse(file.ref(5 + i), file.table(), &helper.state); };

    auto first = parse(1); // held throughout
    ASSERT_TRUE(first);
    ASSERT_TRUE(parse(2));
    ASSERT_TRUE(parse(3));
    EXPECT_EQ(cache.parsed(), 3);
    // A fourth finds room by letting go of the second (the oldest no one holds), not the first.
    auto fourth = parse(4);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(parse(1).get(), first.get());
    EXPECT_EQ(cache.parsed(), 4);
    EXPECT_TRUE(parse(3)) << "the third stayed";
    EXPECT_EQ(cache.parsed(), 4);
    // With the first, the third and the fourth held, a fifth does not fit: refused, nothing let
    // go of, the held ones and the cache as they were.
    auto third = parse(3);
    const long long before = cache.liveWeight();
    Outcome outcome = Outcome::Parsed;
    EXPECT_FALSE(cache.parse(file.ref(10), file.table(), &helper.state, Use::Drawing, &outcome));
    EXPECT_EQ(outcome, Outcome::Refused);
    EXPECT_EQ(cache.liveWeight(), before);
    EXPECT_LE(cache.liveWeight(), one * 7 / 2);
    EXPECT_EQ(parse(3).get(), third.get());
    EXPECT_EQ(parse(4).get(), fourth.get());
    EXPECT_EQ(cache.parsed(), 5);
    // Once the fourth is let go of by its users, the fifth fits in its place.
    fourth.reset();
    EXPECT_TRUE(parse(5));
    EXPECT_EQ(parse(1).get(), first.get());
    EXPECT_LE(cache.liveWeight(), one * 7 / 2);
}

// An axial shading in the Separation of object `space`, parsed with its space through `cache`.
pdfr::ColorSpaceCache::ShadingParser
shadingParser(pdfr::ColorSpaceCache& cache, XRef* xref, ::GfxState* helper)
{
    return [&cache, xref, helper](const Object& resolved) {
        pdfr::ColorSpaceCache::ParsedShading made;
        Outcome outcome = Outcome::Parsed;
        made.space = cache.parse(resolved.dictLookupNF("ColorSpace").copy(), xref, helper,
                                 Use::Drawing, &outcome);
        made.refused = outcome == Outcome::Refused;
        if (!made.space)
            return made;
        Object copy = resolved.copy();
        made.shading.reset(GfxShading::parse(nullptr, &copy, nullptr, helper));
        return made;
    };
}

std::string axial(int space)
{
    return "<< /ShadingType 2 /ColorSpace " + std::to_string(space) +
           " 0 R /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] "
           "/N 1 >> >>";
}

TEST(ColorSpaceCache, AShadingAndItsOwnSpaceStayWithinTheCapTogether)
{
    // Object 2 is a Separation of a heavy sampled tint (1), 3 an axial shading in it: the
    // shading weighs its space's objects and samples, and its space weighs them again.
    ObjectFile file({sampled(200000), "[/Separation /S /DeviceGray 1 0 R]", axial(2)});
    const long long space = pdfr::checked_weights(file.ref(2), file.table())->drawing;
    const long long shading = pdfr::checked_weights(file.ref(3), file.table())->drawing;
    pdfr::GlobalParams params;
    Helper helper;
    // Room for the shading alone, or for its space alone, not both.
    const long long cap = shading + space / 2;
    pdfr::ColorSpaceCache cache(cap);
    const auto made =
        cache.shading(file.ref(3), file.table(), shadingParser(cache, file.table(), &helper.state));
    EXPECT_FALSE(made.shading);
    EXPECT_LE(cache.liveWeight(), cap);
    // With room for both, both are made, and stay within it.
    pdfr::ColorSpaceCache roomy(shading + space + 4096);
    const auto both =
        roomy.shading(file.ref(3), file.table(), shadingParser(roomy, file.table(), &helper.state));
    EXPECT_TRUE(both.shading && both.space);
    EXPECT_LE(roomy.liveWeight(), shading + space + 4096);
}

TEST(ColorSpaceCache, TheHeldWeightNeverPassesTheCapOverRandomParsesHoldsAndReleases)
{
    // Eight Separations (9 to 16) of sampled tints of different sizes (1 to 8), eight axial
    // shadings (17 to 24), one in each.
    std::vector<std::string> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(sampled(20000 * (i + 1)));
    for (int i = 0; i < 8; ++i)
        objects.push_back("[/Separation /S /DeviceGray " + std::to_string(1 + i) + " 0 R]");
    for (int i = 0; i < 8; ++i)
        objects.push_back(axial(9 + i));
    ObjectFile file(objects);
    std::map<int, long long> kept; // by object number
    for (int n = 9; n <= 24; ++n)
        kept[n] = pdfr::checked_weights(file.ref(n), file.table())->drawing;
    const long long cap = kept[16] + kept[24] + kept[12];
    pdfr::GlobalParams params;
    Helper helper;
    pdfr::ColorSpaceCache cache(cap);
    const auto parser = shadingParser(cache, file.table(), &helper.state);

    // What the test's users hold: spaces and shadings, by object number.
    std::multimap<int, std::shared_ptr<void>> held;
    std::mt19937 random(39);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int what = int(random() % 4);
        const int n = 9 + int(random() % 16);
        if (what == 0 && !held.empty()) {
            auto it = held.begin();
            std::advance(it, random() % held.size());
            held.erase(it);
        } else if (n <= 16) {
            if (auto space = cache.parse(file.ref(n), file.table(), &helper.state))
                held.emplace(n, space);
        } else {
            auto made = cache.shading(file.ref(n), file.table(), parser);
            if (made.shading) {
                held.emplace(n, made.shading);
                held.emplace(n - 8, made.space);
            }
        }
        // What the users hold is within the cap, whatever the cache thinks of it.
        long long holding = 0;
        int last = 0;
        for (const auto& [number, p] : held) {
            if (number != last)
                holding += kept[number];
            last = number;
        }
        ASSERT_LE(holding, cap);
        ASSERT_LE(cache.liveWeight(), cap);
    }
}

} // namespace
