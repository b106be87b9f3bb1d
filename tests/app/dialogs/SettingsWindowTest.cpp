// The settings window: reading every key into its control, OK writing them back (checked first),
// Cancel, the grid colour and language buttons, the connection types, the folder and table tests
// and the date-picker check; the written file is read back with Python's configparser.
#include "AppTestSupport.h"
#include "TicketEditorSupport.h"
#include "../../platform/rtl/TestEnvironment.h"

#include "app/dialogs/SettingsWindow.h"
#include "i18n/LangKit.h"
#include "platform/classes/PropertyPaths.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Files.h"
#include "widgets/KitDirForm.h"
#include "widgets/KitFolderDialogs.h"

#include <gmock/gmock.h>

#include <QImage>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a program folder holding every table and owns the settings window for one test.
class SettingsWindow : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
    }
    void TearDown() override
    {
        settings_.reset();
        ProgramFolderTest::TearDown();
        // The language core is global, so clearing its folder keeps a language loaded in one test
        // out of the next.
        GetLangCore()->SetLangsDir("");
    }

    Tsettingsfrm& Open()
    {
        // Start creates the main window, which the tests reach as window_.
        Start();
        settings_ = std::make_unique<Tsettingsfrm>(Application);
        settingsfrm = settings_.get();
        // FormShow fills the controls. The dialog records it leaves are cleared so each test sees
        // only its own.
        settings_->FormShow(settings_.get());
        script_->ClearRecords();
        return *settings_;
    }

    // Texts of the message boxes shown (dialogs left out).
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const TDialogRecord& record : script_->Records()) {
            if (record.Kind == TDialogKind::dkMessage) {
                texts.push_back(record.Text);
            }
        }
        return texts;
    }

    // [section] key=value lines of "Ovralun.ini" as configparser reads them (names lower case).
    std::string ReadBack(const std::string& keys)
    {
        bool ok = false;
        // configparser runs without interpolation so a "%" in a value stays as it is. The keys
        // text is pasted in as a Python tuple sequence, e.g. "('Settings','Closed'),
        // ('Database','Connection')". A single pair needs a trailing comma to stay a pair. Each
        // absent key prints None.
        std::string output = RunPython("import configparser\n"
                                       "c = configparser.ConfigParser(interpolation=None)\n"
                                       "c.read('" + PathOf("Ovralun.ini") + "', encoding='cp1252')\n"
                                       "for s, k in (" + keys + "):\n"
                                       "    print(s, k, repr(c.get(s, k, fallback=None)))\n",
                                       ok);
        // The assertion is non-fatal, so the caller still compares the output.
        EXPECT_TRUE(ok) << output;
        return output;
    }

    void SaveArtifact(const std::string& name)
    {
        EXPECT_TRUE(SaveTestArtifact(settings_->Grab(), name)) << name;
    }

    std::unique_ptr<Tsettingsfrm> settings_;
};

