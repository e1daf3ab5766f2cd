// Preloaded into a program under test (LD_PRELOAD), this library refuses every request of
// operator new larger than MW_FAIL_NEW_ABOVE bytes with std::bad_alloc, as a limit on the
// process's memory would: the agents' tests show that a conversion that cannot have its memory
// ends with a message and the status 255, not a signal. Smaller requests, and every request when
// the variable is not set, are served by malloc; delete frees them.
#include <cstdint>
#include <cstdlib>

namespace {

bool refused(std::size_t size)
{
    static const std::size_t above = [] {
        const char* text = std::getenv("MW_FAIL_NEW_ABOVE");
        return text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
    }();
    return size > above;
}

} // namespace

#include "testsupport/replaced_new.inc"
