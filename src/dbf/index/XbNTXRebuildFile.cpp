/*
 * Manages the scratch file that an NTX index build writes into, and moves it into place of the
 * index. CreateBeside names the file after the index and keeps it open and shared in hold_, while
 * CreateTemporary only names a system temporary file. HoldTarget takes the old index exclusively
 * in target_. Place then renames the scratch file over the index or loads it into the bag's
 * stream, and Discard removes whatever remains. A non-empty name_ marks an owned file, and a move
 * empties the source's name_ so that only one owner removes the file.
 */
#include "dbf/index/XbNTXRebuildFile.h"

#include "dbf/XbDBFFileSteps.h"
#include "dbf/XbDBFIndexes.h"
#include "dbf/XbDBFUtil.h"
#include "dbf/index/XbNTXFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OsErrors.h"
#include "platform/rtl/TempFiles.h"

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// The hold of a running build: shared, and for reading only, so that every open the build makes
// of its own file (for writing, or deny-write for a deny-write table) stands beside it.
constexpr unsigned kHoldMode = fmOpenRead | fmShareDenyNone;

}  // namespace

std::string NTXRebuildFileName(const std::string& indexFile) { return indexFile + ".XBT.tmp"; }

bool NTXRemoveStoppedRebuildFile(const std::string& indexFile) noexcept
{
    // Only a file that nobody holds open goes: its build was stopped.
    try {
        return RemoveUnheldFile(NTXRebuildFileName(indexFile));
    } catch (...) {
        // Any error counts as the file still being there, so CreateBeside reports a running
        // rebuild instead of retrying.
        return false;
    }
}

TXbNTXRebuildFile::TXbNTXRebuildFile(TXbNTXRebuildFile&& other) noexcept
    : name_(std::exchange(other.name_, std::string())), hold_(std::move(other.hold_)), target_(std::move(other.target_))
{
}

TXbNTXRebuildFile& TXbNTXRebuildFile::operator=(TXbNTXRebuildFile&& other) noexcept
{
    if (this != &other) {
        // The file this object owned is removed before it takes over the other's.
        Discard();
        name_ = std::exchange(other.name_, std::string());
        hold_ = std::move(other.hold_);
        target_ = std::move(other.target_);
    }
    return *this;
}

std::string TXbNTXRebuildFile::HoldTarget(const std::string& target)
{
    if (target_.Open(target, fmOpenRead | fmShareExclusive))
        return {};
    const int error = target_.LastError();
    // No index yet: the rename will create it, so there is nothing to hold.
    if (error == ENOENT)
        return {};
    if (error == EBUSY)
        return "Can not replace " + NTXQuoted(target) + ": another user holds it open" + OsErrorInfo(error);
    return "Open error " + NTXQuoted(target) + OsErrorInfo(error);
}

std::string TXbNTXRebuildFile::CreateBeside(const std::string& indexFile)
{
    Discard();
    const std::string name = NTXRebuildFileName(indexFile);
    // A second try after the file a stopped build left is gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (hold_.CreateNew(name, kHoldMode)) {
            name_ = name;
            return {};
        }
        // Only an existing file earns the second try; if it still exists on that try, the loop
        // ends in the create error.
        if (hold_.LastError() != EEXIST)
            break;
        if (!NTXRemoveStoppedRebuildFile(indexFile))
            return "Can not rebuild " + NTXQuoted(indexFile) + ": another rebuild of it is under way (" +
                   NTXQuoted(name) + ")";
    }
    return "Create error " + NTXQuoted(name) + OsErrorInfo(hold_.LastError());
}

std::string TXbNTXRebuildFile::CreateTemporary()
{
    Discard();
    const std::string name = MakeTempFileName("SYSTEM_TMP_PATH");
    if (name.empty())
        return "Create error " + NTXQuoted(GetTempPath()) + OsErrorInfo(errno);
    name_ = name;
    return {};
}

void TXbNTXRebuildFile::Place(TXbDBFIndexBag& bag, const std::string& operation)
{
    auto fail = [&](const std::string& what) { throw Exception("TXbNTXIndex." + operation + ": " + what); };
    if (bag.StorageType == TProxyStreamType::pstFile) {
        std::string target = bag.IndexFileName();
        const std::string existing = XbFindFileIgnoringCase(target);
        if (!existing.empty())
            target = existing;
        const uint32_t share = bag.Stream().AccessMode().AccessMode() & 0xF0;
        // A share mode of 0 is counted with exclusive, so the bag's own open stands in for a
        // separate hold.
        const bool heldByBag = bag.IsOpen() && (share == TAccessMode::kShareExclusive || share == 0);
        if (!heldByBag && !target_.IsOpen()) {
            const std::string refused = HoldTarget(target);
            if (!refused.empty())
                fail(refused);
        }
        std::error_code error;
        // A refused step is reported like a failed rename, with io_error.
        if (!XbFileStepAllowed("rename " + std::filesystem::path(target).filename().string()))
            error = std::make_error_code(std::errc::io_error);
        else
            std::filesystem::rename(name_, target, error);
        if (error)
            fail("Can not rename file " + NTXQuoted(name_) + " to " + NTXQuoted(target) + " ! " + error.message());
        // After the rename the scratch name must not be removed again, since a later build may
        // reuse it.
        name_.clear();
        // The hold stays open until after the rename, so the file is never taken as a stopped
        // build's.
        hold_.Close();
        target_.Close();
        return;
    }
    const bool loaded = bag.Open() && bag.Stream().LoadFromFile(name_);
    bag.CloseBag();
    // The bag is closed before the result is checked; on failure fail() throws, so name_ and the
    // file stay.
    if (!loaded)
        fail("Write error " + NTXQuoted(bag.IndexFileName()));
    Discard();
}

void TXbNTXRebuildFile::Discard() noexcept
{
    if (!name_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(name_, ignored);
        name_.clear();
    }
    hold_.Close();
    target_.Close();
}
