// The tracker in another language: the language and message table chosen in the settings at
// start-up, switching while the windows are open, the shipped language files against every
// window's form description, and the fit of the translated texts.
#include "AppTestSupport.h"
#include "TextFit.h"

#include "app/editors/WorkTimeEditor.h"
#include "app/dialogs/SettingsWindow.h"
#include "app/dialogs/ProjectOwnershipDialog.h"
#include "app/dialogs/CustomFilterDialog.h"
#include "app/editors/TicketEditor.h"
#include "app/editors/SubTicketEditor.h"
#include "app/editors/CodeEditor.h"
#include "app/editors/ProjectEditor.h"
#include "app/editors/ListEditor.h"
#include "app/editors/ContactEditor.h"
#include "dbf/XbDBFDataSet.h"
#include "export/ExExport.h"
#include "export/ExExportProgress.h"
#include "export/ExExportSelect.h"
#include "export/GtDBFind.h"
#include "export/GtDBFindForm.h"
#include "export/GtDBGSet.h"
#include "export/GtDBGSetForm.h"
#include "i18n/LangKit.h"
#include "platform/classes/FormParser.h"
#include "platform/classes/FormResources.h"
#include "platform/classes/PropertyPaths.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/DBGrids.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"

#include <gmock/gmock.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <set>

namespace {

// The path points into the source tree, not the test's program folder; SetUp copies the shipped
// language files from here, and the last checks of EveryKeyResolvesAndEveryWindowTextHasAKey read
// the message files straight from here.
std::string SourceLanguageFile(const std::string& name)
{
    return std::string(ZV_SOURCE_DIR) + "/resources/language/" + name;
}

// A picture that cannot be saved is reported as a non-fatal failure naming the file, so the test
// still runs its remaining checks.
void SaveArtifact(const QImage& picture, const std::string& name)
{
    EXPECT_TRUE(SaveTestArtifact(picture, name)) << name;
}

std::string Caption(TComponent& root, const std::string& path)
{
    return GetPropertyPathText(root, path).value_or("<none>");
}

// Each test gets a program folder with its data folders and all tables, OpenSite set in the
// settings, and English.lng, German.lng and German.mes in its language folder; tests add their own
// settings before calling Start.
class Language : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        MakeDataFolders();
        MakeAllTables();
        Ini().WriteString("Settings", "OpenSite", "1");
        // copy_file with its default options fails if the target already exists, so SetUp relies
        // on a language folder that starts without these three files.
        for (const char* name : {"English.lng", "German.lng", "German.mes"}) {
            std::filesystem::copy_file(SourceLanguageFile(name), PathOf(std::string("language/") + name));
        }
    }
    void TearDown() override
    {
        // The editor windows made by Editor are destroyed here, before the base fixture's own
        // teardown runs.
        editors_.clear();
        ProgramFolderTest::TearDown();
        // The core outlives the test: leave it without a language, as a fresh start finds it.
        GetLangCore()->SetLangsDir("");
    }

    template <class TWindow>
    TWindow& Editor()
    {
        // Each call makes a new window with no owner, so two calls for the same class give two
        // windows; the window takes the texts of whatever language is current when it is made.
        auto window = std::make_unique<TWindow>(nullptr);
        TWindow& reference = *window;
        // The fixture keeps ownership until TearDown, so the returned reference stays valid for
        // the whole test; TWindow must derive from TForm to fit in editors_.
        editors_.push_back(std::move(window));
        return reference;
    }

    std::vector<std::unique_ptr<TForm>> editors_;
};

