/*
 * Implements the kit's one-time start-up and three components: a base component with an About
 * text, a timer that routes its ticks through its own hidden message window, and a
 * notification-area icon built on that timer. TSuCustomTimer's TTimer calls Perform(WM_TIMER), and
 * WindowProc turns that message into Timer(). TSuTrayIcon reuses the same timer to step through
 * its image list, and extends WindowProc with the icon's callback message and the TaskbarCreated
 * broadcast. visible_ is true only while the shell holds the icon, and wanted_ is true while
 * ShowIcon's request stands; flags_ carries NIF_ICON during ShowIcon and while the icon is shown.
 * A Qt event filter on the application form starts minimise-to-tray, and every registration runs
 * once through a function-local static.
 */
#include "sysutil/SuComponents.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "sysutil/GtCVersInfo.h"
#include "sysutil/SuGraphics.h"
#include "sysutil/SuFileComponents.h"
#include "sysutil/SuStorageComponents.h"
#include "sysutil/SuSysUtils.h"
#include "sysutil/SuSystemComponents.h"
#include "sysutil/SuThreadComponents.h"
#include "sysutil/SuVclUtils.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Sizes of the notify-icon record and the longest tool tip it holds: the record of the newer
// shell (the NT family from 2000 on), and the older one.
constexpr unsigned kNewShellRecordSize = 488;
constexpr unsigned kOldShellRecordSize = 88;
constexpr std::size_t kNewShellTipLength = 127;
constexpr std::size_t kOldShellTipLength = 63;
// ShowBalloon cuts InfoText and InfoTitle to these lengths with substr, so longer values are
// truncated rather than refused.
constexpr std::size_t kBalloonTextLength = 255;
constexpr std::size_t kBalloonTitleLength = 63;

}  // namespace

unsigned SuTaskbarCreatedMessage()
{
    // Registered on the first call only; every later call returns the same id, which
    // TSuTrayIcon::WindowProc compares against each message it receives.
    static const unsigned message = RegisterWindowMessage("TaskbarCreated");
    return message;
}

void SuKitStart()
{
    // The lambda runs once per process because it initialises a function-local static; later
    // calls, including the one in every TSuComponent constructor, only read the flag.
    static const bool started = [] {
        SuSysUtilsStart();
        SuGraphicsStart();
        // Called for its side effect, so the message id is fixed before any icon's window
        // procedure compares against it.
        SuTaskbarCreatedMessage();
        TSuComponent::RegisterClass();
        TSuCustomTimer::RegisterClass();
        TSuTrayIcon::RegisterClass();
        SuRegisterThreadComponents();
        SuRegisterSystemComponents();
        SuRegisterStorageComponents();
        SuRegisterFileComponents();
        TGtVersionInfo::RegisterClass();
        return true;
    }();
    (void)started;
}

// ---- TSuComponent -------------------------------------------------------------------------

TSuComponent::TSuComponent(TComponent* owner) : TComponent(owner)
{
    // Each construction makes sure the kit is started, so a component created without an explicit
    // SuKitStart still finds its classes registered.
    SuKitStart();
}

void TSuComponent::RegisterClass()
{
    static const bool registered = [] {
        // Publishes About through its getter and setter so form descriptions can read and write
        // it.
        TClassRegistration<TSuComponent, TComponent>("TSuComponent")
            .Component()
            .String("About", &TSuComponent::About, &TSuComponent::SetAbout);
        return true;
    }();
    (void)registered;
}

// ---- TSuCustomTimer -----------------------------------------------------------------------

TSuCustomTimer::TSuCustomTimer(TComponent* owner) : TSuComponent(owner), timer_(std::make_unique<TTimer>(nullptr))
{
    // The timer starts stopped; it only runs once UpdateTimer sees Enabled, a positive interval
    // and a handler together.
    timer_->SetEnabled(false);
    // The tick is sent as WM_TIMER with wParam 1 through Perform, so it passes through the virtual
    // WindowProc, where the subclass's handling and the exception catch apply.
    timer_->OnTimer = [this](TObject*) { Perform(WM_TIMER, 1, 0); };
}

