// A table keeps its NTX index current as records are appended, edited, deleted, recalled and
// packed; a refused index lock changes nothing; two processes append to one indexed table; a
// writer killed mid-append leaves an index that either matches the table or reports damage.
#include "NtxNamesTable.h"

#include "dbf/XbDBFCrypt.h"
#include "dbf/XbDBFFileSteps.h"
#include "platform/rtl/FileLocks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Name(std::mt19937& random)
{
    return "N" + std::to_string(random() % 500);
}

class NtxTableUpdates : public ::testing::TestWithParam<uint32_t> {};

TEST_P(NtxTableUpdates, AppendEditDeleteRecallAndPackKeepTheIndexCurrent)
{
    const TNamesFiles files({"Miller", "Adams", "Zimmer"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    std::mt19937 random(7);
    {
        auto indexed = OpenIndexed(tablePath, indexPath, GetParam());
        TXbDBFNTX& table = *indexed->table;
        for (int i = 0; i < 400; ++i)
            AppendName(table, Name(random), static_cast<int>(random() % 10));
        for (int i = 0; i < 60; ++i) {
            table.SetRecNo(static_cast<int>(random() % 400) + 1);
            table.Edit();
            // Now and then an edit that leaves the key alone.
            if (i % 5 != 0)
                table.FieldByName("NAME")->SetAsString(Name(random));
            table.FieldByName("N")->SetAsInteger(static_cast<int>(random() % 10));
            table.Post();
        }
        for (int i = 0; i < 30; ++i) {
            table.SetRecNo(static_cast<int>(random() % 400) + 1);
            if (i % 3 == 0)
                table.InternalDeleteRecall(false);
            else
                table.Delete();
        }
        EXPECT_EQ(indexed->index->ValidateTree(), "");
        // The table browses in key order.
        std::vector<uint32_t> expected;
        for (const TNtxItem& item : TableItems(tablePath))
            expected.push_back(item.RecNo);
        EXPECT_EQ(indexed->Forward(), expected);
        // Rebuilt while in use, the index takes the changes after the rebuild too.
        indexed->index->Reindex(true);
        for (int i = 0; i < 20; ++i)
            AppendName(table, Name(random), static_cast<int>(random() % 10));
        EXPECT_EQ(indexed->index->ValidateTree(), "");
        EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    }
    ExpectIndexMatchesTable(indexPath, tablePath);

    {
        auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
        const int removed = indexed->table->Pack(true);
        EXPECT_GT(removed, 0);
    }
    for (const TTableRecord& record : ReadRecords(tablePath))
        ASSERT_FALSE(record.Deleted);
    ExpectIndexMatchesTable(indexPath, tablePath);
}

INSTANTIATE_TEST_SUITE_P(AccessModes, NtxTableUpdates, ::testing::Values(kShared, kExclusive, kWriteDenyWrite),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::string(info.param == kShared      ? "shared"
                                                : info.param == kExclusive ? "exclusive"
                                                                           : "denyWrite");
                         });

namespace {

// The names table of `count` names from 1000 spread over the record numbers (many of them
// twice), with its index over NAME, in a folder of their own.
struct TSpreadNames {
    explicit TSpreadNames(int count)
    {
        for (int i = 0; i < count; ++i)
            names.push_back("K" + std::to_string((i * 7919) % 1000));
        WriteNamesTable(tablePath, names);
        WriteNamesIndex(indexPath, tablePath);
    }

    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");
    std::vector<std::string> names;
};

}  // namespace

// A pack builds the index of the packed table into a new file: a pack that fails, in the index
// build or when the table is to be replaced, leaves the old table and index byte for byte.
TEST(NtxTableUpdate, AFailedPackLeavesTheOldIndexAsItWas)
{
    const TSpreadNames files(300);
    const TScratchFolder& folder = files.folder;
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    {
        auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
        for (int recNo = 2; recNo <= 300; recNo += 3) {
            indexed->table->SetRecNo(recNo);
            indexed->table->Delete();
        }
    }
    const std::vector<uint8_t> table = ReadWholeFile(tablePath);
    const std::vector<uint8_t> index = ReadWholeFile(indexPath);
    auto filesInFolder = [&] {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++count;
        return count;
    };

    struct TFailure {
        const char* What;
        std::function<void(TIndexedTable&)> Arrange;
    };
    const std::vector<TFailure> failures = {
        // The index build cannot make its temporary sort file.
        {"index build", [&](TIndexedTable& indexed) {
             indexed.index->OuterSorterProperties().TmpPath = folder.File("no such folder");
         }},
        // The new table cannot take the old one's name.
        {"table rename", [](TIndexedTable&) {
             SetXbFileStepHook([](const std::string& step) { return step != "rename names.dbf"; });
         }},
    };
    for (const TFailure& failure : failures) {
        {
            auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
            failure.Arrange(*indexed);
            EXPECT_ANY_THROW(indexed->table->Pack(true)) << failure.What;
            SetXbFileStepHook({});
            // Still usable as it was.
            EXPECT_EQ(indexed->index->ValidateTree(), "") << failure.What;
            EXPECT_EQ(indexed->Forward().size(), 300u) << failure.What;
        }
        EXPECT_EQ(ReadWholeFile(tablePath), table) << failure.What;
        EXPECT_EQ(ReadWholeFile(indexPath), index) << failure.What;
        EXPECT_EQ(filesInFolder(), 2) << failure.What << ": temporary files left";
    }

    {
        auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
        EXPECT_EQ(indexed->table->Pack(true), 100);
        EXPECT_EQ(indexed->index->ValidateTree(), "");
        EXPECT_EQ(indexed->Forward().size(), 200u);
    }
    EXPECT_EQ(filesInFolder(), 2);
    ExpectIndexMatchesTable(indexPath, tablePath);
}

// A pack whose new index file cannot take the old one's place once the packed table has taken
// the table's: the old file keeps the pack's mark and cannot be opened again, and the index stays
// the table's index, raising at every walk and seek instead of leaving the table in record
// order, until a pack or a rebuild makes it anew.
TEST(NtxTableUpdate, AnIndexAPackCouldNotPutInPlaceStaysTheTablesIndexUntilRebuilt)
{
    const TSpreadNames files(300);
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    const std::vector<std::string>& names = files.names;
    auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
    TXbDBFNTX& table = *indexed->table;
    for (int recNo = 2; recNo <= 300; recNo += 3) {
        table.SetRecNo(recNo);
        table.Delete();
    }
    SetXbFileStepHook([](const std::string& step) { return step != "rename names.ntx"; });
    EXPECT_ANY_THROW(table.Pack(true));
    SetXbFileStepHook({});
    ASSERT_EQ(ReadRecords(tablePath).size(), 200u) << "the packed table is in place";

    auto refusal = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string();
    };
    EXPECT_NE(refusal([&] { indexed->Forward(); }).find("the index must be rebuilt"), std::string::npos);
    EXPECT_NE(refusal([&] { indexed->index->SeekKeyRecNo(names[0], false, false); }).find("the index must be rebuilt"),
              std::string::npos);

    EXPECT_EQ(table.Pack(true), 0);
    AppendName(table, "AANEW", 1);
    EXPECT_EQ(indexed->Forward(), KeyOrderOf(tablePath));
    indexed.reset();
    ExpectIndexMatchesTable(indexPath, tablePath);
}

