// The scope of one conversion: traces its start and end, and sets the converter's done flag when
// it closes, after a successful conversion and after a reported failure alike. (The wizard's
// form also starts the progress timer; the console form touches no timer.)
#pragma once

#include <atomic>
#include <functional>
#include <string>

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
