// The key sorters against std::stable_sort: every sorter must give back the items in key order,
// equal keys by ascending record number, and under Unique only the first item of each key.

#include "dbf/index/XbDBFSorters.h"

#include "dbf/XbDBFPrx.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// One test item: the key bytes and the record number. RunSorter packs it into a sort item and
// reads the key back from offset 8 of each returned item.
struct TKeyItem {
    std::string Key;
    uint32_t RecNo;
};

// Each shape gives a different spread of keys: random bytes, heavy duplication, presorted pairs,
// reverse-sorted pairs, a long common prefix, or one key repeated.
enum class TKeyShape { Random, FewDistinct, Sorted, Reversed, SharedPrefix, AllEqual };

// Gives the shape's name for the failure text built by Describe. The return after the switch is
// reached only for a value outside the enum.
const char* ShapeName(TKeyShape shape)
{
    switch (shape) {
    case TKeyShape::Random: return "Random";
    case TKeyShape::FewDistinct: return "FewDistinct";
    case TKeyShape::Sorted: return "Sorted";
    case TKeyShape::Reversed: return "Reversed";
    case TKeyShape::SharedPrefix: return "SharedPrefix";
    case TKeyShape::AllEqual: return "AllEqual";
    }
    return "";
}

// Record numbers 1..count in the order the items are added.
std::vector<TKeyItem> MakeKeys(TKeyShape shape, int count, int keySize, unsigned seed)
{
    // Seeded by the caller, so each call with the same arguments reproduces the same keys and a
    // failing case can be rerun.
    std::mt19937 random(seed);
    std::vector<TKeyItem> items;
    for (int i = 0; i < count; ++i) {
        // The key starts as keySize spaces. Each shape then overwrites some or all of its bytes.
        std::string key(static_cast<size_t>(keySize), ' ');
        switch (shape) {
        case TKeyShape::Random:
            // The whole byte range, so keys starting with bytes above 127 are met too.
            for (char& c : key)
                c = static_cast<char>(random() % 256);
            // The last byte is always one of 'a', 'b' or 'c', whatever random bytes come before
            // it.
            key[static_cast<size_t>(keySize) - 1] = static_cast<char>('a' + random() % 3);
            break;
        // Every byte is 'A', 'B' or 'C'. With key size 6 only 729 keys exist, so a few hundred
        // items already repeat keys.
        case TKeyShape::FewDistinct:
            for (char& c : key)
                c = static_cast<char>('A' + random() % 3);
            break;
        case TKeyShape::Sorted:
        case TKeyShape::Reversed: {
            // Halving the index makes each value appear twice in a row, so equal keys are met side
            // by side. For example, count 7 gives 0,0,1,1,2,2,3 when Sorted and 7,7,6,6,5,5,4 when
            // Reversed.
            const int value = shape == TKeyShape::Sorted ? i / 2 : count - i / 2;
            char digits[32];
            // "%0*d" pads the number with zeros to keySize digits. Taking the last keySize
            // characters keeps the key exactly keySize long. The 32-byte buffer bounds the key
            // sizes this shape can give.
            std::snprintf(digits, sizeof digits, "%0*d", keySize, value);
            key.assign(digits + std::strlen(digits) - keySize);
            break;
        }
        case TKeyShape::SharedPrefix:
            std::fill(key.begin(), key.end(), 'P');
            // All bytes are 'P' except one of the last three, which becomes a digit. With key size
            // 12, keys differ only at index 9, 10 or 11.
            key[static_cast<size_t>(keySize) - 1 - static_cast<size_t>(random() % 3)] = static_cast<char>('0' + random() % 10);
            break;
        case TKeyShape::AllEqual: std::fill(key.begin(), key.end(), 'Q'); break;
        }
        // Record numbers follow add order, so for equal keys the stable order equals ascending
        // record numbers.
        items.push_back({key, static_cast<uint32_t>(i + 1)});
    }
    return items;
}

// stable_sort keeps add order among equal keys, which is ascending record number for MakeKeys
// output. Under unique, std::unique keeps the first of each run of keys the given comparison calls
// equal. That means the first item added, and with foldCase "ab" and "AB" count as one key.
std::vector<TKeyItem> Expected(std::vector<TKeyItem> items, bool unique,
                               const std::function<int(const std::string&, const std::string&)>& compare)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const TKeyItem& a, const TKeyItem& b) { return compare(a.Key, b.Key) < 0; });
    if (unique)
        items.erase(std::unique(items.begin(), items.end(),
                                [&](const TKeyItem& a, const TKeyItem& b) { return compare(a.Key, b.Key) == 0; }),
                    items.end());
    return items;
}

// Compares a.size() bytes as unsigned chars, so bytes above 127 sort after ASCII. Both keys always
// have the same length here.
int ByteCompare(const std::string& a, const std::string& b)
{
    return std::memcmp(a.data(), b.data(), a.size());
}

