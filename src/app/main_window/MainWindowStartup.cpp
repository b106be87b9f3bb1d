// The main window's start-up: FormCreate with its steps (settings, language and messages,
// placement, folders, start-up backup, tables, saved state) and the post-start step.
#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "dbf/XbDBFDataSet.h"
#include "i18n/LangKit.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"
#include "platform/rtl/VersionResources.h"
#include "sysutil/GtCVersInfo.h"
#include "sysutil/SuComponents.h"

#include <algorithm>

namespace {

// The updater program beside the executable.
constexpr const char* kUpdaterFileName = "ZEZIvuredizOriruri.exe";

// "Zentivor® " in the ANSI code page.
constexpr const char* kTitlePrefix = "Zentivor\xAE ";

// Messages.
constexpr int kAreYouSure = 3;
// Message numbers shown by CheckWindowsVersion.
constexpr int kVistaManifestActivated = 7;
constexpr int kXpManifestHint = 45;
constexpr int kVistaManifestHint = 46;

// The files the start-up backup copies, from the database folder and from the program folder.
constexpr const char* kBackupTableFiles[] = {
    "Code.dbf",    "Code.dbt",        "Contacts.dbf",    "Contacts.dbt", "Lists.dbf",
    "Lists.dbt",   "product.dbf",     "product.dbt",     "Tickets.dbf",  "Tickets.dbt",
    "Subtickets.dbf", "Subtickets.dbt", "Worktime.dbf", "Worktime.dbt",
};
// The settings file is copied into the backup under this name, not under kSettingsFileName.
constexpr const char* kBackupSettingsName = "Trevasso.ini";

}  // namespace

// Grid layout files beside the program, in the order of the grids (productgrid ... codegrid).
const char* const kGridLayoutFiles[8] = {
    "productgrd.dat", "projectgrd.dat", "maingrd.dat", "subgrd.dat",
    "listgrd.dat",    "contactgrd.dat", "workgrd.dat", "codegrd.dat",
};

// Builds major.minor.release.build from the executable's fixed file info. The high and low 16 bits
// of each 32-bit word are separate parts, so MS 0x00020005 and LS 0x00010007 give 2.5.1.7. Returns
// an empty string when the version resource cannot be read.
std::string GetProgramVersion()
{
    std::string data;
    TVSFixedFileInfo fixed;
    if (!GetFileVersionInfo(ApplicationExeName(), data) || !VerQueryFixedFileInfo(data, fixed)) {
        return std::string();
    }
    return std::to_string(fixed.dwFileVersionMS >> 16) + "." + std::to_string(fixed.dwFileVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.dwFileVersionLS >> 16) + "." + std::to_string(fixed.dwFileVersionLS & 0xFFFF);
}

// Stores the name in the global CurrentUserName as well as returning it. FormCreate calls it only
// for that side effect.
std::string GetWindowsUserName()
{
    CurrentUserName = GetUserName();
    return CurrentUserName;
}

// On an administrator account, prefixes the main window's caption with ^ and returns true.
// startuptimerTimer calls it right after setting the caption, so the mark lands on the final
// title.
bool CheckAdministrator()
{
    if (!IsAdministrator()) {
        return false;
    }
    if (mainfrm != nullptr) {
        mainfrm->SetCaption("^" + mainfrm->Caption());
    }
    return true;
}

// The window owns the file through settingsIni_ and publishes a raw pointer in the global
// SettingsIni. That pointer is usable only while settingsIni_ holds the object.
void Tmainfrm::OpenSettingsIni()
{
    settingsIni_ = std::make_unique<TIniFile>(ApplicationFolder() + kSettingsFileName);
    SettingsIni = settingsIni_.get();
}

// Same ownership scheme as OpenSettingsIni, for the online settings file and the global OnlineIni.
void Tmainfrm::OpenOnlineIni()
{
    onlineIni_ = std::make_unique<TIniFile>(ApplicationFolder() + kOnlineSettingsFileName);
    OnlineIni = onlineIni_.get();
}

