// Captions with effects: measuring and drawing them, and drawing a caption with its glyph and
// drop-down arrow as a layout places them.

#include "widgets/KitGraph.h"

#include "widgets/KitProcs.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Style = TKitThreeDStyle;

// 0 a caption without rotation settings, 1 an unturned caption with them, 2 a turned one.
int EffectMode(const TKit3DCaption* caption)
{
    // Only a TKitFxCaption carries an angle and a stored origin. Any other caption, and a null
    // one, gives mode 0, which the measuring and drawing code treat as plain, unturned text.
    const auto* fx = dynamic_cast<const TKitFxCaption*>(caption);
    if (fx == nullptr) return 0;
    return fx->Angle() == 0 ? 1 : 2;
}

// These four styles draw both a shadow copy and a light copy, so their size and inset count both
// depths together.
bool IsShadowPair(Style style)
{
    return style == Style::tdSunkenShadow || style == Style::tdRaisedShadow || style == Style::tdPColorSunken ||
           style == Style::tdPColorRaised;
}

// The pixels an effect adds to the text's width and height.
int EffectSize(const TKit3DCaption& caption)
{
    // Sunken and raised captions are widened by the light depth, while shadow, outline and extrude
    // captions are widened by the shadow depth. The remaining styles, such as the shadow pairs,
    // add both depths: a tdSunkenShadow caption with light depth 1 and shadow depth 2 grows by 3
    // pixels each way.
    switch (caption.Style()) {
    case Style::tdSunken:
    case Style::tdRaised:
        return caption.LightDepth();
    case Style::tdShadow:
    case Style::tdOutline:
    case Style::tdExtrude:
    case Style::tdExtrudeEnh:
        return caption.ShadowDepth();
    case Style::tdNone:
        return 0;
    default:
        return caption.LightDepth() + caption.ShadowDepth();
    }
}

// How far a turned caption's origin moves in to leave room for its effect.
int EffectInset(const TKit3DCaption& caption)
{
    // The inset is half the depth less one. A light depth of 4 gives 1, and a depth of 1 gives -1,
    // which the final max turns into 0. tdOutline is not a shadow pair, so it falls to the default
    // and gets 0.
    int inset = 0;
    switch (caption.Style()) {
    case Style::tdSunken:
    case Style::tdRaised:
        inset = caption.LightDepth() / 2 - 1;
        break;
    case Style::tdShadow:
    case Style::tdExtrude:
    case Style::tdExtrudeEnh:
        inset = caption.ShadowDepth() / 2 - 1;
        break;
    default:
        inset = IsShadowPair(caption.Style()) ? (caption.LightDepth() + caption.ShadowDepth()) / 2 - 1 : 0;
        break;
    }
    return std::max(inset, 0);
}

// Shifts all four edges by the same amount, so the size never changes.
TRect Moved(const TRect& rect, int dx, int dy)
{
    return {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
}

// The colour `k` steps of `steps` from `from` toward `to`, each channel rounded.
TColor Blend(TColor from, TColor to, int k, int steps)
{
    // ColorToRGB turns system colours into real RGB values first, so that the shifts below read
    // actual channel bytes.
    const TColor a = ColorToRGB(from);
    const TColor b = ColorToRGB(to);
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        // Each of the three channels is interpolated and then rounded. A channel going from 0 to
        // 255 with k 1 of 4 steps gives 63.75, which becomes 64.
        const auto channel = static_cast<TColor>(KitRound(ca + static_cast<double>(cb - ca) * k / steps));
        result |= (channel & 0xFF) << shift;
    }
    return result;
}

}  // namespace

