/*
 * A page cache for an NTX index file. It holds blocks of consecutive pages in `blocks_`, sorted by
 * start offset, and finds them through `byNumber_`, which is indexed by block number. GetNTXBuffer
 * pins a page and loads or reuses a block, Release unpins it, and MarkDirty flags a cached page.
 * Flash or FlushAll write the dirty pages back, and Clear drops every block without writing. Pages
 * are deciphered after each read and enciphered only on the way out, so cached bytes are always
 * plain. When a limit applies and the cache is full, the unpinned block with the lowest UseCount
 * is flushed and reused for the new pages.
 */
#include "dbf/index/XbNTXBuffers.h"

#include "dbf/XbDBFCrypt.h"
#include "dbf/XbDBFPrx.h"
#include "dbf/index/XbNTXFormat.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// SetPagesPerBlock clamps the block size to 1..510 pages.
constexpr int kMaxPagesPerBlock = 510;

}  // namespace

// Returns -1 only when the seek does not land on `offset`. Otherwise it returns whatever ReadBlock
// returns, which may be short near the end of the file; Load relies on that.
int64_t NTXReadAt(TProxyStream& stream, int64_t offset, void* buffer, int64_t count)
{
    if (stream.SeekTo(offset, 0) != offset)
        return -1;
    return stream.ReadBlock(buffer, count);
}

// True only when the seek lands and every byte is written.
bool NTXWriteAt(TProxyStream& stream, int64_t offset, const void* buffer, int64_t count)
{
    return stream.SeekTo(offset, 0) == offset && stream.WriteBlock(buffer, count) == count;
}

// ---- TXbNTXBuffer

TXbNTXBuffer::TXbNTXBuffer(uint32_t startOffset, int pageCount)
    : startOffset_(startOffset),
      memory_("TXbNTXBuffer", static_cast<size_t>(pageCount) * kNTXPageSize),
      nodes_(static_cast<size_t>(pageCount))
{
    // Each node points into the block's single allocation, so page i starts at i page sizes into
    // `memory_`.
    for (int i = 0; i < pageCount; ++i) {
        TXbNTXNode& node = nodes_[static_cast<size_t>(i)];
        node.Block = this;
        node.IndexInBlock = i;
        node.Page = memory_.Data() + static_cast<size_t>(i) * kNTXPageSize;
    }
    // Renumber gives every node its file offset and clears all flags.
    Renumber(startOffset);
}

bool TXbNTXBuffer::HasDirtyPage() const noexcept
{
    return std::any_of(nodes_.begin(), nodes_.end(), [](const TXbNTXNode& node) { return node.Dirty; });
}

// Dirty is cleared with the rest, so any dirty pages must be written before the block takes other
// offsets; GetNTXBuffer calls Flash first.
void TXbNTXBuffer::Renumber(uint32_t startOffset) noexcept
{
    startOffset_ = startOffset;
    for (TXbNTXNode& node : nodes_) {
        // With 4 pages per block starting at 8P (P being the page size), node 2 gets offset 10P.
        node.Offset = startOffset + static_cast<uint32_t>(node.IndexInBlock) * kNTXPageSize;
        node.Dirty = false;
        node.Checked = false;
        node.SlotsChecked = false;
    }
}

// ---- TXbNTXBuffers

void TXbNTXBuffers::SetPagesPerBlock(int pages)
{
    Clear();
    // Block numbers change with the block size.
    byNumber_.clear();
    // The table is emptied above because a block number is start offset divided by block size, so
    // every entry would point at the wrong block after the size changes.
    pagesPerBlock_ = std::clamp(pages, 1, kMaxPagesPerBlock);
    // 4 pages gives a shift of 2, and 6 pages gives -1, so BlockNumberOf falls back to division.
    pagesShift_ = std::has_single_bit(static_cast<unsigned>(pagesPerBlock_))
                      ? std::countr_zero(static_cast<unsigned>(pagesPerBlock_))
                      : -1;
}

void TXbNTXBuffers::ApplyLimits(TXbLimitIndexPages& limits, int halfPage, int64_t recordCount)
{
    SetPagesPerBlock(limits.PagesPerBuffer);
    LimitType = limits.LimitPagesType;
    switch (LimitType) {
    case TXbLimitBuffersType::lbtAuto: {
        // Example: halfPage 20 gives base 21. With 0 records, ln(100000)/ln(21) is about 3.78,
        // which rounds to 4, so BlockLimit is 12.
        const double base = static_cast<double>(std::max(halfPage, 1) + 1);
        const double levels = std::log(static_cast<double>(std::max<int64_t>(recordCount, 0) + 100000)) / std::log(base);
        BlockLimit = 3 * static_cast<int>(std::nearbyint(levels));
        // The computed limit is written back so the caller's settings show it.
        limits.LimitBuffers = BlockLimit;
        break;
    }
    // lbtUnlimited leaves BlockLimit untouched; GetNTXBuffer never evicts in that mode.
    case TXbLimitBuffersType::lbtLimited: BlockLimit = limits.LimitBuffers; break;
    case TXbLimitBuffersType::lbtUnlimited: break;
    }
}

