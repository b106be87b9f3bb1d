// Record buffers, the read-ahead window, navigation, bookmarks and the acceptance test of the
// DBF table dataset.

#include "dbf/XbDBFDataSet.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads a 4-byte record number in host byte order through memcpy, so the source needs no
// alignment; StoreNumber writes the same form.
uint32_t LoadNumber(const uint8_t* p) noexcept
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void StoreNumber(uint8_t* p, uint32_t value) noexcept { std::memcpy(p, &value, 4); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record buffers

TRecordBuffer TXbSmartDBF::NewRecordBuffer()
{
    // A buffer holds the record image, then 4 bytes of record number, a byte set to 0, the
    // bookmark flag, and room for calculated fields. E.g. record size 100 with 20 bytes of
    // calculated fields gives 126 bytes.
    return static_cast<TRecordBuffer>(
        XbDBFMemMgr().AllocBlock(this, static_cast<size_t>(recordSize_ + 6 + CalcFieldsSize())));
}

void TXbSmartDBF::DisposeRecordBuffer(TRecordBuffer& buffer)
{
    // The caller's pointer is reset so it no longer points at the freed block.
    XbDBFMemMgr().FreeBlock(buffer);
    buffer = nullptr;
}

void TXbSmartDBF::ReadBookmark(TRecordBuffer buffer, void* data) const
{
    // The bookmark is the 4-byte record number kept just after the record image.
    std::memcpy(data, buffer + recordSize_, 4);
}

void TXbSmartDBF::WriteBookmark(TRecordBuffer buffer, const void* data)
{
    std::memcpy(buffer + recordSize_, data, 4);
}

TBookmarkFlag TXbSmartDBF::ReadBookmarkFlag(TRecordBuffer buffer) const
{
    // The flag is the sixth byte after the image, past the number and the zero byte.
    return static_cast<TBookmarkFlag>(buffer[recordSize_ + 5]);
}

void TXbSmartDBF::WriteBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag)
{
    buffer[recordSize_ + 5] = static_cast<uint8_t>(flag);
}

void TXbSmartDBF::ClearCalcFields(TRecordBuffer buffer)
{
    // Calculated fields start out filled with spaces; with none, nothing is written.
    if (CalcFieldsSize() > 0)
        std::memset(buffer + CalcAreaOffset(), ' ', static_cast<size_t>(CalcFieldsSize()));
}

