#pragma once
// Support of the kit's window tests: their main form, and the waits of the opening effects.

#include "GuiTestSupport.h"

#include "widgets/KitExplode.h"

#include <QImage>

#include <utility>

// The main form: made once through the application, which owns it for the rest of the run.
inline TCustomForm& TestMainForm()
{
    TApplication& application = TestApplication();
    if (application.MainForm() == nullptr) {
        TForm* form = nullptr;
        application.CreateForm(form);
        form->SetBounds(100, 50, 640, 480);
    }
    return *application.MainForm();
}

// True when the picture has no pixel that is not wholly see-through.
inline bool KitFullyTransparent(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) != 0) return false;
        }
    }
    return true;
}

// Replaces the wait between the steps of the kit's opening effects for the life of the object
// (a test steps through the frames with it); the sleeping wait comes back afterwards.
class KitExplodeWaitGuard {
public:
    explicit KitExplodeWaitGuard(TKitExplodeWait wait) : previous_(KitSetExplodeWait(std::move(wait))) {}
    ~KitExplodeWaitGuard() { KitSetExplodeWait(previous_); }
    KitExplodeWaitGuard(const KitExplodeWaitGuard&) = delete;
    KitExplodeWaitGuard& operator=(const KitExplodeWaitGuard&) = delete;

private:
    TKitExplodeWait previous_;
};
