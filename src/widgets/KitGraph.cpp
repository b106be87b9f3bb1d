/*
 * Draws widget graphics on a TCanvas: bordered frames built from DrawEdge calls, banded gradient
 * fills, button faces and frames in several looks, bitmaps with masks or a transparent colour,
 * drop arrows, and the placement of a caption beside a glyph. The frame and button routines take
 * the rectangle by reference and leave in it the inner area, so a caller draws content into what
 * they return. The gradient, button and arrow routines set the brush (and pen) they need and put
 * the old style and colour back before returning. Gradient and bitmap fills can clip to the target
 * moved by a packed offset. KitPlaceGlyphText draws nothing; it works out rectangles from a
 * caption-measuring callback and the layout's settings.
 */
#include "widgets/KitGraph.h"

#include "widgets/KitClass.h"
#include "widgets/KitProcs.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

// Every DrawEdge call here carries BF_ADJUST, so `rect` shrinks by each edge drawn and ends as the
// area inside the border; lsNone leaves it untouched. The caller's sideFlags are ORed into every
// call, and the result is always true.
bool KitDrawStdFrame(TCanvas& canvas, TRect& rect, TKitBorderStyle style, unsigned sideFlags)
{
    const unsigned f = sideFlags | BF_ADJUST | BF_RECT;
    const unsigned s = f | BF_SOFT;
    const unsigned adjust = sideFlags | BF_ADJUST;
    switch (style) {
    case TKitBorderStyle::lsNone:
        break;
    case TKitBorderStyle::lsSingle:
        // One sunken line on top and left plus one raised line on bottom and right, each one
        // pixel, so the rectangle loses one pixel per side.
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, adjust | BF_TOPLEFT | BF_SOFT);
        DrawEdge(canvas, rect, BDR_RAISEDOUTER, adjust | BF_BOTTOMRIGHT);
        break;
    case TKitBorderStyle::lsLowered:
        DrawEdge(canvas, rect, EDGE_SUNKEN, s);
        break;
    case TKitBorderStyle::lsRaised:
        DrawEdge(canvas, rect, EDGE_RAISED, s);
        break;
    // The raised outer edge takes one pixel on every side and the inner edge one more on the right
    // and bottom only, e.g. {0,0,50,20} becomes {1,1,48,18}. The Ext variant also steps in at top
    // and left, giving {2,2,48,18}, two pixels on each side.
    case TKitBorderStyle::lsRaisedspb:
    case TKitBorderStyle::lsRaisedExt:
        DrawEdge(canvas, rect, BDR_RAISEDOUTER, s);
        DrawEdge(canvas, rect, BDR_RAISEDINNER, adjust | BF_BOTTOMRIGHT);
        if (style == TKitBorderStyle::lsRaisedExt) {
            ++rect.Top;
            ++rect.Left;
        }
        break;
    // Mirror of the raised pair: the inner edge is on top and left, so the Ext variant gives up a
    // pixel at right and bottom to even the sides.
    case TKitBorderStyle::lsLoweredspb:
    case TKitBorderStyle::lsLoweredExt:
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, f);
        DrawEdge(canvas, rect, BDR_SUNKENINNER, adjust | BF_TOPLEFT);
        if (style == TKitBorderStyle::lsLoweredExt) {
            --rect.Right;
            --rect.Bottom;
        }
        break;
    case TKitBorderStyle::lsFrameInset:
        DrawEdge(canvas, rect, EDGE_ETCHED, f);
        break;
    case TKitBorderStyle::lsFrameOffset:
        DrawEdge(canvas, rect, BDR_RAISEDINNER, f);
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, f);
        break;
    // The outer edge is drawn only on bottom and right; the top-left step is made by hand so the
    // inner ring starts one pixel in on all sides.
    case TKitBorderStyle::lsWindowBorder:
        DrawEdge(canvas, rect, BDR_RAISEDOUTER, adjust | BF_BOTTOMRIGHT);
        ++rect.Top;
        ++rect.Left;
        DrawEdge(canvas, rect, BDR_RAISEDINNER, f);
        break;
    case TKitBorderStyle::lsSingleRaised:
        DrawEdge(canvas, rect, BDR_RAISEDINNER, f);
        break;
    case TKitBorderStyle::lsSingleLowered:
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, f);
        break;
    // Each adjusting call moves the rectangle inward, so the second ring of the same edge lands
    // inside the first.
    case TKitBorderStyle::lsDoubleRaised:
        DrawEdge(canvas, rect, BDR_RAISEDINNER, f);
        DrawEdge(canvas, rect, BDR_RAISEDINNER, f);
        break;
    case TKitBorderStyle::lsDoubleLowered:
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, f);
        DrawEdge(canvas, rect, BDR_SUNKENOUTER, f);
        break;
    }
    return true;
}

