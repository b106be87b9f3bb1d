/*
 * Implements common controls on Qt widgets: a page control with its tab sheets, a status bar with
 * panels, a tool bar with tool buttons, a date and time picker and a rich text view. The page
 * control shows its tabs as checkable QToolButtons on a strip that TabsChanged rebuilds whenever
 * pages, captions, tab visibility, images or the active page change; AlignControls then lays out
 * the tab rows and the sheets. Status panels report changes through their collection to the bar,
 * which keeps one QLabel per panel. Tool buttons take their look from the bar they sit on, and the
 * bar places them left to right. The picker converts between TDateTime day numbers and QDateTime
 * and tells changes made by code apart from the user's.
 */
#include "platform/gui/ComCtrls.h"

#include "platform/gui/ControlBridge.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/RtfReader.h"
#include "platform/rtl/Exceptions.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

bool Loading(const TComponent& component)
{
    // A component counts as loading while it or its owner is being loaded, so a page control owned
    // by a form that is loading also waits for Loaded.
    return component.IsLoading() || (component.Owner() != nullptr && component.Owner()->IsLoading());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, new QWidget()) {}

TTabSheet::~TTabSheet()
{
    DestroyControl();
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    SetParent(pageControl);
}

int TTabSheet::PageIndex() const
{
    if (pageControl_ == nullptr) {
        return -1;
    }
    const auto& pages = pageControl_->pages_;
    // A sheet with a page control is in its pages_ (InsertControl adds it, RemoveControl clears
    // pageControl_), so the search finds it.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value)
{
    if (pageControl_ == nullptr) {
        return;
    }
    auto& pages = pageControl_->pages_;
    // The index is clamped to the list: with 3 pages, 5 becomes 2 and -1 becomes 0; the list is
    // never empty here because this sheet is in it.
    value = std::clamp(value, 0, static_cast<int>(pages.size()) - 1);
    pages.erase(std::find(pages.begin(), pages.end(), this));
    pages.insert(pages.begin() + value, this);
    pageControl_->TabsChanged();
}

int TTabSheet::TabIndex() const
{
    if (pageControl_ == nullptr || !tabVisible_) {
        return -1;
    }
    // Only sheets with visible tabs are counted: with A shown, B hidden and C shown, C has
    // PageIndex 2 but TabIndex 1.
    int index = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this) {
            return index;
        }
        if (page->tabVisible_) {
            ++index;
        }
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value)
{
    tabVisible_ = value;
    if (pageControl_ != nullptr) {
        pageControl_->TabsChanged();
    }
}

void TTabSheet::SetImageIndex(int value)
{
    imageIndex_ = value;
    if (pageControl_ != nullptr) {
        pageControl_->TabsChanged();
    }
}

void TTabSheet::ApplyText(const std::string& text)
{
    text_ = text;
    if (pageControl_ != nullptr) {
        pageControl_->TabsChanged();
    }
}

void TTabSheet::ApplyVisibility()
{
    if (QWidget* widget = Widget(); widget != nullptr) {
        // Only the active sheet of a page control is shown; a sheet with no page control stays
        // hidden.
        widget->setVisible(Visible() && pageControl_ != nullptr && pageControl_->ActivePage() == this);
    }
}

// ---------------------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QWidget())
{
    SetTabStop(true);
    // The tab strip is a child widget holding the tab buttons; AlignControls sizes it to the rows
    // of tabs.
    tabStrip_ = new QWidget(Widget());
    tabStrip_->show();
    Widget()->setFocusPolicy(Qt::StrongFocus);
}

TPageControl::~TPageControl()
{
    DestroyControl();
}

void TPageControl::InsertControl(TControl* control)
{
    TWinControl::InsertControl(control);
    if (auto* page = dynamic_cast<TTabSheet*>(control)) {
        page->pageControl_ = this;
        // New sheets go to the end of the page order.
        pages_.push_back(page);
        // The first sheet becomes active at once unless the control is loading; then Loaded
        // chooses.
        if (activePage_ == nullptr && !Loading(*this)) {
            activePage_ = page;
        }
        TabsChanged();
    }
}

void TPageControl::RemoveControl(TControl* control)
{
    if (auto* page = dynamic_cast<TTabSheet*>(control)) {
        pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
        page->pageControl_ = nullptr;
        // Removing the active sheet leaves no active page; no other sheet is chosen.
        if (activePage_ == page) {
            activePage_ = nullptr;
        }
        // While the page control is being destroyed the tab strip is not rebuilt.
        if (!IsDestroying()) {
            TabsChanged();
        }
    }
    TWinControl::RemoveControl(control);
}

