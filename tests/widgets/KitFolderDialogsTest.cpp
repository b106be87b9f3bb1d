// The kit's folder-selection dialogs, driven through their window's own lists and buttons.

#include "KitTestPictureList.h"
#include "KitTestSupport.h"

#include "../platform/rtl/TestEnvironment.h"
#include "../platform/rtl/TestFolder.h"

#include "platform/classes/FormParser.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Dialogs.h"
#include "widgets/KitAbout.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitDirForm.h"
#include "widgets/KitFolderDialogs.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitProcs.h"
#include "widgets/KitRegistration.h"

#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a scratch folder tree for one test under the system's temporary folder: "Mixed Case",
// "Beta/Inner" and a hidden ".hidden". The destructor removes the whole tree again, so every test
// that makes one starts from the same three folders.
class TempFolder {
public:
    TempFolder()
    {
        // The process id keeps separate test processes apart. Two TempFolders alive at once in one
        // process share one root, and the first one destroyed removes it under the other.
        root_ = fs::temp_directory_path() / ("kitdirdlg_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Mixed Case");
        fs::create_directories(root_ / "Beta" / "Inner");
        // The hidden folder is there so that a test can check that names beginning with a dot are
        // left out of the folder list.
        fs::create_directories(root_ / ".hidden");
    }
    ~TempFolder()
    {
        // Errors are collected, not thrown, because "locked" usually does not exist and a
        // destructor must not throw.
        std::error_code ignored;
        // A test below takes every permission away from "locked". Without this step remove_all
        // could not enter that folder to delete it.
        fs::permissions(root_ / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    // An empty name gives the root itself, with no trailing separator; "Beta/Inner" gives the root
    // followed by "/Beta/Inner".
    std::string Path(const std::string& name) const { return name.empty() ? root_.string() : (root_ / name).string(); }

private:
    fs::path root_;
};

// The folder list's item of that name, or -1.
int ItemOf(const TDirectoryListBox& list, const std::string& name)
{
    // Compares the list's item texts exactly and returns the first match, so a name that appears
    // twice gives the earlier item.
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Items(i) == name) {
            return i;
        }
    }
    return -1;
}

// What the user does in the folder list: a click selects an item, a double-click opens it.
void ClickItem(TDirectoryListBox& list, const std::string& name)
{
    // Takes the index from the dialog's list and the item from its tree, then checks that the two
    // agree once the tree's current item changes. The ASSERTs return early from this void helper,
    // and the remaining steps of the caller's act still run.
    const int index = ItemOf(list, name);
    ASSERT_GE(index, 0) << name;
    QTreeWidget* tree = list.TreeWidget();
    QTreeWidgetItem* item = nullptr;
    // Walks the nested items too. The loop does not stop at a match, so the last item with that
    // text is the one selected.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        if ((*it)->text(0) == QString::fromStdString(name)) {
            item = *it;
        }
    }
    ASSERT_NE(item, nullptr);
    // Making the item current is how the test performs a click; the list's ItemIndex is expected
    // to follow the tree's selection.
    tree->setCurrentItem(item);
    EXPECT_EQ(list.ItemIndex(), index);
}

void OpenItem(TDirectoryListBox& list, const std::string& name)
{
    ClickItem(list, name);
    // itemActivated is the signal a double-click or Enter sends. The tests expect the list to open
    // the current item when it arrives.
    emit list.TreeWidget()->itemActivated(list.TreeWidget()->currentItem(), 0);
}

// Runs `act` in the folder window once it is shown modally; a window that `act` left open is
// then cancelled, so that a failed step cannot hang the test.
void WhenShown(TKitDirForm& form, const std::function<void(TKitDirForm&)>& act)
{
    // A zero-delay timer runs once the event loop turns, which first happens inside the modal
    // Execute. By then the window is showing. The form is captured by reference and must outlive
    // the call; act is copied.
    QTimer::singleShot(0, [&form, act] {
        act(form);
        // If act ended early (a failed ASSERT) or never closed the window, Execute would wait
        // forever. Cancelling turns that into a false result instead.
        if (form.Modal() && form.ModalResult() == TModalResult::mrNone) {
            form.SetModalResult(TModalResult::mrCancel);
        }
    });
}

void OnShown(TKitDirDlg& dialog, const std::function<void(TKitDirForm&)>& act)
{
    // The handler replaces any earlier one and stays on the dialog, so a later Execute without a
    // new OnShown runs the same act again. The sender is the folder window.
    dialog.OnCustomize = [act](TObject* sender) {
        auto* form = dynamic_cast<TKitDirForm*>(sender);
        ASSERT_NE(form, nullptr);
        WhenShown(*form, act);
    };
}

void OnShown(TKitBrowseDlg& dialog, const std::function<void(TKitDirForm&)>& act, std::vector<std::string>* events = nullptr)
{
    // For the browse dialog the sender is the dialog itself, and the window is fetched through
    // Form(). The optional log records "init" so that a test can check where OnInit falls among
    // the selection notices.
    dialog.OnInit = [&dialog, act, events](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        if (events != nullptr) {
            events->push_back("init");
        }
        auto* form = dynamic_cast<TKitDirForm*>(dialog.Form());
        ASSERT_NE(form, nullptr);
        WhenShown(*form, act);
    };
}

// Kept among the test artifacts, for a person to look at.
void SaveScreenshot(TKitDirForm& form, const char* name)
{
    EXPECT_TRUE(SaveTestArtifact(form.Grab(), name)) << name;
}