namespace {

// Clips to the target moved by the packed offset (x low, y high, both signed 16 bits).
void ClipToTarget(TCanvas& canvas, const TRect& rect, int32_t clipOffset)
{
    // Sign extension through int16_t makes each half a signed offset, e.g. 0xFFFE0003 gives dx = 3
    // and dy = -2.
    const int dx = static_cast<int16_t>(clipOffset & 0xFFFF);
    const int dy = static_cast<int16_t>((static_cast<uint32_t>(clipOffset) >> 16) & 0xFFFF);
    canvas.SetClipRect({rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy});
}

int RoundHalfAway(double value)
{
    // std::lround rounds halves away from zero: 28.5 gives 29 and -2.5 gives -3.
    return static_cast<int>(std::lround(value));
}

// Draws the shapes of one gradient with their top-left corner at (x, y).
void DrawGradientShapes(TCanvas& canvas, int x, int y, int w, int h, TKitGradientStyle style,
                        const std::vector<TColor>& colours)
{
    // One band per colour. Horizontal bands are side-by-side columns with colour 0 at the left;
    // the edges come from KitMulDiv(i, w, n), so neighbouring columns share an edge and the last
    // one ends at exactly x + w.
    const int n = static_cast<int>(colours.size());
    if (style == TKitGradientStyle::gstHorizontal) {
        for (int i = 0; i < n; ++i) {
            canvas.Brush().SetColor(colours[static_cast<size_t>(i)]);
            canvas.FillRect({x + KitMulDiv(i, w, n), y, x + KitMulDiv(i + 1, w, n), y + h});
        }
        return;
    }
    // The starting shape, relative to the rectangle.
    TRect shape{0, 0, w, h};
    switch (style) {
    case TKitGradientStyle::gstSquare:
    case TKitGradientStyle::gstElliptic:
        shape = {w / 2, h / 2, w / 2, h / 2};
        break;
    case TKitGradientStyle::gstTopLeft:
    case TKitGradientStyle::gstTopLeftDiagonal:
        shape = {0, 0, 1, 1};
        break;
    case TKitGradientStyle::gstTopRight:
        shape = {w, 1, w + 1, 0};
        break;
    case TKitGradientStyle::gstBottomLeft:
        shape = {1, h, 0, h + 1};
        break;
    case TKitGradientStyle::gstBottomRight:
        shape = {w, h, w + 1, h + 1};
        break;
    case TKitGradientStyle::gstTopRightDiagonal:
        shape = {w, 0, w + 1, 0};
        break;
    default:
        break;
    }
    shape = {shape.Left + x, shape.Top + y, shape.Right + x, shape.Bottom + y};

    // Largest shape first, so each smaller one paints over it.
    for (int i = n - 1; i >= 0; --i) {
        const int k = i + 1;
        const int gw = KitMulDiv(k, w, n);
        const int gh = KitMulDiv(k, h, n);
        canvas.Brush().SetColor(colours[static_cast<size_t>(i)]);
        switch (style) {
        case TKitGradientStyle::gstVertical:
            canvas.FillRect({x, y + KitMulDiv(i, h, n), x + w, y + KitMulDiv(k, h, n)});
            break;
        case TKitGradientStyle::gstSquare:
            canvas.Rectangle({shape.Left - gw / 2, shape.Top - gh / 2, shape.Right + gw / 2 + 2, shape.Bottom + gh / 2 + 2});
            break;
        case TKitGradientStyle::gstElliptic: {
            // Dividing by 1.4 rather than 2 makes the largest ellipse reach past the rectangle's
            // corners ((0.7)² · 2 = 0.98, below 1), so no corner stays unpainted; for w = 40 the
            // radius is 29.
            const int rx = RoundHalfAway(gw / 1.4);
            const int ry = RoundHalfAway(gh / 1.4);
            canvas.Ellipse({shape.Left - rx, shape.Top - ry, shape.Right + rx, shape.Bottom + ry});
            break;
        }
        // The diagonal shapes are triangles from the corner reaching twice the step across and
        // down, so their long side runs across the rectangle's diagonal at the last step.
        // The corner shapes' extra pixel on the far side makes up for the pixel a rectangle
        // without a pen leaves out on its right and bottom.
        case TKitGradientStyle::gstTopLeft:
            canvas.Rectangle({shape.Left, shape.Top, shape.Right + gw, shape.Bottom + gh});
            break;
        case TKitGradientStyle::gstTopRight:
            canvas.Rectangle({shape.Left - gw, shape.Bottom, shape.Right, shape.Top + gh});
            break;
        case TKitGradientStyle::gstBottomLeft:
            canvas.Rectangle({shape.Right, shape.Top - gh, shape.Left + gw, shape.Bottom});
            break;
        case TKitGradientStyle::gstBottomRight:
            canvas.Rectangle({shape.Left - gw, shape.Top - gh, shape.Right, shape.Bottom});
            break;
        case TKitGradientStyle::gstTopLeftDiagonal:
            canvas.Polygon({{shape.Left, shape.Top}, {shape.Left + 2 * gw, shape.Top}, {shape.Left, shape.Bottom + 2 * gh}});
            break;
        case TKitGradientStyle::gstTopRightDiagonal:
            canvas.Polygon({{shape.Left, shape.Top}, {shape.Left - 2 * gw, shape.Top}, {shape.Left, shape.Bottom + 2 * gh}});
            break;
        default:
            break;
        }
    }
}

}  // namespace

