// Pages, panels, hidden areas, navigation, the mouse-wheel hook, the splash window and the
// single running instance.
#include "AppTestSupport.h"

#include "app/dialogs/SplashWindow.h"
#include "app/ZentivorMain.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"

#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class MainPages : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
    }
};

TEST_F(MainPages, ToolBarAndViewMenuSelectPages)
{
    Tmainfrm& window = Start();
    // Tool bar buttons and View menu items listed in page order. The first pair must select page
    // 1, the next page 2, and so on up to page 9.
    const std::pair<const char*, const char*> commands[] = {
        {"btn_project", "Projects1"},     {"btn_ticket", "Tickets1"},     {"btn_subticket", "SubTickets1"},
        {"btn_worktime", "Worktime1"},    {"btn_contacts", "Contacts1"},  {"btn_lists", "Lists1"},
        {"btn_changelog", "ChangeLog1"},  {"btn_statistics", "Statistics1"}, {"btn_codedatabase", "CodeDatabase1"},
    };
    int page = 1;
    for (const auto& [button, item] : commands) {
        // The index is reset to 0 before each click, so the check proves that the click moved the
        // page and not an earlier step.
        window.tabs->SetActivePageIndex(0);
        window.Get<TControl>(button)->Click();
        EXPECT_EQ(window.tabs->ActivePageIndex(), page) << button;
        window.tabs->SetActivePageIndex(0);
        window.Get<TMenuItem>(item)->Click();
        EXPECT_EQ(window.tabs->ActivePageIndex(), page) << item;
        ++page;
    }
    // Eleven pages, as many as the tab captions listed in the form texts test.
    EXPECT_EQ(window.tabs->PageCount(), 11);
    // The hidden messages memo holds the 62 lines of the message table.
    EXPECT_EQ(window.messages->Lines().Count(), 62);
    EXPECT_FALSE(window.messages->Visible());
}

TEST_F(MainPages, PageShowHandlersNarrowTheTables)
{
    Tmainfrm& window = Start();
    // Page 3 shows sub-tickets. On show it filters subdb to the current ticket's ID and disables
    // editing; with no ticket chosen that ID is empty.
    window.tabs->SetActivePageIndex(3);
    EXPECT_EQ(window.subdb->Filter(), "TICKETID=''");  // no ticket chosen
    EXPECT_TRUE(window.subdb->Filtered());
    EXPECT_FALSE(window.Get<TControl>("sub_btn_edit")->Enabled());
    // The worktime page, index 4, narrows workdb the same way.
    window.tabs->SetActivePageIndex(4);
    EXPECT_EQ(window.workdb->Filter(), "TICKETID=''");
    // A line is added so that showing the change log page, index 7, can be seen to empty the memo.
    window.Get<TMemo>("changelog")->Lines().Add("old");
    window.tabs->SetActivePageIndex(7);
    EXPECT_EQ(window.Get<TMemo>("changelog")->Lines().Count(), 0);
    // Showing the statistics page, index 8, returns its inner page control to the first page.
    window.tabs->SetActivePageIndex(8);
    EXPECT_EQ(window.Get<TPageControl>("pages")->ActivePageIndex(), 0);
}

TEST_F(MainPages, ContactPageOffersTheJobsOnce)
{
    {
        // The lists table is filled and closed inside this block before Start, so the window can
        // open the file itself.
        TXbSmartDBF lists(nullptr);
        ConfigureTrackerTable(lists, false);
        lists.DBFFileName = PathOf("databases/Lists.dbf");
        lists.Open();
        const std::vector<std::pair<int, std::string>> items = {
            {8, "Developer"}, {2, "High"}, {8, "Tester"}, {8, "developer"}, {8, "Manager"}};
        for (const auto& [id, item] : items) {
            lists.Append();
            lists.Fields().Fields(0)->SetAsInteger(id);
            lists.Fields().Fields(1)->SetAsString(id == 8 ? "Job" : "Priority");
            lists.Fields().Fields(2)->SetAsString(item);
            lists.Post();
        }
        lists.Close();
    }
    Tmainfrm& window = Start();
    window.tabs->SetActivePageIndex(5);
    // The combo starts with an empty item, then the jobs in record order. The Priority item is
    // left out, and "developer" is dropped as a duplicate of "Developer" regardless of case,
    // keeping the first spelling.
    EXPECT_EQ(window.Get<TComboBox>("contactfilter")->Items().Text(), "\r\nDeveloper\r\nTester\r\nManager\r\n");
}

