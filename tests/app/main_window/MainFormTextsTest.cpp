// The main window's own texts and the commands bound to its controls, as the form description
// gives them, and the tool bar's fit in the default window width.
#include "AppTestSupport.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "widgets/KitCustomButton.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Each test here starts with the data folders and every table in place. OpenSite is set to "1",
// which keeps start-up from opening the web site, as the start-up tests show.
class MainFormTexts : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
    }
};

// Finds the component by name and reads its published Caption property through the property
// registry, so tab sheets, buttons, labels and menu items compare alike. Two distinct markers let
// a failing check tell the cases apart: "<missing>" when no component has the name, and "<no
// caption>" when the class publishes no Caption.
std::string CaptionOf(Tmainfrm& window, const std::string& name)
{
    TComponent* component = window.FindComponent(name);
    if (component == nullptr) {
        return "<missing>";
    }
    const TPropertyInfo* caption = FindPublishedProperty(*component, "Caption");
    // The property entry and its getString callable must both be present before it is called. A
    // property without a string getter falls back to "<no caption>".
    return caption != nullptr && caption->getString ? caption->getString(*component) : "<no caption>";
}

TEST_F(MainFormTexts, CaptionsAreTheWindowsOwnTexts)
{
    Tmainfrm& window = Start();
    // Pairs of component name and expected caption. nofilterbtn and yesnobtn are two controls that
    // carry the same text, and Exit2 is one of two Exit menu items.
    const std::pair<const char*, const char*> captions[] = {
        {"firstpage", "QUICK START"}, {"tab1", "PROJECTS"}, {"tab2", "TICKETS"}, {"tab3", "SUBTICKETS"},
        {"tab16", "WORKTIME"}, {"tab6", "CONTACTS"}, {"tab7", "LISTS"}, {"tab17", "CHANGE LOG"},
        {"tab4", "STATISTICS"}, {"tab18", "CODE DATABASE"}, {"tab5", "ABOUT"},
        {"showopen", "show OPEN version(s) only"},
        {"showactive", "show ACTIVE project record(s) only (one product)"},
        {"newticketbtn", "Create a NEW Ticket for the ACTIVE PRODUCT VERSION"},
        {"add_sub_btn", "ADD SUBTICKET"}, {"nofilterbtn", "Filter (Yes / No)"}, {"yesnobtn", "Filter (Yes / No)"},
        {"btn_open", "Open Database"}, {"quickfilterbtn", "Quick Filter"},
        {"btn_newproject", "New Project"}, {"btn_newcontact", "New Contact"}, {"btn_codedatabase", "Codes"},
        {"btn_exit", "Exit"},
        {"viewpage1", "Basic Ticket Information"}, {"viewpage2", "Responsibilities"}, {"viewpage3", "Closure Details"},
        {"viewproductlabel", "Product"}, {"viewversionlabel", "Detected in version"},
        {"viewworktimelabel", "Worktime (hour)"}, {"viewassignedlabel", "Assigned to"},
        {"viewavailablelabel", "Resolved in version"}, {"viewactionlabel", "QA Status"},
        {"bottomlabel1", "ACTIVE PROJECT: "}, {"bottomlabel6", "INCOMPLETE SUBTICKET(S):"},
        {"newlist", "New List Item"}, {"ViewPanel1", "View Bottom Ticket Details Panel"},
        {"userPreferences1", "User Preferences"}, {"DatabaseImport1", "Database Import"},
        {"RemoveFilter1", "Remove Filter"}, {"Completedgreen1", "Completed (green)"},
        {"Incompletedredyellowandblue1", "Incompleted (red, yellow and blue)"},
        {"UserDefinedFilterString1", "User Defined Filter String"}, {"ShowFilterString1", "Show Filter String"},
        {"Addasubtickettothisactivity1", "Add a subticket to this activity"},
        {"Addworktimeentrytothisactivity2", "Add worktime entry to this activity"},
        {"Modificationoftheprojectownership1", "Change project ownership of this entry"},
        {"OpenEntryinExpertMode1", "Open Entry in Expert Mode"},
        {"AboutZentivor1", "About Zentivor"}, {"Exit2", "Exit"},
    };
    for (const auto& [name, caption] : captions) {
        // Streaming the name tags each mismatch with the component it belongs to, so one failing
        // entry does not hide the others.
        EXPECT_EQ(CaptionOf(window, name), caption) << name;
    }
}