// The order of steps matters. The settings file opens before any setting is read, and the language
// and messages load before Message is used by ResolveFolders. Folders are resolved before the
// backup and the tables. Each loaded_ flag is set only once its part has been read.
void Tmainfrm::FormCreate(TObject*)
{
    RunCatchAll([this] {
        const std::string programFolder = ApplicationFolder();
        OpenSettingsIni();
        OpenOnlineIni();
        // The version is kept on the about dialog, and startuptimerTimer later builds the window
        // title from it.
        aboutdlg->Version = GetProgramVersion();
        GtVersionInfo1->SetFileName(ApplicationExeName());
        WriteSetting(*SettingsIni, Setting::CurrVer, GtVersionInfo1->FileVersion());
        // Without a notification area on the desktop the icon is simply not shown.
        trayicon->ShowIcon();
        LoadLanguage();
        LoadMessageTable();

        SetBounds(ReadSetting(*SettingsIni, Setting::Left), ReadSetting(*SettingsIni, Setting::Top),
                  ReadSetting(*SettingsIni, Setting::Width), ReadSetting(*SettingsIni, Setting::Height));
        // Set right after SetBounds, so SavePlacement writes the placement back only once it has
        // come from the settings.
        loaded_.Placement = true;
        ApplyHiddenTabs();
        GetWindowsUserName();
        // Status bar panel 5 shows the program folder.
        sb_panel->Panels().Items(5)->SetText(programFolder);

        // With HideHints on, the tool tips of the named toolbar buttons are turned off; with it
        // off, they keep their designed state.
        if (ReadSetting(*SettingsIni, Setting::HideHints)) {
            for (const char* name : {"btn_newproject", "btn_newcontact", "btn_newlist", "btn_settings", "btn_project",
                                     "btn_ticket", "btn_subticket", "btn_worktime", "btn_contacts", "btn_lists",
                                     "btn_changelog", "btn_statistics", "btn_codedatabase", "btn_email", "btn_web",
                                     "btn_bug", "btn_exit"}) {
                Get<TControl>(name)->SetShowHint(false);
            }
        }

        const std::string quickStartFile = MapStoredPath(programFolder, "quickstart.dat");
        if (FileExists(quickStartFile)) {
            quickstart->Lines().LoadFromFile(quickStartFile);
        } else {
            // A missing quick-start file shows a one-line notice in its place.
            quickstart->Lines().Add("No file found!");
        }

        // Only the exact text Yes maximises the window, matching the Yes or No that SavePlacement
        // writes.
        if (ReadSetting(*SettingsIni, Setting::FullSize) == "Yes") {
            SetWindowState(TWindowState::wsMaximized);
        }
        ApplyGridColor();
        LoadServerList();
        ResolveFolders();
        // Throws when the backup folder cannot be made. The catch-all then ends FormCreate here,
        // so the tables, layouts, notes and panels are not loaded, and their loaded_ flags stay
        // false.
        MakeStartupBackup();
        OpenTables();
        LoadGridLayouts();

        // Runs on the first start only: OpenSite is set before the site opens, so the site opens
        // once.
        if (!ReadSetting(*SettingsIni, Setting::OpenSite)) {
            WriteSetting(*SettingsIni, Setting::OpenSite, true);
            ShellOpen(kMakerWebSite);
        }
        // The rest of start-up, including the session restore, runs in startuptimerTimer, which
        // turns the timer off on its first tick.
        startuptimer->SetEnabled(true);

        const std::string noteFile = MapStoredPath(programFolder, "note.dat");
        if (FileExists(noteFile)) {
            note->Lines().LoadFromFile(noteFile);
        }
        // Notes count as loaded even when no note file exists, so the next shutdown creates one.
        loaded_.Notes = true;
        LoadPanels();
    });
}

void Tmainfrm::LoadLanguage()
{
    SelectLanguageFromSettings();
}

TLangManager* Tmainfrm::LanguageManager() const
{
    return Get<TLangManager>("lngmanager");
}

std::string Tmainfrm::LanguageFolder()
{
    return IncludeTrailingPathDelimiter(MapStoredPath(ApplicationFolder(), "language"));
}