TSuCustomTimer::~TSuCustomTimer()
{
    // Stops counting before the members go; the TTimer's handler captures this and is destroyed
    // later, together with timer_.
    timer_->SetEnabled(false);
}

void TSuCustomTimer::RegisterClass()
{
    static const bool registered = [] {
        TClassRegistration<TSuCustomTimer, TSuComponent>("TSuCustomTimer").Component();
        return true;
    }();
    (void)registered;
}

void TSuCustomTimer::SetEnabled(bool value)
{
    enabled_ = value;
    // Each setter stores its value and then recomputes whether the timer runs, so the three can be
    // set in any order.
    UpdateTimer();
}

void TSuCustomTimer::SetInterval(int value)
{
    interval_ = value;
    UpdateTimer();
}

void TSuCustomTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

bool TSuCustomTimer::TimerRunning() const
{
    return timer_->Enabled();
}

void TSuCustomTimer::UpdateTimer()
{
    // Always stops first. With interval 0 or less, Enabled false, or no handler, it stays stopped;
    // for example, SetInterval(0) stops a running timer, and SetInterval(200) with a handler set
    // starts it at 200 ms.
    timer_->SetEnabled(false);
    if (interval_ > 0 && enabled_ && onTimer_) {
        timer_->SetInterval(interval_);
        timer_->SetEnabled(true);
    }
}

void TSuCustomTimer::WindowProc(TMessage& message)
{
    // Only WM_TIMER does work here. An exception derived from std::exception goes to the
    // application's handler, or is dropped when there is no Application; other exception types
    // propagate.
    if (message.Msg == WM_TIMER) {
        try {
            Timer();
        } catch (const std::exception& error) {
            if (Application != nullptr) {
                Application->HandleException(this, error);
            }
        }
        return;
    }
    // Any other message is answered with result 0 and receives no further handling.
    message.Result = 0;
}

// A virtual hook: the default runs the OnTimer handler if one is set.
void TSuCustomTimer::Timer()
{
    if (onTimer_) {
        onTimer_(this);
    }
}

// ---- the application window's hook ----------------------------------------------------------

// Watches the application's window (its main form) for being minimised, as the icon's
// replacement of the application window's procedure does.
class TSuApplicationWindowHook : public QObject {
public:
    TSuApplicationWindowHook(TSuTrayIcon& icon, QWidget* window) : icon_(icon), window_(window)
    {
        // The filter is installed here and removed in the destructor; window_ is a QPointer, so a
        // widget destroyed first leaves it null and the removal is skipped.
        window->installEventFilter(this);
    }
    ~TSuApplicationWindowHook() override
    {
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
    }
    TSuApplicationWindowHook(const TSuApplicationWindowHook&) = delete;
    TSuApplicationWindowHook& operator=(const TSuApplicationWindowHook&) = delete;

    // A null (destroyed) window never matches, so HookApplicationWindow will make a new hook for
    // the next form.
    bool Watches(const QWidget* window) const { return window_ != nullptr && window_ == window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Reacts only to a state change that leaves the window minimised, and only while
        // MinimizeToTray is true; the property is read at event time, so turning it off takes
        // effect without removing the hook.
        if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized() &&
            icon_.MinimizeToTray()) {
            // Once the window system is through with the minimising.
            QTimer::singleShot(0, this, [this] { RunUserHandler([this] { icon_.ApplicationMinimized(); }); });
        }
        // Returns false so the window still receives the event. The deferred call uses the hook as
        // its context object, so Qt drops the call if the hook is destroyed first.
        return false;
    }

private:
    // The icon owns the hook through applicationHook_ and resets it in its destructor, so this
    // reference never outlives the icon.
    TSuTrayIcon& icon_;
    QPointer<QWidget> window_;
};

