/*
 * Publishes the properties of the export components, their option objects and the two grid dialogs
 * to the property registry, and names the values of the enumerations those properties use. Each
 * TClassRegistration chain lists a class's properties in order, each with a getter, a setter and,
 * where one is given, a default. Set properties are stored as bit masks in which bit i stands for
 * enum value i, and SetFromBits turns a mask back into a set. RegisterExportKitClasses is the
 * entry point. The class registrations it calls reach the shared enums and option objects through
 * TExCustomExport::RegisterClass and TGtDBFindDialog::RegisterClass.
 */
#include "export/ExportRegistration.h"

#include "export/ExExport.h"
#include "export/GtDBFind.h"
#include "export/GtDBGSet.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/gui/DBGrids.h"
#include "platform/rtl/TempFiles.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Bit i of bits becomes enum value i for each i below count; higher bits are ignored. Example:
// bits 0x5 with count 3 gives values 0 and 2, while bits 0x9 with count 3 gives only 0.
template <class E>
TEnumSet<E> SetFromBits(uint64_t bits, unsigned count)
{
    TEnumSet<E> set;
    for (unsigned i = 0; i < count; ++i) {
        if ((bits >> i) & 1u) {
            set.Include(static_cast<E>(i));
        }
    }
    return set;
}

// Registers text members of an option object as string properties, in the order given.
template <class C>
void TextProperties(TClassRegistration<C, TPersistent>& registration,
                    std::initializer_list<std::pair<const char*, std::string C::*>> members)
{
    // The init-captures copy each member pointer into its lambdas. The default is the member's
    // value in a default-constructed C, so C needs a default constructor, and one is built for
    // each member.
    for (const auto& [name, member] : members) {
        registration.String(
            name, [member = member](const C& c) { return c.*member; },
            [member = member](C& c, const std::string& v) { c.*member = v; }, C().*member);
    }
}

// Registers whole-number members (colour numbers, sizes) of an option object, in the order given.
template <class C>
void IntegerProperties(TClassRegistration<C, TPersistent>& registration,
                     std::initializer_list<std::pair<const char*, int C::*>> members)
{
    // Works like TextProperties, except that the setter casts the 64-bit value to int; the default
    // is again read from a default-constructed C.
    for (const auto& [name, member] : members) {
        registration.Integer(
            name, [member = member](const C& c) { return c.*member; },
            [member = member](C& c, int64_t v) { c.*member = static_cast<int>(v); }, C().*member);
    }
}

