// The window hook's messages: each event of the hooked window reaches the hooks under its
// standard window message number with its parameters, and swallowing a key's character or a
// close request keeps it from the window.

#include "GuiTestSupport.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "sysutil/SuWndProcHook.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One message as a hook saw it, its number and both parameters; the defaulted equality lets
// EXPECT_EQ compare whole lists of them.
struct Seen {
    unsigned Msg;
    uintptr_t WParam;
    intptr_t LParam;
    bool operator==(const Seen& other) const = default;
};

// Prints in hexadecimal so that a failing comparison shows message numbers and packed parameters
// readably, then sets the stream back to decimal for whatever gtest writes after it.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << std::hex << "{0x" << seen.Msg << ", 0x" << seen.WParam << ", 0x" << seen.LParam << "}" << std::dec;
}

TEST(SuWndProcHookMessages, EventsReachTheHooksUnderTheirWindowMessageNumbers)
{
    TestApplication();
    TForm form(nullptr);
    TSuWndProcHook hook(&form);
    std::vector<Seen> seen;
    // Records every message before the window handles it; the handled flag is left alone, so each
    // event still reaches the window.
    hook.OnMessageBefore = [&](TObject*, TMessage& message, bool&) {
        seen.push_back({message.Msg, message.WParam, message.LParam});
    };
    // The hook records nothing until it is activated.
    hook.SetActive(true);
    QWidget* window = form.Widget();
    ASSERT_NE(window, nullptr);

    const QPointF at(5, 7);
    // A point's lParam packs x into the low 16 bits and y into the high 16: 5 | (7 << 16) is
    // 0x00070005.
    const intptr_t atParam = 5 | (7 << 16);
    // Key messages' expected lParams follow the Windows key message layout: a repeat count of 1 in
    // the low bits, bit 29 for Alt (0x20000001), bit 30 for a repeated key down (0x40000001) and
    // bits 30 and 31 for a release (0xC0000001).
    const struct {
        const char* Name;
        std::function<std::unique_ptr<QEvent>()> Event;
        std::vector<Seen> Messages;
    } cases[] = {
        {"key down of a letter, then its character",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); },
         {{WM_KEYDOWN, 'A', 1}, {WM_CHAR, 'a', 1}}},
        {"a letter beyond ASCII types its ANSI code",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00E9")); },
         {{WM_KEYDOWN, 0, 1}, {WM_CHAR, 0xE9, 1}}},
        {"", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20AC")); },
         {{WM_KEYDOWN, 0, 1}, {WM_CHAR, 0x80, 1}}},
        {"a key event of several characters types each of them",
         [] {
             // A count of 3 and three characters of text give one key down and then one WM_CHAR
             // for each character, in order.
             return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromUtf8("a\u00DF\u20AC"),
                                                false, 3);
         },
         {{WM_KEYDOWN, 'A', 1}, {WM_CHAR, 'a', 1}, {WM_CHAR, 0xDF, 1}, {WM_CHAR, 0x80, 1}}},
        {"key up", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"); },
         {{WM_KEYUP, 'A', 0xC0000001}}},
        {"a held key repeats its key down; its repeated releases are no messages",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, "", true); },
         {{WM_KEYDOWN, VK_DOWN, 0x40000001}}},
        {"", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, "", true); }, {}},
        {"Enter types a carriage return",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"); },
         {{WM_KEYDOWN, VK_RETURN, 1}, {WM_CHAR, '\r', 1}}},
        {"a key with Alt is a system key",
         [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f"); },
         {{WM_SYSKEYDOWN, 'F', 0x20000001}}},
        {"", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_F, Qt::AltModifier, "f"); },
         {{WM_SYSKEYUP, 'F', 0xE0000001}}},
        {"left press with Shift",
         [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier); },
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, atParam}}},
        {"right double click",
         [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier); },
         {{WM_RBUTTONDBLCLK, MK_RBUTTON, atParam}}},
        {"middle release",
         [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, Qt::MiddleButton, Qt::NoButton, Qt::ControlModifier); },
         {{WM_MBUTTONUP, MK_CONTROL, atParam}}},
        {"wheel turned one notch towards the user",
         [&] {
             // A delta of -120 appears in the high word of wParam as 0xFF88, its 16-bit two's
             // complement; lParam carries the second point, (40, 50), not the first.
             return std::make_unique<QWheelEvent>(at, QPointF(40, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                  Qt::NoScrollPhase, false);
         },
         {{WM_MOUSEWHEEL, uintptr_t{0xFF88} << 16, 40 | (50 << 16)}}},
        {"size", [] { return std::make_unique<QResizeEvent>(QSize(300, 200), QSize(100, 100)); },
         {{WM_SIZE, SIZE_RESTORED, 300 | (200 << 16)}}},
        {"move", [] { return std::make_unique<QMoveEvent>(QPoint(10, 20), QPoint(0, 0)); }, {{WM_MOVE, 0, 10 | (20 << 16)}}},
        {"paint", [] { return std::make_unique<QPaintEvent>(QRect(0, 0, 10, 10)); }, {{WM_PAINT, 0, 0}}},
        {"close", [] { return std::make_unique<QCloseEvent>(); }, {{WM_CLOSE, 0, 0}}},
        {"show", [] { return std::make_unique<QShowEvent>(); }, {{WM_SHOWWINDOW, 1, 0}}},
        {"focus", [] { return std::make_unique<QFocusEvent>(QEvent::FocusIn); }, {{WM_SETFOCUS, 0, 0}}},
        {"", [] { return std::make_unique<QFocusEvent>(QEvent::FocusOut); }, {{WM_KILLFOCUS, 0, 0}}},
        {"activation", [] { return std::make_unique<QEvent>(QEvent::WindowActivate); }, {{WM_ACTIVATE, WA_ACTIVE, 0}}},
        {"an event without a window message",
         [] { return std::make_unique<QEvent>(QEvent::ToolTipChange); },
         {{WM_APP + QEvent::ToolTipChange, 0, 0}}},
    };
    // Each case builds a fresh event and clears the list, so only that event's messages are
    // compared; an empty expected list means the event yields no message.
    for (const auto& test : cases) {
        const std::unique_ptr<QEvent> event = test.Event();
        // The event's type number goes into the trace because several cases share an empty name.
        SCOPED_TRACE(std::string(test.Name) + " (event " + std::to_string(event->type()) + ")");
        seen.clear();
        // sendEvent delivers synchronously, so the hook has already run when the list is checked.
        QCoreApplication::sendEvent(window, event.get());
        EXPECT_EQ(seen, test.Messages);
    }
}

