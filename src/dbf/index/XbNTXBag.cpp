/*
 * Ties an NTX index file to the table's generic bag-and-order index framework. Before creating or
 * opening, the bag sets up its proxy stream with the file name, storage type, outer stream, access
 * mode and the table's lock events. Open reads the file header into the first order's header image
 * and copies the name, expressions and flags into that order. CreateOrderFile builds a header from
 * the order's definition, keeps it in the order's image, and writes it with an empty root page, so
 * the bag's stream must already be open. Each bag holds one order.
 */
#include "dbf/index/XbNTXBag.h"

#include "dbf/XbDBFDataSet.h"
#include "dbf/XbDBFUtil.h"
#include "dbf/index/XbNTXBuffers.h"
#include "platform/rtl/Exceptions.h"

#include <vector>

namespace {

// Returns 7 for v520 and v530 and 6 for every other version; the result becomes the header's
// signature.
uint16_t SignatureOf(TCLIPPER_VERSION version)
{
    return version == TCLIPPER_VERSION::v520 || version == TCLIPPER_VERSION::v530 ? 7 : 6;
}

}  // namespace

// ---- TXbNTXOrder

TXbNTXOrder::TXbNTXOrder(TCollection& collection) : TXbDBFOrder(collection)
{
    // A count above zero means the bag already has an order, which keeps every NTX bag to a single
    // order.
    if (collection.Count() > 0)
        throw Exception("TXbNTXOrder.Create: NTX bag can not content more then one order!");
}

void TXbNTXOrder::CreateOrderFile()
{
    TXbDBFIndexBag* bag = Bag();
    TXbSmartDBF* table = bag != nullptr ? bag->Table() : nullptr;
    if (bag == nullptr || !bag->Stream().IsOpen())
        throw Exception("TXbNTXOrder.CreateOrderFile: Index file is not open!");
    TXbNTXHeader header;
    header.Signature = SignatureOf(ClipperVer);
    int keySize = 0;
    int decimals = 0;
    header.KeyExpression = KeyExpresion;
    header.ForExpression = ForExpresion;
    // When OnCreateIndex is set, it supplies the key size and decimals and may rewrite both header
    // expressions, so no open table is needed.
    if (OnCreateIndex) {
        OnCreateIndex(nullptr, keySize, decimals, header.KeyExpression, header.ForExpression);
    } else {
        if (table == nullptr || !table->IsTableOpen())
            throw Exception("TXbNTXOrder.CreateOrderFile: Create index only on active DataSet");
        TXbDBFExprParser parser(&table->ExprFieldSource());
        parser.ParseExpression(KeyExpresion);
        parser.SetKeyMode(true);
        // The key size is the length of the key string for the current record; an empty result
        // gives 0, which the range check below rejects.
        keySize = static_cast<int>(parser.KeyStringOfResult().size());
        decimals = parser.GetResultDecimals();
    }
    if (keySize < 1 || keySize > kNTXMaxKeySize)
        throw Exception("TXbNTXOrder.CreateOrderFile: Key length " + std::to_string(keySize) + " of " +
                        NTXQuoted(header.KeyExpression) + " is outside 1.." + std::to_string(kNTXMaxKeySize) + "!");
    header.SetKeySize(keySize);
    header.Decimals = static_cast<uint16_t>(decimals);
    header.Unique = Unique;
    header.Descend = Desc;
    // Names longer than kNTXOrderNameSize characters are cut to fit the header field.
    header.OrderName = Name.substr(0, kNTXOrderNameSize);
    WriteNTXHeader(header, headerImage_.data());

    const TXbNTXGeometry geometry = TXbNTXGeometry::Of(header);
    std::vector<uint8_t> root(kNTXPageSize);
    TXbNTXPage(root.data(), geometry).Initialize();
    // Only the root page is encrypted, at offset kNTXPageSize; the header is written unencrypted.
    if (table != nullptr && table->Crypt().Active())
        table->Crypt().Encrypt(kNTXPageSize, root.data(), kNTXPageSize);
    TProxyStream& stream = bag->Stream();
    // The header goes at offset 0 and the root page right after it; Truncate drops any older
    // content, leaving exactly header plus one page.
    if (!NTXWriteAt(stream, 0, headerImage_.data(), kNTXHeaderSize) ||
        !NTXWriteAt(stream, kNTXHeaderSize, root.data(), kNTXPageSize) || !stream.Truncate())
        throw Exception("TXbNTXOrder.CreateOrderFile: Write error " + NTXQuoted(stream.FileName));
}

