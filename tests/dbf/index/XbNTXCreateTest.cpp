// Index builds from a table: every sorter and the compact build write the same file, whose keys
// are the table's keys in order (equal keys by record number, one per key under Unique); the
// bottom-up writer leaves no right-edge page under half full; a failed build leaves the old index.
#include "NtxTestSupport.h"

#include "dbf/index/XbNTXCreate.h"
#include "dbf/index/XbNTXRegistration.h"
#include "platform/classes/PropertyPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

struct TRow {
    std::string Name;  // C 12
    int Amount;        // N 7
    bool Deleted;
};

std::vector<TRow> MakeRows(int count, unsigned seed)
{
    static const char* const names[] = {"Miller", "Adams", "Zimmer", "Baker", "Young", "Carter", "Nolan", "Evans",
                                        "Irwin",  "Kent",  "Quinn",  "Ross",  "Lee",   "Fox",    "Hart",  "Dunn"};
    std::vector<TRow> rows;
    uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        std::string name = names[(state >> 16) % 16];
        // A suffix makes most names distinct while leaving many duplicates.
        name += std::to_string((state >> 8) % 97);
        rows.push_back({name, static_cast<int>((state >> 4) % 20000) - 10000, i % 17 == 5});
    }
    return rows;
}

std::vector<uint8_t> TableOf(const std::vector<TRow>& rows)
{
    TTestTable table({{"NAME", 'C', 12}, {"AMOUNT", 'N', 7}});
    for (const TRow& row : rows) {
        char amount[16];
        std::snprintf(amount, sizeof amount, "%7d", row.Amount);
        table.Add({row.Name, amount}, row.Deleted);
    }
    return table.Bytes();
}

std::vector<TNtxItem> ExpectedNames(const std::vector<TRow>& rows, bool unique, bool descend)
{
    std::vector<TNtxItem> items;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string key = rows[i].Name;
        key.resize(12, ' ');
        items.push_back({key, static_cast<uint32_t>(i + 1)});
    }
    std::stable_sort(items.begin(), items.end(), [descend](const TNtxItem& a, const TNtxItem& b) {
        return descend ? a.Key > b.Key : a.Key < b.Key;
    });
    if (unique)
        items.erase(std::unique(items.begin(), items.end(),
                                [](const TNtxItem& a, const TNtxItem& b) { return a.Key == b.Key; }),
                    items.end());
    return items;
}

// The items of an NTX file in key order, read by the compact build's own run reader on a copy
// (the index may hold its file exclusively).
std::vector<TNtxItem> ReadItems(const std::string& path)
{
    const std::string copy = path + ".copy";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    auto file = std::make_unique<TProxyStream>();
    file->FileName = copy;
    file->AccessMode().SetAccessMode(TAccessMode::kShareDenyNone);
    EXPECT_TRUE(file->OpenStream()) << copy;
    TXbNTXIterator iterator(std::move(file));
    std::vector<TNtxItem> items;
    iterator.Open();
    const size_t keySize = ReadNTXHeader(ReadWholeFile(path).data()).KeySize;
    for (; !iterator.Eof(); iterator.Next())
        items.push_back({std::string(reinterpret_cast<const char*>(iterator.Key()), keySize), iterator.RecNo()});
    iterator.Close();
    std::filesystem::remove(copy);
    return items;
}

struct TMethod {
    const char* Name;
    const TXbSorterClass* Sorter;  // none: the compact build, or the batch insertion
    bool Batch = false;            // keys inserted into the tree: same keys, other page layout
};

const TMethod kMethods[] = {
    {"quick", &XbQuickSorterClass},        {"binary", &XbBinaryTreeSorterClass},
    {"red-black", &XbRedBlackTreeSorterClass}, {"AVL", &XbAVLTreeSorterClass},
    {"trie", &XbTrieTreeSorterClass},      {"merge", &XbMergeSorterClass},
    {"merge4", &XbMerge4PathSorterClass},  {"merge8", &XbMerge8PathSorterClass},
    {"compact", nullptr},                  {"batch", nullptr, true},
};

// A table component on the table file, open, with one index (not yet built) on `indexFile`.
class TBuildTable {
public:
    // `beforeOpen` sets up the table component before it opens (OEM, cipher).
    TBuildTable(const std::string& tableFile, const std::string& indexFile, const std::string& keyExpression,
                const std::function<void(TXbDBFNTX&)>& beforeOpen = {})
        : table(std::make_unique<TXbDBFNTX>(nullptr))
    {
        RegisterDBFIndexClasses();
        table->DBFFileName = tableFile;
        table->AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive);
        if (beforeOpen)
            beforeOpen(*table);
        table->Open();
        index = static_cast<TXbNTXIndex*>(table->Indexes().Add());
        index->SetNTXFileName(indexFile);
        index->SetKeyExpresion(keyExpression);
        // Small blocks and runs, so that the external sorters write and merge many runs.
        index->OuterSorterProperties().BufferSize = 8 + 10 * (12 + 4);
        index->OuterSorterProperties().SortItemPerInnerSorter = -3;
        index->OuterSorterProperties().TmpPath = std::filesystem::path(indexFile).parent_path().string();
    }

    void Build(const TMethod& method, bool activate = false)
    {
        if (method.Batch)
            index->CreateIndex(activate, 40 * (12 + 8));  // batches of 40 keys
        else if (method.Sorter != nullptr)
            index->CreateIndexUsingSorter(method.Sorter, activate);
        else
            index->CreateCompactIndex(512, activate, true);
    }

    std::unique_ptr<TXbDBFNTX> table;
    TXbNTXIndex* index = nullptr;
};

