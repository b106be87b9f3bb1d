// The main window's grids and filters on a small database: what each click narrows, the
// quick-filter texts, the popup and button rules, the state icons and the counters.
#include "AppTestSupport.h"

#include "app/common/FilterText.h"
#include "app/dialogs/SettingsWindow.h"
#include "app/editors/TicketEditor.h"
#include "app/tables/TrackerTables.h"
#include "i18n/LangKit.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Field positions of the tracker tables as ints, for `FillTable` pairs and `Fields(position)`
// lookups.
constexpr int T_ID = static_cast<int>(TTicketField::TICKETID);
constexpr int T_PRODUCT = static_cast<int>(TTicketField::PRODUCT);
constexpr int T_SUBJECT = static_cast<int>(TTicketField::SUBJECT);
constexpr int T_PRIORITY = static_cast<int>(TTicketField::PRIORITY);
constexpr int T_STATUS = static_cast<int>(TTicketField::STATUS);
constexpr int T_COMPLETED = static_cast<int>(TTicketField::COMPLETED);
constexpr int T_ATTACHMENT = static_cast<int>(TTicketField::ATTACHMENT);
constexpr int T_DUE = static_cast<int>(TTicketField::DUE);
constexpr int T_STARTED = static_cast<int>(TTicketField::STARTED);
constexpr int T_REMINDER = static_cast<int>(TTicketField::REMINDERON);
constexpr int T_PERCENT = static_cast<int>(TTicketField::PERCENT);
constexpr int S_PARENT = static_cast<int>(TSubticketField::TICKETID);
constexpr int S_ID = static_cast<int>(TSubticketField::SUBID);
constexpr int S_COMPLETED = static_cast<int>(TSubticketField::COMPLETED);
constexpr int S_DUE = static_cast<int>(TSubticketField::DUE);
constexpr int S_ATTACHMENT = static_cast<int>(TSubticketField::ATTACHMENT);
constexpr int P_NAME = static_cast<int>(TProductField::NAME);
constexpr int P_VERSION = static_cast<int>(TProductField::VERSION);
constexpr int P_CLOSED = static_cast<int>(TProductField::CLOSED);

class GridsFilters : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
        // The clock is fixed at noon of one day (the encoded date plus half a day), so due,
        // started and reminder dates compare against a known today.
        SetClock([] { return EncodeDate(2024, 5, 10) + 0.5; });
        // Alpha appears as an open version 1.0 and a closed version 0.9, and ALPHA is a third,
        // open row. Empty has no tickets, and Beta is closed with only a completed ticket.
        // Together these cover version picks, case folding in lists and the open-only filters.
        FillTable(PathOf("databases/product.dbf"), TTrackerTable::Products,
                  {
                      {{P_NAME, "Alpha"}, {P_VERSION, "1.0"}, {P_CLOSED, "F"}},
                      {{P_NAME, "O'Brien Tools"}, {P_VERSION, "2.0"}, {P_CLOSED, "F"}},
                      {{P_NAME, "Alpha"}, {P_VERSION, "0.9"}, {P_CLOSED, "T"}},
                      {{P_NAME, "Empty"}, {P_VERSION, "1.0"}, {P_CLOSED, "F"}},
                      {{P_NAME, "Beta"}, {P_VERSION, "3.1"}, {P_CLOSED, "T"}},
                      {{P_NAME, "ALPHA"}, {P_VERSION, "1.1"}, {P_CLOSED, "F"}},
                  });
        // T1 and T3 differ in the letter case of their priority and of their web address. T2 is
        // completed, with apostrophes in its subject and an attachment file. T4's attachment
        // starts with http but names a file, and B1 belongs to Beta.
        FillTable(PathOf("databases/Tickets.dbf"), TTrackerTable::Tickets,
                  {
                      {{T_ID, "T1"}, {T_PRODUCT, "Alpha"}, {T_SUBJECT, "Crash"}, {T_PRIORITY, "High"},
                       {T_STATUS, "Open"}, {T_COMPLETED, "F"}, {T_ATTACHMENT, "https://example.org/t1"}},
                      {{T_ID, "T2"}, {T_PRODUCT, "Alpha"}, {T_SUBJECT, "O'Neil's report"}, {T_PRIORITY, "Low"},
                       {T_STATUS, "Closed"}, {T_COMPLETED, "T"}, {T_ATTACHMENT, "notes.txt"}},
                      {{T_ID, "T3"}, {T_PRODUCT, "Alpha"}, {T_SUBJECT, "Slow"}, {T_PRIORITY, "high"},
                       {T_STATUS, "Open"}, {T_COMPLETED, "F"}, {T_ATTACHMENT, "HTTP://EXAMPLE.ORG/T3"},
                       {T_PERCENT, "50"}},
                      {{T_ID, "T4"}, {T_PRODUCT, "O'Brien Tools"}, {T_SUBJECT, "Hang"}, {T_PRIORITY, "High"},
                       {T_STATUS, "Open"}, {T_COMPLETED, "F"}, {T_ATTACHMENT, "httpd.log"}},
                      {{T_ID, "B1"}, {T_PRODUCT, "Beta"}, {T_STATUS, "Closed"}, {T_COMPLETED, "T"}},
                  });
        // T1 has an open S1 with a file and a completed S2 past its due date. T2's S3 is due on
        // the fixed day and carries a web address.
        FillTable(PathOf("databases/Subtickets.dbf"), TTrackerTable::Subtickets,
                  {
                      {{S_PARENT, "T1"}, {S_ID, "S1"}, {S_COMPLETED, "F"}, {S_ATTACHMENT, "notes.txt"}},
                      {{S_PARENT, "T1"}, {S_ID, "S2"}, {S_COMPLETED, "T"}, {S_DUE, "2024-05-01"}},
                      {{S_PARENT, "T2"}, {S_ID, "S3"}, {S_COMPLETED, "F"}, {S_DUE, "2024-05-10"},
                       {S_ATTACHMENT, "https://example.org/s3"}},
                  });
        const int W_SUB = static_cast<int>(TWorktimeField::SUBTICKET);
        // Two entries for T1, one of them under S1, and one for T2. The ticket, sub-ticket and
        // unfiltered views therefore show 2, 1 and 3 entries.
        FillTable(PathOf("databases/Worktime.dbf"), TTrackerTable::Worktime,
                  {
                      {{0, "T1"}},
                      {{0, "T1"}, {W_SUB, "S1"}},
                      {{0, "T2"}},
                  });
        // Only these two attachment names exist as files, so T2, T4 and S1 have attachments on
        // disk while the web addresses do not.
        std::ofstream(PathOf("attachments/notes.txt")) << "notes";
        std::ofstream(PathOf("attachments/httpd.log")) << "log";
    }

    void TearDown() override
    {
        // The clock is shared state and is set back before the base teardown.
        SetClock(nullptr);
        ProgramFolderTest::TearDown();
    }

    Tmainfrm& Open()
    {
        Tmainfrm& window = Start();
        PostStart();
        return window;
    }

    // Moves a table to the record whose field at `position` is `text`.
    static void GoTo(TDataSet& table, int position, const std::string& text)
    {
        // A linear walk from the first record. With no match the table is left at Eof and the
        // assertion reports the sought text. Being in a helper, a failed assertion only leaves the
        // helper, and the calling test carries on.
        table.First();
        while (!table.Eof() && table.Fields().Fields(position)->AsString() != text) {
            table.Next();
        }
        ASSERT_FALSE(table.Eof()) << text;
    }

    // Selects the project as a click on its row does.
    void ClickProject(Tmainfrm& window, const std::string& name, const std::string& version = "")
    {
        // The project table's filter is lifted first so any version can be reached, even one
        // hidden by the open or active boxes. An empty `version` takes the first row with that
        // name.
        window.appsdb->SetFiltered(false);
        window.appsdb->First();
        while (!window.appsdb->Eof() &&
               !(window.appsdb->Fields().Fields(P_NAME)->AsString() == name &&
                 (version.empty() || window.appsdb->Fields().Fields(P_VERSION)->AsString() == version))) {
            window.appsdb->Next();
        }
        ASSERT_FALSE(window.appsdb->Eof()) << name;
        // The grid's click handler runs on the record where the walk stopped, just as it would
        // after a real click on that row.
        window.productgrid->OnCellClick(nullptr);
    }

    void ClickTicket(Tmainfrm& window, const std::string& id)
    {
        GoTo(*window.maindb, T_ID, id);
        window.maingrid->OnCellClick(nullptr);
    }

    static std::vector<std::string> Ids(TDataSet& table, int position = 0)
    {
        std::vector<std::string> ids;
        // Every visible record's field at `position` is collected. The cursor is then put back on
        // the first record, so callers that need their row again must save `RecNo` before calling.
        table.First();
        while (!table.Eof()) {
            ids.push_back(table.Fields().Fields(position)->AsString());
            table.Next();
        }
        table.First();
        return ids;
    }

    static bool Enabled(Tmainfrm& window, const char* name) { return window.Get<TControl>(name)->Enabled(); }
    static bool ItemEnabled(Tmainfrm& window, const char* name) { return window.Get<TMenuItem>(name)->Enabled(); }
    static std::string Text(Tmainfrm& window, const char* name) { return window.Get<TEdit>(name)->Text(); }
};