// Properties are registered in the order of the calls, so the helper calls alternate wherever text
// and whole-number properties are interleaved.
void RegisterOptionObjects()
{
    {
        using F = TExDocumentFilter;
        // Nine text members, one for each document type name, in this order.
        TClassRegistration<F, TPersistent> filter("TExDocumentFilter");
        TextProperties<F>(filter, {{"HTML", &F::HTML},
                                   {"Excel", &F::Excel},
                                   {"Word", &F::Word},
                                   {"Text", &F::Text},
                                   {"Comma", &F::Comma},
                                   {"Tab", &F::Tab},
                                   {"RTF", &F::RTF},
                                   {"DIF", &F::DIF},
                                   {"SYLK", &F::SYLK}});
    }
    {
        using M = TExMessagesOptions;
        // Text members surround the nested DocumentFilter and the two integers Height and Width,
        // all in the listed order.
        TClassRegistration<M, TPersistent> messages("TExMessagesOptions");
        TextProperties<M>(messages, {{"Caption", &M::Caption},
                                     {"CopiedToClipboard", &M::CopiedToClipboard},
                                     {"CancelCaption", &M::CancelCaption},
                                     {"CreatedText", &M::CreatedText}});
        // DocumentFilter is published as a nested object, between CreatedText and ExportCaption.
        messages.Object("DocumentFilter", [](M& m) -> TPersistent& { return m.DocumentFilter; });
        TextProperties<M>(messages, {{"ExportCaption", &M::ExportCaption},
                                     {"ExportToFile", &M::ExportToFile},
                                     {"FalseText", &M::FalseText}});
        // Height and Width are registered directly, with literal defaults of 80 and 300 instead of
        // values read from a default-constructed object.
        messages.Integer("Height", [](const M& m) { return m.Height; }, [](M& m, int64_t v) { m.Height = static_cast<int>(v); }, 80);
        TextProperties<M>(messages, {{"SaveTitle", &M::SaveTitle},
                                     {"SelectFormat", &M::SelectFormat},
                                     {"Text", &M::Text},
                                     {"TrueText", &M::TrueText}});
        messages.Integer("Width", [](const M& m) { return m.Width; }, [](M& m, int64_t v) { m.Width = static_cast<int>(v); }, 300);
        TextProperties<M>(messages, {{"ViewOnly", &M::ViewOnly}});
    }
    {
        using H = TExHTMLColors;
        // Colour numbers are whole-number properties and font faces are text properties, in the
        // listed order.
        TClassRegistration<H, TPersistent> colors("TExHTMLColors");
        IntegerProperties<H>(colors, {{"Background", &H::Background}, {"DefaultLink", &H::DefaultLink}});
        TextProperties<H>(colors, {{"DefaultFontFace", &H::DefaultFontFace}});
        IntegerProperties<H>(colors, {{"VisitedLink", &H::VisitedLink},
                                    {"ActiveLink", &H::ActiveLink},
                                    {"DefaultText", &H::DefaultText},
                                    {"TableFontColor", &H::TableFontColor}});
        TextProperties<H>(colors, {{"TableFontFace", &H::TableFontFace}});
        IntegerProperties<H>(colors, {{"TableBackground", &H::TableBackground},
                                    {"TableOddBackground", &H::TableOddBackground},
                                    {"HeaderBackground", &H::HeaderBackground},
                                    {"HeadersFontColor", &H::HeadersFontColor}});
    }
    {
        using H = TExHTMLOptions;
        // The default mask 0x1F sets all five HTML options, the count of names registered for
        // TExExportHTMLOption; Title has no default.
        TClassRegistration<H, TPersistent>("TExHTMLOptions")
            .Set<TExExportHTMLOption>("Options", [](const H& h) { return h.Options.Bits(); },
                                      [](H& h, uint64_t bits) { h.Options = SetFromBits<TExExportHTMLOption>(bits, 5); },
                                      0x1F)
            .Enum("Extension", [](const H& h) { return h.Extension; }, [](H& h, TExHTMLExtension v) { h.Extension = v; },
                  TExHTMLExtension::exHTML)
            .Enum("Template", [](const H& h) { return h.Template; }, [](H& h, TExHTMLColorTemplate v) { h.Template = v; },
                  TExHTMLColorTemplate::ctStandard)
            .String("Title", [](const H& h) { return h.Title; }, [](H& h, const std::string& v) { h.Title = v; })
            .Object("CustomColors", [](H& h) -> TPersistent& { return h.CustomColors; });
    }
    {
        using R = TExRTFColors;
        TClassRegistration<R, TPersistent> colors("TExRTFColors");
        IntegerProperties<R>(colors, {{"TableBackground", &R::TableBackground},
                                    {"TableOddBackground", &R::TableOddBackground},
                                    {"HeaderBackground", &R::HeaderBackground}});
        // The three fonts are published as nested objects, returned by reference.
        colors.Object("DefaultFont", [](R& r) -> TFont& { return r.DefaultFont; })
            .Object("HeaderFont", [](R& r) -> TFont& { return r.HeaderFont; })
            .Object("TableFont", [](R& r) -> TFont& { return r.TableFont; });
    }
    {
        using R = TExRTFOptions;
        // Options default to 0x3, both RTF options; count 2 matches the two names registered for
        // TExExportRTFOption.
        TClassRegistration<R, TPersistent> options("TExRTFOptions");
        options
            .Enum("Template", [](const R& r) { return r.Template; }, [](R& r, TExRTFColorTemplate v) { r.Template = v; },
                  TExRTFColorTemplate::rtStandard)
            .Set<TExExportRTFOption>("Options", [](const R& r) { return r.Options.Bits(); },
                                     [](R& r, uint64_t bits) { r.Options = SetFromBits<TExExportRTFOption>(bits, 2); },
                                     0x3)
            .Object("CustomSettings", [](R& r) -> TPersistent& { return r.CustomSettings; });
        // Cell width and the four margins are whole-number properties, in this order.
        IntegerProperties<R>(options, {{"CellWidth", &R::CellWidth},
                                       {"TopMargin", &R::TopMargin},
                                       {"BottomMargin", &R::BottomMargin},
                                       {"LeftMargin", &R::LeftMargin},
                                       {"RightMargin", &R::RightMargin}});
    }
}

