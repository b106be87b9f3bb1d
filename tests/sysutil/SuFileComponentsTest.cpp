// File operations on a temporary tree (wildcards, pairs, collisions, errors in the system's
// words, the desktop's trash as its own tools list it) and file associations read back by the
// desktop's tools.

#include "GuiTestSupport.h"
#include "SuTestSupport.h"
#include "TextFit.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ProgressBar.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Trash.h"
#include "sysutil/SuFileComponents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace {

// Every file under the folder as "name" or "sub/name" (an empty folder as "sub/"), sorted;
// nothing for a folder that does not exist.
std::vector<std::string> Tree(const std::string& folder)
{
    // The error_code overloads are used, so a folder that does not exist or cannot be read ends
    // the walk quietly instead of throwing.
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = std::filesystem::relative(it->path(), folder).string();
        // Only empty folders are listed themselves; a folder with contents shows through the names
        // of its files.
        if (it->is_directory()) {
            if (std::filesystem::is_empty(it->path())) {
                names.push_back(name + "/");
            }
        } else {
            names.push_back(name);
        }
    }
    // Sorting makes the result independent of the order in which the file system returns entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with src holding a.txt, b.txt, c.log and sub/d.txt. Each file holds its own
// relative name, so reading a target back shows which source it came from.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        for (const char* name : {"src/a.txt", "src/b.txt", "src/c.log", "src/sub/d.txt"}) {
            // The parent folder is made first because the file is written by its full path; for
            // "src/sub/d.txt" this makes src/sub.
            ASSERT_TRUE(ForceDirectories(ExtractFilePath(folder_.Path(name))));
            ASSERT_TRUE(WriteFileAtomically(folder_.Path(name), name));
        }
        // Every reported text is collected so that a test can compare the whole list. The sender
        // check confirms that the event comes from this operation. The third argument is left as
        // it is.
        operation_.OnError = [this](TObject* sender, const std::string& text, bool&) {
            EXPECT_EQ(sender, &operation_);
            errors_.push_back(text);
        };
    }
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    // Runs the operation on `items` into `destFolder`, the answers queued for its questions;
    // what earlier runs showed and reported is cleared first.
    bool Run(const std::vector<std::string>& items, const std::string& destFolder, const std::vector<TModalResult>& answers)
    {
        // The list is cleared first, so items from an earlier run do not pile up in this one.
        operation_.FileList().Clear();
        for (const std::string& item : items) {
            operation_.FileList().Add(item);
        }
        operation_.SetDestFolder(destFolder);
        errors_.clear();
        // The records are cleared and the answers queued before Execute, so each question of this
        // run takes the next answer in order, and Records and Shown see only this run.
        script_.ClearRecords();
        for (const TModalResult answer : answers) {
            script_.Answer(answer);
        }
        return operation_.Execute();
    }
    // The texts of the boxes of that type that the last run showed.
    std::vector<std::string> Shown(TMsgDlgType type) const
    {
        std::vector<std::string> texts;
        for (const TDialogRecord& record : script_.Records()) {
            if (record.Type == type) {
                texts.push_back(record.Text);
            }
        }
        return texts;
    }

    // Members are destroyed in reverse order, so operation_ goes before script_ and before the
    // temporary tree it worked in.
    TKitTestFolder folder_;
    TDialogScript script_;
    TSuFileOperation operation_{nullptr};
    std::vector<std::string> errors_;
};

TEST_F(FileOperationTest, CopyAndMoveWithWildcardsPairsAndCollisions)
{
    // The defaults are a copy that may be undone, touches files only and renames on a collision.
    EXPECT_EQ(operation_.Operation(), TSuFileOperationType::fotCopy);
    EXPECT_EQ(operation_.Options(), TSuFileOperationFlags({TSuFileOperationFlag::fofAllowUndo, TSuFileOperationFlag::fofFilesOnly,
                                                           TSuFileOperationFlag::fofRenameCollision}));
    EXPECT_FALSE(operation_.Execute());  // an empty list does nothing

    // A wildcard takes files only (the folder "sub" is not matched by "*").
    operation_.FileList().Add(Path("src/*"));
    operation_.SetDestFolder(Path("out"));
    // "out" does not exist before this run; the copy succeeds without any answer being queued.
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(FindFiles(Path("out"), "*"), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
    EXPECT_FALSE(DirectoryExists(Path("out/sub")));
    // Again: the copies are renamed instead of overwriting.
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/a.txt"));
    // DestFolder is still "out", where a.txt now exists, so the copy is numbered before the
    // extension: "a (2).txt".
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/a (2).txt")), "src/a.txt");

    // Pairs: the destination is taken relative to DestFolder and completed from the source.
    operation_.FileList().Clear();
    // In a pair "source=target" the target is relative to DestFolder. The "*" takes the source's
    // base name (a.txt with "*.bak" gives a.bak), a trailing slash keeps the source's whole name,
    // and an absolute target without an extension gets the source's one, with the doubled slash
    // collapsing ("abs//renamed" gives abs/renamed.log).
    operation_.FileList().Add(Path("src/a.txt") + "=pairs/*.bak");
    operation_.FileList().Add(Path("src/b.txt") + "=pairs/");
    operation_.FileList().Add(Path("src/c.log") + "=" + Path("abs//renamed"));
    operation_.SetOperation(TSuFileOperationType::fotMove);
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/pairs/a.bak")), "src/a.txt");
    EXPECT_EQ(ReadFileContents(Path("out/pairs/b.txt")), "src/b.txt");
    EXPECT_EQ(ReadFileContents(Path("abs/renamed.log")), "src/c.log");
    EXPECT_FALSE(FileExists(Path("src/a.txt")));

    // Without collision renaming and confirmation the user is asked; No leaves the target.
    operation_.SetOperation(TSuFileOperationType::fotCopy);
    // With files-only alone, neither renaming nor replacing is allowed unasked, so the collision
    // becomes a question. No leaves the target alone, reports no error and the run still returns
    // true.
    operation_.SetOptions({TSuFileOperationFlag::fofFilesOnly});
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("out/b.txt"));
    operation_.SetDestFolder(Path("out/pairs"));
    script_.Answer(TModalResult::mrNo);
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/pairs/b.txt")), "src/b.txt");
    EXPECT_TRUE(errors_.empty());
    // Changing the source first makes the unasked replacement visible in the target's contents.
    operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation});
    WriteFileAtomically(Path("out/b.txt"), "newer");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/pairs/b.txt")), "newer");

    // Rename in place; a missing source is reported with the system's words.
    operation_.SetOperation(TSuFileOperationType::fotRename);
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/sub"));
    // For a rename, DestFolder is the new name inside the source's own folder: src/sub becomes
    // src/renamed-sub with its contents.
    operation_.SetDestFolder("renamed-sub");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_TRUE(FileExists(Path("src/renamed-sub/d.txt")));
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/none.txt"));
    EXPECT_FALSE(operation_.Execute());
    // The system's words for the failed lookup follow the quoted path after a colon.
    EXPECT_EQ(errors_.back(), "Cannot find \"" + Path("src/none.txt") + "\": No such file or directory");
}

