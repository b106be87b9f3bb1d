/*
 * Exports the rows of a dataset or a data-aware grid into a document of the chosen format. Execute
 * shows the selection window, asks for a file name where one is needed, and hands the work to
 * RunDocument. RunDocument walks the source through First, GetRowValues and IsEof, and passes each
 * formatted row to a format writer wrapped in OutputFileWatch. Writers come from factories
 * registered per export type, with MakeFormatWriter as the fallback. Between CacheColumns and the
 * end of a run, FormatRowInto reads column visibility, width and alignment from the cache instead
 * of asking the source for every row.
 */
#include "export/ExExport.h"

#include "export/ExExportFormats.h"
#include "export/ExExportProgress.h"
#include "export/ExExportSelect.h"
#include "export/ExNativeExcelExport.h"
#include "export/ExportRegistration.h"
#include "platform/db/DataSet.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/db/Fields.h"
#include "platform/gui/DBGrids.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ProgressBar.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TempFiles.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>

namespace {

// Field types whose values are bytes, not text: a row shows "** BINARY **" in their place.
bool IsBinaryFieldType(TFieldType type)
{
    // FieldTypeWidth gives these types a width of 12, and FindTextFields reads them as Binary.
    switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftADT:
    case TFieldType::ftArray: return true;
    default: return false;
    }
}

// A function-local static, so the map exists on its first use whatever the order of static
// initialisation. MakeWriter looks here before it tries MakeFormatWriter.
std::map<TExExportType, TExWriterFactory>& WriterFactories()
{
    static std::map<TExExportType, TExWriterFactory> factories;
    return factories;
}

// A row-number format: literal text, "%%" for a percent sign, and exactly one integer
// conversion "%[-][width][.precision]d". The parts of the conversion, when the text is one.
struct RowNumberDirective {
    std::string prefix;
    std::string suffix;
    bool leftJustify = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
};

// Parses into a local copy and writes `result` only on success, so a rejected format leaves the
// caller's directive untouched. `out` switches from prefix to suffix once the conversion is read.
// Example: "No. %05d." gives prefix "No. ", zeroPad, width 5 and suffix ".".
bool ParseRowNumberFormat(const std::string& format, RowNumberDirective& result)
{
    RowNumberDirective directive;
    bool found = false;
    std::string* out = &directive.prefix;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out->push_back(c);
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            out->push_back('%');
            continue;
        }
        // A second conversion makes the whole format invalid.
        if (found) {
            return false;
        }
        while (i < format.size() && (format[i] == '-' || format[i] == '0')) {
            (format[i] == '-' ? directive.leftJustify : directive.zeroPad) = true;
            ++i;
        }
        int width = 0;
        int digits = 0;
        // The width is capped at three digits, so "%1234d" reads width 123 and then fails because
        // '4' is not 'd'.
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && digits < 3) {
            width = width * 10 + (format[i] - '0');
            ++i;
            ++digits;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            int precision = 0;
            int precisionDigits = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9' && precisionDigits < 3) {
                precision = precision * 10 + (format[i] - '0');
                ++i;
                ++precisionDigits;
            }
            // "%.d" sets precision 0; with no '.', precision stays -1.
            directive.precision = precision;
        }
        // Only 'd' ends a conversion: "%x", or a lone '%' at the end of the text, rejects the
        // format.
        if (i >= format.size() || format[i] != 'd') {
            return false;
        }
        directive.width = width;
        found = true;
        out = &directive.suffix;
    }
    // Text without any conversion, such as "Row", is rejected.
    if (!found) {
        return false;
    }
    result = directive;
    return true;
}

// Precision pads with zeros first and width pads the result. Example: width 5, precision 3 and
// number 7 give "007" and then "  007". The zero flag counts only without '-' and without a
// precision, as in printf. "%-4d" with 12 gives "12  ".
std::string ApplyRowNumberFormat(const RowNumberDirective& directive, unsigned number)
{
    std::string digits = std::to_string(number);
    if (directive.precision > static_cast<int>(digits.size())) {
        digits.insert(0, static_cast<size_t>(directive.precision) - digits.size(), '0');
    }
    if (directive.width > static_cast<int>(digits.size())) {
        const bool zeros = directive.zeroPad && !directive.leftJustify && directive.precision < 0;
        const std::string pad(static_cast<size_t>(directive.width) - digits.size(), zeros ? '0' : ' ');
        digits = directive.leftJustify ? digits + pad : pad + digits;
    }
    return directive.prefix + digits + directive.suffix;
}

// A format that does not parse falls back to plain "%d", so a number is always produced.
std::string FormatNumber(const std::string& format, unsigned number)
{
    RowNumberDirective directive;
    if (!ParseRowNumberFormat(format, directive)) {
        ParseRowNumberFormat("%d", directive);
    }
    return ApplyRowNumberFormat(directive, number);
}

// The header or footer text of an event, as lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    // Empty text gives no lines at all, not one empty line, so the writer receives an empty list.
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    TStringList list;
    list.SetText(text);
    for (int i = 0; i < list.Count(); ++i) {
        lines.push_back(list[i]);
    }
    return lines;
}

// A value as the cells show it.
std::string ValueText(const Variant& value)
{
    return value.AsString();
}

// Passes the run's calls on to the format's writer and notes when one of them could not create
// or write the output file (the writers raise EFCreateError or EWriteError for that). The
// source and the event handlers are called by the run itself, outside the writer: what they
// raise is never taken for a failure of the output file.
class OutputFileWatch final : public TExDocumentWriter {
public:
    // Holds the wrapped writer by reference: the writer must outlive the watch, as it does in
    // RunDocument, where both live in the same scope.
    OutputFileWatch(TExCustomExport& owner, TExDocumentWriter& writer) : TExDocumentWriter(owner), writer_(writer) {}
    bool Failed() const noexcept { return failed_; }

