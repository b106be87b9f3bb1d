// The data-aware grid: it shows the dataset's window of records, follows navigation, filters
// and deletes through its data link, moves the dataset on clicks and keys, lets a handler paint
// cells, selects rows, and keeps its columns in layout streams.

#include "DataControlsTestSupport.h"

#include "platform/classes/PropertyPaths.h"
#include "platform/gui/DBCtrls.h"
#include "platform/gui/DBGrids.h"
#include "platform/rtl/Exceptions.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Fixture for one grid on the fixture's form, bound to `source` over a dataset of a given size,
// with helpers that read back what the grid shows. Tests call MakeGrid first, because every helper
// goes through `grid`.
class DBGridTest : public DataControlsFixture {
protected:
    // Opens the dataset before the grid is made, so the grid finds open fields when it is bound.
    // The 400 by 200 bounds leave fewer visible rows than the 50 records of the first test, so the
    // grid has to scroll.
    void MakeGrid(int records)
    {
        OpenRecords(records);
        grid = Make<TDBGrid>("grid");
        grid->SetBounds(0, 0, 400, 200);
        grid->SetDataSource(source);
        // Showing the form and processing events lets the widget take its size before tests read
        // VisibleRowCount, RowCount or cell rectangles.
        form->Show();
        QApplication::processEvents();
    }

    // Unchecked cast: the tests take the grid's widget to be a scroll area, whose vertical bar and
    // viewport they drive directly.
    QAbstractScrollArea* Area() const { return static_cast<QAbstractScrollArea*>(grid->Widget()); }
    // Mouse and wheel events and screen grabs go to the viewport, and CellRect positions are used
    // in its coordinates.
    QWidget* Viewport() const { return Area()->viewport(); }

    // IDs of the rows now shown, top to bottom, read from column 0, which is ID while the default
    // columns are in place.
    std::vector<std::string> ShownIds() const
    {
        std::vector<std::string> ids;
        for (int row = 0; row < grid->RowCount(); ++row) ids.push_back(grid->CellText(row, 0));
        return ids;
    }

    // Row() is the grid row that holds the dataset's current record, so this is the ID at the
    // cursor.
    std::string CurrentId() const { return grid->CellText(grid->Row(), 0); }

    QPoint CellCentre(int row, int column) const { return grid->CellRect(row, column).ToQRect().center(); }

    // Grabbing the viewport makes it paint, which runs OnDrawColumnCell and reads records through
    // the dataset.
    QImage Picture() const { return Viewport()->grab().toImage(); }

    TDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, ShowsTheCurrentRecordAndFollowsNavigation)
{
    MakeGrid(50);
    // The window has to be smaller than the table, or Last and the scroll bar checks below would
    // not scroll anything.
    const int rows = grid->VisibleRowCount();
    ASSERT_GT(rows, 3);
    ASSERT_LT(rows, 50);
    EXPECT_EQ(grid->RowCount(), rows);
    EXPECT_EQ(grid->Columns().Count(), 2);
    EXPECT_EQ(grid->Columns()[1]->Title().Caption(), "NAME");
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(grid->CellText(0, 1), "R1");

    dataSet->Next();
    dataSet->Next();
    // The cursor moves inside the window while the top row stays on record 1.
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(CurrentId(), "3");
    EXPECT_EQ(grid->CellText(0, 0), "1");

    dataSet->Last();
    // Last puts the current record on the bottom row. With 8 visible rows, for example, the top
    // row shows record 50 - 8 + 1 = 43.
    EXPECT_EQ(grid->Row(), rows - 1);
    EXPECT_EQ(CurrentId(), "50");
    EXPECT_EQ(grid->CellText(0, 0), std::to_string(50 - rows + 1));
    // Unfiltered, the bar runs from 0 to record count minus one, and its value is the current
    // record number minus one.
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 49);
    EXPECT_EQ(Area()->verticalScrollBar()->maximum(), 49);

    dataSet->First();
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(ShownIds().front(), "1");
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 0);

    // The scroll bar moves the dataset: a line, a page, the ends, and a drag to a record number.
    QScrollBar* bar = Area()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(CurrentId(), "2");
    // A page step moves by the number of visible rows. With 8 rows it goes from record 2 to record
    // 10, and the bar reads 9.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(CurrentId(), std::to_string(2 + rows));
    EXPECT_EQ(bar->value(), 1 + rows);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(CurrentId(), "50");
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(CurrentId(), "1");
    // A drag moves the dataset when the slider is released: position 24 selects record 25.
    bar->setSliderDown(true);
    bar->setSliderPosition(24);
    bar->setSliderDown(false);
    EXPECT_EQ(CurrentId(), "25");
    EXPECT_EQ(bar->value(), 24);
}

