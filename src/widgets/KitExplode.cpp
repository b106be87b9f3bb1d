/*
 * Plays the explode effect: rectangles growing from a start point, by default the mouse cursor, to
 * a window's rectangle, drawn as dotted focus frames over the screen. KitExplodeSteps and
 * KitExplodeExtSteps compute the rectangles of each step. TKitExplosion takes their union as its
 * bounds and renders each frame by flipping the frame pixels of every step drawn so far.
 * KitRunExplosion grabs the screen under the bounds and shows frame after frame in a screen
 * overlay, waiting between frames through the wait set with KitSetExplodeWait or else by sleeping.
 */
#include "widgets/KitExplode.h"

#include "platform/gui/Forms.h"
#include "platform/gui/ScreenOverlay.h"
#include "widgets/KitClass.h"
#include "widgets/KitPlacement.h"

#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>

namespace {

// Used by both effects and in place of any step count of 3 or less.
constexpr int defaultSteps = 40;

// Halves go to the even neighbour, as the rounding of the original drawing did.
int RoundEven(double value)
{
    // std::nearbyint follows the current floating-point rounding mode; in the default mode 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

// Step i of n moves the corner i/n of the way from the start to the target's corner and grows the
// size from nothing towards the target's, rounding Right and Bottom from the already rounded
// corner. From (0, 0) to (100, 50, 300, 250) in 4 steps, step 1 is (25, 12, 75, 62) and step 4 is
// the target itself.
std::vector<TRect> Growth(double startX, double startY, const TRect& target, int steps)
{
    const double stepLeft = (target.Left - startX) / steps;
    const double stepTop = (target.Top - startY) / steps;
    const double stepWidth = static_cast<double>(target.Width()) / steps;
    const double stepHeight = static_cast<double>(target.Height()) / steps;
    std::vector<TRect> rects;
    rects.reserve(static_cast<size_t>(steps));
    for (int i = 1; i <= steps; ++i) {
        TRect rect;
        rect.Left = RoundEven(i * stepLeft + startX);
        rect.Top = RoundEven(i * stepTop + startY);
        rect.Right = RoundEven(i * stepWidth + rect.Left);
        rect.Bottom = RoundEven(i * stepHeight + rect.Top);
        rects.push_back(rect);
    }
    return rects;
}

int StepsOrDefault(int steps)
{
    // This also keeps Growth from dividing by zero or by a negative count.
    return steps <= 3 ? defaultSteps : steps;
}

// Calls `visit(x, y)` once for every pixel of the rectangle's one-pixel frame.
template <class Visit>
void ForEachFramePixel(const TRect& rect, Visit visit)
{
    // Nothing is visited for an empty rectangle, and each pixel only once even for a single row or
    // column; a 3 by 2 rectangle visits its 6 pixels.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    for (int x = rect.Left; x < rect.Right; ++x) {
        visit(x, rect.Top);
        if (rect.Bottom - 1 > rect.Top) visit(x, rect.Bottom - 1);
    }
    for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
        visit(rect.Left, y);
        if (rect.Right - 1 > rect.Left) visit(rect.Right - 1, y);
    }
}

TKitExplodeWait& WaitSlot()
{
    // One wait for the whole process, swapped by KitSetExplodeWait; an empty one means the run
    // sleeps.
    static TKitExplodeWait wait;
    return wait;
}

const TScreenOverlay*& OverlaySlot()
{
    static const TScreenOverlay* overlay = nullptr;
    return overlay;
}

}  // namespace

std::vector<TKitExplodeStep> KitExplodeSteps(QPoint start, const TRect& window, int steps)
{
    std::vector<TKitExplodeStep> result;
    for (const TRect& rect : Growth(start.x(), start.y(), window, StepsOrDefault(steps))) {
        result.push_back({rect});
    }
    return result;
}

