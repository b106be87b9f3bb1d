#pragma once
// The desktop's sounds for system events, named by the event aliases programs play them by
// (".Default", "SystemAsterisk", ...). Each alias stands for a sound of the freedesktop sound
// theme, a file NAME.oga (or .ogg, Ogg Vorbis, or .wav) in "sounds/freedesktop/stereo" of the
// desktop's data folders: $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS
// (else /usr/local/share and /usr/share); the first found is taken.
//
//     .Default, SystemDefault                 bell
//     SystemAsterisk, SystemNotification      dialog-information
//     SystemExclamation                       dialog-warning
//     SystemHand, AppGPFault                  dialog-error
//     SystemQuestion                          dialog-question, else window-question
//     SystemStart, SystemWelcome              service-login
//     SystemExit                              service-logout
//     MailBeep                                message-new-email, else message
//     DeviceConnect, DeviceDisconnect         device-added, device-removed
//     EmptyRecycleBin                         trash-empty
//     PrintComplete                           complete
//     LowBatteryAlarm, CriticalBatteryAlarm   battery-low, battery-caution, else dialog-warning
//
// Aliases are matched without regard to letter case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The theme's sound names for the alias, in the order they are looked for; empty for an alias
// that names no event.
std::vector<std::string> EventSoundNames(std::string_view alias);

// The WAVE file image of the event's sound; none when the alias names no event or the theme has
// none of its sounds. Raises ESoundError for a sound file that cannot be decoded.
std::optional<std::string> FindEventSound(std::string_view alias);
