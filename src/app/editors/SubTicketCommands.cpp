/*
 * Loads the sub-ticket editor for a new or an existing sub-ticket, and deletes the current
 * sub-ticket after a Yes. Both prepare functions first check that the tables are open and return
 * false without touching the editor when they are not. Only after those checks do they set
 * SubTicketEditMode, which the editor's save reads: 0 appends a record and 1 rewrites the current
 * one. Dates travel as short-date text, so a ticked picker means the field had a date and an
 * unticked picker showing today means it was empty.
 */
#include "app/editors/SubTicketCommands.h"

#include "app/settings/Settings.h"
#include "app/main_window/MainWindow.h"
#include "app/editors/SubTicketEditor.h"
#include "app/tables/TrackerTables.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

namespace {

bool TableOpen(const TDataSet* table)
{
    // A null table and a closed table are treated the same, so callers need only this one test.
    return table != nullptr && table->Active();
}

std::string SubTicketText(TDataSet& table, TSubticketField position)
{
    // The field is found by its position in the table, so the numeric values of TSubticketField
    // must match the table's column order.
    return table.Fields().Fields(static_cast<int>(position))->AsString();
}

// A date picker with a check box, from the field's short-date text: that date, ticked; today,
// unticked, when the text is empty.
void LoadPickerFromText(TDateTimePicker& picker, const std::string& text)
{
    // An empty field shows today's date unticked, so saving it back writes no date. For example,
    // "" gives today, unticked; a filled field gives that date, ticked.
    if (text.empty()) {
        picker.SetDate(Date());
        picker.SetChecked(false);
    } else {
        picker.SetDate(StrToDate(text));
        picker.SetChecked(true);
    }
}

}  // namespace

bool PrepareNewSubTicket(Tsubissuefrm& editor, const TSubTicketCommandHost& host)
{
    // A new sub-ticket needs a current ticket to hang from, so the ticket table must have a row.
    // The sub-ticket table only needs to be open and may be empty.
    if (!TableOpen(host.SubTicketTable) || !TableOpen(host.TicketTable) || host.TicketTable->IsEmpty()) {
        return false;
    }
    const std::string parent =
        host.TicketTable->Fields().Fields(static_cast<int>(TTicketField::TICKETID))->AsString();
    // A ticket row whose TICKETID is blank cannot be a parent, so the command does not apply.
    if (parent.empty()) {
        return false;
    }
    // Mode 0 makes the editor's save append a record and give it a fresh SUBID.
    SubTicketEditMode = 0;
    editor.ed_mainissueid->SetText(parent);
    editor.ed_subject->SetText("");
    editor.ed_details->Clear();
    editor.cb_priority->SetText("");
    editor.cb_assigned->SetText("");
    editor.ed_attachment->SetText("");
    editor.cb_status->SetText("");
    // All four pickers reset to today, unticked, so a new sub-ticket starts with no dates.
    for (TDateTimePicker* picker : {editor.dt_due, editor.dt_started, editor.dt_finished, editor.dt_reminder}) {
        picker->SetDate(Date());
        picker->SetChecked(false);
    }
    editor.ck_completed->SetChecked(false);
    editor.btn_ok->SetEnabled(true);
    return true;
}

bool PrepareEditSubTicket(Tsubissuefrm& editor, const TSubTicketCommandHost& host)
{
    // Editing needs a current sub-ticket row. The ticket table only has to be open.
    if (!TableOpen(host.SubTicketTable) || !TableOpen(host.TicketTable) || host.SubTicketTable->IsEmpty()) {
        return false;
    }
    TDataSet& table = *host.SubTicketTable;
    // Every date is converted before the first control changes, so a date that does not
    // convert leaves the editor as it was and it is not shown.
    const std::pair<TDateTimePicker*, TSubticketField> pickers[] = {
        {editor.dt_due, TSubticketField::DUE},
        {editor.dt_started, TSubticketField::STARTED},
        {editor.dt_finished, TSubticketField::FINISHED},
        {editor.dt_reminder, TSubticketField::REMINDERON},
    };
    for (const auto& [picker, position] : pickers) {
        // The parsed value is discarded. This pass only makes a bad date fail before any control
        // or the mode has changed.
        if (const std::string text = SubTicketText(table, position); !text.empty()) {
            (void)StrToDate(text);
        }
    }
    // The mode is set only after every date has parsed, so a failed load leaves the previous mode
    // in place.
    SubTicketEditMode = 1;
    editor.ed_mainissueid->SetText(SubTicketText(table, TSubticketField::TICKETID));
    editor.ed_subject->SetText(SubTicketText(table, TSubticketField::SUBJECT));
    editor.ed_details->Lines().SetText(SubTicketText(table, TSubticketField::DETAILS));
    editor.cb_priority->SetText(SubTicketText(table, TSubticketField::PRIORITY));
    editor.cb_assigned->SetText(SubTicketText(table, TSubticketField::ASSIGNED));
    for (const auto& [picker, position] : pickers) {
        LoadPickerFromText(*picker, SubTicketText(table, position));
    }
    editor.ed_attachment->SetText(SubTicketText(table, TSubticketField::ATTACHMENT));
    editor.cb_status->SetText(SubTicketText(table, TSubticketField::STATUS));
    editor.ck_completed->SetChecked(
        table.Fields().Fields(static_cast<int>(TSubticketField::COMPLETED))->AsBoolean());
    // With no settings file the freeze counts as off. With the freeze on, a completed sub-ticket
    // opens with OK disabled, so it can be viewed but not saved.
    const bool freeze = host.SettingsIni != nullptr && ReadSetting(*host.SettingsIni, Setting::RecordFreeze);
    editor.btn_ok->SetEnabled(!(freeze && editor.ck_completed->Checked()));
    return true;
}

bool DeleteSubTicket(const TSubTicketCommandHost& host)
{
    if (!TableOpen(host.SubTicketTable)) {
        return false;
    }
    // When the host has no message table, a fixed English question is used.
    const std::string question = host.Message ? host.Message(3) : std::string("Are you sure?");
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
        TModalResult::mrYes) {
        return false;
    }
    // Deletes whichever sub-ticket row is current in the table.
    host.SubTicketTable->Delete();
    return true;
}
