// The list, contact and code-database editors opened through the main window's commands on a
// real program folder: what they save, what they refuse, the delete confirmations, and the
// enciphered storage of contacts and code entries.

#include "AppTestSupport.h"
#include "MemoryDataSet.h"

#include "app/editors/RecordEditorHost.h"
#include "app/settings/Settings.h"
#include "app/editors/CodeEditor.h"
#include "app/editors/ListEditor.h"
#include "app/editors/ContactEditor.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Dereferences the field at `position` without a check, so the table must have that many fields.
TField& FieldOf(TDataSet& table, int position)
{
    return *table.Fields().Fields(position);
}

// Accepts the field enums used here (list, contact and code positions) as well as plain ints, and
// casts each to the int index.
template <class Position>
std::string TextOf(TDataSet& table, Position position)
{
    return FieldOf(table, static_cast<int>(position)).AsString();
}

// Copies the combo's items in order, so whole lists can be compared at once, including their order
// and any dropped duplicates.
std::vector<std::string> ItemsOf(TComboBox& combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo.Items().Count(); ++i) {
        items.push_back(combo.Items()[i]);
    }
    return items;
}

// Every test gets a fresh program folder whose data folders and table files exist before the
// window starts.
class RecordEditors : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
    }
    void TearDown() override
    {
        // The three editors are released here, before the base fixture's teardown runs.
        codeEditor.reset();
        listEditor.reset();
        contactEditor.reset();
        ProgramFolderTest::TearDown();
    }
    // Appends one record to a table file before the window opens it.
    void Seed(TTrackerTable kind, const std::function<void(TDataSet&)>& fill)
    {
        // The layout gives both the file name and the enciphered flag. Configuring the table with
        // that same flag writes the record in the form the window later reads.
        const TTrackerTableLayout& layout = TrackerTableLayout(kind);
        TXbSmartDBF table(nullptr);
        ConfigureTrackerTable(table, layout.Enciphered);
        table.DBFFileName = PathOf(std::string("databases/") + layout.FileName);
        table.Open();
        table.Append();
        fill(table);
        table.Post();
        // Closing here ends this reader's hold on the file before Start opens the same file for
        // the window.
        table.Close();
    }
    // The LISTNAME text comes from ListKindName, so the stored id and name always agree. The local
    // name defaults to empty and both flags default to off.
    void SeedListItem(TListKind kind, const std::string& item, const std::string& local = "", bool readOnly = false,
                      bool noDelete = false)
    {
        Seed(TTrackerTable::Lists, [&](TDataSet& t) {
            FieldOf(t, static_cast<int>(TListField::LISTID)).SetAsInteger(static_cast<int>(kind));
            FieldOf(t, static_cast<int>(TListField::LISTNAME)).SetAsString(ListKindName(kind));
            FieldOf(t, static_cast<int>(TListField::LISTITEM)).SetAsString(item);
            FieldOf(t, static_cast<int>(TListField::LOCALITEM)).SetAsString(local);
            FieldOf(t, static_cast<int>(TListField::READONLY)).SetAsBoolean(readOnly);
            FieldOf(t, static_cast<int>(TListField::NODELETE)).SetAsBoolean(noDelete);
        });
    }
    void SeedContact(const std::string& name)
    {
        Seed(TTrackerTable::Contacts, [&](TDataSet& t) {
            FieldOf(t, static_cast<int>(TContactField::NAME)).SetAsString(name);
        });
    }
    Tmainfrm& StartWithEditors()
    {
        // The globals are set to editors owned by this fixture, which the window's commands reach
        // through them. The null owner leaves each editor's lifetime to its unique_ptr.
        Tmainfrm& window = Start();
        codeEditor = std::make_unique<Tcodefrm>(nullptr);
        codefrm = codeEditor.get();
        listEditor = std::make_unique<Tlistfrm>(nullptr);
        listfrm = listEditor.get();
        contactEditor = std::make_unique<Tcontactfrm>(nullptr);
        contactfrm = contactEditor.get();
        return window;
    }
    // Runs `open` (a command that shows an editor modally) and `act` while the editor is shown;
    // `act` must close it. Fails when the editor was never shown.
    void WhileShown(TForm& editor, const std::function<void()>& act, const std::function<void()>& open)
    {
        bool shown = false;
        // Dropped when no modal loop ran it: a call left queued would run in a later test.
        QObject scope;
        // The single shot runs once the modal loop started inside `open` processes events. It sees
        // the editor shown, runs `act`, and then checks that the editor was closed.
        QTimer::singleShot(0, &scope, [&] {
            shown = editor.Visible();
            act();
            // If `act` left the editor up without a modal result, the check fails and the editor
            // is closed, so `open` still returns instead of blocking the test.
            if (editor.Visible() && editor.ModalResult() == TModalResult::mrNone) {
                ADD_FAILURE() << "the editor stayed open";
                editor.Close();
            }
        });
        // Blocks in the editor's modal loop until the editor closes.
        open();
        EXPECT_TRUE(shown);
    }
    // Clicks a button, tool button or menu item of the main window.
    void Click(const char* name)
    {
        // Menu items are not controls, so they are found by component name first; every other name
        // must resolve to a TControl.
        if (auto* item = dynamic_cast<TMenuItem*>(window_->FindComponent(name))) {
            item->Click();
        } else {
            window_->Get<TControl>(name)->Click();
        }
    }
    // The records the table shows (deleted ones are hidden).
    static int Shown(TDataSet& table)
    {
        int count = 0;
        // Walks from First to Eof and leaves the cursor at the end. Callers that need a row must
        // reposition afterwards.
        for (table.First(); !table.Eof(); table.Next()) {
            ++count;
        }
        return count;
    }

    std::unique_ptr<Tcodefrm> codeEditor;
    std::unique_ptr<Tlistfrm> listEditor;
    std::unique_ptr<Tcontactfrm> contactEditor;
};

