#include "platform/rtl/FileHandle.h"

#include "platform/rtl/FileLocks.h"
#include "platform/rtl/TempFiles.h"

#include <cerrno>
#include <limits>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Writes all `count` bytes, calling writeSome(bytes, size, writtenSoFar) until they are taken
// and starting again after a signal. A write that takes nothing means the disk is full. False
// with errno set on failure.
template <class WriteSome>
bool WriteAll(const void* buffer, size_t count, WriteSome writeSome)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t written = 0;
    while (written < count) {
        const ssize_t done = writeSome(bytes + written, count - written, written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(done);
    }
    return true;
}

// Share marks: every non-exclusive opener holds shared open-file-description locks on a few
// bytes far beyond any offset a lock protocol uses, one byte for each thing it does (reads,
// writes) and for each thing it denies others (reading, writing). An opener is refused when
// another holds the deny mark of what it wants to do, or the mark of what it wants to deny.
// Marks are taken first and checked after, so of two opens racing at least one sees the
// other's marks: both may be refused, never both let in.
constexpr uint64_t kShareMarkBase = kShareMarkFirst;
static_assert(kShareMarkFirst + 4 <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()));
constexpr uint64_t kMarkReads = kShareMarkBase;
constexpr uint64_t kMarkWrites = kShareMarkBase + 1;
constexpr uint64_t kMarkDeniesRead = kShareMarkBase + 2;
constexpr uint64_t kMarkDeniesWrite = kShareMarkBase + 3;

// Another open file holds the mark.
bool MarkHeld(int descriptor, uint64_t offset)
{
    return QueryLock(descriptor, offset).holder != TLockHolder::lhNone;
}

}  // namespace

// Takes the share marks of an open with `access` (O_RDONLY, O_WRONLY, O_RDWR) and `share`, or
// fails with EBUSY when another opener's marks refuse it (then none is kept). A descriptor open
// for writing only cannot hold the shared marks; it is opened for reading too where the file
// allows (see OpenDescriptor), else it takes none and is refused by nobody.
bool TFileHandle::TakeShareMarks(int descriptor, int access, unsigned share)
{
    const bool reads = access != O_WRONLY;
    const bool writes = access != O_RDONLY;
    const bool deniesRead = share == fmShareDenyRead;
    const bool deniesWrite = share == fmShareDenyWrite;
    const int openedFor = fcntl(descriptor, F_GETFL);
    if (openedFor == -1 || (openedFor & O_ACCMODE) == O_WRONLY)
        return true;
    std::vector<uint64_t> taken;
    auto releaseAll = [&] {
        for (uint64_t offset : taken)
            UnlockBytes(descriptor, offset, 1);
    };
    const std::pair<bool, uint64_t> marks[] = {
        {reads, kMarkReads}, {writes, kMarkWrites}, {deniesRead, kMarkDeniesRead}, {deniesWrite, kMarkDeniesWrite}};
    for (const auto& [wanted, offset] : marks) {
        if (!wanted)
            continue;
        if (!LockBytesShared(descriptor, offset, 1)) {
            const int error = errno;
            releaseAll();
            errno = error;
            return false;
        }
        taken.push_back(offset);
    }
    const bool refused = (reads && MarkHeld(descriptor, kMarkDeniesRead)) ||
                         (writes && MarkHeld(descriptor, kMarkDeniesWrite)) ||
                         (deniesRead && MarkHeld(descriptor, kMarkReads)) ||
                         (deniesWrite && MarkHeld(descriptor, kMarkWrites));
    if (refused) {
        releaseAll();
        errno = EBUSY;
        return false;
    }
    return true;
}

TFileHandle::~TFileHandle()
{
    Close();
}

TFileHandle::TFileHandle(TFileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      readOnly_(other.readOnly_),
      lastError_(other.lastError_),
      fileName_(std::move(other.fileName_))
{
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        readOnly_ = other.readOnly_;
        lastError_ = other.lastError_;
        fileName_ = std::move(other.fileName_);
    }
    return *this;
}

bool TFileHandle::Fail()
{
    lastError_ = errno;
    return false;
}

bool TFileHandle::OpenDescriptor(const std::string& fileName, int flags, unsigned shareMode)
{
    Close();
    fileName_ = fileName;
    int descriptor;
    // A file opened for writing only is opened for reading too where it may be read, so that it
    // can hold its share marks; what it is asked for is still only writing.
    if ((flags & O_ACCMODE) == O_WRONLY) {
        do {
            descriptor = ::open(fileName.c_str(), (flags & ~O_ACCMODE) | O_RDWR | O_CLOEXEC, 0666);
        } while (descriptor == -1 && errno == EINTR);
        if (descriptor == -1 && errno != EACCES)
            return Fail();
    } else {
        descriptor = -1;
    }
    const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    while (descriptor == -1) {
        descriptor = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
        if (descriptor == -1 && errno != EINTR)
            break;
    }
    if (descriptor == -1)
        return Fail();

    struct stat status {};
    int error = 0;
    if (fstat(descriptor, &status) == -1)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(descriptor);
        errno = error;
        return Fail();
    }

    unsigned share = shareMode & 0xF0;
    int operation = (share == fmShareExclusive || share == fmShareCompat) ? LOCK_EX : LOCK_SH;
    int result;
    do {
        result = flock(descriptor, operation | LOCK_NB);
    } while (result == -1 && errno == EINTR);
    if (result == -1) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(descriptor);
        errno = error;
        return Fail();
    }
    if (operation == LOCK_SH && !TakeShareMarks(descriptor, flags & O_ACCMODE, share)) {
        int error = errno;
        ::close(descriptor);
        errno = error;
        return Fail();
    }
    descriptor_ = descriptor;
    readOnly_ = readOnly;
    return true;
}

