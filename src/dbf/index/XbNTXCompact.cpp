// The bottom-up NTX writer and the run readers of the compact build.

#include "dbf/index/XbNTXCreate.h"

#include "dbf/XbDBFCrypt.h"
#include "dbf/XbDBFPrx.h"
#include "dbf/index/XbNTXBuffers.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct TPageItem {
    std::vector<uint8_t> Key;
    uint32_t RecNo = 0;
    uint32_t Child = 0;
};

// `rightmost` receives the child that follows the last key, which sits in slot Count().
std::vector<TPageItem> ItemsOf(const TXbNTXPage& page, int keySize, uint32_t& rightmost)
{
    std::vector<TPageItem> items;
    for (int i = 0; i < page.Count(); ++i) {
        const auto* key = reinterpret_cast<const uint8_t*>(page.Key(i));
        items.push_back({std::vector<uint8_t>(key, key + keySize), page.RecNo(i), page.Child(i)});
    }
    // On an empty page this reads slot 0.
    rightmost = page.Child(page.Count());
    return items;
}

void FillPage(TXbNTXPage& page, const std::vector<TPageItem>& items, size_t from, size_t to, uint32_t rightmost,
              int keySize)
{
    // The page is emptied first, so items in slots from `to - from` onward are gone.
    page.Initialize();
    int slot = 0;
    for (size_t i = from; i < to; ++i, ++slot) {
        page.SetChild(slot, items[i].Child);
        page.SetRecNo(slot, items[i].RecNo);
        std::memcpy(page.KeyData(slot), items[i].Key.data(), static_cast<size_t>(keySize));
    }
    // The count is set before the rightmost child is stored after the last item.
    page.SetCount(slot);
    page.SetChild(slot, rightmost);
}

}  // namespace

// ---- bottom-up writer

TXbNTXCompactIndex::TXbNTXCompactIndex(TProxyStream& output, const TXbNTXHeader& header, TXbDBFCrypt* crypt,
                                       int pagesPerBuffer)
    : output_(&output), header_(header), crypt_(crypt), pagesPerBuffer_(std::max(1, pagesPerBuffer))
{
    Start();
}

TXbNTXCompactIndex::TXbNTXCompactIndex(const std::string& fileName, const TXbNTXHeader& header, TXbDBFCrypt* crypt,
                                       int pagesPerBuffer)
    : ownStream_(std::make_unique<TProxyStream>()), output_(ownStream_.get()), header_(header), crypt_(crypt),
      pagesPerBuffer_(std::max(1, pagesPerBuffer))
{
    ownStream_->FileName = fileName;
    // The index file is opened for reading and writing with exclusive sharing.
    ownStream_->AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive);
    if (!ownStream_->CreateProxyStream())
        throw Exception("TXbNTXCompactIndex.CreateEmptyIndex: Index create error " + NTXQuoted(fileName) +
                        ownStream_->ErrorInfo());
    Start();
}

TXbNTXCompactIndex::~TXbNTXCompactIndex()
{
    // Only a stream this object opened itself is closed; a caller's stream stays open.
    if (ownStream_)
        ownStream_->CloseStream();
}

void TXbNTXCompactIndex::Start()
{
    header_.Version = 1;
    // Root is set to one page size here; Finish writes the real root into the header.
    header_.Root = kNTXPageSize;
    header_.FreePage = 0;
    geometry_ = TXbNTXGeometry::Of(header_);
    uint8_t image[kNTXHeaderSize];
    WriteNTXHeader(header_, image);
    // Truncate cuts any old contents off at offset 0 before the header is written.
    if (output_->SeekTo(0, 0) != 0 || !output_->Truncate() || !NTXWriteAt(*output_, 0, image, kNTXHeaderSize))
        throw Exception("TXbNTXCompactIndex.CreateEmptyIndex: Index create error " + NTXQuoted(output_->FileName) +
                        output_->ErrorInfo());
    levels_.resize(1);
    // Level 0 starts as an empty leaf.
    levels_[0].Page.assign(kNTXPageSize, 0);
    TXbNTXPage(levels_[0].Page.data(), geometry_).Initialize();
    // The pending buffer holds pagesPerBuffer_ pages, which go out in one write.
    pending_.assign(static_cast<size_t>(pagesPerBuffer_) * kNTXPageSize, 0);
}

