#pragma once
// The folder list and the drive list of folder-choosing windows.
//
// TDirectoryListBox shows its current folder (Directory) as a small tree: every folder from
// the root down to it, open, then its subfolders, closed (hidden folders, whose names start
// with ".", are left out), and with ShowFiles its files after them. Selecting an item (a
// click, or ItemIndex) only selects it: the user opens a folder with a double-click or Enter
// (OpenCurrent in code), and it becomes the current folder; opening a file does nothing.
// OnChange fires whenever the current folder changes, OnClick when the user selects another
// item.
//
// The root is "/" unless the list is limited to a folder (SetRoot) or to a set of folders
// under a top item that is no folder itself (SetRootFolders: the mounted file systems, the
// network locations). A limited list shows its top item first and opens nothing outside.
//
// TDriveComboBox lists the mounted file systems (the drives of this system). Choosing one
// moves the linked folder list (DirList) to the file system's mount folder; a folder list that
// cannot go there keeps its folder.

#include "platform/gui/StdCtrls.h"
#include "platform/rtl/UserFolders.h"

#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TDirectoryListBox : public TWinControl {
public:
    explicit TDirectoryListBox(TComponent* owner);
    ~TDirectoryListBox() override;
    const char* ClassName() const noexcept override { return "TDirectoryListBox"; }

    const std::string& Directory() const noexcept { return directory_; }
    // Makes the folder the current one (a relative name is taken from the current folder) and
    // selects it. Throws EInOutError, leaving everything as it was, when it is not a folder
    // that can be listed.
    void SetDirectory(const std::string& folder);
    // The mount folder of the file system holding the current folder.
    std::string Drive() const;
    // Goes to the mount folder of another file system (EInOutError as SetDirectory).
    void SetDrive(const std::string& mountFolder);
    // Reads the subfolders of the current folder again.
    void Update();

    // Limits the list to `folder` and what lies below it: the top item, shown as `name` (its
    // path when empty). "/" without a name limits nothing. The list goes to the folder. Throws
    // EInOutError, leaving everything as it was, when the folder cannot be listed.
    void SetRoot(const std::string& folder, const std::string& name = {});
    // Limits the list to `folders` and what lies below them, under a top item shown as `name`
    // that is no folder: opening it lists the folders, each shown by its name, and while it is
    // open Directory() is empty. The list goes to the top item.
    void SetRootFolders(const std::string& name, std::vector<TNamedFolder> folders);
    const std::string& Root() const noexcept { return root_; }
    bool HasRootFolders() const noexcept { return rootIsFolders_; }
    // Whether `folder` lies within the list's limits.
    bool Contains(const std::string& folder) const;

    // Files are listed after the subfolders of the current folder.
    bool ShowFiles() const noexcept { return showFiles_; }
    void SetShowFiles(bool value);
    // Whether the item is a file (else a folder, or the top item).
    bool ItemIsFile(int index) const;

    int Count() const noexcept { return static_cast<int>(entries_.size()); }
    // The name an item shows ("/" for the root).
    std::string Items(int index) const;
    // The full folder (or file) of an item; empty for a top item that is no folder.
    std::string GetItemPath(int index) const;
    int ItemIndex() const noexcept { return itemIndex_; }
    void SetItemIndex(int value);
    // The item of the current folder.
    int DirectoryIndex() const noexcept { return directoryIndex_; }
    // Opens the selected item, as a double-click does. A folder that cannot be opened goes to
    // OnOpenError when it is set, else the EInOutError reaches the caller.
    void OpenCurrent();

    int ItemHeight() const noexcept { return itemHeight_; }
    void SetItemHeight(int value);

    TNotifyEvent OnChange;
    std::function<void(const std::string& folder, const std::string& message)> OnOpenError;

    QTreeWidget* TreeWidget() const;

private:
    struct Entry {
        std::string Path;
        std::string Name;
        int Level = 0;
        bool IsFile = false;
    };
    void Fill(const std::string& folder, std::vector<Entry> entries, int directoryIndex);
    void SelectRow(int index);
    // The entries from the top item down to `target` (inside the limits), open.
    std::vector<Entry> EntriesDownTo(const std::string& target) const;
    // The root folder (of the root folders) holding `folder`, or null.
    const TNamedFolder* RootFolderOf(const std::string& folder) const;

    std::string root_ = "/";
    std::string rootName_;
    bool rootIsFolders_ = false;
    std::vector<TNamedFolder> rootFolders_;
    bool showFiles_ = false;
    std::string directory_;
    std::vector<Entry> entries_;
    std::vector<QTreeWidgetItem*> rows_;
    int itemIndex_ = -1;
    int directoryIndex_ = -1;
    int itemHeight_ = 16;
    int codeChange_ = 0;
};

// A mounted file system: its mount folder and the name shown for it.
struct TMountedFileSystem {
    std::string Folder;
    std::string Name;
};
// The mounted file systems of real storage, by mount folder.
std::vector<TMountedFileSystem> MountedFileSystems();
// The mount folder (of the given list) holding the folder: the longest one that contains it.
std::string MountFolderOf(const std::string& folder, const std::vector<TMountedFileSystem>& fileSystems);

class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* owner);
    const char* ClassName() const noexcept override { return "TDriveComboBox"; }

    // The mount folder of the chosen file system.
    std::string Drive() const;
    // Chooses the file system holding the folder; moves DirList there when it is another one.
    void SetDrive(const std::string& folder);
    TDirectoryListBox* DirList() const noexcept { return dirList_; }
    void SetDirList(TDirectoryListBox* value);
    // Lists the mounted file systems again.
    void Rescan();
    const std::vector<TMountedFileSystem>& FileSystems() const noexcept { return fileSystems_; }

    void Click() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void MoveDirList();
    std::vector<TMountedFileSystem> fileSystems_;
    TDirectoryListBox* dirList_ = nullptr;
};

void RegisterFileControlClasses();
