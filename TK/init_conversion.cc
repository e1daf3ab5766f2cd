/*
 * Brackets one conversion. The constructor traces the start time and runs the installed start
 * hook; the destructor traces the end time and then sets the caller's done flag.
 * run_conversion_work sorts the work's failures into a quiet stop, a reported handler error or a
 * traced unexpected failure.
 */
#include "TK/init_conversion.h"

#include <ctime>

#include "TK/error_handler.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"

namespace {
// Atomic, so a hook can be installed from a thread other than the converter's.
std::atomic<conversion_start_hook> g_start_hook{nullptr};

void trace_time(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // tm_mon counts from 0 and tm_year from 1900, hence the adjustments. The format receives day,
    // month, year, hour, minute, second in that order.
    localtime_r(&now, &t);
    tk_log(3, format, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}
} // namespace

init_conversion::init_conversion(std::atomic<bool>& done) : done_(done)
{
    tk_log(2, "init_conversion::ctor");
    trace_time("Conversion started on %02d/%02d/%04d at %02d:%02d:%02d\n");
    // A throw from the hook leaves the constructor unfinished, so the destructor never runs and
    // done_ is not set.
    if (conversion_start_hook hook = g_start_hook.load())
        hook();
}

conversion_start_hook set_conversion_start_hook(conversion_start_hook hook)
{
    return g_start_hook.exchange(hook);
}

init_conversion::~init_conversion()
{
    tk_log(2, "init_conversion::dtor");
    trace_time("Conversion ended on %02d/%02d/%04d at %02d:%02d:%02d\n");
    done_ = true;
}

void run_conversion_work(const std::function<void()>& work,
                         const std::function<void(const std::string&)>& unexpected)
{
    try {
        work();
    } catch (const tk_final_exception&) {
    } catch (const tk_exception& e) {
        // With report_only true, "Abort" and level-1 errors do not throw out of here; a level-2
        // error still ends the process.
        error_handler::instance().handle(e, true);
    } catch (const std::exception& e) {
        tk_log(3, "ERROR:\n%s", e.what());
        if (unexpected)
            unexpected(e.what());
    }
}
