/*
 * Registers the splash window's class and builds it from its stored layout; the window has no
 * handlers of its own.
 */
#include "app/dialogs/SplashWindow.h"

#include "gif/GIFPicture.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/GuiRegistration.h"

void Tsplashfrm::RegisterClass()
{
    RegisterWindowClasses();
    // Two of the window's pictures are GIF files.
    RegisterGIFPicture();
    // The lambda runs once, so the class itself is registered only on the first call.
    static const bool registered = [] {
        TClassRegistration<Tsplashfrm, TForm>("Tsplashfrm");
        return true;
    }();
    (void)registered;
}

Tsplashfrm::Tsplashfrm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
}

Tsplashfrm::~Tsplashfrm()
{
    DoDestroy();
}