bool TFileHandle::Open(const std::string& fileName, unsigned mode)
{
    if ((mode & fmCreate) == fmCreate)
        return Create(fileName, mode & 0xF0);
    int access;
    switch (mode & 0x0F) {
    case fmOpenRead: access = O_RDONLY; break;
    case fmOpenWrite: access = O_WRONLY; break;
    case fmOpenReadWrite: access = O_RDWR; break;
    default:
        Close();
        errno = EINVAL;
        return Fail();
    }
    return OpenDescriptor(fileName, access, mode);
}

bool TFileHandle::Create(const std::string& fileName, unsigned shareMode)
{
    // Empty the file only once the share lock is held, so a refused create changes nothing.
    if (!OpenDescriptor(fileName, O_RDWR | O_CREAT, shareMode == 0 ? fmShareExclusive : shareMode))
        return false;
    if (!SetSize(0)) {
        Close();
        return false;
    }
    return true;
}

bool TFileHandle::CreateNew(const std::string& fileName, unsigned mode)
{
    int access = O_RDONLY;
    if ((mode & 0x0F) == fmOpenWrite)
        access = O_WRONLY;
    else if ((mode & 0x0F) == fmOpenReadWrite)
        access = O_RDWR;
    return OpenDescriptor(fileName, access | O_CREAT | O_EXCL, mode & 0xF0);
}

bool TFileHandle::CreateTemporary(const std::string& folder, const std::string& prefix)
{
    Close();
    fileName_ = folder;
    const std::string where = folder.empty() ? std::string(".") : folder;
    int descriptor;
    do {
        descriptor = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (descriptor == -1 && errno == EINTR);
    // A file system without unnamed files refuses them (EOPNOTSUPP; EISDIR from a kernel that
    // knows no O_TMPFILE and takes the folder itself for the file).
    if (descriptor == -1 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        const std::string name = GetTempFileName(folder, prefix);
        if (name.empty())
            return Fail();
        do {
            descriptor = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        } while (descriptor == -1 && errno == EINTR);
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
    }
    if (descriptor == -1)
        return Fail();
    descriptor_ = descriptor;
    readOnly_ = false;
    return true;
}

void TFileHandle::Close() noexcept
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

int64_t TFileHandle::Read(void* buffer, size_t count)
{
    for (;;) {
        ssize_t done = ::read(descriptor_, buffer, count);
        if (done >= 0)
            return done;
        if (errno != EINTR) {
            Fail();
            return -1;
        }
    }
}

int64_t TFileHandle::Write(const void* buffer, size_t count)
{
    const bool ok = WriteAll(buffer, count, [this](const char* bytes, size_t size, size_t) {
        return ::write(descriptor_, bytes, size);
    });
    if (!ok) {
        Fail();
        return -1;
    }
    return static_cast<int64_t>(count);
}

int64_t TFileHandle::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soFromBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soFromCurrent ? SEEK_CUR
                                                          : SEEK_END;
    off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position == -1) {
        Fail();
        return -1;
    }
    return position;
}

int64_t TFileHandle::ReadAt(int64_t offset, void* buffer, size_t count)
{
    char* bytes = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < count) {
        ssize_t done = ::pread(descriptor_, bytes + total, count - total,
                               static_cast<off_t>(offset) + static_cast<off_t>(total));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            Fail();
            return -1;
        }
        if (done == 0)
            break;
        total += static_cast<size_t>(done);
    }
    return static_cast<int64_t>(total);
}

int64_t TFileHandle::WriteAt(int64_t offset, const void* buffer, size_t count)
{
    const bool ok = WriteAll(buffer, count, [this, offset](const char* bytes, size_t size, size_t written) {
        return ::pwrite(descriptor_, bytes, size, static_cast<off_t>(offset) + static_cast<off_t>(written));
    });
    if (!ok) {
        Fail();
        return -1;
    }
    return static_cast<int64_t>(count);
}

bool TFileHandle::Truncate()
{
    int64_t position = Seek(0, TSeekOrigin::soFromCurrent);
    return position >= 0 && SetSize(position);
}

bool TFileHandle::SetSize(int64_t size)
{
    // A file of that size already is left alone: cutting a file to zero makes some file systems
    // write its data out as soon as it is closed (they take it for a file being replaced), and
    // removing a short-lived temporary file then waits for that write.
    struct stat status {};
    if (::fstat(descriptor_, &status) == 0 && static_cast<int64_t>(status.st_size) == size)
        return true;
    if (::ftruncate(descriptor_, static_cast<off_t>(size)) == -1)
        return Fail();
    return true;
}

int64_t TFileHandle::Size()
{
    struct stat status {};
    if (::fstat(descriptor_, &status) == -1) {
        Fail();
        return -1;
    }
    return status.st_size;
}

bool TFileHandle::LockRange(uint64_t offset, uint64_t length)
{
    const bool locked = readOnly_ ? LockBytesShared(descriptor_, offset, length)
                                  : LockBytesExclusive(descriptor_, offset, length);
    return locked || Fail();
}

bool TFileHandle::UnlockRange(uint64_t offset, uint64_t length)
{
    return UnlockBytes(descriptor_, offset, length) || Fail();
}

bool RemoveUnheldFile(const std::string& fileName) noexcept
{
    try {
        TFileHandle probe;
        if (!probe.Open(fileName, fmOpenRead | fmShareExclusive))
            return probe.LastError() == ENOENT;
        return ::unlink(fileName.c_str()) == 0 || errno == ENOENT;
    } catch (...) {
        return false;
    }
}
