/*
 * Runs the program's top-level windows on Qt widgets and the application that drives them. Each
 * TCustomForm adds itself to the screen's form list when built and leaves it when destroyed; it
 * places its menu bar and a client widget inside its Qt window and turns Qt's close, resize, move,
 * key and activation events into its own handlers. ShowModal runs a nested QEventLoop that it
 * registers with Application, so Terminate can end it. TApplication owns or reuses the
 * QApplication, runs the main loop and passes wheel and key events to the message hooks of
 * TApplicationEvents objects. User handlers run through RunUserHandler, which sends std::exception
 * errors to Application for display.
 */
#include "platform/gui/Forms.h"

#include "platform/gui/ControlBridge.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/GuiRegistration.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/MainThreadCalls.h"
#include "platform/classes/FormReader.h"
#include "platform/rtl/CodePages.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QCursor>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <utility>

// Set by the TApplication constructor and cleared by its destructor while it still points at that
// object; code in this file checks it for null before use.
TApplication* Application = nullptr;
namespace {
TScreen screenObject;
}
// Points at the one file-local TScreen, whose forms_ list each form joins in its constructor and
// leaves in its destructor.
TScreen* Screen = &screenObject;

namespace {
// References "window.component" in form descriptions reach the windows that exist, by name.
TComponent* FindFormByName(const std::string& name)
{
    // A linear, case-insensitive search of the registered forms: the first one whose name matches
    // wins when names repeat, and an empty name matches nothing, not even a form whose name is
    // empty.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!name.empty() && AnsiSameText(form->Name(), name)) {
            return form;
        }
    }
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner, new QWidget(nullptr, Qt::Window))
{
    // The client widget holds the form's controls; ApplyGeometry puts it below the menu bar, which
    // is why ClientHeight leaves out the bar's height.
    client_ = new QWidget(Widget());
    client_->setObjectName(QStringLiteral("client"));
    // Qt must not delete the window when it closes: the form object owns it, and WidgetEvent sends
    // close requests to Close() instead.
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    TWinControl::SetVisible(false);
    // A new form starts hidden at the origin, 320 by 240, until its description or code sets other
    // bounds.
    SetBounds(0, 0, 320, 240);
    Screen->forms_.push_back(this);
    SetGlobalComponentFinder(&FindFormByName);
}

TCustomForm::~TCustomForm()
{
    auto& forms = Screen->forms_;
    // Taken out of the list first, so FindFormByName and Screen->Forms() no longer reach a form
    // that is being destroyed.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application != nullptr) {
        Application->FormDestroyed(this);
    }
    // A form destroyed while its ShowModal loop runs quits that loop, so the nested exec returns.
    if (modalLoop_ != nullptr) {
        modalLoop_->quit();
    }
    activeControl_ = nullptr;
    DestroyControl();
}

QWidget* TCustomForm::ClientWidget() const
{
    return client_;
}

static int MenuBarHeight(const TMainMenu* menu)
{
    // No menu, no menu bar widget, or a menu with no visible items takes no room; otherwise the
    // bar's size hint gives the height.
    if (menu == nullptr || menu->MenuBar() == nullptr || !menu->HasVisibleItems()) {
        return 0;
    }
    return menu->MenuBar()->sizeHint().height();
}

int TCustomForm::ClientWidth() const
{
    // The menu bar spans only the top of the window, so the client width is the whole width.
    return Width();
}

int TCustomForm::ClientHeight() const
{
    // Clamped at zero: a window 10 high with a 24-pixel bar gives 0, not -14.
    return std::max(Height() - MenuBarHeight(menu_), 0);
}

void TCustomForm::SetClientWidth(int value)
{
    SetBounds(Left(), Top(), value, Height());
}

void TCustomForm::SetClientHeight(int value)
{
    // The bar's height is added back: a client height of 200 under a 24-pixel bar makes the window
    // 224 high.
    SetBounds(Left(), Top(), Width(), value + MenuBarHeight(menu_));
}

