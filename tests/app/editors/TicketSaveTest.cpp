// Saving tickets through the editor: the field mapping, ids, stamps, the confirmation for open
// sub-tickets, failures that must leave nothing half written, and the ticket commands.

#include "TicketEditorSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

namespace {

using ::testing::ElementsAre;

// Reads a field by its position in the ticket layout; the enum value is used directly as the field
// index.
TField& Field(TDataSet& table, TTicketField position)
{
    return *table.Fields().Fields(static_cast<int>(position));
}

class TicketSave : public TicketEditorFixture {
protected:
    // Every save test writes ids with the #QZ# prefix and stamps them from a fixed clock set after
    // the base SetUp. TearDown drops that clock before the base teardown.
    void SetUp() override
    {
        TicketEditorFixture::SetUp();
        Set(Setting::IDFlag, "#QZ#");
        clock = std::make_unique<TFixedClock>(EncodeDate(2024, 3, 15) + EncodeTime(9, 5, 7, 0));
    }
    void TearDown() override
    {
        clock.reset();
        TicketEditorFixture::TearDown();
    }
    TTicketCommandHost CommandHost()
    {
        // This command host shares the ticket table and the recount counter with the editor's
        // host, so commands and saves count into one value.
        TTicketCommandHost host;
        host.TicketTable = tickets.get();
        host.SettingsIni = ini.get();
        host.Message = BuiltInMessage;
        host.ActiveProductName = [] { return std::string("Tracker"); };
        host.CountOpenTickets = [this] { ++countOpenTicketsCalls; };
        return host;
    }
    // Fills every control the editor saves.
    void FillEverything()
    {
        BlankTicket();
        editor->cb_version->SetText("1.0");
        editor->cb_component->SetText("Core");
        editor->ed_subject->SetText("Crash on start");
        // Memo texts use CR LF between lines. After a save, each comes back with a trailing CR LF,
        // as the expected values show.
        editor->ed_details->Lines().SetText("first line\r\nsecond line");
        editor->cb_category->SetText("Bug");
        editor->cb_priority->SetText("High");
        editor->cb_severity->SetText("Major");
        editor->dt_reportedon->SetDate(EncodeDate(2024, 3, 10));
        editor->cb_reportedby->SetText("Rita");
        editor->cb_assigned->SetText("Bob");
        editor->dt_due->SetDate(EncodeDate(2031, 12, 31));
        editor->dt_due->SetChecked(true);
        editor->dt_started->SetDate(EncodeDate(2024, 3, 11));
        editor->dt_started->SetChecked(true);
        editor->cb_available->SetText("1.1");
        editor->ed_attachment->SetText("logs/crash.txt");
        editor->cb_result->SetText("Fixed");
        editor->cb_status->SetText("Open");
        editor->testresult->Lines().SetText("passes");
        editor->approvalstatus->SetText("Pending");
        editor->approvedby->SetText("Dee");
        editor->origin->SetText("Customer");
        editor->cb_reproduce->SetText("Always");
        editor->cb_readiness->SetText("50%");
        editor->cause->Lines().SetText("null pointer");
        editor->solution->Lines().SetText("check it");
        editor->action->SetText("Investigate");
        editor->cost->SetText("12.5");
        editor->history->Lines().SetText("created");
        editor->cb_investigate->SetText("Ann");
        editor->cb_verify->SetText("Cy");
        editor->investigate->SetDate(EncodeDate(2024, 3, 12));
        editor->investigate->SetChecked(true);
        editor->filestore->Items().SetText("a.txt\r\nsub/b.txt");
    }
    // Runs the OK button's click handler, the same path a user takes.
    void Save() { editor->btn_okClick(editor->btn_ok); }
    std::unique_ptr<TFixedClock> clock;
};

TEST_F(TicketSave, NewTicketWritesEveryControlToItsPosition)
{
    FillEverything();
    Save();
    ASSERT_EQ(tickets->RecordCount(), 1);
    tickets->First();
    struct Expect {
        TTicketField position;
        std::string text;
    };
    const Expect expected[] = {
        {TTicketField::TICKETID, "#QZ#1957"},
        {TTicketField::PRODUCT, "Tracker"},
        {TTicketField::VERSION, "1.0"},
        {TTicketField::COMPONENT, "Core"},
        {TTicketField::SUBJECT, "Crash on start"},
        {TTicketField::DETAILS, "first line\r\nsecond line\r\n"},
        {TTicketField::CATEGORY, "Bug"},
        {TTicketField::PRIORITY, "High"},
        {TTicketField::SEVERITY, "Major"},
        {TTicketField::REPORTEDBY, "Rita"},
        {TTicketField::ASSIGNED, "Bob"},
        {TTicketField::AVAILABLE, "1.1"},
        {TTicketField::ATTACHMENT, "logs/crash.txt"},
        {TTicketField::RESULT, "Fixed"},
        {TTicketField::STATUS, "Open"},
        {TTicketField::CREATEDBY, "tester"},
        {TTicketField::MODIFIEDBY, ""},
        {TTicketField::TESTRESULT, "passes\r\n"},
        {TTicketField::APPRSTATUS, "Pending"},
        {TTicketField::APPRDBY, "Dee"},
        {TTicketField::ORIGIN, "Customer"},
        {TTicketField::REPRODUCE, "Always"},
        {TTicketField::PERCENT, "50%"},
        {TTicketField::CAUSE, "null pointer\r\n"},
        {TTicketField::SOLUTION, "check it\r\n"},
        {TTicketField::ACTION, "Investigate"},
        {TTicketField::HISTORY, "created\r\n"},
        {TTicketField::INVESTBY, "Ann"},
        {TTicketField::VERIFYBY, "Cy"},
        {TTicketField::FILESTORE, "a.txt\r\nsub/b.txt\r\n"},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(Field(*tickets, e.position).AsString(), e.text) << static_cast<int>(e.position);
    }
    EXPECT_EQ(Field(*tickets, TTicketField::REPORTEDON).AsDateTime(), EncodeDate(2024, 3, 10));
    EXPECT_EQ(Field(*tickets, TTicketField::DUE).AsDateTime(), EncodeDate(2031, 12, 31));
    EXPECT_EQ(Field(*tickets, TTicketField::STARTED).AsDateTime(), EncodeDate(2024, 3, 11));
    EXPECT_EQ(Field(*tickets, TTicketField::CREATEDON).AsDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(Field(*tickets, TTicketField::INVESTDATE).AsDateTime(), EncodeDate(2024, 3, 12));
    // Pickers left unticked save as null rather than as a date.
    for (TTicketField empty : {TTicketField::FINISHED, TTicketField::REMINDERON, TTicketField::APPRDATE,
                               TTicketField::MODIFIEDON, TTicketField::RESOLVDATE, TTicketField::VERIFYDATE}) {
        EXPECT_TRUE(Field(*tickets, empty).IsNull()) << static_cast<int>(empty);
    }
    // The boolean fields follow the ticks, and QALEVEL 2 matches an investigator with a ticked
    // investigation.
    EXPECT_FALSE(Field(*tickets, TTicketField::COMPLETED).AsBoolean());
    EXPECT_TRUE(Field(*tickets, TTicketField::INVESTSTAT).AsBoolean());
    EXPECT_FALSE(Field(*tickets, TTicketField::RESOLVSTAT).AsBoolean());
    EXPECT_DOUBLE_EQ(Field(*tickets, TTicketField::COST).AsFloat(), 12.5);
    EXPECT_EQ(Field(*tickets, TTicketField::QALEVEL).AsInteger(), 2);
    // One save triggers exactly one recount and shows no box.
    EXPECT_EQ(countOpenTicketsCalls, 1);
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(TicketSave, EditingKeepsIdAndCreatedStampsAndLoadsEveryControlBack)
{
    FillEverything();
    Save();
    tickets->First();
    const std::string id = Field(*tickets, TTicketField::TICKETID).AsString();

    // The clock moves to a later day so that the created and modified stamps can be told apart.
    clock.reset();
    clock = std::make_unique<TFixedClock>(EncodeDate(2024, 4, 2) + EncodeTime(13, 0, 0, 0));
    TTicketCommandHost host = CommandHost();
    ASSERT_TRUE(PrepareEditTicket(*editor, host));
    // PrepareEditTicket sets the global edit mode to 1 for an existing row.
    EXPECT_EQ(TicketEditMode, 1);
    EXPECT_EQ(editor->idfield->Text(), id);
    EXPECT_EQ(editor->ed_details->Lines().Count(), 2);
    EXPECT_EQ(editor->filestore->Items().Count(), 2);
    EXPECT_TRUE(editor->investigate->Checked());
    EXPECT_FALSE(editor->resolve->Checked());
    EXPECT_EQ(editor->resolve->Date(), EncodeDate(2024, 4, 2));  // today when no date
    EXPECT_EQ(editor->qastatus->Text(), "2");
    editor->ed_subject->SetText("Crash on start, fixed");
    Save();

    ASSERT_EQ(tickets->RecordCount(), 1);
    tickets->First();
    EXPECT_EQ(Field(*tickets, TTicketField::TICKETID).AsString(), id);
    EXPECT_EQ(Field(*tickets, TTicketField::SUBJECT).AsString(), "Crash on start, fixed");
    // The created stamps survive the edit, while the modified stamps take the new day and the
    // current user.
    EXPECT_EQ(Field(*tickets, TTicketField::CREATEDON).AsDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(Field(*tickets, TTicketField::CREATEDBY).AsString(), "tester");
    EXPECT_EQ(Field(*tickets, TTicketField::MODIFIEDON).AsDateTime(), EncodeDate(2024, 4, 2));
    EXPECT_EQ(Field(*tickets, TTicketField::MODIFIEDBY).AsString(), "tester");
    EXPECT_EQ(Field(*tickets, TTicketField::DETAILS).AsString(), "first line\r\nsecond line\r\n");
    EXPECT_EQ(Field(*tickets, TTicketField::DUE).AsDateTime(), EncodeDate(2031, 12, 31));
}

TEST_F(TicketSave, TicketIdsArePrefixRecordAndTimeMadeUniqueWithinTheFieldWidth)
{
    struct Case {
        const char* name;
        std::string prefix;
        int record, hour, minute, second;
        std::vector<std::string> taken;
        std::string id;
    };
    // Traces: record 1 at 12:05:07 gives 11257, then 11257-2, then 11257-3 as each is taken. The
    // 12-character prefix plus 123 fills all 15 places, so the time is cut off. When that id is
    // taken, -2 replaces the tail, giving #LONGPREFIX#1-2.
    const Case cases[] = {
        {"plain", "#QZ#", 12, 9, 5, 7, {}, "#QZ#12957"},
        {"no prefix", "", 12, 9, 5, 7, {}, "12957"},
        {"numbers run together", "", 1, 12, 5, 7, {"11257"}, "11257-2"},
        {"second collision", "", 1, 12, 5, 7, {"11257", "11257-2"}, "11257-3"},
        {"cut at the width", "#LONGPREFIX#", 123, 23, 59, 59, {}, "#LONGPREFIX#123"},
        {"cut id taken", "#LONGPREFIX#", 123, 23, 59, 58, {"#LONGPREFIX#123"}, "#LONGPREFIX#1-2"},
    };
    for (const Case& c : cases) {
        // The predicate tells MakeTicketId whether a candidate already exists; here it searches
        // the case's taken list.
        const std::string id = Tmainissuefrm::MakeTicketId(
            c.prefix, c.record, c.hour, c.minute, c.second, 15,
            [&](const std::string& candidate) { return std::find(c.taken.begin(), c.taken.end(), candidate) != c.taken.end(); });
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_LE(id.size(), 15u) << c.name;
    }
}

TEST_F(TicketSave, IdCollidingWithATicketHiddenByTheFilterGetsASuffix)
{
    Set(Setting::IDFlag, "");
    // Record 1 holds the id that record 2 at 9:05:07 would get ("2" "9" "5" "7").
    tickets->Append();
    Field(*tickets, TTicketField::TICKETID).SetAsString("2957");
    Field(*tickets, TTicketField::PRODUCT).SetAsString("Other");
    tickets->Post();
    // The filter keeps only rows of the product BlankTicket's host reports, which hides the
    // "Other" row.
    tickets->OnFilterRecord = [](TDataSet* table, bool& accept) {
        accept = table->Fields().Fields(static_cast<int>(TTicketField::PRODUCT))->AsString() == "Tracker";
    };
    tickets->SetFiltered(true);
    BlankTicket();
    Save();
    // Filtering is switched off again so that RecordCount and Last see both rows.
    tickets->SetFiltered(false);
    ASSERT_EQ(tickets->RecordCount(), 2);
    tickets->Last();
    EXPECT_EQ(Field(*tickets, TTicketField::TICKETID).AsString(), "2957-2");
}

TEST_F(TicketSave, OpenSubTicketsNeedConfirmationAndNoWritesNothing)
{
    BlankTicket();
    editor->ck_completed->SetChecked(true);
    editor->cb_status->SetText("Closed");
    // The host hands this text to the editor as the number of open sub-tickets.
    openSubTickets = "2";
    dialogs->Answer(TModalResult::mrNo);
    Save();
    EXPECT_EQ(tickets->RecordCount(), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre("2" + BuiltInMessage(28)));
    EXPECT_EQ(dialogs->Records()[0].Type, TMsgDlgType::mtConfirmation);

    // The same editor state is saved again, this time answered with Yes.
    dialogs->Answer(TModalResult::mrYes);
    Save();
    EXPECT_EQ(tickets->RecordCount(), 1);

    // "0" open sub-tickets or an unticked box asks nothing.
    dialogs->ClearRecords();
    openSubTickets = "0";
    BlankTicket();
    editor->ck_completed->SetChecked(true);
    Save();
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_EQ(tickets->RecordCount(), 2);
}

TEST_F(TicketSave, RequiredFieldsAndAClosedTableRefuseSilently)
{
    for (auto clear : std::vector<std::function<void()>>{[this] { editor->cb_product->SetText(""); },
                                                          [this] { editor->cb_status->SetText(""); },
                                                          [this] { editor->cb_version->SetText(""); },
                                                          [this] { tickets->Close(); }}) {
        BlankTicket();
        clear();
        Save();
        // Reopens the table that the last lambda closes; in the other rounds it is open already.
        tickets->Open();
        EXPECT_EQ(tickets->RecordCount(), 0);
    }
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(TicketSave, AFailedSaveLeavesNothingPendingAndTheNextOkWritesOneTicket)
{
    BlankTicket();
    editor->cost->SetText("twelve");
    Save();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].Text, "'twelve' is not a valid floating point value");
    EXPECT_EQ(tickets->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tickets->RecordCount(), 0);

    // With failNextPost set, this save also leaves the table in browse state with no row.
    tickets->failNextPost = true;
    editor->cost->SetText("");
    Save();
    EXPECT_EQ(tickets->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tickets->RecordCount(), 0);

    // The third OK writes exactly one row, and the empty cost is stored as 0.
    Save();
    ASSERT_EQ(tickets->RecordCount(), 1);
    tickets->First();
    EXPECT_DOUBLE_EQ(Field(*tickets, TTicketField::COST).AsFloat(), 0.0);
}

TEST_F(TicketSave, ATicketWithoutReportDateCanBeEditedAndFrozenTicketsDisableOk)
{
    tickets->Append();
    Field(*tickets, TTicketField::TICKETID).SetAsString("T1");
    Field(*tickets, TTicketField::PRODUCT).SetAsString("Tracker");
    Field(*tickets, TTicketField::COMPLETED).SetAsBoolean(true);
    tickets->Post();
    Set(Setting::RecordFreeze, true);
    TTicketCommandHost host = CommandHost();
    ASSERT_TRUE(PrepareEditTicket(*editor, host));
    EXPECT_EQ(editor->dt_reportedon->Date(), EncodeDate(2024, 3, 15));
    EXPECT_FALSE(editor->btn_ok->Enabled());
    Set(Setting::RecordFreeze, false);
    ASSERT_TRUE(PrepareEditTicket(*editor, host));
    EXPECT_TRUE(editor->btn_ok->Enabled());
    EXPECT_TRUE(dialogs->Records().empty());
}

TEST_F(TicketSave, TheFirstEditOfARunWorksOutTheQaActionOnFilledLists)
{
    // A fresh editor has empty pick lists until it is shown; the opener works out the QA level
    // before that, and with AutoQALevel the level selects its item of the Action list.
    Set(Setting::AutoQALevel, true);
    for (const char* item : {"New", "Assign", "Investigate", "Resolve", "Verify", "Approve", "Close"}) {
        AddListItem(TListKind::Action, item);
    }
    tickets->Append();
    Field(*tickets, TTicketField::TICKETID).SetAsString("T1");
    Field(*tickets, TTicketField::PRODUCT).SetAsString("Tracker");
    Field(*tickets, TTicketField::ACTION).SetAsString("New");
    Field(*tickets, TTicketField::INVESTBY).SetAsString("Ann");
    Field(*tickets, TTicketField::INVESTDATE).SetAsDateTime(EncodeDate(2024, 3, 1));
    Field(*tickets, TTicketField::INVESTSTAT).SetAsBoolean(true);
    tickets->Post();

    // The opener computes level 2 and selects index 2 before the form is shown. No box appearing
    // means the lookup found its item.
    ASSERT_TRUE(PrepareEditTicket(*editor, CommandHost()));
    EXPECT_TRUE(dialogs->Records().empty()) << BoxTexts().front();
    EXPECT_EQ(editor->qastatus->Text(), "2");
    EXPECT_EQ(editor->action->ItemIndex(), 2);
    EXPECT_EQ(editor->action->Text(), "Investigate");
    // Showing the form keeps what the opener set; a later showing (after Add List Item) walks
    // the list table again.
    editor->FormShow(editor.get());
    EXPECT_EQ(editor->action->Text(), "Investigate");
    EXPECT_EQ(editor->action->Items().Count(), 7);
    // A list item added later appears at the next FormShow, making eight items, while the selected
    // action stays as it was.
    AddListItem(TListKind::Action, "Reopen");
    editor->FormShow(editor.get());
    EXPECT_EQ(editor->action->Items().Count(), 8);
    EXPECT_EQ(editor->action->Text(), "Investigate");
}

TEST_F(TicketSave, DeleteAsksFirstAndRecountsEitherWay)
{
    BlankTicket();
    Save();
    TTicketCommandHost host = CommandHost();
    // The counter is reset so that the save's own recount is not included.
    countOpenTicketsCalls = 0;
    dialogs->Answer(TModalResult::mrNo);
    DeleteTicketCommand(host);
    EXPECT_EQ(tickets->RecordCount(), 1);
    tickets->First();
    EXPECT_FALSE(tickets->IsEmpty());
    dialogs->Answer(TModalResult::mrYes);
    DeleteTicketCommand(host);
    tickets->First();
    EXPECT_TRUE(tickets->IsEmpty());
    EXPECT_EQ(countOpenTicketsCalls, 2);
    EXPECT_THAT(BoxTexts(), ElementsAre("Are you sure?", "Are you sure?"));
}

TEST_F(TicketSave, PickListsHoldEachItemOnceAndPreferLocalNames)
{
    AddListItem(TListKind::Category, "Bug");
    AddListItem(TListKind::Category, "BUG");
    AddListItem(TListKind::Category, "Feature", "Funktion");
    AddListItem(TListKind::Status, "Open");
    AddListItem(TListKind::Job, "Tester");  // not an editor list
    AddContact("Ann", "ann@example.org");
    AddContact("ann", "");
    editor->cb_category->SetText("typed");
    editor->FormShow(editor.get());
    EXPECT_THAT(editor->cb_category->Items().CommaText(), "Bug,Feature");
    EXPECT_EQ(editor->cb_category->Text(), "typed");
    EXPECT_EQ(editor->cb_status->Items().CommaText(), "Open");
    EXPECT_EQ(editor->cb_verify->Items().CommaText(), "Ann");

    Set(Setting::UseLocalListItem, true);
    editor->FormShow(editor.get());
    EXPECT_EQ(editor->cb_category->Items().CommaText(), "Bug,Funktion");
}

TEST_F(TicketSave, MailGoesToTheFirstAddressAndReportsContactsWithout)
{
    TOpenerLog opener;
    AddContact("Rita Q", "");
    AddContact("Rita Q", "rita+qa@example.org");
    AddContact("Rita Q", "second@example.org");
    editor->cb_reportedby->SetText("Rita Q");
    // Opening the popup enables the reporter item, whose name is set, and leaves the
    // assigned-person item disabled because that name is empty.
    editor->emailpopupPopup(nullptr);
    EXPECT_TRUE(editor->tothereporter1->Enabled());
    EXPECT_FALSE(editor->totheassignedperson1->Enabled());
    editor->tothereporter1Click(nullptr);
    EXPECT_THAT(BoxTexts(), ElementsAre(BuiltInMessage(29)));
    // The subject is percent-encoded and the body is left empty.
    EXPECT_THAT(opener.Targets, ElementsAre("mailto:rita+qa@example.org?subject=Zentivor%20%5B1.0.0.0%5D&body="));

    // An address cannot smuggle in further header fields.
    EXPECT_EQ(Tmainissuefrm::MailLink("a@b.c?cc=x@y.z&bcc=q", "1.0"),
              "mailto:a@b.c%3Fcc%3Dx@y.z%26bcc%3Dq?subject=Zentivor%20%5B1.0%5D&body=");
    // A name without a contact opens nothing.
    editor->cb_assigned->SetText("Nobody");
    // A name with no matching contact opens nothing, so the target count stays at one.
    editor->totheassignedperson1Click(nullptr);
    EXPECT_EQ(opener.Targets.size(), 1u);
}

TEST_F(TicketSave, AttachmentsInsideTheFolderAreRelativeAndOthersKeepTheirFullPath)
{
    TOpenerLog opener;
    std::filesystem::create_directories(folder.File("attachments/logs"));
    std::ofstream(folder.File("attachments/logs/crash.txt")) << "x";
    std::ofstream(folder.File("outside.txt")) << "y";

    // Answer sets the result and the file name that the editor's next file dialog returns.
    dialogs->Answer(TDialogAnswer{TModalResult::mrOk, folder.File("attachments/logs/crash.txt")});
    editor->SpeedButton11Click(nullptr);
    EXPECT_EQ(editor->ed_attachment->Text(), "logs/crash.txt");

    dialogs->Answer(TDialogAnswer{TModalResult::mrOk, folder.File("attachments/logs/crash.txt")});
    editor->addbtnClick(nullptr);
    dialogs->Answer(TDialogAnswer{TModalResult::mrOk, folder.File("outside.txt")});
    editor->addbtnClick(nullptr);
    // A cancelled dialog adds nothing to the list.
    dialogs->Answer(TDialogAnswer{TModalResult::mrCancel, ""});
    editor->addbtnClick(nullptr);
    EXPECT_EQ(editor->filestore->Items().Text(), "logs/crash.txt\r\n" + folder.File("outside.txt") + "\r\n");

    // Selecting the second entry enables open and delete and shows that entry's full path.
    editor->filestore->SetItemIndex(1);
    editor->filestoreClick(nullptr);
    EXPECT_TRUE(editor->openbtn->Enabled());
    EXPECT_TRUE(editor->deletebtn->Enabled());
    EXPECT_EQ(editor->path->Caption(), folder.File("outside.txt"));
    editor->openbtnClick(nullptr);
    EXPECT_THAT(opener.Targets, ElementsAre(folder.File("outside.txt")));

    // Delete removes only the list entry and leaves the file on disk. With nothing selected
    // afterwards, both buttons are disabled.
    editor->deletebtnClick(nullptr);
    EXPECT_EQ(editor->filestore->Items().Count(), 1);
    EXPECT_FALSE(editor->openbtn->Enabled());
    EXPECT_FALSE(editor->deletebtn->Enabled());
    EXPECT_TRUE(std::filesystem::exists(folder.File("outside.txt")));
}

}  // namespace