TEST_F(MainPages, HiddenAreasFollowTheSettings)
{
    TIniFile ini = Ini();
    // All three areas are hidden in the settings before the window starts, so the start-up itself
    // applies them.
    ini.WriteString("Settings", "HideSubTicket", "1");
    ini.WriteString("Settings", "HideWorkTime", "1");
    ini.WriteString("Settings", "HideQuickStart", "1");
    Tmainfrm& window = Start();
    EXPECT_FALSE(window.Get<TTabSheet>("tab3")->TabVisible());
    EXPECT_FALSE(window.Get<TControl>("btn_subticket")->Visible());
    EXPECT_FALSE(window.Get<TMenuItem>("SubTickets1")->Visible());
    EXPECT_FALSE(window.Get<TMenuItem>("Addasubtickettothisactivity1")->Visible());
    EXPECT_FALSE(window.Get<TControl>("addticketworkbtn")->Visible());
    EXPECT_FALSE(window.Get<TMenuItem>("Addworktimeentrytothisactivity2")->Visible());
    EXPECT_FALSE(window.Get<TTabSheet>("firstpage")->TabVisible());
    // Unrelated tabs stay visible, and the sub-ticket table is still opened although its page is
    // hidden.
    EXPECT_TRUE(window.Get<TTabSheet>("tab6")->TabVisible());
    EXPECT_TRUE(window.subdb->Active());
    // Hidden buttons leave no gap: the next visible button takes the place.
    const int worktimeLeft = window.Get<TControl>("btn_contacts")->Left();
    EXPECT_LT(worktimeLeft, window.Get<TControl>("btn_ticket")->Left() + 3 * window.toolbar->ButtonWidth());

    ini.WriteString("Settings", "HideSubTicket", "0");
    ini.WriteString("Settings", "HideQuickStart", "0");
    // ApplyHiddenTabs rereads the settings while the window runs. It brings back the sub-ticket
    // tab and button, but not the quick start page.
    window.ApplyHiddenTabs();
    EXPECT_TRUE(window.Get<TTabSheet>("tab3")->TabVisible());
    EXPECT_TRUE(window.Get<TControl>("btn_subticket")->Visible());
    EXPECT_FALSE(window.Get<TTabSheet>("firstpage")->TabVisible());  // back only at the next start
}

TEST_F(MainPages, PanelSwitchesToggleAndRemember)
{
    Tmainfrm& window = Start();
    EXPECT_TRUE(window.viewpanel->Visible());
    EXPECT_FALSE(window.leftprojectspanel->Visible());
    // The click toggles the panel and the item's check mark together. It also writes "0" to the
    // settings at once, without waiting for shut-down.
    window.ViewPanel1->Click();
    EXPECT_FALSE(window.viewpanel->Visible());
    EXPECT_FALSE(window.ViewPanel1->Checked());
    EXPECT_EQ(Ini().ReadString("Settings", "ShowViewPanel", ""), "0");
    window.ViewLeftProjectListPanel1->Click();
    EXPECT_TRUE(window.leftprojectspanel->Visible());
    // The splitter is shown together with the left panel.
    EXPECT_TRUE(window.projectsplitter->Visible());
    EXPECT_TRUE(window.ViewLeftProjectListPanel1->Checked());
    EXPECT_EQ(Ini().ReadString("Settings", "ShowProjectPanel", ""), "1");

    // A fresh window reads both switches back from the settings: the view panel stays hidden and
    // the projects panel shown.
    FreeWindow();
    Tmainfrm& again = Start();
    EXPECT_FALSE(again.viewpanel->Visible());
    EXPECT_TRUE(again.leftprojectspanel->Visible());
}

TEST_F(MainPages, MouseWheelBecomesArrowKeys)
{
    Tmainfrm& window = Start();
    auto wheel = [](int delta) {
        // The wheel delta goes into the high 16 bits of WParam as a signed 16-bit value. For
        // example, -120 becomes 0xFF88, so WParam is 0xFF880000. LParam is fixed at 77.
        return TMsg{WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16, 77};
    };
    struct Case {
        TMsg Message;
        const char* MouseMove;
        unsigned Expected;
        uintptr_t Key;
    };
    // Any positive delta, even 1, becomes an up arrow, and any negative delta a down arrow. An
    // empty MouseMove setting converts as "1" does, and "0" leaves the wheel message as it is. A
    // non-wheel message passes through unchanged.
    const Case cases[] = {
        {wheel(120), "1", WM_KEYDOWN, VK_UP},   {wheel(1), "1", WM_KEYDOWN, VK_UP},
        {wheel(-120), "1", WM_KEYDOWN, VK_DOWN}, {wheel(-360), "", WM_KEYDOWN, VK_DOWN},
        {wheel(120), "0", WM_MOUSEWHEEL, 0},     {TMsg{WM_KEYDOWN, VK_HOME, 0}, "1", WM_KEYDOWN, VK_HOME},
    };
    for (const Case& test : cases) {
        // The window is started once before the loop, so the handler must read MouseMove on every
        // message for each case to take effect.
        Ini().WriteString("Settings", "MouseMove", test.MouseMove);
        TMsg message = test.Message;
        bool handled = false;
        // The handler rewrites the message in place rather than consuming it.
        window.ApplicationEvents1Message(message, handled);
        // handled stays false, so the rewritten message goes on to normal dispatch as a key press.
        EXPECT_FALSE(handled);
        EXPECT_EQ(message.Message, test.Expected);
        if (test.Expected == WM_KEYDOWN) {
            EXPECT_EQ(message.WParam, test.Key);
        } else {
            // An unconverted message keeps its original WParam.
            EXPECT_EQ(message.WParam, test.Message.WParam);
        }
    }
}

