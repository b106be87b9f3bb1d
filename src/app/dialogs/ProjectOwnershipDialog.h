#pragma once
// Window: the project-ownership dialog, Townerfrm.
// Moves the main window's current ticket to another project version. The main window's command
// shows the dialog beside the main window, which stays usable meanwhile: OK writes PRODUCT and
// VERSION of whichever ticket is current when it is pressed (its sub-tickets and work time stay
// linked through the unchanged TICKETID), so while the dialog is shown its current owner follows
// the current ticket and always names the ticket OK moves.

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <memory>

class TDataSource;

class Townerfrm : public TForm {
public:
    explicit Townerfrm(TComponent* owner);
    ~Townerfrm() override;
    const char* ClassName() const noexcept override { return "Townerfrm"; }
    static void RegisterClass();

    TEdit* ownerproject = nullptr;
    TEdit* ownerversion = nullptr;
    TComboBox* changedproject = nullptr;  // items: the product names (Tmainfrm::FillProductLists)
    TComboBox* changedversion = nullptr;

    // The versions of the chosen project, from the project table.
    void changedprojectChange(TObject* sender);
    // Moves the current ticket when all four boxes are filled and the ticket table is open.
    void okbtnClick(TObject* sender);
    void cancelbtnClick(TObject* sender);

    // Shows the dialog, or brings it to the front when it is shown already, with its current
    // owner following the current record of `tickets` (the main window's ticket source) until
    // it is hidden; the owner is empty while the source has no current ticket.
    void ShowFollowing(TDataSource& tickets);

private:
    class TTicketLink;
    // Fills the current owner from the linked ticket source's current record.
    void ShowCurrentOwner();
    std::unique_ptr<TTicketLink> ticketLink_;
};

extern Townerfrm* ownerfrm;
