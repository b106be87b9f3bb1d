// Sub-tickets: the editor's completion check, status coupling and pick lists on in-memory
// tables, and the main window's add, edit and delete commands on the tracker's own tables,
// with the open-sub-ticket question of the ticket editor that follows from them.

#include "TicketEditorSupport.h"

#include "app/editors/SubTicketCommands.h"
#include "app/editors/SubTicketEditor.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/FormatSettings.h"

#include <QTimer>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// ---------------------------------------------------------------------------------------------
// The editor alone

class SubTicketEditor : public TicketEditorFixture {
protected:
    // Builds an empty in-memory sub-ticket table and a fresh editor, then points the editor's host
    // at that table and at the fixture's lists, contacts and settings, so the editor reads and
    // writes nothing but these objects.
    void SetUp() override
    {
        // The base set-up runs first because it creates the lists, contacts and settings objects
        // whose pointers are handed to the host below.
        TicketEditorFixture::SetUp();
        subTickets = MakeTrackerMemoryTable(TTrackerTable::Subtickets);
        subEditor = std::make_unique<Tsubissuefrm>(nullptr);
        TSubTicketEditorHost& host = subEditor->Host;
        host.SubTicketTable = subTickets.get();
        host.ListTable = lists.get();
        host.ContactTable = contacts.get();
        host.SettingsIni = ini.get();
        host.Message = BuiltInMessage;
        // A fixed user name means any "by" stamp the editor writes is the same on every run.
        host.CurrentUserName = [] { return std::string("tester"); };
        // The fixed clock reads 15 March 2024, 09:05:07, so every date or time taken during a test
        // is that moment.
        clock = std::make_unique<TFixedClock>(EncodeDate(2024, 3, 15) + EncodeTime(9, 5, 7, 0));
    }
    // Tears down in the reverse order of set-up, so the editor is destroyed while the table its
    // host points at still exists.
    void TearDown() override
    {
        clock.reset();
        subEditor.reset();
        subTickets.reset();
        TicketEditorFixture::TearDown();
    }
    // The blanks of a new sub-ticket of ticket "T1", as the main window's command loads them.
    void NewSubTicket()
    {
        // A throwaway ticket table holding the single ticket "T1" gives the command a current
        // ticket to take the parent id from.
        auto ticketTable = MakeTrackerMemoryTable(TTrackerTable::Tickets);
        ticketTable->Append();
        ticketTable->Fields().Fields(static_cast<int>(TTicketField::TICKETID))->SetAsString("T1");
        ticketTable->Post();
        TSubTicketCommandHost host;
        host.TicketTable = ticketTable.get();
        host.SubTicketTable = subTickets.get();
        ASSERT_TRUE(PrepareNewSubTicket(*subEditor, host));
        // Confirms the parent id reached the editor before a test goes on to fill its other
        // fields.
        ASSERT_EQ(subEditor->ed_mainissueid->Text(), "T1");
    }

    // Each case of the completion test replaces this table with a new one.
    std::unique_ptr<TMemoryDataSet> subTickets;
    std::unique_ptr<Tsubissuefrm> subEditor;
    std::unique_ptr<TFixedClock> clock;
};