std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(XbNTXCreate, EveryMethodWritesTheSameSoundFile)
{
    const std::vector<TRow> rows = MakeRows(3000, 7);
    for (bool unique : {false, true}) {
        for (bool descend : {false, true}) {
            TScratchFolder folder;
            const std::string tablePath = folder.File("people.dbf");
            WriteWholeFile(tablePath, TableOf(rows));
            const auto expected = ExpectedNames(rows, unique, descend);
            std::vector<uint8_t> first;
            for (const TMethod& method : kMethods) {
                const std::string what = std::string(method.Name) + (unique ? " unique" : "") + (descend ? " desc" : "");
                const std::string indexPath = folder.File(std::string("n") + method.Name + ".ntx");
                TBuildTable build(tablePath, indexPath, "NAME");
                build.index->SetUnique(unique);
                build.index->SetDesc(descend);
                if (unique && method.Sorter == &XbQuickSorterClass) {
                    // The quick sorter keeps every item: it refuses a unique index.
                    try {
                        build.Build(method);
                        ADD_FAILURE() << what << " built";
                    } catch (const Exception& error) {
                        EXPECT_EQ("TXbQuickSorter.Create: TXbQuickSorter not support Unique feature!", error.Message());
                    }
                    continue;
                }
                build.Build(method);
                ASSERT_TRUE(build.index->IsOpen()) << what;
                int64_t keys = 0;
                EXPECT_EQ("", build.index->ValidateTree(&keys)) << what;
                EXPECT_EQ(static_cast<int64_t>(expected.size()), keys) << what;
                const auto items = ReadItems(indexPath);
                ASSERT_EQ(expected.size(), items.size()) << what;
                for (size_t i = 0; i < items.size(); ++i) {
                    ASSERT_EQ(expected[i].Key, items[i].Key) << what << " at " << i;
                    ASSERT_EQ(expected[i].RecNo, items[i].RecNo) << what << " at " << i;
                }
                const std::vector<uint8_t> bytes = ReadWholeFile(indexPath);
                if (first.empty()) {
                    first = bytes;
                } else if (!method.Batch) {
                    EXPECT_TRUE(bytes == first) << what << " differs from the first method's file";
                }
                build.table->Close();
            }
            // Only the table and the index files remain: every temporary file went.
            const auto files = FolderFiles(folder.Path());
            EXPECT_EQ(1 + std::size(kMethods) - (unique ? 1 : 0), files.size());
        }
    }
}

// The sorters decide most comparisons from a few key bytes kept beside their links; those bytes
// must order as the index compares: through a collation's weights, up to a zero byte in plain
// order (keys equal up to it are equal), reversed when descending. The compact build compares
// whole keys only, so every sorter's file must equal its file.
TEST(XbNTXCreate, SortersAgreeWithWholeKeyComparisonsUnderCollationsAndZeroBytes)
{
    using namespace std::string_literals;
    const std::string pieces[] = {"Ab", "ab", "\xC4", "\xE4", "A", "B", "\0"s, "\x01", "z", "\xFC", " ", "b\0"s};
    std::vector<std::string> names;
    uint32_t state = 5;
    for (int i = 0; i < 1500; ++i) {
        std::string name;
        for (int part = 0; part < 4; ++part) {
            state = state * 1103515245u + 12345u;
            name += pieces[(state >> 16) % std::size(pieces)];
        }
        name.resize(6, ' ');
        names.push_back(name);
    }
    TTestTable table({{"NAME", 'C', 6}});
    for (const std::string& name : names)
        table.Add({name});
    struct TCase {
        const char* Name;
        TXbCollationTypes Collation;
        bool Descend;
    };
    const TCase cases[] = {
        {"plain", TXbCollationTypes::cltNone, false},
        {"plain descending", TXbCollationTypes::cltNone, true},
        {"German", TXbCollationTypes::cltGermanCollation, false},
        {"German descending", TXbCollationTypes::cltGermanCollation, true},
    };
    for (const TCase& testCase : cases) {
        TScratchFolder folder;
        const std::string tablePath = folder.File("t.dbf");
        WriteWholeFile(tablePath, table.Bytes());
        std::vector<uint8_t> reference;
        bool zeroInKeys = false;
        for (const TMethod& method : kMethods) {
            if (method.Batch)
                continue;
            const std::string what = std::string(testCase.Name) + " " + method.Name;
            const std::string indexPath = folder.File(std::string("n") + method.Name + ".ntx");
            TBuildTable build(tablePath, indexPath, "NAME");
            build.index->Collation().CollationType = testCase.Collation;
            build.index->SetDesc(testCase.Descend);
            build.Build(method);
            EXPECT_EQ("", build.index->ValidateTree()) << what;
            build.table->Close();
            const std::vector<uint8_t> bytes = ReadWholeFile(indexPath);
            if (method.Sorter == nullptr) {
                reference = bytes;
                for (const TNtxItem& item : ReadItems(indexPath))
                    zeroInKeys = zeroInKeys || item.Key.find('\0') != std::string::npos;
            }
        }
        EXPECT_TRUE(zeroInKeys) << testCase.Name;
        for (const TMethod& method : kMethods) {
            if (method.Sorter == nullptr)
                continue;
            EXPECT_TRUE(ReadWholeFile(folder.File(std::string("n") + method.Name + ".ntx")) == reference)
                << testCase.Name << " " << method.Name << " differs from the compact build's file";
        }
    }
}

