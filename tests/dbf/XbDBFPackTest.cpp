// Pack: deleted records go, memos of the kept records are rewritten one after another, records
// are enciphered again under their new numbers, a failure at any write or rename leaves the old
// files exactly as they were, and no other program has the old files open when they are
// replaced.
#include "dbf/XbDBFFileSteps.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileHandle.h"
#include "XbDBFWriteSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Names and memos of the records, as "name=memo;" in record order.
std::string Contents(TXbSmartDBF& table)
{
    std::string text;
    for (table.First(); !table.Eof(); table.Next())
        text += table.FieldByName("NAME")->AsString() + "=" + table.FieldByName("NOTE")->AsString() + ";";
    return text;
}

// A notes table with three records whose second one is deleted.
std::unique_ptr<TXbSmartDBF> ThreeNotes(const std::string& file, xBaseVersion version, int blockSize,
                                        const TOpenOptions& options = {})
{
    CreateNotesTable(file, version, blockSize);
    auto table = OpenTable(file, options);
    AppendNote(*table, "one", 1, "first memo");
    AppendNote(*table, "two", 2, std::string(700, 'x'));
    AppendNote(*table, "three", 3, "third memo");
    table->First();
    table->Next();
    table->Delete();
    return table;
}

std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            names.push_back(entry.path().filename().string());
    return names;
}

// A file's identity (device and inode); a file renamed over the name is another.
using TFileIdentity = std::pair<uint64_t, uint64_t>;

TFileIdentity IdentityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

// Another process opens the file at `path` for reading beside anyone (share mode deny-none):
// the identity of the file it got, or {0, 0} when the open was refused or found no file.
TFileIdentity OpenedByAnotherProgram(const std::string& path)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {0, 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        TFileIdentity identity{0, 0};
        TFileHandle file;
        struct stat status {};
        if (file.Open(path, fmOpenRead | fmShareDenyNone) && ::fstat(file.Descriptor(), &status) == 0)
            identity = IdentityOf(status);
        (void)!::write(ends[1], &identity, sizeof identity);
        ::_exit(0);
    }
    ::close(ends[1]);
    TFileIdentity identity{0, 0};
    if (::read(ends[0], &identity, sizeof identity) != static_cast<ssize_t>(sizeof identity))
        identity = {0, 0};
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return identity;
}

// Every step a pack of the table takes, in order, from a run on a copy.
std::vector<std::string> StepsOfAPack(const std::string& file, const std::string& memoFile)
{
    std::vector<std::string> steps;
    TScratchFolder copyFolder;
    const std::string copyFile = copyFolder.File(std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, copyFile);
    std::filesystem::copy_file(memoFile, copyFolder.File(std::filesystem::path(memoFile).filename().string()));
    auto copy = OpenTable(copyFile);
    SetXbFileStepHook([&steps](const std::string& step) {
        steps.push_back(step);
        return true;
    });
    copy->Pack(false);
    SetXbFileStepHook({});
    return steps;
}