TEST_F(SettingsWindow, ShowsTheDefaultsAndOkWritesEveryKeyInTheFile)
{
    Tsettingsfrm& settings = Open();
    // No keys are in the file, so each control shows its default.
    EXPECT_EQ(settings.completedstatus->Text(), "Closed");
    EXPECT_EQ(settings.newstatus->Text(), "New (unconfirmed)");
    EXPECT_EQ(settings.approvedstatus->Text(), "Approved");
    EXPECT_EQ(settings.qanewstatus->Text(), "New");
    EXPECT_EQ(settings.backupfrequency->Text(), "20");
    EXPECT_EQ(settings.idflag->Text(), "#QZ#");
    EXPECT_TRUE(settings.confirmexit->Checked());
    EXPECT_FALSE(settings.backups->Checked());
    EXPECT_EQ(settings.conn->ItemIndex(), 0);
    EXPECT_FALSE(settings.definedbbtn1->Enabled());
    EXPECT_EQ(settings.dbaselocation->Text(), "databases");
    EXPECT_EQ(settings.colorbtn->ButtonLayout().ArrowColor(), clSilver);
    EXPECT_TRUE(settings.checkdate->Checked());
    // Saves one screenshot per page, numbered from 1.
    for (int i = 0; i < settings.pages->PageCount(); ++i) {
        settings.pages->SetActivePage(settings.pages->Pages(i));
        SaveArtifact("settingsfrm-page" + std::to_string(i + 1) + ".png");
    }

    settings.completedstatus->SetText("Done");
    settings.qanewstatus->SetText("Fresh");
    settings.backups->SetChecked(true);
    settings.hidesub->SetChecked(true);
    settings.confirmexit->SetChecked(false);
    settings.localitem->SetChecked(true);
    // The read-back below expects BackupFreq '20', so an empty box is written as the default
    // instead of being refused.
    settings.backupfrequency->SetText("");
    settings.idflag->SetText("#X#");
    settings.conn->SetItemIndex(1);  // runs connClick: the boxes empty, Define enabled
    EXPECT_EQ(settings.dbaselocation->Text(), "");
    EXPECT_TRUE(settings.definedbbtn1->Enabled());
    settings.dbaselocation->SetText("/srv/zentivor/db");
    settings.btn_okClick(&settings);
    // OK passes its checks and closes the window with mrOk.
    EXPECT_EQ(settings.ModalResult(), TModalResult::mrOk);
    EXPECT_FALSE(window_->Get<TTabSheet>("tab3")->TabVisible()) << "the tab switches apply at once";

    if (!HavePythonModule("configparser")) {
        GTEST_SKIP() << "python3 is not usable";
    }
    // GridColor and Language read back as None because only their buttons write them. BackupLoc
    // and AttachLoc are empty because the connection switch emptied their boxes. Connection is
    // '1', the item index chosen.
    EXPECT_EQ(ReadBack("('Settings','Closed'), ('Settings','New'), ('Settings','Approved'), ('Settings','QANew'), "
                       "('Settings','QASteps'), ('Settings','AutoQALevel'), ('Settings','SetBackup'), "
                       "('Settings','AutoHistory'), ('Settings','HideQuickStart'), ('Settings','HideSubTicket'), "
                       "('Settings','HideWorkTime'), ('Settings','HideContacts'), ('Settings','HideLists'), "
                       "('Settings','HideChangeLog'), ('Settings','HideCode'), ('Settings','RecordFreeze'), "
                       "('Settings','AskExit'), ('Settings','CheckUpdate'), ('Settings','UseManifest'), "
                       "('Settings','HideHints'), ('Settings','UseOnlyOpenVersion'), ('Settings','UseLocalListItem'), "
                       "('Settings','BackupFreq'), ('Settings','IDFlag'), ('Database','DbaseLoc'), "
                       "('Database','BackupLoc'), ('Database','AttachLoc'), ('Database','Connection'), "
                       "('Settings','GridColor'), ('Settings','Language')"),
              "Settings Closed 'Done'\nSettings New 'New (unconfirmed)'\nSettings Approved 'Approved'\n"
              "Settings QANew 'Fresh'\nSettings QASteps '0'\nSettings AutoQALevel '0'\nSettings SetBackup '1'\n"
              "Settings AutoHistory '0'\nSettings HideQuickStart '0'\nSettings HideSubTicket '1'\n"
              "Settings HideWorkTime '0'\nSettings HideContacts '0'\nSettings HideLists '0'\n"
              "Settings HideChangeLog '0'\nSettings HideCode '0'\nSettings RecordFreeze '0'\nSettings AskExit '0'\n"
              "Settings CheckUpdate '0'\nSettings UseManifest '0'\nSettings HideHints '0'\n"
              "Settings UseOnlyOpenVersion '0'\nSettings UseLocalListItem '1'\nSettings BackupFreq '20'\n"
              "Settings IDFlag '#X#'\nDatabase DbaseLoc '/srv/zentivor/db'\nDatabase BackupLoc ''\n"
              "Database AttachLoc ''\nDatabase Connection '1'\nSettings GridColor None\nSettings Language None\n");
}

