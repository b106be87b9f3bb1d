/*
 * Maps an event alias to sound-theme names through a fixed table, then returns the first readable
 * sound file found for those names. FindEventSound loops over each name in table order. Within
 * each name it tries each theme folder, and within each folder the extensions .oga, .ogg and .wav.
 * A file that exists but reads back empty is skipped. The folder list is rebuilt on every call,
 * and no state is kept between calls.
 */
#include "platform/rtl/EventSounds.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/OggVorbis.h"
#include "platform/rtl/UserFolders.h"

#include <initializer_list>

namespace {

// One table row: an alias and the theme names tried for it, most wanted first.
struct TEventSound {
    const char* Alias;
    std::initializer_list<const char*> Names;
};

// Searched linearly with case-insensitive SameText; the first matching row wins, so a later row
// with the same alias would never be reached.
const TEventSound eventSounds[] = {
    {".Default", {"bell"}},
    {"SystemDefault", {"bell"}},
    {"SystemAsterisk", {"dialog-information"}},
    {"SystemNotification", {"dialog-information"}},
    {"SystemExclamation", {"dialog-warning"}},
    {"SystemHand", {"dialog-error"}},
    {"AppGPFault", {"dialog-error"}},
    {"SystemQuestion", {"dialog-question", "window-question"}},
    {"SystemStart", {"service-login"}},
    {"SystemWelcome", {"service-login"}},
    {"SystemExit", {"service-logout"}},
    {"MailBeep", {"message-new-email", "message"}},
    {"DeviceConnect", {"device-added"}},
    {"DeviceDisconnect", {"device-removed"}},
    {"EmptyRecycleBin", {"trash-empty"}},
    {"PrintComplete", {"complete"}},
    {"LowBatteryAlarm", {"battery-low", "dialog-warning"}},
    {"CriticalBatteryAlarm", {"battery-caution", "dialog-warning"}},
};

// The theme's folders, in the order they are searched: the user's data folder, then the shared
// ones.
std::vector<std::string> ThemeFolders()
{
    std::vector<std::string> dataFolders = SharedDataFolders();
    // The user's folder goes first so that its sounds are found before the shared ones.
    dataFolders.insert(dataFolders.begin(), UserFolder(TUserFolder::ufData));
    std::vector<std::string> folders;
    for (const std::string& folder : dataFolders) {
        folders.push_back(folder + "/sounds/freedesktop/stereo/");
    }
    return folders;
}

}  // namespace

std::vector<std::string> EventSoundNames(std::string_view alias)
{
    for (const TEventSound& event : eventSounds) {
        if (SameText(alias, event.Alias)) {
            // For example "mailbeep" matches MailBeep and yields {"message-new-email", "message"}.
            return {event.Names.begin(), event.Names.end()};
        }
    }
    return {};
}

std::optional<std::string> FindEventSound(std::string_view alias)
{
    const std::vector<std::string> names = EventSoundNames(alias);
    if (names.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> folders = ThemeFolders();
    for (const std::string& name : names) {
        for (const std::string& folder : folders) {
            // Name order outranks folder order: for SystemQuestion, dialog-question in a shared
            // folder wins over window-question in the user's folder.
            for (const char* extension : {".oga", ".ogg", ".wav"}) {
                const std::string path = folder + name + extension;
                if (!FileExists(path)) {
                    continue;
                }
                std::string bytes = ReadFileContents(path);
                if (bytes.empty()) {
                    continue;  // unreadable: the next place may have it
                }
                // Only the extension decides whether the bytes are converted; Ogg files go through
                // OggVorbisToWave.
                return std::string_view(extension) == ".wav" ? bytes : OggVorbisToWave(bytes);
            }
        }
    }
    return std::nullopt;
}