TEST_F(DBGridTest, FollowsAFilterChangeAndADelete)
{
    MakeGrid(30);
    // Keeps only the IDs divisible by 3, so the rows should read 3, 6, 9 and so on, as the loop
    // below checks.
    dataSet->OnFilterRecord = [](TDataSet* data, bool& accept) { accept = data->Fields()[0].AsInteger() % 3 == 0; };
    dataSet->SetFiltered(true);
    const std::vector<std::string> filtered = ShownIds();
    ASSERT_FALSE(filtered.empty());
    for (size_t i = 0; i < filtered.size(); ++i) EXPECT_EQ(filtered[i], std::to_string(3 * (i + 1)));
    // Under a filter the scroll bar only tells top, middle and bottom.
    EXPECT_EQ(Area()->verticalScrollBar()->maximum(), 4);
    dataSet->First();
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 0);
    dataSet->Next();
    // The second filtered record is neither the first nor the last, so the bar shows the middle
    // value.
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 2);
    dataSet->Last();
    EXPECT_EQ(CurrentId(), "30");
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 4);

    // Dropping the filter keeps the current record and shows its neighbours.
    dataSet->SetFiltered(false);
    EXPECT_EQ(CurrentId(), "30");
    EXPECT_EQ(ShownIds().back(), "30");
    // The current record 30 stays on the bottom row, so the window starts RowCount - 1 records
    // above it.
    EXPECT_EQ(ShownIds().front(), std::to_string(30 - grid->RowCount() + 1));

    dataSet->First();
    // First and then MoveBy(2) lands on record 3, the one deleted next.
    dataSet->MoveBy(2);
    ASSERT_EQ(CurrentId(), "3");
    dataSet->Delete();
    // After the delete the record that followed becomes current, and the window closes up, so row
    // 2 now shows 4.
    EXPECT_EQ(CurrentId(), "4");
    const std::vector<std::string> after = ShownIds();
    EXPECT_EQ(std::count(after.begin(), after.end(), "3"), 0);
    EXPECT_EQ(after[0], "1");
    EXPECT_EQ(after[2], "4");
}

TEST_F(DBGridTest, ClicksAndKeysMoveTheDataset)
{
    MakeGrid(40);
    std::vector<std::string> clicks;
    int doubleClicks = 0;
    // The handler reads the dataset's current ID, so each entry shows the record that was current
    // when the cell click was reported, together with the clicked column.
    grid->OnCellClick = [&](TColumn* column) { clicks.push_back(column->FieldName() + "@" + dataSet->Fields()[0].AsString()); };
    grid->OnDblClick = [&](TObject*) { ++doubleClicks; };

    // Row 3 holds record 4 while the window starts at record 1; clicking in column 1 also moves
    // the selected column to 1.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(3, 1));
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 4);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 0));
    // A double click delivers a press as well, so `clicks` may gain more entries; only the first
    // two are checked.
    QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 0));
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 2);
    EXPECT_EQ(doubleClicks, 1);
    ASSERT_GE(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], "NAME@4");
    EXPECT_EQ(clicks[1], "ID@2");

    // A click below the last record or on the titles does not move.
    grid->SetBounds(0, 0, 400, 320);
    dataSet->SetFiltered(true);
    dataSet->OnFilterRecord = [](TDataSet* data, bool& accept) { accept = data->Fields()[0].AsInteger() <= 2; };
    // The handler is set after SetFiltered(true), so Refresh applies it.
    dataSet->Refresh();
    QApplication::processEvents();
    ASSERT_EQ(grid->RowCount(), 2);
    const size_t before = clicks.size();
    // The first click lands in the empty area near the bottom and the second in the title row.
    // Neither may report a cell click.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, Viewport()->height() - 4));
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 3));
    EXPECT_EQ(clicks.size(), before);
    dataSet->SetFiltered(false);

    dataSet->First();
    // Key events only reach the grid while it has focus.
    grid->SetFocus();
    QTest::keyClick(Area(), Qt::Key_Down);
    QTest::keyClick(Area(), Qt::Key_Down);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 3);
    QTest::keyClick(Area(), Qt::Key_Up);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 2);
    // Ctrl+End goes to the last record and leaves the dataset at Eof.
    QTest::keyClick(Area(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 40);

    // OnKeyDown sees the key first and may swallow it.
    std::vector<uint16_t> keys;
    grid->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        keys.push_back(key);
        // Setting the key to 0 swallows it, so the Up press below leaves the dataset on record 40
        // while Ctrl+Home still goes through.
        if (key == VK_UP) key = 0;
    };
    QTest::keyClick(Area(), Qt::Key_Up);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 40);
    QTest::keyClick(Area(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 1);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_UP, VK_HOME}));
}

