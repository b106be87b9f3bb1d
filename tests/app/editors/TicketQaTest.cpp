// The ticket editor's QA level, the QA-step check of a save and the change history.

#include "TicketEditorSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QTest>

namespace {

using ::testing::ElementsAre;

// The QA controls of one ticket.
struct TQaState {
    // The defaults describe a fresh ticket: no names, nothing ticked and status "New
    // (unconfirmed)". That state computes to level 0.
    std::string investigator;
    bool investigated = false;
    std::string resolver;
    bool resolved = false;
    std::string verifier;
    bool verified = false;
    // This is the tick of the approval date picker, not a date value.
    bool approvalDate = false;
    std::string approvalStatus;
    std::string approver;
    bool completed = false;
    std::string status = "New (unconfirmed)";
};

// The aggregate follows the field order above: names and ticks for investigation, resolution and
// verification, then the approval tick, approval status, approver, the completed tick and the
// status. This state reaches the top level, 6.
const TQaState kAllDone{"Ann", true, "Bob", true, "Cy", true, true, "Approved", "Dee", true, "Closed"};

class TicketQa : public TicketEditorFixture {
protected:
    // Sets every QA control from the state, so each case starts from its full state rather than
    // from whatever an earlier case left behind.
    void Apply(const TQaState& state)
    {
        editor->cb_investigate->SetText(state.investigator);
        editor->investigate->SetChecked(state.investigated);
        editor->cb_assigned->SetText(state.resolver);
        editor->resolve->SetChecked(state.resolved);
        editor->cb_verify->SetText(state.verifier);
        editor->verify->SetChecked(state.verified);
        editor->approvaldate->SetChecked(state.approvalDate);
        editor->approvalstatus->SetText(state.approvalStatus);
        editor->approvedby->SetText(state.approver);
        editor->ck_completed->SetChecked(state.completed);
        editor->cb_status->SetText(state.status);
    }
    std::string Level()
    {
        // ComputeQaLevel writes the level into the qastatus text, and reading that text back gives
        // the level as a digit string.
        editor->ComputeQaLevel();
        return editor->qastatus->Text();
    }
};

// The level counts consecutive finished steps from the investigation onward and stops at the first
// missing one. A gap near the start hides every step after it.
TEST_F(TicketQa, LevelRisesStepByStepAndStopsAtTheFirstMissingStep)
{
    struct Case {
        const char* name;
        TQaState state;
        const char* level;
    };
    // Each variant changes one field of the finished state, to show which step stops the count.
    TQaState noResolver = kAllDone;
    noResolver.resolver = "";
    TQaState noInvestigator = kAllDone;
    noInvestigator.investigator = "";
    TQaState wrongApproval = kAllDone;
    wrongApproval.approvalStatus = "approved";  // case matters
    TQaState notClosed = kAllDone;
    notClosed.status = "Open";
    TQaState onlyInvestigator;
    onlyInvestigator.investigator = "Ann";
    TQaState noVerifyTick = kAllDone;
    noVerifyTick.verified = false;
    // Traced levels: a name alone gives 1. A missing resolver stops at 2 even though its tick is
    // set. An unticked verification stops at 3, the lowercase approval at 4 and a status other
    // than Closed at 5. Clearing only the first name drops the level all the way to 0.
    const Case cases[] = {
        {"fresh ticket", TQaState{}, "0"},
        {"investigator only", onlyInvestigator, "1"},
        {"resolution ticked without resolver", noResolver, "2"},
        {"verification not ticked", noVerifyTick, "3"},
        {"approval status differs in case", wrongApproval, "4"},
        {"completed but not closed", notClosed, "5"},
        {"all steps done", kAllDone, "6"},
        {"everything but the investigator", noInvestigator, "0"},
    };
    // All cases share one editor. This works because Apply rewrites every control before each
    // level is read.
    for (const Case& c : cases) {
        Apply(c.state);
        EXPECT_EQ(Level(), c.level) << c.name;
    }
}

TEST_F(TicketQa, AutoQaLevelSelectsTheActionOfTheLevelAndAShortListShowsTheError)
{
    // With AutoQALevel on, the computed level is used as an index into the Action items. Level 2
    // selects the third item, Investigate.
    Set(Setting::AutoQALevel, true);
    editor->action->Items().SetCommaText("New,Assign,Investigate,Resolve,Verify,Approve,Close");
    TQaState state;
    state.investigator = "Ann";
    state.investigated = true;
    Apply(state);
    EXPECT_EQ(Level(), "2");
    EXPECT_EQ(editor->action->Text(), "Investigate");

    // With only two items there is no entry at index 2, so the lookup cannot succeed.
    editor->action->Items().SetCommaText("New,Assign");
    EXPECT_EQ(Level(), "2");  // the level is set before the lookup fails
    // The failed lookup produces exactly one box, and that box is an error.
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].Type, TMsgDlgType::mtError);
}

