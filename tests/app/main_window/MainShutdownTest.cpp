// The start-up backup, the saved session and the two shut-down paths.
#include "AppTestSupport.h"

#include "app/settings/Settings.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Files.h"

#include <QTimer>

#include <filesystem>

namespace {

// Each test starts with the data folders and all tables, and with OpenSite "1" so no web site
// opens.
class SavedState : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
    }

    // Appends records to a table of the database folder, one per list of field texts.
    void AddRecords(const std::string& fileName, bool enciphered, const std::vector<std::vector<std::string>>& records)
    {
        // Text values are set by field position. A record with fewer texts than the table has
        // fields leaves the rest as Append made them.
        TXbSmartDBF table(nullptr);
        ConfigureTrackerTable(table, enciphered);
        table.DBFFileName = PathOf("databases/" + fileName);
        table.Open();
        for (const auto& record : records) {
            table.Append();
            for (size_t i = 0; i < record.size(); ++i) {
                table.Fields().Fields(static_cast<int>(i))->SetAsString(record[i]);
            }
            table.Post();
        }
        // The table is closed so the window can open the file when it starts.
        table.Close();
    }
};

TEST_F(SavedState, BackupIsMadeWhenTheCounterReachesTheFrequency)
{
    AddRecords("Tickets.dbf", false, {{"#QZ#1", "Alpha", "1.0"}});
    // One run without backups leaves the grid layouts beside the program.
    Ini().WriteString("Settings", "AskExit", "0");
    // A start and close without backups makes shut-down write maingrd.dat, so the backups later
    // have a layout file to copy.
    Start();
    CloseWindow();
    FreeWindow();
    ASSERT_TRUE(FileExists(PathOf("maingrd.dat")));
    Ini().WriteString("Settings", "SetBackup", "1");
    Ini().WriteString("Settings", "BackupFreq", "3");
    // The NeedBackup value stored after each of five starts. It climbs by one per start, and after
    // the start that finds it at the frequency of 3 it is stored as 1 again.
    const std::vector<std::string> counters = {"1", "2", "3", "1", "2"};
    for (size_t start = 0; start < counters.size(); ++start) {
        // The trace shows the start number counted from 1.
        SCOPED_TRACE(start + 1);
        Start();
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Ini().ReadString("Database", "NeedBackup", ""), counters[start]);
        // The backup comes on the fourth start, the one that reads 3.
        EXPECT_EQ(FileExists(PathOf("backup/Tickets.dbf")), start >= 3);
        FreeWindow();
    }
    for (const char* name : {"Tickets.dbf", "Tickets.dbt", "product.dbf", "Code.dbf", "Contacts.dbt", "Worktime.dbf"}) {
        // Each table and memo file in the backup is byte-for-byte equal to the one in the database
        // folder.
        EXPECT_EQ(ReadFile(std::string("backup/") + name), ReadFile(std::string("databases/") + name)) << name;
    }
    EXPECT_EQ(ReadFile("backup/maingrd.dat"), ReadFile("maingrd.dat"));
    // The settings are copied under the name Trevasso.ini with NeedBackup=0, and no file named
    // Ovralun.ini is placed in the backup folder.
    EXPECT_NE(ReadFile("backup/Trevasso.ini").find("NeedBackup=0"), std::string::npos);
    EXPECT_FALSE(FileExists(PathOf("backup/Ovralun.ini")));
}

TEST_F(SavedState, LoweredOrZeroFrequencyStillMakesBackups)
{
    Ini().WriteString("Settings", "SetBackup", "1");
    struct Case {
        const char* Counter;
        const char* Frequency;
        bool Backup;
    };
    // A counter above the frequency makes a backup, and so do a frequency of 0 and a negative
    // frequency. A counter of 2 below a frequency of 3 makes none.
    for (const Case& test : {Case{"10", "3", true}, Case{"1", "0", true}, Case{"1", "-5", true}, Case{"2", "3", false}}) {
        SCOPED_TRACE(std::string(test.Counter) + "/" + test.Frequency);
        // The backup folder is emptied and made again for each case, so the file check sees only
        // this case's start.
        std::filesystem::remove_all(PathOf("backup"));
        std::filesystem::create_directories(PathOf("backup"));
        Ini().WriteString("Database", "NeedBackup", test.Counter);
        Ini().WriteString("Settings", "BackupFreq", test.Frequency);
        Start();
        EXPECT_EQ(FileExists(PathOf("backup/Tickets.dbf")), test.Backup);
        FreeWindow();
    }
}

