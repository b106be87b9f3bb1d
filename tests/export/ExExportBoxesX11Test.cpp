// The export's boxes on a real X display with a window manager, where the progress window stays
// on top of the other windows: the OK button of the clipboard's confirmation and of a write
// error takes a real click (xdotool) while a main window is active, as in the tracker. Pictures
// of the screen with each box go to the test artifacts. Run by CTest under Xvfb with openbox;
// elsewhere it is skipped.

#include "ExportTestSupport.h"

#include "platform/gui/Forms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace exporttest;

namespace {

// Clicks the OK button of the first message box that comes up, once the box is on the screen,
// through the X server as a user's click would go: it lands on whatever window lies on top
// there. Without the box gone ten seconds after the click, the box is closed from here and
// the click counts as lost.
class OkClicker {
public:
    explicit OkClicker(std::string pictureName) : pictureName_(std::move(pictureName))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(20);
    }
    bool ClickReachedTheBox() const { return clickedAt_.isValid() && !closedFromHere_; }
    std::string Text() const { return text_; }

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        if (!clickedAt_.isValid()) {
            text_ = box->text().toStdString();
            SaveTestArtifact(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), pictureName_);
            QAbstractButton* ok = box->defaultButton();
            const QPoint centre = ok->mapToGlobal(ok->rect().center());
            QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
            clickedAt_.start();
            return;
        }
        if (clickedAt_.elapsed() > 10000) {
            closedFromHere_ = true;
            box->defaultButton()->click();
        }
    }

    std::string pictureName_;
    std::string text_;
    QTimer timer_;
    QElapsedTimer clickedAt_;
    bool closedFromHere_ = false;
};

TEST(ExportBoxesX11, TheOkButtonOfEachBoxTakesAClick)
{
    TestApplication();
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X display; CTest runs it under Xvfb";
    }
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing (scripts/install-deps.sh installs it)";
    ScratchFolder folder;
    auto dataSet = MakeNumbered(3);

    // The main window the export runs from, over most of the screen and active.
    TForm mainWindow(nullptr);
    mainWindow.SetCaption("Main window");
    mainWindow.SetBounds(100, 80, 1080, 860);
    mainWindow.Show();
    mainWindow.Widget()->activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == mainWindow.Widget(); }));

    const struct {
        const char* picture;
        TExExportType type;
        std::string fileName;
        std::string box;
    } cases[] = {
        {"export-clipboard-box.png", TExExportType::xtClipboard, "", "Data was copied to clipboard!"},
        {"export-write-error-box.png", TExExportType::xtCSV, folder / "missing/out.csv",
         ExportErrorText(TExExportError::eeWriteFailed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        TExDataSetExport exporter(nullptr);
        FileRun(exporter, *dataSet, c.type, c.fileName);
        OkClicker clicker(c.picture);
        exporter.Execute();
        EXPECT_EQ(clicker.Text(), c.box);
        EXPECT_TRUE(clicker.ClickReachedTheBox()) << "see " << TestArtifactPath(c.picture);
    }
}

}  // namespace
