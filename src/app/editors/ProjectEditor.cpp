// The project editor: form, release types, the versions of the chosen product and saving.

#include "app/editors/ProjectEditor.h"
#include "i18n/LangKit.h"

#include "app/editors/EditorSupport.h"
#include "app/tables/TrackerTables.h"
#include "platform/classes/FormReader.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "widgets/KitCustomButton.h"

#include <array>
#include <string>

// The project editor the main window holds; the destructor clears it only when it points at this
// form.
Tproductfrm* productfrm = nullptr;

namespace {

TField& ProductField(TDataSet& table, TProductField position)
{
    return *table.Fields().Fields(static_cast<int>(position));
}

}  // namespace

Tproductfrm::Tproductfrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
    product = Control<TComboBox>("product");
    version = Control<TEdit>("version");
    releasetype = Control<TComboBox>("releasetype");
    purpose = Control<TEdit>("purpose");
    started = Control<TDateTimePicker>("started");
    finished = Control<TDateTimePicker>("finished");
    released = Control<TCheckBox>("released");
    releasedate = Control<TDateTimePicker>("releasedate");
    planned = Control<TDateTimePicker>("planned");
    comment = Control<TMemo>("comment");
    closed = Control<TCheckBox>("closed");
    lastversion = Control<TComboBox>("lastversion");
    editornot = Control<TCheckBox>("editornot");
    btn_ok = Control<TButton>("btn_ok");
    btn_cancel = Control<TButton>("btn_cancel");
    addlistitembtn = Control<TButton>("addlistitembtn");
}

Tproductfrm::~Tproductfrm()
{
    DoDestroy();
    if (productfrm == this) {
        productfrm = nullptr;
    }
}

void Tproductfrm::RegisterClass()
{
    RegisterKitButtonClasses();
    RegisterLangKitClasses();
    using F = Tproductfrm;
    TClassRegistration<F, TForm>("Tproductfrm")
        .Component()
        .Handler("FormShow", &F::FormShow)
        .Handler("productChange", &F::productChange)
        .Handler("btn_okClick", &F::btn_okClick)
        .Handler("btn_cancelClick", &F::btn_cancelClick)
        .Handler("addlistitembtnClick", &F::addlistitembtnClick)
        .Handler("startedChange", &F::startedChange)
        .Handler("finishedChange", &F::finishedChange)
        .Handler("plannedChange", &F::plannedChange)
        .Handler("releasedateChange", &F::releasedateChange);
}

template <class T>
T* Tproductfrm::Control(const char* name) const
{
    return FindFormControl<T>(*this, "Tproductfrm", name);
}

// Empty when the host has no message function.
std::string Tproductfrm::Message(int number) const
{
    return Host.Message ? Host.Message(number) : std::string();
}

// Falls back to the setting's default when the host has no settings file.
bool Tproductfrm::SettingOn(const TBooleanSetting& key) const
{
    return Host.SettingsIni != nullptr ? ReadSetting(*Host.SettingsIni, key) : key.Default;
}

// ---------------------------------------------------------------------------------------------
// Pick lists

void Tproductfrm::FormShow(TObject*)
{
    // Each showing refills the release types from the lists table, so list items added meanwhile
    // appear.
    RunUserHandler([this] { FillReleaseTypes(); });
}

void Tproductfrm::FillReleaseTypes()
{
    // Without an open lists table the combo keeps whatever items it had.
    if (Host.ListTable == nullptr || !Host.ListTable->Active()) {
        return;
    }
    const std::array<TListPickList, 1> lists = {{{TListKind::Type, releasetype}}};
    FillListCombos(*Host.ListTable, SettingOn(Setting::UseLocalListItem), lists);
}

void Tproductfrm::addlistitembtnClick(TObject*)
{
    // After the host's New List Item command, FormShow runs again and refills the release types
    // with the item just added.
    RunHostCommand(Host.AddListClick, [this] { FormShow(this); });
}

void Tproductfrm::productChange(TObject*)
{
    FillLastVersions();
}

// Fills lastversion with every distinct version, letter case ignored, of the product named exactly
// as typed, over the whole table whatever its filter, and shows the newest. Example: records A
// 1.0, A 1.1, B 2.0, A 1.0 in that order give the items 1.0 and 1.1 and the text 1.0, the first
// met from the end.
void Tproductfrm::FillLastVersions()
{
    // Cleared first, so an empty name or a closed table leaves no versions of another product.
    lastversion->Clear();
    const std::string name = product->Text();
    if (name.empty() || Host.ProductTable == nullptr || !Host.ProductTable->Active()) {
        return;
    }
    TDataSet& table = *Host.ProductTable;
    std::string newest;
    bool found = false;
    {
        // Both end with this block: the controls come back on, then the filter and the record are
        // given back, all before the text is set.
        TWholeTableWalk walk(table);
        TControlsOff controlsOff(table);
        // From the last record back, so the first version met is the product's newest.
        table.Last();
        while (!table.Bof()) {
            if (ProductField(table, TProductField::NAME).AsString() == name) {
                const std::string text = ProductField(table, TProductField::VERSION).AsString();
                if (!found) {
                    newest = text;
                    found = true;
                }
                AddUnique(lastversion->Items(), text);
            }
            table.Prior();
        }
    }
    // Empty when the product has no version yet.
    lastversion->SetText(newest);
}