// ---------------------------------------------------------------------------------------------
// List editor

TEST_F(RecordEditors, ListItemsSaveWithTheListKindOrAreRefused)
{
    struct TCase {
        const char* Opener;  // the command that opens the editor
        // −1 means the list name is typed; any other value picks that index in the name combo.
        int ChosenIndex;     // -1: the name is typed
        const char* TypedName;
        const char* Item;
        bool Saved;
        int ListId;
        const char* StoredName;
        bool IncorrectName;  // message 34
    };
    // Cases run in order against one table: three saves, then three refusals. Index 5 stores id 5
    // under "Status". A typed "legal status" is stored as "Legal Status". An unknown or empty name
    // shows the incorrect-name box. An empty item is refused without any box.
    const TCase cases[] = {
        {"addlist", 5, "", "Reopened", true, 5, "Status", false},
        {"btn_newlist", -1, "Department", "Sales", true, 16, "Department", false},
        {"newlist", -1, "legal status", "Freeware", true, 12, "Legal Status", false},
        {"addlist", -1, "Colour", "Red", false, 0, "", true},
        {"addlist", -1, "", "Orphan", false, 0, "", true},
        {"addlist", 1, "", "", false, 0, "", false},  // no item: nothing happens
    };
    Tmainfrm& window = StartWithEditors();
    int expectedCount = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Opener) + " " + c.TypedName + " " + c.Item);
        // Clears the recorded boxes, so Boxes holds only this case's messages.
        script_->ClearRecords();
        WhileShown(
            *listEditor,
            [&] {
                // In add mode the editor is not in edit state, the read-only flag is hidden, and
                // the list name can be chosen.
                EXPECT_FALSE(listEditor->editornot->Checked());
                EXPECT_FALSE(listEditor->readonly->Visible());
                EXPECT_TRUE(listEditor->listname->Enabled());
                if (c.ChosenIndex >= 0) {
                    listEditor->listname->SetItemIndex(c.ChosenIndex);
                } else {
                    listEditor->listname->SetText(c.TypedName);
                }
                listEditor->listitem->SetText(c.Item);
                // Written with bare LF; the stored comment is expected as "one\r\ntwo\r\n", with
                // CRLF line ends and a final line end added.
                listEditor->listcomment->Lines().SetText("one\ntwo");
                listEditor->btn_ok->Click();
                // A refused OK leaves the form visible. Cancel then closes it, so WhileShown does
                // not report an editor left open.
                if (listEditor->Visible()) {
                    listEditor->btn_cancel->Click();
                }
            },
            [&] { Click(c.Opener); });
        if (c.IncorrectName) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Incorrect data! Please check the List Name field!"});
        } else {
            EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        }
        expectedCount += c.Saved ? 1 : 0;
        // ASSERT stops the loop at once if a refused case wrote a row, since every later count
        // would be off.
        ASSERT_EQ(window.listdb->RecordCount(), expectedCount);
        if (c.Saved) {
            // Saved rows are appended, so the last record is the one just written.
            window.listdb->Last();
            EXPECT_EQ(FieldOf(*window.listdb, 0).AsInteger(), c.ListId);
            EXPECT_EQ(TextOf(*window.listdb, TListField::LISTNAME), c.StoredName);
            EXPECT_EQ(TextOf(*window.listdb, TListField::LISTITEM), c.Item);
            EXPECT_EQ(TextOf(*window.listdb, TListField::COMMENT), "one\r\ntwo\r\n");
            EXPECT_FALSE(FieldOf(*window.listdb, static_cast<int>(TListField::NODELETE)).AsBoolean());
        }
    }
}