void TPageControl::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // A destroyed image list is forgotten so the tabs never use it; SetImages asked for this
    // notice with FreeNotification.
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
    }
}

void TPageControl::Loaded()
{
    TWinControl::Loaded();
    // After loading, a page control with no active page takes its first sheet.
    if (activePage_ == nullptr && !pages_.empty()) {
        activePage_ = pages_.front();
    }
    TabsChanged();
}

void TPageControl::SetImages(TImageList* images)
{
    if (images_ != nullptr) {
        images_->RemoveFreeNotification(this);
    }
    images_ = images;
    if (images_ != nullptr) {
        images_->FreeNotification(this);
    }
    TabsChanged();
}

int TPageControl::ActivePageIndex() const
{
    return activePage_ != nullptr ? activePage_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int value)
{
    // Indexes outside the pages make no page active.
    SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<size_t>(value)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // Sheets of another page control are ignored; null makes no page active.
    if (page != nullptr && page->pageControl_ != this) {
        return;
    }
    ChangeActivePage(page);
}

void TPageControl::ChangeActivePage(TTabSheet* page)
{
    if (page == activePage_) {
        return;
    }
    TTabSheet* old = activePage_;
    activePage_ = page;
    TabsChanged();
    // During loading the active page only changes; OnHide of the old page and then OnShow of the
    // new one run only outside loading.
    if (Loading(*this)) {
        return;
    }
    if (old != nullptr && old->OnHide) {
        old->OnHide(old);
    }
    if (page != nullptr && page->OnShow) {
        page->OnShow(page);
    }
}

void TPageControl::TabClicked(TTabSheet* page)
{
    // Every tab button is checkable, so the click toggled it; rebuilding the tabs sets their
    // checked states from activePage_ again, both when nothing changes and when OnChanging
    // refuses.
    if (page == activePage_ || page == nullptr) {
        TabsChanged();
        return;
    }
    bool allow = true;
    if (OnChanging) {
        OnChanging(this, allow);
    }
    if (!allow) {
        TabsChanged();
        return;
    }
    if (QWidget* widget = Widget(); widget != nullptr && CanFocus()) {
        // The page control takes the focus, so a control on the old page is left (OnExit).
        widget->setFocus(Qt::MouseFocusReason);
        if (TCustomForm* form = ParentForm(); form != nullptr) {
            form->FocusMovedTo(this);
        }
    }
    // The focus moves before the switch, so a control losing the focus is still on the shown page;
    // OnChange runs after OnHide and OnShow.
    ChangeActivePage(page);
    if (OnChange) {
        OnChange(this);
    }
}

void TPageControl::SelectNextPage(bool goForward)
{
    if (pages_.empty()) {
        return;
    }
    const int count = PageCount();
    int index = ActivePageIndex();
    for (int step = 0; step < count; ++step) {
        // The double modulo keeps the index in range going backward too: with 3 pages and page 0
        // active, going back gives (-1 % 3 + 3) % 3 = 2. At most count steps are tried, skipping
        // hidden or disabled tabs; the active page comes last, and TabClicked only redraws the
        // tabs for it.
        index = ((goForward ? index + 1 : index - 1) % count + count) % count;
        TTabSheet* page = pages_[static_cast<size_t>(index)];
        if (page->TabVisible() && page->Enabled()) {
            TabClicked(page);
            return;
        }
    }
}

void TPageControl::SetMultiLine(bool value)
{
    multiLine_ = value;
    AlignControls();
}

void TPageControl::SetTabHeight(int value)
{
    // Negative values become 0, which AlignControls reads as a size taken from the font or from
    // the button.
    tabHeight_ = std::max(value, 0);
    AlignControls();
}

void TPageControl::SetTabWidth(int value)
{
    tabWidth_ = std::max(value, 0);
    AlignControls();
}

QToolButton* TPageControl::TabButton(const TTabSheet* page) const
{
    for (const auto& [sheet, button] : tabButtons_) {
        if (sheet == page) {
            return button.data();
        }
    }
    return nullptr;
}

