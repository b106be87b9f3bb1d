// The main window's grids: what a click, double click or popup on a row enables, how the
// dependent tables follow the selected project, ticket and sub-ticket, the attachment and
// web-link commands, the state icons of the ticket and sub-ticket grids, the open-ticket and
// open-sub-ticket counters and the project and version pick lists of other windows.
#include "app/editors/EditorSupport.h"
#include "app/common/FilterText.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "app/settings/Settings.h"
#include "app/editors/TicketEditor.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// Field positions are taken from the table enums as ints for Fields().Fields() lookups.
constexpr int kTicketAttachment = static_cast<int>(TTicketField::ATTACHMENT);
constexpr int kSubTicketAttachment = static_cast<int>(TSubticketField::ATTACHMENT);
constexpr int kTicketCompleted = static_cast<int>(TTicketField::COMPLETED);
constexpr int kTicketProduct = static_cast<int>(TTicketField::PRODUCT);
constexpr int kSubTicketCompleted = static_cast<int>(TSubticketField::COMPLETED);
constexpr int kProductClosed = static_cast<int>(TProductField::CLOSED);
constexpr int kListNoDelete = static_cast<int>(TListField::NODELETE);

// Icons of ImageList1.
constexpr int kIconCompleted = 0;
// These are positions in ImageList1. The image list must hold at least six images in this order.
constexpr int kIconStarted = 1;
constexpr int kIconNotStarted = 2;
constexpr int kIconReminderDue = 3;
constexpr int kIconDueReached = 4;
constexpr int kIconAttachment = 5;

// Status bar panels.
constexpr int kTicketPositionPanel = 1;
// Panel 3 shows the sub-ticket position and panel 4 the active project. Panel 1 holds the ticket
// position.
constexpr int kSubTicketPositionPanel = 3;
constexpr int kProjectPanel = 4;

// The positions of the fields the state icon is chosen from.
struct TStateFields {
    // The four field positions StateIcon reads. Tickets and sub-tickets each fill them from their
    // own enum.
    int Completed;
    int Due;
    int Reminder;
    int Started;
};
// Ticket fields for the state icon.
constexpr TStateFields kTicketStateFields{kTicketCompleted, static_cast<int>(TTicketField::DUE),
                                          static_cast<int>(TTicketField::REMINDERON),
                                          static_cast<int>(TTicketField::STARTED)};
// Sub-ticket fields for the state icon, used in the same way.
constexpr TStateFields kSubTicketStateFields{kSubTicketCompleted, static_cast<int>(TSubticketField::DUE),
                                             static_cast<int>(TSubticketField::REMINDERON),
                                             static_cast<int>(TSubticketField::STARTED)};

// True when the table is open and on a record.
bool OnRecord(const TDataSet& table)
{
    // All three must hold, so a table that is open but empty counts as having no current row.
    return table.Active() && !table.IsEmpty() && table.RecNo() >= 0;
}

std::string FieldText(const TDataSet& table, int position)
{
    // Reads the field at a position as text. The position must exist in the table.
    return table.Fields().Fields(position)->AsString();
}

// Adds the project of the ticket the table's fields read, when it has one.
void AddTicketProject(const TDataSet& tickets, TUniqueTexts& projects)
{
    // Tickets with an empty project add nothing.
    const std::string name = FieldText(tickets, kTicketProduct);
    if (!name.empty()) {
        projects.Add(name);
    }
}

// Runs `visit` for every record of the table with its filter switched off, then gives the
// filter and the record back.
void VisitWholeTable(TDataSet& table, const std::function<void()>& visit)
{
    // The walk object is made before anything moves and restored only after the inner block
    // closes. The TControlsOff guard is therefore released before the filter and record come back.
    TWholeTableWalk walk(table);
    {
        TControlsOff controlsOff(table);
        // The visit starts from the first record.
        table.First();
        VisitRecords(table, visit);
    }
    walk.Restore();
}