// German is chosen for both the window texts and the message table before Start. AskExit is set so
// that closing the window asks its question, which the test then reads back.
TEST_F(Language, StartsInTheChosenLanguageAndSwitchesBackWhileTheWindowsAreOpen)
{
    Ini().WriteString("Settings", "Language", "German.lng");
    Ini().WriteString("Settings", "LanguageMes", "German.mes");
    Ini().WriteString("Settings", "AskExit", "1");
    Tmainfrm& window = Start();
    auto& ticket = Editor<Tmainissuefrm>();

    // Each row names the component its path starts from, a dotted property path and the text
    // expected in each language; the same rows are checked once in German and again after
    // switching to English.
    const struct {
        TComponent* root;
        const char* path;
        const char* german;
        const char* english;
    } texts[] = {
        {&window, "tab1.Caption", "PROJEKTE", "PROJECTS"},
        {&window, "tab18.Caption", "CODE-DATENBANK", "CODE DATABASE"},
        {&window, "btn_exit.Caption", "Beenden", "Exit"},
        {&window, "btn_exit.Hint", "Zentivor beenden", "Close Zentivor"},
        {&window, "File1.Caption", "Datei", "File"},
        {&window, "Help1.Caption", "Hilfe", "Help"},
        {&window, "sb_panel.Panels.Items(0).Text", "HAUPT", "MAIN"},
        {&window, "projectgrid.Columns.Items(0).Title.Caption", "Name", "NAME"},
        {&window, "maingridsetup.Caption", "Tabelle einrichten", "Grid setup"},
        {&window, "subfind.Caption", "Datensatzsuche", "Record search"},
        {&window, "mainexport.Messages.ExportCaption", "&Exportieren", "&Export"},
        {&window, "workexport.Messages.DocumentFilter.Comma", "CSV (durch Kommas getrennt)", "CSV (Comma delimited)"},
        {&ticket, "Caption", "Ticket", "Ticket Form"},
        {&ticket, "lb_subject.Caption", "Betreff", "Subject"},
        {&ticket, "btn_cancel.Caption", "Abbrechen", "Cancel"},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(Caption(*text.root, text.path), text.german) << text.path;
    }
    EXPECT_EQ(window.Message(3), "Sind Sie sicher?");
    EXPECT_EQ(window.Message(61), "Kein offener Datensatz gefunden!");
    SaveArtifact(window.Grab(), "mainfrm-german.png");
    SaveArtifact(ticket.Grab(), "mainissuefrm-german.png");

    // The question at closing is the language's.
    script_->Answer(TModalResult::mrNo);
    // The answer No is scripted before closing; the one recorded box must carry the German
    // question from German.mes.
    CloseWindow();
    EXPECT_THAT(Boxes(), ::testing::ElementsAre("Sind Sie sicher?"));

    // Only the window texts switch with the current language; the English message table is loaded
    // by a separate call before Message(3) is checked.
    window.LanguageManager()->SetCurrentLang("English");
    ASSERT_TRUE(window.LoadMessageFile(PathOf("language/English.mes")));
    for (const auto& text : texts) {
        EXPECT_EQ(Caption(*text.root, text.path), text.english) << text.path;
    }
    EXPECT_EQ(window.Message(3), "Are you sure?");
    SaveArtifact(window.Grab(), "mainfrm-english.png");
    SaveArtifact(ticket.Grab(), "mainissuefrm-english.png");
}

// Only the .lng file is chosen here, so the texts checked come from the window language alone.
TEST_F(Language, TheSearchSetupAndExportWindowsSpeakTheLanguage)
{
    Ini().WriteString("Settings", "Language", "German.lng");
    Tmainfrm& window = Start();
    EXPECT_EQ(window.mainfind->Caption, "Datensatzsuche");
    EXPECT_EQ(window.codegridsetup->Caption, "Tabelle einrichten");
    // All seven exporters of the main window must carry the German save title and HTML filter
    // name.
    for (TExDataSetExport* exporter : {window.mainexport, window.subexport, window.productexport, window.projectexport,
                                       window.listexport, window.contactexport, window.workexport}) {
        EXPECT_EQ(exporter->Messages.SaveTitle, "Dokument speichern") << exporter->Name();
        EXPECT_EQ(exporter->Messages.DocumentFilter.HTML, "HTML-Dokumente") << exporter->Name();
    }

    // The export's own windows take their texts from those options, whole.
    Tfrm_Selection& selection = window.contactexport->SelectionWindow();
    // Prepare runs before any caption is read; the captions checked afterwards are the German
    // texts of the export options.
    selection.Prepare();
    EXPECT_EQ(selection.Caption(), "Exportieren");
    EXPECT_EQ(selection.btn_Selection->Caption(), "&Exportieren");
    EXPECT_EQ(selection.btn_Cancel->Caption(), "&Abbrechen");
    EXPECT_EQ(selection.rdo_View->Caption(), "Nur &ansehen");
    EXPECT_EQ(selection.rdo_File->Caption(), "In &Datei exportieren");
    // CutTexts lists the texts that do not fit their controls, so an empty result means every
    // German text shows whole.
    EXPECT_THAT(CutTexts(selection), ::testing::IsEmpty());
    const TExMessagesOptions& messages = window.contactexport->Messages;
    Tfrm_ProgressForm& progress = window.contactexport->ProgressWindow();
    // The progress window is laid out from the exporter's own message options, the same ones the
    // selection window used.
    progress.Arrange(messages.Width, messages.Height, messages.Caption, messages.Text, 10);
    EXPECT_THAT(CutTexts(progress), ::testing::IsEmpty());
    SaveArtifact(selection.Grab(), "export-selection-german.png");
    SaveArtifact(progress.Grab(), "export-progress-german.png");

    // The record search and grid setup windows, made while German is current, speak it.
    auto& find = Editor<TfrmFind>();
    EXPECT_EQ(find.rbAllFields->Caption(), "in allen Feldern");
    EXPECT_EQ(find.cbMode->Items()[2], "An beliebiger Stelle");
    auto& setup = Editor<TfrmGridSetup>();
    EXPECT_EQ(Caption(setup, "lblTitleColor.Caption"), "Hintergrund:");
    // A whole item list reads as one text with each item ended by CR LF, the last one included.
    EXPECT_EQ(Caption(setup, "cbDataAlignment.Items.Strings"), "links\r\nrechts\r\nzentriert\r\n");
    SaveArtifact(find.Grab(), "find-german.png");
    SaveArtifact(setup.Grab(), "gridsetup-german.png");

    // Back in English.
    window.LanguageManager()->SetCurrentLang("English");
    EXPECT_EQ(window.mainfind->Caption, "Record search");
    EXPECT_EQ(window.contactexport->Messages.ViewOnly, "&View only");
}

