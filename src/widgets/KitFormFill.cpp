/*
 * Paints a form's background from an image-list picture or through an owner-draw event, and acts
 * as the background provider for the form's transparent kit controls. TKitCustomFormFill sees the
 * form's window events through WndProc. Resize and palette changes repaint the form and notify the
 * back siblings, and a paint event is answered by the virtual PaintBackground, which TKitBack
 * overrides to tile the picture, optionally through the cached_ image. Changes to the list, the
 * indices, the paint mode and caching go through SettingsChanged, which drops that cache so the
 * next paint rebuilds it. TKitFormStyler only keeps title-bar settings and a copy of the form's
 * caption, and RegisterKitFormClasses publishes both components once.
 */
#include "widgets/KitFormFill.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GuiRegistration.h"
#include "widgets/KitGraph.h"
#include "widgets/KitRegistration.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// ---- TKitCustomFormFill -----------------------------------------------------------------------

TKitCustomFormFill::TKitCustomFormFill(TComponent* owner) : TKitWndProcComponent(owner)
{
    // The link's change callback goes to the virtual ImageChanged, which by default repaints the
    // form without erasing, whenever the linked list reports a change.
    changeLink_.OnChange = [this](TObject*) { ImageChanged(); };
    // One made by code hooks its form at once; one read from a description once it is read.
    if (!IsLoading() && (owner == nullptr || !owner->IsLoading())) Activate();
}

TKitCustomFormFill::~TKitCustomFormFill()
{
    // Cleared before unlinking, so nothing coming through the link can call ImageChanged on an
    // object that is being destroyed.
    changeLink_.OnChange = nullptr;
    KitUnlinkController(imageList_, changeLink_, this);
}

void TKitCustomFormFill::SetImageList(TKitCustomImageList* list)
{
    // A false result from the relink leaves everything as it was and skips the repaint.
    if (!KitRelinkController(imageList_, list, changeLink_, this)) return;
    SettingsChanged();
    ImageChanged();
}

void TKitCustomFormFill::SetImageIndex(int value)
{
    // Negative indices and the current value are ignored; a real change drops the cached picture
    // and repaints.
    if (value < 0 || value == imageIndex_) return;
    imageIndex_ = value;
    SettingsChanged();
    ImageChanged();
}

void TKitCustomFormFill::SetListIndex(int value)
{
    if (value < 0 || value == listIndex_) return;
    listIndex_ = value;
    SettingsChanged();
    ImageChanged();
}

void TKitCustomFormFill::SetPaintMode(TKitPaintMode value)
{
    // There is no equality check here: setting the same mode still drops the cached picture and
    // repaints the form.
    paintMode_ = value;
    SettingsChanged();
}

void TKitCustomFormFill::SetCacheBitmap(bool value)
{
    cacheBitmap_ = value;
    SettingsChanged();
}

void TKitCustomFormFill::Notification(TComponent* component, TOperation operation)
{
    TKitWndProcComponent::Notification(component, operation);
    // The list is going away, so imageList_ is cleared and cannot point at a freed list;
    // TKitBack's next paint then falls back to the base class's fill.
    if (operation == TOperation::opRemove && component != nullptr && component == imageList_) {
        imageList_ = nullptr;
        SettingsChanged();
    }
}

void TKitCustomFormFill::StateChanged()
{
    SettingsChanged();
}

void TKitCustomFormFill::SettingsChanged()
{
    // Nothing is touched during destruction; otherwise the cache is dropped even while disabled or
    // at design time, and only the repaint is skipped then.
    if (IsDestroying()) return;
    cached_.reset();
    dirty_ = true;
    if (Enabled() && !IsDesigning()) InvalidateForm(true);
}

void TKitCustomFormFill::InvalidateForm(bool erase)
{
    (void)erase;  // the window system always repaints the whole form area here
    // A fill that is loading or being destroyed repaints nothing, and the owner must be a control
    // with a live widget.
    if (IsDestroying() || IsLoading()) return;
    const auto* form = dynamic_cast<const TControl*>(Owner());
    if (form == nullptr || form->Widget() == nullptr) return;
    form->Widget()->update();
}

QSize TKitCustomFormFill::FormClientSize() const
{
    const auto* form = dynamic_cast<const TControl*>(Owner());
    // Without an owning control this is Qt's default QSize, which is invalid (-1 by -1); TKitBack
    // widens that to 1 by 1 for its cache.
    if (form == nullptr) return {};
    return {form->ClientWidth(), form->ClientHeight()};
}

