/*
 * Puts notify-icon requests onto Qt tray icons and turns the icons' signals back into callback
 * messages for each icon's window. The desktop shell keeps one entry per window and id in a map.
 * Handlers capture that key and look the entry up again each time, so they do nothing once the
 * icon is gone. The free functions send requests to a test shell if one is set, and otherwise to
 * the desktop shell. A list of listener windows starts the notification-area watch when the first
 * window is added. When a new notification area appears, the watch drops every desktop icon and
 * then announces it to the listeners.
 */
#include "platform/gui/TrayIcons.h"

#include "platform/gui/Forms.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/NotificationAreaWatch.h"

#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// One icon of the desktop's notification area.
struct TDesktopIcon {
    // The window and id repeat the map key, so Apply can rebuild the key for its deferred balloon
    // report.
    TMessageWindow* window = nullptr;
    unsigned id = 0;
    unsigned callbackMessage = 0;
    // A QPointer becomes null if the QSystemTrayIcon is destroyed, and Remove checks for that
    // before touching it.
    QPointer<QSystemTrayIcon> icon;
    // Runs for as long as the balloon is shown. While it runs, a click on the message counts as
    // NIN_BALLOONUSERCLICK; when it runs out, NIN_BALLOONTIMEOUT is reported.
    std::unique_ptr<QTimer> balloonTimer;
};

std::unique_ptr<TNotificationAreaWatch>& Watch()
{
    // Stays null until the first listener is added.
    static std::unique_ptr<TNotificationAreaWatch> watch;
    return watch;
}

class TDesktopShell : public TNotifyIconShell {
public:
    // Qt's answer, or the display's own: Qt may hear of a notification area that just started
    // after the watch did.
    bool Available() override
    {
        return QSystemTrayIcon::isSystemTrayAvailable() || (Watch() != nullptr && Watch()->Present());
    }

    // A notification area started: the icons of the old one are gone, as their owners will
    // hear.
    void DropAll()
    {
        // Remove erases the first entry on each pass, so the loop ends once the map is empty; no
        // messages are sent to the owners here.
        while (!icons_.empty()) {
            Remove(icons_.begin());
        }
    }

    bool Notify(unsigned message, const TNotifyIconData& data) override
    {
        const Key key{data.Wnd, data.uID};
        auto found = icons_.find(key);
        switch (message) {
        case NIM_ADD:
            // Adding fails for a duplicate window and id, for a null window, or when there is no
            // notification area. For example, a second NIM_ADD with the same window and uID
            // returns false.
            if (found != icons_.end() || data.Wnd == nullptr || !Available()) {
                return false;
            }
            return Add(key, data);
        case NIM_MODIFY:
            if (found == icons_.end()) {
                return false;
            }
            // Only the parts named in uFlags change; the rest of the entry stays as it was.
            Apply(*found->second, data);
            return true;
        case NIM_DELETE:
            if (found == icons_.end()) {
                return false;
            }
            Remove(found);
            return true;
        default:
            return false;
        }
    }

private:
    using Key = std::pair<TMessageWindow*, unsigned>;
    using Icons = std::map<Key, std::unique_ptr<TDesktopIcon>>;

