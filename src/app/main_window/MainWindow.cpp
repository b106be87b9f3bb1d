// The main window: construction, handler guards, the message table, pages, panels, navigation,
// hidden areas and the mouse-wheel hook.
#include "app/main_window/MainWindow.h"
#include "i18n/LangKit.h"

#include "app/editors/EditorSupport.h"
#include "app/common/FilterText.h"
#include "app/settings/Settings.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/db/DBRegistration.h"
#include "platform/db/DataSource.h"
#include "platform/gui/DataControlsRegistration.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "sysutil/GtCVersInfo.h"
#include "sysutil/SuComponents.h"
#include "widgets/KitCustomButton.h"

#include <cstdint>

// The destructor sets these globals back to null only while they still point at the files held in
// settingsIni_ and onlineIni_, so they never outlive the window that owns the files.
TIniFile* SettingsIni = nullptr;
TIniFile* OnlineIni = nullptr;
std::string CurrentUserName;
std::string DatabaseFolder;
std::string BackupFolder;
std::string AttachmentFolder;
std::string OsName;
uint8_t TicketEditMode = 0;
uint8_t SubTicketEditMode = 0;
// Set by the constructor before the form is read, and cleared by the destructor only while it
// still names the window being destroyed.
Tmainfrm* mainfrm = nullptr;

const char* const kMakerWebSite = "https://www.quandrel.example/zentivor/";

std::string FileInFolder(const std::string& folder, const std::string& name)
{
    // The empty test comes before MapStoredPath, so FileInFolder("", "Tickets.dbf") answers ""
    // rather than a name resolved from the root.
    if (folder.empty()) {
        return std::string();
    }
    return MapStoredPath(folder, name);
}

namespace {

// Page indexes of `tabs`.
constexpr int kProjectsPage = 1;
// Each index is passed to SelectPage by both the tool-bar button and the menu item of its page.
// The values follow the order of the pages of `tabs`, so a page inserted there shifts every index
// after it.
constexpr int kTicketsPage = 2;
constexpr int kSubTicketsPage = 3;
constexpr int kWorktimePage = 4;
constexpr int kContactsPage = 5;
constexpr int kListsPage = 6;
constexpr int kChangeLogPage = 7;
constexpr int kStatisticsPage = 8;
constexpr int kCodePage = 9;

// The LISTID of the job list, whose items the contact filter offers.
constexpr int kJobListId = 8;

// Binds a handler method under its name, run inside the window's handler guard.
template <class... Args>
void Bind(THandlerTable& handlers, Tmainfrm* form, const char* name, void (Tmainfrm::*method)(Args...))
{
    // Both captures are by value, so the stored function holds only the form and the member
    // pointer. The inner lambda takes the arguments by reference, which holds because RunHandler
    // calls it at once. A handler that throws has the window's pending edits cancelled before the
    // error goes on.
    handlers.Add(name, std::function<void(Args...)>([form, method](Args... args) {
                     form->RunHandler([&] { (form->*method)(args...); });
                 }));
}

}  // namespace

void Tmainfrm::RegisterClass()
{
    RegisterKitButtonClasses();
    RegisterLangKitClasses();
    RegisterDBClasses();
    RegisterDataControlClasses();
    RegisterKitDialogClasses();
    SuKitStart();
    // The static local makes the class registration run only on the first call; the library
    // registrations above it run on every call, once for each window constructed.
    static const bool registered = [] {
        TClassRegistration<Tmainfrm, TForm>("Tmainfrm");
        return true;
    }();
    (void)registered;
}

