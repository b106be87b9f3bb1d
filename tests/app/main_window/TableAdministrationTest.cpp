// The main window's table administration: packing from the grid popups (the filter kept, the
// count of the whole file reported), the column setup of a grid with its layout file written
// after OK and Cancel and read at the next start, and the record search of the ticket table.
#include "AppTestSupport.h"
#include "TicketEditorSupport.h"

#include "dbf/XbDBFDataSet.h"
#include "export/GtDBFindForm.h"
#include "export/GtDBGSet.h"
#include "export/GtDBGSetForm.h"
#include "platform/rtl/Files.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int L_NAME = static_cast<int>(TListField::LISTNAME);
constexpr int L_ITEM = static_cast<int>(TListField::LISTITEM);

template <class TWindow>
TWindow* ShownWindow()
{
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* window = dynamic_cast<TWindow*>(Screen->Forms(i)); window != nullptr && window->Visible()) {
            return window;
        }
    }
    return nullptr;
}

// Clicks the menu item `name` while `drive` acts on the modal window it shows.
template <class TWindow>
void ClickDriven(Tmainfrm& main, const char* name, const std::function<void(TWindow&)>& drive)
{
    bool shown = false;
    // The zero-delay timer only fires once the event loop turns again, which happens inside the
    // modal loop that Click() enters below, so the lambda finds the window already visible; called
    // directly before Click() it would find none.
    QTimer::singleShot(0, [&] {
        TWindow* window = ShownWindow<TWindow>();
        shown = window != nullptr;
        if (window != nullptr) {
            drive(*window);
        }
    });
    main.Get<TMenuItem>(name)->Click();
    // Fails with the menu item's name when no visible window of the requested type existed at the
    // moment the timer fired.
    EXPECT_TRUE(shown) << name;
}

class TableAdministration : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
        // The order matters to the packing test: First then Next lands on "High", and under the
        // Type filter the first record is "Bug", leaving Feature, Low and Task after the pack.
        FillTable(PathOf("databases/Lists.dbf"), TTrackerTable::Lists,
                  {
                      {{L_NAME, "Type"}, {L_ITEM, "Bug"}},
                      {{L_NAME, "Priority"}, {L_ITEM, "High"}},
                      {{L_NAME, "Type"}, {L_ITEM, "Feature"}},
                      {{L_NAME, "Priority"}, {L_ITEM, "Low"}},
                      {{L_NAME, "Type"}, {L_ITEM, "Task"}},
                  });
    }
};

TEST_F(TableAdministration, PackReportsTheRecordsRemovedAndKeepsTheFilter)
{
    Tmainfrm& window = Start();
    TXbSmartDBF& lists = *window.listdb;
    // One record deleted outside the filter, one inside it.
    lists.First();
    lists.Next();  // High
    lists.Delete();
    Tmainfrm::ApplyFilter(lists, "LISTNAME='Type'");
    lists.First();
    lists.Delete();  // Bug
    // Cleared so Boxes() holds only the message of the pack.
    script_->ClearRecords();

    window.Get<TMenuItem>("Compresslistdatabase1")->Click();
    // Two are reported although only one of the deleted records was inside the filter, so the
    // count covers the whole file.
    EXPECT_THAT(Boxes(), ::testing::ElementsAre("Deleted record(s): 2"));
    EXPECT_TRUE(lists.Filtered());
    EXPECT_EQ(lists.Filter(), "LISTNAME='Type'");
    // RecordCount is 3 (Feature, Low, Task) while the filtered walk below yields only two, so the
    // count here ignores the filter.
    EXPECT_EQ(lists.RecordCount(), 3);
    std::vector<std::string> shown;
    for (lists.First(); !lists.Eof(); lists.Next()) {
        shown.push_back(lists.FieldByName("LISTITEM")->AsString());
    }
    EXPECT_THAT(shown, ::testing::ElementsAre("Feature", "Task"));

    // A table without deleted records.
    script_->ClearRecords();
    window.Get<TMenuItem>("Compressworktimedatabase1")->Click();
    EXPECT_THAT(Boxes(), ::testing::ElementsAre("Deleted record(s): 0"));

    // The outside check runs last, so without the module the in-application checks above still
    // count.
    if (!HavePythonModule("dbfread")) {
        GTEST_SKIP() << "python3-dbfread is not installed";
    }
    lists.Close();
    bool ok = false;
    const std::string output = RunPython("from dbfread import DBF\n"
                                         "t = DBF('" + PathOf("databases/Lists.dbf") + "', encoding='cp1252')\n"
                                         "print(len(t.deleted), [r['LISTITEM'] for r in t])\n",
                                         ok);
    ASSERT_TRUE(ok) << output;
    // The printed line is the number of deleted records still in the file followed by the
    // remaining items in file order.
    EXPECT_EQ(output, "0 ['Feature', 'Low', 'Task']\n");
}