// ---- TSuTrayIcon --------------------------------------------------------------------------

TSuTrayIcon::TSuTrayIcon(TComponent* owner) : TSuCustomTimer(owner), flags_(NIF_MESSAGE | NIF_TIP)
{
    // Registration is repeated here so a tray icon made without SuKitStart still publishes its
    // properties; the static guard makes the repeat a no-op.
    RegisterClass();
    // Cycling is off and its interval is 200 ms, matching the registered defaults of CycleIcons
    // and CycleInterval; the timer's Enabled and Interval serve as those two properties.
    TSuCustomTimer::SetEnabled(false);
    TSuCustomTimer::SetInterval(200);
    // Each tick steps imageIndex_ and wraps at the end of the list; for example, with 3 images,
    // index 2 goes to 0. Because this handler is set, the timer runs as soon as CycleIcons becomes
    // true.
    SetOnTimer([this](TObject*) {
        if (imageList_ != nullptr && imageList_->Count() > 0) {
            SetImageIndex(imageIndex_ + 1 >= imageList_->Count() ? 0 : imageIndex_ + 1);
        }
        if (OnCycleIcons) {
            OnCycleIcons(this);
        }
    });
    // Any change to icon_ reaches the notification area through UpdateIcon.
    icon_.OnChange = [this](TObject*) { UpdateIcon(); };
    // Hooks now if a form already exists; otherwise ShowIcon or SetMinimizeToTray retries later.
    HookApplicationWindow();
    AddNotificationAreaListener(this);
}

TSuTrayIcon::~TSuTrayIcon()
{
    RemoveNotificationAreaListener(this);
    // Detached so that no change to icon_ during teardown calls back into UpdateIcon.
    icon_.OnChange = nullptr;
    // The icon is removed from the shell only if it was actually added.
    if (visible_) {
        DeleteFromTray();
        visible_ = false;
    }
    if (imageList_ != nullptr) {
        // Unlinks the change callback so the list cannot call into this component after it is
        // gone.
        imageList_->UnRegisterChanges(this);
    }
    // Reset last, which removes the event filter from the application window.
    applicationHook_.reset();
}