// Under a collation, different bytes may weigh the same: in an ANSI table under the German
// collation "\xCA" and "\x80" both become "?" on their way to the OEM weights. Keys alike in
// weight are equal keys, ordered by record number (one per key under Unique) whatever their
// bytes, and a later byte decides between keys whose earlier bytes differ only in that way.
// Every build method must give that order in a sound tree.
TEST(XbNTXCreate, KeysOfEqualWeightStandByRecordNumberInEveryBuild)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Names;  // records 1, 2, ...
        std::vector<uint32_t> Order;     // the record numbers in key order
        std::vector<uint32_t> UniqueOrder;
    };
    const TCase cases[] = {
        {"equal weights", {"\xCA ", "\x80 "}, {1, 2}, {1}},
        {"equal weights, the lower byte later", {"\x80 ", "\xCA ", "A ", "\x80 "}, {1, 2, 4, 3}, {1, 3}},
        {"equal first weights, the second byte decides", {"\x80" "B", "\xCA" "A", "\x80" "A"}, {2, 3, 1}, {2, 1}},
    };
    for (const TCase& testCase : cases) {
        TTestTable table({{"NAME", 'C', 2}});
        for (const std::string& name : testCase.Names)
            table.Add({name});
        TScratchFolder folder;
        const std::string tablePath = folder.File("t.dbf");
        WriteWholeFile(tablePath, table.Bytes());
        for (bool unique : {false, true}) {
            const std::vector<uint32_t>& order = unique ? testCase.UniqueOrder : testCase.Order;
            for (const TMethod& method : kMethods) {
                if (unique && method.Sorter == &XbQuickSorterClass)
                    continue;
                const std::string what = std::string(testCase.Name) + " " + method.Name + (unique ? " unique" : "");
                const std::string indexPath = folder.File(std::string("n") + method.Name + ".ntx");
                TBuildTable build(tablePath, indexPath, "NAME");
                build.index->Collation().CollationType = TXbCollationTypes::cltGermanCollation;
                build.index->SetUnique(unique);
                build.Build(method);
                EXPECT_EQ("", build.index->ValidateTree()) << what;
                build.table->Close();
                const auto items = ReadItems(indexPath);
                std::filesystem::remove(indexPath + ".copy");
                ASSERT_EQ(order.size(), items.size()) << what;
                for (size_t i = 0; i < items.size(); ++i) {
                    EXPECT_EQ(order[i], items[i].RecNo) << what << " at " << i;
                    EXPECT_EQ(testCase.Names[order[i] - 1], items[i].Key) << what << " at " << i << ": the record's own bytes";
                }
            }
        }
    }
}

// The batch build inserts every sorted batch into the tree key by key: its pages are the ones
// that adding the keys of each batch, sorted, one at a time to an empty index gives. The cases
// take the batch insertion's short ways to the leaves through trees of three to six levels
// whose leaves, parents and root split under it, descending and unique indexes, keys shorter
// than eight bytes with zero bytes in them, and a caller's comparison.
TEST(XbNTXCreate, BatchBuildGivesThePagesOfSingleInsertionsOfEachSortedBatch)
{
    using namespace std::string_literals;
    struct TCase {
        const char* Name;
        int Rows;
        int KeySize;
        size_t Batch;
        bool Descend;
        bool Unique;
        bool FirstThreeBytes;  // the caller's comparison: the first three bytes only
        bool ZeroBytes;
    };
    const TCase cases[] = {
        {"names", 3000, 12, 40, false, false, false, false},
        {"names, descending and unique", 3000, 12, 40, true, true, false, false},
        {"names, unique", 3000, 12, 40, false, true, false, false},
        {"short keys with zero bytes", 20000, 5, 700, false, false, false, true},
        {"short keys, descending", 20000, 5, 2000, true, false, false, true},
        {"caller's comparison", 3000, 12, 90, false, false, true, false},
        {"long keys, a tree of six levels", 6000, 60, 300, false, false, false, false},
    };
    const std::string pieces[] = {"A", "B", "\0"s, "z", "\xE4", "7"};
    for (const TCase& testCase : cases) {
        std::vector<std::string> keys;
        if (testCase.ZeroBytes) {
            uint32_t state = 23;
            for (int i = 0; i < testCase.Rows; ++i) {
                std::string key;
                for (int part = 0; part < testCase.KeySize; ++part) {
                    state = state * 1103515245u + 12345u;
                    key += pieces[(state >> 16) % std::size(pieces)];
                }
                keys.push_back(key);
            }
        } else {
            for (const TRow& row : MakeRows(testCase.Rows, 11))
                keys.push_back(row.Name);
        }
        for (std::string& key : keys)
            key.resize(static_cast<size_t>(testCase.KeySize), ' ');
        TTestTable table({{"NAME", 'C', testCase.KeySize}});
        for (size_t i = 0; i < keys.size(); ++i)
            table.Add({keys[i]}, i % 17 == 5);
        auto firstThree = [](TIndex*, const char* a, const char* b, int, int& result) { result = std::memcmp(a, b, 3); };
        TScratchFolder folder;
        const std::string tablePath = folder.File("people.dbf");
        WriteWholeFile(tablePath, table.Bytes());
        const std::string batchPath = folder.File("batch.ntx");
        {
            TBuildTable build(tablePath, batchPath, "NAME");
            build.index->SetDesc(testCase.Descend);
            build.index->SetUnique(testCase.Unique);
            if (testCase.FirstThreeBytes)
                build.index->OnCompareKeys = firstThree;
            build.index->CreateIndex(false, static_cast<int>(testCase.Batch) * (testCase.KeySize + 8));
            EXPECT_EQ("", build.index->ValidateTree()) << testCase.Name;
            build.table->Close();
        }
        const std::string singlePath = folder.File("single.ntx");
        TNtxOptions options;
        options.KeySize = testCase.KeySize;
        options.KeyExpression = "NAME";
        options.Descend = testCase.Descend;
        options.Unique = testCase.Unique;
        WriteWholeFile(singlePath, BuildNtx(options, {}));
        {
            TIndexedTable single(tablePath, singlePath, TAccessMode::kShareExclusive | TAccessMode::kOpenReadWrite);
            if (testCase.FirstThreeBytes)
                single.index->OnCompareKeys = firstThree;
            single.Open();
            TXbNTXIndex& index = *single.index;
            const int keySize = testCase.KeySize;
            // A batch is full when it holds Batch keys; under Unique a key equal to one it holds
            // already is left out and does not count.
            std::vector<TNtxItem> batch;
            auto insertBatch = [&] {
                // The index's own order; equal keys by record number.
                std::stable_sort(batch.begin(), batch.end(), [&](const TNtxItem& a, const TNtxItem& b) {
                    return index.CompareKeys(a.Key.data(), b.Key.data(), keySize) < 0;
                });
                for (const TNtxItem& item : batch) {
                    const bool added = index.AddKey(item.Key, item.RecNo);
                    if (!testCase.Unique) {
                        ASSERT_TRUE(added) << testCase.Name;
                    }
                }
                batch.clear();
            };
            for (size_t i = 0; i < keys.size(); ++i) {
                const bool held = testCase.Unique && std::any_of(batch.begin(), batch.end(), [&](const TNtxItem& item) {
                                      return index.CompareKeys(item.Key.data(), keys[i].data(), keySize) == 0;
                                  });
                if (!held)
                    batch.push_back({keys[i], static_cast<uint32_t>(i + 1)});
                if (batch.size() == testCase.Batch)
                    insertBatch();
            }
            insertBatch();
            single.table->Close();
        }
        const std::vector<uint8_t> batchFile = ReadWholeFile(batchPath);
        const std::vector<uint8_t> singleFile = ReadWholeFile(singlePath);
        ASSERT_EQ(singleFile.size(), batchFile.size()) << testCase.Name;
        ASSERT_GT(batchFile.size(), 20u * 1024) << testCase.Name << ": a tree of several levels";
        EXPECT_TRUE(std::equal(batchFile.begin() + 4, batchFile.begin() + 8, singleFile.begin() + 4))
            << testCase.Name << ": root page";
        EXPECT_TRUE(std::equal(batchFile.begin() + 1024, batchFile.end(), singleFile.begin() + 1024))
            << testCase.Name << ": the pages differ";
    }
}

