#pragma once
// The frame of a group box and a radio group: an etched frame whose top line runs through the
// middle of the caption, with the caption drawn over the line near its left end. The window
// style's own group box puts the caption above the frame, so the frame's top line fell where
// the forms place their first control (about 20 pixels down); with the line at half the
// caption's height the first control clears both frame and caption.
#include <QGroupBox>

class TGroupFrameWidget : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // Height of the caption line in the widget's font.
    int CaptionHeight() const;
    // Where the frame's top line lies: the middle of the caption.
    int FrameTop() const { return CaptionHeight() / 2; }
    // The area inside the frame below the caption, for the controls the group arranges itself.
    QRect ContentsRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
