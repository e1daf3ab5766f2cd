/*
 * Checks whether a display server can be reached, asks an X clipboard manager to take over this
 * process's clipboard, and opens files and the mail composer through QDesktopServices. The two
 * probes open a connection and drop it at once, and gui_platform_available runs them in the order
 * that QT_QPA_PLATFORM lists. hand_over_clipboard uses its own xcb connection and an unmapped
 * helper window, and lets the caller's pump run while it waits.
 */
#include "platform/desktop/desktop.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <chrono>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QByteArray>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

namespace {
// An empty value counts as unset, so DISPLAY="" is not taken as a display.
bool env_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// An X connection closed when it goes.
struct x_connection
{
    // Connects to the display that DISPLAY names as soon as the object is built; ok() tells
    // whether that connection can be used.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~x_connection()
    {
        if (c != nullptr)
            xcb_disconnect(c);
    }
    bool ok() const { return c != nullptr && xcb_connection_has_error(c) == 0; }
};

// Blocks for a round trip. A missing reply yields XCB_ATOM_NONE, which callers treat as failure.
xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The bytes are read as local 8-bit text and percent-encoded as UTF-8; "a b" becomes "a%20b".
QByteArray encode(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
}
} // namespace

bool x11_display_reachable()
{
    // The connection Qt's xcb platform would open, with its authorisation; an error here is the
    // abort there.
    if (!env_set("DISPLAY"))
        return false;
    // Only the error state matters, so the connection is closed again at once.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection != nullptr)
        xcb_disconnect(connection);
    return ok;
}

bool wayland_display_reachable()
{
    // A connection handed over by the compositor is taken as it stands.
    if (env_set("WAYLAND_SOCKET"))
        return true;
    const char* name = env_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    std::string path;
    // An absolute name is used as it stands and is not joined to the runtime folder.
    if (name[0] == '/') {
        path = name;
    } else {
        if (!env_set("XDG_RUNTIME_DIR"))
            return false;
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its NUL, so a path that does not fit counts as unreachable
    // instead of being cut short.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A listener that accepts is enough; nothing is sent before the socket is closed.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool gui_platform_available()
{
    // Without the variable, Wayland is tried only when WAYLAND_DISPLAY is set, so the default
    // "wayland-0" socket alone never counts here.
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    if (platforms == nullptr || *platforms == '\0')
        return x11_display_reachable() ||
               (env_set("WAYLAND_DISPLAY") && wayland_display_reachable());
    // "name[:options];name[:options]...": Qt takes the first one that starts.
    const QList<QByteArray> entries = QByteArray(platforms).split(';');
    // Entries are tried in order. For "wayland;xcb" with no compositor but a running X server, the
    // wayland probe fails and xcb returns true.
    for (const QByteArray& entry : entries) {
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (name.isEmpty())
            continue;
        if (name == "xcb") {
            if (x11_display_reachable())
                return true;
        } else if (name.startsWith("wayland")) {
            if (wayland_display_reachable())
                return true;
        } else {
            // Any other name returns at once, so entries after it are never probed.
            return true; // no display server to ask
        }
    }
    return false;
}

bool hand_over_clipboard(int timeout_ms, const std::function<void()>& pump)
{
    // The clipboard manager protocol: ConvertSelection(CLIPBOARD_MANAGER, SAVE_TARGETS) from a
    // window of ours; the manager fetches the clipboard from its owner (this process, which
    // `pump` keeps answering) and replies with SelectionNotify, whose property is None when it
    // could not save it.
    if (!env_set("DISPLAY"))
        return false;
    x_connection x;
    if (!x.ok())
        return false;
    const xcb_atom_t manager = intern(x.c, "CLIPBOARD_MANAGER");
    const xcb_atom_t save_targets = intern(x.c, "SAVE_TARGETS");
    const xcb_atom_t property = intern(x.c, "MW_CLIPBOARD_SAVED");
    if (manager == XCB_ATOM_NONE || save_targets == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, manager), nullptr),
        &std::free);
    // Returns before any window exists, so there is nothing to clean up.
    if (owner == nullptr || owner->owner == XCB_NONE)
        return false; // no clipboard manager runs
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    if (screen == nullptr)
        return false;
    // A 1x1 input-only window that is never mapped; it serves only as the requestor of the
    // conversion.
    const xcb_window_t window = xcb_generate_id(x.c);
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(x.c, window, manager, save_targets, property, XCB_CURRENT_TIME);
    xcb_flush(x.c);

    constexpr int kPollMs = 10; // between two turns of `pump`
    // With timeout_ms at 0 or below the loop never runs, and the result is false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool answered = false;
    bool saved = false;
    while (!answered && std::chrono::steady_clock::now() < deadline &&
           xcb_connection_has_error(x.c) == 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.c)) {
            // The mask clears the bit that marks events sent with SendEvent, so a notify sent that
            // way matches too.
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                // A SelectionNotify for another window or selection is freed and ignored.
                if (notify->requestor == window && notify->selection == manager) {
                    answered = true;
                    saved = notify->property != XCB_ATOM_NONE;
                }
            }
            std::free(event);
        }
        if (answered)
            break;
        if (pump)
            pump();
        // Waits at most 10 ms for X data. A poll error is not checked; the loop tests the deadline
        // again.
        pollfd wait{xcb_get_file_descriptor(x.c), POLLIN, 0};
        ::poll(&wait, 1, kPollMs);
    }
    // Reached on every path once the window exists, whether the manager answered or not.
    xcb_destroy_window(x.c, window);
    xcb_flush(x.c);
    return saved;
}

bool shell_open(const std::string& path)
{
    // The path bytes are read as local 8-bit text. A relative path resolves against the current
    // folder at the time of the call.
    const QString local = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(local)));
}

QUrl mail_url(const std::string& address, const std::string& subject, const std::string& body)
{
    // A body line ends with CR LF in a mail; lone line feeds are widened, CR LF stays.
    std::string crlf;
    crlf.reserve(body.size() + 16);
    for (size_t i = 0; i < body.size(); ++i) {
        // An LF without a CR before it gets one: "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r'))
            crlf += '\r';
        crlf += body[i];
    }
    QByteArray url = "mailto:";
    // The "@" stays literal; every other reserved character is percent-encoded.
    url += QUrl::toPercentEncoding(QString::fromStdString(address), "@");
    url += "?subject=" + encode(subject);
    url += "&body=" + encode(crlf);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

bool compose_mail(const std::string& address, const std::string& subject, const std::string& body)
{
    return QDesktopServices::openUrl(mail_url(address, subject, body));
}

} // namespace platform
