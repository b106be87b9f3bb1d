// Index builds: the common start (checks, header, key and FOR evaluation on a scan buffer, the
// comparison), the scan of the table in chunks, and the write into a new file beside the index
// file that replaces it only when complete.

#include "dbf/index/XbNTXCreate.h"

#include "dbf/XbDBFDataSet.h"
#include "dbf/XbDBFFileSteps.h"
#include "dbf/XbDBFParser.h"
#include "dbf/XbDBFUtil.h"
#include "dbf/index/XbNTXBag.h"
#include "dbf/index/XbNTXIndex.h"
#include "dbf/index/XbNTXRebuildFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TempFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

uint16_t SignatureOf(TCLIPPER_VERSION version)
{
    return version == TCLIPPER_VERSION::v520 || version == TCLIPPER_VERSION::v530 ? 7 : 6;
}

int HashBitsOf(TXbHashTypeForTreeSorters type)
{
    switch (type) {
    case TXbHashTypeForTreeSorters::httsDefault: return 8;
    case TXbHashTypeForTreeSorters::htts1: return 1;
    case TXbHashTypeForTreeSorters::htts2: return 2;
    case TXbHashTypeForTreeSorters::htts4: return 4;
    case TXbHashTypeForTreeSorters::htts8: return 8;
    case TXbHashTypeForTreeSorters::htts16: return 16;
    }
    return 8;
}

int MaxBitsOf(TXbMaxBitsInHashCode bits)
{
    switch (bits) {
    case TXbMaxBitsInHashCode::mbhc8: return 8;
    case TXbMaxBitsInHashCode::mbhc16: return 16;
    case TXbMaxBitsInHashCode::mbhc24: return 24;
    case TXbMaxBitsInHashCode::mbhc32: return 32;
    }
    return 32;
}

// The page cache of an insertion build, and its pages per block at least.
constexpr int kBuildCacheBytes = 64 * 1024 * 1024;
constexpr int kBuildPagesPerBlock = 32;

// How many keys ahead a batch insertion locates the leaf of a key (and asks for it).
constexpr int32_t kInsertLookahead = 16;

// Pages the compact build writes at once into its temporary files.
constexpr int kTempPagesPerWrite = 32;

std::string FolderOf(const std::string& fileName)
{
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    return folder;
}

// The offset in the record of a key that is one character field taken whole (-1 for any other
// key). The evaluator gives such a key as the field's bytes, blanks kept, translated from the
// OEM code page when the table is OEM: nothing is cut or padded, since the field is as long as
// the key.
int PlainFieldKeyOffset(const TXbDBFExprParser& parser, const TXbSmartDBF& table, int keySize)
{
    const TXbExprNode* root = parser.Root();
    if (root == nullptr || root->Kind != TXbExprNodeKind::nkField || root->Field < 0 || parser.PartialKey())
        return -1;
    const std::vector<TXbFieldAccess>& fields = table.FieldAccess();
    if (static_cast<size_t>(root->Field) >= fields.size())
        return -1;
    const TXbFieldAccess& field = fields[static_cast<size_t>(root->Field)];
    if (field.Type != 'C' || field.DataType != TFieldType::ftString || field.NullOffset >= 0 ||
        field.Length != keySize || field.Offset < 0 || field.Offset + field.Length > table.RecordSize())
        return -1;
    return field.Offset;
}

// The hash bucket code of a stored key under the plain order: its first four bytes (all of a
// shorter key) as that order reads them, first byte highest, bytes after a zero byte counted as
// zero, and cut to the top `bits` bits when wider. Equal keys get equal codes and a greater key
// never gets a smaller one, so every bucket holds one range of keys, in either direction and
// whatever the key's type; a hash of the evaluated value does not promise that (the stored key
// may be translated to OEM, or rounded, cut or blank where the value is not).
int32_t StoredKeyHash(const uint8_t* key, int keySize, int bits) noexcept
{
    const int width = 8 * std::min(keySize, 4);
    uint32_t code = XbPlainKeyPrefix(key, keySize, 0) >> (32 - width);
    if (width > bits)
        code >>= width - bits;
    // The sorters refuse 0x80000000 (its magnitude passes 31 bits). No key gives 0x80000001,
    // since the bytes after the zero byte count as zero, so that code takes its place.
    if (code == 0x80000000u)
        code = 0x80000001u;
    return static_cast<int32_t>(code);
}

// The index file of a table that others may hold open, rewritten in place: a new file renamed
// over it would leave every other user reading the old, unlinked one. The index lock is taken
// before the table is scanned and held until the new contents stand in the file, so no change
// of another user falls between the scan and the rewrite (their updates wait for the lock, or
// are refused whole). The rewritten header carries the next version and a higher change count,
// so every other user drops its pages and kept places on its next refresh. The others keep the
// key definition they opened the file with: a rebuild with another one is not made in place.
class TInPlaceRewrite {
public:
    using TFail = std::function<void(const std::string&)>;
    TInPlaceRewrite() = default;
    TInPlaceRewrite(const TInPlaceRewrite&) = delete;
    TInPlaceRewrite& operator=(const TInPlaceRewrite&) = delete;
    ~TInPlaceRewrite() { Release(); }

    bool Active() const noexcept { return stream_ != nullptr; }

