// Two programs on one indexed table: share modes hold between them, a shared pack is refused,
// a rebuild in place reaches every user, and the rebuild's key definition, a deny-write writer,
// a killed rebuild and damage repaired by another user leave every user right; a rebuild or
// pack of a table opened exclusively never replaces an index file another program holds.
#include "NtxNamesTable.h"

#include "dbf/XbDBFFileSteps.h"
#include "platform/rtl/FileHandle.h"
#include "platform/rtl/FileLocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Share modes hold between programs: nobody writes beside a deny-write opener, and nobody
// takes deny-write beside a writer. Refusals are open errors, as for an exclusive holder.
TEST(NtxSharedUsers, ShareModesHoldBetweenPrograms)
{
    const TNamesFiles files({"Miller", "Adams"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    constexpr uint32_t kReadDenyWrite = TAccessMode::kShareDenyWrite;
    constexpr uint32_t kWriteDenyWrite = TAccessMode::kShareDenyWrite | TAccessMode::kOpenReadWrite;
    constexpr uint32_t kReadShared = TAccessMode::kShareDenyNone;
    struct Case {
        uint32_t holder;
        uint32_t opener;
        bool opens;
    };
    const Case cases[] = {
        {kReadDenyWrite, kShared, false},       {kWriteDenyWrite, kShared, false},
        {kWriteDenyWrite, kWriteDenyWrite, false}, {kShared, kWriteDenyWrite, false},
        {kShared, kReadDenyWrite, false},       {kReadDenyWrite, kReadDenyWrite, true},
        {kReadDenyWrite, kReadShared, true},    {kWriteDenyWrite, kReadShared, true},
        {kShared, kShared, true},               {kExclusive, kReadShared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.holder) + " held, " + std::to_string(c.opener) + " opened");
        THolder holder(tablePath, indexPath, c.holder);
        ASSERT_TRUE(holder.Opened());
        std::string error;
        try {
            OpenIndexed(tablePath, indexPath, c.opener);
        } catch (const Exception& raised) {
            error = raised.Message();
        }
        if (c.opens) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("Open error"), std::string::npos) << error;
        }
    }
}

// A pack of a shared table is refused before anything changes: the other user goes on with
// its record numbers and its index.
TEST(NtxSharedUsers, APackOfASharedTableIsRefusedAndChangesNothing)
{
    TSharedNames shared(200);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    TIndexedTable* indexed = shared.indexed.get();

    const std::string outcome = InChild([&] {
        auto other = OpenIndexed(tablePath, indexPath, kShared);
        for (int recNo : {2, 5, 9, 40}) {
            other->table->SetRecNo(recNo);
            other->table->Delete();
        }
        const std::vector<uint8_t> table = ReadWholeFile(tablePath);
        const std::vector<uint8_t> index = ReadWholeFile(indexPath);
        try {
            other->table->Pack(false);
        } catch (const Exception& error) {
            if (ReadWholeFile(tablePath) != table || ReadWholeFile(indexPath) != index)
                return std::string("the refused pack changed the files");
            return error.Message();
        }
        return std::string("packed");
    });
    EXPECT_NE(outcome.find("not opened exclusively"), std::string::npos) << outcome;
    EXPECT_EQ(ReadRecords(tablePath).size(), 200u);
    indexed->table->Refresh();
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    EXPECT_EQ(indexed->index->ValidateTree(), "");
}

// Another user's reindex rewrites the index file that this user holds: after a refresh this
// user walks the rebuilt tree with the other's later changes, and its own append reaches the
// index every later open reads.
TEST(NtxSharedUsers, AReindexByAnotherUserReachesEveryUser)
{
    TSharedNames shared(300);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    TIndexedTable* indexed = shared.indexed.get();

    const std::string outcome = InChild([&] {
        auto other = OpenIndexed(tablePath, indexPath, kShared);
        other->index->Reindex(true);
        SetName(*other->table, 3, "ZZTOP");
        AppendName(*other->table, "AAFIRST", 1);
        return std::string("done");
    });
    ASSERT_EQ(outcome, "done");
    indexed->table->Refresh();
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    AppendName(*indexed->table, "MMIDDLE", 2);
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    shared.indexed.reset();
    ExpectFreshIndexHolds(indexPath, tablePath, 302);
}

