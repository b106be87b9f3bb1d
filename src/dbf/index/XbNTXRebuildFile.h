#pragma once
// The file an index build writes the new contents of an index file into.
//
// Beside an index file on disk it is named after the index ("names.ntx" builds into
// "names.ntx.XBT.tmp") and held open, shared, from the moment it is made until it is renamed
// over the index or removed. So a file of that name that nobody holds open was left by a build
// that was stopped on its way (a killed program), and the next build or open of the same index
// removes it; while its build runs, the hold keeps it (an exclusive open of it is refused).
// Temporary files of other programs, or of builds of other indexes, are never touched.
//
// An index kept in memory or in a caller's stream builds into a temporary file of the system's
// temporary folder instead.
//
// The old file is replaced only while nobody else has it open: whoever did would go on reading
// and writing a file that is no longer the index. The build holds the old file exclusively (or
// the index's own exclusive open does) from before its scan until the rename, and is refused,
// nothing changed, when another user holds it.

#include "platform/rtl/FileHandle.h"

#include <string>

class TXbDBFIndexBag;

class TXbNTXRebuildFile {
public:
    TXbNTXRebuildFile() = default;
    ~TXbNTXRebuildFile() { Discard(); }
    TXbNTXRebuildFile(TXbNTXRebuildFile&& other) noexcept;
    TXbNTXRebuildFile& operator=(TXbNTXRebuildFile&& other) noexcept;
    TXbNTXRebuildFile(const TXbNTXRebuildFile&) = delete;
    TXbNTXRebuildFile& operator=(const TXbNTXRebuildFile&) = delete;

    // Makes the build file of the index file (a stopped build's file goes first). An empty text
    // when it is made, else what kept it from being made.
    std::string CreateBeside(const std::string& indexFile);
    // Makes a temporary file in the system's temporary folder; an empty text or the failure.
    std::string CreateTemporary();

    // Opens the file that this one will replace exclusively and keeps it so until it is replaced
    // or the build ends: nobody else can open it meanwhile. An empty text when it is held or
    // does not exist, else why not (another user holds it open).
    std::string HoldTarget(const std::string& target);

    const std::string& Name() const noexcept { return name_; }
    bool Made() const noexcept { return !name_.empty(); }
    // Puts the finished file in place of the bag's: renamed over the bag's file (it is the index
    // then, and the holds go), or loaded into the bag's stream (and removed). The bag's file is
    // renamed over only while this holds it (HoldTarget, taken here when not yet) or the bag
    // itself has it open exclusively. Raises "TXbNTXIndex.<operation>: ..." when it cannot; the
    // file then stays.
    void Place(TXbDBFIndexBag& bag, const std::string& operation);
    // Removes the file, then lets go of it and of the file it was to replace.
    void Discard() noexcept;

private:
    std::string name_;
    TFileHandle hold_;
    // The file to be replaced, held exclusively (see HoldTarget).
    TFileHandle target_;
};

// The name of the build file of an index file.
std::string NTXRebuildFileName(const std::string& indexFile);
// Removes the build file of the index file when a stopped build left it; one that a running build
// holds stays. Whether no such file is left.
bool NTXRemoveStoppedRebuildFile(const std::string& indexFile) noexcept;
