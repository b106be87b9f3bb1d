// The search-tree sorters: plain binary, red-black and AVL trees of item numbers, one tree per
// hash bucket. Links are item numbers in flat arrays; the capacity stands for "no item".

#include "dbf/index/XbDBFSorters.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Lays out every per-item array of the trees in one block. none_ equals capacity_, so item numbers
// 0 to capacity_-1 are real and capacity_ marks an absent link. Prefixes are compared first when
// there is no key compare method, when a prefix method is set, or when plainOrder_ is non-zero.
// With an own hash over several buckets, prefixes start at key byte 1 instead of 0.
TXbBinaryTreeSorterAbstract::TXbBinaryTreeSorterAbstract(const TXbSorterSettings& settings)
    : TXbInnerSorter(settings)
{
    AllocateStorage();
    none_ = capacity_;
    prefixes_ = !settings_.KeyCompareMethod || settings_.KeyPrefixMethod || plainOrder_ != 0;
    prefixFrom_ = ownHash_ && !singleBucket_ ? 1 : 0;
    // The node records (capacity + 1: the "none" entry is written by the red-black delete),
    // the bucket roots, then a colour or balance byte per item.
    const size_t links = static_cast<size_t>(capacity_) + 1;
    // Each link has four words (left, right, parent, prefix), each bucket one root word, and each
    // link one mark byte. With capacity 1000 and 16 buckets: (4004 + 16) * 4 + 1001 = 17081 bytes.
    const size_t bytes = (4 * links + bucketCount_) * sizeof(uint32_t) + links;
    treeArrays_ = TXbDBFBlock(this, bytes);
    auto* words = reinterpret_cast<uint32_t*>(treeArrays_.Data());
    // The four accessors start one word apart inside each record, matching the words[4 * i + k]
    // layout that InitTrees writes.
    left_.Words = words;
    right_.Words = words + 1;
    parent_.Words = words + 2;
    prefix_.Words = words + 3;
    roots_ = words + 4 * links;
    marks_ = treeArrays_.Data() + (4 * links + bucketCount_) * sizeof(uint32_t);
    InitTrees();
}

// Resets all links, the none entry's included, to none_, and prefixes and marks to 0. Every bucket
// becomes empty and stored_ restarts, so item slots are overwritten from slot 0 on.
void TXbBinaryTreeSorterAbstract::InitTrees() noexcept
{
    const size_t links = static_cast<size_t>(capacity_) + 1;
    uint32_t* words = left_.Words;
    for (size_t i = 0; i < links; ++i) {
        words[4 * i] = none_;
        words[4 * i + 1] = none_;
        words[4 * i + 2] = none_;
        words[4 * i + 3] = 0;
    }
    std::fill(roots_, roots_ + bucketCount_, none_);
    std::fill(marks_, marks_ + links, uint8_t{0});
    inTrees_ = 0;
    stored_ = 0;
}

// An item's number is the slot it is copied into, so numbers follow arrival order. CheckRoom is
// asked about slot stored_ before anything is written.
bool TXbBinaryTreeSorterAbstract::AddNewItem(const uint8_t* item)
{
    CheckRoom("TXbBinaryTreeSorter.AddItem", stored_);
    std::memcpy(ItemAt(stored_), item, static_cast<size_t>(ItemSize()));
    ++stored_;
    return true;
}

// With unique_ off nothing can be refused, so items wait in a batch of kBatch and FlushPending
// places them. With unique_ on, each item is placed at once so that InsertLeaf sees every earlier
// key when it decides on a refusal.
bool TXbBinaryTreeSorterAbstract::AddItem(const uint8_t* item)
{
    AddNewItem(item);
    const uint32_t number = stored_ - 1;
    if (!unique_) {
        // The bucket and prefix now: a hash method may answer for the latest item only.
        TPlace& place = pendingPlaces_[pendingCount_];
        place.Bucket = Hash(ItemAt(number));
        place.Prefix = prefixes_ ? PrefixOf(ItemAt(number)) : 0;
        pending_[pendingCount_++] = number;
        // count_ includes the waiting items, so the count is right before they reach the trees.
        count_ = inTrees_ + pendingCount_;
        if (pendingCount_ == kBatch)
            FlushPending();
        return true;
    }
    // AddItemInTree returns false only when unique_ is set and an equal key is met.
    if (!AddItemInTree(number)) {
        // Refused: the slot is free for the next item.
        --stored_;
        return false;
    }
    count_ = inTrees_;
    return true;
}

