/*
 * Lays the export components' table out on one worksheet through TExNativeExcel. TExExcelDocument
 * turns header lines, a caption row, data rows and footer lines into cells at the writer's cursor,
 * and TExExcelExportWriter passes an export run's calls on to it. Begin must come first, since it
 * starts the document and resets the counters, and Finish must come last, since it writes EOF and
 * saves. Once the sheet's last row or a row's last column is reached, later rows, cells and lines
 * are counted instead of written. Finish saves what fit and then raises an error naming those
 * counts.
 */
#include "export/ExNativeExcelExport.h"

#include "export/ExExport.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <string_view>

namespace {

// Used for every table cell when reUseBorders is set; header and footer lines and the caption
// row's row-number blank get no borders.
constexpr TExExcelBorderSet AllBorders{TExExcelBorders::ebTop, TExExcelBorders::ebBottom, TExExcelBorders::ebLeft,
                                       TExExcelBorders::ebRight};
// These font indexes follow the order in which Begin writes the fonts: 0 default, 1 header, 2
// table.
constexpr uint8_t CaptionFont = 1;
constexpr uint8_t TableFont = 2;

// Maps a cell's column alignment number: 1 left, 2 right, 3 center; any other value, 0 included,
// gives general alignment.
TExExcelAlignment AlignmentOf(int columnAlignment)
{
    switch (columnAlignment) {
    case 1:
        return TExExcelAlignment::eaLeft;
    case 2:
        return TExExcelAlignment::eaRight;
    case 3:
        return TExExcelAlignment::eaCenter;
    default:
        return TExExcelAlignment::eaGeneral;
    }
}

// Decimal digits only, with optional blanks around them and a sign: "$10" and "0x1A" are texts,
// not hexadecimal numbers.
bool IsDecimalIntegerText(std::string_view text)
{
    // Only spaces are trimmed, so a tab makes the text fail. Examples: " -12 " passes; "", "   ",
    // "+" and "1.5" fail.
    size_t begin = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    if (begin == std::string_view::npos)
        return false;
    if (text[begin] == '+' || text[begin] == '-')
        ++begin;
    // A lone sign leaves begin one past end: "-" gives begin 1 and end 0.
    if (begin > end)
        return false;
    for (size_t i = begin; i <= end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Appends "3 rows" or "1 row", with ", " before it when text already holds a count. A zero count
// adds nothing, so Finish builds texts such as "2 rows, 1 cell".
void AddCount(std::string& text, unsigned count, const char* one, const char* many)
{
    if (count == 0)
        return;
    if (!text.empty())
        text += ", ";
    text += std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TExExcelDocument::TExExcelDocument(TExNativeExcel& writer, const TExExcelOptions& options) : writer_(writer), options_(options) {}

void TExExcelDocument::Begin(const std::string& outputFileName)
{
    // Cursor and cell formats are set explicitly here, as nothing else in this flow resets them
    // before the first cell is written.
    writer_.SetFileName(outputFileName);
    writer_.MoveAfterEnter = TExMoveAfterEnter::maRight;
    writer_.Row = 1;
    writer_.Column = 1;
    writer_.Borders = {};
    writer_.Alignment = TExExcelAlignment::eaGeneral;
    writer_.ActiveFont = 0;
    // The version is set before StartDocument because a change discards what was written;
    // StartDocument then writes the BOF of that version.
    writer_.SetBIFF(ExBIFFVersionOf(options_.ExcelVersion));
    writer_.StartDocument();
    // The font count restarts in StartDocument, so these three become fonts 0, 1 and 2, the
    // indexes that CaptionFont and TableFont name.
    writer_.WriteFont(&options_.DefaultFont());
    writer_.WriteFont(&options_.HeaderFont());
    writer_.WriteFont(&options_.TableFont());
    if (!options_.Header.empty())
        writer_.WriteHeader(options_.Header);
    if (!options_.Footer.empty())
        writer_.WriteFooter(options_.Footer);
    if (options_.Options.Contains(TExExportExcelOptions::reSetMargins)) {
        writer_.WriteMargin(TExExcelMargin::emLeft, options_.LeftMargin);
        writer_.WriteMargin(TExExcelMargin::emBottom, options_.BottomMargin);
        writer_.WriteMargin(TExExcelMargin::emTop, options_.TopMargin);
        writer_.WriteMargin(TExExcelMargin::emRight, options_.RightMargin);
    }
    if (options_.Options.Contains(TExExportExcelOptions::reSetColumnWidths))
        writer_.SetColumnWidths(1, TExNativeExcel::LastColumn, options_.ColumnWidth);
    // The counters start at zero for each document because Finish reports them.
    sheetFull_ = false;
    rowsLeftOut_ = 0;
    cellsLeftOut_ = 0;
    linesLeftOut_ = 0;
}

void TExExcelDocument::WriteLinesDown(const std::vector<std::string>& lines)
{
    // Lines go down one column in font 0 without borders; each line that comes after the sheet is
    // full is only counted.
    writer_.MoveAfterEnter = TExMoveAfterEnter::maDown;
    writer_.ActiveFont = 0;
    writer_.Borders = {};
    for (const std::string& line : lines) {
        if (sheetFull_) {
            ++linesLeftOut_;
            continue;
        }
        WriteOneCellDown([&] { writer_.WriteText(line); });
    }
}

void TExExcelDocument::WriteOneCellDown(const std::function<void()>& write)
{
    // Going down from the last row would carry on at the top of the next column.
    const bool lastRow = writer_.Row == TExNativeExcel::LastRow;
    const uint16_t column = writer_.Column;
    write();
    if (lastRow) {
        sheetFull_ = true;
        writer_.Row = TExNativeExcel::LastRow;
        writer_.Column = column;
    }
}

void TExExcelDocument::HeaderLines(const std::vector<std::string>& lines)
{
    // A blank cell under non-empty header lines leaves one empty row. Example: lines on rows 1 and
    // 2, the blank on row 3, so the caption row goes on row 4. Without header lines the caption
    // row goes on row 1.
    WriteLinesDown(lines);
    if (!lines.empty() && !sheetFull_)
        WriteOneCellDown([&] { writer_.WriteBlank(); });
    // Restored for the row writes, which go right.
    writer_.MoveAfterEnter = TExMoveAfterEnter::maRight;
}

void TExExcelDocument::SetCellFrame(uint8_t font)
{
    writer_.ActiveFont = font;
    writer_.Borders = options_.Options.Contains(TExExportExcelOptions::reUseBorders) ? AllBorders : TExExcelBorderSet{};
}

void TExExcelDocument::WriteCellText(const std::string& text, bool integerOnly)
{
    if (options_.Options.Contains(TExExportExcelOptions::reCellsAsText)) {
        writer_.WriteText(text);
        return;
    }
    // Numbers are read with "." as the decimal point, whatever the process locale says.
    double number = 0;
    if (!integerOnly && TryStrToFloat(text, number, StorageFormatSettings())) {
        writer_.WriteNumber(number);
        return;
    }
    int32_t integer = 0;
    if (IsDecimalIntegerText(text) && TryStrToInt(text, integer)) {
        writer_.WriteInteger(integer);
        return;
    }
    writer_.WriteText(text);
}

// Writes the row-number cell when rowNumber is non-null, then the cells from column 1 of the given
// row. The cell in column 256 is the last one written; later cells are only counted in
// cellsLeftOut_. The cursor is left on this row so that DataRow can take the next one as Row + 1.
void TExExcelDocument::WriteRowCells(uint16_t row, const std::string* rowNumber, bool captionRow, const std::vector<TExExcelCellText>& cells)
{
    writer_.MoveAfterEnter = TExMoveAfterEnter::maRight;
    writer_.Row = row;
    writer_.Column = 1;
    bool rowFull = false;
    // Going right from the last column would carry on at the start of the next row.
    const auto writeCell = [&](const std::function<void()>& write) {
        if (rowFull) {
            ++cellsLeftOut_;
            return;
        }
        // Checked before writing, so the cell in column 256 is still written and only the cells
        // after it are dropped.
        rowFull = writer_.Column == TExNativeExcel::LastColumn;
        write();
    };
    // Over the row-number column the caption row gets a blank in the caption font with no borders.
    // Data rows write their number text with integerOnly set, so it becomes an integer cell when
    // it is a decimal integer.
    if (captionRow && rowNumber != nullptr) {
        writer_.ActiveFont = CaptionFont;
        writer_.Borders = {};
        writeCell([&] { writer_.WriteBlank(); });
    } else if (rowNumber != nullptr) {
        SetCellFrame(TableFont);
        writeCell([&] { WriteCellText(*rowNumber, true); });
    }
    for (const TExExcelCellText& cell : cells) {
        SetCellFrame(captionRow ? CaptionFont : TableFont);
        writer_.Alignment = AlignmentOf(cell.Alignment);
        writeCell([&] { WriteCellText(cell.Text, false); });
        // Reset after each cell, so the next row's row-number cell is written with general
        // alignment.
        writer_.Alignment = TExExcelAlignment::eaGeneral;
    }
    // The writer has moved right past the last cell, or wrapped from column 256. The row is put
    // back, and when the row was full the column is put back too.
    writer_.Row = row;
    if (rowFull)
        writer_.Column = TExNativeExcel::LastColumn;
}

void TExExcelDocument::CaptionRow(bool rowNumbers, const std::vector<TExExcelCellText>& cells)
{
    if (sheetFull_) {
        ++rowsLeftOut_;
        return;
    }
    // An empty string only marks that a row-number column exists; its text is never written, since
    // the caption row puts a blank there.
    static const std::string placeholder;
    // The caption row is written on the cursor row itself, not below it.
    WriteRowCells(writer_.Row, rowNumbers ? &placeholder : nullptr, true, cells);
}

void TExExcelDocument::DataRow(const std::string* rowNumber, const std::vector<TExExcelCellText>& cells)
{
    // Data rows go one below the cursor. From row 65535 there is no next row, so the sheet is
    // marked full and the row is counted.
    if (sheetFull_ || writer_.Row == TExNativeExcel::LastRow) {
        sheetFull_ = true;
        ++rowsLeftOut_;
        return;
    }
    WriteRowCells(static_cast<uint16_t>(writer_.Row + 1), rowNumber, false, cells);
}

void TExExcelDocument::FooterLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    // Footer lines start two rows below the cursor, leaving one empty row. A cursor above 65533
    // leaves no room, so all the lines are counted as left out. Example: from row 65533 the first
    // line lands on 65535.
    if (sheetFull_ || writer_.Row > TExNativeExcel::LastRow - 2) {
        sheetFull_ = true;
        linesLeftOut_ += static_cast<unsigned>(lines.size());
        return;
    }
    writer_.Row = static_cast<uint16_t>(writer_.Row + 2);
    writer_.Column = 1;
    WriteLinesDown(lines);
}

// The file is saved before the error is raised, so it holds every record that fit; the error only
// reports what did not.
void TExExcelDocument::Finish()
{
    if (options_.Protected)
        writer_.WriteProtection(true);
    writer_.EndDocument();
    writer_.Save();
    if (rowsLeftOut_ == 0 && cellsLeftOut_ == 0 && linesLeftOut_ == 0)
        return;
    std::string leftOut;
    AddCount(leftOut, rowsLeftOut_, "row", "rows");
    AddCount(leftOut, cellsLeftOut_, "cell", "cells");
    AddCount(leftOut, linesLeftOut_, "header or footer line", "header or footer lines");
    throw EExNativeExcelError("A worksheet holds at most 65535 rows of 256 columns; left out: " + leftOut + ".");
}

// ---- the Excel document of the export components ----

namespace {

// The export run's calls on the Excel document: no separator lines and no date line.
class TExExcelExportWriter : public TExDocumentWriter {
public:
    // The document uses the owner's TExNativeExcel and its EXCEL options.
    explicit TExExcelExportWriter(TExCustomExport& owner) : TExDocumentWriter(owner), document_(owner.NativeExcel(), owner.EXCEL) {}

    void Begin() override { document_.Begin(Owner().OutputFileName()); }
    void HeaderLines(const std::vector<std::string>& lines) override { document_.HeaderLines(lines); }
    void WriteRow(const TExRow& row) override
    {
        // cells_ is reused from row to row; each row's cells are copied into it as text and
        // alignment pairs.
        cells_.clear();
        for (const TExCell& cell : row.Cells)
            cells_.push_back({cell.Text, cell.Alignment});
        // Header rows pass only whether a row-number column exists; data rows pass their number
        // text, or null when there is no such column.
        if (row.Header)
            document_.CaptionRow(row.RowNumbers, cells_);
        else
            document_.DataRow(row.RowNumbers ? &row.RowNumber : nullptr, cells_);
    }
    // The unnamed text arguments of Footer and Finish are ignored.
    void Footer(const std::vector<std::string>& lines, const std::string&) override { document_.FooterLines(lines); }
    void Finish(const std::string&) override { document_.Finish(); }

private:
    TExExcelDocument document_;
    std::vector<TExExcelCellText> cells_;
};

}  // namespace

void RegisterExcelExportWriter()
{
    // Registers a factory under xtExcel that makes a new TExExcelExportWriter for each owner it is
    // given.
    RegisterExportWriter(TExExportType::xtExcel,
                         [](TExCustomExport& owner) -> std::unique_ptr<TExDocumentWriter> { return std::make_unique<TExExcelExportWriter>(owner); });
}
