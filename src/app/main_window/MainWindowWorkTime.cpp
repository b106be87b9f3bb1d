// The main window's work-time commands: new entry for the current ticket or sub-ticket, edit
// the current entry (both load the work-time editor and show it modally; the editor writes on
// OK), and delete the current entry with the new sum of its ticket's hours.

#include "app/main_window/MainWindowEditorHost.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "app/main_window/MainWindow.h"
#include "app/editors/WorkTimeEditor.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

namespace {

// False both for a missing table and for one that is not open.
bool TableOpen(const TDataSet* table)
{
    return table != nullptr && table->Active();
}

// Reads the current record's field at that position as text, with no check that the field exists.
std::string FieldText(TDataSet& table, int position)
{
    return table.Fields().Fields(position)->AsString();
}

// Beside the main window's common connections, the editor gets the work-time table and the ticket
// table.
void ConnectEditor(Tmainfrm& window, Tworkfrm& editor)
{
    TWorkEditorHost& host = editor.Host;
    ConnectMainWindow(window, host);
    host.WorkTable = window.workdb;
    host.TicketTable = window.maindb;
}

// Loads the editor for a new entry of `ticketId` (and `subTicketId`, empty for the ticket
// itself) and shows it.
void OpenNewEntry(Tmainfrm& window, const std::string& ticketId, const std::string& subTicketId)
{
    // workfrm is dereferenced here unchecked; both callers test it for null first.
    Tworkfrm& editor = *workfrm;
    ConnectEditor(window, editor);
    editor.issueid->SetText(ticketId);
    editor.subissueid->SetText(subTicketId);
    editor.issueid->SetEnabled(false);
    // One reading of the clock fills start and end date and time, so a new entry starts with equal
    // ends and a duration of "0".
    const TDateTime now = Now();
    editor.startdate->SetDate(DateOf(now));
    editor.enddate->SetDate(DateOf(now));
    editor.starttime->SetTime(TimeOf(now));
    editor.endtime->SetTime(TimeOf(now));
    editor.duration->SetText("0");
    editor.cb_assigned->SetText("");
    editor.comment->Lines().Clear();
    // Unchecked for a new entry, while editworkbtnClick checks it when loading an existing one.
    editor.editornot->SetChecked(false);
    editor.ShowModal();
}

}  // namespace

void Tmainfrm::BindWorkTimeHandlers(THandlerTable& handlers)
{
    BindMainHandler(handlers, this, "Addworktimeentrytothisactivity1Click", &Tmainfrm::Addworktimeentrytothisactivity1Click);
    BindMainHandler(handlers, this, "Addworktimeentrytothisactivity2Click", &Tmainfrm::Addworktimeentrytothisactivity2Click);
    BindMainHandler(handlers, this, "editworkbtnClick", &Tmainfrm::editworkbtnClick);
    BindMainHandler(handlers, this, "deleteworkbtnClick", &Tmainfrm::deleteworkbtnClick);
}

// Adds an entry to the current ticket: it needs the editor and both the work-time and ticket
// tables open, and passes an empty sub-ticket id.
void Tmainfrm::Addworktimeentrytothisactivity1Click(TObject*)
{
    RunCatchAll([this] {
        if (workfrm == nullptr || !TableOpen(workdb) || !TableOpen(maindb)) {
            return;
        }
        OpenNewEntry(*this, FieldText(*maindb, static_cast<int>(TTicketField::TICKETID)), "");
    });
}

// Adds an entry to the current sub-ticket, taking both the ticket id and the sub-ticket id from
// the sub-ticket table's current record.
void Tmainfrm::Addworktimeentrytothisactivity2Click(TObject*)
{
    RunCatchAll([this] {
        if (workfrm == nullptr || !TableOpen(workdb) || !TableOpen(subdb)) {
            return;
        }
        OpenNewEntry(*this, FieldText(*subdb, static_cast<int>(TSubticketField::TICKETID)),
                     FieldText(*subdb, static_cast<int>(TSubticketField::SUBID)));
    });
}

// Loads the current work-time entry into the editor; nothing happens without the editor or with a
// closed or empty work-time table.
void Tmainfrm::editworkbtnClick(TObject*)
{
    RunCatchAll([this] {
        if (workfrm == nullptr || !TableOpen(workdb) || workdb->IsEmpty()) {
            return;
        }
        TDataSet& table = *workdb;
        auto field = [&table](TWorktimeField position) -> TField& {
            return *table.Fields().Fields(static_cast<int>(position));
        };
        // The stored times are converted first: an entry whose time text does not convert
        // stops here, before the editor shows anything of it.
        const TDateTime startTime = StrToDateTime(field(TWorktimeField::STARTTIME).AsString());
        const TDateTime endTime = StrToDateTime(field(TWorktimeField::ENDTIME).AsString());

        Tworkfrm& editor = *workfrm;
        ConnectEditor(*this, editor);
        editor.issueid->SetEnabled(false);
        editor.issueid->SetText(field(TWorktimeField::TICKETID).AsString());
        editor.subissueid->SetText(field(TWorktimeField::SUBTICKET).AsString());
        // Dates come from the date fields and times from the converted text, each cut to its date
        // or time part before the editor gets it.
        editor.startdate->SetDate(DateOf(field(TWorktimeField::STARTDATE).AsDateTime()));
        editor.enddate->SetDate(DateOf(field(TWorktimeField::ENDDATE).AsDateTime()));
        editor.starttime->SetTime(TimeOf(startTime));
        editor.endtime->SetTime(TimeOf(endTime));
        // The stored hours are shown as float text.
        editor.duration->SetText(FloatToStr(field(TWorktimeField::DURATION).AsFloat()));
        editor.cb_assigned->SetText(field(TWorktimeField::ASSIGNED).AsString());
        editor.comment->Lines().SetText(field(TWorktimeField::COMMENT).AsString());
        editor.editornot->SetChecked(true);
        editor.ShowModal();
    });
}

// Deletes the current work-time entry after a yes to message 3; it does not need the editor.
void Tmainfrm::deleteworkbtnClick(TObject*)
{
    RunCatchAll([this] {
        if (!TableOpen(workdb) || workdb->IsEmpty()) {
            return;
        }
        if (MessageDlg(Message(3), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
            TModalResult::mrYes) {
            return;
        }
        // The ticket id is read before Delete, because afterwards the table stands on another
        // record.
        const std::string ticketId = FieldText(*workdb, static_cast<int>(TWorktimeField::TICKETID));
        workdb->Delete();
        Get<TControl>("editworkbtn")->SetEnabled(false);
        Get<TControl>("deleteworkbtn")->SetEnabled(false);
        // The ticket's hours are summed again over its remaining entries and stored in the ticket
        // table: with entries of 1.5 and 2 hours, deleting the 2-hour one stores 1.5.
        StoreTicketWorkTime(maindb, ticketId, SumTicketWorkTime(*workdb, ticketId));
    });
}
