// The main window's table administration: the column setup of its grids with their layout
// files, packing of the tables, record search in the ticket and sub-ticket tables, and the
// opening of another ticket table.
#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "dbf/XbDBFDataSet.h"
#include "export/GtDBFind.h"
#include "export/GtDBGSet.h"
#include "platform/db/DataSource.h"
#include "platform/gui/Dialogs.h"
#include "app/tables/TrackerTables.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Builds one grid setup dialog for each of seven grids and one record search dialog each for the
// ticket and sub-ticket data sources, storing each dialog in its window member through a member
// pointer. Menu handlers run those dialogs, and after each run a setup dialog writes its grid's
// columns to the layout file found at the grid's position in grids_ within kGridLayoutFiles. The
// pack handlers share PackTable, which reports how many records a pack removed. The open handler
// closes the ticket and sub-ticket tables, opens the chosen ticket file and any sub-ticket file
// beside it, records the choice in the settings and reloads both grid layouts.
struct TSetupComponent {
    const char* Name;
    TGtSetDBGridDialog* Tmainfrm::*Member;
    TDBGrid* Tmainfrm::*Grid;
};

// Each entry pairs a component name with the member that receives the new dialog and the grid that
// dialog edits; CreateAdministrationComponents walks the entries in this order.
constexpr TSetupComponent kSetups[] = {
    {"maingridsetup", &Tmainfrm::maingridsetup, &Tmainfrm::maingrid},
    {"subgridsetup", &Tmainfrm::subgridsetup, &Tmainfrm::subgrid},
    {"productgridsetup", &Tmainfrm::productgridsetup, &Tmainfrm::productgrid},
    {"listgridsetup", &Tmainfrm::listgridsetup, &Tmainfrm::listgrid},
    {"contactgridsetup", &Tmainfrm::contactgridsetup, &Tmainfrm::contactgrid},
    {"workgridsetup", &Tmainfrm::workgridsetup, &Tmainfrm::workgrid},
    {"codegridsetup", &Tmainfrm::codegridsetup, &Tmainfrm::codegrid},
};

// A null setup, as before CreateAdministrationComponents has run, makes the menu click do nothing.
void RunSetup(TGtSetDBGridDialog* setup)
{
    if (setup != nullptr) {
        setup->Execute();
    }
}

}  // namespace

void Tmainfrm::CreateAdministrationComponents()
{
    for (const TSetupComponent& component : kSetups) {
        auto* setup = new TGtSetDBGridDialog(this);
        setup->SetName(component.Name);
        // The grid pointer is read at creation, so each grid member must already be set when this
        // method runs; the lambda keeps this pointer, not the member.
        TDBGrid* grid = this->*component.Grid;
        setup->SetDBGrid(grid);
        // After OK and after Cancel alike the grid's columns go to its layout file.
        setup->OnAfterExecute = [this, grid](TObject*) {
            // The grid's index in grids_ picks its file in kGridLayoutFiles; a grid not listed in
            // grids_ saves nothing.
            const auto at = std::find(grids_.begin(), grids_.end(), grid);
            if (at != grids_.end()) {
                grid->Columns().SaveToFile(MapStoredPath(ApplicationFolder(), kGridLayoutFiles[at - grids_.begin()]));
            }
        };
        this->*component.Member = setup;
    }
    // Each search dialog gets the data source found under the given component name, maincon for
    // tickets and subcon for sub-tickets.
    struct TFindComponent {
        const char* Name;
        TGtDBFindDialog* Tmainfrm::*Member;
        const char* Source;
    };
    const TFindComponent finds[] = {{"mainfind", &Tmainfrm::mainfind, "maincon"}, {"subfind", &Tmainfrm::subfind, "subcon"}};
    for (const TFindComponent& component : finds) {
        auto* find = new TGtDBFindDialog(this);
        find->SetName(component.Name);
        find->Caption = "Record search";
        find->DataSource = Get<TDataSource>(component.Source);
        // The dialog is shown to the user and reports its result, matching from the start of a
        // value and searching from the first record.
        find->ShowDialog = true;
        find->FindMode = TGtFindMode::fmBeginPart;
        find->FindScore = TGtFindScore::fsFromFirst;
        find->SayResult = true;
        this->*component.Member = find;
    }
}