void TXbNTXCompactIndex::RaiseWriteError() const
{
    throw Exception("TXbNTXCompactIndex: Write error " + NTXQuoted(output_->FileName) + output_->ErrorInfo());
}

void TXbNTXCompactIndex::FlushPending()
{
    if (pendingPages_ == 0)
        return;
    // The buffered pages have consecutive offsets, so one write starting at `pendingOffset_`
    // covers them.
    if (!NTXWriteAt(*output_, pendingOffset_, pending_.data(), static_cast<int64_t>(pendingPages_) * kNTXPageSize))
        RaiseWriteError();
    pendingPages_ = 0;
}

uint32_t TXbNTXCompactIndex::WritePage(uint8_t* page)
{
    // File offsets are 32-bit, so a page that would end past 0xFFFFFFFF is refused.
    if (nextOffset_ > 0xFFFFFFFFu - kNTXPageSize)
        throw Exception("TXbNTXCompactIndex: Index file " + NTXQuoted(output_->FileName) + " would pass 4 GB");
    const uint32_t offset = nextOffset_;
    nextOffset_ += kNTXPageSize;
    // The first page of a batch fixes the offset where the batch is written.
    if (pendingPages_ == 0)
        pendingOffset_ = offset;
    uint8_t* place = pending_.data() + static_cast<size_t>(pendingPages_) * kNTXPageSize;
    std::memcpy(place, page, kNTXPageSize);
    if (crypt_ != nullptr && crypt_->Active())
        crypt_->Encrypt(offset, place, kNTXPageSize);
    if (++pendingPages_ == pagesPerBuffer_)
        FlushPending();
    // The offset is known at once, although the bytes may reach the file only at the next
    // FlushPending.
    return offset;
}

void TXbNTXCompactIndex::ReadPageAt(uint32_t offset, uint8_t* page)
{
    // This reads the file directly, so pages still pending are not seen; Finish flushes before
    // RepairRightEdge reads.
    if (NTXReadAt(*output_, offset, page, kNTXPageSize) != kNTXPageSize)
        throw Exception("TXbNTXCompactIndex: Read error " + NTXQuoted(output_->FileName) + output_->ErrorInfo());
    if (crypt_ != nullptr && crypt_->Active())
        crypt_->Decrypt(offset, page, kNTXPageSize);
}

void TXbNTXCompactIndex::WritePageAt(uint32_t offset, uint8_t* page)
{
    // The page is enciphered in place, so the buffer no longer holds plain bytes; RepairRightEdge
    // reads pages again before it uses them.
    if (crypt_ != nullptr && crypt_->Active())
        crypt_->Encrypt(offset, page, kNTXPageSize);
    if (!NTXWriteAt(*output_, offset, page, kNTXPageSize))
        RaiseWriteError();
}

void TXbNTXCompactIndex::AddItem(const uint8_t* key, uint32_t recNo)
{
    // Leaf items carry child 0.
    AddAt(0, key, recNo, 0);
    ++items_;
}

