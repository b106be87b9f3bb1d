// File operations on a temporary tree (wildcards, pairs, collisions, errors in the system's
// words, the desktop's trash as its own tools list it) and file associations read back by the
// desktop's tools.

#include "GuiTestSupport.h"
#include "SuTestSupport.h"
#include "TextFit.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/ProgressBar.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Trash.h"
#include "sysutil/SuFileComponents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        for (const char* name : {"src/a.txt", "src/b.txt", "src/c.log", "src/sub/d.txt"}) {
            ASSERT_TRUE(ForceDirectories(ExtractFilePath(folder_.Path(name))));
            ASSERT_TRUE(WriteFileAtomically(folder_.Path(name), name));
        }
        operation_.OnError = [this](TObject* sender, const std::string& text, bool&) {
            EXPECT_EQ(sender, &operation_);
            errors_.push_back(text);
        };
    }
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    TKitTestFolder folder_;
    TDialogScript script_;
    TSuFileOperation operation_{nullptr};
    std::vector<std::string> errors_;
};

TEST_F(FileOperationTest, CopyAndMoveWithWildcardsPairsAndCollisions)
{
    EXPECT_EQ(operation_.Operation(), TSuFileOperationType::fotCopy);
    EXPECT_EQ(operation_.Options(), TSuFileOperationFlags({TSuFileOperationFlag::fofAllowUndo, TSuFileOperationFlag::fofFilesOnly,
                                                           TSuFileOperationFlag::fofRenameCollision}));
    EXPECT_FALSE(operation_.Execute());  // an empty list does nothing

    // A wildcard takes files only (the folder "sub" is not matched by "*").
    operation_.FileList().Add(Path("src/*"));
    operation_.SetDestFolder(Path("out"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(FindFiles(Path("out"), "*"), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
    EXPECT_FALSE(DirectoryExists(Path("out/sub")));
    // Again: the copies are renamed instead of overwriting.
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/a.txt"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/a (2).txt")), "src/a.txt");

    // Pairs: the destination is taken relative to DestFolder and completed from the source.
    operation_.FileList().Clear();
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
    operation_.SetOptions({TSuFileOperationFlag::fofFilesOnly});
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("out/b.txt"));
    operation_.SetDestFolder(Path("out/pairs"));
    script_.Answer(TModalResult::mrNo);
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/pairs/b.txt")), "src/b.txt");
    EXPECT_TRUE(errors_.empty());
    operation_.SetOptions({TSuFileOperationFlag::fofNoConfirmation});
    WriteFileAtomically(Path("out/b.txt"), "newer");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(Path("out/pairs/b.txt")), "newer");

    // Rename in place; a missing source is reported with the system's words.
    operation_.SetOperation(TSuFileOperationType::fotRename);
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/sub"));
    operation_.SetDestFolder("renamed-sub");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_TRUE(FileExists(Path("src/renamed-sub/d.txt")));
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/none.txt"));
    EXPECT_FALSE(operation_.Execute());
    EXPECT_EQ(errors_.back(), "Cannot find \"" + Path("src/none.txt") + "\": No such file or directory");
}

// What the user is asked when a target exists or a destination folder is missing, and what
// each answer does. Every case copies a.txt, b.txt and c.log of "src" into "out", where a.txt
// and b.txt exist already.
TEST_F(FileOperationTest, AsksBeforeReplacingAndBeforeMakingAFolder)
{
    const std::string replaceA = "\"" + Path("out/a.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("src/a.txt") + "\"?";
    const std::string replaceB = "\"" + Path("out/b.txt") + "\" already exists.\n\nDo you want to replace it with \"" +
                                 Path("src/b.txt") + "\"?";
    const std::string makeOut = "The folder \"" + Path("out") + "\" does not exist.\n\nDo you want to create it?";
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
        std::filesystem::remove_all(Path("out"));
        if (test.OutExists) {
            ASSERT_TRUE(ForceDirectories(Path("out")));
            ASSERT_TRUE(WriteFileAtomically(Path("out/a.txt"), "old a"));
            ASSERT_TRUE(WriteFileAtomically(Path("out/b.txt"), "old b"));
        }
        operation_.SetOptions(test.Options);
        operation_.FileList().Clear();
        operation_.FileList().Add(Path("src/*"));
        operation_.SetDestFolder(Path("out"));
        errors_.clear();
        script_.ClearRecords();
        for (const TModalResult answer : test.Answers) {
            script_.Answer(answer);
        }
        EXPECT_EQ(operation_.Execute(), test.Result);
        std::vector<std::string> questions;
        for (const TDialogRecord& record : script_.Records()) {
            EXPECT_EQ(record.Type, TMsgDlgType::mtConfirmation);
            questions.push_back(record.Text);
        }
        EXPECT_EQ(questions, test.Questions);
        EXPECT_EQ(script_.Pending(), 0u);
        const std::vector<std::string> contents{ReadFileContents(Path("out/a.txt")), ReadFileContents(Path("out/b.txt")),
                                                ReadFileContents(Path("out/c.log"))};
        EXPECT_EQ(contents, test.Contents);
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
        sight = Sight();
        if (const TSuFileProgressForm* progress = operation_.ProgressForm()) {
            sight = {progress->Visible(), progress->Caption(), progress->ItemLabel->Caption(),
                     progress->ProgressBar->Position(), progress->ProgressBar->Max()};
        }
    };
    operation_.SetProgressTitle("Saving the tickets");
    operation_.FileList().Add(Path("src/a.txt"));
    operation_.FileList().Add(Path("src/none.txt"));
    operation_.FileList().Add(Path("src/b.txt"));
    operation_.SetDestFolder(Path("out"));
    const std::string error = "Cannot find \"" + Path("src/none.txt") + "\": No such file or directory";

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
    progress.Start("Saving the tickets", 10);
    const std::string name = "Copying " + std::string(150, 'n') + ".txt";
    progress.ShowItem(name, 3);
    const std::string shown = progress.ItemLabel->Caption();
    EXPECT_LT(shown.size(), name.size());
    EXPECT_EQ(shown.substr(0, 9), "Copying n");
    EXPECT_EQ(shown.substr(shown.size() - 5), "n.txt");
    EXPECT_NE(shown.find('\x85'), std::string::npos) << "an ellipsis stands for what was left out";
    EXPECT_EQ(progress.ProgressBar->Position(), 3);
    EXPECT_THAT(CutTexts(progress), ::testing::IsEmpty());
    progress.Show();
    EXPECT_TRUE(SaveTestArtifact(progress.Grab(), "file-progress.png"));
}