TEST_F(MainFormTexts, CommandsAreBoundToTheirControls)
{
    Tmainfrm& window = Start();
    for (const char* name : {"btn_settings", "btn_exit", "main_btn_add", "main_btn_edit", "main_btn_delete",
                             "main_btn_attach", "main_btn_link", "sub_btn_attach", "sub_btn_link", "newticketbtn",
                             "nofilterbtn", "yesnobtn", "showopen", "showactive"}) {
        // OnClick holds a callable; converting it to bool is true only when a handler is bound.
        EXPECT_TRUE(static_cast<bool>(window.Get<TControl>(name)->OnClick)) << name;
    }
    // Menu items are checked on their own OnClick, including both Exit items and both
    // Openattachment items.
    for (const char* name : {"Exit1", "Exit2", "userPreferences1", "Add1", "Edit1", "Delete1", "Openattachment1",
                             "Openattachment2", "RemoveFilter1", "Completedgreen1",
                             "Incompletedredyellowandblue1", "ShowFilterString1", "ViewPanel1",
                             "ViewLeftProjectListPanel1"}) {
        EXPECT_TRUE(static_cast<bool>(window.Get<TMenuItem>(name)->OnClick)) << name;
    }
    // The Quick Filter button drops its menu down.
    auto* quickFilter = window.Get<TKitButton>("quickfilterbtn");
    // Arrow in the button layout is what makes the button draw its drop-down arrow.
    EXPECT_TRUE(quickFilter->ButtonLayout().Arrow());
    // The button's drop-down menu must be the very popup component the form names
    // quickfilterpopup, compared as a pointer.
    EXPECT_EQ(quickFilter->DropDownMenu(), window.Get<TPopupMenu>("quickfilterpopup"));
}

TEST_F(MainFormTexts, WholeToolBarFitsTheDefaultWindowWidth)
{
    Tmainfrm& window = Start();
    // ASSERT stops the test when the default width differs, because the fit checked below is only
    // meaningful at 940.
    ASSERT_EQ(window.Width(), 940);
    // AlignControls lays out the buttons before their positions are read, since the window is not
    // shown in this test.
    window.toolbar->AlignControls();
    for (int i = 0; i < window.toolbar->ButtonCount(); ++i) {
        TToolButton* button = window.toolbar->Buttons(i);
        // A button that wrapped to a second row would have a Top above 0, so this check proves
        // every button sits on the first row.
        EXPECT_EQ(button->Top(), 0) << button->Name();
        // The right edge (Left plus Width) must stay within the bar's client width.
        EXPECT_LE(button->Left() + button->Width(), window.toolbar->ClientWidth()) << button->Name();
    }
}

TEST_F(MainFormTexts, ToolBarButtonsAreTallAndALineStandsBetweenTheGroups)
{
    Tmainfrm& window = Start();
    // The window is shown and pending events are processed so the widgets get their real heights
    // before they are measured and grabbed.
    window.Show();
    TestApplication().ProcessMessages();
    // The groups of the bar, each ended by a separator but the last.
    const std::vector<std::vector<std::string>> groups = {
        {"btn_newproject", "btn_newcontact", "btn_newlist"},
        {"btn_settings"},
        {"btn_project", "btn_ticket"},
        {"btn_subticket", "btn_worktime", "btn_contacts", "btn_lists"},
        {"btn_changelog", "btn_statistics", "btn_codedatabase"},
        {"btn_email", "btn_web", "btn_bug"},
        {"btn_exit"},
    };
    // found starts with one empty group, and each separator opens a new one. With the seven groups
    // above, equality needs exactly six separators. A separator at either end would add an empty
    // group, so it would fail the comparison.
    std::vector<std::vector<std::string>> found(1);
    std::vector<TToolButton*> separators;
    for (int i = 0; i < window.toolbar->ButtonCount(); ++i) {
        TToolButton* button = window.toolbar->Buttons(i);
        if (button->Style() == TToolButtonStyle::tbsSeparator) {
            separators.push_back(button);
            found.emplace_back();
            // Separators skip the height check below; only real buttons must be 79 pixels tall.
            continue;
        }
        found.back().push_back(button->Name());
        EXPECT_EQ(button->Widget()->height(), 79) << button->Name();
    }
    EXPECT_EQ(found, groups);

    // Each separator shows a line: in its column, most of the bar's height holds pixels darker
    // than the bar around it.
    const QImage picture = window.Grab();
    for (TToolButton* separator : separators) {
        // The separator's top-left corner is mapped into window coordinates so it can index the
        // grabbed picture.
        const QPoint origin = separator->Widget()->mapTo(window.Widget(), QPoint(0, 0));
        // The background is sampled on the bar 3 pixels left of the separator and 40 pixels down.
        const QRgb background = picture.pixel(origin.x() - 3, origin.y() + 40);
        int lineRows = 0;
        for (int y = origin.y(); y < origin.y() + separator->Widget()->height(); ++y) {
            // A row counts when its gray is more than 40 below the background. For example, with a
            // background of 240, a pixel of 190 counts (190 + 40 = 230 < 240), but a pixel of 210
            // does not.
            if (qGray(picture.pixel(origin.x(), y)) + 40 < qGray(background)) {
                ++lineRows;
            }
        }
        EXPECT_GE(lineRows, 50) << separator->Name();
    }
    window.Hide();
}

}  // namespace