// A date field that is set and not after today.
bool DateReached(const TDataSet& table, int position, TDateTime today)
{
    const TField* field = table.Fields().Fields(position);
    // The text is checked before AsDateTime, so an empty date never counts. A date equal to today
    // counts as reached.
    return !field->AsString().empty() && field->AsDateTime() <= today;
}

int StateIcon(const TDataSet& table, const TStateFields& fields)
{
    // The time of day is cut off, so comparisons are by whole days.
    const TDateTime today = std::floor(Date());
    // The checks run in priority order: completed, then due date reached, then reminder reached,
    // then started, else not started. A completed ticket with a past due date still shows the
    // completed icon.
    if (table.Fields().Fields(fields.Completed)->AsBoolean()) {
        return kIconCompleted;
    }
    if (DateReached(table, fields.Due, today)) {
        return kIconDueReached;
    }
    if (DateReached(table, fields.Reminder, today)) {
        return kIconReminderDue;
    }
    if (!FieldText(table, fields.Started).empty()) {
        return kIconStarted;
    }
    return kIconNotStarted;
}

// The attachment file of the current record; empty when there is none or it does not exist.
std::string ExistingAttachment(const TDataSet& table, int position)
{
    const std::string name = FieldText(table, position);
    if (name.empty()) {
        return std::string();
    }
    // The stored name is joined to the attachment folder. An empty path or a missing file gives an
    // empty result.
    const std::string path = FileInFolder(AttachmentFolder, name);
    return !path.empty() && FileExists(path) ? path : std::string();
}

// The item list of a combo or list box.
TStrings* ItemsOf(TComponent* component)
{
    // A combo box is tried first, then a list box. Any other component, or null, gives null.
    if (auto* combo = dynamic_cast<TComboBox*>(component)) {
        return &combo->Items();
    }
    if (auto* list = dynamic_cast<TListBox*>(component)) {
        return &list->Items();
    }
    return nullptr;
}

// A control of another window of the program (windows are owned by the application); null
// when that window or control is not there.
TComponent* OtherWindowControl(const char* window, const char* control)
{
    // Without an application object no window can be found.
    if (Application == nullptr) {
        return nullptr;
    }
    TComponent* form = Application->FindComponent(window);
    // A missing window or control gives null rather than an error.
    return form != nullptr ? form->FindComponent(control) : nullptr;
}

}  // namespace

