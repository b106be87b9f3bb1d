// A program that creates a table of the tracker's tickets layout and appends tickets to it the
// way the tracker's record editors do, through the table dataset or through shapelib's DBF
// writer, then ends. bench_dbf_append runs it and times the whole process, start to end.
//
//   bench_dbf_append_caller engine|shapelib <table file> <records>
//
// Each ticket sets nine fields: four texts, two dates, a logical, a number with a decimal and a
// whole number; the rest stay blank. The dataset opens the table as the tracker does (exclusive,
// the Clipper lock protocol, FastPostRecord) and posts every ticket.

#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/DateTime.h"

#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>

namespace {

constexpr int kTicketId = static_cast<int>(TTicketField::TICKETID);
constexpr int kProduct = static_cast<int>(TTicketField::PRODUCT);
constexpr int kVersion = static_cast<int>(TTicketField::VERSION);
constexpr int kSubject = static_cast<int>(TTicketField::SUBJECT);
constexpr int kReportedOn = static_cast<int>(TTicketField::REPORTEDON);
constexpr int kCreatedOn = static_cast<int>(TTicketField::CREATEDON);
constexpr int kCompleted = static_cast<int>(TTicketField::COMPLETED);
constexpr int kWorkTime = static_cast<int>(TTicketField::WORKTIME);
constexpr int kQaLevel = static_cast<int>(TTicketField::QALEVEL);

// The values of ticket i, as an editor would have them from its controls.
struct TTicket {
    std::string Id;
    std::string Product;
    std::string Version;
    std::string Subject;
    int Day = 0;  // days after the first reporting day
    bool Completed = false;
    double WorkTime = 0;
    int QaLevel = 0;

    void Fill(int i)
    {
        Id = "#QZ#" + std::to_string(i);
        Product = "Project " + std::to_string(i % 10);
        Version = "1." + std::to_string(i % 7);
        Subject = "The list keeps the old folder after change " + std::to_string(i);
        Day = i % 400;
        Completed = i % 4 != 0;
        WorkTime = (i % 1000) / 10.0;
        QaLevel = i % 7;
    }
};

std::span<const TTrackerField> TicketFields()
{
    return TrackerTableLayout(TTrackerTable::Tickets).Fields;
}

void AppendThroughEngine(const char* name, int records)
{
    {
        TXbSmartDBF creator(nullptr);
        creator.DBFFileName = name;
        creator.SetDbfVersion(xBaseVersion::xBaseIII);
        for (const TTrackerField& field : TicketFields())
            creator.DBFFieldDefs().Add(field.Name, field.Type, static_cast<uint16_t>(field.Width),
                                       static_cast<uint16_t>(field.Decimals));
        creator.CreateTable();
    }
    TXbSmartDBF table(nullptr);
    table.DBFFileName = name;
    table.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive);
    table.SetLockProtocol(LockProtocolType::lpClipperLock);
    table.SetLobLockProtocol(LockProtocolType::lpClipperLock);
    table.BufferSize = 4096;
    table.FastPostRecord = true;
    table.SetSetDeleted(true);
    table.TrimCType = true;
    table.Open();
    TFields& fields = table.Fields();
    const TDateTime firstDay = EncodeDate(2026, 3, 5);
    TTicket ticket;
    for (int i = 0; i < records; ++i) {
        ticket.Fill(i);
        table.Append();
        fields.Fields(kTicketId)->SetAsString(ticket.Id);
        fields.Fields(kProduct)->SetAsString(ticket.Product);
        fields.Fields(kVersion)->SetAsString(ticket.Version);
        fields.Fields(kSubject)->SetAsString(ticket.Subject);
        fields.Fields(kReportedOn)->SetAsDateTime(firstDay + ticket.Day);
        fields.Fields(kCreatedOn)->SetAsDateTime(firstDay + ticket.Day);
        fields.Fields(kCompleted)->SetAsBoolean(ticket.Completed);
        fields.Fields(kWorkTime)->SetAsFloat(ticket.WorkTime);
        fields.Fields(kQaLevel)->SetAsInteger(ticket.QaLevel);
        table.Post();
    }
    table.Close();
}

void AppendThroughShapelib(const char* name, int records)
{
    DBFHandle handle = DBFCreate(name);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", name);
        std::exit(1);
    }
    for (const TTrackerField& field : TicketFields())
        DBFAddNativeFieldType(handle, field.Name, field.Type, field.Width, field.Decimals);
    using namespace std::chrono;
    const sys_days firstDay = year{2026} / March / 5;
    TTicket ticket;
    char date[16];
    for (int i = 0; i < records; ++i) {
        ticket.Fill(i);
        DBFWriteStringAttribute(handle, i, kTicketId, ticket.Id.c_str());
        DBFWriteStringAttribute(handle, i, kProduct, ticket.Product.c_str());
        DBFWriteStringAttribute(handle, i, kVersion, ticket.Version.c_str());
        DBFWriteStringAttribute(handle, i, kSubject, ticket.Subject.c_str());
        const year_month_day day{firstDay + days{ticket.Day}};
        std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        DBFWriteStringAttribute(handle, i, kReportedOn, date);
        DBFWriteStringAttribute(handle, i, kCreatedOn, date);
        DBFWriteLogicalAttribute(handle, i, kCompleted, ticket.Completed ? 'T' : 'F');
        DBFWriteDoubleAttribute(handle, i, kWorkTime, ticket.WorkTime);
        DBFWriteIntegerAttribute(handle, i, kQaLevel, ticket.QaLevel);
    }
    DBFClose(handle);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoi(argv[3]) < 0 ||
        (std::strcmp(argv[1], "engine") != 0 && std::strcmp(argv[1], "shapelib") != 0)) {
        std::fprintf(stderr, "usage: %s engine|shapelib <table file> <records>\n", argv[0]);
        return 2;
    }
    try {
        if (std::strcmp(argv[1], "engine") == 0)
            AppendThroughEngine(argv[2], std::atoi(argv[3]));
        else
            AppendThroughShapelib(argv[2], std::atoi(argv[3]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