TEST(FilterText, QuotesAreDoubledAndOnlyWebAddressesPass)
{
    // Each apostrophe in the value is doubled inside the quotes.
    EXPECT_EQ(FieldEqualsFilter("NAME", "O'Brien"), "NAME='O''Brien'");
    // A value of two apostrophes becomes four inside the outer pair, six in all, and the operator
    // is placed between name and value as given.
    EXPECT_EQ(FieldFilter("PRIORITY", "<>", "''"), "PRIORITY<>''''''");
    // An empty value still gives a quoted empty string.
    EXPECT_EQ(FieldEqualsFilter("JOB", ""), "JOB=''");
    // Only http or https followed by "//" and a host pass, in either letter case, and a space
    // later in the address is allowed. A bare scheme, a missing slash pair, another scheme, a file
    // name starting with http and the empty text all fail.
    const std::pair<const char*, bool> addresses[] = {
        {"https://example.org", true}, {"http://example.org/a b", true}, {"HTTP://EXAMPLE.ORG", true},
        {"httpd.log", false},          {"http:evil", false},             {"https://", false},
        {"file:///etc/passwd", false}, {"", false},
    };
    for (const auto& [text, expected] : addresses) {
        EXPECT_EQ(IsWebAddress(text), expected) << text;
    }
}

TEST_F(GridsFilters, ProjectTicketAndSubTicketClicksNarrowTheDependentTables)
{
    Tmainfrm& window = Open();
    // A stale column and value are set first, so the project click is seen to reset both.
    window.fieldlist->SetItemIndex(3);
    window.filtervalue->Items().Add("stale");
    window.filtervalue->SetText("stale");

    // Alpha 1.0 is clicked, but the tickets are filtered by name only, so all three Alpha tickets
    // show.
    ClickProject(window, "Alpha", "1.0");
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha'");
    EXPECT_EQ(Ids(*window.maindb), (std::vector<std::string>{"T1", "T2", "T3"}));
    EXPECT_EQ(window.fieldlist->ItemIndex(), 0);
    EXPECT_EQ(window.filtervalue->Items().Count(), 0);
    EXPECT_EQ(window.filtervalue->Text(), "");
    EXPECT_EQ(window.sb_panel->Panels().Items(4)->Text(), "PROJECT: Alpha");
    EXPECT_TRUE(Enabled(window, "editproductbtn"));
    EXPECT_TRUE(Enabled(window, "newticketbtn"));
    // T1 and T3 are open and T2 is completed, so the open count is 2.
    EXPECT_EQ(Text(window, "openticket"), "2");
    EXPECT_EQ(Text(window, "opensubticket"), "1");  // T1 has S1 open, S2 completed
    // The sub-ticket table follows the first ticket of the project, which is T1.
    EXPECT_EQ(window.subdb->Filter(), "TICKETID='T1'");
    EXPECT_EQ(Ids(*window.subdb, S_ID), (std::vector<std::string>{"S1", "S2"}));

    ClickTicket(window, "T2");
    // Panel 1 shows the current ticket's position and the table's record count; T2 is second.
    EXPECT_EQ(window.sb_panel->Panels().Items(1)->Text(), "2 / " + std::to_string(window.maindb->RecordCount()));
    EXPECT_EQ(window.subdb->Filter(), "TICKETID='T2'");
    // The work-time table follows the clicked ticket; T2 has one of the three entries.
    EXPECT_EQ(window.workdb->Filter(), "TICKETID='T2'");
    EXPECT_EQ(Ids(*window.workdb).size(), 1u);
    EXPECT_EQ(Text(window, "opensubticket"), "1");
    EXPECT_FALSE(Enabled(window, "sub_btn_edit"));
    EXPECT_TRUE(Enabled(window, "main_btn_edit"));
    EXPECT_TRUE(Enabled(window, "addticketworkbtn"));

    ClickTicket(window, "T1");
    GoTo(*window.subdb, S_ID, "S1");
    window.subgrid->OnCellClick(nullptr);
    // A sub-ticket click narrows work time by both keys, leaving the one entry of T1's two that is
    // booked on S1.
    EXPECT_EQ(window.workdb->Filter(), "TICKETID='T1' and SUBTICKET='S1'");
    EXPECT_EQ(Ids(*window.workdb, static_cast<int>(TWorktimeField::SUBTICKET)), (std::vector<std::string>{"S1"}));
    EXPECT_TRUE(Enabled(window, "sub_btn_edit"));
    // Panel 3 shows the sub-ticket's position in the same "n / count" form; S1 is first.
    EXPECT_EQ(window.sb_panel->Panels().Items(3)->Text(), "1 / " + std::to_string(window.subdb->RecordCount()));

    // The filter switches show every entry and come back to the ticket's.
    window.Get<TControl>("yesnobtn")->Click();
    // The first press shows all three work-time entries, and the second brings back the sub-ticket
    // filter with its one entry.
    EXPECT_EQ(Ids(*window.workdb).size(), 3u);
    window.Get<TControl>("yesnobtn")->Click();
    EXPECT_EQ(Ids(*window.workdb).size(), 1u);
    window.Get<TControl>("nofilterbtn")->Click();
    EXPECT_EQ(Ids(*window.subdb, S_ID).size(), 3u);
    window.Get<TControl>("nofilterbtn")->Click();
    EXPECT_EQ(Ids(*window.subdb, S_ID), (std::vector<std::string>{"S1", "S2"}));
}

