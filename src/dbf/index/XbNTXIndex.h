#pragma once
// TXbNTXIndex: the index of a table over one NTX file. It binds to the file through the table's
// index definitions (a bag with its single order), reads and caches pages, evaluates and
// compares keys, searches and walks the B-tree in both directions, restricts the table to a key
// range and fills the table's read-ahead window in key order.
//
// Keys have two forms: the display form the key expression yields and the stored form the pages
// hold (translated to the OEM code page through the table's OEM translation when KeyTranslate is
// on). Every comparison runs on stored forms; the position keeps its key in stored form and
// hands out the display form.

#include "dbf/XbDBFFormat.h"
#include "dbf/XbDBFIndexes.h"
#include "dbf/XbDBFParser.h"
#include "dbf/index/XbDBFSorters.h"
#include "dbf/index/XbNTXBuffers.h"
#include "dbf/index/XbNTXFormat.h"
#include "dbf/index/XbNTXHashTypes.h"
#include "dbf/index/XbNTXRebuildFile.h"
#include "dbf/index/XbPlainKeyOrder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TXbNTXBag;
class TXbNTXIndex;
class TXbNTXUpdater;
class TXbNTXWalk;

// The byte of the index file locked under each lock protocol; false (no lock) for lpNone.
bool IndexLockOffset(LockProtocolType protocol, uint64_t& offset);

// Where a walk stands in the tree: the page and slot of every level from the root down (the
// item at the last level, the child descended through above it) and the item reached.
struct TXbNTXWalkPlace {
    struct TEntry {
        uint32_t Page;
        int Slot;
    };
    std::vector<TEntry> Path;
    std::string Key;  // stored form
    uint32_t RecNo = 0;
    // The cache entry of the last level's page, while the cache's blocks have not moved since
    // (TXbNTXBuffers::Moves): steps within that page need no look-up.
    TXbNTXNode* LastNode = nullptr;
    uint64_t LastNodeMoves = 0;
};

// How a key leaves the tree: with borrowing from and merging of neighbour pages, so that every
// page but the root stays at least half full; or without any rebalancing, freeing pages that
// become empty.
enum class TDeleteKeyStyle { dksClipper, dksApolloHalcyon };
class TXbNTXOrder;

// The key range of an index: the table shows only records whose keys lie between LoKey and
// HiKey (display form; either may be a prefix shorter than the key size).
class TXbNTXRange : public TPersistent {
public:
    explicit TXbNTXRange(TXbNTXIndex* index) : index_(index) {}
    const char* ClassName() const noexcept override { return "TXbNTXRange"; }
    // Copies HiKey, LoKey, then Active.
    void Assign(const TPersistent& source) override;

    std::string LoKey;
    std::string HiKey;
    bool Active() const noexcept { return active_; }
    // Stores the value, makes the index the active index of its table and, when the value
    // changed, moves the open table to its first record.
    void SetActive(bool value);

private:
    TXbNTXIndex* index_;
    bool active_ = false;
};

class TXbNTXIndex : public TIndex {
    // Index builds read the header and the collation while the index is closed.
    friend class TXbNTXIndexBuilder;

public:
    explicit TXbNTXIndex(TCollection& collection);
    ~TXbNTXIndex() override;
    const char* ClassName() const noexcept override { return "TXbNTXIndex"; }
    // Copies the Name and the NTXFileName.
    void Assign(const TPersistent& source) override;

