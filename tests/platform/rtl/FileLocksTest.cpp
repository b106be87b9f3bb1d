#include "platform/rtl/FileHandle.h"
#include "platform/rtl/FileLocks.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint64_t clipperHeader = 1000000000;
constexpr uint64_t db4Header = 0xEFFFFFFF;

TFileHandle OpenShared(const std::string& name)
{
    TFileHandle handle;
    EXPECT_TRUE(handle.Open(name, fmOpenReadWrite | fmShareDenyNone)) << handle.LastError();
    return handle;
}

// A child process that takes something (`take` says whether it could) and keeps it until the
// parent lets go: the parent waits for the child's answer, never for a guessed time.
class TChildHolder {
public:
    explicit TChildHolder(const std::function<bool()>& take)
    {
        int ready[2], finish[2];
        if (pipe(ready) != 0 || pipe(finish) != 0)
            std::abort();
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(finish[1]);
            char done = take() ? 'y' : 'n';
            (void)!write(ready[1], &done, 1);
            (void)!read(finish[0], &done, 1);  // returns when the parent lets go
            _exit(0);
        }
        close(ready[1]);
        close(finish[0]);
        char answer = 0;
        took_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        finish_ = finish[1];
    }
    ~TChildHolder() { Release(); }
    TChildHolder(const TChildHolder&) = delete;
    TChildHolder& operator=(const TChildHolder&) = delete;

    bool Took() const noexcept { return took_; }
    // Lets the child end and waits for it: what it held is free afterwards.
    void Release()
    {
        if (finish_ < 0)
            return;
        close(finish_);
        finish_ = -1;
        int status = 0;
        waitpid(child_, &status, 0);
    }

private:
    pid_t child_ = -1;
    int finish_ = -1;
    bool took_ = false;
};

}  // namespace

TEST(FileLocks, LockOfAnotherProcessRefusesUntilItEnds)
{
    TestFolder folder;
    std::string name = folder / "table.dbf";
    TestFolder::WriteFile(name, "header");

    TChildHolder holder([&] { return LockBytes(open(name.c_str(), O_RDWR), clipperHeader + 5, 1); });
    ASSERT_TRUE(holder.Took());

    TFileHandle handle = OpenShared(name);
    EXPECT_FALSE(handle.LockRange(clipperHeader + 5, 1));
    EXPECT_EQ(handle.LastError(), EAGAIN);
    EXPECT_TRUE(handle.LockRange(clipperHeader + 6, 1));  // the next byte is free
    TLockQuery query = QueryLock(handle.Descriptor(), clipperHeader + 5);
    EXPECT_EQ(query.holder, TLockHolder::lhExclusive);
    EXPECT_EQ(query.offset, clipperHeader + 5);
    EXPECT_EQ(query.length, 1u);

    holder.Release();
    EXPECT_TRUE(handle.LockRange(clipperHeader + 5, 1));
    EXPECT_TRUE(handle.UnlockRange(clipperHeader + 5, 1));
}

// Locks belong to the open file: a second open in the same process is another owner, and
// closing it does not drop the first one's locks (as classic per-process locks would).
TEST(FileLocks, LocksBelongToTheOpenFileNotTheProcess)
{
    TestFolder folder;
    std::string name = folder / "table.dbf";
    TestFolder::WriteFile(name, "header");

    TFileHandle owner = OpenShared(name);
    ASSERT_TRUE(owner.LockRange(db4Header, 1));
    {
        TFileHandle other = OpenShared(name);
        EXPECT_FALSE(other.LockRange(db4Header, 1));
        EXPECT_EQ(QueryLock(other.Descriptor(), db4Header).holder, TLockHolder::lhExclusive);
        EXPECT_EQ(QueryLock(owner.Descriptor(), db4Header).holder, TLockHolder::lhNone);
    }  // closes the second descriptor of the same file
    TFileHandle third = OpenShared(name);
    EXPECT_FALSE(third.LockRange(db4Header, 1));
    EXPECT_TRUE(owner.UnlockRange(db4Header, 1));
    EXPECT_TRUE(third.LockRange(db4Header, 1));
    third.Close();  // closing the owning open file ends its locks
    EXPECT_TRUE(owner.LockRange(db4Header, 1));
}

