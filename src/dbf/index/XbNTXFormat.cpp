/*
 * Encodes and decodes the NTX header image field by field in little-endian order, using
 * TXbNTXPage's load and store helpers, and derives each page's capacity and half page from the
 * item size. ReadNTXHeader and WriteNTXHeader handle the first twelve bytes through the
 * HeaderStart pair and the change count through its own pair, so an update can rewrite just those
 * parts. CheckNTXHeader and CheckNTXPage return the first fault they find as text, or an empty
 * string when they find none.
 */
#include "dbf/index/XbNTXFormat.h"

#include <bitset>

namespace {

// The text of a zero-terminated field of at most `size` bytes.
std::string FieldText(const uint8_t* field, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(field);
    size_t length = 0;
    // Stops at the first zero byte or at `size`, so a full field with no terminator still yields
    // all `size` bytes.
    while (length < size && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

void PutFieldText(uint8_t* field, size_t size, const std::string& text, bool terminated)
{
    // A terminated field keeps room for its zero byte.
    const size_t room = terminated ? size - 1 : size;
    // Text longer than the field is cut: a 300-character expression keeps 255 bytes in a 256-byte
    // terminated field, while a 10-character order name keeps 8 in its unterminated field.
    const size_t length = text.size() < room ? text.size() : room;
    // Zeroing first leaves every byte after the text zero.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), length);
}

int NTXItemsPerPage(int itemSize) noexcept
{
    // A page holds the 2-byte count, capacity + 1 slots of 2 bytes, and capacity + 1 items, so
    // n(item + 2) + 4 + item ≤ 1024. For item size 18 this gives 1002 div 20 = 50; for 338 it
    // gives 682 div 340 = 2.
    if (itemSize <= 0 || itemSize >= 1020)
        return 0;
    return (1020 - itemSize) / (itemSize + 2);
}

}  // namespace

int NTXCapacity(int itemSize) noexcept
{
    const int n = NTXItemsPerPage(itemSize);
    // Rounds down to an even number: item size 16 gives n = 1004 div 18 = 55, so the capacity is
    // 54.
    return n - n % 2;
}

// Halves the unrounded n, so item size 16 gives 55 div 2 = 27.
int NTXHalfPage(int itemSize) noexcept { return NTXItemsPerPage(itemSize) / 2; }

uint16_t NTXNextVersion(uint16_t version) noexcept
{
    // Versions run from 0 to kNTXLastVersion and then wrap to 0, so this never returns a value in
    // the range kept for the changing mark.
    return version < kNTXLastVersion ? static_cast<uint16_t>(version + 1) : uint16_t{0};
}

void TXbNTXHeader::SetKeySize(int keySize)
{
    KeySize = static_cast<uint16_t>(keySize);
    // Each item is a 4-byte child page, a 4-byte record number and the key, hence the extra 8
    // bytes.
    ItemSize = static_cast<uint16_t>(keySize + 8);
    Capacity = static_cast<uint16_t>(NTXCapacity(ItemSize));
    HalfPage = static_cast<uint16_t>(NTXHalfPage(ItemSize));
}

TXbNTXHeader ReadNTXHeader(const uint8_t* image)
{
    TXbNTXHeader header;
    ReadNTXHeaderStart(image, header);
    header.ItemSize = TXbNTXPage::Load16(image + 12);
    header.KeySize = TXbNTXPage::Load16(image + 14);
    header.Decimals = TXbNTXPage::Load16(image + 16);
    header.Capacity = TXbNTXPage::Load16(image + 18);
    header.HalfPage = TXbNTXPage::Load16(image + 20);
    header.KeyExpression = FieldText(image + kNTXKeyExpressionOffset, kNTXExpressionSize);
    // Any nonzero byte reads as true; WriteNTXHeader writes it back as 1.
    header.Unique = image[kNTXUniqueOffset] != 0;
    header.Descend = image[kNTXDescendOffset] != 0;
    header.ForExpression = FieldText(image + kNTXForExpressionOffset, kNTXExpressionSize);
    header.OrderName = FieldText(image + kNTXOrderNameOffset, kNTXOrderNameSize);
    header.ChangeCount = ReadNTXChangeCount(image + kNTXChangeCountOffset);
    return header;
}

void WriteNTXHeader(const TXbNTXHeader& header, uint8_t* image)
{
    // Clears the whole image so that the reserved bytes go out as zeros before the fields are laid
    // over them.
    std::memset(image, 0, kNTXHeaderSize);
    WriteNTXHeaderStart(header, image);
    TXbNTXPage::Store16(image + 12, header.ItemSize);
    TXbNTXPage::Store16(image + 14, header.KeySize);
    TXbNTXPage::Store16(image + 16, header.Decimals);
    TXbNTXPage::Store16(image + 18, header.Capacity);
    TXbNTXPage::Store16(image + 20, header.HalfPage);
    PutFieldText(image + kNTXKeyExpressionOffset, kNTXExpressionSize, header.KeyExpression, true);
    image[kNTXUniqueOffset] = header.Unique ? 1 : 0;
    image[kNTXDescendOffset] = header.Descend ? 1 : 0;
    PutFieldText(image + kNTXForExpressionOffset, kNTXExpressionSize, header.ForExpression, true);
    PutFieldText(image + kNTXOrderNameOffset, kNTXOrderNameSize, header.OrderName, false);
    WriteNTXChangeCount(header.ChangeCount, image + kNTXChangeCountOffset);
}

uint64_t ReadNTXChangeCount(const uint8_t* bytes) noexcept
{
    // The low 32 bits are stored first and the high 32 bits at bytes + 4.
    return static_cast<uint64_t>(TXbNTXPage::Load32(bytes)) | static_cast<uint64_t>(TXbNTXPage::Load32(bytes + 4)) << 32;
}

void WriteNTXChangeCount(uint64_t count, uint8_t* bytes) noexcept
{
    TXbNTXPage::Store32(bytes, static_cast<uint32_t>(count));
    TXbNTXPage::Store32(bytes + 4, static_cast<uint32_t>(count >> 32));
}

void ReadNTXHeaderStart(const uint8_t* bytes, TXbNTXHeader& header) noexcept
{
    header.Signature = TXbNTXPage::Load16(bytes);
    header.Version = TXbNTXPage::Load16(bytes + 2);
    header.Root = TXbNTXPage::Load32(bytes + 4);
    header.FreePage = TXbNTXPage::Load32(bytes + 8);
}

void WriteNTXHeaderStart(const TXbNTXHeader& header, uint8_t* bytes) noexcept
{
    TXbNTXPage::Store16(bytes, header.Signature);
    TXbNTXPage::Store16(bytes + 2, header.Version);
    TXbNTXPage::Store32(bytes + 4, header.Root);
    TXbNTXPage::Store32(bytes + 8, header.FreePage);
}

bool SameNTXDefinition(const TXbNTXHeader& a, const TXbNTXHeader& b) noexcept
{
    // Signature, version, root, free page, decimals, order name and change count are left out.
    return a.KeySize == b.KeySize && a.ItemSize == b.ItemSize && a.Capacity == b.Capacity &&
           a.HalfPage == b.HalfPage && a.Unique == b.Unique && a.Descend == b.Descend &&
           a.KeyExpression == b.KeyExpression && a.ForExpression == b.ForExpression;
}

std::string NTXDefinitionText(const TXbNTXHeader& header)
{
    std::string text = "key " + NTXQuoted(header.KeyExpression) + " of " + std::to_string(header.KeySize) + " bytes";
    if (header.Unique)
        text += ", unique";
    if (header.Descend)
        text += ", descending";
    if (!header.ForExpression.empty())
        text += ", for " + NTXQuoted(header.ForExpression);
    return text;
}

std::string CheckNTXHeader(const TXbNTXHeader& header, uint64_t fileSize)
{
    // The checks run in this order so that each one can rely on the ones before it: capacity is
    // computed only from an item size that is already known to equal key size + 8.
    if (header.KeySize < 1 || header.KeySize > kNTXMaxKeySize)
        return "key size " + std::to_string(header.KeySize) + " outside 1.." + std::to_string(kNTXMaxKeySize);
    if (header.ItemSize != header.KeySize + 8)
        return "item size " + std::to_string(header.ItemSize) + " for key size " + std::to_string(header.KeySize);
    if (header.Capacity != NTXCapacity(header.ItemSize) || header.HalfPage != NTXHalfPage(header.ItemSize))
        return "capacity " + std::to_string(header.Capacity) + " and half page " + std::to_string(header.HalfPage) +
               " for item size " + std::to_string(header.ItemSize);
    if (!NTXPageOffsetValid(header.Root, fileSize))
        return "root page " + std::to_string(header.Root) + " outside the file";
    // A free page of 0 means the file has no free page; the root, by contrast, must always name a
    // page inside the file.
    if (header.FreePage != 0 && !NTXPageOffsetValid(header.FreePage, fileSize))
        return "free page " + std::to_string(header.FreePage) + " outside the file";
    return {};
}

void TXbNTXPage::Initialize() noexcept
{
    std::memset(data_, 0, kNTXPageSize);
    // Writes capacity + 1 slots. For capacity 50 and item size 18, the item area starts at 104 and
    // slot 1 points to 122.
    for (int i = 0; i <= geometry_->Capacity; ++i)
        SetSlot(i, geometry_->ItemAreaOffset() + i * geometry_->ItemSize);
}

std::string CheckNTXPage(const uint8_t* page, const TXbNTXGeometry& geometry, uint64_t fileEnd)
{
    // The cast only builds the view; this function reads through it and never writes.
    const TXbNTXPage view(const_cast<uint8_t*>(page), geometry);
    const int count = view.Count();
    if (count > geometry.Capacity)
        return "key count " + std::to_string(count) + " above the page capacity " + std::to_string(geometry.Capacity);
    std::bitset<kNTXPageSize> used;
    // The loop runs up to `count` inclusive because that slot holds the rightmost child; the `i <
    // count` test below skips its record number.
    for (int i = 0; i <= count; ++i) {
        const int slot = view.Slot(i);
        // Rejects any offset inside the count and slot table, and any item that would run past the
        // end of the page.
        if (slot < geometry.ItemAreaOffset() || slot + geometry.ItemSize > kNTXPageSize)
            return "slot " + std::to_string(i) + " at offset " + std::to_string(slot) + " outside the item area";
        // The bitset is indexed by offset, so two slots naming the same item are caught.
        if (used.test(static_cast<size_t>(slot)))
            return "two slots at offset " + std::to_string(slot);
        used.set(static_cast<size_t>(slot));
        const uint32_t child = view.Child(i);
        if (child != 0 && !NTXPageOffsetValid(child, fileEnd))
            return "child page " + std::to_string(child) + " outside the file";
        if (i < count && view.RecNo(i) == 0)
            return "key " + std::to_string(i) + " with record number 0";
    }
    return {};
}

bool NTXHasControlCharacter(const std::string& text) noexcept
{
    // The cast to unsigned char keeps bytes of 128 and above from reading as negative and being
    // counted as control characters.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32)
            return true;
    return false;
}

std::string NTXQuoted(const std::string& text) { return "\"" + text + "\""; }

std::string NTXDamagedMessage(const std::string& fileName, const std::string& what)
{
    return "TXbNTXIndex: Index file " + NTXQuoted(fileName) + " is damaged (" + what + ")!";
}