TEST_F(GridsFilters, CountersOfProjectsWithAndWithoutTickets)
{
    Tmainfrm& window = Open();
    // A project whose name has an apostrophe is filtered for exactly that name.
    ClickProject(window, "O'Brien Tools");
    // The apostrophe in the project name is doubled in the filter, so exactly that project's
    // ticket T4 is shown.
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='O''Brien Tools'");
    EXPECT_EQ(Ids(*window.maindb), (std::vector<std::string>{"T4"}));
    EXPECT_EQ(Text(window, "openticket"), "1");
    EXPECT_EQ(Text(window, "opensubticket"), "");  // T4 has no sub-ticket
    // `Boxes()` collects the message boxes shown; none is expected for a project with one ticket
    // and no sub-tickets.
    EXPECT_TRUE(Boxes().empty());

    ClickProject(window, "Empty");
    EXPECT_EQ(Text(window, "openticket"), "0");
    EXPECT_EQ(Text(window, "opensubticket"), "");
    // A project without tickets leaves the sub-ticket table filtered by an empty id, so it shows
    // nothing.
    EXPECT_EQ(window.subdb->Filter(), "TICKETID=''");

    // The counter keeps a quick filter and leaves the grid on the first ticket.
    ClickProject(window, "Alpha", "1.0");
    ClickTicket(window, "T3");
    // The open Alpha tickets under this filter are T1 and T3, hence the count of 2. Counting also
    // puts the cursor on T1, although T3 was clicked.
    window.ApplyFilter(*window.maindb, "PRODUCT='Alpha' and STATUS='Open'");
    window.CountOpenTickets();
    EXPECT_EQ(Text(window, "openticket"), "2");
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' and STATUS='Open'");
    EXPECT_EQ(window.maindb->Fields().Fields(T_ID)->AsString(), "T1");

    // No project on screen: a click does nothing and the counter keeps its text.
    window.ApplyFilter(*window.appsdb, "NAME='nothing'");
    window.Get<TEdit>("openticket")->SetText("7");
    window.productgrid->OnCellClick(nullptr);
    EXPECT_EQ(Text(window, "openticket"), "7");
}

// The quick filter's values and the open-ticket count come from one pass over the tickets that
// the window keeps while nothing changes: every change of the tickets is read again.
TEST_F(GridsFilters, TheQuickFilterAndTheCounterFollowEveryChangeOfTheTickets)
{
    Tmainfrm& window = Open();
    ClickProject(window, "Alpha", "1.0");
    const int priority = window.fieldlist->Items().IndexOf("PRIORITY");
    // Choosing the column and running its change handler rebuilds the value list; `Text` joins the
    // items with CRLF.
    auto listPriorities = [&] {
        window.fieldlist->SetItemIndex(priority);
        window.fieldlist->OnChange(window.fieldlist);
        return window.filtervalue->Items().Text();
    };
    // Each edit is made through the window's own ticket table with `Edit` and `Post`, the same way
    // an editor changes a ticket.
    auto editTicket = [&](const std::string& id, int position, const std::string& text) {
        GoTo(*window.maindb, T_ID, id);
        window.maindb->Edit();
        window.maindb->Fields().Fields(position)->SetAsString(text);
        window.maindb->Post();
    };
    // T1's High and T3's high fold into the first one seen, and T2 adds Low.
    EXPECT_EQ(listPriorities(), "High\r\nLow\r\n");
    window.CountOpenTickets();
    EXPECT_EQ(Text(window, "openticket"), "2");

    // Listed again unchanged, the list keeps its values and lets go of the chosen one.
    window.filtervalue->SetItemIndex(1);
    EXPECT_EQ(listPriorities(), "High\r\nLow\r\n");
    EXPECT_EQ(window.filtervalue->ItemIndex(), -1);
    EXPECT_EQ(window.filtervalue->Text(), "");
    EXPECT_EQ(window.filtervalue->ComboWidget()->count(), 2);

    struct TStep {
        const char* Name;
        std::function<void()> Change;
        const char* Values;
        const char* Open;
    };
    // Traced on Alpha: T2 becomes Urgent, so the list is High, Urgent and T1 and T3 are open.
    // Completing T1 leaves one open. Adding T5 with Later brings the count back to 2. Deleting T1
    // makes T3's high the first of its kind, so it is listed in its own case. Moving T3 to Beta
    // leaves Urgent and Later with only T5 open.
    const TStep steps[] = {
        {"a value edited", [&] { editTicket("T2", T_PRIORITY, "Urgent"); }, "High\r\nUrgent\r\n", "2"},
        {"a ticket completed", [&] { editTicket("T1", T_COMPLETED, "T"); }, "High\r\nUrgent\r\n", "1"},
        {"a ticket added",
         [&] {
             window.maindb->Append();
             window.maindb->Fields().Fields(T_ID)->SetAsString("T5");
             window.maindb->Fields().Fields(T_PRODUCT)->SetAsString("Alpha");
             window.maindb->Fields().Fields(T_PRIORITY)->SetAsString("Later");
             window.maindb->Fields().Fields(T_COMPLETED)->SetAsString("F");
             window.maindb->Post();
         },
         "High\r\nUrgent\r\nLater\r\n", "2"},
        {"a ticket deleted",
         [&] {
             GoTo(*window.maindb, T_ID, "T1");
             window.maindb->Delete();
         },
         "Urgent\r\nhigh\r\nLater\r\n", "2"},
        {"a ticket of the project moved to another",
         [&] { editTicket("T3", T_PRODUCT, "Beta"); }, "Urgent\r\nLater\r\n", "1"},
        {"the table changed by another program while it was closed",
         [&] {
             // The window's table is closed while a second handle edits T5 in the same file, then
             // reopened. Only a fresh read of the tickets can show Soon and the completed T5,
             // giving an open count of 0.
             window.maindb->Close();
             TXbSmartDBF other(nullptr);
             // The second handle is set up as a tracker table before it is given the file name and
             // opened.
             ConfigureTrackerTable(other, false);
             other.DBFFileName = PathOf("databases/Tickets.dbf");
             other.Open();
             GoTo(other, T_ID, "T5");
             other.Edit();
             other.Fields().Fields(T_PRIORITY)->SetAsString("Soon");
             other.Fields().Fields(T_COMPLETED)->SetAsString("T");
             other.Post();
             other.Close();
             window.maindb->Open();
         },
         "Urgent\r\nSoon\r\n", "0"},
    };
    for (const TStep& step : steps) {
        // The step's name is added to any failure message inside the loop.
        SCOPED_TRACE(step.Name);
        step.Change();
        EXPECT_EQ(listPriorities(), step.Values);
        window.CountOpenTickets();
        EXPECT_EQ(Text(window, "openticket"), step.Open);
    }
    EXPECT_TRUE(Boxes().empty());
}

