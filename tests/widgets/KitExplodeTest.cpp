// The opening effects of the kit's dialogs: the rectangles of each step, the frames they make
// (golden pictures) and a run on the window above the others, stepped through by the test's
// own wait instead of a clock.

#include "GuiTestSupport.h"
#include "KitCanvasTestSupport.h"
#include "KitTestSupport.h"

#include "platform/gui/ScreenOverlay.h"
#include "widgets/KitClass.h"
#include "widgets/KitExplode.h"
#include "widgets/KitPlacement.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

bool SameRect(const TRect& a, const TRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::vector<TRect> FirstRects(const std::vector<TKitExplodeStep>& steps)
{
    std::vector<TRect> rects;
    for (const TKitExplodeStep& step : steps) rects.push_back(step.at(0));
    return rects;
}

void ExpectRects(const std::vector<TRect>& actual, const std::vector<TRect>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(SameRect(actual[i], expected[i]))
            << "step " << i + 1 << ": (" << actual[i].Left << ", " << actual[i].Top << ", " << actual[i].Right << ", "
            << actual[i].Bottom << ") against (" << expected[i].Left << ", " << expected[i].Top << ", " << expected[i].Right
            << ", " << expected[i].Bottom << ")";
    }
}

}  // namespace

TEST(KitExplode, StepsGrowFromTheStartToTheWindowRoundingHalvesToEven)
{
    // From (0, 0) to (5, 5)-(15, 15) in 4 steps: left 1.25 and width 2.5 a step, so the halves
    // 2.5, 3.5 and 11.5 show the rounding.
    ExpectRects(FirstRects(KitExplodeSteps({0, 0}, {5, 5, 15, 15}, 4)),
                {{1, 1, 4, 4}, {2, 2, 7, 7}, {4, 4, 12, 12}, {5, 5, 15, 15}});

    // Three steps or fewer mean 40; the last one is the window itself.
    for (const int steps : {0, 3, 40}) {
        SCOPED_TRACE(steps);
        const std::vector<TKitExplodeStep> explode = KitExplodeSteps({300, 10}, {100, 200, 500, 400}, steps);
        ASSERT_EQ(explode.size(), 40u);
        EXPECT_TRUE(SameRect(explode[0].at(0), {295, 15, 305, 20}));
        EXPECT_TRUE(SameRect(explode[19].at(0), {200, 105, 400, 205}));
        EXPECT_TRUE(SameRect(explode[39].at(0), {100, 200, 500, 400}));
    }
}

TEST(KitExplode, TheExtendedStepsStartHalfwayAndEndInsideTheWindow)
{
    // From (0, 100) to (200, 50)-(400, 250) less 10 x 20: the growth starts at x 100, the
    // midpoint, and ends at (205, 60)-(395, 240).
    const std::vector<TKitExplodeStep> plain = KitExplodeExtSteps({0, 100}, {200, 50, 400, 250}, 10, 20, 40, false);
    ASSERT_EQ(plain.size(), 40u);
    EXPECT_EQ(plain[0].size(), 1u);
    EXPECT_TRUE(SameRect(plain[0][0], {103, 99, 108, 104}));
    EXPECT_TRUE(SameRect(plain[39][0], {205, 60, 395, 240}));

    // Expanding adds a growth from the start itself to the same end, step by step.
    const std::vector<TKitExplodeStep> expanding = KitExplodeExtSteps({0, 100}, {200, 50, 400, 250}, 10, 20, 40, true);
    ASSERT_EQ(expanding.size(), 40u);
    ASSERT_EQ(expanding[0].size(), 2u);
    EXPECT_TRUE(SameRect(expanding[0][0], plain[0][0]));
    EXPECT_TRUE(SameRect(expanding[0][1], {5, 99, 10, 104}));
    EXPECT_TRUE(SameRect(expanding[39][1], {205, 60, 395, 240}));
}

TEST(KitExplode, FramesPileUpThenWipeOutAsTheirGoldenPicture)
{
    // Six steps from the pointer at (3, 50) to a window at (40, 8)-(100, 48); every frame of
    // the run side by side, over grey so that the white parts show.
    const TKitExplosion explosion(KitExplodeSteps({3, 50}, {40, 8, 100, 48}, 6));
    ASSERT_EQ(explosion.FrameCount(), 12);
    EXPECT_TRUE(SameRect(explosion.Bounds(), {9, 8, 100, 50}));
    EXPECT_TRUE(KitFullyTransparent(explosion.Frame(0)));
    EXPECT_TRUE(KitFullyTransparent(explosion.Frame(explosion.FrameCount())));  // nothing is left

    const int width = explosion.Bounds().Width();
    const int height = explosion.Bounds().Height();
    constexpr int gap = 4, perRow = 4;
    const QImage sheet = KitDrawn(perRow * (width + gap) + gap, 3 * (height + gap) + gap, clWhite, [&](TCanvas& canvas) {
        for (int frame = 1; frame <= explosion.FrameCount(); ++frame) {
            const int x = gap + (frame - 1) % perRow * (width + gap);
            const int y = gap + (frame - 1) / perRow * (height + gap);
            canvas.Brush().SetColor(clGray);
            canvas.FillRect({x, y, x + width, y + height});
            canvas.Draw(x, y, explosion.Frame(frame));
        }
    });
    ExpectGolden(sheet, "explode-frames");

    // Drawn on the screen's picture (here: stripes of four colours) the dots invert its
    // colours and the gaps between them keep them; frames 3, 6 and 9.
    QImage stripes(width, height, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 128), qRgb(192, 192, 192), qRgb(255, 0, 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) stripes.setPixel(x, y, colours[(x / 12 + y / 11) % 4]);
    }
    const QImage onScreen = KitDrawn(3 * (width + gap) + gap, height + 2 * gap, clWhite, [&](TCanvas& canvas) {
        for (int i = 0; i < 3; ++i) canvas.Draw(gap + i * (width + gap), gap, explosion.Frame(3 * (i + 1), &stripes));
    });
    ExpectGolden(onScreen, "explode-frames-on-screen");
    EXPECT_EQ(explosion.Frame(explosion.FrameCount(), &stripes).convertToFormat(QImage::Format_RGB32), stripes);
}

