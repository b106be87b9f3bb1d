// The project-ownership and custom-filter dialogs: moving a ticket to another project version,
// applying, saving, obtaining and deleting filter expressions, and "filters.dat".
#include "AppTestSupport.h"
#include "TicketEditorSupport.h"

#include "app/dialogs/ProjectOwnershipDialog.h"
#include "app/dialogs/CustomFilterDialog.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Files.h"

#include <gmock/gmock.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Grabs the form's image and saves it under the given name. A failed save is a non-fatal
// expectation that names the file, so the test runs on.
void SaveArtifact(const TForm& form, const std::string& name)
{
    EXPECT_TRUE(SaveTestArtifact(form.Grab(), name)) << name;
}

// Column indexes that FillTable takes for each table, read from the field enums so the test rows
// follow the enums' order.
constexpr int T_ID = static_cast<int>(TTicketField::TICKETID);
constexpr int T_PRODUCT = static_cast<int>(TTicketField::PRODUCT);
constexpr int T_VERSION = static_cast<int>(TTicketField::VERSION);
constexpr int S_PARENT = static_cast<int>(TSubticketField::TICKETID);
constexpr int S_ID = static_cast<int>(TSubticketField::SUBID);
constexpr int P_NAME = static_cast<int>(TProductField::NAME);
constexpr int P_VERSION = static_cast<int>(TProductField::VERSION);

// Builds a program folder holding every table and a small data set, then owns the two dialogs for
// the length of one test.
class Dialogs : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
        // The quoted name appears with versions 2.0 and 2.1, and again in lower case with 9.9.
        // This lets the tests check that a version list matches the project name exactly, case
        // included.
        FillTable(PathOf("databases/product.dbf"), TTrackerTable::Products,
                  {
                      {{P_NAME, "Alpha"}, {P_VERSION, "1.0"}},
                      {{P_NAME, "O'Brien Tools"}, {P_VERSION, "2.0"}},
                      {{P_NAME, "O'Brien Tools"}, {P_VERSION, "2.1"}},
                      {{P_NAME, "o'brien tools"}, {P_VERSION, "9.9"}},
                  });
        // Both tickets belong to Alpha 1.0. Only T2 has subtickets and a worktime row, and the
        // read-back later checks that these stay with T2.
        FillTable(PathOf("databases/Tickets.dbf"), TTrackerTable::Tickets,
                  {
                      {{T_ID, "T1"}, {T_PRODUCT, "Alpha"}, {T_VERSION, "1.0"}},
                      {{T_ID, "T2"}, {T_PRODUCT, "Alpha"}, {T_VERSION, "1.0"}},
                  });
        FillTable(PathOf("databases/Subtickets.dbf"), TTrackerTable::Subtickets,
                  {{{S_PARENT, "T2"}, {S_ID, "S1"}}, {{S_PARENT, "T2"}, {S_ID, "S2"}}});
        // Column 0 of the worktime table holds the ticket id; the Python read-back reads it as
        // TICKETID.
        FillTable(PathOf("databases/Worktime.dbf"), TTrackerTable::Worktime, {{{0, "T2"}}});
    }
    void TearDown() override
    {
        // The dialogs were created after the main window, and they are freed before the base
        // teardown runs.
        owner_.reset();
        filter_.reset();
        ProgramFolderTest::TearDown();
    }

    Tmainfrm& StartWithDialogs()
    {
        Tmainfrm& window = Start();
        // The globals ownerfrm and filterfrm point at the dialogs for the main window's code to
        // use, while the unique_ptrs keep ownership.
        owner_ = std::make_unique<Townerfrm>(Application);  // found by name, as the program finds it
        ownerfrm = owner_.get();
        filter_ = std::make_unique<Tfilterfrm>(Application);
        filterfrm = filter_.get();
        // Called only once both dialogs exist. The tests then expect the ownership dialog's
        // project list to hold the product names.
        window.FillProductLists();
        return window;
    }

    void GoToTicket(Tmainfrm& window, const std::string& id)
    {
        // Scans from the first record until TICKETID equals id. If nothing matches, the cursor
        // stays at Eof, and the fatal assertion returns only from this helper, not from the
        // calling test.
        TDataSet& tickets = *window.maindb;
        tickets.First();
        while (!tickets.Eof() && tickets.FieldByName("TICKETID")->AsString() != id) {
            tickets.Next();
        }
        ASSERT_FALSE(tickets.Eof()) << id;
    }

    // T3 of project Beta 3.0, before the window starts.
    void AddTicketOfAnotherProject()
    {
        // Appends a ticket whose project differs from Alpha. It must run before Start so the
        // window opens the table with the row already in it.
        FillTable(PathOf("databases/Tickets.dbf"), TTrackerTable::Tickets,
                  {{{T_ID, "T3"}, {T_PRODUCT, "Beta"}, {T_VERSION, "3.0"}}});
    }

    // The main window's selection of a ticket.
    void ClickTicket(Tmainfrm& window, const std::string& id)
    {
        GoToTicket(window, id);
        // Calls the grid's cell-click handler with a null sender once the cursor is on the ticket,
        // as a user's click would.
        window.maingrid->OnCellClick(nullptr);
    }

    // The main window's command; a dialog that it shows modally fails the test instead of
    // waiting for an answer.
    void OpenOwnershipDialog(Tmainfrm& window)
    {
        // A zero-delay timer runs only when an event loop turns. That happens during the command
        // only if the command blocks in a modal loop, and in that case the check closes the dialog
        // so the test cannot hang. A non-modal show returns first, and the later check finds
        // Modal() false.
        QTimer::singleShot(0, owner_->Widget(), [this] {
            if (owner_->Modal()) {
                ADD_FAILURE() << "the ownership dialog is modal";
                owner_->cancelbtnClick(owner_.get());
                owner_->Close();
            }
        });
        // Runs the main window's command directly with a null sender.
        window.Modificationoftheprojectownership1Click(nullptr);
    }

    // The dialog's current owner: project and version.
    std::string Owner() const { return owner_->ownerproject->Text() + " " + owner_->ownerversion->Text(); }

    // Freed in TearDown, or at the end of each case in the looping tests, before new dialogs are
    // made.
    std::unique_ptr<Townerfrm> owner_;
    std::unique_ptr<Tfilterfrm> filter_;
};