TEST_F(DBGridTest, DraggingATitleEdgeResizesTheColumnAndTitleClicksReport)
{
    MakeGrid(5);
    std::vector<std::string> titles;
    grid->OnTitleClick = [&](TColumn* column) { titles.push_back(column->FieldName()); };
    const TRect first = grid->CellRect(0, 0);
    const int width = grid->Columns()[0]->Width();
    // The right edge of column 0 at y = 4, inside the title row, is where a drag resizes the
    // column.
    const QPoint edge(first.Right, 4);
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(Viewport(), edge + QPoint(30, 0));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(30, 0));
    EXPECT_EQ(grid->Columns()[0]->Width(), width + 30);
    // A drag that resizes the column must not also report a title click.
    EXPECT_TRUE(titles.empty());
    // The next column starts one pixel past the widened column.
    EXPECT_EQ(grid->CellRect(0, 1).Left, first.Left + width + 30 + 1);

    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(grid->CellRect(0, 1).Left + 10, 4));
    EXPECT_EQ(titles, std::vector<std::string>{"NAME"});
    // A title click reports the column and does not move the dataset.
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 1);

    // Without dgColumnResize the edge is an ordinary title click.
    grid->SetOptions({TDBGridOption::dgTitles, TDBGridOption::dgColLines});
    // With resizing off, a press one pixel inside the edge counts as a title click and the width
    // stays as it was.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(grid->CellRect(0, 0).Right - 1, 4));
    EXPECT_EQ(grid->Columns()[0]->Width(), width + 30);
    EXPECT_EQ(titles.size(), 2u);
}

TEST_F(DBGridTest, WheelTurnsMoveOneRowWithOrWithoutTheArrowKeyHook)
{
    MakeGrid(30);
    grid->SetFocus();
    // Sends a vertical wheel event straight to the viewport. Each -120 is one notch toward the end
    // of the table and moves one record.
    auto turn = [&](int delta) {
        const QPointF at(50, 40);
        QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewport(), &wheel);
    };
    turn(-120);
    turn(-120);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 3);
    turn(120);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 2);

    // The application's hook turns each notch into an arrow key for the focused control.
    auto* hook = new TApplicationEvents(form.get());
    int converted = 0;
    hook->OnMessage = [&](TMsg& message, bool&) {
        if (message.Message != WM_MOUSEWHEEL) return;
        ++converted;
        // The wheel delta sits in the high 16 bits of WParam and is read as signed, so -360 comes
        // out negative and 15 positive.
        const auto delta = static_cast<int16_t>(static_cast<uint16_t>(message.WParam >> 16));
        message.Message = WM_KEYDOWN;
        // The event is rewritten into one arrow key press, whatever the size of the turn.
        message.WParam = delta >= 1 ? VK_UP : VK_DOWN;
        message.LParam = 0;
    };
    // Three notches in one event become a single Down key, so the dataset moves from record 2 to
    // record 3, not to record 5.
    turn(-360);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 3);
    // A turn of 15, well under one notch, still becomes one Up key and moves back to record 2.
    turn(15);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 2);
    EXPECT_EQ(converted, 2);
    delete hook;
}