    void Begin() override { Watch([this] { writer_.Begin(); }); }
    void HeaderLines(const std::vector<std::string>& lines) override { Watch([&] { writer_.HeaderLines(lines); }); }
    void WriteRow(const TExRow& row) override { Watch([&] { writer_.WriteRow(row); }); }
    void HeaderSeparator(bool headerRowWritten) override
    {
        Watch([&] { writer_.HeaderSeparator(headerRowWritten); });
    }
    void TableClosing() override { Watch([this] { writer_.TableClosing(); }); }
    void Footer(const std::vector<std::string>& lines, const std::string& dateLine) override
    {
        Watch([&] { writer_.Footer(lines, dateLine); });
    }
    void Finish(const std::string& outputFileName) override { Watch([&] { writer_.Finish(outputFileName); }); }

private:
    // Only the two file errors set failed_. Every exception is rethrown, so RunDocument's handler
    // still reports the failure.
    template <typename Call>
    void Watch(const Call& call)
    {
        try {
            call();
        } catch (const EFCreateError&) {
            failed_ = true;
            throw;
        } catch (const EWriteError&) {
            failed_ = true;
            throw;
        }
    }

    TExDocumentWriter& writer_;
    // Once set, failed_ stays true for the rest of the run. RunDocument reads it to decide whether
    // to drop the name chosen in the save dialog.
    bool failed_ = false;
};

// Maps left, right and center to 1, 2 and 3. Any other value gives 0, the same code CacheColumns
// uses when alignments are switched off.
int AlignmentCode(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taLeftJustify: return 1;
    case TAlignment::taRightJustify: return 2;
    case TAlignment::taCenter: return 3;
    }
    return 0;
}

}  // namespace

// ReportError shows this text when no OnError handler is set. A value that matches no case gets
// the generic text.
std::string ExportErrorText(TExExportError error)
{
    switch (error) {
    case TExExportError::eeNoFileName: return "The export has no file name to write to.";
    case TExExportError::eeFileExists: return "The file already exists and was not overwritten.";
    case TExExportError::eeNotReady: return "There is nothing to export: the table is not open.";
    case TExExportError::eeWriteFailed: return "The document could not be written.";
    case TExExportError::eeSaveCancelled: return "The export was cancelled.";
    }
    return "The export failed.";
}

// An empty factory removes the entry, so MakeWriter falls back to MakeFormatWriter for that type.
// Registering a type again replaces its earlier factory.
void RegisterExportWriter(TExExportType type, TExWriterFactory factory)
{
    if (factory) {
        WriterFactories()[type] = std::move(factory);
    } else {
        WriterFactories().erase(type);
    }
}

// ---- option objects -------------------------------------------------------------------------

void TExHTMLColors::Assign(const TPersistent& source)
{
    // A source of another type goes to TPersistent::Assign instead of being copied field by field.
    const auto* other = dynamic_cast<const TExHTMLColors*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    Background = other->Background;
    DefaultLink = other->DefaultLink;
    DefaultFontFace = other->DefaultFontFace;
    VisitedLink = other->VisitedLink;
    ActiveLink = other->ActiveLink;
    DefaultText = other->DefaultText;
    TableFontColor = other->TableFontColor;
    TableFontFace = other->TableFontFace;
    TableBackground = other->TableBackground;
    TableOddBackground = other->TableOddBackground;
    HeaderBackground = other->HeaderBackground;
    HeadersFontColor = other->HeadersFontColor;
}

void TExHTMLOptions::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExHTMLOptions*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    Options = other->Options;
    Extension = other->Extension;
    Template = other->Template;
    Title = other->Title;
    // The nested colours are copied through their own Assign.
    CustomColors.Assign(other->CustomColors);
}

TExHTMLColors TExHTMLOptions::TemplateColors() const
{
    // The custom template returns a copy of CustomColors, so later changes to the copy do not
    // touch the options.
    if (Template == TExHTMLColorTemplate::ctCustom) {
        TExHTMLColors colors;
        colors.Assign(CustomColors);
        return colors;
    }
    struct Row {
        int active, background, link, text, visited, header, headerFont, table, odd, tableFont;
    };
    static constexpr Row rows[] = {
        {0xFF0000, 0xFFFFFF, 0x0000FF, 0x000000, 0xFFFF00, 0x336699, 0xFFFFFF, 0xFFFFCF, 0xFFFFFF, 0x000000},
        {0xBBBBBB, 0xFFFFFF, 0xAAAAAA, 0x000000, 0xDDDDDD, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xF3F3F3, 0x000000},
        {0xFF0000, 0x339966, 0x0066CC, 0x000000, 0x923FC1, 0x000000, 0xFF0000, 0x006BCE, 0x007AEC, 0xFFFFFF},
        {0xFF0000, 0x339966, 0x0066CC, 0x000000, 0x923FC1, 0xCC0033, 0xFFFFFF, 0xFFFFFF, 0xFAF100, 0xFFFFFF},
        {0xFFFF00, 0x317676, 0xDDE760, 0xFFE760, 0xCCCC39, 0x3A9393, 0xFFFFFF, 0x004040, 0x000000, 0xFFFFFF},
        {0xFF0000, 0xFFFFFF, 0x0000FF, 0x000000, 0xFFFF00, 0x808080, 0xFFFFFF, 0xFFFFFF, 0xEEEEEE, 0x000000},
        {0xFF0000, 0xFFFFFF, 0x0000FF, 0x000000, 0xAABBAA, 0xCEC6B5, 0x000000, 0xDEE7DE, 0xFFFBF0, 0x000080},
        {0xFF0000, 0xFFFFFF, 0x0000FF, 0x5F605F, 0xFFFF00, 0xCFC890, 0x000000, 0xFFFFFF, 0xFFFFCF, 0x000000},
    };
    // The row is picked by the enum's value, so each template other than ctCustom must have a
    // value below the table's eight rows, in enum order.
    const Row& row = rows[static_cast<size_t>(Template)];
    TExHTMLColors colors;
    colors.ActiveLink = row.active;
    colors.Background = row.background;
    colors.DefaultLink = row.link;
    colors.DefaultText = row.text;
    colors.VisitedLink = row.visited;
    colors.HeaderBackground = row.header;
    colors.HeadersFontColor = row.headerFont;
    colors.TableBackground = row.table;
    colors.TableOddBackground = row.odd;
    colors.TableFontColor = row.tableFont;
    // Every template uses the same font faces; only the colours differ.
    colors.DefaultFontFace = "Arial,Helvetica";
    colors.TableFontFace = "Arial,Helvetica";
    return colors;
}