TEST_F(SettingsWindow, ARefusedBackupFrequencyWritesNothing)
{
    Tsettingsfrm& settings = Open();
    settings.completedstatus->SetText("Done");
    // The values cover non-numeric text, zero, a negative number and trailing text.
    for (const char* frequency : {"abc", "0", "-3", "12x"}) {
        script_->ClearRecords();
        settings.backupfrequency->SetText(frequency);
        settings.btn_okClick(&settings);
        // Each refusal keeps ModalResult at mrNone and shows one message. Not even the Closed
        // status changed above is written, so the check comes before any write.
        EXPECT_EQ(settings.ModalResult(), TModalResult::mrNone) << frequency;
        ASSERT_EQ(Messages().size(), 1u) << frequency;
        EXPECT_THAT(Messages()[0], ::testing::HasSubstr("Backup frequency")) << frequency;
        EXPECT_EQ(Ini().ReadString("Settings", "Closed", "<none>"), "<none>") << frequency;
    }
    // A valid value, 3, is then accepted and written.
    settings.backupfrequency->SetText("3");
    settings.btn_okClick(&settings);
    EXPECT_EQ(Ini().ReadString("Settings", "BackupFreq", ""), "3");
}

TEST_F(SettingsWindow, CancelKeepsOnlyWhatTheColourAndLanguageButtonsWrote)
{
    // Copies the language files into the program folder so that the language button can load
    // German.
    for (const char* name : {"English.lng", "German.lng", "German.mes"}) {
        std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/language/" + name,
                                   PathOf(std::string("language/") + name));
    }
    Tsettingsfrm& settings = Open();
    settings.idflag->SetText("#CANCELLED#");
    // This is built before the language changes, so it keeps message 37 in the first language.
    const std::string colourSet = "clRed" + window_->Message(37);

    // The colour in the scripted answer is what the colour dialog returns.
    script_->Answer(TDialogAnswer{TModalResult::mrOk, {}, clRed, 0});
    // The button writes GridColor at once, sets the arrow colour and recolours each listed grid.
    settings.colorbtnClick(&settings);
    EXPECT_EQ(Ini().ReadString("Settings", "GridColor", ""), "clRed");
    EXPECT_EQ(settings.colorbtn->ButtonLayout().ArrowColor(), clRed);
    for (TDBGrid* grid : {window_->productgrid, window_->maingrid, window_->subgrid, window_->listgrid,
                          window_->contactgrid, window_->workgrid, window_->codegrid}) {
        EXPECT_EQ(grid->Color(), clRed) << grid->Name();
    }

    // The file dialog's answer is the German .lng path.
    script_->Answer(TDialogAnswer{TModalResult::mrOk, PathOf("language/German.lng"), clBlack, 0});
    settings.langbtnClick(&settings);
    EXPECT_EQ(Ini().ReadString("Settings", "Language", ""), "German.lng");
    // The .mes name follows the chosen file: German.lng gives German.mes.
    EXPECT_EQ(Ini().ReadString("Settings", "LanguageMes", ""), "German.mes");
    // Both windows' captions and the message table are translated at once.
    EXPECT_EQ(GetPropertyPathText(*window_, "tab1.Caption").value_or(""), "PROJEKTE");
    EXPECT_EQ(GetPropertyPathText(settings, "btn_cancel.Caption").value_or(""), "Abbrechen");
    EXPECT_EQ(window_->Message(3), "Sind Sie sicher?");
    // The second expected text reads message 37 after the switch, so it is in German, unlike
    // colourSet.
    EXPECT_THAT(Messages(), ::testing::ElementsAre(colourSet, "German.lng" + window_->Message(37)));

    // Cancel closes with mrCancel and does not write the ID flag typed at the start. The two keys
    // the buttons wrote stay in the file.
    settings.btn_cancelClick(&settings);
    EXPECT_EQ(settings.ModalResult(), TModalResult::mrCancel);
    EXPECT_EQ(Ini().ReadString("Settings", "IDFlag", "<none>"), "<none>");
}