// Names the values of each enumeration used by the published properties. The counts given to
// SetFromBits match these lists: 10 export types, 11 export options, 5 HTML options, 2 RTF options
// and 2 locate options. It is called both from the export component registration and from the find
// dialog's.
void RegisterExportEnums()
{
    RegisterEnum<TExExportType>("TExExportType", {"xtHTML", "xtExcel", "xtWord", "xtTXT", "xtCSV", "xtTAB", "xtRTF",
                                                  "xtDIF", "xtSYLK", "xtClipboard"});
    RegisterEnum<TExExportStyle>("TExExportStyle", {"xsFile", "xsView"});
    RegisterEnum<TExExportOptions>("TExExportOptions",
                                   {"xoClipboardMessage", "xoExportInvisibles", "xoFooterLine", "xoHeaderLine",
                                    "xoRowNumbers", "xoShowExportDate", "xoShowHeader", "xoShowProgress",
                                    "xoSelectedRowsOnly", "xoTruncate", "xoUseAlignments"});
    RegisterEnum<TExExportHTMLOption>("TExExportHTMLOption",
                                      {"hoShowGridLines", "hoBoldHeaders", "hoAutoLink", "hoOddRowColoring", "hoDisplayTitle"});
    RegisterEnum<TExHTMLExtension>("TExHTMLExtension", {"exHTM", "exHTML"});
    RegisterEnum<TExHTMLColorTemplate>("TExHTMLColorTemplate", {"ctStandard", "ctBW", "ctClassic", "ctColorful", "ctDark",
                                                                "ctGray", "ctMSMoney", "ctOlive", "ctCustom"});
    RegisterEnum<TExRTFColorTemplate>("TExRTFColorTemplate", {"rtStandard", "rtClassic", "rtColorful", "rtGray", "rtCustom"});
    RegisterEnum<TExExportRTFOption>("TExExportRTFOption", {"roShowGridLines", "roOddRowColoring"});
    RegisterEnum<TLocateOption>("TLocateOption", {"loCaseInsensitive", "loPartialKey"});
    RegisterEnum<TGtFindMode>("TGtFindMode", {"fmBeginPart", "fmRegularExpression", "fmAnyPart"});
    RegisterEnum<TGtFindScore>("TGtFindScore", {"fsFromFirst", "fsFromCurrent"});
}

}  // namespace