// A temporary file opened as the merge sorters' stream; removed at the end.
struct TTempStream {
    // Each instance gets its own fresh temp-file name and opens it for reading and writing.
    // EXPECT_TRUE is used because a fatal assertion cannot leave a constructor, so a failed open
    // only marks the test failed.
    TTempStream()
    {
        Stream.FileName = GetTempFileName(GetTempPath(), "zst");
        Stream.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone);
        EXPECT_TRUE(Stream.CreateProxyStream());
    }
    // Closes the stream before removing the file, so the name is no longer held open when it is
    // deleted.
    ~TTempStream()
    {
        Stream.CloseStream();
        std::filesystem::remove(Stream.FileName);
    }
    // Reads the size from the filesystem by name. This is how the merge tests see how large their
    // spill file grew.
    uint64_t Size() const { return std::filesystem::file_size(Stream.FileName); }
    TProxyStream Stream;
};

// The call order the sorters need: add every item, Sort once, then walk. FirstSortItem and
// NextSortItem return true once past the end, so the loop runs while they return false. Each sort
// item is keySize + 8 bytes: XbMakeSortItem puts the record number and key in, and XbSortItemRecNo
// and offset 8 read them back. When accepted is given, it gets AddItem's result per item, with
// false meaning refused.
std::vector<TKeyItem> RunSorter(TXbSorterAbstract& sorter, const std::vector<TKeyItem>& items,
                                std::vector<bool>* accepted = nullptr)
{
    const int keySize = sorter.KeySize();
    std::vector<uint8_t> item(static_cast<size_t>(keySize) + 8);
    for (const TKeyItem& source : items) {
        XbMakeSortItem(item.data(), source.RecNo, reinterpret_cast<const uint8_t*>(source.Key.data()), keySize);
        const bool taken = sorter.AddItem(item.data());
        if (accepted)
            accepted->push_back(taken);
    }
    sorter.Sort();
    std::vector<TKeyItem> out;
    for (bool end = sorter.FirstSortItem(); !end; end = sorter.NextSortItem()) {
        const uint8_t* current = sorter.CurrentSortItem();
        // The first four bytes of every item handed back must read zero.
        EXPECT_EQ(0u, current[0] | current[1] | current[2] | current[3]) << "child word";
        out.push_back({std::string(reinterpret_cast<const char*>(current + 8), static_cast<size_t>(keySize)),
                       XbSortItemRecNo(current)});
    }
    return out;
}

// One sorter class under test, plus whether a merge sorter gets blocks small enough to force many
// runs.
struct TSorterCase {
    const TXbSorterClass* Class;
    bool TinyBuffer;  // merge sorters: three items per block, two blocks per run
};

// Nine cases, built once. There are five in-memory sorters and three merge variants with tiny
// blocks. The two-way merge sorter appears a second time with 4096-byte blocks.
const std::vector<TSorterCase>& AllSorters()
{
    static const std::vector<TSorterCase> cases = {
        {&XbQuickSorterClass, false},       {&XbBinaryTreeSorterClass, false}, {&XbRedBlackTreeSorterClass, false},
        {&XbAVLTreeSorterClass, false},     {&XbTrieTreeSorterClass, false},   {&XbMergeSorterClass, true},
        {&XbMerge4PathSorterClass, true},   {&XbMerge8PathSorterClass, true},  {&XbMergeSorterClass, false},
    };
    return cases;
}

// Capacity is set to exactly the number of items added, so a sorter gets no spare room. Stream,
// block size and run length are set only for the outer (merge) classes.
TXbSorterSettings SettingsFor(const TSorterCase& sorterCase, int keySize, uint32_t capacity, bool unique,
                              TProxyStream* stream)
{
    TXbSorterSettings settings;
    settings.KeySize = static_cast<uint16_t>(keySize);
    settings.Capacity = capacity;
    settings.Unique = unique;
    if (sorterCase.Class->Outer) {
        settings.TempStream = stream;
        // A block seems to take 8 bytes plus keySize + 4 per item. For key size 12 the tiny buffer
        // is 8 + 3 × 16 = 56 bytes, which holds three items.
        settings.BufferSize = sorterCase.TinyBuffer ? 8 + 3 * (keySize + 4) : 4096;
        // A negative value counts blocks per run: -2 with three-item blocks gives runs of six
        // items, as MergeSortersMergeRunsAsPlanned checks.
        settings.ItemsPerInnerSorter = sorterCase.TinyBuffer ? -2 : -32;
    }
    return settings;
}

// Builds text such as "<class name> (tiny blocks) Random n=64 unique" to label a failing case.
std::string Describe(const TSorterCase& sorterCase, TKeyShape shape, int count, bool unique)
{
    return std::string(sorterCase.Class->Name) + (sorterCase.TinyBuffer ? " (tiny blocks)" : "") + " " +
           ShapeName(shape) + " n=" + std::to_string(count) + (unique ? " unique" : "");
}

// Keys are compared before record numbers, so a wrong tie order shows up as a record-number
// mismatch. ASSERT only leaves this helper, so callers check HasFatalFailure afterwards.
void ExpectSame(const std::vector<TKeyItem>& expected, const std::vector<TKeyItem>& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].Key, actual[i].Key) << what << " at " << i;
        ASSERT_EQ(expected[i].RecNo, actual[i].RecNo) << what << " at " << i;
    }
}

}  // namespace