void TXbNTXCompactIndex::AddAt(int level, const uint8_t* key, uint32_t recNo, uint32_t child)
{
    // A separator that rises above the top level starts a new, empty top page.
    if (level > top_) {
        if (level >= kNTXMaxDepth)
            throw Exception("TXbNTXCompactIndex: The tree would be deeper than " + std::to_string(kNTXMaxDepth) +
                            " levels");
        top_ = level;
        levels_.resize(static_cast<size_t>(level) + 1);
        levels_[static_cast<size_t>(level)].Page.assign(kNTXPageSize, 0);
        TXbNTXPage(levels_[static_cast<size_t>(level)].Page.data(), geometry_).Initialize();
    }
    uint8_t* data = levels_[static_cast<size_t>(level)].Page.data();
    TXbNTXPage page(data, geometry_);
    const int count = page.Count();
    // Example with Capacity 3: items 1, 2 and 3 fill the leaf. Item 4 writes that leaf and goes up
    // as its separator, with the leaf's offset as its child, and item 5 starts a fresh leaf.
    if (count == geometry_.Capacity) {
        // The full page goes to the file; the item rises as its separator.
        page.SetChild(count, child);
        const uint32_t written = WritePage(data);
        page.Initialize();
        AddAt(level + 1, key, recNo, written);
        return;
    }
    uint8_t* item = page.Item(count);
    // Item layout: the child at byte 0, the record number at byte 4 and the key at byte 8.
    TXbNTXPage::Store32(item, child);
    TXbNTXPage::Store32(item + 4, recNo);
    std::memcpy(item + 8, key, static_cast<size_t>(geometry_.KeySize));
    page.SetCount(count + 1);
}

void TXbNTXCompactIndex::Finish()
{
    // A second call does nothing.
    if (finished_)
        return;
    uint32_t lastWritten = 0;
    // Levels are closed bottom-up. Each page's rightmost child is the page written just below it,
    // so the top page written last is the root.
    for (int level = 0; level <= top_; ++level) {
        uint8_t* data = levels_[static_cast<size_t>(level)].Page.data();
        TXbNTXPage page(data, geometry_);
        page.SetChild(page.Count(), level == 0 ? 0 : lastWritten);
        lastWritten = WritePage(data);
    }
    // Pending pages and the header reach the file before RepairRightEdge reads pages back.
    FlushPending();
    header_.Root = lastWritten;
    uint8_t image[kNTXHeaderSize];
    WriteNTXHeader(header_, image);
    if (!NTXWriteAt(*output_, 0, image, kNTXHeaderSize))
        RaiseWriteError();
    RepairRightEdge();
    finished_ = true;
}

void TXbNTXCompactIndex::RepairRightEdge()
{
    const int keySize = geometry_.KeySize;
    std::vector<uint8_t> parentData(kNTXPageSize);
    std::vector<uint8_t> leftData(kNTXPageSize);
    std::vector<uint8_t> rightData(kNTXPageSize);
    // The repair walks the right edge from the root down. Its pages hold the leftovers of each
    // level and may be less than half full.
    uint32_t parentOffset = header_.Root;
    for (int level = top_; level > 0; --level) {
        ReadPageAt(parentOffset, parentData.data());
        TXbNTXPage parent(parentData.data(), geometry_);
        const int separator = parent.Count() - 1;
        const uint32_t rightOffset = parent.Child(parent.Count());
        ReadPageAt(rightOffset, rightData.data());
        TXbNTXPage right(rightData.data(), geometry_);
        // The right page is refilled only when it has fewer than HalfPage items and a left sibling
        // exists.
        if (right.Count() < geometry_.HalfPage && separator >= 0) {
            const uint32_t leftOffset = parent.Child(separator);
            ReadPageAt(leftOffset, leftData.data());
            TXbNTXPage left(leftData.data(), geometry_);
            uint32_t leftRightmost = 0;
            uint32_t rightRightmost = 0;
            std::vector<TPageItem> leftItems = ItemsOf(left, keySize, leftRightmost);
            const std::vector<TPageItem> rightItems = ItemsOf(right, keySize, rightRightmost);
            // The right page ends with HalfPage more items than it had. Example with HalfPage 4, a
            // left page of 8 items and a right page of 1: keep is 4, left items 5 to 7, the old
            // separator and the single item (5 in all) go right, left item 4 goes up, and the left
            // page keeps 4.
            const size_t keep = leftItems.size() - static_cast<size_t>(geometry_.HalfPage);
            // The old separator comes down over the left page's rightmost child.
            const auto* separatorKey = reinterpret_cast<const uint8_t*>(parent.Key(separator));
            TPageItem down{std::vector<uint8_t>(separatorKey, separatorKey + keySize), parent.RecNo(separator),
                           leftRightmost};
            std::vector<TPageItem> newRight(leftItems.begin() + static_cast<std::ptrdiff_t>(keep) + 1, leftItems.end());
            newRight.push_back(down);
            newRight.insert(newRight.end(), rightItems.begin(), rightItems.end());
            // The rising item's child becomes the left page's new rightmost child.
            const TPageItem& up = leftItems[keep];
            parent.SetRecNo(separator, up.RecNo);
            std::memcpy(parent.KeyData(separator), up.Key.data(), static_cast<size_t>(keySize));
            FillPage(right, newRight, 0, newRight.size(), rightRightmost, keySize);
            FillPage(left, leftItems, 0, keep, up.Child, keySize);
            // The left page, the right page and the parent are written in that order.
            WritePageAt(leftOffset, leftData.data());
            WritePageAt(rightOffset, rightData.data());
            WritePageAt(parentOffset, parentData.data());
        }
        // The next level down starts from the right page, which is the next page on the right
        // edge.
        parentOffset = rightOffset;
    }
}

