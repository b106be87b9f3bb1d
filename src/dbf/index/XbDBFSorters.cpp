// The sorter base (item store, comparison, hash buckets, the walk by sort array) and the quick
// sorter, with the table of sorter classes.

#include "dbf/index/XbDBFSorters.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

// Writes bytes 0 to 3 as zero (the child page), bytes 4 to 7 as the record number with the low
// byte first, and the key from byte 8 on. For example, record 0x01020304 is stored as 04 03 02 01.
// The item must have room for keySize + 8 bytes.
void XbMakeSortItem(uint8_t* item, uint32_t recNo, const uint8_t* key, int keySize) noexcept
{
    std::memset(item, 0, 4);
    for (int i = 0; i < 4; ++i)
        item[4 + i] = static_cast<uint8_t>(recNo >> (8 * i));
    std::memcpy(item + 8, key, static_cast<size_t>(keySize));
}

TXbSorterAbstract::TXbSorterAbstract(const TXbSorterSettings& settings)
    : settings_(settings), keySize_(settings.KeySize), capacity_(settings.Capacity), unique_(settings.Unique),
      orderedBuckets_(settings.OrderedBuckets)
{
    // Plain becomes 1 and PlainDescending becomes -1. CompareKeys then calls XbPlainKeyCompare
    // itself instead of the key compare method, and a value of 0 keeps the method.
    plainOrder_ = settings.KeyOrder == TXbSorterKeyOrder::Plain           ? 1
                  : settings.KeyOrder == TXbSorterKeyOrder::PlainDescending ? -1
                                                                            : 0;
    if (keySize_ < 1 || keySize_ > kXbSorterMaxKeySize)
        throw Exception("TXbSorterAbstract.Create: Key size " + std::to_string(keySize_) +
                        " is outside 1 to " + std::to_string(kXbSorterMaxKeySize) + "!");
    // The single-bucket choice is applied after the hash fields are set up, so it overrides
    // bucketCount_ whichever hash is in use.
    singleBucket_ = !settings.BucketsHoldKeyRanges;
    ownHash_ = !settings.HashMethod;
    if (ownHash_) {
        hashBits_ = 8;
        bucketCount_ = 256;
    } else {
        hashBits_ = settings.HashBits;
        maxBitsInHashCode_ = settings.MaxBitsInHashCode;
        if (maxBitsInHashCode_ < hashBits_)
            throw Exception("TXbSorterAbstract.Create: MaxBitsInHashCode must be greater then number of bits used "
                            "for HashTableSize!");
        if (maxBitsInHashCode_ > 32 || hashBits_ > 24)
            throw Exception("TXbSorterAbstract.Create: MaxBitsInHashCode may not exceed 32 and HashTableSize may "
                            "not exceed 24 bits!");
        // Example with MaxBitsInHashCode 16 and HashBits 8: 256 buckets, a shift of 8, a mask of
        // 0xFFFF and a negative limit of 0x7FFF. Hash then keeps the top 8 of the 16 code bits.
        bucketCount_ = uint32_t{1} << hashBits_;
        hashShift_ = static_cast<uint32_t>(maxBitsInHashCode_ - hashBits_);
        // The cases of 32 and 0 bits are split off because shifting a 32-bit value by 32, or by
        // -1, is undefined.
        hashMask_ = maxBitsInHashCode_ == 32 ? 0xFFFFFFFFu : (uint32_t{1} << maxBitsInHashCode_) - 1;
        negativeLimit_ = maxBitsInHashCode_ == 0 ? 0 : (uint32_t{1} << (maxBitsInHashCode_ - 1)) - 1;
    }
    if (singleBucket_)
        bucketCount_ = 1;
}

TXbSorterAbstract::~TXbSorterAbstract() = default;

// The item store holds capacity items of ItemSize bytes each. The sort array holds one uint32 per
// item. Both are sized once and are not grown later.
void TXbSorterAbstract::AllocateStorage()
{
    if (capacity_ == 0)
        return;
    items_ = TXbDBFBlock(this, static_cast<size_t>(capacity_) * ItemSize());
    sortArray_ = TXbDBFBlock(this, static_cast<size_t>(capacity_) * sizeof(uint32_t));
}

