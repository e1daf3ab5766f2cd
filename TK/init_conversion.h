// The scope of one conversion: traces its start and end, and sets the converter's done flag when
// it closes, after a successful conversion and after a reported failure alike. The wizard's
// form also starts the progress timer: a wizard program installs that step as the start hook
// (the console form installs none and touches no timer).
#pragma once

#include <atomic>
#include <functional>
#include <string>

// Runs at the start of every conversion, after the start trace, on the converter's thread; a
// failure it throws leaves the scope's constructor. Null (the default) does nothing.
using conversion_start_hook = void (*)();
// Installs the hook (null removes it); returns the previous one.
conversion_start_hook set_conversion_start_hook(conversion_start_hook hook);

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

// Runs a conversion's work and reports how it ended: a stop the wizard asked for
// (tk_final_exception) ends it quietly; a tk_exception goes to the error handler, reported only;
// any other failure is traced and handed to `unexpected` when one is set.
void run_conversion_work(const std::function<void()>& work,
                         const std::function<void(const std::string&)>& unexpected);
