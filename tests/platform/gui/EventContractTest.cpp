// The event contract of the window layer: which changes made by code fire which events, and
// what the user's actions fire.

#include "GuiTestSupport.h"

#include "platform/gui/CheckLst.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/DateTime.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture that gives each test a fresh form of fixed size. The log is shared by all handlers made
// with Recorder, so tests compare whole event sequences.
class EventContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetName("form");
        form->SetBounds(10, 10, 400, 300);
    }

    // Creates a control with the form as both owner and parent, named so that the log entries can
    // tell controls apart.
    template <class T>
    T* Make(const std::string& name)
    {
        auto* control = new T(form.get());
        control->SetName(name);
        control->SetParent(form.get());
        return control;
    }

    // Returns a handler that logs "<name>.<what>", or "?" as the name when the sender is no
    // component. The lambda copies `what` and reaches `log` through `this`, so it stays valid
    // after this call returns.
    TNotifyEvent Recorder(const std::string& what)
    {
        return [this, what](TObject* sender) {
            const auto* component = dynamic_cast<TComponent*>(sender);
            log.push_back((component != nullptr ? component->Name() : std::string("?")) + "." + what);
        };
    }

    std::unique_ptr<TForm> form;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(EventContract, CheckBoxFiresOnClickWhenCodeChangesCheckedAndWhenTheUserClicks)
{
    auto* box = Make<TCheckBox>("box");
    box->OnClick = Recorder("Click");
    box->SetChecked(true);
    box->SetChecked(true);  // no change, no click
    EXPECT_EQ(log, Log{"box.Click"});
    box->SetChecked(false);
    // Unchecking by code fires OnClick too, which makes two entries.
    EXPECT_EQ(log.size(), 2u);

    log.clear();
    form->Show();
    QTest::mouseClick(box->CheckBoxWidget(), Qt::LeftButton);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(log, Log{"box.Click"});
}

TEST_F(EventContract, RadioButtonsClickOnlyWhenCheckedAndStayExclusive)
{
    auto* first = Make<TRadioButton>("first");
    auto* second = Make<TRadioButton>("second");
    first->OnClick = Recorder("Click");
    second->OnClick = Recorder("Click");
    first->SetChecked(true);
    // Checking the second radio button unchecks the first, and that unchecking adds nothing to the
    // log.
    second->SetChecked(true);
    EXPECT_FALSE(first->Checked());
    second->SetChecked(false);  // unchecking by code is silent
    EXPECT_EQ(log, (Log{"first.Click", "second.Click"}));

    log.clear();
    form->Show();
    QTest::mouseClick(first->RadioWidget(), Qt::LeftButton);
    QTest::mouseClick(first->RadioWidget(), Qt::LeftButton);  // already checked: nothing
    EXPECT_TRUE(first->Checked());
    EXPECT_EQ(log, Log{"first.Click"});
}

TEST_F(EventContract, ComboChangesByCodeAreSilentButTheUsersChoiceAndTypingFireOnChange)
{
    auto* combo = Make<TComboBox>("combo");
    combo->Items().Add("alpha");
    combo->Items().Add("beta");
    combo->OnChange = Recorder("Change");
    combo->OnSelect = Recorder("Select");
    combo->OnClick = Recorder("Click");

    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "beta");
    combo->SetText("gamma");
    EXPECT_EQ(combo->Text(), "gamma");
    // Text that matches no item is still shown, and the item index keeps its old value.
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_TRUE(log.empty());

    // The items can be refilled without losing the text shown.
    combo->Items().Clear();
    combo->Items().Add("one");
    EXPECT_EQ(combo->Text(), "gamma");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_TRUE(log.empty());

    form->Show();
    // Emitting activated stands in for the user picking item 0; the order checked is Change, then
    // Select, then Click.
    combo->ComboWidget()->activated(0);
    EXPECT_EQ(log, (Log{"combo.Change", "combo.Select", "combo.Click"}));
    EXPECT_EQ(combo->Text(), "one");
    EXPECT_EQ(combo->ItemIndex(), 0);

    log.clear();
    // Clearing the line edit directly adds nothing to the log; only the typed key fires Change.
    combo->ComboWidget()->lineEdit()->clear();
    QTest::keyClicks(combo->ComboWidget()->lineEdit(), "x");
    EXPECT_EQ(log, Log{"combo.Change"});
    EXPECT_EQ(combo->Text(), "x");
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(EventContract, DropDownListComboShowsOnlyItems)
{
    auto* combo = Make<TComboBox>("list");
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->Items().Add("=");
    combo->Items().Add("<>");
    combo->SetText("<>");
    EXPECT_EQ(combo->ItemIndex(), 1);
    // In this style text that matches no item clears the selection and leaves the text empty.
    combo->SetText("missing");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
}