TEST_F(SavedState, BackupFolderThatCannotBeMadeStopsStartUpAndShutDownKeepsSavedState)
{
    // With no backup folder, and backups switched on, start-up fails at the backup step.
    std::filesystem::remove_all(PathOf("backup"));
    TIniFile ini = Ini();
    ini.WriteString("Settings", "SetBackup", "1");
    // State that a failed start-up must not overwrite at shut-down: panel width, saved session,
    // notes and grid layout.
    ini.WriteString("Settings", "ProjectPanelWidth", "321");
    ini.WriteString("Settings", "AskExit", "0");
    ini.WriteString("SavedSession", "FilterString", "STATUS='Open'");
    ini.WriteString("SavedSession", "ActivePage", "4");
    ini.WriteString("SavedSession", "ProductID", "7");
    WriteFile("note.dat", "my notes\r\n");
    WriteFile("maingrd.dat", "saved layout");
    const std::string before = ReadFile("Ovralun.ini");

    Tmainfrm& window = Start();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Backup folder location incorrect!", "Cannot create  "}));
    // Start-up stops before the tables open and leaves the start-up timer off, so the post-start
    // routine never runs.
    EXPECT_FALSE(window.maindb->Active());
    EXPECT_FALSE(window.startuptimer->Enabled());
    CloseWindow();

    // Shut-down after the stopped start kept the notes, the layout and the session keys as they
    // were.
    EXPECT_EQ(ReadFile("note.dat"), "my notes\r\n");
    EXPECT_EQ(ReadFile("maingrd.dat"), "saved layout");
    EXPECT_EQ(ini.ReadString("Settings", "ProjectPanelWidth", ""), "321");
    EXPECT_EQ(ini.ReadString("SavedSession", "FilterString", ""), "STATUS='Open'");
    EXPECT_EQ(ini.ReadString("SavedSession", "ActivePage", ""), "4");
    EXPECT_EQ(ini.ReadString("SavedSession", "ProductID", ""), "7");
    EXPECT_EQ(ini.ReadString("Position", "Width", ""), "940");  // the placement was read, so it is saved
    (void)before;
}

TEST_F(SavedState, TableHeldByAnotherProgramStopsStartUpWithoutLosingLayouts)
{
    WriteFile("maingrd.dat", "saved layout");
    WriteFile("note.dat", "notes\r\n");
    Ini().WriteString("Settings", "AskExit", "0");
    TXbSmartDBF holder(nullptr);
    ConfigureTrackerTable(holder, false);
    holder.DBFFileName = PathOf("databases/Lists.dbf");
    holder.Open();  // exclusive: the tracker cannot open it

    Tmainfrm& window = Start();
    // The held table is reported in at least one message box.
    ASSERT_FALSE(Boxes().empty());
    // The tickets table opens, but the held lists table does not. Start-up stops before the
    // layouts are loaded.
    EXPECT_TRUE(window.maindb->Active());
    EXPECT_FALSE(window.listdb->Active());
    EXPECT_FALSE(window.LoadedState().Layouts);
    CloseWindow();
    // Because no layouts were loaded, shut-down leaves the layout and note files as they were on
    // disk.
    EXPECT_EQ(ReadFile("maingrd.dat"), "saved layout");
    EXPECT_EQ(ReadFile("note.dat"), "notes\r\n");
    // The table is released only after the window has closed.
    holder.Close();
}