void Tmainfrm::BindGridHandlers(THandlerTable& handlers)
{
    // The names must match the grids' and popups' event names exactly.
    BindMainHandler(handlers, this, "productgridCellClick", &Tmainfrm::productgridCellClick);
    BindMainHandler(handlers, this, "maingridCellClick", &Tmainfrm::maingridCellClick);
    BindMainHandler(handlers, this, "subgridCellClick", &Tmainfrm::subgridCellClick);
    BindMainHandler(handlers, this, "workgridCellClick", &Tmainfrm::workgridCellClick);
    BindMainHandler(handlers, this, "contactgridCellClick", &Tmainfrm::contactgridCellClick);
    BindMainHandler(handlers, this, "listgridCellClick", &Tmainfrm::listgridCellClick);
    BindMainHandler(handlers, this, "codegridCellClick", &Tmainfrm::codegridCellClick);
    BindMainHandler(handlers, this, "productgridDblClick", &Tmainfrm::productgridDblClick);
    BindMainHandler(handlers, this, "maingridDblClick", &Tmainfrm::maingridDblClick);
    BindMainHandler(handlers, this, "subgridDblClick", &Tmainfrm::subgridDblClick);
    BindMainHandler(handlers, this, "workgridDblClick", &Tmainfrm::workgridDblClick);
    BindMainHandler(handlers, this, "contactgridDblClick", &Tmainfrm::contactgridDblClick);
    BindMainHandler(handlers, this, "listgridDblClick", &Tmainfrm::listgridDblClick);
    BindMainHandler(handlers, this, "codegridDblClick", &Tmainfrm::codegridDblClick);
    BindMainHandler(handlers, this, "mainpopupPopup", &Tmainfrm::mainpopupPopup);
    BindMainHandler(handlers, this, "subpopupPopup", &Tmainfrm::subpopupPopup);
    BindMainHandler(handlers, this, "productpopupPopup", &Tmainfrm::productpopupPopup);
    BindMainHandler(handlers, this, "projectpopupPopup", &Tmainfrm::projectpopupPopup);
    BindMainHandler(handlers, this, "main_btn_attachClick", &Tmainfrm::main_btn_attachClick);
    BindMainHandler(handlers, this, "Openattachment1Click", &Tmainfrm::Openattachment1Click);
    BindMainHandler(handlers, this, "sub_btn_attachClick", &Tmainfrm::sub_btn_attachClick);
    BindMainHandler(handlers, this, "Openattachment2Click", &Tmainfrm::Openattachment2Click);
    BindMainHandler(handlers, this, "main_btn_linkClick", &Tmainfrm::main_btn_linkClick);
    BindMainHandler(handlers, this, "sub_btn_linkClick", &Tmainfrm::sub_btn_linkClick);
    BindMainHandler(handlers, this, "maingridDrawColumnCell", &Tmainfrm::maingridDrawColumnCell);
    BindMainHandler(handlers, this, "subgridDrawColumnCell", &Tmainfrm::subgridDrawColumnCell);
}

// ---------------------------------------------------------------------------------------------
// Cell clicks

void Tmainfrm::ShowActiveProject()
{
    // The panel is written only when the status bar has at least five panels.
    if (sb_panel != nullptr && sb_panel->Panels().Count() > kProjectPanel) {
        sb_panel->Panels().Items(kProjectPanel)->SetText("PROJECT: " + activeproduct->Text());
    }
}

void Tmainfrm::productgridCellClick(TColumn*)
{
    // A click with no current product row leaves the buttons and the dependent tables as they are.
    if (!OnRecord(*appsdb)) {
        return;
    }
    // A chosen product row allows editing, deleting and creating a ticket.
    for (const char* name : {"editproductbtn", "editprojectbtn", "deleteproductbtn", "newticketbtn"}) {
        Get<TControl>(name)->SetEnabled(true);
    }
    if (maindb->Active()) {
        // The sub-ticket counter is cleared because the chosen ticket may no longer belong to the
        // new project.
        Get<TEdit>("opensubticket")->SetText("");
        ClearQuickFilterValues();
        // Setting the index does not run fieldlistChange, so the project filter is applied by hand
        // on the next line.
        fieldlist->SetItemIndex(0);
        ApplyFilter(*maindb, ProjectFilter());
        ShowActiveProject();
        // Sub-tickets are counted before tickets, because CountOpenTickets blanks the sub-ticket
        // counter when the project has no tickets, and that must win.
        CountOpenSubTickets();
        CountOpenTickets();
    }
    if (subdb->Active()) {
        // Sub-tickets follow the ticket id now shown in activeticket, and the grid goes back to
        // their first row.
        ApplyFilter(*subdb, FieldEqualsFilter("TICKETID", activeticket->Text()));
        subdb->First();
    }
}