    // Opens and locks the target. False, with nothing held, when the file holds another key
    // definition than `definition`.
    bool Begin(TXbSmartDBF& table, const std::string& target, const TXbNTXHeader& definition, const TFail& fail)
    {
        const uint32_t mode = table.AccessMode().AccessMode();
        if ((mode & (TAccessMode::kOpenWrite | TAccessMode::kOpenReadWrite)) == 0)
            fail("Can not rebuild " + NTXQuoted(target) + ": the table is opened for reading only");
        target_ = target;
        stream_ = std::make_unique<TProxyStream>();
        stream_->FileName = target;
        stream_->AccessMode().SetAccessMode(mode);
        if (!stream_->OpenStream()) {
            const std::string info = stream_->ErrorInfo();
            stream_.reset();
            fail("Open error " + NTXQuoted(target) + info);
        }
        if (IndexLockOffset(table.LockProtocol(), lockOffset_)) {
            if (!table.LockWithRetries(*stream_, lockOffset_)) {
                stream_.reset();
                fail("Can not lock index file " + NTXQuoted(target) + " (FLock is false).");
            }
            locked_ = true;
        }
        // Other users may hold the file with the definition it has: they would go on adding and
        // seeking keys of that one in pages of another.
        std::vector<uint8_t> image(kNTXHeaderSize, 0);
        if (NTXReadAt(*stream_, 0, image.data(), kNTXHeaderSize) == kNTXHeaderSize) {
            const TXbNTXHeader held = ReadNTXHeader(image.data());
            if (NTXSignatureValid(held) && !SameNTXDefinition(held, definition)) {
                refusal_ = "Can not rebuild " + NTXQuoted(target) + " with " + NTXDefinitionText(definition) +
                           ": the file holds " + NTXDefinitionText(held) + " and the table is not opened exclusively.";
                Release();
                return false;
            }
        }
        return true;
    }

    // Why a rebuild with another definition is refused while someone else holds the file.
    const std::string& Refusal() const noexcept { return refusal_; }

    // Puts the contents of `newFile` into the target. A failure half-way leaves the target
    // marked as being changed, so that everyone reports it damaged instead of reading a mix.
    // Each step on the target is announced first (XbDBFFileSteps.h).
    void Write(const std::string& newFile, const TFail& fail)
    {
        TProxyStream source;
        source.FileName = newFile;
        source.AccessMode().SetAccessMode(TAccessMode::kShareDenyNone);
        if (!source.OpenStream())
            fail("Open error " + NTXQuoted(newFile) + source.ErrorInfo());
        const int64_t size = source.SeekTo(0, 2);
        std::vector<uint8_t> header(kNTXHeaderSize);
        if (size < kNTXHeaderSize || NTXReadAt(source, 0, header.data(), kNTXHeaderSize) != kNTXHeaderSize)
            fail("Read error " + NTXQuoted(newFile));

        std::vector<uint8_t> old(kNTXHeaderSize, 0);
        TXbNTXHeader oldStart;
        oldStart.Version = 0;
        uint64_t oldCount = 0;
        if (NTXReadAt(*stream_, 0, old.data(), kNTXHeaderSize) == kNTXHeaderSize) {
            ReadNTXHeaderStart(old.data(), oldStart);
            oldCount = ReadNTXChangeCount(old.data() + kNTXChangeCountOffset);
        }
        TXbNTXHeader start;
        ReadNTXHeaderStart(header.data(), start);
        start.Version = NTXNextVersion(oldStart.Version);
        WriteNTXHeaderStart(start, header.data());
        WriteNTXChangeCount(oldCount + 1, header.data() + kNTXChangeCountOffset);

        const std::string fileName = std::filesystem::path(target_).filename().string();
        auto step = [&fileName](const char* what) { return XbFileStepAllowed(what + (" " + fileName)); };
        const std::string writeError = "Write error " + NTXQuoted(target_);
        TXbNTXHeader marked = oldStart;
        marked.Version = kNTXChangingVersion;
        uint8_t mark[kNTXHeaderStartSize];
        WriteNTXHeaderStart(marked, mark);
        uint8_t count[8];
        WriteNTXChangeCount(oldCount + 1, count);
        if (!step("mark") || !NTXWriteAt(*stream_, 0, mark, kNTXHeaderStartSize) ||
            !NTXWriteAt(*stream_, kNTXChangeCountOffset, count, sizeof count))
            fail(writeError);
        constexpr int64_t kChunk = 64 * kNTXPageSize;
        std::vector<uint8_t> pages(static_cast<size_t>(kChunk));
        for (int64_t at = kNTXHeaderSize; at < size; at += kChunk) {
            const int64_t wanted = std::min(kChunk, size - at);
            if (NTXReadAt(source, at, pages.data(), wanted) != wanted)
                fail("Read error " + NTXQuoted(newFile));
            if (!step("copy") || !NTXWriteAt(*stream_, at, pages.data(), wanted))
                fail(writeError);
        }
        if (!step("cut") || stream_->SeekTo(size, 0) != size || !stream_->Truncate() || !step("header") ||
            !NTXWriteAt(*stream_, 0, header.data(), kNTXHeaderSize))
            fail(writeError);
    }

    void Release() noexcept
    {
        if (stream_ == nullptr)
            return;
        if (locked_)
            stream_->UnlockRange(lockOffset_, 1);
        locked_ = false;
        stream_->CloseStream();
        stream_.reset();
    }

private:
    std::string target_;
    std::string refusal_;
    std::unique_ptr<TProxyStream> stream_;
    uint64_t lockOffset_ = 0;
    bool locked_ = false;
};

}  // namespace

// Everything one build shares, from its checks to the renaming of the new file.
struct TXbNTXIndexBuilder::TScan {
    TXbNTXIndex& Index;
    TXbSmartDBF& Table;
    std::string Operation;
    TXbNTXHeader Header;
    TXbNTXKeyCompare Compare;
    TXbSorterCharCompare CharCompare;
    // The comparison orders keys as their bytes do, or by an injective weight table.
    bool BytewiseOrder = true;
    bool CallerCompare = false;
    std::unique_ptr<TXbDBFExprParser> KeyParser;
    std::unique_ptr<TXbDBFExprParser> ForParser;
    TXbDBFBlock ScanBuffer;
    TRecordBuffer SavedRecord = nullptr;
    bool Swapped = false;
    bool WasOpen = false;
    std::array<uint8_t, 256> Weights{};
    bool Weighted = false;
    // The new file while it is written.
    TProxyStream* Output = nullptr;
    std::string OutputName;
    // Undoes what a build did to the index before the old file is opened again.
    std::function<void()> OnFailure;

    TScan(TXbNTXIndex& index, TXbSmartDBF& table, const char* operation)
        : Index(index), Table(table), Operation(operation)
    {
    }
    ~TScan()
    {
        if (Swapped)
            Table.SwapForcedRecord(SavedRecord);
    }
    [[noreturn]] void Fail(const std::string& what) const { throw Exception("TXbNTXIndex." + Operation + ": " + what); }
};

