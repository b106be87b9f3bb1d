// The tracker's windows carry the kit's buttons: every push button is one, the drop-down ones
// have their menus, and pictures of the windows are kept among the test artifacts to be looked at.

#include "AppTestSupport.h"
#include "TicketEditorSupport.h"

#include "app/dialogs/SettingsWindow.h"
#include "app/dialogs/ProjectOwnershipDialog.h"
#include "app/dialogs/CustomFilterDialog.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "widgets/KitCustomButton.h"

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pictures are named after this test, apart from the other tests' pictures of the same windows.
void SavePicture(TControl& window, const std::string& name)
{
    EXPECT_TRUE(SaveTestArtifact(window.Widget()->grab().toImage(), "kit-buttons-" + name + ".png")) << name;
}

// Every platform push button of the window is a kit button.
void ExpectOnlyKitButtons(TComponent& window)
{
    int count = 0;
    for (int i = 0; i < window.ComponentCount(); ++i) {
        if (auto* button = dynamic_cast<TButton*>(window.Components(i)); button != nullptr) {
            EXPECT_NE(dynamic_cast<TKitButton*>(button), nullptr) << button->Name();
            ++count;
        }
    }
    EXPECT_GT(count, 0);
}

class KitButtonsOnMainWindow : public ProgramFolderTest {};

TEST_F(KitButtonsOnMainWindow, ButtonsAreKitButtonsAndThePictureIsKept)
{
    Tmainfrm& window = Start();
    ExpectOnlyKitButtons(window);
    auto* quickFilter = dynamic_cast<TKitButton*>(window.FindComponent("quickfilterbtn"));
    ASSERT_NE(quickFilter, nullptr);
    EXPECT_EQ(quickFilter->DropDownMenu(), window.FindComponent("quickfilterpopup"));
    window.Show();
    TestApplication().ProcessMessages();
    SavePicture(window, "main-window");
    // The tickets page: the glyph buttons under the grids.
    auto* tabs = dynamic_cast<TPageControl*>(window.FindComponent("tabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->SetActivePage(dynamic_cast<TTabSheet*>(window.FindComponent("tab2")));
    TestApplication().ProcessMessages();
    SavePicture(window, "main-window-tickets");
}

// The command buttons of the statistics, contacts, lists and code pages show raised captions;
// the buttons with a caption of words wrap it over several lines where it needs them.
TEST_F(KitButtonsOnMainWindow, CommandButtonsCarryTheirCaptionLooks)
{
    Tmainfrm& window = Start();
    std::vector<std::string> raised;
    for (int i = 0; i < window.ComponentCount(); ++i) {
        auto* button = dynamic_cast<TKitButton*>(window.Components(i));
        if (button == nullptr) continue;
        if (button->FontFX().Style() == TKitThreeDStyle::tdRaised) {
            raised.push_back(button->Name());
            // An effect read from the description is no font of the button's own.
            EXPECT_TRUE(button->ParentFont()) << button->Name();
        }
        if (button->Caption().size() > 3) {
            EXPECT_TRUE(button->MultiLine()) << button->Name();
        }
    }
    std::sort(raised.begin(), raised.end());
    const std::vector<std::string> expected = {
        "addcodebtn", "addcontact", "addlist", "deletecodebtn", "deletecontact", "deletelist",
        "editcodebtn", "editcontact", "editlist", "refreshreportbtn", "report1btn", "report2btn",
        "report3btn", "report4btn", "report5btn", "report6btn", "report7btn", "report8btn"};
    EXPECT_EQ(raised, expected);
    window.Show();
    auto* tabs = dynamic_cast<TPageControl*>(window.FindComponent("tabs"));
    ASSERT_NE(tabs, nullptr);
    tabs->SetActivePage(dynamic_cast<TTabSheet*>(window.FindComponent("tab4")));
    TestApplication().ProcessMessages();
    SavePicture(window, "main-window-statistics");
}

class KitButtonsOnTicketEditor : public TicketEditorFixture {};

TEST_F(KitButtonsOnTicketEditor, ButtonsAreKitButtonsAndThePictureIsKept)
{
    ExpectOnlyKitButtons(*editor);
    ASSERT_NE(editor->emailbtn, nullptr);
    EXPECT_EQ(editor->emailbtn->DropDownMenu(), editor->FindComponent("emailpopup"));
    editor->Show();
    TestApplication().ProcessMessages();
    SavePicture(*editor, "ticket-editor");
    editor->Hide();
}

class KitButtonsOnDialogs : public ProgramFolderTest {};

TEST_F(KitButtonsOnDialogs, ButtonsAreKitButtonsAndThePicturesAreKept)
{
    Start();
    auto settings = std::make_unique<Tsettingsfrm>(Application);
    auto owner = std::make_unique<Townerfrm>(Application);
    auto filter = std::make_unique<Tfilterfrm>(Application);
    ExpectOnlyKitButtons(*settings);
    ExpectOnlyKitButtons(*owner);
    ExpectOnlyKitButtons(*filter);

    // The test button drops its menu down; the colour button's arrow shows the grid colour.
    ASSERT_NE(settings->testbtn, nullptr);
    EXPECT_EQ(settings->testbtn->DropDownMenu(), settings->testpopup);
    ASSERT_NE(settings->colorbtn, nullptr);
    EXPECT_TRUE(settings->colorbtn->ButtonLayout().Arrow());
    settings->FormShow(settings.get());
    EXPECT_EQ(settings->colorbtn->ButtonLayout().ArrowColor(), clSilver);

    settings->Show();
    auto* pages = dynamic_cast<TPageControl*>(settings->FindComponent("pages"));
    ASSERT_NE(pages, nullptr);
    pages->SetActivePageIndex(0);
    TestApplication().ProcessMessages();
    SavePicture(*settings, "settings-window");
    pages->SetActivePageIndex(3);
    TestApplication().ProcessMessages();
    SavePicture(*settings, "settings-window-folders");
    settings->Hide();
    for (TForm* dialog : {static_cast<TForm*>(owner.get()), static_cast<TForm*>(filter.get())}) {
        dialog->Show();
        TestApplication().ProcessMessages();
        SavePicture(*dialog, dialog->Name());
        dialog->Hide();
    }
}

}  // namespace