// Every sorter, with and without Unique, against every shape and size. Size 0 checks an empty
// sorter with zero capacity.
TEST(XbDBFSorters, EverySorterMatchesStableSortOnEveryKeyShape)
{
    const TKeyShape shapes[] = {TKeyShape::Random,   TKeyShape::FewDistinct,  TKeyShape::Sorted,
                                TKeyShape::Reversed, TKeyShape::SharedPrefix, TKeyShape::AllEqual};
    const int counts[] = {0, 1, 2, 7, 64, 1000, 3000};
    const int keySize = 12;
    for (const TSorterCase& sorterCase : AllSorters()) {
        for (bool unique : {false, true}) {
            // The quick sorter refuses Unique when it is created, so that pairing is skipped.
            if (unique && sorterCase.Class == &XbQuickSorterClass)
                continue;
            for (TKeyShape shape : shapes) {
                for (int count : counts) {
                    // The seed depends only on count, e.g. 64 gives 449. Every sorter therefore
                    // sees the same keys for a given shape and count.
                    const auto items = MakeKeys(shape, count, keySize, static_cast<unsigned>(count * 7 + 1));
                    TTempStream temp;
                    auto sorter = sorterCase.Class->Create(
                        SettingsFor(sorterCase, keySize, static_cast<uint32_t>(count), unique, &temp.Stream));
                    const std::string what = Describe(sorterCase, shape, count, unique);
                    ExpectSame(Expected(items, unique, ByteCompare), RunSorter(*sorter, items), what);
                    // Stops the whole test at the first broken case instead of repeating the
                    // failure over the remaining cases.
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Under the index's plain key order the sorters compare and take key prefixes themselves, and
// the quick sorter sorts by eight-byte prefixes: every sorter must still give the order of the
// whole comparison (bytes up to a zero byte both keys share), reversed when descending, equal
// keys by record number even when items come in another order, for keys shorter and longer than
// a prefix, and for more items than the quick sorter's radix sort takes.
TEST(XbDBFSorters, PlainKeyOrderSortsAsTheWholeComparison)
{
    // Reference comparison over the whole key, used to build the expected order.
    auto plain = [](const std::string& a, const std::string& b) {
        return XbPlainKeyCompare(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()),
                                 static_cast<int>(a.size()));
    };
    // Includes a zero byte, two letters and two bytes above 127.
    const uint8_t alphabet[] = {0, 'A', 'B', 0x80, 0xFF};
    for (int keySize : {5, 12}) {
        for (bool descend : {false, true}) {
            for (int count : {0, 2, 3000, 300000}) {
                // The seed depends on count and key size, so each (key size, count) pair gets its
                // own keys.
                std::mt19937 random(static_cast<unsigned>(count + keySize));
                std::vector<TKeyItem> items;
                for (int i = 0; i < count; ++i) {
                    std::string key(static_cast<size_t>(keySize), ' ');
                    // Few distinct bytes: many keys alike up to a zero byte or in their first eight.
                    for (char& c : key)
                        c = static_cast<char>(alphabet[random() % (random() % 4 == 0 ? 5 : 3)]);
                    items.push_back({key, static_cast<uint32_t>(i + 1)});
                }
                // The shuffle breaks the link between add order and record number. The expected
                // order therefore needs an explicit record-number tie-break rather than a stable
                // sort.
                std::shuffle(items.begin(), items.end(), random);
                // Descending order is the plain comparison with its arguments swapped.
                auto order = [&](const std::string& a, const std::string& b) { return descend ? plain(b, a) : plain(a, b); };
                std::vector<TKeyItem> expected = items;
                // Keys the plain comparison calls equal are ordered by record number. This
                // includes keys that differ only after a zero byte they share.
                std::sort(expected.begin(), expected.end(), [&](const TKeyItem& a, const TKeyItem& b) {
                    const int c = order(a.Key, b.Key);
                    return c != 0 ? c < 0 : a.RecNo < b.RecNo;
                });
                for (const TSorterCase& sorterCase : AllSorters()) {
                    // The 300000-item count runs the quick sorter alone; every other sorter stops
                    // at 3000.
                    if (count > 3000 && sorterCase.Class != &XbQuickSorterClass)
                        continue;
                    TTempStream temp;
                    TXbSorterSettings settings =
                        SettingsFor(sorterCase, keySize, static_cast<uint32_t>(count), false, &temp.Stream);
                    // The sorters get the same order as the reference: the whole comparison plus
                    // the key order flag. Keys end at a zero byte, and the character order is
                    // reversed when descending.
                    settings.KeyCompareMethod = [&](const uint8_t* a, const uint8_t* b, int length) {
                        return descend ? XbPlainKeyCompare(b, a, length) : XbPlainKeyCompare(a, b, length);
                    };
                    settings.KeyOrder = descend ? TXbSorterKeyOrder::PlainDescending : TXbSorterKeyOrder::Plain;
                    settings.KeysEndAtZero = true;
                    if (descend)
                        settings.CharCompareMethod = [](uint8_t a, uint8_t b) { return static_cast<int>(b) - a; };
                    // Merge sorters are given the quick sorter to sort each run in memory.
                    if (sorterCase.Class->Outer)
                        settings.InnerSorterClass = &XbQuickSorterClass;
                    auto sorter = sorterCase.Class->Create(settings);
                    const std::string what = std::string(sorterCase.Class->Name) + " key size " + std::to_string(keySize) +
                                             (descend ? " descending" : "") + " n=" + std::to_string(count);
                    const std::vector<TKeyItem> sorted = RunSorter(*sorter, items);
                    // The trie keeps equal keys in the order they came, not by record number.
                    if (sorterCase.Class == &XbTrieTreeSorterClass) {
                        // Only the count and the key at each position are checked, by equivalence
                        // under the order. Record numbers among equal keys are not compared.
                        ASSERT_EQ(expected.size(), sorted.size()) << what;
                        for (size_t i = 0; i < sorted.size(); ++i)
                            ASSERT_EQ(0, order(expected[i].Key, sorted[i].Key)) << what << " at " << i;
                        continue;
                    }
                    ExpectSame(expected, sorted, what);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// A first batch of 500 random items is sorted and its result dropped. After Clear, the same sorter
// must sort 300 new items with nothing left over from the first batch.
TEST(XbDBFSorters, ClearedSorterSortsASecondBatch)
{
    const int keySize = 6;
    for (const TSorterCase& sorterCase : AllSorters()) {
        TTempStream temp;
        auto sorter = sorterCase.Class->Create(SettingsFor(sorterCase, keySize, 500, false, &temp.Stream));
        RunSorter(*sorter, MakeKeys(TKeyShape::Random, 500, keySize, 3));
        sorter->Clear();
        const auto second = MakeKeys(TKeyShape::FewDistinct, 300, keySize, 4);
        ExpectSame(Expected(second, false, ByteCompare), RunSorter(*sorter, second), sorterCase.Class->Name);
    }
}

TEST(XbDBFSorters, OwnComparisonsAndHashesKeepKeyOrder)
{
    const int keySize = 8;
    // Both item sets use 2000 keys of 8 bytes, with record numbers 1 to 2000 in add order.
    const auto items = MakeKeys(TKeyShape::Random, 2000, keySize, 11);
    const auto fewItems = MakeKeys(TKeyShape::FewDistinct, 2000, keySize, 12);
    // Reverses the byte order by negating the memcmp result.
    auto descending = [](const std::string& a, const std::string& b) { return -ByteCompare(a, b); };
    // Letter case ignored: a collation with repeated weights.
    auto foldCase = [](const std::string& a, const std::string& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            const int x = std::tolower(static_cast<unsigned char>(a[i]));
            const int y = std::tolower(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x - y;
        }
        return 0;
    };
    std::vector<TKeyItem> mixedCase;
    // Lowercases byte i when bit i of the record number is set. For example, record 5 (binary 101)
    // lowercases bytes 0 and 2. The same FewDistinct key then appears in several spellings that
    // foldCase calls equal.
    for (const TKeyItem& item : fewItems) {
        std::string key = item.Key;
        for (size_t i = 0; i < key.size(); ++i)
            if ((item.RecNo >> i) & 1)
                key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
        mixedCase.push_back({key, item.RecNo});
    }
    // ... up to a zero byte, as the plain order reads keys: what follows one does not count.
    auto foldCaseToZero = [](const std::string& a, const std::string& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            const int x = std::tolower(static_cast<unsigned char>(a[i]));
            const int y = std::tolower(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x - y;
            // Here x equals y, so x being zero means both keys hold a zero byte at this place and
            // the rest is ignored.
            if (x == 0)
                break;
        }
        return 0;
    };
    std::vector<TKeyItem> mixedCaseWithZeros = mixedCase;
    // Every third record gets a zero byte at index 2 to 6. Record 9 gives 9 / 3 = 3, and 3 % 5 =
    // 3, so index 5. Record 6 gives index 4.
    for (TKeyItem& item : mixedCaseWithZeros)
        if (item.RecNo % 3 == 0)
            item.Key[2 + item.RecNo / 3 % 5] = '\0';

    // ByteRanges sets BucketsHoldKeyRanges. WithHash installs a hash of the first two key bytes.
    // Only the last case sets KeysEndAtZero.
    struct TCase {
        const char* Name;
        const std::vector<TKeyItem>* Items;
        std::function<int(const std::string&, const std::string&)> Compare;
        bool ByteRanges;
        bool WithHash;
        bool KeysEndAtZero = false;
    };
    const TCase cases[] = {
        {"descending", &items, descending, true, false},
        {"hash of the first two bytes", &items, ByteCompare, true, true},
        {"letter case ignored, one bucket", &mixedCase, foldCase, false, false},
        {"letter case ignored up to a zero byte", &mixedCaseWithZeros, foldCaseToZero, false, false, true},
    };
    for (const TCase& testCase : cases) {
        for (const TSorterCase& sorterCase : AllSorters()) {
            for (bool unique : {false, true}) {
                if (unique && sorterCase.Class == &XbQuickSorterClass)
                    continue;
                TTempStream temp;
                TXbSorterSettings settings = SettingsFor(sorterCase, keySize, 2000, unique, &temp.Stream);
                // Wraps the string comparison in the pointer-and-length form the sorters call. It
                // copies length bytes of each key into strings, and the lambda holds its own copy
                // of the comparison.
                auto compare = testCase.Compare;
                settings.KeyCompareMethod = [compare](const uint8_t* a, const uint8_t* b, int length) {
                    return compare(std::string(reinterpret_cast<const char*>(a), static_cast<size_t>(length)),
                                   std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(length)));
                };
                // Only a reversed order puts "a" after "b". That is the descending case, which
                // gets a reversed character comparison.
                if (compare(std::string("a"), std::string("b")) > 0)
                    settings.CharCompareMethod = [](uint8_t a, uint8_t b) { return static_cast<int>(b) - a; };
                // The trie learns the repeated weights from the character comparison.
                if (!testCase.ByteRanges)
                    settings.CharCompareMethod = [](uint8_t a, uint8_t b) { return std::tolower(a) - std::tolower(b); };
                settings.BucketsHoldKeyRanges = testCase.ByteRanges;
                settings.KeysEndAtZero = testCase.KeysEndAtZero;
                if (testCase.WithHash) {
                    // Item bytes 8 and 9 are the first two key bytes. The code rises with them, so
                    // it agrees with ByteCompare and fits the 16 bits declared.
                    settings.HashMethod = [](const uint8_t* item) { return static_cast<int32_t>(item[8] << 8 | item[9]); };
                    settings.MaxBitsInHashCode = 16;
                    settings.HashBits = 6;
                }
                auto sorter = sorterCase.Class->Create(settings);
                ExpectSame(Expected(*testCase.Items, unique, compare), RunSorter(*sorter, *testCase.Items),
                           std::string(testCase.Name) + ": " + sorterCase.Class->Name + (unique ? " unique" : ""));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Checks Hash's limits when MaxBitsInHashCode is 16 and HashBits is 8.
TEST(XbDBFSorters, HashCodesOutsideTheBitsAreRefused)
{
    TXbSorterSettings settings;
    settings.KeySize = 4;
    settings.Capacity = 4;
    settings.MaxBitsInHashCode = 16;
    settings.HashBits = 8;
    int32_t code = 0;
    // Captured by reference, so each case changes what the hash returns without building a new
    // sorter.
    settings.HashMethod = [&code](const uint8_t*) { return code; };
    TXbRedBlackTreeSorter sorter(settings);
    // The item is all zeros; the installed hash ignores it and returns code.
    uint8_t item[12] = {};

    struct TCase {
        int32_t Code;
        const char* Message;  // empty: accepted
    };
    // As the messages show, positive codes are checked against 65535 and negative ones by
    // magnitude against 32767. INT_MIN is reported as 2147483648.
    const TCase cases[] = {
        {65535, ""},
        {-32767, ""},
        {70000, "TXbSorterAbstract.Hash: Hash value (70000) must be less than 65535"},
        {-40000, "TXbSorterAbstract.Hash: Hash value (40000) must be less than 32767"},
        {INT_MIN, "TXbSorterAbstract.Hash: Hash value (2147483648) must be less than 32767"},
    };
    for (const TCase& testCase : cases) {
        code = testCase.Code;
        // Accepted codes must map into the 256 slots that eight hash bits address.
        if (testCase.Message[0] == '\0') {
            EXPECT_LT(sorter.Hash(item), 256u) << testCase.Code;
            continue;
        }
        // A code that returns without throwing is a failure, and the thrown message must match
        // exactly.
        try {
            sorter.Hash(item);
            ADD_FAILURE() << testCase.Code << " accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(testCase.Message, error.Message());
        }
    }
    // The comma expression sets code before Hash runs. The expected results are the top eight of
    // sixteen bits: 0xFFFF gives 0xFF = 255, and 0x8001 gives 0x80 = 128.
    EXPECT_EQ(255u, (code = 65535, sorter.Hash(item)));
    EXPECT_EQ(128u, (code = -32767, sorter.Hash(item)));  // 0x8001 masked to 16 bits
}

// Keys that give one trie node many children first and then cut the run of bytes above those
// children at every place (the children must still be found where they hang after the cut),
// and keys that come back to long sibling runs afterwards, before, between and after them.
TEST(XbDBFSorters, KeysBranchingAroundLongSiblingRunsKeepTheirOrder)
{
    // Builds one key per character of lastBytes: stem plus the character, padded with '0' and cut
    // to six bytes. The keys come between the lead keys and the tail keys. For example, stem
    // "abcde" with '3' gives "abcde3", and stem "m" with 'z' gives "mz0000".
    auto keys = [](std::initializer_list<std::string> lead, const std::string& stem, const std::string& lastBytes,
                   std::initializer_list<std::string> tail) {
        std::vector<std::string> out(lead);
        for (char c : lastBytes)
            out.push_back((stem + c + "00000").substr(0, 6));
        out.insert(out.end(), tail);
        return out;
    };
    const std::vector<std::vector<std::string>> sequences = {
        // Children below a run of four bytes, then the run cut after its first byte.
        keys({"abcdeX"}, "abcde", "0123456789", {"abQ000", "abcde5", "abcde0", "abcdeZ", "abcdf1", "ab0000", "abcde5"}),
        // ... cut before its first byte.
        keys({"abcdeX"}, "abcde", "9876543210", {"aQ0000", "abcde3", "a00000", "abcde~", "abcde!", "abcde3"}),
        // ... cut after its third byte.
        keys({"abcdeX"}, "abcde", "5038271649", {"abcQ00", "abcde7", "abcdQ0", "abcde7", "abc000"}),
        // A long run of first children under one bucket, then more of them everywhere.
        keys({"m00000"}, "m", "zyxwvutsrqponmlkjihgfedcba", {"mM0000", "m!0000", "mz0000", "mzz000", "m~~~~~", "mq0000"}),
    };
    for (const auto& sequence : sequences) {
        // Record numbers follow the sequence. Where a key repeats, such as "abcde5", the earlier
        // one must come first and is the one Unique keeps.
        std::vector<TKeyItem> items;
        for (const std::string& key : sequence)
            items.push_back({key, static_cast<uint32_t>(items.size() + 1)});
        for (const TSorterCase& sorterCase : AllSorters()) {
            for (bool unique : {false, true}) {
                if (unique && sorterCase.Class == &XbQuickSorterClass)
                    continue;
                TTempStream temp;
                // Key size is always 6, and capacity equals the sequence length.
                auto sorter = sorterCase.Class->Create(
                    SettingsFor(sorterCase, 6, static_cast<uint32_t>(items.size()), unique, &temp.Stream));
                ExpectSame(Expected(items, unique, ByteCompare), RunSorter(*sorter, items),
                           std::string(sorterCase.Class->Name) + " starting " + sequence.front() +
                               (unique ? " unique" : ""));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(XbDBFSorters, RefusedSettingsAndOperationsSayWhy)
{
    // Returns the thrown message, or "(nothing raised)" when nothing is thrown, so a missing
    // refusal shows in the failure text.
    auto message = [](auto action) {
        try {
            action();
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::string("(nothing raised)");
    };
    TXbSorterSettings settings;
    settings.KeySize = 8;
    settings.Capacity = 16;

    TXbSorterSettings unique = settings;
    unique.Unique = true;
    EXPECT_EQ("TXbQuickSorter.Create: TXbQuickSorter not support Unique feature!",
              message([&] { XbQuickSorterClass.Create(unique); }));

    // Six bits of hash code cannot fill a table addressed by eight bits, so creation is refused.
    TXbSorterSettings hashed = settings;
    hashed.HashMethod = [](const uint8_t*) { return 0; };
    hashed.MaxBitsInHashCode = 6;
    hashed.HashBits = 8;
    EXPECT_EQ("TXbSorterAbstract.Create: MaxBitsInHashCode must be greater then number of bits used for HashTableSize!",
              message([&] { XbAVLTreeSorterClass.Create(hashed); }));

    uint8_t item[16] = {};
    // The trie and the merge sorter have no random access by index, and each of these calls
    // throws.
    TXbTrieTreeSorter trie(settings);
    EXPECT_EQ("TXbTrieTreeSorter.GetSortArray: Not implemented!", message([&] { trie.GetSortArray(0); }));
    EXPECT_EQ("TXbTrieTreeSorter.SetSortArray: Not implemented!", message([&] { trie.SetSortArray(0, 0); }));
    EXPECT_EQ("TXbTrieTreeSorter.GetSortItem: Not implemented!", message([&] { trie.GetSortItem(0, item); }));
    EXPECT_EQ("TXbTrieTreeSorter.SetSortItem: Not implemented!", message([&] { trie.SetSortItem(0, item); }));

    TTempStream temp;
    TXbSorterSettings outer = settings;
    outer.TempStream = &temp.Stream;
    TXbMergeSorter merge(outer);
    EXPECT_EQ("TXbMergeSorter.GetSortArray: Not implemented!", message([&] { merge.GetSortArray(0); }));
    EXPECT_EQ("TXbMergeSorter.SetSortArray: Not implemented!", message([&] { merge.SetSortArray(0, 0); }));
    EXPECT_EQ("TXbMergeSorter.GetSortItem: Not implemented!", message([&] { merge.GetSortItem(0, item); }));
    EXPECT_EQ("TXbMergeSorter.SetSortItem: Not implemented!", message([&] { merge.SetSortItem(0, item); }));
    EXPECT_EQ("TXbMergeSorter.GetPSortItem: Not implemented!", message([&] { merge.GetPSortItem(0); }));

    TXbSorterSettings noStream = settings;
    // A merge sorter needs a temporary stream and refuses construction without one.
    EXPECT_NE(std::string::npos, message([&] { TXbMergeSorter m(noStream); }).find("No temporary stream"));
    // By the per-block layout, one item of key size 8 needs 8 + 12 = 20 bytes. A 12-byte block
    // therefore holds none.
    outer.BufferSize = 12;
    EXPECT_NE(std::string::npos, message([&] { TXbMergeSorter m(outer); }).find("holds no item"));

    // A full sorter refuses the next item instead of writing past its store.
    TXbSorterSettings small = settings;
    small.Capacity = 1;
    TXbQuickSorter quick(small);
    quick.AddItem(item);
    EXPECT_NE(std::string::npos, message([&] { quick.AddItem(item); }).find("Sorter is full"));
    TXbRedBlackTreeSorter tree(small);
    tree.AddItem(item);
    EXPECT_NE(std::string::npos, message([&] { tree.AddItem(item); }).find("Sorter is full"));
}

// With a capacity of 2, one item of 8 + 5 = 13 bytes is added. Reading it back must write exactly
// 13 bytes and leave the 0xCC filler after them untouched.
TEST(XbDBFSorters, GetSortItemCopiesOneItemOnly)
{
    TXbSorterSettings settings;
    settings.KeySize = 5;
    settings.Capacity = 2;
    TXbQuickSorter sorter(settings);
    uint8_t item[13];
    XbMakeSortItem(item, 7, reinterpret_cast<const uint8_t*>("ABCDE"), 5);
    sorter.AddItem(item);
    std::vector<uint8_t> destination(64, 0xCC);
    sorter.GetSortItem(0, destination.data());
    EXPECT_EQ(0, std::memcmp(destination.data(), item, 13));
    EXPECT_TRUE(std::all_of(destination.begin() + 13, destination.end(), [](uint8_t b) { return b == 0xCC; }));
}

// Merge sorters are skipped because they cannot be built without a stream. A zero-capacity sorter
// must sort, and then report the end at once from FirstSortItem.
TEST(XbDBFSorters, EmptySortersAllocateNothingAndWalkNothing)
{
    for (const TSorterCase& sorterCase : AllSorters()) {
        if (sorterCase.Class->Outer)
            continue;
        TXbSorterSettings settings;
        settings.KeySize = 10;
        settings.Capacity = 0;
        auto sorter = sorterCase.Class->Create(settings);
        sorter->Sort();
        EXPECT_TRUE(sorter->FirstSortItem()) << sorterCase.Class->Name;
    }
    // A quick sorter with Capacity left at its default must not change the memory manager's count
    // while it exists.
    const size_t before = XbDBFMemMgr().Count();
    {
        TXbSorterSettings settings;
        settings.KeySize = 10;
        TXbQuickSorter quick(settings);
        EXPECT_EQ(before, XbDBFMemMgr().Count());
    }
}

// The two "abc" items show that Unique keeps the first one added (record 9), not the lower record
// number (2).
TEST(XbDBFSorters, UniqueRefusalIsReportedAndTheFirstItemStays)
{
    for (const TSorterCase& sorterCase : AllSorters()) {
        if (sorterCase.Class == &XbQuickSorterClass || sorterCase.Class->Outer)
            continue;
        TXbSorterSettings settings;
        settings.KeySize = 3;
        settings.Capacity = 3;
        settings.Unique = true;
        auto sorter = sorterCase.Class->Create(settings);
        std::vector<bool> accepted;
        const auto out = RunSorter(*sorter, {{"abc", 9}, {"abc", 2}, {"abd", 5}}, &accepted);
        EXPECT_EQ((std::vector<bool>{true, false, true}), accepted) << sorterCase.Class->Name;
        ASSERT_EQ(2u, out.size()) << sorterCase.Class->Name;
        EXPECT_EQ(9u, out[0].RecNo) << sorterCase.Class->Name;
    }
}

TEST(XbDBFSorters, BalancedTreesStayShallowThroughInsertsAndDeletes)
{
    const int count = 4096;
    TXbSorterSettings settings;
    settings.KeySize = 6;
    settings.Capacity = count;
    settings.BucketsHoldKeyRanges = false;  // one tree holds everything
    // Sorted keys come in ascending pairs. This is the worst input for an unbalanced tree.
    const auto items = MakeKeys(TKeyShape::Sorted, count, 6, 1);

    struct TCase {
        const TXbSorterClass* Class;
        int MaxHeight;
    };
    // 1.44 log2 n for AVL, 2 log2 n for red-black; a plain binary tree degenerates into a list.
    const TCase cases[] = {{&XbAVLTreeSorterClass, 18}, {&XbRedBlackTreeSorterClass, 24}, {&XbBinaryTreeSorterClass, count}};
    for (const TCase& testCase : cases) {
        auto created = testCase.Class->Create(settings);
        // The cast reaches Height and DeleteItemFromTree, which only the binary-tree sorters have.
        // It would throw bad_cast for any other class.
        auto& sorter = dynamic_cast<TXbBinaryTreeSorterAbstract&>(*created);
        RunSorter(sorter, items);
        EXPECT_LE(sorter.Height(), testCase.MaxHeight) << testCase.Class->Name;
        if (testCase.Class == &XbBinaryTreeSorterClass) {
            EXPECT_EQ(count, sorter.Height());
        }

        // Remove every third item (stored in add order), then the rest must still come out
        // sorted and the tree stay balanced.
        std::mt19937 random(5);
        std::vector<uint32_t> numbers;
        for (uint32_t number = 0; number < count; ++number)
            numbers.push_back(number);
        std::shuffle(numbers.begin(), numbers.end(), random);
        std::vector<bool> removed(count, false);
        // Taking every third shuffled index removes 1366 of the 4096 items and leaves 2730.
        for (size_t i = 0; i < numbers.size(); i += 3) {
            sorter.DeleteItemFromTree(numbers[i]);
            removed[numbers[i]] = true;
        }
        std::vector<TKeyItem> kept;
        for (int i = 0; i < count; ++i)
            if (!removed[static_cast<size_t>(i)])
                kept.push_back(items[static_cast<size_t>(i)]);
        // Sorted again after the deletes, without adding anything, before walking what is left.
        sorter.Sort();
        std::vector<TKeyItem> out;
        for (bool end = sorter.FirstSortItem(); !end; end = sorter.NextSortItem()) {
            const uint8_t* current = sorter.CurrentSortItem();
            out.push_back({std::string(reinterpret_cast<const char*>(current + 8), 6), XbSortItemRecNo(current)});
        }
        ExpectSame(Expected(kept, false, ByteCompare), out, std::string(testCase.Class->Name) + " after deletes");
        EXPECT_LE(sorter.Height(), testCase.MaxHeight) << testCase.Class->Name << " after deletes";
        // GetLastSortItem returns false when it finds an item, like FirstSortItem. The last item
        // must be the last kept one, because keys rise with add order.
        const uint8_t* last = nullptr;
        EXPECT_FALSE(sorter.GetLastSortItem(last));
        EXPECT_EQ(kept.back().RecNo, XbSortItemRecNo(last));
    }
}

TEST(XbDBFSorters, MergeSortersMergeRunsAsPlanned)
{
    const int keySize = 4;
    // Blocks of 3 items, runs of 6.
    auto sortWith = [&](const TXbSorterClass& sorterClass, int count, int& runs, int& passes) {
        TTempStream temp;
        TXbSorterSettings settings = SettingsFor({&sorterClass, true}, keySize, static_cast<uint32_t>(count), false, &temp.Stream);
        auto created = sorterClass.Create(settings);
        auto& sorter = dynamic_cast<TXbMergeSorter&>(*created);
        const auto items = MakeKeys(TKeyShape::Random, count, keySize, static_cast<unsigned>(count));
        std::vector<uint8_t> item(keySize + 8);
        for (const TKeyItem& source : items) {
            XbMakeSortItem(item.data(), source.RecNo, reinterpret_cast<const uint8_t*>(source.Key.data()), keySize);
            sorter.AddItem(item.data());
        }
        sorter.Sort();
        // RunCount is read after Sort, as the number of runs left for the final walk. Passes
        // counts the merge passes made before it.
        runs = sorter.RunCount();
        passes = sorter.Passes();
        EXPECT_EQ(6u, sorter.RunLength());
        EXPECT_EQ(3, sorter.ItemsPerBlock());
    };
    struct TCase {
        const TXbSorterClass* Class;
        int Items;
        int RunsLeft;
        int Passes;
    };
    // Runs before merging are the item count divided by six, rounded up: 5 gives 1, 12 gives 2, 30
    // gives 5 and 60 gives 10.
    const TCase cases[] = {
        {&XbMergeSorterClass, 5, 1, 0},        // fewer than one run: read back without a pass
        {&XbMergeSorterClass, 12, 2, 0},       // two runs are merged by the walk alone
        {&XbMerge4PathSorterClass, 30, 2, 1},  // five runs: one group of four, the fifth carried
        {&XbMergeSorterClass, 30, 2, 2},       // five runs: 3, then 2
        {&XbMerge8PathSorterClass, 60, 2, 1},  // ten runs: a group of eight and one of two
    };
    for (const TCase& testCase : cases) {
        int runs = 0;
        int passes = 0;
        sortWith(*testCase.Class, testCase.Items, runs, passes);
        EXPECT_EQ(testCase.RunsLeft, runs) << testCase.Class->Name << " " << testCase.Items;
        EXPECT_EQ(testCase.Passes, passes) << testCase.Class->Name << " " << testCase.Items;
    }

    TTempStream temp;
    TXbSorterSettings wide;
    wide.KeySize = 250;
    wide.BufferSize = 65536;
    wide.ItemsPerInnerSorter = -32;
    wide.Capacity = 1000000;
    wide.TempStream = &temp.Stream;
    TXbMergeSorter sorter(wide);
    // (65536 - 8) / (250 + 4) = 257.98, and a block holds 257 whole items.
    EXPECT_EQ(257, sorter.ItemsPerBlock());
    // The inner sorter holds one run, not the whole capacity.
    EXPECT_EQ(257u * 32, sorter.InnerSorter().Capacity());
}

TEST(XbDBFSorters, MergeSortersKeepTheTemporaryFileNearTheDataSize)
{
    const int keySize = 16;
    const int count = 20000;
    const auto items = MakeKeys(TKeyShape::Random, count, keySize, 77);
    for (const TXbSorterClass* sorterClass : {&XbMergeSorterClass, &XbMerge4PathSorterClass, &XbMerge8PathSorterClass}) {
        TTempStream temp;
        TXbSorterSettings settings;
        settings.KeySize = keySize;
        settings.Capacity = count;
        settings.TempStream = &temp.Stream;
        settings.BufferSize = 8 + 10 * (keySize + 4);  // 10 items a block
        settings.ItemsPerInnerSorter = -3;              // runs of 30
        auto sorter = sorterClass->Create(settings);
        ExpectSame(Expected(items, false, ByteCompare), RunSorter(*sorter, items), sorterClass->Name);
        // That is 2000 full blocks and 666 runs. With BufferSize 208 the bound is (2000 + 666 +
        // 16) × 208 = 557856 bytes, where 16 blocks are a margin for merge sources.
        const uint64_t dataBlocks = count / 10;
        // Every run ends in a part-filled block at most, and a merge in progress holds a block
        // per source beyond the data.
        const uint64_t runs = count / 30;
        EXPECT_LE(temp.Size(), (dataBlocks + runs + 16) * static_cast<uint64_t>(settings.BufferSize))
            << sorterClass->Name;
        // Clear must shrink the temporary file back to zero bytes, not just forget its contents.
        sorter->Clear();
        EXPECT_EQ(0u, temp.Size()) << sorterClass->Name;
    }
}
