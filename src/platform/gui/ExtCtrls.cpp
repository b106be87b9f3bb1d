/*
 * Maps the panel, bevel, splitter, image, radio group, speed button and timer components onto Qt
 * widgets, each constructor handing its widget to the TControl or TWinControl base. Each setter
 * stores its field and then calls one refresh method per class (UpdateFrame, SetStyle,
 * UpdatePicture, SyncButtons and ArrangeButtons, UpdateTimer), which rebuilds the widget state
 * from the stored fields. Mouse events and Qt signals become component calls through
 * RunUserHandler. The image and the radio group rebuild their Qt-side state (the animation frames
 * and the button list) from scratch whenever their source changes.
 */
#include "platform/gui/ExtCtrls.h"

#include "platform/gui/ControlBridge.h"
#include "platform/gui/GuiText.h"

#include <QFrame>
#include "platform/gui/GroupFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// A frame that paints its caption, as panels show it.
class PanelWidget : public QFrame {
public:
    // Drawn by paintEvent over the frame; an empty caption draws nothing.
    QString caption;
    // Holds only the horizontal part; vertical centring is added when painting.
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base paints the frame first so the caption lands on top of it.
        QFrame::paintEvent(event);
        if (!caption.isEmpty()) {
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::WindowText));
            // The 2-pixel inset on each side keeps the text off the frame lines, and AlignVCenter
            // is always OR'd in, so the caption stays vertically centred whatever horizontal
            // alignment SetAlignment chose.
            painter.drawText(contentsRect().adjusted(2, 0, -2, 0), static_cast<int>(alignment | Qt::AlignVCenter), caption);
        }
    }
};

// bvNone adds nothing to the inset and every other bevel, bvSpace included, adds the full width;
// for example bvRaised with width 2 gives 2.
int BevelSize(TPanelBevel bevel, int width)
{
    return bevel == TPanelBevel::bvNone ? 0 : width;
}

}  // namespace

// Applies the default fields (raised outer bevel, width 1, no border) to the new frame once.
TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PanelWidget())
{
    UpdateFrame();
    ApplyColor();
}

void TPanel::ApplyText(const std::string& text)
{
    text_ = text;
    // The cast holds because the constructor always creates a PanelWidget; update() schedules the
    // repaint that draws the new caption.
    static_cast<PanelWidget*>(Widget())->caption = ToQString(text);
    Widget()->update();
}

void TPanel::UpdateFrame()
{
    auto* frame = static_cast<QFrame*>(Widget());
    // A QFrame shows only one bevel, so the outer one wins and the inner one is used only when the
    // outer is bvNone; bvSpace reaches the NoFrame branch.
    const TPanelBevel shown = bevelOuter_ != TPanelBevel::bvNone ? bevelOuter_ : bevelInner_;
    // A single border replaces any bevel with a plain box.
    if (borderStyle_ == TBorderStyle::bsSingle) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else if (shown == TPanelBevel::bvRaised) {
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    } else if (shown == TPanelBevel::bvLowered) {
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else {
        frame->setFrameStyle(QFrame::NoFrame);
    }
    frame->setLineWidth(std::max(bevelWidth_, 1));
    // The frame change alters the inset AlignRect reports, so aligned children are laid out again.
    AlignControls();
}

void TPanel::SetBevelOuter(TPanelBevel value)
{
    bevelOuter_ = value;
    UpdateFrame();
}

void TPanel::SetBevelInner(TPanelBevel value)
{
    bevelInner_ = value;
    UpdateFrame();
}

void TPanel::SetBevelWidth(int value)
{
    // Width is kept at 1 or more.
    bevelWidth_ = std::max(value, 1);
    UpdateFrame();
}

void TPanel::SetBorderWidth(int value)
{
    // The border width affects only AlignRect, not the frame, so realigning is enough.
    borderWidth_ = std::max(value, 0);
    AlignControls();
}

void TPanel::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    UpdateFrame();
}

void TPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    // taLeftJustify and any other value map to AlignLeft.
    static_cast<PanelWidget*>(Widget())->alignment = value == TAlignment::taCenter ? Qt::AlignHCenter
                                                     : value == TAlignment::taRightJustify ? Qt::AlignRight
                                                                                           : Qt::AlignLeft;
    Widget()->update();
}

