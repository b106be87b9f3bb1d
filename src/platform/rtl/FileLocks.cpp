/*
 * Takes, releases and queries byte ranges of a descriptor through open-file-description fcntl
 * locks, without waiting. Each public call checks that the range fits an off_t, builds one struct
 * flock with MakeRange and hands it to F_OFD_SETLK or F_OFD_GETLK. A refused lock comes back as
 * EAGAIN whichever errno the system chose.
 */
#include "platform/rtl/FileLocks.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>

namespace {

// Rejects any range whose end passes the largest off_t: with offset = max and length = 1 the sum
// would overflow, so it is refused. Length 0, meaning "to the end", passes for every valid offset.
bool ValidRange(uint64_t offset, uint64_t length)
{
    constexpr auto maximum = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    return offset <= maximum && length <= maximum - offset;
}

struct flock MakeRange(short type, uint64_t offset, uint64_t length)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    range.l_pid = 0;  // required to be 0 for open-file-description locks
    return range;
}

bool SetRange(int descriptor, short type, uint64_t offset, uint64_t length)
{
    if (!ValidRange(offset, length)) {
        errno = EINVAL;
        return false;
    }
    struct flock range = MakeRange(type, offset, length);
    // A call interrupted by a signal is simply made again; since F_OFD_SETLK never waits, this
    // cannot hang.
    while (fcntl(descriptor, F_OFD_SETLK, &range) == -1) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

}  // namespace

namespace {

bool TakeRange(int descriptor, short type, uint64_t offset, uint64_t length)
{
    if (!SetRange(descriptor, type, offset, length)) {
        // Conflicts may be reported as EACCES or EAGAIN; only EAGAIN is passed on, so callers test
        // one value.
        if (errno == EACCES)
            errno = EAGAIN;
        return false;
    }
    return true;
}

}  // namespace

bool LockBytes(int descriptor, uint64_t offset, uint64_t length)
{
    int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1)
        return false;
    // A read-only descriptor gets F_RDLCK because the system refuses F_WRLCK on it.
    return TakeRange(descriptor, (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK, offset, length);
}

bool LockBytesShared(int descriptor, uint64_t offset, uint64_t length)
{
    return TakeRange(descriptor, F_RDLCK, offset, length);
}

bool LockBytesExclusive(int descriptor, uint64_t offset, uint64_t length)
{
    return TakeRange(descriptor, F_WRLCK, offset, length);
}

bool UnlockBytes(int descriptor, uint64_t offset, uint64_t length)
{
    return SetRange(descriptor, F_UNLCK, offset, length);
}

TLockQuery QueryLock(int descriptor, uint64_t offset, uint64_t length)
{
    TLockQuery result;
    if (!ValidRange(offset, length))
        return result;
    // Asking as an exclusive locker makes any conflicting lock visible, shared or exclusive. An
    // invalid range or a failed call leaves the result at lhNone.
    struct flock range = MakeRange(F_WRLCK, offset, length);
    if (fcntl(descriptor, F_OFD_GETLK, &range) == -1 || range.l_type == F_UNLCK)
        return result;
    result.holder = range.l_type == F_RDLCK ? TLockHolder::lhShared : TLockHolder::lhExclusive;
    result.offset = static_cast<uint64_t>(range.l_start);
    result.length = static_cast<uint64_t>(range.l_len);
    result.processId = range.l_pid;
    return result;
}