void Tmainfrm::maingridCellClick(TColumn*)
{
    if (!OnRecord(*maindb)) {
        return;
    }
    // A chosen ticket allows editing, deleting, and adding a sub-ticket or a work entry.
    for (const char* name : {"main_btn_edit", "main_btn_delete", "add_sub_btn", "addticketworkbtn"}) {
        Get<TControl>(name)->SetEnabled(true);
    }
    // This shows the row position against the row count, such as "3 / 12".
    sb_panel->Panels().Items(kTicketPositionPanel)
        ->SetText(std::to_string(maindb->RecNo()) + " / " + std::to_string(maindb->RecordCount()));
    // The attachment and link buttons follow the ticket's attachment field.
    EnableAttachmentButtons(*maindb, kTicketAttachment, "main_btn_attach", "main_btn_link");
    // The same ticket filter text serves both the sub-ticket and the work tables.
    const std::string ticketFilter = FieldEqualsFilter("TICKETID", activeticket->Text());
    if (subdb->Active()) {
        ApplyFilter(*subdb, ticketFilter);
        // No sub-ticket is chosen yet among the new set, so its buttons go off until a sub-ticket
        // row is clicked.
        for (const char* name : {"sub_btn_edit", "sub_btn_delete", "sub_btn_attach", "sub_btn_link"}) {
            Get<TControl>(name)->SetEnabled(false);
        }
        subdb->First();
    }
    if (workdb->Active()) {
        // Work entries narrow to the ticket, whatever sub-ticket they belong to.
        ApplyFilter(*workdb, ticketFilter);
        workdb->First();
    }
    // The open-sub-ticket counter is recounted for the new ticket.
    CountOpenSubTickets();
}

void Tmainfrm::subgridCellClick(TColumn*)
{
    if (!OnRecord(*subdb)) {
        return;
    }
    // A chosen sub-ticket allows editing, deleting and adding work to it.
    for (const char* name : {"sub_btn_edit", "sub_btn_delete", "addsubticketworkbtn"}) {
        Get<TControl>(name)->SetEnabled(true);
    }
    sb_panel->Panels().Items(kSubTicketPositionPanel)
        ->SetText(std::to_string(subdb->RecNo()) + " / " + std::to_string(subdb->RecordCount()));
    // The sub-ticket's own attachment field drives its two buttons.
    EnableAttachmentButtons(*subdb, kSubTicketAttachment, "sub_btn_attach", "sub_btn_link");
    if (workdb->Active()) {
        // Work entries now narrow to both the ticket and the sub-ticket, so only the sub-ticket's
        // work shows.
        ApplyFilter(*workdb, FieldEqualsFilter("TICKETID", activeticket->Text()) + " and " +
                                 FieldEqualsFilter("SUBTICKET", activesubticket->Text()));
        workdb->First();
    }
}

void Tmainfrm::workgridCellClick(TColumn*)
{
    if (!OnRecord(*workdb)) {
        return;
    }
    // Only editing and deleting are enabled here. Adding work starts from the ticket or sub-ticket
    // buttons.
    Get<TControl>("editworkbtn")->SetEnabled(true);
    Get<TControl>("deleteworkbtn")->SetEnabled(true);
}

void Tmainfrm::contactgridCellClick(TColumn*)
{
    if (!OnRecord(*contactdb)) {
        return;
    }
    // The add button is enabled too, whatever state it had before.
    for (const char* name : {"editcontact", "deletecontact", "addcontact"}) {
        Get<TControl>(name)->SetEnabled(true);
    }
}

void Tmainfrm::listgridCellClick(TColumn*)
{
    if (!OnRecord(*listdb)) {
        return;
    }
    Get<TControl>("editlist")->SetEnabled(true);
    Get<TControl>("addlist")->SetEnabled(true);
    // A list entry with NODELETE set cannot be deleted through the button.
    Get<TControl>("deletelist")->SetEnabled(!listdb->Fields().Fields(kListNoDelete)->AsBoolean());
}

void Tmainfrm::codegridCellClick(TColumn*)
{
    if (!OnRecord(*codedb)) {
        return;
    }
    for (const char* name : {"editcodebtn", "deletecodebtn", "addcodebtn"}) {
        Get<TControl>(name)->SetEnabled(true);
    }
}