// A pack of the table in a child process that stops just before its step of that name, and
// waits there until it is killed.
class TPackStoppedAt {
public:
    TPackStoppedAt(const std::string& file, const std::string& step)
    {
        int told[2], wait[2];
        if (::pipe(told) != 0 || ::pipe(wait) != 0)
            std::abort();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(told[0]);
            ::close(wait[1]);
            try {
                auto table = OpenTable(file);
                SetXbFileStepHook([&](const std::string& announced) {
                    if (announced == step) {
                        char word = 's';
                        (void)!::write(told[1], &word, 1);
                        (void)!::read(wait[0], &word, 1);  // returns when the parent ends
                    }
                    return true;
                });
                table->Pack(false);
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(wait[0]);
        char word = 0;
        stopped_ = ::read(told[0], &word, 1) == 1;
        ::close(told[0]);
        wait_ = wait[1];
    }
    ~TPackStoppedAt() { Kill(); }
    TPackStoppedAt(const TPackStoppedAt&) = delete;
    TPackStoppedAt& operator=(const TPackStoppedAt&) = delete;

    bool Stopped() const noexcept { return stopped_; }
    void Kill()
    {
        if (child_ <= 0)
            return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        ::close(wait_);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int wait_ = -1;
    bool stopped_ = false;
};

std::vector<std::string> FilesIn(const TScratchFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(XbDBFPack, RemovesDeletedRecordsAndRewritesMemos)
{
    struct Case {
        xBaseVersion version;
        int blockSize;
        const char* memoExtension;
        int64_t firstMemoAt;  // where the first kept memo starts after the pack
    };
    const Case cases[] = {
        {xBaseVersion::xBaseIII, 512, ".dbt", 512},
        {xBaseVersion::xBaseIV, 512, ".dbt", 512},
        {xBaseVersion::xFoxPro, 128, ".fpt", 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memoExtension + std::to_string(static_cast<int>(c.version)));
        TScratchFolder folder;
        const std::string file = folder.File("notes.dbf");
        auto table = ThreeNotes(file, c.version, c.blockSize);
        EXPECT_EQ(table->Pack(false), 1);
        EXPECT_EQ(table->RecordCount(), 2);
        EXPECT_EQ(Contents(*table), "one=first memo;three=third memo;");
        table->Close();

        const std::vector<uint8_t> dbf = ReadWholeFile(file);
        const std::vector<uint8_t> memo = ReadWholeFile(folder.File(std::string("notes") + c.memoExtension));
        EXPECT_EQ(dbf[4], 2);  // record count
        ASSERT_GT(memo.size(), static_cast<size_t>(c.firstMemoAt + 20));
        const size_t dataAt = static_cast<size_t>(c.firstMemoAt) + (c.version == xBaseVersion::xBaseIII ? 0 : 8);
        EXPECT_EQ(std::string(memo.begin() + static_cast<long>(dataAt), memo.begin() + static_cast<long>(dataAt) + 10),
                  "first memo");
        // The 700-byte memo of the deleted record is gone: the two kept ones fit in little room.
        EXPECT_LT(memo.size(), static_cast<size_t>(c.firstMemoAt) + 2 * 512 + 8);
        if (c.version == xBaseVersion::xBaseIII) {
            EXPECT_EQ(memo.size(), 1024u + 12u);  // block 1 and block 2, each text and two end marks
            EXPECT_EQ(memo[0], 3);                // next free block
        }
        EXPECT_TRUE(TemporaryFiles(folder.Path()).empty());

        auto reopened = OpenTable(file);
        EXPECT_EQ(Contents(*reopened), "one=first memo;three=third memo;");
    }
}

// Memos of many lengths, one to several blocks, fill an old memo file of more than a megabyte,
// so that the reads meet every offset within a read piece and cross from one piece to the next.
TEST(XbDBFPack, MemosOfEveryLengthSurviveWhole)
{
    struct Case {
        xBaseVersion version;
        int blockSize;
    };
    const Case cases[] = {{xBaseVersion::xBaseIII, 512}, {xBaseVersion::xBaseIV, 512}, {xBaseVersion::xFoxPro, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        TScratchFolder folder;
        const std::string file = folder.File("notes.dbf");
        CreateNotesTable(file, c.version, c.blockSize);
        auto table = OpenTable(file);
        std::string expected;
        for (int n = 1; n <= 700; ++n) {
            std::string memo;
            const int length = 1 + (n * 397) % 3100;
            for (int i = 0; i < length; ++i)
                memo += static_cast<char>('a' + (n + i) % 26);
            AppendNote(*table, "n" + std::to_string(n), n, memo);
            if (n % 3 == 0)
                table->Delete();
            else
                expected += "n" + std::to_string(n) + "=" + memo + ";";
        }
        EXPECT_EQ(table->Pack(false), 233);
        EXPECT_EQ(Contents(*table), expected);
        table->Close();
        auto reopened = OpenTable(file);
        EXPECT_EQ(Contents(*reopened), expected);
    }
}

TEST(XbDBFPack, AllRecordsDeletedLeavesHeaderOnly)
{
    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512);
    table->First();
    table->Delete();
    table->Last();
    table->Delete();
    EXPECT_EQ(table->Pack(false), 3);
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->Eof());
    const int headerSize = table->HeaderSize();
    table->Close();
    const std::vector<uint8_t> dbf = ReadWholeFile(file);
    EXPECT_EQ(dbf.size(), static_cast<size_t>(headerSize) + 1);  // header and the end mark
    EXPECT_EQ(dbf[4], 0);
    EXPECT_EQ(ReadWholeFile(folder.File("notes.dbt")).size(), 512u);
}

// The table that packed keeps appending: the next record follows the last kept one, in the
// exclusive mode that remembers the file's size as in the shared one that asks the file.
TEST(XbDBFPack, AppendingAfterAPackFollowsTheLastKeptRecord)
{
    for (const uint32_t accessMode : {0x12u, 0x42u}) {
        SCOPED_TRACE(accessMode);
        TScratchFolder folder;
        const std::string file = folder.File("notes.dbf");
        TOpenOptions options;
        options.AccessMode = accessMode;
        auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512, options);
        if (accessMode == 0x42u) {
            // Others may hold a shared table: its pack is refused before anything changes.
            const std::vector<uint8_t> before = ReadWholeFile(file);
            EXPECT_THROW(table->Pack(false), Exception);
            EXPECT_EQ(ReadWholeFile(file), before);
            EXPECT_EQ(table->RecordCount(), 3);
            continue;
        }
        ASSERT_EQ(table->Pack(false), 1);
        AppendNote(*table, "four", 4, "fourth memo");
        EXPECT_EQ(table->RecordCount(), 3);
        EXPECT_EQ(Contents(*table), "one=first memo;three=third memo;four=fourth memo;");
        const int headerSize = table->HeaderSize();
        const int recordSize = table->RecordSize();
        table->Close();
        const std::vector<uint8_t> dbf = ReadWholeFile(file);
        EXPECT_EQ(dbf.size(), static_cast<size_t>(headerSize + 3 * recordSize + 1));
        EXPECT_EQ(dbf[4], 3);
    }
}

TEST(XbDBFPack, RecordsAreEncipheredAgainUnderTheirNewNumbers)
{
    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    TOpenOptions options;
    options.Method = TCryptMethod::cmGost;
    options.Password = "Rq4Hvz7K";
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512, options);
    EXPECT_EQ(table->Pack(false), 1);
    const int headerSize = table->HeaderSize();
    const int recordSize = table->RecordSize();
    EXPECT_EQ(Contents(*table), "one=first memo;three=third memo;");
    table->Close();

