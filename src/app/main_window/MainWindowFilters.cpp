// The main window's filters: the quick filter of the TICKETS page (a column, an operator and a
// value on top of the active project), its popup of shortcuts, the project-list boxes of the
// PROJECTS page, the list and contact filters and the two filter switches.
#include "app/editors/EditorSupport.h"
#include "app/common/FilterText.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "app/settings/Settings.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/CodePages.h"

#include <string>

namespace {

// This is the position of the COMPLETED entry in fieldlist's items, used to choose that column by
// index.
constexpr int kColumnCompleted = 2;
// This is the message number shown when no incomplete ticket is found.
constexpr int kNoIncompleteRecordMessage = 61;

// The index of the entry that is exactly `text` (letter case counts); -1 when none is.
int ExactIndex(const TStrings& items, const std::string& text)
{
    // A linear scan returns the first match, so with duplicate entries the earliest index wins.
    for (int i = 0; i < items.Count(); ++i) {
        if (items[i] == text) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void Tmainfrm::BindFilterHandlers(THandlerTable& handlers)
{
    // Each filter handler is bound under its name string. The names must match the form's event
    // names.
    BindMainHandler(handlers, this, "fieldlistChange", &Tmainfrm::fieldlistChange);
    BindMainHandler(handlers, this, "filtervalueChange", &Tmainfrm::filtervalueChange);
    BindMainHandler(handlers, this, "RemoveFilter1Click", &Tmainfrm::RemoveFilter1Click);
    BindMainHandler(handlers, this, "Completedgreen1Click", &Tmainfrm::Completedgreen1Click);
    BindMainHandler(handlers, this, "Incompletedredyellowandblue1Click", &Tmainfrm::Incompletedredyellowandblue1Click);
    BindMainHandler(handlers, this, "ShowFilterString1Click", &Tmainfrm::ShowFilterString1Click);
    BindMainHandler(handlers, this, "UserDefinedFilterString1Click", &Tmainfrm::UserDefinedFilterString1Click);
    BindMainHandler(handlers, this, "showactiveClick", &Tmainfrm::showactiveClick);
    BindMainHandler(handlers, this, "cb_listfilterChange", &Tmainfrm::cb_listfilterChange);
    BindMainHandler(handlers, this, "tab7Exit", &Tmainfrm::tab7Exit);
    BindMainHandler(handlers, this, "contactfilterChange", &Tmainfrm::contactfilterChange);
    BindMainHandler(handlers, this, "nofilterbtnClick", &Tmainfrm::nofilterbtnClick);
    BindMainHandler(handlers, this, "yesnobtnClick", &Tmainfrm::yesnobtnClick);
}

void Tmainfrm::ApplyFilter(TDataSet& table, const std::string& text)
{
    // Every call ends with filtering on, whatever the state before. An empty text still leaves
    // Filtered true.
    table.SetFiltered(false);
    table.SetFilter(text);
    table.SetFiltered(true);
}

std::string Tmainfrm::ProjectFilter() const
{
    // With no active project this yields the PRODUCT filter with an empty value, which
    // TicketFilterToRestore recognises.
    return FieldEqualsFilter("PRODUCT", activeproduct->Text());
}

std::string Tmainfrm::TicketFilterToRestore(const std::string& filter) const
{
    // A saved filter for an empty project is replaced when a project is active now. For example, a
    // filter saved before a project was picked becomes that project's filter.
    if (filter == FieldEqualsFilter("PRODUCT", "") && !activeproduct->Text().empty()) {
        return ProjectFilter();
    }
    // Any other filter text comes back unchanged.
    return filter;
}

void Tmainfrm::ClearQuickFilterValues()
{
    // Items, selected index and text are all cleared, so no stale value stays selected or typed.
    filtervalue->Items().Clear();
    filtervalue->SetItemIndex(-1);
    filtervalue->SetText("");
}

// ---------------------------------------------------------------------------------------------
// Quick filter

void Tmainfrm::fieldlistChange(TObject*)
{
    // With the ticket table closed, neither the filter nor the value list changes.
    if (!maindb->Active()) {
        return;
    }
    // The filter goes back to the project alone first. That way the value list covers all of the
    // project's tickets, not just those the previous quick filter left.
    ApplyFilter(*maindb, ProjectFilter());
    ClearQuickFilterValues();
    const std::string column = fieldlist->Text();
    if (column.empty()) {
        return;
    }
    // The distinct values of the column among the project's tickets, in order of appearance.
    TField* field = maindb->FieldByName(column);
    // The collected values go straight into filtervalue's items.
    TUniqueTexts values(filtervalue->Items());
    // The guard is held only for the walk and is released at the end of the method.
    TControlsOff controlsOff(*maindb);
    VisitRecords(*maindb, [&] {
        const std::string text = field->AsString();
        // Empty cells add no entry, so the value list never offers a blank value.
        if (!text.empty()) {
            values.Add(text);
        }
    });
    // After the walk the table goes back to its first record.
    maindb->First();
}

void Tmainfrm::filtervalueChange(TObject*)
{
    if (!maindb->Active()) {
        return;
    }
    const std::string column = fieldlist->Text();
    // With no column chosen, the value has no meaning. The tickets return to the project filter
    // and the values are cleared.
    if (column.empty()) {
        ApplyFilter(*maindb, ProjectFilter());
        ClearQuickFilterValues();
        return;
    }
    const std::string value = filtervalue->Text();
    // An empty value leaves the current filter as it is, so clearing the box does not unfilter.
    if (value.empty()) {
        return;
    }
    // An operator list that lost its choice falls back to its first operator ("="): an empty
    // operator would make a filter text that does not parse.
    if (operation->Text().empty()) {
        operation->SetItemIndex(0);
    }
    // This second check covers an operator list with no items, where choosing index 0 still leaves
    // no text.
    const std::string op = operation->Text().empty() ? std::string("=") : operation->Text();
    // Without an active project the column alone narrows the tickets, always with "=".
    const std::string filter = activeproduct->Text().empty()
                                   ? FieldEqualsFilter(column, value)
                                   : ProjectFilter() + " and " + FieldFilter(column, op, value);
    // When RunCatchAll reports failure, for example on a filter text the table rejects, the quick
    // filter is reset through RemoveFilter1Click.
    if (!RunCatchAll([&] { ApplyFilter(*maindb, filter); })) {
        RemoveFilter1Click(nullptr);
    }
}

void Tmainfrm::RemoveFilter1Click(TObject*)
{
    // Choosing entry 0 and calling fieldlistChange by hand reapplies the project filter and
    // rebuilds the value list. Setting the index alone does not run the handler.
    fieldlist->SetItemIndex(0);
    fieldlistChange(fieldlist);
}

namespace {

// Chooses the COMPLETED column and, when the project has tickets of that state, the value.
// False when no ticket has the value.
bool ChooseCompletion(Tmainfrm& form, const std::string& value)
{
    // The column choice and value list are cleared before COMPLETED is chosen, so the rebuild
    // below starts from nothing.
    form.fieldlist->SetItemIndex(-1);
    form.filtervalue->Items().Clear();
    form.filtervalue->SetItemIndex(-1);
    form.filtervalue->SetText("");
    form.fieldlist->SetItemIndex(kColumnCompleted);
    // fieldlistChange resets the tickets to the project filter and collects the COMPLETED values,
    // for example "True" and "False".
    form.fieldlistChange(form.fieldlist);
    // Operator 0 is "=", so the filter matches the value exactly.
    form.operation->SetItemIndex(0);
    // The match is case-sensitive, so "True" is not found when the column gives "true".
    const int index = ExactIndex(form.filtervalue->Items(), value);
    if (index < 0) {
        return false;
    }
    form.filtervalue->SetItemIndex(index);
    // Calling the handler by hand applies project plus COMPLETED = value as the ticket filter.
    form.filtervalueChange(form.filtervalue);
    return true;
}

}  // namespace

void Tmainfrm::Completedgreen1Click(TObject*)
{
    if (!maindb->Active()) {
        return;
    }
    // The result is ignored: when no ticket is completed, the tickets stay on the project filter
    // with no message.
    ChooseCompletion(*this, "True");
}

void Tmainfrm::Incompletedredyellowandblue1Click(TObject*)
{
    if (!maindb->Active()) {
        return;
    }
    if (!ChooseCompletion(*this, "False")) {
        // Only the incomplete command tells the user that nothing matched.
        MessageDlg(Message(kNoIncompleteRecordMessage), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    }
}

void Tmainfrm::ShowFilterString1Click(TObject*)
{
    // The raw filter text of the ticket table is shown as it is, including the project part.
    MessageDlg(maindb->Filter(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void Tmainfrm::UserDefinedFilterString1Click(TObject*)
{
    if (Application == nullptr) {
        return;
    }
    // The filter window is looked up by name among the application's components. When it is
    // absent, the command does nothing.
    TComponent* dialog = Application->FindComponent("filterfrm");
    if (dialog == nullptr) {
        return;
    }
    // The dialog's box starts with the current ticket filter, so it can be edited rather than
    // retyped.
    if (auto* filterstring = dynamic_cast<TComboBox*>(dialog->FindComponent("filterstring"))) {
        filterstring->SetText(maindb->Filter());
    }
    ShowWindowModal("filterfrm");
}

// ---------------------------------------------------------------------------------------------
// Project-list boxes

void Tmainfrm::showactiveClick(TObject*)
{
    if (!appsdb->Active()) {
        return;
    }
    // The two boxes combine. Both ticked gives the project's open versions, one ticked gives that
    // condition alone, and none gives an empty filter.
    const bool openOnly = Get<TCheckBox>("showopen")->Checked();
    const bool activeOnly = Get<TCheckBox>("showactive")->Checked();
    const std::string project = FieldEqualsFilter("NAME", activeproduct->Text());
    // This text is used as it stands, not built through FieldEqualsFilter like the project part.
    const std::string openVersions = "CLOSED= False";
    std::string filter;
    if (openOnly && activeOnly) {
        filter = project + " and " + openVersions;
    } else if (activeOnly) {
        filter = project;
    } else if (openOnly) {
        filter = openVersions;
    }
    // Even with neither box ticked the filter is applied, as an empty text with filtering on.
    ApplyFilter(*appsdb, filter);
    if (maindb->Active()) {
        // The quick filter is dropped and the tickets return to the project, since the project
        // list may have changed.
        ClearQuickFilterValues();
        ApplyFilter(*maindb, ProjectFilter());
    }
    // Only the open-versions box is saved. The active-project box is not written here.
    WriteSetting(*SettingsIni, Setting::ShowOpen, openOnly);
}

// ---------------------------------------------------------------------------------------------
// List and contact filters, filter switches

void Tmainfrm::cb_listfilterChange(TObject*)
{
    if (!listdb->Active()) {
        return;
    }
    // An empty choice turns filtering off rather than filtering on an empty LISTNAME.
    const std::string choice = Get<TComboBox>("cb_listfilter")->Text();
    if (choice.empty()) {
        listdb->SetFiltered(false);
    } else {
        ApplyFilter(*listdb, FieldEqualsFilter("LISTNAME", choice));
    }
}

void Tmainfrm::tab7Exit(TObject*)
{
    if (listdb->Active()) {
        // Leaving the tab shows all list entries again, and the choice box is emptied below to
        // match.
        listdb->SetFiltered(false);
    }
    auto* choice = Get<TComboBox>("cb_listfilter");
    choice->SetItemIndex(-1);
    choice->SetText("");
}

void Tmainfrm::contactfilterChange(TObject*)
{
    if (!contactdb->Active()) {
        return;
    }
    // Contacts are filtered by JOB. An empty choice shows all of them.
    const std::string choice = Get<TComboBox>("contactfilter")->Text();
    if (choice.empty()) {
        contactdb->SetFiltered(false);
    } else {
        ApplyFilter(*contactdb, FieldEqualsFilter("JOB", choice));
    }
}

void Tmainfrm::nofilterbtnClick(TObject*)
{
    if (subdb->Active()) {
        // This toggles the current filter text on or off without changing it, so the sub-ticket
        // filter set by the grid clicks is kept.
        subdb->SetFiltered(!subdb->Filtered());
    }
}

void Tmainfrm::yesnobtnClick(TObject*)
{
    // The same toggle for the work table keeps its ticket or sub-ticket filter text.
    if (workdb->Active()) {
        workdb->SetFiltered(!workdb->Filtered());
    }
}
