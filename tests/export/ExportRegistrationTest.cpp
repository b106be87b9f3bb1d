// The published properties of the export components, the grid setup and the record search: a
// form description places them with every property they publish, and the property paths that
// language files use reach their option objects.

#include "ExportTestSupport.h"

#include "export/ExportRegistration.h"
#include "export/GtDBFind.h"
#include "export/GtDBGSet.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyPaths.h"
#include "platform/db/DataSource.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/DataControlsRegistration.h"

#include <gtest/gtest.h>

namespace {

// Loads two export components from a form text that sets nested dotted paths such as
// DOC_RTF.CustomSettings.HeaderFont.Name, checks each value read back, then reads the same kind of
// paths as text from a component built in code.
TEST(ExportRegistration, TheOptionObjectsAndTheVersionArePublished)
{
    TestApplication();
    // The form text names TExDataSetExport and TExDBGridExport, so the kit is registered before
    // LoadFormText runs.
    RegisterExportKitClasses();
    TForm form(nullptr);
    form.LoadFormText(R"(object Form1: TForm
  object exporter: TExDataSetExport
    Version = '9.99'
    Messages.DocumentFilter.HTML = 'HTML-Dokumente'
    Messages.DocumentFilter.SYLK = 'SYLK-Dateien'
    HTML.CustomColors.Background = 255
    HTML.CustomColors.TableFontFace = 'Courier'
    DOC_RTF.Options = [roOddRowColoring]
    DOC_RTF.CustomSettings.HeaderBackground = 65280
    DOC_RTF.CustomSettings.HeaderFont.Name = 'Liberation Serif'
  end
  object gridexporter: TExDBGridExport
    Messages.CancelCaption = '&Abbrechen'
  end
end)",
                      "export registration test");
    auto* exporter = dynamic_cast<TExDataSetExport*>(form.FindComponent("exporter"));
    ASSERT_NE(exporter, nullptr);
    // The form text gives Version as '9.99' but the test expects '2.37', so a loaded value must
    // leave the published version unchanged.
    EXPECT_EQ(exporter->Version(), "2.37") << "read only";
    EXPECT_EQ(exporter->Messages.DocumentFilter.HTML, "HTML-Dokumente");
    EXPECT_EQ(exporter->Messages.DocumentFilter.SYLK, "SYLK-Dateien");
    // Excel is not in the form text; this checks that setting its siblings HTML and SYLK leaves
    // this default in place.
    EXPECT_EQ(exporter->Messages.DocumentFilter.Excel, "Excel Files");
    EXPECT_EQ(exporter->HTML.CustomColors.Background, 255);
    EXPECT_EQ(exporter->HTML.CustomColors.TableFontFace, "Courier");
    // The built component's default is [roShowGridLines,roOddRowColoring] (see the paths below),
    // so expecting only roOddRowColoring means the set in the text replaces the whole default set
    // instead of adding to it.
    EXPECT_EQ(exporter->DOC_RTF.Options, TExExportRTFOptionSet{TExExportRTFOption::roOddRowColoring});
    EXPECT_EQ(exporter->DOC_RTF.CustomSettings.HeaderBackground, 65280);
    EXPECT_EQ(exporter->DOC_RTF.CustomSettings.HeaderFont.Name(), "Liberation Serif");
    auto* gridExporter = dynamic_cast<TExDBGridExport*>(form.FindComponent("gridexporter"));
    ASSERT_NE(gridExporter, nullptr);
    EXPECT_EQ(gridExporter->Messages.CancelCaption, "&Abbrechen");

    // The paths a language file takes, on a component made in code.
    TExDataSetExport made(&form);
    // The name is what lets paths beginning with "made." resolve through the form that owns the
    // component.
    made.SetName("made");
    // Expected texts are a fresh component's defaults; HeaderBackground is the decimal text of
    // 0x336699, that is 3368601, and the table font name is taken from the component itself so the
    // test does not fix a font.
    const std::pair<const char*, std::string> paths[] = {
        {"made.Version", "2.37"},
        {"made.Messages.Caption", "Exporting DataSet"},
        {"made.Messages.DocumentFilter.Comma", "CSV (Comma delimited)"},
        {"made.HTML.CustomColors.HeaderBackground", std::to_string(0x336699)},
        {"made.DOC_RTF.Options", "[roShowGridLines,roOddRowColoring]"},
        {"made.DOC_RTF.CustomSettings.TableFont.Name", made.DOC_RTF.CustomSettings.TableFont.Name()},
    };
    for (const auto& [path, text] : paths) {
        EXPECT_EQ(GetPropertyPathText(form, path).value_or("<none>"), text) << path;
    }
}