    // ---- published properties
    const std::string& NTXFileName() const noexcept { return ntxFileName_; }
    // Also sets the index Name to the file name without folder, cut before its first ".".
    void SetNTXFileName(const std::string& value);
    const std::string& KeyExpresion() const noexcept { return keyExpresion_; }
    // A text with a character below 32 is taken as empty; parsed at once when the index is open.
    void SetKeyExpresion(const std::string& value);
    const std::string& ForExpresion() const noexcept { return forExpresion_; }
    void SetForExpresion(const std::string& value);
    bool KeyTranslate = true;
    // While open: the header's flags; while closed: the index's own values.
    bool Unique() const noexcept;
    void SetUnique(bool value) noexcept { unique_ = value; }
    bool Desc() const noexcept;
    void SetDesc(bool value) noexcept { desc_ = value; }
    // While open: the header's order name (the index Name when empty); while closed: its own
    // value. Setting it while open writes at most 8 characters into the header and names the
    // index after them.
    std::string Order() const;
    void SetOrder(const std::string& value);
    TCLIPPER_VERSION ClipperVer = TCLIPPER_VERSION::v500;
    TDeleteKeyStyle DeleteKeyStyle = TDeleteKeyStyle::dksClipper;
    // A temporary index: closing it deletes its file and takes it out of the table's Indexes.
    bool Temp = false;
    TXbNTXRange& NTXRange() noexcept { return *range_; }
    void SetNTXRange(const TXbNTXRange& value) { range_->Assign(value); }
    TXbCreateIndexEvent OnCreateIndex;
    TXbSubIndexEvent OnSubIndex;
    TXbEvaluateKeyEvent OnEvaluteKey;
    TXbEvaluateForEvent OnEvaluteFor;
    TXbCompareKeysEvent OnCompareKeys;
    // Kept for form descriptions that set it; nothing calls it.
    TXbSubIndexEvent OnSubNtx;

    // ---- binding, open and close
    // The bag of DBFIndexDefs the index belongs to (found by BagName or by file name), added
    // when there is none.
    TXbDBFIndexBag* DefineBag();
    // Opens the bag and picks the order of the wanted name.
    void DefineBagAndOrder();
    TXbDBFIndexBag* IndexBag() const noexcept override;
    TXbDBFOrder* IndexOrder() const noexcept override;
    bool IsSameIndex(const TIndex& other) const override;
    // Raises for a file that is not NTX ("TXbNTXIndex.Open: File ... is not NTX file") or
    // whose header is damaged; the index then stays closed.
    bool Open() override;
    void CloseIndex() noexcept override;
    bool IsOpen() const override;
    bool Lost() const noexcept override { return lost_ && !IsOpen(); }
    bool Usable() override;
    const TXbNTXHeader& Header() const noexcept { return header_; }
    TXbNTXBuffers& Cache() noexcept { return cache_; }

