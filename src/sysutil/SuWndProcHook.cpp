#include "sysutil/SuWndProcHook.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Controls.h"

#include "platform/gui/GuiText.h"
#include "platform/gui/KeyEvents.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

std::unique_ptr<TSuWndProcHookList>& HookList()
{
    static std::unique_ptr<TSuWndProcHookList> list;
    return list;
}

intptr_t PointParam(const QPoint& at)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(at.x()) & 0xFFFF) | ((static_cast<uint32_t>(at.y()) & 0xFFFF) << 16));
}

uintptr_t MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uintptr_t keys = 0;
    keys |= (buttons & Qt::LeftButton) ? MK_LBUTTON : 0;
    keys |= (buttons & Qt::RightButton) ? MK_RBUTTON : 0;
    keys |= (buttons & Qt::MiddleButton) ? MK_MBUTTON : 0;
    keys |= (modifiers & Qt::ShiftModifier) ? MK_SHIFT : 0;
    keys |= (modifiers & Qt::ControlModifier) ? MK_CONTROL : 0;
    return keys;
}

TMessage Message(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0)
{
    return TMessage{msg, wParam, lParam, 0};
}

std::vector<TMessage> MouseMessages(const QMouseEvent& mouse)
{
    const Qt::MouseButton button = mouse.button();
    const int which = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : -1;
    static constexpr unsigned downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr unsigned ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr unsigned doubles[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    unsigned msg = 0;
    switch (mouse.type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress: msg = which < 0 ? 0 : downs[which]; break;
    case QEvent::MouseButtonRelease: msg = which < 0 ? 0 : ups[which]; break;
    case QEvent::MouseButtonDblClick: msg = which < 0 ? 0 : doubles[which]; break;
    default: break;
    }
    if (msg == 0) {
        msg = WM_APP + static_cast<unsigned>(mouse.type());  // a button the messages have no name for
    }
    return {Message(msg, MouseKeys(mouse.buttons(), mouse.modifiers()), PointParam(mouse.position().toPoint()))};
}

// A key press is WM_KEYDOWN (WM_SYSKEYDOWN with Alt held, or for F10), followed by WM_CHAR
// for each character it types; a release is WM_KEYUP (WM_SYSKEYUP). LParam holds the repeat
// count 1, bit 29 with Alt held, bit 30 when the key was down before (a repeat, or any
// release) and bit 31 for a release. The repeated releases the desktop sends between the
// presses of a held key are no messages.
std::vector<TMessage> KeyMessages(const QKeyEvent& key)
{
    const bool press = key.type() == QEvent::KeyPress;
    if (!press && key.isAutoRepeat()) {
        return {};
    }
    const bool alt = (key.modifiers() & Qt::AltModifier) != 0;
    const bool system = alt || key.key() == Qt::Key_F10;
    uint32_t flags = 1;
    flags |= alt ? 1u << 29 : 0;
    flags |= (!press || key.isAutoRepeat()) ? 1u << 30 : 0;
    flags |= press ? 0 : 1u << 31;
    const unsigned msg = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    std::vector<TMessage> messages{Message(msg, VirtualKeyOf(key), static_cast<intptr_t>(flags))};
    if (press && !system && !key.text().isEmpty()) {
        // One WM_CHAR for each character the key types (a key event may carry several), its
        // ANSI code in WParam.
        for (const char typed : FromQString(key.text())) {
            messages.push_back(Message(WM_CHAR, static_cast<unsigned char>(typed), static_cast<intptr_t>(flags)));
        }
    }
    return messages;
}

// The window messages an event of the window stands for, in the order the window gets them.
// Events that have no window message are WM_APP + the event's number.
std::vector<TMessage> MessagesOf(const QWidget& window, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return MouseMessages(*static_cast<QMouseEvent*>(event));
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(wheel->angleDelta().y()));
        return {Message(WM_MOUSEWHEEL, (delta << 16) | MouseKeys(wheel->buttons(), wheel->modifiers()),
                        PointParam(wheel->globalPosition().toPoint()))};
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return KeyMessages(*static_cast<QKeyEvent*>(event));
    case QEvent::ShortcutOverride: return {};  // Qt's question ahead of a key press, no message of its own
    case QEvent::Resize: {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        const uintptr_t how = window.isMinimized() ? SIZE_MINIMIZED : window.isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        return {Message(WM_SIZE, how, PointParam(QPoint(size.width(), size.height())))};
    }
    case QEvent::Move: return {Message(WM_MOVE, 0, PointParam(static_cast<QMoveEvent*>(event)->pos()))};
    case QEvent::Paint: return {Message(WM_PAINT)};
    case QEvent::Close: return {Message(WM_CLOSE)};
    case QEvent::Show: return {Message(WM_SHOWWINDOW, 1)};
    case QEvent::Hide: return {Message(WM_SHOWWINDOW, 0)};
    case QEvent::FocusIn: return {Message(WM_SETFOCUS)};
    case QEvent::FocusOut: return {Message(WM_KILLFOCUS)};
    case QEvent::EnabledChange: return {Message(WM_ENABLE, window.isEnabled() ? 1 : 0)};
    case QEvent::WindowActivate: return {Message(WM_ACTIVATE, WA_ACTIVE)};
    case QEvent::WindowDeactivate: return {Message(WM_ACTIVATE, WA_INACTIVE)};
    case QEvent::ContextMenu: return {Message(WM_CONTEXTMENU, 0, PointParam(static_cast<QContextMenuEvent*>(event)->globalPos()))};
    case QEvent::Leave: return {Message(WM_MOUSELEAVE)};
    case QEvent::Timer: return {Message(WM_TIMER, static_cast<uintptr_t>(static_cast<QTimerEvent*>(event)->timerId()))};
    default: return {Message(WM_APP + static_cast<unsigned>(event->type()))};
    }
}

}  // namespace