TEST_F(FileOperationTest, AFileIsNeverReplacedByACopyOfItself)
{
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
    TEnvironmentValue data("XDG_DATA_HOME", Path("data"));
    operation_.SetOperation(TSuFileOperationType::fotDelete);
    operation_.FileList().Add(Path("src/*.txt"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_FALSE(FileExists(Path("src/a.txt")));
    EXPECT_EQ(ReadFileContents(TrashFolder() + "files/a.txt"), "src/a.txt");
    // The desktop's own tool lists what was trashed, with where it came from.
    const std::string listed = ShellOutput("dbus-run-session -- gio trash --list 2>/dev/null");
    EXPECT_NE(listed.find("trash:///a.txt\t" + Path("src/a.txt")), std::string::npos) << listed;
    EXPECT_NE(listed.find("trash:///b.txt\t" + Path("src/b.txt")), std::string::npos) << listed;

    // The same name again gets a name of its own in the trash.
    WriteFileAtomically(Path("src/a.txt"), "second");
    EXPECT_TRUE(operation_.Execute());
    EXPECT_EQ(ReadFileContents(TrashFolder() + "files/a.txt.2"), "second");

    operation_.SetOptions({});
    operation_.FileList().Clear();
    operation_.FileList().Add(Path("src/sub"));
    EXPECT_TRUE(operation_.Execute());
    EXPECT_FALSE(DirectoryExists(Path("src/sub")));
    EXPECT_FALSE(DirectoryExists(TrashFolder() + "files/sub"));
    EXPECT_TRUE(errors_.empty());
}

TEST(SuFileAssociation, TheDesktopsToolsSeeTheTypeAndItsDefaultHandler)
{
    TestApplication();
    TKitTestFolder folder;
    TEnvironmentValue data("XDG_DATA_HOME", folder.Path("data"));
    TEnvironmentValue config("XDG_CONFIG_HOME", folder.Path("config"));
    TEnvironmentValue desktop("XDG_CURRENT_DESKTOP", "");

    TSuFileAssociation association(nullptr);
    EXPECT_TRUE(association.ReadOnly());
    association.SetExtension("ZVT");
    EXPECT_EQ(association.Extension(), ".ZVT");
    EXPECT_FALSE(association.Read());
    // Read-only: changes are kept but nothing is written.
    association.SetOpenCommand("/opt/tracker/tracker \"%1\"");
    EXPECT_FALSE(FileExists(association.HandlerFileName()));

    association.SetReadOnly(false);
    association.SetFileDescription("Tracker ticket");
    association.SetIconFile("/opt/tracker/ticket.png");
    association.SetEditCommand("/opt/tracker/editor --edit %1");
    association.SetEditCommandDescription("Edit the ticket");
    EXPECT_EQ(association.ExtDescription(), "zvtfile");
    EXPECT_EQ(association.MimeType(), "application/x-zvtfile");
    ASSERT_TRUE(FileExists(association.HandlerFileName()));
    EXPECT_EQ(std::system(("desktop-file-validate '" + association.HandlerFileName() + "' >&2").c_str()), 0);
    EXPECT_EQ(ShellOutput("xdg-mime query default application/x-zvtfile"), "suassoc-zvt.desktop\n");
    EXPECT_NE(ShellOutput("grep -l 'application/x-zvtfile' '" + folder.Path("data/mime/globs2") + "'"), "");

    TSuFileAssociation again(nullptr);
    again.SetExtension(".zvt");
    EXPECT_EQ(again.ExtDescription(), "zvtfile");
    EXPECT_EQ(again.FileDescription(), "Tracker ticket");
    EXPECT_EQ(again.IconFile(), "/opt/tracker/ticket.png");
    EXPECT_EQ(again.OpenCommand(), "/opt/tracker/tracker \"%1\"");
    EXPECT_EQ(again.EditCommand(), "/opt/tracker/editor --edit \"%1\"");
    EXPECT_EQ(again.EditCommandDescription(), "Edit the ticket");

    // The icons come from the icon file when it can be read, else they are the stock ones.
    EXPECT_EQ(again.LargeIcon().Image().width(), 32);
    EXPECT_EQ(again.SmallIcon().Image().width(), 16);
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(folder.Path("ticket.png"))));
    again.SetReadOnly(false);
    again.SetIconFile(folder.Path("ticket.png"));
    EXPECT_TRUE(again.Read());
    EXPECT_EQ(again.LargeIcon().Image().pixelColor(16, 16), QColor(Qt::red));

    EXPECT_TRUE(again.Delete());
    EXPECT_FALSE(FileExists(again.HandlerFileName()));
    EXPECT_FALSE(again.Read());
    EXPECT_EQ(again.FileDescription(), "");  // nothing left of the old association
    EXPECT_EQ(again.OpenCommand(), "");
    EXPECT_FALSE(again.LargeIcon().Image().isNull());
}

}  // namespace
