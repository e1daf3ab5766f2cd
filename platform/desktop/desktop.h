// The desktop stand-ins of the wizards, on QtGui: the shell's "open" of a file, the mail
// composer for the bug report, the check for a GUI platform at program start and the hand-over of
// the clipboard before the program ends.
#pragma once

#include <functional>
#include <string>

class QUrl;

namespace platform {

// Whether the GUI platform that Qt will load can really be reached; without one, constructing the
// application object would abort the process. QT_QPA_PLATFORM, when set, names the platforms Qt
// tries in turn ("wayland;xcb"): "xcb" needs an X server that accepts a connection (DISPLAY),
// "wayland..." a compositor's socket that accepts one (WAYLAND_DISPLAY, made absolute against
// XDG_RUNTIME_DIR, "wayland-0" when unset; WAYLAND_SOCKET hands over a connected one), and a
// platform without a display server (offscreen, minimal, vnc, linuxfb, eglfs) always counts.
// Without QT_QPA_PLATFORM an X server or a Wayland socket named by WAYLAND_DISPLAY will do.
bool gui_platform_available();

// The two probes the check above is made of.
bool x11_display_reachable();
bool wayland_display_reachable();

// Opens the file (or folder) with the desktop's default program for its type, as the shell's
// "open" verb does; the path goes as a file URL, never through a command line. A relative path
// is made absolute against the current folder. False when the desktop refused it.
bool shell_open(const std::string& path);

// The mail composer's URL: "mailto:" + address, with the subject and the body as
// percent-encoded query values; line feeds in the body become CR LF, as mail wants.
QUrl mail_url(const std::string& address, const std::string& subject, const std::string& body);

// Opens the user's mail composer with a message to the address (empty: the user fills it).
// False when no composer could be started.
bool compose_mail(const std::string& address, const std::string& subject, const std::string& body);

// Hands the clipboard this process owns to the desktop's clipboard manager, so that what was
// copied outlives the program. X11: the manager (owner of the selection CLIPBOARD_MANAGER) is
// asked to save the clipboard and reads it from this process meanwhile; `pump` runs between the
// waits, so a caller on the thread that serves the clipboard keeps serving it. True when the
// manager said it saved it; false without an X server, without a manager, or when none answered
// within timeout_ms.
bool hand_over_clipboard(int timeout_ms, const std::function<void()>& pump);

} // namespace platform