void TXbNTXIndexBuilder::Build(const char* operation, bool activate, bool sorterNeedsHash,
                               const std::function<void(TScan& scan)>& prepare,
                               const std::function<void(TScan& scan, const uint8_t* key, uint32_t recNo)>& collect,
                               const std::function<void(TScan& scan, TProxyStream& output)>& write,
                               const TSource* source, TXbNTXRebuildFile* handOver)
{
    TXbSmartDBF* table = index_.Table();
    if (table == nullptr || !table->IsTableOpen())
        throw Exception(std::string("TXbNTXIndex.") + operation + ": Create index only on active DataSet");
    TScan scan(index_, *table, operation);
    const bool wasLost = index_.Lost();
    const int recordSize = table->RecordSize();
    if (recordSize > table->BufferSize || recordSize <= 0)
        scan.Fail("Record size too lage");

    // The header from the index: its file's values while open, else its own properties.
    TXbNTXHeader& header = scan.Header;
    header.Signature = SignatureOf(index_.ClipperVer);
    header.KeyExpression = index_.KeyExpresion();
    header.ForExpression = index_.ForExpresion();
    header.Unique = index_.Unique();
    header.Descend = index_.Desc();
    header.OrderName = index_.IsOpen() ? index_.header_.OrderName : index_.Order().substr(0, kNTXOrderNameSize);
    scan.WasOpen = index_.IsOpen();

    // The scan buffer, blank, is the record key and FOR expressions read.
    scan.ScanBuffer = TXbDBFBlock("TXbNTXIndex.Scan", static_cast<size_t>(table->BufferSize));
    std::memset(scan.ScanBuffer.Data(), ' ', scan.ScanBuffer.Size());
    scan.SavedRecord = table->SwapForcedRecord(scan.ScanBuffer.Data());
    scan.Swapped = true;

    int keySize = 0;
    int decimals = 0;
    if (!index_.OnEvaluteKey) {
        scan.KeyParser = std::make_unique<TXbDBFExprParser>(&table->ExprFieldSource());
        scan.KeyParser->ParseExpression(header.KeyExpression);
        scan.KeyParser->SetKeyMode(true);
    }
    if (index_.OnCreateIndex) {
        index_.OnCreateIndex(&index_, keySize, decimals, header.KeyExpression, header.ForExpression);
    } else if (scan.KeyParser) {
        keySize = static_cast<int>(scan.KeyParser->KeyStringOfResult().size());
        decimals = scan.KeyParser->GetResultDecimals();
    } else {
        std::string key;
        index_.OnEvaluteKey(&index_, key);
        keySize = static_cast<int>(key.size());
    }
    if (keySize < 1 || keySize > kNTXMaxKeySize)
        scan.Fail("Key length " + std::to_string(keySize) + " of " + NTXQuoted(header.KeyExpression) +
                  " is outside 1.." + std::to_string(kNTXMaxKeySize) + "!");
    header.SetKeySize(keySize);
    header.Decimals = static_cast<uint16_t>(decimals);
    if (!header.ForExpression.empty() && !index_.OnEvaluteFor) {
        scan.ForParser = std::make_unique<TXbDBFExprParser>(&table->ExprFieldSource());
        scan.ForParser->ParseExpression(header.ForExpression);
    }

    // The comparison of stored keys: the caller's, the collation's weights, or bytes up to a
    // zero byte; negated for a descending index.
    // A pack's build (handed over) leaves the index open on its old file until the new one
    // takes its place: its open keeps the file its own all along (a pack's table is exclusive).
    const bool keepOpen = handOver != nullptr && scan.WasOpen;
    if (scan.WasOpen && !keepOpen)
        index_.CloseForRebuild();
    index_.SetCollationType(true);
    const uint8_t* weights = index_.CollationWeights();
    if (weights != nullptr) {
        scan.Weighted = true;
        const bool storedIsOem = index_.KeyTranslate && table->OEM;
        std::array<bool, 256> seen{};
        bool injective = true;
        for (int b = 0; b < 256; ++b) {
            char c = static_cast<char>(b);
            if (!storedIsOem)
                AnsiToOemBuff(&c, 1);
            const uint8_t weight = weights[static_cast<uint8_t>(c)];
            scan.Weights[static_cast<size_t>(b)] = weight;
            injective = injective && !seen[weight];
            seen[weight] = true;
        }
        scan.BytewiseOrder = injective;
    }
    const bool descend = header.Descend;
    TXbNTXIndex* index = &index_;
    if (index_.OnCompareKeys) {
        scan.CallerCompare = true;
        scan.BytewiseOrder = false;
        scan.Compare = [index, keySize, descend](const uint8_t* a, const uint8_t* b) {
            int result = 0;
            index->OnCompareKeys(index, reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), keySize,
                                 result);
            return descend ? -result : result;
        };
    } else if (scan.Weighted) {
        const std::array<uint8_t, 256> table256 = scan.Weights;
        scan.Compare = [table256, keySize, descend](const uint8_t* a, const uint8_t* b) {
            for (int i = 0; i < keySize; ++i) {
                const int wa = table256[a[i]];
                const int wb = table256[b[i]];
                if (wa != wb)
                    return descend ? wb - wa : wa - wb;
            }
            return 0;
        };
        scan.CharCompare = [table256, descend](uint8_t a, uint8_t b) {
            const int result = static_cast<int>(table256[a]) - static_cast<int>(table256[b]);
            return descend ? -result : result;
        };
    } else {
        scan.Compare = [keySize, descend](const uint8_t* a, const uint8_t* b) {
            return descend ? XbPlainKeyCompare(b, a, keySize) : XbPlainKeyCompare(a, b, keySize);
        };
        if (descend)
            scan.CharCompare = [](uint8_t a, uint8_t b) { return static_cast<int>(b) - static_cast<int>(a); };
    }
    (void)sorterNeedsHash;

    // The new file: beside the index file, renamed over it at the end.
    TXbNTXBag* bag = keepOpen ? index_.bag_ : static_cast<TXbNTXBag*>(index_.DefineBag());
    const bool fileBacked = bag->StorageType == TProxyStreamType::pstFile;
    std::string target = bag->IndexFileName();
    if (fileBacked) {
        const std::string existing = XbFindFileIgnoringCase(target);
        if (!existing.empty())
            target = existing;
    }
    // A table others may share has its existing index file rewritten in place (see
    // TInPlaceRewrite); an exclusive table's new file is renamed over the old one, and so is the
    // file of a shared table that the build gives another key definition, as long as nobody
    // else holds it.
    TInPlaceRewrite inPlace;
    std::error_code missing;
    const bool rewriteInPlace = fileBacked && handOver == nullptr && !table->OpenedExclusively() &&
                                std::filesystem::exists(target, missing);
    auto fail = [&scan](const std::string& what) { scan.Fail(what); };
    TXbNTXRebuildFile newFile;
    TProxyStream output;
    scan.Output = &output;
    try {
        const bool redefined = rewriteInPlace && !inPlace.Begin(*table, target, header, fail);
        // Made under the index lock of an in-place rewrite: its other builders wait for it.
        const std::string failure = fileBacked ? newFile.CreateBeside(target) : newFile.CreateTemporary();
        if (!failure.empty())
            scan.Fail(failure);
        // Renamed over the old file at the end: nobody else may have that open, now or until then.
        if (fileBacked && !inPlace.Active() && !keepOpen) {
            const std::string refused = newFile.HoldTarget(target);
            if (!refused.empty())
                scan.Fail(redefined ? inPlace.Refusal() : refused);
        }
        output.FileName = newFile.Name();
        output.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone);
        if (!output.CreateProxyStream())
            scan.Fail("Create error " + NTXQuoted(newFile.Name()) + output.ErrorInfo());
        scan.OutputName = newFile.Name();
        prepare(scan);
        // The records in chunks of BufferSize bytes, deleted ones too.
        const int perChunk = table->BufferSize / recordSize;
        const uint32_t records =
            source != nullptr ? source->Records : static_cast<uint32_t>(std::max(0, table->CountRecords()));
        TProxyStream& tableStream = source != nullptr ? *source->Stream : table->TableStream();
        std::string key;
        // A key that is one character field is copied from the record, with what the evaluator
        // and StoredKey would do to it.
        const int keyOffset =
            index_.OnEvaluteKey || !scan.KeyParser ? -1 : PlainFieldKeyOffset(*scan.KeyParser, *table, keySize);
        const bool fromOem = table->OEM;
        const bool toOem = fromOem && index_.KeyTranslate;
        std::vector<char> plainKey(static_cast<size_t>(keySize));
        uint32_t recNo = 0;
        while (recNo < records) {
            const uint32_t wanted = std::min<uint32_t>(static_cast<uint32_t>(perChunk), records - recNo);
            const int64_t at = table->HeaderSize() + static_cast<int64_t>(recNo) * recordSize;
            const int64_t bytes = static_cast<int64_t>(wanted) * recordSize;
            const int64_t got = tableStream.SeekTo(at, 0) == at ? tableStream.ReadBlock(scan.ScanBuffer.Data(), bytes) : -1;
            const uint32_t read = got > 0 ? static_cast<uint32_t>(got / recordSize) : 0;
            if (read == 0)
                break;
            for (uint32_t i = 0; i < read; ++i) {
                ++recNo;
                uint8_t* record = scan.ScanBuffer.Data() + static_cast<size_t>(i) * recordSize;
                if (table->Crypt().Active())
                    table->Crypt().Decrypt(recNo, record, recordSize);
                table->SwapForcedRecord(record);
                if (index_.OnEvaluteFor || scan.ForParser) {
                    bool accepted = true;
                    if (index_.OnEvaluteFor) {
                        index_.OnEvaluteFor(&index_, accepted);
                    } else {
                        const Variant value = scan.ForParser->Evaluate();
                        accepted = !value.IsNull() && value.AsBoolean();
                    }
                    if (!accepted)
                        continue;
                }
                if (keyOffset >= 0) {
                    const uint8_t* text = record + keyOffset;
                    if (!fromOem) {
                        collect(scan, text, recNo);
                        continue;
                    }
                    std::memcpy(plainKey.data(), text, plainKey.size());
                    OemToAnsiBuff(plainKey.data(), plainKey.size());
                    if (toOem)
                        AnsiToOemBuff(plainKey.data(), plainKey.size());
                    collect(scan, reinterpret_cast<const uint8_t*>(plainKey.data()), recNo);
                    continue;
                }
                if (index_.OnEvaluteKey) {
                    key.clear();
                    index_.OnEvaluteKey(&index_, key);
                } else {
                    key = scan.KeyParser->KeyStringOfResult();
                }
                key.resize(static_cast<size_t>(keySize), ' ');
                // Stored form: the same rule as for every key added later.
                const std::string stored = index_.StoredKey(key);
                collect(scan, reinterpret_cast<const uint8_t*>(stored.data()), recNo);
            }
            if (read < wanted)
                break;
        }
        table->SwapForcedRecord(scan.ScanBuffer.Data());
        write(scan, output);
        output.CloseStream();

        if (handOver != nullptr) {
            *handOver = std::move(newFile);
        } else if (inPlace.Active()) {
            inPlace.Write(newFile.Name(), fail);
            inPlace.Release();
            newFile.Discard();
        } else {
            // Renamed, the file is the index: the hold goes before the index opens it.
            newFile.Place(*bag, scan.Operation);
        }
    } catch (...) {
        output.CloseStream();
        inPlace.Release();
        // Its hold of the old file goes before the index opens that again.
        newFile.Discard();
        if (scan.OnFailure)
            scan.OnFailure();
        // The old file, as it was or marked as being changed, is the index again; one that
        // cannot be opened stays the table's index, lost, and raises at every use.
        if ((scan.WasOpen || wasLost) && !keepOpen)
            index_.OpenAfterBuild(header, false);
        throw;
    }
    table->SwapForcedRecord(scan.SavedRecord);
    scan.Swapped = false;
    // A pack's build: the old file serves until the new one takes its place.
    if (handOver != nullptr)
        return;
    index_.OpenAfterBuild(header, true);
    if (activate)
        index_.SetActive(true);
}