void TXbNTXOrder::TakeDefinition(const TXbNTXHeader& header)
{
    KeyExpresion = header.KeyExpression;
    ForExpresion = header.ForExpression;
    Unique = header.Unique;
    Desc = header.Descend;
}

// ---- TXbNTXBag

TXbNTXBag::TXbNTXBag(TCollection& collection) : TXbDBFIndexBag(collection)
{
    // Makes the bag's Orders().Add() construct TXbNTXOrder items, which the static_cast in
    // FirstOrder relies on.
    SetOrderClass(CollectionItemClassOf<TXbNTXOrder>("TXbNTXOrder"));
}

TXbNTXOrder* TXbNTXBag::FirstOrder() noexcept
{
    return Orders().Count() > 0 ? static_cast<TXbNTXOrder*>(&Orders().OrderAt(0)) : nullptr;
}

void TXbNTXBag::PrepareStream(const char* operation)
{
    // An outer-storage bag without a stream is rejected before the current stream is touched.
    if (StorageType == TProxyStreamType::pstOuterStream && OuterStream == nullptr)
        throw Exception(std::string(operation) + ": StorageType = pstOuterStream but OuterStream = nil!");
    TProxyStream& stream = Stream();
    stream.CloseStream();
    // With file storage, an existing file whose name differs only in case is found and used.
    stream.FileName = StorageType == TProxyStreamType::pstFile ? XbFindFileIgnoringCase(IndexFileName()) : IndexFileName();
    stream.ProxyStreamType = StorageType;
    stream.SetOuterStream(OuterStream);
    if (TXbSmartDBF* table = Table()) {
        // A nonzero BuildAccessMode replaces the table's access mode.
        stream.AccessMode().SetAccessMode(BuildAccessMode != 0 ? BuildAccessMode : table->AccessMode().AccessMode());
        stream.OnLockEvent = table->OnOuterStreamLock;
        stream.OnUnlockEvent = table->OnOuterStreamUnlock;
    }
}

bool TXbNTXBag::CreateBag()
{
    PrepareStream("TXbNTXBag.CreateBag");
    // Creation uses the exact index file name instead of a case-insensitive match.
    Stream().FileName = IndexFileName();
    Stream().CreateProxyStream();
    return Stream().IsOpen();
}

bool TXbNTXBag::Open()
{
    PrepareStream("TXbNTXBag.Open");
    TProxyStream& stream = Stream();
    stream.OpenStream();
    if (!stream.IsOpen())
        throw Exception("TXbNTXBag.Open: Open error " + NTXQuoted(IndexFileName()));
    // Any failure after opening closes the stream before rethrowing, so a failed Open leaves the
    // bag closed.
    try {
        if (Orders().Count() == 0)
            Orders().Add();
        TXbNTXOrder& order = *FirstOrder();
        auto& image = order.HeaderImage();
        image.fill(0);
        // A file shorter than its header reads as zeros, which no signature check accepts.
        const int64_t got = NTXReadAt(stream, 0, image.data(), kNTXHeaderSize);
        if (got < kNTXHeaderSize)
            image.fill(0);
        const TXbNTXHeader header = ReadNTXHeader(image.data());
        // The header's name is used only when it is non-empty and has no control characters;
        // otherwise the file stem is used.
        const bool named = !header.OrderName.empty() && !NTXHasControlCharacter(header.OrderName);
        order.Name = named ? header.OrderName : XbFileStem(IndexFileName());
        order.TakeDefinition(header);
    } catch (...) {
        stream.CloseStream();
        throw;
    }
    return true;
}

bool TXbNTXBag::IsOpen() const { return Stream().IsOpen(); }

void TXbNTXBag::CloseBag() noexcept { Stream().CloseStream(); }
