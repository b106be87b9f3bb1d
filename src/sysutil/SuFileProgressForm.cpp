/*
 * Builds the progress window from its stored form description, looks up its label, bar and button
 * by name, and sends both the Cancel button and the window's close request to one flag that the
 * running operation polls through CancelPressed. Start clears that flag, the line and the bar for
 * each run, and ShowItem moves the line and the bar on after every file.
 */
#include "sysutil/SuFileProgressForm.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/ProgressBar.h"
#include "platform/gui/StdCtrls.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

TSuFileProgressForm::TSuFileProgressForm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
    ItemLabel = dynamic_cast<TLabel*>(FindComponent("ItemLabel"));
    ProgressBar = dynamic_cast<TProgressBar*>(FindComponent("ProgressBar"));
    CancelButton = dynamic_cast<TButton*>(FindComponent("CancelButton"));
    // Every later call dereferences these three pointers, so a form description without any of
    // them fails here, at construction.
    if (ItemLabel == nullptr || ProgressBar == nullptr || CancelButton == nullptr) {
        throw EComponentError("TSuFileProgressForm: its label, bar or button is missing");
    }
    CancelButton->OnClick = [this](TObject*) { PressCancel(); };
    // Closing the window (its title bar's close button) cancels like the button: the window
    // stays until the operation has ended after its current file.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        PressCancel();
        // The window is hidden by its owner when the run ends, not by the user.
        canClose = false;
    };
}

void TSuFileProgressForm::PressCancel()
{
    cancelPressed_ = true;
    // The flag is never cleared here, only in Start, so a second press or close request changes
    // nothing.
    CancelButton->SetEnabled(false);
}

TSuFileProgressForm::~TSuFileProgressForm()
{
    DoDestroy();
}

void TSuFileProgressForm::RegisterClass()
{
    TClassRegistration<TSuFileProgressForm, TForm>("TSuFileProgressForm");
}

void TSuFileProgressForm::Start(const std::string& caption, int total)
{
    SetCaption(caption);
    ItemLabel->SetCaption(std::string());
    ProgressBar->SetMin(0);
    // A negative total is clamped to 0, which leaves an empty bar rather than a reversed range.
    ProgressBar->SetMax(std::max(total, 0));
    ProgressBar->SetPosition(0);
    cancelPressed_ = false;
    CancelButton->SetEnabled(true);
}

void TSuFileProgressForm::ShowItem(const std::string& text, int done)
{
    const QLabel* label = ItemLabel->LabelWidget();
    // The text is shortened to fit the label's current width in pixels, measured in the label's
    // own font. For example, a long path keeps its start and its file name with "…" in between.
    const QString elided = label->fontMetrics().elidedText(ToQString(text), Qt::ElideMiddle, ItemLabel->Width());
    ItemLabel->SetCaption(FromQString(elided));
    ProgressBar->SetPosition(done);
}