    // ---- keys
    std::string EvaluateKey() override;
    bool EvaluateFor() override;
    int CountKeyFields(const std::vector<std::string>& fieldNames) override;
    // Display form <-> stored form (KeyTranslate through the table's OEM translation).
    std::string StoredKey(const std::string& key) { return TranslatedKey(key, true); }
    std::string DisplayKey(const std::string& key) { return TranslatedKey(key, false); }
    // Compares two stored keys over `length` bytes: OnCompareKeys, else collation weights, else
    // bytes up to a zero byte; negated for a descending index unless `ignoreDescend`.
    int CompareKeys(const char* a, const char* b, int length, bool ignoreDescend = false)
    {
        // The plain comparison here, where every search step can inline it.
        if (OnCompareKeys || weighted_)
            return CompareKeysBy(a, b, length, ignoreDescend);
        const int result =
            XbPlainKeyCompare(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), length);
        return header_.Descend && !ignoreDescend ? -result : result;
    }

    // ---- navigation and searches (XbNTXSeek.cpp)
    bool IsKeyRangeActive() override;
    TXbIndexNavigation First() override;
    TXbIndexNavigation Next() override;
    TXbIndexNavigation Prior() override;
    TXbIndexNavigation Last() override;
    std::string GetCurrentKey() override;
    uint32_t GetCurrentRecNo() override { return currentRecNo_; }
    void SyncWithRecord() override;
    void SyncWithKey(const std::string& key, uint32_t recNo) override;
    void SyncWithRecNo(uint32_t recNo) override;
    bool FindKey(const std::string& key, bool soft) override;
    bool FindKeyPartial(const std::string& key, bool soft, bool partial) override;
    uint32_t SeekKeyRecNo(const std::string& key, bool partial, bool soft) override;
    // The first item at or after the key (over min(key length, key size) bytes; with recNo,
    // equal keys of smaller record numbers skipped) that the table accepts; 0 when there is
    // none, when a whole-key search gets a shorter key, or when the key found differs and Soft
    // is off. Raises when the index lock is refused.
    uint32_t SeekKey(const std::string& key, bool partial, uint32_t recNo, bool soft) override;
    uint32_t SeekFieldValue(const std::string& fieldNames, const Variant& value, bool soft, bool partial) override;
    uint32_t SeekFieldValues(const std::string& fieldNames, const Variant& values, bool partial, bool soft) override;
    uint32_t SeekFieldConsts(const std::string& fieldNames, const std::vector<Variant>& values, bool partial, bool soft);
    uint32_t SeekCurrentKey(bool partial, bool soft) override;
    void ScanKeys(const std::string& lo, const std::string& hi) override;
    int FillFirstBuffer(uint32_t* numbers, int capacity, TXbIndexFillEnds* ends = nullptr) override;
    int FillLastBuffer(uint32_t* numbers, int capacity, TXbIndexFillEnds* ends = nullptr) override;
    int FillNextBuffer(uint32_t* numbers, int capacity, TXbIndexFillEnds* ends = nullptr) override;
    int FillPriorBuffer(uint32_t* numbers, int capacity, TXbIndexFillEnds* ends = nullptr) override;
    // The stored key and the record number of the position.
    std::string PositionMark() override;
    void GoToMark(const std::string& mark) override;
    TXbIndexNavigation Step(int direction, int32_t& recNo) override;
    TXbIndexNavigation FirstRecNo(int32_t& recNo) override;
    TXbIndexNavigation LastRecNo(int32_t& recNo) override;
    bool GoFirst() override;
    bool GoNext() override;
    bool GoPrior() override;
    bool GoLast() override;
    bool LastKey(std::string& key, int32_t& recNo) override;
    // The first item whose key equals `key` (stored form, whole key); with Soft and none equal,
    // the first item after it, or the last item when every key sorts before it. Sets the found
    // position; whether an equal key exists.
    bool FindExact(const std::string& storedKey, bool soft);
    // The last item whose key starts with `prefix` (stored form); with Soft and none, the first
    // item after the prefix. Sets the found position; whether one with the prefix exists.
    bool FindLastWithPrefix(const std::string& storedPrefix, bool soft);
    // The position becomes the given item (stored key).
    void SetPosition(const std::string& storedKey, uint32_t recNo) { SetCurrent(storedKey, recNo); }
    bool Found() const noexcept { return found_; }
    const std::string& FoundKey() const noexcept { return foundKey_; }
    uint32_t FoundRecNo() const noexcept { return foundRecNo_; }

    // ---- key range
    void SetKeyRangeEqual(const std::string& fieldNames, const Variant& values) override;
    void SetKeyRange(const std::string& fieldNames, const Variant& lowValues, const Variant& highValues) override;
    void CancelKeyRange() override;
    bool KeyInRange(const std::string& key) override;
    bool InKeyRange() override;

    // ---- lock and update
    // One byte of the index file at the offset of the table's lock protocol, tried WaitBusyRes
    // times; at once for an exclusive or deny-write table. Nested calls count. Outside an update
    // the header is read again: pages cached go when another user changed the file, damage
    // reported before holds only while the file still carries the mark, and a key definition
    // that another user's rebuild changed is taken on while this call raises (the step that
    // locked is refused before it read or wrote a page).
    bool LockIndex() override;
    void UnlockIndex() override;
    void StartIndexUpdate(bool releaseLock) override;
    void FinishIndexUpdate() override;
    bool IsUnique() override { return Unique(); }

    // ---- key insertion and deletion (XbNTXUpdate.cpp). Each change runs inside an update; a
    // call outside one brackets itself with StartIndexUpdate / FinishIndexUpdate (false when the
    // lock is refused). A change that fails half-way leaves the index marked damaged (on disk
    // and here) and raises.
    // Adds the key (display form) of record recNo unless the FOR condition rejects the current
    // record or a unique index already holds the key; whether it was added.
    bool AddKey(const std::string& key, uint32_t recNo) override;
    // Removes the item of that key (display form) and record number; whether it was there.
    bool RemoveKey(const std::string& key, uint32_t recNo) override;
    // Inserts one item (stored key) without the unique and FOR checks.
    void AddItem(const std::string& storedKey, uint32_t recNo);
    // A page for the tree (from the free list, else appended) and the way back onto the list.
    uint32_t NewPage();
    void FreePage(uint32_t offset);
    // Cuts the file to a fresh header and one empty root page.
    void EmptyIndex() override;
    // An insertion build into the open (new) file: emptied first, finished at the end.
    void BeginReindex();
    void EndReindex() noexcept;
    void PrepareRebuild(TProxyStream& packedTable, uint32_t records) override;
    void MarkRebuild() override;
    void CommitRebuild() override;
    void DiscardRebuild(bool tableReplaced) noexcept override;
    void BeginIndexChange() override;
    // Beside readers (a deny-write table), writes the change's pages and then the version that
    // replaces the mark; raises when that fails, the update abandoned.
    void EndIndexChange() override;
    // Rewrites every page under the index lock: deciphered with the table's cipher when that is
    // active, enciphered with `newCipher` when that is active. False when the lock is refused.
    bool ChangeCipher(TXbDBFCrypt& newCipher) override;
    void AbandonIndexUpdate() noexcept override;
    // An update failed half-way, or the file was found cut off in the middle of one: every
    // further use raises until the index is rebuilt (by this user, or by another: the next lock
    // finds the mark gone) or opened again.
    bool Damaged() const noexcept { return damaged_; }
    bool InUpdate() const noexcept { return inUpdate_; }
    bool HasForExpression() override { return hasFor_; }

    // ---- builds (XbNTXCreate.cpp). Each writes a new file beside the index file and puts it in
    // place when complete: renamed over the old one for a table opened exclusively (refused,
    // nothing changed, while another user holds the old file open through another table), else
    // copied into it under the index lock, which others may hold open (a rebuild then keeps the
    // file's key definition, or is refused). The index is then open, and active when asked.
    TXbHashTypeForTreeSorters HashTypeForTreeSorters = TXbHashTypeForTreeSorters::httsDefault;
    TXbMaxBitsInHashCode MaxBitsInHashCode = TXbMaxBitsInHashCode::mbhc32;
    // Always reads false; setting true builds the index at once (CreateIndex (true, 65536)).
    bool CreateNow() const noexcept { return false; }
    void SetCreateNow(bool value);
    // Batches of BufferBytes sorted in memory and inserted into the tree.
    void CreateIndex(bool activate, int bufferBytes = 65536);
    // One sort by the sorter class, written bottom-up; and its shortcuts.
    void CreateIndexUsingSorter(const TXbSorterClass* sorterClass, bool activate);
    void CreateIndexUsing8PathMergeSorter() { CreateIndexUsingSorter(&XbMerge8PathSorterClass, true); }
    void CreateIndexUsing4PathMergeSorter() { CreateIndexUsingSorter(&XbMerge4PathSorterClass, true); }
    void CreateIndexUsingMergeSorter(bool activate) { CreateIndexUsingSorter(&XbMergeSorterClass, activate); }
    void CreateIndexUsingTrieTreeSorter(bool activate) { CreateIndexUsingSorter(&XbTrieTreeSorterClass, activate); }
    void CreateIndexUsingAVLTreeSorter(bool activate) { CreateIndexUsingSorter(&XbAVLTreeSorterClass, activate); }
    void CreateIndexUsingRedBlackTreeSorter(bool activate)
    {
        CreateIndexUsingSorter(&XbRedBlackTreeSorterClass, activate);
    }
    void CreateIndexUsingBinaryTreeSorter(bool activate) { CreateIndexUsingSorter(&XbBinaryTreeSorterClass, activate); }
    void CreateIndexUsingQuickSorter(bool activate) { CreateIndexUsingSorter(&XbQuickSorterClass, activate); }
    // Sorted blocks of BlockBufferSize bytes in temporary files, merged pairwise.
    void CreateCompactIndex(int blockBufferSize, bool activate, bool tempInIndexFolder);
    // Builds the index again from the table (CreateIndex (activate, 65536)).
    void Reindex(bool activate);
    // The hash of a key (display form) by the key's result type.
    int32_t KeyHash(const std::string& key);

    // Checks the whole tree (every page, the key order across pages, the depth, pages met twice,
    // record numbers within the table); an empty text when it is sound, else the first fault
    // found. `keyCount` receives the number of keys.
    std::string ValidateTree(int64_t* keyCount = nullptr);
    // Calls `use` with the page at `offset` pinned; the page is checked on its first use since
    // it was read (a page outside the file or a damaged one raises the damaged-file message).
    template <class F>
    auto WithPage(uint32_t offset, F use);