// What the user is asked when a target exists or a destination folder is missing, and what
// each answer does. Every case copies a.txt, b.txt and c.log of "src" into "out", where a.txt
// and b.txt exist already.
TEST_F(FileOperationTest, AsksBeforeReplacingAndBeforeMakingAFolder)
{
    // The exact texts of the boxes, built from full paths, so a change of wording or of path form
    // shows up here.
    const std::string replaceA = "\"" + Path("out/a.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("src/a.txt") + "\"?";
    const std::string replaceB = "\"" + Path("out/b.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("src/b.txt") + "\"?";
    const std::string makeOut = "The folder \"" + Path("out") + "\" does not exist.\n\nDo you want to create it?";
    // Files-only alone leaves every collision and every missing folder to a question.
    const TSuFileOperationFlags askAll{TSuFileOperationFlag::fofFilesOnly};
    const struct {
        const char* Name;
        TSuFileOperationFlags Options;
        bool OutExists;
        std::vector<TModalResult> Answers;
        std::vector<std::string> Questions;
        bool Result;
        std::vector<std::string> Contents;  // of out/a.txt, out/b.txt, out/c.log ("" for none)
    } cases[] = {
        {"Yes replaces, No leaves", askAll, true, {TModalResult::mrYes, TModalResult::mrNo}, {replaceA, replaceB}, true,
         {"src/a.txt", "old b", "src/c.log"}},
        {"Yes to All replaces every later one unasked", askAll, true, {TModalResult::mrYesToAll}, {replaceA}, true,
         {"src/a.txt", "src/b.txt", "src/c.log"}},
        {"Cancel ends the operation", askAll, true, {TModalResult::mrCancel}, {replaceA}, false, {"old a", "old b", ""}},
        {"no confirmation replaces unasked", {TSuFileOperationFlag::fofNoConfirmation}, true, {}, {}, true,
         {"src/a.txt", "src/b.txt", "src/c.log"}},
        {"renaming on collision asks nothing", {TSuFileOperationFlag::fofRenameCollision}, true, {}, {}, true,
         {"old a", "old b", "src/c.log"}},
        {"a missing folder is made after one Yes", askAll, false, {TModalResult::mrYes}, {makeOut}, true,
         {"src/a.txt", "src/b.txt", "src/c.log"}},
        {"No to the folder ends the operation", askAll, false, {TModalResult::mrNo}, {makeOut}, false, {"", "", ""}},
        {"the folder is made unasked", {TSuFileOperationFlag::fofNoConfirmMkDir}, false, {}, {}, true,
         {"src/a.txt", "src/b.txt", "src/c.log"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // "out" is removed for each case, so the copies of one case never meet the next one.
        std::filesystem::remove_all(Path("out"));
        if (test.OutExists) {
            ASSERT_TRUE(ForceDirectories(Path("out")));
            ASSERT_TRUE(WriteFileAtomically(Path("out/a.txt"), "old a"));
            ASSERT_TRUE(WriteFileAtomically(Path("out/b.txt"), "old b"));
        }
        operation_.SetOptions(test.Options);
        EXPECT_EQ(Run({Path("src/*")}, Path("out"), test.Answers), test.Result);
        EXPECT_EQ(Shown(TMsgDlgType::mtConfirmation), test.Questions);
        // The number of records equals the number of questions, so no error or other box came with
        // them.
        EXPECT_EQ(script_.Records().size(), test.Questions.size()) << "nothing but the questions";
        // No queued answer is left over, so exactly as many questions were asked as the case
        // expects.
        EXPECT_EQ(script_.Pending(), 0u);
        const std::vector<std::string> contents{ReadFileContents(Path("out/a.txt")), ReadFileContents(Path("out/b.txt")),
                                                ReadFileContents(Path("out/c.log"))};
        EXPECT_EQ(contents, test.Contents);
        // The only failing runs here are the cancelled ones, which report exactly one error.
        EXPECT_EQ(errors_, test.Result ? std::vector<std::string>{}
                                       : std::vector<std::string>{"The operation was cancelled by the user."});
    }
    // The buttons of each question.
    script_.ClearRecords();
    operation_.SetOptions(askAll);
    script_.Answer(TModalResult::mrCancel);
    operation_.Execute();
    ASSERT_EQ(script_.Records().size(), 1u);
    EXPECT_EQ(script_.Records()[0].Caption, "Replace File");
    EXPECT_EQ(script_.Records()[0].Buttons,
              (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}));
    script_.ClearRecords();
    // "elsewhere" does not exist, so the first question is about making the folder; No ends the
    // run before any file.
    operation_.SetDestFolder(Path("elsewhere"));
    script_.Answer(TModalResult::mrNo);
    operation_.Execute();
    ASSERT_EQ(script_.Records().size(), 1u);
    EXPECT_EQ(script_.Records()[0].Caption, "Create Folder");
    EXPECT_EQ(script_.Records()[0].Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
}

// The progress window while the files are worked on, as an error in the middle of the run
// finds it; the error itself in a box.
TEST_F(FileOperationTest, ShowsItsProgressUnlessSilentAndErrorsInABox)
{
    // A snapshot of the progress window, taken inside OnError, because the window is gone by the
    // time Execute returns.
    struct Sight {
        bool Shown = false;
        std::string Caption;
        std::string Item;
        int Position = -1;
        int Max = -1;
    };
    Sight sight;
    operation_.OnError = [&](TObject*, const std::string& text, bool&) {
        errors_.push_back(text);
        // Reset first, so a run that shows no window leaves Shown false.
        sight = Sight();
        if (const TSuFileProgressForm* progress = operation_.ProgressForm()) {
            sight = {progress->Visible(), progress->Caption(), progress->ItemLabel->Caption(),
                     progress->ProgressBar->Position(), progress->ProgressBar->Max()};
        }
    };
    operation_.SetProgressTitle("Saving the tickets");
    // The missing file sits in the middle, so the error comes while the second of three items is
    // worked on: one item is done, giving Position 1 of Max 3.
    operation_.FileList().Add(Path("src/a.txt"));
    operation_.FileList().Add(Path("src/none.txt"));
    operation_.FileList().Add(Path("src/b.txt"));
    operation_.SetDestFolder(Path("out"));
    const std::string error = "Cannot find \"" + Path("src/none.txt") + "\": No such file or directory";

    // Making the folder unasked removes the one question this run would otherwise ask, so the only
    // record is the error box.
    operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmMkDir});
    EXPECT_FALSE(operation_.Execute());
    EXPECT_EQ(errors_, std::vector<std::string>{error});
    EXPECT_TRUE(sight.Shown);
    EXPECT_EQ(sight.Caption, "Saving the tickets");
    EXPECT_EQ(sight.Item, "Copying none.txt");
    EXPECT_EQ(sight.Position, 1);
    EXPECT_EQ(sight.Max, 3);
    EXPECT_EQ(operation_.ProgressForm(), nullptr) << "the window goes when the run ends";
    EXPECT_TRUE(FileExists(Path("out/b.txt"))) << "an error does not end the run";
    ASSERT_EQ(script_.Records().size(), 1u);
    EXPECT_EQ(script_.Records()[0].Caption, "Error Copying");
    EXPECT_EQ(script_.Records()[0].Text, error);
    EXPECT_EQ(script_.Records()[0].Type, TMsgDlgType::mtError);

    // The simple progress names no file; a run without a title is captioned by what it does.
    operation_.SetOptions({TSuFileOperationFlag::fofSimpleProgress, TSuFileOperationFlag::fofNoErrorUI,
                           TSuFileOperationFlag::fofRenameCollision});
    operation_.SetProgressTitle("");
    operation_.SetOperation(TSuFileOperationType::fotMove);
    script_.ClearRecords();
    // errors_ is never cleared in this test: one error per run gives 1, then 2, and 3 after the
    // silent run.
    EXPECT_FALSE(operation_.Execute());
    EXPECT_TRUE(sight.Shown);
    EXPECT_EQ(sight.Caption, "Moving");
    EXPECT_EQ(sight.Item, "");
    EXPECT_TRUE(script_.Records().empty()) << "no error box with fofNoErrorUI";

    // Silent: no window at all.
    operation_.SetOptions({TSuFileOperationFlag::fofSilent, TSuFileOperationFlag::fofNoErrorUI});
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/none.txt"));
    EXPECT_FALSE(operation_.Execute());
    EXPECT_FALSE(sight.Shown);
    EXPECT_EQ(errors_.size(), 3u);

    // Deleting (for good, without the trash): the window names the file being deleted.
    operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation});
    operation_.SetOperation(TSuFileOperationType::fotDelete);
    operation_.FileList().Clear();
    for (const char* name : {"out/a.txt", "src/none.txt", "out/b.txt"}) {
        operation_.FileList().Add(Path(name));
    }
    script_.ClearRecords();
    EXPECT_FALSE(operation_.Execute());
    EXPECT_TRUE(sight.Shown);
    EXPECT_EQ(sight.Caption, "Deleting");
    EXPECT_EQ(sight.Item, "Deleting none.txt");
    EXPECT_EQ(sight.Position, 1);
    EXPECT_EQ(sight.Max, 3);
    EXPECT_EQ(operation_.ProgressForm(), nullptr);
    EXPECT_FALSE(FileExists(Path("out/a.txt")));
    EXPECT_FALSE(FileExists(Path("out/b.txt"))) << "an error does not end the run";
    ASSERT_EQ(script_.Records().size(), 1u);
    EXPECT_EQ(script_.Records()[0].Caption, "Error Deleting");
    EXPECT_EQ(script_.Records()[0].Text, error);
}