QRect TPanel::AlignRect() const
{
    // The inset sums every layer; for example border width 2, raised outer and lowered inner
    // bevels of width 1 and no single border give 2+1+1+0=4, so a 100x50 panel aligns children in
    // (4,4,92,42), with sizes clamped to 0 on tiny panels.
    const int inset = borderWidth_ + BevelSize(bevelOuter_, bevelWidth_) + BevelSize(bevelInner_, bevelWidth_)
                      + (borderStyle_ == TBorderStyle::bsSingle ? 1 : 0);
    return QRect(inset, inset, std::max(Width() - 2 * inset, 0), std::max(Height() - 2 * inset, 0));
}

// ---------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TControl(owner, new QFrame())
{
    // SetShape ends in SetStyle, so the frame style is applied here too.
    SetShape(TBevelShape::bsBox);
}

void TBevel::SetShape(TBevelShape value)
{
    shape_ = value;
    // The frame style depends on both shape and style, so the current style is reapplied.
    SetStyle(style_);
}

void TBevel::SetStyle(TBevelStyle value)
{
    style_ = value;
    auto* frame = static_cast<QFrame*>(Widget());
    // Only bsLowered gives a sunken line; every other style is raised.
    const int shadow = value == TBevelStyle::bsLowered ? QFrame::Sunken : QFrame::Raised;
    switch (shape_) {
    case TBevelShape::bsBox:
    case TBevelShape::bsFrame: frame->setFrameStyle(QFrame::Box | shadow); break;
    case TBevelShape::bsTopLine:
    case TBevelShape::bsBottomLine: frame->setFrameStyle(QFrame::HLine | shadow); break;
    case TBevelShape::bsLeftLine:
    case TBevelShape::bsRightLine: frame->setFrameStyle(QFrame::VLine | shadow); break;
    case TBevelShape::bsSpacer: frame->setFrameStyle(QFrame::NoFrame); break;
    }
}

// ---------------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TControl(owner, new QWidget())
{
    // A new splitter is left-aligned, 3 pixels wide, with the horizontal resize cursor.
    SetAlign(TAlign::alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(TCursor::crSizeWE);
}

TControl* TSplitter::ResizedControl() const
{
    TWinControl* parent = Parent();
    if (parent == nullptr) {
        return nullptr;
    }
    // The neighbour is the first visible sibling with the same Align whose edge touches the
    // splitter exactly; for alLeft a control at Left 0 with Width 120 touches a splitter at Left
    // 120.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (control == this || !control->Visible() || control->Align() != Align()) {
            continue;
        }
        switch (Align()) {
        case TAlign::alLeft:
            if (control->Left() + control->Width() == Left()) {
                return control;
            }
            break;
        case TAlign::alRight:
            if (control->Left() == Left() + Width()) {
                return control;
            }
            break;
        case TAlign::alTop:
            if (control->Top() + control->Height() == Top()) {
                return control;
            }
            break;
        case TAlign::alBottom:
            if (control->Top() == Top() + Height()) {
                return control;
            }
            break;
        // Client-aligned and unaligned splitters have no neighbour.
        default:
            break;
        }
    }
    return nullptr;
}

void TSplitter::MoveBy(int delta)
{
    // A positive delta means the pointer moved right or down.
    TControl* control = ResizedControl();
    if (control == nullptr || delta == 0) {
        return;
    }
    // Left and top neighbours grow by delta while right and bottom ones shrink, never below
    // minSize_; for example a left panel 100 wide dragged by -80 with minSize_ 30 becomes 30.
    switch (Align()) {
    case TAlign::alLeft: control->SetWidth(std::max(control->Width() + delta, minSize_)); break;
    case TAlign::alRight: control->SetWidth(std::max(control->Width() - delta, minSize_)); break;
    case TAlign::alTop: control->SetHeight(std::max(control->Height() + delta, minSize_)); break;
    case TAlign::alBottom: control->SetHeight(std::max(control->Height() - delta, minSize_)); break;
    // Other alignments resize nothing and do not raise OnMoved.
    default: return;
    }
    // OnMoved is raised even when the clamp left the size unchanged.
    if (OnMoved) {
        OnMoved(this);
    }
}