namespace {

// Writes the items in order; under Unique an item whose key equals the one before is dropped
// (a byte trie orders keys that a collation weighs alike by their bytes, so equal keys need
// not be neighbours in record order).
class TOrderedWriter {
public:
    TOrderedWriter(TXbNTXCompactIndex& writer, const TXbNTXKeyCompare& compare, bool unique, int keySize)
        : writer_(writer), compare_(compare), unique_(unique), previous_(static_cast<size_t>(keySize))
    {
    }
    void Add(const uint8_t* key, uint32_t recNo)
    {
        if (unique_ && hasPrevious_ && compare_(previous_.data(), key) == 0)
            return;
        std::memcpy(previous_.data(), key, previous_.size());
        hasPrevious_ = true;
        writer_.AddItem(key, recNo);
    }

private:
    TXbNTXCompactIndex& writer_;
    const TXbNTXKeyCompare& compare_;
    bool unique_;
    std::vector<uint8_t> previous_;
    bool hasPrevious_ = false;
};

// Runs `body` with the build's comparison of two stored keys in a form the compiler can inline
// into the loops that call it millions of times: the plain order either way as a plain
// function, collations and the caller's comparison through the build's own.
template <class Body>
void WithKeyCompare(const TXbNTXKeyCompare& compare, bool plain, bool descend, int keySize, Body&& body)
{
    if (plain && !descend)
        body([keySize](const uint8_t* a, const uint8_t* b) { return XbPlainKeyCompare(a, b, keySize); });
    else if (plain)
        body([keySize](const uint8_t* a, const uint8_t* b) { return XbPlainKeyCompare(b, a, keySize); });
    else
        body([&compare](const uint8_t* a, const uint8_t* b) { return compare(a, b); });
}

}  // namespace

