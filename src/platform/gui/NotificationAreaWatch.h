#pragma once
// Watches the X display for a notification area that starts: the one that takes the
// notification-area selection of the screen (_NET_SYSTEM_TRAY_S<screen>) announces itself to
// every client with the MANAGER client message on the root window. The watch reads those on a
// connection of its own, beside Qt's, from the event loop.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TNotificationAreaWatch : public QObject {
public:
    // Null when the program does not run on an X display or the display cannot be reached.
    // `started` runs on the GUI thread for each notification area that starts.
    static std::unique_ptr<TNotificationAreaWatch> Start(std::function<void()> started);
    ~TNotificationAreaWatch() override;
    TNotificationAreaWatch(const TNotificationAreaWatch&) = delete;
    TNotificationAreaWatch& operator=(const TNotificationAreaWatch&) = delete;

    // Whether a notification area holds the selection now (asked of the display itself).
    bool Present();

private:
    struct TConnection;
    TNotificationAreaWatch(std::unique_ptr<TConnection> connection, std::function<void()> started);
    void ReadEvents();

    std::unique_ptr<TConnection> connection_;
    std::function<void()> started_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
