// The clipboard stand-in: a GUI program installs a writer (for example on QClipboard); the
// toolkit itself has no window system. Without a writer the text goes nowhere.
#pragma once

#include <string>

namespace platform {

using clipboard_writer = bool (*)(const std::string& text);

// Installs the writer (null removes it); returns the previous one.
clipboard_writer set_clipboard_writer(clipboard_writer writer);
// Hands the text to the writer; false when there is none or it failed.
bool set_clipboard_text(const std::string& text);

} // namespace platform
