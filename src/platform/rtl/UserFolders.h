#pragma once
// The user's own folders as the desktop names them.
// - Home: $HOME, else the home folder of the user's account.
// - The desktop's named folders (desktop, documents, music, pictures, videos, templates): the
//   entries XDG_DESKTOP_DIR, XDG_DOCUMENTS_DIR, ... of "user-dirs.dirs" in the user's
//   configuration folder ($XDG_CONFIG_HOME, else ~/.config), written "$HOME/..." or as an
//   absolute path; without an entry the usual folder below home ("Desktop", "Documents",
//   "Music", "Pictures", "Videos", "Templates"). Whether the folder exists is the caller's
//   question.
// - The user's base folders: data ($XDG_DATA_HOME, else ~/.local/share), configuration
//   ($XDG_CONFIG_HOME, else ~/.config) and cache ($XDG_CACHE_HOME, else ~/.cache); a variable
//   that holds no absolute path counts as unset.
// - The folders shared by all users, searched after the user's own: data ($XDG_DATA_DIRS, else
//   /usr/local/share and /usr/share) and configuration ($XDG_CONFIG_DIRS, else /etc/xdg), in
//   their order, entries that are no absolute path left out.
// - The runtime folder: $XDG_RUNTIME_DIR, else /run/user/<uid>.
// - The network locations: the folders that the desktop's virtual file system mounts (network
//   shares, and whatever else it reaches) in "gvfs" of the runtime folder, each with a readable
//   name.
// Folders come without a trailing "/".

#include <string>
#include <vector>

enum class TUserFolder {
    ufHome, ufDesktop, ufDocuments, ufMusic, ufPictures, ufVideos, ufTemplates, ufData, ufConfig, ufCache
};

std::string UserFolder(TUserFolder folder);
std::vector<std::string> SharedDataFolders();
std::vector<std::string> SharedConfigFolders();
std::string UserRuntimeFolder();

// A folder and the name shown for it.
struct TNamedFolder {
    std::string Folder;
    std::string Name;
};

// The folder that holds the desktop's network mounts: "gvfs" in the runtime folder.
std::string NetworkLocationsFolder();
// Its mounts, by name; empty when nothing is mounted (or the folder cannot be read).
std::vector<TNamedFolder> NetworkLocations();
// The readable name of a mount's folder name: "smb-share:server=nas,share=data" gives
// "data on nas", "sftp:host=example.org,user=me" gives "example.org (sftp)"; escaped
// characters (%2F) are decoded. A name of another form is kept as it is.
std::string NetworkLocationName(const std::string& mountName);
