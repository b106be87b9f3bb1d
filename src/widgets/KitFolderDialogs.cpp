/*
 * Runs the kit's folder dialogs and registers the kit's dialog classes with the property registry.
 * KitBrowseRoot turns a system-folder choice into the root of the folder list: either one existing
 * folder, or a named list of folders (home, mounted file systems, network locations), with the
 * desktop list as the fallback. TKitDirDlg and TKitBrowseDlg each build a TKitDirForm, set it up
 * from their properties, hook its OK button and events, and run it modally; a folder is written
 * back only when the run is accepted. While a browse runs, form_ points at its form, so
 * SetStatusText and SetSelectedFolder reach the live window; otherwise they only store the value
 * for the next run.
 */
#include "widgets/KitFolderDialogs.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Trash.h"
#include "widgets/KitAbout.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitDirForm.h"
#include "widgets/KitLists.h"
#include "widgets/KitProcs.h"
#include "widgets/KitRegistration.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Empty when the folder can be listed, else what is wrong with it.
std::string FolderFault(const std::string& folder)
{
    // The error_code overloads are used so that a missing or unreadable folder yields a message
    // instead of an exception.
    std::error_code error;
    const std::filesystem::path path(folder);
    // is_directory also answers false when the check itself fails, so a folder that cannot even be
    // inspected counts as not existing.
    if (!std::filesystem::is_directory(path, error)) {
        return "The folder \"" + folder + "\" does not exist.";
    }
    // Opening an iterator is only a probe: a folder can exist yet refuse listing, for example
    // through its permissions, and that shows up here as an error.
    std::filesystem::directory_iterator probe(path, error);
    if (error) {
        return "The folder \"" + folder + "\" cannot be read.";
    }
    return {};
}

