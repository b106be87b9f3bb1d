/*
 * Implements the kit's self-painting push button on top of the platform TButton. The glyph comes
 * from a built-in arrow cell, the kit image list at (ListIndex, ImageIndex), an explicit bitmap or
 * a linked action's picture. The last three go through TakeGlyph, which fills both the drawn glyph
 * and the stored copy that form descriptions use. Layout, font effect and glyph changes run
 * through SettingsChanged and end in a repaint. WidgetEvent drives painting, hover, focus repaints
 * and the auto-repeat timer, and Click chooses between a plain click and the drop-down menu.
 */
#include "widgets/KitCustomButton.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GuiRegistration.h"
#include "platform/gui/ImgList.h"
#include "widgets/KitClass.h"
#include "widgets/KitLists.h"
#include "widgets/KitRegistration.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>

TKitCustomButton::TKitCustomButton(TComponent* owner) : TButton(owner)
{
    SetBounds(Left(), Top(), 75, 25);
    layout_.OnChange = [this](TObject* sender) { SettingsChanged(sender); };
    fontFX_.OnChange = [this](TObject* sender) { SettingsChanged(sender); };
    glyph_.OnChange = [this](TObject* sender) { SettingsChanged(sender); };
    // The image list reports changes to its pictures through changeLink_, so the glyph is rebuilt
    // from (ListIndex, ImageIndex).
    changeLink_.OnChange = [this](TObject*) { RefreshGlyphFromList(); };
    // Writing into storedGlyph_, as form reading does, goes through SetGlyph, which also lets go
    // of any image list when not reading.
    storedGlyph_.OnChange = [this](TObject*) { SetGlyph(storedGlyph_); };
    if (QWidget* widget = Widget(); widget != nullptr) {
        widget->setAttribute(Qt::WA_Hover, true);
    }
}

TKitCustomButton::~TKitCustomButton()
{
    // Stopping the repeat timer first clears its callback, so the timer no longer refers to this
    // button while it is torn down.
    StopRepeat();
    storedGlyph_.OnChange = nullptr;
    glyph_.OnChange = nullptr;
    layout_.OnChange = nullptr;
    fontFX_.OnChange = nullptr;
    changeLink_.OnChange = nullptr;
    if (imageList_ != nullptr) {
        imageList_->UnRegisterChanges(&changeLink_);
    }
}

void TKitCustomButton::SetButtonStyle(TKitUserButtonStyle value)
{
    // Three styles show their glyph grey until the pointer comes.
    const bool greyIdle = value == TKitUserButtonStyle::ubsFlatUnColored || value == TKitUserButtonStyle::ubsNavigator ||
                          value == TKitUserButtonStyle::ubsExplorer;
    glyph_.SetStyle(greyIdle ? 1 : 0);
    buttonStyle_ = value;
    Invalidate();
}

void TKitCustomButton::SetCtlXP(bool value)
{
    ctlXP_ = value;
    ThemeChanged();
}

void TKitCustomButton::ThemeChanged()
{
    Invalidate();
}

void TKitCustomButton::SetMultiLine(bool value)
{
    multiLine_ = value;
    SettingsChanged(this);
}

void TKitCustomButton::SetUseCaption(bool value)
{
    useCaption_ = value;
    SettingsChanged(this);
}

void TKitCustomButton::SetGlyph(const TBitmap& bitmap)
{
    // While reading, the list reference is kept so both the glyph and the list can be read; Loaded
    // then refreshes the glyph from the list.
    if (imageList_ != nullptr && !Reading()) {
        SetImageList(nullptr);
    }
    TakeGlyph(bitmap);
    glyphFromAction_ = false;
}

void TKitCustomButton::TakeGlyph(const TBitmap& bitmap)
{
    // When handed storedGlyph_ itself (its own OnChange path), the self-copy is skipped; otherwise
    // the handler is detached during Assign so the copy does not loop back into SetGlyph.
    if (&bitmap != &storedGlyph_) {
        storedGlyph_.OnChange = nullptr;
        storedGlyph_.Assign(bitmap);
        storedGlyph_.OnChange = [this](TObject*) { SetGlyph(storedGlyph_); };
    }
    glyph_.SetGlyph(bitmap);
    Invalidate();
}

