// Linked into a test binary (testsupport/refuse_new.cc), this replaces operator new with one that
// throws std::bad_alloc on a thread while a refuse_new is alive there, as a process out of memory
// would: tests show that code which must not throw (a destructor) survives it. Elsewhere every
// request is served by malloc.
#pragma once

namespace testsupport {

class refuse_new
{
public:
    refuse_new();
    ~refuse_new();
    refuse_new(const refuse_new&) = delete;
    refuse_new& operator=(const refuse_new&) = delete;
};

} // namespace testsupport