TEST(SuWndProcHookMessages, SwallowingACharacterOrACloseKeepsItFromTheWindow)
{
    TestApplication();
    TForm form(nullptr);
    // The form owns the edit and so frees it; SetParent puts the edit inside the form's window.
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    // The form must be shown for close() to change its visibility below.
    form.Show();

    // A hook on the edit that lets digits only be typed: the key downs still go through.
    TSuWndProcHook digits(&form);
    // The hook is owned by the form but watches the edit's messages.
    digits.SetWinControl(edit);
    std::vector<uintptr_t> keyDowns;
    digits.OnMessageBefore = [&](TObject*, TMessage& message, bool& handled) {
        if (message.Msg == WM_KEYDOWN) {
            keyDowns.push_back(message.WParam);
        }
        // Swallowing a non-digit's WM_CHAR keeps the character out of the edit, while its
        // WM_KEYDOWN was already recorded and passed on.
        if (message.Msg == WM_CHAR && (message.WParam < '0' || message.WParam > '9')) {
            handled = true;
        }
    };
    digits.SetActive(true);
    for (const char c : std::string("a1b2")) {
        const QString text(QChar::fromLatin1(c));
        // The Qt key follows the character: 'b' gives Qt::Key_A + 1, which is Key_B, and '2' gives
        // Qt::Key_0 + 2.
        const int key = c >= 'a' ? Qt::Key_A + (c - 'a') : Qt::Key_0 + (c - '0');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(edit->Widget(), &press);
    }
    EXPECT_EQ(edit->Text(), "12");
    // A key down's wParam is the virtual key: the upper-case letter or the digit, whatever was
    // typed.
    EXPECT_EQ(keyDowns, (std::vector<uintptr_t>{'A', '1', 'B', '2'}));

    // The window's close button asks with WM_CLOSE; a hook that swallows it keeps the form open.
    TSuWndProcHook keeper(&form);
    bool keepOpen = true;
    int closes = 0;
    // Counts each WM_CLOSE and swallows it while keepOpen is set, so the first close is refused
    // and the second goes through.
    keeper.OnMessageBefore = [&](TObject*, TMessage& message, bool& handled) {
        if (message.Msg == WM_CLOSE) {
            ++closes;
            handled = keepOpen;
        }
    };
    keeper.SetActive(true);
    // close() answers false when the close request was swallowed.
    EXPECT_FALSE(form.Widget()->close());
    EXPECT_TRUE(form.Visible());
    keepOpen = false;
    form.Widget()->close();
    EXPECT_FALSE(form.Visible());
    // Both close() calls produced a WM_CLOSE, the swallowed one included.
    EXPECT_EQ(closes, 2);
}

}  // namespace