// Each handler runs one setup dialog; MenuItem1Click is the one for the work grid.
void Tmainfrm::TableSetup1Click(TObject*) { RunSetup(maingridsetup); }
void Tmainfrm::TableSetup2Click(TObject*) { RunSetup(subgridsetup); }
void Tmainfrm::TableSetup3Click(TObject*) { RunSetup(productgridsetup); }
void Tmainfrm::TableSetup4Click(TObject*) { RunSetup(listgridsetup); }
void Tmainfrm::TableSetup5Click(TObject*) { RunSetup(contactgridsetup); }
void Tmainfrm::MenuItem1Click(TObject*) { RunSetup(workgridsetup); }
void Tmainfrm::TableSetup6Click(TObject*) { RunSetup(codegridsetup); }

void Tmainfrm::PackTable(TXbSmartDBF& table)
{
    // An inactive table is left untouched and no message is shown.
    if (!table.Active()) {
        return;
    }
    // The count is of the whole file: a filter is switched off for the pack and set again after.
    const bool filtered = table.Filtered();
    const std::string filter = table.Filter();
    if (filtered) {
        table.SetFiltered(false);
    }
    // With the filter off, the count covers every record; for example 120 before and 115 after
    // shows the message followed by 5.
    const int before = table.RecordCount();
    table.Pack(false);
    // RecordCount is read again only after a close and reopen of the packed file.
    table.Close();
    table.Open();
    const int after = table.RecordCount();
    if (filtered) {
        // The saved filter text is reapplied through ApplyFilter rather than by only setting
        // Filtered back.
        ApplyFilter(table, filter);
    }
    ShowMessage(Message(4) + std::to_string(before - after));
}

// Each handler packs one table; the code table's handler is the last.
void Tmainfrm::Compressmaindatabase1Click(TObject*) { PackTable(*maindb); }
void Tmainfrm::Compresssubticketdatabase1Click(TObject*) { PackTable(*subdb); }
void Tmainfrm::Compressproductdatabase1Click(TObject*) { PackTable(*appsdb); }
void Tmainfrm::Compresslistdatabase1Click(TObject*) { PackTable(*listdb); }
void Tmainfrm::Compresscontactdatabase1Click(TObject*) { PackTable(*contactdb); }
void Tmainfrm::Compressworktimedatabase1Click(TObject*) { PackTable(*workdb); }
void Tmainfrm::Finalremovalofthedeletedentries1Click(TObject*) { PackTable(*codedb); }

namespace {

// The chosen file as the settings keep it: relative to the program folder when it lies inside.
std::string StoredDatabasePath(const std::string& fileName)
{
    const std::string folder = ApplicationFolder();
    if (fileName.size() > folder.size() && fileName.compare(0, folder.size(), folder) == 0) {
        return fileName.substr(folder.size());
    }
    return fileName;
}

}  // namespace