TXbNTXIndexBuilder::TXbNTXIndexBuilder(TXbNTXIndex& index)
    : HashTypeForTreeSorters(index.HashTypeForTreeSorters), MaxBitsInHashCode(index.MaxBitsInHashCode), index_(index)
{
}

bool TXbNTXIndexBuilder::QuickSortsAlike(const TScan& scan) const
{
    return !scan.CallerCompare && !scan.Weighted && !scan.Header.Unique &&
           HashTypeForTreeSorters == TXbHashTypeForTreeSorters::httsDefault;
}

TXbSorterSettings TXbNTXIndexBuilder::SorterSettings(TScan& scan, uint32_t capacity) const
{
    TXbSorterSettings settings;
    settings.Capacity = capacity;
    settings.KeySize = scan.Header.KeySize;
    settings.Unique = scan.Header.Unique;
    settings.KeyCompareMethod = [compare = scan.Compare](const uint8_t* a, const uint8_t* b, int) {
        return compare(a, b);
    };
    settings.CharCompareMethod = scan.CharCompare;
    settings.KeysEndAtZero = !scan.CallerCompare && !scan.Weighted;
    if (settings.KeysEndAtZero)
        settings.KeyOrder = scan.Header.Descend ? TXbSorterKeyOrder::PlainDescending : TXbSorterKeyOrder::Plain;
    if (scan.Weighted && !scan.CallerCompare) {
        // Four weights as the comparison reads them (the plain order's prefixes are the
        // sorters' own); a descending index reverses the order.
        const int keySize = scan.Header.KeySize;
        const bool descend = scan.Header.Descend;
        const std::array<uint8_t, 256> weights = scan.Weights;
        settings.KeyPrefixMethod = [keySize, descend, weights](const uint8_t* key, int from) {
            uint32_t prefix = 0;
            for (int i = from; i < from + 4; ++i)
                prefix = prefix << 8 | (i < keySize ? weights[key[i]] : 0u);
            return descend ? ~prefix : prefix;
        };
    }
    if (HashTypeForTreeSorters != TXbHashTypeForTreeSorters::httsDefault) {
        settings.HashBits = static_cast<uint8_t>(HashBitsOf(HashTypeForTreeSorters));
        const int bits = MaxBitsOf(MaxBitsInHashCode);
        settings.MaxBitsInHashCode = static_cast<uint8_t>(bits);
        const int keySize = scan.Header.KeySize;
        settings.HashMethod = [keySize, bits](const uint8_t* item) { return StoredKeyHash(item + 8, keySize, bits); };
        // The codes grow with the key in the plain order only.
        settings.BucketsHoldKeyRanges = !scan.Weighted && !scan.CallerCompare;
    } else {
        settings.BucketsHoldKeyRanges = scan.BytewiseOrder;
    }
    return settings;
}

void TXbNTXIndexBuilder::CreateIndexUsingSorter(const TXbSorterClass* sorterClass, bool activate)
{
    UsingSorter("CreateIndexUsingSorter", sorterClass, activate, nullptr, nullptr);
}

TXbNTXRebuildFile TXbNTXIndexBuilder::BuildForPack(TProxyStream& packedTable, uint32_t records)
{
    // The eight-way merge keeps the memory of the build within OuterSorterProperties.
    const TSource source{&packedTable, records};
    TXbNTXRebuildFile newFile;
    UsingSorter("Pack", &XbMerge8PathSorterClass, false, &source, &newFile);
    return newFile;
}

