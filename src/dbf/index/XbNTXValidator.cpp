// The tree validator of an NTX index: every page reachable from the root is checked once, and
// the keys must keep the tree order within and across pages. The free list must run through
// pages of the file that hold no keys and belong to no tree, each met once.

#include "dbf/index/XbNTXIndex.h"

#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Exceptions.h"

#include <optional>
#include <vector>

namespace {

struct TItem {
    std::string Key;
    uint32_t RecNo = 0;
};

class TTreeValidator {
public:
    TTreeValidator(TXbNTXIndex& index, uint64_t fileEnd, int64_t recordCount)
        : index_(index), visited_(static_cast<size_t>(fileEnd / kNTXPageSize) + 1), recordCount_(recordCount)
    {
    }

    // Checks the subtree of `page`: its keys must lie after `low` and before `high`.
    void Check(uint32_t page, const std::optional<TItem>& low, const std::optional<TItem>& high, int depth)
    {
        // A depth limit ends the descent even when child links form a cycle that the visited check
        // cannot see, such as pages lying outside visited_.
        if (depth >= kNTXMaxDepth)
            Fail("the tree is deeper than " + std::to_string(kNTXMaxDepth) + " levels");
        const size_t number = page / kNTXPageSize;
        if (number < visited_.size() && visited_[number] != TUse::None)
            Fail("page " + std::to_string(page) + " is reached twice");
        // Page numbers beyond visited_ are not recorded, so only pages inside the file take part
        // in the twice-reached and free-list checks.
        if (number < visited_.size())
            visited_[number] = TUse::Tree;
        std::vector<uint32_t> children;
        std::vector<TItem> items;
        // Keys and child links are copied out inside the callback so that they can be used after
        // WithPage returns, including during recursion.
        index_.WithPage(page, [&](TXbNTXPage& view) {
            const int count = view.Count();
            for (int i = 0; i < count; ++i)
                items.push_back({std::string(view.Key(i), static_cast<size_t>(index_.Header().KeySize)), view.RecNo(i)});
            // A page with count keys has count + 1 child links.
            for (int i = 0; i <= count; ++i)
                children.push_back(view.Child(i));
        });
        for (size_t i = 0; i < items.size(); ++i) {
            const TItem& item = items[i];
            if (recordCount_ >= 0 && item.RecNo > recordCount_)
                Fail("page " + std::to_string(page) + ": record number " + std::to_string(item.RecNo) +
                     " beyond the table's " + std::to_string(recordCount_) + " records");
            // The first slot is compared with the bound inherited from the parent, and each later
            // slot with its left neighbour.
            const TItem* before = i > 0 ? &items[i - 1] : (low ? &*low : nullptr);
            if (before != nullptr && Compare(*before, item) >= 0)
                Fail("page " + std::to_string(page) + ": keys out of order at slot " + std::to_string(i) +
                     "; or the index was built with another collation");
            // Only the last slot is tested against the upper bound, since the earlier slots are
            // already below it.
            if (i + 1 == items.size() && high && Compare(item, *high) >= 0)
                Fail("page " + std::to_string(page) + ": keys out of order at slot " + std::to_string(i) +
                     "; or the index was built with another collation");
        }
        // An empty page with no child fails unless it is the root, which may be empty when the
        // index holds no keys.
        if (items.empty() && children[0] == 0 && depth > 0)
            Fail("page " + std::to_string(page) + " is empty");
        keys_ += static_cast<int64_t>(items.size());
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i] == 0)
                continue;
            // Child i lies between key i-1 and key i. For keys K0 and K1, child 0 gets (low, K0),
            // child 1 gets (K0, K1) and child 2 gets (K1, high).
            std::optional<TItem> childLow = i > 0 ? std::optional<TItem>(items[i - 1]) : low;
            std::optional<TItem> childHigh = i < items.size() ? std::optional<TItem>(items[i]) : high;
            Check(children[i], childLow, childHigh, depth + 1);
        }
    }

    // Follows the free list from `head`; run after Check, so that tree pages are known.
    void CheckFreeList(uint32_t head, uint64_t fileEnd)
    {
        for (uint32_t page = head; page != 0;) {
            if (!NTXPageOffsetValid(page, fileEnd))
                Fail("free page " + std::to_string(page) + " outside the file");
            TUse& use = visited_[page / kNTXPageSize];
            if (use == TUse::Tree)
                Fail("free page " + std::to_string(page) + " is a page of the tree");
            if (use == TUse::Free)
                Fail("free page " + std::to_string(page) + " is reached twice; the free list loops");
            use = TUse::Free;
            int count = 0;
            const uint32_t next = index_.WithPage(page, [&](TXbNTXPage& view) {
                count = view.Count();
                // A free page's first child link names the next free page, and 0 ends the list.
                return view.Child(0);
            });
            if (count != 0)
                Fail("free page " + std::to_string(page) + " holds keys");
            page = next;
        }
    }

    int64_t Keys() const noexcept { return keys_; }

private:
    // Keys are ordered first and record numbers break ties. Equal key and record number give 0,
    // which the strict checks reject as a duplicate.
    int Compare(const TItem& a, const TItem& b)
    {
        const int c = index_.CompareKeys(a.Key.data(), b.Key.data(), index_.Header().KeySize);
        if (c != 0)
            return c;
        return a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
    }

    [[noreturn]] void Fail(const std::string& what) { throw Exception(what); }

    // Marks how each page has been reached, so that a page met a second time, in the tree or the
    // free list, fails.
    enum class TUse : uint8_t { None, Tree, Free };

    TXbNTXIndex& index_;
    std::vector<TUse> visited_;
    // Set to -1 when there is no table, which turns off the record-number check.
    int64_t recordCount_;
    int64_t keys_ = 0;
};

}  // namespace

// Returns an empty string when the tree and free list pass, otherwise the first failure message.
// The key count is written only on success.
std::string TXbNTXIndex::ValidateTree(int64_t* keyCount)
{
    if (!IsOpen())
        return "the index is not open";
    if (!LockIndex())
        return "the index lock was refused";
    std::string fault;
    try {
        TXbSmartDBF* table = Table();
        TTreeValidator validator(*this, fileEnd_, table != nullptr ? table->CountRecords() : -1);
        validator.Check(header_.Root, std::nullopt, std::nullopt, 0);
        // This must run after Check, because it relies on the tree pages already being marked.
        validator.CheckFreeList(header_.FreePage, fileEnd_);
        if (keyCount != nullptr)
            *keyCount = validator.Keys();
    } catch (const Exception& error) {
        // Failures are caught here so that the index is unlocked before returning.
        fault = error.Message();
    }
    UnlockIndex();
    return fault;
}