TEST(KitDirDlg, ChoosingAFolderThroughTheWindowsLists)
{
    // Each test needs the main window, which the dialog's window is placed against.
    TestMainForm();
    TempFolder temp;
    TKitDirDlg dialog(nullptr);
    // Both InitialDir and Path are set, and the window is expected to open at InitialDir; Path is
    // only the result.
    dialog.InitialDir = temp.Path("");
    dialog.Path = "/previous";
    std::string caption;
    std::vector<std::string> shownItems;
    bool labelShown = true;
    OnShown(dialog, [&](TKitDirForm& form) {
        caption = form.Caption();
        labelShown = form.DirLabel->Visible();
        EXPECT_FALSE(form.NewFolderButton->Visible());
        EXPECT_FALSE(form.CustomButton->Visible());
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path(""));
        // Items up to DirectoryIndex are the open folder and the folders above it. The ones after
        // it are its subfolders, listed sorted and without ".hidden".
        for (int i = form.DirectoryList->DirectoryIndex() + 1; i < form.DirectoryList->Count(); ++i) {
            shownItems.push_back(form.DirectoryList->Items(i));
        }
        OpenItem(*form.DirectoryList, "Beta");
        OpenItem(*form.DirectoryList, "Inner");
        // After Inner is opened, Beta is an item above it; selecting it does not change the open
        // folder, so OK returns Beta/Inner.
        ClickItem(*form.DirectoryList, "Beta");  // only selected: the open folder stays
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Path, temp.Path("Beta/Inner"));
    EXPECT_EQ(caption, "Select Path...");
    EXPECT_FALSE(labelShown);
    EXPECT_EQ(shownItems, (std::vector<std::string>{"Beta", "Mixed Case"}));  // hidden folders left out
    // The window exists only during Execute.
    EXPECT_EQ(dialog.Form(), nullptr);

    // Without InitialDir it starts at Path; Cancel leaves Path alone.
    dialog.InitialDir.clear();
    // SetCaptionTitle replaces the default "Select Path..." title.
    dialog.SetCaptionTitle("Database folder");
    OnShown(dialog, [&](TKitDirForm& form) {
        caption = form.Caption();
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path("Beta/Inner"));
        OpenItem(*form.DirectoryList, "Beta");
        form.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Path, temp.Path("Beta/Inner"));
    EXPECT_EQ(caption, "Database folder");

    // A starting folder that is gone opens the nearest folder above it.
    dialog.Path = temp.Path("Beta/gone/deeper");
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path("Beta"));
        form.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
}

TEST(KitDirDlg, CharCaseChangesOnlyTheShownFolder)
{
    TestMainForm();
    TempFolder temp;
    TKitDirDlg dialog(nullptr);
    // CharCase changes the shown text only; the returned Path keeps the real case.
    dialog.CharCase = TKitCharCase::ccUpperCase;
    dialog.ShowLabelDir = true;
    dialog.InitialDir = temp.Path("Mixed Case");
    std::string label;
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_TRUE(form.DirLabel->Visible());
        label = form.DirLabel->Caption();
        SaveScreenshot(form, "dirdlg.png");
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    // Upper-casing would name a folder that does not exist here.
    EXPECT_EQ(dialog.Path, temp.Path("Mixed Case"));
    // The label is the display form of the path shortened to 40 characters, so the upper-cased
    // folder name must survive the shortening.
    EXPECT_EQ(label, KitShortenPath(dialog.DisplayPath(temp.Path("Mixed Case")), 40));
    EXPECT_NE(label.find("MIXED CASE"), std::string::npos);
    dialog.CharCase = TKitCharCase::ccLowerCase;
    // DisplayPath also works with no window open and on a path that does not exist.
    EXPECT_EQ(dialog.DisplayPath("/a/Mixed"), "/a/mixed");
}

TEST(KitDirDlg, NewFolderCreatesTheFolderOrReportsWhyNot)
{
    TestMainForm();
    TempFolder temp;
    TKitDirDlg dialog(nullptr);
    dialog.AllowNewDir = true;
    dialog.InitialDir = temp.Path("");
    // The script answers the dialogs the code opens, in order, and records each one. Here the name
    // box is answered with OK and the text "Reports".
    TDialogScript script;
    script.Answer(TDialogAnswer{TModalResult::mrOk, "Reports", clBlack, 0});
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_TRUE(form.NewFolderButton->Visible());
        form.NewFolderButton->Click();
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path("Reports"));
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(fs::is_directory(temp.Path("Reports")));
    EXPECT_EQ(dialog.Path, temp.Path("Reports"));
    ASSERT_EQ(script.Records().size(), 1u);
    EXPECT_EQ(script.Records()[0].Kind, TDialogKind::dkInput);
    EXPECT_EQ(script.Records()[0].Caption, "New Folder");
    // The name box shows the open folder shortened to 36 characters.
    EXPECT_EQ(script.Records()[0].Text, "Name: (" + KitShortenPath(temp.Path(""), 36) + ")");

    // Names that cannot be made here: the warning box, and the window stays where it was.
    const struct {
        std::string name;
        bool refused;  // false: blank, nothing happens
    } cases[] = {{"Beta", true}, {"Beta/Inner2", true}, {"..", true}, {"   ", false}};
    for (const auto& c : cases) {
        script.ClearRecords();
        script.Answer(TDialogAnswer{TModalResult::mrOk, c.name, clBlack, 0});
        // The warning's answer is queued for every case. In the blank case it stays unused.
        script.Answer(TModalResult::mrOk);  // the warning box
        std::string folderAfter;
        OnShown(dialog, [&](TKitDirForm& form) {
            form.NewFolderButton->Click();
            folderAfter = form.DirectoryList->Directory();
        });
        // act never clicks OK, so WhenShown cancels the window and Execute returns false.
        EXPECT_FALSE(dialog.Execute()) << c.name;
        EXPECT_EQ(folderAfter, temp.Path("")) << c.name;
        ASSERT_EQ(script.Records().size(), c.refused ? 2u : 1u) << c.name;
        if (c.refused) {
            EXPECT_EQ(script.Records()[1].Type, TMsgDlgType::mtWarning);
            EXPECT_EQ(script.Records()[1].Text, "IO-Error!\rCould not create folder.");
        }
        script.ClearRecords();
        // Answers left over (the unused warning answer of the blank case) are taken off the queue
        // so that they cannot answer the next case's name box.
        while (script.Pending() > 0) {
            script.Take(TDialogRecord{}, TDialogAnswer{});
        }
    }
    // The refused name with a separator left nothing behind on disk.
    EXPECT_FALSE(fs::exists(temp.Path("Beta/Inner2")));

    // With OnFolderError the handler hears of it instead of the user; a cancelled name box does nothing.
    std::vector<std::string> errors;
    // With this handler set, the error text goes to it and no warning box is shown.
    dialog.OnFolderError = [&](TObject* sender) {
        EXPECT_EQ(sender, &dialog);
        errors.push_back(dialog.FolderError());
    };
    script.ClearRecords();
    // First click: an existing folder's name is refused and reported to the handler. Second click:
    // a cancelled name box does nothing and reports nothing.
    script.Answer(TDialogAnswer{TModalResult::mrOk, "Mixed Case", clBlack, 0});
    script.Answer(TModalResult::mrCancel);
    OnShown(dialog, [&](TKitDirForm& form) {
        form.NewFolderButton->Click();
        form.NewFolderButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(errors, std::vector<std::string>{"Could not create folder."});
    EXPECT_EQ(script.Records().size(), 2u);  // the two name boxes, no warning
}

TEST(KitDirDlg, AFolderThatCannotBeOpenedOrHasGoneIsReported)
{
    TestMainForm();
    TempFolder temp;
    TKitDirDlg dialog(nullptr);
    dialog.Path = "/previous";
    dialog.InitialDir = temp.Path("");
    // Doomed is made after the TempFolder, so the window lists it when it opens.
    fs::create_directories(temp.Path("Doomed"));

    // Without a handler: a warning box, and the window stays open.
    {
        TDialogScript script;
        bool stayedOpen = false;
        OnShown(dialog, [&](TKitDirForm& form) {
            OpenItem(*form.DirectoryList, "Doomed");
            // The folder is removed while open, so OK must check it again and refuse it.
            fs::remove(temp.Path("Doomed"));
            form.OKButton->Click();
            stayedOpen = form.ModalResult() == TModalResult::mrNone;
        });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_TRUE(stayedOpen);
        // The refused OK and the cancel that follows leave Path at its old value.
        EXPECT_EQ(dialog.Path, "/previous");
        ASSERT_EQ(script.Records().size(), 1u);
        EXPECT_EQ(script.Records()[0].Type, TMsgDlgType::mtWarning);
        EXPECT_NE(script.Records()[0].Text.find("IO-Error!\r"), std::string::npos);
        EXPECT_NE(script.Records()[0].Text.find("does not exist"), std::string::npos);
    }
    // With OnFolderError: an unreadable folder cannot be opened (root reads any folder).
    if (::geteuid() == 0) {
        return;
    }
    std::vector<std::string> errors;
    dialog.OnFolderError = [&](TObject*) { errors.push_back(dialog.FolderError()); };
    fs::create_directories(temp.Path("locked"));
    // With no permissions the folder cannot be listed. Opening it keeps the window on the root and
    // reports "cannot be read" to the handler.
    fs::permissions(temp.Path("locked"), fs::perms::none);
    TDialogScript script;
    OnShown(dialog, [&](TKitDirForm& form) {
        OpenItem(*form.DirectoryList, "locked");
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path(""));
        form.OKButton->Click();
    });
    // OK takes the folder that stayed open, the root.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Path, temp.Path(""));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be read"), std::string::npos);
    EXPECT_TRUE(script.Records().empty());
}