    const std::vector<uint8_t> dbf = ReadWholeFile(file);
    ASSERT_GE(dbf.size(), static_cast<size_t>(headerSize + 2 * recordSize));
    TXbDBFCrypt crypt;
    crypt.SetCryptMethod(TCryptMethod::cmGost);
    crypt.SetPassword("Rq4Hvz7K");
    crypt.SetActive(true);
    std::vector<uint8_t> second(dbf.begin() + headerSize + recordSize, dbf.begin() + headerSize + 2 * recordSize);
    EXPECT_NE(std::string(second.begin() + 1, second.begin() + 6), "three");  // stored enciphered
    crypt.Decrypt(2, second.data(), recordSize);
    EXPECT_EQ(std::string(second.begin(), second.begin() + 6), " three");

    auto reopened = OpenTable(file, options);
    EXPECT_EQ(Contents(*reopened), "one=first memo;three=third memo;");
}

TEST(XbDBFPack, AFailedStepLeavesTheOldFilesAsTheyWere)
{
    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    const std::string memoFile = folder.File("notes.dbt");
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512);
    table->First();
    const std::vector<uint8_t> dbfBefore = ReadWholeFile(file);
    const std::vector<uint8_t> memoBefore = ReadWholeFile(memoFile);

    const std::vector<std::string> steps = StepsOfAPack(file, memoFile);
    ASSERT_GE(steps.size(), 6u);  // writes of both files, two flushes, three renames
    for (size_t failing = 0; failing < steps.size(); ++failing) {
        SCOPED_TRACE("failing step " + std::to_string(failing) + ": " + steps[failing]);
        size_t step = 0;
        SetXbFileStepHook([&step, failing](const std::string&) { return step++ != failing; });
        EXPECT_THROW(table->Pack(false), Exception);
        SetXbFileStepHook({});
        EXPECT_EQ(ReadWholeFile(file), dbfBefore);
        EXPECT_EQ(ReadWholeFile(memoFile), memoBefore);
        EXPECT_TRUE(TemporaryFiles(folder.Path()).empty());
        EXPECT_EQ(table->RecordCount(), 3);
    }
    // A transfer buffer too small for one record refuses the pack before anything is written.
    const int bufferSize = table->BufferSize;
    table->BufferSize = 1;
    try {
        table->Pack(false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "TXbSmartDBF.Pack: Record size too large");
    }
    table->BufferSize = bufferSize;
    EXPECT_EQ(ReadWholeFile(file), dbfBefore);
    EXPECT_EQ(ReadWholeFile(memoFile), memoBefore);
    EXPECT_FALSE(table->HeaderLocked());

    EXPECT_EQ(table->Pack(false), 1);
    EXPECT_EQ(Contents(*table), "one=first memo;three=third memo;");
}