void Tmainfrm::btn_openClick(TObject*)
{
    RunCatchAll([this] {
        auto* od = Get<TOpenDialog>("od");
        od->InitialDir = MapStoredPath(ApplicationFolder(), "databases");
        // A cancelled dialog or a missing file leaves both tables as they were.
        if (!od->Execute() || !FileExists(od->FileName)) {
            return;
        }
        const std::string ticketFile = ExpandFileName(od->FileName);
        struct TTableControls {
            TXbSmartDBF* Table;
            std::vector<const char*> Buttons;
            int StatusPanel;
            const char* Location;
        };
        // Status panel 1 belongs to the ticket table and panel 3 to the sub-ticket table; the
        // ticket entry also disables the button for adding sub-tickets.
        const TTableControls controls[] = {
            {maindb, {"main_btn_add", "main_btn_edit", "main_btn_delete", "add_sub_btn"}, 1, "dblocation"},
            {subdb, {"sub_btn_add", "sub_btn_edit", "sub_btn_delete"}, 3, "subdblocation"},
        };
        for (const TTableControls& table : controls) {
            if (!table.Table->Active()) {
                continue;
            }
            // Each open table is refreshed before it closes, then loses its buttons, panel text,
            // filter and shown location.
            table.Table->Refresh();
            table.Table->Close();
            for (const char* name : table.Buttons) {
                Get<TControl>(name)->SetEnabled(false);
            }
            sb_panel->Panels().Items(table.StatusPanel)->SetText("");
            table.Table->SetFiltered(false);
            Get<TEdit>(table.Location)->SetText("");
        }

        // The ticket table is opened whether or not it was open before.
        maindb->DBFFileName = ticketFile;
        maindb->Open();
        Get<TEdit>("dblocation")->SetText(ticketFile);
        WriteSetting(*SettingsIni, Setting::LastUsed, StoredDatabasePath(ticketFile));
        // Only adding is enabled for the new table; edit and delete stay off.
        Get<TControl>("main_btn_add")->SetEnabled(true);
        Get<TControl>("main_btn_edit")->SetEnabled(false);
        Get<TControl>("main_btn_delete")->SetEnabled(false);

        // The sub-tickets of the chosen table lie beside it.
        const std::string subFile = FileInFolder(ExcludeTrailingPathDelimiter(ExtractFilePath(ticketFile)),
                                                 TrackerTableLayout(TTrackerTable::Subtickets).FileName);
        // Without a sub-ticket file beside the chosen table, the sub-ticket table stays closed and
        // its buttons stay disabled.
        if (FileExists(subFile)) {
            subdb->DBFFileName = subFile;
            subdb->Open();
            Get<TControl>("sub_btn_add")->SetEnabled(true);
            Get<TControl>("sub_btn_edit")->SetEnabled(false);
            Get<TControl>("sub_btn_delete")->SetEnabled(false);
            Get<TEdit>("subdblocation")->SetText(subFile);
        }

        for (TDBGrid* grid : {maingrid, subgrid}) {
            const auto at = std::find(grids_.begin(), grids_.end(), grid);
            // Layouts are read from the same files the setup dialogs write, found the same way
            // through grids_.
            LoadGridLayout(*grid, MapStoredPath(ApplicationFolder(), kGridLayoutFiles[at - grids_.begin()]));
        }
        // Product lists are refilled only after both tables have been opened.
        FillProductLists();
    });
}

void Tmainfrm::Find1Click(TObject*)
{
    // mainfind is created in CreateAdministrationComponents, which must have run before this
    // handler.
    mainfind->Execute();
}

void Tmainfrm::Find2Click(TObject*)
{
    subfind->Execute();
}

void Tmainfrm::BindAdministrationHandlers(THandlerTable& handlers)
{
    // Every handler is registered under a key equal to its method name.
    BindMainHandler(handlers, this, "TableSetup1Click", &Tmainfrm::TableSetup1Click);
    BindMainHandler(handlers, this, "TableSetup2Click", &Tmainfrm::TableSetup2Click);
    BindMainHandler(handlers, this, "TableSetup3Click", &Tmainfrm::TableSetup3Click);
    BindMainHandler(handlers, this, "TableSetup4Click", &Tmainfrm::TableSetup4Click);
    BindMainHandler(handlers, this, "TableSetup5Click", &Tmainfrm::TableSetup5Click);
    BindMainHandler(handlers, this, "MenuItem1Click", &Tmainfrm::MenuItem1Click);
    BindMainHandler(handlers, this, "TableSetup6Click", &Tmainfrm::TableSetup6Click);
    BindMainHandler(handlers, this, "Compressmaindatabase1Click", &Tmainfrm::Compressmaindatabase1Click);
    BindMainHandler(handlers, this, "Compresssubticketdatabase1Click", &Tmainfrm::Compresssubticketdatabase1Click);
    BindMainHandler(handlers, this, "Compressproductdatabase1Click", &Tmainfrm::Compressproductdatabase1Click);
    BindMainHandler(handlers, this, "Compresslistdatabase1Click", &Tmainfrm::Compresslistdatabase1Click);
    BindMainHandler(handlers, this, "Compresscontactdatabase1Click", &Tmainfrm::Compresscontactdatabase1Click);
    BindMainHandler(handlers, this, "Compressworktimedatabase1Click", &Tmainfrm::Compressworktimedatabase1Click);
    BindMainHandler(handlers, this, "Finalremovalofthedeletedentries1Click", &Tmainfrm::Finalremovalofthedeletedentries1Click);
    BindMainHandler(handlers, this, "Find1Click", &Tmainfrm::Find1Click);
    BindMainHandler(handlers, this, "Find2Click", &Tmainfrm::Find2Click);
    BindMainHandler(handlers, this, "btn_openClick", &Tmainfrm::btn_openClick);
}
