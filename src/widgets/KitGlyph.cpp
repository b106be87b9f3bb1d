/*
 * Turns a button glyph strip into per-state pictures kept in shared image lists. TKitGlyph holds
 * the strip, up to five equal-width pictures side by side. GlyphIndex maps a button state to a
 * slot, cuts that slot's picture from the strip or derives a grey or disabled one from the first
 * picture, and stores it once in the TKitGlyphList for that cell size, which the process-wide
 * TKitGlyphCache shares among all glyphs. Invalidate gives the slots back, a list is dropped once
 * nothing uses it, and the last glyph destroyed frees an empty cache. Draw paints from the cached
 * cell and its mask, while Place only measures.
 */
#include "widgets/KitGlyph.h"

#include "widgets/KitProcs.h"

#include <algorithm>

namespace {

std::unique_ptr<TKitGlyphCache>& GlobalCache()
{
    // Created by the first GlyphIndex that needs a list and reset by a glyph destructor once the
    // cache is empty, so it can be null in between.
    static std::unique_ptr<TKitGlyphCache> cache;
    return cache;
}

int Brightness(QRgb pixel)
{
    // Sum of the three channels, from 0 for black to 765 for white.
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

}  // namespace

// ---- TKitGlyphList ----

TKitGlyphList::TKitGlyphList(int width, int height) : TKitImageListItem(nullptr)
{
    SetWidth(width);
    SetHeight(height);
    SetMasked(true);
}

int TKitGlyphList::AllocIndex()
{
    // The first free slot is reused, and the list grows only when all slots are taken: used_
    // {true,false,true} gives 1, while {true,true} adds an image and gives 2.
    const auto free = std::find(used_.begin(), used_.end(), false);
    const int index = static_cast<int>(free - used_.begin());
    if (free == used_.end()) {
        Add();
        used_.resize(static_cast<size_t>(index) + 1, false);
    }
    used_[static_cast<size_t>(index)] = true;
    return index;
}

int TKitGlyphList::AddMasked(const TBitmap& bitmap, TColor transparentColour)
{
    const int index = AllocIndex();
    ReplaceMasked(index, bitmap, transparentColour);
    // useCount_ counts the slots handed out and not yet released.
    ++useCount_;
    return index;
}

void TKitGlyphList::ReleaseIndex(int index)
{
    // Out-of-range and already free indices are ignored, so releasing the same index twice does
    // not lower useCount_ twice.
    if (index >= 0 && index < static_cast<int>(used_.size()) && used_[static_cast<size_t>(index)]) {
        --useCount_;
        used_[static_cast<size_t>(index)] = false;
    }
}

// ---- TKitGlyphCache ----

TKitGlyphList& TKitGlyphCache::GetList(int width, int height)
{
    // There is one list per cell size, found by a linear search; the returned reference stays
    // valid when lists_ grows, because each list lives behind its own unique_ptr.
    for (const auto& list : lists_) {
        if (list->Width() == width && list->Height() == height) {
            return *list;
        }
    }
    lists_.push_back(std::make_unique<TKitGlyphList>(width, height));
    return *lists_.back();
}

void TKitGlyphCache::ReleaseList(TKitGlyphList* list)
{
    const auto found = std::find_if(lists_.begin(), lists_.end(), [&](const auto& held) { return held.get() == list; });
    // A list that still has slots in use, or one the cache does not own, is kept.
    if (found != lists_.end() && (*found)->UseCount() == 0) {
        lists_.erase(found);
    }
}

TKitGlyphCache* KitGlyphCache()
{
    return GlobalCache().get();
}

// ---- renderings ----

QImage KitGreyGlyph(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_RGB32);
    if (grey.isNull()) {
        return grey;
    }
    // The top-left pixel is taken as the background colour; every pixel of that colour is left as
    // it is.
    const QRgb background = grey.pixel(0, 0);
    int64_t sum = 0;
    int64_t count = 0;
    // Both passes stay inside the picture: x < width, y < height.
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = grey.pixel(x, y);
            if (pixel != background) {
                sum += Brightness(pixel);
                ++count;
            }
        }
    }
    // base is the average brightness of the non-background pixels minus 200. An average of 300
    // gives 100, so pixels above 650 become white, above 350 highlight, above 150 shadow, and the
    // rest black; with no such pixel base is 0 and nothing changes.
    const int base = count == 0 ? 0 : static_cast<int>(-KitRound(200.0 - static_cast<double>(sum) / static_cast<double>(count)));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb highlight = ToQColor(clBtnHighlight).rgb();
    const QRgb shadow = ToQColor(clBtnShadow).rgb();
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < grey.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so each scan line can be walked as QRgb
        // values.
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] == background) continue;
            const int v = Brightness(line[x]);
            line[x] = v > base + 550 ? white : v > base + 250 ? highlight : v > base + 50 ? shadow : black;
        }
    }
    return grey;
}

