/*
 * Carries out the canvas's drawing operations on the QPainter it has been given, and raises the
 * brush's change event. Fills, frames, lines, text and pictures first ask BeginDrawing, which a
 * canvas subclass can override to open a painter on demand; shapes, single pixels and clipping act
 * only on a painter already set. Operations that change the pen, brush, font or composition mode
 * save and restore the painter around the drawing, so one call's tools never carry into the next
 * call or into the control's own painting.
 */
#include "platform/gui/Canvas.h"

#include "platform/gui/GuiText.h"
#include "platform/gui/ImgList.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

void TBrush::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TBrush*>(&source);
    if (other == nullptr) {
        // A source that is no brush goes to the base class's Assign.
        TPersistent::Assign(source);
        return;
    }
    // Assigning equal values raises no OnChange, so OnChange runs only on a real change of colour
    // or style.
    if (color_ == other->color_ && style_ == other->style_) {
        return;
    }
    color_ = other->color_;
    style_ = other->style_;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    if (color != color_) {
        color_ = color;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style != style_) {
        style_ = style;
        Changed();
    }
}

void TBrush::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

void TCanvas::ApplyFont()
{
    // QPainter draws text with the pen, so the font colour becomes the pen; the callers save the
    // painter first so this pen does not stay.
    painter_->setFont(font_.ToQFont());
    painter_->setPen(ToQColor(font_.Color()));
}

void TCanvas::FillRect(const TRect& rect)
{
    // The bsClear test comes first, so a clear brush fills nothing and never calls BeginDrawing.
    if (brush_.Style() == TBrushStyle::bsClear || !BeginDrawing()) return;
    painter_->fillRect(rect.ToQRect(), ToQColor(brush_.Color()));
}

void TCanvas::FrameRect(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0 || !BeginDrawing()) return;
    painter_->save();
    painter_->setPen(ToQColor(brush_.Color()));
    painter_->setBrush(Qt::NoBrush);
    // A one-pixel outline of a w by h QRect covers w+1 by h+1 pixels, so the size is cut by one:
    // the rect 0,0,10,10 frames pixels 0 to 9, inside Right and Bottom.
    painter_->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    painter_->restore();
}

void TCanvas::Line(int x1, int y1, int x2, int y2)
{
    if (!BeginDrawing()) return;
    painter_->save();
    painter_->setPen(QPen(ToQColor(pen_.Color()), pen_.Width()));
    // The end is pulled back one pixel along each coordinate that increases, so (0,0) to (10,0)
    // draws pixels 0 to 9.
    painter_->drawLine(x1, y1, x2 > x1 ? x2 - 1 : x2, y2 > y1 ? y2 - 1 : y2);
    painter_->restore();
}

namespace {

// Sets the painter's pen and brush from the canvas's; answers whether anything is drawn.
bool ApplyShapeTools(QPainter& painter, const TPen& pen, const TBrush& brush)
{
    const bool outline = pen.Style() != TPenStyle::psClear;
    const bool fill = brush.Style() != TBrushStyle::bsClear;
    // Antialiasing is off and pen width 0 is Qt's one-pixel cosmetic pen, so shape edges land on
    // whole pixels whatever the canvas pen's width.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(outline ? QPen(ToQColor(pen.Color()), 0) : QPen(Qt::NoPen));
    painter.setBrush(fill ? QBrush(ToQColor(brush.Color())) : QBrush(Qt::NoBrush));
    return outline || fill;
}

}  // namespace

void TCanvas::Rectangle(const TRect& rect)
{
    if (painter_ == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return;
    // Without a pen the fill goes through fillRect with the size cut by one, so 0,0,10,10 fills
    // pixels 0 to 8.
    if (pen_.Style() == TPenStyle::psClear) {
        if (brush_.Style() != TBrushStyle::bsClear) {
            painter_->fillRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1), ToQColor(brush_.Color()));
        }
        return;
    }
    painter_->save();
    ApplyShapeTools(*painter_, pen_, brush_);
    painter_->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    painter_->restore();
}

