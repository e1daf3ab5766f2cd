// What the colour cache shares: spaces written alike in objects of their own (one parse, one
// profile read, every failure as each object's own), fill spaces of a device that reads no
// colours parsed for their checks alone, and pictures' colour maps kept for each depth and
// Decode (one copy of the space each, however the pictures alternate).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Object.h> // before Array.h, whose inline uses need it first

#include <Array.h>
#include <GfxState.h>

#include "PDFR/ColorSpaceCache.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/TraceDev.h"
#include "PDFR/tests/engine/counted_display.h"
#include "PDFR/tests/engine/lcms_counter.h"
#include "PDFR/tests/engine/object_file.h"
#include "PDFR/tests/engine/parse_counter.h"
#include "gfx_trace_util.h"

namespace {

using counted_display::count;
using gfx_test::fixture;
using object_file::ObjectFile;
using Outcome = pdfr::ColorSpaceCache::Outcome;

// Builds the text of a stream object whose /Length is the byte count of `data`, so the parser
// reads exactly that data; "not a profile", for example, gets /Length 13.
std::string stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Supplies the GfxState that colour space parsing takes: 72 dpi over a 10 by 10 box, rotation 0.
// `box` is declared before `state` because members are built in declaration order and `state`
// takes its address.
struct Helper
{
    PDFRectangle box{0, 0, 10, 10};
    ::GfxState state{72.0, 72.0, &box, 0, true};
};

// The pages of `doc` traced through one device of `options`.
std::string traced(pdfr::PDFDoc& doc, pdfr::TraceDev::Options options)
{
    // Only the device options vary between the runs below; with links off, two traces of one file
    // can be compared as strings.
    pdfr::TraceRunOptions run;
    run.device = options;
    run.links = false;
    return pdfr::traceDocument(doc, run);
}

TEST(ColorSpaceCache, SpaceObjectsWrittenAlikeShareOneParseAndOneProfileRead)
{
    // 20 pages, each its own object [/ICCBased 5 0 R] over one profile.
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(fixture("interp-icc-profile-objects.pdf"));
    ASSERT_TRUE(doc.isOk());
    // The profile-read counter is cumulative, so this test and the others measure differences from
    // a snapshot.
    const int reads = lcms_counter::profile_reads();
    const std::string trace = traced(doc, {});
    EXPECT_EQ(lcms_counter::profile_reads() - reads, 1);
    // One parse for 20 distinct space objects shows that the cache keys on what an object holds,
    // not on its number.
    EXPECT_EQ(doc.getCatalog()->getColorSpaceCache()->parsed(), 1);
    EXPECT_EQ(count(trace, "updateFillColor ICCBased 0.2 0.4 0.6"), 20) << trace;
    EXPECT_EQ(count(trace, "\nfill "), 20);
}

TEST(ColorSpaceCache, EveryObjectOfOneContentHasTheOutcomeOfItsOwnUncachedParse)
{
    // Objects 1 and 2 are written alike; 3 is what they name.
    struct Case
    {
        const char* what;
        std::string alike;
        std::string named;
        Outcome outcome;
    };
    // The loop wraps kMaxObjectNesting + 1 times, one level past the limit; if the limit were 2,
    // `deep` would be [[[1]]].
    std::string deep = "1";
    for (int i = 0; i <= pdfr::kMaxObjectNesting; ++i)
        deep = "[" + deep + "]";
    const Case cases[] = {
        {"a profile", "[/ICCBased 3 0 R]", stream("/N 3 /Alternate /DeviceRGB", "not a profile"),
         Outcome::Parsed},
        {"a loop through the first object", "[/Indexed 1 0 R 1 <000000FFFFFF>]", "null",
         Outcome::Refused},
        {"a loop through the named object", "[/Indexed 3 0 R 1 <000000FFFFFF>]",
         "[/Indexed 3 0 R 1 <000000FFFFFF>]", Outcome::Refused},
        {"beyond the parser budget", "[/Separation /S /DeviceRGB 3 0 R]",
         stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [100000000] "
                "/BitsPerSample 8",
                ""),
         Outcome::Refused},
        {"nested too deep", "[/Indexed /DeviceRGB 1 3 0 R]", deep, Outcome::Refused},
        {"a space Poppler cannot parse", "[/ICCBased 3 0 R]", stream("/N 2", ""),
         Outcome::Unreadable},
    };
    Helper helper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Objects 1 and 2 have identical text, so the cache sees one content under two object
        // numbers.
        ObjectFile file({c.alike, c.alike, c.named});
        pdfr::ColorSpaceCache cache;
        std::vector<std::shared_ptr<GfxColorSpace>> parsed;
        // Going back to object 1 after 2 checks that a repeat lookup, served from the cache, still
        // reports that object's own outcome.
        for (int num : {1, 2, 1}) {
            Outcome alone = Outcome::Parsed;
            // The uncached parse of the same object is the reference that the cached result must
            // match.
            const auto uncached =
                pdfr::ColorSpaceCache::parseUncached(file.ref(num), file.table(), &helper.state,
                                                     pdfr::ColorSpaceCache::Use::Drawing, &alone);
            Outcome shared = Outcome::Parsed;
            parsed.push_back(cache.parse(file.ref(num), file.table(), &helper.state,
                                         pdfr::ColorSpaceCache::Use::Drawing, &shared));
            EXPECT_EQ(alone, c.outcome) << num;
            EXPECT_EQ(shared, c.outcome) << num;
            // Only presence is compared here; the uncached and cached spaces are separate objects.
            EXPECT_EQ(!!uncached, !!parsed.back()) << num;
        }
        // After three lookups of two objects, one parse is counted, so object 2 and the repeat of
        // 1 were answered from the cache. This holds for failures as well as successes.
        EXPECT_EQ(cache.parsed(), 1) << "one check and parse for the content";
        // For failing cases both entries are null, so this equality also holds there.
        EXPECT_EQ(parsed[0].get(), parsed[1].get());
    }
}

