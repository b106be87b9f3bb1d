// Translation of a window from a language file: path shapes, value kinds, what a language file
// may not reach, language changes while the window is open, the languages folder, the locks
// and the replacement of built-in strings.
#include "GuiTestSupport.h"

#include "i18n/LangKit.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyPaths.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DBTypes.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/DataControlsRegistration.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/GuiRegistration.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The window every test opens: a panel holding a label, a group box with its own font, a button, a
// combo box with two items, a grid whose second column has no title caption, an open dialog with
// design file values, a data source, a translator naming the manager declared after it, and that
// manager with resource strings switched off. Tests compare against these design values to see
// that refused keys left them untouched, for example FileName 'design.lng' and the columns'
// FieldName 'NAME'.
constexpr const char* kDescription = R"(object langtestfrm: Tlangtestfrm
  Caption = 'Design caption'
  object grp1: TPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 100
    object lb_product: TLabel
      Caption = 'Product'
    end
  end
  object grp5: TGroupBox
    Caption = 'Group'
    Font.Name = 'DejaVu Sans'
  end
  object btn_ok: TButton
    Caption = 'OK'
    Hint = 'Saves'
  end
  object listname: TComboBox
    Items.Strings = (
      'Type'
      'Category')
  end
  object maingrid: TDBGrid
    Options = [dgTitles, dgRowLines]
    Columns = <
      item
        FieldName = 'NAME'
        Title.Caption = 'NAME'
      end
      item
        FieldName = 'VERSION'
      end>
  end
  object opendlg: TOpenDialog
    FileName = 'design.lng'
    InitialDir = 'design'
  end
  object source: TDataSource
  end
  object translator: TLangTranslator
    Manager = manager
  end
  object manager: TLangManager
    TranslateResourceStrings = False
  end
end
)";

// Its ClassName is the same word the tests write as the language file section header,
// [Tlangtestfrm].
class Tlangtestfrm : public TForm {
public:
    // The description is read while the window is built, so every component it names exists as
    // soon as the constructor returns.
    explicit Tlangtestfrm(TComponent* owner) : TForm(owner) { LoadFormText(kDescription, "Tlangtestfrm.form"); }
    const char* ClassName() const noexcept override { return "Tlangtestfrm"; }
    // Registers the class under its name with TForm as its base; SetUp calls it before any window
    // is built.
    static void RegisterClass() { TClassRegistration<Tlangtestfrm, TForm>("Tlangtestfrm"); }

    // Searches only the components this window owns, by name. It gives nullptr when no component
    // has that name or it is not a T, which is how the refusal test sees that no button was
    // renamed.
    template <class T>
    T* Get(const std::string& name) const
    {
        return dynamic_cast<T*>(FindComponent(name));
    }
    std::string Text(const std::string& path) { return GetPropertyPathText(*this, path).value_or("<none>"); }
};

// Each test gets its own empty languages folder and leaves the shared core with no folder set.
class LangKit : public ::testing::Test {
protected:
    // The class registrations come first because the description names grid, data, dialog and
    // language kit classes.
    void SetUp() override
    {
        TestApplication();
        RegisterWindowClasses();
        RegisterDataControlClasses();
        RegisterLangKitClasses();
        Tlangtestfrm::RegisterClass();
        // The folder is named after the running test. Removing it before creating it again drops
        // files left by an earlier run, which would otherwise show up in the checked language
        // lists.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zv-langkit-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // The core is global to the process, so its folder is cleared before the files go;
        // otherwise the next test would start scanning a removed folder.
        GetLangCore()->SetLangsDir("");
        std::filesystem::remove_all(folder_);
    }

