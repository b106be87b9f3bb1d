// The main window's About command: the about box shows the program's version.

#include "AppTestSupport.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class AboutCommand : public ProgramFolderTest {};

TEST_F(AboutCommand, HelpAndTrayMenusShowTheVersion)
{
    Tmainfrm& window = Start();
    ASSERT_NE(window.aboutdlg, nullptr);
    EXPECT_FALSE(window.aboutdlg->Version.empty());
    // Each menu command gets fresh `version` and `icon` variables, so a value captured on the
    // first pass cannot make the second pass succeed.
    for (const char* command : {"about", "AboutZentivor1"}) {
        std::string version;
        QSize icon;
        // The zero-delay timer lets the handler return before the box is read. Pressing OK closes
        // the box, and only then does `item->Click()` return with both values filled in.
        window.aboutdlg->OnCustomize = [&](TObject* sender) {
            auto* form = dynamic_cast<TCustomForm*>(sender);
            QTimer::singleShot(0, [&version, &icon, form] {
                version = dynamic_cast<TControl*>(form->FindComponent("lblversion"))->Caption();
                auto* image = dynamic_cast<TImage*>(form->FindComponent("IconImage"));
                // A hidden image counts as an empty size, so the 72-by-72 check below fails when
                // the box shows no icon.
                icon = image->Visible() ? image->Picture().Image().size() : QSize();
                EXPECT_TRUE(SaveTestArtifact(form->Grab(), "about-box.png"));
                dynamic_cast<TButton*>(form->FindComponent("OKButton"))->Click();
            });
        };
        // `FindComponent` gives null for an unknown name, and the assertion reports which command
        // was missing.
        auto* item = dynamic_cast<TMenuItem*>(window.FindComponent(command));
        ASSERT_NE(item, nullptr) << command;
        item->Click();
        EXPECT_EQ(version, window.aboutdlg->Version) << command;
        EXPECT_EQ(icon, QSize(72, 72)) << command;  // the program's 32-pixel icon as a tile
    }
}

}  // namespace