TEST(ColorSpaceCache, AFillSpaceOfADeviceThatReadsNoColoursTracesAsAFullParseAndReadsNoProfile)
{
    // One page per fill and stroke space, good and bad (a bad one keeps the space before).
    pdfr::GlobalParams params;
    pdfr::PDFDoc full(fixture("interp-icc-fills.pdf"));
    // A second document opened from the same file, so its cache starts empty and nothing from
    // `full` carries over.
    pdfr::PDFDoc checks(fixture("interp-icc-fills.pdf"));
    ASSERT_TRUE(full.isOk() && checks.isOk());
    int reads = lcms_counter::profile_reads();
    const std::string drawn = traced(full, {});
    EXPECT_GT(lcms_counter::profile_reads() - reads, 0) << "the counting hooks see the profiles";
    pdfr::TraceDev::Options noColours;
    // A device that reads no colours, so fill spaces are parsed only for their checks and no
    // profile needs to be read.
    noColours.needColors = false;
    reads = lcms_counter::profile_reads();
    const std::string checked = traced(checks, noColours);
    EXPECT_EQ(lcms_counter::profile_reads() - reads, 0);
    // Equal traces show that a checks-only parse reports the same colours and the same failures as
    // a full parse.
    EXPECT_EQ(checked, drawn);
    EXPECT_EQ(checks.getCatalog()->getColorSpaceCache()->parsed(), 0) << "no parse for drawing";
    EXPECT_EQ(count(drawn, "endPage"), 15);
    EXPECT_GE(count(drawn, "updateFillColor ICCBased 0.2 0.4 0.6"), 3) << drawn;
    EXPECT_GE(count(drawn, "updateFillColor DeviceN 0.2"), 2) << drawn;
}

TEST(ColorSpaceCache, EachDepthAndDecodeCopiesTheSpaceOnceWhateverTheOrderOfThePictures)
{
    struct Case
    {
        const char* what;
        int page;
    };
    const Case cases[] = {
        {"pictures alternating two Decodes", 1},
        {"pictures alternating two depths", 2},
        {"inline pictures alternating two Decodes", 3},
        {"a picture and its soft mask in one space, two Decodes", 4},
    };
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(fixture("interp-colour-map-decodes.pdf"));
    ASSERT_TRUE(doc.isOk());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A global counter, so only the growth during each page is measured. Two per page means
        // one map and one copy of the space, however often the pictures switch back.
        const long before = parse_counter::color_maps();
        const counted_display::Display d = counted_display::display(doc, c.page);
        EXPECT_FALSE(d.failed);
        EXPECT_EQ(parse_counter::color_maps() - before, 2) << "one map, one copy, each";
        EXPECT_EQ(count(d.trace, "drawImage 2x2"), 20) << d.trace;
        EXPECT_EQ(count(d.trace, "cs=Separation"), 20);
    }
}

