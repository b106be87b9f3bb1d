// The main window's export commands: each table's "Export" popup item runs its export component
// through the format window and the save dialog to a document that an outside reader (Python's
// csv module, LibreOffice for the worksheet) reads back; the code table has no export.

#include "AppTestSupport.h"

#include "export/ExExport.h"
#include "export/ExExportSelect.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TCsvRows = std::vector<std::vector<std::string>>;

// Reads a CSV document (cp1252) or a worksheet (converted to CSV by LibreOffice) with Python's csv
// module and writes its rows back as cp1252 text, fields split by 0x1F and rows by 0x1E.
constexpr const char* kReaderScript = R"(
import csv, os, subprocess, sys
source, target, work = sys.argv[1], sys.argv[2], sys.argv[3]
encoding = "cp1252"
if source.lower().endswith(".xls"):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                    "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
                    os.path.join(work, "converted"), source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    source = os.path.join(work, "converted", os.path.splitext(os.path.basename(source))[0] + ".csv")
    encoding = "utf-8"
with open(source, encoding=encoding, newline="") as f:
    rows = list(csv.reader(f))
with open(target, "w", encoding="cp1252", newline="") as f:
    f.write("\x1e".join("\x1f".join(row) for row in rows))
)";

// Reverses the reader script's output by splitting rows at 0x1E and fields at 0x1F. An empty text
// gives no rows at all. A trailing 0x1E gives a last row with one empty field. Example:
// "a\x1fb\x1ec" gives the row {"a","b"} (0x1E found at 3), then start becomes 4 and the row {"c"}
// runs to the end; start then becomes 6, past the size of 5, and the loop stops.
TCsvRows Split(const std::string& text)
{
    TCsvRows rows;
    size_t start = 0;
    // `start <= size` allows one more pass after a final row separator. The empty check keeps an
    // empty text from producing one row with one empty field.
    while (start <= text.size() && !text.empty()) {
        // When no separator is left, `find` gives npos and `min` clamps the row's end to the
        // text's end.
        const size_t end = std::min(text.find('\x1e', start), text.size());
        std::vector<std::string> row;
        const std::string line = text.substr(start, end - start);
        size_t field = 0;
        while (true) {
            const size_t next = line.find('\x1f', field);
            // The last field takes the rest of the line, even when that rest is empty, so "a\x1f"
            // yields {"a",""}.
            row.push_back(line.substr(field, next == std::string::npos ? std::string::npos : next - field));
            if (next == std::string::npos) {
                break;
            }
            // The search resumes one past the separator, so two separators in a row give an empty
            // field between them.
            field = next + 1;
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// The cell of column `caption` in every data row.
std::vector<std::string> Column(const TCsvRows& rows, const std::string& caption)
{
    std::vector<std::string> cells;
    // Without a header row there are no columns to look up, so the result is empty.
    if (rows.empty()) {
        return cells;
    }
    // The first row is taken as the header. A caption that is not in it gives an empty list, which
    // fails against every expected cell list in these tests.
    const auto at = std::find(rows[0].begin(), rows[0].end(), caption);
    if (at == rows[0].end()) {
        return cells;
    }
    const size_t column = static_cast<size_t>(at - rows[0].begin());
    for (size_t i = 1; i < rows.size(); ++i) {
        // A row shorter than the header yields "<missing>" so the failure message shows the gap
        // instead of the code indexing past the row.
        cells.push_back(column < rows[i].size() ? rows[i][column] : std::string("<missing>"));
    }
    return cells;
}

// Field positions as plain ints, used as the position half of the position-and-text pairs given to
// `FillTable`.
constexpr int T_ID = static_cast<int>(TTicketField::TICKETID);
constexpr int T_PRODUCT = static_cast<int>(TTicketField::PRODUCT);
constexpr int T_VERSION = static_cast<int>(TTicketField::VERSION);
constexpr int T_SUBJECT = static_cast<int>(TTicketField::SUBJECT);
constexpr int T_REPORTEDON = static_cast<int>(TTicketField::REPORTEDON);
constexpr int S_TICKETID = static_cast<int>(TSubticketField::TICKETID);
constexpr int S_SUBID = static_cast<int>(TSubticketField::SUBID);
constexpr int S_SUBJECT = static_cast<int>(TSubticketField::SUBJECT);
constexpr int P_NAME = static_cast<int>(TProductField::NAME);
constexpr int P_VERSION = static_cast<int>(TProductField::VERSION);
constexpr int L_NAME = static_cast<int>(TListField::LISTNAME);
constexpr int L_ITEM = static_cast<int>(TListField::LISTITEM);
constexpr int C_NAME = static_cast<int>(TContactField::NAME);
constexpr int C_EMAIL = static_cast<int>(TContactField::EMAIL);
constexpr int W_TICKETID = static_cast<int>(TWorktimeField::TICKETID);
constexpr int W_ASSIGNED = static_cast<int>(TWorktimeField::ASSIGNED);

// The subject holds a comma, double quotes, a semicolon, a percent sign, an ampersand and a byte
// above 0x7F. A CSV export must quote and escape it and keep that byte so the cp1252 reader gets
// the same text back.
const std::string kTicketSubject = "Crash, \"quoted\"; 50% & Caf\xE9";

class ExportCommands : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
        // One product, one ticket with one sub-ticket, two list items, one contact and one
        // work-time entry tied to that ticket. This gives every exported table a row whose cell is
        // known in advance.
        FillTable(PathOf("databases/product.dbf"), TTrackerTable::Products, {{{P_NAME, "Alpha"}, {P_VERSION, "1.0"}}});
        FillTable(PathOf("databases/Tickets.dbf"), TTrackerTable::Tickets,
                  {{{T_ID, "T-1"}, {T_PRODUCT, "Alpha"}, {T_VERSION, "1.0"}, {T_SUBJECT, kTicketSubject},
                    {T_REPORTEDON, "2026-03-04"}}});
        FillTable(PathOf("databases/Subtickets.dbf"), TTrackerTable::Subtickets,
                  {{{S_TICKETID, "T-1"}, {S_SUBID, "S-1"}, {S_SUBJECT, "Sub; step 1"}}});
        FillTable(PathOf("databases/Lists.dbf"), TTrackerTable::Lists,
                  {{{L_NAME, "Type"}, {L_ITEM, "Bug"}}, {{L_NAME, "Type"}, {L_ITEM, "Feature"}}});
        FillTable(PathOf("databases/Contacts.dbf"), TTrackerTable::Contacts,
                  {{{C_NAME, "Ann O'Hara"}, {C_EMAIL, "ann@example.org"}}});
        FillTable(PathOf("databases/Worktime.dbf"), TTrackerTable::Worktime,
                  {{{W_TICKETID, "T-1"}, {W_ASSIGNED, "Ann O'Hara"}}});
        // The exports are written into `out`, and the reader script also uses it as its work
        // folder.
        std::filesystem::create_directories(PathOf("out"));
    }

    // Clicks the popup item `item`; in the format window that it shows, chooses `format` and
    // "Export to file" (or leaves the window as it comes when `format` is null) and presses
    // Export. The save dialog is answered with `fileName`.
    void RunFromMenu(const char* item, const char* format, const std::string& fileName)
    {
        // The save dialog's answer is queued before the click, because the dialog comes up while
        // the click below is still running.
        script_->Answer(TDialogAnswer{TModalResult::mrOk, fileName, clBlack, 0});
        bool shown = false;
        // The timer fires once the event loop turns, which happens while the click is showing the
        // format window. Among the screen's forms, the last visible `Tfrm_Selection` is the one
        // driven.
        QTimer::singleShot(0, [&] {
            Tfrm_Selection* window = nullptr;
            for (int i = 0; i < Screen->FormCount(); ++i) {
                if (auto* form = dynamic_cast<Tfrm_Selection*>(Screen->Forms(i)); form != nullptr && form->Visible()) {
                    window = form;
                }
            }
            // `shown` is checked after the click, so a format window that never appeared is
            // reported rather than passing quietly.
            shown = window != nullptr;
            if (window == nullptr) {
                return;
            }
            if (format != nullptr) {
                // The format is chosen by its caption, and the change handler is then called
                // explicitly, as a user's choice would run it, before "Export to file" is picked.
                window->SelectionCombo->SetItemIndex(window->SelectionCombo->Items().IndexOf(format));
                window->SelectionComboChange(window->SelectionCombo);
                window->rdo_File->Click();
            }
            window->btn_Selection->Click();
        });
        window_->Get<TMenuItem>(item)->Click();
        EXPECT_TRUE(shown) << item;
    }

    // The rows of a CSV document or worksheet as an outside reader sees them.
    TCsvRows ReadBack(const std::string& fileName)
    {
        const std::string target = PathOf("out/rows.txt");
        // The previous rows file is removed first, so a reader run that fails cannot pass on an
        // earlier case's rows.
        std::filesystem::remove(target);
        // The script gets the exported file, the rows file and `out` as its work folder. A
        // worksheet's LibreOffice profile and converted CSV go into that work folder.
        EXPECT_EQ(RunProgramAndWait("python3", {"-c", kReaderScript, fileName, target, PathOf("out")}), 0) << fileName;
        std::ifstream file(target, std::ios::binary);
        // The rows file is read whole in binary, so the 0x1E and 0x1F separators and any cp1252
        // bytes reach `Split` unchanged.
        return Split(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
};

TEST_F(ExportCommands, EachTableExportsFromItsPopupToACsvDocument)
{
    Tmainfrm& window = Start();
    // The sub-ticket and work-time grids show the entries of the ticket clicked last.
    window.maingridCellClick(nullptr);
    // Each case ties a popup item to a pointer to the window member holding the export component
    // that item should drive. It also gives the file stem, the header caption to look up and the
    // cells expected under it, in table order.
    const struct {
        const char* Item;
        TExDataSetExport* Tmainfrm::*Component;
        const char* File;
        const char* Caption;
        std::vector<std::string> Cells;
    } cases[] = {
        {"Export1", &Tmainfrm::mainexport, "tickets", "SUBJECT", {kTicketSubject}},
        {"Export2", &Tmainfrm::subexport, "subtickets", "SUBJECT", {"Sub; step 1"}},
        {"Export3", &Tmainfrm::productexport, "products", "NAME", {"Alpha"}},
        {"Export7", &Tmainfrm::projectexport, "projects", "NAME", {"Alpha"}},
        {"Export6", &Tmainfrm::listexport, "lists", "LISTITEM", {"Bug", "Feature"}},
        {"Export4", &Tmainfrm::contactexport, "contacts", "NAME", {"Ann O'Hara"}},
        {"Export5", &Tmainfrm::workexport, "worktime", "ASSIGNED", {"Ann O'Hara"}},
    };
    for (const auto& test : cases) {
        RunFromMenu(test.Item, "Comma-Separated Text", PathOf(std::string("out/") + test.File + ".csv"));
        // The written path is taken from the component rather than assumed, so the check follows
        // the file name the export actually used.
        const std::string written = (window.*test.Component)->OutputFileName();
        ASSERT_TRUE(FileExists(written)) << test.Item << " " << written;
        const TCsvRows rows = ReadBack(written);
        EXPECT_EQ(Column(rows, test.Caption), test.Cells) << test.Item;
    }
    // Every dialog recorded during the seven exports must have been a save dialog, which rules out
    // any message or error box.
    for (const TDialogRecord& record : script_->Records()) {
        EXPECT_EQ(record.Kind, TDialogKind::dkSave) << record.Text;
    }
    // No document was passed to the opener, so the CSV exports are written without being shown.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ExportCommands, TheTicketTableExportsToAWorksheet)
{
    // `command -v` exits non-zero when `soffice` is not on PATH, and the reader script needs it to
    // turn the worksheet into CSV.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "LibreOffice is missing (scripts/install-deps.sh installs it)";
    }
    Tmainfrm& window = Start();
    RunFromMenu("Export1", "Microsoft Excel", PathOf("out/tickets.xls"));
    const std::string written = window.mainexport->OutputFileName();
    ASSERT_TRUE(FileExists(written)) << written;
    const TCsvRows rows = ReadBack(written);
    EXPECT_EQ(Column(rows, "TICKETID"), std::vector<std::string>{"T-1"});
    // The worksheet is read back as UTF-8 after conversion, so this checks that the subject's
    // special characters survived both the Excel format and the conversion.
    EXPECT_EQ(Column(rows, "SUBJECT"), std::vector<std::string>{kTicketSubject});
}

TEST_F(ExportCommands, ByDefaultAnHtmlDocumentIsWrittenAndOpened)
{
    Tmainfrm& window = Start();
    // A null format leaves the format window's default choice. The queued save answer has an empty
    // name, and the last check shows that the dialog was never asked for.
    RunFromMenu("Export3", nullptr, std::string());
    ASSERT_EQ(opened_.size(), 1u);
    const std::string viewed = opened_[0].Target;
    // The document handed to the opener is the component's own output file.
    EXPECT_EQ(viewed, window.productexport->OutputFileName());
    EXPECT_EQ(ExtractFileExt(viewed), ".HTML");
    std::ifstream file(viewed, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(viewed);
    // The product name must appear as a table cell wrapped in `small` tags in the HTML document.
    EXPECT_NE(document.find("<TD><small>Alpha</small></TD>"), std::string::npos);
    // No save dialog was asked for.
    EXPECT_EQ(script_->Pending(), 1u);
}

TEST_F(ExportCommands, TheCodeTableHasNoExport)
{
    Tmainfrm& window = Start();
    auto* popup = window.Get<TPopupMenu>("codepopup");
    std::vector<std::string> captions;
    // Captions are collected in menu order, so an extra item or a moved one also fails the
    // comparison.
    for (int i = 0; i < popup->Items()->Count(); ++i) {
        captions.push_back(popup->Items()->Items(i)->Caption());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Administration"}));
    EXPECT_EQ(window.FindComponent("codeexport"), nullptr);
}

}  // namespace