// Runs the chain of hooks of one window for each of its events.
class TSuWndProcHookList::TWindowFilter : public QObject {
public:
    explicit TWindowFilter(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~TWindowFilter() override
    {
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
    }
    QWidget* Window() const { return window_.data(); }
    int users = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (passing_ || watched != window_.data() || event->type() == QEvent::Destroy) {
            return false;
        }
        TSuWndProcHookList* list = HookList().get();
        if (list == nullptr) {
            return false;
        }
        const std::vector<TSuCustomWndProcHook*> chain = list->Chain(window_.data());
        if (chain.empty()) {
            return false;
        }
        std::vector<TMessage> messages = MessagesOf(*window_, event);
        bool swallowed = false;
        for (std::size_t i = 0; i < messages.size() && window_ != nullptr; ++i) {
            // The event itself reaches the window with the last of its messages (a key's
            // character), unless a hook swallowed one of them.
            QEvent* delivered = i + 1 == messages.size() ? event : nullptr;
            swallowed = Run(chain, static_cast<int>(chain.size()) - 1, messages[i], delivered, swallowed) || swallowed;
        }
        if (swallowed && event->type() == QEvent::Close) {
            event->ignore();  // a swallowed WM_CLOSE keeps the window open
        }
        return swallowed;
    }

private:
    // Hook `index` and everything below it; true when the event was delivered or swallowed
    // here. `event` is null for a message that delivers nothing itself; `swallowedBefore`
    // tells that an earlier message of the same event was swallowed, so the window gets none.
    bool Run(const std::vector<TSuCustomWndProcHook*>& chain, int index, TMessage& message, QEvent* event,
             bool swallowedBefore)
    {
        if (index < 0) {
            if (event == nullptr) {
                return false;
            }
            if (swallowedBefore) {
                return true;
            }
            // The window itself: deliver now, so that the hooks' OnMessageAfter follow it;
            // without any OnMessageAfter Qt delivers it as usual.
            const bool anyAfter = std::any_of(chain.begin(), chain.end(),
                                              [](const TSuCustomWndProcHook* hook) { return bool(hook->OnMessageAfter); });
            if (!anyAfter) {
                return false;
            }
            passing_ = true;
            QCoreApplication::sendEvent(window_.data(), event);
            passing_ = false;
            return true;
        }
        TSuCustomWndProcHook* hook = chain[static_cast<std::size_t>(index)];
        bool handled = false;
        if (hook->OnMessageBefore) {
            hook->OnMessageBefore(hook, message, handled);
        }
        bool swallowed = handled;
        if (!handled) {
            if (hook->AutoDrag() && message.Msg == WM_LBUTTONDOWN) {
                // Dragging anywhere in the window moves the window.
                if (QWindow* window = window_->window()->windowHandle()) {
                    window->startSystemMove();
                }
                swallowed = true;
            } else {
                swallowed = Run(chain, index - 1, message, event, swallowedBefore);
            }
        }
        if (hook->OnMessageAfter && window_ != nullptr) {
            bool ignored = false;
            hook->OnMessageAfter(hook, message, ignored);
        }
        return swallowed;
    }

    QPointer<QWidget> window_;
    bool passing_ = false;
};

TSuWndProcHookList* TSuWndProcHookList::Instance()
{
    return HookList().get();
}

TSuWndProcHookList::~TSuWndProcHookList() = default;

std::vector<TSuCustomWndProcHook*> TSuWndProcHookList::Chain(const QWidget* window) const
{
    std::vector<TSuCustomWndProcHook*> chain;
    for (TSuCustomWndProcHook* hook : hooks_) {
        // A hook (or the form that holds it and its handlers) on its way out hears nothing more.
        const bool leaving = hook->IsDestroying() || (hook->Owner() != nullptr && hook->Owner()->IsDestroying());
        if (hook->hooked_ && hook->hookedWindow_ == window && !leaving) {
            chain.push_back(hook);
        }
    }
    return chain;
}

void TSuWndProcHookList::Add(TSuCustomWndProcHook* hook)
{
    if (!HookList()) {
        HookList().reset(new TSuWndProcHookList());
    }
    HookList()->hooks_.push_back(hook);
}