void TXbSorterAbstract::FreeStorage() noexcept
{
    items_.Release();
    sortArray_.Release();
}

// Raises as soon as `used` reaches the capacity, so the slot numbered `used` always lies inside
// the store.
void TXbSorterAbstract::CheckRoom(const char* where, uint32_t used) const
{
    if (used >= capacity_)
        throw Exception(std::string(where) + ": Sorter is full (capacity " + std::to_string(capacity_) + ")!");
}

uint32_t TXbSorterAbstract::GetSortArray(int32_t i)
{
    return SortArrayData()[i];
}

void TXbSorterAbstract::SetSortArray(int32_t i, uint32_t number)
{
    SortArrayData()[i] = number;
}

void TXbSorterAbstract::GetSortItem(int32_t i, uint8_t* destination)
{
    std::memcpy(destination, ItemAt(static_cast<uint32_t>(i)), static_cast<size_t>(ItemSize()));
}

void TXbSorterAbstract::SetSortItem(int32_t i, const uint8_t* source)
{
    std::memcpy(ItemAt(static_cast<uint32_t>(i)), source, static_cast<size_t>(ItemSize()));
}

uint8_t* TXbSorterAbstract::GetPSortItem(int32_t i)
{
    return ItemAt(static_cast<uint32_t>(i));
}

bool TXbSorterAbstract::AddNewItem(const uint8_t* item)
{
    CheckRoom("TXbSorterAbstract.AddNewItem", static_cast<uint32_t>(count_));
    std::memcpy(ItemAt(static_cast<uint32_t>(count_)), item, static_cast<size_t>(ItemSize()));
    // The sort array entry starts as the item's own number, so an unsorted walk gives the items in
    // the order they were added. Sorting permutes only this array; the items never move in the
    // store.
    SortArrayData()[count_] = static_cast<uint32_t>(count_);
    ++count_;
    return true;
}

uint32_t TXbSorterAbstract::Hash(const uint8_t* item)
{
    if (singleBucket_)
        return 0;
    if (ownHash_)
        return OwnHash(item);
    // 64 bits: the magnitude of the most negative code does not fit 32.
    const int64_t code = settings_.HashMethod(item);
    // A negative code passes only when its magnitude is at most negativeLimit_. A non-negative
    // code must fit in hashMask_.
    if (code < 0 && -code > static_cast<int64_t>(negativeLimit_))
        throw Exception("TXbSorterAbstract.Hash: Hash value (" + std::to_string(-code) + ") must be less than " +
                        std::to_string(negativeLimit_));
    if (code >= 0 && static_cast<uint64_t>(code) > hashMask_)
        throw Exception("TXbSorterAbstract.Hash: Hash value (" + std::to_string(code) + ") must be less than " +
                        std::to_string(hashMask_));
    // Example with a mask of 0xFFFF and a shift of 8: code 0x1234 goes to bucket 0x12. Code -5
    // becomes 0xFFFFFFFB, which masks to 0xFFFB and lands in bucket 0xFF.
    return (static_cast<uint32_t>(code) & hashMask_) >> hashShift_;
}

const uint8_t* TXbSorterAbstract::CurrentSortItem()
{
    // position_ counts sort positions; the entry stored there is the item number used to find the
    // item in the store.
    return ItemAt(SortArrayData()[position_]);
}

bool TXbSorterAbstract::AddItem(const uint8_t* item)
{
    return AddNewItem(item);
}

void TXbSorterAbstract::Clear()
{
    // Only the counters are reset, and the storage is kept for the next fill. Items already stored
    // are overwritten by the next adds.
    count_ = 0;
    position_ = 0;
}

bool TXbSorterAbstract::FirstSortItem()
{
    position_ = 0;
    return count_ <= 0;
}

bool TXbSorterAbstract::NextSortItem()
{
    // position_ stops at count_, so calling this again past the end keeps returning true.
    if (position_ < count_)
        ++position_;
    // The items lie in the order they were added: ask for one a few steps ahead, so that the
    // walk does not wait for each item in turn.
    constexpr int32_t kAhead = 16;
    // The guard keeps the read-ahead index inside the filled part of the sort array.
    if (position_ + kAhead < count_)
        __builtin_prefetch(ItemAt(SortArrayData()[position_ + kAhead]));
    return position_ >= count_;
}