TEST_F(Dialogs, OwnershipDialogStaysBesideTheMainWindowAndMovesTheTicketSelectedMeanwhile)
{
    AddTicketOfAnotherProject();
    Tmainfrm& window = StartWithDialogs();
    GoToTicket(window, "T2");
    OpenOwnershipDialog(window);
    ASSERT_TRUE(owner_->Visible());
    EXPECT_FALSE(owner_->Modal());
    EXPECT_EQ(Owner(), "Alpha 1.0");
    EXPECT_TRUE(ContainsText(owner_->changedproject->Items(), "O'Brien Tools"));
    // Setting the text does not run the change handler, so the handler is called here to refill
    // the version list.
    owner_->changedproject->SetText("O'Brien Tools");
    owner_->changedprojectChange(owner_->changedproject);
    // Exactly that name: the lower-case project's version is not offered.
    EXPECT_THAT(owner_->changedversion->Items().Text(), ::testing::AnyOf("2.1\r\n2.0\r\n", "2.0\r\n2.1\r\n"));
    owner_->changedversion->SetText("2.1");

    // The user selects another ticket in the main window: the dialog names it at once.
    ClickTicket(window, "T3");
    // The dialog is not modal, so a selection change in the main window reaches it at once. OK
    // then moves T3, the ticket that is current now, and not T2.
    EXPECT_EQ(Owner(), "Beta 3.0");
    SaveArtifact(*owner_, "ownerfrm.png");
    owner_->okbtnClick(owner_.get());
    EXPECT_FALSE(owner_->Visible());
    // The window is freed so its tables are closed before Python reads the files.
    FreeWindow();

    // The dialog checks above have already run; only the file read-back is skipped when the module
    // is missing.
    if (!HavePythonModule("dbfread")) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    bool ok = false;
    // Reads the three tables with dbfread in cp1252 and prints one line per record with the listed
    // fields, so the whole content is compared as one string.
    const std::string output =
        RunPython("from dbfread import DBF\n"
                  "for name, fields in (('Tickets', ('TICKETID', 'PRODUCT', 'VERSION')), ('Subtickets', ('TICKETID', "
                  "'SUBID')), ('Worktime', ('TICKETID',))):\n"
                  "    for r in DBF('" + PathOf("databases/") + "' + name + '.dbf', encoding='cp1252'):\n"
                  "        print(name, [r[f] for f in fields])\n",
                  ok);
    ASSERT_TRUE(ok) << output;
    // Only T3 changed, to the quoted project at 2.1. T2's subtickets and worktime row are
    // untouched.
    EXPECT_EQ(output, "Tickets ['T1', 'Alpha', '1.0']\n"
                      "Tickets ['T2', 'Alpha', '1.0']\n"
                      "Tickets ['T3', \"O'Brien Tools\", '2.1']\n"
                      "Subtickets ['T2', 'S1']\n"
                      "Subtickets ['T2', 'S2']\n"
                      "Worktime ['T2']\n");
}

