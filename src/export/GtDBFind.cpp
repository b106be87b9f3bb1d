/*
 * Runs the record search for TGtDBFindDialog. Execute fires OnExecuteStart, may fill the field
 * list and ask the user (through AskUser or the search window), then calls Search and reports the
 * outcome. Search hands a search on one field, from the first record and not fmAnyPart, to the
 * dataset's Locate. Otherwise it walks the records itself, testing each one with RecordMatches,
 * which applies GtFindMatches to the field text. The dataset is reached through the DataSource
 * pointer, which Notification clears when that component is freed.
 */
#include "export/GtDBFind.h"

#include "export/ExportRegistration.h"
#include "export/GtDBFindForm.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <exception>

namespace {

// The field types whose values the search can read as text.
bool Searchable(TFieldType type)
{
    // Only FillFieldNames uses this test, so types left out here are never offered in the field
    // list, though a search over all fields still reads every field.
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftAutoInc:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideString:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

int Compare(std::string_view a, std::string_view b, bool caseInsensitive)
{
    // AnsiCompareText ignores case and AnsiCompareStr does not; callers only test the result
    // against zero.
    return caseInsensitive ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
}

}  // namespace

bool GtFindMatches(std::string_view text, std::string_view value, TGtFindMode mode, bool caseInsensitive)
{
    switch (mode) {
    case TGtFindMode::fmBeginPart:
        // Cuts the text to the value's length: 'Smithson' against 'smi' compares 'Smi', which is
        // equal when case is ignored, while a text shorter than the value, such as 'Sm', stays
        // unequal. An empty value matches every text.
        return Compare(text.substr(0, std::min(text.size(), value.size())), value, caseInsensitive) == 0;
    case TGtFindMode::fmRegularExpression:
        // Compares the whole text with the value, with no pattern handling.
        return Compare(text, value, caseInsensitive) == 0;
    case TGtFindMode::fmAnyPart:
        if (caseInsensitive) {
            // Both sides are upper-cased so the substring test ignores case; an empty value is
            // found in every text.
            return AnsiUpperCase(text).find(AnsiUpperCase(value)) != std::string::npos;
        }
        return text.find(value) != std::string_view::npos;
    }
    // Reached only for a mode value outside the three enumerators.
    return false;
}

TGtDBFindDialog::TGtDBFindDialog(TComponent* owner) : TComponent(owner)
{
    RegisterExportKitClasses();
}

void TGtDBFindDialog::SetDataSource(TDataSource* value)
{
    // Drops the free notification on the previous source, then asks the new one to report its
    // destruction to Notification.
    if (DataSource != nullptr) {
        DataSource->RemoveFreeNotification(this);
    }
    DataSource = value;
    if (DataSource != nullptr) {
        DataSource->FreeNotification(this);
    }
}

void TGtDBFindDialog::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Clears the pointer when the data source is destroyed, so later searches see no dataset
    // instead of a freed one.
    if (operation == TOperation::opRemove && component == DataSource) {
        DataSource = nullptr;
    }
}

TDataSet* TGtDBFindDialog::DataSet() const
{
    return DataSource != nullptr ? DataSource->DataSet() : nullptr;
}

void TGtDBFindDialog::FillFieldNames()
{
    const TDataSet* dataSet = DataSet();
    // A FieldNames list that is already filled, by the user or by an earlier call, is kept as it
    // is, even if the dataset has changed since.
    if (FieldNames.Count() > 0 || dataSet == nullptr) {
        return;
    }
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField& field = dataSet->Fields()[i];
        if (Searchable(field.DataType())) {
            FieldNames.Add(field.FieldName());
        }
    }
}

std::vector<TGtFindFieldEntry> TGtDBFindDialog::FieldEntries() const
{
    std::vector<TGtFindFieldEntry> entries;
    for (int i = 0; i < FieldNames.Count(); ++i) {
        const std::string& name = FieldNames[i];
        std::string caption = name;
        // With CaptionsFields set, names it lacks are dropped and an empty caption falls back to
        // the name: CaptionsFields 'CUST=Customer' with FieldNames CUST and ID gives one entry,
        // {Customer, CUST}.
        if (CaptionsFields.Count() > 0) {
            const int at = CaptionsFields.IndexOfName(name);
            if (at < 0) {
                continue;
            }
            caption = CaptionsFields.ValueFromIndex(at);
            if (caption.empty()) {
                caption = name;
            }
        }
        entries.push_back({caption, name});
    }
    return entries;
}

bool TGtDBFindDialog::RecordMatches(const TDataSet& dataSet) const
{
    const bool caseInsensitive = FindOption.Contains(TLocateOption::loCaseInsensitive);
    auto matches = [&](const TField& field) {
        try {
            return GtFindMatches(field.AsString(), FindValue, FindMode, caseInsensitive);
        } catch (const std::exception&) {
            return false;  // a value that cannot be read as text matches nothing
        }
    };
    // A FindByField that names no field of the dataset matches no record; an empty one tests every
    // field, including those Searchable leaves out.
    if (!FindByField.empty()) {
        const TField* field = dataSet.FindField(FindByField);
        return field != nullptr && matches(*field);
    }
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        if (matches(dataSet.Fields()[i])) {
            return true;
        }
    }
    return false;
}

bool TGtDBFindDialog::Search()
{
    TDataSet* dataSet = DataSet();
    if (dataSet == nullptr) {
        return false;
    }
    // Locate serves only a one-field search from the first record that is not fmAnyPart, and it
    // gets FindOption unchanged.
    const bool scan = FindByField.empty() || FindScore == TGtFindScore::fsFromCurrent || FindMode == TGtFindMode::fmAnyPart;
    if (!scan) {
        return dataSet->Locate(FindByField, Variant(FindValue), FindOption);
    }
    // The catch re-enables controls before rethrowing, so DisableControls is always paired with
    // EnableControls.
    dataSet->DisableControls();
    bool found = false;
    try {
        if (FindScore == TGtFindScore::fsFromCurrent) {
            // Skips the current record, so repeated calls move on to the next match; at the last
            // record this reaches Eof and nothing is found.
            dataSet->Next();
        } else {
            dataSet->First();
        }
        // When nothing matches, the dataset is left at its end rather than on the record it stood
        // on.
        while (!dataSet->Eof()) {
            if (RecordMatches(*dataSet)) {
                found = true;
                break;
            }
            dataSet->Next();
        }
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    return found;
}

bool TGtDBFindDialog::AskWithWindow()
{
    TfrmFind window(nullptr);
    window.LoadFrom(*this);
    if (OnShow) {
        OnShow(this);
    }
    if (window.ShowModal() != TModalResult::mrOk) {
        return false;
    }
    window.SaveTo(*this);
    return true;
}

int TGtDBFindDialog::Execute()
{
    if (OnExecuteStart) {
        OnExecuteStart(this);
    }
    if (ShowDialog) {
        // The field list is filled only when the user will be asked.
        FillFieldNames();
        const bool accepted = AskUser ? AskUser(*this) : AskWithWindow();
        if (!accepted) {
            // Cancelling returns before the search and before OnExecuteFinish fires.
            return 2;
        }
    }
    const bool found = Search();
    if (!found && SayResult) {
        MessageDlg("Record is not found by your criteria!", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    }
    if (OnExecuteFinish) {
        OnExecuteFinish(this);
    }
    return found ? 0 : 1;
}