// Points the language manager at the language folder. It chooses the saved language file if that
// file exists, or English.lng otherwise. When neither exists, the manager's language is left
// unchanged.
void Tmainfrm::SelectLanguageFromSettings()
{
    TLangManager* manager = LanguageManager();
    const std::string folder = LanguageFolder();
    manager->SetLangsDir(folder);
    const std::string chosen = ReadSetting(*SettingsIni, Setting::Language);
    // The last four characters are cut off as the extension, so English.lng gives English. A name
    // of four characters or fewer gives an empty language name.
    if (!chosen.empty() && FileExists(MapStoredPath(folder, chosen))) {
        // The file name less its extension ".lng" is the language's name.
        manager->SetCurrentLang(chosen.size() > 4 ? chosen.substr(0, chosen.size() - 4) : std::string());
    } else if (FileExists(MapStoredPath(folder, "English.lng"))) {
        manager->SetCurrentLang("English");
    }
}

// Tries the saved message file first, then English.mes. If neither loads, the designed messages
// stay in place.
void Tmainfrm::LoadMessageTable()
{
    const std::string languageFolder = LanguageFolder();
    const std::string chosen = ReadSetting(*SettingsIni, Setting::LanguageMes);
    if (!chosen.empty() && LoadMessageFile(MapStoredPath(languageFolder, chosen))) {
        return;
    }
    LoadMessageFile(MapStoredPath(languageFolder, "English.mes"));
}

bool Tmainfrm::LoadMessageFile(const std::string& fileName)
{
    if (fileName.empty() || !FileExists(fileName)) {
        return false;
    }
    // The designed messages are captured once, before any file replaces the memo, so later loads
    // still pad from the designed texts rather than from a previous language.
    if (builtInMessages_.empty()) {
        for (int i = 0; i < messages->Lines().Count(); ++i) {
            builtInMessages_.push_back(messages->Lines()[i]);
        }
    }
    TStringList lines;
    lines.LoadFromFile(fileName);
    for (size_t i = static_cast<size_t>(lines.Count()); i < builtInMessages_.size(); ++i) {
        lines.Add(builtInMessages_[i]);
    }
    messages->Lines().Clear();
    messages->Lines().AddStrings(lines);
    return true;
}

void Tmainfrm::ApplyGridColor()
{
    // One color, read from the GridColor setting, is applied to every grid.
    const TColor color = StringToColor(ReadSetting(*SettingsIni, Setting::GridColor));
    for (TDBGrid* grid : grids_) {
        grid->SetColor(color);
    }
}

// Check for Updates is enabled only when servers.txt exists and has at least one line, and the
// first server is then selected.
void Tmainfrm::LoadServerList()
{
    auto* checkForUpdates = Get<TMenuItem>("CheckforUpdates1");
    const std::string file = MapStoredPath(ApplicationFolder(), "servers.txt");
    if (FileExists(file)) {
        serverlist->Items().LoadFromFile(file);
        if (serverlist->Items().Count() == 0) {
            checkForUpdates->SetEnabled(false);
        } else {
            serverlist->SetItemIndex(0);
            checkForUpdates->SetEnabled(true);
        }
    } else {
        serverlist->Items().Clear();
        checkForUpdates->SetEnabled(false);
    }
}

// Resolves the database, backup and attachment folders. With Connection 0, each stored value is
// taken relative to the program folder; otherwise a non-empty value is used as given. An existing
// folder goes into its global without a trailing delimiter. Otherwise the global stays empty and
// an error is shown, with a different message for each mode.
void Tmainfrm::ResolveFolders()
{
    struct TFolderKey {
        const TStringSetting& Key;
        std::string& Global;
        int RelativeMessage;
        int AbsoluteMessage;
    };
    const TFolderKey keys[] = {
        {Setting::DbaseLoc, DatabaseFolder, 10, 13},
        {Setting::BackupLoc, BackupFolder, 11, 14},
        {Setting::AttachLoc, AttachmentFolder, 12, 15},
    };
    const int connection = ReadSetting(*SettingsIni, Setting::Connection);
    for (const TFolderKey& key : keys) {
        // Cleared first, so a folder that is no longer found does not keep an earlier value.
        key.Global.clear();
        const std::string value = ReadSetting(*SettingsIni, key.Key);
        std::string folder;
        if (connection == 0) {
            folder = MapStoredPath(ApplicationFolder(), value);
        } else if (!value.empty()) {
            // Used as it stands: an absolute folder, or one relative to the current folder.
            folder = MapStoredPath(std::string(), value);
        }
        if (!folder.empty() && DirectoryExists(folder)) {
            key.Global = ExcludeTrailingPathDelimiter(folder);
        } else {
            ShowErrorBox(Message(connection == 0 ? key.RelativeMessage : key.AbsoluteMessage));
        }
    }
}