std::vector<TKitExplodeStep> KitExplodeExtSteps(QPoint start, const TRect& window, int insetX, int insetY, int steps,
                                                bool expanding)
{
    const int n = StepsOrDefault(steps);
    // Odd insets give the extra pixel to the right and bottom: insetX 7 moves Left in by 3 and
    // Right in by 4.
    const TRect target{window.Left + insetX / 2, window.Top + insetY / 2, window.Right - (insetX - insetX / 2),
                       window.Bottom - (insetY - insetY / 2)};
    // This growth starts halfway between the start's x and the window's left edge, at the start's
    // y: start x 400 and Left 100 give 250.
    const std::vector<TRect> fromMiddle = Growth((start.x() + window.Left) / 2.0, start.y(), target, n);
    const std::vector<TRect> fromStart = expanding ? Growth(start.x(), start.y(), target, n) : std::vector<TRect>();
    std::vector<TKitExplodeStep> result;
    for (int i = 0; i < n; ++i) {
        TKitExplodeStep step{fromMiddle[static_cast<size_t>(i)]};
        if (expanding) step.push_back(fromStart[static_cast<size_t>(i)]);
        result.push_back(std::move(step));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------

TKitExplosion::TKitExplosion(std::vector<TKitExplodeStep> steps) : steps_(std::move(steps))
{
    // Bounds are the union of the non-empty rectangles of all steps; with none, bounds_ keeps its
    // initial value.
    bool first = true;
    for (const TKitExplodeStep& step : steps_) {
        for (const TRect& rect : step) {
            if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) continue;
            if (first) {
                bounds_ = rect;
                first = false;
            } else {
                bounds_ = {std::min(bounds_.Left, rect.Left), std::min(bounds_.Top, rect.Top),
                           std::max(bounds_.Right, rect.Right), std::max(bounds_.Bottom, rect.Bottom)};
            }
        }
    }
}

QImage TKitExplosion::Frame(int frame, const QImage* screen) const
{
    const int width = bounds_.Width();
    const int height = bounds_.Height();
    // The grabbed screen is drawn on only when it matches the bounds exactly; otherwise a
    // transparent picture of at least 1 by 1 is used.
    const bool onScreen = screen != nullptr && screen->width() == width && screen->height() == height;
    QImage picture;
    if (onScreen) {
        picture = screen->convertToFormat(QImage::Format_ARGB32);
    } else {
        picture = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    }
    if (width <= 0 || height <= 0 || steps_.empty()) return picture;
    frame = std::clamp(frame, 0, FrameCount());

    // Every drawing flips the pixels of the rectangle's frame; a pixel flipped an odd number of
    // times shows the focus rectangle: its dot on every other pixel (the screen's colour
    // inverted, or black), and between the dots the screen as it is (or white).
    const size_t stepCount = steps_.size();
    std::vector<uint8_t> flipped(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int f = 0; f < frame; ++f) {
        // Steps are taken modulo their count, so frames past the last step flip the same
        // rectangles again and that second pass erases the first.
        for (const TRect& rect : steps_[static_cast<size_t>(f) % stepCount]) {
            ForEachFramePixel(rect, [&](int x, int y) {
                flipped[static_cast<size_t>(y - bounds_.Top) * static_cast<size_t>(width) + static_cast<size_t>(x - bounds_.Left)] ^= 1;
            });
        }
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const uint8_t* flippedLine = flipped.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            if (flippedLine[x] == 0) continue;
            // The parity of screen coordinates keeps the dot pattern fixed across frames: pixel
            // (10, 11) sums to 21 and lies between dots.
            const bool dot = (x + bounds_.Left + y + bounds_.Top) % 2 == 0;
            if (onScreen) {
                // XOR with 0xFFFFFF inverts the colour while alpha is forced opaque.
                if (dot) line[x] = (line[x] ^ 0x00FFFFFFu) | 0xFF000000u;
            } else {
                line[x] = dot ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            }
        }
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------

TKitExplodeWait KitSetExplodeWait(TKitExplodeWait wait)
{
    return std::exchange(WaitSlot(), std::move(wait));
}

const TScreenOverlay* KitExplodeOverlay()
{
    return OverlaySlot();
}

void KitRunExplosion(const TKitExplosion& explosion, int delay)
{
    if (explosion.Bounds().Width() <= 0 || explosion.Bounds().Height() <= 0) return;
    delay = std::max(delay, 1);
    TScreenOverlay overlay;
    // Publishes the overlay to KitExplodeOverlay for the run and clears it again even when a frame
    // throws.
    struct TOverlayGuard {
        explicit TOverlayGuard(const TScreenOverlay& overlay) { OverlaySlot() = &overlay; }
        ~TOverlayGuard() { OverlaySlot() = nullptr; }
        TOverlayGuard(const TOverlayGuard&) = delete;
        TOverlayGuard& operator=(const TOverlayGuard&) = delete;
    } guard(overlay);
    const QPoint topLeft(explosion.Bounds().Left, explosion.Bounds().Top);
    // The screen as it is now: the window covers it with that picture and draws on it, so that
    // nothing beneath needs painting while the caller's thread waits.
    const QImage screen = Screen->Grab(explosion.Bounds().ToQRect());
    const QImage* drawnOn = screen.isNull() ? nullptr : &screen;
    // Frame 0 flips nothing, so the first picture is the screen unchanged, or a transparent
    // picture when there is no grab.
    overlay.ShowPicture(topLeft, explosion.Frame(0, drawnOn));
    for (int frame = 1; frame <= explosion.FrameCount(); ++frame) {
        if (const TKitExplodeWait& wait = WaitSlot()) {
            wait(delay);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        // Only the frames of this step's rectangles change.
        QRegion changed;
        // Frame n differs from frame n - 1 only in the rectangles of step n - 1, taken modulo the
        // step count; each adds the one-pixel ring between its rectangle in overlay coordinates
        // and that rectangle shrunk by 1.
        for (const TRect& rect : explosion.Steps()[static_cast<size_t>(frame - 1) % explosion.Steps().size()]) {
            const QRect frameRect = rect.ToQRect().translated(-topLeft);
            changed += QRegion(frameRect) - QRegion(frameRect.adjusted(1, 1, -1, -1));
        }
        overlay.ShowPicture(topLeft, explosion.Frame(frame, drawnOn), changed);
    }
}

TRect KitFormWindowRect(const TCustomForm& form)
{
    return {form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()};
}

// ---------------------------------------------------------------------------------------------

void KitExplode(TCustomForm& form)
{
    // Grows from the mouse cursor to the form's rectangle in 40 steps.
    const TKitExplosion explosion(KitExplodeSteps(Screen->CursorPos(), KitFormWindowRect(form), defaultSteps));
    KitRunExplosion(explosion, KitApplication().EffectDelay());
}

void KitExplodeExt(TCustomForm& form)
{
    const TKitExplosion explosion(
        KitExplodeExtSteps(Screen->CursorPos(), KitFormWindowRect(form), 10, 20, defaultSteps, false));
    KitRunExplosion(explosion, KitApplication().EffectDelay());
}