void TSuTrayIcon::RegisterClass()
{
    static const bool registered = [] {
        // The names follow the enum's order 0 to 3; ShowBalloon passes that same numeric value as
        // the balloon's info flags.
        RegisterEnum<TSuTrayIconInfoType>("TSuTrayIconInfoType", {"tiiNone", "tiiInfo", "tiiWarning", "tiiError"});
        TClassRegistration<TSuTrayIcon, TSuCustomTimer>("TSuTrayIcon")
            .Component()
            .Boolean("CycleIcons", &TSuTrayIcon::CycleIcons, &TSuTrayIcon::SetCycleIcons, false)
            .Integer("CycleInterval", &TSuTrayIcon::CycleInterval, &TSuTrayIcon::SetCycleInterval, 200)
            .Boolean("Enabled", &TSuTrayIcon::Enabled, &TSuTrayIcon::SetEnabled, true)
            .String("Hint", &TSuTrayIcon::Hint, &TSuTrayIcon::SetHint)
            .Object("Icon", [](TSuTrayIcon& icon) -> TIcon& { return icon.Icon(); })
            .Reference("ImageList", &TSuTrayIcon::ImageList, &TSuTrayIcon::SetImageList)
            .Integer("ImageIndex", &TSuTrayIcon::ImageIndex, &TSuTrayIcon::SetImageIndex, 0)
            .Integer("IconID", &TSuTrayIcon::IconID, [](TSuTrayIcon& icon, int64_t id) { icon.SetIconID(static_cast<unsigned>(id)); }, 0)
            .Boolean("MinimizeToTray", &TSuTrayIcon::MinimizeToTray, &TSuTrayIcon::SetMinimizeToTray, false)
            .Boolean("MinimizeOnStart", &TSuTrayIcon::MinimizeOnStart, &TSuTrayIcon::SetMinimizeOnStart, false)
            .Reference("PopupMenu", &TSuTrayIcon::PopupMenu, &TSuTrayIcon::SetPopupMenu)
            .Boolean("PopupByLeft", &TSuTrayIcon::PopupByLeft, &TSuTrayIcon::SetPopupByLeft, false)
            .Boolean("ShowHint", &TSuTrayIcon::ShowHint, &TSuTrayIcon::SetShowHint, true)
            .Boolean("Visible", &TSuTrayIcon::Visible, &TSuTrayIcon::SetVisible, false)
            .Boolean("VisibleOnDesigning", &TSuTrayIcon::VisibleOnDesigning, &TSuTrayIcon::SetVisibleOnDesigning, false)
            .String("InfoText", &TSuTrayIcon::InfoText, &TSuTrayIcon::SetInfoText)
            .String("InfoTitle", &TSuTrayIcon::InfoTitle, &TSuTrayIcon::SetInfoTitle)
            .Integer("InfoTimeout", &TSuTrayIcon::InfoTimeout, &TSuTrayIcon::SetInfoTimeout, 10000)
            .Enum("InfoType", &TSuTrayIcon::InfoType, &TSuTrayIcon::SetInfoType, TSuTrayIconInfoType::tiiNone)
            .Event("OnMinimize", &TSuTrayIcon::OnMinimize)
            .Event("OnMouseMove", &TSuTrayIcon::OnMouseMove)
            .Event("OnMouseDown", &TSuTrayIcon::OnMouseDown)
            .Event("OnMouseUp", &TSuTrayIcon::OnMouseUp)
            .Event("OnClick", &TSuTrayIcon::OnClick)
            .Event("OnDblClick", &TSuTrayIcon::OnDblClick)
            .Event("OnPopupMenu", &TSuTrayIcon::OnPopupMenu)
            .Event("OnShow", &TSuTrayIcon::OnShow)
            .Event("OnHide", &TSuTrayIcon::OnHide)
            .Event("OnCycleIcons", &TSuTrayIcon::OnCycleIcons)
            .Event("OnBalloonShow", &TSuTrayIcon::OnBalloonShow)
            .Event("OnBalloonTimeout", &TSuTrayIcon::OnBalloonTimeout)
            .Event("OnBalloonClick", &TSuTrayIcon::OnBalloonClick);
        return true;
    }();
    (void)registered;
}

// ---- properties

void TSuTrayIcon::SetHint(const std::string& value)
{
    // An unchanged value sends nothing. While the icon is hidden or loading, UpdateIcon does
    // nothing, and the new hint is used when IconData is next built.
    if (value != hint_) {
        hint_ = value;
        UpdateIcon();
    }
}

void TSuTrayIcon::SetShowHint(bool value)
{
    if (value != showHint_) {
        showHint_ = value;
        UpdateIcon();
    }
}

void TSuTrayIcon::SetIcon(const TPicture& icon)
{
    icon_.Assign(icon);
}

void TSuTrayIcon::SetImageList(TImageList* list)
{
    // Setting the same list again returns early, so its change link and free notification are not
    // registered twice.
    if (list == imageList_) {
        return;
    }
    if (imageList_ != nullptr) {
        // The old list's change link and free notification are both removed before the pointer is
        // replaced.
        imageList_->UnRegisterChanges(this);
        imageList_->RemoveFreeNotification(this);
    }
    imageList_ = list;
    if (imageList_ != nullptr) {
        // A change in the list reloads the icon from imageIndex_.
        imageList_->RegisterChanges(this, [this](TObject*) { IconFromImageList(); });
        // FreeNotification makes Notification clear imageList_ when the list is freed.
        imageList_->FreeNotification(this);
        IconFromImageList();
    }
}

void TSuTrayIcon::SetImageIndex(int value)
{
    // There is no range check here; IconFromImageList keeps the current icon when the list returns
    // a null image for the index.
    imageIndex_ = value;
    IconFromImageList();
}