void Tmainfrm::EnableAttachmentButtons(TDataSet& table, int position, const char* attachButton, const char* linkButton)
{
    const std::string attachment = FieldText(table, position);
    auto* attach = Get<TControl>(attachButton);
    auto* link = Get<TControl>(linkButton);
    // An empty field turns both buttons off.
    if (attachment.empty()) {
        attach->SetEnabled(false);
        link->SetEnabled(false);
        return;
    }
    // The attach button needs a file that exists in the attachment folder, not just a name.
    attach->SetEnabled(!ExistingAttachment(table, position).empty());
    // The link button only checks for an "http" prefix. OpenWebLink applies a stricter check
    // before opening anything.
    link->SetEnabled(attachment.compare(0, 4, "http") == 0);
}

// ---------------------------------------------------------------------------------------------
// Double clicks

namespace {

// A double click acts as a click on the edit button, whether or not it is enabled.
void ClickEditButton(Tmainfrm& form, TDataSet& table, const char* button)
{
    if (!OnRecord(table)) {
        return;
    }
    TControl* control = form.Get<TControl>(button);
    // The handler is called directly, and a button with no handler gives nothing.
    if (control->OnClick) {
        control->OnClick(control);
    }
}

}  // namespace

// Each grid's double click goes to its own edit button, after the same current-row check.
void Tmainfrm::productgridDblClick(TObject*) { ClickEditButton(*this, *appsdb, "editproductbtn"); }
void Tmainfrm::maingridDblClick(TObject*) { ClickEditButton(*this, *maindb, "main_btn_edit"); }
void Tmainfrm::subgridDblClick(TObject*) { ClickEditButton(*this, *subdb, "sub_btn_edit"); }
void Tmainfrm::workgridDblClick(TObject*) { ClickEditButton(*this, *workdb, "editworkbtn"); }
void Tmainfrm::contactgridDblClick(TObject*) { ClickEditButton(*this, *contactdb, "editcontact"); }
void Tmainfrm::listgridDblClick(TObject*) { ClickEditButton(*this, *listdb, "editlist"); }
void Tmainfrm::codegridDblClick(TObject*) { ClickEditButton(*this, *codedb, "editcodebtn"); }

// ---------------------------------------------------------------------------------------------
// Popups

void Tmainfrm::mainpopupPopup(TObject*)
{
    // Add and table setup need only an open table. The record items need a current row.
    const char* const always[] = {"Add1", "TableSetup1"};
    const char* const onRecord[] = {"Edit1", "Delete1", "Addasubtickettothisactivity1",
                                    "Addworktimeentrytothisactivity1", "Export1"};
    const bool open = maindb->Active();
    const bool record = OnRecord(*maindb);
    for (const char* name : always) {
        Get<TMenuItem>(name)->SetEnabled(open);
    }
    for (const char* name : onRecord) {
        Get<TMenuItem>(name)->SetEnabled(record);
    }
    // Opening an attachment is offered only when the file exists.
    Get<TMenuItem>("Openattachment1")->SetEnabled(record && !ExistingAttachment(*maindb, kTicketAttachment).empty());
    // A popup on a row also turns the edit and delete buttons on. They are not turned off when
    // there is no row.
    if (record) {
        Get<TControl>("main_btn_edit")->SetEnabled(true);
        Get<TControl>("main_btn_delete")->SetEnabled(true);
    }
}

void Tmainfrm::subpopupPopup(TObject*)
{
    const char* const always[] = {"Add2", "TableSetup2"};
    const char* const onRecord[] = {"Edit2", "Delete2", "Addworktimeentrytothisactivity2", "Export2"};
    // The sub-ticket popup uses the same split between open table and current row, but it does not
    // touch the sub-ticket buttons.
    const bool open = subdb->Active();
    const bool record = OnRecord(*subdb);
    for (const char* name : always) {
        Get<TMenuItem>(name)->SetEnabled(open);
    }
    for (const char* name : onRecord) {
        Get<TMenuItem>(name)->SetEnabled(record);
    }
    // The sub-ticket attachment item follows whether the file exists.
    Get<TMenuItem>("Openattachment2")->SetEnabled(record && !ExistingAttachment(*subdb, kSubTicketAttachment).empty());
}