TEST(KitDirDlg, HintsAndTheDriveList)
{
    TestMainForm();
    TempFolder temp;
    TKitDirDlg dialog(nullptr);
    // Start on another file system than the root one when there is a listed one at hand.
    const std::vector<TMountedFileSystem> mounted = MountedFileSystems();
    // /dev/shm is used only when the mount list names it; otherwise Beta stands in the root file
    // system's place and the drive switch below is skipped.
    const bool shm = std::any_of(mounted.begin(), mounted.end(), [](const TMountedFileSystem& f) { return f.Folder == "/dev/shm"; });
    dialog.InitialDir = shm ? std::string("/dev/shm") : temp.Path("Beta");
    dialog.CustomButton = "More";
    // Hint lines go to the controls in a fixed order: OK, custom, Cancel, folders, drives, new
    // folder. The seventh line has no control to go to.
    for (const char* hint : {"ok", "custom", "cancel", "folders", "drives", "new", "unused"}) {
        dialog.HintLines().Add(hint);
    }
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_TRUE(form.ShowHint());
        EXPECT_TRUE(form.CustomButton->Visible());
        EXPECT_EQ(form.CustomButton->Caption(), "More");
        const std::pair<TControl*, const char*> hints[] = {
            {form.OKButton, "ok"},           {form.CustomButton, "custom"}, {form.CancelButton, "cancel"},
            {form.DirectoryList, "folders"}, {form.DriveList, "drives"},    {form.NewFolderButton, "new"}};
        for (const auto& [control, hint] : hints) {
            EXPECT_EQ(control->Hint(), hint) << control->Name();
        }
        // The drive list holds the root file system and shows the one of the open folder.
        TDriveComboBox& drives = *form.DriveList;
        // The drive list starts on the mount whose folder holds InitialDir, as MountFolderOf picks
        // it from the list's own file systems.
        EXPECT_EQ(drives.Drive(), MountFolderOf(dialog.InitialDir, drives.FileSystems()));
        int root = -1;
        for (size_t i = 0; i < drives.FileSystems().size(); ++i) {
            if (drives.FileSystems()[i].Folder == "/") {
                root = static_cast<int>(i);
            }
        }
        ASSERT_GE(root, 0);
        // Choosing another file system moves the folder list to its mount folder.
        if (drives.Drive() != "/") {
            drives.ComboWidget()->setCurrentIndex(root);
            emit drives.ComboWidget()->activated(root);
            EXPECT_EQ(form.DirectoryList->Directory(), "/");
        }
        form.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
}

