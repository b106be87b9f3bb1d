/*
 * Watches for a notification area (system tray) manager on an X11 display when Qt runs on the xcb
 * platform. Start opens a second display connection, finds the default screen's root window, looks
 * up that screen's tray selection atom and the MANAGER atom, and asks for structure events on the
 * root window. A socket notifier on that connection calls ReadEvents, which drains pending events
 * and calls the started callback when a MANAGER message names the tray selection. Present asks the
 * server directly whether the selection has an owner.
 */
#include "platform/gui/NotificationAreaWatch.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

// Owns the display connection, which the destructor closes; xcb_connect returns a connection
// object even on failure, so the failed paths in Start also close it here.
struct TNotificationAreaWatch::TConnection {
    xcb_connection_t* Display = nullptr;
    xcb_window_t Root = XCB_WINDOW_NONE;
    xcb_atom_t Selection = XCB_ATOM_NONE;
    xcb_atom_t Manager = XCB_ATOM_NONE;

    ~TConnection()
    {
        if (Display != nullptr) {
            xcb_disconnect(Display);
        }
    }

    // Blocks for the server's reply; the atom is created if missing, and a failed request gives
    // XCB_ATOM_NONE.
    xcb_atom_t Atom(const std::string& name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(Display, 0, static_cast<uint16_t>(name.size()), name.c_str());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(Display, cookie, nullptr);
        if (reply == nullptr) {
            return XCB_ATOM_NONE;
        }
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
};

// Returns nullptr outside xcb, when the connection fails, when the screen number exceeds the
// screen count, or when an atom lookup fails.
std::unique_ptr<TNotificationAreaWatch> TNotificationAreaWatch::Start(std::function<void()> started)
{
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto connection = std::make_unique<TConnection>();
    int screenNumber = 0;
    connection->Display = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->Display) != 0) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->Display));
    // Steps to the default screen, for example once when screenNumber is 1.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return nullptr;
    }
    connection->Root = screens.data->root;
    connection->Selection = connection->Atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    connection->Manager = connection->Atom("MANAGER");
    if (connection->Selection == XCB_ATOM_NONE || connection->Manager == XCB_ATOM_NONE) {
        return nullptr;
    }
    // MANAGER goes to the root window with the structure-change mask.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection->Display, connection->Root, XCB_CW_EVENT_MASK, &mask);
    // Sends the mask change now rather than waiting for a later request.
    xcb_flush(connection->Display);
    return std::unique_ptr<TNotificationAreaWatch>(new TNotificationAreaWatch(std::move(connection), std::move(started)));
}

TNotificationAreaWatch::TNotificationAreaWatch(std::unique_ptr<TConnection> connection, std::function<void()> started)
    : connection_(std::move(connection)), started_(std::move(started))
{
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->Display), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    ReadEvents();  // what came in while the replies above were read
}

TNotificationAreaWatch::~TNotificationAreaWatch()
{
    // Removes the notifier before the connection whose socket it watches is closed.
    notifier_.reset();
}

bool TNotificationAreaWatch::Present()
{
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection_->Display, connection_->Selection);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection_->Display, cookie, nullptr);
    // A failed request counts as no tray.
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    // Events that came in with the reply are read already and wake the socket no more.
    QMetaObject::invokeMethod(this, [this] { ReadEvents(); }, Qt::QueuedConnection);
    return owned;
}

void TNotificationAreaWatch::ReadEvents()
{
    bool started = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->Display)) {
        // The high bit marks events sent by another client, which is how MANAGER messages arrive.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // The second data word holds the selection being taken.
            started = started || (message->type == connection_->Manager && message->format == 32 &&
                                   message->data.data32[1] == connection_->Selection);
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_->Display) != 0) {
        notifier_->setEnabled(false);  // the display went away: nothing more to hear
    }
    // Runs at most once per batch, even if several MANAGER messages arrived.
    if (started && started_) {
        started_();
    }
}