TEST_F(DBGridTest, DrawColumnCellPaintsAfterOrInsteadOfTheDefault)
{
    MakeGrid(20);
    grid->SetOptions({TDBGridOption::dgTitles, TDBGridOption::dgIndicator, TDBGridOption::dgRowSelect});
    std::vector<std::string> seen;
    grid->OnDrawColumnCell = [&](TObject* sender, const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
        auto* painted = static_cast<TDBGrid*>(sender);
        // The handler reads the dataset's current ID to learn which record the painted row shows.
        const int id = dataSet->Fields()[0].AsInteger();
        seen.push_back(std::to_string(dataCol) + ":" + column->FieldName() + ":" + std::to_string(id));
        // Fills the ID cell of even records with red. SetDefaultDrawing(false) is used below to
        // check whether the default text is drawn around this fill.
        if (dataCol == 0 && id % 2 == 0) {
            painted->Canvas().Brush().SetColor(clRed);
            painted->Canvas().FillRect(rect);
        }
    };
    dataSet->Next();
    dataSet->Prior();
    const QImage picture = Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(SaveTestArtifact(picture, "grid-draw-column-cell.png"));
    // Records 2 and 3 both had their cells painted, in columns 0 and 1.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "0:ID:2"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1:NAME:3"), seen.end());
    // The handler ran with the dataset on each painted row, and the current record is back.
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 1);

    const TRect odd = grid->CellRect(0, 0);
    const TRect even = grid->CellRect(1, 0);
    // Row 0 shows record 1 (odd) and row 1 shows record 2 (even), so only row 1 was filled red.
    // The sample is taken 3 pixels inside the cell.
    EXPECT_EQ(picture.pixelColor(even.Left + 3, even.Top + 3), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(odd.Left + 3, odd.Top + 3), QColor(Qt::red));

    // Default drawing writes the text: dark pixels inside the NAME cell of an unpainted row.
    auto darkPixels = [](const QImage& image, const TRect& rect) {
        int dark = 0;
        for (int y = rect.Top; y < rect.Bottom; ++y)
            for (int x = rect.Left; x < rect.Right; ++x)
                if (image.pixelColor(x, y).lightness() < 100) ++dark;
        return dark;
    };
    // Row 2 shows record 3, which is odd, so the handler left it alone and any dark pixels come
    // from the default text.
    EXPECT_GT(darkPixels(picture, grid->CellRect(2, 1)), 0);
    grid->SetDefaultDrawing(false);
    const QImage bare = Picture();
    EXPECT_EQ(darkPixels(bare, grid->CellRect(2, 1)), 0);
    // Without default drawing the handler's own fill is still painted.
    EXPECT_EQ(bare.pixelColor(even.Left + 3, even.Top + 3), QColor(Qt::red));
}

TEST_F(DBGridTest, NothingUpdatesWhileControlsAreDisabled)
{
    MakeGrid(60);
    auto* label = Make<TDBText>("label");
    label->SetDataSource(source);
    label->SetDataField("NAME");
    // The label shows the NAME of the current record; it changes only through the data link, as
    // the grid does.
    ASSERT_EQ(label->Caption(), "R1");
    const QImage before = Picture();

    dataSet->DisableControls();
    dataSet->Last();
    // While controls are disabled the grid hears nothing, so its scroll bar stays at the top and
    // the label keeps its caption.
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(label->Caption(), "R1");
    // A paint meanwhile shows the picture from before and leaves the walk's record alone.
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(dataSet->Fields()[0].AsInteger(), 60);
    dataSet->EnableControls();

    // EnableControls brings every linked control up to the current record at once.
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 59);
    EXPECT_EQ(label->Caption(), "R60");
    EXPECT_EQ(CurrentId(), "60");
    EXPECT_NE(Picture(), before);
}

TEST_F(DBGridTest, MultiSelectKeepsBookmarksOfTheSelectedRows)
{
    MakeGrid(20);
    grid->SetOptions({TDBGridOption::dgTitles, TDBGridOption::dgRowSelect, TDBGridOption::dgMultiSelect});
    // A plain click selects record 1. The Ctrl clicks on rows 2 and 4 add records 3 and 5, and the
    // last one clicked becomes current.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 0));
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(2, 0));
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(4, 0));
    EXPECT_EQ(grid->SelectedRows().Count(), 3);
    EXPECT_TRUE(grid->SelectedRows().CurrentRowSelected());
    // A second Ctrl click on a selected row removes it, and that row becomes current, so the
    // current row is no longer selected.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(2, 0));
    EXPECT_EQ(grid->SelectedRows().Count(), 2);
    EXPECT_FALSE(grid->SelectedRows().CurrentRowSelected());

    std::vector<int> ids;
    for (int i = 0; i < grid->SelectedRows().Count(); ++i) {
        // Each selected entry is a bookmark; going to it moves the dataset, which is left on the
        // last one visited.
        dataSet->GotoBookmark(grid->SelectedRows()[i]);
        ids.push_back(dataSet->Fields()[0].AsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 5}));

    // A plain click starts a new selection; the selected rows can be deleted together.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 0));
    EXPECT_EQ(grid->SelectedRows().Count(), 1);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(3, 0));
    grid->SelectedRows().Delete();
    EXPECT_EQ(grid->SelectedRows().Count(), 0);
    // IsStoredDeleted takes record numbers, so records 2 and 4 are gone and record 3 between them
    // is kept.
    EXPECT_TRUE(dataSet->IsStoredDeleted(2));
    EXPECT_TRUE(dataSet->IsStoredDeleted(4));
    EXPECT_FALSE(dataSet->IsStoredDeleted(3));
}