void TSuTrayIcon::IconFromImageList()
{
    if (imageList_ == nullptr) {
        return;
    }
    const QImage image = imageList_->Image(imageIndex_);
    // A null image leaves icon_ untouched, so the shell keeps showing the previous icon.
    if (!image.isNull()) {
        icon_.SetImage(image);  // updates the icon through its change event
    }
}

void TSuTrayIcon::SetIconID(unsigned value)
{
    if (value == iconId_) {
        return;
    }
    // The notification area knows the icon by its id: the shown icon goes and comes back
    // under the new one.
    const bool wasShown = visible_ && !IsLoading();
    if (wasShown) {
        DeleteFromTray();
    }
    iconId_ = value;
    // If re-adding under the new id fails, the icon is marked not shown, exactly as in ShowIcon's
    // failure path; wanted_ stays set, so TaskbarCreated can still bring it back.
    if (wasShown && !InsertToTray()) {
        visible_ = false;
        flags_ &= ~NIF_ICON;
    }
}

void TSuTrayIcon::SetMinimizeToTray(bool value)
{
    minimizeToTray_ = value;
    // Turning the option on hooks the window; turning it off leaves the hook in place, because the
    // filter checks the property at each event.
    if (value) {
        HookApplicationWindow();
    }
}

void TSuTrayIcon::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == popupMenu_) {
        return;
    }
    // Detaches from the old menu so its destruction no longer notifies this component.
    if (popupMenu_ != nullptr) {
        popupMenu_->RemoveFreeNotification(this);
    }
    popupMenu_ = menu;
    if (popupMenu_ != nullptr) {
        // Registers for the new menu's removal, so Notification clears popupMenu_ when the menu is
        // freed.
        popupMenu_->FreeNotification(this);
    }
}

void TSuTrayIcon::SetVisible(bool value)
{
    // While loading, only the requested state is recorded; Loaded then shows the icon for real.
    if (IsLoading()) {
        visible_ = value;  // shown (or not) once loading ends
        return;
    }
    if (value) {
        ShowIcon();
    } else {
        HideIcon();
    }
}

void TSuTrayIcon::SetVisibleOnDesigning(bool value)
{
    visibleOnDesigning_ = value;
    // At design time the change applies at once; at run time it is only stored and has no effect.
    if (IsDesigning() && !IsLoading()) {
        SetVisible(value);
    }
}

void TSuTrayIcon::Notification(TComponent* component, TOperation operation)
{
    TSuCustomTimer::Notification(component, operation);
    // Only removals matter: a freed menu or image list must not be used again.
    if (operation != TOperation::opRemove) {
        return;
    }
    if (component == popupMenu_) {
        popupMenu_ = nullptr;
    }
    if (component == imageList_) {
        imageList_ = nullptr;  // the list is being freed, and its change links with it
    }
}

void TSuTrayIcon::Loaded()
{
    TSuCustomTimer::Loaded();
    // At run time with MinimizeOnStart, the main form is kept from showing and the application
    // goes to the tray before the icon is added.
    if (!IsDesigning() && minimizeOnStart_) {
        if (Application != nullptr) {
            Application->SetShowMainForm(false);
        }
        MinimizeToTrayNow();
    }
    // visible_ is cleared because ShowIcon returns early when visible_ is true; without the reset,
    // a stored true would skip the insertion.
    const bool wanted = IsDesigning() ? visibleOnDesigning_ : visible_;
    visible_ = false;
    if (wanted) {
        ShowIcon();
    }
}

// ---- the notification area

