// An NTX index of 1,000,000 keys (CODE C 10, distinct) over a table of as many records, each use
// beside its natural peer in the same run, the files in the page cache:
// - 100,000 seeks of existing keys (SeekKey) beside std::lower_bound over the same keys sorted
//   in memory (a vector of strings, and a contiguous array of key bytes);
// - the index's own walk (First, then Next to the end, taking each key) and the table walked in
//   index order (First, Next until Eof with the index active, reading the key field) beside the
//   table walked in record order reading the same field; and the three walks without reading
//   anything;
// - building the index from the table, end to end from opening the table to the closed index
//   file, by the fastest method and by the index component's default, beside reading the keys
//   of the table file and sorting them with std::sort.
// Tables and indexes are opened exclusively, as the tracker opens its tables.
#include "../tests/dbf/index/NtxTestSupport.h"

#include "dbf/index/XbNTXCreate.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

constexpr int kKeys = 1000000;
constexpr int kKeySize = 10;
constexpr int kSeeks = 100000;
constexpr uint32_t kExclusive = TAccessMode::kShareExclusive | TAccessMode::kOpenReadWrite;

std::string KeyOf(uint32_t i)
{
    char text[16];
    std::snprintf(text, sizeof text, "K%09u", static_cast<unsigned>((uint64_t{i} * 654435761ull) % 1000000000ull));
    return text;
}

// The table and its index, written once per run; the keys to seek, picked at random.
class TPeerFiles {
public:
    TPeerFiles()
    {
        TTestTable table({{"CODE", 'C', kKeySize}});
        std::vector<TNtxItem> items;
        items.reserve(kKeys);
        for (uint32_t i = 0; i < kKeys; ++i) {
            const std::string key = KeyOf(i);
            table.Add({key});
            items.push_back({key, i + 1});
        }
        SortNtxItems(items, false);
        sorted.reserve(kKeys);
        sortedStrings.reserve(kKeys);
        for (const TNtxItem& item : items) {
            std::array<char, kKeySize> key{};
            std::memcpy(key.data(), item.Key.data(), kKeySize);
            sorted.push_back(key);
            sortedStrings.push_back(item.Key);
        }
        TNtxOptions options;
        options.KeySize = kKeySize;
        options.KeyExpression = "CODE";
        WriteWholeFile(tablePath, table.Bytes());
        WriteWholeFile(indexPath, BuildNtx(options, items));
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> pick(0, kKeys - 1);
        for (int i = 0; i < kSeeks; ++i)
            seekKeys.push_back(KeyOf(pick(random)));
    }

    TScratchFolder folder;
    std::string tablePath = folder.File("codes.dbf");
    std::string indexPath = folder.File("codes.ntx");
    std::vector<std::array<char, kKeySize>> sorted;
    std::vector<std::string> sortedStrings;
    std::vector<std::string> seekKeys;
};

TPeerFiles& Files()
{
    static TPeerFiles files;
    return files;
}

// ---- seeks

void BM_LowerBoundSeeks(benchmark::State& state)
{
    const auto& sorted = Files().sortedStrings;
    const auto& keys = Files().seekKeys;
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), key);
            found += at != sorted.end() && *at == key ? 1 : 0;
        }
    }
    if (found != static_cast<int64_t>(state.iterations()) * kSeeks)
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_LowerBoundSeeksInKeyBytes(benchmark::State& state)
{
    const auto& sorted = Files().sorted;
    const auto& keys = Files().seekKeys;
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), key, [](const auto& item, const std::string& k) {
                return std::memcmp(item.data(), k.data(), kKeySize) < 0;
            });
            found += at != sorted.end() && std::memcmp(at->data(), key.data(), kKeySize) == 0 ? 1 : 0;
        }
    }
    if (found != static_cast<int64_t>(state.iterations()) * kSeeks)
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_IndexSeeks(benchmark::State& state)
{
    TIndexedTable indexed(Files().tablePath, Files().indexPath, kExclusive);
    indexed.Open();
    TXbNTXIndex& index = *indexed.index;
    int64_t found = 0;
    for (auto _ : state)
        for (const std::string& key : Files().seekKeys)
            found += index.SeekKey(key, false, 0, false) != 0 ? 1 : 0;
    if (found != static_cast<int64_t>(state.iterations()) * kSeeks)
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kSeeks);
    state.counters["blocks"] = index.Cache().BlockCount();
}