Tmainfrm::Tmainfrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    // Set before LoadForm, so code that runs while the form is read already finds the window
    // through the global.
    mainfrm = this;
    SetName("mainfrm");
    // The tables exist before the description is read, so that the data sources and the
    // data-aware controls find them when FormCreate opens them.
    CreateTables();
    // The table is filled completely before LoadForm receives it; a handler bound after LoadForm
    // would reach no component.
    THandlerTable handlers;
    BindHandlers(handlers);
    BindGridHandlers(handlers);
    BindFilterHandlers(handlers);
    BindSubTicketHandlers(handlers);
    BindProjectHandlers(handlers);
    BindListHandlers(handlers);
    BindContactHandlers(handlers);
    BindCodeHandlers(handlers);
    BindWorkTimeHandlers(handlers);
    BindReportHandlers(handlers);
    BindAdministrationHandlers(handlers);
    BindExportHandlers(handlers);
    BindHelpHandlers(handlers);
    BindImportHandlers(handlers);
    BindMainHandler(handlers, this, "aboutClick", &Tmainfrm::aboutClick);
    // FormCreate runs at the end of the reading, once every component is there.
    handlers.Add("FormCreate", TNotifyEvent([this](TObject* sender) {
                     FindComponents();
                     CreateAdministrationComponents();
                     CreateExportComponents();
                     RunHandler([&] { FormCreate(sender); });
                 }));
    LoadForm(&handlers);
}

Tmainfrm::~Tmainfrm()
{
    // Each Close failure is swallowed inside the loop, so one table that fails does not keep the
    // tables after it open.
    DoDestroy();
    // The tables close before the form's components go (the work-time table closes here).
    for (TXbSmartDBF* table : Tables()) {
        if (table != nullptr) {
            try {
                table->Close();
            } catch (...) {
                // The window is going; a table that cannot close cleanly is left to its destructor.
            }
        }
    }
    if (mainfrm == this) {
        mainfrm = nullptr;
    }
    if (SettingsIni == settingsIni_.get()) {
        SettingsIni = nullptr;
    }
    if (OnlineIni == onlineIni_.get()) {
        OnlineIni = nullptr;
    }
}

void Tmainfrm::BindHandlers(THandlerTable& handlers)
{
    Bind(handlers, this, "FormClose", &Tmainfrm::FormClose);
    Bind(handlers, this, "FormResize", &Tmainfrm::FormResize);
    Bind(handlers, this, "startuptimerTimer", &Tmainfrm::startuptimerTimer);
    Bind(handlers, this, "btn_exitClick", &Tmainfrm::btn_exitClick);
    Bind(handlers, this, "btn_projectClick", &Tmainfrm::btn_projectClick);
    Bind(handlers, this, "btn_ticketClick", &Tmainfrm::btn_ticketClick);
    Bind(handlers, this, "btn_subticketClick", &Tmainfrm::btn_subticketClick);
    Bind(handlers, this, "btn_worktimeClick", &Tmainfrm::btn_worktimeClick);
    Bind(handlers, this, "btn_contactsClick", &Tmainfrm::btn_contactsClick);
    Bind(handlers, this, "btn_listsClick", &Tmainfrm::btn_listsClick);
    Bind(handlers, this, "btn_changelogClick", &Tmainfrm::btn_changelogClick);
    Bind(handlers, this, "btn_statisticsClick", &Tmainfrm::btn_statisticsClick);
    Bind(handlers, this, "btn_codedatabaseClick", &Tmainfrm::btn_codedatabaseClick);
    Bind(handlers, this, "Projects1Click", &Tmainfrm::Projects1Click);
    Bind(handlers, this, "Tickets1Click", &Tmainfrm::Tickets1Click);
    Bind(handlers, this, "SubTickets1Click", &Tmainfrm::SubTickets1Click);
    Bind(handlers, this, "Worktime1Click", &Tmainfrm::Worktime1Click);
    Bind(handlers, this, "Contacts1Click", &Tmainfrm::Contacts1Click);
    Bind(handlers, this, "Lists1Click", &Tmainfrm::Lists1Click);
    Bind(handlers, this, "ChangeLog1Click", &Tmainfrm::ChangeLog1Click);
    Bind(handlers, this, "Statistics1Click", &Tmainfrm::Statistics1Click);
    Bind(handlers, this, "CodeDatabase1Click", &Tmainfrm::CodeDatabase1Click);
    Bind(handlers, this, "KitButton14Click", &Tmainfrm::KitButton14Click);
    Bind(handlers, this, "Modificationoftheprojectownership1Click", &Tmainfrm::Modificationoftheprojectownership1Click);
    Bind(handlers, this, "Add1Click", &Tmainfrm::Add1Click);
    Bind(handlers, this, "newticketbtnClick", &Tmainfrm::newticketbtnClick);
    Bind(handlers, this, "Edit1Click", &Tmainfrm::Edit1Click);
    Bind(handlers, this, "Delete1Click", &Tmainfrm::Delete1Click);
    Bind(handlers, this, "tab1Show", &Tmainfrm::tab1Show);
    Bind(handlers, this, "tab2Show", &Tmainfrm::tab2Show);
    Bind(handlers, this, "tab3Show", &Tmainfrm::tab3Show);
    Bind(handlers, this, "tab16Show", &Tmainfrm::tab16Show);
    Bind(handlers, this, "tab6Show", &Tmainfrm::tab6Show);
    Bind(handlers, this, "tab17Show", &Tmainfrm::tab17Show);
    Bind(handlers, this, "tab4Show", &Tmainfrm::tab4Show);
    Bind(handlers, this, "ViewPanel1Click", &Tmainfrm::ViewPanel1Click);
    Bind(handlers, this, "ViewLeftProjectListPanel1Click", &Tmainfrm::ViewLeftProjectListPanel1Click);
    Bind(handlers, this, "ApplicationEvents1Message", &Tmainfrm::ApplicationEvents1Message);
}