// A language switch sets every list's items anew; the lists keep the items chosen in them, and
// a quick filter never builds its text from an empty operator.
TEST_F(GridsFilters, ALanguageSwitchKeepsTheChosenOperatorAndTheQuickFilterWorks)
{
    // Both language files are copied from the source tree into the program folder's language
    // folder, where the program looks for them.
    std::filesystem::create_directories(PathOf("language"));
    for (const char* name : {"English.lng", "German.lng"}) {
        std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/language/" + name,
                                   PathOf(std::string("language/") + name));
    }
    Ini().WriteString("Settings", "Language", "English.lng");
    Tmainfrm& window = Open();
    ClickProject(window, "Alpha");
    window.fieldlist->SetItemIndex(window.fieldlist->Items().IndexOf("STATUS"));
    window.fieldlist->OnChange(window.fieldlist);
    window.operation->SetItemIndex(window.operation->Items().IndexOf("<>"));

    // Switching to German and back sets every list's items anew, so the checks below see whether
    // each list's chosen entry survived.
    window.LanguageManager()->SetCurrentLang("German");
    window.LanguageManager()->SetCurrentLang("English");
    EXPECT_EQ(window.fieldlist->Text(), "STATUS");
    EXPECT_EQ(window.operation->Text(), "<>");
    window.filtervalue->SetText("Open");
    window.filtervalue->OnChange(window.filtervalue);
    // The `<>` chosen before the switches is still used, and only the completed T2 is not Open.
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' and STATUS<>'Open'");
    EXPECT_EQ(Ids(*window.maindb), std::vector<std::string>{"T2"});

    // An operator list without a choice falls back to "=".
    window.operation->SetItemIndex(-1);
    window.filtervalue->OnChange(window.filtervalue);
    // The empty operator is replaced by "=" in the list itself as well as in the filter.
    EXPECT_EQ(window.operation->Text(), "=");
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' and STATUS='Open'");
    EXPECT_TRUE(Boxes().empty());
}

// The language file sets the status bar's project panel to its bare prefix; after a switch from
// the settings window the panel names the active project again, as after a project change.
TEST_F(GridsFilters, ALanguageSwitchKeepsTheActiveProjectInTheStatusBar)
{
    std::filesystem::create_directories(PathOf("language"));
    for (const char* name : {"English.lng", "German.lng", "German.mes"}) {
        std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/language/" + name,
                                   PathOf(std::string("language/") + name));
    }
    Tmainfrm& window = Open();
    ClickProject(window, "O'Brien Tools");
    // The settings window is made the global `settingsfrm` while it is used, and that pointer is
    // cleared before the unique pointer frees it.
    auto settings = std::make_unique<Tsettingsfrm>(Application);
    settingsfrm = settings.get();
    // `FormShow` is run directly so the window sets itself up without being shown modally.
    settings->FormShow(settings.get());

    const struct {
        const char* File;
        const char* MainPanel;
    } switches[] = {{"German.lng", "HAUPT"}, {"English.lng", "MAIN"}};
    for (const auto& to : switches) {
        SCOPED_TRACE(to.File);
        // The file dialog opened by the language button is answered with that language file's
        // path.
        script_->Answer(TDialogAnswer{TModalResult::mrOk, PathOf(std::string("language/") + to.File), clBlack, 0});
        settings->langbtnClick(settings.get());
        // Panel 0 carries the language file's caption for the main panel, so the expected text
        // proves the file was applied.
        EXPECT_EQ(window.sb_panel->Panels().Items(0)->Text(), to.MainPanel) << "the language was applied";
        // Panel 4 shows the bare prefix from the language file unless the window fills in the
        // active project again after the switch.
        EXPECT_EQ(window.sb_panel->Panels().Items(4)->Text(), "PROJECT: O'Brien Tools");
    }
    settingsfrm = nullptr;
    settings.reset();
    // The language core is process-wide state, so its folder is set back to empty.
    GetLangCore()->SetLangsDir("");
}

