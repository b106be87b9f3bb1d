#include "platform/rtl/EventSounds.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/OggVorbis.h"

#include <cstdlib>
#include <initializer_list>

namespace {

struct TEventSound {
    const char* Alias;
    std::initializer_list<const char*> Names;
};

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

// An absolute folder from the environment, else empty.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? std::string(value) : std::string();
}

// The theme's folders, in the order they are searched.
std::vector<std::string> ThemeFolders()
{
    std::vector<std::string> dataFolders;
    if (std::string home = EnvironmentFolder("XDG_DATA_HOME"); !home.empty()) {
        dataFolders.push_back(home);
    } else if (std::string user = EnvironmentFolder("HOME"); !user.empty()) {
        dataFolders.push_back(user + "/.local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start && list[start] == '/') {
            dataFolders.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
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
            for (const char* extension : {".oga", ".ogg", ".wav"}) {
                const std::string path = folder + name + extension;
                if (!FileExists(path)) {
                    continue;
                }
                std::string bytes = ReadFileContents(path);
                if (bytes.empty()) {
                    continue;  // unreadable: the next place may have it
                }
                return std::string_view(extension) == ".wav" ? bytes : OggVorbisToWave(bytes);
            }
        }
    }
    return std::nullopt;
}