void TCustomForm::ApplyGeometry()
{
    QWidget* window = Widget();
    if (window == nullptr) {
        return;
    }
    // Moves and resizes only when Qt's geometry differs, so no redundant Move or Resize event
    // comes back through WidgetEvent.
    if (window->pos() != QPoint(Left(), Top())) {
        window->move(Left(), Top());
    }
    if (window->size() != QSize(Width(), Height())) {
        window->resize(Width(), Height());
    }
    const int menuHeight = MenuBarHeight(menu_);
    if (menu_ != nullptr && menu_->MenuBar() != nullptr) {
        menu_->MenuBar()->setGeometry(0, 0, Width(), menuHeight);
        // A menu whose height works out to 0 (no visible items) has its bar hidden rather than
        // left in place with no height.
        menu_->MenuBar()->setVisible(menuHeight > 0);
    }
    client_->setGeometry(0, menuHeight, Width(), std::max(Height() - menuHeight, 0));
}

void TCustomForm::ApplyText(const std::string& text)
{
    // The text is kept even when there is no window yet.
    text_ = text;
    if (QWidget* window = Widget(); window != nullptr) {
        window->setWindowTitle(ToQString(text));
    }
}

void TCustomForm::MenuChanged()
{
    // The client area moves when the bar appears, disappears or changes height, so geometry and
    // alignment are redone.
    ApplyGeometry();
    AlignControls();
}

void TCustomForm::SetMenu(TMainMenu* menu)
{
    if (menu_ == menu) {
        return;
    }
    // The old menu is detached and its free notification dropped, so its later destruction no
    // longer reaches this form.
    if (menu_ != nullptr) {
        menu_->RemoveFreeNotification(this);
        menu_->AttachToForm(nullptr);
    }
    menu_ = menu;
    if (menu_ != nullptr) {
        // The free notification makes Notification clear menu_ if the menu is destroyed before the
        // form.
        menu_->FreeNotification(this);
        menu_->AttachToForm(this);
    }
    MenuChanged();
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    // On removal the pointer is cleared so it cannot dangle; while the form itself is being
    // destroyed the layout is not redone.
    if (operation == TOperation::opRemove) {
        if (component == menu_) {
            menu_ = nullptr;
            if (!IsDestroying()) {
                MenuChanged();
            }
        }
        if (component == popupParent_) {
            popupParent_ = nullptr;
        }
    }
}

void TCustomForm::SetPopupParent(TCustomForm* form)
{
    // Setting the same parent again does nothing, a form cannot be its own popup parent, and null
    // clears the parent.
    if (form == popupParent_ || form == this) {
        return;
    }
    if (popupParent_ != nullptr) {
        popupParent_->RemoveFreeNotification(this);
    }
    popupParent_ = form;
    if (popupParent_ != nullptr) {
        popupParent_->FreeNotification(this);
    }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    borderStyle_ = value;
    if (QWidget* window = Widget(); window != nullptr) {
        // The flags are rebuilt each time: bsDialog and the two tool styles replace Qt::Window,
        // bsNone adds a frameless hint, the other styles keep a plain window, and fsStayOnTop adds
        // its hint to any of them.
        Qt::WindowFlags flags = Qt::Window;
        if (value == TFormBorderStyle::bsNone) {
            flags |= Qt::FramelessWindowHint;
        } else if (value == TFormBorderStyle::bsDialog) {
            flags = Qt::Dialog;
        } else if (value == TFormBorderStyle::bsToolWindow || value == TFormBorderStyle::bsSizeToolWin) {
            flags = Qt::Tool;
        }
        if (formStyle_ == TFormStyle::fsStayOnTop) {
            flags |= Qt::WindowStaysOnTopHint;
        }
        // Qt hides a visible widget when its window flags change, so a window that was showing is
        // shown again.
        const bool wasVisible = window->isVisible();
        window->setWindowFlags(flags);
        if (wasVisible) {
            window->show();
        }
    }
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    formStyle_ = value;
    // The border style is applied again because it builds the stay-on-top hint as well.
    SetBorderStyle(borderStyle_);
}

TWindowState TCustomForm::WindowState() const
{
    // A visible window reports Qt's real state, so a user's minimise or maximise shows here; a
    // hidden one reports the stored state.
    if (const QWidget* window = Widget(); window != nullptr && window->isVisible()) {
        if (window->isMinimized()) {
            return TWindowState::wsMinimized;
        }
        if (window->isMaximized()) {
            return TWindowState::wsMaximized;
        }
        return TWindowState::wsNormal;
    }
    return windowState_;
}

void TCustomForm::SetWindowState(TWindowState value)
{
    // The stored state is what ApplyVisibility uses on the next show; a visible window takes it at
    // once.
    windowState_ = value;
    QWidget* window = Widget();
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    switch (value) {
    case TWindowState::wsNormal: window->showNormal(); break;
    case TWindowState::wsMinimized: window->showMinimized(); break;
    case TWindowState::wsMaximized: window->showMaximized(); break;
    }
}

