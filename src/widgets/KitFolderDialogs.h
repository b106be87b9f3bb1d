#pragma once
// The kit's two folder-selection dialogs, both shown in the kit's folder window (TKitDirForm):
// - TKitDirDlg picks a local folder into Path: the folder the user opened in the folder list
//   when pressing OK. New Folder (AllowNewDir) creates a folder inside it. A folder that cannot
//   be created, opened or read is reported (OnFolderError, or a warning box) and the window
//   stays open.
// - TKitBrowseDlg picks the folder selected in the list into SelectedFolder. The list is
//   rooted at StartFolder's counterpart on this desktop (KitBrowseRoot) and nothing outside it
//   opens; with doBrowseForComputer it lists the network locations the desktop has mounted,
//   with doShowFiles the files of each folder as well (a chosen file is the result then). The window belongs to the parent
//   window it is shown for, and opens over it. While it is open, every new selection is shown
//   in the status line (doShowPath) and told to OnSelectionChanged; OK is enabled while a
//   folder (or file) is selected, not on a top item that is no folder. With doAllowEdit a
//   folder can be typed, and a typed name that is no folder goes to OnValidate, which keeps
//   the window open by setting Cancel.
// Letter case is never changed in a returned folder: on this system another case names another
// folder. CharCase only changes how the path is shown in the current-folder label.

#include "widgets/KitDialogs.h"

#include "platform/rtl/UserFolders.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TKitCharCase { ccNormal, ccLowerCase, ccUpperCase };

class TKitDirDlg : public TKitBaseDialog {
public:
    explicit TKitDirDlg(TComponent* owner) : TKitBaseDialog(owner) {}
    const char* ClassName() const noexcept override { return "TKitDirDlg"; }

    // True when the user chose a readable folder; Path then holds it. Cancel leaves Path as it was.
    bool Execute() override;

    std::string InitialDir;
    std::string Path;
    bool AllowNewDir = false;
    bool ShowLabelDir = false;
    TKitCharCase CharCase = TKitCharCase::ccNormal;
    // Sender: this dialog; FolderError() names the folder and the fault.
    TNotifyEvent OnFolderError;
    const std::string& FolderError() const noexcept { return folderError_; }

    // The folder as shown (CharCase applied); never used as a file name.
    std::string DisplayPath(const std::string& folder) const;

    // The hint lines go, in order, to OK, the custom button, Cancel, the folder list, the drive
    // list and New Folder.

private:
    std::string folderError_;
};

enum class TKitSystemFolders {
    bfoDesktop, bfoDesktopExpanded, bfoPrograms, bfoControlPanel, bfoPrinters, bfoPersonal, bfoFavorites, bfoStartup,
    bfoRecent, bfoSendto, bfoRecycleBin, bfoStartMenu, bfoDesktopDirectory, bfoMyComputer, bfoNetwork,
    bfoNetworkNeighborhood, bfoInternet, bfoFonts, bfoTemplates, bfoCommonStartMenu, bfoCommonPrograms,
    bfoCommonStartup, bfoCommonDesktopDirectory, bfoAppData, bfoPrintHood, bfoAltStartup, bfoCommonAltstartup,
    bfoCommonFavorites, bfoInternetChache, bfoCookies, bfoHistory, bfoProfile, bfoConnections, bfoCommonMusic,
    bfoCommonPictures, bfoCommonVideos, bfoCDBurnArea, bfpProfiles
};

enum class TKitBrowseDlgOption {
    doBrowseForComputer, doBrowseForPrinter, doDontGoBelowDomain, doReturnFileSysAncestors, doReturnFileSysDirs,
    doStatusText, doShowFiles, doAllowEdit, doShowPath, doEnableOK, doNewGUI, doNewGUINoNewFolderBtn
};

