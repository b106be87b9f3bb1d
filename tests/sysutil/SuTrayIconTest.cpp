// The notification-area icon: what it asks of the notification area (add, change, remove, the
// balloon), how it answers the messages the desktop sends it, cycling through an image list,
// minimising to the notification area, and its form description.

#include "GuiTestSupport.h"
#include "SuTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "sysutil/GtCVersInfo.h"
#include "sysutil/SuComponents.h"
#include "sysutil/SuSysUtils.h"

#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

QImage Filled(QRgb color, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Gives each test a new form that owns a named, hinted tray icon, so freeing the form also frees
// the icon; the tests read what was asked of the notification area from shell_, whose Present
// switch decides whether one exists.
class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before the form is made, so the application the form and icon need is already
        // there.
        TestApplication();
        form_ = std::make_unique<TForm>(nullptr);
        tray_ = new TSuTrayIcon(form_.get());
        tray_->SetName("trayicon");
        tray_->SetHint("Zentivor");
    }
    void TearDown() override
    {
        // Frees the form, and with it the icon, while shell_ still records. Then it clears any
        // version record a test set and restarts the unit's system checks, so a test that faked an
        // older system leaves no trace.
        form_.reset();
        SetVersionExRecord(std::nullopt);
        SuSysUtilsStart();
    }

    // Sends the icon's callback message with one mouse or balloon code, as the desktop does.
    void Send(unsigned code) { tray_->Perform(kSuTrayIconMessage, tray_->IconID(), static_cast<intptr_t>(code)); }

    // Declared before form_, so it is destroyed after it: the removal sent by an icon freed with
    // the fixture is still recorded.
    TRecordingTrayShell shell_;
    std::unique_ptr<TForm> form_;
    TSuTrayIcon* tray_ = nullptr;
};

TEST_F(TrayIconTest, WithoutANotificationAreaTheIconIsNeverShownAndNothingFails)
{
    // No notification area: the add the icon asks for fails.
    shell_.Present = false;
    int shown = 0;
    tray_->OnShow = [&](TObject*) { ++shown; };
    EXPECT_FALSE(TSuTrayIcon::Available());
    EXPECT_FALSE(tray_->ShowIcon());
    EXPECT_FALSE(tray_->Visible());
    EXPECT_EQ(shown, 0);
    // A balloon on an icon that is not there asks for nothing.
    tray_->SetInfoText("text");
    tray_->ShowBalloon();
    // The one call is the failed NIM_ADD made by ShowIcon; the balloon added none.
    EXPECT_EQ(shell_.Calls.size(), 1u);

    // Once there is one, the icon comes.
    shell_.Present = true;
    // Setting Visible again tries the add again, which now succeeds and fires OnShow once.
    tray_->SetVisible(true);
    EXPECT_TRUE(tray_->Visible());
    EXPECT_EQ(shown, 1);
}

TEST_F(TrayIconTest, ShowFillsTheRecordAndHideRemovesTheIcon)
{
    tray_->SetIconID(7);
    tray_->Icon().SetImage(Filled(qRgb(200, 0, 0)));
    std::vector<std::string> events;
    tray_->OnShow = [&](TObject*) { events.push_back("show"); };
    tray_->OnHide = [&](TObject*) { events.push_back("hide"); };
    ASSERT_TRUE(tray_->ShowIcon());
    ASSERT_EQ(shell_.Calls.size(), 1u);
    const TNotifyIconData& added = shell_.Calls[0].Data;
    EXPECT_EQ(shell_.Calls[0].Message, NIM_ADD);
    // The full record size, against 88 for the older systems tested below.
    EXPECT_EQ(added.cbSize, 488u);
    EXPECT_EQ(added.Wnd, static_cast<TMessageWindow*>(tray_));
    EXPECT_EQ(added.uID, 7u);
    // A plain add carries the callback message, the tip and the picture, but no balloon flag.
    EXPECT_EQ(added.uFlags, NIF_MESSAGE | NIF_TIP | NIF_ICON);
    EXPECT_EQ(added.uCallbackMessage, 1235u);
    EXPECT_EQ(added.szTip, "Zentivor");
    EXPECT_EQ(added.hIcon.pixel(3, 3), qRgb(200, 0, 0));

    tray_->HideIcon();
    EXPECT_FALSE(tray_->Visible());
    EXPECT_EQ(shell_.Calls.back().Message, NIM_DELETE);
    EXPECT_TRUE(shell_.Icons.empty());
    EXPECT_THAT(events, ElementsAre("show", "hide"));
}