TRect KitMeasureEffectText(const std::string& caption, TKit3DCaption* fxCaption, int textFormat, bool processPrefix,
                           bool multiLine, const TFont& font, int width)
{
    const int mode = EffectMode(fxCaption);
    const int tracing = fxCaption != nullptr ? fxCaption->Tracing() : 0;
    const int extra = fxCaption != nullptr ? EffectSize(*fxCaption) : 0;
    // The rectangle starts with the caller's width, so that word breaks under DT_CALCRECT wrap at
    // that width.
    TRect rect{0, 0, width, 0};
    if (mode == 2) {
        auto& fx = static_cast<TKitFxCaption&>(*fxCaption);
        const int w = TextWidthWithExtra(font, caption, tracing) + extra;
        const int h = TextLineHeight(font) + extra;
        // A turned caption is measured as one line, with tracing and the effect added before
        // turning. At 90 degrees a box 100 by 20 gives bounds 20 wide and 100 high.
        rect = KitRotatedBounds({0, 0, w, h}, fx.Angle());
        const int inset = EffectInset(fx);
        const double theta = fx.Angle() * 3.14159265358979323846 / 180.0;
        const double cx = rect.Width() / 2.0;
        const double cy = rect.Height() / 2.0;
        // The stored origin is the box's top-left corner turned about the centre of the bounds,
        // then pulled in by the inset. With w 100, h 20 and 90 degrees this gives PosX 10 - 0 - 10
        // = 0 and PosY 50 + 50 - 0 = 100, so the text starts at the bottom-left corner.
        fx.SetPosX(static_cast<int>(KitRound(cx - w / 2.0 * std::cos(theta) - h / 2.0 * std::sin(theta))) - inset);
        fx.SetPosY(static_cast<int>(KitRound(cy + w / 2.0 * std::sin(theta) - h / 2.0 * std::cos(theta))) - inset);
    } else {
        if (mode == 1) {
            static_cast<TKitFxCaption&>(*fxCaption).SetPos(0, 0);
        }
        unsigned format = static_cast<unsigned>(textFormat) | DT_CALCRECT | DT_EXPANDTABS;
        if (multiLine) format |= DT_WORDBREAK;
        if (!processPrefix) format |= DT_NOPREFIX;
        // With prefixes processed, a lone "&" draws nothing. Measuring it, or an empty caption, as
        // a space still gives one line of height.
        const bool blank = caption.empty() || (processPrefix && caption == "&");
        TCanvas measuring;
        measuring.Font().Assign(font);
        // Because of DT_CALCRECT this call only fills `rect` with the text's extent; the blank
        // measuring canvas supplies nothing but the font.
        DrawTextEx(measuring, blank ? std::string(" ") : caption, rect, format, {tracing, 0});
        rect.Right += extra;
        rect.Bottom += extra;
    }
    // The 2 extra pixels are added in every mode, after the effect size.
    rect.Right += 2;
    rect.Bottom += 2;
    return rect;
}

