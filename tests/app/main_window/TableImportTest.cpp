// The main window's import of earlier tables and its "Open Database" command. The earlier tables
// are written by an outside writer (python3-dbf) with deleted records, a logical and a text
// completion flag and projects the tracker does not know; the imported table is read back by an
// outside reader (python3-dbfread), and the chosen file must come out byte for byte unchanged.
#include "AppTestSupport.h"
#include "TicketEditorSupport.h"

#include "app/settings/Settings.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Files.h"
#include "widgets/KitCustomButton.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr int P_NAME = static_cast<int>(TProductField::NAME);
constexpr int P_VERSION = static_cast<int>(TProductField::VERSION);
constexpr int C_NAME = static_cast<int>(TContactField::NAME);
constexpr int C_EMAIL = static_cast<int>(TContactField::EMAIL);
constexpr int T_ID = static_cast<int>(TTicketField::TICKETID);
constexpr int T_PRODUCT = static_cast<int>(TTicketField::PRODUCT);
constexpr int S_PARENT = static_cast<int>(TSubticketField::TICKETID);
constexpr int S_ID = static_cast<int>(TSubticketField::SUBID);
constexpr int S_COMPLETED = static_cast<int>(TSubticketField::COMPLETED);

// These two boxes close every import that gets as far as appending records.
const std::string kCreateProjects =
    "info: If you do not see any imported record(s) then you will need to create projects for the application(s)";
const std::string kRestart =
    "info: It is highly recommended to restart Zentivor before starting work with the imported record(s)!";

// The python3-dbf field list of a tracker table; `replace` gives some positions another
// definition, and `extra` is added after the last field.
std::string FieldSpec(TTrackerTable table, const std::vector<std::pair<int, std::string>>& replace = {},
                      const std::string& extra = "", size_t count = 0)
{
    const auto fields = TrackerTableLayout(table).Fields;
    std::string layout;
    // A count of zero takes every field of the layout; otherwise only the first `count`.
    for (size_t i = 0; i < (count == 0 ? fields.size() : count); ++i) {
        std::string field = std::string(fields[i].Name) + " ";
        switch (fields[i].Type) {
        case 'C': field += "C(" + std::to_string(fields[i].Width) + ")"; break;
        case 'N': field += "N(" + std::to_string(fields[i].Width) + "," + std::to_string(fields[i].Decimals) + ")"; break;
        default: field += fields[i].Type;
        }
        // Positions are zero-based; a matching entry replaces the whole definition, and a later
        // entry for the same position wins.
        for (const auto& [position, definition] : replace) {
            if (static_cast<size_t>(position) == i) {
                field = definition;
            }
        }
        layout += (layout.empty() ? "" : "; ") + field;
    }
    if (!extra.empty()) {
        layout += "; " + extra;
    }
    return layout;
}

class TableImport : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        // Folder holding the earlier tables that the tests import from.
        std::filesystem::create_directories(PathOf("old"));
        Ini().WriteString("Settings", "OpenSite", "1");
        // "Known" is the only project at start, so imported tickets of other products lead to
        // projects being created.
        FillTable(PathOf("databases/product.dbf"), TTrackerTable::Products, {{{P_NAME, "Known"}, {P_VERSION, "2.0"}}});
    }

    Tmainfrm& StartWithProjectList()
    {
        // The product lists are filled before the dialog records are cleared, so later checks see
        // only the boxes of the import itself.
        Tmainfrm& window = Start();
        window.FillProductLists();
        script_->ClearRecords();
        return window;
    }

    // Runs the import menu item with Yes to "Are you sure?" and `file` chosen.
    void Import(Tmainfrm& window, const char* item, const std::string& file)
    {
        // The answers are consumed in order: the Yes goes to the confirmation, then the OK with
        // `file` goes to the open dialog.
        script_->ClearRecords();
        script_->Answer(TModalResult::mrYes);
        script_->Answer(TDialogAnswer{TModalResult::mrOk, file, clBlack, 0});
        window.Get<TMenuItem>(item)->Click();
    }

    // The message boxes shown so far as "type: text" (the open dialogs left out).
    std::vector<std::string> MessageBoxes() const
    {
        std::vector<std::string> boxes;
        for (const TDialogRecord& record : script_->Records()) {
            if (record.Kind != TDialogKind::dkMessage) {
                continue;
            }
            // Only the three types the imports show are named; any other type appears as "other".
            const char* type = record.Type == TMsgDlgType::mtInformation    ? "info"
                               : record.Type == TMsgDlgType::mtConfirmation ? "confirm"
                               : record.Type == TMsgDlgType::mtError        ? "error"
                                                                             : "other";
            boxes.push_back(std::string(type) + ": " + record.Text);
        }
        return boxes;
    }

    std::string Python(const std::string& script)
    {
        bool ok = false;
        // Returns the script's output and fails the test, without stopping it, when the script did
        // not succeed.
        const std::string output = RunPython(script, ok);
        EXPECT_TRUE(ok) << output;
        return output;
    }
};

