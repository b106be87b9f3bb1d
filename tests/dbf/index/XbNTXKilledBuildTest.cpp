// Index builds and packs killed on their way: their sorted runs leave nothing in the index folder
// or the temporary folder, and what is left beside the table and index (the packed table, the
// index's build file) goes with the next open. Another program's temporary file, and the files
// of a build still running, stay.
#include "NtxNamesTable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

struct TBuildMethod {
    const char* Name;
    std::function<void(TXbNTXIndex&)> Build;
};

// Every build that sorts through files: the compact build's blocks and merged runs (beside the
// index, or in the temporary folder), and the runs of the external sorters (in the sorter's
// temporary folder, or in the system's).
const TBuildMethod kMethods[] = {
    {"compact, runs beside the index", [](TXbNTXIndex& index) { index.CreateCompactIndex(512, true, true); }},
    {"compact, runs in the temporary folder", [](TXbNTXIndex& index) { index.CreateCompactIndex(512, true, false); }},
    {"merge sorter", [](TXbNTXIndex& index) { index.CreateIndexUsingSorter(&XbMergeSorterClass, true); }},
    {"eight-way merge sorter",
     [](TXbNTXIndex& index) {
         index.OuterSorterProperties().TmpPath.clear();
         index.CreateIndexUsingSorter(&XbMerge8PathSorterClass, true);
     }},
};

// A new index over NAME on the open table, whose key comparison is `compare` and whose external
// sorter writes small runs (many of them) into `tempFolder`.
TXbNTXIndex& AddNamesIndex(TXbDBFNTX& table, const std::string& indexPath, const std::string& tempFolder,
                           const std::function<void()>& compared)
{
    auto* index = static_cast<TXbNTXIndex*>(table.Indexes().Add());
    index->SetNTXFileName(indexPath);
    index->SetKeyExpresion("NAME");
    index->OuterSorterProperties().BufferSize = 8 + 10 * (10 + 4);
    index->OuterSorterProperties().SortItemPerInnerSorter = -3;
    index->OuterSorterProperties().TmpPath = tempFolder;
    index->OnCompareKeys = [compared](TIndex*, const char* a, const char* b, int length, int& result) {
        compared();
        result = std::memcmp(a, b, static_cast<size_t>(length));
    };
    return *index;
}

// The system's temporary folder of this (child) process.
void UseTempFolder(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }

void KillSelf() { ::kill(::getpid(), SIGKILL); }

// A folder of its own standing in for the temporary folder, with another program's file in it.
struct TTempFolder {
    TTempFolder() { WriteWholeFile(folder.File("XBT1234.tmp"), {1, 2, 3}); }
    std::vector<std::string> Files() const { return FilesIn(folder); }
    const std::string& Path() const { return folder.Path(); }
    TScratchFolder folder;
};

const std::vector<std::string> kOnlyForeign = {"XBT1234.tmp"};

}  // namespace

// A build killed half-way leaves nothing in the temporary folder at once, and nothing beside the
// table and index once the index has opened again; the index is the old one.
TEST(NtxKilledBuild, ABuildKilledHalfWayLeavesNoFileOfItsOwn)
{
    for (const TBuildMethod& method : kMethods) {
        SCOPED_TRACE(method.Name);
        const TNamesFiles files(ManyNames(3000));
        WriteWholeFile(files.folder.File("XBT1234.tmp"), {1, 2, 3});
        const TTempFolder temp;
        auto build = [&](long killAt) {
            return InChild([&] {
                UseTempFolder(temp.Path());
                auto table = OpenWithoutIndex(files.tablePath, kExclusive);
                long compares = 0;
                TXbNTXIndex& index = AddNamesIndex(*table, files.indexPath, temp.Path(), [&] {
                    if (++compares == killAt)
                        KillSelf();
                });
                method.Build(index);
                return std::to_string(compares);
            });
        };
        // A whole build first: how many comparisons it takes, and that it leaves nothing either.
        const long compares = std::atol(build(0).c_str());
        ASSERT_GT(compares, 1000);
        EXPECT_EQ(temp.Files(), kOnlyForeign);
        const std::vector<uint8_t> index = ReadWholeFile(files.indexPath);

        ASSERT_EQ(build(compares / 2), "") << "not killed";
        EXPECT_EQ(temp.Files(), kOnlyForeign);
        const std::string opened = InChild([&] {
            auto indexed = OpenIndexed(files.tablePath, files.indexPath, kShared);
            return indexed->Forward() == KeyOrderOf(files.tablePath) ? std::string("opened") : std::string("wrong");
        });
        EXPECT_EQ(opened, "opened");
        EXPECT_EQ(FilesIn(files.folder), (std::vector<std::string>{"XBT1234.tmp", "names.dbf", "names.ntx"}));
        EXPECT_TRUE(ReadWholeFile(files.indexPath) == index);
        EXPECT_EQ(temp.Files(), kOnlyForeign);
    }
}