TEST_F(EventContract, EditAndMemoFireOnChangeWhenCodeChangesTheirText)
{
    auto* edit = Make<TEdit>("edit");
    auto* memo = Make<TMemo>("memo");
    edit->OnChange = Recorder("Change");
    memo->OnChange = Recorder("Change");

    edit->SetText("abc");
    // Setting the same text again fires no second Change.
    edit->SetText("abc");
    memo->Lines().Add("first");
    // The text is split at "\r\n" into two lines, and Text joins them again with the same break.
    memo->SetText("one\r\ntwo");
    EXPECT_EQ(log, (Log{"edit.Change", "memo.Change", "memo.Change"}));
    EXPECT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->Text(), "one\r\ntwo");

    log.clear();
    form->Show();
    QTest::keyClicks(edit->EditWidget(), "d");
    EXPECT_EQ(edit->Text(), "abcd");
    memo->MemoWidget()->moveCursor(QTextCursor::End);
    // Return and the typed "3" each fire one Change, and together they make a third line.
    QTest::keyClick(memo->MemoWidget(), Qt::Key_Return);
    QTest::keyClicks(memo->MemoWidget(), "3");
    EXPECT_EQ(memo->Lines().Count(), 3);
    EXPECT_EQ(memo->Lines()[2], "3");
    EXPECT_EQ(log, (Log{"edit.Change", "memo.Change", "memo.Change"}));
}

TEST_F(EventContract, DatePickerFiresChangeForEveryEditButCloseUpOncePerAcceptedDate)
{
    auto* picker = Make<TDateTimePicker>("due");
    picker->SetShowCheckbox(true);
    picker->SetDateTime(EncodeDate(2024, 2, 1));
    picker->OnChange = Recorder("OnChange");
    picker->OnClick = Recorder("OnClick");
    picker->OnCloseUp = Recorder("OnCloseUp");
    form->Show();

    // Neither setting the date nor toggling the check box by code fires an event.
    picker->SetDateTime(EncodeDate(2024, 2, 3));  // code: silent
    picker->SetChecked(false);
    picker->SetChecked(true);
    EXPECT_TRUE(log.empty());

    QDateTimeEdit* text = picker->EditWidget();
    text->setFocus();
    text->setSelectedSection(QDateTimeEdit::DaySection);
    // Typing the day and pressing Return fires one Change and one CloseUp, as the expected log
    // shows.
    QTest::keyClicks(text, "25");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);  // nothing new to accept
    EXPECT_EQ(log, (Log{"due.OnChange", "due.OnCloseUp"}));
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 2, 25));

    log.clear();
    QCalendarWidget* calendar = text->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(QDate(2024, 2, 10));
    // Emitting clicked stands in for the user picking a day in the drop-down calendar.
    emit calendar->clicked(QDate(2024, 2, 10));
    EXPECT_EQ(picker->Date(), EncodeDate(2024, 2, 10));
    EXPECT_EQ(log, (Log{"due.OnChange", "due.OnCloseUp"}));

    log.clear();
    // The user unchecking the box fires Change and then Click.
    picker->CheckWidget()->click();
    EXPECT_FALSE(picker->Checked());
    EXPECT_EQ(log, (Log{"due.OnChange", "due.OnClick"}));
}

