#pragma once
// TKitBaseDialog: the base of the kit's dialog components. Each descendant builds its window at
// run time; the base gives it a caption, an optional custom button, a place relative to a
// reference area, an opening effect, the caption gradient settings, a background picture from
// its image list (ImageList, ListIndex, ImageIndex) and the themed switch of every control,
// then shows it modally.

#include "platform/classes/Components.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Classes.h"
#include "widgets/KitContainerComponent.h"
#include "widgets/KitPlacement.h"

#include <cstdint>
#include <string>

class TButton;
class TKitBack;
class TKitFormStyler;

class TKitBaseDialog : public TKitContainerComponent {
public:
    explicit TKitBaseDialog(TComponent* owner) : TKitContainerComponent(owner) {}
    const char* ClassName() const noexcept override { return "TKitBaseDialog"; }

    const std::string& CaptionTitle() const noexcept { return captionTitle_; }
    // While the window is shown the new title becomes its caption at once and the window's
    // caption styler reads it again.
    void SetCaptionTitle(const std::string& value);
    const TStringList& Hints() const noexcept { return hints_; }
    void SetHints(const TStrings& value) { hints_.Assign(value); }
    TStringList& HintLines() noexcept { return hints_; }

    std::string CustomButton;  // empty: no custom button
    TKitDlgEffect Effect = TKitDlgEffect::deNone;
    bool CtlXP = true;
    bool ShowHints = true;
    bool CaptionFill = false;
    uint8_t Colors = 32;
    TKitDlgPosition Position = TKitDlgPosition::bpCenter;
    TKitDlgPosRel RelatePos = TKitDlgPosRel::brScreen;
    TNotifyEvent OnCustomize;    // Sender: the built window
    TNotifyEvent OnCustomClick;  // the custom button was clicked

    // False at this level; descendants build and show their window.
    virtual bool Execute() { return false; }

    // The window being shown, or null outside a run.
    TCustomForm* Form() const noexcept { return form_; }

protected:
    // Fires OnCustomize with the built window.
    virtual void Customize(TCustomForm& form);
    // Shows the built window modally: caption (CaptionTitle, else `defaultCaption`), custom
    // button, placement within the reference control's bounds or the RelatePos area, opening
    // effect; the styler is enabled exactly with CaptionFill and takes Colors; with an image
    // list the back shows its picture; CtlXP goes to every control of the window; then
    // OnCustomize and the modal loop. Answers the modal result. `back`, `styler` and
    // `customButton` may be null.
    TModalResult Run(TCustomForm& form, TControl* reference, const std::string& defaultCaption, TKitBack* back,
                     TKitFormStyler* styler, TButton* customButton);

private:
    std::string captionTitle_;
    TStringList hints_;
    TCustomForm* form_ = nullptr;
};

void RegisterKitDialogClasses();
