/*
 * Shared run logic for the kit's dialogs: Run applies the component's settings to a window a
 * descendant has built, places it, plays the opening effect and shows it modally. While the modal
 * loop runs, form_ points at that window, which lets SetCaptionTitle retitle it live and Form()
 * report it; a guard clears it afterwards.
 */
#include "widgets/KitDialogs.h"

#include "platform/gui/StdCtrls.h"
#include "widgets/KitEffects.h"
#include "widgets/KitFormFill.h"

namespace {

// Clears the dialog's window reference when the run ends, also by an exception.
class TFormRunGuard {
public:
    TFormRunGuard(TCustomForm*& slot, TCustomForm& form) : slot_(slot) { slot_ = &form; }
    ~TFormRunGuard() { slot_ = nullptr; }
    TFormRunGuard(const TFormRunGuard&) = delete;
    TFormRunGuard& operator=(const TFormRunGuard&) = delete;

private:
    // A reference to the dialog's own pointer, so the guard must end before the dialog does.
    TCustomForm*& slot_;
};

// Adds each parent's offset recursively: a control at (5, 7) in a panel at (10, 20) on a form at
// (100, 200) lands at (115, 227); the outermost control's Left and Top count as screen
// coordinates.
TRect ScreenBoundsOf(const TControl& control)
{
    QPoint origin(control.Left(), control.Top());
    if (const TWinControl* parent = control.Parent()) {
        const TRect parentRect = ScreenBoundsOf(*parent);
        origin += QPoint(parentRect.Left, parentRect.Top);
    }
    return {origin.x(), origin.y(), origin.x() + control.Width(), origin.y() + control.Height()};
}

}  // namespace

void TKitBaseDialog::SetCaptionTitle(const std::string& value)
{
    captionTitle_ = value;
    if (form_ == nullptr) return;
    form_->SetCaption(value);
    for (int i = 0; i < form_->ComponentCount(); ++i) {
        // Only the first styler found is told to repaint.
        if (auto* styler = dynamic_cast<TKitFormStyler*>(form_->Components(i))) {
            styler->RepaintCaption();
            break;
        }
    }
}

void TKitBaseDialog::Customize(TCustomForm& form)
{
    if (OnCustomize) {
        OnCustomize(&form);
    }
}

TModalResult TKitBaseDialog::Run(TCustomForm& form, TControl* reference, const std::string& defaultCaption,
                                 TKitBack* back, TKitFormStyler* styler, TButton* customButton)
{
    form.SetCaption(captionTitle_.empty() ? defaultCaption : captionTitle_);
    if (customButton != nullptr) {
        if (CustomButton.empty()) {
            customButton->SetVisible(false);
            // The handler is cleared as well, so a hidden button keeps no callback from earlier
            // setup.
            customButton->OnClick = nullptr;
        } else {
            customButton->SetCaption(CustomButton);
            customButton->SetVisible(true);
            // OnCustomClick is read at click time, so a handler assigned during the run still
            // fires.
            customButton->OnClick = [this](TObject* sender) {
                if (OnCustomClick) {
                    OnCustomClick(sender);
                }
            };
        }
    }
    const TRect area = reference != nullptr ? ScreenBoundsOf(*reference) : KitGetReferenceRect(RelatePos);
    form.SetPosition(TPosition::poDesigned);
    KitPlaceWindow(form, area, Position);
    // The effect comes after placement because it grows towards the window's placed rectangle.
    if (Effect == TKitDlgEffect::deExplode) {
        KitExplode(form);
    } else if (Effect == TKitDlgEffect::deExplodeExt) {
        KitExplodeExt(form);
    }
    if (styler != nullptr) {
        styler->SetEnabled(CaptionFill);
        styler->SetColors(Colors);
        styler->SetOptions(styler->Options() | KitFormStyleBit(TKitFormStyleOption::fsCheckSystemGradient));
    }
    if (back != nullptr && ImageList() != nullptr) {
        back->SetImageList(ImageList());
        back->SetListIndex(ListIndex());
        back->SetImageIndex(ImageIndex());
        back->SetEnabled(true);
    }
    SetFormControlsXP(form, CtlXP);
    // Set just before Customize, so OnCustomize handlers and the modal loop see Form() as this
    // window.
    TFormRunGuard guard(form_, form);
    Customize(form);
    return form.ShowModal();
}
