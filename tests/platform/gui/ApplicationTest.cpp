// The application object: the main form's close ends the program, other forms never do; the
// application-events hook; the wait cursor; the rich-text reader on damaged text.

#include "GuiTestSupport.h"

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/RtfReader.h"
#include "platform/gui/StdCtrls.h"

#include <QApplication>
#include <QListWidget>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Application, ClosingTheMainFormEndsTheProgramButClosingAnotherFormDoesNot)
{
    // The shared test application is kept so that the global Application can be pointed back at it
    // at the end.
    TApplication& shared = TestApplication();
    int destroyed = 0;
    int argc = 1;
    // QApplication keeps references to argc and argv, so both are locals that outlive the
    // application object created below.
    char name[] = "second";
    char* argv[] = {name, nullptr};
    {
        TApplication application(argc, argv);
        TForm* mainForm = nullptr;
        TForm* other = nullptr;
        // The first form created becomes the main form.
        application.CreateForm(mainForm);
        application.CreateForm(other);
        mainForm->OnDestroy = [&destroyed](TObject*) { ++destroyed; };
        EXPECT_EQ(application.MainForm(), mainForm);
        bool stillRunningAfterOtherClosed = false;
        // A zero-delay singleShot runs its steps only once Run has started the loop. The inner
        // timer gives the other form's close one pass of the loop before the check.
        QTimer::singleShot(0, [&] {
            other->Show();
            other->Close();
            QTimer::singleShot(0, [&] {
                stillRunningAfterOtherClosed = !application.Terminated() && mainForm->Visible();
                mainForm->Close();
            });
        });
        application.Run();
        EXPECT_TRUE(stillRunningAfterOtherClosed);
        EXPECT_TRUE(application.Terminated());
        EXPECT_FALSE(mainForm->Visible());
        // Closing the main form ends the loop, but the form lives on until the application object
        // is destroyed.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);  // run while the form was still whole, when the application went
    // Points the global back at the shared application, so later tests do not use the one
    // destroyed above.
    Application = &shared;
}

TEST(Application, AFreedMainFormIsLetGoAndTheNextFormTakesItsPlace)
{
    // A main form that its creator frees (not the application) must not stay behind as a
    // pointer that later readers (placement, notification-area icon) follow into freed memory.
    TApplication& shared = TestApplication();
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    {
        TApplication application(argc, argv);
        {
            TForm first(nullptr);
            // Forms are reported with FormCreated instead of CreateForm, so their lifetimes belong
            // to this scope, not to the application.
            application.FormCreated(&first);
            ASSERT_EQ(application.MainForm(), &first);
            TForm other(nullptr);
            application.FormCreated(&other);
            EXPECT_EQ(application.MainForm(), &first) << "only the first form becomes the main form";
        }
        // Both stack forms were destroyed at the closing brace, and the application no longer
        // reports a main form.
        EXPECT_EQ(application.MainForm(), nullptr);
        TForm next(nullptr);
        application.FormCreated(&next);
        // With no main form left, the next form reported takes the role.
        EXPECT_EQ(application.MainForm(), &next);
    }
    Application = &shared;
}

TEST(Application, TerminateEndsTheLoopWithoutAskingTheWindowsToClose)
{
    TApplication& shared = TestApplication();
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    {
        TApplication application(argc, argv);
        TForm* mainForm = nullptr;
        TForm* other = nullptr;
        application.CreateForm(mainForm);
        application.CreateForm(other);
        int closeQueries = 0;
        int closes = 0;
        // Both handlers count on both forms, so any close path through either form would show up.
        for (TForm* form : {mainForm, other}) {
            form->OnCloseQuery = [&closeQueries](TObject*, bool&) { ++closeQueries; };
            form->OnClose = [&closes](TObject*, TCloseAction&) { ++closes; };
        }
        QTimer::singleShot(0, [&] {
            other->Show();
            // Terminate is called from inside the loop while the other form is shown.
            application.Terminate();
        });
        application.Run();
        EXPECT_TRUE(application.Terminated());
        // A shut-down command that has saved and closed everything ends the program there:
        // no close handler runs after it.
        EXPECT_EQ(closeQueries, 0);
        EXPECT_EQ(closes, 0);
    }
    Application = &shared;
}

TEST(Application, WindowCaptionsCarryOnlyTheirOwnText)
{
    TApplication& application = TestApplication();
    const std::string title = application.Title();
    // The title is changed here and restored at the end, so the shared application is left as it
    // was found.
    application.SetTitle("Zentivor\xAE 1.0.0.0");
    // Qt appends the application's display name to every window title once it is set; unset,
    // it stays the application's name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    TForm form(nullptr);
    form.SetCaption("Ticket Form");
    // The window title is exactly the caption, with no application title added.
    EXPECT_EQ(form.Widget()->windowTitle(), QStringLiteral("Ticket Form"));
    EXPECT_EQ(application.Title(), "Zentivor\xAE 1.0.0.0");
    application.SetTitle(title);
}

// The OnMessage hook rewrites a wheel message into a key-down before the list handles it. Turning
// the switch off shows the list's own behaviour.
TEST(Application, MessageHookTurnsWheelNotchesIntoArrowKeys)
{
    TestApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 200);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 200, 200);
    for (int i = 0; i < 5; ++i) {
        list->Items().Add("row " + std::to_string(i));
    }
    list->SetItemIndex(2);
    auto* hook = new TApplicationEvents(&form);
    bool convert = true;
    hook->OnMessage = [&](TMsg& message, bool&) {
        if (convert && message.Message == WM_MOUSEWHEEL) {
            // The wheel delta sits in the high 16 bits of WParam, read as signed. For example,
            // -120 becomes a negative delta and maps to VK_DOWN.
            const auto delta = static_cast<int16_t>((message.WParam >> 16) & 0xFFFF);
            message.Message = WM_KEYDOWN;
            message.WParam = delta >= 1 ? VK_UP : VK_DOWN;
            message.LParam = 0;
        }
    };
    form.Show();
    list->SetFocus();
    auto wheel = [&](int delta) {
        QWidget* target = list->ListWidget()->viewport();
        // Sends a vertical wheel event of the given angle delta straight to the list's viewport.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheel(-120);
    // One arrow-down from row 2 selects row 3.
    EXPECT_EQ(list->ItemIndex(), 3);
    wheel(240);  // one row per notch message, whatever its size
    EXPECT_EQ(list->ItemIndex(), 2);
    convert = false;
    wheel(-120);
    EXPECT_EQ(list->ItemIndex(), 2);  // the list's own wheel handling scrolls, it does not select
}

