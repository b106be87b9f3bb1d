// The main window's code-database commands: open the code editor to add or edit an entry, and
// delete an entry.

#include "app/main_window/MainWindowEditorHost.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "app/editors/RecordEditorHost.h"
#include "app/main_window/MainWindow.h"
#include "app/editors/CodeEditor.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/DateTime.h"

#include <utility>

namespace {

// Fills the shared code editor form either with empty defaults or from the current code record and
// shows it modally, with the editor's Host set to the main window and the code table. CodeField
// reads a field by its TCodeField position in the table's field list, so that enum's order must
// match the table's columns. Deletion goes to DeleteCurrentEntry with the code table's edit,
// delete and add button names, and BindCodeHandlers registers the three handlers under their
// method names.
TField& CodeField(TDataSet& table, TCodeField position)
{
    return *table.Fields().Fields(static_cast<int>(position));
}

}  // namespace

void Tmainfrm::addcodebtnClick(TObject*)
{
    RunCatchAll([this] {
        // Adding needs only an open table; a missing editor form or a closed table makes the click
        // do nothing.
        if (codefrm == nullptr || !codedb->Active()) {
            return;
        }
        Tcodefrm& editor = *codefrm;
        editor.Host = MainWindowEditorHost(*this, codedb);
        editor.appname->SetText("");
        editor.registrationcode->SetText("");
        for (TComboBox* combo : {editor.legalstatus, editor.registrationmode, editor.contactname}) {
            combo->SetText("");
        }
        editor.comment->Clear();
        // Both dates start at today's date but unchecked.
        for (TDateTimePicker* picker : {editor.installdate, editor.expirationdate}) {
            picker->SetDate(Date());
            picker->SetChecked(false);
        }
        // editornot is unchecked for adding and checked for editing; it is the only mode setting
        // the form receives here.
        editor.editornot->SetChecked(false);
        editor.ShowModal();
    });
}

void Tmainfrm::editcodebtnClick(TObject*)
{
    RunCatchAll([this] {
        // Editing needs a current record in the code table, as HasRecord checks.
        if (codefrm == nullptr || !HasRecord(codedb)) {
            return;
        }
        Tcodefrm& editor = *codefrm;
        TDataSet& table = *codedb;
        editor.Host = MainWindowEditorHost(*this, codedb);
        editor.appname->SetText(CodeField(table, TCodeField::APPNAME).AsString());
        // Dates go through LoadPickerDate, unlike the text fields, which take AsString.
        LoadPickerDate(*editor.installdate, CodeField(table, TCodeField::INSTALLED));
        editor.legalstatus->SetText(CodeField(table, TCodeField::LEGALSTAT).AsString());
        editor.registrationmode->SetText(CodeField(table, TCodeField::REGMODE).AsString());
        editor.registrationcode->SetText(CodeField(table, TCodeField::REGCODE).AsString());
        LoadPickerDate(*editor.expirationdate, CodeField(table, TCodeField::EXPIRES));
        editor.contactname->SetText(CodeField(table, TCodeField::CONTACT).AsString());
        editor.comment->Lines().SetText(CodeField(table, TCodeField::COMMENT).AsString());
        editor.editornot->SetChecked(true);
        editor.ShowModal();
    });
}

void Tmainfrm::deletecodebtnClick(TObject*)
{
    // The button names are passed in the order edit, delete, add.
    RunCatchAll([this] { DeleteCurrentEntry(*this, codedb, "editcodebtn", "deletecodebtn", "addcodebtn"); });
}

void Tmainfrm::BindCodeHandlers(THandlerTable& handlers)
{
    BindMainHandler(handlers, this, "addcodebtnClick", &Tmainfrm::addcodebtnClick);
    BindMainHandler(handlers, this, "editcodebtnClick", &Tmainfrm::editcodebtnClick);
    BindMainHandler(handlers, this, "deletecodebtnClick", &Tmainfrm::deletecodebtnClick);
}