void Tmainfrm::MakeStartupBackup()
{
    if (!ReadSetting(*SettingsIni, Setting::SetBackup)) {
        return;
    }
    // An empty BackupFolder, meaning ResolveFolders found none, fails here just like a folder that
    // cannot be created.
    if (BackupFolder.empty() || (!DirectoryExists(BackupFolder) && !CreateDir(BackupFolder))) {
        throw Exception("Cannot create  " + BackupFolder);
    }
    const int counter = ReadSetting(*SettingsIni, Setting::NeedBackup);
    // A frequency below 1 means every start; a counter that has passed the frequency (after the
    // setting was lowered) is due as well.
    const int frequency = std::max(1, ReadSetting(*SettingsIni, Setting::BackupFreq));
    // For example, a counter of 3 with a frequency of 3 runs the copy, and NeedBackup is written
    // as 0 before copying.
    if (counter >= frequency) {
        WriteSetting(*SettingsIni, Setting::NeedBackup, 0);
        const std::string target = IncludeTrailingPathDelimiter(BackupFolder);
        // Copies a file from folder to the backup under the name stored, overwriting an older
        // copy. A file that is absent is skipped.
        auto copy = [&target](const std::string& folder, const char* name, const char* stored) {
            const std::string source = FileInFolder(folder, name);
            if (!source.empty() && FileExists(source)) {
                CopyFile(source, target + stored, false);  // a failed copy is left out
            }
        };
        for (const char* name : kBackupTableFiles) {
            copy(DatabaseFolder, name, name);
        }
        copy(ApplicationFolder(), kSettingsFileName, kBackupSettingsName);
        for (const char* name : kGridLayoutFiles) {
            copy(ApplicationFolder(), name, name);
        }
    }
    // Runs whether or not a copy was made: NeedBackup is set to NeedBackupCounter plus one.
    WriteSetting(*SettingsIni, Setting::NeedBackup, ReadSetting(*SettingsIni, Setting::NeedBackupCounter) + 1);
}

// Layout file i belongs to grid i. SaveGridLayouts writes in the same paired order.
void Tmainfrm::LoadGridLayouts()
{
    for (size_t i = 0; i < grids_.size(); ++i) {
        LoadGridLayout(*grids_[i], MapStoredPath(ApplicationFolder(), kGridLayoutFiles[i]));
    }
    loaded_.Layouts = true;
}

void Tmainfrm::LoadPanels()
{
    viewpanel->SetVisible(ReadSetting(*SettingsIni, Setting::ShowViewPanel));
    // The menu check marks are taken from the panels after their visibility is set, so the menu
    // and the panels agree.
    ViewPanel1->SetChecked(viewpanel->Visible());
    const bool showProjects = ReadSetting(*SettingsIni, Setting::ShowProjectPanel);
    projectsplitter->SetVisible(showProjects);
    leftprojectspanel->SetVisible(showProjects);
    leftprojectspanel->SetWidth(ReadSetting(*SettingsIni, Setting::ProjectPanelWidth));
    ViewLeftProjectListPanel1->SetChecked(projectsplitter->Visible());
    // Set last, so SaveProjectPanelWidth writes the width back only after it has been read here.
    loaded_.Panels = true;
}

// ---------------------------------------------------------------------------------------------
// Post-start step