    // The connections use the icon as their context, so they go away with it. Each lambda captures
    // the key rather than the entry, so a signal that arrives late finds nothing and reports
    // nothing.
    bool Add(const Key& key, const TNotifyIconData& data)
    {
        auto entry = std::make_unique<TDesktopIcon>();
        entry->window = data.Wnd;
        entry->id = data.uID;
        entry->icon = new QSystemTrayIcon();
        entry->balloonTimer = std::make_unique<QTimer>();
        entry->balloonTimer->setSingleShot(true);
        QSystemTrayIcon* icon = entry->icon;
        // Each Qt activation becomes a pair of callback messages; a double click sends
        // WM_LBUTTONDBLCLK followed by WM_LBUTTONUP.
        QObject::connect(icon, &QSystemTrayIcon::activated, icon, [this, key](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
                Report(key, {WM_LBUTTONDOWN, WM_LBUTTONUP});
                break;
            case QSystemTrayIcon::DoubleClick:
                Report(key, {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
                break;
            case QSystemTrayIcon::Context:
                Report(key, {WM_RBUTTONDOWN, WM_RBUTTONUP});
                break;
            case QSystemTrayIcon::MiddleClick:
                Report(key, {WM_MBUTTONDOWN, WM_MBUTTONUP});
                break;
            case QSystemTrayIcon::Unknown:
                break;
            }
        });
        QObject::connect(icon, &QSystemTrayIcon::messageClicked, icon, [this, key] {
            auto found = icons_.find(key);
            // A click counts only while the balloon's timer runs. Stopping the timer keeps a
            // timeout from being reported as well.
            if (found != icons_.end() && found->second->balloonTimer->isActive()) {
                found->second->balloonTimer->stop();
                Report(key, {NIN_BALLOONUSERCLICK});
            }
        });
        QObject::connect(entry->balloonTimer.get(), &QTimer::timeout, icon, [this, key] { Report(key, {NIN_BALLOONTIMEOUT}); });
        // The reference stays valid after the move, because the map holds the unique_ptr and the
        // object does not move.
        TDesktopIcon& added = *entry;
        icons_.emplace(key, std::move(entry));
        // Applied after emplace, so the deferred NIN_BALLOONSHOW report can find the entry.
        Apply(added, data);
        // Shown after Apply, which always gives a new icon a picture, because its QIcon starts out
        // null.
        icon->show();
        return true;
    }

    void Apply(TDesktopIcon& entry, const TNotifyIconData& data)
    {
        // Without NIF_MESSAGE the earlier callback message is kept; a new entry starts at 0.
        if ((data.uFlags & NIF_MESSAGE) != 0) {
            entry.callbackMessage = data.uCallbackMessage;
        }
        // For example, NIM_ADD with only NIF_TIP finds the icon null and still sets a picture, a
        // transparent 16x16 image, as the check below selects.
        if ((data.uFlags & NIF_ICON) != 0 || entry.icon->icon().isNull()) {
            // An icon without a picture still takes its place, as an empty one.
            QImage image = data.hIcon;
            if (image.isNull() || (data.uFlags & NIF_ICON) == 0) {
                image = QImage(16, 16, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
            }
            entry.icon->setIcon(QIcon(QPixmap::fromImage(image)));
        }
        if ((data.uFlags & NIF_TIP) != 0) {
            entry.icon->setToolTip(ToQString(data.szTip));
        }
        // A balloon needs NIF_INFO and at least one of the text and the title to be non-empty.
        if ((data.uFlags & NIF_INFO) != 0 && !(data.szInfo.empty() && data.szInfoTitle.empty())) {
            QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
            // Only the low four bits choose the balloon's kind; NIIF_NONE and any other value give
            // NoIcon.
            switch (data.dwInfoFlags & 0x0F) {
            case NIIF_INFO: kind = QSystemTrayIcon::Information; break;
            case NIIF_WARNING: kind = QSystemTrayIcon::Warning; break;
            case NIIF_ERROR: kind = QSystemTrayIcon::Critical; break;
            default: break;
            }
            // Capped at 60000 ms before the cast, so the value fits in an int; a uTimeout of 90000
            // becomes 60000.
            const int timeout = static_cast<int>(std::min<unsigned>(data.uTimeout, 60000));
            entry.icon->showMessage(ToQString(data.szInfoTitle), ToQString(data.szInfo), kind, timeout);
            entry.balloonTimer->start(timeout);
            // Shown now; the window hears of it once the caller is done.
            const Key key{entry.window, entry.id};
            // The single shot uses the icon as its context, so it is dropped if the icon is
            // deleted first.
            QTimer::singleShot(0, entry.icon, [this, key] { Report(key, {NIN_BALLOONSHOW}); });
        }
    }

    void Remove(Icons::iterator found)
    {
        // The icon may be the one whose signal is running: Qt frees it once that is over.
        if (found->second->icon != nullptr) {
            found->second->icon->hide();
            found->second->icon->deleteLater();
        }
        // Erasing destroys the entry and its timer, so no timeout is reported after removal.
        icons_.erase(found);
    }

    // Sends the icon's callback messages to its window, while the icon is still there.
    void Report(const Key& key, std::initializer_list<unsigned> events)
    {
        // The entry is looked up again before each event, because the handler for the previous
        // event may have removed the icon. For example, if the handler for WM_LBUTTONDOWN deletes
        // the icon, WM_LBUTTONUP is not sent.
        for (const unsigned event : events) {
            auto found = icons_.find(key);
            if (found == icons_.end()) {
                return;
            }
            // The values are copied out before the handler runs, since the handler may erase the
            // entry.
            TMessageWindow* window = found->second->window;
            const unsigned message = found->second->callbackMessage;
            const unsigned id = found->second->id;
            RunUserHandler([&] { window->Perform(message, id, static_cast<intptr_t>(event)); });
        }
    }

    Icons icons_;
};

TNotifyIconShell*& ShellOverride()
{
    // Null until SetNotifyIconShell is called.
    static TNotifyIconShell* shell = nullptr;
    return shell;
}

TDesktopShell& DesktopShell()
{
    static TDesktopShell desktop;
    return desktop;
}

TNotifyIconShell& CurrentShell()
{
    // A set override takes precedence; the desktop shell is built on first use only.
    if (ShellOverride() != nullptr) {
        return *ShellOverride();
    }
    return DesktopShell();
}

std::vector<TMessageWindow*>& Listeners()
{
    static std::vector<TMessageWindow*> listeners;
    return listeners;
}

}  // namespace

bool SystemTrayAvailable()
{
    return CurrentShell().Available();
}

bool ShellNotifyIcon(unsigned message, const TNotifyIconData& data)
{
    return CurrentShell().Notify(message, data);
}

void SetNotifyIconShell(TNotifyIconShell* shell)
{
    ShellOverride() = shell;
}

void AddNotificationAreaListener(TMessageWindow* window)
{
    std::vector<TMessageWindow*>& listeners = Listeners();
    // A window that is already listed is not added twice.
    if (std::find(listeners.begin(), listeners.end(), window) == listeners.end()) {
        listeners.push_back(window);
    }
    if (Watch() == nullptr) {
        Watch() = TNotificationAreaWatch::Start([] {
            // The desktop icons are dropped before the announcement, so listeners that add their
            // icons again with NIM_ADD do not fail as duplicates.
            DesktopShell().DropAll();
            AnnounceNotificationArea();
        });
    }
}

void RemoveNotificationAreaListener(TMessageWindow* window)
{
    std::vector<TMessageWindow*>& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), window), listeners.end());
    // release leaves Watch() null at once, so a later AddNotificationAreaListener starts a new
    // watch even while the old one is still waiting to be deleted.
    if (listeners.empty() && Watch() != nullptr) {
        // Later: the last icon may go while the watch tells of a notification area.
        Watch().release()->deleteLater();
    }
}

void AnnounceNotificationArea()
{
    const unsigned message = RegisterWindowMessage("TaskbarCreated");
    // A listener may come or go while the others hear of it.
    const std::vector<TMessageWindow*> listeners = Listeners();
    for (TMessageWindow* window : listeners) {
        // A window removed by an earlier listener's handler is skipped. A window added during the
        // loop is not in the copy, so it is not told.
        const std::vector<TMessageWindow*>& now = Listeners();
        if (std::find(now.begin(), now.end(), window) != now.end()) {
            RunUserHandler([&] { window->Perform(message); });
        }
    }
}