void TSuWndProcHookList::Remove(TSuCustomWndProcHook* hook)
{
    auto& list = HookList();
    if (!list) {
        return;
    }
    auto& hooks = list->hooks_;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    if (hooks.empty()) {
        list.reset();
    }
}

void TSuWndProcHookList::Hooked(QWidget* window)
{
    for (auto& filter : filters_) {
        if (filter->Window() == window) {
            ++filter->users;
            return;
        }
    }
    filters_.push_back(std::make_unique<TWindowFilter>(window));
    filters_.back()->users = 1;
}

void TSuWndProcHookList::Unhooked(QWidget* window)
{
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        if ((*it)->Window() == window || (*it)->Window() == nullptr) {
            if (--(*it)->users <= 0) {
                filters_.erase(it);
            }
            return;
        }
    }
}

// ---- TSuCustomWndProcHook -----------------------------------------------------------------

TSuCustomWndProcHook::TSuCustomWndProcHook(TComponent* owner) : TSuComponent(owner)
{
    TSuWndProcHookList::Add(this);
    winControl_ = dynamic_cast<TWinControl*>(owner);
}

TSuCustomWndProcHook::~TSuCustomWndProcHook()
{
    Deactivate();
    TSuWndProcHookList::Remove(this);
}

void TSuCustomWndProcHook::RegisterClass()
{
    static const bool registered = [] {
        TClassRegistration<TSuCustomWndProcHook, TSuComponent>("TSuCustomWndProcHook").Component();
        return true;
    }();
    (void)registered;
}

QWidget* TSuCustomWndProcHook::HookedWindow() const
{
    if (handle_ != nullptr) {
        return handle_;
    }
    if (winControl_ == nullptr || winControl_->IsDestroying()) {
        return nullptr;
    }
    return winControl_->Widget();
}

void TSuCustomWndProcHook::SetActive(bool value)
{
    active_ = value;
    if (IsLoading() || IsDesigning()) {
        return;
    }
    if (value) {
        Activate();
    } else {
        Deactivate();
    }
}

void TSuCustomWndProcHook::Activate()
{
    if (hooked_ || IsDesigning()) {
        return;
    }
    QWidget* window = HookedWindow();
    if (window == nullptr) {
        return;
    }
    hookedWindow_ = window;
    hooked_ = true;
    // The newest hook goes to the end of the list, so it runs first on its window.
    TSuWndProcHookList::Remove(this);
    TSuWndProcHookList::Add(this);
    HookList()->Hooked(window);
}

void TSuCustomWndProcHook::Deactivate()
{
    if (!hooked_) {
        return;
    }
    hooked_ = false;
    if (HookList()) {
        HookList()->Unhooked(hookedWindow_);
    }
    hookedWindow_ = nullptr;
}

void TSuCustomWndProcHook::SetWinControl(TWinControl* value)
{
    if (value == winControl_) {
        return;
    }
    const bool wasHooked = hooked_;
    Deactivate();
    if (winControl_ != nullptr) {
        RemoveFreeNotification(winControl_);
    }
    winControl_ = value;
    if (winControl_ != nullptr) {
        FreeNotification(winControl_);
    }
    if (wasHooked) {
        Activate();
    }
    if (OnChangeWinControl) {
        OnChangeWinControl(this);
    }
}

void TSuCustomWndProcHook::SetHandle(QWidget* value)
{
    if (value == handle_) {
        return;
    }
    const bool wasHooked = hooked_;
    Deactivate();
    handle_ = value;
    if (wasHooked) {
        Activate();
    }
    if (OnChangeHandle) {
        OnChangeHandle(this);
    }
}

void TSuCustomWndProcHook::Loaded()
{
    TSuComponent::Loaded();
    if (active_) {
        Activate();
    }
}

void TSuCustomWndProcHook::Notification(TComponent* component, TOperation operation)
{
    TSuComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == winControl_) {
        Deactivate();
        winControl_ = nullptr;
    }
}

void TSuWndProcHook::RegisterClass()
{
    static const bool registered = [] {
        TSuCustomWndProcHook::RegisterClass();
        using T = TSuWndProcHook;
        TClassRegistration<T, TSuCustomWndProcHook>("TSuWndProcHook")
            .Component()
            .Boolean("Active", &T::Active, &T::SetActive, false)
            .Boolean("AutoDrag", &T::AutoDrag, &T::SetAutoDrag, false)
            .Reference("WinControl", &T::WinControl, &T::SetWinControl)
            .EventSetter<TNotifyEvent>("OnChangeHandle", [](auto& o, TNotifyEvent f) { o.OnChangeHandle = std::move(f); })
            .EventSetter<TNotifyEvent>("OnChangeWinControl", [](auto& o, TNotifyEvent f) { o.OnChangeWinControl = std::move(f); })
            .EventSetter<TSuMessageEvent>("OnMessageBefore", [](auto& o, TSuMessageEvent f) { o.OnMessageBefore = std::move(f); })
            .EventSetter<TSuMessageEvent>("OnMessageAfter", [](auto& o, TSuMessageEvent f) { o.OnMessageAfter = std::move(f); });
        return true;
    }();
    (void)registered;
}