    // Ends in a slash because the manager keeps its folder in that form; tests compare LangsDir()
    // against this string.
    std::string Folder() const { return folder_.string() + "/"; }
    // The name may hold a subfolder, as "Lang/North.lng" does; a failed write fails the test.
    void WriteLanguage(const std::string& name, const std::string& text) const
    {
        ASSERT_TRUE(WriteFileAtomically(Folder() + name, text));
    }
    // The window, then the languages folder and language (the window is translated when the
    // language becomes current, as a window that is open while the user switches).
    std::unique_ptr<Tlangtestfrm> Open(const std::string& language)
    {
        // The window is built before a language is current, so the translation seen comes from the
        // language change and not from reading the description.
        auto window = std::make_unique<Tlangtestfrm>(nullptr);
        TLangManager* manager = window->Get<TLangManager>("manager");
        manager->SetLangsDir(Folder());
        manager->SetCurrentLang(language);
        return window;
    }

    // Removed and rebuilt for each test in SetUp, removed again in TearDown.
    std::filesystem::path folder_;
};

TEST_F(LangKit, EveryPathShapeReachesItsProperty)
{
    // Quoting rules at work: a doubled quote inside quotes gives one quote, and #13#10 between
    // quoted pieces adds CR LF. The list value is comma separated, with the trailing comma adding
    // an empty item. grp1.lb_product reaches the label through its parent, and btn_ok.Left gets a
    // value that is not a number.
    WriteLanguage("Test.lng", "[Tlangtestfrm]\r\n"
                              "Caption='Fenster'\r\n"
                              "btn_ok.Caption='Ja, ''gut'''\r\n"
                              "btn_ok.Hint='Zeile 1'#13#10'Zeile 2'\r\n"
                              "grp5.Font.Name='Liberation Serif'\r\n"
                              "grp5.Font.Size=12\r\n"
                              "grp1.lb_product.Caption='Produkt'\r\n"
                              "listname.Items.Strings='Art mit Blank', Kategorie,\r\n"
                              "maingrid.Columns.Items(0).Title.Caption='Name'\r\n"
                              "maingrid.Columns.Items(1).Width=77\r\n"
                              "grp1.Visible=False\r\n"
                              "btn_ok.Left=x\r\n");
    auto window = Open("Test");
    // Each list item reads back followed by CR LF, so the two items plus the empty one give "Art
    // mit Blank\r\nKategorie\r\n\r\n". The label is read by its own name to show the parent-path
    // key reached the same component.
    const std::pair<const char*, const char*> expected[] = {
        {"Caption", "Fenster"},
        {"btn_ok.Caption", "Ja, 'gut'"},
        {"btn_ok.Hint", "Zeile 1\r\nZeile 2"},
        {"grp5.Font.Name", "Liberation Serif"},
        {"grp5.Font.Size", "12"},
        {"lb_product.Caption", "Produkt"},
        {"listname.Items.Strings", "Art mit Blank\r\nKategorie\r\n\r\n"},
        {"maingrid.Columns.Items(0).Title.Caption", "Name"},
        {"maingrid.Columns.Items(1).Width", "77"},
        {"grp1.Visible", "False"},
        {"btn_ok.Left", "0"},  // not a number: 0
    };
    for (const auto& [path, text] : expected) {
        EXPECT_EQ(window->Text(path), text) << path;
    }
}

TEST_F(LangKit, AChildControlIsFoundThroughItsParent)
{
    // A label that the window does not own, placed on grp1: only the child-control search
    // reaches it.
    WriteLanguage("Test.lng", "[Tlangtestfrm]\r\ngrp1.loose.Caption='Lose'\r\nloose.Caption='Nie'\r\n");
    // No language is current yet, so the label can be attached before any translation runs.
    auto window = std::make_unique<Tlangtestfrm>(nullptr);
    auto loose = std::make_unique<TLabel>(nullptr);
    loose->SetName("loose");
    loose->SetParent(window->Get<TPanel>("grp1"));
    loose->SetCaption("Loose");
    // Making the language current translates the window, and the translation now sees the label
    // under grp1.
    TLangManager* manager = window->Get<TLangManager>("manager");
    manager->SetLangsDir(Folder());
    manager->SetCurrentLang("Test");
    // The bare key loose.Caption='Nie' comes after the parent-path key in the file, so "Lose"
    // surviving shows the bare name did not reach a label the window does not own.
    EXPECT_EQ(loose->Caption(), "Lose");
    loose.reset();
}