void TKitCustomButton::SetStandardGlyphKind(uint8_t kind)
{
    standardGlyphKind_ = kind;
    // Clearing the glyph makes PaintTo load the built-in arrow on its next paint, because it loads
    // only into an empty glyph.
    glyph_.SetGlyph(TBitmap());
    Invalidate();
}

void TKitCustomButton::SetNumGlyphs(int value)
{
    glyph_.SetNumGlyphs(value);
    Invalidate();
}

void TKitCustomButton::SetImageList(TKitCustomImageList* list)
{
    if (!KitRelinkController(imageList_, list, changeLink_, this)) return;
    RefreshGlyphFromList();
}

void TKitCustomButton::SetImageIndex(int value)
{
    if (value < 0 || value == imageIndex_) return;
    imageIndex_ = value;
    // Without a list the index is only stored; a later SetImageList uses it.
    if (imageList_ != nullptr) RefreshGlyphFromList();
}

void TKitCustomButton::SetListIndex(int value)
{
    if (value < 0 || value == listIndex_) return;
    listIndex_ = value;
    if (imageList_ != nullptr) RefreshGlyphFromList();
}

void TKitCustomButton::RefreshGlyphFromList()
{
    // During reading the refresh waits for Loaded; a button with a built-in glyph ignores the list
    // entirely.
    if (Reading() || standardGlyphKind_ != 0) return;
    TBitmap bitmap;
    // When ImageExists reports no picture at (ListIndex, ImageIndex), the empty bitmap is taken
    // and the glyph is cleared.
    if (imageList_ != nullptr && imageList_->ImageExists(listIndex_, imageIndex_)) {
        bitmap.SetImage(imageList_->ImageCopy(listIndex_, imageIndex_));
    }
    TakeGlyph(bitmap);
    glyphFromAction_ = false;
}

void TKitCustomButton::ActionChange(TBasicAction& action)
{
    ApplyActionToControl(*this, action);
    auto* custom = dynamic_cast<TCustomAction*>(&action);
    // Past ApplyActionToControl, an action that is not a TCustomAction, or a button with a
    // built-in glyph, leaves the glyph untouched.
    if (custom == nullptr || standardGlyphKind_ != 0) return;
    // The action's picture goes into an empty glyph; any other glyph is cleared (a glyph the
    // button was given as well). A glyph that came from the action counts as empty: it takes
    // the action's picture again, rather than going away at every other change of the action.
    const bool glyphFree = glyph_.Glyph().Empty() || glyphFromAction_;
    const TActionList* list = custom->ActionList();
    const TImageList* images = list != nullptr ? list->Images() : nullptr;
    const int index = custom->ImageIndex();
    TBitmap bitmap;
    // With ImageIndex -1 the picture branch is skipped: a loading action then returns without
    // touching the glyph, and a loaded one clears it.
    if (glyphFree && images != nullptr && index >= 0 && index < images->Count()) {
        const QImage picture = images->Image(index);
        // The picture is drawn onto an opaque RGB32 image filled first with a fixed colour, so the
        // parts it leaves transparent take that colour in the glyph.
        QImage glyph(picture.size(), QImage::Format_RGB32);
        glyph.fill(ToQColor(static_cast<TColor>(0xFF00FF)));
        QPainter painter(&glyph);
        painter.drawImage(0, 0, picture);
        painter.end();
        bitmap.SetImage(glyph);
    } else if (custom->IsLoading()) {
        // While the action is still loading, a glyph it cannot supply yet is left as it is rather
        // than cleared.
        return;
    }
    TakeGlyph(bitmap);
    // Only a non-empty picture is marked as the action's; after a clear the empty glyph already
    // counts as free.
    glyphFromAction_ = !bitmap.Empty();
}

void TKitCustomButton::SetDropDownMenu(TPopupMenu* menu)
{
    if (menu == dropDownMenu_) return;
    // Free notification is kept on the current menu only, so Notification can clear dropDownMenu_
    // when that menu is freed.
    if (dropDownMenu_ != nullptr) dropDownMenu_->RemoveFreeNotification(this);
    dropDownMenu_ = menu;
    if (dropDownMenu_ != nullptr) dropDownMenu_->FreeNotification(this);
}

void TKitCustomButton::Notification(TComponent* component, TOperation operation)
{
    TButton::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == dropDownMenu_) {
        dropDownMenu_ = nullptr;
    }
    if (component == imageList_) {
        imageList_ = nullptr;
        // With the list gone, the refresh clears the glyph unless reading or a built-in glyph
        // stops it.
        RefreshGlyphFromList();
    }
}