// The lock a handle takes follows what it was opened for: shared for reading only (other
// readers' shared locks stand beside it), exclusive for writing, write-only included.
TEST(FileLocks, AHandleLocksAsItsAccessAllows)
{
    TestFolder folder;
    std::string name = folder / "table.dbf";
    TestFolder::WriteFile(name, "header");
    const struct {
        unsigned mode;
        TLockHolder seen;
    } cases[] = {
        {fmOpenRead | fmShareDenyNone, TLockHolder::lhShared},
        {fmOpenReadWrite | fmShareDenyNone, TLockHolder::lhExclusive},
        {fmOpenWrite | fmShareDenyNone, TLockHolder::lhExclusive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TFileHandle locker;
        ASSERT_TRUE(locker.Open(name, c.mode)) << locker.LastError();
        ASSERT_TRUE(locker.LockRange(clipperHeader, 1));
        TFileHandle other = OpenShared(name);
        EXPECT_EQ(QueryLock(other.Descriptor(), clipperHeader).holder, c.seen);
        TFileHandle reader;
        ASSERT_TRUE(reader.Open(name, fmOpenRead | fmShareDenyNone));
        EXPECT_EQ(reader.LockRange(clipperHeader, 1), c.seen == TLockHolder::lhShared);
    }
}

TEST(FileHandle, ShareModesBetweenOpeners)
{
    TestFolder folder;
    std::string name = folder / "table.dbf";
    TestFolder::WriteFile(name, "contents");

    struct Case {
        unsigned first;
        unsigned second;
        bool secondOpens;
    };
    const Case cases[] = {
        {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, false},
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
        {fmOpenRead, fmOpenRead, false},  // share compatibility mode is exclusive
        // Deny-write keeps writers out and is refused beside a writer; deny-read likewise
        // for readers.
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyWrite, false},
        {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
        {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyRead, false},
        {fmOpenRead | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
        {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyRead, true},
    };
    for (const Case& c : cases) {
        TFileHandle first;
        ASSERT_TRUE(first.Open(name, c.first));
        TFileHandle second;
        EXPECT_EQ(second.Open(name, c.second), c.secondOpens) << c.first << " then " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(second.LastError(), EBUSY);
        }
    }

    // A create refused by the share mode leaves the file untouched.
    TFileHandle holder;
    ASSERT_TRUE(holder.Open(name, fmOpenRead | fmShareExclusive));
    TFileHandle creator;
    EXPECT_FALSE(creator.Create(name));
    EXPECT_EQ(TestFolder::ReadFile(name), "contents");
}

// The share marks hold between processes, and end with the process that held them.
TEST(FileHandle, DenyWriteOfAnotherProcessKeepsWritersOut)
{
    TestFolder folder;
    std::string name = folder / "table.dbf";
    TestFolder::WriteFile(name, "contents");

    TFileHandle held;
    TChildHolder holder([&] { return held.Open(name, fmOpenRead | fmShareDenyWrite); });
    ASSERT_TRUE(holder.Took());
    TFileHandle writer;
    EXPECT_FALSE(writer.Open(name, fmOpenReadWrite | fmShareDenyNone));
    EXPECT_EQ(writer.LastError(), EBUSY);
    TFileHandle reader;
    EXPECT_TRUE(reader.Open(name, fmOpenRead | fmShareDenyNone));

    holder.Release();
    EXPECT_TRUE(writer.Open(name, fmOpenReadWrite | fmShareDenyNone)) << writer.LastError();
}

TEST(FileHandle, PositionedAccessAndTruncate)
{
    TestFolder folder;
    std::string name = folder / "memo.dbt";
    TFileHandle handle;
    ASSERT_TRUE(handle.Create(name, fmShareDenyNone));
    EXPECT_EQ(handle.WriteAt(512, "memo", 4), 4);
    EXPECT_EQ(handle.Size(), 516);
    EXPECT_EQ(handle.Seek(0, TSeekOrigin::soFromCurrent), 0);  // positioned writes leave it
    char buffer[8] = {};
    EXPECT_EQ(handle.ReadAt(510, buffer, 8), 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("\0\0memo", 6));
    EXPECT_EQ(handle.Seek(100, TSeekOrigin::soFromBeginning), 100);
    EXPECT_TRUE(handle.Truncate());
    EXPECT_EQ(handle.Size(), 100);

    TFileHandle reader;
    ASSERT_TRUE(reader.Open(name, fmOpenRead | fmShareDenyNone));
    EXPECT_EQ(reader.WriteAt(0, "x", 1), -1);
    EXPECT_EQ(reader.LastError(), EBADF);
}

// Create empties a file that has bytes and makes a missing one; SetSize cuts, keeps or extends
// (a file already of the wanted size is left as it is).
TEST(FileHandle, CreateEmptiesAndSetSizeGivesTheSize)
{
    TestFolder folder;
    const std::string full = folder / "full.tmp";
    const std::string missing = folder / "missing.tmp";
    TestFolder::WriteFile(full, "some bytes");
    for (const std::string& name : {full, missing}) {
        TFileHandle handle;
        ASSERT_TRUE(handle.Create(name)) << name << " " << handle.LastError();
        EXPECT_EQ(0, handle.Size()) << name;
    }
    TFileHandle handle;
    ASSERT_TRUE(handle.Open(full, fmOpenReadWrite | fmShareExclusive));
    ASSERT_EQ(6, handle.WriteAt(0, "abcdef", 6));
    const struct {
        int64_t Size;
        const char* Bytes;
    } steps[] = {{6, "abcdef"}, {3, "abc"}, {3, "abc"}, {5, "abc\0\0"}, {0, ""}, {0, ""}};
    for (const auto& step : steps) {
        EXPECT_TRUE(handle.SetSize(step.Size)) << step.Size;
        EXPECT_EQ(step.Size, handle.Size());
        EXPECT_EQ(std::string(step.Bytes, static_cast<size_t>(step.Size)), TestFolder::ReadFile(full)) << step.Size;
    }
}

// CreateNew makes a missing file only: an existing one refuses it and keeps its bytes. The new
// file holds the share mode it was opened with.
TEST(FileHandle, CreateNewMakesOnlyAMissingFile)
{
    TestFolder folder;
    const std::string name = folder / "new.tmp";
    TestFolder::WriteFile(name, "contents");
    TFileHandle handle;
    EXPECT_FALSE(handle.CreateNew(name, fmOpenRead | fmShareDenyNone));
    EXPECT_EQ(handle.LastError(), EEXIST);
    EXPECT_EQ(TestFolder::ReadFile(name), "contents");

    const std::string missing = folder / "missing.tmp";
    ASSERT_TRUE(handle.CreateNew(missing, fmOpenRead | fmShareDenyNone)) << handle.LastError();
    EXPECT_EQ(handle.Size(), 0);
    TFileHandle exclusive;
    EXPECT_FALSE(exclusive.Open(missing, fmOpenReadWrite | fmShareExclusive));
    EXPECT_EQ(exclusive.LastError(), EBUSY);
    handle.Close();
    EXPECT_TRUE(exclusive.Open(missing, fmOpenReadWrite | fmShareExclusive)) << exclusive.LastError();
}

// A temporary file has no name: its folder shows nothing while it is written and read, nor after
// its process was killed with it open. A folder that is not there refuses it.
TEST(FileHandle, ATemporaryFileLeavesNothingInItsFolder)
{
    TestFolder folder;
    auto entries = [&folder] {
        return std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator());
    };
    TFileHandle file;
    ASSERT_TRUE(file.CreateTemporary(folder.Path(), "XBT")) << file.LastError();
    EXPECT_EQ(file.FileName(), folder.Path());
    EXPECT_EQ(file.WriteAt(0, "contents", 8), 8);
    char back[8] = {};
    EXPECT_EQ(file.ReadAt(0, back, 8), 8);
    EXPECT_EQ(std::string(back, 8), "contents");
    EXPECT_EQ(entries(), 0);
    file.Close();

    TChildHolder killed([&] {
        TFileHandle own;
        return own.CreateTemporary(folder.Path(), "XBT") && own.WriteAt(0, "contents", 8) == 8 &&
               kill(getpid(), SIGKILL) == 0;
    });
    EXPECT_FALSE(killed.Took());
    killed.Release();
    EXPECT_EQ(entries(), 0);

    EXPECT_FALSE(file.CreateTemporary(folder / "missing", "XBT"));
    EXPECT_EQ(file.LastError(), ENOENT);
}

// RemoveUnheldFile removes a file only when nobody holds it open, in this process or another.
TEST(FileHandle, RemoveUnheldFileLeavesAHeldFile)
{
    TestFolder folder;
    const std::string name = folder / "held.tmp";
    TestFolder::WriteFile(name, "contents");
    {
        TChildHolder holder([&] {
            static TFileHandle held;  // kept until the child ends
            return held.Open(name, fmOpenRead | fmShareDenyNone);
        });
        ASSERT_TRUE(holder.Took());
        EXPECT_FALSE(RemoveUnheldFile(name));
        EXPECT_TRUE(std::filesystem::exists(name));
    }
    TFileHandle own;
    ASSERT_TRUE(own.Open(name, fmOpenRead | fmShareDenyNone));
    EXPECT_FALSE(RemoveUnheldFile(name));
    own.Close();
    EXPECT_TRUE(RemoveUnheldFile(name));
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(RemoveUnheldFile(name));
}