// Each Get raises EComponentError when the name is missing or names another class, so a component
// renamed in the form stops construction here rather than leaving a null pointer.
void Tmainfrm::FindComponents()
{
    tabs = Get<TPageControl>("tabs");
    sb_panel = Get<TStatusBar>("sb_panel");
    messages = Get<TMemo>("messages");
    note = Get<TMemo>("note");
    quickstart = Get<TRichEdit>("quickstart");
    toolbar = Get<TToolBar>("toolbar");
    startuptimer = Get<TTimer>("startuptimer");
    serverlist = Get<TListBox>("serverlist");
    fieldlist = Get<TComboBox>("fieldlist");
    filtervalue = Get<TComboBox>("filtervalue");
    operation = Get<TComboBox>("operation");
    activeproduct = Get<TDBEdit>("activeproduct");
    // The status bar names the active project whenever it changes (a new, edited or chosen
    // project), not only after a click on the project list.
    activeproduct->OnChange = [this](TObject*) { ShowActiveProject(); };
    // A language file sets the project panel to its bare prefix; after every language change
    // the panel names the active project again.
    Get<TLangTranslator>("lngtranslator")->AfterTranslate = [this](TObject*) { ShowActiveProject(); };
    activeticket = Get<TDBEdit>("activeticket");
    activesubticket = Get<TDBEdit>("activesubticket");
    viewpanel = Get<TPanel>("viewpanel");
    leftprojectspanel = Get<TPanel>("leftprojectspanel");
    projectsplitter = Get<TSplitter>("projectsplitter");
    subpanel = Get<TPanel>("subpanel");
    leftpanel = Get<TPanel>("leftpanel");
    trayicon = Get<TSuTrayIcon>("trayicon");
    GtVersionInfo1 = Get<TGtVersionInfo>("GtVersionInfo1");
    aboutdlg = Get<TKitAboutDlg>("aboutdlg");
    ViewPanel1 = Get<TMenuItem>("ViewPanel1");
    ViewLeftProjectListPanel1 = Get<TMenuItem>("ViewLeftProjectListPanel1");
    productgrid = Get<TDBGrid>("productgrid");
    projectgrid = Get<TDBGrid>("projectgrid");
    maingrid = Get<TDBGrid>("maingrid");
    subgrid = Get<TDBGrid>("subgrid");
    listgrid = Get<TDBGrid>("listgrid");
    contactgrid = Get<TDBGrid>("contactgrid");
    workgrid = Get<TDBGrid>("workgrid");
    codegrid = Get<TDBGrid>("codegrid");
    grids_ = {productgrid, projectgrid, maingrid, subgrid, listgrid, contactgrid, workgrid, codegrid};

    // The data sources of the form show the tables the window made.
    Get<TDataSource>("maincon")->SetDataSet(maindb);
    Get<TDataSource>("subcon")->SetDataSet(subdb);
    Get<TDataSource>("appscon")->SetDataSet(appsdb);
    Get<TDataSource>("listcon")->SetDataSet(listdb);
    Get<TDataSource>("contactcon")->SetDataSet(contactdb);
    Get<TDataSource>("workcon")->SetDataSet(workdb);
    Get<TDataSource>("codecon")->SetDataSet(codedb);
}