void TCustomForm::SetVisible(bool value)
{
    TWinControl::SetVisible(value);
}

void TCustomForm::ApplyVisibility()
{
    QWidget* window = Widget();
    // While the form description is being read nothing is shown or hidden; Loaded calls this again
    // afterwards.
    if (window == nullptr || IsLoading()) {
        return;
    }
    if (Visible()) {
        // A window already visible is left as it is, and OnShow does not fire a second time.
        if (window->isVisible()) {
            return;
        }
        // Title, alignment and first-show placement are all settled before the window appears.
        window->setWindowTitle(ToQString(Caption()));
        AlignControls();
        PlaceOnFirstShow();
        if (popupParent_ != nullptr && popupParent_->Widget() != nullptr) {
            // Both windows need their native windows for the one to belong to the other.
            window->winId();
            // The transient parent is the native window of the parent form's top-level widget.
            popupParent_->Widget()->window()->winId();
            window->windowHandle()->setTransientParent(popupParent_->Widget()->window()->windowHandle());
        }
        // The stored window state chooses how the window is first shown.
        if (windowState_ == TWindowState::wsMaximized) {
            window->showMaximized();
        } else if (windowState_ == TWindowState::wsMinimized) {
            window->showMinimized();
        } else {
            window->show();
        }
        if (OnShow) {
            OnShow(this);
        }
    } else {
        if (!window->isVisible()) {
            return;
        }
        window->hide();
        if (OnHide) {
            OnHide(this);
        }
    }
}

void TCustomForm::PlaceOnFirstShow()
{
    // Placement happens only on the first show, so later shows keep wherever the user moved the
    // window.
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    QRect area;
    // area starts as an invalid QRect; the default positions, no primary screen, a main form
    // centring on itself, and an owner that is no form all leave it invalid, so the form keeps its
    // bounds.
    switch (position_) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
        if (QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
            area = screen->geometry();
        }
        break;
    case TPosition::poMainFormCenter:
        if (Application != nullptr && Application->MainForm() != nullptr && Application->MainForm() != this) {
            area = Application->MainForm()->BoundsRect();
        }
        break;
    case TPosition::poOwnerFormCenter:
        if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner()); ownerForm != nullptr) {
            area = ownerForm->BoundsRect();
        }
        break;
    default:
        break;
    }
    if (area.isValid()) {
        // Centres the form in the area: a 320 by 240 form on a 1920 by 1080 screen goes to (800,
        // 420); on a main form at (100, 50) sized 800 by 600 it goes to (340, 230).
        SetBounds(area.left() + (area.width() - Width()) / 2, area.top() + (area.height() - Height()) / 2, Width(), Height());
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    // Raising is skipped on Qt's offscreen platform.
    if (QWidget* window = Widget(); window != nullptr && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        window->raise();
    }
}

bool TCustomForm::CloseQuery()
{
    // Closing is allowed unless OnCloseQuery sets the flag to false.
    bool canClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, canClose);
    }
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose) {
        OnClose(this, action);
    }
}

void TCustomForm::Close()
{
    // A modal form only sets mrCancel, which quits its loop; ShowModal then asks CloseQuery and
    // OnClose through CloseModal.
    if (Modal()) {
        SetModalResult(TModalResult::mrCancel);
        return;
    }
    if (!CloseQuery()) {
        return;
    }
    // OnClose may change the default caHide; caNone stops the close.
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) {
        return;
    }
    // The main form ends the program for any action other than caNone, caFree included.
    if (Application != nullptr && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (action == TCloseAction::caHide) {
        Hide();
    } else if (action == TCloseAction::caMinimize) {
        SetWindowState(TWindowState::wsMinimized);
    } else {
        // The remaining action, caFree, releases the form.
        Release();
    }
}

void TCustomForm::Release()
{
    // releasing_ keeps a second Release from scheduling a second delete.
    if (releasing_) {
        return;
    }
    releasing_ = true;
    Hide();
    // A zero timer defers the delete to the event loop, so the code that asked for it, often a
    // handler of this very form, returns first; OnDestroy runs guarded so an exception in it
    // cannot skip the delete.
    QTimer::singleShot(0, SignalContext(), [this] {
        RunUserHandler([this] { DoDestroy(); });
        delete this;
    });
}

