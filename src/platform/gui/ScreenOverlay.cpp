/*
 * Backs TScreenOverlay with one frameless, always-on-top Qt window that paints its own copy of the
 * last picture. ShowPicture converts the picture to premultiplied ARGB, moves the window over it
 * and clips the window to the picture's alpha mask. It then shows the window if needed and
 * repaints it before returning. Hide only hides the window; the picture and its position stay for
 * Picture() and Bounds().
 */
#include "platform/gui/ScreenOverlay.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <QWindow>

class TScreenOverlay::TOverlayWindow : public QWidget {
public:
    // The flags and attributes together keep the window out of focus, activation and input, so
    // clicks and keys reach whatever lies beneath it.
    TOverlayWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode copies the pixels, alpha included, instead of blending them over what the
        // window held before.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture);
    }
};

TScreenOverlay::TScreenOverlay() : window_(std::make_unique<TOverlayWindow>()) {}

TScreenOverlay::~TScreenOverlay() = default;

QWidget* TScreenOverlay::Widget() const noexcept
{
    return window_.get();
}

bool TScreenOverlay::Visible() const
{
    return window_->isVisible();
}

void TScreenOverlay::ShowPicture(const QPoint& topLeft, const QImage& picture, const QRegion& changed)
{
    // Computed before the fields are overwritten: a partial repaint is used only when the window
    // already shows a picture of the same size at the same point.
    const bool samePlace = window_->isVisible() && topLeft == topLeft_ && picture.size() == picture_.size();
    picture_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    topLeft_ = topLeft;
    window_->picture = picture_;
    // A null picture has size 0x0; expandedTo keeps the geometry at least 1x1.
    window_->setGeometry(QRect(topLeft_, picture_.size().expandedTo(QSize(1, 1))));
    // The window is exactly the opaque pixels; a picture without any keeps one hidden pixel.
    const QRegion shape = picture_.isNull() ? QRegion() : QRegion(QBitmap::fromImage(picture_.createAlphaMask()));
    if (shape.isEmpty()) {
        window_->hide();  // nothing to show: an empty shape would be no shape at all
        return;
    }
    window_->setMask(shape);
    if (!window_->isVisible()) {
        window_->show();
        window_->raise();
        // A new window can be painted only once the display has mapped it.
        const QDeadlineTimer deadline(250);
        // Waits at most about 250 ms, running non-input events in 1 ms steps until the platform
        // window reports it is exposed; if it never does, painting goes ahead anyway.
        while (window_->windowHandle() != nullptr && !window_->windowHandle()->isExposed() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(1);
        }
    }
    // Any other case, such as a moved or resized picture or an empty changed region, repaints the
    // whole window.
    if (samePlace && !changed.isEmpty()) {
        window_->repaint(changed);
    } else {
        window_->repaint();
    }
}

void TScreenOverlay::Hide()
{
    window_->hide();
}