TExRTFColors::TExRTFColors()
{
    // The header font starts out bold.
    HeaderFont.SetStyle(TFontStyles{TFontStyle::fsBold});
}

void TExRTFColors::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExRTFColors*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    TableBackground = other->TableBackground;
    TableOddBackground = other->TableOddBackground;
    HeaderBackground = other->HeaderBackground;
    DefaultFont.Assign(other->DefaultFont);
    HeaderFont.Assign(other->HeaderFont);
    TableFont.Assign(other->TableFont);
}

void TExRTFOptions::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExRTFOptions*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    Template = other->Template;
    Options = other->Options;
    CustomSettings.Assign(other->CustomSettings);
    CellWidth = other->CellWidth;
    TopMargin = other->TopMargin;
    BottomMargin = other->BottomMargin;
    LeftMargin = other->LeftMargin;
    RightMargin = other->RightMargin;
}

// Six entries in a fixed order. The custom case shows that order: default font colour, header font
// colour, table font colour, table background, header background and odd-row background.
std::vector<int> TExRTFOptions::TemplateColors() const
{
    switch (Template) {
    case TExRTFColorTemplate::rtStandard: return {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x800000, 0x00FF80};
    case TExRTFColorTemplate::rtClassic: return {0x000000, 0x0000FF, 0x000000, 0xFF0000, 0x000000, 0xFF8080};
    case TExRTFColorTemplate::rtColorful: return {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x0000FF, 0x00FF80};
    case TExRTFColorTemplate::rtGray: return {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x808080, 0x80FF80};
    case TExRTFColorTemplate::rtCustom: break;
    }
    return {static_cast<int>(CustomSettings.DefaultFont.Color()), static_cast<int>(CustomSettings.HeaderFont.Color()),
            static_cast<int>(CustomSettings.TableFont.Color()),   CustomSettings.TableBackground,
            CustomSettings.HeaderBackground,                      CustomSettings.TableOddBackground};
}

// ---- TExCustomExport ------------------------------------------------------------------------

TExCustomExport::TExCustomExport(TComponent* owner) : TComponent(owner)
{
    // The formats default to the locale's short forms. FieldTypeWidth measures the column widths
    // of date and time fields with them.
    DateFormat = FormatSettings.ShortDateFormat;
    TimeFormat = FormatSettings.ShortTimeFormat;
    DateTimeFormat = FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat;
    TempDir = GetTempPath();
    // Every child window is owned by this component.
    selection_ = new Tfrm_Selection(this, *this);
    progress_ = new Tfrm_ProgressForm(this);
    saveDialog_ = new TSaveDialog(this);
    nativeExcel_ = new TExNativeExcel(this);
    RegisterExcelExportWriter();
    RegisterExportKitClasses();
}

TExCustomExport::~TExCustomExport() = default;

// Keeps the rule that the current type is always in exportTypes_.
void TExCustomExport::SetExportType(TExExportType value)
{
    exportType_ = value;
    exportTypes_.Include(value);
}

// Adds the current type back, so replacing the set never drops it.
void TExCustomExport::SetExportTypes(TExExportTypeSet value)
{
    exportTypes_ = value;
    exportTypes_.Include(exportType_);
}

// An invalid format shows an error box and keeps the previous format.
void TExCustomExport::SetRowNumberFormat(const std::string& value)
{
    RowNumberDirective directive;
    if (!ParseRowNumberFormat(value, directive)) {
        MessageDlg("The format has to contain %d string.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    rowNumberFormat_ = value;
}

// An explicit PixelsPerInch wins. Otherwise the primary screen's logical DPI is rounded to the
// nearest integer (120.4 becomes 120). With no application or screen, the value is 96.
int TExCustomExport::ScreenPixelsPerInch() const
{
    if (PixelsPerInch > 0) {
        return PixelsPerInch;
    }
    if (QGuiApplication::instance() != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
            const int dpi = static_cast<int>(screen->logicalDotsPerInch() + 0.5);
            if (dpi > 0) {
                return dpi;
            }
        }
    }
    return 96;
}

// TXT and TAB share "TXT". HTML follows the HTML.Extension option, and a value outside the cases
// falls back to "TMP".
std::string TExCustomExport::FormatExtension() const
{
    switch (exportType_) {
    case TExExportType::xtHTML: return HTML.Extension == TExHTMLExtension::exHTM ? "HTM" : "HTML";
    case TExExportType::xtExcel: return "XLS";
    case TExExportType::xtWord: return "DOC";
    case TExExportType::xtTXT:
    case TExExportType::xtTAB: return "TXT";
    case TExExportType::xtCSV: return "CSV";
    case TExExportType::xtRTF: return "RTF";
    case TExExportType::xtDIF: return "DIF";
    case TExExportType::xtSYLK: return "SLK";
    case TExExportType::xtClipboard: return "TMP";
    }
    return "TMP";
}

std::string TExCustomExport::FormOutputName(const std::string& extension) const
{
    if (ExportStyle == TExExportStyle::xsFile) {
        // The format's extension replaces the name's own, also a name just typed in the save
        // dialog; an extension that is the format's in another letter case stays as it is
        // spelt (on Linux "a.csv" and "a.CSV" are two files). A name without extension gets
        // the format's.
        const std::string own = ExtractFileExt(FileName);
        if (own.empty()) {
            return FileName + "." + extension;
        }
        if (SameText(own, "." + extension)) {
            return FileName;
        }
        return ChangeFileExt(FileName, "." + extension);
    }
    // Tries EXV0001 up to EXVFFFF, with the hex number padded to four digits. ChangeFileExt
    // replaces ".TMP" with the format's extension before FileExists checks the name, so n = 10
    // with extension CSV tests "EXV000A.CSV".
    const std::string folder = IncludeTrailingPathDelimiter(TempDir.empty() ? GetTempPath() : TempDir);
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        const std::string name = ChangeFileExt(folder + "EXV" + IntToHex(n, 4) + ".TMP", "." + extension);
        if (!FileExists(name)) {
            return name;
        }
    }
    throw Exception("No free name for the view file in " + folder);
}