TNotifyIconData TSuTrayIcon::IconData() const
{
    // The record size and tip length follow the shell: a 100-character hint is kept whole on the
    // newer shell (limit 127) but cut to 63 characters on the older one.
    const bool newShell = SuWindowsVersion().NewShell;
    TNotifyIconData data;
    data.cbSize = newShell ? kNewShellRecordSize : kOldShellRecordSize;
    // The component itself is the message window, so the icon's callbacks arrive in
    // TSuTrayIcon::WindowProc.
    data.Wnd = const_cast<TSuTrayIcon*>(this);
    data.uID = iconId_;
    data.uFlags = flags_;
    data.uCallbackMessage = kSuTrayIconMessage;
    data.hIcon = icon_.Image();
    // With ShowHint off, szTip keeps the record's default.
    if (showHint_) {
        data.szTip = hint_.substr(0, newShell ? kNewShellTipLength : kOldShellTipLength);
    }
    return data;
}

bool TSuTrayIcon::Available()
{
    return SystemTrayAvailable();
}

bool TSuTrayIcon::InsertToTray()
{
    try {
        // Returns the shell's answer. A std::exception raised while building or sending the
        // request becomes ESuTrayIcon carrying the component's name.
        return ShellNotifyIcon(NIM_ADD, IconData());
    } catch (const std::exception&) {
        throw ESuTrayIcon(Name() + ".InsertToTray failed");
    }
}

bool TSuTrayIcon::DeleteFromTray()
{
    try {
        return ShellNotifyIcon(NIM_DELETE, IconData());
    } catch (const std::exception&) {
        throw ESuTrayIcon(Name() + ".DeleteFromTray failed");
    }
}

bool TSuTrayIcon::ShowIcon()
{
    // wanted_ is set before the early return and before insertion, so an insertion that fails now
    // is retried when TaskbarCreated arrives.
    wanted_ = true;
    // An icon that is already shown is left alone, and OnShow does not run again.
    if (visible_) {
        return true;
    }
    // NIF_ICON is added before IconData reads flags_, so the request carries the icon.
    flags_ |= NIF_ICON;
    if (!InsertToTray()) {
        // No notification area took the icon: it is not shown, and Visible says so.
        flags_ &= ~NIF_ICON;
        return false;
    }
    visible_ = true;
    // Hooks here as well, in case no application form existed when the component was constructed.
    HookApplicationWindow();
    if (OnShow) {
        OnShow(this);
    }
    return true;
}

void TSuTrayIcon::HideIcon()
{
    // wanted_ is cleared so a later TaskbarCreated does not bring the icon back.
    wanted_ = false;
    flags_ &= ~NIF_ICON;
    // The removal's result is not checked: Visible becomes false and OnHide runs even when the
    // icon was not in the tray.
    DeleteFromTray();
    visible_ = false;
    if (OnHide) {
        OnHide(this);
    }
    if (minimizeToTray_) {
        // With MinimizeToTray, hiding the icon also restores the application window.
        RestoreFromTray();
    }
    // A hidden owning control is shown again.
    if (auto* owner = dynamic_cast<TWinControl*>(Owner()); owner != nullptr && !owner->Visible()) {
        owner->SetVisible(true);
    }
}

void TSuTrayIcon::UpdateIcon()
{
    // Sends NIM_MODIFY only while the icon is in the tray and loading has finished; ShowIcon sends
    // the current data when it adds the icon anyway.
    if (visible_ && !IsLoading()) {
        ShellNotifyIcon(NIM_MODIFY, IconData());
    }
}

void TSuTrayIcon::ShowBalloon()
{
    // Does nothing on the older shell or while the icon is not shown.
    if (!SuWindowsVersion().NewShell || !visible_) {
        return;
    }
    TNotifyIconData data = IconData();
    // uFlags carries only NIF_INFO, so this modify request carries only the balloon fields and not
    // the icon or tip.
    data.uFlags = NIF_INFO;
    // A negative InfoTimeout is clamped to 0 before the unsigned cast.
    data.uTimeout = static_cast<unsigned>(std::max(infoTimeout_, 0));
    data.szInfo = infoText_.substr(0, kBalloonTextLength);
    data.szInfoTitle = infoTitle_.substr(0, kBalloonTitleLength);
    data.dwInfoFlags = static_cast<unsigned>(infoType_);
    ShellNotifyIcon(NIM_MODIFY, data);
}

