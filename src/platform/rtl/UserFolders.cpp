/*
 * Finds the user's folders by the freedesktop base-directory and user-dirs rules. Each folder
 * comes from an absolute environment variable, else from an entry in user-dirs.dirs, else from a
 * usual name below home; relative values are ignored throughout. Home is HOME, else the password
 * entry, else "/". When home is "/", it is dropped before a suffix is added, so paths never begin
 * with "//". Network locations are the visible subfolders of the gvfs folder in the runtime
 * folder, each named from its mount name.
 */
#include "platform/rtl/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace {

std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// An absolute folder from the environment, else empty.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? WithoutTrailingSlash(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = EnvironmentFolder("HOME");
    if (!home.empty()) return home;
    // HOME is unset or relative: use the password database's home folder for the real user id.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir == '/') {
        return WithoutTrailingSlash(entry->pw_dir);
    }
    return "/";
}

// A base folder: the variable's absolute folder, else `usual` below home.
std::string BaseFolder(const char* variable, const std::string& home, const char* usual)
{
    const std::string folder = EnvironmentFolder(variable);
    return folder.empty() ? (home == "/" ? std::string() : home) + usual : folder;
}

// The absolute folders of a colon-separated list in the variable, else of `usual`.
std::vector<std::string> FolderList(const char* variable, const char* usual)
{
    const char* value = std::getenv(variable);
    const std::string list = value != nullptr && *value != '\0' ? value : usual;
    std::vector<std::string> folders;
    size_t start = 0;
    // "<=" lets the last entry, even an empty one, be read before the loop ends. "/a::/b" gives
    // "/a" and "/b"; empty and relative entries are dropped, and an empty variable counts as
    // unset.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/') folders.push_back(WithoutTrailingSlash(entry));
        start = end + 1;
    }
    return folders;
}

// The value of `key` in user-dirs.dirs: KEY="$HOME/Desktop" or KEY="/absolute".
std::string UserDirsEntry(const std::string& key, const std::string& home)
{
    // A missing file leaves the loop unrun and the value empty.
    const std::string config = BaseFolder("XDG_CONFIG_HOME", home, "/.config");
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // Only the first line that sets the key counts, even when its value turns out unusable.
        if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(start + key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        // $HOME is taken only as a whole leading component. With home "/home/u", "$HOME/Desktop"
        // gives "/home/u/Desktop", while "$HOMEX" falls through and, being relative, gives empty.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            return WithoutTrailingSlash((home == "/" ? std::string() : home) + value.substr(5));
        }
        return value.empty() || value.front() != '/' ? std::string() : WithoutTrailingSlash(value);
    }
    return {};
}

std::string PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two hex digits after it, else it is kept as it is: "a%2" stays "a%2".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

std::string UserFolder(TUserFolder folder)
{
    const std::string home = HomeFolder();
    struct Named {
        const char* key;
        const char* fallback;
    };
    // Home and the base folders return from the switch; the named folders fill key and fallback,
    // which are used after it.
    Named named{};
    switch (folder) {
    case TUserFolder::ufHome:
        return home;
    case TUserFolder::ufDesktop:
        named = {"XDG_DESKTOP_DIR", "Desktop"};
        break;
    case TUserFolder::ufDocuments:
        named = {"XDG_DOCUMENTS_DIR", "Documents"};
        break;
    case TUserFolder::ufMusic:
        named = {"XDG_MUSIC_DIR", "Music"};
        break;
    case TUserFolder::ufPictures:
        named = {"XDG_PICTURES_DIR", "Pictures"};
        break;
    case TUserFolder::ufVideos:
        named = {"XDG_VIDEOS_DIR", "Videos"};
        break;
    case TUserFolder::ufTemplates:
        named = {"XDG_TEMPLATES_DIR", "Templates"};
        break;
    case TUserFolder::ufData:
        return BaseFolder("XDG_DATA_HOME", home, "/.local/share");
    case TUserFolder::ufConfig:
        return BaseFolder("XDG_CONFIG_HOME", home, "/.config");
    case TUserFolder::ufCache:
        return BaseFolder("XDG_CACHE_HOME", home, "/.cache");
    }
    const std::string entry = UserDirsEntry(named.key, home);
    // With no usable entry, the usual name is placed below home ("/Desktop" when home is "/").
    return entry.empty() ? (home == "/" ? std::string() : home) + "/" + named.fallback : entry;
}

std::vector<std::string> SharedDataFolders()
{
    return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> SharedConfigFolders()
{
    return FolderList("XDG_CONFIG_DIRS", "/etc/xdg");
}

std::string UserRuntimeFolder()
{
    const std::string runtime = EnvironmentFolder("XDG_RUNTIME_DIR");
    // Without an absolute XDG_RUNTIME_DIR, the per-user folder under /run/user, chosen by numeric
    // user id.
    return runtime.empty() ? "/run/user/" + std::to_string(::getuid()) : runtime;
}

std::string NetworkLocationsFolder()
{
    return UserRuntimeFolder() + "/gvfs";
}

std::vector<TNamedFolder> NetworkLocations()
{
    namespace fs = std::filesystem;
    std::vector<TNamedFolder> locations;
    std::error_code error;
    const std::string folder = NetworkLocationsFolder();
    fs::directory_iterator entries(folder, error);
    // A missing or unreadable folder gives an empty list.
    if (error) return locations;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        // Hidden entries and non-folders are skipped; an error while telling an entry's kind
        // counts as not a folder.
        if (name.empty() || name[0] == '.' || !entry.is_directory(kindError)) continue;
        locations.push_back({folder + "/" + name, NetworkLocationName(name)});
    }
    // Sorted by shown name, then by path, so equal names keep a fixed order.
    std::sort(locations.begin(), locations.end(),
              [](const TNamedFolder& a, const TNamedFolder& b) { return a.Name != b.Name ? a.Name < b.Name : a.Folder < b.Folder; });
    return locations;
}

std::string NetworkLocationName(const std::string& mountName)
{
    // Reads names of the form "kind:key=value,key=value"; any part without a key and "=" gives the
    // name back unchanged.
    const size_t colon = mountName.find(':');
    if (colon == std::string::npos || colon == 0) return mountName;
    const std::string kind = mountName.substr(0, colon);
    std::map<std::string, std::string> values;
    size_t position = colon + 1;
    while (position <= mountName.size()) {
        const size_t comma = std::min(mountName.find(',', position), mountName.size());
        const std::string pair = mountName.substr(position, comma - position);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) return mountName;
        values[pair.substr(0, equals)] = PercentDecoded(pair.substr(equals + 1));
        position = comma + 1;
    }
    // server wins over host, and share over volume; with no share, the prefix path is added.
    // "sftp:host=box,prefix=%2Fsrv" reads "box/srv (sftp)", and "smb-share:server=nas,share=docs"
    // reads "docs on nas".
    const std::string host = values.count("server") != 0 ? values["server"] : values["host"];
    if (host.empty()) return mountName;
    const std::string share = values.count("share") != 0 ? values["share"] : values["volume"];
    if (!share.empty()) return share + " on " + host;
    const std::string prefix = values["prefix"];
    return host + (prefix.empty() || prefix == "/" ? std::string() : prefix) + " (" + kind + ")";
}
