// The folder list limited to a root folder or to a set of folders under a top item that is no
// folder, and with the files of its folder.

#include "GuiTestSupport.h"

#include "../rtl/TestFolder.h"
#include "platform/gui/FileCtrl.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Texts of all items in the list, top to bottom.
std::vector<std::string> Names(const TDirectoryListBox& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Items(i));
    return names;
}

// Drops one trailing slash but leaves "/" alone, because of the size check: "/tmp/x/" becomes
// "/tmp/x".
std::string WithoutSlash(std::string folder)
{
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

TEST(DirectoryList, ARootFolderLimitsWhatCanBeOpened)
{
    TestApplication();
    TestFolder folder;
    const std::string root = WithoutSlash(folder.Path());
    std::filesystem::create_directories(root + "/docs/letters");
    std::filesystem::create_directories(root + "/other");
    TDirectoryListBox list(nullptr);
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };

    // The top item shows the caption given in place of the root path.
    list.SetRoot(root + "/docs", "Documents");
    EXPECT_EQ(list.Directory(), root + "/docs");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Documents", "letters"}));
    // A relative name is opened under the current folder.
    list.SetDirectory("letters");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Documents", "letters"}));
    EXPECT_EQ(list.DirectoryIndex(), 1);
    EXPECT_EQ(list.GetItemPath(0), root + "/docs");
    // SetRoot and SetDirectory each fire OnChange once.
    EXPECT_EQ(changes, 2);

    // Nothing outside opens, and the list stays where it was.
    for (const std::string& outside : {root + "/other", root, std::string("/"), root + "/docs/../other"}) {
        EXPECT_THROW(list.SetDirectory(outside), EInOutError) << outside;
    }
    EXPECT_EQ(list.Directory(), root + "/docs/letters");
    EXPECT_TRUE(list.Contains(root + "/docs"));
    // Contains matches whole folder names, so a sibling whose name merely starts with "docs" is
    // outside.
    EXPECT_FALSE(list.Contains(root + "/docsx"));

    // A root that cannot be listed is refused and changes nothing; "/" lifts the limit.
    EXPECT_THROW(list.SetRoot(root + "/missing"), EInOutError);
    EXPECT_EQ(list.Root(), root + "/docs");
    list.SetRoot("/");
    list.SetDirectory(root + "/other");
    // With "/" as root the top item is "/" itself, and folders outside the old root open.
    EXPECT_EQ(list.Items(0), "/");
}

TEST(DirectoryList, RootFoldersHangFromATopItemThatIsNoFolder)
{
    TestApplication();
    TestFolder folder;
    const std::string base = WithoutSlash(folder.Path());
    std::filesystem::create_directories(base + "/share one/inner");
    std::filesystem::create_directories(base + "/share two");
    TDirectoryListBox list(nullptr);
    // Each entry pairs a folder path with the text shown for it. The trailing slash of the first
    // path does not appear in its item path below.
    list.SetRootFolders("Network", {{base + "/share one/", "one on host"}, {base + "/share two", "two on host"}});
    EXPECT_TRUE(list.HasRootFolders());
    // While the top item is current no folder is open, so Directory is empty.
    EXPECT_EQ(list.Directory(), "");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Network", "one on host", "two on host"}));
    EXPECT_EQ(list.GetItemPath(0), "");
    EXPECT_EQ(list.GetItemPath(1), base + "/share one");

    list.SetItemIndex(1);
    list.OpenCurrent();
    EXPECT_EQ(list.Directory(), base + "/share one");
    // Once a folder is open the other root folder is no longer listed, and its subfolders follow
    // it.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Network", "one on host", "inner"}));
    list.SetDirectory("inner");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Network", "one on host", "inner"}));
    EXPECT_EQ(list.DirectoryIndex(), 2);

    // The top item lists the folders again; nothing else opens.
    list.SetItemIndex(0);
    list.OpenCurrent();
    EXPECT_EQ(list.Directory(), "");
    EXPECT_EQ(list.Count(), 3);
    // Neither the parent of the root folders nor "/" may be opened while root folders are set.
    EXPECT_THROW(list.SetDirectory(base), EInOutError);
    EXPECT_THROW(list.SetDirectory("/"), EInOutError);

    // No folders at all: the top item alone.
    list.SetRootFolders("Network", {});
    EXPECT_EQ(Names(list), std::vector<std::string>{"Network"});
}

TEST(DirectoryList, FilesFollowTheSubfoldersAndDoNotOpen)
{
    TestApplication();
    TestFolder folder;
    const std::string root = WithoutSlash(folder.Path());
    std::filesystem::create_directories(root + "/sub");
    TestFolder::WriteFile(root + "/b.txt", "b");
    TestFolder::WriteFile(root + "/A.txt", "a");
    // The dot file is not listed when files are shown below.
    TestFolder::WriteFile(root + "/.hidden", "h");
    TDirectoryListBox list(nullptr);
    list.SetRoot(root, "Root");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Root", "sub"}));
    list.SetShowFiles(true);
    // Files come after the subfolders.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Root", "sub", "A.txt", "b.txt"}));
    EXPECT_FALSE(list.ItemIsFile(1));
    EXPECT_TRUE(list.ItemIsFile(2));
    EXPECT_EQ(list.GetItemPath(3), root + "/b.txt");
    list.SetItemIndex(2);
    // Opening a file item changes neither the folder nor the selection.
    list.OpenCurrent();
    EXPECT_EQ(list.Directory(), root);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.SetShowFiles(false);
    EXPECT_EQ(list.Count(), 2);
}