void TKitCustomButton::Loaded()
{
    TButton::Loaded();
    if (imageList_ != nullptr) RefreshGlyphFromList();
}

void TKitCustomButton::ApplyFont()
{
    TButton::ApplyFont();
    // Passes the font itself as sender, so SettingsChanged can tell a font change from an effect
    // change.
    SettingsChanged(&Font());
}

void TKitCustomButton::SettingsChanged(TObject* sender)
{
    if (Reading()) return;
    // A font of the button's own (the font itself clears ParentFont when it changes).
    if (sender == &fontFX_) SetParentFont(false);
    // A turned caption needs an outline font; a bitmap font cannot be turned.
    if (fontFX_.Angle() != 0 && !KitIsTrueTypeFont(Font())) {
        // An angle set while the font is a bitmap font switches the font to Arial; a bitmap font
        // chosen while an angle is set resets the angle to 0; other senders only repaint.
        if (sender == &fontFX_) {
            Font().SetName("Arial");
        } else if (sender == &Font()) {
            fontFX_.SetAngle(0);
        }
    }
    Invalidate();
}

void TKitCustomButton::SetVisible(bool value)
{
    if (!value) {
        // Hiding clears the hover state and stops auto-repeat, so a button shown again starts idle
        // and a held click stops firing.
        mouseOver_ = false;
        StopRepeat();
    }
    TButton::SetVisible(value);
}

void TKitCustomButton::SetEnabled(bool value)
{
    if (!value) StopRepeat();
    TButton::SetEnabled(value);
    Invalidate();
}

QPoint TKitCustomButton::DropDownPoint() const
{
    QWidget* widget = Widget();
    if (widget == nullptr) return {};
    // Local corner: below the left edge shifted right by the indent, or on the right edge shifted
    // down by it; a 75x25 button with indent 4 opens at (4, 25), or at (75, 4) with DropDownRight.
    const QPoint local = dropDownRight_ ? QPoint(Width(), dropDownIndent_) : QPoint(dropDownIndent_, Height());
    return widget->mapToGlobal(local);
}

void TKitCustomButton::DropDown()
{
    if (dropDownMenu_ == nullptr || droppingDown_) return;
    QWidget* widget = Widget();
    // A button without the default look takes the focus before opening, if its widget is shown.
    if (!DefaultLook() && widget != nullptr && widget->isVisible()) {
        widget->setFocus(Qt::MouseFocusReason);
    }
    // The button is forced down and painted at once, so it looks pressed while the menu is open.
    ButtonWidget()->setDown(true);
    Repaint();
    // Set before OnDropDown and Popup, so a Click during them runs the plain click and a DropDown
    // does nothing.
    droppingDown_ = true;
    if (OnDropDown) OnDropDown(this);
    const QPoint at = DropDownPoint();
    dropDownMenu_->SetPopupComponent(this);
    dropDownMenu_->Popup(at.x(), at.y());
    QMenu* menu = dropDownMenu_->Menu();
    auto finish = [this] {
        droppingDown_ = false;
        drawState_ = 0;
        ButtonWidget()->setDown(false);
        Invalidate();
    };
    // If no menu widget is visible after Popup, the pressed look is undone at once instead of
    // waiting for aboutToHide.
    if (menu == nullptr || !menu->isVisible()) {
        finish();
        return;
    }
    // The menu stays open after this call; the button leaves its pressed look when it closes.
    QObject::connect(menu, &QMenu::aboutToHide, SignalContext(), finish, Qt::SingleShotConnection);
}

void TKitCustomButton::Click()
{
    if (dropDownMenu_ == nullptr || droppingDown_) {
        TButton::Click();
        // The action runs only when no OnClick handler is set, after whatever TButton::Click does.
        if (!OnClick) actionLink_.Execute();
        return;
    }
    // With a menu, TButton::Click and the action are bypassed: only OnClick runs, then the menu
    // opens.
    if (OnClick) OnClick(this);
    DropDown();
}