void TXbBinaryTreeSorterAbstract::Clear()
{
    TXbInnerSorter::Clear();
    pendingCount_ = 0;
    InitTrees();
}

// Places every waiting item in two passes. First, all descents advance one level per round,
// reading only, so prefetched nodes of different items load side by side. Then each item is
// inserted in arrival order, its found parent and side handed to InsertLeaf through place_.
void TXbBinaryTreeSorterAbstract::FlushPending()
{
    const int count = pendingCount_;
    if (count == 0)
        return;
    pendingCount_ = 0;
    // The descents, one step of each in turn; a step asks for the node of its next one.
    uint32_t at[kBatch];
    for (int i = 0; i < count; ++i) {
        TPlace& place = pendingPlaces_[i];
        // A descent that starts at an empty root keeps Parent at none_. InsertLeaf takes that to
        // mean the item becomes the root if the bucket is still empty then.
        place.Parent = none_;
        place.Side = 1;
        place.Located = true;
        at[i] = roots_[place.Bucket];
    }
    for (bool moving = true; moving;) {
        moving = false;
        for (int i = 0; i < count; ++i) {
            const uint32_t node = at[i];
            if (node == none_)
                continue;
            TPlace& place = pendingPlaces_[i];
            int result;
            bool tied = false;
            // Uses the same order as InsertLeaf, so the gap found here is the one a full descent
            // would find at this moment.
            if (prefixes_ && place.Prefix != prefix_[node]) {
                result = place.Prefix < prefix_[node] ? -1 : 1;
            } else {
                int keyResult = 0;
                result = CompareItems(ItemAt(pending_[i]), ItemAt(node), keyResult);
                tied = true;
            }
            place.Parent = node;
            // Ties go right, as in InsertLeaf, so an item lands after every earlier item of an
            // equal key. Example: if items 5 and 9 share a key, 9 compares 0 against 5 and goes to
            // 5's right.
            place.Side = result < 0 ? -1 : 1;
            const uint32_t next = result < 0 ? left_[node] : right_[node];
            at[i] = next;
            if (next != none_) {
                __builtin_prefetch(&left_[next]);
                // Below a node the prefixes did not decide, they most likely will not decide
                // either: the item will be read too.
                if (tied)
                    __builtin_prefetch(ItemAt(next));
                moving = true;
            }
        }
    }
    // Items that found the same link belong in the same gap between two items: all but the
    // first of them descend again, past the ones inserted before them.
    for (int i = 0; i < count; ++i) {
        TPlace& place = pendingPlaces_[i];
        // Only earlier items of the batch are checked. The first item to claim a gap keeps its
        // found place; later ones make InsertLeaf descend from the root.
        for (int j = 0; j < i && place.Located; ++j) {
            const TPlace& other = pendingPlaces_[j];
            if (other.Bucket == place.Bucket && other.Parent == place.Parent && other.Side == place.Side)
                place.Located = false;
        }
        // InsertLeaf reads place_ during this one insertion. It is cleared on both the normal and
        // the throwing path, so no later single insertion reads a stale place.
        place_ = &place;
        try {
            // The return value is not needed: batches are filled only with unique_ off, where
            // InsertLeaf never refuses.
            AddItemInTree(pending_[i]);
        } catch (...) {
            place_ = nullptr;
            throw;
        }
        place_ = nullptr;
    }
    count_ = inTrees_;
}

// Recomputes the bucket from the stored item's bytes; the deletes use it to reach the tree that
// holds the item.
uint32_t TXbBinaryTreeSorterAbstract::BucketOf(uint32_t number)
{
    return Hash(ItemAt(number));
}

// Gives a word whose unsigned order matches the key order on the bytes it covers, so differing
// prefixes decide a comparison without reading the items.
uint32_t TXbBinaryTreeSorterAbstract::PrefixOf(const uint8_t* item) const
{
    // For plainOrder_ < 0 the word is complemented, so the same < comparison yields descending
    // order.
    if (plainOrder_ != 0) {
        const uint32_t prefix = XbPlainKeyPrefix(item + 8, keySize_, prefixFrom_);
        return plainOrder_ > 0 ? prefix : ~prefix;
    }
    if (settings_.KeyPrefixMethod)
        return settings_.KeyPrefixMethod(item + 8, prefixFrom_);
    // Packs four key bytes from prefixFrom_ on, big-endian, counting bytes past keySize_ as 0.
    // Example: key bytes 0x41 0x42, keySize_ 2 and prefixFrom_ 0 give 0x41420000.
    uint32_t prefix = 0;
    for (int i = 0; i < 4; ++i) {
        const int at = prefixFrom_ + i;
        prefix = (prefix << 8) | (at < keySize_ ? item[8 + at] : 0u);
    }
    return prefix;
}

