#include "platform/gui/GroupFrame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

int TGroupFrameWidget::CaptionHeight() const
{
    return fontMetrics().height();
}

QRect TGroupFrameWidget::ContentsRect() const
{
    const int top = CaptionHeight() + 2;
    return QRect(2, top, std::max(width() - 4, 0), std::max(height() - top - 4, 0));
}

void TGroupFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An etched line (the style's group box frame would move itself below the caption).
    qDrawShadeRect(&painter, rect().adjusted(0, FrameTop(), 0, 0), palette(), true, 1, 0);

    const QString text = title();
    if (text.isEmpty()) {
        return;
    }
    // The caption stands on the form's background, interrupting the frame's top line.
    const QFontMetrics metrics = fontMetrics();
    const int left = 8;
    const QRect textRect(left, 0, std::min(metrics.horizontalAdvance(text), std::max(width() - left - 4, 0)),
                         CaptionHeight());
    painter.fillRect(textRect.adjusted(-2, 0, 2, 0), palette().brush(backgroundRole()));
    style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text, QPalette::WindowText);
}
