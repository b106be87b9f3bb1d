/*
 * Prepares the ticket editor for three commands: a new ticket for the active project, a new ticket
 * for the current row of the project table, and an edit of the current ticket. Each command wraps
 * its preparation so that the editor is shown modally only when preparation returns true. Every
 * preparation sets TicketEditMode first, then fills the pick lists, sets the product, lets the
 * host fill the version lists and then loads the controls. RememberLoadedValues is called last,
 * once all the values are in place. Deleting asks for confirmation and then has the main window
 * recount open tickets.
 */
#include "app/editors/TicketCommands.h"

#include "app/editors/EditorSupport.h"
#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "app/editors/TicketEditor.h"
#include "app/tables/TrackerTables.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/DateTime.h"

namespace {

TField& TicketField(TDataSet& table, TTicketField position)
{
    // Fields are found by their position in the table, so TTicketField must follow the ticket
    // table's column order.
    return *table.Fields().Fields(static_cast<int>(position));
}

std::string Text(TDataSet& table, TTicketField position)
{
    return TicketField(table, position).AsString();
}

bool TableOpen(const TDataSet* table)
{
    return table != nullptr && table->Active();
}

std::string ReadText(const TTicketCommandHost& host, const TStringSetting& key)
{
    // Without a settings file the key's built-in default is used, so a new ticket still gets a
    // status and an action.
    return host.SettingsIni != nullptr ? ReadSetting(*host.SettingsIni, key) : std::string(key.Default);
}

void ClearAndUntick(TDateTimePicker& picker)
{
    picker.SetDate(Date());
    picker.SetChecked(false);
}

// Blanks and defaults of a new ticket; the project is already set and the version lists filled.
void LoadBlankTicket(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    // Unticked before the history is emptied, so a history line this may add goes with it.
    editor.ck_completed->SetChecked(false);
    // Every text control that the user fills is emptied, so nothing carries over from the previous
    // ticket.
    for (TEdit* edit : {editor.idfield, editor.ed_subject, editor.ed_attachment, editor.cost}) {
        edit->SetText("");
    }
    for (TComboBox* combo : {editor.cb_version, editor.cb_component, editor.cb_category, editor.cb_priority,
                             editor.cb_severity, editor.cb_reportedby, editor.cb_assigned, editor.cb_available,
                             editor.cb_result, editor.cb_reproduce, editor.approvalstatus, editor.approvedby,
                             editor.origin, editor.cb_investigate, editor.cb_verify, editor.cb_readiness}) {
        combo->SetText("");
    }
    for (TMemo* memo : {editor.ed_details, editor.testresult, editor.cause, editor.solution, editor.history}) {
        memo->Clear();
    }
    editor.filestore->Clear();
    // The reported-on picker gets today's date and is not unticked like the others, because it has
    // no check box.
    editor.dt_reportedon->SetDate(Date());
    for (TDateTimePicker* picker : {editor.dt_due, editor.dt_started, editor.dt_finished, editor.dt_reminder,
                                    editor.approvaldate, editor.investigate, editor.resolve, editor.verify}) {
        ClearAndUntick(*picker);
    }
    // A new ticket starts with the configured new status, the configured first QA action and QA
    // level "0".
    editor.cb_status->SetText(ReadText(host, Setting::New));
    editor.action->SetText(ReadText(host, Setting::QANew));
    editor.qastatus->SetText("0");
    editor.btn_ok->SetEnabled(true);
    // Delete starts disabled for a new ticket.
    editor.deletebtn->SetEnabled(false);
    // The snapshot is taken after all the blanks and defaults are set.
    editor.RememberLoadedValues();
}

void ShowEditor(Tmainissuefrm& editor)
{
    editor.ShowModal();
}

}  // namespace

bool PrepareNewTicket(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    // A new ticket needs only the ticket table open, not any current row.
    if (!TableOpen(host.TicketTable)) {
        return false;
    }
    TicketEditMode = 0;
    editor.FillPickListsBeforeShow();
    // Without an active-project callback the product is left empty.
    editor.cb_product->SetText(host.ActiveProductName ? host.ActiveProductName() : std::string());
    if (host.FillVersionLists) {
        // The version lists are filled after the product text is set, which LoadBlankTicket relies
        // on.
        host.FillVersionLists();
    }
    LoadBlankTicket(editor, host);
    return true;
}

bool PrepareNewTicketForVersion(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    if (!TableOpen(host.TicketTable) || !TableOpen(host.ProjectTable)) {
        return false;
    }
    TicketEditMode = 0;
    editor.FillPickListsBeforeShow();
    TDataSet& projects = *host.ProjectTable;
    // The version is read from the current project row before the editor is reset.
    const std::string version = projects.Fields().Fields(static_cast<int>(TProductField::VERSION))->AsString();
    editor.cb_product->SetText(projects.Fields().Fields(static_cast<int>(TProductField::NAME))->AsString());
    if (host.FillVersionLists) {
        host.FillVersionLists();
    }
    LoadBlankTicket(editor, host);
    // LoadBlankTicket empties cb_version, so the project's version is set afterwards and the
    // values are remembered again to include it.
    editor.cb_version->SetText(version);
    editor.RememberLoadedValues();
    return true;
}