int TXbSorterAbstract::CompareKeysByMethod(const uint8_t* key1, const uint8_t* key2) const
{
    if (settings_.KeyCompareMethod)
        return settings_.KeyCompareMethod(key1, key2, keySize_);
    // Without a method, keys compare as unsigned bytes, first difference wins.
    return std::memcmp(key1, key2, keySize_);
}

int TXbSorterAbstract::CompareChars(uint8_t char1, uint8_t char2) const
{
    if (settings_.CharCompareMethod) {
        const int result = settings_.CharCompareMethod(char1, char2);
        if (result != 0)
            return result;
    }
    // Whenever the method holds two different bytes equal, the byte values decide, so two distinct
    // bytes never compare as 0. For example, if 'A' and 'a' tie under the method, the result is 65
    // - 97 = -32.
    return static_cast<int>(char1) - static_cast<int>(char2);
}

// ---- quick sorter

TXbQuickSorter::TXbQuickSorter(const TXbSorterSettings& settings) : TXbInnerSorter(settings)
{
    // Unique is rejected at creation, since AddItem here never refuses an item.
    if (settings.Unique)
        throw Exception("TXbQuickSorter.Create: TXbQuickSorter not support Unique feature!");
    AllocateStorage();
}

void TXbQuickSorter::Sort()
{
    // Zero or one item is already in order, and both sort paths are skipped.
    if (count_ <= 1)
        return;
    // The prefix path is taken only for the plain key orders without a record compare method.
    // Every other case falls back to the quick sort of the sort array.
    if (plainOrder_ != 0 && !settings_.RecordCompareMethod)
        SortByPrefixes();
    else
        QuickSort(0, count_ - 1);
}

void TXbQuickSorter::SortByPrefixes()
{
    // The order is the quick sort's: by key, then by record number. Only items alike in both,
    // and so in every byte, may come out in another order among themselves. The first eight
    // key bytes as a number decide most comparisons, and only items with equal numbers are
    // compared whole.
    const size_t count = static_cast<size_t>(count_);
    uint32_t* order = SortArrayData();
    prefixed_.resize(count);
    std::array<std::array<uint32_t, 256>, 8> histograms{};
    // A radix sort needs a second array as large as the first: only for batches and runs of
    // moderate size; a larger sort is done in place.
    const bool radix = count <= kRadixItems;
    for (size_t i = 0; i < count; ++i) {
        // For the descending order the prefix is complemented, so an ascending sort of the numbers
        // yields the reversed key order.
        uint64_t prefix = XbPlainKeyPrefix64(ItemAt(order[i]) + 8, keySize_);
        if (plainOrder_ < 0)
            prefix = ~prefix;
        prefixed_[i] = {prefix, order[i]};
        // All eight byte histograms are counted in the same pass that reads the items, so the
        // radix passes never touch the items again.
        if (radix)
            for (int digit = 0; digit < 8; ++digit)
                ++histograms[static_cast<size_t>(digit)][(prefix >> (8 * digit)) & 0xFF];
    }
    int keyResult = 0;
    // keyResult is written by CompareItems and never read here.
    auto byItems = [&](const TPrefixed& a, const TPrefixed& b) {
        return CompareItems(ItemAt(a.Number), ItemAt(b.Number), keyResult) < 0;
    };
    if (!radix) {
        std::sort(prefixed_.begin(), prefixed_.end(), [&](const TPrefixed& a, const TPrefixed& b) {
            return a.Prefix != b.Prefix ? a.Prefix < b.Prefix : byItems(a, b);
        });
    } else {
        // A byte at a time from the lowest; a byte that is the same in every number needs no
        // pass. Then the items with equal numbers are compared whole.
        scratch_.resize(count);
        for (int digit = 0; digit < 8; ++digit) {
            std::array<uint32_t, 256>& histogram = histograms[static_cast<size_t>(digit)];
            // If the bucket holding the first item's byte contains every item, all numbers share
            // that byte. For example, ten items all with 0x20 in this byte give histogram[0x20] ==
            // 10, and the pass is skipped.
            if (histogram[(prefixed_[0].Prefix >> (8 * digit)) & 0xFF] == count)
                continue;
            // Turns the counts into starting offsets. For example, counts 3, 0, 2 become starts 0,
            // 3, 3. Each bucket entry then serves as the write cursor for the scatter below.
            uint32_t start = 0;
            for (uint32_t& bucket : histogram) {
                const uint32_t size = bucket;
                bucket = start;
                start += size;
            }
            // The scatter keeps the relative order from the previous pass, which the
            // lowest-byte-first radix sort needs for a correct result.
            for (const TPrefixed& entry : prefixed_)
                scratch_[histogram[(entry.Prefix >> (8 * digit)) & 0xFF]++] = entry;
            // Swapping leaves the latest pass in prefixed_ and reuses the old buffer as the next
            // pass's target.
            prefixed_.swap(scratch_);
        }
        // Only runs of equal prefixes still need the full item comparison; runs of one item are
        // left as they are.
        for (size_t from = 0; from < count;) {
            size_t to = from + 1;
            while (to < count && prefixed_[to].Prefix == prefixed_[from].Prefix)
                ++to;
            if (to - from > 1)
                std::sort(prefixed_.begin() + static_cast<std::ptrdiff_t>(from),
                          prefixed_.begin() + static_cast<std::ptrdiff_t>(to), byItems);
            from = to;
        }
    }
    // The item numbers are copied back, so the sort array ends in sorted order while the items
    // stay in place.
    for (size_t i = 0; i < count; ++i)
        order[i] = prefixed_[i].Number;
}

