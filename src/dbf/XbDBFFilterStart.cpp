// What the table knows of the start of its filtered view. A table without an index on the
// filtered field finds the first record its filter shows by reading every record before it: on
// a filter whose records lie at the end of a large table, each move to the first record, each
// refresh from a record before them and each step back from the first of them is nearly a
// pass over the file. A pass over the table, or a search from the first record, learns how
// many records at the start the filter leaves out; later moves step over them without
// reading them. What is learnt holds while nothing changes the records: the change stamp
// moves with every write of this table, and it is used only while no other user can write the
// file.

#include "dbf/XbDBFDataSet.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<uint64_t> lastChangeStamp{0};

}  // namespace

void TXbSmartDBF::NoteTableChanged() noexcept
{
    changeStamp_ = lastChangeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    // A table that learnt nothing (the common case of a run of writes) has nothing to forget.
    static const TFilterStart nothingLearnt{};
    if (!(filterStart_ == nothingLearnt))
        filterStart_ = TFilterStart{};
    filterStartInForce_ = false;
    if (FilterCompiled()) {
        // Learning starts again from the first record.
        filterStart_ = NewFilterStart();
        UpdateFilterStartInForce();
    }
}

bool TXbSmartDBF::KnowsEveryChange() const
{
    const TAccessMode& mode = tableStream_->AccessMode();
    return tableStream_->IsOpen() && tableStream_->ProxyStreamType == TProxyStreamType::pstFile &&
           (mode.ShareExclusive || mode.ShareDenyWrite);
}

TXbSmartDBF::TFilterStart TXbSmartDBF::NewFilterStart() const
{
    TFilterStart start;
    start.Stamp = changeStamp_;
    start.Filter = preparedFilter_;
    start.Options = preparedOptions_;
    start.Oem = OEM;
    start.TrimCType = TrimCType;
    start.SetDeleted = setDeleted_;
    return start;
}

void TXbSmartDBF::ChooseFilterStart()
{
    if (FilterStartMatches(filterStart_))
        return;
    TFilterStart chosen;
    bool found = false;
    for (TFilterStart& other : otherFilterStarts_) {
        if (FilterStartMatches(other)) {
            chosen = std::move(other);
            other = TFilterStart{};
            found = true;
            break;
        }
    }
    if (filterStart_.Stamp == changeStamp_ && filterStart_.Stamp != 0 &&
        (filterStart_.Rejected > 0 || filterStart_.Settled)) {
        otherFilterStarts_[nextOtherFilterStart_] = std::move(filterStart_);
        nextOtherFilterStart_ = (nextOtherFilterStart_ + 1) % otherFilterStarts_.size();
    }
    filterStart_ = found ? std::move(chosen) : NewFilterStart();
}

bool TXbSmartDBF::FilterStartMatches(const TFilterStart& start) const noexcept
{
    return start.Stamp == changeStamp_ && start.Stamp != 0 && FilterCompiled() && start.Filter == preparedFilter_ &&
           start.Options == preparedOptions_ && start.Oem == OEM && start.TrimCType == TrimCType &&
           start.SetDeleted == setDeleted_;
}

void TXbSmartDBF::UpdateFilterStartInForce() noexcept
{
    filterStartInForce_ = Filtered() && FilterStartMatches(filterStart_);
}

bool TXbSmartDBF::VerdictsTeach() const noexcept
{
    // Only the compiled filter's own verdicts, on the records in their order.
    return filterStartInForce_ && !OnFilterRecord && filterStart_.Oem == OEM && filterStart_.TrimCType == TrimCType &&
           const_cast<TXbSmartDBF*>(this)->NavigationIndex() == nullptr;
}

void TXbSmartDBF::LearnVerdict(bool shown) noexcept
{
    if (shown)
        filterStart_.Settled = true;
    else
        ++filterStart_.Rejected;
}

void TXbSmartDBF::NoteEndOfTable() noexcept
{
    if (filterStart_.Settled || !VerdictsTeach())
        return;
    // The failed step came from the window's last record: when every record up to it was left
    // out, none is shown.
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const uint32_t last =
        windowCount_ > 0 ? reinterpret_cast<const uint32_t*>(recordNumbers_.Data())[first + windowCount_ - 1] : 0;
    if (last == filterStart_.Rejected)
        filterStart_.Settled = filterStart_.AllRejected = true;
}

bool TXbSmartDBF::FilterStartUsable() const
{
    return filterStartInForce_ && !OnFilterRecord && filterStart_.Oem == OEM && filterStart_.TrimCType == TrimCType &&
           const_cast<TXbSmartDBF*>(this)->NavigationIndex() == nullptr && KnowsEveryChange();
}

uint32_t TXbSmartDBF::NextStepRecord() const noexcept
{
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const int end = first + windowCount_;
    if (currentSlot_ + 1 >= first && currentSlot_ + 1 < end)
        return numbers[currentSlot_ + 1];
    // Past the window the step reads on after its last record (from the first when empty).
    return windowCount_ > 0 ? numbers[end - 1] + 1 : 1;
}

uint32_t TXbSmartDBF::PriorStepRecord() const noexcept
{
    const uint32_t* numbers = reinterpret_cast<const uint32_t*>(recordNumbers_.Data());
    const int first = windowForward_ ? 0 : readAheadCapacity_ - windowCount_;
    const int end = first + windowCount_;
    if (currentSlot_ - 1 >= first && currentSlot_ - 1 < end)
        return numbers[currentSlot_ - 1];
    return windowCount_ > 0 ? numbers[first] - 1 : 0;
}

void TXbSmartDBF::WindowGoBefore(uint32_t recNo)
{
    bofMark_ = true;
    eofMark_ = false;
    windowForward_ = true;
    currentSlot_ = -1;
    windowCount_ = ReadRecordBlock(recNo, readAheadCapacity_, WindowSlots(),
                                   reinterpret_cast<uint32_t*>(recordNumbers_.Data()));
    if (windowCount_ == 0)
        WindowGoFirst();  // not there after all: the steps read from the first record as before
}

bool TXbSmartDBF::StepOverKnownStart(bool forward, TGetResult& result)
{
    if (filterStart_.Rejected == 0)
        return false;
    const uint32_t landing = forward ? NextStepRecord() : PriorStepRecord();
    if (landing == 0 || landing > filterStart_.Rejected || !FilterStartUsable())
        return false;
    if (!forward) {
        // Nothing before is shown: where a step back past the first record leaves the window.
        WindowGoFirst();
        result = TGetResult::grBOF;
        return true;
    }
    if (filterStart_.AllRejected) {
        // Nothing after either: where a step past the last record leaves it.
        WindowGoLast();
        result = TGetResult::grEOF;
        return true;
    }
    WindowGoBefore(filterStart_.Rejected + 1);
    return false;
}