TEST_F(Language, MissingFilesFallBackToEnglishAndShortMessageFilesKeepTheBuiltInLines)
{
    // Klingon.lng is never written to the language folder, so the start has to fall back to
    // English.
    Ini().WriteString("Settings", "Language", "Klingon.lng");
    // An old message file: only the first five lines.
    WriteFile("language/Short.mes", "Zentivor\r\nMeldungen\r\nKurz\r\nWirklich?\r\nGel\xF6scht: \r\n");
    Ini().WriteString("Settings", "LanguageMes", "Short.mes");
    Tmainfrm& window = Start();
    EXPECT_EQ(window.LanguageManager()->CurrentLang(), "English");
    EXPECT_EQ(Caption(window, "tab1.Caption"), "PROJECTS");
    // Messages are numbered from zero by line: the fourth line of Short.mes is Message(3).
    // Message(16) and Message(61) lie past its five lines and keep the built-in English text.
    EXPECT_EQ(window.Message(3), "Wirklich?");
    EXPECT_EQ(window.Message(16), "Database connection failed! (TICKETDB)");
    EXPECT_EQ(window.Message(61), "There is no incomplete record found!");
}

TEST_F(Language, ABrokenLanguageFileStartsTheProgramWithWhatItCanUse)
{
    // Each line breaks a rule in its own way: an unclosed quote, a non-boolean value, a key
    // without a value, an unknown component, data and connection properties, a column index past
    // the grid's columns, and a section header without its closing bracket.
    WriteFile("language/Broken.lng", "[Tmainfrm]\r\n"
                                     "tab1.Caption='unclosed\r\n"
                                     "tab2.Caption='Zwei'\r\n"
                                     "tab3.Visible=Sometimes\r\n"
                                     "tab4.Caption\r\n"
                                     "no.such.component.Caption='x'\r\n"
                                     "maindb.DBFFileName='/tmp/elsewhere.dbf'\r\n"
                                     "maindb.Active=False\r\n"
                                     "maincon.Enabled=False\r\n"
                                     "maingrid.Columns.Items(99).Title.Caption='x'\r\n"
                                     "[Tmainfrm\r\n");
    Ini().WriteString("Settings", "Language", "Broken.lng");
    Tmainfrm& window = Start();
    // The start shows no message box. tab1 ends empty and tab2 takes its text, while tab3, the
    // table and the connection keep the state the program gives them.
    EXPECT_THAT(Boxes(), ::testing::IsEmpty());
    EXPECT_EQ(Caption(window, "tab1.Caption"), "");
    EXPECT_EQ(Caption(window, "tab2.Caption"), "Zwei");
    EXPECT_EQ(Caption(window, "tab3.Visible"), "True");
    EXPECT_TRUE(window.maindb->Active());
    EXPECT_THAT(window.maindb->DBFFileName, ::testing::EndsWith("Tickets.dbf"));
    EXPECT_EQ(Caption(window, "maincon.Enabled"), "True") << "a language never reaches the data";
}

