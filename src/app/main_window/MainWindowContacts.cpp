// The main window's contact commands: open the contact editor to add or edit a contact, and
// delete a contact.

#include "app/main_window/MainWindowEditorHost.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "app/editors/RecordEditorHost.h"
#include "app/main_window/MainWindow.h"
#include "app/editors/ContactEditor.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"

#include <utility>

namespace {

// Reads the field at the enum's integer position as text. The position must lie within the table's
// field list.
std::string ContactText(TDataSet& table, TContactField position)
{
    return table.Fields().Fields(static_cast<int>(position))->AsString();
}

}  // namespace

void Tmainfrm::addcontactClick(TObject*)
{
    // The whole command runs inside RunCatchAll, and its result is not used here.
    RunCatchAll([this] {
        // Adding needs only an open table, not a current record. Editing asks HasRecord for both.
        if (contactfrm == nullptr || !contactdb->Active()) {
            return;
        }
        Tcontactfrm& editor = *contactfrm;
        // The host is rebuilt on each opening, so the editor works against this window and
        // contactdb, whatever used it before.
        editor.Host = MainWindowEditorHost(*this, contactdb);
        editor.contactname->SetText("");
        // A new contact needs its name typed in, so the box is enabled here. Edit turns it off.
        editor.contactname->SetEnabled(true);
        for (TEdit* edit : {editor.contactemail, editor.contactphone, editor.contactaddress}) {
            edit->SetText("");
        }
        for (TComboBox* combo : {editor.contactjob, editor.company, editor.department, editor.country}) {
            combo->SetText("");
        }
        editor.contactcomment->Clear();
        // Add leaves editornot unchecked and edit checks it, so the two commands set it opposite
        // ways before the editor opens.
        editor.editornot->SetChecked(false);
        // Modal, so the command returns only after the editor closes.
        editor.ShowModal();
    });
}

void Tmainfrm::editcontactClick(TObject*)
{
    RunCatchAll([this] {
        if (contactfrm == nullptr || !HasRecord(contactdb)) {
            return;
        }
        Tcontactfrm& editor = *contactfrm;
        TDataSet& table = *contactdb;
        editor.Host = MainWindowEditorHost(*this, contactdb);
        editor.contactname->SetText(ContactText(table, TContactField::NAME));
        // Each control is paired with its field position, so one loop fills every box. Adding a
        // box here needs only one more pair.
        const std::pair<TEdit*, TContactField> edits[] = {
            {editor.contactemail, TContactField::EMAIL},
            {editor.contactphone, TContactField::PHONE},
            {editor.contactaddress, TContactField::ADDRESS},
        };
        for (const auto& [edit, position] : edits) {
            edit->SetText(ContactText(table, position));
        }
        const std::pair<TComboBox*, TContactField> combos[] = {
            {editor.contactjob, TContactField::JOB},
            {editor.company, TContactField::COMPANY},
            {editor.department, TContactField::DEPARTMENT},
            {editor.country, TContactField::COUNTRY},
        };
        for (const auto& [combo, position] : combos) {
            combo->SetText(ContactText(table, position));
        }
        // The comment box gets the whole stored text through its lines, so a multi-line comment
        // keeps its breaks.
        editor.contactcomment->Lines().SetText(ContactText(table, TContactField::COMMENT));
        // A contact keeps its name: other tables refer to it by name.
        editor.contactname->SetEnabled(false);
        editor.editornot->SetChecked(true);
        editor.ShowModal();
    });
}

void Tmainfrm::deletecontactClick(TObject*)
{
    // No refusal check is passed, so any contact goes once the user answers yes. After that,
    // editcontact and deletecontact go off and addcontact goes on.
    RunCatchAll([this] { DeleteCurrentEntry(*this, contactdb, "editcontact", "deletecontact", "addcontact"); });
}

void Tmainfrm::BindContactHandlers(THandlerTable& handlers)
{
    // Each handler is bound under its name as a string, so the name must match the one the form
    // refers to.
    BindMainHandler(handlers, this, "addcontactClick", &Tmainfrm::addcontactClick);
    BindMainHandler(handlers, this, "editcontactClick", &Tmainfrm::editcontactClick);
    BindMainHandler(handlers, this, "deletecontactClick", &Tmainfrm::deletecontactClick);
}