void TPageControl::TabsChanged()
{
    if (tabStrip_ == nullptr) {
        return;
    }
    // A click on a tab changes the tabs while its button is still handling the click (Qt
    // writes to the button after the clicked signal): the old buttons go once control is back
    // in the event loop, never from under their own click.
    for (auto& [sheet, button] : tabButtons_) {
        if (button != nullptr) {
            button->hide();
            button->deleteLater();
        }
    }
    tabButtons_.clear();
    for (TTabSheet* page : pages_) {
        if (!page->TabVisible()) {
            continue;
        }
        // One button per visible tab, in page order; sheets with hidden tabs get none, so
        // positions in tabButtons_ can differ from page indexes.
        auto* button = new QToolButton(tabStrip_.data());
        button->setText(ToQString(page->Caption()));
        button->setCheckable(true);
        button->setChecked(page == activePage_);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(page->Enabled());
        if (images_ != nullptr && page->ImageIndex() >= 0) {
            button->setIcon(images_->Icon(page->ImageIndex()));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        // Each button remembers its sheet, and a click goes to TabClicked, which also handles a
        // click on the active sheet and a refusal.
        QObject::connect(button, &QToolButton::clicked, SignalContext(), [this, page] {
            RunUserHandler([this, page] { TabClicked(page); });
        });
        button->show();
        tabButtons_.emplace_back(page, button);
    }
    AlignControls();
}

QRect TPageControl::PageRect() const
{
    const int stripHeight = tabStrip_ != nullptr ? tabStrip_->height() : 0;
    // The page area sits 2 pixels inside the control below the strip: a 300 by 200 control with a
    // 24-pixel strip gives pages at (2, 26), 296 by 170; sizes never go below zero.
    return QRect(2, stripHeight + 2, std::max(Width() - 4, 0), std::max(Height() - stripHeight - 4, 0));
}

void TPageControl::AlignControls()
{
    if (tabStrip_ == nullptr || AlignSuspended()) {
        return;
    }
    // Tabs: in one row, or in as many rows as they need when MultiLine is set.
    const int rowHeight = tabHeight_ > 0 ? tabHeight_ : Widget()->fontMetrics().height() + 8;
    int x = 0;
    int row = 0;
    const int availableWidth = std::max(Width(), 1);
    for (auto& [page, button] : tabButtons_) {
        if (button == nullptr) {
            continue;
        }
        const int width = tabWidth_ > 0 ? tabWidth_ : button->sizeHint().width() + 8;
        // A tab starts a new row only with MultiLine set, when it is not first in its row and
        // would pass the right edge: at width 200, tabs of 80 go at 0 and 80 and the third starts
        // row 1. Without MultiLine every tab stays in row 0, however far it reaches.
        if (multiLine_ && x > 0 && x + width > availableWidth) {
            ++row;
            x = 0;
        }
        button->setGeometry(x, row * rowHeight, width, rowHeight);
        x += width;
    }
    // The strip is as tall as its rows, zero with no visible tabs, so PageRect starts right below
    // it.
    tabRows_ = tabButtons_.empty() ? 0 : row + 1;
    tabStrip_->setGeometry(0, 0, Width(), tabRows_ * rowHeight);
    const QRect area = PageRect();
    for (TTabSheet* page : pages_) {
        // Every sheet gets the same page area; ApplyVisibility then shows only the active one.
        page->SetBoundsFromLayout(area.left(), area.top(), area.width(), area.height());
        page->ApplyVisibility();
    }
    // Controls placed directly on the page control (not sheets) keep their own layout.
    TWinControl::AlignControls();
}

// ---------------------------------------------------------------------------------------------

void TStatusPanel::SetText(const std::string& text)
{
    text_ = text;
    Changed(false);
}

void TStatusPanel::SetWidth(int value)
{
    width_ = std::max(value, 0);
    Changed(true);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value)
{
    bevel_ = value;
    Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    Changed(false);
}

void TStatusPanel::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TStatusPanel*>(&source);
    if (other == nullptr) {
        TCollectionItem::Assign(source);
        return;
    }
    text_ = other->text_;
    width_ = other->width_;
    bevel_ = other->bevel_;
    alignment_ = other->alignment_;
    style_ = other->style_;
    Changed(true);
}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TCollection(statusBar, CollectionItemClassOf<TStatusPanel>("TStatusPanel")), statusBar_(statusBar)
{
}

void TStatusPanels::Update(TCollectionItem*)
{
    // A panel change reported here rebuilds all the bar's labels.
    statusBar_->PanelsChanged();
}

