// The main window's nine table components and the opening of the seven tracker tables.
#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFCrypt.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Files.h"

namespace {

// The fixed password of the two enciphered tables (contacts and code database).
constexpr const char* kCryptPassword = "Rq4Hvz7K";

// One entry of CreateTables' list: the component name, the window member that receives the created
// table, and whether that table is enciphered.
struct TTableComponent {
    const char* Name;
    TXbSmartDBF* Tmainfrm::*Member;
    bool Enciphered;
};

}  // namespace

// Gives a table dBase III file storage, read-write exclusive access, Clipper locking for records
// and memo blobs, and deleted records hidden. The cipher is switched off before its method and
// password change and on again only for enciphered tables, so a plain table ends with no method,
// an empty password and the cipher off.
void ConfigureTrackerTable(TXbSmartDBF& table, bool enciphered)
{
    table.SetDbfVersion(xBaseVersion::xBaseIII);
    table.StorageType = TProxyStreamType::pstFile;
    table.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive);
    table.SetLockProtocol(LockProtocolType::lpClipperLock);
    table.SetLobLockProtocol(LockProtocolType::lpClipperLock);
    table.BufferSize = 4096;
    table.WaitBusyRes = 3000;
    table.SetLobBlockSize(512);
    table.SetSetDeleted(true);
    table.FastPostRecord = true;
    table.TrimInLocate = true;
    table.TrimCType = true;
    TXbDBFCrypt& crypt = table.Crypt();
    crypt.SetActive(false);
    crypt.SetCryptMethod(enciphered ? TCryptMethod::cmGost : TCryptMethod::cmNone);
    crypt.SetPassword(enciphered ? kCryptPassword : "");
    crypt.SetActive(enciphered);
}

// The table components are made here, in one place, with the settings a form description would
// give them; the rest of the window only knows them by their names.
void Tmainfrm::CreateTables()
{
    // Nine tables are made here, and three entries are marked enciphered: contactdb, codedb and
    // importcontact.
    static const TTableComponent components[] = {
        {"maindb", &Tmainfrm::maindb, false},       {"subdb", &Tmainfrm::subdb, false},
        {"appsdb", &Tmainfrm::appsdb, false},       {"listdb", &Tmainfrm::listdb, false},
        {"contactdb", &Tmainfrm::contactdb, true},  {"workdb", &Tmainfrm::workdb, false},
        {"codedb", &Tmainfrm::codedb, true},        {"importdb", &Tmainfrm::importdb, false},
        {"importcontact", &Tmainfrm::importcontact, true},
    };
    for (const TTableComponent& component : components) {
        // Created with the window as its constructor argument, named, configured, then stored
        // through the member pointer so the named member refers to it.
        auto* table = new TXbSmartDBF(this);
        table->SetName(component.Name);
        ConfigureTrackerTable(*table, component.Enciphered);
        this->*component.Member = table;
    }
}

void Tmainfrm::OpenTables()
{
    struct TTableStep {
        TXbSmartDBF* Table;
        TTrackerTable Layout;
        const char* Location;
        int MissingMessage;
    };

    // The products table must be there: when its path is empty or the file is missing, message 22
    // is shown and no table is opened at all.
    const std::string productFile = FileInFolder(DatabaseFolder, TrackerTableLayout(TTrackerTable::Products).FileName);
    if (productFile.empty() || !FileExists(productFile)) {
        ShowErrorBox(Message(22));
        return;
    }
    appsdb->DBFFileName = productFile;
    appsdb->Open();
    Get<TEdit>("productdblocation")->SetText(productFile);
    Get<TCheckBox>("showopen")->SetChecked(ReadSetting(*SettingsIni, Setting::ShowOpen));

    // Each of the remaining six tables is optional: a missing file shows that table's own message
    // and the loop goes on. importdb and importcontact are not opened here.
    const TTableStep steps[] = {
        {maindb, TTrackerTable::Tickets, "dblocation", 16},
        {subdb, TTrackerTable::Subtickets, "subdblocation", 17},
        {listdb, TTrackerTable::Lists, "listdblocation", 18},
        {contactdb, TTrackerTable::Contacts, "contactdblocation", 19},
        {workdb, TTrackerTable::Worktime, "workdblocation", 20},
        {codedb, TTrackerTable::Code, "codedblocation", 21},
    };
    for (const TTableStep& step : steps) {
        const std::string file = FileInFolder(DatabaseFolder, TrackerTableLayout(step.Layout).FileName);
        if (!FileExists(file)) {
            ShowErrorBox(Message(step.MissingMessage));
            continue;
        }
        step.Table->DBFFileName = file;
        step.Table->Open();
        // After the ticket or sub-ticket table opens, only adding is enabled; edit, delete and the
        // add-sub button start off.
        if (step.Table == maindb) {
            Get<TControl>("main_btn_add")->SetEnabled(true);
            Get<TControl>("main_btn_edit")->SetEnabled(false);
            Get<TControl>("main_btn_delete")->SetEnabled(false);
        } else if (step.Table == subdb) {
            Get<TControl>("sub_btn_add")->SetEnabled(true);
            for (const char* name : {"sub_btn_edit", "sub_btn_delete", "add_sub_btn"}) {
                Get<TControl>(name)->SetEnabled(false);
            }
            // Nothing to show until a ticket is chosen.
            subdb->SetFiltered(false);
            // The filter is switched off, its text set and switched on again, the same order
            // RestoreStartupFilter uses for the ticket table.
            subdb->SetFilter("TICKETID='START'");
            subdb->SetFiltered(true);
        }
        // Only tables whose file exists get their path shown in their location field.
        Get<TEdit>(step.Location)->SetText(file);
    }

    // Back to the project of the last session; a record number that is no record leaves the
    // table where it is.
    const int productId = ReadSetting(*SettingsIni, Setting::ProductID);
    // With 10 records, a stored ID of 0 or 12 fails the range test, and a record in range still
    // has to be accepted by the table before the table moves to it.
    if (productId >= 1 && productId <= appsdb->RecordCount() && appsdb->IsRecordAccepted(static_cast<uint32_t>(productId))) {
        appsdb->SetRecNo(productId);
    }
    // Marked loaded before the active project is shown and the saved filter restored.
    loaded_.Project = true;
    ShowActiveProject();
    RestoreStartupFilter();
}

// Puts back the quick filter and the ticket filter saved in the settings. The column is selected
// and fieldlistChange run for it before the value list's index and text are set.
void Tmainfrm::RestoreStartupFilter()
{
    const std::string columnText = ReadSetting(*SettingsIni, Setting::FilteredColumnS);
    const int column = ReadSetting(*SettingsIni, Setting::FilteredColumn);
    // An empty saved column text or a negative index leaves both quick filter controls as they
    // are.
    if (!columnText.empty() && column >= 0) {
        fieldlist->SetItemIndex(column);
        fieldlist->SetText(columnText);
        fieldlistChange(fieldlist);
        filtervalue->SetItemIndex(ReadSetting(*SettingsIni, Setting::FilteredValue));
        filtervalue->SetText(ReadSetting(*SettingsIni, Setting::FilteredValueS));
    }
    const std::string filter = ReadSetting(*SettingsIni, Setting::FilterString);
    // The ticket filter comes back only when its saved state is on and its text is not empty, and
    // the text passes through TicketFilterToRestore first.
    if (ReadSetting(*SettingsIni, Setting::FilteredState) && !filter.empty()) {
        maindb->SetFiltered(false);
        maindb->SetFilter(TicketFilterToRestore(filter));
        maindb->SetFiltered(true);
    }
}