// Hangs the item as a new leaf of the bucket's tree and counts it. It returns false, leaving the
// tree unchanged, only when unique_ is set and an equal key is met. For batched items the prefix
// comes from place_, taken at AddItem time.
bool TXbBinaryTreeSorterAbstract::InsertLeaf(uint32_t number, uint32_t bucket)
{
    const uint8_t* item = ItemAt(number);
    const uint32_t prefix = place_ != nullptr ? place_->Prefix : prefixes_ ? PrefixOf(item) : 0;
    uint32_t parent = none_;
    uint32_t node = roots_[bucket];
    int result = 0;
    int keyResult = 0;
    // A found place is used when it has a parent, or when it was an empty root and the bucket is
    // still empty. A root gap that an earlier batch item has taken meanwhile falls through to a
    // full descent.
    if (place_ != nullptr && place_->Located && (place_->Parent != none_ || node == none_)) {
        // The gap the batch's descent found next to its parent is still this item's gap. A
        // rotation since may have moved the gap's empty link: it is then at the near end of the
        // subtree that now hangs there.
        parent = place_->Parent;
        result = place_->Side;
        if (parent != none_) {
            // Example: the gap was node 7's left link, but a rotation has hung node 4 there. The
            // gap between 7 and its predecessor is now the right link of the rightmost node under
            // 4, so the item goes there with side 1.
            if (result < 0 && left_[parent] != none_) {
                parent = left_[parent];
                while (right_[parent] != none_)
                    parent = right_[parent];
                result = 1;
            } else if (result > 0 && right_[parent] != none_) {
                parent = right_[parent];
                while (left_[parent] != none_)
                    parent = left_[parent];
                result = -1;
            }
        }
        node = none_;
    }
    while (node != none_) {
        parent = node;
        const uint32_t other = prefix_[node];
        if (prefixes_ && prefix != other) {
            // The keys differ within the prefix: its bytes decide without reading the item.
            result = prefix < other ? -1 : 1;
        } else {
            result = CompareItems(item, ItemAt(node), keyResult);
            // Refusal looks at keyResult, not at the result that steers the descent.
            if (keyResult == 0 && unique_)
                return false;
        }
        // A result of 0 goes right, so an equal key lands after the items before it.
        node = result < 0 ? left_[node] : right_[node];
    }
    // All four record fields are written, so nothing left from an earlier use of the slot
    // survives.
    prefix_[number] = prefix;
    left_[number] = none_;
    right_[number] = none_;
    parent_[number] = parent;
    if (parent == none_)
        roots_[bucket] = number;
    else if (result < 0)
        left_[parent] = number;
    else
        right_[parent] = number;
    ++inTrees_;
    return true;
}

// Lifts x's right child y into x's place. x becomes y's left child, and y's former left subtree
// becomes x's right. The in-order sequence is unchanged. x must have a right child; the bucket is
// needed only when x was the root.
void TXbBinaryTreeSorterAbstract::RotateLeft(uint32_t bucket, uint32_t x) noexcept
{
    const uint32_t y = right_[x];
    right_[x] = left_[y];
    if (left_[y] != none_)
        parent_[left_[y]] = x;
    parent_[y] = parent_[x];
    if (parent_[x] == none_)
        roots_[bucket] = y;
    else if (x == left_[parent_[x]])
        left_[parent_[x]] = y;
    else
        right_[parent_[x]] = y;
    left_[y] = x;
    parent_[x] = y;
}

// Mirror of RotateLeft: x's left child moves up, so x must have a left child.
void TXbBinaryTreeSorterAbstract::RotateRight(uint32_t bucket, uint32_t x) noexcept
{
    const uint32_t y = left_[x];
    left_[x] = right_[y];
    if (right_[y] != none_)
        parent_[right_[y]] = x;
    parent_[y] = parent_[x];
    if (parent_[x] == none_)
        roots_[bucket] = y;
    else if (x == right_[parent_[x]])
        right_[parent_[x]] = y;
    else
        left_[parent_[x]] = y;
    right_[y] = x;
    parent_[x] = y;
}

