/*
 * Provides the shared setup for the ticket editor tests. TTempFolder gives each test its own
 * scratch directory, which holds the settings file and the attachment folder.
 * TicketEditorFixture::SetUp builds in-memory tables from the tracker layouts, creates the editor
 * and its dialog script, and fills the editor's host callbacks. Those callbacks read fixture
 * members such as openSubTickets and countOpenTicketsCalls, so a test can steer them and observe
 * them. TOpenerLog swaps the global opener hook for its lifetime. The remaining free functions
 * create and open real dBASE files and run Python scripts, for tests that check such files from
 * outside the program.
 */
#include "TicketEditorSupport.h"

#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/System.h"

#include <array>
#include <cstdio>
#include <fstream>

#include <cstdlib>
#include <filesystem>

TTempFolder::TTempFolder()
{
    // mkdtemp replaces the trailing run of six X characters in place, so the pattern must be a
    // writable buffer that ends in exactly that run. Every path built from the folder therefore
    // contains a blank.
    std::string pattern = (std::filesystem::temp_directory_path() / "zv ticket XXXXXX").string();
    // mkdtemp returns the same buffer, which now names the created directory; its text is copied
    // into path_.
    path_ = ::mkdtemp(pattern.data());
}

TTempFolder::~TTempFolder()
{
    // The error_code overload of remove_all reports failure instead of throwing, so the destructor
    // does not throw when the folder is gone or cannot be removed.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string BuiltInMessage(int number)
{
    // The function-local static is built once, on the first call. Message 28 begins with a blank
    // because callers put the count in front of it, as in "2" followed by that text.
    static const std::map<int, std::string> texts = {
        {3, "Are you sure?"},
        {28, " open subticket(s) linked to this project can be found! Do you want to continue?"},
        {29, "Email address is not found! Email has not been sent."},
        {30, "Quality Requirement is not fulfilled!"},
        {31, "Closure check failed (incorrect closure status) and can not be confirmed!"},
        {32, "PLEASE CHECK THIS ENTRY BECAUSE IT HAS NOT PASSED THE QUALITY CONTROL!"},
        {54, "Quality Requirement is not fulfilled!"},
        {55, "QA control stopped at investigation phase. Check the previous steps, assigned person data and save this record again!"},
        {56, "QA control stopped at resolution phase. Check the previous steps, assigned person data and save this record again!"},
        {57, "QA control stopped at verification phase. Check the previous steps, assigned person data and save this record again!!"},
        {58, "QA control stopped at approval phase. Check the previous steps, assigned person data and save this record again!"},
        {59, "Approval check failed (incorrect approval status) and can not be confirmed!"},
        {60, "QA control stopped at completion phase. Check the previous steps, assigned person data and save this record again!"},
    };
    const auto found = texts.find(number);
    // Unknown numbers fall back to a generated text that is still distinct and can be compared.
    // For example, 3 yields its sentence, while 99 yields "message 99".
    return found != texts.end() ? found->second : "message " + std::to_string(number);
}

std::unique_ptr<TMemoryDataSet> MakeTrackerMemoryTable(TTrackerTable table)
{
    std::vector<MemoryFieldSpec> specs;
    for (const TTrackerField& field : TrackerTableLayout(table).Fields) {
        // Maps each dBASE type letter to a field type. C keeps its width, and M, D and L become
        // memo, date and boolean. Any other letter becomes float when it has decimals and integer
        // otherwise; a field with 2 decimals, for example, turns into ftFloat.
        switch (field.Type) {
            case 'C': specs.push_back({field.Name, TFieldType::ftString, field.Width}); break;
            case 'M': specs.push_back({field.Name, TFieldType::ftMemo}); break;
            case 'D': specs.push_back({field.Name, TFieldType::ftDate}); break;
            case 'L': specs.push_back({field.Name, TFieldType::ftBoolean}); break;
            default:
                specs.push_back({field.Name, field.Decimals > 0 ? TFieldType::ftFloat : TFieldType::ftInteger});
                break;
        }
    }
    // The table is opened before it is returned, so callers can Append to it straight away.
    auto result = std::make_unique<TMemoryDataSet>(nullptr, specs);
    result->Open();
    return result;
}

TOpenerLog::TOpenerLog()
{
    // The installed opener records each target and reports success without opening anything. The
    // lambda captures this, so the log must outlive every call the hook receives; the destructor
    // takes care of that by clearing the hook.
    SetOpener([this](const std::string& target, const std::string&) {
        Targets.push_back(target);
        return true;
    });
}

TOpenerLog::~TOpenerLog()
{
    // An empty function clears the hook, so no later call can reach this destroyed object.
    SetOpener({});
}

// Order matters here: the ini file and the tables must exist before their pointers go into the
// host. The ticket table is wired last through UseTicketTable, the same call a test uses to swap
// in another table.
void TicketEditorFixture::SetUp()
{
    // The ini file lives inside the per-test folder, so settings written by one test vanish with
    // that folder.
    ini = std::make_unique<TIniFile>(folder.File("Ovralun.ini"));
    tickets = MakeTrackerMemoryTable(TTrackerTable::Tickets);
    lists = MakeTrackerMemoryTable(TTrackerTable::Lists);
    contacts = MakeTrackerMemoryTable(TTrackerTable::Contacts);
    editor = std::make_unique<Tmainissuefrm>(nullptr);
    dialogs = std::make_unique<TDialogScript>();
    TTicketEditorHost& host = editor->Host;
    host.ListTable = lists.get();
    host.ContactTable = contacts.get();
    host.SettingsIni = ini.get();
    // The free function converts to the host's message callback, so editor boxes show exactly the
    // texts the tests compare against.
    host.Message = BuiltInMessage;
    host.CurrentUserName = [] { return std::string("tester"); };
    host.AttachmentFolder = [this] { return folder.File("attachments"); };
    host.ProgramVersion = [] { return std::string("1.0.0.0"); };
    // These lambdas read fixture members when they are called. A test can therefore set
    // openSubTickets, or read countOpenTicketsCalls, after SetUp has run.
    host.OpenSubTicketText = [this] { return openSubTickets; };
    host.CountOpenTickets = [this] { ++countOpenTicketsCalls; };
    UseTicketTable(tickets.get());
}

void TicketEditorFixture::TearDown()
{
    // The dialog script and the editor are released here, before the members that hold the tables
    // and the settings are destroyed. This keeps the editor from pointing into freed tables while
    // it is torn down.
    dialogs.reset();
    editor.reset();
}

void TicketEditorFixture::UseTicketTable(TDataSet* table)
{
    editor->Host.TicketTable = table;
}

void TicketEditorFixture::AddListItem(TListKind kind, const std::string& item, const std::string& localItem)
{
    // Each call appends and posts one row. LISTNAME is derived from kind, so callers give only the
    // item and an optional local name.
    lists->Append();
    lists->Fields().Fields(static_cast<int>(TListField::LISTID))->SetAsInteger(static_cast<int>(kind));
    lists->Fields().Fields(static_cast<int>(TListField::LISTNAME))->SetAsString(ListKindName(kind));
    lists->Fields().Fields(static_cast<int>(TListField::LISTITEM))->SetAsString(item);
    lists->Fields().Fields(static_cast<int>(TListField::LOCALITEM))->SetAsString(localItem);
    lists->Post();
}

void TicketEditorFixture::AddContact(const std::string& name, const std::string& email)
{
    contacts->Append();
    contacts->Fields().Fields(static_cast<int>(TContactField::NAME))->SetAsString(name);
    contacts->Fields().Fields(static_cast<int>(TContactField::EMAIL))->SetAsString(email);
    contacts->Post();
}

void TicketEditorFixture::BlankTicket()
{
    // This helper uses a command host of its own that points at whichever ticket table is wired
    // now, not at a fixed one.
    TTicketCommandHost host;
    host.TicketTable = editor->Host.TicketTable;
    host.SettingsIni = ini.get();
    host.Message = BuiltInMessage;
    host.ActiveProductName = [] { return std::string("Tracker"); };
    // A fatal assertion inside a void helper returns only from the helper, so the calling test
    // keeps running after a failure here.
    ASSERT_TRUE(PrepareNewTicket(*editor, host));
    // Version is one of the fields a save requires. Filling it after preparation lets a plain
    // BlankTicket followed by a save succeed.
    editor->cb_version->SetText("1.0");
}

std::vector<std::string> TicketEditorFixture::BoxTexts() const
{
    std::vector<std::string> texts;
    // Copies just the text of each recorded box, so tests can match the texts with ElementsAre.
    for (const TDialogRecord& record : dialogs->Records()) {
        texts.push_back(record.Text);
    }
    return texts;
}

void CreateTrackerTable(const std::string& fileName, TTrackerTable table)
{
    TXbSmartDBF dbf(nullptr);
    dbf.DBFFileName = fileName;
    dbf.SetDbfVersion(xBaseVersion::xBaseIII);
    dbf.SetLobBlockSize(512);
    // Uses the same field list as the in-memory tables, so file-based and memory-based tests share
    // one layout.
    for (const TTrackerField& field : TrackerTableLayout(table).Fields) {
        dbf.DBFFieldDefs().Add(field.Name, field.Type, field.Width, field.Decimals);
    }
    dbf.CreateTable();
}

std::unique_ptr<TXbSmartDBF> OpenTrackerTable(const std::string& fileName)
{
    // The table is returned already open, and the caller owns it.
    auto table = std::make_unique<TXbSmartDBF>(nullptr);
    table->DBFFileName = fileName;
    table->AccessMode().SetAccessMode(0x12);  // read-write, exclusive
    table->TrimCType = true;
    table->FastPostRecord = true;
    table->SetSetDeleted(true);
    table->Open();
    return table;
}

std::string RunPython(const std::string& script, bool& ok)
{
    // The script goes through a file in a scratch folder rather than the command line, so its
    // quotes and newlines need no escaping. The folder is removed when scratch goes out of scope,
    // after pclose.
    TTempFolder scratch;
    const std::string scriptFile = scratch.File("script.py");
    // The temporary ofstream is flushed and closed at the end of this statement, before Python
    // reads the file.
    std::ofstream(scriptFile, std::ios::binary) << script;
    std::string output;
    // ok starts false, so a failed popen reports failure with empty output.
    ok = false;
    // 2>&1 folds the error output into the same pipe, so tracebacks appear in the returned text.
    FILE* pipe = ::popen(("/usr/bin/python3 '" + scriptFile + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads in 4096-byte chunks until end of file. n is the count that actually arrived, so a
    // short final chunk is appended exactly.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    // pclose waits for the process and returns its wait status. That status is zero only for a
    // normal exit with code 0.
    ok = ::pclose(pipe) == 0;
    return output;
}

bool HavePythonModule(const char* module)
{
    bool ok = false;
    // The import is the whole script. A missing module raises an error, which gives a non-zero
    // status and leaves ok false.
    RunPython(std::string("import ") + module + "\n", ok);
    return ok;
}