// A table nobody else writes reads its records in key order through pieces of its file: its
// own writes (edits, deletions, appends) show in the next walk. Records of 15 bytes lie across
// the pieces' edges.
TEST(NtxTableUpdate, AnExclusiveTableShowsItsOwnWritesInKeyOrder)
{
    const TSpreadNames files(700);
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
    TXbDBFNTX& table = *indexed->table;
    // The walk in key order as the table shows it, against the table file's bytes.
    // Deleted records are hidden, so that a deletion read from a stale copy would show.
    table.SetSetDeleted(true);
    auto expectWalkMatchesFile = [&](const char* when) {
        const std::vector<TTableRecord> records = ReadRecords(tablePath);
        std::vector<uint32_t> expected;
        for (const TNtxItem& item : TableItems(tablePath))
            if (!records[item.RecNo - 1].Deleted)
                expected.push_back(item.RecNo);
        std::vector<uint32_t> walked;
        for (table.First(); !table.Eof(); table.Next()) {
            const uint32_t recNo = static_cast<uint32_t>(table.RecNo());
            walked.push_back(recNo);
            const TTableRecord& record = records[recNo - 1];
            ASSERT_EQ(table.FieldByName("NAME")->AsString(), record.Name) << when << ", record " << recNo;
            ASSERT_EQ(table.FieldByName("N")->AsInteger(), record.N) << when << ", record " << recNo;
        }
        EXPECT_EQ(walked, expected) << when;
    };
    expectWalkMatchesFile("as written");
    if (::testing::Test::HasFatalFailure())
        return;
    for (int recNo = 3; recNo <= 700; recNo += 37) {
        table.SetRecNo(recNo);
        table.Edit();
        table.FieldByName("N")->SetAsInteger(9000 + recNo);
        table.Post();
    }
    for (int recNo = 5; recNo <= 700; recNo += 91) {
        table.SetRecNo(recNo);
        table.Delete();
    }
    for (int i = 0; i < 20; ++i)
        AppendName(table, "K" + std::to_string(i * 53), 7000 + i);
    expectWalkMatchesFile("after the writes");
}