TEST_F(SettingsWindow, EachTestReportsOnlyItsOwnFileOrFolder)
{
    // Without product.dbf, its test shows message 35, while the tables that are present show
    // message 36.
    std::filesystem::remove(PathOf("databases/product.dbf"));
    Tsettingsfrm& settings = Open();
    const std::string databases = Folder() + "databases/";
    // Each command is paired with the only message it must show: a message text followed by the
    // full path it checked.
    const struct {
        void (Tsettingsfrm::*test)(TObject*);
        std::string text;
    } cases[] = {
        {&Tsettingsfrm::TestTICKETDatabase1Click, window_->Message(36) + databases + "Tickets.dbf"},
        {&Tsettingsfrm::TestPRODUCTDatabase1Click, window_->Message(35) + databases + "product.dbf"},
        {&Tsettingsfrm::TestCODEDatabase1Click, window_->Message(36) + databases + "Code.dbf"},
        {&Tsettingsfrm::TestBackupFolder1Click, window_->Message(36) + Folder() + "backup"},
        {&Tsettingsfrm::TestAttachmentsFolder1Click, "Test successful  " + Folder() + "attachments"},
    };
    for (const auto& c : cases) {
        script_->ClearRecords();
        (settings.*c.test)(&settings);
        EXPECT_THAT(Messages(), ::testing::ElementsAre(c.text));
    }
    // A local connection takes the box as the folder itself.
    settings.conn->SetItemIndex(1);
    settings.attachmentlocation->SetText(Folder() + "nowhere");
    script_->ClearRecords();
    settings.TestAttachmentsFolder1Click(&settings);
    EXPECT_THAT(Messages(), ::testing::ElementsAre(window_->Message(35) + Folder() + "nowhere"));
}

TEST_F(SettingsWindow, DefaultLocationEmptiesWhatIsNotThereAndDefineChoosesAFolder)
{
    // Tickets.dbf is missing. After the round trip to index 1 and back to 0, the database box is
    // empty and its Define button is enabled, while the backup box keeps "backup" and its button
    // stays disabled.
    std::filesystem::remove(PathOf("databases/Tickets.dbf"));
    Tsettingsfrm& settings = Open();
    settings.conn->SetItemIndex(1);
    settings.conn->SetItemIndex(0);
    EXPECT_EQ(settings.dbaselocation->Text(), "");
    EXPECT_TRUE(settings.definedbbtn1->Enabled());
    EXPECT_EQ(settings.backuplocation->Text(), "backup");
    EXPECT_FALSE(settings.definedbbtn2->Enabled());

    // The folder windows are answered through their own lists: `choose` runs once one is shown,
    // and a window it leaves open is cancelled.
    std::function<void(TKitDirForm&)> choose;
    // Queues choose for the next event-loop pass, after the folder window is shown. A modal window
    // that choose leaves without a result is cancelled, so the define call returns.
    auto whenShown = [&choose](TKitDirForm* form) {
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(0, [form, &choose] {
            choose(*form);
            if (form->Modal() && form->ModalResult() == TModalResult::mrNone) {
                form->SetModalResult(TModalResult::mrCancel);
            }
        });
    };
    // A network location: the browser lists the shares the desktop has mounted.
    settings.conn->SetItemIndex(2);
    // XDG_RUNTIME_DIR points into the test folder for the variable's lifetime, so the network
    // browser looks for gvfs mounts there.
    const TestEnvironmentVariable runtime("XDG_RUNTIME_DIR", Folder() + "runtime");
    // The mount's folder name carries the server and the share, and the browser is expected to
    // list it as "tracker on fileserver" under "Network".
    const std::string share = Folder() + "runtime/gvfs/smb-share:server=fileserver,share=tracker/zentivor";
    std::filesystem::create_directories(share);
    settings.BrowseDlg[0]->OnInit = [&](TObject*) { whenShown(dynamic_cast<TKitDirForm*>(settings.BrowseDlg[0]->Form())); };
    std::vector<std::string> listed;
    choose = [&](TKitDirForm& form) {
        // Records each entry of the directory list, then selects the share and presses OK.
        for (int i = 0; i < form.DirectoryList->Count(); ++i) listed.push_back(form.DirectoryList->Items(i));
        settings.BrowseDlg[0]->SetSelectedFolder(share);
        form.OKButton->Click();
    };
    settings.definedbbtn1Click(&settings);
    EXPECT_EQ(listed, (std::vector<std::string>{"Network", "tracker on fileserver"}));
    EXPECT_EQ(settings.dbaselocation->Text(), share);
    // The network connection sets the browse-for-computer option on this dialog.
    EXPECT_TRUE(settings.BrowseDlg[0]->HasOption(TKitBrowseDlgOption::doBrowseForComputer));
    // A local connection takes only a folder that is there and can be read.
    settings.conn->SetItemIndex(1);
    const std::string chosen = Folder() + "chosen backup";
    std::filesystem::create_directories(chosen);
    // For the local connection the backup folder is chosen through DirDlg[1], whose customize
    // event passes its form as the sender.
    settings.DirDlg[1]->OnCustomize = [&](TObject* sender) { whenShown(dynamic_cast<TKitDirForm*>(sender)); };
    choose = [&](TKitDirForm& form) {
        form.DirectoryList->SetDirectory(chosen);
        form.OKButton->Click();
    };
    settings.definedbbtn2Click(&settings);
    EXPECT_EQ(settings.backuplocation->Text(), chosen);
    const std::string gone = Folder() + "gone backup";
    std::filesystem::create_directories(gone);
    // The folder is removed after it is chosen and before OK. OK is then refused with a warning,
    // and whenShown cancels the window that stays open.
    choose = [&](TKitDirForm& form) {
        form.DirectoryList->SetDirectory(gone);
        std::filesystem::remove(gone);
        form.OKButton->Click();
    };
    script_->ClearRecords();
    settings.definedbbtn2Click(&settings);  // refused with a warning, then cancelled
    EXPECT_EQ(settings.backuplocation->Text(), chosen);
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with position 0 checks that the message starts with the IO-Error text.
    EXPECT_EQ(Messages()[0].rfind("IO-Error!\r", 0), 0u);
}