// True when the version, letter case ignored, is already among lastversion's items, so
// FillLastVersions must have filled them for the current product first.
bool Tproductfrm::VersionRecorded(const std::string& text) const
{
    // The table keeps a version without its trailing blanks, so they do not make it new.
    return ContainsText(lastversion->Items(), TrimRight(text));
}

// ---------------------------------------------------------------------------------------------
// Date pickers

void Tproductfrm::PickerToggledByUser(TDateTimePicker& picker)
{
    // With the UseManifest setting on, each change event of a picker inverts its tick; with it
    // off, the picker keeps what the event left.
    if (SettingOn(Setting::UseManifest)) {
        picker.SetChecked(!picker.Checked());
    }
}

// The four date pickers share this toggle.
void Tproductfrm::startedChange(TObject*) { PickerToggledByUser(*started); }
void Tproductfrm::finishedChange(TObject*) { PickerToggledByUser(*finished); }
void Tproductfrm::plannedChange(TObject*) { PickerToggledByUser(*planned); }
void Tproductfrm::releasedateChange(TObject*) { PickerToggledByUser(*releasedate); }

// ---------------------------------------------------------------------------------------------
// Saving

void Tproductfrm::btn_cancelClick(TObject*)
{
    CloseForm(TModalResult::mrCancel);
}

void Tproductfrm::CloseForm(TModalResult result)
{
    CloseEditorForm(*this, result);
}

void Tproductfrm::btn_okClick(TObject*)
{
    RunUserHandler([this] { SaveProject(); });
}

// Asks only when closed is ticked and the host's open-ticket text, trimmed, is a number above
// zero; the untrimmed text goes before message 28. Text that is not a number counts as zero and no
// question is asked. True lets the save go on.
bool Tproductfrm::ConfirmClosing()
{
    const std::string openTickets = Host.OpenTicketText ? Host.OpenTicketText() : std::string();
    if (openTickets.empty() || !closed->Checked() || StrToIntDef(Trim(openTickets), 0) <= 0) {
        return true;
    }
    return MessageDlg(openTickets + Message(28), TMsgDlgType::mtConfirmation,
                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == TModalResult::mrYes;
}

// Dates go through WriteDate, so an unticked picker leaves its field empty.
void Tproductfrm::WriteFields(TDataSet& table, const std::string& commentText)
{
    auto field = [&table](TProductField position) -> TField& { return ProductField(table, position); };
    field(TProductField::NAME).SetAsString(product->Text());
    field(TProductField::VERSION).SetAsString(version->Text());
    field(TProductField::TYPE).SetAsString(releasetype->Text());
    field(TProductField::PURPOSE).SetAsString(purpose->Text());
    WriteDate(field(TProductField::STARTED), *started);
    WriteDate(field(TProductField::FINISHED), *finished);
    field(TProductField::RELEASED).SetAsBoolean(released->Checked());
    WriteDate(field(TProductField::ISSUEDATE), *releasedate);
    WriteDate(field(TProductField::PLAN_END), *planned);
    field(TProductField::COMMENT).SetAsString(commentText);
    field(TProductField::CLOSED).SetAsBoolean(closed->Checked());
}

void Tproductfrm::SaveProject()
{
    // Required: an open table, a product, a version and a release type; otherwise nothing.
    if (Host.ProductTable == nullptr || !Host.ProductTable->Active()) {
        return;
    }
    if (product->Text().empty() || version->Text().empty() || releasetype->Text().empty()) {
        return;
    }
    TDataSet& table = *Host.ProductTable;
    const bool editing = editornot->Checked();
    if (editing && table.IsEmpty()) {
        return;  // no row to edit: an edit must never turn into an append
    }

    // The question comes before the duplicate check and the write; No leaves the form open with
    // nothing written.
    if (!ConfirmClosing()) {
        return;
    }

    std::string commentText;
    if (editing) {
        // An edited comment keeps the memo's text as it stands: no line end after the last line.
        commentText = comment->Text();
    } else {
        // The versions the product has now, whatever the list showed before.
        FillLastVersions();
        // Only an added project is checked, so an edit may keep or take a version already
        // recorded. A duplicate shows message 33 and keeps the form open, its lastversion now
        // showing the product's newest version.
        if (VersionRecorded(version->Text())) {
            MessageDlg(Message(33), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            return;
        }
        // An added comment ends each line with CR LF, as the tables keep memo text.
        commentText = MemoText(*comment);
    }

    // Nothing half written may stay pending for the next post.
    WriteRecord(table, editing, [&] { WriteFields(table, commentText); });

    // The steps of RefreshAfterSave, with the host's product lists refilled between the refresh
    // and the close and reopen of a table holding fewer than two records.
    table.Refresh();
    if (Host.FillProductLists) {
        Host.FillProductLists();
    }
    if (table.RecordCount() < 2) {
        table.Close();
        table.Open();
    }
    // Reached only after a successful write; any earlier return keeps the form open.
    CloseForm(TModalResult::mrOk);
}