void KitDrawEffectText(TCanvas& canvas, const std::string& caption, TKit3DCaption* fxCaption, const TRect* clipRect,
                       unsigned drawFlags, int textFormat, const TRect& rect)
{
    // Without a caption object there is no clip, no effect and no colour change.
    if (fxCaption == nullptr) {
        TRect target = rect;
        DrawTextEx(canvas, caption, target, static_cast<unsigned>(textFormat));
        return;
    }
    // A canvas without a painter draws nothing here.
    if (!canvas.CanDraw()) return;
    QPainter& painter = *canvas.Painter();
    // The save and restore keep the intersected clip from outliving this call.
    painter.save();
    if (drawFlags & kitTextClip) {
        painter.setClipRect((clipRect != nullptr ? *clipRect : rect).ToQRect(), Qt::IntersectClip);
    }
    const TKit3DCaption& fx = *fxCaption;
    Style style = fx.Style();
    TColor face = canvas.Font().Color();
    // An enabled caption, or a disabled one with dsNone, keeps its normal face colour. The two
    // PColor styles take the brush colour instead. Otherwise the face becomes clGrayText and may
    // be forced to tdSunken.
    if ((drawFlags & kitTextEnabled) || fx.DisabledStyle() == TKitDisabledStyle::dsNone) {
        if (style == Style::tdPColorSunken || style == Style::tdPColorRaised) face = canvas.Brush().Color();
    } else {
        face = clGrayText;
        if (fx.DisabledStyle() == TKitDisabledStyle::ds3d ||
            (fx.DisabledStyle() == TKitDisabledStyle::dsAuto && (drawFlags & kitTextDisabledSunken))) {
            style = Style::tdSunken;
        }
    }
    const int mode = EffectMode(fxCaption);
    const int angle = mode == 2 ? static_cast<const TKitFxCaption&>(fx).Angle() : 0;
    TRect working = rect;
    // A turned caption starts from the PosX and PosY that KitMeasureEffectText stored, so it must
    // be measured before it is drawn.
    if (mode == 2) {
        const auto& turned = static_cast<const TKitFxCaption&>(fx);
        working = Moved(rect, turned.PosX(), turned.PosY());
    }
    const TColor oldColour = canvas.Font().Color();
    const TBrushStyle oldBrush = canvas.Brush().Style();
    // A clear brush keeps each layered copy from painting a background over the copies drawn
    // before it.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    const int tracing = fx.Tracing();
    const int ld = fx.LightDepth();
    const int sd = fx.ShadowDepth();
    // Each offset is relative to the previous step, because `working` moves cumulatively. For
    // tdSunken with ld 1, the light copy lands at (1,1) and the face steps back to (0,0).
    auto step = [&](int dx, int dy, TColor colour, int outline = 0) {
        working = Moved(working, dx, dy);
        canvas.Font().SetColor(colour);
        if (mode == 2) {
            TextOutRotated(canvas, working.Left, working.Top, caption, angle * 10, tracing);
        } else {
            TRect target = working;
            DrawTextEx(canvas, caption, target, static_cast<unsigned>(textFormat), {tracing, outline});
        }
    };
    // The copies shift right by up to the depth, so the right edge is narrowed by that much to
    // keep the shifted text within the original width.
    auto narrow = [&](int n) { working.Right -= n; };

    switch (style) {
    case Style::tdNone:
        step(0, 0, face);
        break;
    case Style::tdSunken:
        narrow(ld);
        step(ld, ld, fx.LightColor());
        step(-ld, -ld, face);
        break;
    case Style::tdRaised:
        narrow(ld);
        step(0, 0, fx.LightColor());
        step(ld, ld, face);
        break;
    // With ld 1 and sd 2, the shadow copy goes at (0,0), the light copy at (3,3) and the face at
    // (2,2).
    case Style::tdSunkenShadow:
    case Style::tdPColorSunken:
        narrow(ld + sd);
        step(0, 0, fx.ShadowColor());
        step(ld + sd, ld + sd, fx.LightColor());
        step(-ld, -ld, face);
        break;
    // Here the shadow copy goes at (ld+sd, ld+sd), the light copy back at the origin and the face
    // at (ld, ld).
    case Style::tdRaisedShadow:
    case Style::tdPColorRaised:
        narrow(ld + sd);
        step(ld + sd, ld + sd, fx.ShadowColor());
        step(-(ld + sd), -(ld + sd), fx.LightColor());
        step(ld, ld, face);
        break;
    case Style::tdShadow:
        narrow(sd);
        step(sd, sd, fx.ShadowColor());
        step(-sd, -sd, face);
        break;
    case Style::tdOutline:
        // The outline is drawn once, offset by half the depth, with an outline width of at least
        // 1.
        step(sd / 2, sd / 2, face, std::max(sd, 1));
        break;
    case Style::tdExtrude:
    case Style::tdExtrudeEnh: {
        // The orientation picks the starting corner and the direction of the one-pixel steps. With
        // sd 3 and toTopLeft, the layers land at 1, 2 and 3 and the face at 3. With toBottomRight
        // they land at 3, 2 and 1 and the face at 1, so the layers trail down and right of the
        // face.
        int startX = 0, startY = 0, dirX = 1, dirY = 1;
        switch (fx.Orientation()) {
        case TKitThreeDOrientation::toBottomLeft: startY = sd + 1; dirY = -1; break;
        case TKitThreeDOrientation::toBottomRight: startX = sd + 1; startY = sd + 1; dirX = -1; dirY = -1; break;
        case TKitThreeDOrientation::toTopLeft: break;
        case TKitThreeDOrientation::toTopRight: startX = sd + 1; dirX = -1; break;
        }
        working = Moved(working, startX, startY);
        for (int i = 0; i < sd; ++i) {
            // For tdExtrudeEnh, the first layer, the farthest from the face, is nearest the light
            // colour. The last layer, drawn beside the face, is the plain shadow colour (k = 0).
            const TColor colour = style == Style::tdExtrude ? fx.ShadowColor() : Blend(fx.ShadowColor(), fx.LightColor(), sd - i - 1, sd);
            step(dirX, dirY, colour);
        }
        step(0, 0, face);
        break;
    }
    }
    // The caller's font colour and brush style are put back, because the canvas is shared with the
    // caller.
    canvas.Font().SetColor(oldColour);
    canvas.Brush().SetStyle(oldBrush);
    painter.restore();
}