// Puts `with` into node's place under node's parent, or as the bucket root, and leaves node's own
// links as they were. `with` may be none_; the none record's parent is then written, and the
// deletes reset it afterwards.
void TXbBinaryTreeSorterAbstract::Transplant(uint32_t bucket, uint32_t node, uint32_t with) noexcept
{
    const uint32_t parent = parent_[node];
    if (parent == none_)
        roots_[bucket] = with;
    else if (node == left_[parent])
        left_[parent] = with;
    else
        right_[parent] = with;
    parent_[with] = parent;
}

// Follows left links to the smallest item of the subtree; node must be a real item.
uint32_t TXbBinaryTreeSorterAbstract::Minimum(uint32_t node) const noexcept
{
    while (left_[node] != none_)
        node = left_[node];
    return node;
}

// Merges pending items, then writes every item number into the sort array in key order. Buckets go
// in the order of their root items, and each tree is read by an in-order walk, so equal keys come
// out in arrival order.
void TXbBinaryTreeSorterAbstract::Sort()
{
    FlushPending();
    // Buckets in the order of their keys: each holds one key range, so any item stands for it.
    std::vector<uint32_t> buckets;
    for (uint32_t bucket = 0; bucket < bucketCount_; ++bucket)
        if (roots_[bucket] != none_)
            buckets.push_back(bucket);
    std::sort(buckets.begin(), buckets.end(), [this](uint32_t a, uint32_t b) {
        int keyResult = 0;
        return CompareItems(ItemAt(roots_[a]), ItemAt(roots_[b]), keyResult) < 0;
    });
    uint32_t* order = SortArrayData();
    int32_t written = 0;
    for (uint32_t bucket : buckets) {
        // In-order walk through the parent links.
        uint32_t node = Minimum(roots_[bucket]);
        // Walks without a stack: after a node comes the minimum of its right subtree, or else the
        // first ancestor reached from its left side. Climbing past the root gives none_, which
        // ends the bucket.
        while (node != none_) {
            order[written++] = node;
            if (right_[node] != none_) {
                node = Minimum(right_[node]);
            } else {
                uint32_t parent = parent_[node];
                while (parent != none_ && node == right_[parent]) {
                    node = parent;
                    parent = parent_[parent];
                }
                node = parent;
            }
        }
    }
    // count_ becomes the number written, which equals inTrees_ after the flush; position_ starts
    // at the first item.
    count_ = written;
    position_ = 0;
}

// Returns true with a null item when nothing is sorted. Otherwise it returns false with the last
// item of the Sort order and leaves position_ on it.
bool TXbBinaryTreeSorterAbstract::GetLastSortItem(const uint8_t*& item)
{
    if (count_ <= 0) {
        item = nullptr;
        return true;
    }
    position_ = count_ - 1;
    item = ItemAt(SortArrayData()[position_]);
    return false;
}

// Returns the greatest depth over all buckets, a root counting 1 and an empty sorter 0. The
// explicit stack keeps a chain-shaped plain tree from deep recursion.
int TXbBinaryTreeSorterAbstract::Height()
{
    FlushPending();
    int tallest = 0;
    std::vector<std::pair<uint32_t, int>> stack;
    for (uint32_t bucket = 0; bucket < bucketCount_; ++bucket) {
        if (roots_[bucket] == none_)
            continue;
        stack.push_back({roots_[bucket], 1});
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            tallest = std::max(tallest, depth);
            if (left_[node] != none_)
                stack.push_back({left_[node], depth + 1});
            if (right_[node] != none_)
                stack.push_back({right_[node], depth + 1});
        }
    }
    return tallest;
}

// ---- plain binary tree

bool TXbBinaryTreeSorter::AddItemInTree(uint32_t number)
{
    // The plain tree is never rebalanced: items arriving in key order make a chain as tall as the
    // item count.
    return InsertLeaf(number, NewItemBucket(number));
}