// The version field comes back after 65,532 changes. Another user's key change followed by
// 65,531 changes that move no page leaves version, root and free page as this user saw them;
// the test sets the version back as those changes would. The change count still tells.
TEST(NtxSharedUsers, AChangeIsSeenWhenTheVersionHasComeBack)
{
    // Rebuilt by the engine, the 40 keys stand in one page that every edit keeps.
    TSharedNames shared(40, true);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    TIndexedTable* indexed = shared.indexed.get();
    const std::string newName = shared.names[6] + "Z";
    const std::vector<uint8_t> seen = ReadWholeFile(indexPath);

    const std::string outcome = InChild([&] {
        auto other = OpenIndexed(tablePath, indexPath, kShared);
        SetName(*other->table, 7, newName);
        return std::string("done");
    });
    ASSERT_EQ(outcome, "done");
    std::vector<uint8_t> changed = ReadWholeFile(indexPath);
    ASSERT_EQ(std::vector<uint8_t>(changed.begin() + 4, changed.begin() + 12),
              std::vector<uint8_t>(seen.begin() + 4, seen.begin() + 12))
        << "the change moved a page";
    changed[2] = seen[2];
    changed[3] = seen[3];
    WriteWholeFile(indexPath, changed);

    indexed->table->Refresh();
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    EXPECT_EQ(indexed->index->SeekKeyRecNo(newName, true, false), 7u);
}

// ---- a rebuild with another key definition

namespace {

// What a step raised, or an empty text when it went through.
std::string Raised(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

// A key definition of the names index.
struct TDefinition {
    const char* Key;
    bool Unique;
    bool Descend;
};

// Builds the index file of the open table with the definition.
void BuildIndex(TXbDBFNTX& table, const std::string& indexPath, const TDefinition& definition)
{
    auto* index = static_cast<TXbNTXIndex*>(table.Indexes().Add());
    index->SetNTXFileName(indexPath);
    index->SetKeyExpresion(definition.Key);
    index->SetUnique(definition.Unique);
    index->SetDesc(definition.Descend);
    index->CreateIndex(true);
}

// The items of the index the engine builds with the definition from a copy of the table as it
// is now: what an index kept current through every change holds.
std::vector<TNtxItem> FreshlyBuiltItems(const std::string& tablePath, const TDefinition& definition)
{
    TScratchFolder folder;
    const std::string copy = folder.File("copy.dbf");
    const std::string index = folder.File("copy.ntx");
    std::filesystem::copy_file(tablePath, copy);
    BuildIndex(*OpenWithoutIndex(copy, kExclusive), index, definition);
    const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(index), false);
    EXPECT_EQ(check.Fault, "");
    return check.Items;
}

constexpr TDefinition kNames{"NAME", false, false};

// The index held with one definition, rebuilt with another.
struct TRedefinition {
    const char* What;
    TDefinition From;
    TDefinition To;
};

const TRedefinition kRedefinitions[] = {
    {"another key of the same size", kNames, {"STR(N,10)", false, false}},
    {"another key size", kNames, {"N", false, false}},
    {"unique switched on", kNames, {"NAME", true, false}},
    {"unique switched off", {"NAME", true, false}, kNames},
    {"descending switched on", kNames, {"NAME", false, true}},
};

// The names table with its index built with a definition, and this user's shared open of it,
// walked once so that its pages are cached.
struct THeldIndex : TNamesFiles {
    explicit THeldIndex(const TDefinition& definition) : TNamesFiles(ManyNames(300))
    {
        BuildIndex(*OpenWithoutIndex(tablePath, kExclusive), indexPath, definition);
        indexed = OpenIndexed(tablePath, indexPath, kShared);
        EXPECT_EQ(indexed->Forward(), RecNos(FreshlyBuiltItems(tablePath, definition)));
    }

    std::unique_ptr<TIndexedTable> indexed;
};

// Another program rewrites the index file in place, under the index lock, with the index the
// engine builds with the definition from a copy of the table; "rewritten" when it did.
std::string RewriteInPlace(const std::string& tablePath, const std::string& indexPath, const TDefinition& definition)
{
    return InChild([&] {
        TScratchFolder other;
        const std::string otherTable = other.File("other.dbf");
        const std::string otherIndex = other.File("other.ntx");
        std::filesystem::copy_file(tablePath, otherTable);
        BuildIndex(*OpenWithoutIndex(otherTable, kExclusive), otherIndex, definition);
        const int file = ::open(indexPath.c_str(), O_RDWR);
        if (file < 0 || !LockBytes(file, kClipperIndexLock, 1))
            return std::string("no lock");
        WriteWholeFile(indexPath, ReadWholeFile(otherIndex));
        ::close(file);
        return std::string("rewritten");
    });
}

}  // namespace