void TCustomForm::SetModalResult(TModalResult value)
{
    modalResult_ = value;
    // mrNone is only stored: it does not end a modal loop.
    if (modalLoop_ != nullptr && value != TModalResult::mrNone) {
        modalLoop_->quit();
    }
}

void TCustomForm::CloseModal()
{
    // If CloseQuery refuses or OnClose sets caNone, the result goes back to mrNone, which keeps
    // ShowModal looping.
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (action == TCloseAction::caNone) {
        modalResult_ = TModalResult::mrNone;
    }
}

TModalResult TCustomForm::ShowModal()
{
    QWidget* window = Widget();
    // Only a hidden, enabled form that is not already modal and has a window can be shown modally;
    // every refusal throws the same message.
    if (Visible() || !Enabled() || Modal() || window == nullptr) {
        throw EInvalidOperation("Cannot make a visible window modal");
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    modalResult_ = TModalResult::mrNone;
    if (Application != nullptr) {
        Application->ModalLoopStarted(&loop);
    }
    // The guard's destructor runs however ShowModal ends, an exception included: it clears
    // modalLoop_, removes the loop from the application's list and makes the window modeless
    // again.
    struct LoopEnd {
        TCustomForm* form;
        QEventLoop* loop;
        ~LoopEnd()
        {
            form->modalLoop_ = nullptr;
            if (Application != nullptr) {
                Application->ModalLoopEnded(loop);
            }
            if (QWidget* window = form->Widget(); window != nullptr) {
                window->setWindowModality(Qt::NonModal);
            }
        }
    } loopEnd{this, &loop};
    window->setWindowModality(Qt::ApplicationModal);
    Show();
    while (true) {
        // exec runs only while no result is set and the program is not ending, since a handler run
        // by Show may already have set a result, or Terminate may have been called, before the
        // loop starts.
        if (modalResult_ == TModalResult::mrNone && !(Application != nullptr && Application->Terminated())) {
            loop.exec();
        }
        // When the program ends the loop stops without CloseModal, with mrCancel if nothing was
        // chosen.
        if (Application != nullptr && Application->Terminated()) {
            if (modalResult_ == TModalResult::mrNone) {
                modalResult_ = TModalResult::mrCancel;
            }
            break;
        }
        if (modalResult_ != TModalResult::mrNone) {
            // A chosen result still goes through CloseModal: an OK click with OnCloseQuery
            // answering false resets it to mrNone and the loop runs exec again.
            CloseModal();
            if (modalResult_ != TModalResult::mrNone) {
                break;
            }
        }
    }
    const TModalResult result = modalResult_;
    Hide();
    return result;
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    // Null clears the active control without moving the focus.
    if (control == nullptr) {
        activeControl_ = nullptr;
        return;
    }
    // The control must sit on this form, else this throws.
    if (control->ParentForm() != this) {
        throw EInvalidOperation("Invalid active control");
    }
    // A visible form focuses the control now; otherwise the control is remembered and Qt's focus
    // is put on its focus widget ahead of the window showing.
    if (Visible() && control->CanFocus()) {
        control->SetFocus();
    } else {
        activeControl_ = control;
        if (QWidget* widget = control->FocusWidget(); widget != nullptr) {
            widget->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TCustomForm::FocusMovedTo(TWinControl* control)
{
    // Focus moving to the same control, or to the form itself, changes nothing.
    if (control == activeControl_ || control == this) {
        return;
    }
    std::vector<TWinControl*> oldChain;
    // Each chain runs from a control up through its parents, stopping short of the form.
    for (TWinControl* up = activeControl_; up != nullptr && up != this; up = up->Parent()) {
        oldChain.push_back(up);
    }
    std::vector<TWinControl*> newChain;
    for (TWinControl* up = control; up != nullptr && up != this; up = up->Parent()) {
        newChain.push_back(up);
    }
    // Drop the shared parents from the tops of both chains.
    while (!oldChain.empty() && !newChain.empty() && oldChain.back() == newChain.back()) {
        oldChain.pop_back();
        newChain.pop_back();
    }
    // Set before the handlers run, so OnExit and OnEnter already see the new active control.
    activeControl_ = control;
    // Exits run from the innermost control outwards, enters from the outermost parent inwards.
    for (TWinControl* leaving : oldChain) {
        if (leaving->OnExit) {
            leaving->OnExit(leaving);
        }
    }
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
        if ((*it)->OnEnter) {
            (*it)->OnEnter(*it);
        }
    }
}

void TCustomForm::ControlDestroyed(TControl* control)
{
    // The active control is cleared when the destroyed control is it or any of its parents.
    for (TWinControl* up = activeControl_; up != nullptr; up = up->Parent()) {
        if (up == control) {
            activeControl_ = nullptr;
            return;
        }
    }
}

namespace {
TFormReadHandler& FormReadHandler()
{
    // Built on first use, so setting a handler works whatever the order of static initialisation.
    static TFormReadHandler handler;
    return handler;
}
}  // namespace

void SetFormReadHandler(TFormReadHandler handler)
{
    // Replaces any handler before it; an empty function turns the extra step off.
    FormReadHandler() = std::move(handler);
}

void TCustomForm::LoadForm(const THandlerTable* handlers)
{
    RegisterWindowClasses();
    // The description is read first, then the registered read handler runs, then OnCreate, so
    // OnCreate sees every component read and post-processed.
    ReadFormResource(*this, handlers);
    if (const TFormReadHandler& read = FormReadHandler()) {
        read(*this);
    }
    DoCreate();
}

void TCustomForm::LoadFormText(std::string_view text, std::string_view sourceName, const THandlerTable* handlers)
{
    RegisterWindowClasses();
    ReadComponentText(*this, text, sourceName, handlers);
    if (const TFormReadHandler& read = FormReadHandler()) {
        read(*this);
    }
    DoCreate();
}

void TCustomForm::DoDestroy()
{
    // destroyDone_ lets OnDestroy fire at most once, though Release and the application's
    // destructor both call this.
    if (destroyDone_) {
        return;
    }
    destroyDone_ = true;
    if (OnDestroy) {
        OnDestroy(this);
    }
}

void TCustomForm::DoCreate()
{
    if (OnCreate) {
        OnCreate(this);
    }
}

QImage TCustomForm::Grab() const
{
    QWidget* window = Widget();
    if (window == nullptr) {
        // No window gives a null image.
        return {};
    }
    return window->grab().toImage();
}

void TCustomForm::Loaded()
{
    // Geometry, alignment and visibility wait until loading has ended, since ApplyVisibility
    // returns early while the form is loading.
    TWinControl::Loaded();
    ApplyGeometry();
    AlignControls();
    if (Visible()) {
        ApplyVisibility();
    }
}

namespace {

// The form's first button that can be clicked now and answers `wanted`.
TButton* FindDialogButton(const TCustomForm& form, bool (*wanted)(const TButton&))
{
    // Goes through the components the form owns in order; the first matching button that is
    // enabled and has a visible widget wins.
    for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* button = dynamic_cast<TButton*>(form.Components(i));
        if (button != nullptr && wanted(*button) && button->Enabled() && button->Widget() != nullptr &&
            button->Widget()->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

bool TCustomForm::DialogKey(int key)
{
    TButton* target = nullptr;
    if (key == Qt::Key_Escape) {
        target = FindDialogButton(*this, [](const TButton& button) { return button.Cancel(); });
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The focused button, else the default one.
        QWidget* focused = Widget() != nullptr ? Widget()->focusWidget() : nullptr;
        // The focused Qt widget is mapped back to its control; it counts only when it is a button
        // of this form.
        target = dynamic_cast<TButton*>(TControl::FromWidget(focused));
        if (target == nullptr || target->ParentForm() != this) {
            target = FindDialogButton(*this, [](const TButton& button) { return button.Default(); });
        }
    }
    // False lets the key go on to Qt's usual handling.
    if (target == nullptr) {
        return false;
    }
    // The click runs guarded, so an error in its handler reaches the application's display.
    RunUserHandler([target] { target->Click(); });
    return true;
}

bool TCustomForm::WidgetEvent(QEvent* event)
{
    QWidget* window = Widget();
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key no control took: Esc clicks the form's cancel button and Enter the focused or
        // default button, on a modal form and on a modeless one alike.
        if (DialogKey(static_cast<QKeyEvent*>(event)->key())) {
            return true;
        }
        break;
    case QEvent::Close:
        // Qt's close is ignored and the event consumed; Close() decides, through CloseQuery,
        // OnClose and the modal result, whether the window really goes.
        event->ignore();
        RunUserHandler([this] { Close(); });
        return true;
    case QEvent::Resize:
        // Only a size that differs from the stored one is taken back, so resizes made by
        // ApplyGeometry itself do not loop back.
        if (window != nullptr && static_cast<QResizeEvent*>(event)->size() != QSize(Width(), Height())) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            RunUserHandler([&] { SetBoundsFromLayout(Left(), Top(), size.width(), size.height()); });
        }
        break;
    case QEvent::Move:
        if (window != nullptr && window->pos() != QPoint(Left(), Top())) {
            const QPoint position = window->pos();
            SetBoundsFromLayout(position.x(), position.y(), Width(), Height());
        }
        break;
    case QEvent::WindowActivate:
        if (OnActivate) {
            RunUserHandler([this] { OnActivate(this); });
        }
        break;
    case QEvent::WindowDeactivate:
        if (OnDeactivate) {
            RunUserHandler([this] { OnDeactivate(this); });
        }
        break;
    default:
        break;
    }
    // False lets Qt process the event further.
    return false;
}

// ---------------------------------------------------------------------------------------------

class TApplicationEventFilter : public QObject {
public:
    explicit TApplicationEventFilter(TApplication* application) : application_(application) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TApplication* application_;
    // The last event handed to the hooks: an event seen again by the filter as it travels on to
    // other objects is not given to them twice, and the key press made here is marked with it so
    // it is never translated.
    const QEvent* lastEvent_ = nullptr;
};

namespace {

unsigned QtKeyToVirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Qt's codes for digits and capital letters equal their ASCII codes, as the virtual key codes
    // do, so they pass through unchanged; any other key gives 0, meaning no message.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return static_cast<unsigned>(key);
    }
    return 0;
}

int VirtualKeyToQtKey(unsigned key)
{
    switch (key) {
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_DELETE: return Qt::Key_Delete;
    default: break;
    }
    // Codes not in the table, such as digits and letters, map back unchanged.
    return static_cast<int>(key);
}

}  // namespace

bool TApplicationEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is translated when no hook is registered, or when the event was already seen.
    if (application_->MessageHooks.empty() || event == lastEvent_) {
        return false;
    }
    TMsg message;
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        message.Message = WM_MOUSEWHEEL;
        // As in WM_MOUSEWHEEL, the high word of WParam holds the signed 16-bit delta: a delta of
        // -120 becomes 0xFF88 shifted up 16 bits, 0xFF880000.
        message.WParam = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
    } else if (event->type() == QEvent::KeyPress) {
        const unsigned key = QtKeyToVirtualKey(static_cast<QKeyEvent*>(event)->key());
        // Keys without a virtual code are never shown to the hooks.
        if (key == 0) {
            return false;
        }
        message.Message = WM_KEYDOWN;
        message.WParam = key;
    } else {
        return false;
    }
    lastEvent_ = event;
    // The original is kept to tell whether a hook rewrote the message.
    const TMsg original = message;
    bool handled = false;
    // A copy of the list, so a hook that adds or removes hooks does not disturb this loop.
    const auto hooks = application_->MessageHooks;
    for (TMessageEvent* hook : hooks) {
        if (*hook) {
            // Each hook runs guarded; the first one to set handled stops the rest, and the Qt
            // event is consumed.
            RunUserHandler([&] { (*hook)(message, handled); });
        }
        if (handled) {
            break;
        }
    }
    if (handled) {
        return true;
    }
    // Only one rewrite is acted on: a wheel message turned into a key-down sends that key to the
    // focused widget, or to the watched widget when nothing has focus, and the wheel event is
    // consumed even with no target.
    if (original.Message == WM_MOUSEWHEEL && message.Message == WM_KEYDOWN) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr && watched->isWidgetType()) {
            target = static_cast<QWidget*>(watched);
        }
        if (target != nullptr) {
            QKeyEvent press(QEvent::KeyPress, VirtualKeyToQtKey(static_cast<unsigned>(message.WParam)), Qt::NoModifier);
            // lastEvent_ marks the made-up press so the filter passes it by instead of giving it
            // to the hooks again.
            lastEvent_ = &press;
            QCoreApplication::sendEvent(target, &press);
            lastEvent_ = nullptr;
        }
        return true;
    }
    return false;
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr)
{
    // An existing QApplication is used as it is; otherwise one is made and owned, taking argc by
    // reference as Qt needs.
    if (QApplication::instance() == nullptr) {
        ownedApplication_ = std::make_unique<QApplication>(argc, argv);
    }
    // Closing windows never ends the loop on its own; only Terminate or the main form's Close
    // does.
    QApplication::setQuitOnLastWindowClosed(false);
    StartMainThreadCalls();
    RegisterWindowClasses();
    eventFilter_ = std::make_unique<TApplicationEventFilter>(this);
    qApp->installEventFilter(eventFilter_.get());
    // The new focus widget is mapped to its nearest TWinControl, walking up through parents; its
    // form then runs its exit and enter handlers, unless the control or form is being destroyed or
    // the control is the form.
    QObject::connect(qApp, &QApplication::focusChanged, eventFilter_.get(), [](QWidget*, QWidget* now) {
        TControl* control = TControl::FromWidget(now);
        while (control != nullptr && dynamic_cast<TWinControl*>(control) == nullptr) {
            control = control->Parent();
        }
        auto* winControl = dynamic_cast<TWinControl*>(control);
        if (winControl == nullptr || winControl->IsDestroying()) {
            return;
        }
        TCustomForm* form = winControl->ParentForm();
        if (form != nullptr && form != winControl && !form->IsDestroying()) {
            RunUserHandler([&] { form->FocusMovedTo(winControl); });
        }
    });
    // Set only once the constructor's work is done.
    Application = this;
}