// The folder window carries the dialog's styler and background: a list gives it the picture.
TEST(KitDirDlg, CaptionFillAndBackgroundPictureReachTheWindow)
{
    TestMainForm();
    TempFolder temp;
    TestQuarterPictureList list(nullptr);
    TKitDirDlg dialog(nullptr);
    dialog.InitialDir = temp.Path("Beta");
    dialog.CaptionFill = true;
    dialog.Colors = 100;
    dialog.SetImageList(&list);
    OnShown(dialog, [&](TKitDirForm& form) {
        ASSERT_NE(form.Styler, nullptr);
        ASSERT_NE(form.Back, nullptr);
        EXPECT_TRUE(form.Styler->Enabled());
        EXPECT_EQ(form.Styler->Colors(), 100);
        EXPECT_TRUE(form.Back->Enabled());
        EXPECT_EQ(form.Back->ImageList(), &list);
        // Below the buttons at the right edge the tiled picture shows.
        const QImage shown = form.Grab();
        const int x = form.ClientWidth() - 2;
        const int y = form.ClientHeight() - 2;
        // The point near the bottom right corner lies below the buttons. Taking x and y modulo 30
        // and 20 maps it into one tile, with the tiles taken as 30 by 20 pixels, and the picture
        // is expected to repeat there.
        EXPECT_EQ(shown.pixelColor(x, y), list.ImageCopy(0, 0).pixelColor(x % 30, y % 20));
        form.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
}

TEST(KitDirDlg, MountFolderOfTakesTheLongestMountHoldingTheFolder)
{
    // The second field is each file system's name; only the folder takes part in the match.
    const std::vector<TMountedFileSystem> mounts = {{"/", "/"}, {"/home", "/home"}, {"/home/user/usb", "usb"}};
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/homework", "/"},  // a name that only begins like a mount folder
        {"/home/user/usb/photos", "/home/user/usb"},
        {"/home/user", "/home"},
    };
    for (const auto& [folder, mount] : cases) {
        EXPECT_EQ(MountFolderOf(folder, mounts), mount) << folder;
    }
}

// ---------------------------------------------------------------------------------------------

// A desktop of the test's own: a home with a desktop folder and a documents folder named by the
// desktop's folder list, and two network mounts in the runtime folder.
class FakeDesktop {
public:
    // Members are built in the order they are declared: folder_ first, then home_, which is read
    // by homeVariable_. Reordering the declarations would hand HOME an empty string.
    FakeDesktop()
        : home_(WithoutSlash(folder_ / "home")),
          homeVariable_("HOME", home_),
          config_("XDG_CONFIG_HOME", folder_ / "config"),
          runtime_("XDG_RUNTIME_DIR", folder_ / "run")
    {
        fs::create_directories(home_ + "/Desktop");
        fs::create_directories(home_ + "/Papers/2024");
        fs::create_directories(folder_ / "config");
        // The desktop's folder list names the documents folder by $HOME/Papers, which the dialog
        // must expand to the home set here.
        TestFolder::WriteFile(folder_ / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        // Each network mount gets a "shared" folder so that a test can open a mount and select
        // something inside it.
        for (const std::string& mount : {Nas(), Sftp()}) fs::create_directories(mount + "/shared");
    }
    const std::string& Home() const { return home_; }
    std::string Desktop() const { return home_ + "/Desktop"; }
    std::string Documents() const { return home_ + "/Papers"; }
    // Folder names in the runtime folder's gvfs form; the tests expect them shown as "data on nas"
    // and "example.org (sftp)".
    std::string Nas() const { return folder_ / "run/gvfs/smb-share:server=nas,share=data"; }
    std::string Sftp() const { return folder_ / "run/gvfs/sftp:host=example.org"; }
    std::string Root() const { return WithoutSlash(folder_.Path()); }

private:
    static std::string WithoutSlash(std::string folder)
    {
        // Drops one trailing '/' but leaves "/" alone; for example "/tmp/x/" becomes "/tmp/x".
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    TestFolder folder_;
    std::string home_;
    TestEnvironmentVariable homeVariable_;
    TestEnvironmentVariable config_;
    TestEnvironmentVariable runtime_;
};

std::vector<std::string> ListNames(const TDirectoryListBox& list)
{
    // All items, including the root item at the top and any items above the open folder.
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i));
    return names;
}

TEST(KitBrowseDlg, StartFoldersMapToTheDesktopsOwnFolders)
{
    TestApplication();
    const FakeDesktop desktop;
    using K = TKitBrowseRoot::TKind;
    using S = TKitSystemFolders;
    struct Case {
        S folder;
        bool forComputer;
        K kind;
        std::string root;  // the folder of rkFolder, the top item's name of rkFolders
        std::string start;
    };
    // rkFolders means a tree of named places and rkFolder a single root folder. Special folders
    // with nothing like them here give the Desktop tree opening at home. forComputer turns any
    // folder into the Network tree.
    const std::vector<Case> cases = {
        {S::bfoDesktopExpanded, false, K::rkFolders, "Desktop", desktop.Desktop()},
        {S::bfoDesktop, false, K::rkFolders, "Desktop", ""},
        {S::bfoDesktopDirectory, false, K::rkFolder, desktop.Desktop(), desktop.Desktop()},
        {S::bfoPersonal, false, K::rkFolder, desktop.Documents(), desktop.Documents()},
        {S::bfoProfile, false, K::rkFolder, desktop.Home(), desktop.Home()},
        {S::bfpProfiles, false, K::rkFolder, desktop.Root(), desktop.Root()},
        {S::bfoCommonMusic, false, K::rkFolders, "Desktop", desktop.Home()},  // no music folder
        {S::bfoFavorites, false, K::rkFolders, "Desktop", desktop.Home()},    // nothing like it here
        {S::bfoMyComputer, false, K::rkFolders, "Computer", ""},
        {S::bfoNetwork, false, K::rkFolders, "Network", ""},
        {S::bfoPersonal, true, K::rkFolders, "Network", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.folder));
        const TKitBrowseRoot root = KitBrowseRoot(c.folder, c.forComputer);
        EXPECT_EQ(root.Kind, c.kind);
        EXPECT_EQ(c.kind == K::rkFolder ? root.Folder : root.Name, c.root);
        EXPECT_EQ(root.Start, c.start);
    }
    // The desktop's whole world: home, the mounted file systems, the network locations.
    const TKitBrowseRoot whole = KitBrowseRoot(S::bfoDesktopExpanded, false);
    // Home comes first and the two network mounts come last, with the mounted file systems, "/"
    // among them, in between.
    ASSERT_GE(whole.Folders.size(), 4u);
    EXPECT_EQ(whole.Folders.front().Folder, desktop.Home());
    EXPECT_EQ(whole.Folders.front().Name, "Home");
    EXPECT_EQ(whole.Folders[whole.Folders.size() - 2].Name, "data on nas");
    EXPECT_EQ(whole.Folders.back().Name, "example.org (sftp)");
    EXPECT_TRUE(std::any_of(whole.Folders.begin(), whole.Folders.end(), [](const TNamedFolder& f) { return f.Folder == "/"; }));
    const TKitBrowseRoot network = KitBrowseRoot(S::bfoNetworkNeighborhood, false);
    EXPECT_EQ(network.Name, "Network");
    ASSERT_EQ(network.Folders.size(), 2u);
    EXPECT_EQ(network.Folders[0].Name, "data on nas");
    EXPECT_EQ(network.Folders[0].Folder, desktop.Nas());
    const TKitBrowseRoot computer = KitBrowseRoot(S::bfoMyComputer, false);
    EXPECT_EQ(computer.Name, "Computer");
    EXPECT_TRUE(std::any_of(computer.Folders.begin(), computer.Folders.end(),
                            [](const TNamedFolder& f) { return f.Folder == "/"; }));
}

// Each special folder roots the browser at its folder, which exists, and opens there.
void ExpectRootedAt(const std::vector<std::pair<TKitSystemFolders, std::string>>& cases)
{
    // For each case the root is that one folder, the browser opens at it, and it exists on disk
    // after the call.
    for (const auto& [special, folder] : cases) {
        SCOPED_TRACE(static_cast<int>(special));
        const TKitBrowseRoot root = KitBrowseRoot(special, false);
        EXPECT_EQ(root.Kind, TKitBrowseRoot::TKind::rkFolder);
        EXPECT_EQ(root.Folder, folder);
        EXPECT_EQ(root.Start, folder);
        EXPECT_TRUE(fs::is_directory(folder));
    }
}