TEST_F(RecordEditors, ChangingTheListNameEmptiesTheItem)
{
    StartWithEditors();
    listEditor->listitem->SetText("Sales");
    listEditor->listname->OnChange(listEditor->listname);
    EXPECT_EQ(listEditor->listitem->Text(), "");
}

TEST_F(RecordEditors, EditingAndExpertModeOfAReadOnlyItem)
{
    // One Status item is seeded read-only and deletable, with a local name, so both edit paths
    // have something to protect.
    SeedListItem(TListKind::Status, "Closed", "Geschlossen", true, false);
    Tmainfrm& window = StartWithEditors();
    // Puts the cursor on the only record, which the edit command then loads.
    window.listdb->First();

    // Plain edit: the flags stay hidden, the names of a read-only item cannot change.
    WhileShown(
        *listEditor,
        [&] {
            // In plain edit the read-only flag stays hidden yet loads as ticked, and both names
            // are locked; only the local name is changed.
            EXPECT_TRUE(listEditor->editornot->Checked());
            EXPECT_EQ(listEditor->listname->Text(), "Status");
            EXPECT_EQ(listEditor->listname->ItemIndex(), 5);
            EXPECT_EQ(listEditor->localname->Text(), "Geschlossen");
            EXPECT_FALSE(listEditor->readonly->Visible());
            EXPECT_TRUE(listEditor->readonly->Checked());
            EXPECT_FALSE(listEditor->listname->Enabled());
            EXPECT_FALSE(listEditor->listitem->Enabled());
            listEditor->localname->SetText("Zu");
            listEditor->btn_ok->Click();
        },
        [&] { Click("editlist"); });
    // Still one record: an edit rewrites the current row and does not append.
    ASSERT_EQ(window.listdb->RecordCount(), 1);
    EXPECT_EQ(TextOf(*window.listdb, TListField::LOCALITEM), "Zu");
    EXPECT_TRUE(FieldOf(*window.listdb, static_cast<int>(TListField::READONLY)).AsBoolean());

    // Expert mode shows the flags, which are then saved.
    WhileShown(
        *listEditor,
        [&] {
            // Expert mode shows both flags, and their new values are written back.
            EXPECT_TRUE(listEditor->readonly->Visible());
            EXPECT_TRUE(listEditor->nodelete->Visible());
            listEditor->readonly->SetChecked(false);
            listEditor->nodelete->SetChecked(true);
            listEditor->btn_ok->Click();
        },
        [&] { window.Get<TMenuItem>("OpenEntryinExpertMode1")->Click(); });
    ASSERT_EQ(window.listdb->RecordCount(), 1);
    EXPECT_FALSE(FieldOf(*window.listdb, static_cast<int>(TListField::READONLY)).AsBoolean());
    EXPECT_TRUE(FieldOf(*window.listdb, static_cast<int>(TListField::NODELETE)).AsBoolean());
    // The item text is unchanged after the expert edit.
    EXPECT_EQ(TextOf(*window.listdb, TListField::LISTITEM), "Closed");
}