// The last component of a path, after trailing slashes are dropped: "/a/b/" gives "b" and "docs"
// gives "docs". The root "/" keeps its one slash and so gives an empty name.
std::string LastName(const std::string& folder)
{
    std::string trimmed = folder;
    // The size check keeps a lone "/" from being emptied.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsFolder(const std::string& folder)
{
    std::error_code error;
    // The empty check comes first, so an empty path is rejected without touching the file system.
    // An error during the check also counts as no folder.
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The mounted file systems that are folders (a file mounted over another is none).
std::vector<TNamedFolder> FileSystemFolders()
{
    std::vector<TNamedFolder> folders;
    // Only mount points whose folder is a directory here are kept, each paired with the file
    // system's name.
    for (const TMountedFileSystem& fileSystem : MountedFileSystems()) {
        if (IsFolder(fileSystem.Folder)) folders.push_back({fileSystem.Folder, fileSystem.Name});
    }
    return folders;
}

// `sub` in the first of the shared folders that holds it, else empty.
std::string FirstSharedFolder(const std::vector<std::string>& shared, const char* sub)
{
    // The order of `shared` decides which folder wins. With {"/usr/local/share", "/usr/share"},
    // "applications" is looked for under the first and then under the second.
    for (const std::string& folder : shared) {
        if (IsFolder(folder + "/" + sub)) return folder + "/" + sub;
    }
    return {};
}

// The fonts folder of the system, where the fonts every user sees lie: "fonts" of the first
// shared data folder that holds any font (an administrator's empty "/usr/local/share/fonts"
// is passed over for "/usr/share/fonts"), else of the first that has one.
std::string SystemFontsFolder()
{
    // Remembers the first "fonts" folder that exists, in case none of them holds anything.
    std::string first;
    for (const std::string& shared : SharedDataFolders()) {
        const std::string folder = shared + "/fonts";
        if (!IsFolder(folder)) continue;
        std::error_code error;
        // is_empty answers false when it fails, so the error also has to be checked; otherwise an
        // unreadable folder would pass as one with fonts.
        if (!std::filesystem::is_empty(folder, error) && !error) return folder;
        if (first.empty()) first = folder;
    }
    return first;
}

// A folder of the user's own, made when it is missing (as desktop programs make it on first
// use, a fresh account has none of them): the desktop's base folder `base` (or the trash),
// private to the user, or the folder `below` inside it, made as any folder is; empty when it
// cannot be made.
std::string UserOwnFolder(const std::string& base, const std::string& below = std::string())
{
    // With `below` empty the folder is the base itself. Otherwise a trailing delimiter is added
    // first, so "/x" and "/x/" both give "/x/files".
    const std::string folder = below.empty() ? base : IncludeTrailingPathDelimiter(base) + below;
    // The base is made private before the inner folder is made; if that fails, the inner folder is
    // never tried and the answer is empty.
    return ForcePrivateDirectories(base) && ForceDirectories(folder) ? folder : std::string();
}

// The desktop list in its fixed order: Home, then the mounted file systems, then the network
// locations. `start` may be empty, in which case no folder is opened first.
TKitBrowseRoot DesktopRoot(const std::string& start)
{
    TKitBrowseRoot root;
    root.Kind = TKitBrowseRoot::TKind::rkFolders;
    root.Name = "Desktop";
    root.Folders.push_back({UserFolder(TUserFolder::ufHome), "Home"});
    for (TNamedFolder& folder : FileSystemFolders()) root.Folders.push_back(std::move(folder));
    for (TNamedFolder& folder : NetworkLocations()) root.Folders.push_back(std::move(folder));
    root.Start = start;
    return root;
}

}  // namespace

// The order of the checks matters: browseForComputer, or either network choice, gives the network
// list whatever else was asked for. Computer and Desktop come next, and every other choice
// resolves to one folder. A folder that is empty or not a directory, including each choice the
// switch leaves out, falls back to the desktop list opened at home.
TKitBrowseRoot KitBrowseRoot(TKitSystemFolders startFolder, bool browseForComputer)
{
    using S = TKitSystemFolders;
    const std::string home = UserFolder(TUserFolder::ufHome);
    if (browseForComputer || startFolder == S::bfoNetwork || startFolder == S::bfoNetworkNeighborhood) {
        TKitBrowseRoot root;
        root.Kind = TKitBrowseRoot::TKind::rkFolders;
        root.Name = "Network";
        root.Folders = NetworkLocations();
        // Only the network list carries a text for being empty; ExecuteWithParent shows it when
        // the list holds no folders.
        root.EmptyText = "No network location is mounted.";
        return root;
    }
    if (startFolder == S::bfoMyComputer) {
        TKitBrowseRoot root;
        root.Kind = TKitBrowseRoot::TKind::rkFolders;
        root.Name = "Computer";
        root.Folders = FileSystemFolders();
        return root;
    }
    if (startFolder == S::bfoDesktop) {
        return DesktopRoot(std::string());
    }
    if (startFolder == S::bfoDesktopExpanded) {
        const std::string desktop = UserFolder(TUserFolder::ufDesktop);
        // The expanded desktop opens at the user's desktop folder, or at home when that folder
        // does not exist.
        return DesktopRoot(IsFolder(desktop) ? desktop : home);
    }
    std::string folder;
    switch (startFolder) {
    case S::bfoDesktopDirectory:
    case S::bfoCommonDesktopDirectory:
        folder = UserFolder(TUserFolder::ufDesktop);
        break;
    case S::bfoPersonal:
        folder = UserFolder(TUserFolder::ufDocuments);
        break;
    case S::bfoCommonMusic:
        folder = UserFolder(TUserFolder::ufMusic);
        break;
    case S::bfoCommonPictures:
        folder = UserFolder(TUserFolder::ufPictures);
        break;
    case S::bfoCommonVideos:
        folder = UserFolder(TUserFolder::ufVideos);
        break;
    case S::bfoTemplates:
        folder = UserFolder(TUserFolder::ufTemplates);
        break;
    case S::bfoProfile:
        folder = home;
        break;
    case S::bfpProfiles:
        // The folder above home, so "/home/user" gives "/home".
        folder = std::filesystem::path(home).parent_path().string();
        break;
    case S::bfoAppData:
        // The user's folders are made when missing, unlike the shared ones below, which are only
        // looked up.
        folder = UserOwnFolder(UserFolder(TUserFolder::ufData));
        break;
    case S::bfoFonts:
        folder = SystemFontsFolder();
        break;
    case S::bfoRecycleBin:
        // The trash's "files" folder, made inside the private trash folder if needed.
        folder = UserOwnFolder(TrashFolder(), "files");
        break;
    case S::bfoPrograms:
    case S::bfoStartMenu:
        folder = UserOwnFolder(UserFolder(TUserFolder::ufData), "applications");  // the menu's entries
        break;
    case S::bfoStartup:
    case S::bfoAltStartup:
        folder = UserOwnFolder(UserFolder(TUserFolder::ufConfig), "autostart");
        break;
    case S::bfoInternetChache:
        folder = UserOwnFolder(UserFolder(TUserFolder::ufCache));
        break;
    case S::bfoCommonPrograms:
    case S::bfoCommonStartMenu:
        folder = FirstSharedFolder(SharedDataFolders(), "applications");
        break;
    case S::bfoCommonStartup:
    case S::bfoCommonAltstartup:
        folder = FirstSharedFolder(SharedConfigFolders(), "autostart");
        break;
    default:
        break;
    }
    // Also catches an empty result from UserOwnFolder, FirstSharedFolder or SystemFontsFolder.
    if (!IsFolder(folder)) {
        return DesktopRoot(home);
    }
    TKitBrowseRoot root;
    root.Kind = TKitBrowseRoot::TKind::rkFolder;
    root.Folder = folder;
    root.Start = folder;
    return root;
}

// ---------------------------------------------------------------------------------------------

std::string TKitDirDlg::DisplayPath(const std::string& folder) const
{
    // Only the text shown in the form is recased; the Path that Execute writes back keeps the
    // folder's real case.
    switch (CharCase) {
    case TKitCharCase::ccLowerCase:
        return AnsiLowerCase(folder);
    case TKitCharCase::ccUpperCase:
        return AnsiUpperCase(folder);
    case TKitCharCase::ccNormal:
        break;
    }
    return folder;
}

bool TKitDirDlg::Execute()
{
    // The unique_ptr owns the form, so it is destroyed on every return, including the early one.
    auto window = std::make_unique<TKitDirForm>(nullptr);
    TKitDirForm& form = *window;
    form.DirLabel->SetVisible(ShowLabelDir);
    form.NewFolderButton->SetVisible(AllowNewDir);
    form.ShowPath = [this](const std::string& folder) { return DisplayPath(folder); };
    // The message is stored first so that an OnFolderError handler can read it. Without a handler
    // a warning box is shown instead.
    form.OnFolderError = [this](const std::string& message) {
        folderError_ = message;
        if (OnFolderError) {
            OnFolderError(this);
        } else {
            MessageDlg("IO-Error!\r" + message, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        }
    };
    // Hint lines are handed out by position, in the order OK, custom, Cancel, folder list, drive
    // list, new-folder button; lines beyond the sixth are ignored.
    if (ShowHints && Hints().Count() > 0) {
        form.SetShowHint(true);
        TControl* targets[] = {form.OKButton,    form.CustomButton, form.CancelButton,
                               form.DirectoryList, form.DriveList,  form.NewFolderButton};
        for (int i = 0; i < Hints().Count() && i < 6; ++i) {
            targets[i]->SetHint(Hints()[i]);
        }
    }
    // InitialDir takes precedence; Path, the last chosen folder, is used only when InitialDir is
    // empty.
    form.StartAt(InitialDir.empty() ? Path : InitialDir);
    // The folder may have gone or become unreadable since it was opened.
    form.OKButton->OnClick = [&form](TObject*) {
        // The folder is checked again when OK is pressed. On a fault the result is set back to
        // mrNone, so the dialog stays open and the error is reported.
        const std::string fault = FolderFault(form.DirectoryList->Directory());
        if (!fault.empty()) {
            form.SetModalResult(TModalResult::mrNone);
            form.ReportFolderError(fault);
        }
    };
    // Path changes only when the run ends with OK; any other result leaves it as it was.
    if (Run(form, nullptr, "Select Path...", form.Back, form.Styler, form.CustomButton) != TModalResult::mrOk) {
        return false;
    }
    // The list's own directory is stored, not the recased text that DisplayPath shows.
    Path = form.DirectoryList->Directory();
    return true;
}

// ---------------------------------------------------------------------------------------------

void TKitBrowseDlg::SetOption(TKitBrowseDlgOption option, bool on)
{
    // Each option is one bit of Options, at the option's value: an option of value 3 gives bit 8.
    // Setting a bit that is already set, or clearing one that is clear, leaves Options unchanged.
    const uint64_t bit = uint64_t{1} << static_cast<int>(option);
    Options = on ? (Options | bit) : (Options & ~bit);
}

void TKitBrowseDlg::SetStatusText(const std::string& value)
{
    // The text is kept, so that a run starting later shows it from OnShow.
    statusText_ = value;
    if (form_ != nullptr) {
        form_->StatusLabel->SetCaption(value);
    }
}

void TKitBrowseDlg::SetSelectedFolder(const std::string& value)
{
    selectedFolder_ = value;
    if (form_ != nullptr && !value.empty()) {
        try {
            // A folder the list cannot open raises EInOutError; the exception is swallowed.
            form_->DirectoryList->SetDirectory(value);
        } catch (const EInOutError&) {
            // The browser keeps its selection.
        }
    }
}

TCustomForm* TKitBrowseDlg::Form() const noexcept
{
    return form_;
}

bool TKitBrowseDlg::Execute()
{
    // The owner is the parent when it is a windowed control, else the application's main form;
    // both can be null, and ExecuteWithParent accepts that.
    auto* parent = dynamic_cast<TWinControl*>(Owner());
    if (parent == nullptr && Application != nullptr) {
        parent = Application->MainForm();
    }
    return ExecuteWithParent(parent);
}

namespace {

// The folder selected in the browser: the selected item, else the open folder.
std::string BrowserSelection(const TKitDirForm& form)
{
    const TDirectoryListBox& list = *form.DirectoryList;
    // An ItemIndex below 0 means no item is selected, so the open folder is answered instead. The
    // result can be empty when the selected item is a top entry with no path.
    return list.ItemIndex() >= 0 ? list.GetItemPath(list.ItemIndex()) : list.Directory();
}

// Clears the dialog's window reference when the run ends, also by an exception.
class TBrowserRunGuard {
public:
    // Points the dialog's form_ at the running form for as long as the guard lives.
    TBrowserRunGuard(TKitDirForm*& slot, TKitDirForm& form) : slot_(slot) { slot_ = &form; }
    // Runs on a normal return and on an exception alike, so no handler can reach a form that is
    // gone.
    ~TBrowserRunGuard() { slot_ = nullptr; }
    TBrowserRunGuard(const TBrowserRunGuard&) = delete;
    TBrowserRunGuard& operator=(const TBrowserRunGuard&) = delete;

private:
    TKitDirForm*& slot_;
};

}  // namespace

// Called on both selection and folder changes. The OK state is updated every time, but the status
// text and OnSelectionChanged fire only when the selection really differs from the last one
// reported.
void TKitBrowseDlg::SelectionChanged()
{
    if (form_ == nullptr) {
        return;
    }
    const std::string path = BrowserSelection(*form_);
    form_->OKButton->SetEnabled(!path.empty());  // a top item that is no folder cannot be chosen
    // With neither consumer present, lastSelection_ is left untouched.
    if (!HasOption(TKitBrowseDlgOption::doShowPath) && !OnSelectionChanged) {
        return;
    }
    if (path == lastSelection_) {
        return;  // opening the selected folder keeps the selection
    }
    lastSelection_ = path;
    if (HasOption(TKitBrowseDlgOption::doShowPath)) {
        // The status line shows a path shortened with a limit of 40; the full path stays in
        // lastSelection_ and is passed to the handler.
        SetStatusText(KitShortenPath(path, 40));
    }
    if (OnSelectionChanged) {
        OnSelectionChanged(this, form_, path, LastName(path));
    }
}

bool TKitBrowseDlg::ExecuteWithParent(TWinControl* parent)
{
    auto window = std::make_unique<TKitDirForm>(nullptr);
    TKitDirForm& form = *window;
    // A parent that is itself a form is used directly; any other control leads to the form that
    // holds it.
    TCustomForm* parentForm = parent == nullptr ? nullptr
                              : dynamic_cast<TCustomForm*>(parent) != nullptr ? static_cast<TCustomForm*>(parent)
                                                                              : parent->ParentForm();
    form.SetPopupParent(parentForm);
    form.SetCaption(CaptionTitle.empty() ? std::string("Browse for Folder") : CaptionTitle);
    // The text above the tree is the dialog's own (none when it is empty).
    form.PathLabel->SetShowAccelChar(false);
    form.PathLabel->SetCaption(Caption);
    form.NewFolderButton->SetVisible(HasOption(TKitBrowseDlgOption::doNewGUI) &&
                                     !HasOption(TKitBrowseDlgOption::doNewGUINoNewFolderBtn));

    // The root: a limited list has no drive list (it could only lead outside).
    // The root; the drive list could only lead outside it.
    TKitBrowseRoot root = KitBrowseRoot(StartFolder, HasOption(TKitBrowseDlgOption::doBrowseForComputer));
    TDirectoryListBox& list = *form.DirectoryList;
    list.SetShowFiles(HasOption(TKitBrowseDlgOption::doShowFiles));
    // The drive list is detached and hidden in every case, so the browser can never leave the
    // chosen root.
    form.DriveList->SetDirList(nullptr);
    form.DriveList->SetVisible(false);
    form.DriveLabel->SetVisible(false);
    if (root.Kind == TKitBrowseRoot::TKind::rkFolder) {
        try {
            list.SetRoot(root.Folder);
        } catch (const EInOutError&) {
            // The fallback is a folder list, so the rkFolders branch below installs it.
            root = KitBrowseRoot(TKitSystemFolders::bfoDesktopExpanded, false);  // unreadable: the whole desktop
        }
    }
    if (root.Kind == TKitBrowseRoot::TKind::rkFolders) {
        list.SetRootFolders(root.Name, root.Folders);
    }
    // A stored SelectedFolder wins only when the list holds it. Otherwise the root's start is
    // used, and even that is opened only when the list contains it.
    const std::string start = selectedFolder_.empty() || !list.Contains(selectedFolder_) ? root.Start : selectedFolder_;
    if (!start.empty() && list.Contains(start)) {
        form.StartAt(start);
    }

    // Status line and name box below the folder list, when asked for.
    int bottom = list.Top() + list.Height() + 6;
    // An empty folder list always shows the status line, which OnShow fills with the root's empty
    // text.
    const bool nothingToBrowse = root.Kind == TKitBrowseRoot::TKind::rkFolders && root.Folders.empty();
    if (HasOption(TKitBrowseDlgOption::doStatusText) || HasOption(TKitBrowseDlgOption::doShowPath) || nothingToBrowse) {
        form.StatusLabel->SetVisible(true);
        form.StatusLabel->SetTop(bottom);
        bottom += form.StatusLabel->Height() + 4;
    }
    if (HasOption(TKitBrowseDlgOption::doAllowEdit)) {
        form.NameEdit->SetVisible(true);
        form.NameEdit->SetTop(bottom);
        bottom += form.NameEdit->Height() + 6;
    }
    form.SetClientHeight(bottom);

    bool chosen = false;
    std::string result;
    // OK chooses the selected folder, or a typed name when doAllowEdit is on. chosen and result
    // are read after ShowModal returns; they are captured by reference and live in this call.
    form.OKButton->OnClick = [&](TObject*) {
        std::string folder = BrowserSelection(form);
        const std::string typed = Trim(form.NameEdit->Text());
        if (HasOption(TKitBrowseDlgOption::doAllowEdit) && !typed.empty()) {
            const std::filesystem::path typedPath(typed);
            const bool fileSelected = list.ItemIndex() >= 0 && list.ItemIsFile(list.ItemIndex());
            // A relative name is resolved against the open folder when a file, or nothing with a
            // path, is selected, and otherwise against the selected folder.
            const std::string base = fileSelected || folder.empty() ? list.Directory() : folder;
            const std::filesystem::path resolved =
                (typedPath.is_absolute() ? typedPath : std::filesystem::path(base) / typedPath).lexically_normal();
            std::error_code error;
            // When the name is not a folder, OnValidate decides. If it cancels, the result is
            // reset to mrNone and the dialog stays open; otherwise the run ends with chosen still
            // false, so Execute answers false.
            if (!std::filesystem::is_directory(resolved, error)) {
                bool cancel = false;
                if (OnValidate) {
                    OnValidate(this, typed, cancel);
                }
                if (cancel) {
                    form.SetModalResult(TModalResult::mrNone);
                }
                return;  // a typed name that is no folder chooses nothing
            }
            folder = resolved.string();
            // lexically_normal keeps a trailing slash ("/data/y/"); it is stripped here, but a
            // lone "/" is kept.
            while (folder.size() > 1 && folder.back() == '/') {
                folder.pop_back();
            }
        }
        if (folder.empty()) {
            form.SetModalResult(TModalResult::mrNone);  // the top item is no folder
            return;
        }
        chosen = true;
        result = folder;
    };
    form.OnSelectionChanged = [this] { SelectionChanged(); };
    form.OnFolderChanged = [this] { SelectionChanged(); };
    // Runs once the form is shown. A stored status text is set first and an empty root's text
    // replaces it. The OK state then follows doEnableOK, OnInit runs after that, and the start
    // selection is reported last.
    form.OnShow = [this, &form, nothingToBrowse, &root](TObject*) {
        // The browser has started: status text, OK state, the first selection.
        if (!statusText_.empty()) {
            form.StatusLabel->SetCaption(statusText_);
        }
        if (nothingToBrowse) {
            form.StatusLabel->SetCaption(root.EmptyText);
        }
        form.OKButton->SetEnabled(HasOption(TKitBrowseDlgOption::doEnableOK) && !BrowserSelection(form).empty());
        if (OnInit) {
            OnInit(this);
        }
        if (!BrowserSelection(form).empty()) {
            SelectionChanged();  // the first selection: the start folder
        }
    };
    // poDesigned keeps the place that KitPlaceWindow gives the form.
    form.SetPosition(TPosition::poDesigned);
    // The active window is used as the reference only when it belongs to a parent form; otherwise
    // KitGetReferenceRect supplies the area for RelatePos.
    const TRect area = parentForm != nullptr && RelatePos == TKitDlgPosRel::brActiveWindow
                           ? TRect{parentForm->Left(), parentForm->Top(), parentForm->Left() + parentForm->Width(),
                                   parentForm->Top() + parentForm->Height()}
                           : KitGetReferenceRect(RelatePos);
    KitPlaceWindow(form, area, Position);

    // Cleared so that the first selection of this run is reported even if it matches the last one
    // of an earlier run.
    lastSelection_.clear();
    TBrowserRunGuard guard(form_, form);
    // Both are needed: closing with OK after a typed name that is not a folder leaves chosen
    // false.
    if (form.ShowModal() != TModalResult::mrOk || !chosen) {
        return false;
    }
    // The whole path, however long: a shortened one would name another folder.
    const std::string folder = Trim(result);
    selectedFolder_ = folder;
    // The display name is the last component of the whole path, as LastName gives it.
    displayName_ = LastName(folder);
    return true;
}

// ---------------------------------------------------------------------------------------------

void RegisterKitDialogClasses()
{
    // A function-local static initialises once, so the registration runs once however often this
    // function is called, and C++ makes that first run thread-safe.
    static const bool done = [] {
        RegisterKitClasses();
        // The name strings are what the registry stores and reads for each value of the enum.
        RegisterEnum<TKitCharCase>("TKitCharCase", {"ccNormal", "ccLowerCase", "ccUpperCase"});
        RegisterEnum<TKitSystemFolders>(
            "TKitSystemFolders",
            {"bfoDesktop", "bfoDesktopExpanded", "bfoPrograms", "bfoControlPanel", "bfoPrinters", "bfoPersonal", "bfoFavorites",
             "bfoStartup", "bfoRecent", "bfoSendto", "bfoRecycleBin", "bfoStartMenu", "bfoDesktopDirectory", "bfoMyComputer",
             "bfoNetwork", "bfoNetworkNeighborhood", "bfoInternet", "bfoFonts", "bfoTemplates", "bfoCommonStartMenu",
             "bfoCommonPrograms", "bfoCommonStartup", "bfoCommonDesktopDirectory", "bfoAppData", "bfoPrintHood",
             "bfoAltStartup", "bfoCommonAltstartup", "bfoCommonFavorites", "bfoInternetChache", "bfoCookies", "bfoHistory",
             "bfoProfile", "bfoConnections", "bfoCommonMusic", "bfoCommonPictures", "bfoCommonVideos", "bfoCDBurnArea",
             "bfpProfiles"});
        RegisterEnum<TKitBrowseDlgOption>(
            "TKitBrowseDlgOption",
            {"doBrowseForComputer", "doBrowseForPrinter", "doDontGoBelowDomain", "doReturnFileSysAncestors",
             "doReturnFileSysDirs", "doStatusText", "doShowFiles", "doAllowEdit", "doShowPath", "doEnableOK", "doNewGUI",
             "doNewGUINoNewFolderBtn"});
        // The about dialog's enums are registered before the classes whose properties use them.
        RegisterEnum<TKitAboutIconStyle>("TKitAboutIconStyle", {"isNone", "isStandard", "isExtended"});
        RegisterEnum<TKitAboutStyle>("TKitAboutStyle", {"bsStandard", "bsKit"});
        RegisterEnum<TKitAboutVersionStyle>("TKitAboutVersionStyle", {"vsProg", "vsFileShort", "vsFileFull", "vsFileBuild"});
        using K = TKitBaseDialog;
        // The picture list and its indexes are the container component's properties.
        TClassRegistration<K, TKitContainerComponent>("TKitBaseDialog")
            .String("About", &K::About, &K::SetAbout)
            .String("CaptionTitle", [](const K& d) { return d.CaptionTitle(); },
                    [](K& d, const std::string& v) { d.SetCaptionTitle(v); })
            .String("CustomButton", [](const K& d) { return d.CustomButton; },
                    [](K& d, const std::string& v) { d.CustomButton = v; })
            .Enum("Effect", [](const K& d) { return d.Effect; }, [](K& d, TKitDlgEffect v) { d.Effect = v; },
                  TKitDlgEffect::deNone)
            .Strings("Hints", [](K& d) -> TStrings& { return d.HintLines(); })
            .Boolean("CtlXP", [](const K& d) { return d.CtlXP; }, [](K& d, bool v) { d.CtlXP = v; }, true)
            .Boolean("ShowHints", [](const K& d) { return d.ShowHints; }, [](K& d, bool v) { d.ShowHints = v; }, true)
            .Boolean("CaptionFill", [](const K& d) { return d.CaptionFill; }, [](K& d, bool v) { d.CaptionFill = v; })
            .Integer("Colors", [](const K& d) { return static_cast<int>(d.Colors); },
                     [](K& d, int64_t v) { d.Colors = static_cast<uint8_t>(v); }, 32)
            .Enum("Position", [](const K& d) { return d.Position; }, [](K& d, TKitDlgPosition v) { d.Position = v; },
                  TKitDlgPosition::bpCenter)
            .Enum("RelatePos", [](const K& d) { return d.RelatePos; }, [](K& d, TKitDlgPosRel v) { d.RelatePos = v; },
                  TKitDlgPosRel::brScreen)
            .Event("OnCustomize", &K::OnCustomize)
            .Event("OnCustomClick", &K::OnCustomClick);
        using D = TKitDirDlg;
        // TKitDirDlg is registered under the base dialog, so it has the base dialog's properties
        // as well as its own.
        TClassRegistration<D, K>("TKitDirDlg")
            .Component()
            .String("InitialDir", [](const D& d) { return d.InitialDir; }, [](D& d, const std::string& v) { d.InitialDir = v; })
            .String("Path", [](const D& d) { return d.Path; }, [](D& d, const std::string& v) { d.Path = v; })
            .Boolean("AllowNewDir", [](const D& d) { return d.AllowNewDir; }, [](D& d, bool v) { d.AllowNewDir = v; })
            .Boolean("ShowLabelDir", [](const D& d) { return d.ShowLabelDir; }, [](D& d, bool v) { d.ShowLabelDir = v; })
            .Enum("CharCase", [](const D& d) { return d.CharCase; }, [](D& d, TKitCharCase v) { d.CharCase = v; },
                  TKitCharCase::ccNormal)
            .Event("OnFolderError", &D::OnFolderError);
        using B = TKitBrowseDlg;
        // TKitBrowseDlg is registered directly under TComponent, so none of the base dialog's
        // properties belong to it.
        TClassRegistration<B, TComponent>("TKitBrowseDlg")
            .Component()
            .String("Caption", [](const B& b) { return b.Caption; }, [](B& b, const std::string& v) { b.Caption = v; })
            .String("CaptionTitle", [](const B& b) { return b.CaptionTitle; },
                    [](B& b, const std::string& v) { b.CaptionTitle = v; })
            .String("SelectedFolder", [](const B& b) { return b.SelectedFolder(); },
                    [](B& b, const std::string& v) { b.SetSelectedFolder(v); })
            .String("StatusText", [](const B& b) { return b.StatusText(); },
                    [](B& b, const std::string& v) { b.SetStatusText(v); })
            .Enum("StartFolder", [](const B& b) { return b.StartFolder; }, [](B& b, TKitSystemFolders v) { b.StartFolder = v; },
                  TKitSystemFolders::bfoDesktopExpanded)
            .Set<TKitBrowseDlgOption>("Options", [](const B& b) { return b.Options; },
                                      [](B& b, uint64_t v) { b.Options = v; }, B(nullptr).Options)
            .Enum("Position", [](const B& b) { return b.Position; }, [](B& b, TKitDlgPosition v) { b.Position = v; },
                  TKitDlgPosition::bpCenter)
            .Enum("RelatePos", [](const B& b) { return b.RelatePos; }, [](B& b, TKitDlgPosRel v) { b.RelatePos = v; },
                  TKitDlgPosRel::brActiveWindow);
        using A = TKitAboutDlg;
        // The about dialog also inherits the base dialog's properties. The last argument of each
        // property is its default, for example 22 for AppNameSize.
        TClassRegistration<A, K>("TKitAboutDlg")
            .Component()
            .String("Appname", [](const A& a) { return a.Appname; }, [](A& a, const std::string& v) { a.Appname = v; })
            .String("Copyright", [](const A& a) { return a.Copyright; }, [](A& a, const std::string& v) { a.Copyright = v; })
            .String("Description", [](const A& a) { return a.Description; },
                    [](A& a, const std::string& v) { a.Description = v; })
            .String("Version", [](const A& a) { return a.Version; }, [](A& a, const std::string& v) { a.Version = v; })
            .String("Jump", [](const A& a) { return a.Jump; }, [](A& a, const std::string& v) { a.Jump = v; })
            .String("EMail", [](const A& a) { return a.EMail; }, [](A& a, const std::string& v) { a.EMail = v; })
            .Boolean("UseDefault", [](const A& a) { return a.UseDefault; }, [](A& a, bool v) { a.UseDefault = v; })
            .Boolean("UseResInfo", [](const A& a) { return a.UseResInfo; }, [](A& a, bool v) { a.UseResInfo = v; })
            .Object("Icon", [](A& a) -> TIcon& { return a.Icon; })
            .Enum("IconStyle", [](const A& a) { return a.IconStyle; }, [](A& a, TKitAboutIconStyle v) { a.IconStyle = v; },
                  TKitAboutIconStyle::isExtended)
            .Integer("AppNameSize", [](const A& a) { return a.AppNameSize; }, [](A& a, int64_t v) { a.AppNameSize = static_cast<int>(v); },
                     22)
            .Enum("Style", [](const A& a) { return a.Style; }, [](A& a, TKitAboutStyle v) { a.Style = v; }, TKitAboutStyle::bsKit)
            .Enum("UseResVersionInfoStyle", [](const A& a) { return a.UseResVersionInfoStyle; },
                  [](A& a, TKitAboutVersionStyle v) { a.UseResVersionInfoStyle = v; }, TKitAboutVersionStyle::vsProg);
        // The value is never read; it exists only to carry the once-only initialisation.
        return true;
    }();
    (void)done;
}