TEST_F(LangKit, EveryPublishedPropertyOfASimpleKindIsSet)
{
    // Colours, switches, numbers and texts of components and of the objects they hold.
    WriteLanguage("Test.lng", "[Tlangtestfrm]\r\n"
                              "btn_ok.Color=$0000FF\r\n"
                              "btn_ok.ShowHint=True\r\n"
                              "btn_ok.Enabled=False\r\n"
                              "btn_ok.Cursor=crHandPoint\r\n"
                              "btn_ok.Tag=7\r\n"
                              "listname.DropDownCount=12\r\n"
                              "maingrid.FixedColor=16711680\r\n"
                              "maingrid.Columns.Items(1).Title.Font.Color=255\r\n"
                              "opendlg.Filter='Sprachdateien (*.lng)|*.lng'\r\n"
                              "opendlg.Title='\xD6" "ffnen'\r\n"
                              "manager.TranslateResourceStrings=True\r\n");
    // Colours come back as decimal numbers, so $0000FF reads as 255. Cursor values stay
    // identifiers, and a byte above 127 in the title passes through unchanged.
    auto window = Open("Test");
    const std::pair<const char*, const char*> expected[] = {
        {"btn_ok.Color", "255"},
        {"btn_ok.ShowHint", "True"},
        {"btn_ok.Enabled", "False"},
        {"btn_ok.Cursor", "crHandPoint"},
        {"btn_ok.Tag", "7"},
        {"listname.DropDownCount", "12"},
        {"maingrid.FixedColor", "16711680"},
        {"maingrid.Columns.Items(1).Title.Font.Color", "255"},
        {"opendlg.Filter", "Sprachdateien (*.lng)|*.lng"},
        {"opendlg.Title", "\xD6" "ffnen"},
        {"manager.TranslateResourceStrings", "True"},
    };
    for (const auto& [path, text] : expected) {
        EXPECT_EQ(window->Text(path), text) << path;
    }
    // The manager's switch was set on the shared core by the file, so it is switched off again
    // before the next test.
    GetLangCore()->SetTranslateResourceStrings(false);
}