// ---- sorted block file

TXbNTXBlockIterator::TXbNTXBlockIterator(std::unique_ptr<TProxyStream> file, int keySize)
    : file_(std::move(file)), keySize_(keySize)
{
}

TXbNTXBlockIterator::~TXbNTXBlockIterator() { Close(); }

void TXbNTXBlockIterator::Open()
{
    const std::string name = file_ ? file_->FileName : std::string();
    // The whole file is read into `block_`: a 16-bit count, a table of 16-bit offsets, and at each
    // offset a 32-bit record number followed by the key.
    const int64_t size = file_ ? file_->SeekTo(0, 2) : -1;
    block_.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    // A file under 2 bytes cannot hold the count.
    if (size < 2 || file_->SeekTo(0, 0) != 0 || file_->ReadBlock(block_.data(), size) != size)
        throw Exception("TXbNTXBlockIterator.Open: Open Error " + NTXQuoted(name));
    opened_ = true;
    count_ = TXbNTXPage::Load16(block_.data());
    position_ = 0;
    // The offset table must fit inside the bytes read.
    if (2 + 2 * static_cast<size_t>(count_) > block_.size())
        throw Exception("TXbNTXBlockIterator.Open: Open Error " + NTXQuoted(name));
    Load();
}

void TXbNTXBlockIterator::Load()
{
    eof_ = position_ >= count_;
    if (eof_)
        return;
    const size_t offset = TXbNTXPage::Load16(block_.data() + 2 + 2 * static_cast<size_t>(position_));
    // Each entry is bounds-checked before `key_` points into `block_`.
    if (offset + 4 + static_cast<size_t>(keySize_) > block_.size())
        throw Exception("TXbNTXBlockIterator.Open: Open Error " + NTXQuoted(file_->FileName));
    recNo_ = TXbNTXPage::Load32(block_.data() + offset);
    // `key_` points into `block_`, so it stays valid only until Close.
    key_ = block_.data() + offset + 4;
}

void TXbNTXBlockIterator::Next()
{
    if (eof_)
        return;
    ++position_;
    Load();
}

void TXbNTXBlockIterator::Close() noexcept
{
    block_.clear();
    key_ = nullptr;
    eof_ = true;
    file_.reset();
    opened_ = false;
}

// ---- temporary NTX file

TXbNTXIterator::TXbNTXIterator(std::unique_ptr<TProxyStream> file) : stream_(std::move(file)) {}

TXbNTXIterator::~TXbNTXIterator() { Close(); }