// The special folders of the desktop's base folders: the user's data, configuration and cache
// folders, and the folders shared by all users.
TEST(KitBrowseDlg, StartFoldersMapToTheDesktopsBaseFolders)
{
    TestApplication();
    const FakeDesktop desktop;
    const TestFolder xdg;
    const std::string data = xdg / "data";
    const std::string config = xdg / "config";
    const std::string cache = xdg / "cache";
    const std::string sharedData = xdg / "shared-data";
    const std::string sharedConfig = xdg / "shared-config";
    const TestEnvironmentVariable dataHome("XDG_DATA_HOME", data);
    const TestEnvironmentVariable configHome("XDG_CONFIG_HOME", config);
    const TestEnvironmentVariable cacheHome("XDG_CACHE_HOME", cache);
    // The first shared folder has neither "applications" nor "autostart", and a "fonts" folder
    // without fonts; the user's own "fonts" is not the system's.
    const TestEnvironmentVariable dataDirs("XDG_DATA_DIRS", xdg / "empty:" + sharedData);
    const TestEnvironmentVariable configDirs("XDG_CONFIG_DIRS", xdg / "empty:" + sharedConfig);
    for (const std::string& folder : {data + "/fonts", data + "/Trash/files", data + "/applications", config + "/autostart",
                                      cache, sharedData + "/applications", sharedConfig + "/autostart", xdg / "empty/fonts",
                                      sharedData + "/fonts/truetype"}) {
        fs::create_directories(folder);
    }
    using S = TKitSystemFolders;
    const std::vector<std::pair<S, std::string>> cases = {
        {S::bfoAppData, data},
        {S::bfoFonts, sharedData + "/fonts"},
        {S::bfoRecycleBin, data + "/Trash/files"},
        {S::bfoPrograms, data + "/applications"},
        {S::bfoStartMenu, data + "/applications"},
        {S::bfoStartup, config + "/autostart"},
        {S::bfoAltStartup, config + "/autostart"},
        {S::bfoInternetChache, cache},
        {S::bfoCommonPrograms, sharedData + "/applications"},
        {S::bfoCommonStartMenu, sharedData + "/applications"},
        {S::bfoCommonStartup, sharedConfig + "/autostart"},
        {S::bfoCommonAltstartup, sharedConfig + "/autostart"},
    };
    ExpectRootedAt(cases);

    // Where no shared folder holds fonts, the first "fonts" there is; a shared folder that is
    // not there gives the desktop's whole world.
    fs::remove_all(sharedData + "/fonts/truetype");
    EXPECT_EQ(KitBrowseRoot(S::bfoFonts, false).Folder, xdg / "empty/fonts");
    // Now the only shared folder is "empty". With its "fonts" removed, and with no "applications"
    // in it, both special folders fall back to the whole world.
    const TestEnvironmentVariable noDataDirs("XDG_DATA_DIRS", xdg / "empty");
    fs::remove_all(xdg / "empty/fonts");
    EXPECT_EQ(KitBrowseRoot(S::bfoFonts, false).Kind, TKitBrowseRoot::TKind::rkFolders);
    const TKitBrowseRoot none = KitBrowseRoot(S::bfoCommonPrograms, false);
    EXPECT_EQ(none.Kind, TKitBrowseRoot::TKind::rkFolders);
    EXPECT_EQ(none.Start, desktop.Home());

    // The browser opens there, rooted in that folder.
    fs::create_directories(cache + "/thumbnails");
    TestMainForm();
    TKitBrowseDlg dialog(nullptr);
    dialog.StartFolder = S::bfoInternetChache;
    std::vector<std::string> names;
    OnShown(dialog, [&](TKitDirForm& form) { names = ListNames(*form.DirectoryList); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(names, (std::vector<std::string>{cache, "thumbnails"}));
}

// On a fresh account (a home of nothing but its desktop and documents, no base folder
// variables) the user's own special folders do not exist yet: they are made below home, as
// desktop programs make them on first use, and the browser is rooted there. The base folders
// (and the folders made above them) and the trash are the user's alone; the folders below
// them are made as any folder is, and a folder that exists keeps its permissions.
TEST(KitBrowseDlg, AFreshAccountsOwnFoldersAreMadeAndTheBrowserRootedThere)
{
    TestApplication();
    const FakeDesktop desktop;
    // nullopt unsets each variable, so the folders must come from the defaults below home.
    const TestEnvironmentVariable noDataHome("XDG_DATA_HOME", std::nullopt);
    const TestEnvironmentVariable noConfigHome("XDG_CONFIG_HOME", std::nullopt);
    const TestEnvironmentVariable noCacheHome("XDG_CACHE_HOME", std::nullopt);
    const std::string home = desktop.Home();
    ASSERT_FALSE(fs::exists(home + "/.local"));
    ASSERT_FALSE(fs::exists(home + "/.config"));
    using S = TKitSystemFolders;
    const std::vector<std::pair<S, std::string>> cases = {
        {S::bfoRecycleBin, home + "/.local/share/Trash/files"},
        {S::bfoPrograms, home + "/.local/share/applications"},
        {S::bfoStartMenu, home + "/.local/share/applications"},
        {S::bfoStartup, home + "/.config/autostart"},
        {S::bfoAltStartup, home + "/.config/autostart"},
        {S::bfoAppData, home + "/.local/share"},
        {S::bfoInternetChache, home + "/.cache"},
    };
    ExpectRootedAt(cases);
    const auto permissions = [](const std::string& folder) {
        std::error_code error;
        return static_cast<unsigned>(fs::status(folder, error).permissions() & fs::perms::mask);
    };
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const char* folder : {"/.local", "/.local/share", "/.local/share/Trash", "/.config", "/.cache"}) {
        // The base folders, the folders made above them, and the trash are made for the owner
        // only.
        EXPECT_EQ(permissions(home + folder), 0700u) << folder;
    }
    for (const char* folder : {"/.local/share/Trash/files", "/.local/share/applications", "/.config/autostart"}) {
        // The folders below them get the ordinary mode, 0777 less the process's umask; with umask
        // 022 that is 0755.
        EXPECT_EQ(permissions(home + folder), 0777u & ~mask) << folder;
    }
    fs::remove_all(home + "/.cache");
    // mkdir's mode is reduced by the umask, so chmod sets 0750 exactly. The check that follows
    // shows that an existing folder's permissions are left as they are.
    ASSERT_EQ(::mkdir((home + "/.cache").c_str(), 0750), 0);
    ::chmod((home + "/.cache").c_str(), 0750);
    EXPECT_EQ(KitBrowseRoot(S::bfoInternetChache, false).Start, home + "/.cache");
    EXPECT_EQ(permissions(home + "/.cache"), 0750u);

    // With .local gone the browser itself must make the trash folder again; the new, empty folder
    // lists only its root item.
    fs::remove_all(home + "/.local");
    TestMainForm();
    TKitBrowseDlg dialog(nullptr);
    dialog.StartFolder = S::bfoRecycleBin;
    std::vector<std::string> names;
    OnShown(dialog, [&](TKitDirForm& form) { names = ListNames(*form.DirectoryList); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(names, (std::vector<std::string>{home + "/.local/share/Trash/files"}));

    // A folder that cannot be made (a file stands where its parent would be): the desktop's
    // whole world, opening at home.
    TestFolder::WriteFile(home + "/blocked", "a file");
    const TestEnvironmentVariable blockedCache("XDG_CACHE_HOME", home + "/blocked/cache");
    const TKitBrowseRoot blocked = KitBrowseRoot(S::bfoInternetChache, false);
    EXPECT_EQ(blocked.Kind, TKitBrowseRoot::TKind::rkFolders);
    EXPECT_EQ(blocked.Start, home);
}

TEST(KitBrowseDlg, TheBrowserIsRootedAtItsStartFolder)
{
    TestMainForm();
    const FakeDesktop desktop;
    TKitBrowseDlg dialog(nullptr);
    dialog.StartFolder = TKitSystemFolders::bfoPersonal;
    std::vector<std::string> names;
    bool driveListShown = true;
    bool okAtStart = false;
    std::string statusAtStart;
    OnShown(dialog, [&](TKitDirForm& form) {
        names = ListNames(*form.DirectoryList);
        driveListShown = form.DriveList->Visible() || form.DriveLabel->Visible();
        // The start folder is the first selection: its path shows and OK can take it.
        okAtStart = form.OKButton->Enabled();
        statusAtStart = form.StatusLabel->Caption();
        // The desktop lies outside the Documents root, so the open window ignores the new
        // selection.
        dialog.SetSelectedFolder(desktop.Desktop());  // outside the root: the window keeps its folder
        EXPECT_EQ(form.DirectoryList->Directory(), desktop.Documents());
        OpenItem(*form.DirectoryList, "2024");
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(names, (std::vector<std::string>{desktop.Documents(), "2024"}));
    EXPECT_FALSE(driveListShown);
    EXPECT_TRUE(okAtStart);
    EXPECT_EQ(statusAtStart, KitShortenPath(desktop.Documents(), 40));
    EXPECT_EQ(dialog.SelectedFolder(), desktop.Documents() + "/2024");

    // A selection inside the root is where the browser opens; one outside it is not.
    std::string opened;
    // This handler stays set for both of the Executes that follow; neither closes the window, so
    // each returns false after the cancel.
    OnShown(dialog, [&](TKitDirForm& form) { opened = form.DirectoryList->Directory(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(opened, desktop.Documents() + "/2024");
    // "/" lies outside the root, so the browser opens at the root itself.
    dialog.SetSelectedFolder("/");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(opened, desktop.Documents());
}

TEST(KitBrowseDlg, BrowsingForComputersListsTheMountedNetworkLocations)
{
    TestMainForm();
    const FakeDesktop desktop;
    TKitBrowseDlg dialog(nullptr);
    // Options are cleared first so that only the four options set below are on.
    dialog.Options = 0;
    for (const auto option : {TKitBrowseDlgOption::doBrowseForComputer, TKitBrowseDlgOption::doReturnFileSysDirs,
                              TKitBrowseDlgOption::doShowPath, TKitBrowseDlgOption::doEnableOK}) {
        dialog.SetOption(option, true);
    }
    std::vector<std::string> names;
    bool okOnTop = true;
    bool stayedOpen = false;
    bool okOnShare = false;
    OnShown(dialog, [&](TKitDirForm& form) {
        names = ListNames(*form.DirectoryList);
        okOnTop = form.OKButton->Enabled();
        // The top item, Network, is no folder, so OK is disabled and a click leaves the window
        // open.
        form.OKButton->Click();  // the top item is no folder: nothing to choose
        stayedOpen = form.ModalResult() == TModalResult::mrNone;
        OpenItem(*form.DirectoryList, "data on nas");
        ClickItem(*form.DirectoryList, "shared");
        okOnShare = form.OKButton->Enabled();
        SaveScreenshot(form, "browsedlg-network.png");
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(names, (std::vector<std::string>{"Network", "data on nas", "example.org (sftp)"}));
    EXPECT_FALSE(okOnTop);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(okOnShare);
    EXPECT_EQ(dialog.SelectedFolder(), desktop.Nas() + "/shared");

    // Nothing mounted: the browser says so.
    fs::remove_all(fs::path(desktop.Nas()).parent_path());
    std::string status;
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_EQ(ListNames(*form.DirectoryList), std::vector<std::string>{"Network"});
        status = form.StatusLabel->Visible() ? form.StatusLabel->Caption() : std::string();
    });
    dialog.SetSelectedFolder("");
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(status, "No network location is mounted.");
}

TEST(KitBrowseDlg, ShowFilesListsFilesAndAFileCanBeChosen)
{
    TestMainForm();
    const FakeDesktop desktop;
    TestFolder::WriteFile(desktop.Documents() + "/notes.txt", "notes");
    TKitBrowseDlg dialog(nullptr);
    dialog.StartFolder = TKitSystemFolders::bfoPersonal;
    std::vector<std::string> withoutFiles;
    OnShown(dialog, [&](TKitDirForm& form) { withoutFiles = ListNames(*form.DirectoryList); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(withoutFiles, (std::vector<std::string>{desktop.Documents(), "2024"}));

    dialog.SetOption(TKitBrowseDlgOption::doShowFiles, true);
    std::vector<std::string> withFiles;
    OnShown(dialog, [&](TKitDirForm& form) {
        withFiles = ListNames(*form.DirectoryList);
        ClickItem(*form.DirectoryList, "notes.txt");
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(withFiles, (std::vector<std::string>{desktop.Documents(), "2024", "notes.txt"}));
    EXPECT_EQ(dialog.SelectedFolder(), desktop.Documents() + "/notes.txt");
    EXPECT_EQ(dialog.DisplayName(), "notes.txt");
}

TEST(KitBrowseDlg, TheWindowBelongsToItsParentAndOpensOverIt)
{
    TCustomForm& mainForm = TestMainForm();
    const FakeDesktop desktop;
    TForm parent(nullptr);
    parent.SetBounds(300, 200, 500, 400);
    parent.Show();
    TKitBrowseDlg dialog(nullptr);
    struct Seen {
        TCustomForm* popupParent = nullptr;
        bool transient = false;
        QRect bounds;
    };
    auto watch = [&](Seen& seen) {
        OnShown(dialog, [&](TKitDirForm& form) {
            seen.popupParent = form.PopupParent();
            const QWindow* window = form.Widget()->windowHandle();
            // transient is true only when the native window's transient parent is the popup
            // parent's own window.
            seen.transient = window != nullptr && seen.popupParent != nullptr &&
                             window->transientParent() == seen.popupParent->Widget()->windowHandle();
            seen.bounds = QRect(form.Left(), form.Top(), form.Width(), form.Height());
        });
    };
    Seen overParent;
    watch(overParent);
    EXPECT_FALSE(dialog.ExecuteWithParent(&parent));
    EXPECT_EQ(overParent.popupParent, &parent);
    EXPECT_TRUE(overParent.transient);
    // Centred over the parent's rectangle, 300,200 to 800,600.
    EXPECT_EQ(overParent.bounds.center(), QRect(300, 200, 500, 400).center());

    // Without an owner Execute takes the main window.
    Seen overMain;
    watch(overMain);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(overMain.popupParent, &mainForm);
    EXPECT_TRUE(overMain.transient);

    // Another reference area than the active window places it there, still over its parent.
    dialog.RelatePos = TKitDlgPosRel::brScreen;
    dialog.Position = TKitDlgPosition::bpTopLeft;
    Seen onScreen;
    watch(onScreen);
    EXPECT_FALSE(dialog.ExecuteWithParent(&parent));
    // (The offscreen desktop may shift a window at the screen's corner by its frame.)
    EXPECT_LE(std::abs(onScreen.bounds.left()), 4);
    EXPECT_LE(std::abs(onScreen.bounds.top()), 4);
    EXPECT_EQ(onScreen.popupParent, &parent);
    parent.Hide();
}

TEST(KitBrowseDlg, LiveSelectionStatusTextAndEventsInOrder)
{
    TestMainForm();
    TempFolder temp;
    const std::string deep = "a rather long folder name/and another one below it";
    fs::create_directories(temp.Path(deep));
    TKitBrowseDlg dialog(nullptr);
    dialog.CaptionTitle = "Network folder";
    dialog.Caption = "Choose the folder of the databases:";
    // The start selection produces the first selection notice, whose item is the folder's own last
    // name.
    dialog.SetSelectedFolder(temp.Path(""));
    std::vector<std::string> events;
    dialog.OnSelectionChanged = [&](TObject* sender, void* window, const std::string& path, const std::string& item) {
        EXPECT_EQ(sender, &dialog);
        EXPECT_EQ(window, dialog.Form());
        events.push_back("selection " + path + "|" + item);
    };
    bool okAtInit = true;
    std::string caption;
    std::string statusShown;
    OnShown(dialog, [&](TKitDirForm& form) {
        caption = form.Caption();
        EXPECT_EQ(form.PathLabel->Caption(), "Choose the folder of the databases:");
        EXPECT_TRUE(form.StatusLabel->Visible());
        EXPECT_FALSE(form.NameEdit->Visible());
        EXPECT_TRUE(form.OKButton->Enabled());  // enabled by the first selection
        OpenItem(*form.DirectoryList, "a rather long folder name");
        ClickItem(*form.DirectoryList, "and another one below it");
        statusShown = form.StatusLabel->Caption();
        SaveScreenshot(form, "browsedlg.png");
        form.OKButton->Click();
    }, &events);
    // OnInit runs before the first selection notice: OK is still off then (no doEnableOK).
    const TNotifyEvent init = dialog.OnInit;
    dialog.OnInit = [&](TObject* sender) {
        okAtInit = dynamic_cast<TKitDirForm*>(dialog.Form())->OKButton->Enabled();
        init(sender);
    };
    ASSERT_TRUE(dialog.Execute());
    const std::string chosen = temp.Path(deep);
    EXPECT_EQ(dialog.SelectedFolder(), chosen);  // the selected item, not the open folder
    EXPECT_EQ(dialog.DisplayName(), "and another one below it");
    // The status text is the chosen path shortened to 40 characters, matching what the label
    // showed.
    EXPECT_EQ(dialog.StatusText(), KitShortenPath(chosen, 40));
    EXPECT_EQ(statusShown, dialog.StatusText());
    EXPECT_LE(dialog.StatusText().size(), 40u);
    EXPECT_EQ(caption, "Network folder");
    EXPECT_FALSE(okAtInit);
    const std::string opened = temp.Path("a rather long folder name");
    // "init" is logged before any notice; then come the start folder, the opened folder, and the
    // clicked subfolder.
    EXPECT_EQ(events, (std::vector<std::string>{"init", "selection " + temp.Path("") + "|" + fs::path(temp.Path("")).filename().string(),
                                                "selection " + opened + "|a rather long folder name",
                                                "selection " + chosen + "|and another one below it"}));
    EXPECT_EQ(dialog.Form(), nullptr);

    // Without doShowPath the status text stays; Cancel keeps the old folder.
    dialog.SetOption(TKitBrowseDlgOption::doShowPath, false);
    dialog.OnSelectionChanged = nullptr;
    // With doShowPath off, selections no longer rewrite the status text, and the label is hidden.
    dialog.SetStatusText("kept");
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_FALSE(form.StatusLabel->Visible());
        ClickItem(*form.DirectoryList, "a rather long folder name");
        form.CancelButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.StatusText(), "kept");
    // Cancel keeps the folder chosen by the earlier run.
    EXPECT_EQ(dialog.SelectedFolder(), chosen);
}

// The text above the tree is the dialog's caption as it is, and nothing when it has none: the
// window's own "Path:" belongs to the other dialog.
TEST(KitBrowseDlg, TheTextAboveTheTreeIsTheCaption)
{
    TestMainForm();
    const FakeDesktop desktop;
    for (const std::string caption : {"", "Folder of the data & the index files:"}) {
        TKitBrowseDlg dialog(nullptr);
        dialog.Caption = caption;
        std::string shown = "(not shown)";
        bool accelerator = true;
        OnShown(dialog, [&](TKitDirForm& form) {
            shown = form.PathLabel->Visible() ? form.PathLabel->Caption() : std::string();
            // With accelerator characters off, the '&' in the second caption shows as written and
            // marks no key.
            accelerator = form.PathLabel->ShowAccelChar();
            if (!caption.empty()) SaveScreenshot(form, "browsedlg-caption.png");
        });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(shown, caption);
        EXPECT_FALSE(accelerator);
    }
}

TEST(KitBrowseDlg, StatusTextAndSelectionSetWhileOpenReachTheWindow)
{
    TestMainForm();
    const FakeDesktop desktop;
    TempFolder temp;
    TKitBrowseDlg dialog(nullptr);
    // doEnableOK turns OK on with no selection, and doStatusText shows the label even though
    // doShowPath is off.
    dialog.SetOption(TKitBrowseDlgOption::doEnableOK, true);
    dialog.SetOption(TKitBrowseDlgOption::doShowPath, false);
    dialog.SetOption(TKitBrowseDlgOption::doStatusText, true);
    OnShown(dialog, [&](TKitDirForm& form) {
        EXPECT_EQ(form.Caption(), "Browse for Folder");
        EXPECT_EQ(form.DirectoryList->Directory(), desktop.Desktop());  // no selection: the desktop
        EXPECT_TRUE(form.OKButton->Enabled());
        dialog.SetStatusText("Looking for the databases");
        EXPECT_EQ(form.StatusLabel->Caption(), "Looking for the databases");
        dialog.SetSelectedFolder(temp.Path("Mixed Case"));
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path("Mixed Case"));
        // A folder that does not exist is ignored by the open window, which keeps Mixed Case.
        dialog.SetSelectedFolder(temp.Path("not there"));  // ignored by the open window
        EXPECT_EQ(form.DirectoryList->Directory(), temp.Path("Mixed Case"));
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedFolder(), temp.Path("Mixed Case"));
}

TEST(KitBrowseDlg, OnValidateDecidesAboutATypedNameThatIsNoFolder)
{
    TestMainForm();
    TempFolder temp;
    TKitBrowseDlg dialog(nullptr);
    dialog.SetOption(TKitBrowseDlgOption::doAllowEdit, true);
    dialog.SetSelectedFolder(temp.Path(""));
    std::vector<std::string> asked;
    bool refuse = true;
    // Asked only about a typed name that is not a folder; setting cancel keeps the window open.
    dialog.OnValidate = [&](TObject* sender, const std::string& path, bool& cancel) {
        EXPECT_EQ(sender, &dialog);
        asked.push_back(path);
        cancel = refuse;
    };
    bool stayedOpen = false;
    OnShown(dialog, [&](TKitDirForm& form) {
        ASSERT_TRUE(form.NameEdit->Visible());
        form.NameEdit->SetText("no such folder");
        form.OKButton->Click();
        stayedOpen = form.ModalResult() == TModalResult::mrNone;
        // Surrounding blanks are trimmed and the name is taken below the selected folder, so it
        // names a real folder and OnValidate is not called.
        form.NameEdit->SetText(" Beta/Inner ");  // a folder below the selection: no question
        form.OKButton->Click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialog.SelectedFolder(), temp.Path("Beta/Inner"));
    EXPECT_EQ(asked, std::vector<std::string>{"no such folder"});

    // Not cancelled: the window closes and no folder is chosen.
    refuse = false;
    OnShown(dialog, [&](TKitDirForm& form) {
        // Not cancelled: the window closes, Execute is false and the earlier selection stays.
        form.NameEdit->SetText("/no/such/folder");
        form.OKButton->Click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedFolder(), temp.Path("Beta/Inner"));
    EXPECT_EQ(asked.back(), "/no/such/folder");
}

TEST(KitBrowseDlg, ALongPathIsReturnedWhole)
{
    TestMainForm();
    TempFolder temp;
    std::string relative;
    // Joins 40-character names with '/' until the path reaches 300 characters: seven names make
    // 286, and an eighth makes 327.
    while (relative.size() < 300) {
        relative += (relative.empty() ? "" : "/") + std::string(40, 'x');
    }
    fs::create_directories(temp.Path(relative));
    TKitBrowseDlg dialog(nullptr);
    dialog.SetSelectedFolder(temp.Path(relative));
    OnShown(dialog, [](TKitDirForm& form) { form.OKButton->Click(); });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.SelectedFolder(), temp.Path(relative));
    EXPECT_TRUE(fs::is_directory(dialog.SelectedFolder()));
}

TEST(KitFolderDialogs, FormDescriptionSetsTheirProperties)
{
    RegisterKitDialogClasses();
    TKitBrowseDlg browse(nullptr);
    // A new browse dialog starts with doReturnFileSysDirs and doShowPath on.
    EXPECT_TRUE(browse.HasOption(TKitBrowseDlgOption::doReturnFileSysDirs));
    EXPECT_TRUE(browse.HasOption(TKitBrowseDlgOption::doShowPath));
    EXPECT_FALSE(browse.HasOption(TKitBrowseDlgOption::doBrowseForComputer));
    const TPropertyInfo* options = FindPublishedProperty(browse, "Options");
    ASSERT_NE(options, nullptr);
    const TPropertyInfo* relate = FindPublishedProperty(browse, "RelatePos");
    ASSERT_NE(relate, nullptr);
    TKitDirDlg dir(nullptr);
    EXPECT_NE(FindPublishedProperty(dir, "CharCase"), nullptr);
    EXPECT_NE(FindPublishedProperty(dir, "InitialDir"), nullptr);
    TKitAboutDlg about(nullptr);
    for (const char* name : {"Hints", "Effect", "OnCustomize", "Icon", "IconStyle", "Style", "UseResVersionInfoStyle"}) {
        EXPECT_NE(FindPublishedProperty(about, name), nullptr) << name;
    }
    EXPECT_NE(FindPublishedProperty(dir, "Hints"), nullptr);
}

// A dialog described in a form takes its background picture's list and indexes from there.
TEST(KitFolderDialogs, FormDescriptionGivesTheDialogItsPictureList)
{
    TestApplication();
    RegisterKitDialogClasses();
    RegisterKitClasses();
    const std::string text = "object form: TForm\n"
                             "  object pictures: TKitImageList\n"
                             "  end\n"
                             "  object about: TKitAboutDlg\n"
                             "    ImageList = pictures\n"
                             "    ImageIndex = 2\n"
                             "    ListIndex = 1\n"
                             "    CaptionFill = True\n"
                             "  end\n"
                             "end\n";
    std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
    auto* about = dynamic_cast<TKitAboutDlg*>(root->FindComponent("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->ImageList(), root->FindComponent("pictures"));
    EXPECT_EQ(about->ImageIndex(), 2);
    EXPECT_EQ(about->ListIndex(), 1);
    EXPECT_TRUE(about->CaptionFill);
    // A negative index is ignored and the value read from the form stays.
    about->SetImageIndex(-1);  // ignored
    EXPECT_EQ(about->ImageIndex(), 2);
    // Freeing the list the form named clears the dialog's reference to it.
    delete root->FindComponent("pictures");  // the dialog lets go of a freed list
    EXPECT_EQ(about->ImageList(), nullptr);
}

}  // namespace