TEST_F(LangKit, ALanguageFileNeverReachesSetsFilesFieldsDataReferencesOrEvents)
{
    // Names, file names and folders, references to other components, fields, data sets and data
    // sources, events, sets (well-formed or not), and misspelt values are skipped; the keys after
    // them still apply.
    WriteLanguage("Test.lng", "[Tlangtestfrm]\r\n"
                              "btn_ok.Name='renamed'\r\n"
                              "opendlg.FileName='/etc/passwd'\r\n"
                              "opendlg.InitialDir='/etc'\r\n"
                              "opendlg.DefaultExt='sh'\r\n"
                              "translator.Manager.CurrentLang='Other'\r\n"
                              "manager.CurrentLang='Other'\r\n"
                              "manager.LangsDir='/etc'\r\n"
                              "maingrid.Columns.Items(0).FieldName='SECRET'\r\n"
                              "source.Enabled=False\r\n"
                              "btn_ok.OnClick=Anything\r\n"
                              "btn_ok.PopupMenu=Anything\r\n"
                              "grp5.Font.Name.Length=3\r\n"
                              "lb_product.Alignment=taMiddle\r\n"
                              "grp5.Font.Style=[fsBold,fsBlinking]\r\n"
                              "grp1.Anchors=akLeft\r\n"
                              "btn_ok.Font.Style=[ fsBold , fsItalic ]\r\n"
                              "btn_ok.Anchors=[]\r\n"
                              "maingrid.Options=[dgEditing, dgIndicator]\r\n"
                              "nothing.Caption='x'\r\n"
                              "maingrid.Columns.Items(9).Title.Caption='x'\r\n"
                              "listname.Items.Count=3\r\n"
                              "btn_ok.Caption='Still applied'\r\n");
    // A file for Other exists so that a refused CurrentLang key can be told apart from a language
    // change that fails for want of a file.
    WriteLanguage("Other.lng", "[Tlangtestfrm]\r\nCaption='Other'\r\n");
    auto window = Open("Test");
    // The Name key was refused, so the button keeps its design name and no component is called
    // "renamed".
    EXPECT_EQ(window->Get<TButton>("renamed"), nullptr);
    EXPECT_NE(window->Get<TButton>("btn_ok"), nullptr);
    EXPECT_EQ(window->Text("opendlg.FileName"), "design.lng");
    EXPECT_EQ(window->Text("opendlg.InitialDir"), "design");
    // The design has no DefaultExt, and 'sh' was refused, so it stays empty.
    EXPECT_EQ(window->Text("opendlg.DefaultExt"), "");
    EXPECT_EQ(GetLangCore()->CurrentLang(), "Test");
    EXPECT_EQ(GetLangCore()->LangsDir(), Folder());
    EXPECT_EQ(window->Text("maingrid.Columns.Items(0).FieldName"), "NAME");
    EXPECT_EQ(window->Text("source.Enabled"), "True");
    // A misspelt enumeration value is skipped, and the label keeps its default alignment.
    EXPECT_EQ(window->Text("lb_product.Alignment"), "taLeftJustify");
    // A set is refused even when only one member is unknown: fsBold is not applied alongside
    // fsBlinking.
    EXPECT_EQ(window->Text("grp5.Font.Style"), "[]");
    // A set without brackets leaves the design anchors as they were.
    EXPECT_EQ(window->Text("grp1.Anchors"), "[akLeft,akTop]");
    // Well-formed sets are refused too, whether with spaces, empty or naming known options.
    EXPECT_EQ(window->Text("btn_ok.Font.Style"), "[]");
    EXPECT_EQ(window->Text("btn_ok.Anchors"), "[akLeft,akTop]");
    EXPECT_EQ(window->Text("maingrid.Options"), "[dgTitles,dgRowLines]");
    // Items.Count cannot be set, so the design list of two items stays.
    EXPECT_EQ(window->Text("listname.Items.Strings"), "Type\r\nCategory\r\n");
    // The last key is applied after all the refused ones, so refusals do not end the section.
    EXPECT_EQ(window->Text("btn_ok.Caption"), "Still applied");
    // The resolver itself turns these paths down, including one through a component reference
    // (translator.Manager) that the file never tried.
    for (const char* refused : {"btn_ok.Name", "opendlg.FileName", "opendlg.InitialDir", "manager.CurrentLang",
                                "manager.LangsDir", "maingrid.Columns.Items(0).FieldName", "source.Enabled",
                                "btn_ok.OnClick", "btn_ok.PopupMenu", "translator.Manager.Caption",
                                "btn_ok.Font.Style", "btn_ok.Anchors", "maingrid.Options"}) {
        EXPECT_FALSE(static_cast<bool>(ResolveTranslatablePath(*window, refused))) << refused;
    }
}

TEST_F(LangKit, ALanguageChangeRetranslatesTheOpenWindow)
{
    // A byte above 127 inside the value must come back unchanged.
    WriteLanguage("German.lng", "[Tlangtestfrm]\r\nbtn_ok.Caption='\xDC" "bernehmen'\r\n");
    WriteLanguage("English.lng", "[Tlangtestfrm]\r\nbtn_ok.Caption='OK'\r\n");
    WriteLanguage("Tiny.lng", "[Tlangtestfrm]\r\nbtn_ok.Caption=x\r\n");
    // Switching between files in turn; each change retranslates the already open window.
    auto window = Open("German");
    EXPECT_EQ(window->Text("btn_ok.Caption"), "\xDC" "bernehmen");
    TLangManager* manager = window->Get<TLangManager>("manager");
    manager->SetCurrentLang("english");  // the list is matched without regard to case
    EXPECT_EQ(window->Text("btn_ok.Caption"), "OK");
    manager->SetCurrentLang("Tiny");
    EXPECT_EQ(window->Text("btn_ok.Caption"), "") << "one character without quotes gives an empty caption";
    manager->SetCurrentLang("Klingon");
    EXPECT_EQ(manager->CurrentLang(), "Tiny") << "a language without a file changes nothing";

    // A second window loaded while a language is current is translated as it loads.
    auto second = std::make_unique<Tlangtestfrm>(nullptr);
    // A window built while Tiny is current is translated as it is read, so its caption is already
    // empty.
    EXPECT_EQ(second->Text("btn_ok.Caption"), "");
    // File names are listed sorted, with their case and without their extension.
    EXPECT_EQ(GetLangCore()->Languages(), (std::vector<std::string>{"English", "German", "Tiny"}));
}