TApplication::~TApplication()
{
    StopMainThreadCalls();
    // Forms owned by the application get OnDestroy in reverse order before any component is
    // destroyed.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) {
            try {
                form->DoDestroy();
            } catch (...) {
                // The program is ending; an error of a form's last handler changes nothing.
            }
        }
    }
    DestroyComponents();
    if (eventFilter_ && qApp != nullptr) {
        qApp->removeEventFilter(eventFilter_.get());
    }
    eventFilter_.reset();
    // Cleared only while it still points here.
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::SetTitle(const std::string& title)
{
    // Kept for the message boxes only: as Qt's application display name the title would be
    // appended to every window's caption.
    title_ = title;
}

std::string TApplication::ExeName() const
{
    return FromQString(QCoreApplication::applicationFilePath());
}

void TApplication::FormCreated(TCustomForm* form)
{
    // The first form reported becomes the main form; FormDestroyed clears it, and the next form
    // reported then takes its place.
    if (mainForm_ == nullptr) {
        mainForm_ = form;
    }
}

void TApplication::FormDestroyed(TCustomForm* form) noexcept
{
    if (mainForm_ == form) {
        mainForm_ = nullptr;
    }
}

void TApplication::Run()
{
    // After Terminate, Run returns at once; a main form whose Show ends the program also keeps the
    // loop from starting.
    if (terminated_) {
        return;
    }
    running_ = true;
    if (mainForm_ != nullptr && showMainForm_) {
        Guarded([this] { mainForm_->Show(); });
    }
    if (!terminated_) {
        QApplication::exec();
    }
    running_ = false;
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Quits every nested modal loop as well, so each ShowModal sees Terminated and returns, with
    // mrCancel when nothing was chosen.
    for (QEventLoop* loop : modalLoops_) {
        loop->quit();
    }
    // Ends the message loop without asking the windows to close: Qt's quit() would send every
    // visible window a close request, running the main form's close handler after a shut-down
    // that has already saved and closed everything.
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(const Exception& error)
{
    // A set OnException takes over both the log line and the message box.
    if (OnException) {
        OnException(this, error);
        return;
    }
    // The user reads the message alone; the program's log (its error output) keeps the
    // exception's class name beside it.
    const std::string logLine = (title_.empty() ? std::string() : title_ + ": ") + error.DisplayText() + "\n";
    std::fputs(AnsiToUtf8(logLine).c_str(), stderr);
    ShowMessageBox(title_, error.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TApplication::HandleException(TObject* sender, const std::exception& error)
{
    // EAbort is shown nowhere; any other std::exception is wrapped in an Exception carrying its
    // what() text.
    if (const auto* ours = dynamic_cast<const Exception*>(&error)) {
        if (dynamic_cast<const EAbort*>(ours) != nullptr) {
            return;  // the silent exception
        }
        ShowException(*ours);
        return;
    }
    ShowException(Exception(error.what()));
}

void TApplication::Guarded(const std::function<void()>& action, TObject* sender)
{
    try {
        action();
    } catch (const std::exception& error) {
        HandleException(sender, error);
    }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    TMsgDlgType type = TMsgDlgType::mtCustom;
    // The low four bits choose the buttons and the next four the icon: MB_YESNO with
    // MB_ICONQUESTION gives a confirmation with Yes and No, while unknown values give a custom
    // type and a lone OK.
    switch (flags & 0xF0u) {
    case MB_ICONERROR: type = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: type = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: type = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: type = TMsgDlgType::mtInformation; break;
    default: break;
    }
    TMsgDlgButtons buttons;
    switch (flags & 0x0Fu) {
    case MB_OKCANCEL: buttons = {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}; break;
    case MB_YESNOCANCEL: buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}; break;
    case MB_YESNO: buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}; break;
    default: buttons = {TMsgDlgBtn::mbOK}; break;
    }
    return static_cast<int>(ShowMessageBox(caption, text, type, buttons));
}

void TApplication::ModalLoopStarted(QEventLoop* loop)
{
    // Terminate quits every loop in this list.
    modalLoops_.push_back(loop);
}

void TApplication::ModalLoopEnded(QEventLoop* loop)
{
    modalLoops_.erase(std::remove(modalLoops_.begin(), modalLoops_.end(), loop), modalLoops_.end());
}

void RunUserHandler(const std::function<void()>& handler)
{
    // With an application, errors go to its display through Guarded; without one, a std::exception
    // is dropped and the handler simply ends.
    if (Application != nullptr) {
        Application->Guarded(handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception&) {
        // Without an application there is nobody to show the error to; the action ends here.
    }
}

// ---------------------------------------------------------------------------------------------

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    // The hook reads OnMessage each time it runs, so the handler can be set after construction;
    // its address, registered below, stays fixed for the object's life.
    hook_ = [this](TMsg& message, bool& handled) {
        if (OnMessage) {
            OnMessage(message, handled);
        }
    };
    // Registered only if an application exists at construction; the destructor removes it by
    // address.
    if (Application != nullptr) {
        Application->MessageHooks.push_back(&hook_);
    }
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application != nullptr) {
        auto& hooks = Application->MessageHooks;
        hooks.erase(std::remove(hooks.begin(), hooks.end(), &hook_), hooks.end());
    }
}

