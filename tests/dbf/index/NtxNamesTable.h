#pragma once
// The names table (NAME C 10, N N 4) with its NTX index over NAME that the tests of table
// updates and of two programs on one table share: the files written and read back from their
// bytes, the table opened with the index under the Clipper lock protocol, and the helpers that
// run the other program in a child process.

#include "NtxChecker.h"
#include "NtxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

constexpr uint32_t kShared = TAccessMode::kShareDenyNone | TAccessMode::kOpenReadWrite;
constexpr uint32_t kExclusive = TAccessMode::kShareExclusive | TAccessMode::kOpenReadWrite;
constexpr uint32_t kReadShared = TAccessMode::kShareDenyNone;
constexpr uint32_t kWriteDenyWrite = TAccessMode::kShareDenyWrite | TAccessMode::kOpenReadWrite;
constexpr uint64_t kClipperIndexLock = 1000000000;

// NAME C 10, N N 4.
inline void WriteNamesTable(const std::string& path, const std::vector<std::string>& names)
{
    TTestTable table({{"NAME", 'C', 10}, {"N", 'N', 4}});
    for (size_t i = 0; i < names.size(); ++i)
        table.Add({names[i], std::to_string(i % 10)});
    WriteWholeFile(path, table.Bytes());
}

struct TTableRecord {
    std::string Name;
    int N = 0;
    bool Deleted = false;
};

// The records of a table file, read from its bytes (every whole record after the header).
inline std::vector<TTableRecord> ReadRecords(const std::string& path)
{
    const std::vector<uint8_t> file = ReadWholeFile(path);
    const size_t header = file[8] | (file[9] << 8);
    const size_t size = file[10] | (file[11] << 8);
    std::vector<TTableRecord> records;
    for (size_t at = header; at + size <= file.size(); at += size) {
        const char* p = reinterpret_cast<const char*>(file.data() + at);
        if (p[0] == 0x1A)
            break;
        records.push_back({std::string(p + 1, 10), std::atoi(std::string(p + 11, 4).c_str()), p[0] == '*'});
    }
    return records;
}

// The table opened without an index, under the Clipper lock protocol.
inline std::unique_ptr<TXbDBFNTX> OpenWithoutIndex(const std::string& tablePath, uint32_t mode)
{
    RegisterDBFIndexClasses();
    auto table = std::make_unique<TXbDBFNTX>(nullptr);
    table->DBFFileName = tablePath;
    table->AccessMode().SetAccessMode(mode);
    table->SetLockProtocol(LockProtocolType::lpClipperLock);
    table->Open();
    return table;
}

// The names of the files in the folder, sorted.
inline std::vector<std::string> FilesIn(const TScratchFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The items an index over NAME (FOR condition: none, or N > 4) holds for the table file.
inline std::vector<TNtxItem> TableItems(const std::string& path, bool forHighN = false)
{
    std::vector<TNtxItem> items;
    const std::vector<TTableRecord> records = ReadRecords(path);
    for (size_t i = 0; i < records.size(); ++i)
        if (!forHighN || records[i].N > 4)
            items.push_back({records[i].Name, static_cast<uint32_t>(i + 1)});
    SortNtxItems(items, false);
    return items;
}

inline void WriteNamesIndex(const std::string& indexPath, const std::string& tablePath, bool forHighN = false)
{
    TNtxOptions options;
    options.KeySize = 10;
    options.KeyExpression = "NAME";
    if (forHighN)
        options.ForExpression = "N > 4";
    options.Fill = 8;
    WriteWholeFile(indexPath, BuildNtx(options, TableItems(tablePath, forHighN)));
}

// The index file holds exactly the keys of the table file: checked from its bytes, and by the
// outside reader.
inline void ExpectIndexMatchesTable(const std::string& indexPath, const std::string& tablePath, bool forHighN = false)
{
    // The index files start from the test writer's sparse pages: no fill rule is checked.
    const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(indexPath), false);
    ASSERT_EQ(check.Fault, "");
    const std::vector<TNtxItem> expected = TableItems(tablePath, forHighN);
    EXPECT_TRUE(SameItems(check.Items, expected)) << check.Items.size() << " keys for " << expected.size() << " records";
    if (HaveIndexDump()) {
        const std::vector<TNtxItem> dumped = IndexDump(indexPath);
        EXPECT_TRUE(SameItems(Trimmed(dumped), Trimmed(expected))) << dumped.size() << " dumped";
    }
}

// The table opened with the index; `lockAttempts` (when above 0) in place of the table's
// WaitBusyRes.
inline std::unique_ptr<TIndexedTable> OpenIndexed(const std::string& table, const std::string& index, uint32_t mode,
                                                  int lockAttempts = 0)
{
    auto indexed = std::make_unique<TIndexedTable>(table, index, mode);
    indexed->table->SetLockProtocol(LockProtocolType::lpClipperLock);
    if (lockAttempts > 0)
        indexed->table->WaitBusyRes = lockAttempts;
    indexed->Open();
    return indexed;
}

// A fresh open of the index finds a sound tree of `keys` keys, and the file holds exactly the
// table's keys.
inline void ExpectFreshIndexHolds(const std::string& indexPath, const std::string& tablePath, int64_t keys)
{
    auto indexed = OpenIndexed(tablePath, indexPath, kShared);
    int64_t found = 0;
    EXPECT_EQ(indexed->index->ValidateTree(&found), "");
    EXPECT_EQ(found, keys);
    indexed.reset();
    ExpectIndexMatchesTable(indexPath, tablePath);
}