// TWaitCursor sets both the screen cursor and a Qt override cursor for its scope, and both return
// to normal when it ends.
TEST(Application, WaitCursorIsRestored)
{
    TestApplication();
    {
        TWaitCursor wait;
        EXPECT_EQ(Screen->Cursor(), TCursor::crHourGlass);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(RichText, DamagedOrPlainTextIsShownAsFarAsItGoes)
{
    TestApplication();
    struct Case {
        std::string input;
        std::string shown;
    };
    // The cases cover the following: an unclosed group still shows its text, and a \* group is
    // skipped. \par and \tab become a newline and a tab, and a bad hex escape shows its letters.
    // 5000 open braces show nothing, and a trailing backslash is dropped.
    const Case cases[] = {
        {"{\\rtf1 unterminated \\b bold", "unterminated bold"},
        {"{\\rtf1 {\\*\\generator skipped;}kept\\par}", "kept\n"},
        {"{\\rtf1 caf\\'e9 \\u8364? \\'zz end}", "caf\xC3\xA9 \xE2\x82\xAC zz end"},
        {"{\\rtf1 tab\\tab x}", "tab\tx"},
        {"{\\rtf1 " + std::string(5000, '{') + "deep", ""},
        {"{\\rtf1 trailing backslash\\", "trailing backslash"},
    };
    for (const Case& test : cases) {
        QTextDocument document;
        // Each input is read into a fresh document. A failure is labelled with the input's first
        // 40 characters.
        ReadRichText(test.input, document);
        EXPECT_EQ(document.toPlainText().toStdString(), test.shown) << test.input.substr(0, 40);
    }
    // Rich text is recognised only at the very start of the text.
    EXPECT_FALSE(IsRichText("plain {\\rtf"));

    TForm form(nullptr);
    auto* edit = new TRichEdit(&form);
    edit->Lines().Add("No file found!");
    // Plain lines added to a rich edit show as they are.
    EXPECT_EQ(edit->ShownText(), "No file found!");
    edit->SetPlainText(true);
    edit->Lines().SetText("{\\rtf1 x}");
    // With plain text on, RTF markup is shown literally rather than read.
    EXPECT_EQ(edit->ShownText(), "{\\rtf1 x}");
}

TEST(DateTimePicker, DayNumbersMapToQtDatesBothWays)
{
    const struct {
        double value;
        QDateTime expected;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {36526.999999999, QDateTime(QDate(2000, 1, 2), QTime(0, 0))},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DateTimeToQt(test.value), test.expected) << test.value;
    }
    // The reverse conversion gives back the negative value, and 18:00 on the day of 45000 gives
    // 45000.75.
    EXPECT_DOUBLE_EQ(QtToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_DOUBLE_EQ(QtToDateTime(QDateTime(QDate(2023, 3, 15), QTime(18, 0))), 45000.75);
}

}  // namespace