TEST_F(SubTicketEditor, CompletionNeedsTheClosedStatusWhenQaStepsAreOn)
{
    // The QA warning is expected as one box whose three built-in messages are joined by CRLF.
    const std::string qaBox = BuiltInMessage(30) + "\r\n" + BuiltInMessage(31) + "\r\n" + BuiltInMessage(32);
    // `box` says whether the QA warning appears, `records` how many rows were saved, and
    // `storedCompleted` what the COMPLETED field holds in the saved row.
    struct Case {
        bool qaSteps;
        bool completed;
        const char* status;
        const char* subject;
        bool box;
        int records;
        bool storedCompleted;
    };
    // For example, the second case has QA steps on, Completed ticked and status "Open": the
    // warning appears, the row is still saved, and COMPLETED is stored false. With "Closed", as in
    // the third case, there is no warning and COMPLETED is stored true.
    const Case cases[] = {
        {false, true, "Open", "Task", false, 1, true},
        {true, true, "Open", "Task", true, 1, false},
        {true, true, "Closed", "Task", false, 1, true},
        {true, true, "closed", "Task", true, 1, false},   // letter case counts
        {true, false, "Open", "Task", false, 1, false},
        {true, true, "Open", "", true, 0, false},          // the check runs before the required fields
        {false, false, "", "Task", false, 0, false},       // no status: nothing saved, no word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.qaSteps ? " QASteps" : "") + " subject=" + c.subject);
        // Replacing the unique_ptr destroys the previous table, so the host must be pointed at the
        // new one before anything else runs.
        subTickets = MakeTrackerMemoryTable(TTrackerTable::Subtickets);
        subEditor->Host.SubTicketTable = subTickets.get();
        // Clears the recorded boxes so that BoxTexts() holds only this case's messages.
        dialogs->ClearRecords();
        Set(Setting::QASteps, c.qaSteps);
        NewSubTicket();
        subEditor->ed_subject->SetText(c.subject);
        subEditor->cb_status->SetText(c.status);
        subEditor->ck_completed->SetChecked(c.completed);
        // Pressing OK runs the editor's whole check-and-save path.
        subEditor->btn_ok->Click();

        EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{qaBox} : std::vector<std::string>{});
        // This is an ASSERT, so a case with no saved row never reaches First() or the field read
        // below.
        ASSERT_EQ(subTickets->RecordCount(), c.records);
        if (c.records == 1) {
            subTickets->First();
            EXPECT_EQ(subTickets->Fields().Fields(static_cast<int>(TSubticketField::COMPLETED))->AsBoolean(),
                      c.storedCompleted);
        }
    }
}

TEST_F(SubTicketEditor, StatusCouplingAndPickListsKeepTheLoadedTexts)
{
    // "HIGH" comes after "High", so the first spelling is the one kept.
    AddListItem(TListKind::Priority, "High");
    AddListItem(TListKind::Priority, "HIGH");  // same item in other letters: kept once
    AddListItem(TListKind::Status, "Open");
    AddListItem(TListKind::Status, "Closed");
    AddListItem(TListKind::Category, "Bug");   // not a list of this editor
    AddContact("Bob", "bob@example.com");
    NewSubTicket();
    // Texts that are in no list are set before FormShow, to show that filling the pick lists
    // leaves the loaded texts in place.
    subEditor->cb_priority->SetText("Low");
    subEditor->cb_status->SetText("Waiting");
    subEditor->FormShow(subEditor.get());

    // Copies a combo box's items into a vector so that ElementsAre can compare them in order.
    auto items = [](TComboBox& combo) {
        std::vector<std::string> texts;
        for (int i = 0; i < combo.Items().Count(); ++i) {
            texts.push_back(combo.Items()[i]);
        }
        return texts;
    };
    EXPECT_THAT(items(*subEditor->cb_priority), ElementsAre("High"));
    EXPECT_THAT(items(*subEditor->cb_status), ElementsAre("Open", "Closed"));
    EXPECT_THAT(items(*subEditor->cb_assigned), ElementsAre("Bob"));
    EXPECT_EQ(subEditor->cb_priority->Text(), "Low");
    EXPECT_EQ(subEditor->cb_status->Text(), "Waiting");

    // Reminder is ticked and Finished unticked before the status change, so the checks below show
    // which picker the change clears and which it leaves alone.
    subEditor->dt_reminder->SetChecked(true);
    subEditor->dt_finished->SetChecked(false);
    subEditor->cb_status->SetText("Closed");
    // The change handler is called directly after the text is set.
    subEditor->cb_statusChange(subEditor.get());
    EXPECT_TRUE(subEditor->ck_completed->Checked());
    EXPECT_FALSE(subEditor->dt_reminder->Checked());
    EXPECT_FALSE(subEditor->dt_finished->Checked());  // no date changes with the status
    // Going back to a status other than "Closed" unticks Completed again.
    subEditor->cb_status->SetText("Open");
    subEditor->cb_statusChange(subEditor.get());
    EXPECT_FALSE(subEditor->ck_completed->Checked());
}

// ---------------------------------------------------------------------------------------------
// The main window's commands on the tracker's tables