// Under the caller's comparison (here: the first three bytes only, so that many keys compare
// equal) the compact build and the sorters order equal keys by record number and, under Unique,
// keep the first of them; their files agree byte for byte.
TEST(XbNTXCreate, CallerComparisonOrdersEqualKeysByRecordNumber)
{
    const std::vector<TRow> rows = MakeRows(2000, 3);
    auto compareFirstThree = [](TIndex*, const char* a, const char* b, int, int& result) {
        result = std::memcmp(a, b, 3);
    };
    for (bool unique : {false, true}) {
        TScratchFolder folder;
        const std::string tablePath = folder.File("people.dbf");
        WriteWholeFile(tablePath, TableOf(rows));
        std::vector<TNtxItem> expected = ExpectedNames(rows, false, false);
        std::stable_sort(expected.begin(), expected.end(), [](const TNtxItem& a, const TNtxItem& b) {
            return a.RecNo < b.RecNo;
        });
        std::stable_sort(expected.begin(), expected.end(), [](const TNtxItem& a, const TNtxItem& b) {
            return a.Key.compare(0, 3, b.Key, 0, 3) < 0;
        });
        if (unique)
            expected.erase(std::unique(expected.begin(), expected.end(),
                                       [](const TNtxItem& a, const TNtxItem& b) { return a.Key.compare(0, 3, b.Key, 0, 3) == 0; }),
                           expected.end());
        std::vector<uint8_t> reference;
        for (const TMethod& method : kMethods) {
            if (method.Sorter == &XbTrieTreeSorterClass || (unique && method.Sorter == &XbQuickSorterClass))
                continue;
            const std::string what = std::string(method.Name) + (unique ? " unique" : "");
            const std::string indexPath = folder.File(std::string("n") + method.Name + ".ntx");
            TBuildTable build(tablePath, indexPath, "NAME");
            build.index->SetUnique(unique);
            build.index->OnCompareKeys = compareFirstThree;
            build.Build(method);
            build.table->Close();
            const auto items = ReadItems(indexPath);
            std::filesystem::remove(indexPath + ".copy");
            ASSERT_EQ(expected.size(), items.size()) << what;
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_EQ(expected[i].Key, items[i].Key) << what << " at " << i;
                ASSERT_EQ(expected[i].RecNo, items[i].RecNo) << what << " at " << i;
            }
            if (method.Batch)
                continue;
            const std::vector<uint8_t> bytes = ReadWholeFile(indexPath);
            if (reference.empty())
                reference = bytes;
            else
                EXPECT_TRUE(bytes == reference) << what << " differs from the first method's file";
        }
    }
}

TEST(XbNTXCreate, EmptyResultsGiveOneEmptyRootPage)
{
    struct TCase {
        const char* Name;
        int Rows;
        const char* ForExpression;
    };
    const TCase cases[] = {{"no records", 0, ""}, {"FOR false for every record", 200, "AMOUNT > 99999"}};
    for (const TCase& testCase : cases) {
        for (const TMethod& method : kMethods) {
            TScratchFolder folder;
            const std::string tablePath = folder.File("t.dbf");
            WriteWholeFile(tablePath, TableOf(MakeRows(testCase.Rows, 3)));
            const std::string indexPath = folder.File("t.ntx");
            TBuildTable build(tablePath, indexPath, "NAME");
            build.index->SetForExpresion(testCase.ForExpression);
            build.Build(method, true);
            const std::vector<uint8_t> bytes = ReadWholeFile(indexPath);
            ASSERT_EQ(2048u, bytes.size()) << testCase.Name << " " << method.Name;
            const TXbNTXHeader header = ReadNTXHeader(bytes.data());
            EXPECT_EQ(1024u, header.Root);
            EXPECT_EQ(testCase.ForExpression, header.ForExpression);
            EXPECT_EQ(0, bytes[1024] | bytes[1025]) << "key count";
            EXPECT_TRUE(build.index->Active());
        }
    }
}