TEST_F(TrayIconTest, ChangesReachTheShownIcon)
{
    ASSERT_TRUE(tray_->ShowIcon());
    tray_->SetHint(std::string(200, 'h'));
    EXPECT_EQ(shell_.Calls.back().Message, NIM_MODIFY);
    // A 200-character hint reaches the notification area cut to 127 characters.
    EXPECT_EQ(shell_.Calls.back().Data.szTip, std::string(127, 'h'));
    tray_->SetShowHint(false);
    // Turning the hint off sends an empty tip instead of removing the icon.
    EXPECT_EQ(shell_.Calls.back().Data.szTip, "");
    const size_t calls = shell_.Calls.size();
    tray_->SetShowHint(false);  // unchanged: nothing to tell
    EXPECT_EQ(shell_.Calls.size(), calls);

    // A new id: the icon goes and comes back under it.
    tray_->SetIconID(3);
    // At least two calls: a removal under the old id, then an add under the new one.
    ASSERT_GE(shell_.Calls.size(), calls + 2);
    EXPECT_EQ(shell_.Calls[calls].Message, NIM_DELETE);
    // The removal uses id 0, the id the icon had before SetIconID(3).
    EXPECT_EQ(shell_.Calls[calls].Data.uID, 0u);
    EXPECT_EQ(shell_.Calls[calls + 1].Message, NIM_ADD);
    EXPECT_EQ(shell_.Calls[calls + 1].Data.uID, 3u);
    EXPECT_TRUE(tray_->Visible());

    // Freeing the component removes its icon.
    form_.reset();
    // Freeing the form frees the icon it owns, whose last request is a removal.
    EXPECT_EQ(shell_.Calls.back().Message, NIM_DELETE);
    EXPECT_TRUE(shell_.Icons.empty());
}

TEST_F(TrayIconTest, BalloonsCarryTheirTextsCutToTheirLengthsAndTheirSymbol)
{
    ASSERT_TRUE(tray_->ShowIcon());
    const struct {
        TSuTrayIconInfoType Type;
        unsigned Flags;
    } cases[] = {
        {TSuTrayIconInfoType::tiiNone, NIIF_NONE},
        {TSuTrayIconInfoType::tiiInfo, NIIF_INFO},
        {TSuTrayIconInfoType::tiiWarning, NIIF_WARNING},
        {TSuTrayIconInfoType::tiiError, NIIF_ERROR},
    };
    tray_->SetInfoText(std::string(300, 't'));
    tray_->SetInfoTitle(std::string(80, 'T'));
    tray_->SetInfoTimeout(4000);
    for (const auto& test : cases) {
        const size_t calls = shell_.Calls.size();
        // Setting the type sends nothing; only ShowBalloon sends, as a NIM_MODIFY that carries
        // only NIF_INFO.
        tray_->SetInfoType(test.Type);
        EXPECT_EQ(shell_.Calls.size(), calls) << "the balloon's properties only store";
        tray_->ShowBalloon();
        ASSERT_EQ(shell_.Calls.size(), calls + 1);
        const TNotifyIconData& data = shell_.Calls.back().Data;
        EXPECT_EQ(shell_.Calls.back().Message, NIM_MODIFY);
        EXPECT_EQ(data.uFlags, NIF_INFO);
        EXPECT_EQ(data.dwInfoFlags, test.Flags);
        EXPECT_EQ(data.szInfo, std::string(255, 't'));
        EXPECT_EQ(data.szInfoTitle, std::string(63, 'T'));
        EXPECT_EQ(data.uTimeout, 4000u);
    }
}

