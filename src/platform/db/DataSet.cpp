/*
 * Implements the base data set. It runs a state machine (inactive, opening, browse, edit, insert,
 * set key, calc fields), keeps a ring of record buffers, and moves a cursor through calls to
 * FetchRecord and the Internal* methods. The ring holds bufferCount_ records plus one spare
 * buffer, always at index recordCount_; each fetch lands in the spare, which is then rotated into
 * place. Navigation, the edit cycle and bookmarks all change the ring and then send data events to
 * every attached data source. Between DisableControls and EnableControls those events are held
 * back and replaced by a single event at the end.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"

#include <algorithm>
#include <cstring>

using namespace DBConsts;

namespace {

// Only edit and insert count here; dsSetKey does not, so UpdateRecord and Delete check for it
// separately.
bool IsEditState(TDataSetState state) noexcept
{
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

// Both types are mapped to a base kind before they are compared. For example, (ftAutoInc,
// ftInteger) becomes (ftInteger, ftInteger) and matches; (ftString, ftMemo) stays as it is and
// does not.
bool CompatibleTypes(TFieldType a, TFieldType b) noexcept
{
    auto normal = [](TFieldType type) {
        switch (type) {
        case TFieldType::ftFixedChar: return TFieldType::ftString;
        case TFieldType::ftFmtMemo: return TFieldType::ftMemo;
        case TFieldType::ftAutoInc: return TFieldType::ftInteger;
        case TFieldType::ftParadoxOle:
        case TFieldType::ftDBaseOle:
        case TFieldType::ftTypedBinary: return TFieldType::ftBlob;
        default: return type;
        }
    };
    return normal(a) == normal(b);
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fieldDefs_(this), fields_(this) {}

// Each data source is detached first. The loop ends only when SetDataSet(nullptr) takes that
// source out of dataSources_.
TDataSet::~TDataSet()
{
    while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
    // Default fields are owned here; free them while the field list still exists.
    DestroyComponents();
    // Fields still listed after DestroyComponents are owned elsewhere. Dropping their back pointer
    // keeps them from reaching this destroyed set.
    for (TField* field : fields_.fields_) field->dataSet_ = nullptr;
    fields_.fields_.clear();
}

void TDataSet::CheckActive() const
{
    if (state_ == TDataSetState::dsInactive) DatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const
{
    // dsOpening passes as well, so settings that need a closed set can still be changed while
    // OpenCursor runs.
    if (state_ != TDataSetState::dsInactive && state_ != TDataSetState::dsOpening) DatabaseError(SDataSetOpen);
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify()) DatabaseError(SDataSetReadOnly);
}

// Counts the records through the cursor. This differs from recordCount_, which counts only the
// records buffered in the ring.
int TDataSet::RecordCount() const
{
    CheckActive();
    return CountRecords();
}

// ---------------------------------------------------------------------------------------------
// State and data events

void TDataSet::SetState(TDataSetState state)
{
    // Setting the same state again sends nothing. Any real change clears modified_ and sends
    // deUpdateState.
    if (state_ == state) return;
    state_ = state;
    modified_ = false;
    DataEvent(TDataEvent::deUpdateState);
}

// Swaps the state without clearing modified_ and without any event. The caller must hand the
// returned value to RestoreState, as GetCalcFields does.
TDataSetState TDataSet::SetTempState(TDataSetState state)
{
    const TDataSetState previous = state_;
    state_ = state;
    return previous;
}

void TDataSet::RestoreState(TDataSetState state) { state_ = state; }

// A field change marks the record modified for data and internal-calc fields. While editing (not
// in set-key state), it also recomputes the calc fields of the active buffer and runs the field's
// own Change.
void TDataSet::DeliverDataEvent(TDataEvent event, TDataEventInfo info)
{
    if (event == TDataEvent::deFieldChange && info.field != nullptr) {
        const TFieldKind kind = info.field->FieldKind();
        if (kind == TFieldKind::fkData || kind == TFieldKind::fkInternalCalc) modified_ = true;
        if (state_ != TDataSetState::dsSetKey && calcFieldCount_ > 0 && IsEditState(state_)) GetCalcFields(ActiveBuffer());
        info.field->Change();
    } else if (event == TDataEvent::dePropertyChange) {
        fieldDefs_.SetUpdated(false);
    }
    if (disableCount_ == 0) {
        for (size_t i = 0; i < dataSources_.size(); ++i) dataSources_[i]->DataEvent(event, info);
        return;
    }
    // Held back until EnableControls; a layout change or a close outranks a plain change.
    eventHeldBack_ = true;
    // For example, two field changes and then a layout change while controls are disabled end as
    // one deLayoutChange at EnableControls.
    if ((event == TDataEvent::deUpdateState && state_ == TDataSetState::dsInactive) ||
        event == TDataEvent::deLayoutChange)
        enableEvent_ = TDataEvent::deLayoutChange;
}

// Calls nest. Only the outermost call records the state and resets the held event to
// deDataSetChange.
void TDataSet::DisableControls()
{
    if (disableCount_ == 0) {
        disableState_ = state_;
        eventHeldBack_ = false;
        enableEvent_ = TDataEvent::deDataSetChange;
    }
    ++disableCount_;
}

// Extra calls at zero are ignored. For example, if the set is closed after a Disable in browse
// state, the last Enable sends deUpdateState but drops the held event, because the set is now
// inactive.
void TDataSet::EnableControls()
{
    if (disableCount_ == 0) return;
    if (--disableCount_ != 0) return;
    if (disableState_ != state_) DataEvent(TDataEvent::deUpdateState);
    if (eventHeldBack_ && disableState_ != TDataSetState::dsInactive && state_ != TDataSetState::dsInactive)
        DataEvent(enableEvent_);
    eventHeldBack_ = false;
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // A new link may want more buffers, so the ring size is worked out again.
    dataSources_.push_back(source);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
    UpdateBufferCount();
}

// ---------------------------------------------------------------------------------------------
// Open and close

void TDataSet::SetTableActive(bool value)
{
    // While loading, the value is only stored; AfterFormLoad opens the set once Loaded runs.
    if (IsLoading()) {
        streamedActive_ = value;
        return;
    }
    if (value == Active()) return;
    if (value) {
        if (BeforeOpen) BeforeOpen(this);
        // If opening fails, the state returns to inactive and CloseCursor frees whatever was
        // built; the original error is then rethrown.
        state_ = TDataSetState::dsOpening;
        try {
            OpenCursor();
        } catch (...) {
            state_ = TDataSetState::dsInactive;
            try {
                CloseCursor();
            } catch (...) {
                // The open failed already; that error is the one to report.
            }
            throw;
        }
        // SetState sends deUpdateState before AfterOpen runs. AfterScroll runs only when there is
        // a record.
        SetState(TDataSetState::dsBrowse);
        NotifyAfterOpen();
        if (!IsEmpty()) DoAfterScroll();
    } else {
        // The order is BeforeClose, then the controls are told the set is inactive, then the
        // cursor is closed, then AfterClose.
        NotifyBeforeClose();
        SetState(TDataSetState::dsInactive);
        CloseCursor();
        if (AfterClose) AfterClose(this);
    }
}

void TDataSet::NotifyAfterOpen()
{
    if (AfterOpen) AfterOpen(this);
}

void TDataSet::NotifyBeforeClose()
{
    if (BeforeClose) BeforeClose(this);
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    AfterFormLoad();
}

void TDataSet::AfterFormLoad()
{
    if (streamedActive_) {
        // The flag is cleared before opening, so the stored request is used only once.
        streamedActive_ = false;
        SetActive(true);
    }
}

void TDataSet::OpenCursor()
{
    // An empty field list means this open creates default fields; DestroyFields frees them again
    // at close.
    defaultFields_ = fields_.Count() == 0;
    InternalOpen();
    ClearBuffers();
    // The state is dsOpening here, not inactive, so this builds the ring from zero. Because the
    // ring grows, SetBufferCount also fetches the first records.
    UpdateBufferCount();
    bof_ = true;
}

void TDataSet::CloseCursor()
{
    // Buffers go first and the calc buffer pointer is dropped. Then the table is closed, the data
    // fields are unbound, and any default fields are freed.
    FreeBuffers();
    calcBuffer_ = nullptr;
    modified_ = false;
    InternalCloseTable();
    BindFields(false);
    DestroyFields();
}

void TDataSet::CreateFields()
{
    for (int i = 0; i < fieldDefs_.Count(); ++i) fieldDefs_.Items(i).CreateField(this, this);
}

void TDataSet::DestroyFields()
{
    if (!defaultFields_) return;
    // Loops over a copy, so the list may change while fields are deleted. Only fields owned by
    // this set are deleted.
    std::vector<TField*> fields = fields_.fields_;
    for (TField* field : fields)
        if (field->Owner() == this) delete field;
}

// Binding places the calculated, lookup and internal-calc fields one after another in the calc
// area. For example, calc fields of sizes 4 and 8 get offsets 0 and 4, calcFieldsSize_ becomes 12
// and calcFieldCount_ becomes 2. Data fields are matched to field defs by name. Unbinding only
// sets their field numbers back to 0. Both paths reset the calc totals.
void TDataSet::BindFields(bool binding)
{
    calcFieldsSize_ = 0;
    calcFieldCount_ = 0;
    for (TField* field : fields_.fields_) {
        if (!binding) {
            if (field->FieldKind() == TFieldKind::fkData) field->fieldNo_ = 0;
            continue;
        }
        switch (field->FieldKind()) {
        case TFieldKind::fkCalculated:
        case TFieldKind::fkLookup:
        case TFieldKind::fkInternalCalc:
            field->offset_ = calcFieldsSize_;
            calcFieldsSize_ += field->DataSize();
            ++calcFieldCount_;
            break;
        case TFieldKind::fkData: {
            const TFieldDef* def = fieldDefs_.FindDef(field->FieldName());
            if (def == nullptr) DatabaseErrorFmt(SFieldNotFound, {field->FieldName()});
            // The def and the field must agree after CompatibleTypes maps both types; otherwise
            // both type names are reported.
            if (!CompatibleTypes(def->DataType(), field->DataType()))
                DatabaseErrorFmt(SFieldTypeMismatch,
                                 {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def->DataType())});
            field->fieldNo_ = def->FieldNo();
            break;
        }
        default:
            break;
        }
    }
}

void TDataSet::GetFieldNames(TStrings& list) const
{
    list.Clear();
    for (const TField* field : fields_) list.Add(field->FieldName());
}

// ---------------------------------------------------------------------------------------------
// The buffer ring

void TDataSet::UpdateBufferCount()
{
    if (state_ == TDataSetState::dsInactive) return;
    // The ring gets the largest BufferCount of any link of any source, and at least 1. For
    // example, a grid link of 10 and an edit link of 1 give 10. An inactive set keeps no ring.
    int count = 1;
    for (const TDataSource* source : dataSources_)
        for (const TDataLink* link : source->dataLinks_) count = std::max(count, link->BufferCount());
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int count)
{
    // Returns early only when the size is unchanged and the ring already exists.
    if (count == bufferCount_ && !buffers_.empty()) return;
    const bool growing = count > bufferCount_;
    if (!growing && recordCount_ > 0) {
        // Keep the active record inside the smaller ring: drop records before it first.
        const int drop = std::max(0, activeRecord_ - (count - 1));
        if (drop > 0) {
            std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.end());
            activeRecord_ -= drop;
            recordCount_ -= drop;
            currentRecord_ = currentRecord_ >= drop ? currentRecord_ - drop : -1;
        }
        recordCount_ = std::min(recordCount_, count);
        if (currentRecord_ >= recordCount_) currentRecord_ = -1;
    }
    // The ring always holds count + 1 buffers; the extra one is the spare at index recordCount_.
    while (static_cast<int>(buffers_.size()) > count + 1) {
        TRecordBuffer buffer = buffers_.back();
        buffers_.pop_back();
        DisposeRecordBuffer(buffer);
    }
    buffers_.reserve(static_cast<size_t>(count) + 1);
    while (static_cast<int>(buffers_.size()) < count + 1) {
        TRecordBuffer buffer = NewRecordBuffer();
        buffers_.push_back(buffer);
    }
    bufferCount_ = count;
    // A larger ring is filled forwards first, then backwards when records were found.
    if (growing && state_ != TDataSetState::dsInactive) {
        GetNextRecords();
        if (recordCount_ > 0) GetPriorRecords();
    }
}

void TDataSet::FreeBuffers()
{
    ClearBuffers();
    while (!buffers_.empty()) {
        TRecordBuffer buffer = buffers_.back();
        buffers_.pop_back();
        DisposeRecordBuffer(buffer);
    }
    bufferCount_ = 0;
}

// Empties the ring without freeing buffers. Both bof_ and eof_ are true, as for an empty set.
void TDataSet::ClearBuffers() noexcept
{
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

// The ring now holds one record at index 0; it is both the active record and the one the cursor
// stands on.
void TDataSet::ActivateBuffers() noexcept
{
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

// Every step of a cursor through a full ring moves a buffer: the neighbouring swap is inline.
inline void TDataSet::MoveBuffer(int from, int to) noexcept
{
    // Swapping neighbours gives the same result as the rotation in MoveBufferFar.
    if (from - to == 1 || to - from == 1) {
        std::swap(buffers_[static_cast<size_t>(from)], buffers_[static_cast<size_t>(to)]);
        return;
    }
    MoveBufferFar(from, to);
}

// Moves one buffer to a new index and shifts the ones between by one place. For example, moving 0
// to 3 turns [A B C D] into [B C D A], and moving 3 to 0 turns [A B C D] into [D A B C].
void TDataSet::MoveBufferFar(int from, int to) noexcept
{
    if (from == to) return;
    auto begin = buffers_.begin();
    if (from < to) std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else std::rotate(begin + to, begin + from, begin + from + 1);
}

inline void TDataSet::SetCurrentRecord(int index)
{
    // The underlying cursor is moved only when it stands on a different buffer.
    if (currentRecord_ == index) return;
    MoveCursorTo(index);
}

void TDataSet::MoveCursorTo(int index)
{
    TRecordBuffer buffer = buffers_[static_cast<size_t>(index)];
    // Positions the cursor from the buffer's bookmark flag. Real and inserted records go to their
    // own record; BOF and EOF marker buffers go to the first or last record.
    switch (ReadBookmarkFlag(buffer)) {
    case TBookmarkFlag::bfCurrent:
    case TBookmarkFlag::bfInserted: InternalGoBufferRecord(buffer); break;
    case TBookmarkFlag::bfBOF: InternalGoFirst(); break;
    case TBookmarkFlag::bfEOF: InternalGoLast(); break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos()
{
    // Brings the underlying cursor back to the active record before an operation that acts on the
    // cursor's record.
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

[[gnu::always_inline]] inline bool TDataSet::GetNextRecord()
{
    TGetMode mode = TGetMode::gmNext;
    if (recordCount_ > 0) {
        // Fetching forward starts from the last buffered record. This puts the cursor there first.
        SetCurrentRecord(recordCount_ - 1);
        if (state_ == TDataSetState::dsInsert && currentRecord_ == activeRecord_ &&
            ReadBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent)
            mode = TGetMode::gmCurrent;
    }
    // The fetch lands in the spare buffer. On failure the cursor position is no longer known to
    // the ring, so CursorPosChanged runs.
    if (FetchRecord(buffers_[static_cast<size_t>(recordCount_)], mode, true) != TGetResult::grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else if (recordCount_ < bufferCount_) {
        ++recordCount_;
    } else {
        // The ring is full: the first buffer drops out and becomes the spare one.
        MoveBuffer(0, recordCount_);
        if (activeRecord_ > 0) --activeRecord_;
    }
    currentRecord_ = recordCount_ - 1;
    return true;
}

bool TDataSet::GetPriorRecord()
{
    // Fetching backward starts from the first buffered record.
    if (recordCount_ > 0) SetCurrentRecord(0);
    if (FetchRecord(buffers_[static_cast<size_t>(recordCount_)], TGetMode::gmPrior, true) != TGetResult::grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
    } else {
        // The new buffer goes in front; a full ring loses its last buffer to the spare place.
        MoveBuffer(recordCount_, 0);
        if (recordCount_ < bufferCount_) ++recordCount_;
        activeRecord_ = std::min(activeRecord_ + 1, recordCount_ - 1);
    }
    currentRecord_ = 0;
    return true;
}

// Fetches until the ring is full or no record remains, and returns how many were added.
int TDataSet::GetNextRecords()
{
    int count = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++count;
    return count;
}

int TDataSet::GetPriorRecords()
{
    int count = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) ++count;
    return count;
}

void TDataSet::SetActiveRecordIndex(int index)
{
    // Out-of-range values are ignored. Index 0 is still accepted when the ring is empty.
    if (index >= 0 && index < std::max(recordCount_, 1)) activeRecord_ = index;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TDataSet::First()
{
    // Any pending edit is posted or cancelled first. The ring is then refilled from the first
    // record, and bof_ is set even when records were found. On error the controls are still told
    // the data changed.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalGoFirst();
        GetNextRecord();
        GetNextRecords();
    } catch (...) {
        bof_ = true;
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    bof_ = true;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    // Mirror of First: the ring is filled backwards from the last record, and eof_ ends true.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalGoLast();
        GetPriorRecord();
        GetPriorRecords();
    } catch (...) {
        eof_ = true;
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    eof_ = true;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

// Steps inside the ring by changing activeRecord_ and fetches only at its edges. It returns the
// signed number of steps taken; for example, MoveBy(5) with two records left returns 2 and sets
// eof_.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        const int previousRecordCount = recordCount_;
        int scrolled = 0;
        try {
            while (distance > 0) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                } else {
                    // shift is 1 only when the ring is full, because only then does a fetch push
                    // the ring content along by one row.
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (!GetNextRecord()) {
                        eof_ = true;
                        break;
                    }
                    scrolled -= shift;
                    activeRecord_ = recordCount_ - 1;
                }
                --distance;
                ++moved;
            }
            while (distance < 0) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                } else {
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (!GetPriorRecord()) {
                        bof_ = true;
                        break;
                    }
                    scrolled += shift;
                    activeRecord_ = 0;
                }
                ++distance;
                --moved;
            }
        } catch (...) {
            DataEvent(TDataEvent::deDataSetChange);
            throw;
        }
        // If the ring grew, controls get a full change. Otherwise they get a scroll by scrolled
        // rows; for example, two forward fetches on a full ring of 3 give -2.
        if (recordCount_ != previousRecordCount) DataEvent(TDataEvent::deDataSetChange);
        else DataEvent(TDataEvent::deDataSetScroll, {nullptr, scrolled});
        DoAfterScroll();
    }
    return moved;
}

// Refetches around the cursor into the spare. rmExact needs the exact record, or an error is
// reported. Otherwise it tries the current, then the next, then the prior record, and an empty
// ring results when none exists.
void TDataSet::Resync(TResyncMode mode)
{
    TRecordBuffer spare = buffers_[static_cast<size_t>(recordCount_)];
    if (mode.Contains(TResyncOption::rmExact)) {
        CursorPosChanged();
        if (FetchRecord(spare, TGetMode::gmCurrent, true) != TGetResult::grOK) DatabaseError(SRecordNotFound);
    } else if (FetchRecord(spare, TGetMode::gmCurrent, false) != TGetResult::grOK &&
               FetchRecord(spare, TGetMode::gmNext, false) != TGetResult::grOK &&
               FetchRecord(spare, TGetMode::gmPrior, false) != TGetResult::grOK) {
        ClearBuffers();
        DataEvent(TDataEvent::deDataSetChange);
        return;
    }
    // The found record is kept at its former row, or in the middle with rmCenter; for example,
    // bufferCount_ 5 gives 2 records before it.
    int before = mode.Contains(TResyncOption::rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    // The spare becomes the ring's only record, at index 0. The prior records fetched in front
    // then push it down towards its target row.
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    try {
        while (before > 0 && GetPriorRecord()) --before;
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    // The cursor must stand on the active record before the reread, so Resync finds that record
    // again.
    UpdateCursorPos();
    InternalReread();
    Resync({});
}

// ---------------------------------------------------------------------------------------------
// The edit cycle

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // deCheckBrowseMode lets the controls write their pending values before the edit is finished.
    DataEvent(TDataEvent::deCheckBrowseMode);
    switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        UpdateRecord();
        // A record with no changes is cancelled instead of posted.
        if (modified_) Post();
        else Cancel();
        break;
    case TDataSetState::dsSetKey:
        // Post in set-key state runs only UpdateRecord, because it returns before InternalPost
        // outside edit states.
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord()
{
    if (!IsEditState(state_) && state_ != TDataSetState::dsSetKey) DatabaseError(SNotEditing);
    // deUpdateRecord asks the links to write their values into the record.
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::InitRecord(TRecordBuffer buffer)
{
    InternalBlankRecord(buffer);
    ClearCalcFields(buffer);
    WriteBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

// For the handler's duration the state is dsCalcFields and calcBuffer_ points to the given buffer.
// The old values are restored after, so nested calls unwind correctly. Errors from the handler are
// reported through InternalReportException and not rethrown.
void TDataSet::GetCalcFields(TRecordBuffer buffer)
{
    if (calcFieldCount_ == 0 || !OnCalcFields) return;
    const TDataSetState previous = SetTempState(TDataSetState::dsCalcFields);
    TRecordBuffer previousBuffer = calcBuffer_;
    calcBuffer_ = buffer;
    try {
        ClearCalcFields(buffer);
        OnCalcFields(this);
    } catch (...) {
        calcBuffer_ = previousBuffer;
        RestoreState(previous);
        InternalReportException();
        return;
    }
    calcBuffer_ = previousBuffer;
    RestoreState(previous);
}

void TDataSet::BeginInsertAppend()
{
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert) BeforeInsert(this);
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend()
{
    SetState(TDataSetState::dsInsert);
    try {
        if (OnNewRecord) OnNewRecord(this);
    } catch (...) {
        // The new record is dropped: back to browse on the record the cursor stands on.
        try {
            UpdateCursorPos();
            SetState(TDataSetState::dsBrowse);
            Resync({});
        } catch (...) {
            state_ = TDataSetState::dsBrowse;
        }
        throw;
    }
    // Values set in OnNewRecord raise modified_. Clearing it here means a record that only has
    // those defaults is cancelled, not posted, by CheckBrowseMode.
    modified_ = false;
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterInsert) AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::Insert()
{
    BeginInsertAppend();
    UpdateCursorPos();
    TBookmark before;
    const bool hadRecords = recordCount_ > 0;
    // The bookmark of the record that the new one goes in front of is copied into the new buffer,
    // so the cursor can find its place.
    if (hadRecords && ReadBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent) {
        before.resize(static_cast<size_t>(bookmarkSize_));
        ReadBookmark(ActiveBuffer(), before.data());
    }
    // The spare buffer becomes the new record in front of the active one.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    // An empty set marks the new buffer as BOF.
    if (!hadRecords) WriteBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
    else if (!before.empty()) WriteBookmark(buffer, before.data());
    if (recordCount_ < bufferCount_) ++recordCount_;
    CursorPosChanged();
    bof_ = false;
    eof_ = false;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append()
{
    BeginInsertAppend();
    ClearBuffers();
    // The new record sits alone at index 0, flagged EOF. GetPriorRecords then fills in front of
    // it, and it stays the last and active record.
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    WriteBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
    recordCount_ = 1;
    bof_ = false;
    eof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Edit()
{
    // Does nothing while already editing. An empty set starts an insert instead.
    if (IsEditState(state_)) return;
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeEdit) BeforeEdit(this);
    UpdateCursorPos();
    InternalBeginEdit();
    GetCalcFields(ActiveBuffer());
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::CheckRequiredFields()
{
    // Only data fields that are not read-only are checked. The first null required field is
    // reported by its display name.
    if (!fields_.AnyRequired()) return;
    for (TField* field : fields_) {
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData && field->IsNull())
            DatabaseErrorFmt(SFieldRequired, {field->DisplayName()});
    }
}

void TDataSet::Post()
{
    // Outside edit, insert and set key this reports SNotEditing. In set key it stops after
    // UpdateRecord.
    UpdateRecord();
    if (!IsEditState(state_)) return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforePost) BeforePost(this);
    CheckRequiredFields();
    InternalPost();
    const bool kept = PostedRecordKept();
    SetState(TDataSetState::dsBrowse);
    // When the posted record is kept and the ring has one buffer, that buffer becomes the single
    // active record without a Resync.
    if (kept && bufferCount_ == 1) {
        // What the refresh would do: fetch the record the cursor stands on into the ring.
        ActivateBuffers();
        DataEvent(TDataEvent::deDataSetChange);
    } else {
        Resync({});
    }
    if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel()
{
    if (!IsEditState(state_)) return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforeCancel) BeforeCancel(this);
    // The cursor is put on the edited record before InternalCancel, and Resync then refetches the
    // ring around it.
    UpdateCursorPos();
    InternalCancel();
    SetState(TDataSetState::dsBrowse);
    Resync({});
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record still being inserted, or a key being set, is cancelled instead of deleted.
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(SDataSetEmpty);
    CheckCanModify();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforeDelete) BeforeDelete(this);
    DoBeforeScroll();
    UpdateCursorPos();
    InternalDeleteRecord();
    SetState(TDataSetState::dsBrowse);
    Resync({});
    if (AfterDelete) AfterDelete(this);
    DoAfterScroll();
}

void TDataSet::ClearFields()
{
    if (!IsEditState(state_)) DatabaseError(SNotEditing);
    DataEvent(TDataEvent::deCheckBrowseMode);
    InternalBlankRecord(ActiveBuffer());
    ClearCalcFields(ActiveBuffer());
    GetCalcFields(ActiveBuffer());
    DataEvent(TDataEvent::deRecordChange);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and search

bool TDataSet::BookmarkAvailable() const
{
    // Only a real record (flag bfCurrent) has a bookmark; inserted buffers and BOF or EOF markers
    // have none.
    return (state_ == TDataSetState::dsBrowse || IsEditState(state_)) && !IsEmpty() &&
           ReadBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent;
}

TBookmark TDataSet::GetBookmark() const
{
    TBookmark bookmark;
    // Returns an empty bookmark when none is available.
    if (BookmarkAvailable()) {
        bookmark.resize(static_cast<size_t>(bookmarkSize_));
        ReadBookmark(ActiveBuffer(), bookmark.data());
    }
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark does nothing. One whose size differs from bookmarkSize_ is reported as
    // invalid.
    if (bookmark.empty()) return;
    if (static_cast<int>(bookmark.size()) != bookmarkSize_) DatabaseError(SBookmarkInvalid);
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGoBookmark(bookmark.data());
    // The record must exist, and it is placed in the middle of the ring.
    Resync({TResyncOption::rmExact, TResyncOption::rmCenter});
    DoAfterScroll();
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options)
{
    // Locate posts or cancels a pending edit first. Lookup below only needs an active set and
    // leaves the edit alone.
    CheckBrowseMode();
    return LocateAndPosition(keyFields, keyValues, options);
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues, const std::string& resultFields)
{
    CheckActive();
    return FetchLookupValues(keyFields, keyValues, resultFields);
}

// The base set has no blob streams. It returns null, and committing does nothing.
std::unique_ptr<TStream> TDataSet::OpenBlobStream(TField&, TBlobStreamMode) { return nullptr; }

void TDataSet::CommitBlobStream(TStream&) {}

// Copies the text unchanged, with its terminator, and returns its length; null gives 0. memmove
// allows the two to overlap. dest must hold length + 1 bytes.
int TDataSet::TranslateOem(const char* source, char* dest, bool)
{
    if (source == nullptr) return 0;
    const size_t length = std::strlen(source);
    if (source != dest) std::memmove(dest, source, length + 1);
    return static_cast<int>(length);
}

void TDataSet::TranslateOemInPlace(char*, size_t, bool) {}

// The base set neither writes nor reads field text in this way: it returns false and
// tfUnsupported.
bool TDataSet::PutFieldText(TField&, const char*, size_t, bool) { return false; }

TFieldTextFetch TDataSet::FetchFieldText(TField&, std::string&, bool) { return TFieldTextFetch::tfUnsupported; }