TEST_F(SavedState, SessionIsRestoredAfterARestart)
{
    // Fields by position: the project name and version, then, for tickets, the ticket ID, project
    // and version.
    AddRecords("product.dbf", false, {{"Alpha", "1.0"}, {"Beta", "2.0"}, {"Gamma", "3.0"}});
    AddRecords("Tickets.dbf", false, {{"#QZ#1", "Beta", "2.0"}, {"#QZ#2", "Alpha", "1.0"}});
    Ini().WriteString("Settings", "AskExit", "0");
    {
        Tmainfrm& window = Start();
        PostStart();
        // Record 2 of the project table is Beta.
        window.appsdb->SetRecNo(2);
        window.tabs->SetActivePageIndex(3);
        window.maindb->SetFilter("PRODUCT='Beta'");
        window.maindb->SetFiltered(true);
        // Item index 2 of the operation box is ">=", the text saved below.
        window.operation->SetItemIndex(2);
        window.note->Lines().Add("remember the milk");
        window.leftprojectspanel->SetWidth(260);
        CloseWindow();
        FreeWindow();
    }
    TIniFile ini = Ini();
    // The project is saved by its record number, 2, not by its name.
    EXPECT_EQ(ini.ReadString("SavedSession", "ProductID", ""), "2");
    EXPECT_EQ(ini.ReadString("SavedSession", "ActivePage", ""), "3");
    EXPECT_EQ(ini.ReadString("SavedSession", "FilterString", ""), "PRODUCT='Beta'");
    EXPECT_EQ(ini.ReadString("SavedSession", "FilteredState", ""), "1");
    EXPECT_EQ(ini.ReadString("SavedSession", "FilterOperation", ""), ">=");
    EXPECT_EQ(ini.ReadString("Settings", "ProjectPanelWidth", ""), "260");

    Tmainfrm& window = Start();
    // Already after Start, before the post-start routine, the project, the status bar text, the
    // filter, the note and the panel width are back. The only Beta ticket, #QZ#1, is the first
    // record.
    EXPECT_EQ(window.appsdb->RecNo(), 2);
    EXPECT_EQ(window.sb_panel->Panels().Items(4)->Text(), "PROJECT: Beta");
    EXPECT_TRUE(window.maindb->Filtered());
    EXPECT_EQ(window.maindb->RecordCount() >= 1, true);
    EXPECT_EQ(window.maindb->Fields().Fields(0)->AsString(), "#QZ#1");
    EXPECT_EQ(window.note->Lines().Text(), "remember the milk\r\n");
    EXPECT_EQ(window.leftprojectspanel->Width(), 260);
    // The page and the filter operation come back only once the post-start routine has run.
    PostStart();
    EXPECT_EQ(window.tabs->ActivePageIndex(), 3);
    EXPECT_EQ(window.operation->Text(), ">=");
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Beta'");
}

TEST_F(SavedState, AnsweringNoWritesNothing)
{
    WriteFile("note.dat", "old\r\n");
    Tmainfrm& window = Start();
    PostStart();
    window.note->Lines().Text();
    window.note->Lines().Add("new line");
    // A different page is chosen, so any session written on close would change the settings file.
    window.tabs->SetActivePageIndex(5);
    const std::string settings = ReadFile("Ovralun.ini");

    // Each scripted No answers the next question. The close path and the exit command both ask.
    script_->Answer(TModalResult::mrNo);
    CloseWindow();
    script_->Answer(TModalResult::mrNo);
    window.btn_exitClick(nullptr);

    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Are you sure?", "Are you sure?"}));
    // After two Noes the settings, the notes and the layout files are exactly as they were, and
    // the tables stay open.
    EXPECT_EQ(ReadFile("Ovralun.ini"), settings);
    EXPECT_EQ(ReadFile("note.dat"), "old\r\n");
    EXPECT_FALSE(FileExists(PathOf("maingrd.dat")));
    EXPECT_TRUE(window.maindb->Active());
}

TEST_F(SavedState, ExitCommandSavesWithoutPanelSizes)
{
    Ini().WriteString("Settings", "AskExit", "0");
    Tmainfrm& window = Start();
    PostStart();
    window.SetBounds(10, 20, 800, 600);
    // With AskExit "0" the exit command asks nothing.
    window.btn_exitClick(nullptr);
    TIniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("Position", "Left", ""), "10");
    EXPECT_EQ(ini.ReadString("Position", "Width", ""), "800");
    // The default "absent" tells a missing key from an empty value, so these checks prove the
    // panel sizes were not written at all.
    EXPECT_EQ(ini.ReadString("Position", "SubHeight", "absent"), "absent");
    EXPECT_EQ(ini.ReadString("Position", "LeftWidth", "absent"), "absent");
    // The exit command also writes the grid layouts and closes the tables.
    EXPECT_TRUE(FileExists(PathOf("maingrd.dat")));
    EXPECT_FALSE(window.maindb->Active());
    // Leave the shared application running for the other tests.
    TestApplication().ProcessMessages();
}