TEST_F(TrayIconTest, OlderSystemsGetTheSmallRecordAndNoBalloons)
{
    const TOSVersionInfo older[] = {
        {148, 4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, " A "},  // 98 SE
        {148, 4, 0, 1381, VER_PLATFORM_WIN32_NT, ""},           // NT 4
    };
    for (const TOSVersionInfo& record : older) {
        // The version record is read again only when the unit's checks restart, so both calls are
        // needed before the icon is shown.
        SetVersionExRecord(record);
        SuSysUtilsStart();
        // Set before ShowIcon, so the add itself carries the 100-character hint.
        tray_->SetHint(std::string(100, 'x'));
        ASSERT_TRUE(tray_->ShowIcon());
        EXPECT_EQ(shell_.Calls.back().Data.cbSize, 88u);
        EXPECT_EQ(shell_.Calls.back().Data.szTip, std::string(63, 'x'));
        const size_t calls = shell_.Calls.size();
        tray_->SetInfoText("hello");
        tray_->ShowBalloon();
        EXPECT_EQ(shell_.Calls.size(), calls);
        // Hidden at the end of each round, so the next round's ShowIcon sends a fresh add with
        // that round's record.
        tray_->HideIcon();
    }
}

TEST_F(TrayIconTest, MessagesOfTheDesktopBecomeEvents)
{
    auto* popup = new TPopupMenu(form_.get());
    auto* openItem = new TMenuItem(form_.get());
    openItem->SetCaption("Open");
    popup->Items()->Add(openItem);
    std::vector<std::string> log;
    openItem->OnClick = [&](TObject*) { log.push_back("Open"); };
    auto buttonName = [](TMouseButton button) {
        return button == TMouseButton::mbLeft ? "Left" : button == TMouseButton::mbRight ? "Right" : "Middle";
    };
    tray_->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState shift, int, int) {
        // Logs a note when the shift state lacks the pressed button, so each expected "Down(...)"
        // also checks that the state carries it.
        const bool buttonInShift = shift.Contains(button == TMouseButton::mbLeft    ? TShiftStateValue::ssLeft
                                                  : button == TMouseButton::mbRight ? TShiftStateValue::ssRight
                                                                                    : TShiftStateValue::ssMiddle);
        log.push_back(std::string("Down(") + buttonName(button) + (buttonInShift ? "" : ", no button in shift") + ")");
    };
    tray_->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState, int, int) {
        log.push_back(std::string("Up(") + buttonName(button) + ")");
    };
    tray_->OnClick = [&](TObject*) { log.push_back("Click"); };
    tray_->OnDblClick = [&](TObject*) { log.push_back("DblClick"); };
    tray_->OnPopupMenu = [&](TObject*) { log.push_back("Popup"); };
    tray_->OnBalloonShow = [&](TObject*) { log.push_back("BalloonShow"); };
    tray_->OnBalloonTimeout = [&](TObject*) { log.push_back("BalloonTimeout"); };
    tray_->OnBalloonClick = [&](TObject*) { log.push_back("BalloonClick"); };

    const struct {
        const char* Name;
        bool WithMenu;
        bool PopupByLeft;
        bool DefaultItem;
        bool Enabled;
        std::vector<unsigned> Codes;
        std::vector<std::string> Events;
    } cases[] = {
        {"left click", true, false, false, true, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"Down(Left)", "Up(Left)", "Click"}},
        {"left up alone", true, false, false, true, {WM_LBUTTONUP}, {"Up(Left)"}},
        {"left click, menu by left", true, true, false, true, {WM_LBUTTONDOWN, WM_LBUTTONUP},
         {"Down(Left)", "Up(Left)", "Click", "Popup"}},
        {"right click", true, false, false, true, {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"Down(Right)", "Up(Right)", "Popup"}},
        {"right click, no menu", false, false, false, true, {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"Down(Right)", "Up(Right)"}},
        {"middle click", true, false, false, true, {WM_MBUTTONDOWN, WM_MBUTTONUP}, {"Down(Middle)", "Up(Middle)"}},
        {"double click chooses the default item", true, false, true, true, {WM_LBUTTONDBLCLK}, {"Open", "DblClick"}},
        {"double click, no default item", true, false, false, true, {WM_LBUTTONDBLCLK}, {"DblClick"}},
        {"double click, menu by left", true, true, true, true, {WM_LBUTTONDBLCLK}, {"DblClick"}},
        {"balloons", true, false, false, true, {NIN_BALLOONSHOW, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK},
         {"BalloonShow", "BalloonTimeout", "BalloonClick"}},
        {"unknown code", true, false, false, true, {0x7777}, {}},
        {"disabled", true, false, true, false,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK, NIN_BALLOONUSERCLICK}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        tray_->SetPopupMenu(test.WithMenu ? popup : nullptr);
        tray_->SetPopupByLeft(test.PopupByLeft);
        openItem->SetDefault(test.DefaultItem);
        tray_->SetEnabled(test.Enabled);
        log.clear();
        for (const unsigned code : test.Codes) {
            Send(code);
        }
        EXPECT_THAT(log, ElementsAreArray(test.Events));
        // Closes a menu a case may have opened, so the next case starts with none showing.
        popup->Menu()->hide();
    }
    // The last case left the icon disabled, and the checks below need it to answer again.
    tray_->SetEnabled(true);
    // The menu knows who opened it.
    tray_->SetPopupMenu(popup);
    Send(WM_RBUTTONUP);
    // Opening the menu records the icon as the component that opened it.
    EXPECT_EQ(popup->PopupComponent(), tray_);
    popup->Menu()->hide();

    // A menu that is freed is no longer the icon's.
    delete popup;
    // Deleting the menu clears the icon's reference, so the next right button up logs only the
    // event and opens nothing.
    EXPECT_EQ(tray_->PopupMenu(), nullptr);
    log.clear();
    Send(WM_RBUTTONUP);
    EXPECT_THAT(log, ElementsAre("Up(Right)"));
}