std::vector<TXbSmartDBF*> Tmainfrm::Tables() const
{
    // The import tables can be null; every loop over this list in this file skips null entries.
    return {maindb, subdb, appsdb, listdb, contactdb, workdb, codedb, importdb, importcontact};
}

// ---------------------------------------------------------------------------------------------
// Guards

void Tmainfrm::CancelPendingEdits() noexcept
{
    // Only tables in insert or edit state are cancelled; browsing or closed tables are left as
    // they are. Each Cancel error is swallowed, so this noexcept function never ends the program.
    for (TXbSmartDBF* table : Tables()) {
        if (table == nullptr) {
            continue;
        }
        const TDataSetState state = table->State();
        if (state == TDataSetState::dsInsert || state == TDataSetState::dsEdit) {
            try {
                table->Cancel();
            } catch (...) {
                // Cancelling only drops the record buffer; nothing more can be done here.
            }
        }
    }
}

void Tmainfrm::RunHandler(const std::function<void()>& action)
{
    // `throw;` rethrows the caught object itself, so the caller sees the handler's own exception
    // type after the edits are cancelled.
    try {
        action();
    } catch (...) {
        CancelPendingEdits();
        throw;
    }
}

bool Tmainfrm::RunCatchAll(const std::function<void()>& action)
{
    // Only Exception and its subclasses are caught; any other throw passes through without
    // cancelling edits or showing a box.
    try {
        action();
        return true;
    } catch (const Exception& error) {
        CancelPendingEdits();
        if (Application != nullptr) {
            Application->ShowException(error);
        } else {
            ShowErrorBox(error.Message());
        }
        return false;
    }
}

