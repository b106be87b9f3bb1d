/*
 * Default answers for the picture-list base: each query takes a copy of the picture from ImageCopy
 * and reads its size or pixels, or draws it, so a list need only supply ImageExists and ImageCopy.
 * A null copy gives zero sizes, white, clNone or no drawing.
 */
#include "widgets/KitCustomImageList.h"

#include "widgets/KitGraph.h"

int TKitCustomImageList::ImageCount(int listIndex) const
{
    // Only picture 0 is checked, so the answer is never more than 1.
    return ImageExists(listIndex, 0) ? 1 : 0;
}

int TKitCustomImageList::ImageSize(int listIndex, int selector) const
{
    const QImage image = ImageCopy(listIndex, 0);
    // Any selector other than 0 answers the height.
    return selector == 0 ? image.width() : image.height();
}

TRect TKitCustomImageList::ImageRect(int listIndex, int imageIndex) const
{
    const QImage image = ImageCopy(listIndex, imageIndex);
    return {0, 0, image.width(), image.height()};
}

TColor TKitCustomImageList::TransparentColor(int listIndex, int imageIndex) const
{
    const QImage image = ImageCopy(listIndex, imageIndex);
    return image.isNull() ? clWhite : TransparentColorOf(image);
}

TColor TKitCustomImageList::Pixel(int listIndex, int imageIndex, int x, int y) const
{
    const QImage image = ImageCopy(listIndex, imageIndex);
    // A null image has no valid point, so a missing picture also gives clNone.
    return image.valid(x, y) ? FromQColor(image.pixelColor(x, y)) : clNone;
}

void TKitCustomImageList::Draw(TCanvas& canvas, int x, int y, int listIndex, int imageIndex) const
{
    const QImage image = ImageCopy(listIndex, imageIndex);
    if (!image.isNull()) {
        canvas.Draw(x, y, image);
    }
}

void TKitCustomImageList::DrawRect(TCanvas& canvas, const TRect& rect, int listIndex, int imageIndex, int32_t clipOffset,
                                   unsigned flags) const
{
    const QImage image = ImageCopy(listIndex, imageIndex);
    if (image.isNull()) return;
    TBitmap picture;
    picture.SetImage(image);
    KitDrawBitmapClipped(canvas, rect, picture, clNone, clipOffset, flags);
}
