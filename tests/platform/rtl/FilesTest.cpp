/*
 * Checks the platform file helpers, each test inside its own TestFolder: splitting and rebuilding
 * file names, mapping stored Windows-style paths onto real entries in any letter case, existence,
 * folder making, rename and delete, and copying with and without replacing. Copying is also run
 * while `TRefusedNoReplace` is alive, covering the case where the no-replace rename and hard links
 * are refused. Further tests cover comparing directory entries, the writer that swaps in its file
 * only at Commit, mask searches, temporary folders and names, OS error texts, and the application
 * folder, which can be overridden and reset.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/OsErrors.h"
#include "platform/rtl/TempFiles.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileNames, PartsOfNames)
{
    struct Case {
        std::string name, path, file, ext, changed;
    };
    // Only the last dot of the name part counts: "/data.old/Tickets" has no extension, and
    // "/a/b.c.d" changes only ".d" to give "/a/b.c.dbt". A name ending in a slash has an empty
    // file part, so the new extension is added right after the slash.
    const Case cases[] = {
        {"/data/Tickets.dbf", "/data/", "Tickets.dbf", ".dbf", "/data/Tickets.dbt"},
        {"Tickets", "", "Tickets", "", "Tickets.dbt"},
        {"/data.old/Tickets", "/data.old/", "Tickets", "", "/data.old/Tickets.dbt"},
        {"/a/b.c.d", "/a/", "b.c.d", ".d", "/a/b.c.dbt"},
        {"/folder/", "/folder/", "", "", "/folder/.dbt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".dbt"), c.changed) << c.name;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
    EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
    // A ".." above the root stays at the root instead of failing.
    EXPECT_EQ(ExpandFileName("/../x"), "/x");
    EXPECT_EQ(ExpandFileName("rel"), std::filesystem::current_path().string() + "/rel");
}

TEST(FileNames, StoredWindowsNamesFindEntriesInAnyLetterCase)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "Language");
    TestFolder::WriteFile(folder / "Language/english.LNG", "x");
    std::filesystem::create_directories(folder / "databases");
    // Both spellings now exist, so "databases" maps to itself by exact match. "Databases" matches
    // neither exactly and takes the first in name order: 'D' sorts before 'd', which gives
    // DATABASES.
    std::filesystem::create_directories(folder / "DATABASES");  // exact spelling wins

    struct Case {
        std::string stored, mapped;
    };
    // Backslashes become slashes and each part is matched without regard to letter case. Once a
    // part is not found, it and everything after it are kept as written, so "language\\French.lng"
    // gives "Language/French.lng".
    const Case cases[] = {
        {"language\\English.lng", "Language/english.LNG"},
        {"LANGUAGE\\", "Language/"},
        {"databases", "databases"},
        {"Databases", "DATABASES"},  // both match; the first in name order is taken
        {"language\\French.lng", "Language/French.lng"},  // missing file: as given
        {"missing\\Sub\\x.dat", "missing/Sub/x.dat"},
        {"language/English.lng", "Language/english.LNG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapStoredPath(folder.Path(), c.stored), folder / c.mapped) << c.stored;
    // A stored path that starts with a backslash is absolute, so the given folder is not prefixed.
    EXPECT_EQ(MapStoredPath(folder.Path(), "\\tmp"), "/tmp");
    std::string withoutSlash = folder.Path().substr(0, folder.Path().size() - 1);
    // A base folder without a trailing slash is still joined with exactly one slash.
    EXPECT_EQ(MapStoredPath(withoutSlash, "language"), folder / "Language");
}

TEST(Files, ExistenceFoldersDeleteRename)
{
    TestFolder folder;
    std::string file = folder / "a.txt";
    TestFolder::WriteFile(file, "a");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder.Path()));  // a folder is not a file
    EXPECT_TRUE(DirectoryExists(folder.Path()));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_EQ(FileSize(file), 1);
    EXPECT_EQ(FileSize(folder / "none"), -1);

    EXPECT_TRUE(ForceDirectories(folder / "x/y/z/"));
    EXPECT_TRUE(DirectoryExists(folder / "x/y/z"));
    // Fails when a part of the path is an existing regular file.
    EXPECT_FALSE(ForceDirectories(file + "/sub"));
    // Private folders: every folder made is the user's alone; what exists keeps its permissions.
    ASSERT_EQ(::chmod((folder / "x").c_str(), 0750), 0);
    EXPECT_TRUE(ForcePrivateDirectories(folder / "x/private/own/"));
    for (const auto& [name, mode] : {std::pair{"x", 0750u}, {"x/private", 0700u}, {"x/private/own", 0700u}}) {
        struct stat status {};
        ASSERT_EQ(::stat((folder / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
    EXPECT_FALSE(ForcePrivateDirectories(file + "/sub"));

    TestFolder::WriteFile(folder / "b.txt", "b");
    // Without the third argument a rename never replaces an existing target: it fails with EEXIST
    // and "b.txt" keeps its contents.
    EXPECT_FALSE(RenameFile(file, folder / "b.txt"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(TestFolder::ReadFile(folder / "b.txt"), "b");
    EXPECT_TRUE(RenameFile(file, folder / "b.txt", true));
    EXPECT_EQ(TestFolder::ReadFile(folder / "b.txt"), "a");
    EXPECT_TRUE(RenameFile(folder / "b.txt", folder / "c.txt"));
    EXPECT_TRUE(DeleteFile(folder / "c.txt"));
    EXPECT_FALSE(DeleteFile(folder / "c.txt"));
    // DeleteFile removes files only, so the folder "x" is refused.
    EXPECT_FALSE(DeleteFile(folder / "x"));
}

TEST(Files, CopyFileKeepsContentsModeAndHonoursFailIfExists)
{
    TestFolder folder;
    std::string source = folder / "Tickets.dbf";
    // Byte i holds the low byte of i × 7, so a copy that drops, repeats or reorders any part of
    // the 200000 bytes no longer compares equal.
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    TestFolder::WriteFile(source, big);
    chmod(source.c_str(), 0640);
    std::string target = folder / "backup.dbf";

    // The third argument refuses an existing target. None exists yet, so the copy succeeds, and
    // the source's 0640 mode is expected on the copy.
    EXPECT_TRUE(CopyFile(source, target, true));
    EXPECT_EQ(TestFolder::ReadFile(target), big);
    struct stat status {};
    stat(target.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    TestFolder::WriteFile(target, "older copy");
    EXPECT_FALSE(CopyFile(source, target, true));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(TestFolder::ReadFile(target), "older copy");
    EXPECT_TRUE(CopyFile(source, target, false));
    EXPECT_EQ(TestFolder::ReadFile(target), big);

    EXPECT_FALSE(CopyFile(folder / "missing.dbf", target, false));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CopyFile(source, folder / "nofolder/x.dbf", false));
    // No temporary file is left behind by any of these.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    // Only the source and the one target remain, so none of the successful or failed copies left a
    // temporary file.
    EXPECT_EQ(entries, 2u);
}

// Where the file system has neither the rename that never replaces nor hard links (NFSv3, SMB,
// vfat), a copy that must not replace makes its target exclusively and writes it.
TEST(Files, CopyFileWithoutNoReplaceRenameOrHardLinksWritesAnExclusiveTarget)
{
    const struct {
        int RenameError;
        int LinkError;
    } refusals[] = {{EINVAL, EPERM}, {ENOSYS, EOPNOTSUPP}, {EOPNOTSUPP, EPERM}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(std::to_string(refusal.RenameError) + ", " + std::to_string(refusal.LinkError));
        TestFolder folder;
        const std::string source = folder / "Tickets.dbf";
        const std::string big(100000, 'x');
        TestFolder::WriteFile(source, big);
        chmod(source.c_str(), 0640);
        struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, source.c_str(), times, 0);
        const std::string target = folder / "backup.dbf";
        const TRefusedNoReplace refused(refusal.RenameError, refusal.LinkError);

        EXPECT_TRUE(CopyFile(source, target, true)) << std::strerror(errno);
        EXPECT_EQ(TestFolder::ReadFile(target), big);
        struct stat status {};
        stat(target.c_str(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);
        // An existing target still stays.
        TestFolder::WriteFile(target, "older copy");
        EXPECT_FALSE(CopyFile(source, target, true));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(TestFolder::ReadFile(target), "older copy");
        // A rename that must not replace cannot be made in one step there.
        EXPECT_FALSE(RenameFile(source, folder / "moved.dbf"));
        EXPECT_EQ(errno, EOPNOTSUPP);
        EXPECT_TRUE(FileExists(source));
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"Tickets.dbf", "backup.dbf"})) << "no temporary file is left";
    }
}

TEST(Files, SameFileEntryComparesALinkAsItself)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "a.txt", "a");
    ASSERT_EQ(link((folder / "a.txt").c_str(), (folder / "hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (folder / "soft.txt").c_str()), 0);
    EXPECT_TRUE(SameFileEntry(folder / "a.txt", folder / "./a.txt"));
    // A hard link is the same entry as its original; a symbolic link is compared as itself and not
    // as the file it points to.
    EXPECT_TRUE(SameFileEntry(folder / "a.txt", folder / "hard.txt"));
    EXPECT_FALSE(SameFileEntry(folder / "a.txt", folder / "soft.txt"));
    EXPECT_TRUE(SameFileEntry(folder / "soft.txt", folder / "soft.txt"));
    // A missing entry never matches.
    EXPECT_FALSE(SameFileEntry(folder / "a.txt", folder / "none.txt"));
}

TEST(Files, AtomicWriterChangesTheTargetOnlyAtCommit)
{
    TestFolder folder;
    const std::string target = folder / "export.csv";
    TestFolder::WriteFile(target, "old contents");
    chmod(target.c_str(), 0604);
    auto entries = [&folder] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++count;
        return count;
    };

    {
        // Given up before Commit: the old contents stay and the temporary file goes.
        TAtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(target));
        ASSERT_TRUE(writer.Write("half", 4));
        EXPECT_EQ(TestFolder::ReadFile(target), "old contents");
        EXPECT_EQ(entries(), 2u);
    }
    EXPECT_EQ(TestFolder::ReadFile(target), "old contents");
    EXPECT_EQ(entries(), 1u);

    TAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target));
    std::string written;
    for (int i = 0; i < 1000; ++i) {
        const std::string piece = "row " + std::to_string(i) + "\r\n";
        ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
        written += piece;
    }
    EXPECT_TRUE(writer.Commit());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(TestFolder::ReadFile(target), written);
    struct stat status {};
    stat(target.c_str(), &status);
    // Commit keeps the target's 0604 mode instead of giving the new file a default mode.
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    EXPECT_EQ(entries(), 1u);
    // A finished writer writes nothing more.
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Commit());

    // A target that may not be written is refused before anything is made.
    if (geteuid() != 0) {
        chmod(target.c_str(), 0444);
        TAtomicFileWriter refused;
        EXPECT_FALSE(refused.Open(target));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(entries(), 1u);
    }
    TAtomicFileWriter noFolder;
    EXPECT_FALSE(noFolder.Open(folder / "nofolder/x.csv"));
}

TEST(Files, FindFilesByMask)
{
    TestFolder folder;
    // "French.lng.bak" does not match because the mask must cover the whole name, and the folder
    // "dir.lng" is left out because only files are listed. The extension matches in any case, and
    // the result is sorted without regard to case: "a.lng" comes before "English.lng".
    for (const char* name : {"English.lng", "german.LNG", "French.lng.bak", "notes.txt", "a.lng"})
        TestFolder::WriteFile(folder / name, "");
    std::filesystem::create_directories(folder / "dir.lng");
    EXPECT_EQ(FindFiles(folder.Path(), "*.lng"),
              (std::vector<std::string>{"a.lng", "English.lng", "german.LNG"}));
    EXPECT_EQ(FindFiles(folder.Path(), "?.lng"), (std::vector<std::string>{"a.lng"}));
    EXPECT_TRUE(FindFiles(folder / "missing", "*").empty());
    // The star must take "abc" so that "ab?" matches the trailing "abd"; stopping at the first
    // "ab" would leave "cabd" for "?".
    EXPECT_TRUE(MatchesMask("abcabd", "*ab?"));
    EXPECT_FALSE(MatchesMask("abcabe", "*abd"));
}

TEST(TempFiles, TemporaryFolderIsKeptWholeAndNamesAreUnique)
{
    TestFolder folder;
    std::string withBlank = folder / "my temp";
    std::filesystem::create_directories(withBlank);
    const char* saved = std::getenv("TMPDIR");
    std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", withBlank.c_str(), 1);
    // A folder whose name contains a blank is used whole, with a slash appended.
    EXPECT_EQ(GetTempPath(), withBlank + "/");
    setenv("TMPDIR", (folder / "missing").c_str(), 1);
    // A TMPDIR naming a missing folder falls back to "/tmp/".
    EXPECT_EQ(GetTempPath(), "/tmp/");
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");

    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        // Each call makes an empty file, and the names are checked as follows. The prefix "XBTQ"
        // is cut to "XBT", followed by upper-case hex digits and ".tmp", in at most 11 characters.
        // That leaves room for at most 11 − 3 − 4 = 4 hex digits.
        std::string name = GetTempFileName(withBlank, "XBTQ");
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(FileExists(name));
        EXPECT_EQ(FileSize(name), 0);
        std::string file = ExtractFileName(name);
        EXPECT_EQ(file.substr(0, 3), "XBT");
        EXPECT_EQ(ExtractFileExt(file), ".tmp");
        EXPECT_LE(file.size(), 11u);
        EXPECT_EQ(file.find_first_not_of("0123456789ABCDEF", 3), file.size() - 4) << file;
        names.insert(name);
    }
    // All 200 names differ, so no call gave back a name already made.
    EXPECT_EQ(names.size(), 200u);
    // A missing folder gives an empty name instead of a path.
    EXPECT_TRUE(GetTempFileName(folder / "missing", "XBT").empty());
}

TEST(OsErrors, TextsAndInfoBlock)
{
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    // The info block is CR LF separated and gives the numeric code and the system text.
    EXPECT_EQ(OsErrorInfo(ENOENT),
              "\r\n####> OS info\r\nError code: 2\r\nError message: No such file or directory");
    errno = EACCES;
    try {
        RaiseLastOSError();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "System Error.  Code: 13.\r\nPermission denied");
    }
}

TEST(ApplicationFolder, IsTheProgramsFolderUnlessSet)
{
    std::string exe = ApplicationExeName();
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ApplicationFolder(), ExtractFilePath(exe));
    SetApplicationFolder("/opt/zv");
    EXPECT_EQ(ApplicationFolder(), "/opt/zv/");
    SetApplicationFolder("");
    EXPECT_EQ(ApplicationFolder(), ExtractFilePath(exe));
}
