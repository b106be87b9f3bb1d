// The main window's summary of the ticket table for a project filter: the open-ticket count,
// the projects of every ticket and the quick filter's values of a column, found in one pass
// and kept while the table is unchanged. The start-up lists the quick filter's values when the
// tables open and again in its post-start step, then counts the open tickets: on a large table
// each of those was a pass over the file.
#include "app/editors/EditorSupport.h"
#include "app/main_window/MainWindow.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kTicketCompleted = static_cast<int>(TTicketField::COMPLETED);
constexpr int kTicketProduct = static_cast<int>(TTicketField::PRODUCT);

}  // namespace

const Tmainfrm::TTicketSummary& Tmainfrm::ReadTicketSummary(const std::string& column, bool withProjects)
{
    TField* valueField = column.empty() ? nullptr : maindb->FindField(column);
    // Only while the table is this window's alone does its stamp tell of every change.
    if (const TTicketSummary* kept = ticketSummary_.get();
        kept != nullptr && kept->Stamp == maindb->ChangeStamp() && maindb->KnowsEveryChange() &&
        kept->Filter == maindb->Filter() && (valueField == nullptr || kept->Column == column) &&
        (!withProjects || kept->HasProjects)) {
        return *kept;
    }
    auto summary = std::make_unique<TTicketSummary>();
    summary->Stamp = maindb->ChangeStamp();
    summary->Filter = maindb->Filter();
    summary->HasProjects = withProjects;
    summary->Column = valueField != nullptr ? column : std::string();
    {
        TUniqueTexts projects(summary->Projects);
        TUniqueTexts values(summary->Values);
        const TField* completed = maindb->Fields().Fields(kTicketCompleted);
        const TField* product = maindb->Fields().Fields(kTicketProduct);
        // The texts are read into strings kept from one ticket to the next (a text field's own
        // read reuses their storage), not into a new string each.
        const auto* productText = dynamic_cast<const TStringField*>(product);
        const auto* valueText = dynamic_cast<const TStringField*>(valueField);
        std::string name;
        std::string text;
        const auto read = [](const TField& field, const TStringField* asText, std::string& into) {
            if (asText != nullptr) {
                asText->GetValue(into);
            } else {
                into = field.AsString();
            }
        };
        int open = 0;
        // Tickets name few projects: a name met before in the same spelling was added then, and
        // is recognised without the list's lookup, which ignores letter case.
        std::vector<std::string> spellings;
        size_t nextSpelling = 0;
        auto everyTicket = [&] {
            if (!withProjects) {
                return;
            }
            read(*product, productText, name);
            if (name.empty() || std::find(spellings.begin(), spellings.end(), name) != spellings.end()) {
                return;
            }
            projects.Add(name);
            constexpr size_t kSpellings = 16;
            if (spellings.size() < kSpellings) {
                spellings.push_back(name);
            } else {
                spellings[nextSpelling++ % kSpellings] = name;
            }
        };
        auto projectTicket = [&] {
            if (!completed->AsBoolean()) {
                ++open;
            }
            if (valueField != nullptr) {
                read(*valueField, valueText, text);
                if (!text.empty()) {
                    values.Add(text);
                }
            }
        };
        TControlsOff controlsOff(*maindb);
        VisitRecordsAndFilterText(*maindb, everyTicket, projectTicket);
        summary->OpenTickets = open;
    }
    ticketSummary_ = std::move(summary);
    return *ticketSummary_;
}