// Flushes first, so the item and all its neighbours are linked. A node with at most one child is
// replaced by that child. A node with two children is replaced by its successor y, the smallest
// item of its right subtree.
void TXbBinaryTreeSorter::DeleteItemFromTree(uint32_t number)
{
    FlushPending();
    const uint32_t bucket = BucketOf(number);
    const uint32_t z = number;
    if (left_[z] == none_) {
        Transplant(bucket, z, right_[z]);
    } else if (right_[z] == none_) {
        Transplant(bucket, z, left_[z]);
    } else {
        const uint32_t y = Minimum(right_[z]);
        // If y lies deeper than z's right child, y is first replaced by its right subtree and then
        // takes over z's right subtree. z's left subtree always moves to y.
        if (parent_[y] != z) {
            Transplant(bucket, y, right_[y]);
            right_[y] = right_[z];
            parent_[right_[y]] = y;
        }
        Transplant(bucket, z, y);
        left_[y] = left_[z];
        parent_[left_[y]] = y;
    }
    // A Transplant with none_ may have written the none record's parent.
    parent_[none_] = none_;
    --inTrees_;
    count_ = inTrees_;
}

// ---- red-black tree (1 red, 0 black)

bool TXbRedBlackTreeSorter::AddItemInTree(uint32_t number)
{
    const uint32_t bucket = NewItemBucket(number);
    if (!InsertLeaf(number, bucket))
        return false;
    uint32_t z = number;
    // A new leaf starts red (1); the loop then repairs a red parent above a red child.
    marks_[z] = 1;
    // The root's parent is none_, whose mark is kept at 0, so the loop ends at the root at the
    // latest.
    while (IsRed(parent_[z])) {
        const uint32_t p = parent_[z];
        const uint32_t g = parent_[p];
        if (p == left_[g]) {
            const uint32_t uncle = right_[g];
            // Red uncle: parent and uncle turn black, the grandparent turns red, and the check
            // moves two levels up.
            if (IsRed(uncle)) {
                marks_[p] = 0;
                marks_[uncle] = 0;
                marks_[g] = 1;
                z = g;
            } else {
                // Inner child: a rotation at the parent turns it into an outer child, and z now
                // names the former parent.
                if (z == right_[p]) {
                    z = p;
                    RotateLeft(bucket, z);
                }
                // Parent black, grandparent red, then a rotation at the grandparent. The black
                // parent now tops the subtree, so the loop ends.
                marks_[parent_[z]] = 0;
                marks_[parent_[parent_[z]]] = 1;
                RotateRight(bucket, parent_[parent_[z]]);
            }
        } else {
            const uint32_t uncle = left_[g];
            if (IsRed(uncle)) {
                marks_[p] = 0;
                marks_[uncle] = 0;
                marks_[g] = 1;
                z = g;
            } else {
                if (z == left_[p]) {
                    z = p;
                    RotateRight(bucket, z);
                }
                marks_[parent_[z]] = 0;
                marks_[parent_[parent_[z]]] = 1;
                RotateLeft(bucket, parent_[parent_[z]]);
            }
        }
    }
    // A recolouring that climbed to the root may have left it red.
    marks_[roots_[bucket]] = 0;
    return true;
}