private:
    friend class TXbNTXRange;
    friend class TXbNTXWalk;
    friend class TXbNTXUpdater;
    friend class TXbNTXSortedInserter;

    // Brackets one key change: the update (when none is running) and the damage mark on failure.
    template <class F>
    bool RunChange(F change);
    // Closes the index for a build that replaces its file (a temporary index keeps its file).
    void CloseForRebuild() noexcept;
    // Opens the index again after a build of it, failed or done, which closed it (or found it
    // lost). When that cannot be done the index is lost, keeping the definition the build used
    // as its own; with `raise` the open's error is raised then.
    void OpenAfterBuild(const TXbNTXHeader& definition, bool raise);
    // Writes the first header bytes with `version` in place of the held one.
    void WriteHeaderStart(uint16_t version, const char* operation);

    TXbNTXBag* FindBag(const std::string& wanted);
    std::string TranslatedKey(const std::string& key, bool toStored);
    // The key built from values of the named fields (partial: text fields not padded).
    std::string KeyFromValues(const std::string& fieldNames, const Variant& values, bool partial);
    std::string WantedOrderName() const;
    void ParseExpressions();
    // Open met a file marked as being changed: waits for a live writer under the lock; raises
    // the damaged-file message when the mark stays.
    void CheckUpdateFinished(TXbSmartDBF& table);
    // Raises the open's "is not NTX file" when the header read lacks the signature.
    void CheckSignature() const;
    // Counts one more change in the file's change count when others may hold the file (they
    // compare it on their next refresh); nothing for a table opened exclusively.
    void CountSharedChange(const char* operation);
    // Re-reads the header outside an update (see LockIndex).
    void RefreshHeader();
    // The header read (whole) says another key definition than the one held: the index takes it
    // on and raises; or raises without taking it when this table cannot evaluate it.
    void TakeDefinition(const uint8_t* bytes);
    // The lock byte of the index file itself (true at once without a lock protocol).
    bool LockIndexFile();
    // EndIndexChange when the last lock goes, where nothing can be raised: a failure leaves the
    // index damaged, reported by its next use.
    void EndUpdateBesideReaders() noexcept;
    void BuildCompareWeights();
    // Raises the damaged-file message.
    [[noreturn]] void RaiseDamaged(const std::string& what) const;
    void SetCurrent(const std::string& storedKey, uint32_t recNo);
    // The stored low (or high) bound of the active range; empty without a range.
    std::string RangeBound(bool high);
    // The key fitted to the key size (padded with blanks or cut).
    std::string FittedKey(std::string key) const;
    // CompareKeys through OnCompareKeys or the collation weights.
    int CompareKeysBy(const char* a, const char* b, int length, bool ignoreDescend);
    void ApplyRange();

    // Runs one move of a walk under the index lock. The move starts from the place the last
    // move left (`kept` true) when that still holds, else it must find its start by a search;
    // the position takes the item reached and the place is kept for the next move. Otherwise
    // the move reports `none` and the position stays.
    template <class F>
    TXbIndexNavigation MoveKept(const char* operation, TXbIndexNavigation none, F move);
    // The kept place can serve the next move: it was left on the current position, and nothing
    // has changed the tree or dropped a cached page since.
    bool KeptPlaceHolds() const noexcept
    {
        return keptValid_ && keptTreeStamp_ == treeStamp_ && keptCacheGeneration_ == cache_.Generation() &&
               keptPlace_.RecNo == currentRecNo_ && keptPlace_.Key == currentKey_;
    }
    // A fill of the table's window in the direction given, from where `start` puts the walk
    // (`kept` as for MoveKept).
    template <class F>
    int FillKept(const char* operation, bool forward, uint32_t* numbers, int capacity, TXbIndexFillEnds* ends,
                 F start);
    // Keeps the place a walk left in keptPlace_ (it holds while it stands on the position).
    void KeepPlace() noexcept;
    // A change of the tree is on its way: no kept place holds any more.
    void TreeChanges() noexcept { ++treeStamp_; }

    std::string ntxFileName_;
    std::string keyExpresion_;
    std::string forExpresion_;
    bool unique_ = false;
    bool desc_ = false;
    std::string order_;
    std::unique_ptr<TXbNTXRange> range_;

    TXbNTXBag* bag_ = nullptr;
    TXbNTXOrder* orderItem_ = nullptr;
    TXbNTXHeader header_;
    TXbNTXGeometry geometry_;
    std::unique_ptr<TXbDBFExprParser> keyParser_;
    std::unique_ptr<TXbDBFExprParser> forParser_;
    bool hasFor_ = false;
    TXbNTXBuffers cache_;
    // The depth of the leaves at the last insertion (-1: none yet).
    int leafDepth_ = -1;
    uint64_t fileEnd_ = 0;
    int lockDepth_ = 0;
    bool fileLocked_ = false;
    bool inUpdate_ = false;
    bool rebuilding_ = false;
    // A pack's rebuild: the new file, and whether the old one carries the mark.
    TXbNTXRebuildFile packedFile_;
    bool packMarked_ = false;
    // Weights of every stored key byte (the collation through the OEM form), or none.
    std::array<uint8_t, 256> compareWeights_{};
    bool weighted_ = false;
    // Something was written since the update began: the version advances when it ends.
    bool changed_ = false;
    // The file carries kNTXChangingVersion since this update began changing it.
    bool changeMarked_ = false;
    bool damaged_ = false;
    // The table alone writes the file but others may read it (deny-write): the index stays in
    // update mode while open, and each change is an update of its own under the lock byte, with
    // the mark set only until its pages are written (when its last lock goes).
    bool readersBeside_ = false;
    bool savedInUpdate_ = false;
    bool destroying_ = false;
    // See Lost.
    bool lost_ = false;

    // The place of the walk that reached the position (see KeptPlaceHolds), and what the tree
    // and the cache were when it was kept.
    TXbNTXWalkPlace keptPlace_;
    bool keptValid_ = false;
    uint64_t treeStamp_ = 0;
    uint64_t keptTreeStamp_ = 0;
    uint64_t keptCacheGeneration_ = 0;

    std::string currentKey_;  // stored form
    uint32_t currentRecNo_ = 0;
    std::string foundKey_;    // stored form
    uint32_t foundRecNo_ = 0;
    bool found_ = false;
};

