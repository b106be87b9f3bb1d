/*
 * Implements the proxy that sends every read, write, seek, cut and lock either to a disk file or
 * to a memory stream (its own or one the owner supplies). It also packs three flag sets between
 * their bool properties and their bit values. Each call branches on ProxyStreamType as it stands
 * at that moment. For a disk file the proxy keeps its own position in filePosition_ and reads and
 * writes at that offset; the two stream kinds use the stream's own position instead. Opening,
 * writing, cutting, loading and closing advance changes_, which tells callers that bytes they read
 * earlier may be out of date.
 */
#include "dbf/XbDBFPrx.h"

#include "dbf/XbDBFMemMgr.h"
#include "platform/rtl/OsErrors.h"


// ---- TAccessMode

void TAccessMode::Assign(const TPersistent& source)
{
    // Copies packed_ as it is, so a later AccessMode() call recomputes it from the copied bools.
    if (const auto* other = dynamic_cast<const TAccessMode*>(&source)) {
        OpenRead = other->OpenRead;
        OpenWrite = other->OpenWrite;
        OpenReadWrite = other->OpenReadWrite;
        ShareExclusive = other->ShareExclusive;
        ShareDenyWrite = other->ShareDenyWrite;
        ShareDenyNone = other->ShareDenyNone;
        packed_ = other->packed_;
        return;
    }
    TPersistent::Assign(source);
}

uint32_t TAccessMode::AccessMode()
{
    // OpenRead adds nothing, so a read-only exclusive mode packs to 0x10.
    uint32_t value = 0;
    if (OpenWrite)
        value |= kOpenWrite;
    if (OpenReadWrite)
        value |= kOpenReadWrite;
    if (ShareExclusive)
        value |= kShareExclusive;
    if (ShareDenyWrite)
        value |= kShareDenyWrite;
    if (ShareDenyNone)
        value |= kShareDenyNone;
    // Caches the packed value so the object and its last result agree.
    packed_ = value;
    return value;
}

void TAccessMode::SetAccessMode(uint32_t value)
{
    OpenWrite = OpenReadWrite = ShareExclusive = ShareDenyWrite = ShareDenyNone = false;
    // OpenRead has no bit, so it is left true for every value.
    OpenRead = true;
    OpenWrite = (value & kOpenWrite) != 0;
    OpenReadWrite = (value & kOpenReadWrite) != 0;
    ShareExclusive = (value & kShareExclusive) != 0;
    ShareDenyWrite = (value & kShareDenyWrite) != 0;
    ShareDenyNone = (value & kShareDenyNone) != 0;
    packed_ = value;
}

// ---- TFieldFlag

void TFieldFlag::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TFieldFlag*>(&source)) {
        SetFieldFlag(other->FieldFlag());
        return;
    }
    TPersistent::Assign(source);
}

uint8_t TFieldFlag::FieldFlag() const
{
    // Bits are 1 System, 2 CanStoreNull, 4 BinaryColumn, 8 AutoIncrement; System plus
    // AutoIncrement gives 9.
    return static_cast<uint8_t>((System ? 1 : 0) | (CanStoreNull ? 2 : 0) | (BinaryColumn ? 4 : 0) |
                                (AutoIncrement ? 8 : 0));
}

void TFieldFlag::SetFieldFlag(uint8_t value)
{
    // Bits above 8 are ignored, so 0x1F unpacks the same as 0x0F.
    System = (value & 1) != 0;
    CanStoreNull = (value & 2) != 0;
    BinaryColumn = (value & 4) != 0;
    AutoIncrement = (value & 8) != 0;
}

// ---- TTableFlag

void TTableFlag::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TTableFlag*>(&source)) {
        SetTableFlag(other->TableFlag());
        return;
    }
    TPersistent::Assign(source);
}

uint8_t TTableFlag::TableFlag() const
{
    // Bits are 1 index, 2 memo, 4 database; index plus memo gives 3.
    return static_cast<uint8_t>((HasGotIndex ? 1 : 0) | (HasGotMemo ? 2 : 0) | (ItIsDatabase ? 4 : 0));
}

void TTableFlag::SetTableFlag(uint8_t value)
{
    HasGotIndex = (value & 1) != 0;
    HasGotMemo = (value & 2) != 0;
    ItIsDatabase = (value & 4) != 0;
}