// Called from both export component registrations, so it runs twice within
// RegisterExportKitClasses. It registers the enums, the option objects and the Excel options
// before the class itself.
void TExCustomExport::RegisterClass()
{
    RegisterExportEnums();
    RegisterOptionObjects();
    TExExcelOptions::RegisterClass();
    using C = TExCustomExport;
    // These seven options form the default mask of Options; xoExportInvisibles, xoRowNumbers,
    // xoSelectedRowsOnly and xoTruncate are left off.
    const TExExportOptionSet defaultOptions{TExExportOptions::xoClipboardMessage, TExExportOptions::xoFooterLine,
                                            TExExportOptions::xoHeaderLine,       TExExportOptions::xoShowExportDate,
                                            TExExportOptions::xoShowHeader,       TExExportOptions::xoShowProgress,
                                            TExExportOptions::xoUseAlignments};
    // ExportType and RowNumberFormat use the component's own getter and setter. ExportTypes
    // defaults to 0x3FF, all ten types. TempDir's default is whatever GetTempPath returns when
    // this runs, not a fixed text.
    TClassRegistration<C, TComponent>("TExCustomExport")
        .Strings("Captions", [](C& c) -> TStrings& { return c.Captions; })
        .Strings("ColumnWidths", [](C& c) -> TStrings& { return c.ColumnWidths; })
        .String("DateFormat", [](const C& c) { return c.DateFormat; }, [](C& c, const std::string& v) { c.DateFormat = v; })
        .String("TimeFormat", [](const C& c) { return c.TimeFormat; }, [](C& c, const std::string& v) { c.TimeFormat = v; })
        .String("DateTimeFormat", [](const C& c) { return c.DateTimeFormat; },
                [](C& c, const std::string& v) { c.DateTimeFormat = v; })
        .Enum("ExportType", &C::ExportType, &C::SetExportType, TExExportType::xtExcel)
        .Set<TExExportType>("ExportTypes", [](const C& c) { return c.ExportTypes().Bits(); },
                            [](C& c, uint64_t bits) { c.SetExportTypes(SetFromBits<TExExportType>(bits, 10)); }, 0x3FF)
        .Enum("ExportStyle", [](const C& c) { return c.ExportStyle; }, [](C& c, TExExportStyle v) { c.ExportStyle = v; },
              TExExportStyle::xsView)
        .String("FileName", [](const C& c) { return c.FileName; }, [](C& c, const std::string& v) { c.FileName = v; })
        .Set<TExExportOptions>("Options", [](const C& c) { return c.Options.Bits(); },
                               [](C& c, uint64_t bits) { c.Options = SetFromBits<TExExportOptions>(bits, 11); },
                               defaultOptions.Bits())
        .Object("EXCEL", [](C& c) -> TExExcelOptions& { return c.EXCEL; })
        .String("TempDir", [](const C& c) { return c.TempDir; }, [](C& c, const std::string& v) { c.TempDir = v; },
                GetTempPath())
        .String("TruncateSymbol", [](const C& c) { return c.TruncateSymbol; },
                [](C& c, const std::string& v) { c.TruncateSymbol = v; }, "...")
        .String("RowNumberFormat", &C::RowNumberFormat, &C::SetRowNumberFormat, "%d")
        .Object("HTML", [](C& c) -> TPersistent& { return c.HTML; })
        .Object("DOC_RTF", [](C& c) -> TPersistent& { return c.DOC_RTF; })
        .Object("Messages", [](C& c) -> TPersistent& { return c.Messages; })
        // Read only: what a description or a language file writes is ignored.
        .String("Version", &C::Version, [](C&, const std::string&) {}, "2.37")
        .Event("OnBeginExport", &C::OnBeginExport)
        .Event("OnEndExport", &C::OnEndExport)
        .Event("OnGetHeader", &C::OnGetHeader)
        .Event("OnGetFooter", &C::OnGetFooter)
        .Event("OnError", &C::OnError)
        .Event("OnExport", &C::OnExport)
        .Event("OnFileExist", &C::OnFileExist)
        .Event("OnGetExtension", &C::OnGetExtension);
}

void TExDataSetExport::RegisterClass()
{
    // The shared base class and everything it depends on are registered first; this component then
    // adds only its DataSet reference.
    TExCustomExport::RegisterClass();
    TClassRegistration<TExDataSetExport, TExCustomExport>("TExDataSetExport")
        .Component()
        .Reference("DataSet", &TExDataSetExport::DataSet, &TExDataSetExport::SetDataSet);
}