// Inserts items that come in key order, as the batches of an insertion build do, into the tree
// of an index in update mode. Each item goes where AddItem would put it and changes the pages as
// AddItem would; only the way to its leaf is shorter. The pages on the way from the root to the
// last leaf found are kept as small tables of their keys (with the first eight bytes of each as
// a number where the plain order allows) and children. The next item, which sorts after the
// last, mostly lies among the keys of the same leaf's parent: a short scan forward from where
// the last one went gives its leaf; otherwise the way goes up to the first page whose keys lie on
// both sides of it and down again from there. Items are located some places ahead of their
// insertion, so that their leaves are asked for early and the waits for memory overlap. An item
// whose leaf is full, not in the cache or not checked goes the whole way through AddItem; when
// that splits pages, the tables are taken again.
class TXbNTXSortedInserter {
public:
    explicit TXbNTXSortedInserter(TXbNTXIndex& index);
    // Locates the leaf of an item that will be inserted later (after the items given before)
    // and asks the processor for it: its cache entry at once, its bytes when kPageAhead more
    // items have come. Items given a good many places ahead of their insertion (twice
    // kPageAhead) give the memory time to answer.
    void Ahead(const uint8_t* storedKey, uint32_t recNo);
    // Inserts the oldest item given to Ahead and not inserted yet (or, with none waiting, this
    // one). `storedKey` is that item's stored key of the key size.
    void Insert(const uint8_t* storedKey, uint32_t recNo);
    // Drops the oldest item given to Ahead and not inserted yet: it is not inserted.
    void Skip() noexcept
    {
        if (first_ < located_.size())
            ++first_;
    }

private:
    // The keys and children of one page on the way.
    struct TWindow {
        uint32_t Page = 0;
        int Count = 0;
        int Cursor = 0;
        std::vector<uint64_t> Prefixes;
        std::vector<const uint8_t*> Items;
        std::vector<uint32_t> Children;
    };
    struct TKey {
        const uint8_t* Key;
        uint32_t RecNo;
        uint64_t Prefix;
    };
    TKey KeyOf(const uint8_t* storedKey, uint32_t recNo) const noexcept;
    uint64_t PrefixOf(const uint8_t* storedKey) const noexcept;
    // <0, 0, >0: a page item against the key (key, then record number); the same for key i of
    // a table, decided by the prefixes where they differ.
    int Compare(const uint8_t* item, const TKey& key) const noexcept;
    int CompareAt(const TWindow& window, int i, const TKey& key) const noexcept;
    // The slot InsertPosition gives: 0 when the key sorts at or before slot 0, else the first
    // slot whose item sorts after it.
    int PositionIn(const TXbNTXPage& page, const TKey& key) const noexcept;
    int PositionIn(TWindow& window, const TKey& key) const noexcept;
    // A page in the cache and checked since it was read, or null.
    TXbNTXNode* CheckedNode(uint32_t offset) const noexcept;
    // The leaf the key goes into (0 when the way leaves the cached pages).
    uint32_t Locate(const TKey& key) noexcept;
    // Takes the table of the page at `offset` for level `level` of the way.
    bool Take(size_t level, uint32_t offset) noexcept;
    // Inserts into the leaf when it is one (in the cache and checked) with room.
    enum class TLeafInsert { Inserted, Full, NotALeaf };
    TLeafInsert InsertIntoLeaf(uint32_t offset, const TKey& key);