TEST(KitExplode, DotsDrawnTwiceCancelOut)
{
    // The same rectangle in two steps: the second drawing wipes the first out, and it comes back
    // in the second series.
    const TRect square{0, 0, 6, 6};
    const TKitExplosion explosion({{square}, {square}});
    const QImage once = explosion.Frame(1);
    EXPECT_EQ(once.pixel(0, 0), qRgb(0, 0, 0));        // a dot
    EXPECT_EQ(once.pixel(1, 0), qRgb(255, 255, 255));  // between the dots
    EXPECT_EQ(qAlpha(once.pixel(2, 2)), 0);            // inside: the desktop shows
    EXPECT_TRUE(KitFullyTransparent(explosion.Frame(2)));
    EXPECT_EQ(explosion.Frame(3).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(KitFullyTransparent(explosion.Frame(4)));

    // Two rectangles of one step whose frames share lines: the shared parts vanish, the rest
    // of both frames stays.
    const TKitExplosion sharing({{{0, 0, 6, 6}, {0, 0, 6, 10}}});
    const QImage both = sharing.Frame(1);
    EXPECT_EQ(qAlpha(both.pixel(2, 0)), 0);            // the common top
    EXPECT_EQ(qAlpha(both.pixel(0, 3)), 0);            // the common sides
    EXPECT_EQ(both.pixel(0, 8), qRgb(0, 0, 0));        // the tall one's side below the short one
    EXPECT_EQ(both.pixel(0, 7), qRgb(255, 255, 255));
    EXPECT_EQ(both.pixel(3, 5), qRgb(0, 0, 0));        // the short one's bottom
}

TEST(KitExplode, RunsFrameByFrameOnAWindowAboveTheOthers)
{
    TestApplication();
    TForm form(nullptr);
    form.SetBounds(120, 90, 200, 150);
    const QPoint pointer = Screen->CursorPos();
    const TKitExplosion expected(KitExplodeSteps(pointer, {120, 90, 320, 240}, 40));

    TKitApplication& application = KitApplication();
    const int previousDelay = application.EffectDelay();
    application.SetEffectDelay(7);
    int waits = 0;
    std::vector<int> delays;
    bool framesMatch = true;
    bool windowRight = true;
    QImage screen;  // what the screen showed, when the desktop gives it
    {
        const KitExplodeWaitGuard guard([&](int delay) {
            delays.push_back(delay);
            const TScreenOverlay* overlay = KitExplodeOverlay();
            if (overlay == nullptr) {
                windowRight = false;
                return;
            }
            // Before step k + 1 the window shows frame k; frame 0 is the screen or nothing.
            if (waits == 0 && overlay->Visible()) {
                screen = overlay->Picture().convertToFormat(QImage::Format_ARGB32);
            }
            {
                const QImage shown = overlay->Picture();
                const QImage frame = expected.Frame(waits, screen.isNull() ? nullptr : &screen).convertToFormat(shown.format());
                framesMatch = framesMatch && (overlay->Visible() ? shown == frame : KitFullyTransparent(frame));
                const QWidget* window = overlay->Widget();
                const Qt::WindowFlags flags = window->windowFlags();
                windowRight = windowRight && flags.testFlag(Qt::FramelessWindowHint) &&
                              flags.testFlag(Qt::WindowTransparentForInput) && flags.testFlag(Qt::WindowStaysOnTopHint) &&
                              flags.testFlag(Qt::WindowDoesNotAcceptFocus) &&
                              (!overlay->Visible() || window->pos() == QPoint(expected.Bounds().Left, expected.Bounds().Top));
            }
            ++waits;
        });
        KitExplode(form);
    }
    application.SetEffectDelay(previousDelay);
    EXPECT_EQ(waits, 80);
    EXPECT_EQ(delays, std::vector<int>(80, 7));
    EXPECT_TRUE(framesMatch);
    EXPECT_TRUE(windowRight);
    EXPECT_EQ(KitExplodeOverlay(), nullptr);  // the window is gone

    // The extended effect runs the same way, and a delay below 1 waits 1.
    application.SetEffectDelay(0);
    delays.clear();
    {
        const KitExplodeWaitGuard guard([&](int delay) { delays.push_back(delay); });
        KitExplodeExt(form);
    }
    application.SetEffectDelay(previousDelay);
    EXPECT_EQ(delays, std::vector<int>(80, 1));
}
