// The user's folders from the environment and the desktop's folder list, and the network
// locations the desktop has mounted.

#include "TestEnvironment.h"
#include "TestFolder.h"

#include "platform/rtl/UserFolders.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Each line of the list tests one rule of the reader: a leading blank is accepted, a trailing
// slash is dropped ("/srv/papers/" gives "/srv/papers"), a line ending in "\r\n" still counts
// ("$HOME" gives the home folder itself), and a line that is commented out, relative or unquoted
// falls back to the usual folder below home.
TEST(UserFolders, TheDesktopsListNamesTheFoldersAndTheUsualOnesFillIn)
{
    TestFolder folder;
    const std::string home = folder / "home";
    std::filesystem::create_directories(folder / "config");
    TestFolder::WriteFile(folder / "config/user-dirs.dirs",
                          "# written by the desktop\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                          "  XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n"
                          "#XDG_MUSIC_DIR=\"$HOME/Sounds\"\n"
                          "XDG_PICTURES_DIR=\"relative/not/allowed\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME\"\r\n"
                          "XDG_TEMPLATES_DIR=$HOME/NoQuotes\n");
    // HOME carries a trailing slash, yet ufHome and every "$HOME/..." case expect a single slash,
    // so the slash has to be dropped before "$HOME" is expanded.
    const TestEnvironmentVariable homeVariable("HOME", home + "/");
    const TestEnvironmentVariable config("XDG_CONFIG_HOME", folder / "config");
    struct Case {
        TUserFolder folder;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {TUserFolder::ufHome, home},
        {TUserFolder::ufDesktop, home + "/Schreibtisch"},
        {TUserFolder::ufDocuments, "/srv/papers"},
        {TUserFolder::ufMusic, home + "/Music"},          // commented out: the usual folder
        {TUserFolder::ufPictures, home + "/Pictures"},    // not absolute: ignored
        {TUserFolder::ufVideos, home},
        {TUserFolder::ufTemplates, home + "/Templates"},  // unquoted: ignored
    };
    for (const Case& c : cases) {
        // Streaming the folder's number names the failing case, since every case calls the same
        // line.
        EXPECT_EQ(UserFolder(c.folder), c.expected) << static_cast<int>(c.folder);
    }

    // Without XDG_CONFIG_HOME the list is read from ~/.config; without any list the usual
    // folders below home.
    const TestEnvironmentVariable noConfig("XDG_CONFIG_HOME", std::nullopt);
    // home/.config does not exist yet, so there is no list at all and the usual "Desktop" below
    // home is given.
    EXPECT_EQ(UserFolder(TUserFolder::ufDesktop), home + "/Desktop");
    std::filesystem::create_directories(home + "/.config");
    TestFolder::WriteFile(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // The list is looked up again on this call, so a file written between two calls is seen.
    EXPECT_EQ(UserFolder(TUserFolder::ufDesktop), home + "/Bureau");
}

TEST(UserFolders, BaseFoldersFromTheEnvironmentElseTheUsualPlaces)
{
    TestFolder folder;
    const std::string home = folder / "home";
    // HOME has no trailing slash here, so "/.local/share" and the other fallbacks are joined to it
    // exactly once.
    const TestEnvironmentVariable homeVariable("HOME", home);
    const std::string set = folder / "set";
    struct Case {
        const char* variable;
        std::optional<std::string> value;
        TUserFolder folder;
        std::string expected;
    };
    // A trailing slash is stripped ("set/" gives "set"); an unset, empty or relative value falls
    // back to the usual folder below home.
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", set + "/", TUserFolder::ufData, set},
        {"XDG_DATA_HOME", std::nullopt, TUserFolder::ufData, home + "/.local/share"},
        {"XDG_DATA_HOME", "relative/data", TUserFolder::ufData, home + "/.local/share"},
        {"XDG_CONFIG_HOME", set, TUserFolder::ufConfig, set},
        {"XDG_CONFIG_HOME", "", TUserFolder::ufConfig, home + "/.config"},
        {"XDG_CACHE_HOME", set, TUserFolder::ufCache, set},
        {"XDG_CACHE_HOME", std::nullopt, TUserFolder::ufCache, home + "/.cache"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, the variable is restored at the end of each case, so no case
        // sees the value of the one before it.
        const TestEnvironmentVariable variable(c.variable, c.value);
        EXPECT_EQ(UserFolder(c.folder), c.expected) << c.variable << "=" << c.value.value_or("(unset)");
    }

    using Folders = std::vector<std::string>;
    // Unset and empty behave the same. In the third row the colon-separated list keeps its
    // absolute entries in order, drops the trailing slash of "/opt/share/", and skips "relative"
    // and the empty entry between "::".
    const struct {
        std::optional<std::string> data, config;
        Folders dataFolders, configFolders;
    } shared[] = {
        {std::nullopt, std::nullopt, {"/usr/local/share", "/usr/share"}, {"/etc/xdg"}},
        {"", "", {"/usr/local/share", "/usr/share"}, {"/etc/xdg"}},
        {"/opt/share/:relative::/usr/share", "/etc/xdg/custom:/etc/xdg", {"/opt/share", "/usr/share"},
         {"/etc/xdg/custom", "/etc/xdg"}},
    };
    for (const auto& c : shared) {
        const TestEnvironmentVariable data("XDG_DATA_DIRS", c.data);
        const TestEnvironmentVariable config("XDG_CONFIG_DIRS", c.config);
        EXPECT_EQ(SharedDataFolders(), c.dataFolders) << c.data.value_or("(unset)");
        EXPECT_EQ(SharedConfigFolders(), c.configFolders) << c.config.value_or("(unset)");
    }
}

TEST(UserFolders, NetworkLocationsAreTheMountsInTheRuntimeFolder)
{
    TestFolder folder;
    const std::string gvfs = folder / "run/gvfs";
    // Two mounts plus a hidden folder and, below, a plain file: only the two mounts are expected,
    // so hidden entries and files are passed over.
    for (const char* mount : {"smb-share:server=nas.local,share=data", "sftp:host=example.org,user=me", ".hidden"}) {
        std::filesystem::create_directories(gvfs + "/" + mount);
    }
    TestFolder::WriteFile(gvfs + "/a-file", "not a mount");
    {
        const TestEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder / "run");
        EXPECT_EQ(UserRuntimeFolder(), folder / "run");
        EXPECT_EQ(NetworkLocationsFolder(), gvfs);
        const std::vector<TNamedFolder> locations = NetworkLocations();
        // ASSERT rather than EXPECT, so the indexing below never reads past the end.
        ASSERT_EQ(locations.size(), 2u);
        EXPECT_EQ(locations[0].Name, "data on nas.local");
        EXPECT_EQ(locations[0].Folder, gvfs + "/smb-share:server=nas.local,share=data");
        EXPECT_EQ(locations[1].Name, "example.org (sftp)");
    }
    {
        const TestEnvironmentVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
        // With no runtime variable the folder is built from the user's numeric id.
        EXPECT_EQ(UserRuntimeFolder(), "/run/user/" + std::to_string(::getuid()));
    }
    // A runtime folder that does not exist gives an empty list rather than an error.
    const TestEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder / "nothing-here");
    EXPECT_TRUE(NetworkLocations().empty());
}

TEST(UserFolders, NetworkLocationNamesReadTheMountsName)
{
    struct Case {
        const char* mount;
        const char* name;
    };
    // A share or volume reads "share on host" whatever other keys stand around it; otherwise the
    // host comes first, then any percent-decoded prefix (a bare "%2F" adds nothing), then the
    // scheme in brackets. A name with no colon, no key=value pair, no host or no scheme comes back
    // as it is.
    const std::vector<Case> cases = {
        {"smb-share:domain=WORK,server=fileserver,share=projects,user=anna", "projects on fileserver"},
        {"afp-volume:host=mac.local,user=me,volume=Shared", "Shared on mac.local"},
        {"dav:host=cloud.example.org,ssl=true,prefix=%2Fremote.php%2Fwebdav", "cloud.example.org/remote.php/webdav (dav)"},
        {"ftp:host=ftp.example.org", "ftp.example.org (ftp)"},
        {"nfs:host=server,prefix=%2F", "server (nfs)"},
        {"plain folder", "plain folder"},
        {"odd:no-equals-sign", "odd:no-equals-sign"},
        {"odd:user=me", "odd:user=me"},  // no host: nothing better to say
        {":host=x", ":host=x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetworkLocationName(c.mount), c.name) << c.mount;
    }
}
