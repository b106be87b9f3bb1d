/*
 * Builds report data by walking the ticket and list tables: the change-log text of one project
 * version, the found, open and solved bars, the distinct items of one pick list, the count of
 * tickets per item, and the sum of one ticket field. Every walk goes through WalkWholeTable, which
 * visits each record with the table's filter and grids off and then puts the filter and the
 * current record back. The fields are looked up once before a walk and read again at each record
 * as the table moves. TScopeTest holds the project and optional version test shared by the bar,
 * count and sum functions.
 */
#include "app/reports/Reports.h"

#include "app/editors/EditorSupport.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"

#include <unordered_map>

namespace {

// Finds the field by its position in the ticket layout and dereferences the result without a
// check, so the table's fields must follow that layout.
TField& TicketField(TDataSet& tickets, TTicketField field)
{
    return *tickets.Fields().Fields(static_cast<int>(field));
}

// Runs `visit` on every record of the open table in record order, with the table's filter and
// grids off; the filter and the record come back afterwards, also when `visit` fails.
template <class Visit>
void WalkWholeTable(TDataSet& table, Visit&& visit)
{
    TControlsOff controlsOff(table);
    // The walk object is made before First, so the filter and record it brings back are those in
    // effect when the function was entered.
    TWholeTableWalk walk(table);
    table.First();
    while (!table.Eof()) {
        visit();
        table.Next();
    }
    walk.Restore();
}

// The scope's test of one ticket, with its fields looked up once.
class TScopeTest {
public:
    // Holds references to the scope and to three fields, so the scope and the table's field
    // objects must outlive the test. Each method reads the values of the record the table stands
    // on at that moment.
    TScopeTest(TDataSet& tickets, const TReportScope& scope)
        : scope_(scope),
          product_(TicketField(tickets, TTicketField::PRODUCT)),
          version_(TicketField(tickets, TTicketField::VERSION)),
          available_(TicketField(tickets, TTicketField::AVAILABLE))
    {
    }

    bool OfProject() const { return product_.AsString() == scope_.Product; }
    bool InScope() const
    {
        if (!OfProject()) {
            return false;
        }
        // A ticket is in a version when either its VERSION or its AVAILABLE text equals the
        // scope's version: with version "2.0", a ticket found in "1.9" and available in "2.0"
        // counts.
        return !scope_.OnlyVersion || version_.AsString() == scope_.Version ||
               available_.AsString() == scope_.Version;
    }

private:
    const TReportScope& scope_;
    TField& product_;
    TField& version_;
    TField& available_;
};

}  // namespace

std::vector<std::string> ChangeLogLines(TDataSet& tickets, const std::string& product, const std::string& version,
                                        const std::string& date)
{
    // The header is always the start marker, a blank line, the product, version and date lines and
    // another blank line, even when no ticket matches.
    std::vector<std::string> lines = {"<START>", "", "PRODUCT: " + product, "VERSION: " + version, "DATE: " + date, ""};
    TField& productField = TicketField(tickets, TTicketField::PRODUCT);
    TField& available = TicketField(tickets, TTicketField::AVAILABLE);
    TField& completed = TicketField(tickets, TTicketField::COMPLETED);
    TField& id = TicketField(tickets, TTicketField::TICKETID);
    TField& category = TicketField(tickets, TTicketField::CATEGORY);
    TField& subject = TicketField(tickets, TTicketField::SUBJECT);
    TField& result = TicketField(tickets, TTicketField::RESULT);
    TField& status = TicketField(tickets, TTicketField::STATUS);
    WalkWholeTable(tickets, [&] {
        // Only completed tickets of the product whose AVAILABLE text equals the version are
        // listed; VERSION is not looked at here.
        if (productField.AsString() == product && available.AsString() == version && completed.AsBoolean()) {
            // Each line reads id, category, subject, then result and status: for example "12: Bug
            // > Crash [Fixed / Closed]".
            lines.push_back(id.AsString() + ": " + category.AsString() + " > " + subject.AsString() + " [" +
                            result.AsString() + " / " + status.AsString() + "]");
        }
    });
    lines.emplace_back();
    lines.emplace_back("<END>");
    return lines;
}