// Others hold the index with the definition its file has: a rebuild with another one while the
// table is not opened exclusively is refused before anything changes, and the holder goes on.
// A rebuild with the file's own definition by a table that has not opened the index goes through.
TEST(NtxSharedUsers, ARebuildWithAnotherDefinitionIsRefusedWhileTheTableIsShared)
{
    for (const TRedefinition& change : kRedefinitions) {
        SCOPED_TRACE(change.What);
        THeldIndex held(change.From);
        const std::string& tablePath = held.tablePath;
        const std::string& indexPath = held.indexPath;
        const std::vector<uint8_t> before = ReadWholeFile(indexPath);
        const std::string outcome = InChild([&] {
            BuildIndex(*OpenWithoutIndex(tablePath, kShared), indexPath, change.To);
            return std::string("rebuilt");
        });
        EXPECT_NE(outcome.find("the table is not opened exclusively"), std::string::npos) << outcome;
        EXPECT_EQ(ReadWholeFile(indexPath), before);

        const std::string same = InChild([&] {
            BuildIndex(*OpenWithoutIndex(tablePath, kShared), indexPath, change.From);
            return std::string("rebuilt");
        });
        EXPECT_EQ(same, "rebuilt");
        held.indexed->table->Refresh();
        AppendName(*held.indexed->table, "AANEW", 1);
        const std::vector<TNtxItem> expected = FreshlyBuiltItems(tablePath, change.From);
        EXPECT_EQ(held.indexed->Forward(), RecNos(expected));
        held.indexed.reset();
        EXPECT_TRUE(SameItems(CheckNtxFile(ReadWholeFile(indexPath), false).Items, expected));
    }
}

// Another program rewrites the index file in place with another definition (as an outside
// program may, or a rebuild from another table): the holder's next step that locks the index is
// refused with the change named before it reads or writes a page, and from then on it keeps the
// index with the new definition. Its appends (one of a name the table holds already) and its
// edit leave exactly the keys a fresh build gives.
TEST(NtxSharedUsers, AHolderTakesOnTheDefinitionAnotherProgramRebuiltTheIndexWith)
{
    for (const TRedefinition& change : kRedefinitions) {
        SCOPED_TRACE(change.What);
        THeldIndex held(change.From);
        const std::string& tablePath = held.tablePath;
        const std::string& indexPath = held.indexPath;
        TXbDBFNTX& table = *held.indexed->table;
        // The edited record's name is the only one of its kind, so that a unique index holds it.
        ASSERT_EQ(std::count(held.names.begin(), held.names.end(), held.names[2]), 1);

        ASSERT_EQ(RewriteInPlace(tablePath, indexPath, change.To), "rewritten");

        try {
            held.indexed->Forward();
            ADD_FAILURE() << "the walk went on with the definition it had";
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find("was rebuilt by another user with"), std::string::npos) << error.Message();
        }
        // A case whose steps raise is reported, and the next case runs.
        try {
            table.Refresh();
            AppendName(table, held.names[0], 3);
            AppendName(table, "AANEW", 7);
            SetName(table, 3, "ZZEDIT");
            const std::vector<TNtxItem> expected = FreshlyBuiltItems(tablePath, change.To);
            EXPECT_EQ(held.indexed->Forward(), RecNos(expected));
            held.indexed.reset();
            const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(indexPath), false);
            EXPECT_EQ(check.Fault, "");
            EXPECT_TRUE(SameItems(check.Items, expected))
                << check.Items.size() << " keys, " << expected.size() << " wanted";
            EXPECT_EQ(OpenIndexed(tablePath, indexPath, kShared)->index->ValidateTree(), "");
        } catch (const Exception& error) {
            ADD_FAILURE() << error.Message();
        }
    }
}

// ---- a deny-write writer beside readers

