/*
 * Gathers the steps the main window's record commands share: checking for a current record, and
 * deleting one after a confirmation that then resets the command buttons.
 */
#include "app/main_window/MainWindowEditorHost.h"

#include "platform/db/DataSet.h"
#include "platform/gui/Dialogs.h"

namespace {

// "Are you sure?"
constexpr int kAreYouSure = 3;

}  // namespace

bool HasRecord(const TDataSet* table)
{
    // Tested left to right, so a null table is never dereferenced and a closed table is never
    // asked whether it is empty.
    return table != nullptr && table->Active() && !table->IsEmpty();
}

void DeleteCurrentEntry(Tmainfrm& window, TDataSet* table, const std::string& editButton,
                        const std::string& deleteButton, const std::string& addButton,
                        const std::function<bool()>& refuseDeletion)
{
    if (!HasRecord(table)) {
        return;
    }
    if (MessageDlg(window.Message(kAreYouSure), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
        TModalResult::mrYes) {
        return;
    }
    // The refusal check runs only after a yes answer, and only when a function is set. An empty
    // one never blocks.
    if (refuseDeletion && refuseDeletion()) {
        return;
    }
    table->Delete();
    window.Get<TControl>(editButton)->SetEnabled(false);
    window.Get<TControl>(deleteButton)->SetEnabled(false);
    window.Get<TControl>(addButton)->SetEnabled(true);
}