bool TKitCustomButton::DefaultLook() const
{
    QWidget* widget = Widget();
    if (widget != nullptr && widget->hasFocus()) return true;
    if (!Default()) return false;
    // The default button loses its look while another button holds the focus.
    const QWidget* focused = QApplication::focusWidget();
    // The default look stays when nothing has focus, when the focused widget is not a push button,
    // or when it sits in another window.
    return focused == nullptr || qobject_cast<const QPushButton*>(focused) == nullptr || focused->window() != widget->window();
}

void TKitCustomButton::PointerEntered()
{
    // OnMouseEnter fires only if the last paint was in the normal state; a see-through style waits
    // for the next paint, the others repaint at once.
    if (drawState_ == 0 && OnMouseEnter) OnMouseEnter(this);
    mouseOver_ = true;
    TransparentBackground() ? Invalidate() : Repaint();
}

void TKitCustomButton::PointerLeft()
{
    if (OnMouseExit) OnMouseExit(this);
    if (mouseOver_) {
        mouseOver_ = false;
        drawState_ = 0;
        TransparentBackground() ? Invalidate() : Repaint();
    }
    // With HideHint, any shown tooltip is hidden when the pointer leaves.
    if (hideHint_) QToolTip::hideText();
}

void TKitCustomButton::StartRepeat()
{
    StopRepeat();
    // The timer starts with RepeatingDelay and each tick switches it to RepeatingInterval, so by
    // default the first repeat comes after 500 and later ones every 100.
    repeatTimer_ = std::make_unique<TKitTimer>(repeatingDelay_, useGlobalTimer_, true, [this](TObject*) { RepeatTick(); });
}

void TKitCustomButton::StopRepeat()
{
    if (repeatTimer_) {
        // The callback is cleared before the timer is released, so nothing left in the timer
        // refers to this button.
        repeatTimer_->OnTimer = nullptr;
        repeatTimer_.reset();
    }
}

void TKitCustomButton::RepeatTick()
{
    // A tick while the pointer is outside skips the click but keeps the timer, so repeating
    // resumes if the pointer returns while the button is still held.
    if (!repeatTimer_ || !mouseOver_) return;
    repeatTimer_->SetInterval(repeatingInterval_);
    RunUserHandler([this] { Click(); });
}

bool TKitCustomButton::WidgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(Widget());
        TCanvas canvas;
        TCanvasPaint scope(canvas, painter);
        PaintTo(canvas);
        return true;
    }
    case QEvent::Enter:
        PointerEntered();
        break;
    case QEvent::Leave:
        PointerLeft();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click starts the repeat too; a disabled button, or one without RepeatedClick,
        // never starts it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && repeatedClick_ && Enabled()) {
            StartRepeat();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Only a left release stops it here; hiding, disabling and destruction stop it as
            // well, while leaving only pauses it through RepeatTick.
            StopRepeat();
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Focus changes the focused and default-look frame flags, so both directions repaint.
        Invalidate();
        break;
    default:
        break;
    }
    // Every event except Paint still goes on to TButton::WidgetEvent.
    return TButton::WidgetEvent(event);
}

bool TKitCustomButton::TransparentBackground() const
{
    return buttonStyle_ == TKitUserButtonStyle::ubsExplorer || buttonStyle_ == TKitUserButtonStyle::ubsExplorerColored ||
           buttonStyle_ == TKitUserButtonStyle::ubsOfficeTransp;
}

const QImage* TKitCustomButton::BackBitmap() const
{
    return GetParentBackBitmap(*this);
}

bool TKitCustomButton::HasBackBitmap() const
{
    return KitParentHasBackBitmap(*this);
}

bool TKitCustomButton::CopyBackground(TCanvas& canvas, const TRect& dest)
{
    return KitCopyParentBackground(*this, canvas, dest);
}

bool TKitCustomButton::IsTransparent() const
{
    // Transparency and palette are the parent provider's; without one the button reports opaque
    // and no palette.
    const IKitBackground* provider = ParentBackProvider(*this);
    return provider != nullptr && provider->IsTransparent();
}

QPoint TKitCustomButton::BackOffset(QPoint point) const
{
    return KitParentBackOffset(*this, point);
}

const TPalette* TKitCustomButton::BackPalette() const
{
    const IKitBackground* provider = ParentBackProvider(*this);
    return provider != nullptr ? provider->BackPalette() : nullptr;
}