bool PrepareEditTicket(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    // Editing needs a current ticket row.
    if (!TableOpen(host.TicketTable) || host.TicketTable->IsEmpty()) {
        return false;
    }
    TDataSet& table = *host.TicketTable;
    TicketEditMode = 1;
    // The lists first: the QA level worked out below selects its action in the Action list.
    editor.FillPickListsBeforeShow();
    editor.idfield->SetText(Text(table, TTicketField::TICKETID));
    editor.cb_product->SetText(Text(table, TTicketField::PRODUCT));
    if (host.FillVersionLists) {
        host.FillVersionLists();
    }
    // The completed box first: ticking it may add a history line, which the ticket's own
    // history loaded below replaces.
    editor.ck_completed->SetChecked(TicketField(table, TTicketField::COMPLETED).AsBoolean());

    const std::pair<TComboBox*, TTicketField> combos[] = {
        {editor.cb_version, TTicketField::VERSION},      {editor.cb_component, TTicketField::COMPONENT},
        {editor.cb_category, TTicketField::CATEGORY},    {editor.cb_priority, TTicketField::PRIORITY},
        {editor.cb_severity, TTicketField::SEVERITY},    {editor.cb_reportedby, TTicketField::REPORTEDBY},
        {editor.cb_assigned, TTicketField::ASSIGNED},    {editor.cb_available, TTicketField::AVAILABLE},
        {editor.cb_result, TTicketField::RESULT},        {editor.cb_status, TTicketField::STATUS},
        {editor.approvalstatus, TTicketField::APPRSTATUS}, {editor.approvedby, TTicketField::APPRDBY},
        {editor.origin, TTicketField::ORIGIN},           {editor.cb_reproduce, TTicketField::REPRODUCE},
        {editor.cb_readiness, TTicketField::PERCENT},    {editor.action, TTicketField::ACTION},
        {editor.cb_investigate, TTicketField::INVESTBY}, {editor.cb_verify, TTicketField::VERIFYBY},
    };
    for (const auto& [combo, position] : combos) {
        // The action combo is loaded from the table here, and ComputeQaLevel later works from the
        // loaded fields.
        combo->SetText(Text(table, position));
    }
    editor.ed_subject->SetText(Text(table, TTicketField::SUBJECT));
    editor.ed_attachment->SetText(Text(table, TTicketField::ATTACHMENT));
    editor.cost->SetText(Text(table, TTicketField::COST));
    const std::pair<TMemo*, TTicketField> memos[] = {
        {editor.ed_details, TTicketField::DETAILS}, {editor.testresult, TTicketField::TESTRESULT},
        {editor.cause, TTicketField::CAUSE},        {editor.solution, TTicketField::SOLUTION},
        {editor.history, TTicketField::HISTORY},
    };
    for (const auto& [memo, position] : memos) {
        memo->Lines().SetText(Text(table, position));
    }
    // The file list is loaded from its field's text, one item per line.
    editor.filestore->Items().SetText(Text(table, TTicketField::FILESTORE));

    // The reported-on picker has no check box: a ticket without the date shows today.
    TField& reportedOn = TicketField(table, TTicketField::REPORTEDON);
    // Only the date part of a stored date and time is shown.
    editor.dt_reportedon->SetDate(reportedOn.IsNull() ? Date() : DateOf(reportedOn.AsDateTime()));
    const std::pair<TDateTimePicker*, TTicketField> pickers[] = {
        {editor.dt_due, TTicketField::DUE},           {editor.dt_started, TTicketField::STARTED},
        {editor.dt_finished, TTicketField::FINISHED}, {editor.dt_reminder, TTicketField::REMINDERON},
        {editor.approvaldate, TTicketField::APPRDATE}, {editor.investigate, TTicketField::INVESTDATE},
        {editor.resolve, TTicketField::RESOLVDATE},   {editor.verify, TTicketField::VERIFYDATE},
    };
    for (const auto& [picker, position] : pickers) {
        // LoadPickerDate sets each checkable picker from its field.
        LoadPickerDate(*picker, TicketField(table, position));
    }

    // The QA level is worked out only after every field has been loaded.
    editor.ComputeQaLevel();
    const bool freeze = host.SettingsIni != nullptr && ReadSetting(*host.SettingsIni, Setting::RecordFreeze);
    // With the freeze on, a completed ticket opens with OK disabled.
    editor.btn_ok->SetEnabled(!(freeze && editor.ck_completed->Checked()));
    editor.deletebtn->SetEnabled(false);
    // Delete and open start disabled when the editor opens.
    editor.openbtn->SetEnabled(false);
    // The snapshot comes last, after ComputeQaLevel may have changed the controls.
    editor.RememberLoadedValues();
    return true;
}

void NewTicketCommand(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    // When preparation returns false the command does nothing and the editor stays hidden.
    RunUserHandler([&] {
        if (PrepareNewTicket(editor, host)) {
            ShowEditor(editor);
        }
    });
}

void NewTicketForVersionCommand(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    RunUserHandler([&] {
        if (PrepareNewTicketForVersion(editor, host)) {
            ShowEditor(editor);
        }
    });
}

void EditTicketCommand(Tmainissuefrm& editor, const TTicketCommandHost& host)
{
    RunUserHandler([&] {
        if (PrepareEditTicket(editor, host)) {
            ShowEditor(editor);
        }
    });
}

void DeleteTicketCommand(const TTicketCommandHost& host)
{
    RunUserHandler([&] {
        if (!TableOpen(host.TicketTable)) {
            return;
        }
        // When the host has no message table, a fixed English question is used.
        const std::string question = host.Message ? host.Message(3) : std::string("Are you sure?");
        if (MessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) ==
            TModalResult::mrYes) {
            // Deletes the current ticket row. Its sub-tickets are not touched here.
            host.TicketTable->Delete();
        }
        if (host.CountOpenTickets) {
            // The open-ticket count is refreshed whether the answer was Yes or No.
            host.CountOpenTickets();
        }
    });
}