void Tmainfrm::startuptimerTimer(TObject*)
{
    // Disabled before anything else, so the step runs once even if something below throws.
    startuptimer->SetEnabled(false);
    RunCatchAll([this] {
        // The version comes from GetProgramVersion. When it is empty, the title is just the
        // prefix.
        const std::string title = kTitlePrefix + aboutdlg->Version;
        if (Application != nullptr) {
            Application->SetTitle(title);
        }
        SetCaption(title);
        CheckAdministrator();
        // The tickets' projects join the project editor's list in the pass that counts the
        // open tickets below.
        TStrings* ticketProjectList = FillProductListsFromProductTable();
        tabs->SetActivePageIndex(ReadSetting(*SettingsIni, Setting::ActivePage));
        fieldlist->SetItemIndex(ReadSetting(*SettingsIni, Setting::FilteredColumnPostStart));
        fieldlist->SetText(ReadSetting(*SettingsIni, Setting::FilteredColumnS));
        // Runs the field list's change handler for the restored column before the filter value and
        // operation are restored.
        fieldlistChange(fieldlist);
        filtervalue->SetItemIndex(ReadSetting(*SettingsIni, Setting::FilteredValue));
        filtervalue->SetText(ReadSetting(*SettingsIni, Setting::FilteredValueS));
        operation->SetText(ReadSetting(*SettingsIni, Setting::FilterOperation));
        operation->SetItemIndex(ReadSetting(*SettingsIni, Setting::FilterOperationItem));
        // Filtering is off while the filter text changes, and it is switched back on only if the
        // saved state says so.
        maindb->SetFiltered(false);
        maindb->SetFilter(TicketFilterToRestore(ReadSetting(*SettingsIni, Setting::FilterString)));
        maindb->SetFiltered(ReadSetting(*SettingsIni, Setting::FilteredState));
        // From here on, shutdown may write the session keys back.
        loaded_.Session = true;
        CountOpenTickets(ticketProjectList);
        CheckWindowsVersion();
        // With CheckUpdate on, starts the updater with /CHECK /SILENT if it sits beside the
        // program, and otherwise reports it missing.
        if (ReadSetting(*SettingsIni, Setting::CheckUpdate)) {
            const std::string updater = MapStoredPath(ApplicationFolder(), kUpdaterFileName);
            if (FileExists(updater)) {
                StartProgram(updater, "/CHECK /SILENT");
            } else {
                ShowErrorBox(MissingUpdaterMessage());
            }
        }
    });
}

// Sets OsName from GetVersionEx. On the 9x platform it is Win95, Win98, Win98SE or WinME; on NT it
// is WinNT, Win2000, WinXP or WinVista. Any other version, or a failed call, leaves Unknown.
void Tmainfrm::CheckWindowsVersion()
{
    OsName = "Unknown";
    TOSVersionInfo info;
    if (!GetVersionEx(info)) {
        return;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0) {
            OsName = "Win95";
        } else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10) {
            // On Windows 98, an A as the second character of the service-pack text marks the
            // Second Edition.
            OsName = info.szCSDVersion.size() >= 2 && info.szCSDVersion[1] == 'A' ? "Win98SE" : "Win98";
        } else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 90) {
            OsName = "WinME";
        }
        return;
    }
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        return;
    }
    if (info.dwMajorVersion <= 4) {
        OsName = "WinNT";
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) {
        OsName = "Win2000";
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) {
        OsName = "WinXP";
        if (ReadSetting(*SettingsIni, Setting::UseManifest)) {
            ShowTrayBalloon(Message(kXpManifestHint));
        }
    } else if (info.dwMajorVersion == 6) {
        OsName = "WinVista";
        // Only the first start on such a system turns the manifest on and reports it.
        // UseManifestAuto records that this happened, so a later change by the user is kept.
        if (!ReadSetting(*SettingsIni, Setting::UseManifestAuto)) {
            WriteSetting(*SettingsIni, Setting::UseManifestAuto, true);
            WriteSetting(*SettingsIni, Setting::UseManifest, true);
            MessageDlg(Message(kVistaManifestActivated), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        }
        if (!ReadSetting(*SettingsIni, Setting::UseManifest)) {
            ShowTrayBalloon(Message(kVistaManifestHint));
        }
    }
}

// Used by the shut-down code.
bool Tmainfrm::ConfirmExit()
{
    // With AskExit off, exiting needs no question; otherwise only a Yes answer allows it.
    if (!ReadSetting(*SettingsIni, Setting::AskExit)) {
        return true;
    }
    return MessageDlg(Message(kAreYouSure), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) ==
           TModalResult::mrYes;
}

void Tmainfrm::aboutClick(TObject*)
{
    aboutdlg->Execute();
}