void TXbNTXIndexBuilder::UsingSorter(const char* operation, const TXbSorterClass* sorterClass, bool activate,
                                     const TSource* source, TXbNTXRebuildFile* handOver)
{
    if (sorterClass == nullptr)
        throw Exception(std::string("TXbNTXIndex.") + operation + ": Sorter object is null!");
    std::unique_ptr<TXbSorterAbstract> sorter;
    std::unique_ptr<TProxyStream> tempStream;
    std::vector<uint8_t> item;
    Build(
        operation, activate, true,
        [&](TScan& scan) {
            if (sorterClass == &XbTrieTreeSorterClass && scan.CallerCompare)
                scan.Fail("TXbTrieTreeSorter can not sort by OnCompareKeys!");
            const uint32_t records =
                source != nullptr ? source->Records : static_cast<uint32_t>(std::max(0, scan.Table.CountRecords()));
            TXbSorterSettings settings = SorterSettings(scan, records);
            if (sorterClass->Outer) {
                const TXbOuterSorterProperties& outer = scan.Index.OuterSorterProperties();
                // The runs go into a file without a name: nothing of it outlives the build.
                const std::string folder = outer.TmpPath.empty() ? GetTempPath() : outer.TmpPath;
                tempStream = std::make_unique<TProxyStream>();
                if (!tempStream->CreateTemporaryStream(folder))
                    scan.Fail("Create error " + NTXQuoted(folder) + tempStream->ErrorInfo());
                settings.TempStream = tempStream.get();
                settings.BufferSize = outer.BufferSize;
                settings.ItemsPerInnerSorter = outer.SortItemPerInnerSorter;
                if (QuickSortsAlike(scan))
                    settings.InnerSorterClass = &XbQuickSorterClass;
            }
            sorter = sorterClass->Create(settings);
            if (!sorter)
                scan.Fail("Sorter object is null!");
            item.assign(static_cast<size_t>(scan.Header.KeySize) + 8, 0);
        },
        [&](TScan& scan, const uint8_t* key, uint32_t recNo) {
            XbMakeSortItem(item.data(), recNo, key, scan.Header.KeySize);
            sorter->AddItem(item.data());
        },
        [&](TScan& scan, TProxyStream& output) {
            sorter->Sort();
            TXbNTXCompactIndex writer(output, scan.Header, &scan.Table.GetCrypt(),
                                      scan.Index.LimitPages().PagesPerBuffer);
            TOrderedWriter ordered(writer, scan.Compare, scan.Header.Unique, scan.Header.KeySize);
            for (bool end = sorter->FirstSortItem(); !end; end = sorter->NextSortItem()) {
                const uint8_t* current = sorter->CurrentSortItem();
                ordered.Add(current + 8, XbSortItemRecNo(current));
            }
            writer.Finish();
            sorter.reset();
            // Gone before the new file is put in place.
            tempStream.reset();
        },
        source, handOver);
}

