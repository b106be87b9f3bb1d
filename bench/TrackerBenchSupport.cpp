/*
 * Builds the throwaway program folders the benchmarks run against and the one application they
 * share. A benchmark first makes a folder with MakeBenchProgramFolder (subfolders, language file,
 * empty tables, settings), then fills it, through the dataset with AppendRecords or as raw records
 * with FillTickets. Only then does a TBenchProgram point the application at it; its destructor
 * undoes that and deletes the folder. TicketsWithSubjectsFolder instead keeps one filled folder
 * for the whole process and deletes it at exit.
 */
#include "TrackerBenchSupport.h"

#include "app/main_window/MainWindow.h"
#include "app/tables/EmptyDatabase.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

TApplication& BenchApplication(const char* programName)
{
    // The application is made on the first call only, and later calls' programName is ignored;
    // argc, argv and the name are static so the pointers handed to TApplication stay valid for the
    // whole process.
    static int argc = 1;
    static std::string name;
    static char* argv[] = {nullptr, nullptr};
    static TApplication* application = [programName] {
        name = programName;
        argv[0] = name.data();
        // The last argument 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new TApplication(argc, argv);
    }();
    return *application;
}

int TicketFieldOffset(TTicketField field)
{
    // A record begins with the one-byte deletion flag, so the count starts at 1 and adds the
    // widths of the fields before this one: with widths 10 and 40 first, the third field starts at
    // byte 51.
    int offset = 1;
    const auto fields = TrackerTableLayout(TTrackerTable::Tickets).Fields;
    for (int i = 0; i < static_cast<int>(field); ++i) {
        offset += fields[static_cast<size_t>(i)].Width;
    }
    return offset;
}

std::string MakeBenchProgramFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zentivor-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder's real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    const std::filesystem::path folder = pattern;
    for (const char* name : {"backup", "attachments", "language"}) {
        std::filesystem::create_directories(folder / name);
    }
    std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/resources/language/English.mes",
                               folder / "language" / "English.mes");
    MakeEmptyDatabase((folder / "databases").string());
    TIniFile ini((folder / "Ovralun.ini").string());
    ini.WriteString("Settings", "OpenSite", "1");
    return folder.string();
}

void AppendRecords(const std::string& fileName, int count, const std::function<void(TDataSet&, int)>& fill)
{
    TXbSmartDBF table(nullptr);
    ConfigureTrackerTable(table, false);
    table.DBFFileName = fileName;
    table.Open();
    for (int i = 0; i < count; ++i) {
        table.Append();
        fill(table, i);
        table.Post();
    }
    table.Close();
}

void FillTickets(const std::string& fileName, int count, const std::function<void(std::string&, int)>& fill)
{
    TXbSmartDBF table(nullptr);
    ConfigureTrackerTable(table, false);
    table.DBFFileName = fileName;
    table.Open();
    const int headerSize = table.HeaderSize();
    const int recordSize = table.RecordSize();
    table.Close();
    // The records are written straight into the file past the header the dataset reported, which
    // is much faster than appending them through the dataset.
    std::fstream file(fileName, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(headerSize);
    for (int i = 1; i <= count; ++i) {
        // Each record starts as spaces, so any field fill does not set stays blank; ticket numbers
        // run from 1.
        std::string record(static_cast<size_t>(recordSize), ' ');
        fill(record, i);
        file.write(record.data(), recordSize);
    }
    // The end-of-file byte, then the record count little-endian at offset 4: 100,000 is stored as
    // A0 86 01 00.
    file.put('\x1A');
    const uint32_t stored = static_cast<uint32_t>(count);
    const char bytes[4] = {static_cast<char>(stored & 0xFF), static_cast<char>((stored >> 8) & 0xFF),
                           static_cast<char>((stored >> 16) & 0xFF), static_cast<char>((stored >> 24) & 0xFF)};
    file.seekp(4);
    file.write(bytes, 4);
}

TBenchProgram::TBenchProgram(std::string folder) : folder_(std::move(folder))
{
    SetApplicationFolder(folder_);
    // Any file the program asks to open is reported as opened, with nothing opened.
    SetOpener([](const std::string&, const std::string&) { return true; });
}

TBenchProgram::~TBenchProgram()
{
    SetOpener(nullptr);
    SetApplicationFolder("");
    std::filesystem::remove_all(folder_);
}

namespace {

// Removes a benchmark's folder when the process ends.
struct TFolderRemover {
    std::string folder;
    ~TFolderRemover()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

const std::string& TicketsWithSubjectsFolder(int count, const std::function<std::string(int)>& subject)
{
    // The folder is made on the first call only; later calls' count and subject are ignored.
    static const std::string folder = [&] {
        const std::string made = MakeBenchProgramFolder();
        const int idOffset = TicketFieldOffset(TTicketField::TICKETID);
        const int subjectOffset = TicketFieldOffset(TTicketField::SUBJECT);
        FillTickets((std::filesystem::path(made) / "databases" / "Tickets.dbf").string(), count,
                    [&](std::string& record, int i) {
                        const std::string id = "#QZ#" + std::to_string(i);
                        const std::string text = subject(i);
                        record.replace(static_cast<size_t>(idOffset), id.size(), id);
                        record.replace(static_cast<size_t>(subjectOffset), text.size(), text);
                    });
        return made;
    }();
    // Made after the folder, so it is destroyed before it and deletes the folder at process exit.
    static const TFolderRemover remover{folder};
    return folder;
}