// The table opened exclusively keeps other programs out of its table and memo files until the
// pack's renames have put the new files in their place: at every rename, another program that
// opens either name is refused, finds no file, or gets the new file, never the old one that the
// rename replaces.
TEST(XbDBFPack, NoOtherProgramHoldsTheOldFilesWhenTheyAreReplaced)
{
    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    const std::string memoFile = folder.File("notes.dbt");
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512);
    std::vector<TFileIdentity> old;
    for (const std::string& path : {file, memoFile}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        old.push_back(IdentityOf(status));
    }
    std::vector<std::string> renames;
    std::vector<std::string> openedOld;
    SetXbFileStepHook([&](const std::string& step) {
        if (step.rfind("rename ", 0) != 0)
            return true;
        renames.push_back(step);
        for (const std::string& path : {file, memoFile}) {
            const TFileIdentity got = OpenedByAnotherProgram(path);
            if (got == old[0] || got == old[1])
                openedOld.push_back(step + ": " + path);
        }
        return true;
    });
    EXPECT_EQ(table->Pack(false), 1);
    SetXbFileStepHook({});
    EXPECT_EQ(renames.size(), 3u);  // the old memo aside, the new memo and the new table in place
    EXPECT_TRUE(openedOld.empty()) << openedOld.front();
    EXPECT_EQ(Contents(*table), "one=first memo;three=third memo;");
}

TEST(XbDBFPack, OutsideToolsSeeTheSameLiveRecords)
{
    bool ok = false;
    RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", ok);
    const bool dbfread = ok;
    RunCommand("command -v dbf_dump >/dev/null", ok);
    const bool dbfDump = ok;
    if (!dbfread && !dbfDump)
        GTEST_SKIP() << "neither python3-dbfread nor dbf_dump is installed";

    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512);
    table->Close();
    auto listings = [&] {
        std::vector<std::string> result;
        bool done = false;
        if (dbfread)
            result.push_back(RunCommand("/usr/bin/python3 -c 'import sys, dbfread\n"
                                        "for r in dbfread.DBF(sys.argv[1]): print(r[\"NAME\"], r[\"QTY\"], r[\"NOTE\"])' '" +
                                            file + "'",
                                        done));
        if (dbfDump) {
            // dbf_dump lists deleted records too; the deletion flag is not shown, so keep live ones
            // by name.
            std::string all = RunCommand("dbf_dump --memosep \"$(printf '\\032')\" '" + file + "' 2>&1", done);
            std::string live;
            size_t at = 0;
            while (at < all.size()) {
                const size_t end = all.find('\n', at);
                const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
                if (line.rfind("two:", 0) != 0)
                    live += line + "\n";
                at = end == std::string::npos ? all.size() : end + 1;
            }
            result.push_back(live);
        }
        return result;
    };
    const std::vector<std::string> before = listings();
    table = OpenTable(file);
    EXPECT_EQ(table->Pack(false), 1);
    table->Close();
    const std::vector<std::string> after = listings();
    EXPECT_EQ(before, after);
    for (const std::string& listing : after) {
        EXPECT_NE(listing.find("first memo"), std::string::npos) << listing;
        EXPECT_NE(listing.find("third memo"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("xxxx"), std::string::npos) << listing;
    }
}

}  // namespace