void TXbNTXIndexBuilder::CreateCompactIndex(int blockBufferSize, bool activate, bool tempInIndexFolder)
{
    std::vector<uint8_t> block;
    int capacity = 0;
    int count = 0;
    int itemArea = 0;
    int keySize = 0;
    std::string folder;
    int pagesPerRunWrite = kTempPagesPerWrite;
    // The sorted runs, each in a file without a name (TProxyStream::CreateTemporaryStream): a
    // build stopped on its way, however it stops, leaves none of them behind. A run of rank r
    // holds the keys of 2^r blocks; two runs of one rank merge into one of the next as soon as
    // both are there, so the runs kept at any time have distinct ranks, and their files are few
    // (one for each doubling of the table).
    struct TRun {
        std::unique_ptr<TXbNTXIndexIterator> Reader;
        int Rank = 0;
    };
    std::vector<TRun> runs;

    // With the engine's own comparison (a consistent order) the keys of a block are stored as
    // they come, each in the item the first unused slot names, and the slots are sorted (equal
    // keys by record number, which grows with the arrival) once every slot is used; under Unique
    // the later items of an equal key then give their slots back, and the block takes keys until
    // it holds as many distinct ones as it has slots. The block holds the keys that inserting
    // every key at its place would give it, in the same order, without moving half the slot
    // table for every key.
    bool sortWhenFull = false;
    bool unsorted = false;
    // Under Unique, the slots before this one are sorted (and their keys distinct) already.
    int sortedCount = 0;
    auto itemAt = [&](int slot) { return block.data() + TXbNTXPage::Load16(block.data() + 2 + 2 * slot); };
    auto sortSlots = [&](TScan& scan) {
        unsorted = false;
        auto* first = block.data() + 2;
        std::vector<uint16_t> slots(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            slots[static_cast<size_t>(i)] = TXbNTXPage::Load16(first + 2 * i);
        const uint8_t* data = block.data();
        size_t kept = slots.size();
        WithKeyCompare(scan.Compare, !scan.Weighted, scan.Header.Descend, keySize, [&](auto compare) {
            auto less = [&](uint16_t a, uint16_t b) {
                const int result = compare(data + a + 4, data + b + 4);
                return result != 0 ? result < 0 : TXbNTXPage::Load32(data + a) < TXbNTXPage::Load32(data + b);
            };
            const auto sortedEnd = slots.begin() + static_cast<std::ptrdiff_t>(std::min(sortedCount, count));
            std::sort(sortedEnd, slots.end(), less);
            std::inplace_merge(slots.begin(), sortedEnd, slots.end(), less);
            if (scan.Header.Unique && !slots.empty()) {
                // The first item of every key stays; the slots of the others follow the kept
                // ones, unused.
                std::vector<uint16_t> unused;
                uint16_t previous = slots[0];
                kept = 1;
                for (size_t i = 1; i < slots.size(); ++i) {
                    const uint16_t slot = slots[i];
                    if (compare(data + previous + 4, data + slot + 4) == 0)
                        unused.push_back(slot);
                    else
                        slots[kept++] = slot;
                    previous = slot;
                }
                std::copy(unused.begin(), unused.end(), slots.begin() + static_cast<std::ptrdiff_t>(kept));
            }
        });
        for (int i = 0; i < count; ++i)
            TXbNTXPage::Store16(first + 2 * i, slots[static_cast<size_t>(i)]);
        count = static_cast<int>(kept);
        sortedCount = count;
    };
    auto copyInto = [](TXbNTXIndexIterator& source, TXbNTXCompactIndex& writer) {
        for (source.Open(); !source.Eof(); source.Next())
            writer.AddItem(source.Key(), source.RecNo());
        source.Close();
    };
    auto mergeInto = [&](TScan& scan, TXbNTXIndexIterator& first, TXbNTXIndexIterator& second,
                         TXbNTXCompactIndex& writer) {
        const bool unique = scan.Header.Unique;
        first.Open();
        second.Open();
        WithKeyCompare(scan.Compare, !scan.Weighted && !scan.CallerCompare, scan.Header.Descend, keySize,
                       [&](auto compareKeys) {
            while (!first.Eof() && !second.Eof()) {
                const int result = compareKeys(first.Key(), second.Key());
                // Equal keys: the lower record number first, and alone under Unique.
                const bool firstLower = first.RecNo() < second.RecNo();
                if (result == 0 && unique) {
                    (firstLower ? second : first).Next();
                    continue;
                }
                TXbNTXIndexIterator& take = result < 0 || (result == 0 && firstLower) ? first : second;
                writer.AddItem(take.Key(), take.RecNo());
                take.Next();
            }
        });
        for (TXbNTXIndexIterator* rest : {&first, &second})
            for (; !rest->Eof(); rest->Next())
                writer.AddItem(rest->Key(), rest->RecNo());
        first.Close();
        second.Close();
    };
    auto newRunFile = [&](TScan& scan) {
        auto file = std::make_unique<TProxyStream>();
        if (!file->CreateTemporaryStream(folder))
            scan.Fail("Create error " + NTXQuoted(folder) + file->ErrorInfo());
        return file;
    };
    // The last two runs become one, of the next rank.
    auto mergeLastTwo = [&](TScan& scan) {
        std::unique_ptr<TProxyStream> file = newRunFile(scan);
        {
            TXbNTXCompactIndex writer(*file, scan.Header, nullptr, pagesPerRunWrite);
            mergeInto(scan, *runs[runs.size() - 2].Reader, *runs.back().Reader, writer);
            writer.Finish();
        }
        const int rank = runs.back().Rank + 1;
        runs.pop_back();
        runs.back() = {std::make_unique<TXbNTXIterator>(std::move(file)), rank};
    };
    auto flushBlock = [&](TScan& scan) {
        if (count == 0)
            return;
        if (unsorted)
            sortSlots(scan);
        TXbNTXPage::Store16(block.data(), static_cast<uint16_t>(count));
        std::unique_ptr<TProxyStream> file = newRunFile(scan);
        if (file->WriteBlock(block.data(), static_cast<int64_t>(block.size())) != static_cast<int64_t>(block.size()))
            scan.Fail("Create error " + NTXQuoted(folder) + file->ErrorInfo());
        runs.push_back({std::make_unique<TXbNTXBlockIterator>(std::move(file), keySize), 0});
        while (runs.size() >= 2 && runs[runs.size() - 2].Rank == runs.back().Rank)
            mergeLastTwo(scan);
        count = 0;
        sortedCount = 0;
        for (int i = 0; i <= capacity; ++i)
            TXbNTXPage::Store16(block.data() + 2 + 2 * i, static_cast<uint16_t>(itemArea + i * (keySize + 4)));
    };

    Build(
        "CreateCompactIndex", activate, false,
        [&](TScan& scan) {
            keySize = scan.Header.KeySize;
            int slots = (blockBufferSize - keySize - 8) / (keySize + 6);
            if (slots % 2 != 0)
                --slots;
            if (slots > 65535)
                scan.Fail("BlockBufferSize too large!");
            if (slots < 2)
                scan.Fail("BlockBufferSize " + std::to_string(blockBufferSize) + " holds fewer than two keys!");
            capacity = slots;
            itemArea = 2 + 2 * (capacity + 1);
            block.assign(static_cast<size_t>(blockBufferSize), 0);
            folder = tempInIndexFolder ? FolderOf(scan.Index.NTXFileName()) : GetTempPath();
            pagesPerRunWrite = std::max(scan.Index.LimitPages().PagesPerBuffer, kTempPagesPerWrite);
            for (int i = 0; i <= capacity; ++i)
                TXbNTXPage::Store16(block.data() + 2 + 2 * i, static_cast<uint16_t>(itemArea + i * (keySize + 4)));
            sortWhenFull = !scan.CallerCompare;
        },
        [&](TScan& scan, const uint8_t* key, uint32_t recNo) {
            if (sortWhenFull) {
                uint8_t* place = itemAt(count);
                TXbNTXPage::Store32(place, recNo);
                std::memcpy(place + 4, key, static_cast<size_t>(keySize));
                unsorted = true;
                if (++count == capacity) {
                    if (scan.Header.Unique)
                        sortSlots(scan);
                    if (count == capacity)
                        flushBlock(scan);
                }
                return;
            }
            // Binary search: the first slot whose item sorts after the new one (equal keys by
            // record number); under Unique an equal key already there keeps its place.
            int lo = 0;
            int hi = count;
            while (lo < hi) {
                const int middle = (lo + hi) / 2;
                const uint8_t* other = itemAt(middle);
                int result = scan.Compare(other + 4, key);
                if (result == 0) {
                    if (scan.Header.Unique)
                        return;
                    result = TXbNTXPage::Load32(other) < recNo ? -1 : 1;
                }
                if (result < 0)
                    lo = middle + 1;
                else
                    hi = middle;
            }
            if (scan.Header.Unique) {
                if ((lo > 0 && scan.Compare(itemAt(lo - 1) + 4, key) == 0) ||
                    (lo < count && scan.Compare(itemAt(lo) + 4, key) == 0))
                    return;
            }
            // The free item is the one the slot after the last names.
            uint8_t* slots = block.data() + 2;
            const uint16_t freeItem = TXbNTXPage::Load16(slots + 2 * count);
            std::memmove(slots + 2 * (lo + 1), slots + 2 * lo, static_cast<size_t>(count - lo) * 2);
            TXbNTXPage::Store16(slots + 2 * lo, freeItem);
            uint8_t* place = block.data() + freeItem;
            TXbNTXPage::Store32(place, recNo);
            std::memcpy(place + 4, key, static_cast<size_t>(keySize));
            if (++count == capacity)
                flushBlock(scan);
        },
        [&](TScan& scan, TProxyStream& output) {
            flushBlock(scan);
            // The runs left, shortest first, down to the last two, which merge into the new file.
            while (runs.size() > 2)
                mergeLastTwo(scan);
            TXbNTXCompactIndex writer(output, scan.Header, &scan.Table.GetCrypt(),
                                      scan.Index.LimitPages().PagesPerBuffer);
            if (runs.size() == 2)
                mergeInto(scan, *runs[0].Reader, *runs[1].Reader, writer);
            else if (runs.size() == 1)
                copyInto(*runs[0].Reader, writer);
            writer.Finish();
            runs.clear();
        });
}

void TXbNTXIndexBuilder::CreateIndex(bool activate, int bufferBytes)
{
    std::unique_ptr<TXbSorterAbstract> sorter;
    std::vector<uint8_t> item;
    TXbNTXBag* bag = nullptr;
    std::string savedFileName;
    bool redirected = false;
    auto restore = [&]() noexcept {
        index_.CloseIndex();
        if (redirected) {
            bag->SetIndexFileName(savedFileName);
            bag->BuildAccessMode = 0;
        }
        redirected = false;
    };
    std::unique_ptr<TXbNTXSortedInserter> inserter;
    // Inserts the sorted batch into the tree; under Unique a key the tree holds already is left out.
    auto drain = [&](TScan& scan) {
        sorter->Sort();
        const int32_t sorted = sorter->Count();
        std::string stored;
        if (!inserter)
            inserter = std::make_unique<TXbNTXSortedInserter>(index_);
        // The leaf of the key kInsertLookahead places ahead is asked for while this one goes
        // in: the leaves of sorted keys lie all over the tree, and the waits for memory then
        // overlap.
        auto ahead = [&](int32_t at) {
            const uint8_t* item = sorter->GetPSortItem(static_cast<int32_t>(sorter->GetSortArray(at)));
            inserter->Ahead(item + 8, XbSortItemRecNo(item));
        };
        for (int32_t at = 0; at < std::min(sorted, kInsertLookahead); ++at)
            ahead(at);
        int32_t position = 0;
        for (bool end = sorter->FirstSortItem(); !end; end = sorter->NextSortItem(), ++position) {
            if (position + kInsertLookahead < sorted)
                ahead(position + kInsertLookahead);
            const uint8_t* current = sorter->CurrentSortItem();
            if (scan.Header.Unique) {
                stored.assign(reinterpret_cast<const char*>(current + 8), static_cast<size_t>(scan.Header.KeySize));
                if (index_.FindExact(stored, false)) {
                    inserter->Skip();
                    continue;
                }
            }
            inserter->Insert(current + 8, XbSortItemRecNo(current));
        }
        sorter->Clear();
    };
    Build(
        "CreateIndex", activate, true,
        [&](TScan& scan) {
            scan.OnFailure = restore;
            // The new file starts as an empty index, which the index opens and fills.
            {
                TXbNTXCompactIndex empty(*scan.Output, scan.Header, &scan.Table.GetCrypt());
                empty.Finish();
            }
            scan.Output->CloseStream();
            bag = static_cast<TXbNTXBag*>(index_.DefineBag());
            savedFileName = bag->IndexFileName();
            bag->SetIndexFileName(scan.OutputName);
            bag->BuildAccessMode = TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone;
            redirected = true;
            index_.Open();
            index_.BeginReindex();
            // The batches go into the tree all over it: with the few blocks of the automatic
            // limit nearly every insertion would write a page out and read another in. The
            // build keeps up to kBuildCacheBytes of pages instead; the index opens with its
            // own limits and block size again afterwards.
            TXbNTXBuffers& cache = index_.Cache();
            // Blocks of more pages: fewer blocks to make and find, and longer writes at the end.
            if (cache.PagesPerBlock() < kBuildPagesPerBlock)
                cache.SetPagesPerBlock(kBuildPagesPerBlock);
            const int buildBlocks = kBuildCacheBytes / (cache.PagesPerBlock() * kNTXPageSize);
            if (cache.LimitType != TXbLimitBuffersType::lbtUnlimited && cache.BlockLimit < buildBlocks) {
                cache.LimitType = TXbLimitBuffersType::lbtLimited;
                cache.BlockLimit = buildBlocks;
            }
            const int itemSize = scan.Header.KeySize + 8;
            const uint32_t capacity = static_cast<uint32_t>(std::max(1, bufferBytes / itemSize));
            sorter = (QuickSortsAlike(scan) ? XbQuickSorterClass : XbRedBlackTreeSorterClass)
                         .Create(SorterSettings(scan, capacity));
            item.assign(static_cast<size_t>(itemSize), 0);
        },
        [&](TScan& scan, const uint8_t* key, uint32_t recNo) {
            XbMakeSortItem(item.data(), recNo, key, scan.Header.KeySize);
            sorter->AddItem(item.data());
            if (static_cast<uint32_t>(sorter->Count()) >= sorter->Capacity())
                drain(scan);
        },
        [&](TScan& scan, TProxyStream&) {
            drain(scan);
            index_.EndReindex();
            if (index_.Damaged())
                scan.Fail("Write error " + NTXQuoted(scan.OutputName));
            restore();
        });
}

// ---- the index's entries

void TXbNTXIndex::SetCreateNow(bool value)
{
    if (value)
        CreateIndex(true, 65536);
}

void TXbNTXIndex::CreateIndex(bool activate, int bufferBytes)
{
    TXbNTXIndexBuilder(*this).CreateIndex(activate, bufferBytes);
}

void TXbNTXIndex::CreateIndexUsingSorter(const TXbSorterClass* sorterClass, bool activate)
{
    TXbNTXIndexBuilder(*this).CreateIndexUsingSorter(sorterClass, activate);
}

void TXbNTXIndex::CreateCompactIndex(int blockBufferSize, bool activate, bool tempInIndexFolder)
{
    TXbNTXIndexBuilder(*this).CreateCompactIndex(blockBufferSize, activate, tempInIndexFolder);
}

void TXbNTXIndex::Reindex(bool activate)
{
    CreateIndex(activate, 65536);
}

int32_t TXbNTXIndex::KeyHash(const std::string& key)
{
    const TVarType type = keyParser_ ? keyParser_->LastResultType() : TVarType::varString;
    return NTXKeyHash(key, type, header_.Decimals);
}