TEST_F(SettingsWindow, TheDatePickerCheck)
{
    Tsettingsfrm& settings = Open();
    // The check shows message 38 while the picker box is ticked and message 39 once it is
    // unticked.
    settings.chechstatebtnClick(&settings);
    settings.checkdate->SetChecked(false);
    settings.chechstatebtnClick(&settings);
    EXPECT_THAT(Messages(), ::testing::ElementsAre(window_->Message(38), window_->Message(39)));
    settings.setmanifest->SetChecked(true);  // its click ticks the picker
    EXPECT_TRUE(settings.checkdate->Checked());
    // The change handler is called by hand; with the manifest box ticked it leaves the picker
    // unticked.
    settings.checkdateChange(settings.checkdate);
    EXPECT_FALSE(settings.checkdate->Checked()) << "with the manifest box ticked a change is turned back";
}

TEST_F(SettingsWindow, TheSettingsButtonAndUserPreferencesOpenItModally)
{
    Tsettingsfrm& settings = Open();
    // One command is a menu item and the other a control, so FindComponent and the cast choose
    // which Click runs.
    for (const char* command : {"btn_settings", "userPreferences1"}) {
        bool shown = false;
        // Runs inside the modal loop the command enters. It records whether the window is shown
        // modally, then cancels it so the command returns.
        QTimer::singleShot(0, [&] {
            shown = settings.Visible() && settings.Modal();
            settings.btn_cancelClick(&settings);
        });
        if (auto* item = dynamic_cast<TMenuItem*>(window_->FindComponent(command))) {
            item->Click();
        } else {
            window_->Get<TControl>(command)->Click();
        }
        EXPECT_TRUE(shown) << command;
        EXPECT_FALSE(settings.Visible()) << command;
    }
}

}  // namespace