TRect KitDrawGlyphText(TCanvas& canvas, const std::string& caption, TKit3DCaption* fxCaption,
                       TKitGlyphTextPlacement* placement, int textFormat, unsigned drawFlags, bool maskedGlyph,
                       bool processPrefix, bool multiLine, const TKitGlyphTextLayout& layout, TColor transparentColor,
                       const QImage* mask, const TRect& glyphRect, const QImage* image, const TRect& target)
{
    // kitTextGlyphPresent reserves room for a glyph even without an image. In that case only the
    // layout uses it, and nothing is drawn for the glyph below.
    const bool hasGlyph = (image != nullptr || (drawFlags & kitTextGlyphPresent)) && glyphRect.Width() > 0 &&
                          glyphRect.Height() > 0;
    TKitTextMeasure measure;
    // For an empty caption `measure` stays null, so the placement lays out no text.
    if (!caption.empty()) {
        // The lambda captures by reference, so it is only valid during the KitPlaceGlyphText call
        // below.
        measure = [&](int width) {
            const TRect size = KitMeasureEffectText(caption, fxCaption, textFormat, processPrefix, multiLine, canvas.Font(), width);
            return std::pair{size.Width(), size.Height()};
        };
    }
    const TKitGlyphTextPlacement placed = KitPlaceGlyphText(layout, measure, hasGlyph, glyphRect.Width(),
                                                            glyphRect.Height(), target, drawFlags, multiLine, textFormat);
    if (placement != nullptr) *placement = placed;
    if (drawFlags & kitTextMeasureOnly) return placed.result;

    if (!caption.empty()) {
        // DT_NOPREFIX is added when prefixes are off, so that "&" draws literally, as it was
        // measured.
        const int format = placed.textFormat | (processPrefix ? 0 : static_cast<int>(DT_NOPREFIX));
        KitDrawEffectText(canvas, caption, fxCaption, &target, drawFlags, format, placed.text);
    }
    if (placed.arrow) {
        // The cast assumes KitPlaceGlyphText sets `arrow` only for a button layout.
        const auto& button = static_cast<const TKitButtonLayout&>(layout);
        KitDrawDropArrow(canvas, placed.arrowX, placed.arrowY, (drawFlags & kitTextEnabled) != 0, button.ArrowColor(),
                         button.ArrowSize());
    }
    if (image != nullptr && hasGlyph) {
        TBitmap cell;
        // Only the glyphRect part of the image is cut out, and the mask is cut the same way, so
        // the two stay aligned.
        cell.SetImage(image->copy(glyphRect.ToQRect()));
        TRect covered;
        if (maskedGlyph && mask != nullptr) {
            TBitmap cellMask;
            cellMask.SetImage(mask->copy(glyphRect.ToQRect()));
            KitDrawBitmap(canvas, placed.glyph, cell, covered, transparentColor, kitFillMask, &cellMask);
        } else {
            // A masked glyph without a mask leaves out the transparent colour; an unmasked glyph
            // is copied plainly.
            KitDrawBitmap(canvas, placed.glyph, cell, covered, transparentColor, maskedGlyph ? kitFillTransparentColor : 0);
        }
    }
    return placed.result;
}

TRect KitDrawGlyphTextBitmaps(TCanvas& canvas, const std::string& caption, TKit3DCaption* fxCaption, int textFormat,
                              unsigned drawFlags, bool processPrefix, bool multiLine, const TKitGlyphTextLayout& layout,
                              const TBitmap* mask, const TBitmap* glyph, const TRect& target)
{
    // With no glyph, the empty glyph rectangle makes hasGlyph false, so only the caption and the
    // arrow are laid out.
    if (glyph == nullptr || glyph->Empty()) {
        return KitDrawGlyphText(canvas, caption, fxCaption, nullptr, textFormat, drawFlags, true, processPrefix, multiLine,
                                layout, clNone, nullptr, {}, nullptr, target);
    }
    const QImage& picture = glyph->Image();
    const TColor transparent = TransparentColorOf(picture);
    // An empty mask counts as none, so the glyph falls back to leaving out its bottom-left pixel's
    // colour.
    const QImage* maskImage = mask != nullptr && !mask->Empty() ? &mask->Image() : nullptr;
    return KitDrawGlyphText(canvas, caption, fxCaption, nullptr, textFormat, drawFlags, true, processPrefix, multiLine,
                            layout, transparent, maskImage, {0, 0, picture.width(), picture.height()}, &picture, target);
}

TRect KitDrawAlignedText(TKitAlignment alignment, const std::string& caption, TKit3DCaption* fxCaption, const TRect& rect,
                         int textFormat, bool processPrefix, bool multiLine, const TFont& font)
{
    // The caption is measured at the rectangle's width so that word breaks wrap to it.
    // KitAlignRect then places that size inside the rectangle.
    const TRect size = KitMeasureEffectText(caption, fxCaption, textFormat, processPrefix, multiLine, font, rect.Width());
    return KitAlignRect(alignment, size, rect);
}

bool KitIsTrueTypeFont(const TFont& font)
{
    // QFontInfo reports the font actually matched, not the one requested; smoothly scalable
    // families are outline fonts.
    const QFontInfo resolved(font.ToQFont());
    return QFontDatabase::isSmoothlyScalable(resolved.family(), resolved.styleName());
}