// ---- TProxyStream

TProxyStream::TProxyStream()
    : accessMode_(std::make_unique<TAccessMode>()), innerStream_(std::make_unique<TMemoryStream>())
{
}

TProxyStream::~TProxyStream()
{
    // CloseStream returns early when nothing is open, so destroying an already-closed proxy
    // changes nothing.
    CloseStream();
}

// Returns null for pstFile, so each caller must handle the file branch before it asks for a
// stream.
TStream* TProxyStream::ActiveByteStream() noexcept
{
    switch (ProxyStreamType) {
    case TProxyStreamType::pstInnerStream: return innerStream_.get();
    case TProxyStreamType::pstOuterStream: return outerStream_;
    default: return nullptr;
    }
}

bool TProxyStream::StartStream(bool create)
{
    // Counted even when the open fails.
    ++changes_;
    if (ProxyStreamType == TProxyStreamType::pstFile) {
        filePosition_ = 0;
        // Creating passes only the share part (mask 0xF0) and drops the open bits; opening passes
        // the full packed mode.
        return create ? file_.Create(FileName, accessMode_->AccessMode() & 0xF0)
                      : file_.Open(FileName, accessMode_->AccessMode());
    }
    TStream* stream = ActiveByteStream();
    if (stream == nullptr)
        return false;
    if (create)
        stream->SetSize(0);
    stream->Seek(0, TSeekOrigin::soFromBeginning);
    (ProxyStreamType == TProxyStreamType::pstInnerStream ? innerOpen_ : outerOpen_) = true;
    return true;
}

std::string TProxyStream::ErrorInfo() const
{
    // Memory streams never report an error, and a file reports one only after a failed call.
    if (ProxyStreamType != TProxyStreamType::pstFile || file_.LastError() == 0)
        return std::string();
    return OsErrorInfo(file_.LastError());
}

bool TProxyStream::CreateProxyStream()
{
    return StartStream(true);
}

bool TProxyStream::CreateTemporaryStream(const std::string& folder)
{
    // Closes whatever storage type was active before it switches to pstFile.
    CloseStream();
    ++changes_;
    ProxyStreamType = TProxyStreamType::pstFile;
    FileName = folder;
    filePosition_ = 0;
    return file_.CreateTemporary(folder, "XBT");
}

bool TProxyStream::OpenStream()
{
    return StartStream(false);
}

bool TProxyStream::IsOpen() const noexcept
{
    switch (ProxyStreamType) {
    case TProxyStreamType::pstFile: return file_.IsOpen();
    case TProxyStreamType::pstInnerStream: return innerOpen_;
    case TProxyStreamType::pstOuterStream: return outerOpen_;
    }
    return false;
}

void TProxyStream::CloseStream() noexcept
{
    if (!IsOpen())
        return;
    ++changes_;
    switch (ProxyStreamType) {
    case TProxyStreamType::pstFile: file_.Close(); break;
    case TProxyStreamType::pstInnerStream: innerOpen_ = false; break;
    case TProxyStreamType::pstOuterStream: outerOpen_ = false; break;
    }
}

int64_t TProxyStream::ReadBlock(void* buffer, int64_t count)
{
    if (count < 0)
        return -1;
    if (ProxyStreamType == TProxyStreamType::pstFile) {
        // Reads at the proxy's own offset rather than the handle's, and moves that offset only by
        // the bytes read, so a -1 leaves the position where it was.
        const int64_t n = file_.ReadAt(filePosition_, buffer, static_cast<size_t>(count));
        if (n > 0)
            filePosition_ += n;
        return n;
    }
    TStream* stream = ActiveByteStream();
    return stream != nullptr ? stream->Read(buffer, count) : -1;
}

int64_t TProxyStream::WriteBlock(const void* buffer, int64_t count)
{
    if (count < 0)
        return -1;
    ++changes_;
    if (ProxyStreamType == TProxyStreamType::pstFile) {
        // Writes at the proxy's own offset and advances it only by the bytes written.
        const int64_t n = file_.WriteAt(filePosition_, buffer, static_cast<size_t>(count));
        if (n > 0)
            filePosition_ += n;
        return n;
    }
    TStream* stream = ActiveByteStream();
    return stream != nullptr ? stream->Write(buffer, count) : -1;
}