TEST_F(DBGridTest, DefaultColumnsFollowTheFieldsAndPersistentColumnsStay)
{
    MakeGrid(5);
    // Columns made from the fields keep the default state and follow the dataset open and closed.
    EXPECT_EQ(grid->Columns().State(), TDBGridColumnsState::csDefault);
    dataSet->Close();
    EXPECT_EQ(grid->Columns().Count(), 0);
    EXPECT_EQ(grid->RowCount(), 0);
    dataSet->Open();
    ASSERT_EQ(grid->Columns().Count(), 2);

    grid->Columns().Clear();
    // Editing the column list makes it customized, so Close and Open below keep the single NAME
    // column instead of rebuilding from the fields.
    TColumn* name = grid->Columns().Add();
    name->SetFieldName("NAME");
    EXPECT_EQ(grid->Columns().State(), TDBGridColumnsState::csCustomized);
    dataSet->Close();
    dataSet->Open();
    ASSERT_EQ(grid->Columns().Count(), 1);
    EXPECT_EQ(grid->CellText(0, 0), "R1");
    // The grid's fields follow its columns, not the dataset: one column gives one field, and that
    // field is NAME.
    EXPECT_EQ(grid->FieldCount(), 1);
    EXPECT_EQ(grid->Fields(0), dataSet->FindField("NAME"));

    // Unset values follow the grid; set ones stay.
    grid->SetColor(clSilver);
    EXPECT_EQ(name->Color(), clSilver);
    name->SetColor(clYellow);
    grid->SetColor(clWhite);
    EXPECT_EQ(name->Color(), clYellow);
    // The title colour follows the grid's fixed colour in the same way the cell colour follows its
    // colour.
    EXPECT_EQ(name->Title().Color(), clBtnFace);
    grid->SetFixedColor(clGray);
    EXPECT_EQ(name->Title().Color(), clGray);

    // Switching back to the default state drops the custom column and rebuilds one column per
    // field.
    grid->Columns().SetState(TDBGridColumnsState::csDefault);
    EXPECT_EQ(grid->Columns().Count(), 2);
}

