#pragma once
// An image list of one 30 x 20 picture in four colour quarters (red, yellow / blue, green), so
// that where tiles of it meet shows on a golden sheet.

#include "widgets/KitCustomImageList.h"

#include <QImage>
#include <QPainter>

class TestQuarterPictureList : public TKitCustomImageList {
public:
    explicit TestQuarterPictureList(TComponent* owner) : TKitCustomImageList(owner) {}
    bool ImageExists(int listIndex, int imageIndex) const override { return listIndex == 0 && imageIndex == 0; }
    QImage ImageCopy(int listIndex, int imageIndex) const override
    {
        if (!ImageExists(listIndex, imageIndex)) return {};
        QImage picture(30, 20, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 15, 10, Qt::red);
        painter.fillRect(15, 0, 15, 10, Qt::yellow);
        painter.fillRect(0, 10, 15, 10, Qt::blue);
        painter.fillRect(15, 10, 15, 10, Qt::green);
        return picture;
    }
};