void KitGradientFill(TCanvas& canvas, const TRect& rect, TKitGradientStyle style, int32_t clipOffset, unsigned flags,
                     const TPalette* /*palette*/, const std::vector<TColor>& colours)
{
    const int w = rect.Width();
    const int h = rect.Height();
    // Nothing is drawn for an empty table, a non-positive size or a canvas with no painter. The
    // palette is not used.
    if (colours.empty() || w <= 0 || h <= 0 || canvas.Painter() == nullptr) {
        return;
    }
    const TBrushStyle oldBrushStyle = canvas.Brush().Style();
    const TColor oldBrushColor = canvas.Brush().Color();
    const TPenStyle oldPenStyle = canvas.Pen().Style();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // With the pen cleared, Rectangle, Ellipse and Polygon only fill, so band edges are not
    // outlined.
    canvas.Pen().SetStyle(TPenStyle::psClear);

    if (flags & kitFillOffscreen) {
        // The shapes are drawn into a picture of the rectangle's size, which cuts off what
        // spills over, then the picture is copied to the rectangle.
        QImage picture(w, h, QImage::Format_RGB32);
        // Pixels that no shape reaches stay black in the copied picture.
        picture.fill(Qt::black);
        {
            // The inner block ends the painter on the picture before the picture is drawn onto the
            // canvas.
            QPainter painter(&picture);
            TCanvas offscreen;
            offscreen.Brush().SetStyle(TBrushStyle::bsSolid);
            offscreen.Pen().SetStyle(TPenStyle::psClear);
            TCanvasPaint paint(offscreen, painter);
            DrawGradientShapes(offscreen, 0, 0, w, h, style, colours);
        }
        canvas.Draw(rect.Left, rect.Top, picture);
    } else {
        // Without kitFillClip the shapes that reach past the rectangle, such as the enlarged
        // ellipses, are drawn outside it.
        if (flags & kitFillClip) {
            ClipToTarget(canvas, rect, clipOffset);
        }
        DrawGradientShapes(canvas, rect.Left, rect.Top, w, h, style, colours);
        if (flags & kitFillClip) {
            canvas.ResetClip();
        }
    }

    canvas.Pen().SetStyle(oldPenStyle);
    canvas.Brush().SetColor(oldBrushColor);
    canvas.Brush().SetStyle(oldBrushStyle);
}

void KitGradientFillColors(TCanvas& canvas, const TRect& rect, TColor fromColour, int32_t clipOffset, unsigned flags,
                           TKitGradientStyle style, int colourCount, TColor toColour)
{
    // A count of zero or less draws nothing; a count of one fills with the start colour alone, as
    // a single band.
    if (colourCount <= 0) {
        return;
    }
    std::vector<TColor> table;
    if (colourCount == 1) {
        table.push_back(ColorToRGB(fromColour));
    } else {
        // The colour count and both end colours are set before NotifyChange, and the table is read
        // only after it.
        TKitGradient gradient;
        gradient.SetColorCount(colourCount);
        gradient.SetColor(fromColour);
        gradient.SetEndColor(toColour);
        gradient.NotifyChange();
        table = gradient.ColorTable();
    }
    KitGradientFill(canvas, rect, style, clipOffset, flags, nullptr, table);
}

namespace {

void Outline(TCanvas& canvas, const TRect& rect, TColor colour)
{
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(colour);
    canvas.FrameRect(rect);
}

TRect Shrunk(const TRect& rect, int by)
{
    return {rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by};
}

// The dotted focus rectangle: every other pixel of the ring, starting at the top-left corner.
void DrawFocusRect(TCanvas& canvas, const TRect& rect, TColor colour)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    // The step counter runs on across the four sides, walked clockwise, so the alternation does
    // not restart at corners; a 4 by 3 ring has 10 pixels and gets dots at steps 0, 2, 4, 6 and 8.
    // The Height and Width tests stop a one-row or one-column ring from being walked twice.
    int step = 0;
    auto dot = [&](int x, int y) {
        if (step++ % 2 == 0) {
            canvas.SetPixel(x, y, colour);
        }
    };
    for (int x = rect.Left; x < rect.Right; ++x) dot(x, rect.Top);
    for (int y = rect.Top + 1; y < rect.Bottom; ++y) dot(rect.Right - 1, y);
    for (int x = rect.Right - 2; x >= rect.Left && rect.Height() > 1; --x) dot(x, rect.Bottom - 1);
    for (int y = rect.Bottom - 2; y > rect.Top && rect.Width() > 1; --y) dot(rect.Left, y);
}

void ClearCorners(TCanvas& canvas, const TRect& rect)
{
    // The four corner pixels are painted in clBtnFace, so the outline's corners take the face
    // colour.
    canvas.SetPixel(rect.Left, rect.Top, clBtnFace);
    canvas.SetPixel(rect.Right - 1, rect.Top, clBtnFace);
    canvas.SetPixel(rect.Left, rect.Bottom - 1, clBtnFace);
    canvas.SetPixel(rect.Right - 1, rect.Bottom - 1, clBtnFace);
}

int FaceKind(TKitUserButtonStyle style, unsigned flags)
{
    // Maps a style to the face-drawing case used in KitDrawButtonFace; ubsWin40 picks 2 or 3 by
    // kitButtonWin95, and every style not listed, the explorer and navigator ones included, falls
    // to case 4.
    switch (style) {
    case TKitUserButtonStyle::ubsWin31:
        return 1;
    case TKitUserButtonStyle::ubsWin40:
        return (flags & kitButtonWin95) ? 2 : 3;
    case TKitUserButtonStyle::ubsTarvik:
        return 5;
    case TKitUserButtonStyle::ubsIntegrated:
    case TKitUserButtonStyle::ubsCombo:
        return 10;
    case TKitUserButtonStyle::ubsWin40Ext:
        return 14;
    default:
        return 4;
    }
}

}  // namespace