// A table opened deny-write for writing admits readers beside it. They read a consistent index
// with the writer's changes as they come: opened after a change, held across one, and when they
// come in the middle of one they wait for it instead of calling it damage. The mark of a change
// still tells them of the writer that was killed in the middle of one.
TEST(NtxSharedUsers, ADenyWriteWritersChangesAreNoDamageToReadersBesideIt)
{
    const TNamesFiles files(ManyNames(300));
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;

    TChildSteps writer([&](TChildSteps& steps) {
        auto indexed = OpenIndexed(tablePath, indexPath, kWriteDenyWrite);
        TXbDBFNTX& table = *indexed->table;
        SetName(table, 3, "ZZTOP");
        steps.Pause("edited");
        AppendName(table, "AAFIRST", 1);
        steps.Pause("appended");
        bool paused = false;
        indexed->index->OnCompareKeys = [&](TIndex*, const char* a, const char* b, int length, int& result) {
            if (!paused) {
                paused = true;
                steps.Pause("in the middle of a change");
            }
            result = std::memcmp(a, b, static_cast<size_t>(length));
        };
        AppendName(table, "MMIDDLE", 2);
        steps.Pause("done");
    });
    ASSERT_EQ(writer.Heard(), "edited");
    std::unique_ptr<TIndexedTable> reader;
    try {
        reader = OpenIndexed(tablePath, indexPath, kReadShared);
    } catch (const Exception& error) {
        FAIL() << error.Message();
    }
    EXPECT_EQ(reader->Forward(), KeyOrderOf(tablePath));

    writer.Go();
    ASSERT_EQ(writer.Heard(), "appended");
    reader->table->Refresh();
    EXPECT_EQ(reader->Forward(), KeyOrderOf(tablePath));

    writer.Go();
    ASSERT_EQ(writer.Heard(), "in the middle of a change");
    try {
        OpenIndexed(tablePath, indexPath, kReadShared, 2);
        ADD_FAILURE() << "opened in the middle of another user's change";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("is being changed by another user"), std::string::npos) << error.Message();
    }

    writer.Kill();
    try {
        OpenIndexed(tablePath, indexPath, kReadShared);
        ADD_FAILURE() << "the change the writer was killed in went unnoticed";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("is damaged (an update was cut off"), std::string::npos) << error.Message();
    }
}

// ---- a rebuild killed on its way

namespace {

// Rebuilds the index in a child process that kills itself just before the rewrite's step of
// that name ("mark", "copy", "cut" or "header"); whether it was killed there.
bool RebuildKilledAt(const std::string& tablePath, const std::string& indexPath, const std::string& step)
{
    const std::string outcome = InChild([&] {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        SetXbFileStepHook([&](const std::string& announced) {
            if (announced == step + " names.ntx")
                ::kill(::getpid(), SIGKILL);
            return true;
        });
        indexed->index->Reindex(true);
        return std::string("rebuilt");
    });
    return outcome.empty();
}

}  // namespace

// A rebuild killed at any step of its in-place rewrite leaves its file beside the index; the
// next open or rebuild of that index removes it. Another program's temporary file stays.
TEST(NtxSharedUsers, WhatARebuildKilledOnItsWayLeftGoesWithTheNextOpenOrRebuild)
{
    const std::string steps[] = {"mark", "copy", "cut", "header"};
    for (int round = 0; round < 8; ++round) {
        const std::string& step = steps[round % 4];
        const bool byOpen = round < 4;
        SCOPED_TRACE(step + (byOpen ? ", then an open" : ", then a rebuild"));
        TSharedNames shared(300);
        const std::string& tablePath = shared.tablePath;
        const std::string& indexPath = shared.indexPath;
        TScratchFolder& folder = shared.folder;
        WriteWholeFile(folder.File("XBT1234.tmp"), {1, 2, 3});
        const std::vector<std::string> own = {"XBT1234.tmp", "names.dbf", "names.ntx"};
        ASSERT_TRUE(RebuildKilledAt(tablePath, indexPath, step));
        EXPECT_GT(FilesIn(folder).size(), own.size()) << "the killed rebuild left nothing";

        const std::string outcome = InChild([&] {
            if (byOpen) {
                OpenIndexed(tablePath, indexPath, kShared);
                return std::string("opened");
            }
            BuildIndex(*OpenWithoutIndex(tablePath, kShared), indexPath, kNames);
            return std::string("rebuilt");
        });
        // Killed before its mark, the rebuild left the index as it was.
        if (byOpen && step != "mark") {
            EXPECT_NE(outcome.find("is damaged (an update was cut off"), std::string::npos) << outcome;
        } else {
            EXPECT_EQ(outcome, byOpen ? "opened" : "rebuilt");
        }
        EXPECT_EQ(FilesIn(folder), own);
    }
}