TEST(ColorSpaceCache, AColourMapInUseIsNeverDroppedAndTheOthersGiveWay)
{
    // A space with room for itself and one colour map beside it, not two.
    ObjectFile file({"[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                     "/C1 [1 0 0] /N 1 >>]",
                     "[0 1]", "[1 0]"});
    Helper helper;
    // A cache at its default cap, used only to measure what one map and two maps weigh, so the
    // tight cache below can be sized from real numbers.
    pdfr::ColorSpaceCache roomy;
    const auto probe = roomy.parse(file.ref(1), file.table(), &helper.state);
    ASSERT_TRUE(probe);
    const Object one = file.ref(2).fetch(file.table());
    const Object other = file.ref(3).fetch(file.table());
    ASSERT_TRUE(roomy.colorMap(probe, 8, one));
    const long long withOneMap = roomy.liveWeight();
    ASSERT_TRUE(roomy.colorMap(probe, 8, other));
    const long long withTwoMaps = roomy.liveWeight();
    ASSERT_GT(withTwoMaps, withOneMap);

    // One unit short of the space plus two maps: room for the space and one map only.
    pdfr::ColorSpaceCache cache(withTwoMaps - 1);
    const auto space = cache.parse(file.ref(1), file.table(), &helper.state);
    ASSERT_TRUE(space);
    auto first = cache.colorMap(space, 8, one);
    ASSERT_TRUE(first && first->isOk());
    EXPECT_EQ(cache.colorMap(space, 8, one).get(), first.get()) << "kept and shared";
    // The only way to make room would be to drop the first map, which is still held, so the
    // request fails instead.
    EXPECT_FALSE(cache.colorMap(space, 8, other)) << "no room while the first is in use";
    EXPECT_TRUE(first->isOk()) << "the map in use stays";
    // Once `first` is released, that map becomes idle and can be evicted to make room for the
    // other one.
    first.reset();
    const auto second = cache.colorMap(space, 8, other);
    ASSERT_TRUE(second && second->isOk()) << "the idle map gave way";
    EXPECT_LE(cache.liveWeight(), withTwoMaps - 1);
    // Each Decode produced its own copy of the space, and fetching the first map again made no new
    // copy.
    EXPECT_EQ(cache.colorMapCopies(), 2);
}

TEST(ColorSpaceCache, PicturesEachOfADecodeOfItsOwnKeepAFewMapsAndThoseInUse)
{
    ObjectFile file({"[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                     "/C1 [1 0 0] /N 1 >>]"});
    Helper helper;
    pdfr::ColorSpaceCache cache;
    const auto space = cache.parse(file.ref(1), file.table(), &helper.state);
    ASSERT_TRUE(space);
    // Each call builds a fresh array [0, 0.5 + i/1000], so i from 0 to 199 gives 200 distinct
    // upper bounds from 0.5 to 0.699, and each is its own cache key.
    auto decode = [](int i) {
        Array* pair = new Array(nullptr);
        pair->add(Object(0));
        pair->add(Object(0.5 + i / 1000.0));
        return Object(pair);
    };
    const long long bare = cache.liveWeight();
    // Two maps held throughout, as a picture and its mask are during a draw.
    const auto picture = cache.colorMap(space, 8, decode(0));
    const auto mask = cache.colorMap(space, 8, decode(1));
    ASSERT_TRUE(picture && mask);
    // The average weight of one map, measured from the two that are held.
    const long long oneMap = (cache.liveWeight() - bare) / 2;
    for (int i = 2; i < 200; ++i) {
        ASSERT_TRUE(cache.colorMap(space, 8, decode(i))) << i;
        // However many Decodes pass through, the cache keeps the two held maps plus a few idle
        // ones: at most eight maps' weight, with half a map of slack.
        EXPECT_LE(cache.liveWeight() - bare, 8 * oneMap + oneMap / 2) << i;
    }
    // One copy per distinct Decode. Idle maps that were let go are not counted again.
    EXPECT_EQ(cache.colorMapCopies(), 200);
    EXPECT_EQ(cache.colorMap(space, 8, decode(0)).get(), picture.get()) << "kept while in use";
    EXPECT_EQ(cache.colorMap(space, 8, decode(1)).get(), mask.get());
    // Asking for the two held maps again found them in the cache, so no copy was added.
    EXPECT_EQ(cache.colorMapCopies(), 200);
}

} // namespace