// Opening either popup replays a product-row click, so the buttons and dependent filters match the
// row under the popup.
void Tmainfrm::productpopupPopup(TObject*) { productgridCellClick(nullptr); }

void Tmainfrm::projectpopupPopup(TObject*) { productgridCellClick(nullptr); }

// ---------------------------------------------------------------------------------------------
// Attachments and web links

void Tmainfrm::OpenAttachment(TDataSet& table, int position)
{
    if (!OnRecord(table)) {
        return;
    }
    // A name whose file does not exist leads to no opening.
    const std::string path = ExistingAttachment(table, position);
    if (!path.empty()) {
        // The existing file is passed to the shell to open.
        ShellOpen(path);
    }
}

void Tmainfrm::OpenWebLink(TDataSet& table, int position)
{
    if (!OnRecord(table)) {
        return;
    }
    // Only web addresses go to the opener: a stored text that merely begins with "http" could
    // otherwise start a program or open a local file.
    const std::string address = FieldText(table, position);
    // A text that fails IsWebAddress is ignored without a message.
    if (IsWebAddress(address)) {
        ShellOpen(address);
    }
}

// Each button and its matching menu item share one method, so both act the same.
void Tmainfrm::main_btn_attachClick(TObject*) { OpenAttachment(*maindb, kTicketAttachment); }
void Tmainfrm::Openattachment1Click(TObject*) { OpenAttachment(*maindb, kTicketAttachment); }
void Tmainfrm::sub_btn_attachClick(TObject*) { OpenAttachment(*subdb, kSubTicketAttachment); }
void Tmainfrm::Openattachment2Click(TObject*) { OpenAttachment(*subdb, kSubTicketAttachment); }
// The link commands read the same attachment field as the attachment commands. That field holds
// either a file name or a web address.
void Tmainfrm::main_btn_linkClick(TObject*) { OpenWebLink(*maindb, kTicketAttachment); }
void Tmainfrm::sub_btn_linkClick(TObject*) { OpenWebLink(*subdb, kSubTicketAttachment); }

// ---------------------------------------------------------------------------------------------
// State icons

int Tmainfrm::TicketStateIcon() const { return StateIcon(*maindb, kTicketStateFields); }

// Uses the sub-ticket fields with the same priority order as tickets.
int Tmainfrm::SubTicketStateIcon() const { return StateIcon(*subdb, kSubTicketStateFields); }

void Tmainfrm::DrawStateCell(TDBGrid& grid, const TRect& rect, TColumn* column, int icon, int attachmentPosition)
{
    // When ImageList1 is missing, no icon is drawn and the cell keeps its default look.
    const auto* images = dynamic_cast<const TImageList*>(FindComponent("ImageList1"));
    if (images == nullptr || column == nullptr) {
        return;
    }
    // The grid's data source and its table are used without a check here.
    TDataSet& table = *grid.DataSource()->DataSet();
    // The "A" column draws the attachment icon only when the file exists. "FLAG" draws the icon it
    // was given, and any other column is left to default drawing.
    if (column->FieldName() == "A") {
        if (ExistingAttachment(table, attachmentPosition).empty()) {
            return;
        }
        icon = kIconAttachment;
    } else if (column->FieldName() != "FLAG") {
        return;
    }
    TCanvas& canvas = grid.Canvas();
    // The cell is filled with the grid colour first, so the icon covers the cell's default text.
    canvas.Brush().SetColor(grid.Color());
    canvas.FillRect(rect);
    // This centres the icon across the cell. For example, with Left 100, Right 122 and a width of
    // 16, left is (222 - 16) / 2 = 103.
    const int left = static_cast<int>(std::lround((rect.Left + rect.Right - images->Width()) / 2.0));
    canvas.Draw(left, rect.Top, *images, icon);
}