// The file of a rebuild that is still running is left alone by an open beside it, and goes
// with the rebuild's end.
TEST(NtxSharedUsers, ARunningRebuildKeepsItsFileBesideAnOpen)
{
    TSharedNames shared(300);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    TChildSteps rebuilder([&](TChildSteps& steps) {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        SetXbFileStepHook([&](const std::string& step) {
            if (step == "mark names.ntx")
                steps.Pause("at the mark");
            return true;
        });
        indexed->index->Reindex(true);
        steps.Pause("rebuilt");
    });
    ASSERT_EQ(rebuilder.Heard(), "at the mark");
    const std::vector<std::string> during = FilesIn(shared.folder);
    ASSERT_EQ(during.size(), 3u);
    const std::string opened = InChild([&] {
        OpenIndexed(tablePath, indexPath, kShared, 2);
        return std::string("opened");
    });
    EXPECT_EQ(FilesIn(shared.folder), during) << opened;
    rebuilder.Go();
    EXPECT_EQ(rebuilder.Heard(), "rebuilt");
    EXPECT_EQ(FilesIn(shared.folder), (std::vector<std::string>{"names.dbf", "names.ntx"}));
    shared.indexed->table->Refresh();
    EXPECT_EQ(shared.indexed->Forward(), KeyOrderOf(tablePath));
}

// A rebuild killed after cutting the file but before its final header leaves the old root
// beyond the file's end: the next open reports the update that was cut off, not the root.
TEST(NtxSharedUsers, AnOpenAfterARebuildKilledBeforeItsHeaderReportsTheCutOffUpdate)
{
    TSharedNames shared(300);
    const std::vector<uint8_t> before = ReadWholeFile(shared.indexPath);
    const uint32_t root = before[4] | before[5] << 8 | before[6] << 16 | static_cast<uint32_t>(before[7]) << 24;
    ASSERT_TRUE(RebuildKilledAt(shared.tablePath, shared.indexPath, "header"));
    ASSERT_GT(root + 1024u, ReadWholeFile(shared.indexPath).size()) << "the old root still lies in the file";
    try {
        OpenIndexed(shared.tablePath, shared.indexPath, kShared);
        ADD_FAILURE() << "the index opened";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("is damaged (an update was cut off"), std::string::npos) << error.Message();
    }
}

// ---- damage repaired by another user

// Both holders of an index are told it is damaged after a rebuild was killed in the middle of
// its rewrite. Another user then rebuilds it: their next moves work again, the reader's too.
TEST(NtxSharedUsers, DamageOnceSeenGoesWhenAnotherUserRebuildsTheIndex)
{
    TSharedNames shared(300);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    auto reader = OpenIndexed(tablePath, indexPath, kReadShared);
    EXPECT_EQ(reader->Forward(), KeyOrderOf(tablePath));
    ASSERT_TRUE(RebuildKilledAt(tablePath, indexPath, "copy"));
    for (TIndexedTable* holder : {shared.indexed.get(), reader.get()}) {
        try {
            holder->Forward();
            ADD_FAILURE() << "the damage went unnoticed";
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find("is damaged (an update was cut off"), std::string::npos) << error.Message();
        }
    }

    const std::string repaired = InChild([&] {
        BuildIndex(*OpenWithoutIndex(tablePath, kShared), indexPath, kNames);
        return std::string("rebuilt");
    });
    ASSERT_EQ(repaired, "rebuilt");
    for (TIndexedTable* holder : {shared.indexed.get(), reader.get()}) {
        holder->table->Refresh();
        EXPECT_EQ(holder->Forward(), KeyOrderOf(tablePath));
    }
    AppendName(*shared.indexed->table, "AANEW", 1);
    reader->table->Refresh();
    EXPECT_EQ(reader->Forward(), KeyOrderOf(tablePath));
    reader.reset();
    shared.indexed.reset();
    ExpectFreshIndexHolds(indexPath, tablePath, 301);
}

// ---- a rebuild by rename beside another program

