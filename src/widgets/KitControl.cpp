/*
 * Implements the kit's window-less control chain. TKitControl turns widget events into paint,
 * enter, leave and theme handlers, and counts nested updates. TKitBaseControl adds an image list
 * link and a bitmap effect, and changes to either end in SettingsChanged. TKitBaseGraphicControl
 * routes SettingsChanged to RepaintControl, which invalidates a transparent control and repaints
 * an opaque one. Every background query is forwarded to the parent's provider.
 */
#include "widgets/KitControl.h"

#include "widgets/KitXPStyles.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

TKitControl::TKitControl(TComponent* owner) : TControl(owner, new QWidget())
{
    if (QWidget* widget = Widget(); widget != nullptr) {
        widget->setAttribute(Qt::WA_Hover, true);
    }
}

void TKitControl::EndUpdate()
{
    // An EndUpdate at count zero does nothing; only the call that takes the count from 1 to 0
    // calls SettingsChanged, so two BeginUpdate calls need two EndUpdate calls before one repaint.
    if (updateCount_ > 0 && --updateCount_ == 0) SettingsChanged();
}

void TKitControl::SetCtlXP(bool value)
{
    ctlXP_ = value;
    ThemeChanged();
}

void TKitControl::ThemeChanged()
{
    // UsesTheme is false in TKitControl, so a theme change repaints only subclasses that override
    // it.
    if (UsesTheme()) Invalidate();
}

void TKitControl::SetBounds(int left, int top, int width, int height)
{
    // The flags are worked out against the old bounds before the base call changes them: moving
    // (10,10,30,30) to (20,10,30,30) gives kitBoundsMoved only, and making it 40 wide as well adds
    // kitBoundsSized.
    int flags = 0;
    if (width != Width() || height != Height()) flags |= kitBoundsSized;
    if (left != Left() || top != Top()) flags |= kitBoundsMoved;
    TControl::SetBounds(left, top, width, height);
    // BoundsChanged is called even when flags is 0; while reading, no notification is sent.
    if (!Reading()) BoundsChanged(flags);
}

void TKitControl::BoundsChanged(int flags)
{
    if (OnBoundsChanged) OnBoundsChanged(this, flags);
}

void TKitControl::PointerEntered()
{
    if (Enabled() && OnMouseEnter) OnMouseEnter(this);
}

void TKitControl::PointerLeft()
{
    if (Enabled() && OnMouseExit) OnMouseExit(this);
}

void TKitControl::SettingsChanged()
{
    if (Updating() || Reading() || IsDestroying()) return;
    Invalidate();
}

const QImage* TKitControl::BackBitmap() const
{
    return GetParentBackBitmap(*this);
}

bool TKitControl::HasBackBitmap() const
{
    return KitParentHasBackBitmap(*this);
}

bool TKitControl::CopyBackground(TCanvas& canvas, const TRect& dest)
{
    KitCopyParentBackground(*this, canvas, dest);
    return true;
}

QPoint TKitControl::BackOffset(QPoint point) const
{
    return KitParentBackOffset(*this, point);
}

bool TKitControl::WidgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(Widget());
        TCanvas canvas;
        TCanvasPaint scope(canvas, painter);
        // The canvas takes the control's font before Paint, so text drawn there needs no font
        // setup of its own.
        canvas.Font().Assign(Font());
        Paint(canvas);
        // Paint is consumed here and never reaches TControl::WidgetEvent; Enter, Leave and the
        // other events fall through to it.
        return true;
    }
    case QEvent::Enter:
        PointerEntered();
        break;
    case QEvent::Leave:
        PointerLeft();
        break;
    default:
        if (event->type() == KitThemeChangeEvent) ThemeChanged();
        break;
    }
    return TControl::WidgetEvent(event);
}

TKitBaseControl::TKitBaseControl(TComponent* owner) : TKitControl(owner)
{
    changeLink_.OnChange = [this](TObject*) { ImageListChanged(); };
    // Effect changes repaint through SettingsChanged; image list changes go through
    // ImageListChanged, whose default also calls SettingsChanged.
    effect_.OnChange = [this](TObject*) { SettingsChanged(); };
}

TKitBaseControl::~TKitBaseControl()
{
    changeLink_.OnChange = nullptr;
    effect_.OnChange = nullptr;
    KitUnlinkController(imageList_, changeLink_, this);
}

void TKitBaseControl::SetImageList(TKitCustomImageList* list)
{
    if (!KitRelinkController(imageList_, list, changeLink_, this)) return;
    ImageListChanged();
}

void TKitBaseControl::SetImageIndex(int value)
{
    if (value < 0 || value == imageIndex_) return;
    imageIndex_ = value;
    ImageListChanged();
}

void TKitBaseControl::SetListIndex(int value)
{
    if (value < 0 || value == listIndex_) return;
    listIndex_ = value;
    ImageListChanged();
}

void TKitBaseControl::BackgroundUpdate()
{
    // A hidden control neither repaints nor tells its effect object.
    if (!Visible()) return;
    if (!Reading() && NeedsBackground()) SettingsChanged();
    effect_.NotifyChange();
}

void TKitBaseControl::Notification(TComponent* component, TOperation operation)
{
    TKitControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component != nullptr && component == imageList_) {
        imageList_ = nullptr;
        if (!IsDestroying()) ImageListChanged();
    }
}

TKitBaseGraphicControl::TKitBaseGraphicControl(TComponent* owner) : TKitBaseControl(owner)
{
    SetBounds(Left(), Top(), 30, 30);
}

void TKitBaseGraphicControl::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    RepaintControl();
}

bool TKitBaseGraphicControl::NeedsBackground() const
{
    return transparent_ && HasBackBitmap();
}

void TKitBaseGraphicControl::RepaintControl()
{
    // Skipped while updating, without a parent, loading or being destroyed; the last EndUpdate
    // later calls SettingsChanged, which comes back here.
    if (Updating() || Parent() == nullptr || Reading() || IsDestroying()) return;
    if (transparent_) {
        Invalidate();
    } else {
        Repaint();
    }
}

void TKitBaseGraphicControl::SettingsChanged()
{
    RepaintControl();
}