void Tmainfrm::maingridDrawColumnCell(TObject*, const TRect& rect, int, TColumn* column, TGridDrawState)
{
    // Rows whose first field is empty get no icon.
    if (!maindb->Active() || FieldText(*maindb, 0).empty()) {
        return;
    }
    // The state icon is computed only for FLAG. Other columns pass the attachment icon, which
    // DrawStateCell uses for "A" and ignores otherwise.
    const int icon = column != nullptr && column->FieldName() == "FLAG" ? TicketStateIcon() : kIconAttachment;
    DrawStateCell(*maingrid, rect, column, icon, kTicketAttachment);
}

void Tmainfrm::subgridDrawColumnCell(TObject*, const TRect& rect, int, TColumn* column, TGridDrawState)
{
    if (!subdb->Active() || FieldText(*subdb, 0).empty()) {
        return;
    }
    // Same choice for sub-tickets, with their own state fields.
    const int icon = column != nullptr && column->FieldName() == "FLAG" ? SubTicketStateIcon() : kIconAttachment;
    DrawStateCell(*subgrid, rect, column, icon, kSubTicketAttachment);
}

// ---------------------------------------------------------------------------------------------
// Counters

void Tmainfrm::CountOpenTickets(TStrings* ticketProjects)
{
    // The counter starts at "0", so a closed table shows zero.
    auto* openticket = Get<TEdit>("openticket");
    openticket->SetText("0");
    if (!maindb->Active()) {
        return;
    }
    // The previous filter state and text are saved so the count can use the project filter and
    // then hand the user's filter back.
    const bool wasFiltered = maindb->Filtered();
    const std::string previousFilter = maindb->Filter();
    ApplyFilter(*maindb, ProjectFilter());
    int open = 0;
    {
        // The visits start at the first record by themselves; the grid goes there afterwards (on
        // a project whose tickets are few and far between, every positioning is a search).
        TControlsOff controlsOff(*maindb);
        // The field object is taken once and read on each visited record.
        TField* completed = maindb->Fields().Fields(kTicketCompleted);
        auto countOpen = [&] {
            if (!completed->AsBoolean()) {
                ++open;
            }
        };
        // With a target list, one pass does both jobs: the first callback collects project names
        // into ticketProjects and the second counts open tickets.
        if (ticketProjects != nullptr) {
            TUniqueTexts projects(*ticketProjects);
            VisitRecordsAndFiltered(*maindb, [&] { AddTicketProject(*maindb, projects); }, countOpen);
        } else {
            VisitRecords(*maindb, countOpen);
        }
        // After the visits the table goes back to its first record.
        maindb->First();
    }
    openticket->SetText(std::to_string(open));
    // When the project has no tickets, the sub-ticket counter is blanked rather than left showing
    // a number.
    if (maindb->IsEmpty() || FieldText(*maindb, 0).empty()) {
        Get<TEdit>("opensubticket")->SetText("");
    }
    // Only a table that was filtered gets its old filter back. One that was unfiltered stays on
    // the project filter.
    if (wasFiltered) {
        ApplyFilter(*maindb, TicketFilterToRestore(previousFilter));
    }
}

void Tmainfrm::CountOpenSubTickets()
{
    auto* opensubticket = Get<TEdit>("opensubticket");
    opensubticket->SetText("0");
    if (!subdb->Active()) {
        return;
    }
    const std::string ticket = activeticket->Text();
    // Sub-tickets are narrowed to the active ticket. That filter stays in place after counting.
    ApplyFilter(*subdb, FieldEqualsFilter("TICKETID", ticket));
    subdb->First();
    int open = 0;
    {
        TControlsOff controlsOff(*subdb);
        while (!subdb->Eof()) {
            // Each record's first field is also compared with the ticket id, so only matching rows
            // count, on top of the filter.
            if (!subdb->Fields().Fields(kSubTicketCompleted)->AsBoolean() && FieldText(*subdb, 0) == ticket) {
                ++open;
            }
            subdb->Next();
        }
        subdb->First();
    }
    opensubticket->SetText(std::to_string(open));
    // No sub-tickets gives a blank counter, so "0" appears only when sub-tickets exist and all are
    // completed.
    if (subdb->IsEmpty() || FieldText(*subdb, 0).empty()) {
        opensubticket->SetText("");
    }
}

