/*
 * Sends one call to the login manager object on the system bus and reports the outcome. Each power
 * action maps to the manager method of the same name, with the interactive flag as its argument.
 * Log off terminates the current session when XDG_SESSION_ID is set and non-empty; otherwise it
 * terminates every session of the user with the process's real uid.
 */
#include "platform/gui/SessionManager.h"

#include "platform/gui/GuiText.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include <cstdlib>
#include <unistd.h>

bool RequestSessionAction(TSessionAction action, bool interactive, std::string* error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (error != nullptr) {
            *error = FromQString(bus.lastError().message());
            // Falls back to a fixed message when Qt reports an empty one.
            if (error->empty())
                *error = "The system bus cannot be reached.";
        }
        return false;
    }
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", bus);
    QDBusMessage reply;
    switch (action) {
    case TSessionAction::PowerOff: reply = manager.call("PowerOff", interactive); break;
    case TSessionAction::Halt: reply = manager.call("Halt", interactive); break;
    case TSessionAction::Reboot: reply = manager.call("Reboot", interactive); break;
    case TSessionAction::Suspend: reply = manager.call("Suspend", interactive); break;
    case TSessionAction::Hibernate: reply = manager.call("Hibernate", interactive); break;
    case TSessionAction::LogOff: {
        const char* session = std::getenv("XDG_SESSION_ID");
        if (session != nullptr && *session != '\0') {
            reply = manager.call("TerminateSession", QString::fromLocal8Bit(session));
        } else {
            reply = manager.call("TerminateUser", static_cast<uint>(::getuid()));
        }
        break;
    }
    }
    // Only a reply of error type counts as failure; every other reply type is taken as accepted.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error != nullptr)
            *error = FromQString(reply.errorMessage());
        return false;
    }
    return true;
}