void TKitCustomButton::PaintTo(TCanvas& canvas)
{
    // The built-in arrow is loaded on the first paint that finds the glyph empty, as a single-cell
    // strip.
    if (standardGlyphKind_ != 0 && glyph_.Glyph().Empty()) {
        TBitmap builtIn;
        KitLoadArrowGlyph(builtIn, standardGlyphKind_);
        glyph_.SetGlyph(builtIn);
        glyph_.SetNumGlyphs(1);
    }
    QWidget* widget = Widget();
    const bool focused = widget != nullptr && widget->hasFocus();
    // Disabled (1) wins over pressed (4), pressed over hot (2), hot over normal (0): a hovered,
    // pressed button paints as 4. The value stays for DrawState, DrawCaption and PointerEntered.
    drawState_ = !Enabled() ? 1 : ButtonWidget()->isDown() ? 4 : mouseOver_ ? 2 : 0;
    unsigned flags = kitButtonClearCorners;
    if (DefaultLook() && Enabled()) flags |= kitButtonDefault;
    if (focused) flags |= kitButtonFocused;
    if (mouseOver_) flags |= kitButtonHot;
    TRect rect{0, 0, Width(), Height()};
    // The see-through styles show the parent's background picture where they draw no face; the
    // control's colour stands in without one (and under the faces of the other styles).
    if (!TransparentBackground() || !KitCopyParentBackground(*this, canvas, rect)) {
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        canvas.Brush().SetColor(Color());
        canvas.FillRect(rect);
    }
    KitDrawButtonFrame(canvas, mouseOver_, Color(), flags, drawState_, buttonStyle_, rect);
    if (buttonStyle_ == TKitUserButtonStyle::ubsCombo) {
        TKitButtonLayout arrow;
        arrow.SetArrow(true);
        arrow.SetArrowSize(4);
        arrow.SetArrowIndent(0);
        // The combo arrow takes the highlight colour while hot; this style draws no caption or
        // glyph, hence the early return.
        if (drawState_ == 2) arrow.SetArrowColor(clHighlight);
        KitDrawGlyphText(canvas, "", nullptr, nullptr, 0, Enabled() ? kitTextEnabled : 0, false, false, false, arrow,
                         clNone, nullptr, {}, nullptr, rect);
        return;
    }
    canvas.Font().Assign(Font());
    DrawCaption(canvas, rect, 0);
}

unsigned TKitCustomButton::CaptionDrawFlags() const
{
    return (Enabled() ? kitTextEnabled : 0u) | kitTextDisabledSunken;
}

void TKitCustomButton::DrawCaption(TCanvas& canvas, const TRect& rect, int textFlags)
{
    // An empty string stands in for the caption when UseCaption is off, so only the glyph is
    // drawn.
    glyph_.Draw(canvas, useCaption_ ? Caption() : std::string(), textFlags, CaptionDrawFlags(), multiLine_, drawState_,
                layout_, &fontFX_, rect);
}

TKitCustomButton::TContentPlacement TKitCustomButton::ContentPlacement()
{
    TContentPlacement result;
    result.content = {0, 0, Width(), Height()};
    // The frame routine leaves the content area; it draws on a scratch picture.
    QImage scratch(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_RGB32);
    QPainter painter(&scratch);
    TCanvas canvas;
    TCanvasPaint scope(canvas, painter);
    KitDrawButtonFrame(canvas, false, Color(), kitButtonClearCorners | kitButtonFocused, 0, buttonStyle_, result.content);
    if (buttonStyle_ == TKitUserButtonStyle::ubsCombo) return result;
    canvas.Font().Assign(Font());
    result.placement = glyph_.Place(canvas, useCaption_ ? Caption() : std::string(), 0, CaptionDrawFlags(), multiLine_, layout_,
                                    &fontFX_, result.content);
    return result;
}