void Tmainfrm::ShowErrorBox(const std::string& text)
{
    MessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// ---------------------------------------------------------------------------------------------
// Message table

std::string Tmainfrm::Message(int n) const
{
    // Out-of-range numbers give an empty text instead of an error. With 60 lines, Message(60) and
    // Message(-1) are both "".
    if (messages == nullptr || n < 0 || n >= messages->Lines().Count()) {
        return std::string();
    }
    return messages->Lines()[n];
}

std::string Tmainfrm::MissingUpdaterMessage() const
{
    constexpr int kUpdaterMissing = 62;
    constexpr int kUpdaterMissingBuiltIn = 8;
    if (messages != nullptr && messages->Lines().Count() > kUpdaterMissing) {
        return Message(kUpdaterMissing);
    }
    return Message(kUpdaterMissingBuiltIn);
}

void Tmainfrm::ShowTrayBalloon(const std::string& text)
{
    trayicon->SetInfoType(TSuTrayIconInfoType::tiiWarning);
    trayicon->SetInfoText(text);
    trayicon->ShowBalloon();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Tmainfrm::SelectPage(int index)
{
    tabs->SetActivePageIndex(index);
}

void Tmainfrm::btn_projectClick(TObject*) { SelectPage(kProjectsPage); }
void Tmainfrm::btn_ticketClick(TObject*) { SelectPage(kTicketsPage); }
void Tmainfrm::btn_subticketClick(TObject*) { SelectPage(kSubTicketsPage); }
void Tmainfrm::btn_worktimeClick(TObject*) { SelectPage(kWorktimePage); }
void Tmainfrm::btn_contactsClick(TObject*) { SelectPage(kContactsPage); }
void Tmainfrm::btn_listsClick(TObject*) { SelectPage(kListsPage); }
void Tmainfrm::btn_changelogClick(TObject*) { SelectPage(kChangeLogPage); }
void Tmainfrm::btn_statisticsClick(TObject*) { SelectPage(kStatisticsPage); }
void Tmainfrm::btn_codedatabaseClick(TObject*) { SelectPage(kCodePage); }
void Tmainfrm::Projects1Click(TObject*) { SelectPage(kProjectsPage); }
void Tmainfrm::Tickets1Click(TObject*) { SelectPage(kTicketsPage); }
void Tmainfrm::SubTickets1Click(TObject*) { SelectPage(kSubTicketsPage); }
void Tmainfrm::Worktime1Click(TObject*) { SelectPage(kWorktimePage); }
void Tmainfrm::Contacts1Click(TObject*) { SelectPage(kContactsPage); }
void Tmainfrm::Lists1Click(TObject*) { SelectPage(kListsPage); }
void Tmainfrm::ChangeLog1Click(TObject*) { SelectPage(kChangeLogPage); }
void Tmainfrm::Statistics1Click(TObject*) { SelectPage(kStatisticsPage); }
void Tmainfrm::CodeDatabase1Click(TObject*) { SelectPage(kCodePage); }

void Tmainfrm::ShowWindowModal(const std::string& name)
{
    // The windows the program creates at start are owned by the application.
    if (Application == nullptr) {
        return;
    }
    // A name that is missing, or that names a component that is no form, does nothing.
    if (auto* form = dynamic_cast<TCustomForm*>(Application->FindComponent(name))) {
        form->ShowModal();
    }
}

void Tmainfrm::KitButton14Click(TObject*)
{
    ShowWindowModal("settingsfrm");
}

// ---------------------------------------------------------------------------------------------
// Page show handlers

void Tmainfrm::tab1Show(TObject*) {}

void Tmainfrm::tab2Show(TObject*) {}

void Tmainfrm::tab3Show(TObject*)
{
    // On a closed table the page shows as it is. Otherwise the sub-tickets are narrowed to the
    // active ticket's id and the row buttons start disabled, since no row is chosen yet; a cell
    // click enables them again.
    if (!subdb->Active()) {
        return;
    }
    ApplyFilter(*subdb, FieldEqualsFilter("TICKETID", activeticket->Text()));
    for (const char* name : {"sub_btn_edit", "sub_btn_delete", "sub_btn_attach", "sub_btn_link"}) {
        Get<TControl>(name)->SetEnabled(false);
    }
    subdb->First();
}

void Tmainfrm::tab16Show(TObject*)
{
    if (!workdb->Active()) {
        return;
    }
    // Narrows the work-time entries to the active ticket's id and moves to the first of them.
    ApplyFilter(*workdb, FieldEqualsFilter("TICKETID", activeticket->Text()));
    workdb->First();
}

void Tmainfrm::tab6Show(TObject*)
{
    if (!listdb->Active()) {
        return;
    }
    auto* contactfilter = Get<TComboBox>("contactfilter");
    TStrings& items = contactfilter->Items();
    // The list is rebuilt on every show of the page. The empty first item comes before the job
    // titles. The scan walks the whole list table from First and keeps only the rows whose LISTID
    // is kJobListId.
    items.Clear();
    items.Add("");
    TControlsOff controlsOff(*listdb);
    listdb->First();
    while (!listdb->Eof()) {
        if (listdb->Fields().Fields(0)->AsInteger() == kJobListId) {
            AddUnique(items, listdb->Fields().Fields(2)->AsString());
        }
        listdb->Next();
    }
}

void Tmainfrm::tab17Show(TObject*)
{
    // The memo stays empty until the change log is made again for the active project version.
    Get<TMemo>("changelog")->Clear();
}

void Tmainfrm::tab4Show(TObject*)
{
    auto* pages = Get<TPageControl>("pages");
    TTabSheet* first = pages->Pages(0);
    // The first inner page's show handler runs either way: when that page is already active,
    // selecting it again would not show it anew, so its OnShow is called directly; otherwise
    // selecting it fires the handler.
    if (pages->ActivePage() == first) {
        if (first->OnShow) {
            first->OnShow(first);
        }
    } else {
        pages->SetActivePage(first);
    }
}

// ---------------------------------------------------------------------------------------------
// Panels

void Tmainfrm::ViewPanel1Click(TObject*)
{
    // The stored setting and the menu check both follow the panel's new visibility.
    viewpanel->SetVisible(!viewpanel->Visible());
    WriteSetting(*SettingsIni, Setting::ShowViewPanel, viewpanel->Visible());
    ViewPanel1->SetChecked(viewpanel->Visible());
}

void Tmainfrm::ViewLeftProjectListPanel1Click(TObject*)
{
    // The splitter and the panel are each inverted on their own, so they must start with the same
    // visibility; the setting and the check mark follow the panel.
    projectsplitter->SetVisible(!projectsplitter->Visible());
    leftprojectspanel->SetVisible(!leftprojectspanel->Visible());
    WriteSetting(*SettingsIni, Setting::ShowProjectPanel, leftprojectspanel->Visible());
    ViewLeftProjectListPanel1->SetChecked(leftprojectspanel->Visible());
}

void Tmainfrm::FormResize(TObject*)
{
    // FormResize can run before FindComponents has set these pointers, for example while the form
    // is being read, so both are checked.
    if (quickstart != nullptr) {
        quickstart->Repaint();
    }
    if (sb_panel != nullptr) {
        sb_panel->Repaint();
    }
}

// ---------------------------------------------------------------------------------------------
// Hidden areas

void Tmainfrm::ApplyHiddenTabs()
{
    // Requires SettingsIni to be open, since it is dereferenced without a test. Every page, button
    // and menu name must exist in the form, or Get raises EComponentError part-way through.
    const TCustomIniFile& ini = *SettingsIni;
    if (ReadSetting(ini, Setting::HideQuickStart)) {
        Get<TTabSheet>("firstpage")->SetTabVisible(false);
    }
    auto apply = [this, &ini](const TBooleanSetting& key, const char* page, std::initializer_list<const char*> controls,
                              std::initializer_list<const char*> items) {
        // Each Hide setting hides its page's tab together with its tool-bar buttons and menu
        // items; an unset setting shows them all.
        const bool visible = !ReadSetting(ini, key);
        Get<TTabSheet>(page)->SetTabVisible(visible);
        for (const char* name : controls) {
            Get<TControl>(name)->SetVisible(visible);
        }
        for (const char* name : items) {
            Get<TMenuItem>(name)->SetVisible(visible);
        }
    };
    apply(Setting::HideSubTicket, "tab3", {"btn_subticket"}, {"SubTickets1", "Addasubtickettothisactivity1"});
    apply(Setting::HideWorkTime, "tab16", {"btn_worktime", "addticketworkbtn", "addsubticketworkbtn"},
          {"Worktime1", "Addworktimeentrytothisactivity1", "Addworktimeentrytothisactivity2"});
    apply(Setting::HideContacts, "tab6", {"btn_contacts"}, {"newcontact", "Contacts1"});
    apply(Setting::HideLists, "tab7", {"btn_lists"}, {"Lists1", "newlist"});
    apply(Setting::HideChangeLog, "tab17", {"btn_changelog"}, {"ChangeLog1"});
    apply(Setting::HideCode, "tab18", {"btn_codedatabase"}, {"CodeDatabase1"});
    // Hidden buttons leave no gap.
    toolbar->AlignControls();
}

// ---------------------------------------------------------------------------------------------
// Mouse wheel

void Tmainfrm::ApplicationEvents1Message(TMsg& message, bool&)
{
    // Read every time, so a change in the settings window applies at once.
    const bool wheelMovesRows = SettingsIni == nullptr || ReadSetting(*SettingsIni, Setting::MouseMove);
    if (!wheelMovesRows || message.Message != WM_MOUSEWHEEL) {
        return;
    }
    // The high word of WParam is the signed wheel delta. 0x0078 (120) turns the wheel away from
    // the user and becomes VK_UP; 0xFF88 (-120) becomes VK_DOWN.
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>((message.WParam >> 16) & 0xFFFFu));
    // The message is rewritten in place and not marked handled, so its window receives an up or
    // down key press instead of the wheel. LParam is cleared because a key message does not carry
    // the mouse position.
    message.Message = WM_KEYDOWN;
    message.WParam = delta >= 1 ? VK_UP : VK_DOWN;
    message.LParam = 0;
}