    TXbNTXIndex& index_;
    const TXbNTXGeometry& geometry_;
    bool plain_;
    bool descend_;
    // The way from the root to the last leaf's parent, good while nothing split and no cached
    // page moved since it was taken.
    std::vector<TWindow> way_;
    size_t levels_ = 0;
    uint64_t wayMoves_ = 0;
    uint64_t waySplits_ = 0;
    // Advances whenever an insertion split pages above a leaf.
    uint64_t splits_ = 0;
    // The leaves of the items given to Ahead (0: to be found at insertion), from first_ on.
    std::vector<uint32_t> located_;
    static constexpr size_t kPageAhead = 8;
    size_t first_ = 0;
    std::string item_;
};

template <class F>
auto TXbNTXIndex::WithPage(uint32_t offset, F use)
{
    if (!NTXPageOffsetValid(offset, fileEnd_))
        RaiseDamaged("page " + std::to_string(offset) + " outside the file");
    TXbNTXPageRef ref(cache_, offset);
    TXbNTXNode& node = ref.Node();
    if (!node.Checked) {
        const std::string fault = CheckNTXPage(node.Data(), geometry_, fileEnd_);
        if (!fault.empty())
            RaiseDamaged("page " + std::to_string(offset) + ": " + fault);
        node.Checked = true;
    }
    TXbNTXPage page(node.Data(), geometry_);
    return use(page);
}