// A build beside one that is still running (stopped at a comparison of keys) goes through in the
// same folders and leaves the running build's files alone: it then ends well too.
TEST(NtxKilledBuild, ABuildBesideARunningOneLeavesItsFilesAlone)
{
    for (const TBuildMethod& method : kMethods) {
        SCOPED_TRACE(method.Name);
        const TNamesFiles files(ManyNames(3000));
        const std::string otherIndex = files.folder.File("other.ntx");
        const TTempFolder temp;
        TChildSteps running([&](TChildSteps& steps) {
            UseTempFolder(temp.Path());
            auto table = OpenWithoutIndex(files.tablePath, kShared);
            long compares = 0;
            TXbNTXIndex& index = AddNamesIndex(*table, files.indexPath, temp.Path(), [&] {
                if (++compares == 1000)
                    steps.Pause("sorting");
            });
            method.Build(index);
            steps.Pause("built");
        });
        ASSERT_EQ(running.Heard(), "sorting");
        std::vector<std::string> during = FilesIn(files.folder);
        const std::string other = InChild([&] {
            UseTempFolder(temp.Path());
            auto table = OpenWithoutIndex(files.tablePath, kShared);
            method.Build(AddNamesIndex(*table, otherIndex, temp.Path(), [] {}));
            return std::string("built");
        });
        EXPECT_EQ(other, "built");
        during.push_back("other.ntx");
        std::sort(during.begin(), during.end());
        EXPECT_EQ(FilesIn(files.folder), during);
        running.Go();
        EXPECT_EQ(running.Heard(), "built");
        ExpectIndexMatchesTable(files.indexPath, files.tablePath);
        ExpectIndexMatchesTable(otherIndex, files.tablePath);
        EXPECT_EQ(FilesIn(files.folder), (std::vector<std::string>{"names.dbf", "names.ntx", "other.ntx"}));
        EXPECT_EQ(temp.Files(), kOnlyForeign);
    }
}

// A pack killed while it sorts the keys of its index leaves nothing in the temporary folder at
// once, and its packed table and the index's build file go with the next open.
TEST(NtxKilledBuild, APackKilledWhileItSortsLeavesNoFileOfItsOwn)
{
    const TNamesFiles files(ManyNames(3000));
    WriteWholeFile(files.folder.File("XBT1234.tmp"), {1, 2, 3});
    const TTempFolder temp;
    const std::vector<uint8_t> table = ReadWholeFile(files.tablePath);
    const std::string packed = InChild([&] {
        UseTempFolder(temp.Path());
        auto indexed = OpenIndexed(files.tablePath, files.indexPath, kExclusive);
        for (int recNo : {2, 5, 9, 40}) {
            indexed->table->SetRecNo(recNo);
            indexed->table->Delete();
        }
        long compares = 0;
        indexed->index->OnCompareKeys = [&](TIndex*, const char* a, const char* b, int length, int& result) {
            if (++compares == 5000)
                KillSelf();
            result = std::memcmp(a, b, static_cast<size_t>(length));
        };
        indexed->table->Pack(false);
        return std::string("packed");
    });
    ASSERT_EQ(packed, "") << "not killed";
    EXPECT_EQ(temp.Files(), kOnlyForeign);

    const std::string opened = InChild([&] {
        auto indexed = OpenIndexed(files.tablePath, files.indexPath, kExclusive);
        return indexed->Forward() == KeyOrderOf(files.tablePath) ? std::string("opened") : std::string("wrong");
    });
    EXPECT_EQ(opened, "opened");
    EXPECT_EQ(ReadRecords(files.tablePath).size(), 3000u);
    EXPECT_EQ(FilesIn(files.folder), (std::vector<std::string>{"XBT1234.tmp", "names.dbf", "names.ntx"}));
    EXPECT_EQ(temp.Files(), kOnlyForeign);
}