void TExDBGridExport::RegisterClass()
{
    // As for the data set export, the base comes first and only the DBGrid reference is added.
    TExCustomExport::RegisterClass();
    TClassRegistration<TExDBGridExport, TExCustomExport>("TExDBGridExport")
        .Component()
        .Reference("DBGrid", &TExDBGridExport::DBGrid, &TExDBGridExport::SetDBGrid);
}

void TGtSetDBGridDialog::RegisterClass()
{
    using C = TGtSetDBGridDialog;
    // Registered without RegisterExportEnums, since none of its properties is an enumeration or a
    // set.
    TClassRegistration<C, TComponent>("TGtSetDBGridDialog")
        .Component()
        .String("Caption", [](const C& c) { return c.Caption; }, [](C& c, const std::string& v) { c.Caption = v; },
                "Grid setup")
        .Reference("DBGrid", &C::DBGrid, &C::SetDBGrid)
        .Strings("AllowedFields", [](C& c) -> TStrings& { return c.AllowedFields; })
        .Event("OnBeforeExecute", &C::OnBeforeExecute)
        .Event("OnAfterExecute", &C::OnAfterExecute)
        .Event("OnShow", &C::OnShow);
}

void TGtDBFindDialog::RegisterClass()
{
    // Registers the enums itself because TLocateOption, TGtFindMode and TGtFindScore are named
    // there. FindOption gets no default, unlike the other set properties in this file.
    RegisterExportEnums();
    using C = TGtDBFindDialog;
    TClassRegistration<C, TComponent>("TGtDBFindDialog")
        .Component()
        .String("Caption", [](const C& c) { return c.Caption; }, [](C& c, const std::string& v) { c.Caption = v; })
        .Boolean("ShowDialog", [](const C& c) { return c.ShowDialog; }, [](C& c, bool v) { c.ShowDialog = v; }, true)
        .Reference("DataSource", &C::GetDataSource, &C::SetDataSource)
        .Strings("FieldNames", [](C& c) -> TStrings& { return c.FieldNames; })
        .Strings("CaptionsFields", [](C& c) -> TStrings& { return c.CaptionsFields; })
        .Set<TLocateOption>("FindOption", [](const C& c) { return c.FindOption.Bits(); },
                            [](C& c, uint64_t bits) { c.FindOption = SetFromBits<TLocateOption>(bits, 2); })
        .String("FindByField", [](const C& c) { return c.FindByField; }, [](C& c, const std::string& v) { c.FindByField = v; })
        .Enum("FindMode", [](const C& c) { return c.FindMode; }, [](C& c, TGtFindMode v) { c.FindMode = v; },
              TGtFindMode::fmBeginPart)
        .Enum("FindScore", [](const C& c) { return c.FindScore; }, [](C& c, TGtFindScore v) { c.FindScore = v; },
              TGtFindScore::fsFromFirst)
        .String("FindValue", [](const C& c) { return c.FindValue; }, [](C& c, const std::string& v) { c.FindValue = v; })
        .Boolean("SayResult", [](const C& c) { return c.SayResult; }, [](C& c, bool v) { c.SayResult = v; }, true)
        .Enum("Position", [](const C& c) { return c.Position; }, [](C& c, TPosition v) { c.Position = v; },
              TPosition::poDesigned)
        .Event("OnExecuteStart", &C::OnExecuteStart)
        .Event("OnExecuteFinish", &C::OnExecuteFinish)
        .Event("OnShow", &C::OnShow);
}

void RegisterExportKitClasses()
{
    // The static local is initialised on the first call and C++ makes that initialisation
    // thread-safe, so later calls do nothing. If a registration throws, the initialisation is
    // tried again on the next call.
    static const bool registered = [] {
        TExDataSetExport::RegisterClass();
        TExDBGridExport::RegisterClass();
        TGtSetDBGridDialog::RegisterClass();
        TGtDBFindDialog::RegisterClass();
        return true;
    }();
    (void)registered;
}