TEST_F(EventContract, ListsAndRadioGroupsAndCheckListBoxes)
{
    auto* list = Make<TListBox>("list");
    auto* group = Make<TRadioGroup>("group");
    auto* checks = Make<TCheckListBox>("checks");
    list->Items().Add("a");
    list->Items().Add("b");
    group->Items().Add("default location");
    group->Items().Add("network location");
    checks->Items().Add("x");
    list->OnClick = Recorder("Click");
    group->OnClick = Recorder("Click");
    checks->OnClickCheck = Recorder("ClickCheck");

    list->SetItemIndex(1);
    checks->SetChecked(0, true);
    EXPECT_TRUE(log.empty());
    // Of the three controls, only the radio group fires OnClick when code changes it, and only
    // once for the same index set twice.
    group->SetItemIndex(1);
    group->SetItemIndex(1);
    EXPECT_EQ(log, Log{"group.Click"});
    EXPECT_TRUE(group->Button(1)->isChecked());

    log.clear();
    form->Show();
    list->ListWidget()->setCurrentRow(0);  // as a click of the user does
    group->Button(0)->click();
    checks->ListWidget()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(log, (Log{"list.Click", "group.Click", "checks.ClickCheck"}));
    EXPECT_FALSE(checks->Checked(0));
    EXPECT_EQ(group->ItemIndex(), 0);
}

TEST_F(EventContract, MenuItemCheckedIsSilentAndClickRuns)
{
    auto* menu = new TPopupMenu(form.get());
    menu->SetName("menu");
    auto* item = new TMenuItem(form.get());
    item->SetName("item");
    item->SetCaption("View Panel");
    menu->Items()->Add(item);
    item->OnClick = Recorder("Click");
    menu->OnPopup = Recorder("Popup");

    item->SetChecked(true);
    EXPECT_TRUE(log.empty());
    item->Action()->trigger();
    EXPECT_TRUE(item->Checked());  // the user's choice does not flip it; the handler does
    EXPECT_EQ(log, Log{"item.Click"});
    // Popup returns at once, so the menu is hidden here by hand; showing it fired OnPopup.
    menu->Popup(0, 0);
    menu->Menu()->hide();
    EXPECT_EQ(log, (Log{"item.Click", "menu.Popup"}));
}

TEST_F(EventContract, ButtonModalResultIsSetBeforeOnClickAndCanBeTakenBack)
{
    auto* ok = Make<TButton>("ok");
    auto* keep = Make<TButton>("keep");
    ok->SetModalResult(TModalResult::mrOk);
    keep->SetModalResult(TModalResult::mrYes);
    TModalResult seenInHandler = TModalResult::mrNone;
    // The button's modal result is already on the form when OnClick runs.
    ok->OnClick = [&](TObject*) { seenInHandler = form->ModalResult(); };
    keep->OnClick = [&](TObject*) { form->SetModalResult(TModalResult::mrNone); };

    int round = 0;
    // Zero-delay timers run inside the event loop of ShowModal. The nested one makes the OK click
    // come after the Keep click has been handled.
    QTimer::singleShot(0, [&] {
        ++round;
        keep->ButtonWidget()->click();  // the handler keeps the form open
        QTimer::singleShot(0, [&] {
            ++round;
            ok->ButtonWidget()->click();
        });
    });
    EXPECT_EQ(form->ShowModal(), TModalResult::mrOk);
    // Both clicks ran, and only the second closed the form.
    EXPECT_EQ(round, 2);
    EXPECT_EQ(seenInHandler, TModalResult::mrOk);
    EXPECT_FALSE(form->Visible());
}

