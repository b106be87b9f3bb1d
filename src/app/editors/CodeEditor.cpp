/*
 * Builds the code-database editor from its stored layout, binds each control by name and registers
 * the handlers the layout refers to. On show it refills the legal status and registration mode
 * lists from the lists table and the contact list from the contacts table. OK writes the eight
 * code fields through WriteRecord, refreshes the table and closes with mrOk. Host supplies the
 * tables, the settings and the main window's commands; the two add buttons run those commands and
 * then refill the lists.
 */
#include "app/editors/CodeEditor.h"
#include "i18n/LangKit.h"

#include "app/editors/EditorSupport.h"
#include "app/settings/Settings.h"
#include "platform/classes/FormReader.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "widgets/KitCustomButton.h"

#include <array>

// Global instance pointer; the destructor clears it only when it still points to the form being
// destroyed.
Tcodefrm* codefrm = nullptr;

namespace {

// Looks a control up by name among those the loaded layout created, passing this form's class name
// to FindFormControl.
template <class T>
T* FindControl(const TComponent& form, const char* name)
{
    return FindFormControl<T>(form, "Tcodefrm", name);
}

}  // namespace

Tcodefrm::Tcodefrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    // The class and its handlers are registered first so they are known when LoadForm reads the
    // layout; the controls are looked up only after it.
    LoadForm();
    appname = FindControl<TEdit>(*this, "appname");
    installdate = FindControl<TDateTimePicker>(*this, "installdate");
    legalstatus = FindControl<TComboBox>(*this, "legalstatus");
    registrationmode = FindControl<TComboBox>(*this, "registrationmode");
    registrationcode = FindControl<TEdit>(*this, "registrationcode");
    expirationdate = FindControl<TDateTimePicker>(*this, "expirationdate");
    contactname = FindControl<TComboBox>(*this, "contactname");
    comment = FindControl<TMemo>(*this, "comment");
    editornot = FindControl<TCheckBox>(*this, "editornot");
    addlistitembtn = FindControl<TButton>(*this, "addlistitembtn");
    contactnamebtn = FindControl<TButton>(*this, "contactnamebtn");
    okbtn = FindControl<TButton>(*this, "okbtn");
    cancelbtn = FindControl<TButton>(*this, "cancelbtn");
}

Tcodefrm::~Tcodefrm()
{
    DoDestroy();
    // Another instance may have taken the global by now, so it is cleared only when it still names
    // this form.
    if (codefrm == this) {
        codefrm = nullptr;
    }
}

void Tcodefrm::RegisterClass()
{
    RegisterKitButtonClasses();
    RegisterLangKitClasses();
    using F = Tcodefrm;
    // The strings are the handler names the stored layout uses; renaming a method means keeping
    // its string unchanged.
    TClassRegistration<F, TForm>("Tcodefrm")
        .Component()
        .Handler("FormShow", &F::FormShow)
        .Handler("okbtnClick", &F::okbtnClick)
        .Handler("cancelbtnClick", &F::cancelbtnClick)
        .Handler("addlistitembtnClick", &F::addlistitembtnClick)
        .Handler("contactnamebtnClick", &F::contactnamebtnClick)
        .Handler("installdateChange", &F::installdateChange)
        .Handler("expirationdateChange", &F::expirationdateChange);
}

bool Tcodefrm::UseManifest() const
{
    return HostSetting(Host, Setting::UseManifest);
}

void Tcodefrm::FormShow(TObject*)
{
    // Each table is used only when present and open; otherwise its combos keep the items they
    // already have.
    if (Host.ListTable != nullptr && Host.ListTable->Active()) {
        // With this setting on, FillListCombos shows a record's local item text and falls back to
        // the plain list item when that is empty.
        const bool useLocal = HostSetting(Host, Setting::UseLocalListItem);
        const std::array<TListPickList, 2> lists = {{
            {TListKind::LegalStatus, legalstatus},
            {TListKind::RegistrationMode, registrationmode},
        }};
        FillListCombos(*Host.ListTable, useLocal, lists);
    }
    if (Host.ContactTable != nullptr && Host.ContactTable->Active()) {
        // Every contact is offered: the contact page's filter goes off with its box.
        if (Host.ClearContactFilter) {
            // The host's own filter reset runs here, so FillPersonCombos is given an empty
            // callback and only turns the table's filter off.
            Host.ClearContactFilter();
        }
        const std::array<TComboBox*, 1> persons = {contactname};
        FillPersonCombos(*Host.ContactTable, {}, persons);
    }
}

void Tcodefrm::addlistitembtnClick(TObject* sender)
{
    // RunHostCommand runs the host command when one is set and always calls FormShow again, so a
    // new list item appears in the combos at once.
    RunHostCommand(Host.AddListClick, [this, sender] { FormShow(sender); });
}

void Tcodefrm::contactnamebtnClick(TObject* sender)
{
    RunHostCommand(Host.AddContactClick, [this, sender] { FormShow(sender); });
}

void Tcodefrm::installdateChange(TObject*)
{
    if (UseManifest()) {
        installdate->SetChecked(!installdate->Checked());
    }
}

void Tcodefrm::expirationdateChange(TObject*)
{
    if (UseManifest()) {
        expirationdate->SetChecked(!expirationdate->Checked());
    }
}

void Tcodefrm::cancelbtnClick(TObject*)
{
    // CloseEditorForm sets the modal result when the form was shown modally and closes it
    // otherwise.
    CloseEditorForm(*this, TModalResult::mrCancel);
}

void Tcodefrm::okbtnClick(TObject*)
{
    // An open table and an application name; otherwise nothing happens.
    if (Host.Table == nullptr || !Host.Table->Active() || appname->Text().empty()) {
        // Returning here leaves the form open with its input untouched.
        return;
    }
    TDataSet& table = *Host.Table;
    // Ticked edits the current record, unticked appends one; WriteRecord cancels the half-written
    // record on any error and rethrows it.
    WriteRecord(table, editornot->Checked(), [&] {
        auto field = [&table](TCodeField position) -> TField& {
            // Each TCodeField value is cast straight to a field index, so the enum order must
            // match the table's field order.
            return *table.Fields().Fields(static_cast<int>(position));
        };
        field(TCodeField::APPNAME).SetAsString(appname->Text());
        // An unticked picker clears the field to null; a ticked one stores only the date part.
        WriteDate(field(TCodeField::INSTALLED), *installdate);
        field(TCodeField::LEGALSTAT).SetAsString(legalstatus->Text());
        field(TCodeField::REGMODE).SetAsString(registrationmode->Text());
        field(TCodeField::REGCODE).SetAsString(registrationcode->Text());
        WriteDate(field(TCodeField::EXPIRES), *expirationdate);
        field(TCodeField::CONTACT).SetAsString(contactname->Text());
        // MemoText ends every line with CR LF, so a non-empty comment is stored with a trailing
        // line break.
        field(TCodeField::COMMENT).SetAsString(MemoText(*comment));
    });
    // The table is refreshed before closing so the grid shows the new or changed record.
    RefreshAfterSave(table);
    CloseEditorForm(*this, TModalResult::mrOk);
}