TEST_F(TrayIconTest, AnswersTheEndOfTheSessionAndComesBackWithANewNotificationArea)
{
    // The icon agrees to the end of the session (1), and an unknown message gets 0.
    EXPECT_EQ(tray_->Perform(WM_QUERYENDSESSION), 1);
    EXPECT_EQ(tray_->Perform(WM_USER + 99), 0);

    // Not shown: a new notification area changes nothing.
    tray_->Perform(SuTaskbarCreatedMessage());
    // A notification area that starts again re-adds only an icon that is shown.
    EXPECT_TRUE(shell_.Calls.empty());

    ASSERT_TRUE(tray_->ShowIcon());
    shell_.Icons.clear();  // the desktop's notification area was started again
    tray_->Perform(SuTaskbarCreatedMessage());
    EXPECT_EQ(shell_.Calls.back().Message, NIM_ADD);
    EXPECT_EQ(shell_.Icons.size(), 1u);
    EXPECT_TRUE(tray_->Visible());

    // One that does not take it back leaves the icon not shown.
    shell_.Icons.clear();
    // This time the new notification area refuses the add, so the icon is left not shown.
    shell_.Present = false;
    tray_->Perform(SuTaskbarCreatedMessage());
    EXPECT_FALSE(tray_->Visible());
}

TEST_F(TrayIconTest, AnIconAskedForWithoutANotificationAreaComesWhenOneStarts)
{
    shell_.Present = false;
    int shown = 0;
    tray_->OnShow = [&](TObject*) { ++shown; };
    EXPECT_FALSE(tray_->ShowIcon());
    auto* other = new TSuTrayIcon(form_.get());  // never asked for
    other->SetIconID(2);

    // A panel started later at login.
    shell_.Present = true;
    AnnounceNotificationArea();
    EXPECT_TRUE(tray_->Visible());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(other->Visible());
    ASSERT_EQ(shell_.Icons.size(), 1u);
    EXPECT_EQ(shell_.Calls.back().Message, NIM_ADD);
    EXPECT_EQ(shell_.Calls.back().Data.uFlags, NIF_MESSAGE | NIF_TIP | NIF_ICON);

    // It starts again: the shown icon comes back, and OnShow does not fire again.
    shell_.Icons.clear();
    AnnounceNotificationArea();
    EXPECT_EQ(shell_.Icons.size(), 1u);
    EXPECT_EQ(shown, 1);

    // An icon hidden on purpose stays away; a freed one hears nothing more.
    tray_->HideIcon();
    const size_t calls = shell_.Calls.size();
    AnnounceNotificationArea();
    EXPECT_EQ(shell_.Calls.size(), calls);
    form_.reset();
    AnnounceNotificationArea();
    EXPECT_TRUE(shell_.Icons.empty());
}

