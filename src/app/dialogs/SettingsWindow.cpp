/*
 * The settings dialog. FormShow fills every control from SettingsIni, and the status lists from
 * the main window's list table; btn_okClick checks the backup frequency, then writes all values
 * back; Cancel writes nothing. The connection radio group decides how the database, backup and
 * attachment locations are given: item 0 as folders under the program folder, item 1 through a
 * directory dialog, item 2 through a browse dialog. The define buttons and the test menu items
 * work on those three boxes. The grid colour and the language are written the moment they are
 * chosen, apart from OK.
 */
#include "app/dialogs/SettingsWindow.h"

#include "app/editors/EditorSupport.h"
#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "i18n/LangKit.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"

#include <array>
#include <charconv>

Tsettingsfrm* settingsfrm = nullptr;

namespace {

// Messages.
constexpr int kTestFailed = 35;
constexpr int kTestSuccessful = 36;
constexpr int kHasBeenSet = 37;
constexpr int kDateChecked = 38;
constexpr int kDateUnchecked = 39;

// The attachments folder test shows this text itself rather than message 36.
constexpr const char* kAttachmentTestSuccessful = "Test successful  ";

// An empty frequency box counts as this value, not as an error.
constexpr int kDefaultBackupFrequency = 20;

std::string Message(int number)
{
    return mainfrm != nullptr ? mainfrm->Message(number) : std::string();
}

void InformationBox(const std::string& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void ErrorBox(const std::string& text)
{
    MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

template <class T>
T* FindControl(const TComponent& form, const std::string& name)
{
    // The std::string overload lets the constructor pass built names such as "DirDlg1".
    return FindFormControl<T>(form, "Tsettingsfrm", name.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Tsettingsfrm::Tsettingsfrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
    pages = FindControl<TPageControl>(*this, "pages");
    completedstatus = FindControl<TComboBox>(*this, "completedstatus");
    newstatus = FindControl<TComboBox>(*this, "newstatus");
    approvedstatus = FindControl<TComboBox>(*this, "approvedstatus");
    qanewstatus = FindControl<TComboBox>(*this, "qanewstatus");
    requiredqasteps = FindControl<TCheckBox>(*this, "requiredqasteps");
    autoqalevel = FindControl<TCheckBox>(*this, "autoqalevel");
    backups = FindControl<TCheckBox>(*this, "backups");
    autoticket = FindControl<TCheckBox>(*this, "autoticket");
    hidequickstart = FindControl<TCheckBox>(*this, "hidequickstart");
    hidesub = FindControl<TCheckBox>(*this, "hidesub");
    hideworktime = FindControl<TCheckBox>(*this, "hideworktime");
    hidecontact = FindControl<TCheckBox>(*this, "hidecontact");
    hidelists = FindControl<TCheckBox>(*this, "hidelists");
    hidechangelog = FindControl<TCheckBox>(*this, "hidechangelog");
    hidecode = FindControl<TCheckBox>(*this, "hidecode");
    freezerecord = FindControl<TCheckBox>(*this, "freezerecord");
    confirmexit = FindControl<TCheckBox>(*this, "confirmexit");
    checkupdate = FindControl<TCheckBox>(*this, "checkupdate");
    setmanifest = FindControl<TCheckBox>(*this, "setmanifest");
    hidehints = FindControl<TCheckBox>(*this, "hidehints");
    usedversion = FindControl<TCheckBox>(*this, "usedversion");
    localitem = FindControl<TCheckBox>(*this, "localitem");
    backupfrequency = FindControl<TEdit>(*this, "backupfrequency");
    idflag = FindControl<TEdit>(*this, "idflag");
    colorbtn = FindControl<TKitButton>(*this, "colorbtn");
    langbtn = FindControl<TButton>(*this, "langbtn");
    conn = FindControl<TRadioGroup>(*this, "conn");
    dbaselocation = FindControl<TEdit>(*this, "dbaselocation");
    backuplocation = FindControl<TEdit>(*this, "backuplocation");
    attachmentlocation = FindControl<TEdit>(*this, "attachmentlocation");
    definedbbtn1 = FindControl<TButton>(*this, "definedbbtn1");
    definedbbtn2 = FindControl<TButton>(*this, "definedbbtn2");
    definedbbtn3 = FindControl<TButton>(*this, "definedbbtn3");
    testbtn = FindControl<TKitButton>(*this, "testbtn");
    testpopup = FindControl<TPopupMenu>(*this, "testpopup");
    checkdate = FindControl<TDateTimePicker>(*this, "checkdate");
    chechstatebtn = FindControl<TButton>(*this, "chechstatebtn");
    // Index 0, 1 and 2 stand for database, backup and attachments: index i gets DirDlg(i+1) and
    // BrowseDlg(i+1), and Define picks them by the same index.
    for (int i = 0; i < 3; ++i) {
        DirDlg[i] = FindControl<TKitDirDlg>(*this, "DirDlg" + std::to_string(i + 1));
        BrowseDlg[i] = FindControl<TKitBrowseDlg>(*this, "BrowseDlg" + std::to_string(i + 1));
    }
    backcolor = FindControl<TColorDialog>(*this, "backcolor");
    language = FindControl<TOpenDialog>(*this, "language");
}

Tsettingsfrm::~Tsettingsfrm()
{
    // The global is cleared only while it still points at this window.
    DoDestroy();
    if (settingsfrm == this) {
        settingsfrm = nullptr;
    }
}

void Tsettingsfrm::RegisterClass()
{
    RegisterLangKitClasses();
    RegisterKitDialogClasses();
    RegisterKitButtonClasses();
    using F = Tsettingsfrm;
    TClassRegistration<F, TForm>("Tsettingsfrm")
        .Component()
        .Handler("FormShow", &F::FormShow)
        .Handler("btn_okClick", &F::btn_okClick)
        .Handler("btn_cancelClick", &F::btn_cancelClick)
        .Handler("connClick", &F::connClick)
        .Handler("definedbbtn1Click", &F::definedbbtn1Click)
        .Handler("definedbbtn2Click", &F::definedbbtn2Click)
        .Handler("definedbbtn3Click", &F::definedbbtn3Click)
        .Handler("colorbtnClick", &F::colorbtnClick)
        .Handler("langbtnClick", &F::langbtnClick)
        .Handler("TestAttachmentsFolder1Click", &F::TestAttachmentsFolder1Click)
        .Handler("TestBackupFolder1Click", &F::TestBackupFolder1Click)
        .Handler("TestPRODUCTDatabase1Click", &F::TestPRODUCTDatabase1Click)
        .Handler("TestTICKETDatabase1Click", &F::TestTICKETDatabase1Click)
        .Handler("TestSUBTICKETDatabase1Click", &F::TestSUBTICKETDatabase1Click)
        .Handler("TestCONTACTDatabase1Click", &F::TestCONTACTDatabase1Click)
        .Handler("TestWORKTIMEDatabase1Click", &F::TestWORKTIMEDatabase1Click)
        .Handler("TestLISTDatabase1Click", &F::TestLISTDatabase1Click)
        .Handler("TestCODEDatabase1Click", &F::TestCODEDatabase1Click)
        .Handler("chechstatebtnClick", &F::chechstatebtnClick)
        .Handler("checkdateChange", &F::checkdateChange)
        .Handler("setmanifestClick", &F::setmanifestClick);
}

// ---------------------------------------------------------------------------------------------
// Show, OK, Cancel

void Tsettingsfrm::FormShow(TObject*)
{
    auto show = [this] {
        pages->SetActivePage(pages->Pages(0));
        checkdate->SetDate(Date());
        checkdate->SetChecked(true);
        // The lists are refilled only with an open list table and a settings file; otherwise the
        // four combos keep their items and only get their texts below.
        if (mainfrm != nullptr && mainfrm->listdb != nullptr && mainfrm->listdb->Active() && SettingsIni != nullptr) {
            for (TComboBox* combo : {completedstatus, newstatus, approvedstatus, qanewstatus}) {
                // The items go but the texts stay, so FillListCombos starts from empty lists.
                ClearItemsKeepText(*combo);
            }
            // Each combo is paired with the list kind it draws from; two of them draw on the
            // status list.
            const std::array<std::pair<TListKind, TComboBox*>, 4> lists = {{
                {TListKind::Status, completedstatus},
                {TListKind::Status, newstatus},
                {TListKind::ApprovalStatus, approvedstatus},
                {TListKind::Action, qanewstatus},
            }};
            FillListCombos(*mainfrm->listdb, ReadSetting(*SettingsIni, Setting::UseLocalListItem), lists);
        }
        // Without a settings file nothing more is shown: the controls keep their old values, apart
        // from the first page and today's date.
        if (SettingsIni == nullptr) {
            return;
        }
        const TIniFile& ini = *SettingsIni;
        completedstatus->SetText(ReadSetting(ini, Setting::Closed));
        newstatus->SetText(ReadSetting(ini, Setting::New));
        approvedstatus->SetText(ReadSetting(ini, Setting::Approved));
        qanewstatus->SetText(ReadSetting(ini, Setting::QANew));
        // Each row pairs a check box with its boolean key. btn_okClick holds the same 18 pairs the
        // other way round, and a setting is shown and saved only if it is in both tables.
        const std::pair<TCheckBox*, const TBooleanSetting*> switches[] = {
            {requiredqasteps, &Setting::QASteps},    {autoqalevel, &Setting::AutoQALevel},
            {backups, &Setting::SetBackup},          {autoticket, &Setting::AutoHistory},
            {hidequickstart, &Setting::HideQuickStart}, {hidesub, &Setting::HideSubTicket},
            {hideworktime, &Setting::HideWorkTime},  {hidecontact, &Setting::HideContacts},
            {hidelists, &Setting::HideLists},        {hidechangelog, &Setting::HideChangeLog},
            {hidecode, &Setting::HideCode},          {freezerecord, &Setting::RecordFreeze},
            {confirmexit, &Setting::AskExit},        {checkupdate, &Setting::CheckUpdate},
            {setmanifest, &Setting::UseManifest},    {hidehints, &Setting::HideHints},
            {usedversion, &Setting::UseOnlyOpenVersion}, {localitem, &Setting::UseLocalListItem},
        };
        for (const auto& [box, key] : switches) {
            box->SetChecked(ReadSetting(ini, *key));
        }
        // The frequency is shown from the text key BackupFreqText but saved as a number under
        // BackupFreq.
        backupfrequency->SetText(ReadSetting(ini, Setting::BackupFreqText));
        idflag->SetText(ReadSetting(ini, Setting::IDFlag));
        // The grid colour is shown as the arrow colour of the colour button.
        colorbtn->ButtonLayout().SetArrowColor(StringToColor(ReadSetting(ini, Setting::GridColor)));
        // The radio item first: its click handler must not overwrite the stored locations.
        const int connection = ReadSetting(ini, Setting::Connection);
        const TNotifyEvent onClick = conn->OnClick;
        conn->OnClick = nullptr;
        // A stored value outside 0 to 2, such as 5 or -1, selects item 0.
        conn->SetItemIndex(connection >= 0 && connection <= 2 ? connection : 0);
        conn->OnClick = onClick;
        dbaselocation->SetText(ReadSetting(ini, Setting::DbaseLoc));
        backuplocation->SetText(ReadSetting(ini, Setting::BackupLoc));
        attachmentlocation->SetText(ReadSetting(ini, Setting::AttachLoc));
        // With item 0 all three buttons are off here; connClick instead enables each button whose
        // folder is missing.
        for (TButton* define : {definedbbtn1, definedbbtn2, definedbbtn3}) {
            define->SetEnabled(connection != 0);
        }
    };
    if (Application != nullptr) {
        Application->Guarded(show, this);
    } else {
        show();
    }
}

// from_chars must use up the whole text: "20" gives 20 and "" gives the default 20, while "0",
// "-3", "+5", " 20", "20 ", "x" and a number beyond int all give nullopt.
std::optional<int> Tsettingsfrm::BackupFrequency() const
{
    const std::string text = backupfrequency->Text();
    if (text.empty()) {
        return kDefaultBackupFrequency;
    }
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

void Tsettingsfrm::btn_okClick(TObject*)
{
    // Every value is checked before the first key is written: a refused value writes nothing.
    const std::optional<int> frequency = BackupFrequency();
    if (!frequency) {
        ErrorBox("Backup frequency (application starts): \"" + backupfrequency->Text() +
                 "\" is not a whole number of 1 or more.");
        if (backupfrequency->CanFocus()) {
            backupfrequency->SetFocus();
        }
        // No modal result is set, so the dialog stays open on the error.
        return;
    }
    // Without a settings file nothing is written, yet OK still closes the dialog with mrOk.
    if (SettingsIni != nullptr) {
        TIniFile& ini = *SettingsIni;
        WriteSetting(ini, Setting::Closed, completedstatus->Text());
        WriteSetting(ini, Setting::New, newstatus->Text());
        WriteSetting(ini, Setting::Approved, approvedstatus->Text());
        WriteSetting(ini, Setting::QANew, qanewstatus->Text());
        const std::pair<const TBooleanSetting*, TCheckBox*> switches[] = {
            {&Setting::QASteps, requiredqasteps},    {&Setting::AutoQALevel, autoqalevel},
            {&Setting::SetBackup, backups},          {&Setting::AutoHistory, autoticket},
            {&Setting::HideQuickStart, hidequickstart}, {&Setting::HideSubTicket, hidesub},
            {&Setting::HideWorkTime, hideworktime},  {&Setting::HideContacts, hidecontact},
            {&Setting::HideLists, hidelists},        {&Setting::HideChangeLog, hidechangelog},
            {&Setting::HideCode, hidecode},          {&Setting::RecordFreeze, freezerecord},
            {&Setting::AskExit, confirmexit},        {&Setting::CheckUpdate, checkupdate},
            {&Setting::UseManifest, setmanifest},    {&Setting::HideHints, hidehints},
            {&Setting::UseOnlyOpenVersion, usedversion}, {&Setting::UseLocalListItem, localitem},
        };
        for (const auto& [key, box] : switches) {
            WriteSetting(ini, *key, box->Checked());
        }
        if (mainfrm != nullptr) {
            // Called after the switch flags are written and before the remaining keys, so any flag
            // it reads from the settings already holds the new value.
            mainfrm->ApplyHiddenTabs();
        }
        WriteSetting(ini, Setting::BackupFreq, *frequency);
        WriteSetting(ini, Setting::IDFlag, idflag->Text());
        WriteSetting(ini, Setting::DbaseLoc, dbaselocation->Text());
        WriteSetting(ini, Setting::BackupLoc, backuplocation->Text());
        WriteSetting(ini, Setting::AttachLoc, attachmentlocation->Text());
        // No selection (-1) is stored as item 0.
        WriteSetting(ini, Setting::Connection, conn->ItemIndex() < 0 ? 0 : conn->ItemIndex());
    }
    SetModalResult(TModalResult::mrOk);
}

void Tsettingsfrm::btn_cancelClick(TObject*)
{
    SetModalResult(TModalResult::mrCancel);
}

// ---------------------------------------------------------------------------------------------
// Database and folder locations

void Tsettingsfrm::connClick(TObject*)
{
    // Item 0 fills each box with its fixed name only when that exists beside the program
    // (Tickets.dbf in "databases", the folders "backup" and "attachments") and enables a define
    // button only where it is missing. Items 1 and 2 empty all three boxes and enable all three
    // buttons, so each location must be chosen again.
    auto change = [this] {
        const std::string programFolder = ApplicationFolder();
        if (conn->ItemIndex() == 0) {
            const bool tables = FileExists(MapStoredPath(MapStoredPath(programFolder, "databases"), "Tickets.dbf"));
            dbaselocation->SetText(tables ? "databases" : "");
            definedbbtn1->SetEnabled(!tables);
            const bool backup = DirectoryExists(MapStoredPath(programFolder, "backup"));
            backuplocation->SetText(backup ? "backup" : "");
            definedbbtn2->SetEnabled(!backup);
            const bool attachments = DirectoryExists(MapStoredPath(programFolder, "attachments"));
            attachmentlocation->SetText(attachments ? "attachments" : "");
            definedbbtn3->SetEnabled(!attachments);
        } else {
            for (TEdit* box : {dbaselocation, backuplocation, attachmentlocation}) {
                box->SetText("");
            }
            for (TButton* define : {definedbbtn1, definedbbtn2, definedbbtn3}) {
                define->SetEnabled(true);
            }
        }
    };
    if (Application != nullptr) {
        Application->Guarded(change, this);
    } else {
        change();
    }
}

// Item 1 opens the directory dialog in the default folder under the program folder, item 2 opens
// the browse dialog, and item 0 opens nothing. The box changes only when the dialog returns true,
// so cancelling keeps the old location.
void Tsettingsfrm::Define(int index, TEdit& box, TButton& button, const char* defaultFolder)
{
    if (conn->ItemIndex() == 1) {
        DirDlg[index]->InitialDir = MapStoredPath(ApplicationFolder(), defaultFolder);
        if (DirDlg[index]->Execute()) {
            box.SetText(DirDlg[index]->Path);
            button.SetEnabled(true);
        }
    } else if (conn->ItemIndex() == 2) {
        if (BrowseDlg[index]->Execute()) {
            box.SetText(BrowseDlg[index]->SelectedFolder());
            button.SetEnabled(true);
        }
    }
}

void Tsettingsfrm::definedbbtn1Click(TObject*) { Define(0, *dbaselocation, *definedbbtn1, "databases"); }
void Tsettingsfrm::definedbbtn2Click(TObject*) { Define(1, *backuplocation, *definedbbtn2, "backup"); }
void Tsettingsfrm::definedbbtn3Click(TObject*) { Define(2, *attachmentlocation, *definedbbtn3, "attachments"); }

// With item 0 the box holds a name relative to the program folder and is joined by plain
// concatenation with no separator added: ApplicationFolder() followed by "backup".
std::string Tsettingsfrm::Location(const TEdit& box) const
{
    if (conn->ItemIndex() != 0) {
        return box.Text();
    }
    return ApplicationFolder() + box.Text();
}

void Tsettingsfrm::TestFolder(const TEdit& box, bool fixedSuccessText)
{
    // Both outcomes end with the tested location after the message text.
    const std::string location = Location(box);
    if (DirectoryExists(location)) {
        InformationBox((fixedSuccessText ? std::string(kAttachmentTestSuccessful) : Message(kTestSuccessful)) + location);
    } else {
        ErrorBox(Message(kTestFailed) + location);
    }
}

void Tsettingsfrm::TestTable(const char* fileName)
{
    // The shown path always joins with "/", while the checked file is built by MapStoredPath; an
    // empty location fails without looking at the disk and still shows "/" plus the file name.
    const std::string location = Location(*dbaselocation);
    const std::string shown = location + "/" + fileName;
    const std::string file = location.empty() ? std::string() : MapStoredPath(location, fileName);
    if (!file.empty() && FileExists(file)) {
        InformationBox(Message(kTestSuccessful) + shown);
    } else {
        ErrorBox(Message(kTestFailed) + shown);
    }
}

void Tsettingsfrm::TestAttachmentsFolder1Click(TObject*) { TestFolder(*attachmentlocation, true); }
void Tsettingsfrm::TestBackupFolder1Click(TObject*) { TestFolder(*backuplocation, false); }
void Tsettingsfrm::TestPRODUCTDatabase1Click(TObject*) { TestTable("product.dbf"); }
void Tsettingsfrm::TestTICKETDatabase1Click(TObject*) { TestTable("Tickets.dbf"); }
void Tsettingsfrm::TestSUBTICKETDatabase1Click(TObject*) { TestTable("Subtickets.dbf"); }
void Tsettingsfrm::TestCONTACTDatabase1Click(TObject*) { TestTable("Contacts.dbf"); }
void Tsettingsfrm::TestWORKTIMEDatabase1Click(TObject*) { TestTable("Worktime.dbf"); }
void Tsettingsfrm::TestLISTDatabase1Click(TObject*) { TestTable("Lists.dbf"); }
void Tsettingsfrm::TestCODEDatabase1Click(TObject*) { TestTable("Code.dbf"); }

// ---------------------------------------------------------------------------------------------
// Grid colour and language, written at once

void Tsettingsfrm::colorbtnClick(TObject*)
{
    if (SettingsIni == nullptr) {
        return;
    }
    // The colour dialog opens on the stored colour, and cancelling changes nothing. After a choice
    // the name is written at once, so cancelling the settings dialog later does not undo it.
    backcolor->Color = StringToColor(ReadSetting(*SettingsIni, Setting::GridColor));
    if (!backcolor->Execute()) {
        return;
    }
    const std::string name = ColorToString(backcolor->Color);
    WriteSetting(*SettingsIni, Setting::GridColor, name);
    colorbtn->ButtonLayout().SetArrowColor(backcolor->Color);
    if (mainfrm != nullptr) {
        // Grids the main window has not created are skipped.
        for (TDBGrid* grid : {mainfrm->productgrid, mainfrm->maingrid, mainfrm->subgrid, mainfrm->listgrid,
                              mainfrm->contactgrid, mainfrm->workgrid, mainfrm->codegrid}) {
            if (grid != nullptr) {
                grid->SetColor(backcolor->Color);
            }
        }
    }
    InformationBox(name + Message(kHasBeenSet));
}

void Tsettingsfrm::langbtnClick(TObject*)
{
    // Both are needed: the new language is written to the settings and applied through the main
    // window at once.
    if (SettingsIni == nullptr || mainfrm == nullptr) {
        return;
    }
    const std::string folder = Tmainfrm::LanguageFolder();
    language->InitialDir = folder;
    if (!language->Execute()) {
        return;
    }
    const std::string name = ExtractFileName(language->FileName);
    // The language name is written only when the chosen file exists, but the message file name
    // below is written either way.
    if (FileExists(language->FileName)) {
        WriteSetting(*SettingsIni, Setting::Language, name);
    }
    // The last four characters, the extension with its dot, are replaced: "English.lng" gives
    // "English.mes", and a name of four characters or fewer gives just ".mes".
    const std::string messagesName = (name.size() > 4 ? name.substr(0, name.size() - 4) : std::string()) + ".mes";
    WriteSetting(*SettingsIni, Setting::LanguageMes, messagesName);
    // Every open window is translated at once, and the message table follows.
    mainfrm->SelectLanguageFromSettings();
    // The message file is loaded from the language folder the dialog opened in, even when the
    // language file was picked from another folder.
    mainfrm->LoadMessageFile(MapStoredPath(folder, messagesName));
    InformationBox(name + Message(kHasBeenSet));
}

// ---------------------------------------------------------------------------------------------
// The date-picker workaround

void Tsettingsfrm::chechstatebtnClick(TObject*)
{
    // Reports whether the date picker is checked at this moment.
    InformationBox(Message(checkdate->Checked() ? kDateChecked : kDateUnchecked));
}

void Tsettingsfrm::checkdateChange(TObject*)
{
    // While setmanifest is ticked, each change of the picker flips its checked state; while it is
    // clear, the picker keeps what the user set.
    if (setmanifest->Checked()) {
        checkdate->SetChecked(!checkdate->Checked());
    }
}

void Tsettingsfrm::setmanifestClick(TObject*)
{
    // Ticking or clearing the setmanifest box checks the date picker again.
    checkdate->SetChecked(true);
}