TEST_F(DBGridTest, ColumnLayoutsRoundTripAndDropColumnsOfMissingFields)
{
    MakeGrid(5);
    grid->Columns().Clear();
    TColumn* id = grid->Columns().Add();
    id->SetFieldName("ID");
    id->Title().SetCaption("Number");
    id->Title().SetAlignment(TAlignment::taCenter);
    id->SetWidth(50);
    id->SetColor(clYellow);
    id->SetAlignment(TAlignment::taLeftJustify);
    TColumn* name = grid->Columns().Add();
    name->SetFieldName("NAME");
    name->Title().SetColor(clAqua);
    name->Font().SetStyle({TFontStyle::fsBold});
    name->SetVisible(false);

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zv_grid_layout_test.dat";
    grid->Columns().SaveToFile(file.string());
    grid->Columns().Clear();
    grid->Columns().RestoreDefaults();
    // The load returns 0 here and 1 below, where one column names a field the table lacks.
    ASSERT_EQ(grid->Columns().LoadFromFile(file.string()), 0);
    ASSERT_EQ(grid->Columns().Count(), 2);
    const TColumn* loadedId = grid->Columns()[0];
    TColumn* loadedName = grid->Columns()[1];
    EXPECT_EQ(loadedId->FieldName(), "ID");
    EXPECT_EQ(loadedId->Title().Caption(), "Number");
    EXPECT_EQ(loadedId->Title().Alignment(), TAlignment::taCenter);
    EXPECT_EQ(loadedId->Width(), 50);
    EXPECT_EQ(loadedId->Color(), clYellow);
    EXPECT_EQ(loadedId->Alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(loadedName->FieldName(), "NAME");
    // The title caption was never set, so after loading it falls back to the field name.
    EXPECT_EQ(loadedName->Title().Caption(), "NAME");
    EXPECT_EQ(loadedName->Title().Color(), clAqua);
    EXPECT_TRUE(loadedName->Font().Style().Contains(TFontStyle::fsBold));
    EXPECT_FALSE(loadedName->Visible());
    // The NAME column's colour was never set, so after loading it is still unassigned and keeps
    // following the grid.
    EXPECT_FALSE(loadedName->ColorAssigned());
    EXPECT_EQ(grid->Columns().State(), TDBGridColumnsState::csCustomized);
    std::filesystem::remove(file);

    // A layout naming a field the table no longer has loses that column only.
    std::string text = grid->Columns().SaveToText();
    const size_t at = text.find("'NAME'");
    ASSERT_NE(at, std::string::npos);
    // 6 is the length of the quoted name, so the replacement changes only the field name.
    text.replace(at, 6, "'GONE'");
    EXPECT_EQ(grid->Columns().LoadFromText(text), 1);
    ASSERT_EQ(grid->Columns().Count(), 1);
    EXPECT_EQ(grid->Columns()[0]->FieldName(), "ID");

    // A damaged layout is refused and leaves the columns as they were.
    EXPECT_THROW(grid->Columns().LoadFromText("<\n item\n  FieldName = 'NAME\n"), Exception);
    EXPECT_EQ(grid->Columns().Count(), 1);
}

TEST_F(DBGridTest, PublishedPropertiesReachColumnsByPath)
{
    MakeGrid(5);
    grid->Columns().SetState(TDBGridColumnsState::csCustomized);
    // Items(n) indexes the column list from zero, so Items(1) is the NAME column.
    EXPECT_TRUE(SetPropertyPathText(*form, "grid.Columns.Items(1).Title.Caption", "Name"));
    EXPECT_TRUE(SetPropertyPathText(*form, "grid.Columns.Items(0).Width", "77"));
    EXPECT_EQ(grid->Columns()[1]->Title().Caption(), "Name");
    EXPECT_EQ(grid->Columns()[0]->Width(), 77);
    EXPECT_EQ(GetPropertyPathText(*form, "grid.Columns.Items(1).FieldName"), "NAME");
    EXPECT_TRUE(SetPropertyPathText(*form, "grid.TitleFont.Name", "Arial"));
    EXPECT_EQ(grid->TitleFont().Name(), "Arial");
    // The class registry lists the published properties, which are looked up by name.
    const TClassInfo* info = FindClassInfo("TDBGrid");
    ASSERT_NE(info, nullptr);
    for (const char* name : {"DataSource", "Columns", "Options", "OnDrawColumnCell", "OnCellClick", "FixedColor"})
        EXPECT_NE(info->FindProperty(name), nullptr) << name;
}

TEST_F(DBGridTest, ALargeTableOpensAndJumpsToItsEndReadingOnlyVisibleRecords)
{
    MakeGrid(200000);
    // The counter is reset so that only the reads caused by the jump and the paint are counted.
    dataSet->fetchCalls = 0;
    dataSet->Last();
    EXPECT_EQ(CurrentId(), "200000");
    Picture();
    // Jumping to the end of 200000 records may read only about a window's worth of them, not the
    // whole table.
    EXPECT_LT(dataSet->fetchCalls, 10 * grid->VisibleRowCount());
    dataSet->fetchCalls = 0;
    // Each PageUp moves one page back from the end; the reads for five pages must stay within 20
    // windows.
    for (int i = 0; i < 5; ++i) QTest::keyClick(Area(), Qt::Key_PageUp);
    Picture();
    EXPECT_LT(dataSet->fetchCalls, 20 * grid->VisibleRowCount());
    // The bar keeps one step per record, and its value is the record number minus one.
    EXPECT_EQ(Area()->verticalScrollBar()->maximum(), 199999);
    EXPECT_EQ(Area()->verticalScrollBar()->value(), dataSet->RecNo() - 1);
}

}  // namespace