uint8_t* TXbSmartDBF::ActiveRecordBuffer() const
{
    // forcedRecord_ overrides the state. It is set while a key range test, an acceptance test or a
    // piece visit reads a record that is not the active buffer.
    if (forcedRecord_ != nullptr)
        return forcedRecord_;
    switch (State()) {
    // In browse, an empty dataset has no record to read fields from.
    case TDataSetState::dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsOldValue:
    case TDataSetState::dsCurValue: return ActiveBuffer();
    case TDataSetState::dsSetKey: return setKeyRecord_.Data();
    case TDataSetState::dsCalcFields: return CalcBuffer();
    // Under dsFilter, field reads go to the record RecordAccepted is testing.
    case TDataSetState::dsFilter: return filterSubject_;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The read-ahead window

void TXbSmartDBF::DecipherRecords(uint8_t* images, uint32_t firstRecNo, int count)
{
    // With no active cipher the images are used as read.
    if (!crypt_->Active())
        return;
    // Each record is deciphered with its own record number, so the images must be consecutive and
    // begin with firstRecNo.
    for (int i = 0; i < count; ++i)
        crypt_->Decrypt(firstRecNo + static_cast<uint32_t>(i), images + static_cast<size_t>(i) * recordSize_,
                        recordSize_);
}

int TXbSmartDBF::ReadRecordBlock(uint32_t firstRecNo, int count, uint8_t* images, uint32_t* numbers)
{
    // A direct read leaves any bulk piece marked empty, so later piece-based steps read the file
    // again.
    bulkCount_ = 0;
    // Record numbers start at 1; 0 means no record.
    if (count <= 0 || firstRecNo == 0)
        return 0;
    // Record n starts at headerSize_ + (n - 1) * recordSize_; e.g. header 130, record size 50,
    // record 3 starts at byte 230.
    const int64_t offset = headerSize_ + static_cast<int64_t>(firstRecNo - 1) * recordSize_;
    const int64_t bytes = static_cast<int64_t>(count) * recordSize_;
    // A trailing piece shorter than a record must not change what the slots hold.
    const size_t kept = static_cast<size_t>(std::min<int64_t>(bytes, recordSize_));
    // The first slot's old bytes are saved so a read that yields no whole record can put them
    // back.
    std::memcpy(scratch_.Data(), images, kept);
    if (tableStream_->SeekTo(offset, 0) != offset)
        return 0;
    const int64_t got = tableStream_->ReadBlock(images, bytes);
    // Only whole records count: 120 bytes with record size 50 gives 2 records, and the trailing 20
    // bytes are not counted.
    const int read = got > 0 ? static_cast<int>(got / recordSize_) : 0;
    if (read == 0) {
        // Nothing whole came, so the first slot gets its saved bytes back.
        std::memcpy(images, scratch_.Data(), kept);
        return 0;
    }
    for (int i = 0; i < read; ++i)
        numbers[i] = firstRecNo + static_cast<uint32_t>(i);
    // Only the counted records are deciphered.
    DecipherRecords(images, firstRecNo, read);
    return read;
}

int TXbSmartDBF::ShowPieceForward(uint32_t firstRecNo)
{
    // Without a bulk buffer, records are read straight into the window's own slots, which
    // OwnWindowImages makes the window's images again.
    if (bulk_.Data() == nullptr) {
        OwnWindowImages();
        return ReadRecordBlock(firstRecNo, readAheadCapacity_, readAhead_.Data(),
                               reinterpret_cast<uint32_t*>(recordNumbers_.Data()));
    }
    if (firstRecNo == 0)
        return 0;
    // The window takes what the piece read before still holds from this record on (it may be
    // less than the window's capacity at the piece's end); otherwise the next piece is read.
    if (bulkCount_ == 0 || firstRecNo < bulkFirst_ || firstRecNo - bulkFirst_ >= static_cast<uint32_t>(bulkCount_)) {
        // A full-size piece is read starting at the wanted record, so the window then shows from
        // the piece's first record.
        if (!FillBulkPiece(firstRecNo, static_cast<int64_t>(bulk_.Size())))
            return 0;
    }
    // The wanted record's place in the piece; e.g. a piece from record 101 holding 500 records and
    // record 450 gives from 349 and, with capacity 64, n = min(64, 151) = 64.
    const int from = static_cast<int>(firstRecNo - bulkFirst_);
    const int n = std::min(readAheadCapacity_, bulkCount_ - from);
    uint32_t* numbers = reinterpret_cast<uint32_t*>(recordNumbers_.Data());
    for (int i = 0; i < n; ++i)
        numbers[i] = firstRecNo + static_cast<uint32_t>(i);
    // No copy: the window points into the piece, and OwnWindowImages copies it out before the
    // piece is refilled.
    windowImages_ = bulk_.Data() + static_cast<size_t>(from) * recordSize_;
    return n;
}

int TXbSmartDBF::ReadRecordBlockBackward(uint32_t firstRecNo, int count, uint8_t* images, uint32_t* numbers)
{
    // Without a bulk buffer, the read goes directly into the given slots.
    if (bulk_.Data() == nullptr)
        return ReadRecordBlock(firstRecNo, count, images, numbers);
    if (count <= 0 || firstRecNo == 0)
        return 0;
    // E.g. firstRecNo 37 and count 64 give end 101, so records 37 to 100 are wanted.
    const uint32_t end = firstRecNo + static_cast<uint32_t>(count);  // one past the last record wanted
    // The window takes the records it wants when the piece read before holds them all;
    // otherwise the piece that ends at the window's last wanted record is read.
    if (bulkCount_ == 0 || firstRecNo < bulkFirst_ || end > bulkFirst_ + static_cast<uint32_t>(bulkCount_)) {
        const uint32_t pieceRecords = static_cast<uint32_t>(bulk_.Size() / static_cast<size_t>(recordSize_));
        // The piece ends just before end and reaches back as far as it can hold, but not below
        // record 1. E.g. with 500 records per piece, end 101 starts at 1 (100 records read) and
        // end 1001 starts at 501.
        const uint32_t pieceFirst = end > pieceRecords + 1 ? end - pieceRecords : 1;
        if (!FillBulkPiece(pieceFirst, static_cast<int64_t>(end - pieceFirst) * recordSize_))
            return 0;
        // The file ended before firstRecNo, so nothing is copied; otherwise the count
        // CopyFromBulkPiece computes would be zero or negative.
        if (firstRecNo >= bulkFirst_ + static_cast<uint32_t>(bulkCount_))
            return 0;
    }
    // Fewer records than wanted only when the file has shrunk since: the caller sees a short read.
    return CopyFromBulkPiece(firstRecNo, count, images, numbers);
}

bool TXbSmartDBF::FillBulkPiece(uint32_t pieceFirst, int64_t bytes)
{
    // The piece is about to change: a window shown from it keeps its records.
    OwnWindowImages();
    // Emptied first, so a failed seek or read leaves no piece in use.
    bulkCount_ = 0;
    const int64_t offset = headerSize_ + static_cast<int64_t>(pieceFirst - 1) * recordSize_;
    if (tableStream_->SeekTo(offset, 0) != offset)
        return false;
    const int64_t got = tableStream_->ReadBlock(bulk_.Data(), bytes);
    // Only whole records count, as in ReadRecordBlock.
    const int read = got > 0 ? static_cast<int>(got / recordSize_) : 0;
    if (read == 0)
        return false;
    DecipherRecords(bulk_.Data(), pieceFirst, read);
    // bulkFirst_ and bulkCount_ describe the piece only after a read that succeeded.
    bulkFirst_ = pieceFirst;
    bulkCount_ = read;
    return true;
}

int TXbSmartDBF::CopyFromBulkPiece(uint32_t firstRecNo, int count, uint8_t* images, uint32_t* numbers) const
{
    // Requires firstRecNo within the piece; n is cut to what the piece holds from there on.
    const int from = static_cast<int>(firstRecNo - bulkFirst_);
    const int n = std::min(count, bulkCount_ - from);
    std::memcpy(images, bulk_.Data() + static_cast<size_t>(from) * recordSize_, static_cast<size_t>(n) * recordSize_);
    for (int i = 0; i < n; ++i)
        numbers[i] = firstRecNo + static_cast<uint32_t>(i);
    return n;
}

void TXbSmartDBF::OwnWindowImages()
{
    // Already in its own slots: nothing to copy.
    if (windowImages_ == readAhead_.Data())
        return;
    // A forward window fills slots 0 onward; a backward one fills the last windowCount_ slots.
    // E.g. capacity 64 with 10 records back gives slots 54 to 63. The same slots are copied so
    // that images and recordNumbers_ stay paired.
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    std::memcpy(readAhead_.Data() + static_cast<size_t>(first) * recordSize_,
                windowImages_ + static_cast<size_t>(first) * recordSize_,
                static_cast<size_t>(windowCount_) * recordSize_);
    windowImages_ = readAhead_.Data();
}

uint8_t* TXbSmartDBF::WindowSlots()
{
    // Callers that write into slots get the window's own buffer, never the piece.
    OwnWindowImages();
    return readAhead_.Data();
}

uint32_t TXbSmartDBF::WindowRecordNumber() const noexcept
{
    // currentSlot_ indexes recordNumbers_ in the same slot numbering as the images.
    return reinterpret_cast<const uint32_t*>(recordNumbers_.Data())[currentSlot_];
}

void TXbSmartDBF::WindowGoFirst()
{
    // With an index order active, the index positions the window.
    if (TIndex* index = NavigationIndex()) {
        IndexWindowGoFirst(*index);
        return;
    }
    // currentSlot_ -1 with bofMark_ set puts the cursor before slot 0, so the first forward step
    // lands on record 1.
    bofMark_ = true;
    eofMark_ = false;
    windowForward_ = true;
    currentSlot_ = -1;
    windowCount_ = ReadRecordBlock(1, readAheadCapacity_, WindowSlots(),
                                   reinterpret_cast<uint32_t*>(recordNumbers_.Data()));
    // An empty table sets both marks.
    if (windowCount_ == 0)
        bofMark_ = eofMark_ = true;
}

void TXbSmartDBF::WindowGoLast()
{
    if (TIndex* index = NavigationIndex()) {
        IndexWindowGoLast(*index);
        return;
    }
    // The slots are written directly below, so any window shown from the piece is copied out
    // first.
    OwnWindowImages();
    eofMark_ = true;
    bofMark_ = false;
    windowForward_ = false;
    // One past the last slot, so the first step back lands on the last record.
    currentSlot_ = readAheadCapacity_;
    windowCount_ = 0;
    const uint32_t total = static_cast<uint32_t>(CountRecords());
    if (total == 0) {
        bofMark_ = true;
        return;
    }
    // E.g. 1000 records and capacity 64 put records 937 to 1000 into slots 0 to 63; 40 records
    // fill slots 24 to 63.
    const int wanted = static_cast<int>(std::min<uint32_t>(total, static_cast<uint32_t>(readAheadCapacity_)));
    const int firstSlot = readAheadCapacity_ - wanted;
    const int read = ReadRecordBlock(total - static_cast<uint32_t>(wanted) + 1, wanted,
                                     readAhead_.Data() + static_cast<size_t>(firstSlot) * recordSize_,
                                     reinterpret_cast<uint32_t*>(recordNumbers_.Data()) + firstSlot);
    if (read < wanted) {
        // The file shrank between the count and the read: keep what came, at the end.
        std::memmove(readAhead_.Data() + static_cast<size_t>(readAheadCapacity_ - read) * recordSize_,
                     readAhead_.Data() + static_cast<size_t>(firstSlot) * recordSize_,
                     static_cast<size_t>(read) * recordSize_);
        uint32_t* numbers = reinterpret_cast<uint32_t*>(recordNumbers_.Data());
        // The numbers move with the images (4 bytes each), so slot i still names the record its
        // image holds.
        std::memmove(numbers + readAheadCapacity_ - read, numbers + firstSlot, static_cast<size_t>(read) * 4);
    }
    windowCount_ = read;
    // Nothing read leaves the cursor both before the first and past the last record.
    if (read == 0)
        bofMark_ = true;
}

void TXbSmartDBF::WindowReadAround(uint32_t recNo)
{
    if (TIndex* index = NavigationIndex()) {
        IndexWindowReadAround(*index, recNo);
        return;
    }
    const uint32_t half = static_cast<uint32_t>(readAheadCapacity_ / 2);
    // The window is centred on recNo when it can be: with capacity 64, record 100 starts at 68 and
    // record 20 starts at 1.
    const uint32_t start = recNo > half + 1 ? recNo - half : 1;
    OwnWindowImages();
    windowForward_ = true;
    windowCount_ = ReadRecordBlock(start, readAheadCapacity_, readAhead_.Data(),
                                   reinterpret_cast<uint32_t*>(recordNumbers_.Data()));
    if (windowCount_ == 0 || recNo < start || recNo >= start + static_cast<uint32_t>(windowCount_)) {
        // Nothing there, or the record itself is missing: no current record.
        currentSlot_ = windowCount_ == 0 ? -1 : windowCount_;
        bofMark_ = eofMark_ = true;
        return;
    }
    // E.g. start 68 and record 100 make slot 32 current.
    currentSlot_ = static_cast<int>(recNo - start);
    bofMark_ = eofMark_ = false;
}

bool TXbSmartDBF::WindowStepPastWindow()
{
    bofMark_ = false;
    // first and end bound the filled slots in either direction.
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const int end = first + windowCount_;
    // Within the window a step costs no read.
    if (currentSlot_ + 1 >= first && currentSlot_ + 1 < end) {
        ++currentSlot_;
        eofMark_ = false;
        return true;
    }
    int read = 0;
    if (TIndex* index = NavigationIndex()) {
        read = IndexWindowRefill(*index, true);
    } else {
        const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
        // Reading resumes just after the last record shown; an empty window starts again from
        // record 1.
        read = ShowPieceForward(windowCount_ > 0 ? numbers[end - 1] + 1 : 1);
    }
    if (read == 0) {
        // currentSlot_ stays one past the last slot, so a later step back returns to the last
        // record.
        currentSlot_ = end;
        eofMark_ = true;
        return false;
    }
    // The new records fill from slot 0, and the first of them becomes current.
    windowForward_ = true;
    windowCount_ = read;
    currentSlot_ = 0;
    eofMark_ = false;
    return true;
}

bool TXbSmartDBF::WindowStepBack()
{
    eofMark_ = false;
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const int end = first + windowCount_;
    if (currentSlot_ - 1 >= first && currentSlot_ - 1 < end) {
        --currentSlot_;
        bofMark_ = false;
        return true;
    }
    if (TIndex* index = NavigationIndex()) {
        const int read = IndexWindowRefill(*index, false);
        if (read == 0) {
            // One before the first slot, so a forward step returns to it.
            currentSlot_ = first - 1;
            bofMark_ = true;
            return false;
        }
        windowForward_ = false;
        windowCount_ = read;
        // With windowForward_ false, the records fill the last windowCount_ slots, so the last
        // slot holds the record just before.
        currentSlot_ = readAheadCapacity_ - 1;
        bofMark_ = false;
        return true;
    }
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    uint32_t before;
    // An empty window steps back from past the last record, so the read takes the table's end.
    if (windowCount_ > 0)
        before = numbers[first];
    else
        before = static_cast<uint32_t>(CountRecords()) + 1;
    // Record 1 is the first, so nothing lies before it.
    if (before <= 1) {
        currentSlot_ = first - 1;
        bofMark_ = true;
        return false;
    }
    // E.g. capacity 64 and first shown record 101 read records 37 to 100 into slots 0 to 63; first
    // shown record 20 reads records 1 to 19 into slots 45 to 63.
    const uint32_t from = before > static_cast<uint32_t>(readAheadCapacity_) ? before - readAheadCapacity_ : 1;
    const int wanted = static_cast<int>(before - from);
    const int firstSlot = readAheadCapacity_ - wanted;
    const int read = ReadRecordBlockBackward(from, wanted,
                                             readAhead_.Data() + static_cast<size_t>(firstSlot) * recordSize_,
                                             reinterpret_cast<uint32_t*>(recordNumbers_.Data()) + firstSlot);
    // The images went into the window's own slots (a refill of the piece moved a window shown
    // from it there first).
    windowImages_ = readAhead_.Data();
    if (read < wanted) {
        // Records that are no longer in the file: nothing before.
        windowCount_ = 0;
        // The window is empty and the cursor sits before it.
        currentSlot_ = -1;
        bofMark_ = true;
        return false;
    }
    windowForward_ = false;
    windowCount_ = read;
    currentSlot_ = readAheadCapacity_ - 1;
    bofMark_ = false;
    return true;
}

bool TXbSmartDBF::ReadRecordInto(uint32_t recNo, TRecordBuffer buffer)
{
    // Record number 0 names no record.
    if (recNo == 0)
        return false;
    const int64_t offset = headerSize_ + static_cast<int64_t>(recNo - 1) * recordSize_;
    // A short read fails the whole call; no partial record is taken.
    if (tableStream_->SeekTo(offset, 0) != offset || tableStream_->ReadBlock(buffer, recordSize_) != recordSize_)
        return false;
    DecipherRecords(buffer, recNo, 1);
    // The tail is filled as CopySlotToBuffer fills it, so the bookmark and flag methods read it
    // the same way.
    StoreNumber(buffer + recordSize_, recNo);
    buffer[recordSize_ + 4] = 0;
    buffer[recordSize_ + 5] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
    return true;
}

inline void TXbSmartDBF::CopySlotToBuffer(TRecordBuffer buffer)
{
    // Copies the current slot's image, then stamps the record number, a zero byte and bfCurrent
    // into the tail that the bookmark methods read.
    std::memcpy(buffer, WindowImage(), static_cast<size_t>(recordSize_));
    StoreNumber(buffer + recordSize_, WindowRecordNumber());
    buffer[recordSize_ + 4] = 0;
    buffer[recordSize_ + 5] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
}

// ---------------------------------------------------------------------------------------------
// Acceptance and fetching

bool TXbSmartDBF::RecordAccepted(TRecordBuffer record, bool useFilter)
{
    // The tests run in order: the compiled filter, or the handler and expression, then the deleted
    // mark, then the key range. Any failing test rejects the record.
    bool accept = true;
    // The compiled filter is used only when no handler is set; it reads the bytes directly, with
    // no state change.
    if (useFilter && !OnFilterRecord && FilterCompiled()) {
        // The record the field operations would read under the filter state.
        accept = compiledFilter_.Accepts(forcedRecord_ != nullptr ? forcedRecord_ : record, OEM, TrimCType);
    } else if (useFilter && (OnFilterRecord || FilterReady())) {
        // The temporary dsFilter state sends field reads to filterSubject_ (see
        // ActiveRecordBuffer). Both the state and the subject are restored on every exit,
        // including a throw, so nested tests keep their own subject.
        const TDataSetState previous = SetTempState(TDataSetState::dsFilter);
        TRecordBuffer previousSubject = filterSubject_;
        filterSubject_ = record;
        try {
            if (OnFilterRecord)
                OnFilterRecord(this, accept);
            // The expression runs only when the handler has accepted.
            if (accept && FilterReady())
                accept = EvaluateFilter();
        } catch (...) {
            filterSubject_ = previousSubject;
            RestoreState(previous);
            throw;
        }
        filterSubject_ = previousSubject;
        RestoreState(previous);
    }
    if (accept && setDeleted_)
        accept = record[0] != '*';
    return accept && InKeyRange(record);
}

bool TXbSmartDBF::InIndexKeyRange(TRecordBuffer record)
{
    // A record outside the key range of the active index is not shown.
    TIndex* index = NavigationIndex();
    if (index == nullptr || !index->IsKeyRangeActive())
        return true;
    // forcedRecord_ points the index's key evaluation at this record. The earlier value is
    // restored, also on a throw, because callers may already have forced one.
    TRecordBuffer previous = forcedRecord_;
    forcedRecord_ = record;
    bool accept;
    try {
        accept = index->InKeyRange();
    } catch (...) {
        forcedRecord_ = previous;
        throw;
    }
    forcedRecord_ = previous;
    return accept;
}

bool TXbSmartDBF::SlotAccepted(bool useFilter)
{
    if (OnFilterRecord && useFilter) {
        // A handler may read any field, the record number and calculated fields: give it a
        // whole record buffer.
        TRecordBuffer record = filterRecord_.Data();
        // filterRecord_ is a separate buffer, so the active buffer is left as it was.
        CopySlotToBuffer(record);
        GetCalcFields(record);
        return RecordAccepted(record, useFilter);
    }
    if (useFilter && FilterReady())
        return RecordAccepted(WindowImage(), useFilter);
    return SlotAcceptedUnfiltered();
}

TGetResult TXbSmartDBF::FetchRecord(TRecordBuffer buffer, TGetMode mode, bool)
{
    // Without any test, the first record a step reaches is taken.
    const bool testing = (Filtered() && (OnFilterRecord || FilterReady())) || setDeleted_;
    TGetResult result = TGetResult::grOK;
    // gmNext and gmPrior keep stepping past rejected records until one passes or the window runs
    // out.
    for (;;) {
        switch (mode) {
        case TGetMode::gmNext: result = WindowStepForward() ? TGetResult::grOK : TGetResult::grEOF; break;
        case TGetMode::gmPrior: result = WindowStepBack() ? TGetResult::grOK : TGetResult::grBOF; break;
        case TGetMode::gmCurrent: result = bofMark_ || eofMark_ ? TGetResult::grError : TGetResult::grOK; break;
        }
        if (result != TGetResult::grOK || !testing)
            break;
        // With no filter test in force, only SlotAcceptedUnfiltered decides.
        if ((!Filtered() || (!OnFilterRecord && !FilterReady())) ? SlotAcceptedUnfiltered() : SlotAccepted(true))
            break;
        // gmCurrent cannot step on, so a rejected current record is an error.
        if (mode == TGetMode::gmCurrent) {
            result = TGetResult::grError;
            break;
        }
    }
    if (result == TGetResult::grOK) {
        CopySlotToBuffer(buffer);
        if (CalcFieldsSize() > 0)
            GetCalcFields(buffer);
        return result;
    }
    // At BOF or EOF the buffer is blanked and flagged bfBOF or bfEOF instead of holding a record.
    InternalBlankRecord(buffer);
    WriteBookmarkFlag(buffer, result == TGetResult::grBOF ? TBookmarkFlag::bfBOF : TBookmarkFlag::bfEOF);
    return result;
}

bool TXbSmartDBF::IsRecordAccepted(uint32_t recNo)
{
    // Nobody else writes the table, and it shows every record it holds (no filter, no deleted
    // records hidden, no key range): a record within the count needs no reading. An index
    // search asks this for every record it finds.
    if (!LocksNeeded() && recNo >= 1 && recNo <= recordCountComputed_ && !setDeleted_ &&
        !(Filtered() && (OnFilterRecord || FilterReady()))) {
        // NavigationIndex is asked only when the table has an index collection.
        TIndex* index = IndexCollection() != nullptr ? NavigationIndex() : nullptr;
        if (index == nullptr || !index->IsKeyRangeActive())
            return true;
    }
    // Otherwise the record is read into scratchRecord_ and given the full test, with forcedRecord_
    // pointing at it and restored on any exit.
    TRecordBuffer record = scratchRecord_.Data();
    if (record == nullptr || !ReadRecordInto(recNo, record))
        return false;
    TRecordBuffer previous = forcedRecord_;
    forcedRecord_ = record;
    bool accepted = false;
    try {
        accepted = RecordAccepted(record, Filtered());
    } catch (...) {
        forcedRecord_ = previous;
        throw;
    }
    forcedRecord_ = previous;
    return accepted;
}

bool TXbSmartDBF::VisitShownRecords(const std::function<void()>& visit)
{
    // Only records that pass the shown tests are visited; the accepted flag is dropped.
    return VisitPieceRecords(false, [&visit](bool) { visit(); });
}

bool TXbSmartDBF::VisitRecordsMarkingFiltered(const std::function<void(bool accepted)>& visit)
{
    // Records hidden only by the deleted test are skipped; visit's flag tells whether the filter
    // passes.
    return VisitPieceRecords(true, visit);
}

bool TXbSmartDBF::VisitPieceRecords(bool markFiltered, const std::function<void(bool accepted)>& visit)
{
    // Returns false without visiting when a piece scan could differ from the cursor's steps: no
    // piece buffer, an index order, a handler, calculated fields, or a record already forced.
    if (!Active() || State() != TDataSetState::dsBrowse || bulk_.Data() == nullptr || NavigationIndex() != nullptr ||
        OnFilterRecord || CalcFieldsSize() > 0 || forcedRecord_ != nullptr)
        return false;
    // The same tests a step of the cursor makes.
    const bool filtering = Filtered() && FilterReady();
    // When marking, the first test leaves out the filter, which is applied separately for the
    // flag; otherwise the filter and the deleted test both hide records.
    const bool testingShown = markFiltered ? setDeleted_ : filtering || setDeleted_;
    const bool marking = markFiltered && filtering;
    // The guard runs on normal exit and when visit throws, so forcedRecord_ never stays pointing
    // into the piece.
    struct TPieceDrop {
        TXbSmartDBF& table;
        ~TPieceDrop()
        {
            // The piece now holds records the window never came to: drop it, so that steps
            // past the window read the file again.
            table.forcedRecord_ = nullptr;
            table.bulkCount_ = 0;
        }
    } drop{*this};
    uint32_t next = 1;
    // Pieces are read in file order from record 1 until a read yields no whole record.
    while (FillBulkPiece(next, static_cast<int64_t>(bulk_.Size()))) {
        const int count = bulkCount_;
        for (int i = 0; i < count; ++i) {
            uint8_t* image = bulk_.Data() + static_cast<size_t>(i) * recordSize_;
            if (testingShown && !RecordAccepted(image, !markFiltered && Filtered()))
                continue;
            const bool accepted = !marking || RecordAccepted(image, true);
            // forcedRecord_ lets field reads in visit see this image; GetRecordNumber maps it to a
            // number from its place in the piece.
            forcedRecord_ = image;
            visit(accepted);
            forcedRecord_ = nullptr;
        }
        // The next piece starts just after the last record of this one.
        next = bulkFirst_ + static_cast<uint32_t>(count);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TXbSmartDBF::InternalGoFirst() { WindowGoFirst(); }

void TXbSmartDBF::InternalGoLast() { WindowGoLast(); }

void TXbSmartDBF::InternalGoBookmark(const void* bookmark)
{
    // A bookmark's first 4 bytes are the record number.
    WindowReadAround(LoadNumber(static_cast<const uint8_t*>(bookmark)));
}

void TXbSmartDBF::InternalGoBufferRecord(TRecordBuffer buffer)
{
    const uint32_t recNo = LoadNumber(buffer + recordSize_);
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const int end = first + windowCount_;
    if (recNo == 0) {
        // A new record that is not in the file yet: no current record.
        bofMark_ = eofMark_ = true;
        return;
    }
    // Already the current slot: nothing to move or read.
    if (currentSlot_ >= first && currentSlot_ < end && numbers[currentSlot_] == recNo) {
        bofMark_ = eofMark_ = false;
        return;
    }
    // The window is searched first; only a record outside it costs a read around it.
    if (!MakeSlotCurrent(recNo))
        WindowReadAround(recNo);
}

void TXbSmartDBF::InternalReread()
{
    TRecordBuffer buffer = ActiveBuffer();
    // The window is read again around the active record's number, so the file's current bytes are
    // shown.
    if (buffer != nullptr && !IsEmpty())
        WindowReadAround(LoadNumber(buffer + recordSize_));
}

int TXbSmartDBF::GetRecordNumber() const
{
    const uint8_t* buffer = ActiveRecordBuffer();
    if (buffer == nullptr)
        return -1;
    // A record tested in its window slot has its number in the window's table.
    const auto window = reinterpret_cast<uintptr_t>(windowImages_);
    const auto address = reinterpret_cast<uintptr_t>(buffer);
    // An address inside the window's images maps to its slot; e.g. with record size 50, an address
    // 150 bytes in is slot 3.
    if (window != 0 && address >= window &&
        address < window + static_cast<uintptr_t>(readAheadCapacity_) * static_cast<uintptr_t>(recordSize_))
        return static_cast<int>(reinterpret_cast<const uint32_t*>(
            recordNumbers_.Data())[(address - window) / static_cast<uintptr_t>(recordSize_)]);
    // A record visited in the piece has its number from the piece's place in the file.
    const auto piece = reinterpret_cast<uintptr_t>(bulk_.Data());
    // E.g. bulkFirst_ 501, record size 50 and an address 100 bytes into the piece give record 503.
    if (piece != 0 && address >= piece &&
        address < piece + static_cast<uintptr_t>(bulkCount_) * static_cast<uintptr_t>(recordSize_))
        return static_cast<int>(bulkFirst_ + (address - piece) / static_cast<uintptr_t>(recordSize_));
    // Any other buffer carries its number in its tail.
    return static_cast<int>(LoadNumber(buffer + recordSize_));
}

bool TXbSmartDBF::MakeSlotCurrent(uint32_t recNo)
{
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    // A linear search over the filled slots only.
    for (int slot = first; slot < first + windowCount_; ++slot) {
        if (numbers[slot] == recNo) {
            currentSlot_ = slot;
            bofMark_ = eofMark_ = false;
            return true;
        }
    }
    return false;
}

void TXbSmartDBF::CopyImageToWindow(uint32_t recNo, const uint8_t* image)
{
    uint8_t* slots = WindowSlots();
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    // Every slot showing recNo gets the new image, so the window agrees with the record just
    // written. WindowSlots first copies the window out of the piece, so the piece is left as read.
    for (int slot = first; slot < first + windowCount_; ++slot)
        if (numbers[slot] == recNo)
            std::memcpy(slots + static_cast<size_t>(slot) * recordSize_, image,
                        static_cast<size_t>(recordSize_));
}

void TXbSmartDBF::PositionAfterPost(uint32_t recNo)
{
    if (!MakeSlotCurrent(recNo))
        WindowReadAround(recNo);
    const bool filtering = Filtered() && (OnFilterRecord || FilterReady());
    // With neither filter nor deleted test, any record counts as accepted.
    auto accepted = [&] { return !(filtering || setDeleted_) || SlotAccepted(Filtered()); };
    bool found = !bofMark_ && !eofMark_ && accepted();
    // The nearest shown record is sought forward from recNo first, then backward.
    while (!found && WindowStepForward())
        found = accepted();
    if (!found) {
        // The forward search moved the window, so it is read around recNo again before stepping
        // back.
        WindowReadAround(recNo);
        if (!bofMark_ && !eofMark_)
            found = accepted();
        while (!found && WindowStepBack())
            found = accepted();
    }
    // No record is shown, so there is no current record.
    if (!found) {
        windowCount_ = 0;
        currentSlot_ = -1;
        bofMark_ = eofMark_ = true;
        return;
    }
    // The window is read again centred on the record found.
    WindowReadAround(WindowRecordNumber());
}

void TXbSmartDBF::GoRecordNumber(int recNo)
{
    CheckBrowseMode();
    // A record out of range or hidden leaves the cursor where it was, with no scroll events.
    if (recNo < 1 || !IsRecordAccepted(static_cast<uint32_t>(recNo)))
        return;
    CursorPosChanged();
    DoBeforeScroll();
    WindowReadAround(static_cast<uint32_t>(recNo));
    Resync({TResyncOption::rmExact, TResyncOption::rmCenter});
    DoAfterScroll();
}

bool TXbSmartDBF::SearchAcceptedRecord(bool restart, bool goForward)
{
    // The filter text is prepared even while filtering is off, since the search tests it through
    // SlotAccepted(true).
    if (!Filtered() && !Filter().empty())
        PrepareFilter();
    CheckBrowseMode();
    DoBeforeScroll();
    bool found = false;
    UpdateCursorPos();
    if (goForward) {
        // A restart puts the cursor before the first record, so the first test is on record 1.
        if (restart)
            WindowGoFirst();
        while (WindowStepForward()) {
            if (SlotAccepted(true)) {
                found = true;
                break;
            }
        }
    } else {
        if (restart)
            WindowGoLast();
        while (WindowStepBack()) {
            if (SlotAccepted(true)) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        CursorPosChanged();
        UpdateCursorPos();
        return false;
    }
    Resync({TResyncOption::rmExact, TResyncOption::rmCenter});
    DoAfterScroll();
    return true;
}

void TXbSmartDBF::SetFilterActive(bool value)
{
    if (!Active()) {
        TDataSet::SetFilterActive(value);
        return;
    }
    CheckBrowseMode();
    // The filter is prepared before the comparison, so turning it on again rebuilds it.
    if (value && !Filter().empty())
        PrepareFilter();
    if (value == Filtered())
        return;
    TDataSet::SetFilterActive(value);
    // Refresh reloads the records under the new setting.
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

bool TXbSmartDBF::IsBookmarkValid(const TBookmark& bookmark)
{
    // Only a 4-byte bookmark holding a number from 1 to the counted records is valid.
    if (bookmark.size() != 4)
        return false;
    const uint32_t recNo = LoadNumber(bookmark.data());
    return recNo >= 1 && recNo <= recordCountComputed_;
}

int TXbSmartDBF::CompareBookmarkValues(const TBookmark& a, const TBookmark& b)
{
    // An empty bookmark sorts before any other; two empty ones are equal.
    if (a.empty() || b.empty())
        return a.empty() && b.empty() ? 0 : (a.empty() ? -1 : 1);
    // A bookmark shorter than 4 bytes compares as record 0.
    const uint32_t x = a.size() >= 4 ? LoadNumber(a.data()) : 0;
    const uint32_t y = b.size() >= 4 ? LoadNumber(b.data()) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}