int TXbNTXBuffers::EffectiveLimit() const noexcept
{
    int allowance = 0;
    if (LimitType == TXbLimitBuffersType::lbtAuto)
        allowance = static_cast<int>(kAutomaticAllowanceBytes / (static_cast<int64_t>(pagesPerBlock_) * kNTXPageSize));
    // The result is never below 1, even with a zero or negative BlockLimit.
    return std::max({BlockLimit, MinimumBlocks, allowance, 1});
}

uint32_t TXbNTXBuffers::BlockStartOf(uint32_t offset) const noexcept
{
    const uint32_t blockSize = static_cast<uint32_t>(pagesPerBlock_) * kNTXPageSize;
    // With 4 pages per block, an offset of 9P gives 9P/(4P) = 2 and so a start of 8P; an offset
    // inside a page maps to its block's start the same way.
    return offset / blockSize * blockSize;
}

bool TXbNTXBuffers::FindBlock(uint32_t start, size_t& index) const noexcept
{
    // `blocks_` stays sorted by start offset, so lower_bound gives either the block itself or the
    // slot where a new one keeps the order.
    const auto place = std::lower_bound(blocks_.begin(), blocks_.end(), start,
                                        [](const std::unique_ptr<TXbNTXBuffer>& block, uint32_t value) {
                                            return block->StartOffset() < value;
                                        });
    index = static_cast<size_t>(place - blocks_.begin());
    return place != blocks_.end() && (*place)->StartOffset() == start;
}

TXbNTXBuffer* TXbNTXBuffers::CachedBlock(uint32_t start) const noexcept
{
    const size_t number = start / (static_cast<uint32_t>(pagesPerBlock_) * kNTXPageSize);
    // The table stores each block's first node, so its Block field leads back to the block.
    // Numbers past the table's end read as not cached.
    return number < byNumber_.size() && byNumber_[number] != nullptr ? byNumber_[number]->Block : nullptr;
}

void TXbNTXBuffers::SetCachedBlock(uint32_t start, TXbNTXBuffer* block) noexcept
{
    const size_t number = start / (static_cast<uint32_t>(pagesPerBlock_) * kNTXPageSize);
    // A start beyond the table is silently not recorded; GetNTXBuffer grows the table before it
    // records a new block.
    if (number < byNumber_.size())
        byNumber_[number] = block != nullptr ? &block->Node(0) : nullptr;
}

TXbNTXNode& TXbNTXBuffers::GetNTXBuffer(uint32_t offset, bool read)
{
    const uint32_t start = BlockStartOf(offset);
    // This is the page's position inside its block, 0..pagesPerBlock_-1.
    const int pageIndex = static_cast<int>((offset - start) / kNTXPageSize);
    // A hit pins the block again and counts a use; each hit needs a matching Release.
    if (TXbNTXBuffer* cached = CachedBlock(start)) {
        ++cached->PinCount;
        ++cached->UseCount;
        return cached->Node(pageIndex);
    }
    // Room in the table first, so that nothing fails once the list has changed.
    const size_t number = start / (static_cast<uint32_t>(pagesPerBlock_) * kNTXPageSize);
    // The table at least doubles, so growing it for rising offsets costs amortized constant time.
    if (number >= byNumber_.size())
        byNumber_.resize(std::max(number + 1, byNumber_.size() * 2), nullptr);
    size_t index = 0;
    // The found place is used only when a new block is inserted; the eviction path sorts the
    // reused block itself.
    FindBlock(start, index);
    const bool limited = LimitType != TXbLimitBuffersType::lbtUnlimited;
    // Only once the cache holds as many blocks as EffectiveLimit allows is a block reused instead
    // of allocated.
    if (limited && static_cast<int>(blocks_.size()) >= EffectiveLimit()) {
        // The unpinned block used least often (the first among equals) takes the new pages.
        size_t victim = blocks_.size();
        for (size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i]->PinCount == 0 && (victim == blocks_.size() || blocks_[i]->UseCount < blocks_[victim]->UseCount))
                victim = i;
        if (victim == blocks_.size())
            throw Exception("TXbNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase LimitPages "
                            "property.");
        TXbNTXBuffer& block = *blocks_[victim];
        // The dirty pages still belong to the old offsets, so they go out before renumbering. If
        // Flash throws, the block keeps its old pages and table entry.
        Flash(block);
        // Node pointers handed out for the old pages now describe other pages; Moves lets holders
        // notice.
        ++moves_;
        SetCachedBlock(block.StartOffset(), nullptr);
        block.Renumber(start);
        block.PinCount = 1;
        block.UseCount = 1;
        // Moved to its sorted place by neighbour exchanges.
        size_t place = victim;
        // Only the reused block is out of place, so shifting it toward higher starts, then lower,
        // restores the order.
        while (place + 1 < blocks_.size() && blocks_[place + 1]->StartOffset() < start) {
            std::swap(blocks_[place], blocks_[place + 1]);
            ++place;
        }
        while (place > 0 && blocks_[place - 1]->StartOffset() > start) {
            std::swap(blocks_[place], blocks_[place - 1]);
            --place;
        }
        try {
            // If the read fails, the block holds nothing usable. Its old entry is already cleared
            // and the new one not yet set, so removing it from the list drops it entirely.
            Load(block, read);
        } catch (...) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(place));
            throw;
        }
        SetCachedBlock(start, &block);
        return block.Node(pageIndex);
    }
    // Load runs before the insert, so a failed read leaves the list unchanged and the unique_ptr
    // frees the block.
    auto made = std::make_unique<TXbNTXBuffer>(start, pagesPerBlock_);
    TXbNTXBuffer& block = *made;
    Load(block, read);
    block.PinCount = 1;
    block.UseCount = 1;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index), std::move(made));
    SetCachedBlock(start, &block);
    return block.Node(pageIndex);
}