TEST_F(GridsFilters, QuickFilterTexts)
{
    struct TCase {
        const char* Project;  // "" = no project on screen
        const char* Column;
        const char* Operator;
        const char* Value;
        const char* Filter;
        std::vector<std::string> Tickets;
    };
    const TCase cases[] = {
        {"Alpha", "PRIORITY", "=", "High", "PRODUCT='Alpha' and PRIORITY='High'", {"T1"}},
        {"Alpha", "STATUS", "<>", "Open", "PRODUCT='Alpha' and STATUS<>'Open'", {"T2"}},
        {"Alpha", "SUBJECT", "=", "O'Neil's report", "PRODUCT='Alpha' and SUBJECT='O''Neil''s report'", {"T2"}},
        {"Alpha", "SUBJECT", ">=", "Slow", "PRODUCT='Alpha' and SUBJECT>='Slow'", {"T3"}},
        {"O'Brien Tools", "STATUS", "=", "Open", "PRODUCT='O''Brien Tools' and STATUS='Open'", {"T4"}},
        {"", "STATUS", "<>", "Open", "STATUS='Open'", {"T1", "T3", "T4"}},
        {"", "PRIORITY", "<", "High", "PRIORITY='High'", {"T1", "T4"}},
    };
    Tmainfrm& window = Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Filter);
        if (*c.Project != '\0') {
            ClickProject(window, c.Project);
        } else {
            // Emptying the project table stands for no project on screen.
            window.ApplyFilter(*window.appsdb, "NAME='nothing'");
        }
        const int column = window.fieldlist->Items().IndexOf(c.Column);
        // Index 0 is the empty column, so a real column must be found above it.
        ASSERT_GT(column, 0);
        window.fieldlist->SetItemIndex(column);
        window.fieldlist->OnChange(window.fieldlist);
        window.operation->SetItemIndex(window.operation->Items().IndexOf(c.Operator));
        window.filtervalue->SetText(c.Value);
        window.filtervalue->OnChange(window.filtervalue);
        EXPECT_EQ(window.maindb->Filter(), c.Filter);
        EXPECT_EQ(Ids(*window.maindb), c.Tickets);
    }
    EXPECT_TRUE(Boxes().empty());

    // The value list holds the column's values once each (letter case ignored), in order.
    ClickProject(window, "Alpha");
    window.fieldlist->SetItemIndex(window.fieldlist->Items().IndexOf("PRIORITY"));
    window.fieldlist->OnChange(window.fieldlist);
    // T1's High and T3's high fold into one entry, in first-seen order.
    EXPECT_EQ(window.filtervalue->Items().Text(), "High\r\nLow\r\n");
    // Listing a column's values leaves the ticket filter at the project alone.
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha'");
    // The empty column shows the whole project and empties the value list; so does an
    // emptied column with a value.
    window.filtervalue->SetText("Low");
    // The column is emptied while "Low" is still typed; the value's change handler then has to
    // drop the value rather than filter by it.
    window.fieldlist->SetItemIndex(0);
    window.filtervalue->OnChange(window.filtervalue);
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha'");
    EXPECT_EQ(window.filtervalue->Items().Count(), 0);
    EXPECT_EQ(window.filtervalue->Text(), "");

    // The menu item shows the current filter text in a message box.
    window.Get<TMenuItem>("ShowFilterString1")->Click();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"PRODUCT='Alpha'"}));
}

TEST_F(GridsFilters, AFilterTheEngineRefusesRunsRemoveFilter)
{
    Tmainfrm& window = Open();
    ClickProject(window, "Alpha");
    // A typed value the logical column cannot take.
    window.fieldlist->SetItemIndex(window.fieldlist->Items().IndexOf("COMPLETED"));
    window.fieldlist->OnChange(window.fieldlist);
    // COMPLETED is a logical column, so a text that is no truth value makes the engine refuse the
    // filter. The window shows the engine's message, sets the column back to the empty entry and
    // keeps the project filter active.
    window.filtervalue->SetText("maybe");
    window.filtervalue->OnChange(window.filtervalue);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "'maybe' is not a valid floating point value");
    EXPECT_EQ(window.fieldlist->ItemIndex(), 0);
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha'");
    EXPECT_TRUE(window.maindb->Filtered());
    EXPECT_EQ(Ids(*window.maindb), (std::vector<std::string>{"T1", "T2", "T3"}));
}

TEST_F(GridsFilters, CompletionShortcuts)
{
    Tmainfrm& window = Open();
    ClickProject(window, "Alpha");
    // The shortcut fills column, operator and value as the quick filter would, using the value
    // True.
    window.Get<TMenuItem>("Completedgreen1")->Click();
    EXPECT_EQ(window.fieldlist->Text(), "COMPLETED");
    EXPECT_EQ(window.operation->Text(), "=");
    EXPECT_EQ(window.filtervalue->Text(), "True");
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' and COMPLETED='True'");
    window.Get<TMenuItem>("Incompletedredyellowandblue1")->Click();
    // The incomplete shortcut uses the same column and operator with the value False.
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Alpha' and COMPLETED='False'");
    EXPECT_TRUE(Boxes().empty());

    // No completed ticket: the column changes, the tickets stay unfiltered by completion.
    ClickProject(window, "O'Brien Tools");
    window.Get<TMenuItem>("Completedgreen1")->Click();
    EXPECT_EQ(window.fieldlist->Text(), "COMPLETED");
    // The column still switches to COMPLETED, but the filter keeps only the project part.
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='O''Brien Tools'");

    // Every ticket completed: message 61.
    ClickProject(window, "Beta");
    window.Get<TMenuItem>("Incompletedredyellowandblue1")->Click();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"There is no incomplete record found!"}));
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Beta'");

    // Removing the filter sets the column back to the empty entry and clears the value list.
    window.Get<TMenuItem>("RemoveFilter1")->Click();
    EXPECT_EQ(window.fieldlist->ItemIndex(), 0);
    EXPECT_EQ(window.filtervalue->Items().Count(), 0);
}