QImage KitDisabledGlyph(const QImage& picture, TColor transparentColour)
{
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage result(source.size(), QImage::Format_RGB32);
    result.fill(ToQColor(transparentColour));
    // Pixels of the transparent colour and pure white count as background; every other pixel is
    // ink.
    const QRgb key = ToQColor(transparentColour).rgb();
    const QRgb white = qRgb(255, 255, 255);
    const QRgb highlight = ToQColor(clBtnHighlight).rgb();
    const QRgb shadow = ToQColor(clBtnShadow).rgb();
    auto ink = [&](int x, int y) {
        const QRgb pixel = source.pixel(x, y);
        return pixel != key && pixel != white;
    };
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // The highlight goes one pixel right of and below each ink pixel and is dropped past
            // the right or bottom edge. The shadow pass then covers every ink pixel, so the
            // highlight shows only where the shifted shape sticks out: ink at (2,3) with no ink at
            // (3,4) leaves a highlight at (3,4).
            if (ink(x, y) && x + 1 < result.width() && y + 1 < result.height()) result.setPixel(x + 1, y + 1, highlight);
        }
    }
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            if (ink(x, y)) result.setPixel(x, y, shadow);
        }
    }
    return result;
}

// ---- TKitGlyph ----

TKitGlyph::TKitGlyph()
{
    // -1 marks a state slot that has no picture in the list yet.
    indices_.fill(-1);
    glyph_.OnChange = [this](TObject*) { GlyphChanged(); };
}

TKitGlyph::~TKitGlyph()
{
    glyph_.OnChange = nullptr;
    // This glyph's slots and list are given back before the cache is checked; freeing the cache
    // only when it is empty keeps other glyphs' lists alive.
    Invalidate();
    if (GlobalCache() && GlobalCache()->IsEmpty()) {
        GlobalCache().reset();
    }
}

void TKitGlyph::SetGlyph(const TBitmap& bitmap)
{
    Invalidate();
    const TNotifyEvent changed = glyph_.OnChange;
    // OnChange is detached during Assign so GlyphChanged does not run for the assignment, which is
    // handled below with a single OnChange call.
    glyph_.OnChange = nullptr;
    glyph_.Assign(bitmap);
    glyph_.OnChange = changed;
    if (!glyph_.Empty() && glyph_.Height() >= 1) {
        transparentColor_ = TransparentColorOf(glyph_.Image());
        // A strip whose width is a multiple of its height is split into square pictures: 64 by 16
        // gives 4, while 96 by 16 gives 6, which is taken as one picture; a 40 by 16 strip keeps
        // the earlier count.
        if (glyph_.Width() % glyph_.Height() == 0) {
            const int pictures = glyph_.Width() / glyph_.Height();
            numGlyphs_ = pictures < 6 ? pictures : 1;
        }
    }
    if (OnChange) OnChange(nullptr);
}

void TKitGlyph::SetNumGlyphs(int value)
{
    // The count is capped at 5, and zero, negative and unchanged counts are ignored; the cached
    // pictures are dropped first because the cell width changes.
    value = std::min(value, 5);
    if (value <= 0 || value == numGlyphs_) return;
    Invalidate();
    numGlyphs_ = value;
}

void TKitGlyph::SetStyle(int value)
{
    if (value == style_) return;
    // Style 1 derives other pictures, so the cached ones are dropped.
    Invalidate();
    style_ = value;
}

void TKitGlyph::GlyphChanged()
{
    if (!glyph_.Empty()) {
        transparentColor_ = TransparentColorOf(glyph_.Image());
    }
    Invalidate();
    if (OnChange) OnChange(nullptr);
}

void TKitGlyph::Invalidate()
{
    for (int& index : indices_) {
        // Each slot goes back to the list, and the list is handed to the cache, which drops it
        // only when unused; list_ is reset so the next GlyphIndex asks the cache again.
        if (index != -1 && list_ != nullptr) list_->ReleaseIndex(index);
        index = -1;
    }
    if (list_ != nullptr && GlobalCache()) {
        GlobalCache()->ReleaseList(list_);
    }
    list_ = nullptr;
}