void TXbNTXIterator::ReadPage(uint32_t offset, std::vector<uint8_t>& page)
{
    page.resize(kNTXPageSize);
    // The offset is validated before the window is used, and each page is checked after it is
    // copied out.
    if (!NTXPageOffsetValid(offset, fileSize_))
        throw Exception("TXbNTXIterator.Open: Open Error " + NTXQuoted(stream_->FileName));
    // A file written bottom-up holds its leaves in key order, so the pages ahead are read with
    // this one.
    if (offset < windowStart_ || offset + kNTXPageSize > windowStart_ + windowBytes_) {
        window_.resize(kWindowBytes);
        // Near the end of the file the window shrinks to the bytes that remain.
        const int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(kWindowBytes, fileSize_ - offset));
        // The window is marked empty before the read, so a failed read cannot leave a stale window
        // that is served later.
        windowBytes_ = 0;
        if (NTXReadAt(*stream_, offset, window_.data(), wanted) != wanted)
            throw Exception("TXbNTXIterator.Open: Open Error " + NTXQuoted(stream_->FileName));
        windowStart_ = offset;
        windowBytes_ = static_cast<uint64_t>(wanted);
    }
    std::memcpy(page.data(), window_.data() + (offset - windowStart_), kNTXPageSize);
    const std::string fault = CheckNTXPage(page.data(), geometry_, fileSize_);
    if (!fault.empty())
        throw Exception(NTXDamagedMessage(stream_->FileName, fault));
}

// Descend pushes one frame per page along the first children until it reaches a page whose first
// child is 0, a leaf.
void TXbNTXIterator::Descend(uint32_t offset)
{
    for (;;) {
        // The depth limit stops a damaged file whose children loop from growing the stack without
        // end.
        if (stack_.size() >= static_cast<size_t>(kNTXMaxDepth))
            throw Exception(NTXDamagedMessage(stream_->FileName, "the tree is too deep"));
        stack_.push_back({offset, 0});
        // Page buffers are kept per depth and reused, so each depth holds only the page currently
        // on the path.
        if (pages_.size() < stack_.size())
            pages_.emplace_back();
        std::vector<uint8_t>& page = pages_[stack_.size() - 1];
        ReadPage(offset, page);
        const uint32_t child = TXbNTXPage(page.data(), geometry_).Child(0);
        if (child == 0)
            return;
        offset = child;
    }
}

// If the top frame's slot holds a key, that key is delivered. Otherwise that page is finished and
// popped, and the parent frame's slot then names the key that follows the finished subtree.
void TXbNTXIterator::Deliver()
{
    while (!stack_.empty()) {
        const TFrame& frame = stack_.back();
        TXbNTXPage page(pages_[stack_.size() - 1].data(), geometry_);
        if (frame.Slot < page.Count()) {
            recNo_ = page.RecNo(frame.Slot);
            // `key_` points into the page buffer of its depth, so a later Next may overwrite it.
            key_ = reinterpret_cast<const uint8_t*>(page.Key(frame.Slot));
            eof_ = false;
            return;
        }
        stack_.pop_back();
    }
    // The stack is empty, so the whole tree has been delivered.
    eof_ = true;
}

void TXbNTXIterator::Open()
{
    if (!stream_ || !stream_->IsOpen())
        throw Exception("TXbNTXIterator.Open: Open Error " + NTXQuoted(stream_ ? stream_->FileName : std::string()));
    opened_ = true;
    windowStart_ = 0;
    windowBytes_ = 0;
    const int64_t size = stream_->SeekTo(0, 2);
    // A failed seek, reported as a negative size, counts as an empty file, which the header check
    // then rejects.
    fileSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    uint8_t image[kNTXHeaderSize];
    if (NTXReadAt(*stream_, 0, image, kNTXHeaderSize) != kNTXHeaderSize)
        throw Exception("TXbNTXIterator.Open: Open Error " + NTXQuoted(stream_->FileName));
    header_ = ReadNTXHeader(image);
    const std::string fault = CheckNTXHeader(header_, fileSize_);
    if (!fault.empty())
        throw Exception(NTXDamagedMessage(stream_->FileName, fault));
    geometry_ = TXbNTXGeometry::Of(header_);
    stack_.clear();
    // The first key is the leftmost leaf's first item.
    Descend(header_.Root);
    Deliver();
}