TEST_F(GridsFilters, ProjectListBoxesListAndContactFilters)
{
    // One job holds an apostrophe, so the contact filter must double it to match exactly one
    // contact.
    FillTable(PathOf("databases/Contacts.dbf"), TTrackerTable::Contacts,
              {{{0, "Ann"}, {1, "Developer"}}, {{0, "Bob"}, {1, "Tester"}}, {{0, "D'Arcy"}, {1, "Developer's aide"}}});
    // The Priority item carries T in its sixth field and the two Job items carry F. The last check
    // expects the delete button off on the first record, which is that Priority item.
    FillTable(PathOf("databases/Lists.dbf"), TTrackerTable::Lists,
              {{{0, "2"}, {1, "Priority"}, {2, "High"}, {5, "T"}},
               {{0, "8"}, {1, "Job"}, {2, "Tester"}, {5, "F"}},
               {{0, "8"}, {1, "Job"}, {2, "Developer's aide"}, {5, "F"}}});
    Tmainfrm& window = Open();
    auto* showopen = window.Get<TCheckBox>("showopen");
    auto* showactive = window.Get<TCheckBox>("showactive");
    struct TCase {
        bool Open;
        bool Active;
        const char* Filter;
        size_t Versions;  // the rows the project list shows
    };
    // Open adds `CLOSED= False`, and Active adds the clicked project's name. Both give that
    // project's single open version. Open alone leaves the four rows that are not closed: Alpha
    // 1.0, the clicked project, Empty and ALPHA. Neither box shows all six rows.
    const TCase cases[] = {
        {true, true, "NAME='O''Brien Tools' and CLOSED= False", 1},
        {false, true, "NAME='O''Brien Tools'", 1},
        {true, false, "CLOSED= False", 4},
        {false, false, "", 6},  // every version, after the boxes narrowed the list before
    };
    // The boxes are set quietly and the handler runs once, as after a click on one of them.
    const TNotifyEvent handler = showopen->OnClick;
    showopen->OnClick = nullptr;
    showactive->OnClick = nullptr;
    for (const TCase& c : cases) {
        ClickProject(window, "O'Brien Tools");
        window.filtervalue->Items().Add("stale");
        showopen->SetChecked(c.Open);
        showactive->SetChecked(c.Active);
        // One call with `showactive` as sender applies both boxes at once, since the same handler
        // serves both.
        handler(showactive);
        EXPECT_EQ(window.appsdb->Filter(), c.Filter);
        EXPECT_TRUE(window.appsdb->Filtered());
        // `RecNo` is saved because `Ids` walks the table and leaves it on the first record.
        const int project = window.appsdb->RecNo();
        EXPECT_EQ(Ids(*window.appsdb, P_NAME).size(), c.Versions);
        window.appsdb->SetRecNo(project);
        EXPECT_EQ(window.maindb->Filter(), "PRODUCT='O''Brien Tools'");
        // The "stale" entry added before each case is gone, so every change of the boxes clears
        // the value list.
        EXPECT_EQ(window.filtervalue->Items().Count(), 0);
        // The open box's state is written to the ini as "1" or "0".
        EXPECT_EQ(Ini().ReadString("Settings", "ShowOpen", ""), c.Open ? "1" : "0");
    }
    showopen->OnClick = handler;
    showactive->OnClick = handler;
    // The handlers are back and the last case left both boxes off, so checking Active runs the
    // handler and narrows the list to the clicked project's one version.
    showactive->SetChecked(true);
    EXPECT_EQ(Ids(*window.appsdb, P_NAME), (std::vector<std::string>{"O'Brien Tools"}));

    window.tabs->SetActivePageIndex(5);  // offers the jobs
    auto* contactfilter = window.Get<TComboBox>("contactfilter");
    contactfilter->SetItemIndex(contactfilter->Items().IndexOf("Developer's aide"));
    contactfilter->OnChange(contactfilter);
    EXPECT_EQ(window.contactdb->Filter(), "JOB='Developer''s aide'");
    EXPECT_EQ(Ids(*window.contactdb), (std::vector<std::string>{"D'Arcy"}));
    // Index 0, the empty entry, removes the contact filter entirely.
    contactfilter->SetItemIndex(0);
    contactfilter->OnChange(contactfilter);
    EXPECT_FALSE(window.contactdb->Filtered());

    window.tabs->SetActivePageIndex(6);
    auto* listfilter = window.Get<TComboBox>("cb_listfilter");
    listfilter->SetItemIndex(listfilter->Items().IndexOf("Job"));
    listfilter->OnChange(listfilter);
    EXPECT_EQ(window.listdb->Filter(), "LISTNAME='Job'");
    // Both Job items are listed in table order; the Priority item is filtered out.
    EXPECT_EQ(Ids(*window.listdb, 2), (std::vector<std::string>{"Tester", "Developer's aide"}));
    window.listgrid->OnCellClick(nullptr);
    // A Job item may be deleted, so the delete button comes on after the click.
    EXPECT_TRUE(Enabled(window, "deletelist"));
    window.tabs->SetActivePageIndex(5);  // leaving the page removes the list filter
    EXPECT_FALSE(window.listdb->Filtered());
    EXPECT_EQ(listfilter->Text(), "");
    window.listdb->First();
    window.listgrid->OnCellClick(nullptr);
    EXPECT_FALSE(Enabled(window, "deletelist"));  // "High" may not be deleted
}

TEST_F(GridsFilters, AttachmentAndLinkButtons)
{
    struct TCase {
        const char* Ticket;
        bool Attach;
        bool Link;
        std::vector<std::string> OpenedByAttach;
        std::vector<std::string> OpenedByLink;
    };
    Tmainfrm& window = Open();
    const std::string notes = PathOf("attachments/notes.txt");
    const std::string log = PathOf("attachments/httpd.log");
    const TCase cases[] = {
        {"T1", false, true, {}, {"https://example.org/t1"}},
        {"T2", true, false, {notes}, {}},
        {"T3", false, false, {}, {"HTTP://EXAMPLE.ORG/T3"}},  // capitals: the button stays off
        {"T4", true, true, {log}, {}},                          // a file named http...: not a web address
        {"B1", false, false, {}, {}},
    };
    // The ticket table is unfiltered so B1, which belongs to another project, can be reached.
    window.maindb->SetFiltered(false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ticket);
        ClickTicket(window, c.Ticket);
        EXPECT_EQ(Enabled(window, "main_btn_attach"), c.Attach);
        EXPECT_EQ(Enabled(window, "main_btn_link"), c.Link);
        opened_.clear();
        window.Get<TMenuItem>("Openattachment1")->Click();
        // Both the popup item and the button handler are run, so a ticket with a file opens it
        // twice. The handler is called directly even when the button is off, and tickets without a
        // file open nothing either way.
        window.main_btn_attachClick(nullptr);
        std::vector<std::string> targets;
        for (const TOpenedTarget& target : opened_) targets.push_back(target.Target);
        std::vector<std::string> twice = c.OpenedByAttach;
        twice.insert(twice.end(), c.OpenedByAttach.begin(), c.OpenedByAttach.end());
        EXPECT_EQ(targets, twice);
        opened_.clear();
        // The link handler follows its own rule, apart from the button's state. It opens T3's
        // capitalised address although the button is off, and opens nothing for T4's file name
        // although the button is on.
        window.main_btn_linkClick(nullptr);
        targets.clear();
        for (const TOpenedTarget& target : opened_) targets.push_back(target.Target);
        EXPECT_EQ(targets, c.OpenedByLink);
    }

    // The sub-ticket table is unfiltered so S3, which belongs to T2, can be reached after T1's
    // sub-tickets.
    window.subdb->SetFiltered(false);
    GoTo(*window.subdb, S_ID, "S1");
    window.subgrid->OnCellClick(nullptr);
    EXPECT_TRUE(Enabled(window, "sub_btn_attach"));
    EXPECT_FALSE(Enabled(window, "sub_btn_link"));
    GoTo(*window.subdb, S_ID, "S3");
    window.subgrid->OnCellClick(nullptr);
    EXPECT_FALSE(Enabled(window, "sub_btn_attach"));
    EXPECT_TRUE(Enabled(window, "sub_btn_link"));
    opened_.clear();
    window.Get<TControl>("sub_btn_link")->Click();
    ASSERT_EQ(opened_.size(), 1u);
    // The button's click opens S3's web address exactly once.
    EXPECT_EQ(opened_[0].Target, "https://example.org/s3");
}