// Unlinks as the plain tree does. It tracks y, the node that leaves its position, and
// removedColour, its colour. x is the node that takes y's old place, possibly the none entry.
void TXbRedBlackTreeSorter::DeleteItemFromTree(uint32_t number)
{
    FlushPending();
    const uint32_t bucket = BucketOf(number);
    const uint32_t z = number;
    uint32_t y = z;
    uint8_t removedColour = marks_[y];
    uint32_t x;
    if (left_[z] == none_) {
        x = right_[z];
        Transplant(bucket, z, right_[z]);
    } else if (right_[z] == none_) {
        x = left_[z];
        Transplant(bucket, z, left_[z]);
    } else {
        y = Minimum(right_[z]);
        removedColour = marks_[y];
        x = right_[y];
        if (parent_[y] == z) {
            // Even when x is none_, its parent must be y, so the loop below can reach x's parent
            // and sibling.
            parent_[x] = y;
        } else {
            Transplant(bucket, y, right_[y]);
            right_[y] = right_[z];
            parent_[right_[y]] = y;
        }
        Transplant(bucket, z, y);
        left_[y] = left_[z];
        parent_[left_[y]] = y;
        // y takes z's colour, so only the colour of y's old position can go missing.
        marks_[y] = marks_[z];
    }
    // Removing a red node keeps every black height. Removing a black one leaves x's side one black
    // short, which the loop moves up or absorbs.
    if (removedColour == 0) {
        while (x != roots_[bucket] && !IsRed(x)) {
            const uint32_t p = parent_[x];
            if (x == left_[p]) {
                uint32_t w = right_[p];
                // Red sibling: rotating it above p gives x a black sibling.
                if (IsRed(w)) {
                    marks_[w] = 0;
                    marks_[p] = 1;
                    RotateLeft(bucket, p);
                    w = right_[parent_[x]];
                }
                // Both of w's children black: w turns red, taking one black from its side too, and
                // the shortage moves up to p.
                if (!IsRed(left_[w]) && !IsRed(right_[w])) {
                    marks_[w] = 1;
                    x = parent_[x];
                } else {
                    // Only w's near child red: a rotation at w makes its far child red.
                    if (!IsRed(right_[w])) {
                        marks_[left_[w]] = 0;
                        marks_[w] = 1;
                        RotateRight(bucket, w);
                        w = right_[parent_[x]];
                    }
                    // Far child red: the rotation at p adds a black on x's side, and setting x to
                    // the root ends the loop.
                    marks_[w] = marks_[parent_[x]];
                    marks_[parent_[x]] = 0;
                    marks_[right_[w]] = 0;
                    RotateLeft(bucket, parent_[x]);
                    x = roots_[bucket];
                }
            } else {
                uint32_t w = left_[p];
                if (IsRed(w)) {
                    marks_[w] = 0;
                    marks_[p] = 1;
                    RotateRight(bucket, p);
                    w = left_[parent_[x]];
                }
                if (!IsRed(right_[w]) && !IsRed(left_[w])) {
                    marks_[w] = 1;
                    x = parent_[x];
                } else {
                    if (!IsRed(left_[w])) {
                        marks_[right_[w]] = 0;
                        marks_[w] = 1;
                        RotateLeft(bucket, w);
                        w = left_[parent_[x]];
                    }
                    marks_[w] = marks_[parent_[x]];
                    marks_[parent_[x]] = 0;
                    marks_[left_[w]] = 0;
                    RotateRight(bucket, parent_[x]);
                    x = roots_[bucket];
                }
            }
        }
        // A red x also ends the loop; painting it black restores the missing black.
        marks_[x] = 0;
    }
    // The "none" entry served as a stand-in leaf; it stays black and unlinked.
    marks_[none_] = 0;
    parent_[none_] = none_;
    --inTrees_;
    count_ = inTrees_;
}

// ---- AVL tree (balance = right height - left height)

uint32_t TXbAVLTreeSorter::Rebalance(uint32_t bucket, uint32_t node, bool& heightChanged, const char* where)
{
    const int balance = Balance(node);
    if (balance == 2) {
        const uint32_t r = right_[node];
        const int rb = Balance(r);
        if (rb < -1 || rb > 1)
            throw Exception(std::string("TXbAVLTreeSorter.") + where + ": Illegal range of balance factor!");
        // Right child balanced or right-heavy: one left rotation. Balance 0 leaves node at 1, r at
        // -1 and the height unchanged; balance 1 leaves both at 0.
        if (rb >= 0) {
            RotateLeft(bucket, node);
            if (rb == 0) {
                SetBalance(node, 1);
                SetBalance(r, -1);
                heightChanged = false;
            } else {
                SetBalance(node, 0);
                SetBalance(r, 0);
                heightChanged = true;
            }
            return r;
        }
        // Right child left-heavy: two rotations lift rl, and its old balance sets the others. rlb
        // 1 gives node -1 and r 0; rlb -1 gives node 0 and r 1; rlb 0 gives both 0.
        const uint32_t rl = left_[r];
        const int rlb = Balance(rl);
        RotateRight(bucket, r);
        RotateLeft(bucket, node);
        SetBalance(node, rlb == 1 ? -1 : 0);
        SetBalance(r, rlb == -1 ? 1 : 0);
        SetBalance(rl, 0);
        heightChanged = true;
        return rl;
    }
    // Mirror for a left-heavy node.
    if (balance == -2) {
        const uint32_t l = left_[node];
        const int lb = Balance(l);
        if (lb < -1 || lb > 1)
            throw Exception(std::string("TXbAVLTreeSorter.") + where + ": Illegal range of balance factor!");
        if (lb <= 0) {
            RotateRight(bucket, node);
            if (lb == 0) {
                SetBalance(node, -1);
                SetBalance(l, 1);
                heightChanged = false;
            } else {
                SetBalance(node, 0);
                SetBalance(l, 0);
                heightChanged = true;
            }
            return l;
        }
        const uint32_t lr = right_[l];
        const int lrb = Balance(lr);
        RotateLeft(bucket, l);
        RotateRight(bucket, node);
        SetBalance(node, lrb == -1 ? 1 : 0);
        SetBalance(l, lrb == 1 ? -1 : 0);
        SetBalance(lr, 0);
        heightChanged = true;
        return lr;
    }
    throw Exception(std::string("TXbAVLTreeSorter.") + where + ": Illegal range of balance factor!");
}