TEST(SuFileProgressForm, ALongNameIsShortenedInTheMiddleAndEveryTextShowsWhole)
{
    TestApplication();
    TSuFileProgressForm progress(nullptr);
    // Start takes the caption and the maximum, and ShowItem the text and the position; 3 of 10 is
    // checked below.
    progress.Start("Saving the tickets", 10);
    // A name of about 160 characters is far wider than the label.
    const std::string name = "Copying " + std::string(150, 'n') + ".txt";
    progress.ShowItem(name, 3);
    const std::string shown = progress.ItemLabel->Caption();
    EXPECT_LT(shown.size(), name.size());
    // The start and the end of the name survive the shortening, and the ellipsis character stands
    // between them.
    EXPECT_EQ(shown.substr(0, 9), "Copying n");
    EXPECT_EQ(shown.substr(shown.size() - 5), "n.txt");
    EXPECT_NE(shown.find('\x85'), std::string::npos) << "an ellipsis stands for what was left out";
    EXPECT_EQ(progress.ProgressBar->Position(), 3);
    EXPECT_EQ(progress.CancelButton->Caption(), "Cancel");
    // No text on the window is cut short, the shortened label included.
    EXPECT_THAT(CutTexts(progress), ::testing::IsEmpty());
    progress.Show();
    // Saves a picture of the window as it is shown.
    EXPECT_TRUE(SaveTestArtifact(progress.Grab(), "file-progress.png"));
}

TEST_F(FileOperationTest, AFileIsNeverReplacedByACopyOfItself)
{
    // The target is the source's own folder. Neither unasked replacing nor files-only (which asks
    // on a collision) gets a question or harms the file: the run fails with one error, and
    // fofNoErrorUI keeps the error out of a box.
    for (const TSuFileOperationFlag flag : {TSuFileOperationFlag::fofNoConfirmation, TSuFileOperationFlag::fofFilesOnly}) {
        operation_.SetOptions({flag, TSuFileOperationFlag::fofNoErrorUI});
        operation_.FileList().Clear();
        operation_.FileList().Add(Path("src/a.txt"));
        operation_.SetDestFolder(Path("src"));
        errors_.clear();
        EXPECT_FALSE(operation_.Execute());
        EXPECT_EQ(ReadFileContents(Path("src/a.txt")), "src/a.txt");
        EXPECT_EQ(errors_, std::vector<std::string>{"Cannot copy \"" + Path("src/a.txt") + "\" over itself"});
    }
}