TEST_F(GridsFilters, AnExecutableAttachmentGoesToTheDesktopOpenerAndIsNeverRun)
{
    // The attachment is a script with the execute bit (as files from other file systems often
    // have it); a stand-in for the desktop's opener on PATH records what it was given.
    const std::string bin = PathOf("bin");
    std::filesystem::create_directories(bin);
    const std::string ran = PathOf("attachment-ran");
    const std::string handed = PathOf("opener-got");
    const auto writeScript = [](const std::string& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    // If the attachment were run, it would write its marker through a .part file and a rename, so
    // a half-written marker never counts.
    writeScript(PathOf("attachments/notes.txt"), "echo ran > '" + ran + ".part'; mv '" + ran + ".part' '" + ran + "'\n");
    // The `xdg-open` on PATH writes the argument it was given in the same way.
    writeScript(bin + "/xdg-open", "echo \"$1\" > '" + handed + ".part'; mv '" + handed + ".part' '" + handed + "'\n");
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The bin folder is put first on PATH, so the name `xdg-open` resolves to this script.
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    SetOpener(nullptr);

    Tmainfrm& window = Open();
    window.maindb->SetFiltered(false);
    ClickTicket(window, "T2");
    window.Get<TMenuItem>("Openattachment1")->Click();
    // Whichever way it went, one of the two files appears; the deadline only guards against a
    // machine that never starts either.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!FileExists(ran) && !FileExists(handed) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // PATH is set back as soon as the wait ends, before any check can fail.
    setenv("PATH", path.c_str(), 1);
    // The marker must not exist: the attachment was handed to the opener and not executed, despite
    // its execute bit.
    EXPECT_FALSE(FileExists(ran));
    // The opener received the attachment's full path as its one argument, followed by the newline
    // from `echo`.
    EXPECT_EQ(ReadFile("opener-got"), PathOf("attachments/notes.txt") + "\n");
}

TEST_F(GridsFilters, DoubleClickRunsTheEditButtonEvenWhenDisabled)
{
    Tmainfrm& window = Open();
    window.subdb->SetFiltered(false);
    window.workdb->SetFiltered(false);
    struct TCase {
        const char* Grid;
        const char* Button;
        bool Runs;  // false: the grid's table is empty
    };
    // The contact, list and code tables are empty in this fixture, so double-clicking their grids
    // runs nothing.
    const TCase cases[] = {
        {"productgrid", "editproductbtn", true}, {"maingrid", "main_btn_edit", true},
        {"subgrid", "sub_btn_edit", true},       {"workgrid", "editworkbtn", true},
        {"contactgrid", "editcontact", false},   {"listgrid", "editlist", false},
        {"codegrid", "editcodebtn", false},
    };
    for (const TCase& c : cases) {
        int clicks = 0;
        auto* button = window.Get<TControl>(c.Button);
        // The button is disabled and its handler is swapped for a counter. A count of one shows
        // that the double-click called the handler itself, whatever the button's state.
        button->SetEnabled(false);
        button->OnClick = [&clicks](TObject*) { ++clicks; };
        auto* grid = window.Get<TDBGrid>(c.Grid);
        grid->OnDblClick(grid);
        EXPECT_EQ(clicks, c.Runs ? 1 : 0) << c.Grid;
    }
}

TEST_F(GridsFilters, PopupEnableMatrix)
{
    Tmainfrm& window = Open();
    const char* const ticketItems[] = {"Add1", "Edit1", "Delete1", "Openattachment1", "TableSetup1", "Export1",
                                       "Addasubtickettothisactivity1", "Addworktimeentrytothisactivity1"};
    struct TCase {
        const char* Situation;
        std::vector<bool> Enabled;  // in the order of ticketItems
    };
    // Runs the popup's open handler, which sets the items' states, then reads each item's
    // `Enabled` in the order of `ticketItems`.
    auto state = [&] {
        std::vector<bool> enabled;
        window.mainpopupPopup(nullptr);
        for (const char* item : ticketItems) enabled.push_back(ItemEnabled(window, item));
        return enabled;
    };
    ClickProject(window, "Alpha");
    GoTo(*window.maindb, T_ID, "T2");  // attachment file present
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, true, true, true, true, true}));
    EXPECT_TRUE(Enabled(window, "main_btn_edit"));
    GoTo(*window.maindb, T_ID, "T1");  // a web link is no file
    EXPECT_EQ(state(), (std::vector<bool>{true, true, true, false, true, true, true, true}));
    window.ApplyFilter(*window.maindb, "PRODUCT='nothing'");
    // With no ticket visible, only Add and TableSetup stay on.
    EXPECT_EQ(state(), (std::vector<bool>{true, false, false, false, true, false, false, false}));

    const char* const subItems[] = {"Add2", "Edit2", "Delete2", "Openattachment2", "Addworktimeentrytothisactivity2",
                                    "TableSetup2", "Export2"};
    auto subState = [&] {
        std::vector<bool> enabled;
        window.subpopupPopup(nullptr);
        for (const char* item : subItems) enabled.push_back(ItemEnabled(window, item));
        return enabled;
    };
    window.subdb->SetFiltered(false);
    GoTo(*window.subdb, S_ID, "S1");
    EXPECT_EQ(subState(), (std::vector<bool>{true, true, true, true, true, true, true}));
    GoTo(*window.subdb, S_ID, "S2");
    // S2 has no attachment, so only Openattachment2 goes off.
    EXPECT_EQ(subState(), (std::vector<bool>{true, true, true, false, true, true, true}));

    window.maindb->Close();
    window.subdb->Close();
    // With the tables closed, every item is off, Add and TableSetup included.
    EXPECT_EQ(state(), std::vector<bool>(8, false));
    EXPECT_EQ(subState(), std::vector<bool>(7, false));
}

