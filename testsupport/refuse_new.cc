#include "testsupport/refuse_new.h"

#include <cstddef>

namespace {

thread_local int refusing = 0;

bool refused(std::size_t)
{
    return refusing > 0;
}

} // namespace

#include "testsupport/replaced_new.inc"

namespace testsupport {

refuse_new::refuse_new()
{
    ++refusing;
}
refuse_new::~refuse_new()
{
    --refusing;
}

} // namespace testsupport