void TStatusPanels::Notify(TCollectionItem*, TCollectionNotification)
{
    // Collection notifications rebuild the labels only while UpdateCount is zero.
    if (UpdateCount() == 0) {
        statusBar_->PanelsChanged();
    }
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner, new QWidget()), panels_(this)
{
    SetAlign(TAlign::alBottom);
    SetBounds(0, 0, 200, 19);
    simpleLabel_ = new QLabel(Widget());
    // The simple label covers the whole bar and is shown instead of the panels when SimplePanel is
    // set.
    simpleLabel_->hide();
}

TStatusBar::~TStatusBar()
{
    DestroyControl();
}

QLabel* TStatusBar::PanelLabel(int index) const
{
    if (index < 0) {
        // A negative index stands for the simple label; an index past the labels gives null.
        return simpleLabel_.data();
    }
    return index < static_cast<int>(labels_.size()) ? labels_[static_cast<size_t>(index)].data() : nullptr;
}

void TStatusBar::SetSimplePanel(bool value)
{
    simplePanel_ = value;
    ArrangePanels();
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    simpleText_ = text;
    if (simpleLabel_ != nullptr) {
        simpleLabel_->setText(ToQString(text));
    }
}

void TStatusBar::PanelsChanged()
{
    if (Widget() == nullptr) {
        return;
    }
    // Labels are removed from the end and added at the end until there is one per panel, then all
    // are restyled, so label i always shows panel i.
    while (static_cast<int>(labels_.size()) > panels_.Count()) {
        delete labels_.back().data();
        labels_.pop_back();
    }
    while (static_cast<int>(labels_.size()) < panels_.Count()) {
        auto* label = new QLabel(Widget());
        labels_.emplace_back(label);
    }
    for (int i = 0; i < panels_.Count(); ++i) {
        const TStatusPanel* panel = panels_.Items(i);
        QLabel* label = labels_[static_cast<size_t>(i)].data();
        label->setText(ToQString(panel->Text()));
        // pbNone has no frame, pbRaised a raised panel, and any other bevel a sunken one.
        label->setFrameStyle(panel->Bevel() == TStatusPanelBevel::pbNone     ? QFrame::NoFrame
                             : panel->Bevel() == TStatusPanelBevel::pbRaised ? (QFrame::Panel | QFrame::Raised)
                                                                             : (QFrame::Panel | QFrame::Sunken));
        label->setAlignment(Qt::AlignVCenter | (panel->Alignment() == TAlignment::taCenter ? Qt::AlignHCenter
                                                : panel->Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                                                                   : Qt::AlignLeft));
    }
    ArrangePanels();
}

void TStatusBar::ArrangePanels()
{
    if (simpleLabel_ != nullptr) {
        simpleLabel_->setGeometry(2, 2, std::max(Width() - 4, 0), std::max(Height() - 4, 0));
        simpleLabel_->setVisible(simplePanel_);
    }
    int x = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        QLabel* label = labels_[i].data();
        if (label == nullptr) {
            continue;
        }
        // The last panel reaches to the right edge.
        const int width = i + 1 == labels_.size() ? std::max(Width() - x, panels_.Items(static_cast<int>(i))->Width())
                                                  : panels_.Items(static_cast<int>(i))->Width();
        // Other panels take their own Width, and the last takes the rest of the bar but never less
        // than its own: at bar width 300 with panels of 100 and 50, the second gets 200. Each
        // label is 2 pixels narrower than its slot.
        label->setGeometry(x, 2, std::max(width - 2, 0), std::max(Height() - 3, 0));
        // The panel labels and the simple label are shown alternately, by SimplePanel.
        label->setVisible(!simplePanel_);
        x += width;
    }
}

void TStatusBar::Resize()
{
    // Panels are placed for the new size before TWinControl::Resize runs.
    ArrangePanels();
    TWinControl::Resize();
}

// ---------------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, new QWidget())
{
    SetAlign(TAlign::alTop);
    SetBounds(0, 0, 200, 29);
}

void TToolBar::SetButtonWidth(int value)
{
    buttonWidth_ = std::max(value, 0);
    AlignControls();
}

void TToolBar::SetButtonHeight(int value)
{
    buttonHeight_ = std::max(value, 0);
    AlignControls();
}

void TToolBar::SetShowCaptions(bool value)
{
    showCaptions_ = value;
    ButtonsChanged();
}

void TToolBar::SetFlat(bool value)
{
    flat_ = value;
    ButtonsChanged();
}

void TToolBar::SetWrapable(bool value)
{
    wrapable_ = value;
    AlignControls();
}

void TToolBar::SetIndent(int value)
{
    indent_ = std::max(value, 0);
    AlignControls();
}