TEST_F(FileOperationTest, UndoableDeletesGoToTheDesktopsTrashOthersAreGone)
{
    // The data folder points into the test tree, so the trash is made there and not in the user's
    // own.
    TEnvironmentValue data("XDG_DATA_HOME", Path("data"));
    operation_.SetOperation(TSuFileOperationType::fotDelete);
    // The defaults allow undo, so the delete goes to the trash; "*.txt" matches a.txt and b.txt
    // but not sub/d.txt.
    operation_.FileList().Add(Path("src/*.txt"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_FALSE(FileExists(Path("src/a.txt")));
    EXPECT_EQ(ReadFileContents(TrashFolder() + "files/a.txt"), "src/a.txt");
    // The data folder and the trash, made here, are the user's alone.
    for (const std::string& folder : {Path("data"), TrashFolder()}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        // Masking with 07777 also takes in the set-id and sticky bits, so the mode must be exactly
        // 0700.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
    // The desktop's own tool lists what was trashed, with where it came from.
    const std::string listed = ShellOutput("dbus-run-session -- gio trash --list 2>/dev/null");
    EXPECT_NE(listed.find("trash:///a.txt\t" + Path("src/a.txt")), std::string::npos) << listed;
    EXPECT_NE(listed.find("trash:///b.txt\t" + Path("src/b.txt")), std::string::npos) << listed;

    // The same name again gets a name of its own in the trash.
    WriteFileAtomically(Path("src/a.txt"), "second");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(TrashFolder() + "files/a.txt.2"), "second");

    // With no options the delete neither goes to the trash nor sticks to files, so the folder sub
    // is removed for good and never appears in the trash.
    operation_.SetOptions({});
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/sub"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_FALSE(DirectoryExists(Path("src/sub")));
    EXPECT_FALSE(DirectoryExists(TrashFolder() + "files/sub"));
    EXPECT_TRUE(errors_.empty());
}

// A folder copied or moved onto a folder of the same name is merged into it: the target's own
// files stay, a file of the same name is replaced as the options or the user say. Every case
// puts "src/docs" into "out", where "docs" holds a.txt and b.txt too, and files of its own.
TEST_F(FileOperationTest, AFolderIsMergedIntoAFolderOfTheSameName)
{
    const std::string replaceA = "\"" + Path("m/out/docs/a.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("m/src/docs/a.txt") + "\"?";
    const std::string replaceB = "\"" + Path("m/out/docs/b.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("m/src/docs/b.txt") + "\"?";
    // The merge goes a.txt, b.txt, then deep. A Cancel at a.txt therefore leaves the old files and
    // no deep/c.txt, and a move answered No at b.txt leaves only src/docs/b.txt behind.
    const std::vector<std::string> wholeSource{"docs/a.txt", "docs/b.txt", "docs/deep/c.txt"};
    const TSuFileOperationFlags unasked{TSuFileOperationFlag::fofNoConfirmation};
    const TSuFileOperationFlags asked{TSuFileOperationFlag::fofFilesOnly};
    constexpr auto copy = TSuFileOperationType::fotCopy;
    constexpr auto move = TSuFileOperationType::fotMove;
    const struct {
        const char* Name;
        TSuFileOperationType Operation;
        TSuFileOperationFlags Options;
        std::vector<TModalResult> Answers;
        std::vector<std::string> Questions;
        bool Result;
        std::vector<std::string> Target;  // "name=contents" of every file of out/docs
        std::vector<std::string> SourceLeft;
    } cases[] = {
        {"copy unasked", copy, unasked, {}, {}, true,
         {"a.txt=new a", "b.txt=new b", "deep/c.txt=new c", "deep/only.txt=mine too", "only-in-target.txt=mine"}, wholeSource},
        {"copy with Yes and No", copy, asked, {TModalResult::mrYes, TModalResult::mrNo}, {replaceA, replaceB}, true,
         {"a.txt=new a", "b.txt=old b", "deep/c.txt=new c", "deep/only.txt=mine too", "only-in-target.txt=mine"}, wholeSource},
        {"copy with Yes to All", copy, asked, {TModalResult::mrYesToAll}, {replaceA}, true,
         {"a.txt=new a", "b.txt=new b", "deep/c.txt=new c", "deep/only.txt=mine too", "only-in-target.txt=mine"}, wholeSource},
        {"copy cancelled", copy, asked, {TModalResult::mrCancel}, {replaceA}, false,
         {"a.txt=old a", "b.txt=old b", "deep/only.txt=mine too", "only-in-target.txt=mine"}, wholeSource},
        {"move unasked", move, unasked, {}, {}, true,
         {"a.txt=new a", "b.txt=new b", "deep/c.txt=new c", "deep/only.txt=mine too", "only-in-target.txt=mine"}, {}},
        {"move with Yes and No", move, asked, {TModalResult::mrYes, TModalResult::mrNo}, {replaceA, replaceB}, true,
         {"a.txt=new a", "b.txt=old b", "deep/c.txt=new c", "deep/only.txt=mine too", "only-in-target.txt=mine"},
         {"docs/b.txt"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Everything lives below "m" and is remade for each case, so no case sees what an earlier
        // one left.
        std::filesystem::remove_all(Path("m"));
        for (const auto& [name, contents] : std::vector<std::pair<std::string, std::string>>{
                 {"src/docs/a.txt", "new a"}, {"src/docs/b.txt", "new b"}, {"src/docs/deep/c.txt", "new c"},
                 {"out/docs/a.txt", "old a"}, {"out/docs/b.txt", "old b"}, {"out/docs/only-in-target.txt", "mine"},
                 {"out/docs/deep/only.txt", "mine too"}}) {
            ASSERT_TRUE(ForceDirectories(ExtractFilePath(Path("m/" + name))));
            ASSERT_TRUE(WriteFileAtomically(Path("m/" + name), contents));
        }
        operation_.SetOperation(test.Operation);
        operation_.SetOptions(test.Options);
        EXPECT_EQ(Run({Path("m/src/docs")}, Path("m/out"), test.Answers), test.Result);
        EXPECT_EQ(Shown(TMsgDlgType::mtConfirmation), test.Questions);
        EXPECT_EQ(script_.Records().size(), test.Questions.size());
        EXPECT_EQ(script_.Pending(), 0u);
        std::vector<std::string> target;
        for (const std::string& name : Tree(Path("m/out/docs"))) {
            target.push_back(name + "=" + ReadFileContents(Path("m/out/docs/" + name)));
        }
        EXPECT_EQ(target, test.Target);
        // When a move leaves nothing behind, the expected list is empty, so even the emptied
        // folders src/docs and deep are gone; Tree would list an empty one as "docs/".
        EXPECT_EQ(Tree(Path("m/src")), test.SourceLeft);
        EXPECT_EQ(errors_, test.Result ? std::vector<std::string>{}
                                       : std::vector<std::string>{"The operation was cancelled by the user."});
    }

    // A folder never goes into a folder inside itself.
    for (const auto operation : {copy, move}) {
        operation_.SetOperation(operation);
        operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation, TSuFileOperationFlag::fofNoErrorUI});
        operation_.FileList().Clear();
        operation_.FileList().Add(Path("m/out/docs"));
        operation_.SetDestFolder(Path("m/out/docs/deep"));
        errors_.clear();
        EXPECT_FALSE(operation_.Execute());
        EXPECT_EQ(errors_, std::vector<std::string>{std::string("Cannot ") + (operation == copy ? "copy" : "move") + " \"" +
                                                    Path("m/out/docs") + "\" into a folder inside it"});
        EXPECT_EQ(Tree(Path("m/out/docs")).size(), 5u);
    }
}

// Every entry under the folder, links not followed: "name=contents" for a file, "name->target"
// for a link, "name=>first" for a further name of a file ("first" its first name in name
// order), "name/" for an empty folder; sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> entries;
    // firstNames maps each file's device and inode to its smallest name, and files keeps every
    // name with its identity. Two passes are needed because the first name of a file is known only
    // after the whole walk.
    std::map<std::pair<dev_t, ino_t>, std::string> firstNames;
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().lexically_relative(folder).string();
        // The link test comes first, because is_directory follows a link and would treat a link to
        // a folder as that folder. The walk does not enter linked folders, so their contents are
        // never listed.
        if (it->is_symlink()) {
            entries.push_back(name + "->" + std::filesystem::read_symlink(it->path()).string());
        } else if (it->is_directory()) {
            if (std::filesystem::is_empty(it->path())) {
                entries.push_back(name + "/");
            }
        } else {
            struct stat status {};
            // lstat gives the identity of the entry itself, which is what two names of one file
            // share.
            EXPECT_EQ(::lstat(it->path().c_str(), &status), 0);
            const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
            files.emplace_back(name, file);
            const auto [first, added] = firstNames.emplace(file, name);
            // When the file was seen before, the name that sorts lower becomes its first name.
            if (!added && name < first->second) {
                first->second = name;
            }
        }
    }
    for (const auto& [name, file] : files) {
        const std::string& first = firstNames[file];
        // Only the first name shows the contents; every further name points to it, as in
        // "t/a.txt=>s/a.txt".
        entries.push_back(name == first ? name + "=" + ReadFileContents(folder + "/" + name) : name + "=>" + first);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Makes the entries Entries lists.
void MakeEntries(const std::string& folder, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        // "=>" starts with '=', so equals also finds it. The name therefore ends at the first '='
        // or at "->", and the link test comes before the hard-link test, which comes before the
        // plain file. An entry with neither mark, such as "s/", becomes a folder.
        const auto link = entry.find("->");
        const auto hardLink = entry.find("=>");
        const auto equals = entry.find('=');
        const std::string name = entry.substr(0, std::min(link, equals));
        // folder must end with a slash, since the name is simply appended to it.
        ASSERT_TRUE(ForceDirectories(ExtractFilePath(folder + name)));
        if (link != std::string::npos) {
            // The link's target is stored as written, relative to the link's own folder, as in
            // "../s/a.txt".
            std::filesystem::create_symlink(entry.substr(link + 2), folder + name);
        } else if (hardLink != std::string::npos) {
            // The hard link's target is taken relative to folder, so it has to be made by an
            // earlier entry of the list.
            std::filesystem::create_hard_link(folder + entry.substr(hardLink + 2), folder + name);
        } else if (equals != std::string::npos) {
            ASSERT_TRUE(WriteFileAtomically(folder + name, entry.substr(equals + 1)));
        } else {
            ASSERT_TRUE(ForceDirectories(folder + name));
        }
    }
}

// What stands at a destination goes only when the new item stands in its place: a file never
// replaces a folder nor a folder a file (at the top and in a merge), an item never replaces
// the folder that holds it, a source that has gone is an error of its own, a link at the
// destination is an entry of its own, and no file is replaced by itself (through a link that
// leads to it or another name of it), in a merge as at the top. Every case works in the folder "w" ("s" the sources, "t"
// the targets); an empty `After` means that everything is as it was set up.
TEST_F(FileOperationTest, ReplacingNeverLosesWhatStands)
{
    // The helpers build the exact expected texts: a kind that does not match, an item onto the
    // folder that holds it, a replace question, and a file over itself.
    const auto P = [this](const std::string& name) { return Path("w/" + name); };
    const auto clash = [&](const char* kind, const std::string& to, const char* sourceKind, const std::string& from) {
        return std::string("Cannot replace the ") + kind + " \"" + P(to) + "\" with the " + sourceKind + " \"" + P(from) + "\"";
    };
    const auto holds = [&](const char* verb, const std::string& from, const std::string& to) {
        return std::string("Cannot ") + verb + " \"" + P(from) + "\" onto \"" + P(to) + "\", the folder that holds it";
    };
    const auto replace = [&](const std::string& to, const std::string& from) {
        return "\"" + P(to) + "\" already exists.\n\nDo you want to replace it with \"" + P(from) + "\"?";
    };
    const auto itself = [&](const char* verb, const std::string& from) {
        return std::string("Cannot ") + verb + " \"" + P(from) + "\" over itself";
    };
    const TSuFileOperationFlags unasked{TSuFileOperationFlag::fofNoConfirmation, TSuFileOperationFlag::fofNoErrorUI};
    const TSuFileOperationFlags asked{TSuFileOperationFlag::fofFilesOnly};
    constexpr auto copy = TSuFileOperationType::fotCopy;
    constexpr auto move = TSuFileOperationType::fotMove;
    // In linkToTarget the source a.txt is a link to the very file it would replace. In otherName
    // the target a.txt is a hard link of the source, and in docs a file meets a folder and a
    // folder meets a file inside the merge.
    const std::vector<std::string> linkToTarget{"s/d/a.txt->../../t/d/a.txt", "s/d/b.txt=b", "t/d/a.txt=mine"};
    const std::vector<std::string> otherName{"s/d/a.txt=mine", "s/d/b.txt=b", "t/d/a.txt=>s/d/a.txt"};
    const std::vector<std::string> docs{"s/docs/a.txt=new a", "s/docs/b.txt=new b", "s/docs/sub/c.txt=new c",
                                        "t/docs/a.txt/keep.txt=mine", "t/docs/sub=old sub", "t/docs/x.txt=mine too"};
    // Every case runs all its items: in "a file copied onto a folder" a.txt is refused but b.txt
    // is still copied, and a folder listed twice and moved finds itself gone the second time. A
    // link at the target is replaced like any entry, and one leading to the source is not the
    // source itself, so a move onto it succeeds.
    const struct {
        const char* Name;
        std::vector<std::string> Setup;
        TSuFileOperationType Operation;
        TSuFileOperationFlags Options;
        std::vector<std::string> Items;
        std::string Dest;
        std::vector<TModalResult> Answers;
        std::vector<std::string> Questions;
        bool Result;
        std::vector<std::string> Errors;
        std::vector<std::string> After;
    } cases[] = {
        {"a file copied onto a folder", {"s/a.txt=new", "t/a.txt/keep.txt=mine", "s/b.txt=b"}, copy, unasked,
         {"s/a.txt", "s/b.txt"}, "t", {}, {}, false, {clash("folder", "t/a.txt", "file", "s/a.txt")},
         {"s/a.txt=new", "s/b.txt=b", "t/a.txt/keep.txt=mine", "t/b.txt=b"}},
        {"a file moved onto a folder, asked", {"s/a.txt=new", "t/a.txt/keep.txt=mine"}, move, asked, {"s/a.txt"}, "t",
         {}, {}, false, {clash("folder", "t/a.txt", "file", "s/a.txt")}, {}},
        {"a folder copied onto a file", {"s/d1/a.txt=new", "t/d1=mine"}, copy, unasked, {"s/d1"}, "t", {}, {}, false,
         {clash("file", "t/d1", "folder", "s/d1")}, {}},
        {"a folder moved onto a file, asked", {"s/d1/a.txt=new", "t/d1=mine"}, move, asked, {"s/d1"}, "t", {}, {}, false,
         {clash("file", "t/d1", "folder", "s/d1")}, {}},
        {"a copy merging files and folders", docs, copy, unasked, {"s/docs"}, "t", {}, {}, false,
         {clash("folder", "t/docs/a.txt", "file", "s/docs/a.txt"), clash("file", "t/docs/sub", "folder", "s/docs/sub")},
         {"s/docs/a.txt=new a", "s/docs/b.txt=new b", "s/docs/sub/c.txt=new c", "t/docs/a.txt/keep.txt=mine",
          "t/docs/b.txt=new b", "t/docs/sub=old sub", "t/docs/x.txt=mine too"}},
        {"a move merging files and folders, asked", docs, move, asked, {"s/docs"}, "t", {}, {}, false,
         {clash("folder", "t/docs/a.txt", "file", "s/docs/a.txt"), clash("file", "t/docs/sub", "folder", "s/docs/sub")},
         {"s/docs/a.txt=new a", "s/docs/sub/c.txt=new c", "t/docs/a.txt/keep.txt=mine", "t/docs/b.txt=new b",
          "t/docs/sub=old sub", "t/docs/x.txt=mine too"}},
        {"a folder listed twice, moved", {"s/d1/a.txt=a"}, move, unasked, {"s/d1", "s/d1"}, "t", {}, {}, false,
         {"Cannot find \"" + P("s/d1") + "\": No such file or directory"}, {"s/", "t/d1/a.txt=a"}},
        {"a folder listed twice, moved, asked", {"s/d1/a.txt=a", "t/"}, move, asked, {"s/d1", "s/d1"}, "t", {}, {}, false,
         {"Cannot find \"" + P("s/d1") + "\": No such file or directory"}, {"s/", "t/d1/a.txt=a"}},
        {"a looping link copied onto a folder", {"s/loop->loop", "t/loop/keep.txt=mine"}, copy, unasked, {"s/loop"}, "t",
         {}, {}, false, {clash("folder", "t/loop", "link", "s/loop")}, {}},
        {"a folder link merged onto a folder", {"s/docs/up->.", "t/docs/up/keep.txt=mine"}, copy, unasked, {"s/docs"},
         "t", {}, {}, false, {clash("folder", "t/docs/up", "link", "s/docs/up")}, {}},
        {"a link merged onto a file and a link", {"s/docs/l1->a", "s/docs/l2->b", "t/docs/l1=mine", "t/docs/l2->c"}, copy,
         unasked, {"s/docs"}, "t", {}, {}, true, {},
         {"s/docs/l1->a", "s/docs/l2->b", "t/docs/l1->a", "t/docs/l2->b"}},
        {"a file copied into its folder's parent", {"s/d1/d1=mine"}, copy, unasked, {"s/d1/d1"}, "s", {}, {}, false,
         {holds("copy", "s/d1/d1", "s/d1")}, {}},
        {"a file moved into its folder's parent, asked", {"s/d1/d1=mine"}, move, asked, {"s/d1/d1"}, "s", {}, {}, false,
         {holds("move", "s/d1/d1", "s/d1")}, {}},
        {"a folder moved into its folder's parent", {"s/d1/d1/a.txt=mine", "s/d1/b.txt=b"}, move, unasked, {"s/d1/d1"},
         "s", {}, {}, false, {holds("move", "s/d1/d1", "s/d1")}, {}},
        {"a move onto a link to the source", {"s/a.txt=new", "t/a.txt->../s/a.txt"}, move, unasked, {"s/a.txt"}, "t",
         {}, {}, true, {}, {"s/", "t/a.txt=new"}},
        {"a move onto a link to the source, asked", {"s/a.txt=new", "t/a.txt->../s/a.txt"}, move, asked, {"s/a.txt"},
         "t", {TModalResult::mrYes}, {replace("t/a.txt", "s/a.txt")}, true, {}, {"s/", "t/a.txt=new"}},
        {"a copy onto a link to the source", {"s/a.txt=new", "t/a.txt->../s/a.txt"}, copy, unasked, {"s/a.txt"}, "t",
         {}, {}, true, {}, {"s/a.txt=new", "t/a.txt=new"}},
        {"a link moved onto the file it leads to", {"s/a.txt->../t/a.txt", "t/a.txt=mine"}, move, unasked, {"s/a.txt"},
         "t", {}, {}, false, {"Cannot move \"" + P("s/a.txt") + "\" over itself"}, {}},
        {"a file moved onto another name of it", {"s/a.txt=mine", "t/a.txt=>s/a.txt"}, move, unasked, {"s/a.txt"}, "t",
         {}, {}, false, {itself("move", "s/a.txt")}, {}},
        {"a file moved onto another name of it, asked", {"s/a.txt=mine", "t/a.txt=>s/a.txt"}, move, asked, {"s/a.txt"},
         "t", {}, {}, false, {itself("move", "s/a.txt")}, {}},
        {"a file copied onto another name of it", {"s/a.txt=mine", "t/a.txt=>s/a.txt"}, copy, unasked, {"s/a.txt"}, "t",
         {}, {}, false, {itself("copy", "s/a.txt")}, {}},
        {"a link merged onto the file it leads to", linkToTarget, copy, unasked, {"s/d"}, "t", {}, {}, false,
         {itself("copy", "s/d/a.txt")}, {"s/d/a.txt->../../t/d/a.txt", "s/d/b.txt=b", "t/d/a.txt=mine", "t/d/b.txt=b"}},
        {"a link merged onto the file it leads to, moved", linkToTarget, move, unasked, {"s/d"}, "t", {}, {}, false,
         {itself("move", "s/d/a.txt")}, {"s/d/a.txt->../../t/d/a.txt", "t/d/a.txt=mine", "t/d/b.txt=b"}},
        {"a link merged onto the file it leads to, moved, asked", linkToTarget, move, asked, {"s/d"}, "t", {}, {}, false,
         {itself("move", "s/d/a.txt")}, {"s/d/a.txt->../../t/d/a.txt", "t/d/a.txt=mine", "t/d/b.txt=b"}},
        {"a file merged onto another name of it", otherName, copy, unasked, {"s/d"}, "t", {}, {}, false,
         {itself("copy", "s/d/a.txt")}, {"s/d/a.txt=mine", "s/d/b.txt=b", "t/d/a.txt=>s/d/a.txt", "t/d/b.txt=b"}},
        {"a file merged onto another name of it, moved", otherName, move, unasked, {"s/d"}, "t", {}, {}, false,
         {itself("move", "s/d/a.txt")}, {"s/d/a.txt=mine", "t/d/a.txt=>s/d/a.txt", "t/d/b.txt=b"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        std::filesystem::remove_all(Path("w"));
        MakeEntries(Path("w/"), test.Setup);
        std::vector<std::string> setUp = test.Setup;
        std::sort(setUp.begin(), setUp.end());
        // The sorted set-up has to read back unchanged, which shows that MakeEntries and Entries
        // agree, so an empty After really means that nothing changed.
        ASSERT_EQ(Entries(Path("w")), setUp);
        operation_.SetOperation(test.Operation);
        operation_.SetOptions(test.Options);
        std::vector<std::string> items;
        for (const std::string& item : test.Items) {
            items.push_back(P(item));
        }
        EXPECT_EQ(Run(items, P(test.Dest), test.Answers), test.Result);
        const std::vector<std::string> boxes = Shown(TMsgDlgType::mtError);
        EXPECT_EQ(Shown(TMsgDlgType::mtConfirmation), test.Questions);
        // The records are exactly the questions plus the error boxes; nothing else was shown.
        EXPECT_EQ(script_.Records().size(), test.Questions.size() + boxes.size());
        EXPECT_EQ(script_.Pending(), 0u);
        EXPECT_EQ(errors_, test.Errors);
        // With fofNoErrorUI the errors are only reported; otherwise each one also appears in a box
        // with the same text.
        EXPECT_EQ(boxes, test.Options.Contains(TSuFileOperationFlag::fofNoErrorUI) ? std::vector<std::string>{} : test.Errors);
        EXPECT_EQ(Entries(Path("w")), test.After.empty() ? setUp : test.After);
    }
}

// On a file system without the rename that never replaces and without hard links, a folder is
// copied (and merged) file by file all the same.
TEST_F(FileOperationTest, CopiesWhereTheFileSystemCannotRenameWithoutReplacing)
{
    // Kept for the whole test, so both runs below see the refusals.
    const TRefusedNoReplace refused(EINVAL, EPERM);
    // out/src starts with an old a.txt and a file of its own, so the second run is a merge, while
    // "new" takes a plain copy.
    ASSERT_TRUE(ForceDirectories(Path("out/src")));
    ASSERT_TRUE(WriteFileAtomically(Path("out/src/a.txt"), "old a"));
    ASSERT_TRUE(WriteFileAtomically(Path("out/src/keep.txt"), "keep"));
    operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation, TSuFileOperationFlag::fofNoErrorUI});
    operation_.FileList().Add(Path("src"));
    for (const char* folder : {"new", "out"}) {
        SCOPED_TRACE(folder);
        operation_.SetDestFolder(Path(folder));
        EXPECT_TRUE(operation_.Execute());
        // errors_ is not cleared between the two runs, so an empty list means neither run reported
        // anything.
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
    EXPECT_EQ(Entries(Path("new")), (std::vector<std::string>{"src/a.txt=src/a.txt", "src/b.txt=src/b.txt",
                                                               "src/c.log=src/c.log", "src/sub/d.txt=src/sub/d.txt"}));
    // The merge replaced a.txt with the source's contents and kept keep.txt. No entry shows a
    // further name, so each copied file is a file of its own.
    EXPECT_EQ(Entries(Path("out")), (std::vector<std::string>{"src/a.txt=src/a.txt", "src/b.txt=src/b.txt", "src/c.log=src/c.log",
                                                               "src/keep.txt=keep", "src/sub/d.txt=src/sub/d.txt"}));
}

// The progress window and every box belong to the owner's window when the owner is a control
// on a window; otherwise the boxes go to the active window.
TEST_F(FileOperationTest, ItsWindowsBelongToTheOwnersWindow)
{
    TEnvironmentValue data("XDG_DATA_HOME", Path("data"));
    TForm form(nullptr);
    TPanel panel(&form);
    panel.SetParent(&form);
    form.Show();
    TComponent plain(nullptr);
    // The panel and the form both lead to the form; the plain component has no window, so nothing
    // is expected as the owner.
    for (TComponent* owner : {static_cast<TComponent*>(&panel), static_cast<TComponent*>(&form), &plain}) {
        SCOPED_TRACE(owner->ClassName());
        TCustomForm* const window = owner == &plain ? nullptr : &form;
        // A new operation for each owner, so progressSeen and the option settings start fresh.
        TSuFileOperation operation(owner);
        bool progressSeen = false;
        operation.OnError = [&](TObject*, const std::string&, bool&) {
            const TSuFileProgressForm* progress = operation.ProgressForm();
            // Only the first error met while the progress window exists is checked, which shows
            // the window through both the toolkit's popup parent and Qt's transient parent.
            if (progress == nullptr || progressSeen) {
                return;
            }
            progressSeen = true;
            EXPECT_EQ(progress->PopupParent(), window);
            const QWindow* transient = progress->Widget()->windowHandle()->transientParent();
            EXPECT_EQ(transient, window != nullptr ? form.Widget()->windowHandle() : nullptr);
        };
        // "out" is remade with an old a.txt, so the first run meets a replace question.
        std::filesystem::remove_all(Path("out"));
        ASSERT_TRUE(ForceDirectories(Path("out")));
        ASSERT_TRUE(WriteFileAtomically(Path("out/a.txt"), "old"));
        script_.ClearRecords();
        // The folder question, a replace question and an error box.
        operation.SetOptions({TSuFileOperationFlag::fofFilesOnly});
        operation.FileList().Add(Path("src/a.txt"));
        operation.FileList().Add(Path("src/none.txt"));
        operation.SetDestFolder(Path("out"));
        script_.Answer(TModalResult::mrNo);
        // The replace question is answered No, and then none.txt gives the error box.
        EXPECT_FALSE(operation.Execute());
        // The list still holds both items, but No to making "elsewhere" ends the run before any of
        // them.
        operation.SetDestFolder(Path("elsewhere"));
        script_.Answer(TModalResult::mrNo);
        EXPECT_FALSE(operation.Execute());
        // The delete question.
        operation.SetOperation(TSuFileOperationType::fotDelete);
        operation.FileList().Clear();
        operation.FileList().Add(Path("out/a.txt"));
        script_.Answer(TModalResult::mrNo);
        EXPECT_FALSE(operation.Execute());
        // The progress window existed at the error of the first run.
        EXPECT_TRUE(progressSeen);
        std::vector<std::string> captions;
        for (const TDialogRecord& record : script_.Records()) {
            captions.push_back(record.Caption);
            EXPECT_EQ(record.Owner, window) << record.Caption;
        }
        // The order of the captions is the order of the three runs: replace and error, folder,
        // delete.
        EXPECT_EQ(captions, (std::vector<std::string>{"Replace File", "Error Copying", "Create Folder", "Delete File"}));
    }
}

// A delete asks first (what goes to the trash, or what is deleted for good) unless the options
// say not to; No deletes nothing.
TEST_F(FileOperationTest, AsksBeforeDeleting)
{
    TEnvironmentValue data("XDG_DATA_HOME", Path("data"));
    // toTrash moves the files to the trash, which XDG_DATA_HOME keeps inside the test folder;
    // forGood deletes them.
    const TSuFileOperationFlags toTrash{TSuFileOperationFlag::fofAllowUndo, TSuFileOperationFlag::fofFilesOnly};
    const TSuFileOperationFlags forGood{TSuFileOperationFlag::fofFilesOnly};
    const std::vector<std::string> wholeSource{"a.txt", "b.txt", "c.log", "sub/d.txt"};
    const struct {
        const char* Name;
        TSuFileOperationFlags Options;
        std::string Item;
        TModalResult Answer;
        std::string Caption;  // of the question, none when empty
        std::string Question;
        TMsgDlgType Type;
        bool Result;
        std::vector<std::string> Left;
    } cases[] = {
        {"a file to the trash", toTrash, "src/a.txt", TModalResult::mrYes, "Delete File",
         "Are you sure you want to move \"" + Path("src/a.txt") + "\" to the trash?", TMsgDlgType::mtConfirmation, true,
         {"b.txt", "c.log", "sub/d.txt"}},
        {"a folder for good, No", forGood, "src/sub", TModalResult::mrNo, "Delete Folder",
         "Are you sure you want to permanently delete \"" + Path("src/sub") + "\"?", TMsgDlgType::mtWarning, false,
         wholeSource},
        {"several for good", forGood, "src/*.txt", TModalResult::mrYes, "Delete Items",
         "Are you sure you want to permanently delete these 2 items?", TMsgDlgType::mtWarning, true, {"c.log", "sub/d.txt"}},
        {"several to the trash, No", toTrash, "src/*", TModalResult::mrNo, "Delete Items",
         "Are you sure you want to move these 3 items to the trash?", TMsgDlgType::mtConfirmation, false, wholeSource},
        {"no confirmation", {TSuFileOperationFlag::fofNoConfirmation}, "src/c.log", TModalResult::mrNone, "", "",
         TMsgDlgType::mtCustom, true, {"a.txt", "b.txt", "sub/d.txt"}},
    };
    operation_.SetOperation(TSuFileOperationType::fotDelete);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // src is remade for each case, so an earlier delete cannot change what the next one finds.
        std::filesystem::remove_all(Path("src"));
        for (const std::string& name : wholeSource) {
            ASSERT_TRUE(ForceDirectories(ExtractFilePath(Path("src/" + name))));
            ASSERT_TRUE(WriteFileAtomically(Path("src/" + name), name));
        }
        operation_.SetOptions(test.Options);
        // An answer is queued only where a question is expected, so with a question a pending
        // count of zero means that it was asked once.
        EXPECT_EQ(Run({Path(test.Item)}, std::string(),
                      test.Caption.empty() ? std::vector<TModalResult>{} : std::vector<TModalResult>{test.Answer}),
                  test.Result);
        EXPECT_EQ(script_.Pending(), 0u);
        if (test.Caption.empty()) {
            EXPECT_TRUE(script_.Records().empty());
        } else {
            ASSERT_EQ(script_.Records().size(), 1u);
            const TDialogRecord& record = script_.Records()[0];
            EXPECT_EQ(record.Caption, test.Caption);
            EXPECT_EQ(record.Text, test.Question);
            EXPECT_EQ(record.Type, test.Type);
            // A delete question offers only Yes and No, with no Yes to All and no Cancel.
            EXPECT_EQ(record.Buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
        }
        EXPECT_EQ(Tree(Path("src")), test.Left);
        EXPECT_EQ(errors_, test.Result ? std::vector<std::string>{}
                                       : std::vector<std::string>{"The operation was cancelled by the user."});
    }
}

// The progress window's Cancel button ends the operation once the item being worked on is
// done: that item is whole at its target, nothing after it is touched. The button is pressed
// (or the window closed, as by its title bar) as the window takes its first events, while the
// first item is worked on.
TEST_F(FileOperationTest, CancelEndsTheOperationAfterTheCurrentItem)
{
    const std::vector<std::string> wholeSource{"a.txt", "b.txt", "c.log", "sub/d.txt"};
    const struct {
        const char* Name;
        TSuFileOperationType Operation;
        std::string Item;
        bool TargetHasFolder;  // out/src exists with a file of its own
        std::string TargetFolder;
        std::vector<std::string> Target;
        std::vector<std::string> SourceLeft;
    } cases[] = {
        {"copying files", TSuFileOperationType::fotCopy, "src/*", false, "out", {"a.txt"}, wholeSource},
        {"moving files", TSuFileOperationType::fotMove, "src/*", false, "out", {"a.txt"}, {"b.txt", "c.log", "sub/d.txt"}},
        {"copying a folder", TSuFileOperationType::fotCopy, "src", false, "out/src", {"a.txt"}, wholeSource},
        {"copying into a folder of the same name", TSuFileOperationType::fotCopy, "src", true, "out/src",
         {"a.txt", "keep.txt"}, wholeSource},
        {"moving into a folder of the same name", TSuFileOperationType::fotMove, "src", true, "out/src",
         {"a.txt", "keep.txt"}, {"b.txt", "c.log", "sub/d.txt"}},
    };
    // Every case runs twice, once with the Cancel button and once with a window close.
    for (const bool closeWindow : {false, true})
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.Name) + (closeWindow ? ", window closed" : ", Cancel pressed"));
        std::filesystem::remove_all(Path("src"));
        std::filesystem::remove_all(Path("out"));
        for (const std::string& name : wholeSource) {
            ASSERT_TRUE(ForceDirectories(ExtractFilePath(Path("src/" + name))));
            ASSERT_TRUE(WriteFileAtomically(Path("src/" + name), name));
        }
        ASSERT_TRUE(ForceDirectories(Path("out")));
        if (test.TargetHasFolder) {
            ASSERT_TRUE(ForceDirectories(Path("out/src")));
            // keep.txt holds its own name, like every source file, so the contents check below
            // holds for it too.
            ASSERT_TRUE(WriteFileAtomically(Path("out/src/keep.txt"), "keep.txt"));
        }
        operation_.SetOperation(test.Operation);
        operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation});
        operation_.FileList().Clear();
        operation_.FileList().Add(Path(test.Item));
        operation_.SetDestFolder(Path("out"));
        errors_.clear();
        bool pressed = false;
        // A zero-delay timer fires at the next pass of the event loop, which comes inside Execute
        // once the progress window takes events. An ASSERT failing in the lambda leaves only the
        // lambda.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(operation_.ProgressForm(), nullptr);
            if (closeWindow) {
                EXPECT_FALSE(operation_.ProgressForm()->Widget()->close()) << "the window stays until the end";
            } else {
                operation_.ProgressForm()->CancelButton->ButtonWidget()->click();
            }
            pressed = true;
        });
        EXPECT_FALSE(operation_.Execute());
        EXPECT_TRUE(pressed);
        // Only the first item, a.txt, reaches the target, along with keep.txt where it stood
        // before.
        EXPECT_EQ(Tree(Path(test.TargetFolder)), test.Target) << "no file is left half-made";
        for (const std::string& name : Tree(Path(test.TargetFolder))) {
            // Each file holds its own name, so equal contents show that the item was finished
            // whole.
            EXPECT_EQ(ReadFileContents(Path(test.TargetFolder + "/" + name)), name);
        }
        // A copy leaves the whole source; a move takes only a.txt out of it.
        EXPECT_EQ(Tree(Path("src")), test.SourceLeft);
        EXPECT_EQ(errors_, std::vector<std::string>{"The operation was cancelled by the user."});
    }
}