// Retraces from the new leaf upwards. Each ancestor's balance gets -1 or 1 for the side the grown
// subtree is on.
bool TXbAVLTreeSorter::AddItemInTree(uint32_t number)
{
    const uint32_t bucket = NewItemBucket(number);
    if (!InsertLeaf(number, bucket))
        return false;
    SetBalance(number, 0);
    uint32_t child = number;
    uint32_t node = parent_[number];
    while (node != none_) {
        const int balance = Balance(node) + (child == left_[node] ? -1 : 1);
        // Balance back to 0: the subtree's height is unchanged, so nothing above changes.
        if (balance == 0) {
            SetBalance(node, 0);
            break;
        }
        // Balance of ±1: this subtree grew by one level, so its parent is checked next.
        if (balance == 1 || balance == -1) {
            SetBalance(node, balance);
            child = node;
            node = parent_[node];
            continue;
        }
        if (balance != 2 && balance != -2)
            throw Exception("TXbAVLTreeSorter.AddItemInTree: Illegal range of balance factor!");
        // After an insertion, one rebalance returns the subtree to its old height, so the retrace
        // ends. Example: a node at 1 whose right side grows reaches 2 and is rotated.
        SetBalance(node, balance);
        bool heightChanged = false;
        Rebalance(bucket, node, heightChanged, "AddItemInTree");
        break;
    }
    return true;
}

// Unlinks as the plain tree does, then retraces from the lowest node whose subtree shrank.
void TXbAVLTreeSorter::DeleteItemFromTree(uint32_t number)
{
    FlushPending();
    const uint32_t bucket = BucketOf(number);
    const uint32_t z = number;
    // Where the retrace starts: the node whose subtree on `leftSide` lost one level.
    uint32_t node;
    bool leftSide;
    if (left_[z] != none_ && right_[z] != none_) {
        const uint32_t y = Minimum(right_[z]);
        if (parent_[y] == z) {
            // y moves up into z's place and keeps its right subtree.
            node = y;
            leftSide = false;
        } else {
            // y's old parent lost its left child y, which is replaced by y's right subtree.
            node = parent_[y];
            leftSide = true;
            Transplant(bucket, y, right_[y]);
            right_[y] = right_[z];
            parent_[right_[y]] = y;
        }
        Transplant(bucket, z, y);
        left_[y] = left_[z];
        parent_[left_[y]] = y;
        // y takes z's balance; from here the retrace accounts for the level y's side lost.
        SetBalance(y, Balance(z));
    } else {
        node = parent_[z];
        // The side is found before Transplant, since afterwards the link holds the replacement,
        // possibly none_.
        leftSide = node != none_ && z == left_[node];
        Transplant(bucket, z, left_[z] != none_ ? left_[z] : right_[z]);
    }
    parent_[none_] = none_;
    while (node != none_) {
        // A shrunk left side moves the balance by 1 towards the right; a shrunk right side moves
        // it by -1.
        const int balance = Balance(node) + (leftSide ? 1 : -1);
        uint32_t top = node;
        // From 0 to ±1: the height is unchanged, so the retrace stops.
        if (balance == 1 || balance == -1) {
            SetBalance(node, balance);
            break;
        }
        // From ±1 to 0: the subtree shrank by one level, so its parent is checked.
        if (balance == 0) {
            SetBalance(node, 0);
        } else {
            if (balance != 2 && balance != -2)
                throw Exception("TXbAVLTreeSorter.DeleteItemFromTree: Illegal range of balance factor!");
            SetBalance(node, balance);
            bool heightChanged = false;
            // After a rotation over a balanced child the height stays, which ends the retrace.
            // Otherwise the retrace continues above the new top.
            top = Rebalance(bucket, node, heightChanged, "DeleteItemFromTree");
            if (!heightChanged)
                break;
        }
        const uint32_t parent = parent_[top];
        if (parent == none_)
            break;
        leftSide = top == left_[parent];
        node = parent;
    }
    --inTrees_;
    count_ = inTrees_;
}
