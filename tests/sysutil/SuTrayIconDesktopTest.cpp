// The notification-area icon on a real X display (CTest runs it under Xvfb, without a session
// bus, so that the icon docks the XEmbed way): a notification area that starts after the icon
// was asked for takes the icon, and so does one that starts again.

#include "GuiTestSupport.h"
#include "SuTestSupport.h"

#include "sysutil/SuComponents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

// A notification area (trayer) of the test's own, ended with the object.
class TNotificationAreaProgram {
public:
    TNotificationAreaProgram() = default;
    ~TNotificationAreaProgram() { Stop(); }
    TNotificationAreaProgram(const TNotificationAreaProgram&) = delete;
    TNotificationAreaProgram& operator=(const TNotificationAreaProgram&) = delete;

    void Start()
    {
        process_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100",
                                  "--height", "32"});
        process_.waitForStarted();
    }
    // Starts it again when it ended (one that could not reach the display ends at once).
    void KeepRunning()
    {
        if (process_.state() == QProcess::NotRunning) {
            Start();
        }
    }
    void Stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(60000);
        }
    }

private:
    QProcess process_;
};

// Runs the event loop until `done` holds. The two minutes only end a test whose event never
// comes, however slowly the machine runs.
bool RunUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Whether the notification area's window holds a window of this program: the icon, docked.
bool Docked()
{
    const std::string name = QCoreApplication::applicationName().toStdString();
    return ShellOutput("xwininfo -name panel -tree 2>/dev/null").find("(\"" + name + "\" \"" + name + "\")") !=
           std::string::npos;
}

TEST(SuTrayIconDesktop, DocksIntoANotificationAreaThatStartsLaterOrAgain)
{
    TestApplication();
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X display; CTest runs it under Xvfb";
    }
    ASSERT_EQ(std::system("command -v trayer >/dev/null && command -v xwininfo >/dev/null"), 0)
        << "trayer or xwininfo is missing (scripts/install-deps.sh installs them)";
    ASSERT_FALSE(TSuTrayIcon::Available()) << "the display has a notification area already";

    TForm form(nullptr);
    auto* tray = new TSuTrayIcon(&form);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 0, 0));
    tray->Icon().SetImage(picture);
    tray->SetHint("Zentivor");
    int shown = 0;
    tray->OnShow = [&](TObject*) { ++shown; };
    tray->SetVisible(true);
    EXPECT_FALSE(tray->Visible()) << "no notification area yet";
    EXPECT_EQ(shown, 0);

    // A panel started later: the icon comes by itself.
    TNotificationAreaProgram area;
    area.Start();
    ASSERT_TRUE(RunUntil([&] {
        area.KeepRunning();
        return shown == 1;
    })) << "the icon was not shown when the notification area started";
    EXPECT_TRUE(tray->Visible());
    ASSERT_TRUE(RunUntil(Docked)) << "the icon did not dock";

    // The notification area ends and starts again: the icon comes back into the new one.
    area.Stop();
    ASSERT_TRUE(RunUntil([] { return !Docked(); }));
    area.Start();
    ASSERT_TRUE(RunUntil([&] {
        area.KeepRunning();
        return Docked();
    })) << "the icon did not come back into the new notification area";
    EXPECT_TRUE(tray->Visible());
    EXPECT_EQ(shown, 1);

    tray->HideIcon();
    EXPECT_TRUE(RunUntil([] { return !Docked(); }));
}

}  // namespace
