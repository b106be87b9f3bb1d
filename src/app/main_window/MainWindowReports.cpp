// The main window's CHANGE LOG and STATISTICS pages: the change log of the active project
// version, and the nine charts, each rebuilt when its page is shown and by its "Refresh Report"
// button.

#include "app/reports/Reports.h"
#include "app/main_window/MainWindow.h"
#include "app/main_window/MainWindowHandlerBinding.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/gui/Charts.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <string>
#include <vector>

namespace {

// Messages of the bar labels.
constexpr int kAllRecords = 47;
// Labels for the version-scoped bars of the issue-count chart. tab11Show passes them to
// IssueCountBars in this order: solved, available, found.
constexpr int kSolvedInVersion = 48;
constexpr int kAvailableInVersion = 49;
constexpr int kFoundInVersion = 50;
constexpr int kSolvedAll = 51;
constexpr int kIncompleteAll = 52;
// Labels for the bars over all records, passed as a second triple in the order solved, incomplete,
// found.
constexpr int kFoundAll = 53;

// What a list report counts: the items of a pick list against a ticket field.
struct TListReport {
    // Object name of the chart series that draws the bars, looked up through Get<TChartSeries>.
    const char* Series;
    // Name of the check box that, when ticked, narrows the count to tickets linked to the shown
    // version.
    const char* VersionBox;
    // Pick list whose items become the bar labels, one bar per item read from the list table.
    TListKind List;
    // Ticket field that CountTicketsPerItem compares against each pick-list item.
    TTicketField Field;
};

// One entry per list-chart page. Each tabNNShow handler below passes exactly one of these to
// ShowListReport.
constexpr TListReport kStatusReport{"Series2", "noversion", TListKind::Status, TTicketField::STATUS};
constexpr TListReport kClosedReasonReport{"Series3", "noversion2", TListKind::ClosedReason, TTicketField::RESULT};
constexpr TListReport kPriorityReport{"HorizBarSeries1", "noversion3", TListKind::Priority, TTicketField::PRIORITY};
constexpr TListReport kSeverityReport{"HorizBarSeries2", "noversion4", TListKind::Severity, TTicketField::SEVERITY};
constexpr TListReport kCategoryReport{"HorizBarSeries3", "noversion5", TListKind::Category, TTicketField::CATEGORY};
constexpr TListReport kQualityReport{"HorizBarSeries4", "noversion6", TListKind::Action, TTicketField::ACTION};

// Replaces every point of the series with one point per bar, in the order given, so the first bar
// becomes the first point.
void ShowBars(TChartSeries& series, const std::vector<TReportBar>& bars)
{
    // One drawing of the chart for all the bars.
    series.BeginUpdate();
    // Clearing first keeps points from an earlier refresh from staying beside the new ones.
    series.Clear();
    for (const TReportBar& bar : bars) {
        series.Add(bar.Value, bar.Label);
    }
    series.EndUpdate();
}

// The working lists of the list and sum reports: the bar labels and their values as text.
void ShowWorkingLists(Tmainfrm& window, const std::vector<TReportBar>& bars)
{
    TStrings& elements = window.Get<TListBox>("elements")->Items();
    TStrings& values = window.Get<TListBox>("values")->Items();
    elements.Clear();
    values.Clear();
    // Both list boxes are filled in step, so row i of elements and row i of values describe the
    // same bar.
    for (const TReportBar& bar : bars) {
        elements.Add(bar.Label);
        // The value is shown as text. For example, a count of 3.0 shows as 3.
        values.Add(FloatToStr(bar.Value));
    }
}

// The tickets a statistics page counts: those of the project and version the page shows, and
// with its check box ticked only those linked to the version.
TReportScope StatisticsScope(const Tmainfrm& window, const char* versionBox)
{
    // The project and version come from the captions of the two data-bound labels, so the scope
    // follows whatever row those labels currently show.
    return {window.Get<TDBText>("statproduct")->Caption(), window.Get<TDBText>("statversion")->Caption(),
            window.Get<TCheckBox>(versionBox)->Checked()};
}

// Counts tickets per pick-list item inside the catch-all. An exception before ShowBars leaves the
// chart as it was.
void ShowListReport(Tmainfrm& window, const TListReport& report)
{
    window.RunCatchAll([&] {
        const std::vector<std::string> items = PickListItems(*window.listdb, report.List);
        const std::vector<int> counts =
            CountTicketsPerItem(*window.maindb, items, report.Field, StatisticsScope(window, report.VersionBox));
        std::vector<TReportBar> bars;
        // The loop reads counts[i] for every item, so CountTicketsPerItem has to return one count
        // per item, in item order. For example, items {Open, Closed} with counts {4, 2} give the
        // bars Open=4 and Closed=2.
        for (size_t i = 0; i < items.size(); ++i) {
            bars.push_back({items[i], static_cast<double>(counts[i])});
        }
        ShowWorkingLists(window, bars);
        ShowBars(*window.Get<TChartSeries>(report.Series), bars);
    });
}

// Draws a single bar, labelled with the kAllRecords message, holding the total that SumTicketField
// computes for the field over the scoped tickets.
void ShowSumReport(Tmainfrm& window, const char* series, const char* versionBox, TTicketField field)
{
    window.RunCatchAll([&] {
        const TReportBar bar =
            SumTicketField(*window.maindb, field, StatisticsScope(window, versionBox), window.Message(kAllRecords));
        // The braced lists build one-element vectors, so the working lists and the chart each get
        // exactly one row.
        ShowWorkingLists(window, {bar});
        ShowBars(*window.Get<TChartSeries>(series), {bar});
    });
}

}  // namespace