TEST_F(TableAdministration, GridSetupWritesTheLayoutFileAndTheNextStartReadsIt)
{
    Tmainfrm& window = Start();
    const std::string layoutFile = PathOf("maingrd.dat");
    // Removed first so that the file existing after Cancel proves the setup dialog wrote it.
    DeleteFile(layoutFile);
    // Snapshot used to show that Cancel leaves the columns as they were.
    const std::string before = window.maingrid->Columns().SaveToText();

    // Cancel still writes the grid's columns.
    ClickDriven<TfrmGridSetup>(window, "TableSetup1", [](TfrmGridSetup& setup) {
        EXPECT_EQ(setup.Caption(), "Grid setup");
        setup.btnCancel->Click();
    });
    ASSERT_TRUE(FileExists(layoutFile));
    EXPECT_EQ(window.maingrid->Columns().SaveToText(), before);

    // OK after dragging the fourth entry to the top and unchecking the second.
    std::string moved;
    ClickDriven<TfrmGridSetup>(window, "TableSetup1", [&](TfrmGridSetup& setup) {
        // The fourth entry's field name is taken before the drag moves it, to be looked for at
        // column 0 afterwards.
        moved = setup.Items[3]->FieldName;
        setup.clbFieldsDragDrop(setup.clbFields, setup.clbFields, 0, 0);  // the first entry onto itself: nothing
        setup.clbFields->SetItemIndex(3);
        QListWidget* list = setup.clbFields->ListWidget();
        // The drop point is the centre of the first entry's rectangle, so the selected fourth
        // entry is dropped onto the top position.
        const QPoint top = list->visualItemRect(list->item(0)).center();
        setup.clbFieldsDragDrop(setup.clbFields, setup.clbFields, top.x(), top.y());
        setup.clbFields->SetChecked(1, false);
        // Clicked through the real Qt button widget with a mouse event, unlike Cancel above.
        QTest::mouseClick(setup.btnOk->ButtonWidget(), Qt::LeftButton);
    });
    ASSERT_FALSE(moved.empty());
    // The column count after OK is what the restarted window must reproduce from the layout file.
    const int columns = window.maingrid->Columns().Count();
    EXPECT_EQ(window.maingrid->Columns().Items(0)->FieldName(), moved);

    // The window is closed and freed so the next Start() builds a new one that has to read
    // maingrd.dat.
    CloseWindow();
    FreeWindow();
    Tmainfrm& restarted = Start();
    EXPECT_EQ(restarted.maingrid->Columns().Count(), columns);
    EXPECT_EQ(restarted.maingrid->Columns().Items(0)->FieldName(), moved);
}

TEST_F(TableAdministration, FindOpensTheRecordSearchOfTheTicketTable)
{
    Tmainfrm& window = Start();
    ClickDriven<TfrmFind>(window, "Find1", [](TfrmFind& find) {
        EXPECT_EQ(find.Caption(), "Record search");
        EXPECT_TRUE(find.rbAllFields->Checked());
        EXPECT_EQ(find.cbMode->ItemIndex(), 0);
        EXPECT_EQ(find.rgPosition->ItemIndex(), 0);
        EXPECT_TRUE(find.cbCaseSensitive->Checked());
        // More than ten field names in the combo box show it was filled from the ticket table's
        // fields.
        EXPECT_GT(find.cbFields->Items().Count(), 10) << "the ticket table's fields";
        find.btnCancel->Click();
    });
    // Each find component is bound to its own table: mainfind to maindb, subfind to subdb.
    EXPECT_EQ(window.mainfind->DataSource->DataSet(), window.maindb);
    EXPECT_EQ(window.subfind->DataSource->DataSet(), window.subdb);
}

}  // namespace