inline void AppendName(TXbDBFNTX& table, const std::string& name, int n)
{
    table.Append();
    table.FieldByName("NAME")->SetAsString(name);
    table.FieldByName("N")->SetAsInteger(n);
    table.Post();
}

// A child process that opens the table, tells the parent how the open went ('y' or 'n') and
// keeps the table open until the parent closes its end of the second pipe.
class THolder {
public:
    THolder(const std::string& tablePath, const std::string& indexPath, uint32_t mode)
    {
        int report[2], release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0)
            std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(report[0]);
            ::close(release[1]);
            char answer = 'y';
            std::unique_ptr<TIndexedTable> indexed;
            try {
                indexed = OpenIndexed(tablePath, indexPath, mode);
            } catch (...) {
                answer = 'n';
            }
            (void)!::write(report[1], &answer, 1);
            (void)!::read(release[0], &answer, 1);  // returns when the parent lets go
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        char answer = 0;
        opened_ = ::read(report[0], &answer, 1) == 1 && answer == 'y';
        ::close(report[0]);
        release_ = release[1];
    }
    ~THolder()
    {
        ::close(release_);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    bool Opened() const noexcept { return opened_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool opened_ = false;
};

// A child process that runs `body`, which stops at points of its own (Pause) to tell the parent
// where it is and to wait for the parent's word: the parent acts while the child stands at a
// known point, never after a guessed time. The child ends after `body` (an exception ends it
// with the message told as "raised: ..."); closing or killing it is the parent's.
class TChildSteps {
public:
    explicit TChildSteps(const std::function<void(TChildSteps&)>& body)
    {
        int told[2], go[2];
        if (::pipe(told) != 0 || ::pipe(go) != 0)
            std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(told[0]);
            ::close(go[1]);
            tell_ = told[1];
            wait_ = go[0];
            try {
                body(*this);
            } catch (const Exception& error) {
                Tell("raised: " + error.Message());
            } catch (...) {
                Tell("raised");
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(go[0]);
        heard_ = told[0];
        go_ = go[1];
    }
    ~TChildSteps()
    {
        ::close(go_);
        ::close(heard_);
        Wait();
    }
    TChildSteps(const TChildSteps&) = delete;
    TChildSteps& operator=(const TChildSteps&) = delete;

    // In the child: tells the parent `line` and waits for its word (or for its end).
    void Pause(const std::string& line)
    {
        Tell(line);
        char word = 0;
        (void)!::read(wait_, &word, 1);
    }
    // In the parent: the next line the child told; empty when it ended without one.
    std::string Heard()
    {
        std::string line;
        char c = 0;
        while (::read(heard_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // In the parent: the child goes on from its pause.
    void Go() { (void)!::write(go_, "g", 1); }
    // In the parent: the child is killed where it stands.
    void Kill()
    {
        ::kill(child_, SIGKILL);
        Wait();
    }

private:
    void Tell(const std::string& line)
    {
        const std::string text = line + "\n";
        (void)!::write(tell_, text.data(), text.size());
    }
    void Wait()
    {
        if (child_ <= 0)
            return;
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

    pid_t child_ = -1;
    int tell_ = -1;
    int wait_ = -1;
    int heard_ = -1;
    int go_ = -1;
};

// Runs `body` in a child process: its result, or the message of what it raised.
inline std::string InChild(const std::function<std::string()>& body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string result;
        try {
            result = body();
        } catch (const Exception& error) {
            result = "raised: " + error.Message();
        } catch (...) {
            result = "raised";
        }
        (void)!::write(ends[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

inline std::vector<std::string> ManyNames(int count)
{
    std::vector<std::string> names;
    std::mt19937 random(3);
    for (int i = 0; i < count; ++i)
        names.push_back("K" + std::to_string(10000 + random() % 90000));
    return names;
}

inline std::vector<uint32_t> KeyOrderOf(const std::string& tablePath)
{
    std::vector<uint32_t> numbers;
    for (const TNtxItem& item : TableItems(tablePath))
        numbers.push_back(item.RecNo);
    return numbers;
}

inline void SetName(TXbDBFNTX& table, int recNo, const std::string& name)
{
    table.SetRecNo(recNo);
    table.Edit();
    table.FieldByName("NAME")->SetAsString(name);
    table.Post();
}

// A names table of the given names with its index over NAME (written by the test writer), in a
// folder of their own.
struct TNamesFiles {
    explicit TNamesFiles(std::vector<std::string> tableNames) : names(std::move(tableNames))
    {
        WriteNamesTable(tablePath, names);
        WriteNamesIndex(indexPath, tablePath);
    }

    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");
    std::vector<std::string> names;
};

// A table of `count` names with its index (rebuilt by the engine when asked), and this user's
// shared open of it, walked once in key order so that its pages are cached.
struct TSharedNames : TNamesFiles {
    explicit TSharedNames(int count, bool rebuild = false) : TNamesFiles(ManyNames(count))
    {
        if (rebuild)
            OpenIndexed(tablePath, indexPath, kExclusive)->index->Reindex(true);
        indexed = OpenIndexed(tablePath, indexPath, kShared);
        EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    }

    std::unique_ptr<TIndexedTable> indexed;
};
