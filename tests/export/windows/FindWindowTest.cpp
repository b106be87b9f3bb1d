// The record search window driven as the user drives it: the settings it shows, the choices it
// hands back, and the answers of Execute (found, not found, cancelled).

#include "GuiTestSupport.h"
#include "MemoryDataSet.h"
#include "TextFit.h"

#include "export/GtDBFind.h"
#include "export/GtDBFindForm.h"
#include "platform/db/DataSource.h"
#include "platform/gui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Goes through every form the Screen knows and returns the first visible TfrmFind, or nullptr when
// none is shown, which ExecuteDriven then reports as a window that never appeared.
TfrmFind* ShownFindWindow()
{
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* window = dynamic_cast<TfrmFind*>(Screen->Forms(i)); window != nullptr && window->Visible()) {
            return window;
        }
    }
    return nullptr;
}

// Copies the combo's item texts in list order, so ElementsAre below checks the order as well as
// the contents.
std::vector<std::string> ComboTexts(TComboBox& combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo.Items().Count(); ++i) {
        texts.push_back(combo.Items()[i]);
    }
    return texts;
}

// The test dataset with a Locate of one field that walks the records.
class TLocatingDataSet : public TMemoryDataSet {
public:
    using TMemoryDataSet::TMemoryDataSet;
    // Counts each call of LocateAndPosition, so a test can tell whether Execute searched through
    // the dataset's Locate or walked the records some other way.
    int locates = 0;

protected:
    // Starts from the first record and stops on the first whose keyFields value matches; with no
    // match the loop ends with the cursor at Eof and returns false.
    bool LocateAndPosition(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override
    {
        ++locates;
        // A partial key means "begins with"; otherwise the whole value is matched as a regular
        // expression.
        const TGtFindMode mode = options.Contains(TLocateOption::loPartialKey) ? TGtFindMode::fmBeginPart
                                                                               : TGtFindMode::fmRegularExpression;
        for (First(); !Eof(); Next()) {
            if (GtFindMatches(FieldByName(keyFields)->AsString(), keyValues.AsString(), mode,
                              options.Contains(TLocateOption::loCaseInsensitive))) {
                return true;
            }
        }
        return false;
    }
};

// Wires a four-record table, a data source and the find dialog together; events records the order
// in which the dialog's callbacks fire, and script collects the message boxes shown, read through
// Records.
class FindWindow : public ::testing::Test {
protected:
    std::unique_ptr<TLocatingDataSet> table;
    TDataSource source{nullptr};
    TGtDBFindDialog find{nullptr};
    TDialogScript script;
    std::vector<std::string> events;

    void SetUp() override
    {
        TestApplication();
        table = std::make_unique<TLocatingDataSet>(
            nullptr, std::vector<MemoryFieldSpec>{{"ID", TFieldType::ftInteger},
                                                  {"NAME", TFieldType::ftString, 20},
                                                  {"CITY", TFieldType::ftString, 15}});
        // "bruno" is lower case and "Brian" is not, so case-sensitive and case-insensitive
        // searches for "br" land on different records.
        const char* names[] = {"Ada", "Brian", "Chen", "bruno"};
        const char* cities[] = {"Oslo", "Lima", "Pune", "Bern"};
        for (int i = 1; i <= 4; ++i) {
            table->AddStoredRecord();
            // The middle argument is the field index in the order of the field specs: 0 ID, 1
            // NAME, 2 CITY.
            table->SetStoredInteger(i, 0, i);
            table->SetStoredString(i, 1, names[i - 1]);
            table->SetStoredString(i, 2, cities[i - 1]);
        }
        table->Open();
        source.SetDataSet(table.get());
        find.DataSource = &source;
        find.Caption = "Record search";
        // Only NAME and CITY get "field=caption" entries, so the field combo offers "Name" and
        // "Town" and leaves ID out.
        find.CaptionsFields.Add("NAME=Name");
        find.CaptionsFields.Add("CITY=Town");
        find.OnExecuteStart = [this](TObject*) { events.push_back("start"); };
        find.OnShow = [this](TObject*) { events.push_back("show"); };
        find.OnExecuteFinish = [this](TObject*) { events.push_back("finish"); };
    }