TEST_F(LangKit, FolderAndLanguageEventsAndTheFallback)
{
    WriteLanguage("Beta.lng", "[Tlangtestfrm]\r\nCaption='Beta'\r\n");
    // An upper-case extension still counts as a language file. The sort ignores case, so "alpha"
    // comes before "Beta" even though a byte order would put 'B' first.
    WriteLanguage("alpha.LNG", "[Tlangtestfrm]\r\nCaption='Alpha'\r\n");
    auto window = std::make_unique<Tlangtestfrm>(nullptr);
    TLangManager* manager = window->Get<TLangManager>("manager");

    std::vector<std::string> seen;
    // Records every folder change about to happen and cancels only the change to the missing
    // folder.
    manager->LangsDirChanging = [&](TObject*, const std::string&, const std::string& next, bool& cancel) {
        seen.push_back("dir " + next);
        cancel = next == "/no/such/folder/";
    };
    // Records old and new language, and cancels only a switch to Beta.
    manager->CurrentLangChanging = [&](TObject*, const std::string& old, const std::string& next, bool& cancel) {
        seen.push_back("lang " + old + ">" + next);
        cancel = next == "Beta";
    };
    int translations = 0;
    manager->AfterAllTranslate = [&](TObject*) { ++translations; };

    // The language chosen by this fallback raises no language change event, as the recorded list
    // below shows.
    manager->SetLangsDir(Folder());
    // Nothing was current: the first language of the sorted list is taken.
    EXPECT_EQ(manager->CurrentLang(), "alpha");
    EXPECT_EQ(window->Caption(), "Alpha");
    EXPECT_EQ(translations, 1);

    manager->SetCurrentLang("Beta");
    EXPECT_EQ(manager->CurrentLang(), "alpha") << "cancelled";

    const std::string withoutSlash = Folder().substr(0, Folder().size() - 1);
    // The changing event still fires for the same folder without its slash, as the recorded list
    // shows, but nothing is scanned again.
    manager->SetLangsDir(withoutSlash);
    EXPECT_EQ(translations, 1) << "the same folder is no change: no rescan";
    EXPECT_EQ(manager->LangsDir(), Folder());

    manager->SetLangsDir("/no/such/folder/");
    EXPECT_EQ(manager->LangsDir(), Folder()) << "cancelled";
    // A cancelled change is still recorded, since the handler sees it before cancelling.
    EXPECT_EQ(seen, (std::vector<std::string>{"dir " + Folder(), "lang alpha>Beta", "dir " + withoutSlash,
                                              "dir /no/such/folder/"}));
}

TEST_F(LangKit, FoldersThatDifferInLetterCaseAreDifferentFolders)
{
    // Two folders differing only in letter case, each with a different language.
    std::filesystem::create_directories(folder_ / "Lang");
    std::filesystem::create_directories(folder_ / "lang");
    WriteLanguage("Lang/North.lng", "[Tlangtestfrm]\r\nCaption='North'\r\n");
    WriteLanguage("lang/South.lng", "[Tlangtestfrm]\r\nCaption='South'\r\n");
    auto window = std::make_unique<Tlangtestfrm>(nullptr);
    TLangManager* manager = window->Get<TLangManager>("manager");

    manager->SetLangsDir(Folder() + "Lang");
    EXPECT_EQ(manager->CurrentLang(), "North");
    manager->SetLangsDir(Folder() + "lang");
    // The slash is added, and the folder keeps its exact case.
    EXPECT_EQ(manager->LangsDir(), Folder() + "lang/");
    EXPECT_EQ(GetLangCore()->Languages(), std::vector<std::string>{"South"});
    // North has no file in the new folder, so the current language becomes the first of the new
    // list, and the window is retranslated.
    EXPECT_EQ(manager->CurrentLang(), "South");
    EXPECT_EQ(window->Caption(), "South");
}