// ---------------------------------------------------------------------------------------------
// Pick lists of other windows

void Tmainfrm::FillVersionLists()
{
    if (!appsdb->Active()) {
        return;
    }
    // With no issue window the lists cannot be filled, and nothing changes.
    if (mainissuefrm == nullptr) {
        return;
    }
    TEdit* product = mainissuefrm->cb_product;
    TComboBox* version = mainissuefrm->cb_version;
    TComboBox* available = mainissuefrm->cb_available;
    // The walk is created before the lists change and restored at the end, so the product table's
    // filter and record come back.
    TWholeTableWalk walk(*appsdb);
    version->Items().Clear();
    version->SetText("");
    available->Items().Clear();
    available->SetText("");
    const std::string name = product->Text();
    // A missing settings object means every version counts as available.
    const bool onlyOpen = SettingsIni != nullptr && ReadSetting(*SettingsIni, Setting::UseOnlyOpenVersion);
    {
        TControlsOff controlsOff(*appsdb);
        // The walk runs from the last record back to the first. Versions appear newest-in-table
        // first, and a duplicate keeps its first place.
        appsdb->Last();
        while (!appsdb->Bof()) {
            if (FieldText(*appsdb, static_cast<int>(TProductField::NAME)) == name) {
                const std::string text = FieldText(*appsdb, static_cast<int>(TProductField::VERSION));
                AddUnique(version->Items(), text);
                // Every version of the product goes to the version list. The available list drops
                // closed versions when the setting is on.
                if (!onlyOpen || !appsdb->Fields().Fields(kProductClosed)->AsBoolean()) {
                    AddUnique(available->Items(), text);
                }
            }
            appsdb->Prior();
        }
    }
    walk.Restore();
}

void Tmainfrm::FillProductLists()
{
    // The product lists come from the product table first. Then projects named by tickets are
    // added to the product editor's list only.
    TStrings* editorList = FillProductListsFromProductTable();
    if (maindb->Active() && editorList != nullptr) {
        TUniqueTexts projects(*editorList);
        // Projects that appear on tickets but not in the product table still reach the product
        // editor's list.
        VisitWholeTable(*maindb, [&] { AddTicketProject(*maindb, projects); });
    }
}

TStrings* Tmainfrm::FillProductListsFromProductTable()
{
    // The three target lists are looked up by name, and any that is missing is skipped.
    TStrings* editorList = ItemsOf(OtherWindowControl("productfrm", "product"));
    TStrings* ownerList = ItemsOf(OtherWindowControl("ownerfrm", "changedproject"));
    TStrings* hiddenList = ItemsOf(FindComponent("projectlist"));
    std::vector<TStrings*> projectLists;
    for (TStrings* list : {editorList, ownerList, hiddenList}) {
        if (list != nullptr) {
            // Found lists are cleared even when the product table is closed, so they end up empty
            // then.
            list->Clear();
            projectLists.push_back(list);
        }
    }
    if (appsdb->Active()) {
        VisitWholeTable(*appsdb, [&] {
            const std::string name = FieldText(*appsdb, static_cast<int>(TProductField::NAME));
            // Products with an empty name are not listed.
            if (!name.empty()) {
                for (TStrings* list : projectLists) {
                    AddUnique(*list, name);
                }
            }
        });
    }
    // This may be null when the product window or its box is absent, and FillProductLists checks
    // for that.
    return editorList;
}