void TXbNTXBuffers::Load(TXbNTXBuffer& block, bool read)
{
    // With read false the last page is skipped and stays zeroed, since it lies past the file's
    // current end.
    const int pages = read ? block.PageCount() : block.PageCount() - 1;
    std::memset(block.Memory(), 0, static_cast<size_t>(block.PageCount()) * kNTXPageSize);
    // With no stream attached, a block reads as all zeros.
    if (pages <= 0 || stream_ == nullptr)
        return;
    ++blockReads_;
    const int64_t got = NTXReadAt(*stream_, block.StartOffset(), block.Memory(), static_cast<int64_t>(pages) * kNTXPageSize);
    if (got < 0)
        throw Exception("TXbNTXBuffers.GetNTXBuffer: Read error " + NTXQuoted(stream_->FileName));
    // Only whole pages are deciphered; pages past the bytes read keep the zeros written above.
    const int whole = static_cast<int>(got / kNTXPageSize);
    // A page cut by the end of the file reads as zeros, not half-filled.
    if (got % kNTXPageSize != 0)
        std::memset(block.Memory() + static_cast<size_t>(whole) * kNTXPageSize, 0, static_cast<size_t>(got % kNTXPageSize));
    if (crypt_ != nullptr && crypt_->Active())
        for (int i = 0; i < whole; ++i)
            crypt_->Decrypt(block.Node(i).Offset, block.Node(i).Data(), kNTXPageSize);
}

void TXbNTXBuffers::Release(TXbNTXNode& node) noexcept
{
    // The count never goes below zero, even with extra Release calls.
    if (node.Block->PinCount > 0)
        --node.Block->PinCount;
}

void TXbNTXBuffers::MarkDirty(uint32_t offset) noexcept
{
    // Only a cached page can be marked; nothing is pinned or loaded, and a block not in the cache
    // is ignored.
    if (TXbNTXNode* node = PeekNode(offset))
        node->Dirty = true;
}