void TToolBar::SetImages(TImageList* images)
{
    if (images_ != nullptr) {
        images_->RemoveFreeNotification(this);
    }
    images_ = images;
    if (images_ != nullptr) {
        images_->FreeNotification(this);
    }
    ButtonsChanged();
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
    }
}

int TToolBar::ButtonCount() const
{
    int count = 0;
    // Only TToolButton children count; other controls on the bar are skipped, so button indexes
    // can differ from control indexes.
    for (TControl* control : controls_) {
        if (dynamic_cast<TToolButton*>(control) != nullptr) {
            ++count;
        }
    }
    return count;
}

TToolButton* TToolBar::Buttons(int index) const
{
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TToolButton*>(control)) {
            // index counts down to the wanted button.
            if (index-- == 0) {
                return button;
            }
        }
    }
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TToolBar::ButtonsChanged()
{
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TToolButton*>(control)) {
            button->UpdateLook();
        }
    }
    AlignControls();
}

void TToolBar::AlignControls()
{
    if (AlignSuspended()) {
        return;
    }
    // Controls go left to right from Indent: tool buttons take ButtonWidth, separators and
    // dividers keep their own width, all tool buttons take ButtonHeight, and other controls keep
    // their own size.
    int x = indent_;
    int y = 0;
    for (TControl* control : controls_) {
        if (!control->Visible()) {
            continue;
        }
        auto* button = dynamic_cast<TToolButton*>(control);
        const bool separator = button != nullptr
                               && (button->Style() == TToolButtonStyle::tbsSeparator || button->Style() == TToolButtonStyle::tbsDivider);
        const int width = button != nullptr && !separator ? buttonWidth_ : control->Width();
        const int height = button != nullptr ? buttonHeight_ : control->Height();
        // With Wrapable, a control that would pass the client width starts a new row ButtonHeight
        // lower unless it is first in its row: at client width 100, indent 0 and buttons of 23,
        // the fifth button (x 92) moves down.
        if (wrapable_ && x > indent_ && x + width > ClientWidth()) {
            x = indent_;
            y += buttonHeight_;
        }
        control->SetBoundsFromLayout(x, y, width, height);
        x += width;
        // A button's Wrap ends its row after it, whether or not Wrapable is set.
        if (button != nullptr && button->Wrap) {
            x = indent_;
            y += buttonHeight_;
        }
    }
}

TToolButton::TToolButton(TComponent* owner) : TControl(owner, new QToolButton())
{
    SetBounds(0, 0, 23, 22);
    // A click on the Qt button goes through Click, which updates a check button's state and can
    // pass the click to the linked menu item.
    QObject::connect(ButtonWidget(), &QToolButton::clicked, SignalContext(), [this] {
        RunUserHandler([this] { Click(); });
    });
    UpdateLook();
}

QToolButton* TToolButton::ButtonWidget() const
{
    return static_cast<QToolButton*>(Widget());
}

TToolBar* TToolButton::Bar() const
{
    // Null when the button is not on a tool bar; the look then uses no images and no flat setting.
    return dynamic_cast<TToolBar*>(Parent());
}

void TToolButton::ApplyText(const std::string& text)
{
    text_ = text;
    UpdateLook();
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    style_ = value;
    UpdateLook();
    // The bar lays out again because separators keep their own width while other buttons take
    // ButtonWidth.
    if (TToolBar* bar = Bar(); bar != nullptr) {
        bar->AlignControls();
    }
}

void TToolButton::SetImageIndex(int value)
{
    imageIndex_ = value;
    UpdateLook();
}

void TToolButton::SetDown(bool value)
{
    // Pressing a grouped button releases every other grouped check button on the bar.
    if (value && Grouped && Bar() != nullptr) {
        for (int i = 0; i < Bar()->ButtonCount(); ++i) {
            TToolButton* other = Bar()->Buttons(i);
            if (other != this && other->Grouped && other->style_ == TToolButtonStyle::tbsCheck) {
                other->down_ = false;
                other->UpdateLook();
            }
        }
    }
    down_ = value;
    UpdateLook();
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu)
{
    if (dropdownMenu_ != nullptr) {
        dropdownMenu_->RemoveFreeNotification(this);
    }
    dropdownMenu_ = menu;
    if (dropdownMenu_ != nullptr) {
        dropdownMenu_->FreeNotification(this);
    }
    UpdateLook();
}