TEST(NtxTableUpdate, AnEditThatChangesOnlyTheForConditionMovesTheKeyInOrOut)
{
    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");
    // N is i % 10: record 1 has 0, record 7 has 6.
    WriteNamesTable(tablePath, {"a", "b", "c", "d", "e", "f", "g", "h"});
    WriteNamesIndex(indexPath, tablePath, true);
    {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        indexed->index->SetActive(false);
        TXbDBFNTX& table = *indexed->table;
        for (int recNo : {1, 7}) {
            table.SetRecNo(recNo);
            table.Edit();
            table.FieldByName("N")->SetAsInteger(recNo == 1 ? 9 : 1);
            table.Post();
        }
        AppendName(table, "i", 8);
        AppendName(table, "j", 2);
    }
    ExpectIndexMatchesTable(indexPath, tablePath, true);
}

// Another user holds the index lock: the append and the edit fail before anything is written.
TEST(NtxTableUpdate, ARefusedIndexLockLeavesTableAndIndexUnchanged)
{
    const TNamesFiles files({"Miller", "Adams", "Zimmer"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    auto indexed = OpenIndexed(tablePath, indexPath, kShared);
    // The index is kept current without being the table's order.
    indexed->index->SetActive(false);
    TXbDBFNTX& table = *indexed->table;
    table.WaitBusyRes = 2;
    const int holder = ::open(indexPath.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(LockBytes(holder, kClipperIndexLock, 1));
    const std::vector<uint8_t> tableBefore = ReadWholeFile(tablePath);
    const std::vector<uint8_t> indexBefore = ReadWholeFile(indexPath);

    table.Append();
    table.FieldByName("NAME")->SetAsString("Baker");
    try {
        table.Post();
        ADD_FAILURE() << "the append went through";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "TXbSmartDBF.InternalAddRecord: Can not add key to index file (FLock is false).");
    }
    table.Cancel();
    EXPECT_EQ(ReadWholeFile(tablePath), tableBefore);

    table.SetRecNo(2);
    table.Edit();
    table.FieldByName("NAME")->SetAsString("Young");
    try {
        table.Post();
        ADD_FAILURE() << "the edit went through";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
    }
    table.Cancel();
    EXPECT_EQ(ReadWholeFile(tablePath), tableBefore);
    EXPECT_EQ(ReadWholeFile(indexPath), indexBefore);

    // Once the lock is free the same append goes through.
    ::close(holder);
    AppendName(table, "Baker", 1);
    EXPECT_EQ(indexed->index->ValidateTree(), "");
    ExpectIndexMatchesTable(indexPath, tablePath);
}

TEST(NtxTableUpdate, AChangeThatFailsHalfWayLeavesTheIndexReportingDamage)
{
    const TNamesFiles files({"Miller", "Adams", "Zimmer"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        TXbDBFNTX& table = *indexed->table;
        indexed->index->SetActive(false);
        int comparisons = 0;
        // A comparison that fails once the insertion is under way.
        indexed->index->OnCompareKeys = [&](TIndex*, const char* a, const char* b, int length, int& result) {
            if (++comparisons > 0)
                throw Exception("comparison failed");
            result = std::memcmp(a, b, static_cast<size_t>(length));
        };
        table.Append();
        table.FieldByName("NAME")->SetAsString("Baker");
        EXPECT_THROW(table.Post(), Exception);
        table.Cancel();
        EXPECT_TRUE(indexed->index->Damaged());
        // Further changes are refused rather than made on a tree of unknown shape.
        EXPECT_THROW(AppendName(table, "Carter", 1), Exception);
        table.Cancel();
    }
    // The file says so when it is next opened.
    try {
        OpenIndexed(tablePath, indexPath, kShared);
        ADD_FAILURE() << "the index opened";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("is damaged (an update was cut off"), std::string::npos) << error.Message();
    }
}

// A header whose free-page field names a live page: a page taken from the free list must hold
// no keys, so the append that needs a new page reports the index damaged instead of overwriting
// the tree. The free list names the root, an inner page or a leaf of a three-level tree of 2,000
// keys; the 30 appends all go into its last leaf, which splits within them. The validator finds
// the bad free list before anything is appended, the records stay readable, and a rebuild
// restores the index, which then takes the appends it refused: 2,030 keys, read back from the
// file and by the outside reader.
enum class TFreeListNames { Root, InnerPage, Leaf };

class NtxFreeListNamingALivePage : public ::testing::TestWithParam<TFreeListNames> {};

TEST_P(NtxFreeListNamingALivePage, IsReportedInsteadOfOverwritingTheTree)
{
    TScratchFolder folder;
    const std::string tablePath = folder.File("codes.dbf");
    const std::string indexPath = folder.File("codes.ntx");
    constexpr int kKeySize = 12;
    constexpr int kKeys = 2000;
    constexpr int kAppends = 30;
    // Keys of the built index in an order of their own; the appended ones sort after them all.
    auto codeOf = [](int i) {
        std::string code = i < kKeys ? "C" + std::to_string((i * 7919) % 100000) : "D" + std::to_string(i);
        code.resize(kKeySize, ' ');
        return code;
    };
    TTestTable tableBytes({{"CODE", 'C', kKeySize}});
    std::vector<TNtxItem> items;
    for (int i = 0; i < kKeys; ++i) {
        tableBytes.Add({codeOf(i)});
        items.push_back({codeOf(i), static_cast<uint32_t>(i + 1)});
    }
    WriteWholeFile(tablePath, tableBytes.Bytes());
    SortNtxItems(items, false);
    TNtxOptions options;
    options.KeySize = kKeySize;
    options.KeyExpression = "CODE";
    options.Fill = 40;  // 50 leaves under two inner pages; a leaf holds 6 keys more before it splits
    std::vector<uint8_t> index = BuildNtx(options, items);
    auto get32 = [&index](size_t at) {
        return static_cast<uint32_t>(index[at] | (index[at + 1] << 8) | (index[at + 2] << 16) | (index[at + 3] << 24));
    };
    // The first child of a page: the link of the item its first slot names.
    auto firstChild = [&](uint32_t page) { return get32(page + (index[page + 2] | (index[page + 3] << 8))); };
    const uint32_t root = get32(4);
    const uint32_t inner = firstChild(root);
    const uint32_t leaf = firstChild(inner);
    ASSERT_NE(inner, 0u);
    ASSERT_NE(leaf, 0u);
    ASSERT_EQ(firstChild(leaf), 0u) << "the tree has three levels";
    const uint32_t named = GetParam() == TFreeListNames::Root ? root : GetParam() == TFreeListNames::InnerPage ? inner : leaf;
    for (int i = 0; i < 4; ++i)
        index[8 + i] = static_cast<uint8_t>(named >> (8 * i));  // the header's free-page field
    WriteWholeFile(indexPath, index);

    {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        TXbDBFNTX& table = *indexed->table;
        EXPECT_NE(indexed->index->ValidateTree().find("free page " + std::to_string(named)), std::string::npos)
            << indexed->index->ValidateTree();
        // Kept current without being the table's order.
        indexed->index->SetActive(false);
        // The append that needs a page names the free list; every later one is refused on the
        // damaged index before its record is written.
        int firstRefused = -1;
        for (int i = kKeys; i < kKeys + kAppends; ++i) {
            try {
                table.Append();
                table.FieldByName("CODE")->SetAsString(codeOf(i));
                table.Post();
                EXPECT_EQ(firstRefused, -1) << "append " << i << " went through on a damaged index";
            } catch (const Exception& error) {
                table.Cancel();
                const std::string expected = firstRefused < 0 ? "is damaged (free page " + std::to_string(named) : "is damaged (";
                EXPECT_NE(error.Message().find(expected), std::string::npos) << i << ": " << error.Message();
                if (firstRefused < 0)
                    firstRefused = i;
            }
        }
        ASSERT_GT(firstRefused, kKeys) << "no append went through before the split, or every append did";
        EXPECT_TRUE(indexed->index->Damaged());

        // The records are all there, in record order: the one whose key could not be placed too
        // (a record is written before its keys).
        const int records = table.RecordCount();
        EXPECT_EQ(records, firstRefused + 1);
        table.First();
        for (int i = 0; i < records; ++i, table.Next())
            ASSERT_EQ(table.FieldByName("CODE")->AsString(), codeOf(i)) << i;

        // A rebuild restores the index over every record, and the refused appends go through.
        indexed->index->Reindex(true);
        EXPECT_FALSE(indexed->index->Damaged());
        int64_t keys = 0;
        EXPECT_EQ(indexed->index->ValidateTree(&keys), "");
        EXPECT_EQ(keys, records);
        for (int i = records; i < kKeys + kAppends; ++i) {
            table.Append();
            table.FieldByName("CODE")->SetAsString(codeOf(i));
            table.Post();
        }
        EXPECT_EQ(table.RecordCount(), kKeys + kAppends);
        EXPECT_EQ(indexed->index->ValidateTree(&keys), "");
        EXPECT_EQ(keys, kKeys + kAppends);
        items.clear();
        for (int i = 0; i < kKeys + kAppends; ++i)
            items.push_back({codeOf(i), static_cast<uint32_t>(i + 1)});
        SortNtxItems(items, false);
    }
    const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(indexPath), true);
    ASSERT_EQ(check.Fault, "");
    EXPECT_TRUE(SameItems(check.Items, items));
    if (HaveIndexDump()) {
        const std::vector<TNtxItem> dumped = IndexDump(indexPath);
        EXPECT_TRUE(SameItems(Trimmed(dumped), Trimmed(items))) << dumped.size() << " dumped";
    }
}

const char* NameOfCase(TFreeListNames names)
{
    static const char* const caseNames[] = {"Root", "InnerPage", "Leaf"};
    return caseNames[static_cast<int>(names)];
}

void PrintTo(TFreeListNames names, std::ostream* out)
{
    *out << NameOfCase(names);
}

std::string FreeListCaseName(const ::testing::TestParamInfo<TFreeListNames>& info)
{
    return NameOfCase(info.param);
}

INSTANTIATE_TEST_SUITE_P(Pages, NtxFreeListNamingALivePage,
                         ::testing::Values(TFreeListNames::Root, TFreeListNames::InnerPage, TFreeListNames::Leaf),
                         FreeListCaseName);

// A pack builds every open index anew: one that an update left damaged comes out sound.
TEST(NtxTableUpdate, APackRebuildsADamagedIndex)
{
    const TNamesFiles files({"Miller", "Adams", "Zimmer", "Baker"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    {
        auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
        TXbDBFNTX& table = *indexed->table;
        indexed->index->SetActive(false);
        indexed->index->OnCompareKeys = [](TIndex*, const char*, const char*, int, int&) {
            throw Exception("comparison failed");
        };
        table.Append();
        table.FieldByName("NAME")->SetAsString("Carter");
        EXPECT_THROW(table.Post(), Exception);
        table.Cancel();
        ASSERT_TRUE(indexed->index->Damaged());
        indexed->index->OnCompareKeys = nullptr;
        table.SetRecNo(2);
        table.Delete();
        EXPECT_EQ(table.Pack(true), 1);
        EXPECT_FALSE(indexed->index->Damaged());
        EXPECT_EQ(indexed->index->ValidateTree(), "");
    }
    ExpectIndexMatchesTable(indexPath, tablePath);
}

// Appends records named "<tag><number>" until stopped or `count` are written; reports each post
// with one byte on the pipe when one is given.
[[noreturn]] void RunAppender(const std::string& tablePath, const std::string& indexPath, uint32_t mode, char tag,
                              int count, int reportPipe)
{
    try {
        auto indexed = OpenIndexed(tablePath, indexPath, mode);
        indexed->table->FastPostRecord = true;
        for (int i = 0; count < 0 || i < count; ++i) {
            AppendName(*indexed->table, std::string(1, tag) + std::to_string(i), i % 10);
            if (reportPipe >= 0 && ::write(reportPipe, "+", 1) != 1)
                ::_exit(3);
        }
        indexed.reset();
        ::_exit(0);
    } catch (const Exception& error) {
        std::fprintf(stderr, "appender %c: %s\n", tag, error.Message().c_str());
        ::_exit(2);
    } catch (...) {
        ::_exit(2);
    }
}

TEST(NtxTableUpdate, TwoProcessesAppendingUnderTheLockProtocolLoseNoKey)
{
    const TNamesFiles files({});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    std::vector<pid_t> children;
    for (char tag : {'A', 'B'}) {
        const pid_t child = ::fork();
        if (child == 0)
            RunAppender(tablePath, indexPath, kShared, tag, 1000, -1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_EQ(ReadRecords(tablePath).size(), 2000u);
    ExpectFreshIndexHolds(indexPath, tablePath, 2000);
}

// A writer killed at a random moment of its appends: the index opens and matches the table, or
// its open reports the damage. A table opened exclusively keeps its index pages until it closes,
// so there every kill after the first append leaves a damaged index.
TEST(NtxTableUpdate, AWriterKilledMidAppendLeavesAMatchingOrAReportedDamagedIndex)
{
    const TNamesFiles files({});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    std::mt19937 random(11);
    int damaged = 0;
    int matching = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const bool exclusive = round % 6 == 5;
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            RunAppender(tablePath, indexPath, exclusive ? kExclusive : kShared, static_cast<char>('a' + round), -1,
                        ends[1]);
        }
        ::close(ends[1]);
        // The kill falls after a random number of reported appends, somewhere in the appends
        // that follow: the parent waits for the writer's own reports, never for a guessed time.
        const int reportsBeforeKill = 1 + static_cast<int>(random() % 40);
        char report = 0;
        for (int seen = 0; seen < reportsBeforeKill; ++seen)
            ASSERT_EQ(::read(ends[0], &report, 1), 1) << "the writer posted nothing";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
        try {
            auto indexed = OpenIndexed(tablePath, indexPath, kShared);
            EXPECT_FALSE(exclusive) << "an exclusive writer's index opened after a kill";
            EXPECT_EQ(indexed->index->ValidateTree(), "");
            indexed.reset();
            ExpectIndexMatchesTable(indexPath, tablePath);
            ++matching;
        } catch (const Exception& error) {
            ASSERT_NE(error.Message().find("is damaged (an update was cut off"), std::string::npos) << error.Message();
            ++damaged;
            // The next round starts from a rebuilt index.
            WriteNamesIndex(indexPath, tablePath);
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_GT(matching, 0);
    EXPECT_GE(damaged, 4);
}

TEST(NtxIndexComponent, ClosingATemporaryIndexDeletesItsFileAndTakesItOutOfTheTable)
{
    const TNamesFiles files({"Miller", "Adams"});
    const std::string& tablePath = files.tablePath;
    const std::string& indexPath = files.indexPath;
    auto indexed = OpenIndexed(tablePath, indexPath, kExclusive);
    indexed->index->Temp = true;
    ASSERT_EQ(indexed->table->Indexes().Count(), 1);
    indexed->index->CloseIndex();
    EXPECT_FALSE(std::filesystem::exists(indexPath));
    EXPECT_EQ(indexed->table->Indexes().Count(), 0);
}

TEST(NtxIndexComponent, TheVersionAfter65531Is0)
{
    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");
    WriteNamesTable(tablePath, {"Miller", "Adams"});
    TNtxOptions options;
    options.KeySize = 10;
    options.KeyExpression = "NAME";
    options.Version = 65530;
    WriteWholeFile(indexPath, BuildNtx(options, TableItems(tablePath)));
    auto indexed = OpenIndexed(tablePath, indexPath, kShared);
    auto version = [&] {
        const std::vector<uint8_t> file = ReadWholeFile(indexPath);
        return file[2] | (file[3] << 8);
    };
    AppendName(*indexed->table, "Baker", 1);
    EXPECT_EQ(version(), 65531);
    AppendName(*indexed->table, "Carter", 1);
    EXPECT_EQ(version(), 0);
    // An edit that leaves the key alone does not touch the index.
    indexed->table->SetRecNo(1);
    indexed->table->Edit();
    indexed->table->FieldByName("N")->SetAsInteger(7);
    indexed->table->Post();
    EXPECT_EQ(version(), 0);
}

TEST(NtxIndexComponent, ChangeCipherRewritesEveryPageForTheNewCipher)
{
    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("N" + std::to_string(i * 7919 % 1000));
    WriteNamesTable(tablePath, names);
    WriteNamesIndex(indexPath, tablePath);
    const std::vector<uint8_t> plain = ReadWholeFile(indexPath);
    auto transform = [](TObject*, uint32_t context, void* buffer, int32_t size) {
        if (context < 1024)
            return;
        for (int32_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(buffer)[i] ^= static_cast<uint8_t>(0x33 + (context >> 10));
    };
    {
        auto indexed = OpenIndexed(tablePath, indexPath, kShared);
        TXbDBFCrypt next;
        next.OnEncrypt = transform;
        next.OnDecrypt = transform;
        next.SetActive(true);
        ASSERT_TRUE(indexed->index->ChangeCipher(next));
    }
    const std::vector<uint8_t> enciphered = ReadWholeFile(indexPath);
    ASSERT_EQ(enciphered.size(), plain.size());
    for (size_t i = 1024; i < plain.size(); ++i)
        ASSERT_EQ(enciphered[i], plain[i] ^ static_cast<uint8_t>(0x33 + (i / 1024))) << i;
    // A table with that cipher reads the index in key order.
    TIndexedTable indexed(tablePath, indexPath, kShared);
    indexed.table->Crypt().OnEncrypt = transform;
    indexed.table->Crypt().OnDecrypt = transform;
    indexed.table->Crypt().SetActive(true);
    indexed.Open();
    EXPECT_EQ(indexed.index->ValidateTree(), "");
    std::vector<uint32_t> expected;
    for (const TNtxItem& item : TableItems(tablePath))
        expected.push_back(item.RecNo);
    EXPECT_EQ(indexed.Forward(), expected);
}

}  // namespace