class SubTicketRoad : public ProgramFolderTest {
protected:
    // The editors are destroyed before the clock and before the base teardown.
    void TearDown() override
    {
        subEditor.reset();
        ticketEditor.reset();
        clock.reset();
        ProgramFolderTest::TearDown();
    }
    // Appends one record to a table file of the program folder; `fill` sets its fields.
    void AddRecord(const std::string& file, const std::function<void(TDataSet&)>& fill)
    {
        // The table has no owner and is opened directly on a file in the program folder.
        TXbSmartDBF table(nullptr);
        // The flag is passed as false; the table walk tests pass the layout's Enciphered value in
        // this place.
        ConfigureTrackerTable(table, false);
        table.DBFFileName = PathOf("databases/" + file);
        table.Open();
        table.Append();
        fill(table);
        table.Post();
        // Closing writes the record to the file before the window opens the same file itself.
        table.Close();
    }
    static void Put(TDataSet& table, int position, const std::string& text)
    {
        table.Fields().Fields(position)->SetAsString(text);
    }
    // Creates the data folders and all tables, adds product "Tracker" 1.0 and ticket T1, and
    // plants a T9 sub-ticket whose id collides with the next one. It then starts the window and
    // selects the first ticket row.
    Tmainfrm& StartWithTicket()
    {
        MakeDataFolders();
        MakeAllTables();
        AddRecord("product.dbf", [](TDataSet& t) {
            Put(t, static_cast<int>(TProductField::NAME), "Tracker");
            Put(t, static_cast<int>(TProductField::VERSION), "1.0");
        });
        AddRecord("Tickets.dbf", [](TDataSet& t) {
            Put(t, static_cast<int>(TTicketField::TICKETID), "T1");
            Put(t, static_cast<int>(TTicketField::PRODUCT), "Tracker");
            Put(t, static_cast<int>(TTicketField::VERSION), "1.0");
            Put(t, static_cast<int>(TTicketField::SUBJECT), "Parent");
            Put(t, static_cast<int>(TTicketField::STATUS), "Open");
            t.Fields().Fields(static_cast<int>(TTicketField::REPORTEDON))->SetAsDateTime(EncodeDate(2024, 3, 1));
        });
        // A sub-ticket of another ticket, hidden by the sub-ticket filter, whose id is the one
        // the next sub-ticket saved at 9:05:07 as record 2 would get.
        AddRecord("Subtickets.dbf", [](TDataSet& t) {
            Put(t, static_cast<int>(TSubticketField::TICKETID), "T9");
            Put(t, static_cast<int>(TSubticketField::SUBID), "2957");
            Put(t, static_cast<int>(TSubticketField::SUBJECT), "Elsewhere");
        });
        // The clock is fixed before Start, so anything the window stamps or computes while
        // starting sees 09:05:07.
        clock = std::make_unique<TFixedClock>(EncodeDate(2024, 3, 15) + EncodeTime(9, 5, 7, 0));
        Tmainfrm& window = Start();
        // gtest evaluates the streamed message only when the check fails, so front() is called
        // only on a list that is not empty.
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        ticketEditor = std::make_unique<Tmainissuefrm>(nullptr);
        // The window's commands open the editors reached through mainissuefrm and subissuefrm,
        // which are set here to the test-owned editors.
        mainissuefrm = ticketEditor.get();
        subEditor = std::make_unique<Tsubissuefrm>(nullptr);
        subissuefrm = subEditor.get();
        // Simulates a click on the ticket grid, making T1 the current ticket for the sub-ticket
        // commands.
        window.maingridCellClick(nullptr);
        return window;
    }
    // Runs `inEditor` once the modal window opened by `open` shows.
    static void WhileShown(const std::function<void()>& open, const std::function<void()>& inEditor)
    {
        bool ran = false;
        // Dropped when no modal loop ran it: a call left queued would run in a later test.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            inEditor();
            ran = true;
        });
        open();
        // If `open` never showed a modal window, the test fails here instead of passing without
        // checking the editor.
        ASSERT_TRUE(ran);
    }
    std::string Sub(TDataSet& table, TSubticketField position)
    {
        return table.Fields().Fields(static_cast<int>(position))->AsString();
    }

    std::unique_ptr<TFixedClock> clock;
    std::unique_ptr<Tmainissuefrm> ticketEditor;
    std::unique_ptr<Tsubissuefrm> subEditor;
};

