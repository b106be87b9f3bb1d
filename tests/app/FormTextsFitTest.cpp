// Every text of every window of the tracker shows whole at the window's design size, in the
// DejaVu fonts the program is drawn with.
#include "AppTestSupport.h"
#include "TextFit.h"

#include "app/editors/WorkTimeEditor.h"
#include "app/dialogs/SettingsWindow.h"
#include "app/dialogs/ProjectOwnershipDialog.h"
#include "app/dialogs/CustomFilterDialog.h"
#include "app/dialogs/SplashWindow.h"
#include "app/editors/TicketEditor.h"
#include "app/editors/SubTicketEditor.h"
#include "app/editors/CodeEditor.h"
#include "app/editors/ProjectEditor.h"
#include "app/editors/ListEditor.h"
#include "app/editors/ContactEditor.h"
#include "export/ExExport.h"
#include "export/ExExportProgress.h"
#include "export/ExExportSelect.h"
#include "export/GtDBFindForm.h"
#include "export/GtDBGSetForm.h"
#include "sysutil/SuFileProgressForm.h"
#include "widgets/KitDirForm.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

// A fixture of its own, so these tests are grouped under one name while using the program-folder
// setup.
class FormTexts : public ProgramFolderTest {};

template <class TWindow>
std::vector<std::string> CutTextsOf()
{
    // Made without an owner and destroyed on return, so each window is checked on its own.
    TWindow window(nullptr);
    return CutTexts(window);
}

TEST_F(FormTexts, EveryTextOfEveryWindowShowsWhole)
{
    // The folders and tables exist before the main window is created, so it starts with its data
    // present.
    MakeDataFolders();
    MakeAllTables();
    // Written before Start so the window reads the setting when it is created.
    Ini().WriteString("Settings", "OpenSite", "1");
    // The main window at the size of a first start.
    EXPECT_THAT(CutTexts(Start()), ::testing::IsEmpty()) << "Tmainfrm";
    // Checked before FreeWindow, because the about box belongs to the main window.
    EXPECT_THAT(CutTextsOfAboutBox(*window_), ::testing::IsEmpty()) << "about box";
    FreeWindow();
    // Each window is built, checked and destroyed in turn; the streamed name labels any failure.
    EXPECT_THAT(CutTextsOf<Tsplashfrm>(), ::testing::IsEmpty()) << "Tsplashfrm";
    EXPECT_THAT(CutTextsOf<Tmainissuefrm>(), ::testing::IsEmpty()) << "Tmainissuefrm";
    EXPECT_THAT(CutTextsOf<Tsubissuefrm>(), ::testing::IsEmpty()) << "Tsubissuefrm";
    EXPECT_THAT(CutTextsOf<Tcodefrm>(), ::testing::IsEmpty()) << "Tcodefrm";
    EXPECT_THAT(CutTextsOf<Tproductfrm>(), ::testing::IsEmpty()) << "Tproductfrm";
    EXPECT_THAT(CutTextsOf<Tlistfrm>(), ::testing::IsEmpty()) << "Tlistfrm";
    EXPECT_THAT(CutTextsOf<Tcontactfrm>(), ::testing::IsEmpty()) << "Tcontactfrm";
    EXPECT_THAT(CutTextsOf<Tworkfrm>(), ::testing::IsEmpty()) << "Tworkfrm";
    EXPECT_THAT(CutTextsOf<Tsettingsfrm>(), ::testing::IsEmpty()) << "Tsettingsfrm";
    EXPECT_THAT(CutTextsOf<Townerfrm>(), ::testing::IsEmpty()) << "Townerfrm";
    EXPECT_THAT(CutTextsOf<Tfilterfrm>(), ::testing::IsEmpty()) << "Tfilterfrm";
}