TEST_F(EventContract, ModalFormAsksCloseQueryAndCloseAndCloseGivesCancel)
{
    int queries = 0;
    // Refuses the first query and allows every later one, so the first Close is turned down.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    form->OnClose = [this](TObject*, TCloseAction&) { log.push_back("?.Close"); };
    form->OnShow = Recorder("Show");
    QTimer::singleShot(0, [&] {
        form->Close();  // refused by OnCloseQuery
        QTimer::singleShot(0, [&] { form->Widget()->close(); });  // the title-bar button
    });
    // Closing by the title-bar button, with no modal result set, gives Cancel.
    EXPECT_EQ(form->ShowModal(), TModalResult::mrCancel);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(log, (Log{"form.Show", "?.Close"}));
    // ShowModal on a form that is already visible throws.
    EXPECT_THROW(
        {
            form->Show();
            form->ShowModal();
        },
        EInvalidOperation);
}

TEST_F(EventContract, CloseActionsOfAModelessForm)
{
    form->Show();
    TCloseAction wanted = TCloseAction::caNone;
    form->OnClose = [&](TObject*, TCloseAction& action) { action = wanted; };
    // With caNone the form stays open.
    form->Close();
    EXPECT_TRUE(form->Visible());
    wanted = TCloseAction::caHide;
    form->Close();
    EXPECT_FALSE(form->Visible());
}

TEST_F(EventContract, FocusFiresExitUpToTheSharedParentThenEnterDownwards)
{
    auto* left = Make<TPanel>("left");
    left->SetBounds(0, 0, 200, 300);
    auto* right = Make<TPanel>("right");
    right->SetBounds(200, 0, 200, 300);
    auto* editA = new TEdit(form.get());
    editA->SetName("editA");
    editA->SetParent(left);
    auto* editB = new TEdit(form.get());
    editB->SetName("editB");
    editB->SetParent(left);
    auto* editC = new TEdit(form.get());
    editC->SetName("editC");
    editC->SetParent(right);
    for (TWinControl* control : std::initializer_list<TWinControl*>{left, right, editA, editB, editC}) {
        control->OnEnter = Recorder("Enter");
        control->OnExit = Recorder("Exit");
    }
    form->Show();
    editA->SetFocus();
    // Focus enters the parent panel first and then the edit.
    EXPECT_EQ(log, (Log{"left.Enter", "editA.Enter"}));
    log.clear();
    editB->SetFocus();
    // Moving between two edits in the same panel fires only their own events.
    EXPECT_EQ(log, (Log{"editA.Exit", "editB.Enter"}));
    log.clear();
    editC->SetFocus();
    // Exit events run up to the panel both controls share, and Enter events run down from it to
    // the new control.
    EXPECT_EQ(log, (Log{"editB.Exit", "left.Exit", "right.Enter", "editC.Enter"}));
    EXPECT_TRUE(editC->Focused());
    editC->SetVisible(false);
    // A hidden control cannot take focus.
    EXPECT_THROW(editC->SetFocus(), EInvalidOperation);
}