bool TSplitter::WidgetEvent(QEvent* event)
{
    // A top or bottom splitter lies horizontally and follows the pointer's y; the others follow x.
    const bool horizontal = Align() == TAlign::alTop || Align() == TAlign::alBottom;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Screen coordinates are used because the splitter itself moves during the drag, so its
        // own coordinates would not stay comparable between events.
        const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
        dragging_ = true;
        dragStart_ = static_cast<int>(horizontal ? position.y() : position.x());
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
            const int now = static_cast<int>(horizontal ? position.y() : position.x());
            const int delta = now - dragStart_;
            // The start is reset on every move, so each delta is only the step since the last
            // event and the steps add up to the whole drag.
            dragStart_ = now;
            RunUserHandler([this, delta] { MoveBy(delta); });
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // A release always ends the drag, whether or not a press started one.
        dragging_ = false;
        return true;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TControl(owner, new QLabel())
{
    // Any change to the picture refreshes the control.
    picture_.OnChange = [this](TObject*) { UpdatePicture(); };
    static_cast<QLabel*>(Widget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TImage::~TImage()
{
    StopAnimation();
    // Cleared so a change notification from picture_ during destruction does not call
    // UpdatePicture on this control.
    picture_.OnChange = nullptr;
}

void TImage::UpdatePicture()
{
    // Every refresh stops the animation and restarts it from the first frame below.
    StopAnimation();
    // AutoSize fits the bounds to the picture only when it is not stretched.
    if (!picture_.Empty() && autoSize_ && !stretch_) {
        SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
    }
    const QImage& image = picture_.Image();
    // Colour keying is used only for pictures without an alpha channel; a null image passes
    // through and ShowImage clears the label.
    ShowImage(transparent_ && !image.isNull() && !image.hasAlphaChannel() ? WithoutColor(image, TransparentColorOf(image))
                                                                           : image);
    // A hidden control starts no animation; the Show event starts it later.
    if (Widget()->isVisible()) {
        StartAnimation();
    }
}

void TImage::ShowImage(const QImage& source)
{
    auto* label = static_cast<QLabel*>(Widget());
    // An empty picture clears the label's pixmap.
    if (source.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    QImage image = source;
    // Stretch scales to the control size; with Proportional a 200x100 picture in a 100x100 control
    // becomes 100x50. Unstretched pictures keep their natural size.
    if (stretch_ && Width() > 0 && Height() > 0) {
        image = image.scaled(Width(), Height(), proportional_ ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    label->setAlignment(center_ ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
    label->setPixmap(QPixmap::fromImage(image));
}

void TImage::StartAnimation()
{
    TGraphic* graphic = picture_.Graphic();
    // Does nothing while an animation runs or when there is no animated graphic with a positive
    // size.
    if (animation_ || graphic == nullptr || !graphic->Animated() || graphic->Width() <= 0 || graphic->Height() <= 0) {
        return;
    }
    // The frames are drawn over a transparent picture: what the control stands on shows
    // through where no frame has drawn.
    QImage surface(graphic->Width(), graphic->Height(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    frames_ = std::make_unique<TBitmap>();
    frames_->SetImage(surface);
    // The graphic draws each frame into frames_' canvas and the callback passes it through
    // ShowImage, so frames get the same stretch and centring as a still picture.
    animation_ = graphic->Animate(frames_->Canvas(), {0, 0, graphic->Width(), graphic->Height()},
                                  [this] { ShowImage(frames_->Image()); });
    // Animate can return nothing; dropping the bitmap then keeps frames_ set only while an
    // animation runs, which Resize relies on.
    if (!animation_) {
        frames_.reset();
    }
}

void TImage::StopAnimation()
{
    // The animation stops and has ended before its canvas goes.
    animation_.reset();
    frames_.reset();
}

bool TImage::WidgetEvent(QEvent* event)
{
    // Show and Hide start and stop the animation, and the base still handles the event.
    if (event->type() == QEvent::Show) {
        StartAnimation();
    } else if (event->type() == QEvent::Hide) {
        StopAnimation();
    }
    return TControl::WidgetEvent(event);
}

void TImage::Resize()
{
    TControl::Resize();
    // With an animation running, only the current frame is rescaled, since UpdatePicture would
    // restart from the first frame; an unstretched picture does not depend on the size.
    if (stretch_ && frames_) {
        ShowImage(frames_->Image());  // the animation goes on at the new size
    } else if (stretch_) {
        UpdatePicture();
    }
}

void TImage::SetStretch(bool value)
{
    // Like the setters below, this refreshes the picture, which also restarts any animation.
    stretch_ = value;
    UpdatePicture();
}

void TImage::SetCenter(bool value)
{
    center_ = value;
    UpdatePicture();
}

void TImage::SetProportional(bool value)
{
    proportional_ = value;
    UpdatePicture();
}

void TImage::SetTransparent(bool value)
{
    transparent_ = value;
    UpdatePicture();
}

void TImage::SetAutoSize(bool value)
{
    autoSize_ = value;
    UpdatePicture();
}

// ---------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner, new TGroupFrameWidget())
{
    // Changes to the item list rebuild the buttons through this hook.
    items_.Sync = [this] { SyncButtons(); };
}

TRadioGroup::~TRadioGroup()
{
    // Cleared so the item list cannot call SyncButtons on the destroyed group.
    items_.Sync = nullptr;
}

void TRadioGroup::ApplyText(const std::string& text)
{
    text_ = text;
    static_cast<QGroupBox*>(Widget())->setTitle(ToQString(text));
}

QRadioButton* TRadioGroup::Button(int index) const
{
    // An out-of-range index, or a button Qt has already deleted (a null QPointer), gives null.
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)].data() : nullptr;
}

void TRadioGroup::SyncButtons()
{
    for (auto& button : buttons_) {
        // Every button is rebuilt; a button already deleted elsewhere leaves a null QPointer and
        // deleting null does nothing.
        delete button.data();
    }
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* button = new QRadioButton(ToQString(items_[i]), Widget());
        // Qt's own exclusivity is off so the group alone decides which button is checked, through
        // SetItemIndex.
        button->setAutoExclusive(false);
        button->setChecked(i == itemIndex_);
        button->show();
        // Clicking the already-selected button would uncheck it without exclusivity, so it is
        // checked again and no OnClick is raised; other clicks go through SetItemIndex, which
        // updates all buttons and raises Click.
        QObject::connect(button, &QRadioButton::clicked, SignalContext(), [this, i] {
            if (i == itemIndex_) {
                Button(i)->setChecked(true);
                return;
            }
            RunUserHandler([this, i] { SetItemIndex(i); });
        });
        buttons_.emplace_back(button);
    }
    // An index past the new item count becomes -1; no button was checked for it above.
    if (itemIndex_ >= items_.Count()) {
        itemIndex_ = -1;
    }
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons()
{
    if (buttons_.empty()) {
        return;
    }
    const int captionHeight = Widget()->fontMetrics().height();
    const int columns = std::max(columns_, 1);
    // Rows round up, so 5 items in 2 columns need 3 rows.
    const int rows = (static_cast<int>(buttons_.size()) + columns - 1) / columns;
    // The button area starts below the caption line, with 4-pixel margins at the left, right and
    // bottom.
    const int areaTop = captionHeight + 2;
    const int areaHeight = std::max(Height() - areaTop - 4, 0);
    const int columnWidth = std::max((Width() - 8) / columns, 0);
    const int rowHeight = rows > 0 ? std::max(areaHeight / rows, 1) : 1;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // Buttons fill column by column: with 5 items and 3 rows, items 0 to 2 go in column 0 and
        // items 3 and 4 in column 1.
        const int column = static_cast<int>(i) / rows;
        const int row = static_cast<int>(i) % rows;
        if (QRadioButton* button = buttons_[i].data()) {
            // Button height is capped at a text line plus 6, so a tall group spaces its buttons
            // out instead of stretching them.
            button->setGeometry(4 + column * columnWidth, areaTop + row * rowHeight, columnWidth, std::min(rowHeight, captionHeight + 6));
        }
    }
}

void TRadioGroup::Resize()
{
    ArrangeButtons();
    TWinControl::Resize();
}

void TRadioGroup::Loaded()
{
    TWinControl::Loaded();
    // After loading, the items and index read from the form get their buttons and the index is
    // range-checked.
    SyncButtons();
}

void TRadioGroup::SetItemIndex(int value)
{
    // While reading, the index is stored unchecked and raises no Click, since the items may not be
    // loaded yet; Loaded checks it later.
    if (Reading()) {
        itemIndex_ = value;
        return;
    }
    // Any out-of-range value, such as 5 with three items, means no selection.
    if (value < -1 || value >= items_.Count()) {
        value = -1;
    }
    // An unchanged index raises no Click.
    if (value == itemIndex_) {
        return;
    }
    itemIndex_ = value;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (QRadioButton* button = buttons_[i].data()) {
            button->setChecked(static_cast<int>(i) == value);
        }
    }
    Click();
}

void TRadioGroup::SetColumns(int value)
{
    // Columns are kept between 1 and 16.
    columns_ = std::clamp(value, 1, 16);
    ArrangeButtons();
}

// ---------------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new QToolButton())
{
    auto* button = static_cast<QToolButton*>(Widget());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each glyph change replaces the button's icon.
    glyph_.OnChange = [this](TObject*) {
        static_cast<QToolButton*>(Widget())->setIcon(QIcon(QPixmap::fromImage(glyph_.Image())));
    };
    QObject::connect(button, &QToolButton::clicked, SignalContext(), [this] {
        RunUserHandler([this] {
            // Only grouped buttons change Down on a click: with AllowAllUp the click toggles it,
            // otherwise the button goes or stays down. Click is raised in every case.
            if (GroupIndex != 0) {
                SetDown(AllowAllUp ? !down_ : true);
            }
            Click();
        });
    });
}

void TSpeedButton::ApplyText(const std::string& text)
{
    text_ = text;
    static_cast<QToolButton*>(Widget())->setText(ToQString(text));
}

void TSpeedButton::SetFlat(bool value)
{
    flat_ = value;
    static_cast<QToolButton*>(Widget())->setAutoRaise(value);
}

void TSpeedButton::SetDown(bool value)
{
    // Going down in a group raises every other speed button among the parent's controls with the
    // same GroupIndex; going up leaves the others alone.
    if (value && GroupIndex != 0 && Parent() != nullptr) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            if (other != nullptr && other != this && other->GroupIndex == GroupIndex) {
                // The field is set directly instead of calling SetDown, so raising the others does
                // not loop back into them.
                other->down_ = false;
                static_cast<QToolButton*>(other->Widget())->setChecked(false);
            }
        }
    }
    down_ = value;
    auto* button = static_cast<QToolButton*>(Widget());
    // Grouped buttons are always checkable; an ungrouped button is made checkable only while down
    // so it can show the pressed state.
    button->setCheckable(GroupIndex != 0 || value);
    button->setChecked(value);
}

// ---------------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    // The timer is the connection's context, so the connection ends with it; OnTimer is checked
    // again on every tick.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (OnTimer) {
            RunUserHandler([this] { OnTimer(this); });
        }
    });
    // A new timer starts at once with the defaults (enabled, 1000 ms) unless it is being loaded.
    UpdateTimer();
}

TTimer::~TTimer()
{
    // Stops the timer before it is destroyed.
    timer_->stop();
}

void TTimer::UpdateTimer()
{
    // Stopping first means every property change restarts the count, and a disabled or
    // zero-interval timer stays stopped.
    timer_->stop();
    // Nothing starts while this timer or its owner is loading; Loaded calls this again afterwards.
    if (enabled_ && interval_ > 0 && !IsLoading() && !(Owner() != nullptr && Owner()->IsLoading())) {
        timer_->start(interval_);
    }
}

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(int value)
{
    // A negative interval becomes 0, which leaves the timer stopped.
    interval_ = std::max(value, 0);
    UpdateTimer();
}

bool TTimer::Running() const
{
    return timer_->isActive();
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    // Starts the timer now that loading has ended, if it is enabled with a positive interval.
    UpdateTimer();
}