// A dialog window of a component kit: no translator of its own.
class Tkitdialogfrm : public TForm {
public:
    // With a translator the description holds no button. Without one it holds a button, so the
    // read-time translation can reach a child as well as the caption.
    explicit Tkitdialogfrm(TComponent* owner, bool withTranslator = false) : TForm(owner)
    {
        LoadFormText(withTranslator ? R"(object kitdialogfrm: Tkitdialogfrm
  Caption = 'Dialog'
  object translator: TLangTranslator
  end
end
)"
                                    : R"(object kitdialogfrm: Tkitdialogfrm
  Caption = 'Dialog'
  object btn_ok: TButton
    Caption = 'OK'
  end
end
)",
                     "Tkitdialogfrm.form");
    }
    const char* ClassName() const noexcept override { return "Tkitdialogfrm"; }
    // Registered in the test that uses it, under the name written as the section header.
    static void RegisterClass() { TClassRegistration<Tkitdialogfrm, TForm>("Tkitdialogfrm"); }
};

TEST_F(LangKit, AWindowWithoutATranslatorIsTranslatedAsItIsRead)
{
    Tkitdialogfrm::RegisterClass();
    WriteLanguage("Test.lng", "[Tkitdialogfrm]\r\nCaption='Dialogfenster'\r\nbtn_ok.Caption='Gut'\r\n");
    // The open window's manager makes Test current on the shared core.
    auto window = Open("Test");
    // Built after a language became current, it is translated as its description is read, with no
    // manager of its own.
    Tkitdialogfrm dialog(nullptr);
    EXPECT_EQ(dialog.Caption(), "Dialogfenster");
    EXPECT_EQ(GetPropertyPathText(dialog, "btn_ok.Caption"), "Gut");
    // A window that holds a translator leaves it to that translator, which has no manager here.
    Tkitdialogfrm translated(nullptr, true);
    EXPECT_EQ(translated.Caption(), "Dialog");
    // Without a language nothing changes.
    window->Get<TLangManager>("manager")->SetCurrentLang("");
    Tkitdialogfrm later(nullptr);
    EXPECT_EQ(later.Caption(), "Dialog");
}

TEST_F(LangKit, SettingTheLanguageFromATranslateHandlerDoesNotDeadlock)
{
    WriteLanguage("One.lng", "[Tlangtestfrm]\r\nCaption='One'\r\n");
    WriteLanguage("Two.lng", "[Tlangtestfrm]\r\nCaption='Two'\r\n");
    auto window = Open("One");
    auto* translator = window->Get<TLangTranslator>("translator");
    TLangManager* manager = window->Get<TLangManager>("manager");
    int before = 0;
    // The handler switches language again while a retranslation is running. The test passes only
    // if this nested call returns and the final state is Two.
    translator->BeforeTranslate = [&](TObject*) {
        ++before;
        manager->SetCurrentLang("Two");  // re-enters the core from inside a retranslation
    };
    manager->SetCurrentLang("Two");
    EXPECT_EQ(manager->CurrentLang(), "Two");
    EXPECT_EQ(window->Caption(), "Two");
    EXPECT_GE(before, 1);
}