TEST(XbNTXCreate, ForConditionAndAmountKeysFollowTheTable)
{
    const std::vector<TRow> rows = MakeRows(500, 11);
    TScratchFolder folder;
    const std::string tablePath = folder.File("t.dbf");
    WriteWholeFile(tablePath, TableOf(rows));
    std::vector<TNtxItem> expected;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Amount > 0)
            expected.push_back({NumericKeyText(rows[i].Amount, 7, 0), static_cast<uint32_t>(i + 1)});
    std::stable_sort(expected.begin(), expected.end(), [](const TNtxItem& a, const TNtxItem& b) { return a.Key < b.Key; });
    for (const TMethod& method : kMethods) {
        const std::string indexPath = folder.File(std::string("a") + method.Name + ".ntx");
        TBuildTable build(tablePath, indexPath, "AMOUNT");
        build.index->SetForExpresion("AMOUNT > 0");
        build.Build(method);
        const auto items = ReadItems(indexPath);
        ASSERT_EQ(expected.size(), items.size()) << method.Name;
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(expected[i].RecNo, items[i].RecNo) << method.Name << " at " << i;
    }
}

TEST(XbNTXCreate, BottomUpWriterFillsTheRightEdgeToHalfAPage)
{
    TScratchFolder folder;
    const std::string path = folder.File("edge.ntx");
    TXbNTXHeader header;
    header.KeyExpression = "K";
    header.SetKeySize(8);
    ASSERT_EQ(54, header.Capacity);
    ASSERT_EQ(27, header.HalfPage);
    {
        TXbNTXCompactIndex writer(path, header);
        for (int i = 0; i < 60; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "%08d", i);
            writer.AddItem(reinterpret_cast<const uint8_t*>(key), static_cast<uint32_t>(i + 1));
        }
        writer.Finish();
    }
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const TXbNTXHeader written = ReadNTXHeader(bytes.data());
    const TXbNTXGeometry geometry = TXbNTXGeometry::Of(written);
    auto page = [&](uint32_t offset) { return TXbNTXPage(const_cast<uint8_t*>(bytes.data()) + offset, geometry); };
    TXbNTXPage root = page(written.Root);
    ASSERT_EQ(1, root.Count());
    EXPECT_EQ(27, page(root.Child(0)).Count());
    EXPECT_EQ(32, page(root.Child(1)).Count());
    EXPECT_EQ(std::string("00000027"), std::string(root.Key(0), 8));
    // Every key in order.
    const auto items = ReadItems(path);
    ASSERT_EQ(60u, items.size());
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i + 1), items[static_cast<size_t>(i)].RecNo);
}

TEST(XbNTXCreate, FailedBuildLeavesTheOldIndexAsItWas)
{
    const std::vector<TRow> rows = MakeRows(400, 5);
    for (const TMethod& method : kMethods) {
        TScratchFolder folder;
        const std::string tablePath = folder.File("t.dbf");
        WriteWholeFile(tablePath, TableOf(rows));
        const std::string indexPath = folder.File("t.ntx");
        TBuildTable build(tablePath, indexPath, "NAME");
        build.Build(method);
        const std::vector<uint8_t> before = ReadWholeFile(indexPath);
        int calls = 0;
        build.index->OnEvaluteKey = [&calls](TIndex*, std::string& key) {
            if (++calls > 300)
                throw Exception("key failure");
            key = "XXXXXXXXXXXX";
        };
        EXPECT_THROW(build.Build(method), Exception) << method.Name;
        EXPECT_TRUE(ReadWholeFile(indexPath) == before) << method.Name;
        EXPECT_EQ((std::vector<std::string>{"t.dbf", "t.ntx"}), FolderFiles(folder.Path())) << method.Name;
        build.index->OnEvaluteKey = nullptr;
        EXPECT_TRUE(build.index->IsOpen()) << method.Name;
    }
}

