/*
 * Provides a folder list that shows the chain of folders from a root down to the current folder,
 * followed by that folder's subfolders and optionally its files, and a combo box of mounted file
 * systems that can move such a list. Every refill of the list goes through SetDirectory, which
 * normalises the target, checks it lies under the root, lists it, builds the Entry rows with
 * EntriesDownTo and hands them to Fill, which rebuilds the QTreeWidget with rows_ kept parallel to
 * entries_. The codeChange_ counter makes the tree's signal handlers ignore changes made by the
 * code itself, so only user actions raise Click or open a folder. RegisterFileControlClasses
 * publishes both classes' streamed properties once.
 */
#include "platform/gui/FileCtrl.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/ControlBridge.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GuiText.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QHeaderView>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder with "." and ".." resolved and no trailing "/", absolute.
std::string Normalised(const std::string& folder, const std::string& base)
{
    // A relative folder is joined to base, or to the working folder when base is empty; for
    // example "../b" with base "/home/a" becomes "/home/b". Normalising is lexical, so symbolic
    // links stay as written.
    fs::path path(folder);
    if (path.is_relative()) {
        path = fs::path(base.empty() ? fs::current_path().string() : base) / path;
    }
    std::string text = path.lexically_normal().string();
    // Trailing slashes go, "/tmp/" becoming "/tmp", but "/" itself is kept.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The visible subfolders of a folder, by name; throws EInOutError when it cannot be listed.
std::vector<std::string> Subfolders(const std::string& folder)
{
    std::error_code error;
    // With an error code, a path that cannot be checked counts as not a folder and reaches the
    // EInOutError.
    if (!fs::is_directory(folder, error)) {
        throw EInOutError("\"" + folder + "\" is not a folder.");
    }
    fs::directory_iterator entries(folder, error);
    if (error) {
        throw EInOutError("The folder \"" + folder + "\" cannot be read.");
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        // Names starting with '.' count as hidden; an entry whose kind cannot be read does not
        // count as a folder.
        if (!name.empty() && name[0] != '.' && entry.is_directory(kindError)) {
            names.push_back(name);
        }
    }
    // Order ignores case and breaks ties by bytes, so "b", "B", "a" sort as "a", "B", "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const QString left = ToQString(a);
        const QString right = ToQString(b);
        const int folded = QString::compare(left, right, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

// The visible files of a folder (anything that is not a folder), by name.
std::vector<std::string> Files(const std::string& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    std::vector<std::string> names;
    // An unreadable folder gives no files instead of an exception.
    if (error) {
        return names;
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code kindError;
        // An entry whose kind cannot be read counts as a file here.
        if (!name.empty() && name[0] != '.' && !entry.is_directory(kindError)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

// `folder` is `parent` or lies below it.
bool Within(const std::string& folder, const std::string& parent)
{
    // A match needs a '/' boundary, so "/home/ab" is not within "/home/a"; everything is within
    // "/".
    return parent == "/" || folder == parent ||
           (folder.size() > parent.size() && folder.compare(0, parent.size(), parent) == 0 && folder[parent.size()] == '/');
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TWinControl(owner, new QTreeWidget())
{
    SetTabStop(true);
    SetColor(clWindow);
    QTreeWidget* tree = TreeWidget();
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setIndentation(12);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selection changes made by the code are ignored; a user's change records the row's position
    // in rows_, or -1, and raises Click.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, SignalContext(), [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (codeChange_ > 0) {
            return;
        }
        const auto found = std::find(rows_.begin(), rows_.end(), item);
        itemIndex_ = found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
        RunUserHandler([this] { Click(); });
    });
    // Activation opens the activated folder; items that are not in rows_ are ignored.
    QObject::connect(tree, &QTreeWidget::itemActivated, SignalContext(), [this](QTreeWidgetItem* item, int) {
        if (codeChange_ > 0) {
            return;
        }
        const auto found = std::find(rows_.begin(), rows_.end(), item);
        if (found == rows_.end()) {
            return;
        }
        itemIndex_ = static_cast<int>(found - rows_.begin());
        RunUserHandler([this] { OpenCurrent(); });
    });
    // Start in the program's working folder, as a new list always has a folder.
    std::error_code error;
    // The error-code form reports failure instead of throwing, and the list then starts at "/".
    const std::string start = fs::current_path(error).string();
    try {
        // A working folder that cannot be listed falls back to "/".
        SetDirectory(error ? std::string("/") : start);
    } catch (const EInOutError&) {
        SetDirectory("/");
    }
}

TDirectoryListBox::~TDirectoryListBox() = default;

QTreeWidget* TDirectoryListBox::TreeWidget() const
{
    return static_cast<QTreeWidget*>(Widget());
}

void TDirectoryListBox::SetDirectory(const std::string& folder)
{
    std::vector<Entry> entries;
    std::string target;
    // At the top of a multi-root list, the named top item shows with each root folder one level
    // below it; row 0 is both the open folder and the selection.
    if (rootIsFolders_ && folder.empty()) {
        // The top item that is no folder: its folders.
        entries.push_back(Entry{std::string(), rootName_, 0});
        for (const TNamedFolder& rootFolder : rootFolders_) {
            entries.push_back(Entry{rootFolder.Folder, rootFolder.Name, 1});
        }
        // It is a change when the list was in a folder, was empty, or did not already show this
        // top item; OnChange is not raised while reading.
        const bool changed = !directory_.empty() || entries_.empty() || !entries_.front().Path.empty();
        Fill(std::string(), std::move(entries), 0);
        if (changed && !Reading() && OnChange) {
            OnChange(this);
        }
        return;
    }
    // A relative folder is resolved against the current one, or against the working folder at the
    // top of a multi-root list.
    target = Normalised(folder, directory_);
    // The check comes before listing, and its message names the root.
    if (!Contains(target)) {
        throw EInOutError("\"" + target + "\" lies outside \"" + (rootIsFolders_ ? rootName_ : root_) + "\".");
    }
    // Listing throws before any field changes, so a folder that cannot be read leaves the list as
    // it was.
    const std::vector<std::string> names = Subfolders(target);
    entries = EntriesDownTo(target);
    // The current folder is the last entry of the chain and its contents sit one level deeper;
    // with root "/home" and target "/home/a/b" the chain is /home, /home/a, /home/a/b, so
    // directoryIndex is 2 and the children get level 3.
    const int directoryIndex = static_cast<int>(entries.size()) - 1;
    const int level = directoryIndex + 1;
    // With an empty prefix the children of "/" get paths like "/x" instead of "//x".
    const std::string prefix = target == "/" ? std::string() : target;
    for (const std::string& name : names) {
        entries.push_back(Entry{prefix + "/" + name, name, level});
    }
    if (showFiles_) {
        for (const std::string& name : Files(target)) {
            entries.push_back(Entry{prefix + "/" + name, name, level, true});
        }
    }
    // Compared before Fill replaces directory_; Update empties directory_ first, so its refresh
    // also counts as a change.
    const bool changed = target != directory_;
    Fill(target, std::move(entries), directoryIndex);
    if (changed && !Reading() && OnChange) {
        OnChange(this);
    }
}

std::vector<TDirectoryListBox::Entry> TDirectoryListBox::EntriesDownTo(const std::string& target) const
{
    std::vector<Entry> entries;
    std::string base;
    if (rootIsFolders_) {
        // Not null here: SetDirectory has already checked Contains for this target.
        const TNamedFolder* rootFolder = RootFolderOf(target);
        entries.push_back(Entry{std::string(), rootName_, 0});
        entries.push_back(Entry{rootFolder->Folder, rootFolder->Name, 1});
        base = rootFolder->Folder;
    } else {
        // The top row is labelled with the root's name, or with its path when there is no name.
        entries.push_back(Entry{root_, rootName_.empty() ? root_ : rootName_, 0});
        base = root_;
    }
    std::string running = base == "/" ? std::string() : base;
    // Only the part below base becomes rows; base "/home" and target "/home/a/b" give "/home/a" at
    // level 1 and "/home/a/b" at level 2, each level being that row's index in the chain.
    const fs::path below = fs::path(target).lexically_relative(base);
    for (const fs::path& part : below) {
        // A target equal to base gives ".", which adds no rows.
        if (part.empty() || part == ".") continue;
        running += "/" + part.string();
        entries.push_back(Entry{running, part.string(), static_cast<int>(entries.size())});
    }
    return entries;
}

const TNamedFolder* TDirectoryListBox::RootFolderOf(const std::string& folder) const
{
    const TNamedFolder* best = nullptr;
    for (const TNamedFolder& rootFolder : rootFolders_) {
        // The longest containing root wins, so with roots "/data" and "/data/x" the folder
        // "/data/x/y" belongs to "/data/x".
        if (Within(folder, rootFolder.Folder) && (best == nullptr || rootFolder.Folder.size() > best->Folder.size())) {
            best = &rootFolder;
        }
    }
    return best;
}

bool TDirectoryListBox::Contains(const std::string& folder) const
{
    if (rootIsFolders_) {
        return RootFolderOf(folder) != nullptr;
    }
    return Within(folder, root_);
}

void TDirectoryListBox::SetRoot(const std::string& folder, const std::string& name)
{
    const std::string target = Normalised(folder, directory_);
    // Checked before any field changes, so a root that cannot be listed leaves the old root in
    // place.
    Subfolders(target);  // throws when it cannot be listed
    root_ = target;
    rootName_ = name;
    rootIsFolders_ = false;
    rootFolders_.clear();
    SetDirectory(target);
}

void TDirectoryListBox::SetRootFolders(const std::string& name, std::vector<TNamedFolder> folders)
{
    for (TNamedFolder& rootFolder : folders) {
        // Root folders are made absolute against "/".
        rootFolder.Folder = Normalised(rootFolder.Folder, "/");
    }
    root_.clear();
    rootName_ = name;
    rootIsFolders_ = true;
    rootFolders_ = std::move(folders);
    // With entries_ empty, the following SetDirectory always counts as a change and raises
    // OnChange.
    entries_.clear();
    SetDirectory(std::string());
}

void TDirectoryListBox::SetShowFiles(bool value)
{
    if (value == showFiles_) {
        return;
    }
    showFiles_ = value;
    try {
        // The list is read again with or without files; on a read failure the flag has still
        // changed.
        Update();
    } catch (const EInOutError&) {
        // A folder that can no longer be read keeps the items it showed.
    }
}

bool TDirectoryListBox::ItemIsFile(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return entries_[static_cast<size_t>(index)].IsFile;
}

void TDirectoryListBox::Fill(const std::string& folder, std::vector<Entry> entries, int directoryIndex)
{
    // While TCodeChange holds codeChange_, the signals from clearing and filling the tree are
    // ignored by the handlers set up in the constructor.
    TCodeChange change(codeChange_);
    directory_ = folder;
    entries_ = std::move(entries);
    directoryIndex_ = directoryIndex;
    QTreeWidget* tree = TreeWidget();
    tree->clear();
    rows_.clear();
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QTreeWidgetItem* parent = nullptr;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Rows up to directoryIndex_ form the open chain, each becoming the parent of the next, so
        // every row after it is a child of the current folder; chain rows get the open icon,
        // subfolders the closed one and files the file icon.
        const bool opened = static_cast<int>(i) <= directoryIndex_;
        auto* item = parent == nullptr ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parent);
        item->setText(0, ToQString(entries_[i].Name));
        item->setIcon(0, entries_[i].IsFile ? file : opened ? open : closed);
        item->setSizeHint(0, QSize(0, itemHeight_));
        rows_.push_back(item);
        if (opened) {
            parent = item;
        }
    }
    // Users cannot expand items, so everything is expanded here.
    tree->expandAll();
    SelectRow(directoryIndex_);
}

void TDirectoryListBox::SelectRow(int index)
{
    TCodeChange change(codeChange_);
    // An out-of-range index clears the selection and stores -1.
    itemIndex_ = index >= 0 && index < Count() ? index : -1;
    QTreeWidget* tree = TreeWidget();
    if (itemIndex_ < 0) {
        tree->setCurrentItem(nullptr);
        tree->clearSelection();
        return;
    }
    tree->setCurrentItem(rows_[static_cast<size_t>(itemIndex_)]);
    tree->scrollToItem(rows_[static_cast<size_t>(itemIndex_)]);
}

std::string TDirectoryListBox::Drive() const
{
    // At the top of a multi-root list directory_ is empty, which gives "/".
    return MountFolderOf(directory_, MountedFileSystems());
}

void TDirectoryListBox::SetDrive(const std::string& mountFolder)
{
    // The list moves only when the mount differs, so choosing the mount it is already on keeps the
    // current subfolder.
    if (MountFolderOf(directory_, MountedFileSystems()) != Normalised(mountFolder, "/")) {
        SetDirectory(mountFolder);
    }
}

void TDirectoryListBox::Update()
{
    const int selected = itemIndex_;
    // The selected row's path is remembered so the same entry can be selected again after listing;
    // if it has gone, Fill's selection of the current folder stays.
    const std::string selectedPath = selected >= 0 ? GetItemPath(selected) : std::string();
    const std::string folder = directory_;
    directory_.clear();  // read again even though the folder stays
    try {
        SetDirectory(folder);
    } catch (const EInOutError&) {
        // On failure the list keeps naming its folder and the error goes on to the caller.
        directory_ = folder;
        throw;
    }
    for (int i = 0; i < Count(); ++i) {
        if (entries_[static_cast<size_t>(i)].Path == selectedPath) {
            SelectRow(i);
        }
    }
}

std::string TDirectoryListBox::Items(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return entries_[static_cast<size_t>(index)].Name;
}

std::string TDirectoryListBox::GetItemPath(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return entries_[static_cast<size_t>(index)].Path;
}

void TDirectoryListBox::SetItemIndex(int value)
{
    SelectRow(value);
}

void TDirectoryListBox::OpenCurrent()
{
    // Files and an empty selection open nothing.
    if (itemIndex_ < 0 || entries_[static_cast<size_t>(itemIndex_)].IsFile) {
        return;
    }
    const std::string folder = GetItemPath(itemIndex_);
    try {
        SetDirectory(folder);
    } catch (const EInOutError& error) {
        // Without OnOpenError the error goes on to the caller.
        if (!OnOpenError) {
            throw;
        }
        OnOpenError(folder, error.Message());
    }
}

void TDirectoryListBox::SetItemHeight(int value)
{
    // Height is at least 1; existing rows change at once and Fill uses the value for new rows.
    itemHeight_ = std::max(value, 1);
    for (QTreeWidgetItem* row : rows_) {
        row->setSizeHint(0, QSize(0, itemHeight_));
    }
}

// ---------------------------------------------------------------------------------------------

std::vector<TMountedFileSystem> MountedFileSystems()
{
    std::vector<TMountedFileSystem> fileSystems;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are left out.
        if (!storage.isValid() || !storage.isReady()) {
            continue;
        }
        TMountedFileSystem fileSystem;
        fileSystem.Folder = FromQString(storage.rootPath());
        const std::string name = FromQString(storage.name());
        const std::string type = FromQString(QString::fromLatin1(storage.fileSystemType()));
        // The label is the mount folder followed by the volume name in brackets, or by the file
        // system type when the volume has no name.
        fileSystem.Name = fileSystem.Folder + " [" + (name.empty() ? type : name) + "]";
        fileSystems.push_back(std::move(fileSystem));
    }
    // "/" is always listed, so any folder has a mount entry.
    if (std::none_of(fileSystems.begin(), fileSystems.end(), [](const TMountedFileSystem& f) { return f.Folder == "/"; })) {
        fileSystems.push_back(TMountedFileSystem{"/", "/"});
    }
    std::sort(fileSystems.begin(), fileSystems.end(),
              [](const TMountedFileSystem& a, const TMountedFileSystem& b) { return a.Folder < b.Folder; });
    // After sorting by folder, entries with the same folder collapse to one; std::sort is not
    // stable, so which of the duplicates stays is unspecified.
    fileSystems.erase(std::unique(fileSystems.begin(), fileSystems.end(),
                                  [](const TMountedFileSystem& a, const TMountedFileSystem& b) { return a.Folder == b.Folder; }),
                      fileSystems.end());
    return fileSystems;
}

std::string MountFolderOf(const std::string& folder, const std::vector<TMountedFileSystem>& fileSystems)
{
    // The longest mount folder containing the folder wins over "/"; with mounts "/", "/mnt" and
    // "/mnt/usb", "/mnt/usb/docs" gives "/mnt/usb". An empty folder gives "/".
    std::string best = "/";
    for (const TMountedFileSystem& fileSystem : fileSystems) {
        const std::string& mount = fileSystem.Folder;
        const bool inside = mount == "/" || folder == mount ||
                            (folder.size() > mount.size() && folder.compare(0, mount.size(), mount) == 0 && folder[mount.size()] == '/');
        if (inside && mount.size() > best.size()) {
            best = mount;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TComponent* owner) : TComboBox(owner)
{
    // The box only offers a fixed list of choices, filled by Rescan.
    SetStyle(TComboBoxStyle::csDropDownList);
    Rescan();
}

void TDriveComboBox::Rescan()
{
    // The mount selected before the rescan is read first, so it can be selected again; on the
    // first scan nothing is selected and the working folder's mount is used.
    const std::string drive = Drive();
    fileSystems_ = MountedFileSystems();
    Items().BeginUpdate();
    Items().Clear();
    for (const TMountedFileSystem& fileSystem : fileSystems_) {
        Items().Add(fileSystem.Name);
    }
    Items().EndUpdate();
    std::error_code error;
    // If the working folder cannot be read, the empty path it gives maps to "/".
    SetDrive(drive.empty() ? fs::current_path(error).string() : drive);
}

std::string TDriveComboBox::Drive() const
{
    const int index = ItemIndex();
    return index >= 0 && index < static_cast<int>(fileSystems_.size()) ? fileSystems_[static_cast<size_t>(index)].Folder
                                                                        : std::string();
}

void TDriveComboBox::SetDrive(const std::string& folder)
{
    const std::string mount = MountFolderOf(folder, fileSystems_);
    // "/" is always in the list, so after a rescan some item matches.
    for (size_t i = 0; i < fileSystems_.size(); ++i) {
        if (fileSystems_[i].Folder == mount) {
            SetItemIndex(static_cast<int>(i));
        }
    }
    MoveDirList();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* value)
{
    // The free notification lets Notification forget the list when it is freed.
    if (dirList_ != nullptr) {
        dirList_->RemoveFreeNotification(this);
    }
    dirList_ = value;
    if (dirList_ != nullptr) {
        dirList_->FreeNotification(this);
    }
}

void TDriveComboBox::MoveDirList()
{
    // Nothing moves while reading, without a linked list, or with nothing selected.
    if (dirList_ == nullptr || Reading() || Drive().empty()) {
        return;
    }
    try {
        dirList_->SetDrive(Drive());
    } catch (const EInOutError&) {
        // A file system that cannot be listed leaves the folder list where it was.
    }
}

void TDriveComboBox::Click()
{
    // The list moves before TComboBox::Click, so anything that click triggers sees the new folder.
    MoveDirList();
    TComboBox::Click();
}

void TDriveComboBox::Notification(TComponent* component, TOperation operation)
{
    TComboBox::Notification(component, operation);
    // Forgets the linked list once it is removed, so MoveDirList stops using it.
    if (operation == TOperation::opRemove && component == dirList_) {
        dirList_ = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

void RegisterFileControlClasses()
{
    // The static initialiser registers both classes only once, however often this function is
    // called; ItemHeight is registered with 16 as its default.
    static const bool registered = [] {
        TClassRegistration<TDirectoryListBox, TWinControl>("TDirectoryListBox")
            .Component()
            .Integer("ItemHeight", &TDirectoryListBox::ItemHeight, &TDirectoryListBox::SetItemHeight, 16)
            .Event("OnChange", &TDirectoryListBox::OnChange);
        TClassRegistration<TDriveComboBox, TComboBox>("TDriveComboBox")
            .Component()
            .Reference("DirList", &TDriveComboBox::DirList, &TDriveComboBox::SetDirList);
        return true;
    }();
    (void)registered;
}
