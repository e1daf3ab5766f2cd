// tk_singleton: the registration of a class of which one instance lives at a time.
// The owner creates and destroys the object; the object registers in its constructor and
// unregisters in its destructor. There is no lazy creation.
#pragma once

#include "TK/tk_except.h"

// The assertion tag of this header, as the programs' build reaches it.
#define TK_SINGL_TAG "..\\TK/tk_singl.h"

template <class T> class tk_singleton
{
public:
    tk_singleton()
    {
        TK_ASSERT_AT(ptr_ == nullptr, TK_SINGL_TAG, 35);
        ptr_ = static_cast<T*>(this);
    }
    ~tk_singleton() noexcept(false)
    {
        TK_ASSERT_AT(ptr_ != nullptr, TK_SINGL_TAG, 46);
        ptr_ = nullptr;
    }
    tk_singleton(const tk_singleton&) = delete;
    tk_singleton& operator=(const tk_singleton&) = delete;

    static T& instance()
    {
        TK_ASSERT_AT(ptr_ != nullptr, TK_SINGL_TAG, 59);
        return *ptr_;
    }
    // The out-of-line form of the accessor, used by the trace logger.
    static T& instance_ex();

    // Callers that must tolerate absence test this first.
    static bool exists() { return ptr_ != nullptr; }
    static T* pointer() { return ptr_; }

private:
    static inline T* ptr_ = nullptr;
};

template <class T> T& tk_singleton<T>::instance_ex()
{
    TK_ASSERT_AT(ptr_ != nullptr, TK_SINGL_TAG, 66);
    return *ptr_;
}