// Every window that has a form description, made as the program makes it (the export's windows
// through an export component of the main window): each control lies inside the client area of
// the control holding it, clear of the frame and caption of its group, and its text shows whole.
// A description without a window here fails the test, so a new window is not left out.
TEST_F(FormTexts, EveryControlOfEveryDescribedWindowLiesInsideItsParentClearOfGroupFrames)
{
    MakeDataFolders();
    MakeAllTables();
    Ini().WriteString("Settings", "OpenSite", "1");
    Tmainfrm& mainWindow = Start();
    TExDataSetExport& exporter = *mainWindow.contactexport;
    // The export's windows are prepared through the main window's export component before they are
    // checked.
    exporter.SelectionWindow().Prepare();
    const TExMessagesOptions& messages = exporter.Messages;
    exporter.ProgressWindow().Arrange(messages.Width, messages.Height, messages.Caption, messages.Text, 10);

    // Owns the windows the factories make until the test ends, so the returned references stay
    // valid.
    std::vector<std::unique_ptr<TCustomForm>> made;
    // Returns a factory; each call makes and stores a new window of the given type.
    auto make = [&made]<class TWindow>() -> std::function<TCustomForm&()> {
        return [&made]() -> TCustomForm& { return *made.emplace_back(std::make_unique<TWindow>(nullptr)); };
    };
    // Keyed by the stem of each form description file in resources/forms.
    const std::map<std::string, std::function<TCustomForm&()>> windows = {
        {"Tmainfrm", [&]() -> TCustomForm& { return mainWindow; }},
        {"Tsplashfrm", make.operator()<Tsplashfrm>()},
        {"Tmainissuefrm", make.operator()<Tmainissuefrm>()},
        {"Tsubissuefrm", make.operator()<Tsubissuefrm>()},
        {"Tcodefrm", make.operator()<Tcodefrm>()},
        {"Tproductfrm", make.operator()<Tproductfrm>()},
        {"Tlistfrm", make.operator()<Tlistfrm>()},
        {"Tcontactfrm", make.operator()<Tcontactfrm>()},
        {"Tworkfrm", make.operator()<Tworkfrm>()},
        {"Tsettingsfrm", make.operator()<Tsettingsfrm>()},
        {"Townerfrm", make.operator()<Townerfrm>()},
        {"Tfilterfrm", make.operator()<Tfilterfrm>()},
        {"TfrmFind", make.operator()<TfrmFind>()},
        {"TfrmGridSetup", make.operator()<TfrmGridSetup>()},
        {"Tfrm_Selection", [&]() -> TCustomForm& { return exporter.SelectionWindow(); }},
        {"Tfrm_ProgressForm", [&]() -> TCustomForm& { return exporter.ProgressWindow(); }},
        {"TKitDirForm", make.operator()<TKitDirForm>()},
        {"TSuFileProgressForm",
         [&]() -> TCustomForm& {
             // Started and given one item, so its texts are filled as they are during a copy.
             auto& progress = static_cast<TSuFileProgressForm&>(make.operator()<TSuFileProgressForm>()());
             progress.Start("Copying", 3);
             progress.ShowItem("Copying a.txt", 1);
             return progress;
         }},
    };
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZV_SOURCE_DIR) + "/resources/forms")) {
        if (entry.path().extension() != ".form") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        const auto window = windows.find(name);
        // A description with no entry in the map fails the test, so a new window cannot be left
        // out unnoticed.
        if (window == windows.end()) {
            ADD_FAILURE() << entry.path() << ": no window of this test makes " << name;
            continue;
        }
        // The factory runs only for descriptions that exist, so windows are made as the loop
        // reaches them.
        TCustomForm& form = window->second();
        EXPECT_THAT(ControlsOutsideTheirParents(form), ::testing::IsEmpty()) << name;
        EXPECT_THAT(ControlsOnGroupFrames(form), ::testing::IsEmpty()) << name;
        EXPECT_THAT(CutTexts(form), ::testing::IsEmpty()) << name;
        ++checked;
    }
    // Each description name is used once, so an entry of the map without a description leaves
    // checked below the map size and fails here.
    EXPECT_EQ(checked, static_cast<int>(windows.size()));
}

}  // namespace