TEST_F(RecordEditors, DeletingListItemsContactsAndCodeEntriesAsksFirst)
{
    // "High" is seeded undeletable and "Low" deletable, so the list cases cover both the refusal
    // and a real delete.
    SeedListItem(TListKind::Priority, "High", "", false, true);
    SeedListItem(TListKind::Priority, "Low");
    SeedContact("Ann");
    Seed(TTrackerTable::Code, [](TDataSet& t) { FieldOf(t, 0).SetAsString("Editor"); });
    Tmainfrm& window = StartWithEditors();
    const std::string sure = "Are you sure?";
    const std::string protectedEntry = "Protected entry! Deletion is not possible!";

    struct TCase {
        TDataSet* Table;
        int Record;
        const char* Button;
        TModalResult Answer;
        std::vector<std::string> Shown;
        int CountAfter;
    };
    // The cases share tables and run in order. Yes on the protected "High" shows a second box and
    // keeps 2 rows. No on "Low" keeps 2, Yes then leaves 1. The contact and the code entry go from
    // No to Yes, or straight to Yes.
    const TCase cases[] = {
        {window.listdb, 1, "deletelist", TModalResult::mrYes, {sure, protectedEntry}, 2},
        {window.listdb, 2, "deletelist", TModalResult::mrNo, {sure}, 2},
        {window.listdb, 2, "deletelist", TModalResult::mrYes, {sure}, 1},
        {window.contactdb, 1, "deletecontact", TModalResult::mrNo, {sure}, 1},
        {window.contactdb, 1, "deletecontact", TModalResult::mrYes, {sure}, 0},
        {window.codedb, 1, "deletecodebtn", TModalResult::mrYes, {sure}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        script_->ClearRecords();
        // Puts the table on the record the delete button acts on.
        c.Table->SetRecNo(c.Record);
        // Queues the answer the next confirmation box returns.
        script_->Answer(c.Answer);
        Click(c.Button);
        EXPECT_EQ(Boxes(), c.Shown);
        EXPECT_EQ(Shown(*c.Table), c.CountAfter);
    }
    EXPECT_FALSE(window.Get<TControl>("editlist")->Enabled());
    EXPECT_FALSE(window.Get<TControl>("deletecontact")->Enabled());
    // The add command for code entries stays enabled with the code table empty.
    EXPECT_TRUE(window.Get<TControl>("addcodebtn")->Enabled());
    window.listdb->First();
    // The protected item is the one that survived.
    EXPECT_EQ(TextOf(*window.listdb, TListField::LISTITEM), "High");
}

// ---------------------------------------------------------------------------------------------
// Contact editor

TEST_F(RecordEditors, ContactPickListsComeFromTheListsTable)
{
    // "developer" differs from "Developer" only in letter case, and only "Developer" has a local
    // name. The Company, Department and Status items show that each combo takes only its own kind.
    SeedListItem(TListKind::Job, "Developer", "Entwickler");
    SeedListItem(TListKind::Job, "developer");
    SeedListItem(TListKind::Job, "Tester");
    SeedListItem(TListKind::Company, "Acme");
    SeedListItem(TListKind::Department, "QA");
    SeedListItem(TListKind::Status, "Open");
    StartWithEditors();
    struct TCase {
        bool UseLocal;
        std::vector<std::string> Jobs;
    };
    // Without local names, "developer" is dropped as a case-insensitive repeat of "Developer".
    // With them, "Developer" shows as "Entwickler", so "developer" no longer collides.
    const TCase cases[] = {
        {false, {"Developer", "Tester"}},
        {true, {"Entwickler", "developer", "Tester"}},
    };
    for (const TCase& c : cases) {
        // The setting is written before each opening, and the lists are checked while that opening
        // is shown.
        WriteSetting(*SettingsIni, Setting::UseLocalListItem, c.UseLocal);
        WhileShown(
            *contactEditor,
            [&] {
                EXPECT_EQ(ItemsOf(*contactEditor->contactjob), c.Jobs);
                EXPECT_EQ(ItemsOf(*contactEditor->company), std::vector<std::string>{"Acme"});
                EXPECT_EQ(ItemsOf(*contactEditor->department), std::vector<std::string>{"QA"});
                // No country items were seeded, yet the combo holds this many, so the country list
                // does not come from the Lists table.
                EXPECT_EQ(contactEditor->country->Items().Count(), 241);
                contactEditor->btn_cancel->Click();
            },
            [&] { Click("addcontact"); });
    }
}

TEST_F(RecordEditors, AddListItemFromTheContactEditorRefillsItsLists)
{
    Tmainfrm& window = StartWithEditors();
    std::vector<std::string> jobs;
    WhileShown(
        *contactEditor,
        [&] {
            contactEditor->contactname->SetText("Carla");
            contactEditor->contactjob->SetText("Tes");
            // The list editor opens over the contact editor; its item is offered at once.
            QTimer::singleShot(0, [&] {
                listEditor->listname->SetItemIndex(static_cast<int>(TListKind::Job));
                listEditor->listitem->SetText("Tester");
                listEditor->btn_ok->Click();
            });
            // Returns only after the list editor closes. The job combo is then refilled with
            // "Tester" while the typed "Tes" stays in place.
            contactEditor->addlistitembtn->Click();
            jobs = ItemsOf(*contactEditor->contactjob);
            EXPECT_EQ(contactEditor->contactjob->Text(), "Tes");
            contactEditor->btn_cancel->Click();
        },
        [&] { Click("addcontact"); });
    EXPECT_EQ(jobs, std::vector<std::string>{"Tester"});
    // The new list item is kept even though the contact editor was cancelled.
    EXPECT_EQ(Shown(*window.listdb), 1);
    EXPECT_EQ(Shown(*window.contactdb), 0);
}

TEST_F(RecordEditors, ContactsAreStoredEncipheredAndReadBackThroughTheEngine)
{
    Tmainfrm& window = StartWithEditors();
    // The same name twice gives two contacts.
    for (const char* email : {"ann@example.org", "ann.other@example.org"}) {
        WhileShown(
            *contactEditor,
            [&] {
                EXPECT_TRUE(contactEditor->contactname->Enabled());
                contactEditor->contactname->SetText("Annabel Quistorp");
                contactEditor->contactjob->SetText("Developer");
                contactEditor->contactemail->SetText(email);
                contactEditor->contactphone->SetText("+49 30 1234");
                contactEditor->contactaddress->SetText("Hauptstrasse 1");
                contactEditor->company->SetText("Acme");
                contactEditor->department->SetText("QA");
                contactEditor->country->SetText("Germany");
                contactEditor->contactcomment->Lines().SetText("met at the fair");
                contactEditor->btn_ok->Click();
            },
            [&] { Click("btn_newcontact"); });
    }
    ASSERT_EQ(window.contactdb->RecordCount(), 2);

    // Editing keeps the name, which cannot be changed.
    window.contactdb->SetRecNo(2);
    WhileShown(
        *contactEditor,
        [&] {
            EXPECT_TRUE(contactEditor->editornot->Checked());
            EXPECT_FALSE(contactEditor->contactname->Enabled());
            EXPECT_EQ(contactEditor->contactemail->Text(), "ann.other@example.org");
            EXPECT_EQ(contactEditor->country->Text(), "Germany");
            contactEditor->contactphone->SetText("+49 30 9999");
            contactEditor->btn_ok->Click();
        },
        [&] { Click("editcontact"); });
    ASSERT_EQ(window.contactdb->RecordCount(), 2);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    // The window is freed before the file is read back from disk.
    FreeWindow();

    const std::string file = ReadFile("databases/Contacts.dbf");
    ASSERT_FALSE(file.empty());
    // None of these plain texts may appear in the file bytes.
    for (const char* plain : {"Annabel", "Quistorp", "example.org", "Hauptstrasse", "Germany"}) {
        EXPECT_EQ(file.find(plain), std::string::npos) << plain << " is readable on disk";
    }

    TXbSmartDBF table(nullptr);
    // Opening with the enciphered setting reads the stored values back as plain text.
    ConfigureTrackerTable(table, true);
    table.DBFFileName = PathOf("databases/Contacts.dbf");
    table.Open();
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    // The comment comes back with a trailing CRLF, and SPARE1 stays empty.
    const std::vector<std::pair<TContactField, std::string>> first = {
        {TContactField::NAME, "Annabel Quistorp"}, {TContactField::JOB, "Developer"},
        {TContactField::EMAIL, "ann@example.org"}, {TContactField::PHONE, "+49 30 1234"},
        {TContactField::ADDRESS, "Hauptstrasse 1"}, {TContactField::COMMENT, "met at the fair\r\n"},
        {TContactField::SPARE1, ""},               {TContactField::COMPANY, "Acme"},
        {TContactField::DEPARTMENT, "QA"},         {TContactField::COUNTRY, "Germany"},
    };
    for (const auto& [position, value] : first) {
        EXPECT_EQ(TextOf(table, position), value) << static_cast<int>(position);
    }
    table.Next();
    EXPECT_EQ(TextOf(table, TContactField::NAME), "Annabel Quistorp");
    EXPECT_EQ(TextOf(table, TContactField::EMAIL), "ann.other@example.org");
    EXPECT_EQ(TextOf(table, TContactField::PHONE), "+49 30 9999");
    table.Close();
}

// ---------------------------------------------------------------------------------------------
// Code-database editor

TEST_F(RecordEditors, CodeEntriesSaveTheirDatesAndOfferListsAndContacts)
{
    SeedListItem(TListKind::LegalStatus, "Licensed");
    SeedListItem(TListKind::RegistrationMode, "Online");
    SeedListItem(TListKind::Job, "Developer");
    SeedContact("Ann");
    SeedContact("Bob");
    // "ann" repeats "Ann" apart from letter case; the editor's contact list leaves it out.
    SeedContact("ann");
    Tmainfrm& window = StartWithEditors();
    // The list is filtered before the editor opens. The editor still offers every contact, and the
    // filter is found off afterwards.
    window.contactdb->SetFiltered(true);  // the editor offers every contact anyway

    const TDateTime installed = EncodeDate(2023, 5, 17);
    WhileShown(
        *codeEditor,
        [&] {
            EXPECT_FALSE(codeEditor->editornot->Checked());
            EXPECT_FALSE(codeEditor->installdate->Checked());
            EXPECT_FALSE(codeEditor->expirationdate->Checked());
            EXPECT_EQ(ItemsOf(*codeEditor->legalstatus), std::vector<std::string>{"Licensed"});
            EXPECT_EQ(ItemsOf(*codeEditor->registrationmode), std::vector<std::string>{"Online"});
            EXPECT_EQ(ItemsOf(*codeEditor->contactname), (std::vector<std::string>{"Ann", "Bob"}));
            codeEditor->appname->SetText("Image Viewer");
            codeEditor->installdate->SetDate(installed);
            codeEditor->installdate->SetChecked(true);
            // A date set on an unticked picker is stored as an empty field.
            codeEditor->expirationdate->SetDate(EncodeDate(2030, 1, 1));  // unticked: stored empty
            codeEditor->legalstatus->SetText("Licensed");
            codeEditor->registrationmode->SetText("Online");
            codeEditor->registrationcode->SetText("ABCD-1234");
            codeEditor->contactname->SetText("Bob");
            codeEditor->comment->Lines().SetText("site licence");
            codeEditor->okbtn->Click();
        },
        [&] { Click("addcodebtn"); });
    EXPECT_FALSE(window.contactdb->Filtered());
    ASSERT_EQ(window.codedb->RecordCount(), 1);
    window.codedb->First();
    // Position 1 holds the installation date and position 5 the expiration date, which stays null
    // because its picker was unticked.
    EXPECT_EQ(FieldOf(*window.codedb, 1).AsDateTime(), installed);
    EXPECT_TRUE(FieldOf(*window.codedb, 5).IsNull());
    EXPECT_EQ(TextOf(*window.codedb, TCodeField::REGCODE), "ABCD-1234");
    EXPECT_EQ(TextOf(*window.codedb, TCodeField::CONTACT), "Bob");
    EXPECT_EQ(TextOf(*window.codedb, TCodeField::COMMENT), "site licence\r\n");

    // Editing loads the dates by the picker rule; unticking the installation date empties it.
    WhileShown(
        *codeEditor,
        [&] {
            EXPECT_TRUE(codeEditor->editornot->Checked());
            EXPECT_TRUE(codeEditor->installdate->Checked());
            EXPECT_EQ(codeEditor->installdate->Date(), installed);
            EXPECT_FALSE(codeEditor->expirationdate->Checked());
            // An empty stored date loads as unticked and shows today's date.
            EXPECT_EQ(codeEditor->expirationdate->Date(), Date());
            // Unticking the installation date makes the save write that field as null.
            codeEditor->installdate->SetChecked(false);
            codeEditor->okbtn->Click();
        },
        [&] { Click("editcodebtn"); });
    ASSERT_EQ(window.codedb->RecordCount(), 1);
    EXPECT_TRUE(FieldOf(*window.codedb, 1).IsNull());
    EXPECT_EQ(TextOf(*window.codedb, TCodeField::APPNAME), "Image Viewer");

    // Without an application name nothing is saved and the editor stays open.
    WhileShown(
        *codeEditor,
        [&] {
            // OK with no application name is refused. The form stays visible, and Cancel then
            // closes it.
            codeEditor->okbtn->Click();
            EXPECT_TRUE(codeEditor->Visible());
            codeEditor->cancelbtn->Click();
        },
        [&] { Click("addcodebtn"); });
    EXPECT_EQ(window.codedb->RecordCount(), 1);
    FreeWindow();
    // The registration code must not appear as plain text in the file bytes.
    EXPECT_EQ(ReadFile("databases/Code.dbf").find("ABCD-1234"), std::string::npos);
}

TEST_F(RecordEditors, ManifestSettingInvertsAChangedCodeDate)
{
    StartWithEditors();
    // Points the editor's host at the test settings, so the WriteSetting calls below reach the
    // editor.
    codeEditor->Host.SettingsIni = SettingsIni;
    for (const bool manifest : {false, true}) {
        WriteSetting(*SettingsIni, Setting::UseManifest, manifest);
        codeEditor->expirationdate->SetChecked(true);
        // The change handler is called directly on a ticked picker. With the manifest setting on
        // it unticks the picker; with it off the tick stays.
        codeEditor->expirationdate->OnChange(codeEditor->expirationdate);
        EXPECT_EQ(codeEditor->expirationdate->Checked(), !manifest);
    }
}

// ---------------------------------------------------------------------------------------------
// A failed write leaves no pending record

TEST(RecordWrite, AFailureWhileWritingCancelsTheRecord)
{
    // An in-memory table with a single 20-character string field, so no file is involved.
    auto table = std::make_unique<TMemoryDataSet>(nullptr, std::vector<MemoryFieldSpec>{{"NAME", TFieldType::ftString, 20}});
    table->Open();
    // Covers both paths: an append (false) and an edit of an existing row (true).
    for (const bool editing : {false, true}) {
        // The writer's exception must reach the caller after WriteRecord has cancelled the pending
        // record.
        EXPECT_THROW(WriteRecord(*table, editing,
                                 [&] {
                                     FieldOf(*table, 0).SetAsString("half");
                                     throw EDatabaseError("write failed");
                                 }),
                     EDatabaseError);
        // Back in browse state means the half-written insert or edit was cancelled, not left
        // pending.
        EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
        // After the failed append there is no row. After the failed edit, the "kept" row from the
        // first pass is still there.
        EXPECT_EQ(table->RecordCount(), editing ? 1 : 0);
        if (!editing) {
            // Adds the row that the edit pass then fails to overwrite with "half".
            WriteRecord(*table, false, [&] { FieldOf(*table, 0).SetAsString("kept"); });
        }
    }
    table->First();
    // The failed edit left the stored value as it was.
    EXPECT_EQ(FieldOf(*table, 0).AsString(), "kept");
}

}  // namespace