void TToolButton::SetMenuItem(TMenuItem* item)
{
    if (menuItem_ != nullptr) {
        menuItem_->RemoveFreeNotification(this);
    }
    menuItem_ = item;
    if (menuItem_ != nullptr) {
        menuItem_->FreeNotification(this);
        // The menu item's caption is taken only when the button has none.
        if (Caption().empty()) {
            SetCaption(menuItem_->Caption());
        }
    }
}

void TToolButton::Notification(TComponent* component, TOperation operation)
{
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove) {
        if (component == dropdownMenu_) {
            dropdownMenu_ = nullptr;
            UpdateLook();
        }
        if (component == menuItem_) {
            menuItem_ = nullptr;
        }
    }
}

void TToolButton::Click()
{
    if (style_ == TToolButtonStyle::tbsCheck) {
        // A grouped check button always goes down on a click, so clicking the pressed one keeps it
        // pressed; an ungrouped one toggles.
        SetDown(Grouped ? true : !down_);
    }
    // With no OnClick, the linked menu item's Click runs instead and the button's own click ends
    // here.
    if (menuItem_ != nullptr && !OnClick) {
        menuItem_->Click();
        return;
    }
    TControl::Click();
}

void TToolButton::UpdateLook()
{
    QToolButton* button = ButtonWidget();
    if (button == nullptr) {
        return;
    }
    const bool separator = style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider;
    TToolBar* bar = Bar();
    // Separators are disabled and auto-raised so they show no button face.
    button->setEnabled(!separator && Enabled());
    button->setAutoRaise(separator || (bar != nullptr && bar->Flat()));
    button->setText(separator ? QString() : ToQString(Caption()));
    QIcon icon;
    if (!separator && bar != nullptr && bar->Images() != nullptr && imageIndex_ >= 0) {
        icon = bar->Images()->Icon(imageIndex_);
    }
    // The icon is set even when empty, so a removed image list or a negative index clears the old
    // one.
    button->setIcon(icon);
    // A separator is an etched vertical line through the middle of the bar's height.
    button->setStyleSheet(separator ? QStringLiteral("QToolButton { border: none; border-left: 1px solid palette(dark);"
                                                     " border-right: 1px solid palette(light); margin: 8px 0px;"
                                                     " background: transparent; }")
                                    : QString());
    if (separator) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else if (icon.isNull()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setToolButtonStyle(bar != nullptr && bar->ShowCaptions() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        if (bar != nullptr) {
            // Images() is not null here, because an icon is only taken from an image list.
            button->setIconSize(QSize(bar->Images()->Width(), bar->Images()->Height()));
        }
    }
    // A button that is down shows checked even when it is no check button.
    button->setCheckable(style_ == TToolButtonStyle::tbsCheck || down_);
    button->setChecked(down_);
    // Only tbsDropDown with a menu gets the split menu button; any other case drops the menu so an
    // old one does not stay.
    if (style_ == TToolButtonStyle::tbsDropDown && dropdownMenu_ != nullptr) {
        button->setMenu(dropdownMenu_->Menu());
        button->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        button->setMenu(nullptr);
        button->setPopupMode(QToolButton::DelayedPopup);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
// TDateTime counts days from this date, with the time of day as the fraction.
const QDate dayZero(1899, 12, 30);
}

QDateTime DateTimeToQt(TDateTime value)
{
    // The integer part is the day and the absolute fraction the time, also for negative values:
    // -1.25 is 1899-12-29 06:00.
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    auto milliseconds = static_cast<int64_t>(std::llround(fraction * static_cast<double>(MSecsPerDay)));
    int64_t wholeDays = static_cast<int64_t>(days);
    // A fraction that rounds to a whole day moves one day away from zero, so the time stays below
    // midnight: 0.9999999999 becomes day 1 at 00:00.
    if (milliseconds >= MSecsPerDay) {
        milliseconds -= MSecsPerDay;
        wholeDays += value < 0 ? -1 : 1;
    }
    return QDateTime(dayZero.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds)));
}