// On return `rect` is the content area: 3 pixels inside whatever the focus or default outline
// left, moved one pixel right and down when pressed. For {0,0,75,25} focused and not pressed it
// becomes {4,4,71,21}; pressed it becomes {4,4,73,23}. The result is always true.
bool KitDrawButtonFace(TCanvas& canvas, bool mouseOver, TRect& rect, TColor faceColour, unsigned flags, int state,
                       TKitUserButtonStyle style)
{
    const int kind = FaceKind(style, flags);
    const bool explorer = style == TKitUserButtonStyle::ubsExplorer || style == TKitUserButtonStyle::ubsExplorerColored;
    const bool focused = (flags & kitButtonFocused) != 0;
    const bool hot = mouseOver || (flags & kitButtonHot) != 0;
    const bool pressed = KitButtonStatePressed(state);
    const TBrushStyle oldBrushStyle = canvas.Brush().Style();
    const TColor oldBrushColor = canvas.Brush().Color();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);

    // Background: a latched button shows the dither pattern of its face colour.
    if (!explorer) {
        // State 3 gets the dither brush, except in the flat case 4 under the mouse, which fills
        // plainly. The explorer styles skip the background fill and leave what is already there.
        if (state == 3 && !(kind == 4 && mouseOver)) {
            if (QPainter* painter = canvas.Painter()) {
                // With no painter the dither fill is skipped and the background is left as it was.
                painter->fillRect(rect.ToQRect(), QBrush(KitApplication().DitherBitmap(faceColour)));
            }
        } else {
            canvas.Brush().SetColor(faceColour);
            canvas.FillRect(rect);
        }
    }

    // The outline is drawn only when not pressed, and the frame goes one pixel inside it. On
    // ubsWin31 the corners are cleared here and the flag dropped, so case 1 does not clear the
    // inner frame's corners as well.
    if (!pressed && (focused || (flags & kitButtonDefault))) {
        Outline(canvas, rect, clWindowFrame);
        if (style == TKitUserButtonStyle::ubsWin31 && (flags & kitButtonClearCorners)) {
            ClearCorners(canvas, rect);
            flags &= ~kitButtonClearCorners;
        }
        rect = Shrunk(rect, 1);
    }

    // The borders below shrink this working copy while `rect` stays the reference for the focus
    // ring and the content area.
    TRect frame = rect;
    switch (kind) {
    case 1:
        // These two calls have no BF_ADJUST, so the ring's own rectangle is what ClearCorners
        // sees; the step inward is made by hand after it.
        DrawEdge(canvas, frame, BDR_SUNKENOUTER, BF_TOPLEFT | BF_SOFT);
        DrawEdge(canvas, frame, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        if (flags & kitButtonClearCorners) {
            ClearCorners(canvas, frame);
        }
        frame = Shrunk(frame, 1);
        if (pressed) {
            DrawEdge(canvas, frame, BDR_SUNKENINNER, BF_TOPLEFT | BF_ADJUST);
        } else {
            // Two adjusting raised rings, the second one pixel inside the first.
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    case 2:
        if (!pressed) {
            KitDrawStdFrame(canvas, frame, TKitBorderStyle::lsRaisedspb, 0);
        } else if (flags & kitButtonPlainSunken) {
            DrawEdge(canvas, frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        } else {
            KitDrawStdFrame(canvas, frame, TKitBorderStyle::lsLowered, 0);
        }
        break;
    case 3:
        if (pressed) {
            // Pressed: a black ring with a grey ring just inside it, drawn without shrinking the
            // frame.
            Outline(canvas, frame, clBlack);
            Outline(canvas, Shrunk(frame, 1), clGray);
        } else if (focused) {
            DrawEdge(canvas, frame, BDR_RAISEDOUTER, BF_RECT | BF_SOFT | BF_ADJUST);
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_BOTTOMRIGHT | BF_ADJUST);
        } else {
            KitDrawStdFrame(canvas, frame, TKitBorderStyle::lsRaisedspb, 0);
        }
        break;
    case 4:
        // Navigator and flat styles get an extra shadow ring only while pressed or hot.
        if ((style == TKitUserButtonStyle::ubsNavigator || style == TKitUserButtonStyle::ubsTarvikFlat) &&
            (pressed || hot)) {
            Outline(canvas, frame, clBtnShadow);
            frame = Shrunk(frame, 1);
        }
        if (pressed) {
            DrawEdge(canvas, frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        } else if (!hot) {
            // Idle and not hot, the flat look draws no edge; the face fill repaints the frame
            // area, removing any edge from an earlier drawing.
            if (!explorer) {
                canvas.Brush().SetColor(faceColour);
                canvas.FillRect(frame);
            }
        } else {
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    case 5:
        Outline(canvas, frame, clBlack);
        frame = Shrunk(frame, 1);
        if (pressed) {
            canvas.Brush().SetColor(clGray);
            // Pressed shows only a grey line along the top and the left inside the black ring.
            canvas.FillRect({frame.Left, frame.Top, frame.Right, frame.Top + 1});
            canvas.FillRect({frame.Left, frame.Top, frame.Left + 1, frame.Bottom});
        } else {
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    case 10:
        if (pressed) {
            Outline(canvas, frame, clGray);
        } else {
            Outline(canvas, frame, clBlack);
            frame = Shrunk(frame, 1);
            canvas.Brush().SetColor(clBtnFace);
            canvas.FillRect({frame.Left, frame.Top, frame.Right, frame.Top + 1});
            canvas.FillRect({frame.Left, frame.Top, frame.Left + 1, frame.Bottom});
            frame = {frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom};
            Outline(canvas, frame, clWhite);
            canvas.Brush().SetColor(clGray);
            canvas.FillRect({frame.Right - 1, frame.Top, frame.Right, frame.Bottom});
            canvas.FillRect({frame.Left, frame.Bottom - 1, frame.Right, frame.Bottom});
        }
        break;
    case 14:
        if (pressed) {
            DrawEdge(canvas, frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        } else if (hot) {
            KitDrawStdFrame(canvas, frame, TKitBorderStyle::lsRaisedspb, 0);
        } else {
            DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        }
        break;
    default:
        break;
    }

    if (focused) {
        // The ring lands 4 pixels inside the original rectangle either way: unpressed it is 3
        // inside the rectangle already shrunk by the outline, pressed there was no outline and it
        // is 4 inside.
        DrawFocusRect(canvas, Shrunk(rect, pressed ? 4 : 3), clBlack);
    }
    rect = Shrunk(rect, 3);
    if (pressed) {
        rect = {rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
    }
    canvas.Brush().SetColor(oldBrushColor);
    canvas.Brush().SetStyle(oldBrushStyle);
    return true;
}

bool KitDrawButtonFrame(TCanvas& canvas, bool mouseOver, TColor faceColour, unsigned flags, int state,
                        TKitUserButtonStyle style, TRect& rect)
{
    // Styles other than the two office ones go to KitDrawButtonFace, which also adjusts `rect`;
    // the result is always false.
    if (style != TKitUserButtonStyle::ubsOffice && style != TKitUserButtonStyle::ubsOfficeTransp) {
        KitDrawButtonFace(canvas, mouseOver, rect, faceColour, flags, state, style);
        return false;
    }
    const bool pressed = KitButtonStatePressed(state);
    // The fill colour: a fixed colour when pressed, the face colour when idle, and under the mouse
    // or with kitButtonHot one of two other fixed colours, the one for state 3 included.
    TColor colour = pressed ? static_cast<TColor>(0xF7DFD6) : faceColour;
    if (mouseOver || (flags & kitButtonHot)) {
        colour = state == 3 ? static_cast<TColor>(0xE0A88D) : static_cast<TColor>(0xEFD3C6);
    }
    const TBrushStyle oldBrushStyle = canvas.Brush().Style();
    const TColor oldBrushColor = canvas.Brush().Color();
    const TColor oldPenColor = canvas.Pen().Color();
    const TPenStyle oldPenStyle = canvas.Pen().Style();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Pen().SetStyle(TPenStyle::psSolid);
    // The bordered rectangle is drawn only when the chosen colour differs from the face. When it
    // matches, ubsOffice fills with the face colour and ubsOfficeTransp draws no background.
    if (colour != faceColour) {
        canvas.Pen().SetColor(static_cast<TColor>(0xC66931));
        canvas.Brush().SetColor(colour);
        canvas.Rectangle(rect);
    } else if (style == TKitUserButtonStyle::ubsOffice) {
        canvas.Pen().SetColor(faceColour);
        canvas.Brush().SetColor(faceColour);
        canvas.Rectangle(rect);
    }
    if (flags & kitButtonFocused) {
        DrawFocusRect(canvas, Shrunk(rect, 3), clBlack);
    }
    // Same content area as KitDrawButtonFace without an outline: 3 pixels inside, moved one pixel
    // right and down when pressed.
    rect = Shrunk(rect, 3);
    if (pressed) {
        rect = {rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
    }
    canvas.Pen().SetStyle(oldPenStyle);
    canvas.Pen().SetColor(oldPenColor);
    canvas.Brush().SetColor(oldBrushColor);
    canvas.Brush().SetStyle(oldBrushStyle);
    return false;
}

namespace {

QRgb RgbOf(TColor colour)
{
    // The alpha byte is forced opaque so colours compare equal to pixels read from RGB32 images,
    // which the callers also OR with 0xFF000000.
    return ToQColor(colour).rgb() | 0xFF000000u;
}

// The places the bitmap goes to, and the rectangle they cover.
std::vector<QRect> BitmapPlaces(const TRect& rect, int sw, int sh, unsigned flags, TRect& covered)
{
    const int dw = rect.Width();
    const int dh = rect.Height();
    std::vector<QRect> places;
    // Centred, the single place keeps the bitmap's size and may reach outside the rectangle: a 40
    // by 20 bitmap in {0,0,100,50} goes to (30,15).
    if (flags & kitFillCenter) {
        places.emplace_back(rect.Left + (dw - sw) / 2, rect.Top + (dh - sh) / 2, sw, sh);
    } else if (flags & kitFillStretch) {
        const unsigned keep = flags & (kitFillKeepHeight | kitFillKeepWidth);
        if (keep == (kitFillKeepHeight | kitFillKeepWidth)) {
            // Keeping both sides scales by the smaller ratio from the top-left: a 50 by 50 bitmap
            // in 200 by 100 scales by 2 to 100 by 100.
            const double scale = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
            places.emplace_back(rect.Left, rect.Top, static_cast<int>(KitRound(sw * scale)), static_cast<int>(KitRound(sh * scale)));
        } else if (keep == kitFillKeepWidth) {
            places.emplace_back(rect.Left, rect.Top, dw, static_cast<int>(KitRound(static_cast<double>(dw) / sw * sh)));
        } else if (keep == kitFillKeepHeight) {
            places.emplace_back(rect.Left, rect.Top, static_cast<int>(KitRound(static_cast<double>(dh) / sh * sw)), dh);
        } else {
            places.push_back(rect.ToQRect());
        }
    } else if (flags & kitFillTile) {
        // The counts run up to dw / sw and dh / sh inclusive, so partial tiles at the right and
        // bottom are drawn whole and spill past the rectangle; dw = 100 and sw = 30 give 4
        // columns, the last ending at 120.
        for (int row = 0; row <= dh / sh; ++row) {
            for (int column = 0; column <= dw / sw; ++column) {
                places.emplace_back(rect.Left + column * sw, rect.Top + row * sh, sw, sh);
            }
        }
        covered = rect;
        return places;
    } else {
        places.emplace_back(rect.Left, rect.Top, sw, sh);
    }
    covered = TRect::FromQRect(places.front());
    if ((flags & kitFillStretch) && !(flags & kitFillCenter) && (flags & (kitFillKeepHeight | kitFillKeepWidth)) == 0) {
        covered = rect;
    }
    return places;
}

}  // namespace

void KitDrawBitmap(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TRect& result, TColor transparentColour,
                   unsigned flags, const TBitmap* mask)
{
    // `result` starts as the target, so the early return for an empty bitmap or a missing painter
    // reports the target unchanged.
    result = rect;
    QPainter* painter = canvas.Painter();
    if (bitmap.Empty() || painter == nullptr) {
        return;
    }
    const int sw = bitmap.Width();
    const int sh = bitmap.Height();
    const std::vector<QRect> places = BitmapPlaces(rect, sw, sh, flags, result);

    QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    QImage maskImage;
    // The modes are tried in this order and at most one applies. Here the key is the bitmap's own
    // bottom-left pixel; matching pixels are recoloured to the given colour and the bitmap is
    // drawn opaque.
    if (flags & kitFillTransparentBitmap) {
        // Brush copy: the bitmap's transparent colour is painted in the given colour.
        const QRgb own = image.pixel(0, sh - 1) | 0xFF000000u;
        const QRgb brush = RgbOf(transparentColour);
        for (int y = 0; y < sh; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < sw; ++x) {
                if ((line[x] | 0xFF000000u) == own) line[x] = brush;
            }
        }
    } else if (flags & kitFillMask) {
        // The mask is scaled to the bitmap's size; with no mask or an empty one the bitmap is
        // drawn opaque.
        if (mask != nullptr && !mask->Empty()) {
            maskImage = mask->Image().convertToFormat(QImage::Format_RGB32).scaled(sw, sh);
        }
    } else if (flags & kitFillTransparentColor) {
        TBitmap copy;
        copy.SetImage(image);
        TBitmap built;
        KitCreateMaskFromBitmap(copy, built, transparentColour);
        // The copy now has black where the transparent colour was, which the OR step needs so
        // those pixels leave the destination as it was.
        image = copy.Image().convertToFormat(QImage::Format_RGB32);
        maskImage = built.Image().convertToFormat(QImage::Format_RGB32);
    }

    painter->save();
    // With smoothing off, stretched bitmaps are scaled without smoothing; save and restore put
    // back the hint and the composition mode.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& place : places) {
        if (!maskImage.isNull()) {
            // The classic two-step copy: the mask ANDed in keeps the destination where it is
            // white, the image ORed in paints where the mask is black.
            painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            painter->drawImage(place, maskImage);
            painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            painter->drawImage(place, image);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            painter->drawImage(place, image);
        }
    }
    painter->restore();
}

void KitDrawBitmapClipped(TCanvas& canvas, const TRect& rect, const TBitmap& bitmap, TColor transparentColour,
                          int32_t clipOffset, unsigned flags, const TBitmap* mask)
{
    if (flags & kitFillClip) {
        ClipToTarget(canvas, rect, clipOffset);
    }
    TRect covered;
    // The rectangle the bitmap covered is not passed back to the caller.
    KitDrawBitmap(canvas, rect, bitmap, covered, transparentColour, flags, mask);
    if (flags & kitFillClip) {
        canvas.ResetClip();
    }
}

// Changes both bitmaps: the mask is white where a pixel equals the colour and black elsewhere,
// stored one bit per pixel, and those pixels turn black in the bitmap. An empty bitmap gives an
// empty mask and is left as it is.
void KitCreateMaskFromBitmap(TBitmap& bitmap, TBitmap& mask, TColor transparentColour)
{
    if (bitmap.Empty()) {
        mask.SetImage(QImage());
        return;
    }
    QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    QImage monochrome(image.size(), QImage::Format_RGB32);
    const QRgb key = RgbOf(transparentColour);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        auto* maskLine = reinterpret_cast<QRgb*>(monochrome.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool transparent = (line[x] | 0xFF000000u) == key;
            maskLine[x] = transparent ? 0xFFFFFFFFu : 0xFF000000u;
            if (transparent) line[x] = 0xFF000000u;
        }
    }
    mask.SetImage(monochrome.convertToFormat(QImage::Format_Mono));
    bitmap.SetImage(image);
}

void KitFillBitmap(TBitmap& bitmap, const TRect& rect, TColor colour)
{
    // Only the rectangle's size is used; a negative width or height counts as zero.
    QImage image(std::max(rect.Width(), 0), std::max(rect.Height(), 0), QImage::Format_RGB32);
    image.fill(ToQColor(colour));
    bitmap.SetImage(image);
}

void KitCreateMask(TCanvas& canvas, const TRect& rect, TBitmap& mask, TColor transparentColour, TBitmap& image)
{
    // An empty rectangle gives an empty image, and so an empty mask.
    const QImage area = rect.Width() > 0 && rect.Height() > 0 ? canvas.Grab(rect) : QImage();
    image.SetImage(area);
    KitCreateMaskFromBitmap(image, mask, transparentColour);
}

void KitIconToBitmap(TBitmap& bitmap, const TIcon& icon, TColor colour)
{
    if (icon.Empty()) {
        bitmap.SetImage(QImage());
        return;
    }
    QImage picture(icon.Width(), icon.Height(), QImage::Format_RGB32);
    // The icon is drawn over a picture filled with the colour, so its transparent parts take that
    // colour.
    picture.fill(ToQColor(colour));
    QPainter painter(&picture);
    painter.drawImage(0, 0, icon.Image());
    painter.end();
    bitmap.SetImage(picture);
}

int KitAlignmentTextFormat(TKitAlignment alignment)
{
    const int index = static_cast<int>(alignment);
    // The alignment index is read as a 3 by 3 grid, row after row: the column gives 0, 1 or 2 and
    // the row 0, 4 or 8; index 5 (row 1, column 2) gives 6.
    return (index % 3) | ((index / 3) * 4);
}

// Only the inner rectangle's size is used. With inner 20 by 10, outer {0,0,100,50} and index 4,
// the result is {40,20,60,30}; odd differences are halved toward zero.
TRect KitAlignRect(TKitAlignment alignment, const TRect& inner, const TRect& outer)
{
    const int index = static_cast<int>(alignment);
    const int column = index % 3;
    const int row = index / 3;
    const int dw = outer.Width() - inner.Width();
    const int dh = outer.Height() - inner.Height();
    const int dx = column == 0 ? 0 : column == 1 ? dw / 2 : dw;
    const int dy = row == 0 ? 0 : row == 1 ? dh / 2 : dh;
    return {outer.Left + dx, outer.Top + dy, outer.Left + dx + inner.Width(), outer.Top + dy + inner.Height()};
}

namespace {

void DrawArrowShape(TCanvas& canvas, int x, int y, TColor colour, int size)
{
    canvas.Brush().SetColor(colour);
    // Each row runs from x + row up to, not including, x + 2 * size - row - 1.
    for (int row = 0; row <= size - 2; ++row) {
        canvas.FillRect({x + row, y + row, x + 2 * size - row - 1, y + row + 1});
    }
    // The one-pixel tip under the last row, at x + size - 1; size 3 gives rows of 5 and 3 pixels
    // and the tip at x + 2, two rows down.
    canvas.FillRect({x + size - 1, y + size - 1, x + size, y + size});
}

}  // namespace

void KitDrawDropArrow(TCanvas& canvas, int x, int y, bool enabled, TColor colour, int size)
{
    // Sizes outside 2 to 15 draw nothing.
    if (size < 2 || size > 15) {
        return;
    }
    const TBrushStyle oldStyle = canvas.Brush().Style();
    const TColor oldColor = canvas.Brush().Color();
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    if (enabled) {
        DrawArrowShape(canvas, x, y, colour, size);
    } else {
        // Disabled: a highlight copy one pixel down and right, with the grey copy over it.
        DrawArrowShape(canvas, x + 1, y + 1, clHighlightText, size);
        DrawArrowShape(canvas, x, y, clGrayText, size);
    }
    canvas.Brush().SetColor(oldColor);
    canvas.Brush().SetStyle(oldStyle);
}

TRect KitRotatedBounds(const TRect& rect, double angle)
{
    // Only the size of the rotated rectangle is answered; its left and top are 0. For {0,0,100,50}
    // at 90 degrees the corners go to x 25 to 75 and y -25 to 75, giving {0,0,50,100}.
    const double radians = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = (rect.Left + rect.Right) / 2.0;
    const double cy = (rect.Top + rect.Bottom) / 2.0;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const auto& [px, py] : {std::pair{rect.Left, rect.Top}, std::pair{rect.Right, rect.Top},
                                  std::pair{rect.Left, rect.Bottom}, std::pair{rect.Right, rect.Bottom}}) {
        const double dx = px - cx;
        const double dy = py - cy;
        // Counter-clockwise on the screen, whose y axis points down.
        const int64_t x = KitRound(cx + dx * c + dy * s);
        const int64_t y = KitRound(cy - dx * s + dy * c);
        minX = first ? x : std::min(minX, x);
        maxX = first ? x : std::max(maxX, x);
        minY = first ? y : std::min(minY, y);
        maxY = first ? y : std::max(maxY, y);
        first = false;
    }
    // The rounded corners give the extent, so the size can differ by a pixel from the exact value.
    return {0, 0, static_cast<int>(maxX - minX), static_cast<int>(maxY - minY)};
}

namespace {

TRect Moved(const TRect& rect, int dx, int dy)
{
    return {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
}

bool IsEmptyRect(const TRect& rect)
{
    return rect.Width() <= 0 || rect.Height() <= 0;
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

TKitGlyphTextPlacement KitPlaceGlyphText(const TKitGlyphTextLayout& layout, const TKitTextMeasure& measure, bool hasGlyph,
                                         int glyphWidth, int glyphHeight, const TRect& target, unsigned drawFlags,
                                         bool multiLine, int textFormat)
{
    TKitGlyphTextPlacement placement;
    // An empty measuring callback means no caption; a glyph of zero width or height counts as
    // none.
    const bool hasText = static_cast<bool>(measure);
    hasGlyph = hasGlyph && glyphWidth > 0 && glyphHeight > 0;
    // Spacing applies only when hasText equals hasGlyph, so a caption alone or a glyph alone gets
    // none.
    const int spacing = hasText == hasGlyph ? layout.Spacing() : 0;
    int gw = hasGlyph ? glyphWidth : 0;
    const int gh = hasGlyph ? glyphHeight : 0;
    int tw = 0;
    int th = 0;
    if (hasText) {
        // The callback gets the width left for the caption and answers its width and height: a
        // 100-pixel target, spacing 4 and a 16-pixel glyph leave 80.
        std::tie(tw, th) = measure(std::abs(target.Width()) - spacing - std::abs(gw));
    }

    const auto* button = dynamic_cast<const TKitButtonLayout*>(&layout);
    const bool arrow = button != nullptr && button->Arrow();
    // The arrow is 2 · ArrowSize - 1 pixels wide, as DrawArrowShape draws it. Size 4 and indent 3
    // widen the glyph or the caption, whichever the arrow sits by, by 10.
    const int arrowWidth = arrow ? 2 * button->ArrowSize() - 1 : 0;
    const TKitArrowPosition arrowAt = arrow ? button->ArrowPosition() : TKitArrowPosition::apRightText;
    const bool arrowByGlyph = arrowAt == TKitArrowPosition::apRightGlyph || arrowAt == TKitArrowPosition::apLeftGlyph;
    if (arrow) {
        (arrowByGlyph ? gw : tw) += arrowWidth + button->ArrowIndent();
    }

    const TKitTextArrange arrange = layout.AlignText2Glyph();
    // Arrangements up to taRightTop in the enum place caption and glyph side by side; the later
    // ones stack them.
    const bool sideBySide = static_cast<int>(arrange) <= static_cast<int>(TKitTextArrange::taRightTop);
    int blockWidth = 0;
    int blockHeight = 0;
    int textOffset = 0;
    int glyphOffset = 0;
    if (sideBySide) {
        blockWidth = tw + spacing + gw;
        blockHeight = std::max(th, gh);
        // The shorter item is centred across the taller: a 13-high caption beside a 16-high glyph
        // is moved down by 1.
        textOffset = th < gh ? (gh - th) / 2 : 0;
        glyphOffset = gh < th ? (th - gh) / 2 : 0;
    } else {
        blockWidth = std::max(tw, gw);
        blockHeight = th + spacing + gh;
        textOffset = tw < gw ? (gw - tw) / 2 : 0;
        glyphOffset = gw < tw ? (tw - gw) / 2 : 0;
    }
    int tx = 0, ty = 0, gx = 0, gy = 0;
    switch (arrange) {
    case TKitTextArrange::taLeft: ty = textOffset; gx = tw + spacing; gy = glyphOffset; break;
    case TKitTextArrange::taLeftTop: ty = textOffset; gx = tw + spacing; break;
    case TKitTextArrange::taRight: gy = glyphOffset; tx = gw + spacing; ty = textOffset; break;
    // taRightTop puts the glyph one pixel below the top; the -Top and -Left variants skip the
    // centring offset for one of the two items.
    case TKitTextArrange::taRightTop: gy = 1; tx = gw + spacing; ty = textOffset; break;
    case TKitTextArrange::taTop: tx = textOffset; gx = glyphOffset; gy = th + spacing; break;
    case TKitTextArrange::taTopLeft: tx = textOffset; gy = th + spacing; break;
    case TKitTextArrange::taBottom: gx = glyphOffset; tx = textOffset; ty = gh + spacing; break;
    case TKitTextArrange::taBottomLeft: tx = textOffset; ty = gh + spacing; break;
    }
    TRect text{tx, ty, tx + tw, ty + th};
    TRect glyph{gx, gy, gx + gw, gy + gh};
    // The whole block is aligned in the target, and the caption sits one pixel right of and below
    // the glyph's origin; with kitTextNoAlign both stay relative to (0,0), not the target.
    if (!(drawFlags & kitTextNoAlign)) {
        const TRect block = KitAlignRect(layout.Alignment(), {0, 0, blockWidth, blockHeight}, target);
        text = Moved(text, block.Left + 1, block.Top + 1);
        glyph = Moved(glyph, block.Left, block.Top);
    }
    // Left of the caption, the arrow needs room, so the caption moves right by the arrow's width
    // plus indent.
    if (arrow && arrowAt == TKitArrowPosition::apLeftText) {
        text = Moved(text, button->ArrowIndent() + arrowWidth, 0);
    }

    placement.textFormat = textFormat | kitDtExpandTabs;
    if (multiLine) {
        // Multi-line captions wrap and take their alignment bits from the same 3 by 3 index as the
        // block.
        placement.textFormat |= kitDtWordBreak | KitAlignmentTextFormat(layout.Alignment());
    }
    text = Moved(text, layout.OffsetX(), layout.OffsetY());
    glyph = Moved(glyph, layout.OffsetX(), layout.OffsetY());
    // Clamping trims only the right and bottom edges to the target.
    if (drawFlags & kitTextClampToTarget) {
        text.Right = std::min(text.Right, target.Right);
        text.Bottom = std::min(text.Bottom, target.Bottom);
    }

    if (arrow) {
        const int size = button->ArrowSize();
        const int indent = button->ArrowIndent();
        const TRect& item = arrowByGlyph ? glyph : text;
        placement.arrow = true;
        // The arrow is centred vertically on the item it sits by.
        placement.arrowY = item.Top + item.Height() / 2 - size / 2;
        switch (arrowAt) {
        case TKitArrowPosition::apRightText:
            placement.arrowX = multiLine ? text.Right - size - 1 : text.Right - arrowWidth - 1;
            break;
        case TKitArrowPosition::apLeftText:
            placement.arrowX = text.Left - indent - arrowWidth;
            break;
        case TKitArrowPosition::apRightGlyph:
            placement.arrowX = glyph.Right - arrowWidth;
            break;
        case TKitArrowPosition::apLeftGlyph:
            // The glyph moves right to free the room on its left, where the arrow then goes.
            glyph = Moved(glyph, indent + arrowWidth, 0);
            placement.arrowX = glyph.Left - indent - arrowWidth;
            break;
        }
    }
    placement.text = text;
    placement.glyph = glyph;

    const bool measuring = (drawFlags & kitTextMeasureOnly) != 0;
    // The first flag set picks the result. The caption and union choices grow by one pixel on
    // every side, and measuring grows the result by one more: union {0,0,50,18} becomes
    // {-2,-2,52,20}. With no flag the result is the target shrunk by one.
    if (drawFlags & kitTextResultText) {
        placement.result = Shrunk(text, -1);
    } else if (drawFlags & kitTextResultGlyph) {
        placement.result = glyph;
    } else if ((drawFlags & kitTextResultUnion) || measuring) {
        placement.result = Shrunk(UnionRect(text, glyph), -1);
    } else {
        placement.result = Shrunk(target, 1);
    }
    if (measuring) {
        placement.result = Shrunk(placement.result, -1);
    }
    return placement;
}