TEST_F(MainPages, MaximisedWindowKeepsItsLastNormalPlacement)
{
    TIniFile ini = Ini();
    // FullSize asks for a maximised start, 700 is the last normal width, and AskExit "0" lets
    // CloseWindow finish without a scripted answer.
    ini.WriteString("Position", "FullSize", "Yes");
    ini.WriteString("Position", "Width", "700");
    ini.WriteString("Settings", "AskExit", "0");
    Tmainfrm& window = Start();
    EXPECT_EQ(window.WindowState(), TWindowState::wsMaximized);
    CloseWindow();
    // Closing the maximised window keeps the stored normal width of 700 instead of writing the
    // maximised size.
    EXPECT_EQ(ini.ReadString("Position", "FullSize", ""), "Yes");
    EXPECT_EQ(ini.ReadString("Position", "Width", ""), "700");
}

TEST_F(MainPages, ScreenshotOfTheMainWindow)
{
    Tmainfrm& window = Start();
    // The bounds are set before showing so the saved picture has a known size.
    window.SetBounds(0, 0, 990, 716);
    window.Show();
    PostStart();
    // Page 2 is the tickets page, so its grid is what the picture shows.
    window.tabs->SetActivePageIndex(2);
    TestApplication().ProcessMessages();
    const QImage picture = window.Grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 900);
    // The grab is kept as a test artifact named mainfrm.png.
    EXPECT_TRUE(SaveTestArtifact(picture, "mainfrm.png"));
    window.Hide();
}

TEST(SplashWindow, ShowsItsPicture)
{
    TestApplication();
    Tsplashfrm splash(nullptr);
    // The picture is 505 by 369 in a client area of 521 by 385, which is 16 pixels less in each
    // direction.
    EXPECT_EQ(splash.ClientWidth(), 521);
    EXPECT_EQ(splash.ClientHeight(), 385);
    auto* image = dynamic_cast<TImage*>(splash.FindComponent("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture().Width(), 505);
    EXPECT_EQ(image->Picture().Height(), 369);
    // The two badges are GIF pictures of 65 by 33, drawn at 16,336 and 88,336.
    for (const char* name : {"Image2", "Image3"}) {
        auto* badge = dynamic_cast<TImage*>(splash.FindComponent(name));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->Picture().Width(), 65) << name;
        EXPECT_EQ(badge->Picture().Height(), 33) << name;
    }
    splash.Show();
    TestApplication().ProcessMessages();
    const QImage shown = splash.Grab();
    EXPECT_TRUE(SaveTestArtifact(shown, "splash.png"));
    // Each sample point is 32 right and 4 down from the badge's drawn corner, inside the 65 by 33
    // badge. Its exact colour is expected.
    EXPECT_EQ(shown.pixel(16 + 32, 336 + 4), qRgb(0x2c, 0x62, 0xad)) << "the DBF badge";
    EXPECT_EQ(shown.pixel(88 + 32, 336 + 4), qRgb(0x3c, 0x8a, 0xd8)) << "the GIF badge";
    splash.Hide();
}

TEST(SingleInstance, SecondStartEndsAtOnce)
{
    const std::string program = std::string(ZV_STAGE_DIR) + "/zentivor";
    // The test is skipped, not failed, when no built program is staged.
    if (!FileExists(program)) {
        GTEST_SKIP() << "the program is not built";
    }
    std::string runtime = (std::filesystem::temp_directory_path() / "zentivor-runtime-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place in the string's buffer and creates the folder; null
    // means it failed.
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);
    const char* previous = getenv("XDG_RUNTIME_DIR");
    // The earlier value is saved for restoring at the end; an empty string means the variable was
    // unset.
    const std::string saved = previous != nullptr ? previous : "";
    // The child process inherits this setting, so it looks for the instance in the same fresh
    // folder as this process.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        TSingleInstance first("Zentivor");  // the running program
        // This process takes the instance first, so the program started below is the second one.
        ASSERT_TRUE(first.Acquired());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The offscreen platform lets the program run without a display.
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            // Exit code 127 signals a failed exec, which then fails the status check below.
            _exit(127);
        }
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        pid_t done = 0;
        // The child is polled without blocking every 20 milliseconds, for up to 300 seconds.
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            // A child still running is killed and then reaped, so no process is left behind before
            // the test fails.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the second instance kept running";
        }
        ASSERT_TRUE(WIFEXITED(status));
        // The second start must end normally with status 0; being a second instance is not treated
        // as an error.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // In-process as well: the main block returns before it makes a window.
    {
        TSingleInstance first("Zentivor");
        char name[] = "zentivor";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(ZentivorMain(1, argv), 0);
        // mainfrm stays null because the main block returned before it made a window.
        EXPECT_EQ(mainfrm, nullptr);
    }
    // The environment is restored to what it was, or unset when it was unset, before the temporary
    // folder is removed.
    if (saved.empty()) {
        unsetenv("XDG_RUNTIME_DIR");
    } else {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    std::filesystem::remove_all(runtime);
}

}  // namespace