// Every key of a shipped language file leads to a property of its window, and every caption,
// hint, column title, status panel text and item list that a window's form description gives has
// a key, so no text stays untranslated. Left out: the main window's own caption (the program
// sets title and version once it has started) and the hidden, empty history list of the ticket
// editor.
class LanguageFiles : public Language {
protected:
    // Keys are stored in upper case so that a lookup ignores case; duplicate keys collapse into
    // one entry.
    static std::set<std::string> Keys(TCustomIniFile& file, const std::string& section)
    {
        TStringList keys;
        file.ReadSection(section, keys);
        std::set<std::string> present;
        for (int i = 0; i < keys.Count(); ++i) {
            present.insert(AnsiUpperCase(keys[i]));
        }
        return present;
    }

    // The walk gives the root's properties no prefix and every other object only its own name, so
    // a control nested deep in the form still yields a flat path such as "tab1.Caption", matching
    // how the language files name keys.
    static void CollectTexts(const TFormObject& object, bool isRoot, std::vector<std::string>& paths)
    {
        const std::string prefix = isRoot ? std::string() : object.name + ".";
        for (const TFormProperty& property : object.properties) {
            const TFormValue& value = property.value;
            // Only non-empty string captions and hints count, and the main window's own caption is
            // skipped. Item lists count even when empty, except the one named addhistory.
            if ((property.path == "Caption" || property.path == "Hint") && value.kind == TFormValue::Kind::String &&
                !value.text.empty() && !(isRoot && object.className == "Tmainfrm")) {
                paths.push_back(prefix + property.path);
            } else if (property.path == "Items.Strings" && object.name != "addhistory") {
                paths.push_back(prefix + property.path);
            } else if (value.kind == TFormValue::Kind::Collection &&
                       (property.path == "Columns" || property.path == "Panels")) {
                // Every grid column needs a title key whether or not the description sets one: the
                // second column of projectgrid gives "projectgrid.Columns.Items(1).Title.Caption".
                // A status panel counts only when its Text is non-empty.
                for (size_t i = 0; i < value.items.size(); ++i) {
                    const std::string item = prefix + property.path + ".Items(" + std::to_string(i) + ").";
                    if (property.path == "Columns") {
                        paths.push_back(item + "Title.Caption");
                    }
                    for (const TFormProperty& itemProperty : value.items[i].properties) {
                        if (property.path == "Panels" && itemProperty.path == "Text" && !itemProperty.value.text.empty()) {
                            paths.push_back(item + "Text");
                        }
                    }
                }
            }
        }
        for (const TFormObject& child : object.children) {
            CollectTexts(child, false, paths);
        }
    }

    // The check runs both ways: every key in the window's section must resolve to a property, and
    // every text the form description gives must have a key. A failed ASSERT here leaves only this
    // call, so the test goes on with the next window or file.
    void Check(TForm& window, const std::string& languageFile)
    {
        TMemIniFile file(PathOf("language/" + languageFile));
        // A window's section in a language file is named after its class.
        const std::string section = window.ClassName();
        TStringList keys;
        file.ReadSection(section, keys);
        ASSERT_GT(keys.Count(), 0) << section << " in " << languageFile;
        for (int i = 0; i < keys.Count(); ++i) {
            EXPECT_TRUE(static_cast<bool>(ResolveTranslatablePath(window, keys[i])))
                << languageFile << " [" << section << "] " << keys[i] << " leads nowhere";
        }
        const TFormResource* resource = FindFormResource(section);
        ASSERT_NE(resource, nullptr) << section;
        std::vector<std::string> texts;
        CollectTexts(ParseFormText(resource->text, resource->fileName), true, texts);
        const std::set<std::string> present = Keys(file, section);
        for (const std::string& path : texts) {
            // Both sides are upper-cased, so a key matches its path regardless of case.
            EXPECT_TRUE(present.count(AnsiUpperCase(path)) > 0)
                << languageFile << " [" << section << "] has no key " << path;
        }
    }
};