// A pack killed at any of its steps: while it stands there, another program cannot open the table
// and so touches none of its files; killed there, it leaves the table and memo files as they were
// (an old memo file it had moved aside goes back) once the table opens again, and no file of its
// own. Another program's temporary file stays.
TEST(XbDBFPack, APackKilledOnItsWayLeavesTheOldFilesAndNothingElse)
{
    struct Case {
        xBaseVersion version;
        int blockSize;
        const char* memoName;
    };
    for (const Case& c : {Case{xBaseVersion::xBaseIII, 512, "notes.dbt"}, Case{xBaseVersion::xFoxPro, 128, "notes.fpt"}}) {
        std::vector<std::string> steps;
        for (size_t at = 0; at == 0 || at < steps.size(); ++at) {
            TScratchFolder folder;
            const std::string file = folder.File("notes.dbf");
            const std::string memoFile = folder.File(c.memoName);
            std::string contents;
            {
                auto table = ThreeNotes(file, c.version, c.blockSize);
                contents = Contents(*table);
            }
            if (steps.empty())
                steps = StepsOfAPack(file, memoFile);
            ASSERT_LT(at, steps.size());
            SCOPED_TRACE(std::string(c.memoName) + ", killed at " + steps[at]);
            WriteWholeFile(folder.File("XBT1234.tmp"), {1, 2, 3});
            const std::vector<uint8_t> dbfBefore = ReadWholeFile(file);
            const std::vector<uint8_t> memoBefore = ReadWholeFile(memoFile);
            {
                TPackStoppedAt packer(file, steps[at]);
                ASSERT_TRUE(packer.Stopped());
                const std::vector<std::string> during = FilesIn(folder);
                EXPECT_THROW(OpenTable(file, {.AccessMode = TAccessMode::kShareDenyNone}), Exception);
                EXPECT_EQ(FilesIn(folder), during);
                packer.Kill();
            }
            auto reopened = OpenTable(file);
            EXPECT_EQ(Contents(*reopened), contents);
            reopened.reset();
            EXPECT_EQ(ReadWholeFile(file), dbfBefore);
            EXPECT_EQ(ReadWholeFile(memoFile), memoBefore);
            EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"XBT1234.tmp", "notes.dbf", c.memoName}));
        }
    }
}

// Killed after the packed table took the table file's place, a pack leaves the old memo file
// aside: the next open removes it and keeps the packed files.
TEST(XbDBFPack, AnOldMemoFileLeftAfterThePackedTableStoodGoesWithTheNextOpen)
{
    TScratchFolder folder;
    const std::string file = folder.File("notes.dbf");
    const std::string memoFile = folder.File("notes.dbt");
    auto table = ThreeNotes(file, xBaseVersion::xBaseIII, 512);
    const std::vector<uint8_t> oldMemo = ReadWholeFile(memoFile);
    ASSERT_EQ(table->Pack(false), 1);
    table.reset();
    const std::vector<uint8_t> packedMemo = ReadWholeFile(memoFile);
    WriteWholeFile(folder.File("notes.dbf.XBK.tmp"), oldMemo);

    auto reopened = OpenTable(file);
    EXPECT_EQ(Contents(*reopened), "one=first memo;three=third memo;");
    reopened.reset();
    EXPECT_EQ(ReadWholeFile(memoFile), packedMemo);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"notes.dbf", "notes.dbt"}));
}