TEST_F(TrayIconTest, CyclesThroughTheImageListOnEveryTick)
{
    auto* images = new TImageList(form_.get());
    const QRgb colors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (const QRgb color : colors) {
        images->Add(Filled(color));
    }
    tray_->SetImageList(images);
    // Setting the list shows its picture 0 at once.
    EXPECT_EQ(tray_->Icon().Image().pixel(0, 0), colors[0]);
    EXPECT_FALSE(tray_->TimerRunning()) << "CycleIcons is off by default";
    // The timer runs only while CycleIcons is on and the interval is above 0.
    tray_->SetCycleIcons(true);
    EXPECT_TRUE(tray_->TimerRunning());
    tray_->SetCycleInterval(0);
    EXPECT_FALSE(tray_->TimerRunning()) << "an interval of 0 stops the timer";
    tray_->SetCycleInterval(200);
    EXPECT_TRUE(tray_->TimerRunning());

    ASSERT_TRUE(tray_->ShowIcon());
    int cycles = 0;
    tray_->OnCycleIcons = [&](TObject*) { ++cycles; };
    std::vector<int> indexes;
    // Each tick moves the index one step and wraps after the last picture: from 0 over three
    // pictures it gives 1, 2, 0, 1. Every tick fires OnCycleIcons and sends the new picture.
    for (int tick = 0; tick < 4; ++tick) {
        tray_->Perform(WM_TIMER, 1);
        indexes.push_back(tray_->ImageIndex());
    }
    EXPECT_THAT(indexes, ElementsAre(1, 2, 0, 1));
    EXPECT_EQ(cycles, 4);
    EXPECT_EQ(shell_.Calls.back().Message, NIM_MODIFY);
    EXPECT_EQ(shell_.Calls.back().Data.hIcon.pixel(0, 0), colors[1]);

    // A picture changed inside the list reaches the icon.
    images->Clear();
    // With the list empty, index 0 points at nothing until the Add below, and the Add is sent to
    // the shown icon.
    tray_->SetImageIndex(0);
    images->Add(Filled(qRgb(9, 9, 9)));
    EXPECT_EQ(shell_.Calls.back().Data.hIcon.pixel(0, 0), qRgb(9, 9, 9));

    delete images;
    // Freeing the list clears the icon's reference to it.
    EXPECT_EQ(tray_->ImageList(), nullptr);
    tray_->Perform(WM_TIMER, 1);  // nothing to cycle through any more
    // A tick with no list still fires OnCycleIcons, making five in all.
    EXPECT_EQ(cycles, 5);
}

TEST_F(TrayIconTest, AnErrorOfTheTimerEventGoesToTheApplication)
{
    TApplication& application = TestApplication();
    std::string shown;
    application.OnException = [&](TObject*, const Exception& error) { shown = error.DisplayText(); };
    TSuCustomTimer timer(nullptr);
    timer.SetOnTimer([](TObject*) { throw EConvertError("bad tick"); });
    // Setting a handler is enough for the timer to run.
    EXPECT_TRUE(timer.TimerRunning());
    timer.Perform(WM_TIMER, 1);
    // Cleared at once, because the application is shared with the other tests.
    application.OnException = nullptr;
    EXPECT_EQ(shown, "EConvertError: bad tick");
    timer.SetEnabled(false);
    // Disabling stops the timer.
    EXPECT_FALSE(timer.TimerRunning());
}