TEST_F(TicketQa, StepCheckReportsEveryFailedStepInOneWarning)
{
    // With QASteps on, each failed step adds its message to a single warning whose lines are
    // joined by CR LF. Some failures also untick a box, which the two after-flags record.
    Set(Setting::QASteps, true);
    struct Case {
        const char* name;
        TQaState state;
        std::vector<int> messages;  // empty: no box
        // These are the ticks of the approval date and of completion expected once the check has
        // run.
        bool approvalAfter;
        bool completedAfter;
    };
    TQaState wrongApproval = kAllDone;
    wrongApproval.approvalStatus = "Rejected";
    TQaState onlyCompleted;
    onlyCompleted.completed = true;
    TQaState completedNotClosed = kAllDone;
    completedNotClosed.status = "Fixed";
    TQaState verifiedTooEarly;
    verifiedTooEarly.investigator = "Ann";
    verifiedTooEarly.verified = true;
    verifiedTooEarly.verifier = "Cy";
    // In the remaining cases, only completion ticked yields 54, 60, 31 and 32 and unticks
    // completion. Status "Fixed" yields the same list but keeps the approval tick. A verifier
    // ticked without a resolver stops at the verification phase with 57.
    const Case cases[] = {
        {"all steps done", kAllDone, {}, true, true},
        // The approval date is unticked at the approval phase; the status test still sees the
        // box as ticked and names the wrong status; completion then fails on the lower level.
        {"wrong approval status", wrongApproval, {54, 58, 59, 60, 32}, false, false},
        {"only completion ticked", onlyCompleted, {54, 60, 31, 32}, false, false},
        {"completed with another status", completedNotClosed, {54, 60, 31, 32}, true, false},
        {"verification before investigation", verifiedTooEarly, {54, 57, 32}, false, false},
    };
    for (const Case& c : cases) {
        Apply(c.state);
        // A level text is set before each check because an empty level turns the check off, as the
        // next test shows.
        editor->qastatus->SetText("0");
        // Clearing the records keeps each case's box count independent of the cases before it.
        dialogs->ClearRecords();
        editor->CheckQaSteps();
        if (c.messages.empty()) {
            EXPECT_TRUE(dialogs->Records().empty()) << c.name;
        } else {
            std::string expected;
            // Joins the built-in texts with CR LF and no trailing separator. For example, {54, 57,
            // 32} gives three lines.
            for (size_t i = 0; i < c.messages.size(); ++i) {
                expected += (i == 0 ? "" : "\r\n") + BuiltInMessage(c.messages[i]);
            }
            ASSERT_EQ(dialogs->Records().size(), 1u) << c.name;
            EXPECT_EQ(dialogs->Records()[0].Text, expected) << c.name;
            EXPECT_EQ(dialogs->Records()[0].Type, TMsgDlgType::mtWarning) << c.name;
        }
        EXPECT_EQ(editor->approvaldate->Checked(), c.approvalAfter) << c.name;
        EXPECT_EQ(editor->ck_completed->Checked(), c.completedAfter) << c.name;
    }
}

// Two ways of skipping the check are shown: the setting off, or the setting on with an empty
// level. In both, the completion tick survives, whereas the step check would untick it for this
// same state.
TEST_F(TicketQa, StepCheckIsOffWithoutTheSettingOrWithoutALevel)
{
    TQaState onlyCompleted;
    onlyCompleted.completed = true;
    Apply(onlyCompleted);
    editor->CheckQaSteps();
    Set(Setting::QASteps, true);
    editor->qastatus->SetText("");
    editor->CheckQaSteps();
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_TRUE(editor->ck_completed->Checked());
}

class TicketHistory : public TicketQa {
protected:
    void SetUp() override
    {
        // The clock is fixed after the base SetUp, so every history line is stamped with the same
        // day. TearDown drops the clock before the base teardown.
        TicketQa::SetUp();
        // Adding EncodeTime to EncodeDate yields one date-time value: the day plus a time of day.
        clock = std::make_unique<TFixedClock>(EncodeDate(2024, 3, 15) + EncodeTime(9, 5, 7, 0));
    }
    void TearDown() override
    {
        clock.reset();
        TicketQa::TearDown();
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        // Copies the memo lines into a vector so gmock matchers can compare them as a whole.
        for (int i = 0; i < editor->history->Lines().Count(); ++i) {
            lines.push_back(editor->history->Lines()[i]);
        }
        return lines;
    }
    std::unique_ptr<TFixedClock> clock;
};

