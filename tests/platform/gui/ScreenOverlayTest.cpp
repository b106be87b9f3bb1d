// The window that shows a picture above all others: only its opaque pixels belong to it, it
// takes no input and no focus, and a picture without an opaque pixel hides it.

#include "GuiTestSupport.h"
#include "platform/gui/ScreenOverlay.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ScreenOverlay, TheWindowIsTheOpaquePixelsAndLetsInputThrough)
{
    TestApplication();
    TScreenOverlay overlay;
    EXPECT_FALSE(overlay.Visible());
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int x = 0; x < 20; ++x) picture.setPixel(x, 0, qRgba(0, 0, 0, 255));  // a line along the top
    picture.setPixel(5, 9, qRgba(255, 255, 255, 255));                          // and a dot below
    overlay.ShowPicture({30, 40}, picture);

    ASSERT_TRUE(overlay.Visible());
    QWidget* window = overlay.Widget();
    EXPECT_EQ(window->geometry(), QRect(30, 40, 20, 10));
    EXPECT_EQ(overlay.Bounds(), QRect(30, 40, 20, 10));
    EXPECT_EQ(window->mask(), QRegion(0, 0, 20, 1) + QRegion(5, 9, 1, 1));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->grab().toImage().pixel(5, 9), qRgb(255, 255, 255));

    // A picture with nothing opaque hides the window; the next one shows it again elsewhere.
    QImage empty(8, 8, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    overlay.ShowPicture({0, 0}, empty);
    EXPECT_FALSE(overlay.Visible());
    overlay.ShowPicture({50, 60}, picture);
    EXPECT_TRUE(overlay.Visible());
    EXPECT_EQ(window->pos(), QPoint(50, 60));
    overlay.Hide();
    EXPECT_FALSE(overlay.Visible());
}