std::vector<TReportBar> IssueCountBars(TDataSet& tickets, const TReportScope& scope,
                                       const TIssueCountLabels& versionLabels, const TIssueCountLabels& allLabels)
{
    TScopeTest test(tickets, scope);
    TField& version = TicketField(tickets, TTicketField::VERSION);
    TField& available = TicketField(tickets, TTicketField::AVAILABLE);
    TField& completed = TicketField(tickets, TTicketField::COMPLETED);
    int found = 0;
    int open = 0;
    int solved = 0;
    // Set at each ticket of the project; it stays null when the project has no tickets, and then
    // empty default labels are used.
    const TIssueCountLabels* labels = nullptr;
    WalkWholeTable(tickets, [&] {
        if (!test.OfProject()) {
            return;
        }
        const bool done = completed.AsBoolean();
        if (scope.OnlyVersion) {
            // In version mode found counts tickets whose VERSION matches, while open and solved
            // count tickets whose AVAILABLE matches, so one ticket may add to found only, to open
            // or solved only, or to both.
            found += version.AsString() == scope.Version ? 1 : 0;
            if (available.AsString() == scope.Version) {
                (done ? solved : open) += 1;
            }
            labels = &versionLabels;
        } else {
            found += 1;
            (done ? solved : open) += 1;
            labels = &allLabels;
        }
    });
    const TIssueCountLabels none;
    if (labels == nullptr) {
        labels = &none;
    }
    // The bars always come in the order solved, open, found.
    return {{labels->Solved, static_cast<double>(solved)},
            {labels->Open, static_cast<double>(open)},
            {labels->Found, static_cast<double>(found)}};
}

std::vector<std::string> PickListItems(TDataSet& lists, TListKind kind)
{
    std::vector<std::string> items;
    if (!lists.Active()) {
        return items;
    }
    TField& listId = *lists.Fields().Fields(static_cast<int>(TListField::LISTID));
    TField& listItem = *lists.Fields().Fields(static_cast<int>(TListField::LISTITEM));
    WalkWholeTable(lists, [&] {
        // Records whose LISTID differs from the number of the requested kind are skipped.
        if (listId.AsInteger() != static_cast<int>(kind)) {
            return;
        }
        const std::string item = listItem.AsString();
        // Duplicates are dropped ignoring letter case, and the first spelling met in record order
        // is kept.
        for (const std::string& known : items) {
            if (AnsiSameText(known, item)) {
                return;
            }
        }
        items.push_back(item);
    });
    return items;
}

std::vector<int> CountTicketsPerItem(TDataSet& tickets, const std::vector<std::string>& items, TTicketField field,
                                     const TReportScope& scope)
{
    std::vector<int> counts(items.size(), 0);
    if (!tickets.Active() || items.empty()) {
        return counts;
    }
    // The items differ at least in letter case, so a text is at most one item.
    std::unordered_map<std::string, size_t> indexOf;
    for (size_t i = 0; i < items.size(); ++i) {
        // emplace keeps the first index when a text repeats exactly; the lookup below is exact, so
        // a ticket value that differs from an item only in letter case is not counted.
        indexOf.emplace(items[i], i);
    }
    TScopeTest test(tickets, scope);
    TField& value = TicketField(tickets, field);
    WalkWholeTable(tickets, [&] {
        if (!test.InScope()) {
            return;
        }
        const auto item = indexOf.find(value.AsString());
        if (item != indexOf.end()) {
            ++counts[item->second];
        }
    });
    return counts;
}

TReportBar SumTicketField(TDataSet& tickets, TTicketField field, const TReportScope& scope,
                          const std::string& allRecordsLabel)
{
    // The bar starts labelled with the scope's version and a value of zero, which is also the
    // result when the table is closed or no ticket is in scope.
    TReportBar bar{scope.Version, 0};
    if (!tickets.Active()) {
        return bar;
    }
    TScopeTest test(tickets, scope);
    TField& value = TicketField(tickets, field);
    WalkWholeTable(tickets, [&] {
        if (!test.InScope()) {
            return;
        }
        // The total is kept as the text the report shows, so that sums of tenths stay tenths.
        bar.Value = StrToFloat(FloatToStr(bar.Value + value.AsFloat()));
        if (!scope.OnlyVersion) {
            // The label switches to the all-records label only when at least one ticket is in
            // scope and no single version was asked for.
            bar.Label = allRecordsLabel;
        }
    });
    return bar;
}
