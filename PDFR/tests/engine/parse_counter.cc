#include "PDFR/tests/engine/parse_counter.h"

#include <dlfcn.h>

#include <set>

#include <Object.h>

#include <Function.h>
#include <GfxState.h>

namespace {

long colorSpaceParses = 0;
long functionParses = 0;

} // namespace

GfxColorSpace*
GfxColorSpace::parse(GfxResources* res, Object* csObj, OutputDev* out, GfxState* state, int level)
{
    using Parse = GfxColorSpace* (*)(GfxResources*, Object*, OutputDev*, GfxState*, int);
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

namespace parse_counter {

long color_spaces()
{
    return colorSpaceParses;
}

long functions()
{
    return functionParses;
}

} // namespace parse_counter