// Where the browser is rooted for a special folder: one folder and what lies below it, or a
// set of folders under a top item that is no folder. `Start` is where the browser opens when
// no folder is selected (empty: on the top item).
struct TKitBrowseRoot {
    enum class TKind { rkFolder, rkFolders };
    TKind Kind = TKind::rkFolders;
    std::string Folder;                // rkFolder
    std::string Name;                  // the top item of rkFolders
    std::vector<TNamedFolder> Folders; // rkFolders
    std::string Start;
    std::string EmptyText;             // shown when rkFolders has no folder
};
// The desktop's counterpart of a special folder:
// - bfoDesktop and bfoDesktopExpanded: the desktop's whole world, a top item "Desktop" over
//   the home folder, the mounted file systems and the network locations; bfoDesktop opens on
//   the top item, bfoDesktopExpanded in the desktop folder (or home).
// - The desktop, documents, music, pictures, videos and templates folders of the user
//   (UserFolder); bfoProfile the home folder, bfpProfiles the folder holding it.
// - bfoAppData the user's data folder, bfoRecycleBin the trash's "files", bfoPrograms and
//   bfoStartMenu its "applications" (the menu's entries); bfoStartup and bfoAltStartup
//   "autostart" of the user's configuration folder; bfoInternetChache the user's cache
//   folder. These are the user's own: one that is missing (as on a fresh account) is made
//   here, as desktop programs make it on first use. bfoFonts is the system's fonts folder:
//   "fonts" of the first shared data folder that holds fonts, else of the first that has one.
//   The common start menu and programs take "applications" of the first shared data folder
//   that has one, the common startup folders "autostart" of the first shared configuration
//   folder that has one (UserFolders.h).
// - bfoMyComputer: the mounted file systems under "Computer".
// - bfoNetwork, bfoNetworkNeighborhood, and every special folder when `browseForComputer`:
//   the network locations under "Network".
// A folder that does not exist (and of the user's own, cannot be made), and the special
// folders this desktop has no counterpart of, give the desktop's whole world, opening at home.
TKitBrowseRoot KitBrowseRoot(TKitSystemFolders startFolder, bool browseForComputer);

// Sender, the browser window, the selected path, the item (its display name).
using TKitBrowseDlgSelectionChangeEvent =
    std::function<void(TObject* sender, void* dialogHandle, const std::string& path, const std::string& item)>;
using TKitBrowseDlgEditValidateEvent = std::function<void(TObject* sender, const std::string& path, bool& cancel)>;

class TKitBrowseDlg : public TKitCustomComponent {
public:
    explicit TKitBrowseDlg(TComponent* owner) : TKitCustomComponent(owner) {}
    const char* ClassName() const noexcept override { return "TKitBrowseDlg"; }

    // ExecuteWithParent with the owner when it is a control, else the main window.
    bool Execute();
    // True when a folder was chosen; SelectedFolder then holds it. The window belongs to the
    // parent's window (none without a parent) and is placed by Position within the parent's
    // window when RelatePos is brActiveWindow, else within the RelatePos area.
    bool ExecuteWithParent(TWinControl* parent);
    // The browser window while it is open, else null.
    TCustomForm* Form() const noexcept;

    bool HasOption(TKitBrowseDlgOption option) const noexcept
    {
        return (Options & (uint64_t{1} << static_cast<int>(option))) != 0;
    }
    void SetOption(TKitBrowseDlgOption option, bool on);

    const std::string& StatusText() const noexcept { return statusText_; }
    // While the browser is open the text shows in its status line at once.
    void SetStatusText(const std::string& value);
    const std::string& SelectedFolder() const noexcept { return selectedFolder_; }
    // While the browser is open it selects that folder at once (a folder it cannot open is
    // ignored there).
    void SetSelectedFolder(const std::string& value);
    // The last name of the chosen folder.
    const std::string& DisplayName() const noexcept { return displayName_; }

    std::string Caption;
    std::string CaptionTitle;
    // The root of the browser (KitBrowseRoot).
    TKitSystemFolders StartFolder = TKitSystemFolders::bfoDesktopExpanded;
    uint64_t Options = (uint64_t{1} << static_cast<int>(TKitBrowseDlgOption::doReturnFileSysDirs)) |
                       (uint64_t{1} << static_cast<int>(TKitBrowseDlgOption::doShowPath));
    TKitDlgPosition Position = TKitDlgPosition::bpCenter;
    TKitDlgPosRel RelatePos = TKitDlgPosRel::brActiveWindow;
    TNotifyEvent OnInit;
    TKitBrowseDlgSelectionChangeEvent OnSelectionChanged;
    TKitBrowseDlgEditValidateEvent OnValidate;

private:
    void SelectionChanged();
    std::string statusText_;
    std::string selectedFolder_;
    std::string displayName_;
    std::string lastSelection_;
    class TKitDirForm* form_ = nullptr;
};
