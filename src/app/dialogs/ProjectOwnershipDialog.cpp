/*
 * Shows the current ticket's project and version and moves that ticket to another. A TTicketLink
 * attached to the main window's ticket source calls ShowCurrentOwner on every open, close or
 * record change, so the two read-only boxes track the current ticket while the dialog is shown;
 * hiding the dialog detaches the link. Choosing a project fills its version list from the project
 * table, and OK writes the chosen pair into whichever ticket is current, through the global
 * mainfrm.
 */
#include "app/dialogs/ProjectOwnershipDialog.h"

#include "app/editors/EditorSupport.h"
#include "app/main_window/MainWindow.h"
#include "dbf/XbDBFDataSet.h"
#include "i18n/LangKit.h"
#include "platform/classes/FormReader.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/rtl/CodePages.h"
#include "widgets/KitCustomButton.h"

Townerfrm* ownerfrm = nullptr;

namespace {

template <class T>
T* FindControl(const TComponent& form, const char* name)
{
    // Looks the control up under this form's class name, as loaded by LoadForm.
    return FindFormControl<T>(form, "Townerfrm", name);
}

}  // namespace

// Tells the dialog whenever the ticket source's current record moves, changes, or the table opens
// or closes.
class Townerfrm::TTicketLink : public TDataLink {
public:
    explicit TTicketLink(Townerfrm& form) : form_(form) {}

protected:
    void ActiveChanged() override { form_.ShowCurrentOwner(); }
    // Also reached for a scroll, a new filter and a refresh of the table.
    void RecordChanged(TField*) override { form_.ShowCurrentOwner(); }

private:
    Townerfrm& form_;
};

Townerfrm::Townerfrm(TComponent* owner) : TForm(owner), ticketLink_(std::make_unique<TTicketLink>(*this))
{
    RegisterClass();
    LoadForm();
    ownerproject = FindControl<TEdit>(*this, "ownerproject");
    ownerversion = FindControl<TEdit>(*this, "ownerversion");
    changedproject = FindControl<TComboBox>(*this, "changedproject");
    changedversion = FindControl<TComboBox>(*this, "changedversion");
    // Hidden, the dialog stops following the tickets; the command shows it on the current one.
    OnHide = [this](TObject*) { ticketLink_->SetDataSource(nullptr); };
}

Townerfrm::~Townerfrm()
{
    // The link is released first, before DoDestroy and before the boxes its callbacks write into.
    ticketLink_.reset();
    DoDestroy();
    if (ownerfrm == this) {
        ownerfrm = nullptr;
    }
}

void Townerfrm::RegisterClass()
{
    RegisterLangKitClasses();
    RegisterKitButtonClasses();
    using F = Townerfrm;
    TClassRegistration<F, TForm>("Townerfrm")
        .Component()
        .Handler("changedprojectChange", &F::changedprojectChange)
        .Handler("okbtnClick", &F::okbtnClick)
        .Handler("cancelbtnClick", &F::cancelbtnClick);
}

void Townerfrm::changedprojectChange(TObject*)
{
    // The list is cleared even when no project is chosen or the table is closed, so the versions
    // of an earlier project never remain.
    changedversion->Items().Clear();
    const std::string project = changedproject->Text();
    if (project.empty() || mainfrm == nullptr || mainfrm->appsdb == nullptr || !mainfrm->appsdb->Active()) {
        return;
    }
    TDataSet& products = *mainfrm->appsdb;
    TWholeTableWalk walk(products);
    {
        TControlsOff controlsOff(products);
        // Walks from the last record back past the first; AddUnique keeps each version once, so
        // rows (Zentivor,1.0), (Other,2.0), (Zentivor,1.0), (Zentivor,1.1) give the list 1.1, then
        // 1.0.
        products.Last();
        while (!products.Bof()) {
            // The name must match exactly, letter case included.
            if (products.FieldByName("NAME")->AsString() == project) {
                AddUnique(changedversion->Items(), products.FieldByName("VERSION")->AsString());
            }
            products.Prior();
        }
    }
    walk.Restore();
}

void Townerfrm::okbtnClick(TObject*)
{
    // Any empty box ends the click without a message, and the dialog stays open.
    if (ownerproject->Text().empty() || ownerversion->Text().empty() || changedproject->Text().empty() ||
        changedversion->Text().empty()) {
        return;
    }
    // No current ticket (an empty or filtered-out table): an edit would append a new one.
    if (mainfrm == nullptr || mainfrm->maindb == nullptr || !mainfrm->maindb->Active() ||
        mainfrm->maindb->IsEmpty()) {
        return;
    }
    TDataSet& tickets = *mainfrm->maindb;
    // Only PRODUCT and VERSION are written; Post stores the edit before Refresh reloads the table,
    // and Close runs only after both.
    tickets.Edit();
    tickets.FieldByName("PRODUCT")->SetAsString(changedproject->Text());
    tickets.FieldByName("VERSION")->SetAsString(changedversion->Text());
    tickets.Post();
    tickets.Refresh();
    Close();
}

void Townerfrm::cancelbtnClick(TObject*)
{
    Close();
}

void Townerfrm::ShowFollowing(TDataSource& tickets)
{
    // The boxes are filled right away rather than waiting for the link's next notification.
    ticketLink_->SetDataSource(&tickets);
    ShowCurrentOwner();
    Show();
    SetFocus();
}

void Townerfrm::ShowCurrentOwner()
{
    TDataSet* tickets = ticketLink_->DataSet();
    // A closed or empty source, or a link without a data set, leaves both boxes empty instead of
    // reading fields.
    const bool onTicket = ticketLink_->Active() && tickets != nullptr && !tickets->IsEmpty();
    ownerproject->SetText(onTicket ? tickets->FieldByName("PRODUCT")->AsString() : std::string());
    ownerversion->SetText(onTicket ? tickets->FieldByName("VERSION")->AsString() : std::string());
}
