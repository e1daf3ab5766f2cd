/*
 * Counts Poppler's colour-space parses, function parses and picture colour-map constructions by
 * defining those three entry points in the test program. Each definition bumps a file-local
 * counter and then forwards to the next definition of the same symbol, which dlsym with RTLD_NEXT
 * finds in the library. The parse_counter functions only read the counters and nothing here resets
 * them, so a test compares values taken before and after the work it measures.
 */
#include "PDFR/tests/engine/parse_counter.h"

#include <dlfcn.h>

#include <set>

#include <Object.h>

#include <Function.h>
#include <GfxState.h>

namespace {

long colorSpaceParses = 0;
long functionParses = 0;
long colorMaps = 0;

} // namespace

GfxColorSpace*
GfxColorSpace::parse(GfxResources* res, Object* csObj, OutputDev* out, GfxState* state, int level)
{
    using Parse = GfxColorSpace* (*)(GfxResources*, Object*, OutputDev*, GfxState*, int);
    // Looked up once, on the first call, as a function-local static. RTLD_NEXT skips this
    // program's own definition, so the call reaches the library's parser and not this wrapper
    // again.
    static const auto next = reinterpret_cast<Parse>(::dlsym(
        RTLD_NEXT, "_ZN13GfxColorSpace5parseEP12GfxResourcesP6ObjectP9OutputDevP8GfxStatei"));
    ++colorSpaceParses;
    return next(res, csObj, out, state, level);
}

Function* Function::parse(Object* funcObj, std::set<int>* usedParents)
{
    using Parse = Function* (*)(Object*, std::set<int>*);
    static const auto next = reinterpret_cast<Parse>(
        ::dlsym(RTLD_NEXT, "_ZN8Function5parseEP6ObjectPSt3setIiSt4lessIiESaIiEE"));
    ++functionParses;
    return next(funcObj, usedParents);
}

// Our definition stands first for the engine's calls; the library's constructor builds the map.
GfxImageColorMap::GfxImageColorMap(int bits, Object* decode, GfxColorSpace* colorSpace)
{
    using Make = void (*)(GfxImageColorMap*, int, Object*, GfxColorSpace*);
    // The constructor is reached through its symbol and called on `this`, so the library does the
    // whole construction once this body has counted it.
    static const auto next = reinterpret_cast<Make>(
        ::dlsym(RTLD_NEXT, "_ZN16GfxImageColorMapC1EiP6ObjectP13GfxColorSpace"));
    ++colorMaps;
    next(this, bits, decode, colorSpace);
}

namespace parse_counter {

long color_spaces()
{
    return colorSpaceParses;
}

long functions()
{
    return functionParses;
}

long color_maps()
{
    return colorMaps;
}

} // namespace parse_counter