TEST_F(TrayIconTest, MinimisingTheWindowPutsTheApplicationIntoTheNotificationArea)
{
    tray_->SetMinimizeToTray(true);
    int minimized = 0;
    tray_->OnMinimize = [&](TObject*) { ++minimized; };
    form_->Show();
    form_->SetWindowState(TWindowState::wsMinimized);
    // The change of window state arrives through the event loop, so events are processed until
    // OnMinimize fires or 100 rounds pass.
    for (int round = 0; round < 100 && minimized == 0; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(minimized, 1);
    EXPECT_FALSE(form_->Visible());
    EXPECT_TRUE(tray_->Visible());

    // A double click on the icon brings the window back; another one sends it away again.
    Send(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(form_->Visible());
    EXPECT_NE(form_->WindowState(), TWindowState::wsMinimized);
    Send(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(form_->Visible());
    // Hiding the icon never leaves the application out of reach.
    tray_->HideIcon();
    EXPECT_TRUE(form_->Visible());
}

TEST_F(TrayIconTest, MinimizeOnStartKeepsTheMainFormHiddenAndShowsTheIconAtLoad)
{
    TApplication& application = TestApplication();
    TForm form(nullptr);
    form.LoadFormText("object Form1: TForm\n  object tray: TSuTrayIcon\n    MinimizeOnStart = True\n"
                      "    Visible = True\n  end\nend\n",
                      "Form1.form");
    // Reading MinimizeOnStart at load cleared ShowMainForm; the value is kept for the check and
    // then reset to true, so the tests after this one still show their main form.
    const bool showMainForm = application.ShowMainForm();
    application.SetShowMainForm(true);
    auto* tray = dynamic_cast<TSuTrayIcon*>(form.FindComponent("tray"));
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(showMainForm);
    EXPECT_TRUE(tray->Visible());
    // The icon, Visible in its description, was added during the load itself.
    EXPECT_EQ(shell_.Calls.at(0).Message, NIM_ADD);
}

TEST_F(TrayIconTest, FormDescriptionsSetEveryPropertyAndBindTheEvents)
{
    TForm form(nullptr);
    int balloonClicks = 0;
    THandlerTable handlers;
    handlers.Add("KitButton14Click", TNotifyEvent([&](TObject*) { ++balloonClicks; }));
    form.LoadFormText(R"(object Form1: TForm
  object trayicon: TSuTrayIcon
    About = 'kit'
    Hint = 'Zentivor'
    InfoTitle = 'Zentivor message'
    InfoType = tiiWarning
    InfoTimeout = 5000
    IconID = 4
    CycleInterval = 300
    PopupMenu = traypopup
    OnBalloonClick = KitButton14Click
  end
  object traypopup: TPopupMenu
  end
  object GtVersionInfo1: TGtVersionInfo
  end
end
)",
                      "Form1.form", &handlers);
    auto* tray = dynamic_cast<TSuTrayIcon*>(form.FindComponent("trayicon"));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->About(), "kit");
    EXPECT_EQ(tray->Hint(), "Zentivor");
    EXPECT_EQ(tray->InfoTitle(), "Zentivor message");
    EXPECT_EQ(tray->InfoType(), TSuTrayIconInfoType::tiiWarning);
    EXPECT_EQ(tray->InfoTimeout(), 5000);
    EXPECT_EQ(tray->IconID(), 4u);
    EXPECT_EQ(tray->CycleInterval(), 300);
    EXPECT_FALSE(tray->CycleIcons());
    EXPECT_TRUE(tray->Enabled());
    EXPECT_TRUE(tray->ShowHint());
    EXPECT_FALSE(tray->Visible());
    EXPECT_EQ(tray->PopupMenu(), form.FindComponent("traypopup"));
    EXPECT_TRUE(shell_.Calls.empty()) << "an icon not Visible in its description is not shown at load";
    // A callback message under id 4, the IconID read from the description, reaches the bound
    // handler.
    tray->Perform(kSuTrayIconMessage, 4, NIN_BALLOONUSERCLICK);
    EXPECT_EQ(balloonClicks, 1);
    // The version-information component in the same description is created as well.
    EXPECT_NE(dynamic_cast<TGtVersionInfo*>(form.FindComponent("GtVersionInfo1")), nullptr);
}

}  // namespace