TEST_F(TicketHistory, AutomaticLinesForCombosPickersAndTheCompletedBox)
{
    // Each automatic line reads "caption: old > new, (day)". The old value comes from the enter
    // handler or from what was remembered at load. A combo entered with Bug and changed to Feature
    // therefore gives "Category: Bug > Feature".
    Set(Setting::AutoHistory, true);
    BlankTicket();
    // Clearing here leaves the history holding only the lines that the changes below write.
    editor->history->Clear();

    // A combo: old value from entering, new text on change.
    editor->cb_category->SetText("Bug");
    editor->cb_categoryEnter(editor->cb_category);
    editor->cb_category->SetText("Feature");
    editor->cb_categoryChange(editor->cb_category);
    // A person combo carries the group caption.
    editor->cb_investigate->SetText("Ann");
    // No enter call comes first, so the old side is empty, which gives the two blanks before the
    // arrow.
    editor->cb_investigateChange(editor->cb_investigate);
    // Unticking the due date: a single blank as the new value.
    editor->dt_due->SetDate(EncodeDate(2024, 2, 1));
    editor->dt_due->SetChecked(true);
    editor->dt_dueEnter(editor->dt_due);
    editor->dt_due->SetChecked(false);
    // The click after unticking writes a single blank as the new value, not an empty string.
    editor->dt_dueClick(editor->dt_due);
    // Ticking the start date.
    editor->dt_started->SetDate(EncodeDate(2024, 3, 1));
    editor->dt_started->SetChecked(true);
    editor->dt_startedClick(editor->dt_started);

    EXPECT_THAT(Lines(), ElementsAre("Category: Bug > Feature, (15/03/2024)",
                                     "Investigation Assigned to:  > Ann, (15/03/2024)",
                                     "Due: 01/02/2024 >  , (15/03/2024)",
                                     "Started:  > 01/03/2024, (15/03/2024)"));
}

TEST_F(TicketHistory, UsersDatePickerChangesWriteOneLineEachWhenCommitted)
{
    Set(Setting::AutoHistory, true);
    BlankTicket();
    // The form must be shown so that the embedded edit can take focus and receive key clicks.
    editor->Show();
    editor->dt_due->SetDate(EncodeDate(2024, 2, 1));
    editor->dt_due->SetChecked(true);
    editor->dt_dueEnter(editor->dt_due);
    // The history is cleared after the enter call, which keeps the remembered old date while
    // dropping any lines written so far.
    editor->history->Clear();

    // The user types a new day into the date text and leaves it: several changes, one
    // committed value. (Enter would commit it too, and press the editor's OK.)
    QDateTimeEdit* text = editor->dt_due->EditWidget();
    text->setFocus();
    // Selecting the day section makes the typed 25 replace only the day, so the month and year
    // stay as they were.
    text->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(text, "25");
    // The focus-out event is sent directly through sendEvent, which dispatches it at once without
    // depending on which window is active.
    auto leave = [text] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(text, &out);
    };
    leave();
    EXPECT_THAT(Lines(), ElementsAre("Due: 01/02/2024 > 25/02/2024, (15/03/2024)"));
    // Leaving it again commits nothing new.
    leave();
    EXPECT_EQ(Lines().size(), 1u);

    // A tick of the box is one line too.
    editor->dt_due->CheckWidget()->click();
    // The second line keeps the old value remembered at entry, not the typed date, and shows a
    // single blank as the new value.
    EXPECT_THAT(Lines(), ElementsAre("Due: 01/02/2024 > 25/02/2024, (15/03/2024)",
                                     "Due: 01/02/2024 >  , (15/03/2024)"));
    // Hiding the form leaves no visible window behind for later tests.
    editor->Hide();
}

TEST_F(TicketHistory, ClosingStatusTicksCompletedAndWritesBothLines)
{
    Set(Setting::AutoHistory, true);
    BlankTicket();
    editor->history->Clear();
    // The reminder is ticked first, so the test can see the Closed status clear it.
    editor->dt_reminder->SetChecked(true);
    editor->cb_status->SetText("Closed");
    editor->cb_statusChange(editor->cb_status);
    EXPECT_TRUE(editor->ck_completed->Checked());
    EXPECT_FALSE(editor->dt_reminder->Checked());
    EXPECT_TRUE(editor->dt_finished->Checked());
    EXPECT_EQ(editor->dt_finished->Date(), EncodeDate(2024, 3, 15));
    EXPECT_THAT(Lines(), ElementsAre("Completed: Yes, (15/03/2024)",
                                     "Status: New (unconfirmed) > Closed, (15/03/2024)"));

    editor->history->Clear();
    // Reopened reverses the closing: Completed and the finish date are both unticked.
    editor->cb_status->SetText("Reopened");
    editor->cb_statusChange(editor->cb_status);
    EXPECT_FALSE(editor->ck_completed->Checked());
    EXPECT_FALSE(editor->dt_finished->Checked());
    // The old value is the one remembered when the ticket was loaded, not the last change.
    EXPECT_THAT(Lines(), ElementsAre("Completed: No, (15/03/2024)",
                                     "Status: New (unconfirmed) > Reopened, (15/03/2024)"));
}

