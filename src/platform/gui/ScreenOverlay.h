#pragma once
// A picture shown on the screen above every other window, for effects drawn over the desktop
// (the kit's opening animations). The window has no frame, never takes the focus and lets
// every click and key through to the windows beneath it. Only the picture's opaque pixels
// belong to the window, so the desktop shows through everywhere else, whether or not the
// desktop composes its windows.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <memory>

class QWidget;

class TScreenOverlay {
public:
    TScreenOverlay();
    ~TScreenOverlay();
    TScreenOverlay(const TScreenOverlay&) = delete;
    TScreenOverlay& operator=(const TScreenOverlay&) = delete;

    // Shows the picture with its top-left corner at the screen point and paints it before
    // returning. No event of the program runs meanwhile, except that a window shown for the
    // first time waits (a moment at most) until the display has put it on the screen. A
    // picture without an opaque pixel hides the window.
    // `changed` (in the picture's coordinates), when given, is where the picture differs from
    // the one shown before at the same place: only that part is sent to the display again.
    void ShowPicture(const QPoint& topLeft, const QImage& picture, const QRegion& changed = QRegion());
    void Hide();
    bool Visible() const;
    // The picture shown last and where it lies on the screen.
    const QImage& Picture() const noexcept { return picture_; }
    QRect Bounds() const noexcept { return QRect(topLeft_, picture_.size()); }
    // The window itself.
    QWidget* Widget() const noexcept;

private:
    class TOverlayWindow;
    std::unique_ptr<TOverlayWindow> window_;
    QImage picture_;
    QPoint topLeft_;
};