namespace {

// The identity of the file at a path (device and inode): a file renamed over it is another.
std::pair<uint64_t, uint64_t> FileIdentity(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {0, 0};
    return {status.st_dev, status.st_ino};
}

// The names files, with a copy of the table ("other.dbf") through which another program holds
// the same index file.
struct TIndexBesideAnotherTable : TNamesFiles {
    TIndexBesideAnotherTable() : TNamesFiles(ManyNames(300)) { std::filesystem::copy_file(tablePath, otherPath); }
    const std::string otherPath = folder.File("other.dbf");
};

}  // namespace

// A table opened exclusively builds its index into a new file and renames that over the old
// one. While another program holds the old file open (through another table), every build is
// refused before anything changes: the file stays the one the other program writes its keys
// into. Once nobody holds it, the same build goes through.
TEST(NtxSharedUsers, AnExclusiveRebuildLeavesAnIndexFileAnotherProgramHoldsInPlace)
{
    const std::pair<const char*, std::function<void(TXbNTXIndex&)>> builds[] = {
        {"insertion build", [](TXbNTXIndex& index) { index.CreateIndex(true); }},
        {"sorted build", [](TXbNTXIndex& index) { index.CreateIndexUsingQuickSorter(true); }},
        {"compact build", [](TXbNTXIndex& index) { index.CreateCompactIndex(4096, true, true); }},
    };
    for (const auto& [what, build] : builds) {
        SCOPED_TRACE(what);
        const TIndexBesideAnotherTable files;
        std::optional<TChildSteps> other;
        other.emplace([&](TChildSteps& steps) {
            auto indexed = OpenIndexed(files.otherPath, files.indexPath, kShared);
            steps.Pause("holding");
            AppendName(*indexed->table, "AAOTHER", 1);
            steps.Pause("appended");
        });
        ASSERT_EQ(other->Heard(), "holding");
        const std::vector<uint8_t> before = ReadWholeFile(files.indexPath);
        const auto identity = FileIdentity(files.indexPath);

        auto table = OpenWithoutIndex(files.tablePath, kExclusive);
        auto* index = static_cast<TXbNTXIndex*>(table->Indexes().Add());
        index->SetNTXFileName(files.indexPath);
        index->SetKeyExpresion("NAME");
        try {
            build(*index);
            ADD_FAILURE() << "the index another program holds was replaced";
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find("another user holds it open"), std::string::npos) << error.Message();
        }
        EXPECT_TRUE(FileIdentity(files.indexPath) == identity);
        EXPECT_TRUE(ReadWholeFile(files.indexPath) == before);
        EXPECT_EQ(FilesIn(files.folder), (std::vector<std::string>{"names.dbf", "names.ntx", "other.dbf"}));

        other->Go();
        ASSERT_EQ(other->Heard(), "appended");
        ExpectIndexMatchesTable(files.indexPath, files.otherPath);
        other.reset();  // the other program has ended, its files closed

        build(*index);
        EXPECT_EQ(index->ValidateTree(), "");
        table.reset();
        ExpectIndexMatchesTable(files.indexPath, files.tablePath);
    }
}

// A pack of a table opened exclusively builds its index into a new file and renames that over
// the old one, which the table's index keeps open (exclusively) all the while: another program
// that tries to open the index file while the new one is being sorted, or just before the
// rename, is refused, so nobody is left holding the file the rename replaces.
TEST(NtxSharedUsers, APackKeepsOtherProgramsOffTheIndexFileItReplaces)
{
    const TIndexBesideAnotherTable files;
    // Each time it is told, the other program tries to open the index through its own table.
    // It starts before this program opens anything, so that it holds none of its files.
    TChildSteps other([&](TChildSteps& steps) {
        std::vector<std::unique_ptr<TIndexedTable>> held;
        steps.Pause("ready");
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string result = "opened";
            try {
                held.push_back(OpenIndexed(files.otherPath, files.indexPath, kShared, 1));
            } catch (const Exception& error) {
                result = "refused: " + error.Message();
            }
            steps.Pause(result);
        }
    });
    ASSERT_EQ(other.Heard(), "ready");
    auto indexed = OpenIndexed(files.tablePath, files.indexPath, kExclusive);
    TXbDBFNTX& table = *indexed->table;
    for (int recNo : {2, 5, 9, 40}) {
        table.SetRecNo(recNo);
        table.Delete();
    }
    std::vector<std::string> attempts;
    auto attempt = [&] {
        other.Go();
        attempts.push_back(other.Heard());
    };
    bool sorting = false;
    indexed->index->OnCompareKeys = [&](TIndex*, const char* a, const char* b, int length, int& result) {
        if (!sorting) {
            sorting = true;
            attempt();
        }
        result = std::memcmp(a, b, static_cast<size_t>(length));
    };
    SetXbFileStepHook([&](const std::string& step) {
        if (step == "rename names.ntx")
            attempt();
        return true;
    });
    int removed = -1;
    try {
        removed = table.Pack(false);
    } catch (const Exception& error) {
        ADD_FAILURE() << error.Message();
    }
    SetXbFileStepHook({});
    indexed->index->OnCompareKeys = nullptr;

    EXPECT_EQ(removed, 4);
    EXPECT_EQ(attempts.size(), 2u);
    for (const std::string& result : attempts)
        EXPECT_EQ(result.rfind("refused: ", 0), 0u) << result;
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(files.tablePath));
    indexed.reset();
    ExpectFreshIndexHolds(files.indexPath, files.tablePath, 296);
}