TEST_F(TableImport, TicketImportsCopyTheUndeletedRecordsAndLeaveTheSourceAlone)
{
    if (!HavePythonModule("dbf") || !HavePythonModule("dbfread")) {
        GTEST_SKIP() << "python3-dbf and python3-dbfread are needed";
    }
    // A ticket table of the previous generation (logical COMPLETED) and one of the generation
    // before (text COMPLETED, a text REPORTEDON, one field more than the 25 it contributes).
    Python("import dbf, datetime\n"
           "def make(name, layout, rows, deleted):\n"
           "    t = dbf.Table('" + PathOf("old/") + "' + name, layout, dbf_type='db3', codepage='cp1252')\n"
           "    t.open(dbf.READ_WRITE)\n"
           "    for row in rows:\n"
           "        t.append({k.lower(): v for k, v in row.items()})\n"
           "    for i in deleted:\n"
           "        dbf.delete(t[i])\n"
           "    t.close()\n"
           "make('Tickets.dbf', '" + FieldSpec(TTrackerTable::Tickets) + "', [\n"
           "    dict(TICKETID='T1', PRODUCT='Alpha', VERSION='1.0', COMPLETED=True, DETAILS='line one\\r\\nline two',\n"
           "         REPORTEDON=datetime.date(2024, 3, 5), WORKTIME=1.5),\n"
           "    dict(TICKETID='T2', PRODUCT='Beta', VERSION='2.1', COMPLETED=False),\n"
           "    dict(TICKETID='T3', PRODUCT='Gamma', COMPLETED=True),\n"
           "    dict(TICKETID='T4', PRODUCT='ALPHA', COMPLETED=None),\n"
           "    dict(TICKETID='T5', PRODUCT='Known')], [2])\n"
           "make('Maindb.dbf', '" +
           FieldSpec(TTrackerTable::Tickets, {{9, "REPORTEDON C(10)"}, {19, "COMPLETED C(5)"}}, "EXTRA C(10)", 25) +
           "', [\n"
           "    dict(TICKETID='M1', PRODUCT='Delta', COMPLETED='False', EXTRA='beyond'),\n"
           "    dict(TICKETID='M2', PRODUCT='Delta', COMPLETED='', REPORTEDON='not a date'),\n"
           "    dict(TICKETID='M3', PRODUCT='Epsilon', COMPLETED='x')], [2])\n");
    // The memo files are compared as well, since the import reads DETAILS from them.
    const std::vector<std::string> sources = {"old/Tickets.dbf", "old/Tickets.dbt", "old/Maindb.dbf", "old/Maindb.dbt"};
    std::vector<std::string> before;
    for (const std::string& name : sources) {
        // Raw file contents, kept for the byte-for-byte comparison after both imports.
        before.push_back(ReadFile(name));
    }

    Tmainfrm& window = StartWithProjectList();
    // The ticket grid shows one project; the imported tickets of other projects are appended
    // all the same.
    Tmainfrm::ApplyFilter(*window.maindb, "PRODUCT='Known'");
    const std::string project = " project automatically created! Please check and finalize this entry on the PROJECTS tab.";
    Import(window, "ImportZentivorv3xTICKETdatabase1", PathOf("old/Tickets.dbf"));
    // Alpha and Beta get a project each, T4's "ALPHA" none, T5's "Known" none, and the deleted T3
    // is not counted, leaving four records added.
    EXPECT_THAT(MessageBoxes(),
                ElementsAre("confirm: Are you sure?", "info: Alpha" + project, "info: Beta" + project,
                            "info: Update has been successfully finished! Record(s) added: 4", kCreateProjects,
                            kRestart));
    ASSERT_GE(script_->Records().size(), 2u);
    // The second record is the open dialog, started in the program folder.
    EXPECT_EQ(script_->Records()[1].Kind, TDialogKind::dkOpen);
    EXPECT_EQ(script_->Records()[1].Text, Folder());

    Import(window, "Import2xTrevassoMAINdatabase1", PathOf("old/Maindb.dbf"));
    // M1 and M2 are added and Delta is created once for both; M2's REPORTEDON text "not a date" is
    // the one field counted as not copied.
    EXPECT_THAT(MessageBoxes(), ElementsAre("confirm: Are you sure?", "info: Delta" + project,
                                            "info: Update has been successfully finished! Record(s) added: 2\r\n"
                                            "Record(s) with a field that could not be copied: 1",
                                            kCreateProjects, kRestart));
    EXPECT_TRUE(window.maindb->Active());
    EXPECT_EQ(window.maindb->Filter(), "PRODUCT='Known'");
    EXPECT_TRUE(window.maindb->Filtered());
    // The import table is closed again once the import ends.
    EXPECT_FALSE(window.importdb->Active());

    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_TRUE(ReadFile(sources[i]) == before[i]) << sources[i] << " was changed";
    }
    // The window is freed before the outside reader opens the tracker's own tables.
    FreeWindow();
    // Expected: no deleted records, T3 and M3 absent, T1's date, memo with CR LF and work time
    // kept, T4's missing flag read back as False, M1's text "False" as True and M2's empty text as
    // False; the new projects carry the version of their first ticket, Delta none.
    EXPECT_EQ(Python("from dbfread import DBF\n"
                     "t = DBF('" + PathOf("databases/Tickets.dbf") + "', encoding='cp1252')\n"
                     "print(len(t.deleted))\n"
                     "for r in t:\n"
                     "    print(r['TICKETID'], r['PRODUCT'], r['COMPLETED'], r['REPORTEDON'], repr(r['DETAILS']),\n"
                     "          r['WORKTIME'], repr(r['TESTRESULT']))\n"
                     "p = DBF('" + PathOf("databases/product.dbf") + "', encoding='cp1252')\n"
                     "print([(r['NAME'], r['VERSION']) for r in p])\n"),
              "0\n"
              "T1 Alpha True 2024-03-05 'line one\\r\\nline two' 1.5 None\n"
              "T2 Beta False None None None None\n"
              "T4 ALPHA False None None None None\n"
              "T5 Known False None None None None\n"
              "M1 Delta True None None None None\n"
              "M2 Delta False None None None None\n"
              "[('Known', '2.0'), ('Alpha', '1.0'), ('Beta', '2.1'), ('Delta', '')]\n");
}