// ---- the hidden window's messages

void TSuTrayIcon::WindowProc(TMessage& message)
{
    if (message.Msg == kSuTrayIconMessage) {
        // Callbacks are ignored at design time and while the icon's own Enabled is false; that
        // flag is separate from the timer's Enabled.
        if (IsDesigning() || !enabled_) {
            return;
        }
        // The low word of LParam carries the callback code; for example, LParam 0x0205 means
        // WM_RBUTTONUP. Codes that HandleIconMessage does not handle fall through to the timer's
        // procedure, which answers 0.
        if (!HandleIconMessage(static_cast<unsigned>(message.LParam & 0xFFFF))) {
            TSuCustomTimer::WindowProc(message);
        }
        return;
    }
    if (message.Msg == WM_QUERYENDSESSION) {
        // Returns 1, so this window always agrees to end the session.
        message.Result = 1;
        return;
    }
    if (message.Msg == SuTaskbarCreatedMessage()) {
        // A new notification area knows none of the old icons: add this one again, or for the
        // first time when it was asked for while there was none.
        if (visible_ && !InsertToTray()) {
            // The shell refused the icon again: Visible and NIF_ICON are cleared, and wanted_
            // keeps the request open.
            visible_ = false;
            flags_ &= ~NIF_ICON;
        } else if (!visible_ && wanted_) {
            // The icon was requested while there was no notification area; it is added now, and
            // OnShow runs.
            ShowIcon();
        }
        return;
    }
    TSuCustomTimer::WindowProc(message);
}

bool TSuTrayIcon::HandleIconMessage(unsigned code)
{
    switch (code) {
    case WM_MOUSEMOVE:
        if (OnMouseMove) {
            // The callback carries no coordinates, so the position is the cursor's screen position
            // at handling time.
            const QPoint cursor = QCursor::pos();
            OnMouseMove(this, SuShiftState(), cursor.x(), cursor.y());
        }
        return true;
    case WM_LBUTTONDOWN:
        MouseEvent(OnMouseDown, TMouseButton::mbLeft);
        // Records a press on this icon, so OnClick fires at the next left-button release only if
        // that press was seen here.
        leftButtonDown_ = true;
        return true;
    case WM_LBUTTONUP:
        // The owner is brought forward before the handlers run and before any menu pops up.
        SuBringToForeground(Owner());
        MouseEvent(OnMouseUp, TMouseButton::mbLeft);
        if (leftButtonDown_ && OnClick) {
            OnClick(this);
        }
        if (popupByLeft_) {
            PopupAtCursor();
        }
        // Cleared after every release, so a release without a preceding press never raises
        // OnClick.
        leftButtonDown_ = false;
        return true;
    case WM_LBUTTONDBLCLK:
        DoubleClick();
        return true;
    case WM_RBUTTONDOWN:
        MouseEvent(OnMouseDown, TMouseButton::mbRight);
        return true;
    case WM_RBUTTONUP:
        MouseEvent(OnMouseUp, TMouseButton::mbRight);
        // A right-button release always tries the menu; PopupAtCursor returns when there is no
        // menu or AutoPopup is off.
        PopupAtCursor();
        return true;
    case WM_MBUTTONDOWN:
        MouseEvent(OnMouseDown, TMouseButton::mbMiddle);
        return true;
    case WM_MBUTTONUP:
        MouseEvent(OnMouseUp, TMouseButton::mbMiddle);
        return true;
    case NIN_BALLOONSHOW:
        if (OnBalloonShow) {
            OnBalloonShow(this);
        }
        return true;
    case NIN_BALLOONTIMEOUT:
        if (OnBalloonTimeout) {
            OnBalloonTimeout(this);
        }
        return true;
    case NIN_BALLOONUSERCLICK:
        if (OnBalloonClick) {
            OnBalloonClick(this);
        }
        return true;
    default:
        // Any other code is reported as unhandled.
        return false;
    }
}

