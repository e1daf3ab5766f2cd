/*
 * Counts Little CMS transform creations and profile reads by defining cmsCreateTransform and
 * cmsOpenProfileFromMem here, each bumping a file-local counter and forwarding to the next
 * definition found through dlsym(RTLD_NEXT); tests read the totals before and after a call.
 */
#include "PDFR/tests/engine/lcms_counter.h"

#include <dlfcn.h>

namespace {

int transformsMade = 0;
int profilesRead = 0;

} // namespace

extern "C" void* cmsCreateTransform(void* input,
                                    unsigned inputFormat,
                                    void* output,
                                    unsigned outputFormat,
                                    unsigned intent,
                                    unsigned flags)
{
    using Create = void* (*)(void*, unsigned, void*, unsigned, unsigned, unsigned);
    // The library's function is looked up once, on the first call, and kept.
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "cmsCreateTransform"));
    ++transformsMade;
    return next(input, inputFormat, output, outputFormat, intent, flags);
}

extern "C" void* cmsOpenProfileFromMem(const void* data, unsigned size)
{
    using Open = void* (*)(const void*, unsigned);
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "cmsOpenProfileFromMem"));
    // A call with no data is passed on but not counted as a read.
    if (size > 0)
        ++profilesRead;
    return next(data, size);
}

namespace lcms_counter {

int transforms()
{
    return transformsMade;
}

int profile_reads()
{
    return profilesRead;
}

} // namespace lcms_counter
