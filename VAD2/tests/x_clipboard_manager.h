// Test helper: a clipboard manager of the test's own on an X display. It owns the selection
// CLIPBOARD_MANAGER and, asked to SAVE_TARGETS, reads the clipboard as UTF8_STRING from its
// owner, keeps the text and answers the request, as the desktop's managers do.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>

#include <xcb/xcb.h>

class x_clipboard_manager
{
public:
    // On a failed connection, ready_ stays false and no thread starts; the destructor still
    // disconnects whatever connection xcb_connect returned.
    explicit x_clipboard_manager(const std::string& display)
    {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (c_ == nullptr || xcb_connection_has_error(c_) != 0)
            return;
        manager_ = intern("CLIPBOARD_MANAGER");
        save_targets_ = intern("SAVE_TARGETS");
        clipboard_ = intern("CLIPBOARD");
        utf8_ = intern("UTF8_STRING");
        property_ = intern("SAVED_CLIPBOARD");
        // The window is made on the root window of the first screen the server lists.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // This 1×1 input-only window is never mapped. It serves as the selection owner, as the
        // requestor of the clipboard conversion, and as the holder of property_.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Setting the owner gets no reply, and another client may already hold CLIPBOARD_MANAGER.
        // Reading the owner back shows whether this window won.
        xcb_set_selection_owner(c_, window_, manager_, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager_), nullptr);
        ready_ = owner != nullptr && owner->owner == window_;
        std::free(owner);
        // The thread starts only after every atom and the window are set. From here on, only run()
        // uses the connection until the destructor joins it.
        if (ready_)
            thread_ = std::thread([this] { run(); });
    }
    ~x_clipboard_manager()
    {
        // run() checks stop_ after each poll of at most 20 ms, so the join waits about that long
        // at most.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (c_ != nullptr)
            xcb_disconnect(c_);
    }
    x_clipboard_manager(const x_clipboard_manager&) = delete;
    x_clipboard_manager& operator=(const x_clipboard_manager&) = delete;

    bool ready() const { return ready_; }
    // The text saved from the clipboard (empty: nothing was handed over).
    std::string saved() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_;
    }

private:
    xcb_atom_t intern(const char* name)
    {
        // With only_if_exists 0, the server creates the atom when it is missing. A failed request
        // gives XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    void answer(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        // A SelectionNotify with property XCB_ATOM_NONE tells the requestor its request was
        // refused. Any other property names where the answer lies.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        // The event loop never flushes on its own, so every request sent from handle() is flushed
        // at once.
        xcb_flush(c_);
    }

    void handle(xcb_generic_event_t* event)
    {
        // Masking with 0x7f clears the bit the server sets on events sent with SendEvent, so such
        // events match too.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            // Only SAVE_TARGETS on CLIPBOARD_MANAGER is served, one at a time. A second request
            // while one is pending is refused.
            if (request->selection != manager_ || request->target != save_targets_ || pending_) {
                answer(*request, XCB_ATOM_NONE);
                break;
            }
            // The event is freed after handle() returns, so the request is copied for the answer
            // that comes later.
            request_ = *request;
            pending_ = true;
            // This asks the clipboard's owner to store its text as UTF8_STRING in property_ on
            // this window. The owner's SelectionNotify then reaches the case below.
            xcb_convert_selection(c_, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
            xcb_flush(c_);
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            // Notifies that do not answer this window's own clipboard conversion are ignored.
            if (!pending_ || notify->requestor != window_ || notify->selection != clipboard_)
                break;
            pending_ = false;
            if (notify->property == XCB_ATOM_NONE) {
                answer(request_, XCB_ATOM_NONE);
                break;
            }
            // The property is deleted as it is read. The length counts 4-byte units, so at most
            // 65,536 × 4 = 262,144 bytes are read.
            xcb_get_property_reply_t* value = xcb_get_property_reply(
                c_,
                xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                nullptr);
            if (value != nullptr) {
                std::lock_guard<std::mutex> lock(mutex_);
                saved_.assign(static_cast<const char*>(xcb_get_property_value(value)),
                              size_t(xcb_get_property_value_length(value)));
            }
            std::free(value);
            // Even when the property could not be read, the request is answered with its own
            // property, as a success.
            answer(request_, request_.property);
            break;
        }
        default:
            break;
        }
    }

    void run()
    {
        while (!stop_ && xcb_connection_has_error(c_) == 0) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                handle(event);
                std::free(event);
            }
            // When no event is waiting, the thread sleeps up to 20 ms on the connection's socket,
            // then checks stop_ again.
            pollfd wait{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&wait, 1, 20);
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t manager_ = 0, save_targets_ = 0, clipboard_ = 0, utf8_ = 0, property_ = 0;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // pending_ and request_ are touched only by the event thread.
    bool pending_ = false;
    xcb_selection_request_event_t request_{};
    // mutex_ guards saved_ between the event thread and saved(). It is mutable so the const
    // saved() can lock it.
    mutable std::mutex mutex_;
    std::string saved_;
};