void RegisterKitButtonClasses()
{
    // Function-local static: the lambda runs on the first call only, and later calls return at
    // once.
    static const bool registered = [] {
        // The kit's shared classes are registered before the button's own.
        RegisterKitClasses();
        using B = TKitCustomButton;
        TClassRegistration<B, TButton>("TKitCustomButton")
            .String("About", &B::About, &B::SetAbout)
            .Boolean("CtlXP", &B::CtlXP, &B::SetCtlXP, true)
            .Object("ButtonLayout", [](B& button) -> TKitButtonLayout& { return button.ButtonLayout(); })
            // Older descriptions name three themed styles: they are read as classic ones with
            // CtlXP set.
            .Enum(
                "ButtonStyle", [](const B& button) { return static_cast<TKitStoredButtonStyle>(button.ButtonStyle()); },
                [](B& button, TKitStoredButtonStyle stored) {
                    // The themed flag only ever turns CtlXP on; a non-themed stored style leaves
                    // CtlXP as it was.
                    const TKitButtonStyleRead read = KitReadButtonStyle(stored);
                    button.SetButtonStyle(read.style);
                    if (read.themed) button.SetCtlXP(true);
                },
                TKitStoredButtonStyle::ubsWin40)
            // The oldest descriptions store the look as "Style" and the newer styles as
            // "ExtStyle": both are read into ButtonStyle (and CtlXP) and never written.
            .Enum(
                "Style", [](const B&) { return TKitLegacyButtonStyle::nbsAutoDetect; },
                [](B& button, TKitLegacyButtonStyle stored) {
                    const TKitButtonStyleRead read = KitReadLegacyButtonStyle(stored);
                    button.SetButtonStyle(read.style);
                    if (read.themed) button.SetCtlXP(true);
                },
                TKitLegacyButtonStyle::nbsAutoDetect)
            .Enum(
                "ExtStyle", [](const B&) { return TKitStoredButtonStyle::ubsWin40; },
                [](B& button, TKitStoredButtonStyle stored) {
                    const TKitButtonStyleRead read = KitReadButtonStyle(stored);
                    button.SetButtonStyle(read.style);
                    if (read.themed) button.SetCtlXP(true);
                },
                TKitStoredButtonStyle::ubsWin40)
            .Object("FontFX", [](B& button) -> TKitFxCaption& { return button.FontFX(); })
            .Object("Glyph", [](B& button) -> TBitmap& { return button.StoredGlyph(); })
            .Boolean("HideHint", &B::HideHint, &B::SetHideHint, true)
            .Boolean("UseCaption", &B::UseCaption, &B::SetUseCaption, true)
            .Reference("ImageList", &B::ImageList, &B::SetImageList)
            // A list of the kit's global container has no name: it is stored by its tag.
            .Defined("Internal", [](B& button, const std::string& tag) { button.SetImageList(KitReadListReference(tag)); },
                     [](const B& button) { return KitWriteListReference(button.ImageList()); })
            .Integer("ImageIndex", &B::ImageIndex, [](B& button, int64_t value) { button.SetImageIndex(static_cast<int>(value)); })
            .Integer("ListIndex", &B::ListIndex, [](B& button, int64_t value) { button.SetListIndex(static_cast<int>(value)); })
            .Boolean("MultiLine", &B::MultiLine, &B::SetMultiLine, false)
            .Integer("NumGlyphs", &B::NumGlyphs, [](B& button, int64_t value) { button.SetNumGlyphs(static_cast<int>(value)); }, 1)
            .Boolean("RepeatedClick", &B::RepeatedClick, &B::SetRepeatedClick, false)
            .Integer("RepeatingInterval", &B::RepeatingInterval,
                     [](B& button, int64_t value) { button.SetRepeatingInterval(static_cast<int>(value)); }, 100)
            .Integer("RepeatingDelay", &B::RepeatingDelay,
                     [](B& button, int64_t value) { button.SetRepeatingDelay(static_cast<int>(value)); }, 500)
            .Boolean("UseGlobalTimer", &B::UseGlobalTimer, &B::SetUseGlobalTimer, false)
            .Reference("Action", &B::Action, &B::SetAction)
            .Event("OnMouseEnter", &B::OnMouseEnter)
            .Event("OnMouseExit", &B::OnMouseExit);
        // TKitButton gets its own registration as a component; the drop-down properties are
        // published only on it, though they live in TKitCustomButton.
        TClassRegistration<TKitButton, B>("TKitButton")
            .Component()
            .Reference("DropDownMenu", &B::DropDownMenu, &B::SetDropDownMenu)
            .Integer("DropDownIndent", &B::DropDownIndent, [](B& button, int64_t value) { button.SetDropDownIndent(static_cast<int>(value)); })
            .Boolean("DropDownRight", &B::DropDownRight, &B::SetDropDownRight, false)
            .EventSetter<TNotifyEvent>("OnDropDown", [](TKitButton& button, const TNotifyEvent& handler) { button.OnDropDown = handler; });
        return true;
    }();
    (void)registered;
}
