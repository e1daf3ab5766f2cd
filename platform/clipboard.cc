/*
 * Holds the installed writer in one atomic pointer that set_clipboard_text loads and calls; with
 * none installed it returns false.
 */
#include "platform/clipboard.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<clipboard_writer> g_writer{nullptr};
}

clipboard_writer set_clipboard_writer(clipboard_writer writer)
{
    return g_writer.exchange(writer);
}

bool set_clipboard_text(const std::string& text)
{
    clipboard_writer writer = g_writer.load();
    return writer != nullptr && writer(text);
}

} // namespace platform