// ---- the key definition read before an edit decides what changes

// Another program rewrites the index in place with a key over another field. The holder's edit
// of that field alone, a change the key it held does not see, reads the index header first: the
// post is refused with nothing written and the new definition taken on; posted again, the record
// has its key under the new definition.
TEST(NtxSharedUsers, AnEditReadsTheKeyDefinitionBeforeItDecidesWhichKeysChange)
{
    const TDefinition byNumber{"STR(N,10)", false, false};
    for (const bool fastPost : {true, false}) {
        SCOPED_TRACE(fastPost ? "FastPostRecord" : "without FastPostRecord");
        THeldIndex held(kNames);
        TXbDBFNTX& table = *held.indexed->table;
        table.FastPostRecord = fastPost;
        table.SetRecNo(3);
        const int oldNumber = ReadRecords(held.tablePath)[2].N;
        table.Edit();
        table.FieldByName("N")->SetAsInteger(9);
        ASSERT_EQ(RewriteInPlace(held.tablePath, held.indexPath, byNumber), "rewritten");

        const std::string refused = Raised([&] { table.Post(); });
        EXPECT_NE(refused.find("was rebuilt by another user"), std::string::npos) << refused;
        EXPECT_NE(refused.find("nothing was done"), std::string::npos) << refused;
        EXPECT_EQ(ReadRecords(held.tablePath)[2].N, oldNumber) << "the refused post wrote the record";
        EXPECT_EQ(Raised([&] { table.Post(); }), "");
        EXPECT_EQ(ReadRecords(held.tablePath)[2].N, 9);
        const std::vector<TNtxItem> expected = FreshlyBuiltItems(held.tablePath, byNumber);
        EXPECT_EQ(held.indexed->Forward(), RecNos(expected));
        held.indexed.reset();
        EXPECT_TRUE(SameItems(CheckNtxFile(ReadWholeFile(held.indexPath), false).Items, expected));
    }
}

// ---- a rebuild with another definition by the index file's only user

// The only program that holds the index file rebuilds it with another key definition on a
// shared table: nobody else keeps the old definition, so the build goes through, and the file
// holds the new definition's keys.
TEST(NtxSharedUsers, TheOnlyUserOfAnIndexFileRebuildsItWithAnotherDefinition)
{
    for (const TRedefinition& change : kRedefinitions) {
        SCOPED_TRACE(change.What);
        const TNamesFiles files(ManyNames(300));
        BuildIndex(*OpenWithoutIndex(files.tablePath, kExclusive), files.indexPath, change.From);
        const std::string rebuilt = Raised([&] {
            auto table = OpenWithoutIndex(files.tablePath, kShared);
            BuildIndex(*table, files.indexPath, change.To);
            AppendName(*table, "AANEW", 2);
        });
        EXPECT_EQ(rebuilt, "");
        const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(files.indexPath), false);
        EXPECT_EQ(check.Fault, "");
        EXPECT_TRUE(SameItems(check.Items, FreshlyBuiltItems(files.tablePath, change.To)));
    }
}

// ---- an index a failed build could not open again

