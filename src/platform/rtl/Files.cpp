/*
 * Path-name helpers and whole-file operations that report failure as false or -1 with errno set.
 * Names are split at the last "/", and stored Windows-style names are mapped onto existing entries
 * regardless of letter case. Copies and atomic writes go through a temporary file in the target's
 * own folder, which is renamed into place. A rename that must not replace uses the no-replace
 * rename, else a hard link. Two process-wide atomics, set by TRefusedNoReplace, let tests make
 * those calls fail. TAtomicFileWriter needs Open, then any number of Write calls, then Commit; any
 * failure or destruction before Commit removes the temporary file.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/TempFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDelimiter(char c)
{
    return c == '/';
}

std::size_t NamePartStart(const std::string& fileName)
{
    std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Keeps errno of the failure across clean-up calls.
class ErrnoKeeper {
public:
    // Saves errno at construction and restores it at destruction, so close and unlink calls made
    // while cleaning up do not overwrite the error being reported.
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

bool WriteAll(int descriptor, const char* data, std::size_t count)
{
    while (count > 0) {
        ssize_t done = ::write(descriptor, data, count);
        if (done < 0 && errno == EINTR)
            continue;
        // A write that returns 0 would otherwise loop forever; it is reported as ENOSPC.
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool CloseChecked(int descriptor)
{
    // EINTR counts as success because Linux has already released the descriptor by then, and
    // closing it again could hit a reused number.
    return ::close(descriptor) == 0 || errno == EINTR;
}

// Writes everything `source` reads into the file `fileName` (opened for writing with the extra
// `openFlags`) and gives it the mode and times of `status`. A file this call made and could not
// write whole is removed again.
bool WriteCopy(int source, const std::string& fileName, int openFlags, const struct stat& status)
{
    // Opened without O_CREAT unless the caller passes it, so with O_TRUNC alone the name must
    // already exist. The 0600 mode only matters for a newly made file and is replaced by fchmod
    // once all data is written.
    int target = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | openFlags, 0600);
    if (target < 0)
        return false;
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        ssize_t done = ::read(source, buffer.data(), buffer.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            ok = done == 0;
            break;
        }
        ok = WriteAll(target, buffer.data(), static_cast<std::size_t>(done));
    }
    // Mode and times are set only after the whole contents were copied. A close failure still
    // fails the copy.
    if (ok) {
        ::fchmod(target, status.st_mode & 07777);
        struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::futimens(target, times);
    }
    if (!CloseChecked(target))
        ok = false;
    // Only a file this call created (O_CREAT) is removed. A file opened with O_TRUNC alone is left
    // for the caller to remove.
    if (!ok && (openFlags & O_CREAT) != 0) {
        ErrnoKeeper keep;
        ::unlink(fileName.c_str());
    }
    return ok;
}

std::string FolderForTemporary(const std::string& fileName)
{
    std::string folder = ExtractFilePath(fileName);
    // Without a folder part the temporary file goes in "./", so it always shares the target's
    // folder and file system, and the final rename stays within one file system.
    return folder.empty() ? std::string("./") : folder;
}

// The errors a test makes the no-replace rename and hard links fail with (0: the real calls).
std::atomic<int> refusedRenameError{0};
std::atomic<int> refusedLinkError{0};

int RenameNoReplaceCall(const std::string& from, const std::string& to)
{
    // A nonzero value set by TRefusedNoReplace replaces the real call, failing with that errno.
    if (const int error = refusedRenameError.load(); error != 0) {
        errno = error;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

int LinkCall(const std::string& from, const std::string& to)
{
    if (const int error = refusedLinkError.load(); error != 0) {
        errno = error;
        return -1;
    }
    return ::link(from.c_str(), to.c_str());
}

// Renames without replacing an existing target, in one step: by the no-replace rename, else
// by a hard link and removing the old name. EOPNOTSUPP when the file system offers neither.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (RenameNoReplaceCall(from, to) == 0)
        return true;
    // Only EINVAL, ENOSYS and EOPNOTSUPP mean the no-replace rename is unavailable. Any other
    // error, EEXIST included, is the result.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // link also refuses an existing target with EEXIST, so the fallback keeps the no-replace rule.
    // EPERM, from file systems without hard links, is reported as EOPNOTSUPP.
    if (LinkCall(from, to) != 0) {
        if (errno == EPERM)
            errno = EOPNOTSUPP;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::string ResolveLink(const std::string& fileName)
{
    struct stat status {};
    // Only a symbolic link is resolved, so an atomic write through a link replaces the file it
    // leads to and leaves the link alone. If realpath fails, the name is kept as given.
    if (::lstat(fileName.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr),
                                                             &std::free);
        if (resolved)
            return resolved.get();
    }
    return fileName;
}

bool SameEntryName(const std::string& entry, const std::string& wanted)
{
    if (SameText(entry, wanted))
        return true;
    // A name containing a byte of 0x80 or above gets a second try after Utf8ToAnsi, compared with
    // AnsiSameText.
    bool plain = std::all_of(entry.begin(), entry.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !plain && AnsiSameText(Utf8ToAnsi(entry), wanted);
}

std::string& ApplicationFolderOverride()
{
    static std::string folder;
    return folder;
}

}  // namespace

// ---- names ----

std::string ExtractFilePath(const std::string& fileName)
{
    return fileName.substr(0, NamePartStart(fileName));
}

std::string ExtractFileName(const std::string& fileName)
{
    return fileName.substr(NamePartStart(fileName));
}

std::string ExtractFileExt(const std::string& fileName)
{
    std::size_t dot = fileName.find_last_of('.');
    // A dot inside the folder part does not count: for "a.b/c" the dot is at 1 and the name starts
    // at 4, so the result is "".
    if (dot == std::string::npos || dot < NamePartStart(fileName))
        return {};
    return fileName.substr(dot);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
    std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < NamePartStart(fileName))
        return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && IsDelimiter(path.back()))
        return path;
    return path + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    if (path.size() > 1 && IsDelimiter(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string ExpandFileName(const std::string& fileName)
{
    std::string full = fileName;
    // Relative names are put under getcwd, or under "/" when getcwd fails.
    if (full.empty() || full.front() != '/') {
        char buffer[PATH_MAX];
        std::string current = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        full = IncludeTrailingPathDelimiter(current) + full;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The "<=" also visits the empty piece after a trailing "/". For "/a/b/../c/" the kept parts
    // are a and c.
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += '/' + part;
    if (result.empty())
        return "/";
    // A trailing "/" or a final "." or ".." part keeps the folder form, so "/a/b/../c/" gives
    // "/a/c/".
    if (IsDelimiter(full.back()) || full.ends_with("/.") || full.ends_with("/.."))
        result += '/';
    return result;
}

std::string MapStoredPath(const std::string& base, const std::string& name)
{
    // A stored name starting with "\" or "/" is taken from the root and ignores `base`.
    bool absolute = !name.empty() && (name.front() == '\\' || name.front() == '/');
    std::string prefix = absolute ? std::string("/")
                         : base.empty() ? std::string()
                                        : IncludeTrailingPathDelimiter(base);

    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);

    std::string mapped = prefix;
    bool searching = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string chosen = parts[i];
        // A part is only looked up when it does not exist exactly as spelt. Among case-insensitive
        // matches, the first in byte order wins. Once a part has no match, searching stops and the
        // remaining parts are copied unchanged. Example: base "/x", name "Data\File.TXT", where
        // only "/x/data/file.txt" exists. "data" is chosen, then "file.txt", giving
        // "/x/data/file.txt".
        if (searching && chosen != "." && chosen != "..") {
            std::string folder = mapped.empty() ? std::string(".") : mapped;
            struct stat status {};
            if (::lstat((mapped + chosen).c_str(), &status) != 0) {
                std::vector<std::string> candidates;
                if (DIR* directory = ::opendir(folder.c_str())) {
                    while (dirent* entry = ::readdir(directory)) {
                        std::string entryName = entry->d_name;
                        if (entryName != "." && entryName != ".." && SameEntryName(entryName, chosen))
                            candidates.push_back(entryName);
                    }
                    ::closedir(directory);
                }
                if (candidates.empty()) {
                    searching = false;
                } else {
                    std::sort(candidates.begin(), candidates.end());
                    chosen = candidates.front();
                }
            }
        }
        mapped += chosen;
        if (i + 1 < parts.size())
            mapped += '/';
    }
    if (!parts.empty() && (name.back() == '\\' || name.back() == '/'))
        mapped += '/';
    return mapped;
}

std::string ApplicationExeName()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero; the returned length bounds the text. Failure or an
    // empty result gives "".
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string ApplicationFolder()
{
    // A folder set by SetApplicationFolder wins over the running program's folder.
    if (!ApplicationFolderOverride().empty())
        return ApplicationFolderOverride();
    return ExtractFilePath(ApplicationExeName());
}

void SetApplicationFolder(const std::string& folder)
{
    // An empty text clears the override. Any other folder is stored with its trailing "/",
    // matching what ExtractFilePath returns.
    ApplicationFolderOverride() = folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// ---- files and folders ----

bool FileExists(const std::string& fileName)
{
    struct stat status {};
    return ::stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool FileIsReadOnly(const std::string& fileName)
{
    // access checks the real user and group, and fails for a missing file too, hence the
    // FileExists test first.
    return FileExists(fileName) && ::access(fileName.c_str(), W_OK) != 0;
}

bool DirectoryExists(const std::string& folder)
{
    struct stat status {};
    return !folder.empty() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreateDir(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0777) == 0;
}

namespace {

// Makes the folder and the missing folders above it with the permissions `mode` (less the
// process's mask).
bool MakeDirectories(const std::string& folder, mode_t mode)
{
    std::string path = ExcludeTrailingPathDelimiter(folder);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Recursion stops at the first existing folder. For an absolute path this is at the latest
    // "/", whose parent form stays "/". For a relative path it stops when the parent is "".
    if (DirectoryExists(path))
        return true;
    std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(path));
    if (!parent.empty() && parent != path && !MakeDirectories(parent, mode))
        return false;
    // EEXIST counts as success only when a folder now stands there, for instance one made
    // meanwhile by another process.
    return ::mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && DirectoryExists(path));
}

}  // namespace

bool ForceDirectories(const std::string& folder)
{
    return MakeDirectories(folder, 0777);
}

bool ForcePrivateDirectories(const std::string& folder)
{
    return MakeDirectories(folder, 0700);
}

bool DeleteFile(const std::string& fileName)
{
    struct stat status {};
    // lstat, so a link to a folder is itself removed; only a real folder is refused, with EISDIR.
    if (::lstat(fileName.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::unlink(fileName.c_str()) == 0;
}

bool SameFileEntry(const std::string& first, const std::string& second)
{
    struct stat firstStatus {};
    struct stat secondStatus {};
    return ::lstat(first.c_str(), &firstStatus) == 0 && ::lstat(second.c_str(), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

TRefusedNoReplace::TRefusedNoReplace(int renameError, int linkError)
{
    refusedRenameError = renameError;
    refusedLinkError = linkError;
}

TRefusedNoReplace::~TRefusedNoReplace()
{
    refusedRenameError = 0;
    refusedLinkError = 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName, bool replaceExisting)
{
    if (replaceExisting)
        return ::rename(oldName.c_str(), newName.c_str()) == 0;
    return RenameNoReplace(oldName, newName);
}

bool CopyFile(const std::string& existingName, const std::string& newName, bool failIfExists)
{
    int source = ::open(existingName.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat sourceStatus {};
    // Only a regular source is copied: a folder fails with EISDIR, anything else with EINVAL.
    int statusError = ::fstat(source, &sourceStatus) != 0 ? errno
                      : S_ISDIR(sourceStatus.st_mode)     ? EISDIR
                      : !S_ISREG(sourceStatus.st_mode)    ? EINVAL
                                                          : 0;
    if (statusError != 0) {
        int error = statusError;
        ::close(source);
        errno = error;
        return false;
    }
    // This check only gives an early EEXIST. The no-replace rename below still refuses a target
    // that appears afterwards.
    if (failIfExists && ::access(newName.c_str(), F_OK) == 0) {
        ::close(source);
        errno = EEXIST;
        return false;
    }

    std::string temporary = GetTempFileName(FolderForTemporary(newName), "cpy");
    if (temporary.empty()) {
        ErrnoKeeper keep;
        ::close(source);
        return false;
    }
    // The temporary file is opened with O_TRUNC only, so WriteCopy leaves removing it to this
    // function.
    bool ok = WriteCopy(source, temporary, O_TRUNC, sourceStatus);
    {
        ErrnoKeeper keep;
        ::close(source);
    }
    if (ok && !failIfExists) {
        ok = ::rename(temporary.c_str(), newName.c_str()) == 0;
    } else if (ok) {
        ok = RenameNoReplace(temporary, newName);
        // Where neither no-replace rename nor link exists, the target is created with O_EXCL and
        // filled from the finished temporary file. The temporary file is removed whether or not
        // that succeeded.
        if (!ok && errno == EOPNOTSUPP) {
            // Made exclusively, so that nothing there is replaced; a target that could not be
            // written whole is removed again.
            const int copy = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
            ok = copy >= 0 && WriteCopy(copy, newName, O_CREAT | O_EXCL, sourceStatus);
            if (copy >= 0) {
                ErrnoKeeper keep;
                ::close(copy);
            }
            ErrnoKeeper keep;
            ::unlink(temporary.c_str());
            return ok;
        }
    }
    if (!ok) {
        ErrnoKeeper keep;
        ::unlink(temporary.c_str());
    }
    return ok;
}

int64_t FileSize(const std::string& fileName)
{
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0)
        return -1;
    return status.st_size;
}

bool WriteFileAtomically(const std::string& fileName, const std::string& data)
{
    TAtomicFileWriter writer;
    return writer.Open(fileName) && writer.Write(data.data(), data.size()) && writer.Commit();
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    ErrnoKeeper keep;
    Discard();
}

void TAtomicFileWriter::Discard() noexcept
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool TAtomicFileWriter::Open(const std::string& fileName)
{
    Discard();
    // The link is resolved first, so the rename replaces the file behind a symbolic link rather
    // than the link itself.
    target_ = ResolveLink(fileName);
    struct stat status {};
    targetExists_ = ::stat(target_.c_str(), &status) == 0;
    targetMode_ = targetExists_ ? static_cast<unsigned>(status.st_mode & 07777) : 0;
    // A target that exists but may not be written fails here, before any temporary file is made,
    // and stays unchanged.
    if (targetExists_ && ::access(target_.c_str(), W_OK) != 0)
        return false;
    temporary_ = GetTempFileName(FolderForTemporary(target_), "zvw");
    if (temporary_.empty())
        return false;
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor_ < 0) {
        ErrnoKeeper keep;
        Discard();
        return false;
    }
    return true;
}

bool TAtomicFileWriter::Write(const char* data, std::size_t count)
{
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    // A failed write discards the temporary file, so the descriptor is -1 afterwards and every
    // later Write or Commit fails with EBADF.
    if (!WriteAll(descriptor_, data, count)) {
        ErrnoKeeper keep;
        Discard();
        return false;
    }
    return true;
}

bool TAtomicFileWriter::Commit()
{
    if (descriptor_ < 0) {
        errno = EBADF;
        return false;
    }
    // The new file takes the old file's permission bits. A new target keeps the temporary file's
    // mode.
    if (targetExists_)
        ::fchmod(descriptor_, targetMode_);
    const int descriptor = descriptor_;
    // Cleared before closing, so the Discard below cannot close the same number again.
    descriptor_ = -1;
    bool ok = CloseChecked(descriptor);
    if (ok)
        ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    ErrnoKeeper keep;
    // After a successful rename the temporary name is the target, so it is forgotten before
    // Discard would unlink it.
    if (ok)
        temporary_.clear();
    Discard();
    return ok;
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        // Greedy wildcard matching with backtracking to the last "*": on a mismatch the "*"
        // absorbs one more name character and matching resumes just after it. Example: "*.txt"
        // against "a.txt". The "*" is first matched empty, "." fails against "a", the "*" takes
        // "a", and the rest matches.
        if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing "*" marks match the empty rest, so "abc*" matches "abc".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask)
{
    std::vector<std::string> names;
    std::string prefix = folder.empty() ? std::string("./") : IncludeTrailingPathDelimiter(folder);
    DIR* directory = ::opendir(prefix.c_str());
    if (directory == nullptr)
        return names;
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        // FileExists follows links and skips folders, "." and ".." among them.
        if (MatchesMask(name, mask) && FileExists(prefix + name))
            names.push_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = CompareText(a, b);
        // Names equal without regard to case are then ordered by bytes, so the order does not
        // depend on readdir.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string ReadFileContents(const std::string& fileName)
{
    std::string text;
    int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return text;
    char buffer[16384];
    for (;;) {
        ssize_t done = ::read(descriptor, buffer, sizeof buffer);
        if (done < 0 && errno == EINTR)
            continue;
        // End of file or a read error ends the loop; the text read so far is returned.
        if (done <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(done));
    }
    ::close(descriptor);
    return text;
}