TDateTime QtToDateTime(const QDateTime& value)
{
    const auto days = static_cast<double>(dayZero.daysTo(value.date()));
    const double fraction = static_cast<double>(value.time().msecsSinceStartOfDay()) / static_cast<double>(MSecsPerDay);
    // The reverse: before day zero the time is subtracted, so 1899-12-29 06:00 gives -1 - 0.25 =
    // -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner, new QWidget())
{
    SetTabStop(true);
    check_ = new QCheckBox(Widget());
    edit_ = new QDateTimeEdit(Widget());
    // The editor starts at today's midnight.
    edit_->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    edit_->setCalendarPopup(true);
    check_->setChecked(true);
    check_->hide();
    // Focus given to the picker goes to the editor.
    Widget()->setFocusProxy(edit_.data());
    QObject::connect(edit_.data(), &QDateTimeEdit::dateTimeChanged, SignalContext(), [this](const QDateTime& value) {
        // The editor repeats the signal for the value it has (on Enter, on a calendar click):
        // only a new value is a change.
        if (codeChange_ > 0 || value == shown_) {
            // Values set while codeChange_ is above zero also only update shown_, so code setting
            // the value raises no OnChange.
            shown_ = value;
            return;
        }
        shown_ = value;
        RunUserHandler([this] {
            if (OnChange) {
                OnChange(this);
            }
        });
    });
    QObject::connect(check_.data(), &QCheckBox::clicked, SignalContext(), [this](bool value) {
        checked_ = value;
        // Unchecking disables the editor only while the checkbox is shown.
        edit_->setEnabled(value || !showCheckbox_);
        RunUserHandler([this] {
            if (OnChange) {
                OnChange(this);
            }
            if (OnClick) {
                OnClick(this);
            }
        });
    });
    // Finishing an edit reports OnCloseUp through AcceptValue.
    QObject::connect(edit_.data(), &QDateTimeEdit::editingFinished, SignalContext(), [this] { AcceptValue(); });
    UpdateFormat();
    // accepted_ and shown_ start at the editor's value, so only a later different value counts as
    // a change.
    accepted_ = edit_->dateTime();
    shown_ = accepted_;
    SetBounds(0, 0, 186, 21);
}

QDateTimeEdit* TDateTimePicker::EditWidget() const
{
    return edit_.data();
}

QCheckBox* TDateTimePicker::CheckWidget() const
{
    return check_.data();
}

QWidget* TDateTimePicker::FocusWidget() const
{
    return edit_.data();
}

void TDateTimePicker::AcceptValue()
{
    // OnCloseUp runs once per new accepted value: repeats from editingFinished and the calendar,
    // and values set by code, are skipped.
    if (codeChange_ > 0 || edit_->dateTime() == accepted_) {
        return;
    }
    accepted_ = edit_->dateTime();
    RunUserHandler([this] {
        if (OnCloseUp) {
            OnCloseUp(this);
        }
    });
}

void TDateTimePicker::ConnectCalendar()
{
    QCalendarWidget* calendar = edit_->calendarPopup() ? edit_->calendarWidget() : nullptr;
    // Each calendar widget is connected once: UpdateFormat runs again on every kind, format or
    // mode change, and calendar_ remembers the widget already hooked.
    if (calendar == nullptr || calendar == calendar_) {
        return;
    }
    calendar_ = calendar;
    // Connected after the editor's own handling, so the picked date is already shown.
    QObject::connect(calendar, &QCalendarWidget::clicked, SignalContext(), [this](QDate) { AcceptValue(); });
    QObject::connect(calendar, &QCalendarWidget::activated, SignalContext(), [this](QDate) { AcceptValue(); });
}

void TDateTimePicker::ArrangeParts()
{
    // The checkbox takes a 20-pixel column at the left only when shown; the editor fills the rest.
    const int checkWidth = showCheckbox_ ? 20 : 0;
    check_->setGeometry(2, 0, checkWidth, Height());
    check_->setVisible(showCheckbox_);
    edit_->setGeometry(checkWidth, 0, std::max(Width() - checkWidth, 0), Height());
}

void TDateTimePicker::Resize()
{
    ArrangeParts();
    TWinControl::Resize();
}

void TDateTimePicker::UpdateFormat()
{
    // Any value signal the format change causes counts as a code change and raises no OnChange or
    // OnCloseUp.
    TCodeChange change(codeChange_);
    if (kind_ == TDateTimeKind::dtkTime) {
        edit_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // Time-only pickers have no calendar popup; date pickers use one only in dmComboBox mode.
        edit_->setCalendarPopup(false);
    } else {
        edit_->setDisplayFormat(dateFormat_ == TDTDateFormat::dfLong ? QStringLiteral("dddd, d MMMM yyyy") : QStringLiteral("dd/MM/yyyy"));
        edit_->setCalendarPopup(dateMode_ == TDTDateMode::dmComboBox);
    }
    ConnectCalendar();
}

TDateTime TDateTimePicker::DateTime() const
{
    return QtToDateTime(edit_->dateTime());
}

void TDateTimePicker::SetDateTime(TDateTime value)
{
    TCodeChange change(codeChange_);
    edit_->setDateTime(DateTimeToQt(value));
    // Both remembered values follow the new one, so neither OnChange nor OnCloseUp fires for it
    // later.
    accepted_ = edit_->dateTime();
    shown_ = accepted_;
}

TDateTime TDateTimePicker::Date() const
{
    // Date and Time split the day number as DateTimeToQt does: trunc gives the day, the absolute
    // fraction the time.
    return std::trunc(DateTime());
}

void TDateTimePicker::SetDate(TDateTime value)
{
    const TDateTime time = Time();
    const double day = std::trunc(value);
    // The time is kept and added away from zero, so a negative day keeps its time: day -2 with
    // time 0.5 gives -2.5.
    SetDateTime(day < 0 ? day - time : day + time);
}

TDateTime TDateTimePicker::Time() const
{
    const TDateTime value = DateTime();
    return std::fabs(value - std::trunc(value));
}

void TDateTimePicker::SetTime(TDateTime value)
{
    const double day = Date();
    const double fraction = std::fabs(value - std::trunc(value));
    // The day is kept and the new time is added away from zero, as in SetDate.
    SetDateTime(day < 0 ? day - fraction : day + fraction);
}

void TDateTimePicker::SetChecked(bool value)
{
    checked_ = value;
    check_->setChecked(value);
    // The editor stays enabled while the checkbox is hidden, whatever Checked is.
    edit_->setEnabled(value || !showCheckbox_);
}

void TDateTimePicker::SetShowCheckbox(bool value)
{
    showCheckbox_ = value;
    edit_->setEnabled(checked_ || !showCheckbox_);
    ArrangeParts();
}

void TDateTimePicker::SetKind(TDateTimeKind value)
{
    kind_ = value;
    UpdateFormat();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value)
{
    dateFormat_ = value;
    UpdateFormat();
}

void TDateTimePicker::SetDateMode(TDTDateMode value)
{
    dateMode_ = value;
    UpdateFormat();
}

// ---------------------------------------------------------------------------------------------

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner, new QTextEdit())
{
    SetTabStop(true);
    SetColor(clWindow);
    // The view starts read-only; SetReadOnly changes it.
    TextWidget()->setReadOnly(true);
    // The lines' Sync hook is Render, so each sync of the lines redraws the whole text.
    lines_.Sync = [this] { Render(); };
}