void TXbQuickSorter::QuickSort(int32_t lo, int32_t hi)
{
    uint32_t* order = SortArrayData();
    int keyResult = 0;
    // Recurse into the smaller part and loop on the larger, so the stack stays logarithmic.
    while (lo < hi) {
        // The pivot is held as an item pointer, not as a sort array slot, so swaps in order[] do
        // not change it.
        const uint8_t* pivot = ItemAt(order[lo + (hi - lo) / 2]);
        int32_t i = lo;
        int32_t j = hi;
        while (i <= j) {
            // Both scans stop at items equal to the pivot. Because the pivot item lies inside [lo,
            // hi], the scans cannot run past the range on the first round.
            while (CompareItems(ItemAt(order[i]), pivot, keyResult) < 0)
                ++i;
            while (CompareItems(ItemAt(order[j]), pivot, keyResult) > 0)
                --j;
            if (i <= j) {
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        }
        // After partitioning, [lo, j] and [i, hi] remain, and any items between them equal the
        // pivot and are already placed.
        if (j - lo < hi - i) {
            if (lo < j)
                QuickSort(lo, j);
            lo = i;
        } else {
            if (i < hi)
                QuickSort(i, hi);
            hi = j;
        }
    }
}

// ---- the classes

namespace {
template <class T>
std::unique_ptr<TXbSorterAbstract> Make(const TXbSorterSettings& settings)
{
    // Each table entry below builds its sorter through this, with the settings passed unchanged.
    return std::make_unique<T>(settings);
}
}  // namespace

// The third field marks the merge sorters, which need TempStream; the in-memory sorters do not.
const TXbSorterClass XbQuickSorterClass{"TXbQuickSorter", &Make<TXbQuickSorter>, false};
const TXbSorterClass XbBinaryTreeSorterClass{"TXbBinaryTreeSorter", &Make<TXbBinaryTreeSorter>, false};
const TXbSorterClass XbRedBlackTreeSorterClass{"TXbRedBlackTreeSorter", &Make<TXbRedBlackTreeSorter>, false};
const TXbSorterClass XbAVLTreeSorterClass{"TXbAVLTreeSorter", &Make<TXbAVLTreeSorter>, false};
const TXbSorterClass XbTrieTreeSorterClass{"TXbTrieTreeSorter", &Make<TXbTrieTreeSorter>, false};
const TXbSorterClass XbMergeSorterClass{"TXbMergeSorter", &Make<TXbMergeSorter>, true};
const TXbSorterClass XbMerge4PathSorterClass{"TXb4PathMergeSorter", &Make<TXb4PathMergeSorter>, true};
const TXbSorterClass XbMerge8PathSorterClass{"TXb8PathMergeSorter", &Make<TXb8PathMergeSorter>, true};