// With AutoHistory off, the status side effects still happen; only the history lines are missing.
TEST_F(TicketHistory, WithoutAutoHistoryChangesAddNothing)
{
    BlankTicket();
    editor->history->Clear();
    editor->cb_category->SetText("Bug");
    editor->cb_categoryChange(editor->cb_category);
    editor->cb_status->SetText("Closed");
    editor->cb_statusChange(editor->cb_status);
    EXPECT_TRUE(editor->ck_completed->Checked());
    EXPECT_TRUE(Lines().empty());
}

// Loading a ticket resets the remembered values, so an enter call made while an earlier ticket was
// shown does not leak into the next one.
TEST_F(TicketHistory, RememberedValuesComeFromTheLoadedTicket)
{
    Set(Setting::AutoHistory, true);
    BlankTicket();
    editor->cb_status->SetText("Open");
    editor->cb_statusEnter(editor->cb_status);  // a value left from an earlier ticket
    BlankTicket();                               // the opener loads "New (unconfirmed)"
    editor->history->Clear();
    editor->cb_status->SetText("Fixed");
    editor->cb_statusChange(editor->cb_status);
    EXPECT_THAT(Lines(), ElementsAre("Status: New (unconfirmed) > Fixed, (15/03/2024)"));
}

TEST_F(TicketHistory, MenuSentences)
{
    BlankTicket();
    editor->history->Clear();
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    // All six pickers get a date but stay unticked, so the first round uses the failure wording
    // with the clock's day instead of these dates.
    for (TDateTimePicker* picker : {editor->investigate, editor->resolve, editor->verify, editor->approvaldate,
                                    editor->dt_started, editor->dt_finished}) {
        picker->SetDate(march1);
    }
    editor->cb_investigate->SetText("Ann");
    editor->cb_assigned->SetText("Bob");
    editor->cb_verify->SetText("Cy");
    editor->approvedby->SetText("Dee");
    editor->approvalstatus->SetText("Approved");
    editor->cb_result->SetText("Fixed");
    editor->cb_status->SetText("Closed");

    // Calls the six menu handlers in a fixed order, and the expected line order follows that
    // order.
    auto all = [this] {
        editor->Addinvestigationstatustothehistory1Click(nullptr);
        editor->Addresolvestatostothehistory1Click(nullptr);
        editor->Addverificationstatustothehistory1Click(nullptr);
        editor->Addapprovalstatustothehistory1Click(nullptr);
        editor->Addcompletedstatustothehistory1Click(nullptr);
        editor->Addstartstatustothehistory1Click(nullptr);
    };
    all();  // nothing ticked
    EXPECT_THAT(Lines(), ElementsAre("Investigation failed on 15/03/2024", "Resolution failed on 15/03/2024",
                                     "Verification failed on 15/03/2024",
                                     "Approval failed on 15/03/2024 with the following result: Approved",
                                     "Completion failed on 15/03/2024 with the following result: Fixed/Closed",
                                     "It has not been started yet on 15/03/2024"));

    editor->history->Clear();
    for (TDateTimePicker* picker : {editor->investigate, editor->resolve, editor->verify, editor->approvaldate,
                                    editor->dt_started, editor->dt_finished}) {
        picker->SetChecked(true);
    }
    // Completion is ticked along with the pickers. In the success lines, the completion sentence
    // names the approver, and the start sentence names the status and the resolver.
    editor->ck_completed->SetChecked(true);
    all();
    EXPECT_THAT(Lines(),
                ElementsAre("Investigation successfully carried out on 01/03/2024 by Ann",
                            "Resolution successfully carried out on 01/03/2024 by Bob",
                            "Verification successfully carried out on 01/03/2024 by Cy",
                            "Approval successfully carried out on 01/03/2024 with the following result: Approved by Dee",
                            "Completion successfully carried out on 01/03/2024 with the following result: Fixed/Closed by Dee",
                            "Started on 01/03/2024 with the following status: Closed and assigned to Bob"));
}

}  // namespace