int TKitGlyph::GlyphIndex(int state)
{
    int slot = state;
    // States 1 and 7 use slot 1. A state past the strip's pictures falls back to slot 0, or with
    // style 1 to slot 4 for state 6 and slot 2 for the rest; with a single picture, state 3 of
    // style 0 uses slot 0.
    if (state == 1 || state == 7) {
        slot = 1;
    } else if (state > numGlyphs_ - 1) {
        slot = style_ == 1 ? (state == 6 ? 4 : 2) : 0;
    }
    if (slot < 0 || slot >= static_cast<int>(indices_.size())) return -1;
    if (indices_[static_cast<size_t>(slot)] != -1) return indices_[static_cast<size_t>(slot)];
    if (glyph_.Empty()) return -1;

    // The cell is one picture of the strip, e.g. 16 by 16 for a 64 by 16 strip of four, and the
    // list is chosen by that size.
    const int cellWidth = glyph_.Width() / numGlyphs_;
    const int cellHeight = glyph_.Height();
    if (cellWidth < 1) return -1;
    if (list_ == nullptr) {
        if (!GlobalCache()) GlobalCache() = std::make_unique<TKitGlyphCache>();
        list_ = &GlobalCache()->GetList(cellWidth, cellHeight);
    }
    const QImage first = glyph_.Image().copy(0, 0, cellWidth, cellHeight);
    QImage picture;
    // Slots the strip has no picture for, and slot 0 of style 1, are derived from the first
    // picture: grey for that slot 0, the embossed disabled rendering for slot 1, and the first
    // picture itself for slots 2 to 4.
    if (slot >= numGlyphs_ || (style_ == 1 && slot == 0)) {
        switch (slot) {
        case 0:
            picture = style_ == 1 ? KitGreyGlyph(first) : first;
            break;
        case 1:
        case 7:
            picture = KitDisabledGlyph(first, transparentColor_);
            break;
        case 2:
        case 3:
        case 4:
            picture = first;
            break;
        default:
            return -1;
        }
    } else {
        // Otherwise the slot's own picture is cut out; slot 2 of a 64-wide strip of four starts at
        // x 32.
        picture = glyph_.Image().copy(slot * cellWidth, 0, cellWidth, cellHeight);
    }
    TBitmap bitmap;
    bitmap.SetImage(picture);
    const int index = list_->AddMasked(bitmap, transparentColor_);
    indices_[static_cast<size_t>(slot)] = index;
    return index;
}

TRect TKitGlyph::Draw(TCanvas& canvas, const std::string& caption, int textFormat, unsigned drawFlags, bool multiLine,
                      int state, const TKitGlyphTextLayout& layout, TKit3DCaption* fxCaption, const TRect& rect)
{
    const int index = GlyphIndex(state);
    // Without a picture the caption is drawn alone, with no transparent colour, mask or cell.
    if (index == -1 || list_ == nullptr) {
        return KitDrawGlyphText(canvas, caption, fxCaption, nullptr, textFormat, drawFlags, true, true, multiLine, layout,
                                clNone, nullptr, {}, nullptr, rect);
    }
    const TRect cell = list_->ImageRect(index);
    // The transparent colour is read from the cell's left edge at row Bottom - 1 of the list's
    // strip.
    const TColor transparent = FromQColor(list_->Strip().pixelColor(cell.Left, cell.Bottom - 1));
    return KitDrawGlyphText(canvas, caption, fxCaption, nullptr, textFormat, drawFlags, true, true, multiLine, layout,
                            transparent, &list_->MaskStrip(), cell, &list_->Strip(), rect);
}

TKitGlyphTextPlacement TKitGlyph::Place(TCanvas& canvas, const std::string& caption, int textFormat, unsigned drawFlags,
                                        bool multiLine, const TKitGlyphTextLayout& layout, TKit3DCaption* fxCaption,
                                        const TRect& rect) const
{
    // Every picture of the glyph has the size of its first one.
    const TRect cell = glyph_.Empty() ? TRect{} : TRect{0, 0, glyph_.Width() / numGlyphs_, glyph_.Height()};
    TKitGlyphTextPlacement placement;
    // This runs the same layout as Draw with the measure-only flag and a cell the size of one
    // picture, but builds no cached picture, which lets it stay const.
    KitDrawGlyphText(canvas, caption, fxCaption, &placement, textFormat, drawFlags | kitTextMeasureOnly | kitTextGlyphPresent,
                     true, true, multiLine, layout, clNone, nullptr, cell, nullptr, rect);
    return placement;
}