// Each handler is registered under the string of its own method name.
void Tmainfrm::BindReportHandlers(THandlerTable& handlers)
{
    BindMainHandler(handlers, this, "makechangelogbtnClick", &Tmainfrm::makechangelogbtnClick);
    BindMainHandler(handlers, this, "tab11Show", &Tmainfrm::tab11Show);
    BindMainHandler(handlers, this, "tab12Show", &Tmainfrm::tab12Show);
    BindMainHandler(handlers, this, "tab13Show", &Tmainfrm::tab13Show);
    BindMainHandler(handlers, this, "tab19Show", &Tmainfrm::tab19Show);
    BindMainHandler(handlers, this, "tab20Show", &Tmainfrm::tab20Show);
    BindMainHandler(handlers, this, "tab21Show", &Tmainfrm::tab21Show);
    BindMainHandler(handlers, this, "tab22Show", &Tmainfrm::tab22Show);
    BindMainHandler(handlers, this, "tab23Show", &Tmainfrm::tab23Show);
    BindMainHandler(handlers, this, "tab24Show", &Tmainfrm::tab24Show);
}

// ---------------------------------------------------------------------------------------------
// Change log

void Tmainfrm::makechangelogbtnClick(TObject*)
{
    // Returns at once while the ticket table is closed. The memo is cleared only after that check,
    // so a closed table leaves the previous log on screen.
    RunCatchAll([this] {
        if (!maindb->Active()) {
            return;
        }
        auto* changelog = Get<TMemo>("changelog");
        changelog->Clear();
        // ChangeLogLines receives the active project, the active version and today's date as text,
        // and its lines are added in the order returned.
        const std::vector<std::string> lines =
            ChangeLogLines(*maindb, activeproduct->Text(), Get<TDBEdit>("activeversion")->Text(), DateToStr(Date()));
        TStrings& memoLines = changelog->Lines();
        // The memo repaints once for all lines instead of once per line.
        memoLines.BeginUpdate();
        for (const std::string& line : lines) {
            memoLines.Add(line);
        }
        memoLines.EndUpdate();
    });
}

// ---------------------------------------------------------------------------------------------
// Statistics

void Tmainfrm::tab11Show(TObject*)
{
    // Unlike the list and sum reports, this chart leaves the working lists untouched and does
    // nothing while the ticket table is closed.
    RunCatchAll([this] {
        if (!maindb->Active()) {
            return;
        }
        // The version labels and the all-records labels go in as two triples, and IssueCountBars
        // decides which bars it builds from them.
        const std::vector<TReportBar> bars = IssueCountBars(
            *maindb, StatisticsScope(*this, "noversion0"),
            {Message(kSolvedInVersion), Message(kAvailableInVersion), Message(kFoundInVersion)},
            {Message(kSolvedAll), Message(kIncompleteAll), Message(kFoundAll)});
        ShowBars(*Get<TChartSeries>("Series1"), bars);
    });
}

// Each page's show event rebuilds its chart from the current tables, so opening a page always
// recounts.
void Tmainfrm::tab12Show(TObject*) { ShowListReport(*this, kStatusReport); }
void Tmainfrm::tab13Show(TObject*) { ShowListReport(*this, kClosedReasonReport); }
void Tmainfrm::tab19Show(TObject*) { ShowListReport(*this, kPriorityReport); }
void Tmainfrm::tab20Show(TObject*) { ShowListReport(*this, kSeverityReport); }
void Tmainfrm::tab21Show(TObject*) { ShowListReport(*this, kCategoryReport); }
void Tmainfrm::tab22Show(TObject*) { ShowListReport(*this, kQualityReport); }
// Work time and cost are summed into one bar rather than counted per pick-list item.
void Tmainfrm::tab23Show(TObject*) { ShowSumReport(*this, "HorizBarSeries5", "noversion7", TTicketField::WORKTIME); }
void Tmainfrm::tab24Show(TObject*) { ShowSumReport(*this, "HorizBarSeries6", "noversion8", TTicketField::COST); }