void TXbNTXIterator::Next()
{
    if (eof_)
        return;
    TFrame& frame = stack_.back();
    const TXbNTXPage page(pages_[stack_.size() - 1].data(), geometry_);
    // The child at the new slot is the subtree between the key just delivered and the next one, so
    // it is walked first.
    ++frame.Slot;
    const uint32_t child = page.Child(frame.Slot);
    if (child != 0)
        Descend(child);
    Deliver();
}

void TXbNTXIterator::Close() noexcept
{
    stream_.reset();
    stack_.clear();
    window_.clear();
    // The window's memory is freed, not just emptied.
    window_.shrink_to_fit();
    windowBytes_ = 0;
    key_ = nullptr;
    eof_ = true;
    opened_ = false;
}

// ---- key hash

int32_t NTXKeyHash(const std::string& key, TVarType resultType, int decimals)
{
    switch (resultType) {
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varDouble:
    case TVarType::varCurrency: {
        std::string digits = key;
        bool negative = false;
        const size_t first = digits.find_first_not_of(' ');
        // A leading character from '#' to ',' marks a negative number. Each non-blank character c
        // becomes 92 - c, so ',' (44) becomes '0' (48) and '#' (35) becomes '9' (57).
        if (first != std::string::npos && digits[first] >= '#' && digits[first] <= ',') {
            negative = true;
            for (char& c : digits)
                if (c != ' ')
                    c = static_cast<char>(92 - static_cast<unsigned char>(c));
        }
        // The character just before the last `decimals` characters is overwritten with a point.
        // For "  12345" with 2 decimals, index 4 is replaced, giving "  12.45".
        if (decimals > 0 && static_cast<size_t>(decimals) < digits.size())
            digits[digits.size() - static_cast<size_t>(decimals) - 1] = '.';
        double value = 0;
        try {
            // A key stod cannot parse hashes as 0.
            value = std::stod(digits);
        } catch (...) {
            value = 0;
        }
        // The fraction is dropped, and the result is clamped to the int32 range below.
        value = std::trunc(negative ? -std::fabs(value) : value);
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    }
    case TVarType::varDate: {
        // The key is read as YYYYMMDD; a shorter key, or a month or day out of range, hashes as 0.
        if (key.size() < 8)
            return 0;
        const int year = std::atoi(key.substr(0, 4).c_str());
        const int month = std::atoi(key.substr(4, 2).c_str());
        const int day = std::atoi(key.substr(6, 2).c_str());
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
            return 0;
        // Days from 1899-12-30 (civil calendar arithmetic).
        const int y = month <= 2 ? year - 1 : year;
        const int era = y / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // Example: 19700101 gives y 1969, era 4, yoe 369, doy 306 and doe 135080. 4 × 146097 +
        // 135080 - 719468 is 0, and adding 25569 gives 25569.
        const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;  // from 1970-01-01
        return static_cast<int32_t>(days + 25569);
    }
    // Only a key starting with 'T' gives -1; anything else, empty included, gives 0.
    case TVarType::varBoolean: return !key.empty() && key[0] == 'T' ? -1 : 0;
    default: {
        uint32_t number = 0;
        // The first four bytes are packed high byte first, and missing bytes count as zero. A
        // two-byte key fills the top two bytes and leaves the low two zero.
        for (size_t i = 0; i < 4; ++i)
            number = (number << 8) | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0u);
        return static_cast<int32_t>(number);
    }
    }
}