QTextEdit* TRichEdit::TextWidget() const
{
    return static_cast<QTextEdit*>(Widget());
}

int TRichEdit::ColorRole() const
{
    return QPalette::Base;
}

void TRichEdit::Render()
{
    const std::string text = lines_.Text();
    // Lines that form rich text are parsed into the document unless PlainText is set; otherwise
    // they are shown as they are, joined by newlines.
    if (!plainText_ && IsRichText(text)) {
        ReadRichText(text, *TextWidget()->document());
    } else {
        std::string plain;
        for (int i = 0; i < lines_.Count(); ++i) {
            plain += (i > 0 ? "\n" : "") + lines_[i];
        }
        TextWidget()->setPlainText(ToQString(plain));
    }
    // OnChange runs after every render, including one caused by SetPlainText.
    if (OnChange) {
        OnChange(this);
    }
}

std::string TRichEdit::GetText() const
{
    std::string text;
    for (int i = 0; i < lines_.Count(); ++i) {
        // Text joins the lines with CR LF, while the view gets plain LF.
        text += (i > 0 ? "\r\n" : "") + lines_[i];
    }
    return text;
}

void TRichEdit::ApplyText(const std::string& text)
{
    lines_.SetText(text);
}

std::string TRichEdit::ShownText() const
{
    // What the view shows, so rich text comes back without its markup.
    return FromQString(TextWidget()->toPlainText());
}

void TRichEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    TextWidget()->setReadOnly(value);
}

void TRichEdit::SetPlainText(bool value)
{
    plainText_ = value;
    Render();
}

void TRichEdit::SetWordWrap(bool value)
{
    wordWrap_ = value;
    TextWidget()->setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TRichEdit::SetScrollBars(TScrollStyle value)
{
    scrollBars_ = value;
    const bool horizontal = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    const bool vertical = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    // ScrollBars decides which bars may appear; each allowed bar appears only when needed.
    TextWidget()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    TextWidget()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