TEST_F(TableImport, EngineWrittenSourcesAreImportedWithoutTheirDeletedRecords)
{
    // An earlier contact table, enciphered like the tracker's own, with its second record deleted.
    const std::string source = PathOf("old/Contacts.dbf");
    CreateTrackerTable(source, TTrackerTable::Contacts);
    FillTable(source, TTrackerTable::Contacts,
              {{{C_NAME, "Ann"}, {C_EMAIL, "ann@example.org"}}, {{C_NAME, "Bob"}}, {{C_NAME, "Cid"}}});
    {
        // A table object without an owner, configured like the tracker's tables, is used to delete
        // the second record, Bob.
        TXbSmartDBF table(nullptr);
        ConfigureTrackerTable(table, true);
        table.DBFFileName = source;
        table.Open();
        table.First();
        table.Next();
        table.Delete();
        table.Close();
    }
    // Taken after the deletion, so the comparison below covers the file as the import found it.
    const std::string before = ReadFile("old/Contacts.dbf");

    Tmainfrm& window = StartWithProjectList();
    Import(window, "ImportZentivorv3xCONTACTdatabase1", source);
    EXPECT_THAT(MessageBoxes(), ElementsAre("confirm: Are you sure?",
                                            "info: Update has been successfully finished! Record(s) added: 2",
                                            kCreateProjects, kRestart));
    EXPECT_TRUE(ReadFile("old/Contacts.dbf") == before);
    std::vector<std::string> names;
    for (window.contactdb->First(); !window.contactdb->Eof(); window.contactdb->Next()) {
        names.push_back(window.contactdb->Fields().Fields(C_NAME)->AsString() + " " +
                        window.contactdb->Fields().Fields(C_EMAIL)->AsString());
    }
    // Bob's deleted record is left out, and Cid comes through with an empty e-mail.
    EXPECT_THAT(names, ElementsAre("Ann ann@example.org", "Cid "));

    // Sub-tickets go into the sub-ticket table, filtered as at start-up, and their result is a
    // question box.
    const std::string subtickets = PathOf("old/Subtickets.dbf");
    CreateTrackerTable(subtickets, TTrackerTable::Subtickets);
    // The completion flags are written as "T" and "F" and read back below as True and False.
    FillTable(subtickets, TTrackerTable::Subtickets,
              {{{S_PARENT, "T1"}, {S_ID, "S1"}, {S_COMPLETED, "T"}}, {{S_PARENT, "T1"}, {S_ID, "S2"}, {S_COMPLETED, "F"}}});
    Import(window, "ImportZentivorv3xSUBTICKETdatabase1", subtickets);
    // Unlike the other imports, the result of the sub-ticket import comes as a confirmation box.
    EXPECT_THAT(MessageBoxes(), ElementsAre("confirm: Are you sure?",
                                            "confirm: Update has been successfully finished! Record(s) added: 2",
                                            kCreateProjects, kRestart));
    TXbSmartDBF& subdb = *window.subdb;
    EXPECT_EQ(subdb.Filter(), "TICKETID='START'");
    // The start-up filter is switched off so every imported sub-ticket can be walked.
    subdb.SetFiltered(false);
    names.clear();
    for (subdb.First(); !subdb.Eof(); subdb.Next()) {
        names.push_back(subdb.Fields().Fields(S_ID)->AsString() + " " + subdb.Fields().Fields(S_COMPLETED)->AsString());
    }
    EXPECT_THAT(names, ElementsAre("S1 True", "S2 False"));
}