TEST(SuFileAssociation, TheDesktopsToolsSeeTheTypeAndItsDefaultHandler)
{
    TestApplication();
    TKitTestFolder folder;
    TEnvironmentValue data("XDG_DATA_HOME", folder.Path("data"));
    TEnvironmentValue config("XDG_CONFIG_HOME", folder.Path("config"));
    // The current desktop is set empty for the run, beside the redirected data and config folders.
    TEnvironmentValue desktop("XDG_CURRENT_DESKTOP", "");

    TSuFileAssociation association(nullptr);
    // A new association is read-only until told otherwise.
    EXPECT_TRUE(association.ReadOnly());
    association.SetExtension("ZVT");
    // A leading dot is added to the extension, and its case is kept.
    EXPECT_EQ(association.Extension(), ".ZVT");
    // Nothing is registered for the type yet, so Read finds nothing.
    EXPECT_FALSE(association.Read());
    // Read-only: changes are kept but nothing is written.
    association.SetOpenCommand("/opt/tracker/tracker \"%1\"");
    EXPECT_FALSE(FileExists(association.HandlerFileName()));

    // Once writable, the setters write the handler: its file exists after them without a separate
    // save.
    association.SetReadOnly(false);
    association.SetFileDescription("Tracker ticket");
    association.SetIconFile("/opt/tracker/ticket.png");
    association.SetEditCommand("/opt/tracker/editor --edit %1");
    association.SetEditCommandDescription("Edit the ticket");
    EXPECT_EQ(association.ExtDescription(), "zvtfile");
    // The description is the extension lowercased, without its dot, plus "file" (".ZVT" gives
    // "zvtfile"), and the type is "application/x-" followed by it.
    EXPECT_EQ(association.MimeType(), "application/x-zvtfile");
    ASSERT_TRUE(FileExists(association.HandlerFileName()));
    // The user's data folder, made for the type and its handler, is the user's alone.
    struct stat dataStatus {};
    ASSERT_EQ(::stat(folder.Path("data").c_str(), &dataStatus), 0);
    // Only the permission bits are masked, so the folder must be exactly 0700.
    EXPECT_EQ(dataStatus.st_mode & 0777, 0700u);
    // The validator's output goes to stderr; an exit status of zero means that the handler file
    // passes.
    EXPECT_EQ(std::system(("desktop-file-validate '" + association.HandlerFileName() + "' >&2").c_str()), 0);
    // The desktop's tool reports the handler by its file name, made from the extension.
    EXPECT_EQ(ShellOutput("xdg-mime query default application/x-zvtfile"), "suassoc-zvt.desktop\n");
    // The type's glob was written into the mime database under the redirected data folder.
    EXPECT_NE(ShellOutput("grep -l 'application/x-zvtfile' '" + folder.Path("data/mime/globs2") + "'"), "");

    // A second object with ".zvt", lowercase and with its dot, finds what the first one wrote, so
    // neither the case nor the dot matters.
    TSuFileAssociation again(nullptr);
    again.SetExtension(".zvt");
    EXPECT_EQ(again.ExtDescription(), "zvtfile");
    EXPECT_EQ(again.FileDescription(), "Tracker ticket");
    EXPECT_EQ(again.IconFile(), "/opt/tracker/ticket.png");
    EXPECT_EQ(again.OpenCommand(), "/opt/tracker/tracker \"%1\"");
    // The edit command was set with a bare %1 and is read back with it quoted.
    EXPECT_EQ(again.EditCommand(), "/opt/tracker/editor --edit \"%1\"");
    EXPECT_EQ(again.EditCommandDescription(), "Edit the ticket");

    // The icons come from the icon file when it can be read, else they are the stock ones.
    EXPECT_EQ(again.LargeIcon().Image().width(), 32);
    EXPECT_EQ(again.SmallIcon().Image().width(), 16);
    // A 64-pixel red picture stands in as a readable icon file; the large icon, taken from it, is
    // red at its centre.
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(folder.Path("ticket.png"))));
    // A new object is read-only again, so it has to be made writable before its icon file can be
    // changed.
    again.SetReadOnly(false);
    again.SetIconFile(folder.Path("ticket.png"));
    EXPECT_TRUE(again.Read());
    EXPECT_EQ(again.LargeIcon().Image().pixelColor(16, 16), QColor(Qt::red));

    EXPECT_TRUE(again.Delete());
    EXPECT_FALSE(FileExists(again.HandlerFileName()));
    // After Delete the handler file is gone, Read finds nothing and the fields are emptied, while
    // the icons fall back to the stock ones instead of nothing.
    EXPECT_FALSE(again.Read());
    EXPECT_EQ(again.FileDescription(), "");  // nothing left of the old association
    EXPECT_EQ(again.OpenCommand(), "");
    EXPECT_FALSE(again.LargeIcon().Image().isNull());
}

}  // namespace