    // Runs Execute while `drive` acts on the shown window.
    int ExecuteDriven(const std::function<void(TfrmFind&)>& drive)
    {
        bool shown = false;
        // Execute runs its own modal event loop, and a zero-delay timer fires inside that loop
        // once the window is up, so the driving happens while Execute is still blocked.
        QTimer::singleShot(0, [&] {
            TfrmFind* window = ShownFindWindow();
            shown = window != nullptr;
            if (window == nullptr) {
                return;
            }
            window->Widget()->activateWindow();
            // Key clicks only reach the window once it is active, so the test waits for activation
            // first.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window->Widget()));
            drive(*window);
            // If the drive function returned early, for example after a failed check, Cancel ends
            // the modal loop so Execute returns instead of hanging.
            if (window->Visible() && window->ModalResult() == TModalResult::mrNone) {
                window->btnCancel->Click();
            }
        });
        const int result = find.Execute();
        EXPECT_TRUE(shown);
        return result;
    }
};

TEST_F(FindWindow, ShowsTheSettingsAndHandsBackTheUsersChoices)
{
    find.FindByField = "CITY";
    find.FindMode = TGtFindMode::fmAnyPart;
    find.FindScore = TGtFindScore::fsFromCurrent;
    find.FindValue = "x";
    table->First();
    const int result = ExecuteDriven([&](TfrmFind& window) {
        EXPECT_EQ(window.Caption(), "Record search");
        // CITY is shown under its caption "Town"; fmAnyPart shows as "Any position"; fsFromCurrent
        // is position button 1; and the absence of loCaseInsensitive shows as a ticked case box.
        EXPECT_THAT(ComboTexts(*window.cbFields), ::testing::ElementsAre("Name", "Town")) << "ID has no caption entry";
        EXPECT_EQ(window.cbFields->Text(), "Town");
        EXPECT_TRUE(window.rbOneField->Checked());
        EXPECT_EQ(window.cbMode->Text(), "Any position");
        EXPECT_EQ(window.rgPosition->ItemIndex(), 1);
        EXPECT_TRUE(window.cbCaseSensitive->Checked());
        EXPECT_EQ(window.edValue->Text(), "x");
        EXPECT_THAT(CutTexts(window), ::testing::IsEmpty());
        EXPECT_TRUE(SaveTestArtifact(window.Grab(), "record-search.png"));

        // All fields, then a choice in the field list, which goes back to one field.
        QTest::mouseClick(window.rbAllFields->RadioWidget(), Qt::LeftButton);
        EXPECT_FALSE(window.rbOneField->Checked());
        window.cbFields->SetFocus();
        // From "Town", Up selects "Name", and choosing a field switches the window back to one
        // field.
        QTest::keyClick(window.cbFields->ComboWidget(), Qt::Key_Up);
        EXPECT_EQ(window.cbFields->Text(), "Name");
        EXPECT_TRUE(window.rbOneField->Checked());

        window.edValue->SetFocus();
        // Selecting everything first makes the typed "BR" replace the old "x" instead of being
        // added to it.
        window.edValue->SelectAll();
        QTest::keyClicks(window.edValue->EditWidget(), "BR");
        QTest::mouseClick(window.cbCaseSensitive->CheckBoxWidget(), Qt::LeftButton);
        window.cbMode->SetFocus();
        // Home picks the first mode, which comes back as fmBeginPart.
        QTest::keyClick(window.cbMode->ComboWidget(), Qt::Key_Home);
        QTest::mouseClick(window.rgPosition->Button(0), Qt::LeftButton);
        QTest::mouseClick(window.btnOk->ButtonWidget(), Qt::LeftButton);
    });
    // 0 means found. Searching NAME for "BR" as a case-insensitive beginning from the first record
    // passes Ada and stops on Brian: record 2, found with one Locate call.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(table->locates, 1) << "one field from the first record at the beginning: the dataset's Locate";
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(find.FindByField, "NAME");
    EXPECT_EQ(find.FindValue, "BR");
    EXPECT_EQ(find.FindMode, TGtFindMode::fmBeginPart);
    EXPECT_EQ(find.FindScore, TGtFindScore::fsFromFirst);
    // The cleared case box gives loCaseInsensitive and the begin-part mode gives loPartialKey.
    EXPECT_EQ(find.FindOption, (TLocateOptions{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "show", "finish"}));
    // A successful search shows no message box.
    EXPECT_TRUE(script.Records().empty());
}

TEST_F(FindWindow, NotFoundCancelAndFromTheCurrentRecord)
{
    // Case sensitive, any part, all fields, after the current record: "br" is only in "bruno".
    find.FindMode = TGtFindMode::fmAnyPart;
    find.FindValue = "br";
    table->First();
    table->Next();  // Brian, which is not tested itself
    auto origin = [](TfrmFind& window) {
        // Button 1 is "from the current record", as the first test shows for fsFromCurrent.
        QTest::mouseClick(window.rgPosition->Button(1), Qt::LeftButton);
        QTest::mouseClick(window.btnOk->ButtonWidget(), Qt::LeftButton);
    };
    EXPECT_EQ(ExecuteDriven([&](TfrmFind& window) {
                  EXPECT_TRUE(window.rbAllFields->Checked()) << "no field chosen: all fields";
                  EXPECT_TRUE(window.cbCaseSensitive->Checked()) << "no loCaseInsensitive: letter case counts";
                  origin(window);
              }),
              0);
    // Searching after Brian, Chen has no "br" and "bruno" has, so the cursor ends on record 4; an
    // all-fields search does not go through Locate, which is why locates stays 0.
    EXPECT_EQ(table->RecNo(), 4);
    // A case-sensitive, any-part search sets neither option.
    EXPECT_EQ(find.FindOption, TLocateOptions{});
    EXPECT_EQ(table->locates, 0);

    // Nothing after the last record: 1, the box, and the table at its end.
    EXPECT_EQ(ExecuteDriven(origin), 1);
    // The second run starts on record 4 and has no record after it to search.
    ASSERT_EQ(script.Records().size(), 1u);
    EXPECT_EQ(script.Records()[0].Text, "Record is not found by your criteria!");
    EXPECT_TRUE(table->Eof());

    // Cancel: 2, nothing searched, no finish event.
    events.clear();
    table->First();
    EXPECT_EQ(ExecuteDriven([](TfrmFind& window) { QTest::mouseClick(window.btnCancel->ButtonWidget(), Qt::LeftButton); }), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "show"}));
    // Cancel leaves the cursor where First put it, and no new message box is added.
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(script.Records().size(), 1u);
}

}  // namespace
