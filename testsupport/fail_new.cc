// Preloaded into a program under test (LD_PRELOAD), this library refuses every request of
// operator new larger than MW_FAIL_NEW_ABOVE bytes with std::bad_alloc, as a limit on the
// process's memory would: the agents' tests show that a conversion that cannot have its memory
// ends with a message and the status 255, not a signal. Smaller requests, and every request when
// the variable is not set, are served by malloc; delete frees them.
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t refused_above()
{
    static const std::size_t above = [] {
        const char* text = std::getenv("MW_FAIL_NEW_ABOVE");
        return text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
    }();
    return above;
}

void* allocate(std::size_t size)
{
    if (size > refused_above())
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocate_nothrow(std::size_t size) noexcept
{
    return size > refused_above() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