TEST_F(TableImport, NothingIsImportedWithoutYesAFileAndAnOpenTarget)
{
    const std::string source = PathOf("old/Lists.dbf");
    CreateTrackerTable(source, TTrackerTable::Lists);
    FillTable(source, TTrackerTable::Lists, {{{static_cast<int>(TListField::LISTNAME), "Type"}}});
    WriteFile("old/broken.dbf", "not a table");

    struct TCase {
        const char* Name;
        TModalResult Question;
        TModalResult Dialog;
        std::string File;
        bool CloseTarget;
        std::vector<std::string> Boxes;
        // Number of non-message dialog records expected besides the boxes, that is, open dialogs
        // shown.
        size_t Dialogs;
    };
    const TCase cases[] = {
        {"No", TModalResult::mrNo, TModalResult::mrOk, source, false, {"confirm: Are you sure?"}, 0},
        {"cancelled", TModalResult::mrYes, TModalResult::mrCancel, source, false, {"confirm: Are you sure?"}, 1},
        {"missing file", TModalResult::mrYes, TModalResult::mrOk, PathOf("old/none.dbf"), false, {"confirm: Are you sure?"}, 1},
        {"closed target", TModalResult::mrYes, TModalResult::mrOk, source, true, {"confirm: Are you sure?"}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a new window, freed at the end of the loop body.
        Tmainfrm& window = StartWithProjectList();
        if (c.CloseTarget) {
            window.listdb->Close();
        }
        script_->Answer(c.Question);
        // An answer for the open dialog is queued only after Yes, since No ends the command before
        // any dialog.
        if (c.Question == TModalResult::mrYes) {
            script_->Answer(TDialogAnswer{c.Dialog, c.File, clBlack, 0});
        }
        window.Get<TMenuItem>("ImportZentivorv3xLISTdatabase1")->Click();
        EXPECT_EQ(MessageBoxes(), c.Boxes);
        // Boxes plus dialogs must account for every record, so nothing else was shown.
        EXPECT_EQ(script_->Records().size(), c.Boxes.size() + c.Dialogs);
        // A closed list table cannot be counted; for the others zero records proves nothing was
        // appended.
        if (!c.CloseTarget) {
            EXPECT_EQ(window.listdb->RecordCount(), 0);
        }
        FreeWindow();
    }

    // A file that is no table: the error is shown and the list table stays open.
    Tmainfrm& window = StartWithProjectList();
    Import(window, "ImportZentivorv3xLISTdatabase1", PathOf("old/broken.dbf"));
    const std::vector<std::string> boxes = MessageBoxes();
    // Exactly two boxes: the confirmation, then the error.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_THAT(boxes[1], ::testing::StartsWith("error: "));
    EXPECT_TRUE(window.listdb->Active());
    EXPECT_FALSE(window.importdb->Active());

    // The tracker's own ticket table chosen as the source: it is open exclusively, so the import
    // fails (the ticket imports leave the error to the application) and appends nothing.
    script_->Answer(TModalResult::mrYes);
    script_->Answer(TDialogAnswer{TModalResult::mrOk, PathOf("databases/Tickets.dbf"), clBlack, 0});
    // Here the exception reaches the caller of Click() instead of being shown as a box.
    EXPECT_THROW(window.Get<TMenuItem>("ImportZentivorv3xTICKETdatabase1")->Click(), Exception);
    EXPECT_TRUE(window.maindb->Active());
    // The ticket table was created empty in SetUp, so zero records means the failed import
    // appended none.
    EXPECT_EQ(window.maindb->RecordCount(), 0);
    EXPECT_FALSE(window.importdb->Active());
}

TEST_F(TableImport, OpenDatabaseSwitchesToAnotherTicketTableAndTheSubTicketsBesideIt)
{
    std::filesystem::create_directories(PathOf("other"));
    CreateTrackerTable(PathOf("other/Tickets.dbf"), TTrackerTable::Tickets);
    CreateTrackerTable(PathOf("other/Subtickets.dbf"), TTrackerTable::Subtickets);
    FillTable(PathOf("other/Tickets.dbf"), TTrackerTable::Tickets, {{{T_ID, "X1"}, {T_PRODUCT, "Other"}}});

    Tmainfrm& window = StartWithProjectList();
    // Only the file dialog is answered, as Open Database asks no confirmation first.
    script_->Answer(TDialogAnswer{TModalResult::mrOk, PathOf("other/Tickets.dbf"), clBlack, 0});
    window.Get<TKitButton>("btn_open")->Click();

    EXPECT_EQ(window.maindb->DBFFileName, PathOf("other/Tickets.dbf"));
    EXPECT_TRUE(window.maindb->Active());
    // Neither table keeps a filter after the switch.
    EXPECT_FALSE(window.maindb->Filtered());
    EXPECT_EQ(window.maindb->RecordCount(), 1);
    EXPECT_EQ(window.Get<TEdit>("dblocation")->Text(), PathOf("other/Tickets.dbf"));
    EXPECT_EQ(window.subdb->DBFFileName, PathOf("other/Subtickets.dbf"));
    EXPECT_TRUE(window.subdb->Active());
    EXPECT_FALSE(window.subdb->Filtered());
    EXPECT_EQ(window.Get<TEdit>("subdblocation")->Text(), PathOf("other/Subtickets.dbf"));
    // Adding stays possible for both tables, while editing, deleting and adding a sub-ticket are
    // expected to be disabled after the switch.
    for (const char* name : {"main_btn_add", "sub_btn_add"}) {
        EXPECT_TRUE(window.Get<TControl>(name)->Enabled()) << name;
    }
    for (const char* name : {"main_btn_edit", "main_btn_delete", "add_sub_btn", "sub_btn_edit", "sub_btn_delete"}) {
        EXPECT_FALSE(window.Get<TControl>(name)->Enabled()) << name;
    }
    // The stored path is relative to the program folder.
    EXPECT_EQ(Ini().ReadString("Database", "LastUsed", ""), "other/Tickets.dbf");
    ASSERT_FALSE(script_->Records().empty());
    // The file dialog starts in the databases folder, with a trailing slash.
    EXPECT_EQ(script_->Records()[0].Text, PathOf("databases") + "/");

    // Cancelled: the tables stay as they are.
    script_->Answer(TModalResult::mrCancel);
    window.Get<TKitButton>("btn_open")->Click();
    EXPECT_EQ(window.maindb->DBFFileName, PathOf("other/Tickets.dbf"));
    EXPECT_TRUE(window.maindb->Active());
}

}  // namespace