void TCanvas::Ellipse(const TRect& rect)
{
    // One pixel or less in either direction leaves nothing after the one-pixel cut below.
    if (painter_ == nullptr || rect.Width() <= 1 || rect.Height() <= 1) return;
    painter_->save();
    if (ApplyShapeTools(*painter_, pen_, brush_)) {
        painter_->drawEllipse(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    }
    painter_->restore();
}

void TCanvas::Polygon(const std::vector<QPoint>& points)
{
    // Fewer than two points make no polygon.
    if (painter_ == nullptr || points.size() < 2) return;
    painter_->save();
    if (ApplyShapeTools(*painter_, pen_, brush_)) {
        painter_->drawPolygon(points.data(), static_cast<int>(points.size()));
    }
    painter_->restore();
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (painter_ == nullptr) return;
    painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void TCanvas::SetClipRect(const TRect& rect)
{
    if (painter_ == nullptr) return;
    painter_->setClipRect(rect.ToQRect());
}

void TCanvas::ResetClip()
{
    if (painter_ == nullptr) return;
    painter_->setClipping(false);
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    if (!BeginDrawing()) return;
    const QString shown = ToQString(text);
    painter_->save();
    ApplyFont();
    // drawText places the baseline at the point, so adding the ascent puts the text's top at y;
    // the background box is the text's advance wide and the font's height tall.
    const QFontMetrics metrics(painter_->font());
    if (brush_.Style() != TBrushStyle::bsClear)
        painter_->fillRect(QRect(x, y, metrics.horizontalAdvance(shown), metrics.height()), ToQColor(brush_.Color()));
    painter_->drawText(QPoint(x, y + metrics.ascent()), shown);
    painter_->restore();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
    if (!BeginDrawing()) return;
    painter_->save();
    // IntersectClip keeps any clip set by SetClipRect and narrows it to the rectangle; restore
    // brings the earlier clip back.
    painter_->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    if (brush_.Style() != TBrushStyle::bsClear) painter_->fillRect(rect.ToQRect(), ToQColor(brush_.Color()));
    ApplyFont();
    const QFontMetrics metrics(painter_->font());
    painter_->drawText(QPoint(x, y + metrics.ascent()), ToQString(text));
    painter_->restore();
}

int TCanvas::TextWidth(const std::string& text) const
{
    return QFontMetrics(font_.ToQFont()).horizontalAdvance(ToQString(text));
}

int TCanvas::TextHeight(const std::string& text) const
{
    // The height depends only on the font; the text is not measured.
    return QFontMetrics(font_.ToQFont()).height();
}

void TCanvas::Draw(int x, int y, const QImage& image)
{
    if (image.isNull() || !BeginDrawing()) return;
    painter_->drawImage(QPoint(x, y), image);
}

void TCanvas::Draw(int x, int y, const TImageList& images, int index)
{
    Draw(x, y, images.Image(index));
}

void TCanvas::StretchDraw(const TRect& rect, const QImage& image)
{
    if (image.isNull() || rect.Width() <= 0 || rect.Height() <= 0 || !BeginDrawing()) return;
    painter_->drawImage(rect.ToQRect(), image);
}

void TCanvas::TileDraw(const TRect& rect, const QImage& image)
{
    if (image.isNull() || rect.Width() <= 0 || rect.Height() <= 0 || !BeginDrawing()) return;
    painter_->save();
    painter_->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    // Tiles start at the rectangle's top left and step by the picture's size, and the clip cuts
    // the last ones: a 50-pixel-wide rect with a 20-pixel picture draws at 0, 20 and 40, the last
    // cut to 10 pixels.
    for (int y = rect.Top; y < rect.Bottom; y += image.height()) {
        for (int x = rect.Left; x < rect.Right; x += image.width()) {
            painter_->drawImage(QPoint(x, y), image);
        }
    }
    painter_->restore();
}

void TCanvas::CopyRect(const TRect& rect, const QImage& image, const TRect& source)
{
    if (image.isNull() || rect.Width() <= 0 || rect.Height() <= 0 || !BeginDrawing()) return;
    painter_->save();
    // Source mode writes the picture's pixels, alpha included, in place of the canvas's instead of
    // blending them over it.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->drawImage(rect.ToQRect(), image, source.ToQRect());
    painter_->restore();
}

QImage TCanvas::Grab(const TRect& rect)
{
    // A painter on a picture in memory draws straight into its pixels, so they can be read
    // back; a window's pixels cannot.
    if (painter_ == nullptr || painter_->device() == nullptr || painter_->device()->devType() != QInternal::Image) {
        return QImage();
    }
    const auto* picture = static_cast<const QImage*>(painter_->device());
    // The rectangle is in canvas coordinates; mapping it through the painter's transform gives the
    // picture's own pixel coordinates.
    return picture->copy(painter_->transform().mapRect(rect.ToQRect()));
}