TEST(XbNTXCreate, RefusedBuildsSayWhy)
{
    TScratchFolder folder;
    const std::string tablePath = folder.File("t.dbf");
    WriteWholeFile(tablePath, TableOf(MakeRows(10, 1)));
    TBuildTable build(tablePath, folder.File("t.ntx"), "NAME");
    auto message = [](auto action) {
        try {
            action();
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string("(nothing raised)");
    };
    TXbNTXIndexBuilder builder(*build.index);
    EXPECT_EQ("TXbNTXIndex.CreateIndexUsingSorter: Sorter object is null!",
              message([&] { builder.CreateIndexUsingSorter(nullptr, false); }));
    EXPECT_EQ("TXbNTXIndex.CreateCompactIndex: BlockBufferSize too large!",
              message([&] { builder.CreateCompactIndex(20 * 1024 * 1024, false, false); }));
    build.table->BufferSize = 10;
    EXPECT_EQ("TXbNTXIndex.CreateIndexUsingSorter: Record size too lage",
              message([&] { builder.CreateIndexUsingSorter(&XbQuickSorterClass, false); }));
    build.table->Close();
    EXPECT_EQ("TXbNTXIndex.CreateCompactIndex: Create index only on active DataSet",
              message([&] { builder.CreateCompactIndex(4096, false, false); }));
}

// The outside reader lists every key of a 100,000-record table as python3-dbfread computes them.
TEST(XbNTXCreate, OutsideReadersAgreeOnALargeTable)
{
    bool ok = false;
    RunCommand("command -v index_dump", ok);
    bool python = false;
    RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", python);
    if (!ok || !python)
        GTEST_SKIP() << "index_dump (libdbd-xbase-perl) or python3-dbfread is not installed";
    std::vector<TRow> rows = MakeRows(100000, 99);
    for (TRow& row : rows)
        row.Deleted = false;  // python3-dbfread lists live records only
    TScratchFolder folder;
    const std::string tablePath = folder.File("big.dbf");
    WriteWholeFile(tablePath, TableOf(rows));
    // The keys as python3-dbfread reads the table, with their record numbers, in key order.
    const std::string script =
        "import sys, dbfread\n"
        "table = dbfread.DBF(sys.argv[1], load=False, encoding='latin-1')\n"
        "rows = [((r['NAME'] or '').ljust(12), i + 1) for i, r in enumerate(table)]\n"
        "rows.sort(key=lambda r: (r[0].encode('latin-1'), r[1]))\n"
        "sys.stdout.write(''.join('%s %d\\n' % r for r in rows))\n";
    bool ran = false;
    const std::string computed = RunScript(folder.Path(), "/usr/bin/python3", script, {tablePath}, ran);
    ASSERT_TRUE(ran) << computed.substr(0, 500);

    std::vector<uint8_t> first;
    for (const TMethod& method : kMethods) {
        const std::string indexPath = folder.File(std::string("big_") + method.Name + ".ntx");
        TBuildTable build(tablePath, indexPath, "NAME");
        build.index->OuterSorterProperties().BufferSize = 65536;
        build.index->OuterSorterProperties().SortItemPerInnerSorter = -4;
        if (method.Batch)
            build.index->CreateIndex(false, 65536);
        else if (method.Sorter != nullptr)
            build.index->CreateIndexUsingSorter(method.Sorter, false);
        else
            build.index->CreateCompactIndex(65536, false, true);
        EXPECT_EQ("", build.index->ValidateTree()) << method.Name;
        // Every key is found by a seek.
        int misses = 0;
        for (size_t i = 0; i < rows.size(); i += 97) {
            std::string key = rows[i].Name;
            key.resize(12, ' ');
            if (!build.index->FindExact(key, false))
                ++misses;
        }
        EXPECT_EQ(0, misses) << method.Name;
        build.table->Close();
        const std::vector<uint8_t> bytes = ReadWholeFile(indexPath);
        if (first.empty()) {
            first = bytes;
            bool dumped = false;
            const std::string dump = RunCommand("index_dump --type=char " + ShellQuoted(indexPath) + " KEY 2>&1", dumped);
            EXPECT_TRUE(dump == computed) << method.Name << ": index_dump and python3-dbfread disagree\n"
                                          << dump.substr(0, 300) << "\n----\n" << computed.substr(0, 300);
        } else if (!method.Batch) {
            EXPECT_TRUE(bytes == first) << method.Name << " differs from the first method's file";
        } else {
            bool dumped = false;
            const std::string dump = RunCommand("index_dump --type=char " + ShellQuoted(indexPath) + " KEY 2>&1", dumped);
            EXPECT_TRUE(dump == computed) << method.Name << ": index_dump and python3-dbfread disagree";
        }
    }
}

TEST(XbNTXCreate, CreateNowAndReindexBuildTheIndexAgain)
{
    const std::vector<TRow> rows = MakeRows(700, 21);
    TScratchFolder folder;
    const std::string tablePath = folder.File("t.dbf");
    WriteWholeFile(tablePath, TableOf(rows));
    const std::string indexPath = folder.File("t.ntx");
    TBuildTable build(tablePath, indexPath, "NAME");
    // Through the published property, as a form description or a language file sets it.
    RegisterDBFIndexClasses();
    ASSERT_TRUE(SetPropertyPathText(*build.index, "CreateNow", "True"));
    EXPECT_EQ(GetPropertyPathText(*build.index, "CreateNow"), "False");
    ASSERT_TRUE(build.index->IsOpen());
    EXPECT_TRUE(build.index->Active());
    const auto expected = ExpectedNames(rows, false, false);
    auto check = [&](const char* what) {
        int64_t keys = 0;
        EXPECT_EQ("", build.index->ValidateTree(&keys)) << what;
        EXPECT_EQ(static_cast<int64_t>(expected.size()), keys) << what;
        const auto items = ReadItems(indexPath);
        ASSERT_EQ(expected.size(), items.size()) << what;
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(expected[i].RecNo, items[i].RecNo) << what << " at " << i;
    };
    check("CreateNow");
    // The table in key order through the new index.
    build.table->First();
    EXPECT_EQ(static_cast<int>(expected.front().RecNo), build.table->RecNo());
    build.index->Reindex(true);
    check("Reindex");
    EXPECT_TRUE(build.index->Active());
}

// A key that is one character field is read straight from the record, and plain byte order is
// sorted by the builds' own short ways. Every build must give the file the general way gives:
// the same field through an expression the evaluator works out (IIF, which passes the field's
// key and hash on), compared by a caller's comparison that orders as plain bytes do. The names
// carry bytes the OEM translation changes (some of them not back), zero bytes, duplicates and
// deleted records; the table is read through a cipher in one case; the insertion build runs
// many batches.
TEST(XbNTXCreate, ShortWaysGiveTheFilesOfTheGeneralWay)
{
    using namespace std::string_literals;
    auto makeTable = []() {
        const std::string pieces[] = {"Ab", "ab", "\xC4", "\xE4", "\x81", "\xB0", "\0"s, "z", "\xFC", " ",
                                      "K1", "\xDB"};
        TTestTable table({{"AMOUNT", 'N', 7}, {"NAME", 'C', 12}});
        uint32_t state = 17;
        for (int i = 0; i < 2500; ++i) {
            std::string name;
            for (int part = 0; part < 5; ++part) {
                state = state * 1103515245u + 12345u;
                name += pieces[(state >> 16) % std::size(pieces)];
            }
            table.Add({std::to_string(static_cast<int>(state >> 20) % 2000 - 1000), name}, i % 13 == 4);
        }
        return table;
    };
    // Records enciphered with their record numbers, index pages with their offsets.
    auto transform = [](TObject*, uint32_t context, void* buffer, int32_t size) {
        for (int32_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(buffer)[i] ^= static_cast<uint8_t>(0x35 + context % 97 + i % 5);
    };
    auto plainCompare = [](TIndex*, const char* a, const char* b, int length, int& result) {
        result = 0;
        for (int i = 0; i < length && result == 0; ++i) {
            result = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
            if (a[i] == 0)
                break;
        }
    };
    struct TCase {
        const char* Name;
        bool Unique;
        bool Descend;
        bool Oem;
        bool KeyTranslate;
        const char* ForExpression;
        bool Cipher;
        TXbCollationTypes Collation;
        // Hash buckets of the tree sorters.
        TXbHashTypeForTreeSorters Buckets = TXbHashTypeForTreeSorters::httsDefault;
    };
    const TCase cases[] = {
        {"plain", false, false, false, true, "", false, TXbCollationTypes::cltNone},
        {"unique descending", true, true, false, true, "", false, TXbCollationTypes::cltNone},
        {"OEM", false, false, true, true, "", false, TXbCollationTypes::cltNone},
        {"OEM kept as read", true, false, true, false, "", false, TXbCollationTypes::cltNone},
        {"FOR condition, descending", false, true, false, true, "AMOUNT > -300", false, TXbCollationTypes::cltNone},
        {"enciphered", false, false, false, true, "", true, TXbCollationTypes::cltNone},
        {"German collation", false, false, true, true, "", false, TXbCollationTypes::cltGermanCollation},
        {"buckets by key hash", false, true, false, true, "", false, TXbCollationTypes::cltNone,
         TXbHashTypeForTreeSorters::htts16},
    };
    for (const TCase& testCase : cases) {
        const bool hashed = testCase.Buckets != TXbHashTypeForTreeSorters::httsDefault;
        const TTestTable table = makeTable();
        std::vector<uint8_t> bytes = table.Bytes();
        for (uint32_t recNo = 1; recNo <= 2500 && testCase.Cipher; ++recNo)
            transform(nullptr, recNo, bytes.data() + table.HeaderSize() + (recNo - 1) * table.RecordSize(),
                      table.RecordSize());
        TScratchFolder folder;
        const std::string tablePath = folder.File("t.dbf");
        WriteWholeFile(tablePath, bytes);
        for (const TMethod& method : kMethods) {
            if (testCase.Unique && method.Sorter == &XbQuickSorterClass)
                continue;
            std::vector<uint8_t> files[2];
            for (int general = 0; general < 2; ++general) {
                const std::string indexPath = folder.File(std::string(general ? "g" : "s") + method.Name + ".ntx");
                TBuildTable build(tablePath, indexPath, general ? "IIF(.T., NAME, NAME)" : "NAME", [&](TXbDBFNTX& dbf) {
                    dbf.OEM = testCase.Oem;
                    if (testCase.Cipher) {
                        dbf.Crypt().OnEncrypt = transform;
                        dbf.Crypt().OnDecrypt = transform;
                        dbf.Crypt().SetActive(true);
                    }
                });
                build.index->KeyTranslate = testCase.KeyTranslate;
                build.index->SetUnique(testCase.Unique);
                build.index->SetDesc(testCase.Descend);
                build.index->SetForExpresion(testCase.ForExpression);
                build.index->Collation().CollationType = testCase.Collation;
                build.index->HashTypeForTreeSorters = testCase.Buckets;
                // The trie takes no caller's comparison, nor do hash buckets (one bucket then):
                // the key through IIF is their general way.
                if (general && testCase.Collation == TXbCollationTypes::cltNone && !hashed &&
                    method.Sorter != &XbTrieTreeSorterClass)
                    build.index->OnCompareKeys = plainCompare;
                build.Build(method);
                EXPECT_EQ("", build.index->ValidateTree()) << testCase.Name << " " << method.Name;
                build.table->Close();
                files[general] = ReadWholeFile(indexPath);
            }
            // The key expression in the header is the one difference.
            EXPECT_GT(files[1].size(), 8u * 1024) << testCase.Name << " " << method.Name;
            if (files[0].size() != files[1].size()) {
                ADD_FAILURE() << testCase.Name << " " << method.Name << ": the short way's file has another size";
                continue;
            }
            std::copy(files[1].begin() + 22, files[1].begin() + 278, files[0].begin() + 22);
            EXPECT_TRUE(files[0] == files[1]) << testCase.Name << " " << method.Name << ": the short way differs";
        }
    }
}

// Hash buckets (HashTypeForTreeSorters) only make the tree sorters faster: every build that
// spreads its items over them must write the very file it writes without them. That holds only
// where each bucket holds one range of stored keys in the index's order, equal keys together.
// The cases take keys where a hash of the evaluated value does not follow the stored key: zero
// bytes (what follows one does not count), OEM keys translated after evaluation, numbers rounded
// to the key's decimals or beyond 31 bits, negative numbers beside large positive ones in fewer
// hash bits, blank dates beside dates before 1900; and keys where it does, as controls.
TEST(XbNTXCreate, HashBucketsGiveTheFilesBuiltWithoutThem)
{
    using namespace std::string_literals;
    using THash = TXbHashTypeForTreeSorters;
    using TBits = TXbMaxBitsInHashCode;
    // NAME: zero bytes; TEXT: OEM letters the translation reorders; CODE: two bytes, zero bytes;
    // FRAC: small numbers; AMOUNT: up to 5E9 either side; BORN: blank, 1850 to 2030.
    const std::string namePieces[] = {"K", "\0"s, "A", "\0A"s, "z", " ", "\x01", "Kz"};
    const std::string textPieces[] = {"\x81", "\x84", "\x8E", "\x94", "\x99", "a", "Z", "\xE1"};
    const std::string codePieces[] = {"\0"s, "A", "B", "\x7F"};
    const long long amounts[] = {5000000000LL, -5000000000LL, 3000000000LL, -3000000000LL, 2147483647LL,
                                 -2147483647LL, 1294967296LL, -1294967296LL, 0, 1, -1, 16777216LL};
    TTestTable table({{"NAME", 'C', 6},
                      {"TEXT", 'C', 6},
                      {"CODE", 'C', 2},
                      {"FRAC", 'N', 7},
                      {"AMOUNT", 'N', 12},
                      {"BORN", 'D', 8},
                      {"FLAG", 'L', 1}});
    const int records = 1500;
    uint32_t state = 11;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 12) % range;
    };
    for (int i = 0; i < records; ++i) {
        std::string name;
        std::string text;
        for (int part = 0; part < 3; ++part) {
            name += namePieces[next(std::size(namePieces))];
            text += textPieces[next(std::size(textPieces))];
        }
        const std::string code = codePieces[next(4)] + codePieces[next(4)];
        const int frac = static_cast<int>(next(1500)) - 500;
        const long long amount = amounts[next(std::size(amounts))] + static_cast<int>(next(5)) - 2;
        char born[16] = "";
        if (next(6) != 0)
            std::snprintf(born, sizeof born, "%04u%02u%02u", 1850 + next(180), 1 + next(12), 1 + next(28));
        table.Add({name, text, code, std::to_string(frac), std::to_string(amount), born, next(3) == 0 ? "T" : "F"},
                  i % 19 == 3);
    }
    struct TCase {
        const char* Name;
        const char* Key;
        THash Buckets;
        TBits Bits;
        bool Oem = false;
        bool Descend = false;
        bool Unique = false;
    };
    const TCase cases[] = {
        {"zero bytes", "NAME", THash::htts16, TBits::mbhc32},
        {"zero bytes, descending and unique", "NAME", THash::htts16, TBits::mbhc32, false, true, true},
        {"OEM letters translated", "TEXT", THash::htts4, TBits::mbhc32, true},
        {"plain letters", "TEXT", THash::htts16, TBits::mbhc32},
        {"zero bytes, 24 bits", "NAME", THash::htts16, TBits::mbhc24},
        {"two bytes with zero bytes, 16 bits", "CODE", THash::htts16, TBits::mbhc16},
        {"two bytes, 16 bits, descending", "LEFT(TEXT, 2)", THash::htts8, TBits::mbhc16, false, true},
        {"numbers rounded to the key", "FRAC/300", THash::htts8, TBits::mbhc32},
        {"numbers beyond 31 bits", "AMOUNT", THash::htts4, TBits::mbhc32},
        {"negative and large numbers, 16 bits", "FRAC*60", THash::htts8, TBits::mbhc16},
        {"blank dates and dates before 1900", "BORN", THash::htts8, TBits::mbhc32},
        {"logical", "FLAG", THash::htts1, TBits::mbhc8, false, true},
    };
    TScratchFolder folder;
    const std::string tablePath = folder.File("t.dbf");
    WriteWholeFile(tablePath, table.Bytes());
    for (const TCase& testCase : cases) {
        for (const TMethod& method : kMethods) {
            // The quick sorter and the compact build keep no buckets.
            if (method.Sorter == &XbQuickSorterClass || (method.Sorter == nullptr && !method.Batch))
                continue;
            const std::string what = std::string(testCase.Name) + " " + method.Name;
            std::vector<uint8_t> files[2];
            for (int hashed = 0; hashed < 2; ++hashed) {
                const std::string indexPath = folder.File(std::string(hashed ? "h" : "d") + method.Name + ".ntx");
                TBuildTable build(tablePath, indexPath, testCase.Key, [&](TXbDBFNTX& dbf) { dbf.OEM = testCase.Oem; });
                build.index->SetDesc(testCase.Descend);
                build.index->SetUnique(testCase.Unique);
                if (hashed) {
                    build.index->HashTypeForTreeSorters = testCase.Buckets;
                    build.index->MaxBitsInHashCode = testCase.Bits;
                }
                try {
                    build.Build(method);
                } catch (const Exception& error) {
                    ADD_FAILURE() << what << (hashed ? " with" : " without") << " buckets: " << error.Message();
                    continue;
                }
                int64_t keys = 0;
                const std::string fault = build.index->ValidateTree(&keys);
                EXPECT_EQ("", fault) << what << (hashed ? " with" : " without") << " buckets";
                if (fault.empty() && !testCase.Unique) {
                    EXPECT_EQ(records, keys) << what;
                }
                build.table->Close();
                files[hashed] = ReadWholeFile(indexPath);
            }
            EXPECT_TRUE(!files[0].empty() && files[0] == files[1]) << what << ": the file with buckets differs";
        }
    }
}