TEST_F(SubTicketRoad, AddedOpenSubTicketMakesCompletingItsTicketAsk)
{
    Tmainfrm& window = StartWithTicket();
    // The open-sub-ticket counter is empty while the ticket has no sub-tickets.
    auto* counter = window.Get<TEdit>("opensubticket");
    EXPECT_EQ(counter->Text(), "");

    // "Add a subticket to this activity" on the ticket popup.
    std::string parentShown;
    WhileShown([&] { window.Get<TMenuItem>("Addasubtickettothisactivity1")->Click(); },
               [&] {
                   parentShown = subEditor->ed_mainissueid->Text();
                   subEditor->ed_subject->SetText("Write the tests");
                   subEditor->cb_status->SetText("Open");
                   // The due date is set and ticked, while Started stays unticked, so the saved
                   // row shows a date for one and a null for the other.
                   subEditor->dt_due->SetDate(EncodeDate(2024, 4, 1));
                   subEditor->dt_due->SetChecked(true);
                   subEditor->btn_ok->Click();
               });
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(parentShown, "T1");
    EXPECT_FALSE(subEditor->Visible());

    TDataSet& subs = *window.subdb;
    ASSERT_EQ(subs.RecordCount(), 2);  // whole table
    // The sub-ticket filter hides the T9 row, so First lands on the new sub-ticket of T1.
    subs.First();
    ASSERT_FALSE(subs.Eof());
    EXPECT_EQ(Sub(subs, TSubticketField::TICKETID), "T1");
    // "2957" already belongs to the planted T9 row, so the new sub-ticket is saved as "2957-2".
    EXPECT_EQ(Sub(subs, TSubticketField::SUBID), "2957-2");  // the taken id is not given twice
    EXPECT_EQ(Sub(subs, TSubticketField::SUBJECT), "Write the tests");
    EXPECT_EQ(subs.Fields().Fields(static_cast<int>(TSubticketField::DUE))->AsDateTime(), EncodeDate(2024, 4, 1));
    EXPECT_TRUE(subs.Fields().Fields(static_cast<int>(TSubticketField::STARTED))->IsNull());
    // The stored creation date equals the bare date, without the clock's 09:05:07.
    EXPECT_EQ(subs.Fields().Fields(static_cast<int>(TSubticketField::CREATEDON))->AsDateTime(),
              EncodeDate(2024, 3, 15));
    EXPECT_EQ(Sub(subs, TSubticketField::CREATEDBY), CurrentUserName);
    // A newly added sub-ticket has no modification stamps.
    EXPECT_TRUE(subs.Fields().Fields(static_cast<int>(TSubticketField::MODIFIEDON))->IsNull());
    EXPECT_EQ(Sub(subs, TSubticketField::MODIFIEDBY), "");
    EXPECT_EQ(counter->Text(), "1");

    // Completing the ticket asks first; No leaves it open, Yes completes it.
    for (const TModalResult answer : {TModalResult::mrNo, TModalResult::mrYes}) {
        // Clears earlier records so that Boxes() holds only this round's question.
        script_->ClearRecords();
        script_->Answer(answer);
        WhileShown([&] { window.Get<TButton>("main_btn_edit")->Click(); },
                   [&] {
                       ticketEditor->ck_completed->SetChecked(true);
                       ticketEditor->btn_ok->Click();
                       // When the answer leaves the ticket editor open, Cancel closes it so the
                       // modal loop ends and WhileShown can return.
                       if (ticketEditor->Visible()) {
                           ticketEditor->btn_cancel->Click();
                       }
                   });
        // The question begins with the number of open sub-tickets, "1", followed by message 28.
        EXPECT_THAT(Boxes(), ElementsAre("1" + window.Message(28)));
        window.maindb->First();
        EXPECT_EQ(window.maindb->Fields().Fields(static_cast<int>(TTicketField::COMPLETED))->AsBoolean(),
                  answer == TModalResult::mrYes);
    }
}