// While no ticket is current the dialog names no owner and its OK moves nothing; it names the
// current ticket again as soon as there is one. Also after the main window has gone.
TEST_F(Dialogs, OwnershipDialogWithoutACurrentTicketMovesNothing)
{
    // Each case takes the current ticket away in its own way. giveBack restores it while the main
    // window still exists.
    struct TCase {
        const char* name;
        std::function<void(Tmainfrm&)> takeAway;
        std::function<void(Tmainfrm&)> giveBack;  // null: the main window is gone
    };
    const TCase cases[] = {
        {"a filter no ticket passes",
         [](Tmainfrm& window) {
             // No row passes this filter, so the dataset has no current record.
             window.maindb->SetFilter("TICKETID='none'");
             window.maindb->SetFiltered(true);
         },
         [](Tmainfrm& window) { window.maindb->SetFiltered(false); }},
        {"the ticket table closed", [](Tmainfrm& window) { window.maindb->Close(); },
         [](Tmainfrm& window) { window.maindb->Open(); }},
        {"the main window freed", [this](Tmainfrm&) { FreeWindow(); }, nullptr},
    };
    // Each case starts a fresh window and fresh dialogs and frees them at the end, so no state
    // carries into the next case.
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        Tmainfrm& window = StartWithDialogs();
        GoToTicket(window, "T1");
        OpenOwnershipDialog(window);
        ASSERT_EQ(Owner(), "Alpha 1.0");
        owner_->changedproject->SetText("O'Brien Tools");
        owner_->changedversion->SetText("2.0");

        test.takeAway(window);
        // Both owner boxes are empty, and Owner() joins them with its single space.
        EXPECT_EQ(Owner(), " ");
        owner_->okbtnClick(owner_.get());
        // With no owner, OK neither moves a ticket nor hides the dialog.
        EXPECT_TRUE(owner_->Visible());
        if (test.giveBack) {
            test.giveBack(window);
            // Moving to T1 must make the dialog name it again at once.
            window.maindb->First();
            EXPECT_EQ(Owner(), "Alpha 1.0");
            // No ticket took the chosen project while none was current.
            for (window.maindb->First(); !window.maindb->Eof(); window.maindb->Next()) {
                EXPECT_EQ(window.maindb->FieldByName("PRODUCT")->AsString(), "Alpha");
            }
        }
        owner_->cancelbtnClick(owner_.get());
        EXPECT_FALSE(owner_->Visible());
        FreeWindow();
        // Reset here, not only in TearDown, because the next case makes new dialogs through
        // StartWithDialogs.
        owner_.reset();
        filter_.reset();
    }
}