TEST_F(LangKit, TranslatorsFollowTheirManager)
{
    WriteLanguage("One.lng", "[Tlangtestfrm]\r\nCaption='One'\r\n");
    auto window = Open("One");
    auto* translator = window->Get<TLangTranslator>("translator");
    auto* manager = window->Get<TLangManager>("manager");
    // The translator declared in the description is registered with its manager once the window is
    // open.
    ASSERT_EQ(manager->Translators().size(), 1u);
    // Detaching removes the translator from the manager's list, so RetranslateAll no longer
    // reaches it.
    translator->SetManager(nullptr);
    EXPECT_TRUE(manager->Translators().empty());
    window->SetCaption("untouched");
    GetLangCore()->RetranslateAll();
    EXPECT_EQ(window->Caption(), "untouched");
    // Attached again, the next retranslation applies the One caption over the hand-set one.
    translator->SetManager(manager);
    GetLangCore()->RetranslateAll();
    EXPECT_EQ(window->Caption(), "One");

    // A manager freed before its translators leaves them without one.
    auto standalone = std::make_unique<TLangManager>(nullptr);
    translator->SetManager(standalone.get());
    // Freeing the manager clears the translator's reference rather than leaving it pointing at
    // freed memory.
    standalone.reset();
    EXPECT_EQ(translator->Manager(), nullptr);
    translator->Translate();  // nothing to translate through, and no crash
}

TEST_F(LangKit, BuiltInStringsAreReplacedWhileSwitchedOn)
{
    // A built-in string is addressed by its message number joined with its name by an underscore;
    // doubled quotes give single quotes in the replacement.
    WriteLanguage("Test.lng", std::string("[ResourceStrings]\r\n") + std::to_string(DBConsts::kFirstDBMessageId) +
                                  "_SFieldNotFound='Feld ''%s'' fehlt'\r\n"
                                  "junk=1\r\n");
    auto window = Open("Test");
    TLangManager* manager = window->Get<TLangManager>("manager");
    // The description set the switch off, so the built-in English text is used until it is
    // switched on.
    EXPECT_FALSE(manager->TranslateResourceStrings()) << "the form switched it off";
    EXPECT_EQ(FormatDBMessage(DBConsts::SFieldNotFound, {"NAME"}), "Field 'NAME' not found");
    manager->SetTranslateResourceStrings(true);
    EXPECT_EQ(FormatDBMessage(DBConsts::SFieldNotFound, {"NAME"}), "Feld 'NAME' fehlt");
    // A built-in string with no key in the file keeps its own text even while replacement is on.
    EXPECT_EQ(FormatDBMessage(DBConsts::SFieldReadOnly, {"NAME"}), "Field 'NAME' cannot be modified");
    manager->SetTranslateResourceStrings(false);
    // Switching off brings back the built-in text at once.
    EXPECT_EQ(FormatDBMessage(DBConsts::SFieldNotFound, {"NAME"}), "Field 'NAME' not found");
}

TEST_F(LangKit, TheCoreIsSingleAndItsAbsenceIsReported)
{
    ASSERT_NE(GetLangCore(), nullptr);
    try {
        // Constructing a core while one exists throws, with the message below.
        TLangCore second;
        FAIL() << "a second core was made";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Core Multi Lang is single instance class. Please use GetLangCore class function "
                                   "to obtain an instance.");
    }
    // The manager is made while the core exists, then outlives it.
    auto manager = std::make_unique<TLangManager>(nullptr);
    FinalizeLangKit();
    EXPECT_EQ(GetLangCore(), nullptr);
    // Gives the message of the Exception an action throws, or "<no error>" when it throws none.
    const auto message = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string("<no error>");
    };
    // Reading the language or the folder without a core throws, with a different message from
    // setting the language.
    EXPECT_EQ(message([&] { (void)manager->CurrentLang(); }), "Core polyglot is not assigned.");
    EXPECT_EQ(message([&] { (void)manager->LangsDir(); }), "Core polyglot is not assigned.");
    EXPECT_EQ(message([&] { manager->SetCurrentLang("x"); }), "Core multi lang is not assigned");
    // Setting the resource-string switch without a core raises nothing.
    EXPECT_EQ(message([&] { manager->SetTranslateResourceStrings(true); }), "<no error>");
    manager.reset();
    // The core is made again so later tests find it; the manager was freed before this.
    InitializeLangKit();
    ASSERT_NE(GetLangCore(), nullptr);
}

}  // namespace