// Clears the name only when it came from the save dialog and was not changed since. A FileName set
// by the caller is kept.
void TExCustomExport::ForgetChosenName()
{
    if (ExportStyle == TExExportStyle::xsFile && exportType_ != TExExportType::xtClipboard &&
        !chosenFileName_.empty() && FileName == chosenFileName_) {
        FileName.clear();
        chosenFileName_.clear();
    }
}

// Hides the progress window first. An OnError handler replaces the message box entirely. Without a
// handler, a cancelled save shows no box.
void TExCustomExport::ReportError(TExExportError error)
{
    HideProgress();
    if (OnError) {
        OnError(this, error);
        return;
    }
    if (error != TExExportError::eeSaveCancelled) {
        MessageDlg(ExportErrorText(error), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
}

void TExCustomExport::HideProgress()
{
    // The progress window stays on top of every other window: a box shown while it is up
    // would open under it, its OK button out of reach.
    if (progress_->Visible()) {
        progress_->Close();
    }
}

void TExCustomExport::ShowRunInformation(const std::string& text)
{
    HideProgress();
    MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

// A registered factory wins over the built-in writers. A null result is turned into an error by
// Execute.
std::unique_ptr<TExDocumentWriter> TExCustomExport::MakeWriter()
{
    if (auto found = WriterFactories().find(exportType_); found != WriterFactories().end()) {
        return found->second(*this);
    }
    return MakeFormatWriter(*this, exportType_);
}

void TExCustomExport::Execute()
{
    Tfrm_Selection& window = SelectionWindow();
    window.Prepare();
    // A ShowSelection handler replaces the modal window; anything but OK from the window ends the
    // export quietly.
    const bool chosen = ShowSelection ? ShowSelection(window) : window.ShowModal() == TModalResult::mrOk;
    if (!chosen) {
        return;
    }
    const bool clipboard = exportType_ == TExExportType::xtClipboard;
    // The clipboard needs no file: no save dialog is asked for it.
    if (FileName.empty() && ExportStyle == TExExportStyle::xsFile && !clipboard) {
        const std::string extension = FormatExtension();
        const TExDocumentFilter& filters = Messages.DocumentFilter;
        std::string filter;
        switch (exportType_) {
        case TExExportType::xtHTML: filter = filters.HTML; break;
        case TExExportType::xtExcel: filter = filters.Excel; break;
        case TExExportType::xtWord: filter = filters.Word; break;
        case TExExportType::xtTXT: filter = filters.Text; break;
        case TExExportType::xtCSV: filter = filters.Comma; break;
        case TExExportType::xtTAB: filter = filters.Tab; break;
        case TExExportType::xtRTF: filter = filters.RTF; break;
        case TExExportType::xtDIF: filter = filters.DIF; break;
        case TExExportType::xtSYLK: filter = filters.SYLK; break;
        case TExExportType::xtClipboard: break;
        }
        TSaveDialog& dialog = SaveDialog();
        dialog.DefaultExt = extension;
        dialog.Filter = filter + " (*." + AnsiLowerCase(extension) + ")|*." + extension;
        dialog.InitialDir = ApplicationFolder();
        dialog.Title = Messages.SaveTitle;
        // Cleared so the dialog does not offer the name from a previous run.
        dialog.FileName.clear();
        if (!dialog.Execute()) {
            ReportError(TExExportError::eeSaveCancelled);
            return;
        }
        FileName = dialog.FileName;
        // Recorded so ForgetChosenName can later drop exactly this name if the file cannot be
        // written.
        chosenFileName_ = FileName;
    }
    // Checked after the save dialog: a source that is not open is reported even after a name was
    // chosen.
    if (!IsReady()) {
        ReportError(TExExportError::eeNotReady);
        return;
    }
    // BeforeExport runs only once IsReady has passed. AfterExport runs on every path after it,
    // including an escaping exception, which is rethrown afterwards.
    BeforeExport();
    try {
        // Reached when the save dialog returned an empty name.
        if (FileName.empty() && ExportStyle == TExExportStyle::xsFile && !clipboard) {
            ReportError(TExExportError::eeNoFileName);
        } else {
            std::string extension = FormatExtension();
            // The handler may replace the extension used for the output name; the save dialog
            // above used FormatExtension unchanged.
            if (OnGetExtension) {
                OnGetExtension(this, extension);
            }
            bool written = false;
            try {
                // The clipboard in file style without a name gets no output name, and RunDocument
                // skips the existence check for an empty name.
                outputFileName_ = clipboard && ExportStyle == TExExportStyle::xsFile && FileName.empty()
                                      ? std::string()
                                      : FormOutputName(extension);
                std::unique_ptr<TExDocumentWriter> writer = MakeWriter();
                if (writer == nullptr) {
                    throw Exception("This export format is not available");
                }
                written = RunDocument(*writer);
            } catch (const std::exception&) {
                ReportError(TExExportError::eeWriteFailed);
            }
            // The view file is opened once it was written; the clipboard has no file to open.
            if (written && ExportStyle == TExExportStyle::xsView && !clipboard) {
                ShellOpen(outputFileName_);
            }
        }
    } catch (...) {
        AfterExport();
        throw;
    }
    AfterExport();
}

void TExCustomExport::ShowProgress()
{
    Tfrm_ProgressForm& window = ProgressWindow();
    // The progress maximum is clamped to the int range, so 3,000,000,000 records give 2147483647.
    window.Arrange(Messages.Width, Messages.Height, Messages.Caption, Messages.Text,
                   static_cast<int>(std::min<unsigned>(recordTotal_, 0x7FFFFFFF)));
    window.Show();
    window.Repaint();
}

bool TExCustomExport::RunDocument(TExDocumentWriter& writer)
{
    if (OnBeginExport) {
        OnBeginExport(this);
    }
    bool written = false;
    const bool showProgress = Options.Contains(TExExportOptions::xoShowProgress);
    OutputFileWatch output(*this, writer);
    try {
        // GetRecordCount walks the whole source once before the export pass, leaving it at its
        // end; First below rewinds it.
        recordTotal_ = GetRecordCount();
        if (showProgress) {
            ShowProgress();
        }
        bool canWrite = true;
        // Skipped for the clipboard and for an empty name. Without an OnFileExist handler, an
        // existing file is overwritten.
        if (exportType_ != TExExportType::xtClipboard && !outputFileName_.empty() && FileExists(outputFileName_)) {
            bool canOverWrite = true;
            if (OnFileExist) {
                OnFileExist(this, outputFileName_, canOverWrite);
            }
            if (!canOverWrite) {
                ReportError(TExExportError::eeFileExists);
                canWrite = false;
            }
        }
        if (canWrite) {
            // The counters start afresh each run. sylkRow_ starts at 1 and counts every formatted
            // row, the header row included.
            visited_ = 0;
            exported_ = 0;
            sylkRow_ = 1;
            First();
            // Cached after First, so a dataset source has already found the fields of this run.
            CacheColumns();
            const int columns = GetColumnCount();
            // With no columns nothing is written and no error is reported; the run returns false.
            if (columns > 0) {
                const bool rowNumbers = Options.Contains(TExExportOptions::xoRowNumbers);
                output.Begin();
                std::string header;
                if (OnGetHeader) {
                    OnGetHeader(this, recordTotal_, header);
                }
                output.HeaderLines(SplitLines(header));
                const bool showHeader = Options.Contains(TExExportOptions::xoShowHeader);
                if (showHeader) {
                    TExValues captions;
                    for (int i = 0; i < columns; ++i) {
                        // A Captions entry overrides the source's caption for its index; indexes
                        // beyond the list use GetCaption.
                        captions.emplace_back(i < Captions.Count() ? Captions[i] : GetCaption(i));
                    }
                    output.WriteRow(FormatRow(captions, true, rowNumbers));
                }
                output.HeaderSeparator(showHeader);
                const bool selectedOnly = Options.Contains(TExExportOptions::xoSelectedRowsOnly);
                TExValues values;
                TExRow row;
                while (!IsEof()) {
                    // The selection is that of the row about to be read, before the source moves on.
                    const bool canExport = selectedOnly ? IsRowSelected() : true;
                    // GetRowValues also moves the source to the next record, so IsEof is asked
                    // about the row after the one just read.
                    GetRowValues(values);
                    if (OnExport) {
                        // The handler may change the values and whether the row is written.
                        // visited_ is the zero-based index of the record in the source.
                        OnExport(this, visited_, recordTotal_, values, canExport);
                    }
                    if (showProgress) {
                        // The bar shows records visited, not rows written, so it reaches the total
                        // even when rows are skipped.
                        progress_->ProgressBar->SetPosition(static_cast<int>(std::min<unsigned>(visited_, 0x7FFFFFFF)));
                    }
                    if (canExport) {
                        // `row` is reused across records, so its cells keep their storage from row
                        // to row.
                        FormatRowInto(values, false, rowNumbers, row);
                        output.WriteRow(row);
                        // The next row number is exported_ + 1, so skipped rows leave no gaps in
                        // the numbering.
                        ++exported_;
                    }
                    ++visited_;
                }
                output.TableClosing();
                std::string footer;
                if (OnGetFooter) {
                    OnGetFooter(this, recordTotal_, footer);
                }
                std::string dateLine;
                if (Options.Contains(TExExportOptions::xoShowExportDate)) {
                    dateLine = Messages.CreatedText + " " + DateTimeToStr(Now());
                }
                output.Footer(SplitLines(footer), dateLine);
                // An empty name is passed for the clipboard in file style without a name.
                output.Finish(outputFileName_);
                written = true;
            }
        }
    } catch (const std::exception&) {
        // A name the save dialog gave whose file could not be created or written is not kept:
        // the next run asks for a name again instead of failing on the same one for good. Any
        // other failure of the run leaves the name for the next run.
        if (output.Failed()) {
            ForgetChosenName();
        }
        ReportError(TExExportError::eeWriteFailed);
        written = false;
    }
    // Cleared so FormatRowInto and RowNumberWidth called between runs read live column
    // information.
    columnsCached_ = false;
    // The progress window is closed and OnEndExport fires whether or not the document was written,
    // also after OnFileExist refused the overwrite.
    progress_->Close();
    if (OnEndExport) {
        OnEndExport(this);
    }
    return written;
}

// A ColumnWidths entry that parses as an integer overrides the source's width; an entry such as
// "abc" falls back to GetColumnWidth.
int TExCustomExport::ColumnWidth(int index)
{
    int32_t width = 0;
    if (index >= 0 && index < ColumnWidths.Count() && TryStrToInt(ColumnWidths[index], width)) {
        return width;
    }
    return GetColumnWidth(index);
}

std::string TExCustomExport::FormatRowNumber(unsigned number) const
{
    return FormatNumber(rowNumberFormat_, number);
}

int TExCustomExport::RowNumberWidth() const
{
    // Measures the widest number by formatting the record total, prefix and suffix included: "%d"
    // with 1500 records gives 4. Before GetRecordCount runs, it uses the previous run's total.
    return static_cast<int>(FormatNumber(rowNumberFormat_, recordTotal_).size());
}

TExRow TExCustomExport::FormatRow(const TExValues& values, bool header, bool rowNumbers)
{
    TExRow row;
    FormatRowInto(values, header, rowNumbers, row);
    return row;
}

// Asks the source once per run for each column's visibility, width and alignment. A negative
// column count gives an empty cache.
void TExCustomExport::CacheColumns()
{
    const int count = GetColumnCount();
    const bool exportInvisibles = Options.Contains(TExExportOptions::xoExportInvisibles);
    const bool useAlignments = Options.Contains(TExExportOptions::xoUseAlignments);
    columns_.assign(static_cast<size_t>(std::max(0, count)), ColumnInfo{});
    for (int i = 0; i < count; ++i) {
        ColumnInfo& info = columns_[static_cast<size_t>(i)];
        info.formatted = exportInvisibles || IsColumnVisible(i);
        info.width = ColumnWidth(i);
        info.alignment = useAlignments ? GetAlignment(i) : 0;
    }
    rowNumberWidth_ = RowNumberWidth();
    columnsCached_ = true;
}

void TExCustomExport::FormatRowInto(const TExValues& values, bool header, bool rowNumbers, TExRow& row)
{
    row.Header = header;
    row.RowNumbers = rowNumbers;
    row.Visited = visited_;
    row.SylkRow = sylkRow_;
    row.RowNumber.clear();
    row.RowNumberWidth = 0;
    if (rowNumbers) {
        // The header row gets the number column's width but no number text.
        row.RowNumberWidth = columnsCached_ ? rowNumberWidth_ : RowNumberWidth();
        if (!header) {
            row.RowNumber = FormatRowNumber(exported_ + 1);
        }
    }
    const bool exportInvisibles = Options.Contains(TExExportOptions::xoExportInvisibles);
    const bool truncate = Options.Contains(TExExportOptions::xoTruncate);
    const bool useAlignments = Options.Contains(TExExportOptions::xoUseAlignments);
    const int columns = static_cast<int>(values.size());
    size_t used = 0;
    for (int i = 0; i < columns; ++i) {
        // Columns beyond the cache fall back to asking the source directly.
        const bool cached = columnsCached_ && i < static_cast<int>(columns_.size());
        // Hidden columns get no cell at all. Cells hold only exported columns, and Column keeps
        // the source index.
        if (cached ? !columns_[static_cast<size_t>(i)].formatted : (!exportInvisibles && !IsColumnVisible(i))) {
            continue;
        }
        // Cells are added only when the row grows, so reused cells keep their string storage.
        if (used == row.Cells.size()) {
            row.Cells.emplace_back();
        }
        TExCell& cell = row.Cells[used++];
        // A cell of the last row that showed the whole null text still holds it.
        const bool holdsNullText = cell.IsNull && cell.FullText.empty() && cell.Column == i;
        cell.Column = i;
        cell.Width = cached ? columns_[static_cast<size_t>(i)].width : ColumnWidth(i);
        cell.FullText.clear();
        const Variant& value = values[static_cast<size_t>(i)];
        cell.IsNull = value.IsNull();
        if (cell.IsNull) {
            // Skips rewriting ExNullText when the cell still holds it untruncated. A truncated
            // null text leaves FullText set, so that cell is rewritten here.
            if (!holdsNullText) {
                cell.Text = ExNullText;
            }
        } else if (value.VarType() == TVarType::varString) {
            // Copies into the cell's existing buffer instead of building a new string.
            cell.Text.assign(value.TextValue());  // into the cell's storage of the last row
        } else {
            cell.Text = ValueText(value);
        }
        // Widths below 1 never truncate. Example: width 5, a two-character symbol and text
        // "abcdefgh" keep 3 characters and give "abc" plus the symbol. A symbol longer than the
        // width leaves only the symbol.
        if (truncate && cell.Width >= 1 && static_cast<int>(cell.Text.size()) > cell.Width) {
            const int keep = std::max(0, cell.Width - static_cast<int>(TruncateSymbol.size()));
            cell.FullText = cell.Text;
            cell.Text.resize(static_cast<size_t>(keep));
            cell.Text += TruncateSymbol;
        }
        cell.Alignment = cached ? columns_[static_cast<size_t>(i)].alignment : (useAlignments ? GetAlignment(i) : 0);
    }
    // Drops cells left over from a previous row that had more exported columns.
    row.Cells.resize(used);
    ++sylkRow_;
}

int TExCustomExport::DocumentColumnCount() const
{
    auto* self = const_cast<TExCustomExport*>(this);
    // Counts every source column, hidden ones included, plus one for the row-number column. The
    // cast is needed because GetColumnCount is not const.
    return self->GetColumnCount() + (Options.Contains(TExExportOptions::xoRowNumbers) ? 1 : 0);
}

// Sums the widths of exported columns and adds one separator per column boundary. The separator
// count uses the full column count, hidden columns included. Widths 10, 5 and 8 give 23 + 2 = 25;
// with row numbers of width 4 they give 23 + 3 + 4 = 30.
int TExCustomExport::TotalLineWidth() const
{
    auto* self = const_cast<TExCustomExport*>(this);
    const int columns = self->GetColumnCount();
    const bool exportInvisibles = Options.Contains(TExExportOptions::xoExportInvisibles);
    int width = 0;
    for (int i = 0; i < columns; ++i) {
        if (exportInvisibles || self->IsColumnVisible(i)) {
            width += self->ColumnWidth(i);
        }
    }
    if (Options.Contains(TExExportOptions::xoRowNumbers)) {
        width += columns + RowNumberWidth();
    } else {
        width += columns - 1;
    }
    // Zero columns without row numbers would give -1; the result is clamped to 0.
    return std::max(0, width);
}

std::string TExCustomExport::SeparatorLine() const
{
    return std::string(static_cast<size_t>(TotalLineWidth()), '-');
}

int TExCustomExport::FieldTypeWidth(const TField& field) const
{
    // Binary types are checked first, so the switch below never sees them.
    if (IsBinaryFieldType(field.DataType())) {
        return 12;
    }
    // Date and time widths are the length of this sample formatted with the current format
    // strings. The sample's day, month, hour, minute and second all have two digits.
    const TDateTime sample = EncodeDate(1999, 12, 12) + EncodeTime(12, 12, 12, 12);
    switch (field.DataType()) {
    case TFieldType::ftUnknown: return 13;
    case TFieldType::ftDate: return static_cast<int>(FormatDateTime(DateFormat, sample).size());
    case TFieldType::ftTime: return static_cast<int>(FormatDateTime(TimeFormat, sample).size());
    case TFieldType::ftDateTime: return static_cast<int>(FormatDateTime(DateTimeFormat, sample).size());
    case TFieldType::ftBoolean:
        return static_cast<int>(std::max(Messages.TrueText.size(), Messages.FalseText.size()));
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftBytes:
    case TFieldType::ftAutoInc:
    case TFieldType::ftCursor:
    case TFieldType::ftReference:
    case TFieldType::ftDataSet: return 15;
    case TFieldType::ftString:
    case TFieldType::ftVarBytes:
    case TFieldType::ftMemo:
    // String and memo fields use the field's declared size.
    case TFieldType::ftFmtMemo: return field.Size();
    default: return 0;
    }
}

namespace {

// Points `reference` of `owner` at `value`, moving the owner's free notification from the old
// component to the new one, so the reference is cleared when its component goes.
template <class T>
void ChangeReference(TComponent& owner, T*& reference, T* value)
{
    // Setting the same component again does nothing. A null value only removes the old
    // notification.
    if (reference == value) {
        return;
    }
    if (reference != nullptr) {
        owner.RemoveFreeNotification(reference);
    }
    reference = value;
    if (reference != nullptr) {
        owner.FreeNotification(reference);
    }
}

}  // namespace

// ---- TExDataSetExport -----------------------------------------------------------------------

TExDataSetExport::TExDataSetExport(TComponent* owner) : TExCustomExport(owner)
{
    Messages.Caption = "Exporting DataSet";
}

void TExDataSetExport::SetDataSet(TDataSet* value)
{
    ChangeReference(*this, dataSet_, value);
}

void TExDataSetExport::Notification(TComponent* component, TOperation operation)
{
    TExCustomExport::Notification(component, operation);
    // Clears the pointer when the dataset is destroyed, so IsReady then reports not ready.
    if (operation == TOperation::opRemove && component == dataSet_) {
        dataSet_ = nullptr;
    }
}

void TExDataSetExport::BeforeExport()
{
    // Runs only after IsReady, so dataSet_ is set. Disabling controls keeps bound controls from
    // following the scan through the records.
    bookmark_ = dataSet_->GetBookmark();
    dataSet_->DisableControls();
}

void TExDataSetExport::AfterExport()
{
    // dataSet_ is null here when Notification cleared it after BeforeExport.
    if (dataSet_ == nullptr) {
        return;
    }
    try {
        if (!bookmark_.empty() && dataSet_->Active()) {
            dataSet_->GotoBookmark(bookmark_);
        }
    } catch (const std::exception&) {
        // The record is gone: the dataset stays where the export left it.
    }
    // The bookmark is freed and the controls are enabled again even when returning to the record
    // failed, which pairs them with BeforeExport.
    dataSet_->FreeBookmark(bookmark_);
    dataSet_->EnableControls();
}

void TExDataSetExport::First()
{
    dataSet_->First();
    // The fields are those of this run (the table may have been reopened since the last one).
    FindTextFields();
}

bool TExDataSetExport::IsReady()
{
    return dataSet_ != nullptr && dataSet_->Active();
}

bool TExDataSetExport::IsEof()
{
    return dataSet_->Eof();
}

int TExDataSetExport::GetColumnCount()
{
    // Safe to call without a dataset: it gives zero columns.
    return dataSet_ != nullptr ? dataSet_->FieldCount() : 0;
}

std::string TExDataSetExport::GetCaption(int index)
{
    const TField* field = &dataSet_->Fields()[index];
    const std::string name = field->DisplayName();
    // The display name wins; the field name is used when it is empty.
    return name.empty() ? field->FieldName() : name;
}

int TExDataSetExport::GetColumnWidth(int index)
{
    return FieldTypeWidth(dataSet_->Fields()[index]);
}

bool TExDataSetExport::IsColumnVisible(int index)
{
    if (dataSet_ == nullptr || index < 0 || index >= dataSet_->FieldCount()) {
        return false;
    }
    return dataSet_->Fields()[index].Visible();
}

void TExDataSetExport::GetRowValues(TExValues& values)
{
    const int count = dataSet_->FieldCount();
    // The readers are rebuilt when the field count changed since First.
    if (readers_.size() != static_cast<size_t>(count)) {
        FindTextFields();
    }
    // The values of the last row give their storage to this row's.
    values.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < readers_.size(); ++i) {
        const FieldReader& reader = readers_[i];
        Variant& value = values[i];
        switch (reader.kind) {
        case FieldReader::Kind::Unknown: value.TextForWrite() = "** UNKNOWN **"; break;
        case FieldReader::Kind::Binary: value.TextForWrite() = "** BINARY **"; break;
        case FieldReader::Kind::Boolean:
            value.TextForWrite() = reader.field->AsBoolean() ? Messages.TrueText : Messages.FalseText;
            break;
        case FieldReader::Kind::StringField:
            if (!reader.text->GetValue(value.TextForWrite())) {
                // A string field whose GetValue reports no value becomes null, so FormatRowInto
                // writes ExNullText.
                value = Variant::Null();
            }
            break;
        case FieldReader::Kind::Text:
            if (reader.field->IsNull()) {
                value = Variant::Null();
            } else {
                value.TextForWrite() = reader.field->AsString();
            }
            break;
        case FieldReader::Kind::Display: value.TextForWrite() = reader.field->DisplayText(); break;
        }
    }
    // Moves on only after every field was read, so the values are those of the record current on
    // entry.
    dataSet_->Next();
}

// Sorts each field once per run into the way GetRowValues reads it. An ftString field that is not
// a TStringField is read as plain text.
void TExDataSetExport::FindTextFields()
{
    const int count = dataSet_->FieldCount();
    readers_.assign(static_cast<size_t>(count), FieldReader{});
    for (int i = 0; i < count; ++i) {
        const TField& field = dataSet_->Fields()[i];
        FieldReader& reader = readers_[static_cast<size_t>(i)];
        reader.field = &field;
        if (IsBinaryFieldType(field.DataType())) {
            reader.kind = FieldReader::Kind::Binary;
            continue;
        }
        switch (field.DataType()) {
        case TFieldType::ftUnknown: reader.kind = FieldReader::Kind::Unknown; break;
        case TFieldType::ftBoolean: reader.kind = FieldReader::Kind::Boolean; break;
        case TFieldType::ftString:
            reader.text = dynamic_cast<const TStringField*>(&field);
            // Without the TStringField interface, the field is read through AsString.
            reader.kind = reader.text != nullptr ? FieldReader::Kind::StringField : FieldReader::Kind::Text;
            break;
        case TFieldType::ftVarBytes:
        case TFieldType::ftMemo:
        case TFieldType::ftFmtMemo: reader.kind = FieldReader::Kind::Text; break;
        // Other types, including numbers and dates, use the field's display text.
        default: reader.kind = FieldReader::Kind::Display; break;
        }
    }
}

// Counts by walking the whole dataset and leaves it at its end; RunDocument rewinds it through
// First.
unsigned TExDataSetExport::GetRecordCount()
{
    unsigned count = 0;
    dataSet_->First();
    while (!dataSet_->Eof()) {
        ++count;
        dataSet_->Next();
    }
    return count;
}

// ---- TExDBGridExport ------------------------------------------------------------------------

namespace {

// The column that shows grid field `index` (the grid's fields are its columns' fields, in order).
TColumn* GridColumn(TDBGrid& grid, int index)
{
    // Returns null for an index without a column, which GetCaption, GetAlignment and
    // IsColumnVisible treat as missing.
    return index >= 0 && index < grid.Columns().Count() ? grid.Columns()[index] : nullptr;
}

}  // namespace

TExDBGridExport::TExDBGridExport(TComponent* owner) : TExCustomExport(owner)
{
    Messages.Caption = "Exporting DBGrid";
}

void TExDBGridExport::SetDBGrid(TDBGrid* value)
{
    ChangeReference(*this, grid_, value);
}

void TExDBGridExport::Notification(TComponent* component, TOperation operation)
{
    TExCustomExport::Notification(component, operation);
    if (operation == TOperation::opRemove && component == grid_) {
        grid_ = nullptr;
    }
}

TDataSet* TExDBGridExport::GridDataSet() const
{
    // Null when there is no grid or the grid has no data source; IsReady then reports not ready.
    if (grid_ == nullptr || grid_->DataSource() == nullptr) {
        return nullptr;
    }
    return grid_->DataSource()->DataSet();
}

void TExDBGridExport::BeforeExport()
{
    // Runs only after IsReady, so the grid's dataset exists here.
    bookmark_ = GridDataSet()->GetBookmark();
    GridDataSet()->DisableControls();
}

void TExDBGridExport::AfterExport()
{
    // Fetched again because the grid or its data source may have changed since BeforeExport.
    TDataSet* dataSet = GridDataSet();
    if (dataSet == nullptr) {
        return;
    }
    try {
        if (!bookmark_.empty() && dataSet->Active()) {
            dataSet->GotoBookmark(bookmark_);
        }
    } catch (const std::exception&) {
        // The record is gone: the dataset stays where the export left it.
    }
    dataSet->FreeBookmark(bookmark_);
    dataSet->EnableControls();
}

void TExDBGridExport::First()
{
    // No per-run field lookup is needed: GetRowValues reads the grid's fields afresh for each row.
    GridDataSet()->First();
}

bool TExDBGridExport::IsReady()
{
    TDataSet* dataSet = GridDataSet();
    return dataSet != nullptr && dataSet->Active();
}

bool TExDBGridExport::IsEof()
{
    // The dataset's end stops the run also when its record count is unknown (negative).
    TDataSet* dataSet = GridDataSet();
    const int count = dataSet->RecordCount();
    // With RecordCount 10 the run stops after ten visited rows even if Eof is not yet set.
    return dataSet->Eof() || (count >= 0 && VisitedRows() >= static_cast<unsigned>(count));
}

bool TExDBGridExport::IsRowSelected()
{
    // Without dgRowSelect no row counts as selected, so xoSelectedRowsOnly then exports no rows.
    if (!grid_->Options().Contains(TDBGridOption::dgRowSelect)) {
        return false;
    }
    return grid_->SelectedRows().CurrentRowSelected();
}

int TExDBGridExport::GetColumnCount()
{
    return grid_ != nullptr ? grid_->FieldCount() : 0;
}

// A non-empty column title wins over the field's display name, which wins over its field name;
// with neither a field nor a column, the caption is empty.
std::string TExDBGridExport::GetCaption(int index)
{
    std::string caption;
    if (const TField* field = grid_->Fields(index); field != nullptr) {
        caption = field->DisplayName();
        if (caption.empty()) {
            caption = field->FieldName();
        }
    }
    if (const TColumn* column = GridColumn(*grid_, index); column != nullptr) {
        const std::string title = column->Title().Caption();
        if (!title.empty()) {
            caption = title;
        }
    }
    return caption;
}

int TExDBGridExport::GetColumnWidth(int index)
{
    const TField* field = grid_->Fields(index);
    // An index without a field gets width 0.
    return field != nullptr ? FieldTypeWidth(*field) : 0;
}

int TExDBGridExport::GetAlignment(int index)
{
    const TColumn* column = GridColumn(*grid_, index);
    // Alignment is taken only from columns bound to a field; other columns give 0.
    return column != nullptr && column->Field() != nullptr ? AlignmentCode(column->Alignment()) : 0;
}

bool TExDBGridExport::IsColumnVisible(int index)
{
    // With no grid, or an index without a column, the column counts as hidden.
    const TColumn* column = grid_ != nullptr ? GridColumn(*grid_, index) : nullptr;
    return column != nullptr && column->Visible();
}

void TExDBGridExport::GetRowValues(TExValues& values)
{
    values.clear();
    const int count = grid_->FieldCount();
    for (int i = 0; i < count; ++i) {
        const TField* field = grid_->Fields(i);
        // Each value is the field's display text; an index without a field gives an empty string.
        values.emplace_back(field != nullptr ? field->DisplayText() : std::string());
    }
    // Advances the grid's dataset after reading, as the run expects of GetRowValues.
    GridDataSet()->Next();
}

// Walks the grid's dataset to its end to count its records; RunDocument rewinds it through First.
unsigned TExDBGridExport::GetRecordCount()
{
    TDataSet* dataSet = GridDataSet();
    unsigned count = 0;
    dataSet->First();
    while (!dataSet->Eof()) {
        ++count;
        dataSet->Next();
    }
    return count;
}