TEST(ExportRegistration, TheGridToolsArePlacedByAFormDescription)
{
    TestApplication();
    RegisterDataControlClasses();
    RegisterExportKitClasses();
    int started = 0;
    int afterSetup = 0;
    // The form text binds OnExecuteStart and OnAfterExecute by the names finderStart and
    // setupAfter; this table maps those names to the counting lambdas.
    THandlerTable handlers;
    handlers.Add("finderStart", TNotifyEvent([&](TObject*) { ++started; }));
    handlers.Add("setupAfter", TNotifyEvent([&](TObject*) { ++afterSetup; }));
    auto form = std::make_unique<TForm>(nullptr);
    form->LoadFormText(R"(object Form1: TForm
  object source: TDataSource
  end
  object grid: TDBGrid
    DataSource = source
  end
  object finder: TGtDBFindDialog
    Caption = 'Datensatzsuche'
    ShowDialog = False
    DataSource = source
    FieldNames.Strings = (
      'NAME'
      'VERSION')
    CaptionsFields.Strings = (
      'NAME=Name')
    FindOption = [loCaseInsensitive, loPartialKey]
    FindByField = 'NAME'
    FindMode = fmAnyPart
    FindScore = fsFromCurrent
    FindValue = 'alp'
    SayResult = False
    Position = poScreenCenter
    OnExecuteStart = finderStart
  end
  object setup: TGtSetDBGridDialog
    Caption = 'Tabelle einrichten'
    DBGrid = grid
    AllowedFields.Strings = (
      'NAME')
    OnAfterExecute = setupAfter
  end
end)",
                       "grid tools test", &handlers);
    auto* finder = dynamic_cast<TGtDBFindDialog*>(form->FindComponent("finder"));
    auto* setup = dynamic_cast<TGtSetDBGridDialog*>(form->FindComponent("setup"));
    auto* source = dynamic_cast<TDataSource*>(form->FindComponent("source"));
    ASSERT_NE(finder, nullptr);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(finder->Caption, "Datensatzsuche");
    EXPECT_FALSE(finder->ShowDialog);
    EXPECT_EQ(finder->DataSource, source);
    // The list text ends every item with CRLF, the last one included.
    EXPECT_EQ(finder->FieldNames.Text(), "NAME\r\nVERSION\r\n");
    // CaptionsFields holds name=value lines; Values returns the part after '=' for the given name.
    EXPECT_EQ(finder->CaptionsFields.Values("NAME"), "Name");
    EXPECT_EQ(finder->FindOption, (TLocateOptions{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey}));
    EXPECT_EQ(finder->FindByField, "NAME");
    EXPECT_EQ(finder->FindMode, TGtFindMode::fmAnyPart);
    EXPECT_EQ(finder->FindScore, TGtFindScore::fsFromCurrent);
    EXPECT_EQ(finder->FindValue, "alp");
    EXPECT_FALSE(finder->SayResult);
    EXPECT_EQ(finder->Position, TPosition::poScreenCenter);
    EXPECT_EQ(setup->Caption, "Tabelle einrichten");
    EXPECT_EQ(setup->DBGrid(), form->FindComponent("grid"));
    EXPECT_EQ(setup->AllowedFields.Text(), "NAME\r\n");

    // The bound events run: the search without a dataset finds nothing, the setup without one
    // ends before its window (and before OnAfterExecute).
    EXPECT_EQ(finder->Execute(), 1);
    // The start event fires once even though the source has no dataset and the search reports 1.
    EXPECT_EQ(started, 1);
    // With no dataset the setup returns false before its window, so the after-execute handler is
    // never reached and its counter stays 0.
    EXPECT_FALSE(setup->Execute());
    EXPECT_EQ(afterSetup, 0);

    // The search lets go of a freed data source.
    delete source;
    // Freeing the source must clear the finder's reference, and a later search must still report
    // 1.
    EXPECT_EQ(finder->DataSource, nullptr);
    EXPECT_EQ(finder->Execute(), 1);
}

}  // namespace