// ---- walks

// Walks the table from First to Eof, taking the key field's text of every record when
// `readKey` (the index active or not).
void WalkTable(benchmark::State& state, bool indexOrder, bool readKey)
{
    TIndexedTable indexed(Files().tablePath, Files().indexPath, kExclusive);
    if (!indexOrder)
        indexed.index->SetActive(false);
    indexed.Open();
    TXbDBFNTX& table = *indexed.table;
    TField* code = table.FieldByName("CODE");
    int64_t records = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        for (table.First(); !table.Eof(); table.Next()) {
            ++records;
            if (readKey)
                bytes += code->AsString().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    if (records != static_cast<int64_t>(state.iterations()) * kKeys)
        state.SkipWithError("records missing");
    state.SetItemsProcessed(records);
}

void BM_TableWalkInRecordOrder(benchmark::State& state) { WalkTable(state, false, true); }
void BM_TableWalkInIndexOrder(benchmark::State& state) { WalkTable(state, true, true); }
void BM_TableCursorInRecordOrder(benchmark::State& state) { WalkTable(state, false, false); }
void BM_TableCursorInIndexOrder(benchmark::State& state) { WalkTable(state, true, false); }

void WalkIndex(benchmark::State& state, bool readKey)
{
    TIndexedTable indexed(Files().tablePath, Files().indexPath, kExclusive);
    indexed.Open();
    TXbNTXIndex& index = *indexed.index;
    int64_t keys = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        for (auto result = index.First(); result == TXbIndexNavigation::nrPositioned; result = index.Next()) {
            ++keys;
            if (readKey)
                bytes += index.GetCurrentKey().size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    if (keys != static_cast<int64_t>(state.iterations()) * kKeys)
        state.SkipWithError("keys missing");
    state.SetItemsProcessed(keys);
}

void BM_IndexFirstNextWalk(benchmark::State& state) { WalkIndex(state, true); }
void BM_IndexFirstNextCursor(benchmark::State& state) { WalkIndex(state, false); }

// ---- builds

// Reads the table file in 256 KiB pieces and hands `take` the key bytes of every record with
// its record number; false when the file cannot be read.
template <class TTake>
bool ReadTableKeys(const std::string& tablePath, TTake&& take)
{
    const int file = ::open(tablePath.c_str(), O_RDONLY);
    uint8_t header[32];
    if (file < 0 || ::pread(file, header, 32, 0) != 32) {
        if (file >= 0)
            ::close(file);
        return false;
    }
    const int headerSize = header[8] | (header[9] << 8);
    const int recordSize = header[10] | (header[11] << 8);
    std::vector<uint8_t> piece(static_cast<size_t>(256 * 1024 / recordSize * recordSize));
    off_t at = headerSize;
    uint32_t recNo = 0;
    for (;;) {
        const ssize_t got = ::pread(file, piece.data(), piece.size(), at);
        if (got < recordSize)
            break;
        for (ssize_t r = 0; r + recordSize <= got && recNo < kKeys; r += recordSize)
            take(reinterpret_cast<const char*>(piece.data() + r + 1), ++recNo);
        at += got;
    }
    ::close(file);
    return true;
}

// Reads the key of every record from the table file and sorts the keys with their record
// numbers (key bytes, then record number).
void BM_ReadKeysAndStdSort(benchmark::State& state)
{
    struct TItem {
        std::array<char, kKeySize> Key;
        uint32_t RecNo;
    };
    const std::string& tablePath = Files().tablePath;  // the files are made outside the timing
    for (auto _ : state) {
        std::vector<TItem> items;
        items.reserve(kKeys);
        const bool read = ReadTableKeys(tablePath, [&](const char* key, uint32_t recNo) {
            TItem item;
            std::memcpy(item.Key.data(), key, kKeySize);
            item.RecNo = recNo;
            items.push_back(item);
        });
        if (!read) {
            state.SkipWithError("the table cannot be read");
            break;
        }
        std::sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
            const int c = std::memcmp(a.Key.data(), b.Key.data(), kKeySize);
            return c != 0 ? c < 0 : a.RecNo < b.RecNo;
        });
        benchmark::DoNotOptimize(items.data());
        if (items.size() != static_cast<size_t>(kKeys))
            state.SkipWithError("keys missing");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// The same keys as strings with their record numbers (std::pair), sorted by std::sort: read
// from the file in pieces, or through the table component (First to Eof, the key field's text).
void ReadKeyStrings(benchmark::State& state, bool throughTable)
{
    const std::string& tablePath = Files().tablePath;
    for (auto _ : state) {
        std::vector<std::pair<std::string, uint32_t>> items;
        items.reserve(kKeys);
        if (throughTable) {
            TIndexedTable indexed(tablePath, Files().indexPath, kExclusive);
            indexed.index->SetActive(false);
            indexed.Open();
            TXbDBFNTX& table = *indexed.table;
            TField* code = table.FieldByName("CODE");
            uint32_t recNo = 0;
            for (table.First(); !table.Eof(); table.Next())
                items.emplace_back(code->AsString(), ++recNo);
        } else if (!ReadTableKeys(tablePath, [&](const char* key, uint32_t recNo) {
                       items.emplace_back(std::string(key, kKeySize), recNo);
                   })) {
            state.SkipWithError("the table cannot be read");
            break;
        }
        std::sort(items.begin(), items.end());
        benchmark::DoNotOptimize(items.data());
        if (items.size() != static_cast<size_t>(kKeys))
            state.SkipWithError("keys missing");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_ReadKeyStringsAndStdSort(benchmark::State& state) { ReadKeyStrings(state, false); }
void BM_TableKeyStringsAndStdSort(benchmark::State& state) { ReadKeyStrings(state, true); }

enum class TBuild { Sorter, Default };

void BuildIndex(benchmark::State& state, TBuild kind, const TXbSorterClass* sorterClass)
{
    RegisterDBFIndexClasses();
    const std::string indexPath = Files().folder.File("built.ntx");
    for (auto _ : state) {
        auto table = std::make_unique<TXbDBFNTX>(nullptr);
        table->DBFFileName = Files().tablePath;
        table->AccessMode().SetAccessMode(kExclusive);
        table->Open();
        auto* index = static_cast<TXbNTXIndex*>(table->Indexes().Add());
        index->SetNTXFileName(indexPath);
        index->SetKeyExpresion("CODE");
        if (kind == TBuild::Sorter)
            index->CreateIndexUsingSorter(sorterClass, false);
        else
            index->SetCreateNow(true);
        table->Close();
    }
    // Outside the timing: the file holds every key.
    TIndexedTable indexed(Files().tablePath, indexPath, kExclusive);
    indexed.Open();
    int64_t keys = 0;
    if (!indexed.index->ValidateTree(&keys).empty() || keys != kKeys)
        state.SkipWithError("the index is not sound");
    state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_LowerBoundSeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerBoundSeeksInKeyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexSeeks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkInRecordOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFirstNextWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkInIndexOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCursorInRecordOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFirstNextCursor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCursorInIndexOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKeysAndStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKeyStringsAndStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableKeyStringsAndStdSort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildIndex, Merge8PathSorter, TBuild::Sorter, &XbMerge8PathSorterClass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildIndex, Merge4PathSorter, TBuild::Sorter, &XbMerge4PathSorterClass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildIndex, QuickSorter, TBuild::Sorter, &XbQuickSorterClass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildIndex, Default, TBuild::Default, nullptr)->Unit(benchmark::kMillisecond);