namespace {

constexpr const char* kMustBeRebuilt = "the index must be rebuilt";

// Every walk and seek through the index raises that it must be rebuilt, and so does the post
// of an append (or of an edit), which is left pending: even Cancel walks the index. The table
// file stays as it was.
void ExpectEveryUseRefused(TIndexedTable& indexed, const std::string& tablePath, const std::string& someName,
                           bool append)
{
    TXbDBFNTX& table = *indexed.table;
    const std::vector<uint8_t> before = ReadWholeFile(tablePath);
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"walk", [&] { indexed.Forward(); }},
        {"walk backwards", [&] { indexed.Backward(); }},
        {"seek", [&] { indexed.index->SeekKeyRecNo(someName, false, false); }},
        {append ? "append" : "edit",
         [&] {
             if (append)
                 table.Append();
             else
                 table.Edit();
             table.FieldByName("NAME")->SetAsString(append ? "AANEW" : "ZZEDIT");
             table.Post();
         }},
        {"cancel", [&] { table.Cancel(); }},
    };
    for (const auto& [what, use] : uses) {
        SCOPED_TRACE(what);
        const std::string message = Raised(use);
        EXPECT_NE(message.find(kMustBeRebuilt), std::string::npos) << message;
    }
    EXPECT_TRUE(ReadWholeFile(tablePath) == before) << "a refused step wrote the table";
}

}  // namespace

// A rebuild whose rewrite in place fails half-way leaves the file marked as being changed, and
// the index, which cannot be opened again, stays the table's index: every use raises that it must
// be rebuilt. Once another user has rebuilt the file, the holder's append posts with its key.
TEST(NtxSharedUsers, AnIndexAFailedRebuildCouldNotOpenAgainStaysTheTablesIndex)
{
    TSharedNames shared(30);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    SetXbFileStepHook([](const std::string& step) { return step != "copy names.ntx"; });
    const std::string failed = Raised([&] { shared.indexed->index->Reindex(true); });
    SetXbFileStepHook({});
    EXPECT_NE(failed.find("Write error"), std::string::npos) << failed;
    ExpectEveryUseRefused(*shared.indexed, tablePath, shared.names[4], true);

    const std::string repaired = InChild([&] {
        BuildIndex(*OpenWithoutIndex(tablePath, kShared), indexPath, kNames);
        return std::string("rebuilt");
    });
    ASSERT_EQ(repaired, "rebuilt");
    TXbDBFNTX& table = *shared.indexed->table;
    EXPECT_EQ(Raised([&] { table.Post(); }), "");
    EXPECT_EQ(shared.indexed->Forward(), KeyOrderOf(tablePath));
    shared.indexed.reset();
    ExpectFreshIndexHolds(indexPath, tablePath, 31);
}

// A rebuild killed half-way left the file marked. While another program holds the file, this
// user's rebuild with another key is refused; its index stays the table's index and raises at
// every use instead of leaving the table in record order. Once nobody else holds the file, the
// same rebuild goes through, and the pending edit posts with its key.
TEST(NtxSharedUsers, AnIndexARefusedRebuildCouldNotOpenAgainStaysTheTablesIndex)
{
    TSharedNames shared(30);
    const std::string& tablePath = shared.tablePath;
    const std::string& indexPath = shared.indexPath;
    TXbNTXIndex& index = *shared.indexed->index;
    ASSERT_TRUE(RebuildKilledAt(tablePath, indexPath, "copy"));
    std::optional<TChildSteps> other;
    other.emplace([&](TChildSteps& steps) {
        TFileHandle file;
        if (file.Open(indexPath, fmOpenRead | fmShareDenyNone))
            steps.Pause("holding");
    });
    ASSERT_EQ(other->Heard(), "holding");

    index.SetKeyExpresion("STR(N,10)");
    const std::string refused = Raised([&] { index.CreateIndex(true); });
    EXPECT_NE(refused.find("the table is not opened exclusively"), std::string::npos) << refused;
    ExpectEveryUseRefused(*shared.indexed, tablePath, shared.names[4], false);

    other.reset();  // the other program has ended, its file closed
    EXPECT_EQ(Raised([&] { index.CreateIndex(true); }), "");
    EXPECT_EQ(Raised([&] { shared.indexed->table->Post(); }), "");
    const std::vector<TNtxItem> expected = FreshlyBuiltItems(tablePath, {"STR(N,10)", false, false});
    EXPECT_EQ(shared.indexed->Forward(), RecNos(expected));
    shared.indexed.reset();
    EXPECT_TRUE(SameItems(CheckNtxFile(ReadWholeFile(indexPath), false).Items, expected));
}