TEST_F(SavedState, ExitCommandAsksOnceAndEndsTheProgramWithoutTheCloseHandler)
{
    WriteFile("note.dat", "old\r\n");
    Tmainfrm& window = Start();
    PostStart();
    window.note->Lines().Add("exit note");
    window.Show();
    // Two answers, so that a second question cannot keep the loop running.
    script_->Answer(TModalResult::mrYes);
    script_->Answer(TModalResult::mrYes);
    // A zero-delay timer queues the exit command to run once Run starts the event loop. Run
    // returns when the program ends, and ResetTerminated is called before the next checks.
    QTimer::singleShot(0, [&window] { window.btn_exitClick(nullptr); });
    TestApplication().Run();
    TestApplication().ResetTerminated();

    EXPECT_EQ(Boxes(), std::vector<std::string>{"Are you sure?"});
    // One scripted answer is left over, which shows the exit command asked only once.
    EXPECT_EQ(script_->Pending(), 1u);
    EXPECT_FALSE(window.maindb->Active());
    // The saved notes begin with the old text and also hold the added line.
    EXPECT_EQ(ReadFile("note.dat").substr(0, 5), "old\r\n");
    EXPECT_NE(ReadFile("note.dat").find("exit note"), std::string::npos);
    // The close handler would have written the panel sizes.
    EXPECT_EQ(Ini().ReadString("Position", "SubHeight", "absent"), "absent");
}

TEST_F(SavedState, FailedHandlerCancelsThePendingAppend)
{
    // A ticket table with fewer fields than the layout the handlers write by position.
    std::filesystem::remove(PathOf("databases/Tickets.dbf"));
    std::filesystem::remove(PathOf("databases/Tickets.dbt"));
    {
        TXbSmartDBF table(nullptr);
        ConfigureTrackerTable(table, false);
        table.DBFFileName = PathOf("databases/Tickets.dbf");
        table.DBFFieldDefs().Add("TICKETID", 'C', 20);
        table.DBFFieldDefs().Add("PRODUCT", 'C', 50);
        table.CreateTable();
    }
    Tmainfrm& window = Start();
    ASSERT_TRUE(window.maindb->Active());
    // Setting field 4 throws an EListError before Post, so the append is left half made.
    auto save = [&window] {
        window.maindb->Append();
        window.maindb->Fields().Fields(0)->SetAsString("#QZ#9");
        window.maindb->Fields().Fields(1)->SetAsString("Alpha");
        window.maindb->Fields().Fields(4)->SetAsString("subject");  // no such field
        window.maindb->Post();
    };
    EXPECT_THROW(window.RunHandler(save), EListError);
    // After the exception the table is back in browse state, so the pending append was cancelled
    // and not kept in edit.
    EXPECT_EQ(window.maindb->State(), TDataSetState::dsBrowse);
    // The next save posts its own record only.
    window.RunHandler([&window] {
        window.maindb->Append();
        window.maindb->Fields().Fields(0)->SetAsString("#QZ#10");
        window.maindb->Post();
    });
    // One record, #QZ#10, shows the half-made #QZ#9 record was not posted along with the next
    // save.
    EXPECT_EQ(window.maindb->RecordCount(), 1);
    window.maindb->First();
    EXPECT_EQ(window.maindb->Fields().Fields(0)->AsString(), "#QZ#10");

    // The catch-all of the start-up routines shows the error and cancels the same way.
    script_->ClearRecords();
    // RunCatchAll does not throw: it returns false and shows the exception's text in a message
    // box.
    EXPECT_FALSE(window.RunCatchAll(save));
    EXPECT_EQ(window.maindb->State(), TDataSetState::dsBrowse);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "List index out of bounds (4)");
}

}  // namespace