TEST_F(GridsFilters, StateIconsFollowTheirRuleOrder)
{
    // Today is 2024-05-10.
    FillTable(PathOf("databases/Tickets.dbf"), TTrackerTable::Tickets,
              {
                  {{T_ID, "I0"}, {T_PRODUCT, "Icons"}, {T_COMPLETED, "T"}, {T_DUE, "2024-01-01"}},
                  {{T_ID, "I4"}, {T_PRODUCT, "Icons"}, {T_DUE, "2024-05-10"}, {T_REMINDER, "2024-05-01"}},
                  {{T_ID, "I3"}, {T_PRODUCT, "Icons"}, {T_DUE, "2024-05-11"}, {T_REMINDER, "2024-05-09"}},
                  {{T_ID, "I1"}, {T_PRODUCT, "Icons"}, {T_STARTED, "2024-06-01"}, {T_REMINDER, "2024-05-11"}},
                  {{T_ID, "I2"}, {T_PRODUCT, "Icons"}, {T_DUE, "2030-01-01"}},
              });
    Tmainfrm& window = Open();
    window.ApplyFilter(*window.maindb, "PRODUCT='Icons'");
    // Each id's digit is the icon it must get. Completed beats a past due date (I0), and a due
    // date reached beats an earlier reminder (I4). A reminder reached with the due date still
    // ahead gives 3 (I3), a start still ahead gives 1 (I1), and a far due date gives 2 (I2).
    for (const char* id : {"I0", "I1", "I2", "I3", "I4"}) {
        GoTo(*window.maindb, T_ID, id);
        EXPECT_EQ(window.TicketStateIcon(), id[1] - '0') << id;
    }
    window.subdb->SetFiltered(false);
    // S2 is completed, so it gets 0 despite its past due date. S3 is due on the fixed day and gets
    // 4, and S1, with no date, gets 2.
    const std::pair<const char*, int> subCases[] = {{"S1", 2}, {"S2", 0}, {"S3", 4}};
    for (const auto& [id, icon] : subCases) {
        GoTo(*window.subdb, S_ID, id);
        EXPECT_EQ(window.SubTicketStateIcon(), icon) << id;
    }
    // A day later the reminder of I1 is reached too.
    SetClock([] { return EncodeDate(2024, 5, 11) + 0.1; });
    GoTo(*window.maindb, T_ID, "I1");
    EXPECT_EQ(window.TicketStateIcon(), 3);
}

TEST_F(GridsFilters, StateCellsAreDrawnFromTheImageList)
{
    Tmainfrm& window = Open();
    auto* images = window.Get<TImageList>("ImageList1");
    // There are six images; index 0 is drawn for a completed ticket's flag and index 5 for an
    // attachment.
    ASSERT_EQ(images->Count(), 6);
    auto column = [&](const char* field) -> TColumn* {
        for (int i = 0; i < window.maingrid->Columns().Count(); ++i) {
            if (window.maingrid->Columns()[i]->FieldName() == field) return window.maingrid->Columns()[i];
        }
        return nullptr;
    };
    ASSERT_NE(column("FLAG"), nullptr);
    ASSERT_NE(column("A"), nullptr);
    auto draw = [&](const char* field) {
        // A white 40-by-20 picture is given to a painter bound to the grid's canvas, and then the
        // grid's column-cell drawing handler runs on it.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        TCanvasPaint paint(window.maingrid->Canvas(), painter);
        window.maingrid->OnDrawColumnCell(window.maingrid, TRect{0, 0, 40, 20}, 0, column(field), {});
        painter.end();
        return picture;
    };
    const QImage completed = images->Image(0);
    const QImage attachment = images->Image(5);
    window.maindb->SetFiltered(false);
    GoTo(*window.maindb, T_ID, "T2");  // completed, attachment file present
    QImage flag = draw("FLAG");
    // Centred: (0 + 40 - 16) / 2 = 12, at the top.
    EXPECT_EQ(flag.pixel(12 + 8, 8), completed.pixel(8, 8));
    EXPECT_EQ(flag.pixel(1, 1), QColor(192, 192, 192).rgb());  // filled with the grid's silver
    QImage clip = draw("A");
    // The 16-pixel attachment image is centred the same way, so x = 12 + 4 samples inside it.
    EXPECT_EQ(clip.pixel(12 + 4, 8), attachment.pixel(4, 8));
    GoTo(*window.maindb, T_ID, "T1");  // no attachment file: the cell keeps its default drawing
    clip = draw("A");
    // x = 16 lies where the image would be, so white there shows nothing was drawn over the cell.
    EXPECT_EQ(clip.pixel(16, 8), QColor(Qt::white).rgb());
}

TEST_F(GridsFilters, ProjectAndVersionLists)
{
    Tmainfrm& window = Open();
    // Each project name appears once, in first-seen order, and ALPHA is folded into Alpha.
    EXPECT_EQ(window.Get<TListBox>("projectlist")->Items().Text(), "Alpha\r\nO'Brien Tools\r\nEmpty\r\nBeta\r\n");

    EXPECT_NO_THROW(window.FillVersionLists());  // no editor yet
    Tmainissuefrm editor(nullptr);
    // The editor is made the global `mainissuefrm` so `FillVersionLists` fills its lists. That
    // pointer is cleared before the stack object goes out of scope.
    mainissuefrm = &editor;
    TEdit* product = editor.cb_product;
    TComboBox* version = editor.cb_version;
    TComboBox* available = editor.cb_available;
    version->Items().Add("old");
    // The editor's product is Alpha while Beta is the clicked project, so the versions come from
    // the editor's product text.
    product->SetText("Alpha");
    ClickProject(window, "Beta");
    const int before = window.appsdb->RecNo();
    window.FillVersionLists();
    EXPECT_EQ(version->Items().Text(), "0.9\r\n1.0\r\n");  // walked from the last record
    // The "old" entry is gone and ALPHA's 1.1 is left out, so the lists are rebuilt and the names
    // are matched with letter case.
    EXPECT_EQ(available->Items().Text(), "0.9\r\n1.0\r\n");
    // The project table's cursor is put back where the click left it.
    EXPECT_EQ(window.appsdb->RecNo(), before);
    Ini().WriteString("Settings", "UseOnlyOpenVersion", "1");
    window.FillVersionLists();
    EXPECT_EQ(version->Items().Text(), "0.9\r\n1.0\r\n");
    // With only open versions allowed, the closed 0.9 drops out of the available list but stays in
    // the version list.
    EXPECT_EQ(available->Items().Text(), "1.0\r\n");
    mainissuefrm = nullptr;
}

}  // namespace
