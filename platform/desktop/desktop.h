// The desktop stand-ins of the wizards, on QtGui: the shell's "open" of a file, the mail
// composer for the bug report and the check for a GUI platform at program start.
#pragma once

#include <string>

class QUrl;

namespace platform {

// Whether a GUI platform can be reached: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set
// and not empty. Without one, constructing the application object would abort the process.
bool gui_platform_available();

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

} // namespace platform