// The command again while the dialog is open shows the same dialog anew on the current ticket;
// Cancel and the title bar's close hide it without moving anything.
TEST_F(Dialogs, OwnershipDialogOpenedAgainOrClosed)
{
    AddTicketOfAnotherProject();
    Tmainfrm& window = StartWithDialogs();
    GoToTicket(window, "T1");
    OpenOwnershipDialog(window);
    owner_->changedproject->SetText("O'Brien Tools");
    owner_->changedprojectChange(owner_->changedproject);
    owner_->changedversion->SetText("2.0");
    ClickTicket(window, "T3");
    // The command runs a second time while the dialog is still shown. The target boxes and the
    // version list are expected to be cleared, with no message box.
    OpenOwnershipDialog(window);
    EXPECT_TRUE(owner_->Visible());
    EXPECT_EQ(Owner(), "Beta 3.0");
    EXPECT_EQ(owner_->changedproject->Text(), "");
    EXPECT_EQ(owner_->changedversion->Text(), "");
    EXPECT_EQ(owner_->changedversion->Items().Count(), 0);
    EXPECT_TRUE(Boxes().empty());

    // Each way of closing must hide the dialog and leave the current ticket, T3, in project Beta,
    // even though target boxes were filled.
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"Cancel", [this] { owner_->cancelbtnClick(owner_.get()); }},
        {"the title bar", [this] { owner_->Close(); }},
        {"Esc", [this] { QTest::keyClick(owner_->changedversion->Widget(), Qt::Key_Escape); }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        OpenOwnershipDialog(window);
        owner_->changedproject->SetText("O'Brien Tools");
        owner_->changedversion->SetText("2.0");
        close();
        EXPECT_FALSE(owner_->Visible());
        EXPECT_EQ(window.maindb->FieldByName("PRODUCT")->AsString(), "Beta");
    }
    // Shown again on another ticket, it names that one.
    ClickTicket(window, "T2");
    OpenOwnershipDialog(window);
    EXPECT_EQ(Owner(), "Alpha 1.0");
}

TEST_F(Dialogs, OwnershipNeedsAllFourBoxes)
{
    Tmainfrm& window = StartWithDialogs();
    GoToTicket(window, "T1");
    // The boxes are filled without the dialog being opened. With the target version empty, OK
    // leaves T1's project as Alpha.
    owner_->ownerproject->SetText("Alpha");
    owner_->ownerversion->SetText("1.0");
    owner_->changedproject->SetText("O'Brien Tools");
    owner_->changedversion->SetText("");
    owner_->okbtnClick(owner_.get());
    EXPECT_EQ(window.maindb->FieldByName("PRODUCT")->AsString(), "Alpha");
}