int64_t TProxyStream::SeekTo(int64_t offset, int origin)
{
    if (ProxyStreamType == TProxyStreamType::pstFile) {
        if (!file_.IsOpen())
            return -1;
        int64_t base = 0;
        // With the position at 100, origin 1 and offset -30 give 70, while offset -150 returns -1
        // and leaves the position at 100.
        if (origin == 1)
            base = filePosition_;
        else if (origin == 2)
            base = file_.Size();
        // A negative base means the size query failed.
        if (base < 0 || base + offset < 0)
            return -1;
        filePosition_ = base + offset;
        return filePosition_;
    }
    TStream* stream = ActiveByteStream();
    // The origin is passed on as a TSeekOrigin by a direct cast of its number.
    return stream != nullptr ? stream->Seek(offset, static_cast<TSeekOrigin>(origin)) : -1;
}

bool TProxyStream::Truncate()
{
    ++changes_;
    // Cuts at filePosition_; memory streams instead cut at the position read back from Seek(0,
    // soFromCurrent).
    if (ProxyStreamType == TProxyStreamType::pstFile)
        return file_.SetSize(filePosition_);
    TStream* stream = ActiveByteStream();
    if (stream == nullptr)
        return false;
    stream->SetSize(stream->Seek(0, TSeekOrigin::soFromCurrent));
    return true;
}

bool TProxyStream::LockRange(uint64_t offset, uint64_t length)
{
    switch (ProxyStreamType) {
    case TProxyStreamType::pstFile: return file_.LockRange(offset, length);
    case TProxyStreamType::pstInnerStream: return true;
    // An inner stream has no other user, so it always succeeds; an outer stream defers to the
    // owner's handler.
    case TProxyStreamType::pstOuterStream: return AskOwner(OnLockEvent);
    }
    return false;
}

bool TProxyStream::UnlockRange(uint64_t offset, uint64_t length)
{
    switch (ProxyStreamType) {
    case TProxyStreamType::pstFile: return file_.UnlockRange(offset, length);
    case TProxyStreamType::pstInnerStream: return true;
    case TProxyStreamType::pstOuterStream: return AskOwner(OnUnlockEvent);
    }
    return false;
}

bool TProxyStream::AskOwner(const TProxyLockEvent& event)
{
    if (!event)
        return true;
    // Starts false, so a handler that never sets success refuses the lock.
    bool success = false;
    event(this, ProxyStreamType, outerStream_, success);
    return success;
}

bool TProxyStream::LoadFromFile(const std::string& sourceName)
{
    ++changes_;
    TFileHandle source;
    // Fails before touching this proxy's storage if the source cannot be opened.
    if (!source.Open(sourceName, fmOpenRead | fmShareDenyNone))
        return false;
    TStream* target = nullptr;
    if (ProxyStreamType == TProxyStreamType::pstFile) {
        if (!file_.IsOpen())
            return false;
        filePosition_ = 0;
        // The old content is gone from this point on, even if the copy fails later.
        if (!file_.SetSize(0))
            return false;
    } else {
        target = ActiveByteStream();
        if (target == nullptr)
            return false;
        target->SetSize(0);
        target->Seek(0, TSeekOrigin::soFromBeginning);
    }
    // Copies in 61440-byte chunks through one buffer.
    constexpr int64_t kChunk = 61440;
    TXbDBFBlock buffer("TProxyStream.LoadFromFile", kChunk);
    int64_t offset = 0;
    bool ok = true;
    for (;;) {
        const int64_t n = source.ReadAt(offset, buffer.Data(), kChunk);
        // A zero read ends the copy with success; a negative read ends it as a failure.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // File writes use the running source offset, not filePosition_, so both files line up byte
        // for byte.
        const int64_t written = target == nullptr ? file_.WriteAt(offset, buffer.Data(), static_cast<size_t>(n))
                                                  : target->Write(buffer.Data(), n);
        if (written != n) {
            ok = false;
            break;
        }
        offset += n;
    }
    // Rewinds to the start whether or not the copy succeeded.
    if (target == nullptr)
        filePosition_ = 0;
    else
        target->Seek(0, TSeekOrigin::soFromBeginning);
    return ok;
}