bool TKitCustomFormFill::WndProc(QEvent* event)
{
    // While the fill is disabled or busy, every event goes straight to the base handler.
    if (Enabled() && !Busy()) {
        switch (event->type()) {
        case QEvent::Resize:
            dirty_ = true;
            // Only a caching fill drops its picture here; the next paint rebuilds it at the new
            // size.
            if (cacheBitmap_) cached_.reset();
            InvalidateForm(eraseOnResize_);
            BackgroundUpdate();
            break;
        case QEvent::Paint:
            if (QWidget* widget = HookedWidget(); widget != nullptr) {
                QPainter painter(widget);
                TCanvas canvas;
                TCanvasPaint scope(canvas, painter);
                // A painted background consumes the event by returning true, so the base handler
                // is skipped; when PaintBackground returns false the event continues to the base
                // handler.
                if (PaintBackground(canvas)) return true;
            }
            break;
        case QEvent::PaletteChange:
            InvalidateForm(true);
            BackgroundUpdate();
            break;
        default:
            break;
        }
    }
    return TKitWndProcComponent::WndProc(event);
}

bool TKitCustomFormFill::PaintBackground(TCanvas& canvas)
{
    if (IsLoading() || IsDestroying()) return false;
    // The base fill paints only in owner-draw mode with a handler attached; otherwise it returns
    // false and the form paints itself.
    if (paintMode_ != TKitPaintMode::pcOwnerDraw || !OnPaint) return false;
    const QSize size = FormClientSize();
    const TRect rect{0, 0, size.width(), size.height()};
    // With DefaultFill the handler starts from a solid fill in the form's colour, so a handler
    // that only draws a border still gets a background.
    if (defaultFill_) {
        if (const auto* form = dynamic_cast<const TControl*>(Owner()); form != nullptr) {
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            canvas.Brush().SetColor(form->Color());
            canvas.FillRect(rect);
        }
    }
    OnPaint(this, canvas, rect);
    return true;
}

bool TKitCustomFormFill::CopyBackground(TCanvas& canvas, const TRect& dest)
{
    // Without a cached picture this returns false and copies nothing; dest serves as both source
    // and target rectangle because the cache covers the client area from its origin.
    if (!cached_) return false;
    canvas.CopyRect(dest, *cached_, dest);
    return true;
}

void TKitCustomFormFill::BackgroundUpdate()
{
    NotifyBackSiblings(this, Owner());
}

int TKitCustomFormFill::BackChildCount() const
{
    // The back children are the controls placed directly on the owning form; an owner that is no
    // TWinControl has none, and an out-of-range index gives null.
    const auto* form = dynamic_cast<const TWinControl*>(Owner());
    return form != nullptr ? form->ControlCount() : 0;
}

TComponent* TKitCustomFormFill::BackChild(int index) const
{
    const auto* form = dynamic_cast<const TWinControl*>(Owner());
    if (form == nullptr || index < 0 || index >= form->ControlCount()) return nullptr;
    return form->Controls(index);
}

// ---- TKitBack ---------------------------------------------------------------------------------