namespace {

// The first and the last dirty page of a block; false when none is dirty.
bool DirtyRun(TXbNTXBuffer& block, int& first, int& last) noexcept
{
    // These stay -1 when no page is dirty.
    first = -1;
    last = -1;
    for (int i = 0; i < block.PageCount(); ++i) {
        if (block.Node(i).Dirty) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first >= 0;
}

}  // namespace

void TXbNTXBuffers::Flash(TXbNTXBuffer& block)
{
    // After this check DirtyRun always finds a page, so the error below is raised only when no
    // stream is attached.
    if (!block.HasDirtyPage())
        return;
    int first = -1;
    int last = -1;
    if (!DirtyRun(block, first, last) || stream_ == nullptr)
        throw Exception("TXbNTXBuffers.Flash: Internal Error!");
    // Clean pages between the first and last dirty page are written too, with the bytes the cache
    // holds.
    const bool cipher = crypt_ != nullptr && crypt_->Active();
    // Pages are enciphered in place for the single write.
    if (cipher)
        for (int i = first; i <= last; ++i)
            crypt_->Encrypt(block.Node(i).Offset, block.Node(i).Data(), kNTXPageSize);
    const int64_t offset = block.Node(first).Offset;
    const int64_t bytes = static_cast<int64_t>(last - first + 1) * kNTXPageSize;
    const bool written = NTXWriteAt(*stream_, offset, block.Node(first).Data(), bytes);
    // They are deciphered back even when the write failed, so the cache keeps plain pages.
    if (cipher)
        for (int i = first; i <= last; ++i)
            crypt_->Decrypt(block.Node(i).Offset, block.Node(i).Data(), kNTXPageSize);
    // On failure every Dirty flag stays set, so a later flush can try again.
    if (!written)
        throw Exception("TXbNTXBuffers.Flash: Write error " + NTXQuoted(stream_->FileName));
    for (int i = 0; i < block.PageCount(); ++i)
        block.Node(i).Dirty = false;
}

void TXbNTXBuffers::FlushAll()
{
    // Blocks whose runs of dirty pages continue one another in the file (a build dirties every
    // page) go out in one write of up to kFlushPages pages, copied (and enciphered) into a
    // buffer; a run alone is written from its block as Flash writes it. The file gets the same
    // bytes either way.
    size_t next = 0;
    while (next < blocks_.size()) {
        int first = 0;
        int last = 0;
        if (!DirtyRun(*blocks_[next], first, last)) {
            ++next;
            continue;
        }
        // How far the run goes on into the following blocks: while it ends where the next
        // block starts and that block's pages are dirty from its first on.
        size_t end = next + 1;
        int pages = last - first + 1;
        uint32_t runEnd = blocks_[next]->Node(last).Offset + kNTXPageSize;
        while (end < blocks_.size()) {
            TXbNTXBuffer& block = *blocks_[end];
            int blockFirst = 0;
            int blockLast = 0;
            // A block joins the run only if its dirty pages start at page 0, it begins exactly
            // where the run ends, and the total stays within kFlushPages. A first block whose own
            // run reaches kFlushPages pages is therefore always written by Flash.
            if (!DirtyRun(block, blockFirst, blockLast) || blockFirst != 0 || block.StartOffset() != runEnd ||
                pages + blockLast + 1 > kFlushPages)
                break;
            pages += blockLast + 1;
            runEnd = block.Node(blockLast).Offset + kNTXPageSize;
            ++end;
        }
        // Nothing followed on, so the block is written from its own memory.
        if (end == next + 1) {
            Flash(*blocks_[next]);
            ++next;
            continue;
        }
        if (stream_ == nullptr)
            throw Exception("TXbNTXBuffers.Flash: Internal Error!");
        // Runs merged here never exceed kFlushPages pages, so the buffer always holds them.
        flushBuffer_.resize(static_cast<size_t>(kFlushPages) * kNTXPageSize);
        const uint32_t runStart = blocks_[next]->Node(first).Offset;
        const bool cipher = crypt_ != nullptr && crypt_->Active();
        uint8_t* place = flushBuffer_.data();
        for (size_t b = next; b < end; ++b) {
            TXbNTXBuffer& block = *blocks_[b];
            int blockFirst = 0;
            int blockLast = 0;
            DirtyRun(block, blockFirst, blockLast);
            // The first block starts at its first dirty page; every later block starts at page 0,
            // as the joining test required.
            for (int i = b == next ? first : 0; i <= blockLast; ++i, place += kNTXPageSize) {
                std::memcpy(place, block.Node(i).Data(), kNTXPageSize);
                if (cipher)
                    crypt_->Encrypt(block.Node(i).Offset, place, kNTXPageSize);
            }
        }
        // On failure the Dirty flags stay set for every block in the run.
        if (!NTXWriteAt(*stream_, runStart, flushBuffer_.data(), static_cast<int64_t>(pages) * kNTXPageSize))
            throw Exception("TXbNTXBuffers.Flash: Write error " + NTXQuoted(stream_->FileName));
        for (size_t b = next; b < end; ++b)
            for (int i = 0; i < blocks_[b]->PageCount(); ++i)
                blocks_[b]->Node(i).Dirty = false;
        // The next pass starts at the first block the run did not take.
        next = end;
    }
}

void TXbNTXBuffers::Clear() noexcept
{
    // The table keeps its size (a cache cleared between searches refills the same range): only
    // the entries of the blocks that go are emptied.
    for (const std::unique_ptr<TXbNTXBuffer>& block : blocks_)
        SetCachedBlock(block->StartOffset(), nullptr);
    // The memory manager keeps its blocks in a table sorted by address and closes the gap each
    // release leaves. Released from the highest address down, each gap lies near the end of that
    // table, instead of most of the table moving once for every block.
    std::sort(blocks_.begin(), blocks_.end(),
              [](const std::unique_ptr<TXbNTXBuffer>& a, const std::unique_ptr<TXbNTXBuffer>& b) {
                  // Blocks are ordered by the address of their memory, so pop_back releases the
                  // highest address first.
                  return std::less<const uint8_t*>()(a->Memory(), b->Memory());
              });
    while (!blocks_.empty())
        blocks_.pop_back();
    // Both counters advance even when no block was held.
    ++generation_;
    ++moves_;
}