void TSuTrayIcon::MouseEvent(const TMouseEvent& handler, TMouseButton button)
{
    if (!handler) {
        return;
    }
    // The current modifier state, plus the flag of the button being reported.
    TShiftState shift = SuShiftState();
    switch (button) {
    case TMouseButton::mbLeft: shift.Include(TShiftStateValue::ssLeft); break;
    case TMouseButton::mbRight: shift.Include(TShiftStateValue::ssRight); break;
    case TMouseButton::mbMiddle: shift.Include(TShiftStateValue::ssMiddle); break;
    }
    const QPoint cursor = QCursor::pos();
    handler(this, button, shift, cursor.x(), cursor.y());
}

void TSuTrayIcon::DoubleClick()
{
    // When a menu pops up on the right button, a double click runs the first default item, raises
    // OnDblClick, brings the owner forward, and skips the minimise/restore toggle.
    if (popupMenu_ != nullptr && popupMenu_->AutoPopup() && !popupByLeft_) {
        // The menu's default item is what a double click chooses.
        TMenuItem* items = popupMenu_->Items();
        for (int i = 0; i < items->Count(); ++i) {
            if (items->Items(i)->Default()) {
                items->Items(i)->Click();
                break;
            }
        }
        if (OnDblClick) {
            OnDblClick(this);
        }
        SuBringToForeground(Owner());
        return;
    }
    // Otherwise, with MinimizeToTray, a double click toggles the application: a visible owner goes
    // to the tray and a hidden one is restored; an owner that is not a TWinControl is left alone.
    if (!IsDesigning() && minimizeToTray_) {
        if (auto* owner = dynamic_cast<TWinControl*>(Owner())) {
            if (owner->Visible()) {
                MinimizeToTrayNow();
            } else {
                RestoreFromTray();
            }
        }
    }
    if (OnDblClick) {
        OnDblClick(this);
    }
}

void TSuTrayIcon::PopupAtCursor()
{
    if (popupMenu_ == nullptr || !popupMenu_->AutoPopup()) {
        return;
    }
    // The position is read before the owner is brought forward.
    const QPoint cursor = QCursor::pos();
    SuBringToForeground(Owner());
    // Tells the menu which component popped it up.
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(cursor.x(), cursor.y());
    if (OnPopupMenu) {
        OnPopupMenu(this);
    }
}

TCustomForm* TSuTrayIcon::ApplicationForm() const
{
    // The main form is preferred; without one, the owner's parent form is used, and the result is
    // null when the owner is not a control.
    if (Application != nullptr && Application->MainForm() != nullptr) {
        return Application->MainForm();
    }
    auto* control = dynamic_cast<TControl*>(Owner());
    return control != nullptr ? control->ParentForm() : nullptr;
}

void TSuTrayIcon::RestoreFromTray()
{
    SuRestoreApplication(ApplicationForm());
}

void TSuTrayIcon::MinimizeToTrayNow()
{
    SuMinimizeApplicationToTray(ApplicationForm());
}

void TSuTrayIcon::ApplicationMinimized()
{
    // Minimising at design time is ignored.
    if (IsDesigning()) {
        return;
    }
    MinimizeToTrayNow();
    // Adds the icon if it is not already shown; during loading this only records the request.
    SetVisible(true);
    if (OnMinimize) {
        OnMinimize(this);
    }
}

void TSuTrayIcon::HookApplicationWindow()
{
    if (IsDesigning()) {
        return;
    }
    TCustomForm* form = ApplicationForm();
    QWidget* window = form != nullptr ? form->Widget() : nullptr;
    // With no window there is nothing to watch yet, and a later call retries; the same window
    // keeps its hook. A different window gets a new hook, and destroying the old one removes its
    // filter.
    if (window == nullptr || (applicationHook_ != nullptr && applicationHook_->Watches(window))) {
        return;
    }
    applicationHook_ = std::make_unique<TSuApplicationWindowHook>(*this, window);
}
