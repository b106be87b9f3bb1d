// The text-fit check measures the kit's buttons and labels as they paint: a button's caption
// beside its glyph inside the frame, wrapped when it is multi-line; a label's text at its
// alignment, and where it lies among its neighbours.

#include "GuiTestSupport.h"
#include "TextFit.h"

#include "widgets/KitCustomButton.h"
#include "widgets/KitLabels.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace {

TBitmap WideGlyph()
{
    // Not a whole multiple of its height: one picture.
    QImage image(30, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    for (int x = 2; x < 28; ++x) {
        image.setPixel(x, 8, qRgb(0, 0, 128));
    }
    TBitmap bitmap;
    bitmap.SetImage(image);
    return bitmap;
}

// The faults of the control of that name.
std::vector<std::string> FaultsOf(const std::vector<std::string>& faults, const std::string& name)
{
    std::vector<std::string> own;
    for (const std::string& fault : faults) {
        if (fault.rfind(name + " '", 0) == 0) own.push_back(fault);
    }
    return own;
}

TEST(KitTextFit, KitButtonsAndLabelsAreMeasuredAsTheyPaint)
{
    TestApplication();
    TForm form(nullptr);
    form.SetName("form");
    form.SetBounds(0, 0, 640, 400);
    form.Font().SetName("DejaVu Sans");
    form.Font().SetSize(8);
    auto button = [&](const std::string& name, int left, int top, int width, int height, const std::string& caption) {
        auto* made = new TKitButton(&form);
        made->SetName(name);
        made->SetParent(&form);
        made->SetBounds(left, top, width, height);
        made->SetCaption(caption);
        return made;
    };
    auto label = [&](const std::string& name, int left, int top, const std::string& caption) {
        auto* made = new TKitSimpleLabel(&form);
        made->SetName(name);
        made->SetParent(&form);
        made->SetLeft(left);
        made->SetTop(top);
        made->SetCaption(caption);
        return made;
    };
    button("plain", 10, 10, 75, 25, "OK");
    // The caption alone would fit; beside the glyph it does not.
    button("glyph", 10, 50, 64, 25, "Refresh")->SetGlyph(WideGlyph());
    // Too long for one line, it wraps into the button's height, or not.
    button("wraps", 10, 90, 90, 60, "Take over all changes")->SetMultiLine(true);
    button("low", 10, 170, 90, 25, "Take over all changes")->SetMultiLine(true);
    label("sized", 200, 10, "Available Memory:");
    TKitSimpleLabel* narrow = label("narrow", 200, 50, "Available Memory:");
    narrow->SetAutoSize(false);
    narrow->SetWidth(30);
    label("covered", 200, 100, "Version");
    button("over", 215, 95, 75, 25, "Close");
    form.Show();
    TestApplication().ProcessMessages();

    const std::vector<std::string> faults = CutTexts(form);
    struct Case {
        const char* name;
        const char* fault;  // a part of one of the control's faults; null: none
    };
    const Case cases[] = {
        {"plain", nullptr},
        {"glyph", "beyond the room"},
        {"wraps", nullptr},
        {"low", "its text takes"},
        {"sized", nullptr},
        {"narrow", "its text takes"},
        {"covered", "is overlapped by over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> own = FaultsOf(faults, c.name);
        if (c.fault == nullptr) {
            EXPECT_TRUE(own.empty()) << own.front();
        } else {
            ASSERT_FALSE(own.empty());
            bool found = false;
            for (const std::string& fault : own) found = found || fault.find(c.fault) != std::string::npos;
            EXPECT_TRUE(found) << own.front();
        }
    }
    form.Hide();
}

}  // namespace
