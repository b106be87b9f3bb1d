// A picture control shows its picture plainly or, when transparent, with the colour of the
// picture's bottom-left pixel left out, so that what it stands on shows there.

#include "GuiTestSupport.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(ImageControl, ATransparentPictureShowsWhatItStandsOnInItsBottomLeftColour)
{
    TestApplication();
    const QColor key(0x10, 0x20, 0x30);
    const QColor green(0x20, 0xA0, 0x40);
    const QColor behind = ToQColor(clYellow);
    // 8 x 8 in the key colour with a green 4 x 4 block in the middle.
    auto picture = [&](QImage::Format format) {
        QImage image(8, 8, format);
        image.fill(key);
        for (int y = 2; y < 6; ++y) {
            for (int x = 2; x < 6; ++x) image.setPixelColor(x, y, green);
        }
        return image;
    };
    const struct {
        const char* name;
        bool transparent;
        bool transparentFirst;  // set before the picture, else after it
        bool stretch;
        QImage::Format format;
        QColor corner;  // what shows at the picture's top-left pixel
    } cases[] = {
        {"plain", false, false, false, QImage::Format_RGB32, key},
        {"transparent", true, false, false, QImage::Format_RGB32, behind},
        {"transparent before the picture", true, true, false, QImage::Format_RGB32, behind},
        {"transparent and stretched", true, false, true, QImage::Format_RGB32, behind},
        {"own alpha channel kept", true, false, false, QImage::Format_ARGB32, key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetColor(clYellow);
        form.SetClientWidth(60);
        form.SetClientHeight(40);
        auto* image = new TImage(&form);
        image->SetParent(&form);
        const int size = c.stretch ? 16 : 8;
        image->SetBounds(10, 10, size, size);
        image->SetStretch(c.stretch);
        if (c.transparentFirst) image->SetTransparent(c.transparent);
        image->Picture().SetImage(picture(c.format));
        if (!c.transparentFirst) image->SetTransparent(c.transparent);
        const QImage shown = form.Grab();
        EXPECT_EQ(shown.pixelColor(10, 10), c.corner);
        EXPECT_EQ(shown.pixelColor(10 + size - 1, 10 + size - 1), c.corner);
        EXPECT_EQ(shown.pixelColor(10 + size / 2, 10 + size / 2), green);
        EXPECT_EQ(shown.pixelColor(5, 5), behind);
    }
}

}  // namespace
