// The scope of one conversion: traces its start and end, and sets the converter's done flag when
// it closes, after a successful conversion and after a reported failure alike. (The wizard's
// form also starts the progress timer; the console form touches no timer.)
#pragma once

#include <atomic>

class init_conversion
{
public:
    explicit init_conversion(std::atomic<bool>& done);
    ~init_conversion();
    init_conversion(const init_conversion&) = delete;
    init_conversion& operator=(const init_conversion&) = delete;

private:
    std::atomic<bool>& done_;
};
