// The main window's export commands: one export component per table, each run from the
// "Export" item of its grid's popup. All of them offer the same formats and write the same way:
// HTML chosen first, the document viewed (written to a temporary file that the desktop opens).
#include "app/main_window/MainWindow.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "dbf/XbDBFDataSet.h"
#include "export/ExExport.h"

namespace {

// The settings every export component of the window carries.
void ApplyExportSettings(TExCustomExport& exporter)
{
    // These are the formats offered in the export's format choice. Every export component of the
    // window gets the same list.
    exporter.SetExportTypes({TExExportType::xtHTML, TExExportType::xtExcel, TExExportType::xtWord,
                             TExExportType::xtTXT, TExExportType::xtCSV, TExExportType::xtTAB,
                             TExExportType::xtRTF, TExExportType::xtDIF, TExExportType::xtSYLK,
                             TExExportType::xtClipboard});
    // HTML is preselected from that list.
    exporter.SetExportType(TExExportType::xtHTML);
    // The view style means the written document is opened for viewing rather than only saved.
    exporter.ExportStyle = TExExportStyle::xsView;
    // The date format ends in a dot, so each date is written with a trailing dot after the day.
    exporter.DateFormat = "yyyy.MM.dd.";
    exporter.TimeFormat = "h:mm";
    exporter.DateTimeFormat = "h:mm yyyy.MM.dd.";
    exporter.TruncateSymbol = "...";
    exporter.SetRowNumberFormat("%d");
    // These options add header and footer lines, the export date, a progress display and a message
    // after a clipboard export, and they keep column alignments.
    exporter.Options = {TExExportOptions::xoClipboardMessage, TExExportOptions::xoFooterLine,
                        TExExportOptions::xoHeaderLine,       TExExportOptions::xoShowExportDate,
                        TExExportOptions::xoShowHeader,       TExExportOptions::xoShowProgress,
                        TExExportOptions::xoUseAlignments};
    // HTML output gets grid lines, bold headers, coloured odd rows and a title, and links in the
    // data are turned into links.
    exporter.HTML.Options = {TExExportHTMLOption::hoShowGridLines, TExExportHTMLOption::hoBoldHeaders,
                             TExExportHTMLOption::hoAutoLink, TExExportHTMLOption::hoOddRowColoring,
                             TExExportHTMLOption::hoDisplayTitle};
    exporter.DOC_RTF.Options = {TExExportRTFOption::roShowGridLines, TExExportRTFOption::roOddRowColoring};
    // The RTF cell width and the four margins are fixed numbers in the export component's own
    // units.
    exporter.DOC_RTF.CellWidth = 1400;
    exporter.DOC_RTF.TopMargin = 101;
    exporter.DOC_RTF.BottomMargin = 101;
    exporter.DOC_RTF.LeftMargin = 461;
    exporter.DOC_RTF.RightMargin = 562;
    // The Excel output sets its margins and draws borders, and it leaves the sheet unprotected.
    exporter.EXCEL.Options = {TExExportExcelOptions::reSetMargins, TExExportExcelOptions::reUseBorders};
    exporter.EXCEL.ColumnWidth = 20;
    exporter.EXCEL.Protected = false;
    // "&P" is Excel's page-number code, so each printed page's footer shows its number.
    exporter.EXCEL.Footer = "&P";
}

void RunExport(TExCustomExport* exporter)
{
    // A member that is still null gives no export instead of a crash.
    if (exporter != nullptr) {
        exporter->Execute();
    }
}

}  // namespace

void Tmainfrm::CreateExportComponents()
{
    // Each entry names a component, the member it is stored in and the table member it exports, so
    // one loop builds every dataset export.
    struct TExportComponent {
        const char* Name;
        TExDataSetExport* Tmainfrm::*Member;
        TXbSmartDBF* Tmainfrm::*Table;
    };
    // productexport and projectexport both read appsdb. They differ only by name and by the menu
    // item that runs them.
    static const TExportComponent components[] = {
        {"mainexport", &Tmainfrm::mainexport, &Tmainfrm::maindb},
        {"subexport", &Tmainfrm::subexport, &Tmainfrm::subdb},
        {"productexport", &Tmainfrm::productexport, &Tmainfrm::appsdb},
        {"projectexport", &Tmainfrm::projectexport, &Tmainfrm::appsdb},
        {"listexport", &Tmainfrm::listexport, &Tmainfrm::listdb},
        {"contactexport", &Tmainfrm::contactexport, &Tmainfrm::contactdb},
        {"workexport", &Tmainfrm::workexport, &Tmainfrm::workdb},
    };
    for (const TExportComponent& component : components) {
        // Each exporter is created with the window as its owner component.
        auto* exporter = new TExDataSetExport(this);
        exporter->SetName(component.Name);
        ApplyExportSettings(*exporter);
        // The table member is read at this moment, so the tables must already be created.
        // Otherwise the export is bound to null.
        exporter->SetDataSet(this->*component.Table);
        // The new exporter is stored through the pointer-to-member, so Export1Click and the others
        // find it by member.
        this->*component.Member = exporter;
    }
    // Grid exports take their columns from a grid rather than from a table, so they follow the
    // grid's layout.
    struct TGridExportComponent {
        const char* Name;
        TExDBGridExport* Tmainfrm::*Member;
        TDBGrid* Tmainfrm::*Grid;
    };
    static const TGridExportComponent gridComponents[] = {
        {"mainexport1", &Tmainfrm::mainexport1, &Tmainfrm::maingrid},
        {"subexport1", &Tmainfrm::subexport1, &Tmainfrm::subgrid},
    };
    // The ticket and sub-ticket grids also get a grid export. The Export menu items shown here all
    // run dataset exports.
    for (const TGridExportComponent& component : gridComponents) {
        auto* exporter = new TExDBGridExport(this);
        exporter->SetName(component.Name);
        ApplyExportSettings(*exporter);
        exporter->SetDBGrid(this->*component.Grid);
        this->*component.Member = exporter;
    }
}

// The mapping is Export1 to tickets, 2 to sub-tickets, 3 to products, 4 to contacts, 5 to work, 6
// to lists and 7 to projects.
void Tmainfrm::Export1Click(TObject*) { RunExport(mainexport); }
void Tmainfrm::Export2Click(TObject*) { RunExport(subexport); }
void Tmainfrm::Export3Click(TObject*) { RunExport(productexport); }
void Tmainfrm::Export4Click(TObject*) { RunExport(contactexport); }
void Tmainfrm::Export5Click(TObject*) { RunExport(workexport); }
void Tmainfrm::Export6Click(TObject*) { RunExport(listexport); }
void Tmainfrm::Export7Click(TObject*) { RunExport(projectexport); }

void Tmainfrm::BindExportHandlers(THandlerTable& handlers)
{
    // The handler names bound here must match the menu items' event names.
    BindMainHandler(handlers, this, "Export1Click", &Tmainfrm::Export1Click);
    BindMainHandler(handlers, this, "Export2Click", &Tmainfrm::Export2Click);
    BindMainHandler(handlers, this, "Export3Click", &Tmainfrm::Export3Click);
    BindMainHandler(handlers, this, "Export4Click", &Tmainfrm::Export4Click);
    BindMainHandler(handlers, this, "Export5Click", &Tmainfrm::Export5Click);
    BindMainHandler(handlers, this, "Export6Click", &Tmainfrm::Export6Click);
    BindMainHandler(handlers, this, "Export7Click", &Tmainfrm::Export7Click);
}
