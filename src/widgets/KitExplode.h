#pragma once
// The opening effects of the kit's dialogs: dotted focus rectangles that grow from the mouse
// pointer to the window about to open.
//
// An explosion is a series of steps, each drawing one or more focus rectangles (dots on every
// other pixel of a one-pixel frame) in XOR fashion. The series runs twice: the first time the
// rectangles pile up, the second time each is drawn again and so wiped out, so that nothing
// is left. A wait of the delay comes before every step, one millisecond per unit.
//
// The rectangles are drawn on a window of their own above all others (TScreenOverlay) that
// takes no input. Each drawing flips the pixels of the rectangle's one-pixel frame, and a
// pixel flipped an odd number of times shows the rectangle: so a line drawn twice is gone.
// The window covers the area with the picture the screen showed there when the run began,
// its colours inverted on the dots (every other pixel of a frame), as drawing in XOR on the
// screen itself does. Where the desktop gives no picture of the screen, the window shows only
// the frames, black on the dots and white between them, and the desktop through the rest.

#include "platform/gui/Canvas.h"

#include <QImage>
#include <QPoint>

#include <functional>
#include <vector>

class TCustomForm;
class TScreenOverlay;

// One step: the rectangles drawn together.
using TKitExplodeStep = std::vector<TRect>;

// The steps of an explode from `start` to `window` (screen coordinates) in `steps` steps (3
// or fewer mean 40). Step i (1 .. n) draws the rectangle whose left and top lie i/n of the way
// from `start` to the window's corner and whose size is i/n of the window's (rounded to even).
std::vector<TKitExplodeStep> KitExplodeSteps(QPoint start, const TRect& window, int steps);
// The steps of the extended explode: the growth starts halfway between `start` and the
// window's left edge, at `start`'s height, and ends at the window less the inset (insetX from
// its width, insetY from its height, half on each side). With `expanding`, each step also
// draws the rectangle of a growth from `start` itself to the same end.
std::vector<TKitExplodeStep> KitExplodeExtSteps(QPoint start, const TRect& window, int insetX, int insetY, int steps,
                                                bool expanding);

class TKitExplosion {
public:
    explicit TKitExplosion(std::vector<TKitExplodeStep> steps);

    const std::vector<TKitExplodeStep>& Steps() const noexcept { return steps_; }
    // Twice the steps: the piling-up series, then the wiping-out one.
    int FrameCount() const noexcept { return 2 * static_cast<int>(steps_.size()); }
    // The screen area that holds every rectangle.
    const TRect& Bounds() const noexcept { return bounds_; }
    // The picture of Bounds() after `frame` steps (0: none yet; FrameCount(): all wiped out).
    // With `screen` (the screen's pixels in Bounds()): that picture with the dots of the
    // flipped frame pixels inverted. Without: the flipped frame pixels black and white as
    // described above, every other pixel transparent.
    QImage Frame(int frame, const QImage* screen = nullptr) const;

private:
    std::vector<TKitExplodeStep> steps_;
    TRect bounds_;
};

// Waits before a step; `delay` is the application's effect delay.
using TKitExplodeWait = std::function<void(int delay)>;
// Replaces the wait (a test steps through the frames with it); an empty function restores the
// sleep of one millisecond per unit. Answers the wait that was set.
TKitExplodeWait KitSetExplodeWait(TKitExplodeWait wait);
// The window an explosion is drawn on while it runs; null otherwise.
const TScreenOverlay* KitExplodeOverlay();

// Shows the explosion frame by frame on a window above all others (the caller's thread waits;
// no event of the program runs meanwhile, except while the window first goes on the screen)
// and removes the window at the end. Frame 0 goes up first, then each step waits and shows the
// next frame. A delay below 1 counts as 1.
void KitRunExplosion(const TKitExplosion& explosion, int delay);

// The form's window rectangle on the screen.
TRect KitFormWindowRect(const TCustomForm& form);