TEST_F(Dialogs, FilterStringsAreAppliedSavedAndDeleted)
{
    Tmainfrm& window = StartWithDialogs();
    // Puts the product list on its first row, so the active project is Alpha, which the filter
    // expression has to name.
    window.activeproduct->DataSource()->DataSet()->First();
    ASSERT_EQ(window.activeproduct->Text(), "Alpha");
    filter_->FormShow(filter_.get());
    // No filters.dat exists yet, so the saved list starts empty.
    EXPECT_EQ(filter_->filterstring->Items().Count(), 0);

    // Another project's filter is refused and the dialog stays.
    filter_->filterstring->SetText("PRODUCT='Beta'");
    // A filter naming another project is refused with message 40, and the ticket table stays
    // unfiltered.
    filter_->btn_okClick(filter_.get());
    EXPECT_THAT(Boxes(), ::testing::ElementsAre(window.Message(40)));
    EXPECT_FALSE(window.maindb->Filtered());

    // The active project's filter with a further condition is applied.
    filter_->filterstring->SetText("PRODUCT='Alpha' .AND. TICKETID='T2'");
    filter_->btn_okClick(filter_.get());
    EXPECT_TRUE(window.maindb->Filtered());
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' .AND. TICKETID='T2'");
    // After a custom filter is applied, the operation selector is expected at index 0.
    EXPECT_EQ(window.operation->ItemIndex(), 0);

    // Saving the same expression twice keeps one line.
    script_->ClearRecords();
    // The first save shows the expression followed by message 41. The second shows it followed by
    // message 42 and adds no line.
    filter_->savebtnClick(filter_.get());
    filter_->savebtnClick(filter_.get());
    EXPECT_THAT(Boxes(), ::testing::ElementsAre("PRODUCT='Alpha' .AND. TICKETID='T2'" + window.Message(41),
                                                "PRODUCT='Alpha' .AND. TICKETID='T2'" + window.Message(42)));
    filter_->filterstring->SetText("PRODUCT='Alpha' .AND. TICKETID='T1'");
    filter_->savebtnClick(filter_.get());
    // Lines are kept in the order saved, each ending in CRLF.
    EXPECT_EQ(ReadFile("filters.dat"), "PRODUCT='Alpha' .AND. TICKETID='T2'\r\nPRODUCT='Alpha' .AND. TICKETID='T1'\r\n");
    SaveArtifact(*filter_, "filterfrm.png");

    filter_->filterstring->SetText("");
    // With the box empty, obtain puts the first saved line into it.
    filter_->obtainbtnClick(filter_.get());
    EXPECT_EQ(filter_->filterstring->Text(), "PRODUCT='Alpha' .AND. TICKETID='T2'");

    // Deleting asks first; No keeps the line, Yes removes it.
    script_->ClearRecords();
    // FormShow runs again so the list holds the saved lines before index 0 is picked.
    filter_->FormShow(filter_.get());
    filter_->filterstring->SetItemIndex(0);
    // The scripted answer serves the next confirmation. Because No keeps the line, both deletions
    // ask about the same first line.
    script_->Answer(TModalResult::mrNo);
    filter_->deletebtnClick(filter_.get());
    filter_->filterstring->SetItemIndex(0);
    script_->Answer(TModalResult::mrYes);
    filter_->deletebtnClick(filter_.get());
    EXPECT_THAT(Boxes(), ::testing::ElementsAre(window.Message(43) + "PRODUCT='Alpha' .AND. TICKETID='T2' ?",
                                                window.Message(43) + "PRODUCT='Alpha' .AND. TICKETID='T2' ?"));
    // Only the line answered Yes was removed from the file.
    EXPECT_EQ(ReadFile("filters.dat"), "PRODUCT='Alpha' .AND. TICKETID='T1'\r\n");
}

TEST_F(Dialogs, ARejectedFilterShowsTheErrorAndLeavesTheQuickFilterRemoved)
{
    Tmainfrm& window = StartWithDialogs();
    window.activeproduct->DataSource()->DataSet()->First();
    // The expression breaks off after "(", so the filter cannot be parsed.
    filter_->filterstring->SetText("PRODUCT='Alpha' .AND. (");
    filter_->btn_okClick(filter_.get());
    ASSERT_EQ(Boxes().size(), 1u);
    // The parser's error text is the only message shown.
    EXPECT_EQ(Boxes()[0], "Expression expected but nothing found");
    // The quick-filter field list stands at index 0, as the test's name says the quick filter
    // stays removed.
    EXPECT_EQ(window.fieldlist->ItemIndex(), 0);
}

TEST_F(Dialogs, AQuoteInTheProjectNameIsDoubledInTheRequiredPrefix)
{
    Tmainfrm& window = StartWithDialogs();
    TDataSet& products = *window.activeproduct->DataSource()->DataSet();
    products.First();
    // The second product row holds the quoted name.
    products.Next();
    ASSERT_EQ(window.activeproduct->Text(), "O'Brien Tools");
    // The required prefix compares against the name with its quote doubled, so this passes with no
    // message and becomes the filter exactly as typed.
    filter_->filterstring->SetText("PRODUCT='O''Brien Tools'");
    filter_->btn_okClick(filter_.get());
    EXPECT_THAT(Boxes(), ::testing::IsEmpty());
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='O''Brien Tools'");
}

TEST_F(Dialogs, AFiltersFileThatCannotBeWrittenIsReported)
{
    // The window is started only so that the dialogs exist; it is not used after that.
    Tmainfrm& window = StartWithDialogs();
    (void)window;
    // A folder where the file should be: nothing can be written there.
    std::filesystem::create_directories(PathOf("filters.dat"));
    filter_->filterstring->SetText("PRODUCT='Alpha' .AND. TICKETID='T1'");
    // The write fails on the folder. The test expects one message with "could not be written" and
    // the folder left in place.
    filter_->savebtnClick(filter_.get());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], ::testing::HasSubstr("could not be written"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("filters.dat")));
}

}  // namespace