bool TKitBack::PaintBackground(TCanvas& canvas)
{
    // In any other mode, or with no list or an empty (ListIndex, ImageIndex) slot, painting is
    // left to the base class, which means owner draw or nothing.
    if (PaintMode() != TKitPaintMode::pcControl || ImageList() == nullptr ||
        !ImageList()->ImageExists(ListIndex(), ImageIndex())) {
        return TKitCustomFormFill::PaintBackground(canvas);
    }
    // The picture is tiled over the whole client area; every screen here has more than 256
    // colours, so the palette flag changes nothing.
    const unsigned flags = kitFillTile | kitFillPalette;
    const QSize size = FormClientSize();
    const TRect area{0, 0, size.width(), size.height()};
    // Without caching, the picture is tiled straight onto the paint canvas on every paint.
    if (!CacheBitmap()) {
        ImageList()->DrawRect(canvas, area, ListIndex(), ImageIndex(), 0, flags);
        return true;
    }
    // The cache is rebuilt when it is missing or has another size. A 300 by 200 cache for a 320 by
    // 200 client is replaced, and a 0 by 0 client still gets a 1 by 1 image, so the QImage is
    // never empty.
    if (!cached_ || cached_->size() != size.expandedTo(QSize(1, 1))) {
        cached_ = std::make_unique<QImage>(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        const auto* form = dynamic_cast<const TControl*>(Owner());
        // The image is filled first with the form's colour (button face without a form), so pixels
        // the tiling leaves untouched have a defined colour.
        cached_->fill(ToQColor(form != nullptr ? form->Color() : clBtnFace));
        QPainter painter(cached_.get());
        TCanvas cacheCanvas;
        TCanvasPaint scope(cacheCanvas, painter);
        ImageList()->DrawRect(cacheCanvas, area, ListIndex(), ImageIndex(), 0, flags);
    }
    canvas.Draw(0, 0, *cached_);
    return true;
}

// ---- TKitFormStyler ---------------------------------------------------------------------------

TKitFormStyler::TKitFormStyler(TComponent* owner) : TKitWndProcComponent(owner)
{
    if (!IsLoading() && (owner == nullptr || !owner->IsLoading())) {
        Activate();
        RepaintCaption();
    }
}

void TKitFormStyler::SetColors(int value)
{
    // Out-of-range counts are pinned to the ends: 1 becomes 2 and 300 becomes 236.
    colors_ = std::clamp(value, 2, 236);
}

std::string TKitFormStyler::CaptionText() const
{
    // The stored caption is used only when fsUseFormCaption is off and the stored text is not
    // empty; with no owning control the stored text is returned even if it is empty.
    if (HasOption(TKitFormStyleOption::fsUseFormCaption) || caption_.empty()) {
        if (const auto* form = dynamic_cast<const TControl*>(Owner()); form != nullptr) return form->Caption();
    }
    return caption_;
}

void TKitFormStyler::RepaintCaption()
{
    // Skipped while loading; otherwise the form's current caption replaces the stored one.
    if (const auto* form = dynamic_cast<const TControl*>(Owner()); form != nullptr && !IsLoading()) caption_ = form->Caption();
}

void TKitFormStyler::StateChanged()
{
    // Each state change while enabled reads the form's caption again.
    if (Enabled()) RepaintCaption();
}

// ---- registration -----------------------------------------------------------------------------

void RegisterKitFormClasses()
{
    // The function-local static runs the lambda once, however often this is called and from
    // however many threads; the kit's classes are registered first.
    static const bool registered = [] {
        RegisterKitClasses();
        // The names are listed in the enumerators' declaration order.
        RegisterEnum<TKitPaintMode>("TKitPaintMode", {"pcNone", "pcControl", "pcOwnerDraw"});
        RegisterEnum<TKitFormStyleOption>(
            "TKitFormStyleOption", {"fsAdjustRect", "fsUseDefaultFont", "fsUseFontColor", "fsInactiveGradient",
                                    "fsDrawCaptionEvent", "fsUseFormCaption", "fsCheckSystemGradient"});
        using F = TKitBack;
        // The defaults registered here, DefaultFill true and PaintMode pcControl, match the member
        // initializers in KitFormFill.h.
        TClassRegistration<F, TComponent>("TKitBack")
            .Component()
            .String("About", &F::About, &F::SetAbout)
            .Boolean("DefaultFill", &F::DefaultFill, &F::SetDefaultFill, true)
            .Boolean("Enabled", &F::Enabled, &F::SetEnabled, true)
            .Integer("ImageIndex", &F::ImageIndex, [](F& fill, int64_t value) { fill.SetImageIndex(static_cast<int>(value)); })
            .Reference("ImageList", &F::ImageList, &F::SetImageList)
            .Integer("ListIndex", &F::ListIndex, [](F& fill, int64_t value) { fill.SetListIndex(static_cast<int>(value)); })
            .Enum("PaintMode", &F::PaintMode, &F::SetPaintMode, TKitPaintMode::pcControl);
        using S = TKitFormStyler;
        // The Colors default of 32 and the four-option Options default match TKitFormStyler's
        // member initializers.
        TClassRegistration<S, TComponent>("TKitFormStyler")
            .Component()
            .String("About", &S::About, &S::SetAbout)
            .Enum("Alignment", &S::Alignment, &S::SetAlignment, TAlignment::taLeftJustify)
            .Integer("Colors", &S::Colors, [](S& styler, int64_t value) { styler.SetColors(static_cast<int>(value)); }, 32)
            .Boolean("Enabled", &S::Enabled, &S::SetEnabled, true)
            .Object("Font", [](S& styler) -> TFont& { return styler.Font(); })
            .Object("Font3D", [](S& styler) -> TKit3DCaption& { return styler.Font3D(); })
            .Enum("PaintMode", &S::PaintMode, &S::SetPaintMode, TKitPaintMode::pcControl)
            .Set<TKitFormStyleOption>("Options", &S::Options, &S::SetOptions,
                                      KitFormStyleBit(TKitFormStyleOption::fsAdjustRect) |
                                          KitFormStyleBit(TKitFormStyleOption::fsUseDefaultFont) |
                                          KitFormStyleBit(TKitFormStyleOption::fsUseFormCaption) |
                                          KitFormStyleBit(TKitFormStyleOption::fsCheckSystemGradient));
        return true;
    }();
    (void)registered;
}
