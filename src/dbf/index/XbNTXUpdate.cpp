// Changing the B-tree of an NTX index one key at a time: page allocation and the free list,
// insertion with page and root splits, deletion with borrowing and merging (every page but the
// root stays at least half full) or without rebalancing (pages that become empty are unlinked
// and freed), emptying and rebuilding, and the update bracket with its damage mark.
//
// Pages are changed in the cache only; they reach the file when the update ends (or a block is
// evicted). Before the first change of an update the file's version becomes kNTXChangingVersion,
// and only the end of the update, after every page is written, puts a real version back: a
// writer stopped in between leaves a file that reports itself damaged when it is next used.

#include "dbf/index/XbNTXIndex.h"

#include "dbf/XbDBFCrypt.h"
#include "dbf/XbDBFDataSet.h"
#include "dbf/index/XbNTXBag.h"
#include "dbf/index/XbNTXCreate.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

int CompareNumbers(uint32_t a, uint32_t b) noexcept { return a < b ? -1 : (a > b ? 1 : 0); }

// Where an item goes among `count` keys in order: 0 when it sorts at or before key 0, else the
// first key that sorts after it. `compare(i)` compares key i with the item.
template <class Compare>
int NTXInsertPosition(int count, const Compare& compare)
{
    if (count == 0 || compare(0) >= 0)
        return 0;
    int lo = 1;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(mid) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

// One item on its way into or out of the tree (key in stored form).
struct TXbNTXItem {
    std::string Key;
    uint32_t RecNo = 0;
    uint32_t Child = 0;
};

class TXbNTXUpdater {
public:
    explicit TXbNTXUpdater(TXbNTXIndex& index) : index_(index), geometry_(index.geometry_) {}

    // A page pinned for change. Its whole slot table is checked first: changes use the unused
    // slots too, and a slot pointing outside the item area would let a write leave the page.
    class TPage {
    public:
        TPage(TXbNTXUpdater& updater, uint32_t offset, int depth)
            : updater_(updater), offset_(offset), ref_(updater.index_.cache_, Pin(updater, offset, depth)), view_(ref_.Data(), updater.geometry_)
        {
            TXbNTXNode& node = ref_.Node();
            if (!node.Checked) {
                const std::string fault = CheckNTXPage(node.Data(), updater.geometry_, updater.index_.fileEnd_);
                if (!fault.empty())
                    updater.index_.RaiseDamaged("page " + std::to_string(offset) + ": " + fault);
                node.Checked = true;
            }
            if (!node.SlotsChecked) {
                if (!updater.SlotTableSound(view_))
                    updater.index_.RaiseDamaged("page " + std::to_string(offset) + ": slot table broken");
                node.SlotsChecked = true;
            }
        }
        TPage(const TPage&) = delete;
        TPage& operator=(const TPage&) = delete;

        TXbNTXPage& View() noexcept { return view_; }
        TXbNTXPage* operator->() noexcept { return &view_; }
        uint32_t Offset() const noexcept { return offset_; }
        TXbNTXBuffer& Block() const noexcept { return *ref_.Node().Block; }
        void Dirty() noexcept
        {
            ref_.Node().Dirty = true;
            updater_.index_.changed_ = true;
            updater_.index_.TreeChanges();
        }

    private:
        static uint32_t Pin(TXbNTXUpdater& updater, uint32_t offset, int depth)
        {
            if (!NTXPageOffsetValid(offset, updater.index_.fileEnd_))
                updater.index_.RaiseDamaged("page " + std::to_string(offset) + " outside the file");
            if (depth >= kNTXMaxDepth)
                updater.index_.RaiseDamaged("the tree is deeper than " + std::to_string(kNTXMaxDepth) +
                                            " levels; a page refers back to another");
            // A limited cache keeps room for the path and the pages a split or merge adds.
            const int wanted = depth + 6;
            if (updater.index_.cache_.MinimumBlocks < wanted)
                updater.index_.cache_.MinimumBlocks = wanted;
            return offset;
        }

        TXbNTXUpdater& updater_;
        uint32_t offset_;
        TXbNTXPageRef ref_;
        TXbNTXPage view_;
    };

    // ---- items inside a page

    int Compare(const char* keyA, uint32_t recNoA, const char* keyB, uint32_t recNoB)
    {
        const int c = index_.CompareKeys(keyA, keyB, geometry_.KeySize);
        return c != 0 ? c : CompareNumbers(recNoA, recNoB);
    }

    int Compare(TXbNTXPage& view, int slot, const TXbNTXItem& item)
    {
        return Compare(view.Key(slot), view.RecNo(slot), item.Key.data(), item.RecNo);
    }

    // The first slot whose item does not sort before `item` (count when none).
    int LowerBound(TXbNTXPage& view, const TXbNTXItem& item)
    {
        int lo = 0;
        int hi = view.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Compare(view, mid, item) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // Where an item goes: 0 when it sorts at or before slot 0, else the first slot whose item
    // sorts after it.
    int InsertPosition(TXbNTXPage& view, const TXbNTXItem& item)
    {
        return NTXInsertPosition(view.Count(), [&](int slot) { return Compare(view, slot, item); });
    }

    void CopyKey(TXbNTXPage& view, int slot, const TXbNTXItem& item)
    {
        view.SetRecNo(slot, item.RecNo);
        std::memcpy(view.KeyData(slot), item.Key.data(), static_cast<size_t>(geometry_.KeySize));
    }

    TXbNTXItem ItemAt(TXbNTXPage& view, int slot)
    {
        return {std::string(view.Key(slot), static_cast<size_t>(geometry_.KeySize)), view.RecNo(slot), view.Child(slot)};
    }

    // Slots from `position` on move one place right; the item goes into the first unused slot's
    // item. A right half from a split below becomes the child of the slot after it.
    void InsertAt(TXbNTXPage& view, int position, const TXbNTXItem& item, uint32_t rightHalf)
    {
        view.InsertItem(position, item.Child, item.RecNo, item.Key.data());
        if (rightHalf != 0)
            view.SetChild(position + 1, rightHalf);
    }

    // Later slots move one place left; the slot's item becomes unused.
    void RemoveAt(TXbNTXPage& view, int position)
    {
        const int count = view.Count();
        const int freed = view.Slot(position);
        for (int j = position; j < count; ++j)
            view.SetSlot(j, view.Slot(j + 1));
        view.SetSlot(count, freed);
        view.SetCount(count - 1);
    }

    void Append(TXbNTXPage& view, const TXbNTXItem& item) { InsertAt(view, view.Count(), item, 0); }

    // Drops the items from `count` on; the item then in slot `count` keeps only its child. Its
    // record number and key bytes are cleared: readers that take that item for one more entry
    // of an inner page skip it by its record number 0.
    void Truncate(TXbNTXPage& view, int count)
    {
        view.SetCount(count);
        view.SetRecNo(count, 0);
        std::memset(view.KeyData(count), 0, static_cast<size_t>(geometry_.KeySize));
    }

    bool SlotTableSound(TXbNTXPage& view)
    {
        std::bitset<kNTXPageSize> used;
        const int area = geometry_.ItemAreaOffset();
        for (int i = 0; i <= geometry_.Capacity; ++i) {
            const int slot = view.Slot(i);
            if (slot < area || (slot - area) % geometry_.ItemSize != 0 || slot + geometry_.ItemSize > kNTXPageSize ||
                used[static_cast<size_t>(slot)])
                return false;
            used[static_cast<size_t>(slot)] = true;
        }
        return true;
    }

    // ---- pages

    uint32_t NewPage()
    {
        TXbNTXHeader& header = index_.header_;
        uint32_t offset = header.FreePage;
        bool read = true;
        if (offset != 0) {
            if (!NTXPageOffsetValid(offset, index_.fileEnd_))
                index_.RaiseDamaged("free page " + std::to_string(offset) + " outside the file");
        } else {
            if (index_.fileEnd_ + kNTXPageSize > UINT32_MAX)
                throw Exception("TXbNTXIndex.NewPage: Index file " + NTXQuoted(index_.bag_->IndexFileName()) +
                                " is full!");
            offset = static_cast<uint32_t>(index_.fileEnd_);
            read = false;
        }
        TXbNTXPageRef ref(index_.cache_, offset, read);
        TXbNTXPage view(ref.Data(), geometry_);
        if (read) {
            // A freed page holds no keys. One that does is a live page the header's free field
            // should never have named: taking it would overwrite part of the tree.
            if (offset == header.Root)
                index_.RaiseDamaged("free page " + std::to_string(offset) + " is the root page");
            if (view.Count() != 0)
                index_.RaiseDamaged("free page " + std::to_string(offset) + " holds keys");
            const uint32_t next = view.Child(0);
            if (view.Slot(0) < geometry_.ItemAreaOffset() || view.Slot(0) + 4 > kNTXPageSize ||
                (next != 0 && !NTXPageOffsetValid(next, index_.fileEnd_)))
                index_.RaiseDamaged("free page " + std::to_string(offset) + " does not continue the free list");
            header.FreePage = next;
        } else {
            index_.fileEnd_ += kNTXPageSize;
        }
        view.Initialize();
        ref.Node().Dirty = true;
        ref.Node().Checked = true;
        index_.changed_ = true;
        index_.TreeChanges();
        return offset;
    }

    void FreePage(uint32_t offset)
    {
        TPage page(*this, offset, 0);
        page->Initialize();
        page->SetChild(0, index_.header_.FreePage);
        page.Dirty();
        index_.header_.FreePage = offset;
    }

    // ---- insertion

    void Insert(const TXbNTXItem& item)
    {
        pending_ = item;
        pending_.Child = 0;
        rightHalf_ = 0;
        done_ = false;
        InsertInto(index_.header_.Root, 0);
        if (done_)
            return;
        // The root split: a new root holds the separator between the two halves.
        const uint32_t oldRoot = index_.header_.Root;
        const uint32_t root = NewPage();
        TPage page(*this, root, 0);
        pending_.Child = oldRoot;
        InsertAt(page.View(), 0, pending_, rightHalf_);
        page.Dirty();
        page.Block().UseCount = savedUseCount_;
        index_.header_.Root = root;
        // The leaves lie one level deeper now.
        if (index_.leafDepth_ >= 0)
            ++index_.leafDepth_;
        rightHalf_ = 0;
        done_ = true;
    }

    void InsertInto(uint32_t offset, int depth)
    {
        TPage page(*this, offset, depth);
        const int position = InsertPosition(page.View(), pending_);
        const uint32_t child = page->Child(position);
        if (child != 0) {
            InsertInto(child, depth + 1);
            if (done_)
                return;
        } else {
            index_.leafDepth_ = depth;
        }
        if (page->Count() < geometry_.Capacity) {
            InsertAt(page.View(), position, pending_, rightHalf_);
            page.Dirty();
            rightHalf_ = 0;
            done_ = true;
            return;
        }
        Split(page, position);
    }

    // The full page P gives its upper half to a new page N; the pending item goes into its half;
    // then the half with more keys gives up the item next to the other as the separator, which
    // goes up to the parent with P as its left child and N as the page after it.
    void Split(TPage& page, int position)
    {
        const int half = geometry_.HalfPage;
        const int capacity = geometry_.Capacity;
        const uint32_t rightOffset = NewPage();
        TPage right(*this, rightOffset, 0);
        std::memcpy(right->Data(), page->Data(), kNTXPageSize);
        std::vector<int> slots(static_cast<size_t>(capacity) + 1);
        for (int i = 0; i <= capacity; ++i)
            slots[static_cast<size_t>(i)] = page->Slot(i);
        for (int i = 0; i <= capacity; ++i)
            right->SetSlot(i, slots[static_cast<size_t>((i + half) % (capacity + 1))]);
        right->SetCount(page->Count() - half);
        Truncate(page.View(), half);
        if (position < half)
            InsertAt(page.View(), position, pending_, rightHalf_);
        else
            InsertAt(right.View(), position - half, pending_, rightHalf_);
        TXbNTXItem separator;
        if (page->Count() < right->Count()) {
            separator = ItemAt(right.View(), 0);
            page->SetChild(page->Count(), separator.Child);
            RemoveAt(right.View(), 0);
        } else {
            const int last = page->Count() - 1;
            separator = ItemAt(page.View(), last);
            // The separator's own child stays behind as P's rightmost child.
            Truncate(page.View(), last);
        }
        separator.Child = page.Offset();
        pending_ = separator;
        rightHalf_ = rightOffset;
        done_ = false;
        page.Dirty();
        right.Dirty();
        savedUseCount_ = page.Block().UseCount / 2;
        page.Block().UseCount = savedUseCount_;
        right.Block().UseCount = savedUseCount_;
    }

    // ---- deletion with borrowing and merging

    bool DeleteBalanced(const TXbNTXItem& target)
    {
        const uint32_t rootOffset = index_.header_.Root;
        if (!DeleteBalancedFrom(rootOffset, target, 0))
            return false;
        uint32_t onlyChild = 0;
        {
            TPage root(*this, rootOffset, 0);
            if (root->Count() == 0)
                onlyChild = root->Child(0);
        }
        // A root left without keys gives way to its only child. Only the root: a page further
        // down with no keys is mended by its own parent.
        if (onlyChild != 0) {
            index_.header_.Root = onlyChild;
            FreePage(rootOffset);
        }
        return true;
    }

    bool DeleteBalancedFrom(uint32_t offset, const TXbNTXItem& target, int depth)
    {
        TPage page(*this, offset, depth);
        const int slot = LowerBound(page.View(), target);
        const uint32_t child = page->Child(slot);
        if (slot < page->Count() && Compare(page.View(), slot, target) == 0) {
            if (child == 0) {
                RemoveAt(page.View(), slot);
                page.Dirty();
                return true;
            }
            // The largest item of the left subtree takes the place, then leaves its leaf.
            const TXbNTXItem predecessor = LastOfSubtree(child, depth + 1);
            CopyKey(page.View(), slot, predecessor);
            page.Dirty();
            if (!DeleteBalancedFrom(child, predecessor, depth + 1))
                index_.RaiseDamaged("page " + std::to_string(child) + ": keys out of order");
            Rebalance(page, slot, depth);
            return true;
        }
        if (child == 0 || !DeleteBalancedFrom(child, target, depth + 1))
            return false;
        Rebalance(page, slot, depth);
        return true;
    }

    TXbNTXItem LastOfSubtree(uint32_t offset, int depth)
    {
        for (;;) {
            TPage page(*this, offset, depth);
            const int count = page->Count();
            const uint32_t right = page->Child(count);
            if (right == 0) {
                if (count == 0)
                    index_.RaiseDamaged("page " + std::to_string(offset) + " is empty");
                return ItemAt(page.View(), count - 1);
            }
            offset = right;
            ++depth;
        }
    }

    // After a deletion below slot `slot` of `parent`: a child left with fewer than half page
    // keys borrows from a neighbour that has more, else merges with it.
    void Rebalance(TPage& parent, int slot, int depth)
    {
        const int half = geometry_.HalfPage;
        const uint32_t childOffset = parent->Child(slot);
        if (childOffset == 0)
            return;
        TPage child(*this, childOffset, depth + 1);
        if (child->Count() >= half)
            return;
        if (slot > 0) {
            const uint32_t leftOffset = parent->Child(slot - 1);
            if (leftOffset == 0)
                return;
            TPage left(*this, leftOffset, depth + 1);
            if (left->Count() > half) {
                const int moves = (left->Count() - half + 1) / 2;
                for (int i = 0; i < moves; ++i) {
                    const int last = left->Count() - 1;
                    TXbNTXItem separator = ItemAt(parent.View(), slot - 1);
                    separator.Child = left->Child(last + 1);
                    InsertAt(child.View(), 0, separator, 0);
                    CopyKey(parent.View(), slot - 1, ItemAt(left.View(), last));
                    // The moved item's own child becomes the rightmost child of the left page.
                    Truncate(left.View(), last);
                }
            } else {
                Merge(parent, slot - 1, left, child);
                left.Dirty();
                parent.Dirty();
                FreePage(childOffset);
                return;
            }
            left.Dirty();
        } else {
            if (parent->Count() == 0)
                return;
            const uint32_t rightOffset = parent->Child(1);
            if (rightOffset == 0)
                return;
            TPage right(*this, rightOffset, depth + 1);
            if (right->Count() > half) {
                const int moves = (right->Count() - half + 1) / 2;
                for (int i = 0; i < moves; ++i) {
                    const int count = child->Count();
                    TXbNTXItem separator = ItemAt(parent.View(), 0);
                    separator.Child = child->Child(count);
                    InsertAt(child.View(), count, separator, 0);
                    child->SetChild(count + 1, right->Child(0));
                    CopyKey(parent.View(), 0, ItemAt(right.View(), 0));
                    RemoveAt(right.View(), 0);
                }
            } else {
                Merge(parent, 0, child, right);
                child.Dirty();
                parent.Dirty();
                FreePage(rightOffset);
                return;
            }
            right.Dirty();
        }
        child.Dirty();
        parent.Dirty();
    }

    // The separator of slot `separatorSlot` comes down to the end of `left`, the items of `right`
    // and its rightmost child follow; the separator leaves the parent, whose slot that led to
    // `right` now leads to `left`.
    void Merge(TPage& parent, int separatorSlot, TPage& left, TPage& right)
    {
        TXbNTXItem separator = ItemAt(parent.View(), separatorSlot);
        separator.Child = left->Child(left->Count());
        Append(left.View(), separator);
        const int count = right->Count();
        for (int i = 0; i < count; ++i)
            Append(left.View(), ItemAt(right.View(), i));
        left->SetChild(left->Count(), right->Child(count));
        RemoveAt(parent.View(), separatorSlot);
        parent->SetChild(separatorSlot, left.Offset());
    }

    // ---- deletion without rebalancing

    bool DeleteUnbalanced(const TXbNTXItem& target)
    {
        bool emptied = false;
        return DeleteUnbalancedFrom(index_.header_.Root, target, 0, emptied);
    }

    // `emptied`: the page (never the root) has neither keys nor children left; its parent
    // unlinks and frees it.
    bool DeleteUnbalancedFrom(uint32_t offset, const TXbNTXItem& target, int depth, bool& emptied)
    {
        TPage page(*this, offset, depth);
        const int slot = LowerBound(page.View(), target);
        const uint32_t child = page->Child(slot);
        if (slot < page->Count() && Compare(page.View(), slot, target) == 0) {
            if (child == 0) {
                RemoveAt(page.View(), slot);
            } else {
                bool childEmptied = false;
                const TXbNTXItem last = TakeLast(child, depth + 1, childEmptied);
                if (childEmptied) {
                    page->SetChild(slot, 0);
                    FreePage(child);
                }
                CopyKey(page.View(), slot, last);
            }
            page.Dirty();
        } else {
            bool childEmptied = false;
            if (child == 0 || !DeleteUnbalancedFrom(child, target, depth + 1, childEmptied))
                return false;
            if (childEmptied) {
                page->SetChild(slot, 0);
                page.Dirty();
                FreePage(child);
            }
        }
        emptied = depth > 0 && page->Count() == 0 && page->Child(0) == 0;
        return true;
    }

    // Takes the last item of the rightmost leaf of a subtree out of it.
    TXbNTXItem TakeLast(uint32_t offset, int depth, bool& emptied)
    {
        TPage page(*this, offset, depth);
        const int count = page->Count();
        const uint32_t right = page->Child(count);
        TXbNTXItem last;
        if (right != 0) {
            bool rightEmptied = false;
            last = TakeLast(right, depth + 1, rightEmptied);
            if (rightEmptied) {
                page->SetChild(count, 0);
                page.Dirty();
                FreePage(right);
            }
        } else {
            if (count == 0)
                index_.RaiseDamaged("page " + std::to_string(offset) + " is empty");
            last = ItemAt(page.View(), count - 1);
            // The taken item's own child (its left subtree) becomes the rightmost child.
            Truncate(page.View(), count - 1);
            page.Dirty();
        }
        emptied = page->Count() == 0 && page->Child(0) == 0;
        return last;
    }

private:
    TXbNTXIndex& index_;
    const TXbNTXGeometry& geometry_;
    // The insertion context shared by the levels of the descent.
    TXbNTXItem pending_;
    uint32_t rightHalf_ = 0;
    bool done_ = false;
    int savedUseCount_ = 0;
};

// ---- the update bracket

template <class F>
bool TXbNTXIndex::RunChange(F change)
{
    if (!Usable())
        return false;
    if (damaged_ && inUpdate_)
        RaiseDamaged("an update failed half-way; the index must be rebuilt");
    const bool ownUpdate = !inUpdate_;
    // Beside readers a change ends when its last lock goes: one outside the table's own lock
    // takes one.
    const bool ownLock = !ownUpdate && readersBeside_;
    if (ownUpdate) {
        StartIndexUpdate(false);
        if (!inUpdate_)
            return false;
    } else if (ownLock && !LockIndex()) {
        return false;
    }
    bool result = false;
    try {
        result = change();
        if (ownUpdate) {
            FinishIndexUpdate();
            UnlockIndex();
        } else if (ownLock && lockDepth_ == 1) {
            // Nobody holds the change open beyond this call: it ends here, where a failure to
            // write it is still this call's to raise.
            EndIndexChange();
        }
    } catch (...) {
        // Pages changed in the cache but not all written would leave a tree that is silently
        // wrong: they are dropped and the file keeps the mark that it was being changed.
        AbandonIndexUpdate();
        if (ownUpdate || ownLock)
            UnlockIndex();
        throw;
    }
    if (ownLock)
        UnlockIndex();
    return result;
}

void TXbNTXIndex::BeginIndexChange()
{
    if (!IsOpen())
        return;
    TreeChanges();
    if (damaged_)
        RaiseDamaged("an update failed half-way; the index must be rebuilt");
    if (!inUpdate_)
        throw Exception("TXbNTXIndex.BeginIndexChange: Index " + NTXQuoted(Name()) + " is not in update mode!");
    if (changeMarked_)
        return;
    // Beside readers the change holds the lock byte until its pages are written: a reader waits
    // for it instead of reading pages half changed, and a mark it finds under the lock was left
    // by a writer that stopped.
    if (readersBeside_ && !LockIndexFile())
        throw Exception("TXbNTXIndex.BeginIndexChange: Can not lock index file " + NTXQuoted(bag_->IndexFileName()) +
                        " (FLock is false).");
    WriteHeaderStart(kNTXChangingVersion, "TXbNTXIndex.BeginIndexChange");
    changeMarked_ = true;
    CountSharedChange("TXbNTXIndex.BeginIndexChange");
    changed_ = true;
}

void TXbNTXIndex::AbandonIndexUpdate() noexcept
{
    if (changed_ || changeMarked_)
        damaged_ = true;
    cache_.Clear();
    changed_ = false;
    inUpdate_ = false;
    rebuilding_ = false;
}

// ---- keys

void TXbNTXIndex::AddItem(const std::string& storedKey, uint32_t recNo)
{
    BeginIndexChange();
    TXbNTXUpdater(*this).Insert({FittedKey(storedKey), recNo, 0});
}

// ---- items in key order

TXbNTXSortedInserter::TXbNTXSortedInserter(TXbNTXIndex& index)
    : index_(index), geometry_(index.geometry_), plain_(!index.OnCompareKeys && !index.weighted_),
      descend_(index.header_.Descend)
{
    item_.resize(static_cast<size_t>(geometry_.KeySize));
}

uint64_t TXbNTXSortedInserter::PrefixOf(const uint8_t* storedKey) const noexcept
{
    const uint64_t prefix = XbPlainKeyPrefix64(storedKey, geometry_.KeySize);
    return descend_ ? ~prefix : prefix;
}

TXbNTXSortedInserter::TKey TXbNTXSortedInserter::KeyOf(const uint8_t* storedKey, uint32_t recNo) const noexcept
{
    return {storedKey, recNo, plain_ ? PrefixOf(storedKey) : 0};
}

int TXbNTXSortedInserter::Compare(const uint8_t* item, const TKey& key) const noexcept
{
    const int c = index_.CompareKeys(reinterpret_cast<const char*>(item + 8), reinterpret_cast<const char*>(key.Key),
                                     geometry_.KeySize);
    if (c != 0)
        return c;
    return CompareNumbers(TXbNTXPage::Load32(item + 4), key.RecNo);
}

int TXbNTXSortedInserter::CompareAt(const TWindow& window, int i, const TKey& key) const noexcept
{
    const uint64_t prefix = window.Prefixes[static_cast<size_t>(i)];
    if (plain_ && prefix != key.Prefix)
        return prefix < key.Prefix ? -1 : 1;
    return Compare(window.Items[static_cast<size_t>(i)], key);
}

int TXbNTXSortedInserter::PositionIn(const TXbNTXPage& page, const TKey& key) const noexcept
{
    auto compare = [&](int slot) {
        const uint8_t* item = page.Item(slot);
        if (plain_) {
            const uint64_t prefix = PrefixOf(item + 8);
            if (prefix != key.Prefix)
                return prefix < key.Prefix ? -1 : 1;
        }
        return Compare(item, key);
    };
    return NTXInsertPosition(page.Count(), compare);
}

int TXbNTXSortedInserter::PositionIn(TWindow& window, const TKey& key) const noexcept
{
    const int count = window.Count;
    // Items come in order: the scan starts where the last one went when that is not past this
    // one; otherwise a binary search.
    int position = window.Cursor;
    if (position >= 1 && position <= count && CompareAt(window, position - 1, key) < 0) {
        while (position < count && CompareAt(window, position, key) <= 0)
            ++position;
        return position;
    }
    return NTXInsertPosition(count, [&](int i) { return CompareAt(window, i, key); });
}

TXbNTXNode* TXbNTXSortedInserter::CheckedNode(uint32_t offset) const noexcept
{
    if (!NTXPageOffsetValid(offset, index_.fileEnd_))
        return nullptr;
    TXbNTXNode* node = index_.cache_.PeekNode(offset);
    return node != nullptr && node->Checked && node->SlotsChecked ? node : nullptr;
}

bool TXbNTXSortedInserter::Take(size_t level, uint32_t offset) noexcept
{
    const TXbNTXNode* node = CheckedNode(offset);
    if (node == nullptr)
        return false;
    const TXbNTXPage page(node->Data(), geometry_);
    TWindow& window = way_[level];
    const int count = page.Count();
    window.Page = offset;
    window.Count = count;
    window.Cursor = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = page.Item(i);
        window.Items[static_cast<size_t>(i)] = item;
        if (plain_)
            window.Prefixes[static_cast<size_t>(i)] = PrefixOf(item + 8);
        window.Children[static_cast<size_t>(i)] = TXbNTXPage::Load32(item);
    }
    window.Children[static_cast<size_t>(count)] = page.Child(count);
    return true;
}

uint32_t TXbNTXSortedInserter::Locate(const TKey& key) noexcept
{
    const int leafDepth = index_.leafDepth_;
    if (leafDepth < 1)
        return 0;
    size_t level = 0;
    if (levels_ == static_cast<size_t>(leafDepth) && wayMoves_ == index_.cache_.Moves() && waySplits_ == splits_) {
        // Up from the leaf's parent to the first page whose keys lie on both sides of the item:
        // the way from the root passes through it. The root is on every way.
        level = levels_ - 1;
        while (level > 0) {
            const TWindow& window = way_[level];
            if (window.Count >= 2 && CompareAt(window, 0, key) < 0 && CompareAt(window, window.Count - 1, key) > 0)
                break;
            --level;
        }
    } else {
        if (way_.size() < static_cast<size_t>(leafDepth)) {
            way_.resize(static_cast<size_t>(leafDepth));
            for (TWindow& window : way_) {
                const size_t slots = static_cast<size_t>(geometry_.Capacity) + 1;
                window.Prefixes.resize(slots);
                window.Items.resize(slots);
                window.Children.resize(slots);
            }
        }
        levels_ = 0;
        if (!Take(0, index_.header_.Root))
            return 0;
        levels_ = static_cast<size_t>(leafDepth);
        wayMoves_ = index_.cache_.Moves();
        waySplits_ = splits_;
    }
    for (;; ++level) {
        TWindow& window = way_[level];
        const int position = PositionIn(window, key);
        window.Cursor = position;
        const uint32_t child = window.Children[static_cast<size_t>(position)];
        if (level + 1 == levels_)
            return child;
        if (child == 0 || !Take(level + 1, child)) {
            levels_ = 0;
            return 0;
        }
    }
}

void TXbNTXSortedInserter::Ahead(const uint8_t* storedKey, uint32_t recNo)
{
    const uint32_t leaf = Locate(KeyOf(storedKey, recNo));
    if (first_ > 0 && first_ == located_.size()) {
        located_.clear();
        first_ = 0;
    }
    located_.push_back(leaf);
    // Two steps: the cache entry of this leaf now, and the bytes of the leaf of the item
    // kPageAhead places before it, whose entry was asked for as many places ago.
    if (leaf != 0 && NTXPageOffsetValid(leaf, index_.fileEnd_))
        index_.cache_.PrefetchNode(leaf);
    if (located_.size() - first_ <= kPageAhead)
        return;
    const uint32_t nearer = located_[located_.size() - 1 - kPageAhead];
    const TXbNTXNode* node = nearer != 0 ? CheckedNode(nearer) : nullptr;
    if (node == nullptr)
        return;
    __builtin_prefetch(node->Block);
    for (int line = 0; line < kNTXPageSize; line += 64)
        __builtin_prefetch(node->Data() + line);
}

TXbNTXSortedInserter::TLeafInsert TXbNTXSortedInserter::InsertIntoLeaf(uint32_t offset, const TKey& key)
{
    TXbNTXNode* node = CheckedNode(offset);
    if (node == nullptr)
        return TLeafInsert::NotALeaf;
    TXbNTXPage page(node->Data(), geometry_);
    const int count = page.Count();
    const int position = PositionIn(page, key);
    if (page.Child(position) != 0)
        return TLeafInsert::NotALeaf;
    if (count >= geometry_.Capacity)
        return TLeafInsert::Full;
    index_.BeginIndexChange();
    page.InsertItem(position, 0, key.RecNo, key.Key);
    node->Dirty = true;
    ++node->Block->UseCount;
    index_.changed_ = true;
    index_.TreeChanges();
    return TLeafInsert::Inserted;
}

void TXbNTXSortedInserter::Insert(const uint8_t* storedKey, uint32_t recNo)
{
    const TKey key = KeyOf(storedKey, recNo);
    uint32_t leaf = 0;
    if (first_ < located_.size()) {
        leaf = located_[first_++];
        if (leaf == 0)
            leaf = Locate(key);
    } else {
        leaf = Locate(key);
    }
    const TLeafInsert done = leaf != 0 ? InsertIntoLeaf(leaf, key) : TLeafInsert::NotALeaf;
    if (done == TLeafInsert::Inserted)
        return;
    // The whole way, which may split the leaf and the pages above it.
    const uint64_t fileEnd = index_.fileEnd_;
    const uint32_t freePage = index_.header_.FreePage;
    const uint32_t root = index_.header_.Root;
    item_.assign(reinterpret_cast<const char*>(storedKey), item_.size());
    index_.AddItem(item_, recNo);
    if (index_.fileEnd_ == fileEnd && index_.header_.FreePage == freePage && index_.header_.Root == root)
        return;
    // A full leaf split. The items waiting for it may belong to its new right half now; the
    // leaves of the others keep their keys' ranges (a split moves only keys of the page split).
    // Otherwise it is not known which leaf split, and every item waiting is located again.
    const bool leafSplit = done == TLeafInsert::Full;
    for (size_t i = first_; i < located_.size(); ++i)
        if (!leafSplit || located_[i] == leaf)
            located_[i] = 0;
    // A leaf split alone adds one page and changes its parent only: the table of the way's
    // last page is taken again (the parent may be another page, whose table is the same
    // then). More pages: the pages above split too, and the way is found again.
    const bool leafAlone = leafSplit && index_.fileEnd_ == fileEnd + kNTXPageSize &&
                           index_.header_.FreePage == freePage && index_.header_.Root == root;
    if (!leafAlone || levels_ == 0 || !Take(levels_ - 1, way_[levels_ - 1].Page))
        ++splits_;
}

bool TXbNTXIndex::AddKey(const std::string& key, uint32_t recNo)
{
    return RunChange([&] {
        if ((hasFor_ || OnEvaluteFor) && !EvaluateFor())
            return false;
        const std::string stored = StoredKey(FittedKey(key));
        if (Unique() && FindExact(stored, false))
            return false;
        AddItem(stored, recNo);
        return true;
    });
}

bool TXbNTXIndex::RemoveKey(const std::string& key, uint32_t recNo)
{
    return RunChange([&] {
        const TXbNTXItem target{StoredKey(FittedKey(key)), recNo, 0};
        BeginIndexChange();
        TXbNTXUpdater updater(*this);
        return DeleteKeyStyle == TDeleteKeyStyle::dksClipper ? updater.DeleteBalanced(target)
                                                              : updater.DeleteUnbalanced(target);
    });
}

uint32_t TXbNTXIndex::NewPage()
{
    BeginIndexChange();
    return TXbNTXUpdater(*this).NewPage();
}

void TXbNTXIndex::FreePage(uint32_t offset)
{
    BeginIndexChange();
    TXbNTXUpdater(*this).FreePage(offset);
}

// ---- emptying and rebuilding

void TXbNTXIndex::EmptyIndex()
{
    if (!IsOpen())
        return;
    TProxyStream& stream = bag_->Stream();
    cache_.Clear();
    TreeChanges();
    header_.Version = 1;
    header_.Root = kNTXPageSize;
    header_.FreePage = 0;
    // The version starts again at 1, which others may have seen before: the count tells them.
    CountSharedChange("TXbNTXIndex.EmptyIndex");
    auto& image = orderItem_->HeaderImage();
    WriteNTXHeader(header_, image.data());
    // A rebuild keeps the file marked as being changed until it ends.
    if (rebuilding_)
        WriteNTXHeaderStart([&] {
            TXbNTXHeader marked = header_;
            marked.Version = kNTXChangingVersion;
            return marked;
        }(), image.data());
    const bool written = NTXWriteAt(stream, 0, image.data(), kNTXHeaderSize) && stream.Truncate();
    WriteNTXHeaderStart(header_, image.data());
    if (!written)
        throw Exception("TXbNTXIndex.EmptyIndex: Write error " + NTXQuoted(bag_->IndexFileName()));
    changeMarked_ = rebuilding_;
    fileEnd_ = kNTXHeaderSize;
    const bool wasInUpdate = inUpdate_;
    inUpdate_ = true;
    try {
        TXbNTXUpdater(*this).NewPage();
        cache_.FlushAll();
    } catch (...) {
        inUpdate_ = wasInUpdate;
        throw;
    }
    inUpdate_ = wasInUpdate;
    if (!rebuilding_)
        changed_ = false;
    currentKey_.clear();
    currentRecNo_ = 0;
}

void TXbNTXIndex::BeginReindex()
{
    if (!IsOpen())
        return;
    damaged_ = false;
    savedInUpdate_ = inUpdate_;
    rebuilding_ = true;
    inUpdate_ = true;
    try {
        EmptyIndex();
    } catch (...) {
        AbandonIndexUpdate();
        throw;
    }
}

void TXbNTXIndex::EndReindex() noexcept
{
    if (!IsOpen() || !rebuilding_)
        return;
    try {
        cache_.FlushAll();
        auto& image = orderItem_->HeaderImage();
        WriteNTXHeader(header_, image.data());
        if (!NTXWriteAt(bag_->Stream(), 0, image.data(), kNTXHeaderSize))
            throw Exception("TXbNTXIndex.EndReindex: Write error");
    } catch (...) {
        AbandonIndexUpdate();
        return;
    }
    changeMarked_ = false;
    changed_ = false;
    rebuilding_ = false;
    inUpdate_ = savedInUpdate_;
    cache_.Clear();
}

// ---- rebuild for a pack

void TXbNTXIndex::CloseForRebuild() noexcept
{
    // A temporary index would remove its file and itself on closing.
    const bool temp = Temp;
    Temp = false;
    CloseIndex();
    Temp = temp;
}

void TXbNTXIndex::PrepareRebuild(TProxyStream& packedTable, uint32_t records)
{
    // A lost index is built anew too: the pack puts a sound file in place of the one it lost.
    if (!IsOpen() && !Lost())
        return;
    DiscardRebuild(false);
    packedFile_ = TXbNTXIndexBuilder(*this).BuildForPack(packedTable, records);
}

void TXbNTXIndex::MarkRebuild()
{
    if (!IsOpen())
        return;
    WriteHeaderStart(kNTXChangingVersion, "TXbNTXIndex.Pack");
    packMarked_ = true;
}

void TXbNTXIndex::CommitRebuild()
{
    if (!packedFile_.Made())
        return;
    // A file on disk is renamed over while this index still has it open (exclusively, as the
    // packed table): nobody else can have opened it since the build began.
    const bool renamedWhileOpen = IsOpen() && bag_->StorageType == TProxyStreamType::pstFile;
    TXbNTXHeader definition = header_;
    definition.Unique = Unique();
    definition.Descend = Desc();
    TXbDBFIndexBag* bag = renamedWhileOpen ? bag_ : DefineBag();
    if (!renamedWhileOpen)
        CloseForRebuild();
    try {
        packedFile_.Place(*bag, "Pack");
    } catch (...) {
        // The old file, with its mark, stays: it cannot be opened again, and the index stays
        // the table's, lost, reporting itself damaged at every use.
        CloseForRebuild();
        OpenAfterBuild(definition, false);
        throw;
    }
    CloseForRebuild();
    packMarked_ = false;
    damaged_ = false;
    OpenAfterBuild(definition, true);
}

void TXbNTXIndex::DiscardRebuild(bool tableReplaced) noexcept
{
    packedFile_.Discard();
    if (!packMarked_)
        return;
    packMarked_ = false;
    if (tableReplaced) {
        damaged_ = true;
        return;
    }
    try {
        if (IsOpen())
            WriteHeaderStart(header_.Version, "TXbNTXIndex.Pack");
    } catch (...) {
        damaged_ = true;
    }
}

// ---- cipher change

bool TXbNTXIndex::ChangeCipher(TXbDBFCrypt& newCipher)
{
    TXbSmartDBF* table = Table();
    if (table == nullptr || !Usable() || !LockIndex())
        return false;
    struct TUnlock {
        TXbNTXIndex& index;
        ~TUnlock() { index.UnlockIndex(); }
    } unlock{*this};
    // Readers beside a deny-write table wait while every page changes.
    if (readersBeside_ && !LockIndexFile())
        return false;
    const bool wasInUpdate = inUpdate_;
    FinishIndexUpdate();
    cache_.Clear();
    TXbDBFCrypt& oldCipher = table->GetCrypt();
    TProxyStream& stream = bag_->Stream();
    std::vector<uint8_t> page(kNTXPageSize);
    // The whole file changes: the version moves on and other users drop their pages. A
    // failure half-way leaves pages in both ciphers: the mark stays and the index is damaged.
    WriteHeaderStart(kNTXChangingVersion, "TXbNTXIndex.ChangeCipher");
    damaged_ = true;
    CountSharedChange("TXbNTXIndex.ChangeCipher");
    for (uint64_t offset = kNTXHeaderSize; offset + kNTXPageSize <= fileEnd_; offset += kNTXPageSize) {
        const uint32_t context = static_cast<uint32_t>(offset);
        if (NTXReadAt(stream, static_cast<int64_t>(offset), page.data(), kNTXPageSize) != kNTXPageSize)
            throw Exception("TXbNTXIndex.ChangeCipher: Read error " + NTXQuoted(bag_->IndexFileName()));
        if (oldCipher.Active())
            oldCipher.Decrypt(context, page.data(), kNTXPageSize);
        if (newCipher.Active())
            newCipher.Encrypt(context, page.data(), kNTXPageSize);
        if (!NTXWriteAt(stream, static_cast<int64_t>(offset), page.data(), kNTXPageSize))
            throw Exception("TXbNTXIndex.ChangeCipher: Write error " + NTXQuoted(bag_->IndexFileName()));
    }
    header_.Version = NTXNextVersion(header_.Version);
    WriteHeaderStart(header_.Version, "TXbNTXIndex.ChangeCipher");
    WriteNTXHeaderStart(header_, orderItem_->HeaderImage().data());
    damaged_ = false;
    if (wasInUpdate)
        StartIndexUpdate(true);
    return true;
}