TEST_F(SubTicketRoad, EditKeepsIdAndCreationStampsAndDeleteAsksFirst)
{
    Tmainfrm& window = StartWithTicket();
    WhileShown([&] { window.Get<TButton>("sub_btn_add")->Click(); },
               [&] {
                   subEditor->ed_subject->SetText("First");
                   subEditor->cb_status->SetText("Open");
                   subEditor->btn_ok->Click();
               });
    TDataSet& subs = *window.subdb;
    subs.First();
    const std::string id = Sub(subs, TSubticketField::SUBID);
    ASSERT_FALSE(id.empty());

    // A day later the sub-ticket is edited: its dates come back into ticked pickers.
    clock.reset();
    clock = std::make_unique<TFixedClock>(EncodeDate(2024, 3, 16) + EncodeTime(10, 0, 0, 0));
    // A start date is written straight into the table to check that the editor loads it into a
    // ticked picker.
    subs.Edit();
    subs.Fields().Fields(static_cast<int>(TSubticketField::STARTED))->SetAsDateTime(EncodeDate(2024, 3, 2));
    subs.Post();
    // Selects the sub-ticket row, making it the record that Edit opens.
    window.subgridCellClick(nullptr);
    // Each flag starts at the opposite of its expected value, so a callback that never ran cannot
    // pass.
    bool startedTicked = false, dueTicked = true;
    TDateTime started = 0;
    WhileShown([&] { window.Get<TButton>("sub_btn_edit")->Click(); },
               [&] {
                   startedTicked = subEditor->dt_started->Checked();
                   started = subEditor->dt_started->Date();
                   dueTicked = subEditor->dt_due->Checked();
                   subEditor->ed_subject->SetText("First, revised");
                   subEditor->cb_status->SetText("Closed");
                   subEditor->cb_statusChange(subEditor.get());
                   subEditor->btn_ok->Click();
               });
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_TRUE(startedTicked);
    EXPECT_EQ(started, EncodeDate(2024, 3, 2));
    // Due was never set, so its picker loads unticked.
    EXPECT_FALSE(dueTicked);
    subs.First();
    EXPECT_EQ(Sub(subs, TSubticketField::SUBID), id);
    EXPECT_EQ(Sub(subs, TSubticketField::SUBJECT), "First, revised");
    EXPECT_EQ(subs.Fields().Fields(static_cast<int>(TSubticketField::CREATEDON))->AsDateTime(),
              EncodeDate(2024, 3, 15));
    EXPECT_EQ(subs.Fields().Fields(static_cast<int>(TSubticketField::MODIFIEDON))->AsDateTime(),
              EncodeDate(2024, 3, 16));
    EXPECT_EQ(Sub(subs, TSubticketField::MODIFIEDBY), CurrentUserName);
    EXPECT_TRUE(subs.Fields().Fields(static_cast<int>(TSubticketField::COMPLETED))->AsBoolean());
    // The counter reads "0" while the ticket has sub-tickets but none of them is open, and it is
    // left empty when there are none.
    EXPECT_EQ(window.Get<TEdit>("opensubticket")->Text(), "0");

    // With RecordFreeze a completed sub-ticket opens with OK disabled.
    WriteSetting(*SettingsIni, Setting::RecordFreeze, true);
    bool okEnabled = true;
    WhileShown([&] { window.Get<TMenuItem>("Edit2")->Click(); },
               [&] {
                   okEnabled = subEditor->btn_ok->Enabled();
                   // Cancel closes the frozen editor, ending the modal loop.
                   subEditor->btn_cancel->Click();
               });
    EXPECT_FALSE(okEnabled);

    // Delete asks "Are you sure?"; No keeps the sub-ticket, Yes removes it.
    script_->Answer(TModalResult::mrNo);
    window.Get<TButton>("sub_btn_delete")->Click();
    // Answering No leaves both rows in the whole table.
    EXPECT_EQ(subs.RecordCount(), 2);
    script_->Answer(TModalResult::mrYes);
    window.Get<TMenuItem>("Delete2")->Click();
    // Both the button and the popup item ask the same question, message 3.
    EXPECT_THAT(Boxes(), ElementsAre(window.Message(3), window.Message(3)));
    EXPECT_TRUE(subs.IsEmpty());  // filtered to the ticket, which has none left
    EXPECT_EQ(window.Get<TEdit>("opensubticket")->Text(), "");
}

}  // namespace