// The main window and twelve more windows, thirteen in all, are each checked against both shipped
// language files.
TEST_F(LanguageFiles, EveryKeyResolvesAndEveryWindowTextHasAKey)
{
    Tmainfrm& window = Start();
    std::vector<TForm*> windows = {&window,
                                   &Editor<Tmainissuefrm>(),
                                   &Editor<Tsubissuefrm>(),
                                   &Editor<Tcodefrm>(),
                                   &Editor<Tproductfrm>(),
                                   &Editor<Tlistfrm>(),
                                   &Editor<Tcontactfrm>(),
                                   &Editor<Tworkfrm>(),
                                   &Editor<Tsettingsfrm>(),
                                   &Editor<Townerfrm>(),
                                   &Editor<Tfilterfrm>(),
                                   &Editor<TfrmFind>(),
                                   &Editor<TfrmGridSetup>()};
    for (const char* file : {"English.lng", "German.lng"}) {
        for (TForm* form : windows) {
            Check(*form, file);
        }
    }
    // The two files hold the same keys in the same order.
    TMemIniFile english(PathOf("language/English.lng"));
    TMemIniFile german(PathOf("language/German.lng"));
    EXPECT_EQ(english.Text().size() > 0, true);
    TStringList sections;
    english.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList englishKeys;
        TStringList germanKeys;
        english.ReadSection(sections[i], englishKeys);
        german.ReadSection(sections[i], germanKeys);
        // Comparing the whole key lists as text checks the key names and their order together,
        // section by section, for the sections English.lng holds.
        EXPECT_EQ(englishKeys.Text(), germanKeys.Text()) << sections[i];
    }
    // Every message has its German line.
    EXPECT_EQ(ReadFileContents(SourceLanguageFile("German.mes")).size() > 0, true);
    TStringList germanMessages;
    germanMessages.LoadFromFile(SourceLanguageFile("German.mes"));
    TStringList englishMessages;
    englishMessages.LoadFromFile(SourceLanguageFile("English.mes"));
    // The German message file must have as many lines as the English one, since messages are
    // looked up by line number.
    EXPECT_EQ(germanMessages.Count(), englishMessages.Count());
}

TEST_F(LanguageFiles, GermanTextsShowWhole)
{
    Ini().WriteString("Settings", "Language", "German.lng");
    // The main window comes from Start, and its about box is reached through window_, the window
    // Start made.
    EXPECT_THAT(CutTexts(Start()), ::testing::IsEmpty()) << "Tmainfrm";
    EXPECT_THAT(CutTextsOfAboutBox(*window_), ::testing::IsEmpty()) << "about box";
    EXPECT_THAT(CutTexts(Editor<Tmainissuefrm>()), ::testing::IsEmpty()) << "Tmainissuefrm";
    EXPECT_THAT(CutTexts(Editor<Tsubissuefrm>()), ::testing::IsEmpty()) << "Tsubissuefrm";
    EXPECT_THAT(CutTexts(Editor<Tcodefrm>()), ::testing::IsEmpty()) << "Tcodefrm";
    EXPECT_THAT(CutTexts(Editor<Tproductfrm>()), ::testing::IsEmpty()) << "Tproductfrm";
    EXPECT_THAT(CutTexts(Editor<Tlistfrm>()), ::testing::IsEmpty()) << "Tlistfrm";
    EXPECT_THAT(CutTexts(Editor<Tcontactfrm>()), ::testing::IsEmpty()) << "Tcontactfrm";
    EXPECT_THAT(CutTexts(Editor<Tworkfrm>()), ::testing::IsEmpty()) << "Tworkfrm";
    auto& settings = Editor<Tsettingsfrm>();
    // Each settings page is made active in turn before CutTexts is asked about the window.
    for (int i = 0; i < settings.pages->PageCount(); ++i) {
        settings.pages->SetActivePage(settings.pages->Pages(i));
        EXPECT_THAT(CutTexts(settings), ::testing::IsEmpty()) << "Tsettingsfrm page " << i;
    }
    EXPECT_THAT(CutTexts(Editor<Townerfrm>()), ::testing::IsEmpty()) << "Townerfrm";
    EXPECT_THAT(CutTexts(Editor<Tfilterfrm>()), ::testing::IsEmpty()) << "Tfilterfrm";
    EXPECT_THAT(CutTexts(Editor<TfrmFind>()), ::testing::IsEmpty()) << "TfrmFind";
    EXPECT_THAT(CutTexts(Editor<TfrmGridSetup>()), ::testing::IsEmpty()) << "TfrmGridSetup";
}

}  // namespace
