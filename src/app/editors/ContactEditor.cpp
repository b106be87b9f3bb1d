/*
 * Builds the contact editor from its stored layout, binds its controls by name and registers the
 * handlers the layout refers to. On show it refills the job, company and department lists from the
 * lists table; OK writes nine fields of the contacts table through WriteRecord, refreshes the
 * table and closes with mrOk. Showing and saving run through RunUserHandler, and the add button
 * runs the host's list command and then refills the lists.
 */
#include "app/editors/ContactEditor.h"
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
Tcontactfrm* contactfrm = nullptr;

namespace {

template <class T>
T* FindControl(const TComponent& form, const char* name)
{
    return FindFormControl<T>(form, "Tcontactfrm", name);
}

}  // namespace

Tcontactfrm::Tcontactfrm(TComponent* owner) : TForm(owner)
{
    // The class and handlers are registered before LoadForm reads the layout; the controls are
    // looked up only after it.
    RegisterClass();
    LoadForm();
    contactname = FindControl<TEdit>(*this, "contactname");
    contactjob = FindControl<TComboBox>(*this, "contactjob");
    contactemail = FindControl<TEdit>(*this, "contactemail");
    contactphone = FindControl<TEdit>(*this, "contactphone");
    contactaddress = FindControl<TEdit>(*this, "contactaddress");
    contactcomment = FindControl<TMemo>(*this, "contactcomment");
    company = FindControl<TComboBox>(*this, "company");
    department = FindControl<TComboBox>(*this, "department");
    country = FindControl<TComboBox>(*this, "country");
    editornot = FindControl<TCheckBox>(*this, "editornot");
    addlistitembtn = FindControl<TButton>(*this, "addlistitembtn");
    btn_ok = FindControl<TButton>(*this, "btn_ok");
    btn_cancel = FindControl<TButton>(*this, "btn_cancel");
}

Tcontactfrm::~Tcontactfrm()
{
    DoDestroy();
    // Another instance may have taken the global by now, so it is cleared only when it still names
    // this form.
    if (contactfrm == this) {
        contactfrm = nullptr;
    }
}

void Tcontactfrm::RegisterClass()
{
    RegisterKitButtonClasses();
    RegisterLangKitClasses();
    using F = Tcontactfrm;
    // The strings are the handler names the stored layout uses; renaming a method means keeping
    // its string unchanged.
    TClassRegistration<F, TForm>("Tcontactfrm")
        .Component()
        .Handler("FormShow", &F::FormShow)
        .Handler("btn_okClick", &F::btn_okClick)
        .Handler("btn_cancelClick", &F::btn_cancelClick)
        .Handler("addlistitembtnClick", &F::addlistitembtnClick);
}

void Tcontactfrm::FormShow(TObject*)
{
    // The refill goes through RunUserHandler rather than running bare as in the code editor.
    RunUserHandler([this] { FillPickLists(); });
}

void Tcontactfrm::FillPickLists()
{
    // Without an open lists table the combos keep their current items; the country list is never
    // refilled here.
    if (Host.ListTable == nullptr || !Host.ListTable->Active()) {
        return;
    }
    // With this setting on, a record's local item text is shown, falling back to the plain list
    // item when that is empty.
    const bool useLocal = HostSetting(Host, Setting::UseLocalListItem);
    const std::array<TListPickList, 3> lists = {{
        {TListKind::Job, contactjob},
        {TListKind::Company, company},
        {TListKind::Department, department},
    }};
    FillListCombos(*Host.ListTable, useLocal, lists);
}

void Tcontactfrm::addlistitembtnClick(TObject* sender)
{
    // RunHostCommand runs the host command when set and always calls FormShow again, so a new list
    // item shows up at once.
    RunHostCommand(Host.AddListClick, [this, sender] { FormShow(sender); });
}

void Tcontactfrm::btn_cancelClick(TObject*)
{
    CloseEditorForm(*this, TModalResult::mrCancel);
}

void Tcontactfrm::btn_okClick(TObject*)
{
    RunUserHandler([this] { SaveContact(); });
}

void Tcontactfrm::SaveContact()
{
    // An open table and a name; otherwise nothing happens. Two contacts may share a name.
    if (Host.Table == nullptr || !Host.Table->Active() || contactname->Text().empty()) {
        // Returning here leaves the form open with its input untouched.
        return;
    }
    TDataSet& table = *Host.Table;
    // Ticked edits the current record, unticked appends one; WriteRecord cancels the half-written
    // record on any error and rethrows it.
    WriteRecord(table, editornot->Checked(), [&] {
        auto field = [&table](TContactField position) -> TField& {
            // Each TContactField value is cast straight to a field index, so the enum order must
            // match the table's field order.
            return *table.Fields().Fields(static_cast<int>(position));
        };
        field(TContactField::NAME).SetAsString(contactname->Text());
        field(TContactField::JOB).SetAsString(contactjob->Text());
        field(TContactField::EMAIL).SetAsString(contactemail->Text());
        field(TContactField::PHONE).SetAsString(contactphone->Text());
        field(TContactField::ADDRESS).SetAsString(contactaddress->Text());
        // MemoText ends every line with CR LF, so a non-empty comment is stored with a trailing
        // line break.
        field(TContactField::COMMENT).SetAsString(MemoText(*contactcomment));
        // The company, department and country fields sit at positions 9 to 11; positions 6 to 8
        // are not written by this form.
        field(TContactField::COMPANY).SetAsString(company->Text());
        field(TContactField::DEPARTMENT).SetAsString(department->Text());
        field(TContactField::COUNTRY).SetAsString(country->Text());
    });
    RefreshAfterSave(table);
    CloseEditorForm(*this, TModalResult::mrOk);
}