// The error box shows the message as the user reads it; the class name goes to the log.
TEST_F(EventContract, CatchAllShowsTheMessageLogsTheClassNameAndCarriesOn)
{
    // The script records each message box and dialog in place of showing it, and answers from its
    // queue.
    TDialogScript script;
    auto* button = Make<TButton>("button");
    int after = 0;
    button->OnClick = [](TObject*) { throw EDatabaseError("Database connection failed! (TICKETDB)"); };
    form->Show();
    const std::string title = TestApplication().Title();
    // The application title becomes the message box caption and the prefix of each log line; the
    // old title is put back afterwards.
    TestApplication().SetTitle("Tracker");
    ::testing::internal::CaptureStderr();
    // The click handler throws, and the application's handler shows the box and writes the log
    // line, so the test carries on.
    button->ButtonWidget()->click();
    // Guarded runs the lambda under the same catch-all.
    TestApplication().Guarded([] { throw EConvertError("'12abc' is not a valid floating point value"); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    TestApplication().SetTitle(title);
    ++after;
    ASSERT_EQ(script.Records().size(), 2u);
    EXPECT_EQ(script.Records()[0].Text, "Database connection failed! (TICKETDB)");
    EXPECT_EQ(script.Records()[0].Caption, "Tracker");
    EXPECT_EQ(script.Records()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script.Records()[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_EQ(script.Records()[1].Text, "'12abc' is not a valid floating point value");
    EXPECT_EQ(log, "Tracker: EDatabaseError: Database connection failed! (TICKETDB)\n"
                   "Tracker: EConvertError: '12abc' is not a valid floating point value\n");
    EXPECT_EQ(after, 1);
    script.ClearRecords();

    // A handler run by a change made in code lets the error reach that code.
    auto* box = Make<TCheckBox>("box");
    box->OnClick = [](TObject*) { throw EConvertError("bad"); };
    // When code makes the change, the handler's exception reaches that code and no box is shown.
    EXPECT_THROW(box->SetChecked(true), EConvertError);
    EXPECT_TRUE(script.Records().empty());

    // EAbort is the silent exception.
    TestApplication().Guarded([] { throw EAbort("quiet"); });
    EXPECT_TRUE(script.Records().empty());
}

TEST_F(EventContract, MessageBoxesAndDialogsAnswerFromTheQueue)
{
    TDialogScript script;
    // Answers are used in order, one per message box or dialog: a No, then an open dialog
    // returning a file, then a colour dialog returning a colour.
    script.Answer(TModalResult::mrNo);
    script.Answer(TDialogAnswer{TModalResult::mrOk, "/tmp/German.lng", clBlack, 0});
    script.Answer(TDialogAnswer{TModalResult::mrOk, {}, clSilver, 0});
    EXPECT_EQ(MessageDlg("Are you sure?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), TModalResult::mrNo);
    TOpenDialog open(nullptr);
    open.InitialDir = "/tmp";
    open.Filter = "Language Files (*.lng)|*.lng";
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/tmp/German.lng");
    TColorDialog color(nullptr);
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(ColorToString(color.Color), "clSilver");
    // An empty queue takes the default: the first button, or Cancel for a dialog.
    EXPECT_EQ(TestApplication().MessageBox("Test failed!  ", "Zentivor", MB_OK | MB_ICONERROR), IDOK);
    TFolderDialog folder(nullptr);
    EXPECT_FALSE(folder.Execute());

    // Five records in order: the question, the open, colour and folder dialogs, and between them
    // the message box at index 3.
    ASSERT_EQ(script.Records().size(), 5u);
    EXPECT_EQ(script.Records()[0].Text, "Are you sure?");
    EXPECT_EQ(script.Records()[0].Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    EXPECT_EQ(script.Records()[1].Kind, TDialogKind::dkOpen);
    EXPECT_EQ(script.Records()[3].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script.Records()[3].Caption, "Zentivor");
    EXPECT_EQ(script.Records()[4].Answer, TModalResult::mrCancel);
}

TEST_F(EventContract, TextCrossesIntoQtAsAnsi)
{
    auto* edit = Make<TEdit>("edit");
    edit->SetText("Caf\xE9 \x80");  // cp1252: e acute, euro sign
    EXPECT_EQ(edit->EditWidget()->text(), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
    edit->EditWidget()->setText(QString::fromUtf8("\xC3\xBC\xE4\xB8\xAD"));  // u umlaut and a CJK character
    // A character with no single-byte form comes back as "?".
    EXPECT_EQ(edit->Text(), "\xFC?");
}

TEST_F(EventContract, TimerRunsOnlyWhileEnabled)
{
    TTimer timer(nullptr);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        timer.SetEnabled(false);
    };
    // The timer runs as soon as it has an interval, with no explicit enable.
    EXPECT_TRUE(timer.Running());
    // Wait for the first tick however busy the machine is, then give a running timer a few
    // more intervals to tick again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 60000));
    QTest::qWait(30);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.Running());
}

}  // namespace

namespace {

// The combo box shows its item list as it is after every kind of change, keeps the item chosen
// and the text shown, and keeps pictures set on its items while items are only appended.
TEST(ItemLists, ComboShowsItsListAfterEveryChangeAndKeepsItsChoice)
{
    TestApplication();
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    QComboBox* widget = combo->ComboWidget();
    TStrings& items = combo->Items();
    // Compares the widget's items with the TStrings list, and checks that the widget's current
    // index and text match the combo's. SCOPED_TRACE names the step in any failure.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        QStringList shown;
        for (int i = 0; i < widget->count(); ++i) {
            shown << widget->itemText(i);
        }
        QStringList listed;
        for (int i = 0; i < items.Count(); ++i) {
            // Item strings are single-byte text, so they are read as Latin-1 for the comparison.
            listed << QString::fromLatin1(items[i].c_str());
        }
        EXPECT_EQ(shown, listed);
        EXPECT_EQ(widget->currentIndex(), combo->ItemIndex());
        EXPECT_EQ(widget->currentText().toStdString(), combo->Text());
    };
    items.Add("one");
    items.Add("two");
    check("appended one at a time");
    combo->SetItemIndex(1);
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    widget->setItemIcon(0, QIcon(picture));
    items.Add("three");
    check("appended after a choice");
    EXPECT_EQ(combo->Text(), "two");
    EXPECT_FALSE(widget->itemIcon(0).isNull());
    items.BeginUpdate();
    items.Add("four");
    items.Add("five");
    items.EndUpdate();
    check("appended in one update");
    items.Insert(0, "zero");
    check("inserted in front");
    // Inserting in front rebuilds the widget's items, so the picture that was on "one", now at
    // index 1, is gone.
    EXPECT_TRUE(widget->itemIcon(1).isNull());
    items.SetStrings(2, "TWO");
    check("changed");
    items.Delete(0);
    items.Add("six");
    check("deleted, then appended");
    combo->SetText("typed");
    items.Add("seven");
    check("appended while a text of its own is shown");
    EXPECT_EQ(combo->Text(), "typed");
    combo->SetItemIndex(items.Count() - 1);
    items.Clear();
    check("cleared");
    // Clearing the items also clears the choice.
    EXPECT_EQ(combo->ItemIndex(), -1);
    delete combo;
}

TEST(ItemLists, WidgetsFollowEveryKindOfChangeAndCheckMarksStayWithTheirItems)
{
    TestApplication();
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    auto* checks = new TCheckListBox(&form);
    for (const char* text : {"b", "b", "d"}) {
        combo->Items().Add(text);
        checks->Items().Add(text);
    }
    combo->Items().Insert(0, "x");
    // Sorting reorders the items already there, and an item added later goes to its sorted place;
    // the duplicate "b" is kept.
    combo->SetSorted(true);
    combo->Items().Add("c");
    QStringList shown;
    for (int i = 0; i < combo->ComboWidget()->count(); ++i) {
        shown << combo->ComboWidget()->itemText(i);
    }
    EXPECT_EQ(shown, (QStringList{"b", "b", "c", "d", "x"}));

    // Check marks belong to the items: inserting in front moves "d" to index 3, and deleting the
    // first "b" brings it back to index 2.
    checks->SetChecked(2, true);  // "d"
    checks->Items().Insert(0, "a");
    EXPECT_TRUE(checks->Checked(3));
    checks->Items().Delete(1);
    EXPECT_TRUE(checks->Checked(2));
    EXPECT_FALSE(checks->Checked(0));
    EXPECT_EQ(checks->ListWidget()->item(2)->checkState(), Qt::Checked);
    // An index past the end throws.
    EXPECT_THROW(checks->Checked(9), EListError);
}

}  // namespace