// ---------------------------------------------------------------------------------------------

void TScreen::SetCursor(TCursor cursor)
{
    // At most one override cursor from here is on Qt's stack: the previous non-default one is
    // popped before another is pushed; the hourglass gives the wait cursor, any other non-default
    // cursor the arrow, and crDefault none.
    if (cursor == cursor_) {
        return;
    }
    // Without a QApplication the cursor is only recorded.
    if (QApplication::instance() != nullptr) {
        if (cursor_ != TCursor::crDefault) {
            QApplication::restoreOverrideCursor();
        }
        if (cursor == TCursor::crHourGlass) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (cursor != TCursor::crDefault) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        }
    }
    cursor_ = cursor;
}

int TScreen::Width() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // No primary screen gives 0 here, as in Height and Depth.
    return screen != nullptr ? screen->geometry().width() : 0;
}

int TScreen::Height() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

int TScreen::Depth() const
{
    QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return screen != nullptr ? screen->depth() : 0;
}

QRect TScreen::WorkAreaRect() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QPoint TScreen::CursorPos() const
{
    return QCursor::pos();
}

QImage TScreen::Grab(const QRect& area) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // No screen or an empty area gives a null image, and so does a grab that comes back at another
    // size than the area asked for.
    if (screen == nullptr || area.isEmpty()) return QImage();
    const QImage picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    return picture.size() == area.size() ? picture : QImage();
}

TCustomForm* TScreen::ActiveForm() const
{
    QWidget* window = QApplication::activeWindow();
    return dynamic_cast<TCustomForm*>(TControl::FromWidget(window));
}

int TScreen::FormCount() const
{
    return static_cast<int>(forms_.size());
}

TCustomForm* TScreen::Forms(int index) const
{
    // at() throws std::out_of_range for an index outside the list.
    return forms_.at(static_cast<size_t>(index));
}

// Saves the cursor and shows the hourglass until destruction; a nested wait cursor restores the
// hourglass, and the outer one then restores the first cursor.
TWaitCursor::TWaitCursor() : previous_(Screen->Cursor())
{
    Screen->SetCursor(TCursor::crHourGlass);
}

TWaitCursor::~TWaitCursor()
{
    Screen->SetCursor(previous_);
}
