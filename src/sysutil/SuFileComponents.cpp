/*
 * Implements two components: a file operation that copies, moves, renames or deletes the entries
 * listed in FileList, and a file association that stores an extension's type and commands as a
 * MIME package file and a desktop entry in the user's data folder. TSuFileOperation::Execute
 * expands each line (wildcards, source=destination pairs) into jobs, asks before deleting, shows a
 * progress form, and passes each job to ProcessOne. ProcessOne chooses between Transfer, Replace
 * and Merge, which recurse through folders one entry at a time and check for Cancel through
 * GoesOn. Report shows an error box (unless fofNoErrorUI), calls OnError and returns false;
 * replaceAll_ and cancelled_ are per-run state reset by Execute. TSuFileAssociation reloads itself
 * through Read when Extension changes, and Apply writes after each property change unless ReadOnly
 * is set or loading is under way.
 */
#include "sysutil/SuFileComponents.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TempFiles.h"
#include "platform/rtl/Trash.h"
#include "platform/gui/GuiText.h"
#include "sysutil/SuSysUtils.h"
#include "sysutil/SuVclUtils.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

// ---- TSuFileOperation ---------------------------------------------------------------------

namespace {

bool HasWildcard(const std::string& name)
{
    // Any '*' or '?' makes the name a mask; only the last path component is checked, so folders in
    // the path are never expanded.
    return name.find_first_of("*?") != std::string::npos;
}

std::string SystemText(int error)
{
    // An error of 0 is reported with EIO's text, so a call made when errno was never set still
    // yields a message.
    return std::strerror(error != 0 ? error : EIO);
}

// "name.ext" split into "name" and ".ext" (a leading dot belongs to the name).
std::pair<std::string, std::string> SplitName(const std::string& name)
{
    // Splits at the last dot: "archive.tar.gz" gives "archive.tar" and ".gz", and ".bashrc" keeps
    // its dot in the name with an empty extension.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {name, std::string()};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// The destination of a source=destination pair: made absolute against the destination
// folder, then its missing or wildcard name and extension taken from the source.
std::string CompleteDestination(const std::string& destFolder, std::string destination, const std::string& source)
{
    if (destination.empty() || destination.front() != '/') {
        destination = IncludeTrailingPathDelimiter(destFolder) + destination;
    }
    std::string reduced;
    for (char c : destination) {
        // Runs of '/' are collapsed to one, so "sub//name" becomes "sub/name".
        if (!(c == '/' && !reduced.empty() && reduced.back() == '/')) {
            reduced += c;
        }
    }
    const std::string folder = ExtractFilePath(reduced);
    const auto [sourceBase, sourceExt] = SplitName(ExtractFileName(source));
    auto [base, ext] = SplitName(ExtractFileName(reduced));
    // An empty name (for example a destination ending in '/') or "*" takes the source's name; an
    // empty extension or ".*" takes the source's extension.
    if (base.empty() || base == "*") {
        base = sourceBase;
    }
    if (ext.empty() || ext == ".*") {
        ext = sourceExt;
    }
    return folder + base + ext;
}

// The files (and, unless `filesOnly`, folders) a source names: itself, or what its wildcard
// name matches in its folder, in name order.
std::vector<std::string> ExpandSource(const std::string& source, bool filesOnly)
{
    // A plain name is returned as it is, even when nothing exists under it; Execute checks
    // existence afterwards.
    if (!HasWildcard(ExtractFileName(source))) {
        return {source};
    }
    std::string folder = ExtractFilePath(source);
    const std::string mask = ExtractFileName(source);
    std::vector<std::string> matches;
    std::error_code error;
    // The error_code overload makes an unreadable folder yield no matches instead of throwing. An
    // empty folder part searches "." but keeps the matches relative.
    for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!MatchesMask(name, mask)) {
            continue;
        }
        std::error_code kindError;
        // is_regular_file follows links, so a link to a file matches; folders match only when
        // filesOnly is false.
        if (entry.is_regular_file(kindError) || (!filesOnly && entry.is_directory(kindError))) {
            matches.push_back(folder + name);
        }
    }
    // Sorted, so the jobs come in a stable name order regardless of the directory's listing order.
    std::sort(matches.begin(), matches.end());
    return matches;
}

// "name (2).ext", "name (3).ext", ... beside `target`: the first that does not exist.
std::string CollisionName(const std::string& target)
{
    const std::string folder = ExtractFilePath(target);
    const auto [base, ext] = SplitName(ExtractFileName(target));
    // The search starts at 2 and stops at the first free name: "/d/a.txt" gives "/d/a (2).txt"
    // first. symlink_status counts a dangling link as taken.
    for (int number = 2;; ++number) {
        std::string candidate = folder + base + " (" + std::to_string(number) + ")" + ext;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(path, error));
}

// A folder itself, not a link to one.
bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

bool IsLink(const std::string& path)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// The absolute name of an entry with the links of the folders above it resolved; the entry
// itself is not followed when it is a link.
fs::path EntryPath(const std::string& name)
{
    std::error_code error;
    // The trailing delimiter is removed first, so "dir/" names the entry "dir"; a path ending in
    // "." or ".." is resolved whole.
    const fs::path path = fs::absolute(ExcludeTrailingPathDelimiter(name), error);
    const fs::path file = path.filename();
    if (file.empty() || file == "." || file == "..") {
        return fs::weakly_canonical(path, error);
    }
    // Only the parent is resolved and the last component is kept as written, so a link is compared
    // by its own location and not by its target.
    return fs::weakly_canonical(path.parent_path(), error) / file;
}

// True when putting `source` in the place of the existing `destination` would replace a file
// by itself: `destination` is the same entry, another name of the same file, or the file that
// the link `source` leads to (a link at the destination is an entry of its own).
bool ReplacesItself(const std::string& source, const std::string& destination)
{
    std::error_code error;
    // fs::equivalent follows links; it is skipped when the destination is a link, so a link at the
    // destination is replaced instead of being reported as the same file.
    return SameFileEntry(source, destination) || (!IsLink(destination) && fs::equivalent(source, destination, error));
}

// True when the entry `path` lies inside the folder `folder`.
bool LiesInside(const std::string& path, const std::string& folder)
{
    const fs::path inner = EntryPath(path);
    const fs::path outer = EntryPath(folder);
    // A component-wise prefix test: folder "/a/b" contains "/a/b/c" but not "/a/bc", and not
    // "/a/b" itself (innerAt would be at the end).
    const auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outerEnd == outer.end() && innerAt != inner.end();
}

// What an entry is, in words: a link is taken as itself.
std::string KindOf(const std::string& path)
{
    // Checks for a folder first with symlink_status, so a link to a folder is called a "link".
    return IsFolder(path) ? "folder" : IsLink(path) ? "link" : "file";
}

std::string MissingText(const std::string& path)
{
    return "Cannot find \"" + path + "\": " + SystemText(ENOENT);
}

// Copies the link `source` itself to `destination`. What stands there (a file or a link) is
// replaced in one step: the copy is made beside it and renamed over it.
std::error_code CopyLink(const std::string& source, const std::string& destination, bool replacing)
{
    std::error_code error;
    // Without replacing, copy_symlink is used directly; it fails if something already stands at
    // the destination.
    if (!replacing) {
        fs::copy_symlink(source, destination, error);
        return error;
    }
    // The link's stored text is read and reused as it is, without being resolved.
    const fs::path leadsTo = fs::read_symlink(source, error);
    if (error) {
        return error;
    }
    const std::string folder = ExtractFilePath(destination);
    std::string temporary;
    // Up to 11 tries (attempts 0 to 10) when another entry takes the free name between its removal
    // and the link's creation.
    for (int attempt = 0; temporary.empty(); ++attempt) {
        // A free name (made as a file), taken by the link; another one when it was taken meanwhile.
        const std::string name = GetTempFileName(folder.empty() ? "./" : folder, "lnk");
        if (name.empty()) {
            return std::error_code(errno, std::generic_category());
        }
        // The placeholder file is removed so that create_symlink can take its name.
        fs::remove(name, error);
        fs::create_symlink(leadsTo, name, error);
        if (!error) {
            temporary = name;
        } else if (error != std::errc::file_exists || attempt == 10) {
            return error;
        }
    }
    // rename replaces the destination in one step; on failure, the temporary link is removed and
    // errno's error is returned.
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

}  // namespace

void TSuFileOperation::RegisterClass()
{
    static const bool registered = [] {
        // The flag names follow the enum's bit order; Options is stored as those bits.
        RegisterEnum<TSuFileOperationType>("TSuFileOperationType", {"fotCopy", "fotDelete", "fotMove", "fotRename"});
        RegisterEnum<TSuFileOperationFlag>("TSuFileOperationFlag",
                                           {"fofAllowUndo", "fofFilesOnly", "fofNoConfirmation", "fofNoConfirmMkDir",
                                            "fofNoErrorUI", "fofRenameCollision", "fofSilent", "fofSimpleProgress"});
        // The defaults are: to the trash, files only, and renaming on collision.
        constexpr TSuFileOperationFlags defaults{TSuFileOperationFlag::fofAllowUndo, TSuFileOperationFlag::fofFilesOnly,
                                                 TSuFileOperationFlag::fofRenameCollision};
        using T = TSuFileOperation;
        TClassRegistration<T, TSuComponent>("TSuFileOperation")
            .Component()
            .Strings("FileList", &T::FileList)
            .String("DestFolder", &T::DestFolder, &T::SetDestFolder)
            .String("ProgressTitle", &T::ProgressTitle, &T::SetProgressTitle)
            .Enum("Operation", &T::Operation, &T::SetOperation, TSuFileOperationType::fotCopy)
            .Set<TSuFileOperationFlag>(
                "Options", [](const T& o) { return uint64_t{o.Options().Bits()}; },
                [](T& o, uint64_t bits) {
                    TSuFileOperationFlags flags;
                    // Only bits 0 to 7, one per flag name, are read; any higher bits are ignored.
                    for (unsigned bit = 0; bit < 8; ++bit) {
                        if ((bits >> bit) & 1) {
                            flags.Include(static_cast<TSuFileOperationFlag>(bit));
                        }
                    }
                    o.SetOptions(flags);
                }, defaults.Bits())
            .Event("OnError", &T::OnError);
        return true;
    }();
    (void)registered;
}

namespace {

// One file (or folder) of a run: where it goes, or the line of FileList that named nothing.
struct TFileJob {
    // The entry to process, or the FileList text that matched nothing.
    std::string Source;
    // A full destination path, or a folder when TargetIsFolder is set; empty for deletions and for
    // missing entries.
    std::string Target;
    bool TargetIsFolder = false;
    // Set for a line that named nothing; ProcessOne reports it when its turn comes, so errors
    // appear in list order.
    bool Missing = false;
};

// What the progress window says of a file, and the caption of an error box, per operation.
const char* ProgressVerb(TSuFileOperationType operation)
{
    switch (operation) {
    case TSuFileOperationType::fotCopy: return "Copying";
    case TSuFileOperationType::fotDelete: return "Deleting";
    case TSuFileOperationType::fotMove: return "Moving";
    case TSuFileOperationType::fotRename: return "Renaming";
    }
    return "";
}

const char* ErrorCaption(TSuFileOperationType operation)
{
    switch (operation) {
    case TSuFileOperationType::fotCopy: return "Error Copying";
    case TSuFileOperationType::fotDelete: return "Error Deleting";
    case TSuFileOperationType::fotMove: return "Error Moving";
    case TSuFileOperationType::fotRename: return "Error Renaming";
    }
    return "";
}

constexpr const char* kCancelledText = "The operation was cancelled by the user.";

}  // namespace

bool TSuFileOperation::Report(const std::string& text)
{
    // The box is shown unless fofNoErrorUI is set; OnError runs in either case.
    if (!options_.Contains(TSuFileOperationFlag::fofNoErrorUI)) {
        ShowMessageBox(ErrorCaption(operation_), text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, OwnerWindow());
    }
    bool handled = false;
    if (OnError) {
        OnError(this, text, handled);
    }
    // Always false, so callers can return Report(...) directly as their failure.
    return false;
}

bool TSuFileOperation::Asks(TSuFileOperationFlag withoutAsking) const
{
    // A question is asked only when neither its own suppressing flag nor fofNoConfirmation is set;
    // for deletion, Execute passes fofNoConfirmation itself, so that flag alone decides.
    return !options_.Contains(withoutAsking) && !options_.Contains(TSuFileOperationFlag::fofNoConfirmation);
}

bool TSuFileOperation::Execute()
{
    // An empty list returns false without calling OnError.
    if (fileList_.Count() == 0) {
        return false;
    }
    // If any line contains '=', every line containing '=' is split into source and destination. A
    // line without '=' then gets an empty destination, which CompleteDestination turns into
    // DestFolder plus the source's name.
    bool pairs = false;
    for (int i = 0; i < fileList_.Count(); ++i) {
        pairs = pairs || fileList_[i].find('=') != std::string::npos;
    }
    // Every file first, so that the progress can count them.
    const bool filesOnly = options_.Contains(TSuFileOperationFlag::fofFilesOnly);
    std::vector<TFileJob> jobs;
    for (int i = 0; i < fileList_.Count(); ++i) {
        const std::string line = fileList_[i];
        const auto equals = line.find('=');
        const std::string source = pairs && equals != std::string::npos ? line.substr(0, equals) : line;
        const std::string destination = pairs && equals != std::string::npos ? line.substr(equals + 1) : std::string();
        const std::vector<std::string> items = ExpandSource(source, filesOnly);
        // Nothing matched, or the single plain name does not exist: the line becomes one Missing
        // job.
        if (items.empty() || (items.size() == 1 && !Exists(items.front()))) {
            jobs.push_back({source, std::string(), false, true});
            continue;
        }
        for (const std::string& item : items) {
            // Deletion ignores destinations entirely.
            if (operation_ == TSuFileOperationType::fotDelete) {
                jobs.push_back({item, std::string(), false, false});
            } else if (pairs) {
                jobs.push_back({item, CompleteDestination(destFolder_, destination, item), false, false});
            } else if (operation_ == TSuFileOperationType::fotRename) {
                // A rename without pairs uses DestFolder as the new name, absolute or relative to
                // the item's folder: item "/d/a.txt" with DestFolder "b.txt" gives "/d/b.txt".
                const std::string target = !destFolder_.empty() && destFolder_.front() == '/'
                                               ? destFolder_
                                               : ExtractFilePath(item) + destFolder_;
                jobs.push_back({item, target, false, false});
            } else {
                // Copying or moving without pairs puts every item into DestFolder.
                jobs.push_back({item, destFolder_, true, false});
            }
        }
    }

    // Per-run state: a "Yes to All" or a Cancel from a previous run does not carry over.
    replaceAll_ = false;
    cancelled_ = false;
    if (operation_ == TSuFileOperationType::fotDelete && Asks(TSuFileOperationFlag::fofNoConfirmation)) {
        std::vector<std::string> items;
        for (const TFileJob& job : jobs) {
            if (!job.Missing) {
                items.push_back(job.Source);
            }
        }
        // Only existing items are listed; when every line is missing, no question is asked, and
        // the loop reports each one.
        if (!items.empty() && !ConfirmDelete(items)) {
            // Declining leaves everything untouched, calls OnError with the cancel text, and
            // returns false.
            return ReportCancelled();
        }
    }
    if (!options_.Contains(TSuFileOperationFlag::fofSilent)) {
        // Without fofSilent a progress form is shown; its count includes the Missing jobs.
        progress_ = std::make_unique<TSuFileProgressForm>(nullptr);
        progress_->SetPopupParent(OwnerWindow());
        progress_->Start(progressTitle_.empty() ? ProgressVerb(operation_) : progressTitle_, static_cast<int>(jobs.size()));
        progress_->Show();
    }
    bool success = true;
    // The loop stops once cancelled_ is set, whether by the progress form's Cancel or by declining
    // a folder creation or a replacement.
    for (std::size_t done = 0; done < jobs.size() && !cancelled_; ++done) {
        const TFileJob& job = jobs[done];
        if (progress_ != nullptr) {
            // With fofSimpleProgress the item text is left empty and only the position advances.
            const bool names = !options_.Contains(TSuFileOperationFlag::fofSimpleProgress);
            progress_->ShowItem(names ? std::string(ProgressVerb(operation_)) + " " +
                                            ExtractFileName(ExcludeTrailingPathDelimiter(job.Source))
                                      : std::string(),
                                static_cast<int>(done));
            if (Application != nullptr) {
                Application->ProcessMessages();  // paint the window before the work goes on
            }
        }
        // ProcessOne is called before && so that every job runs even after an earlier one has
        // failed.
        success = ProcessOne(job.Source, job.Target, job.TargetIsFolder) && success;
        GoesOn();  // a press of Cancel ends the run here, once this item is done
    }
    progress_.reset();
    if (cancelled_) {
        // A cancelled run returns false even when every item done so far succeeded.
        return ReportCancelled();
    }
    return success;
}

TCustomForm* TSuFileOperation::OwnerWindow() const
{
    // The owner's form becomes the parent of the boxes; it is null when the owner is not a
    // TWinControl.
    const auto* control = dynamic_cast<const TWinControl*>(Owner());
    return control != nullptr ? control->ParentForm() : nullptr;
}

bool TSuFileOperation::ReportCancelled()
{
    // A cancel is told only to OnError; no box is shown.
    bool handled = false;
    if (OnError) {
        OnError(this, kCancelledText, handled);
    }
    return false;
}

bool TSuFileOperation::GoesOn()
{
    // Without a progress form (fofSilent), cancellation can come only from the dialogs.
    if (progress_ != nullptr) {
        if (Application != nullptr) {
            // Handles pending events, so a click on Cancel is registered before the check.
            Application->ProcessMessages();
        }
        if (progress_->CancelPressed()) {
            cancelled_ = true;
        }
    }
    return !cancelled_;
}

bool TSuFileOperation::ConfirmDelete(const std::vector<std::string>& items)
{
    // The wording and the box type depend on whether deleted items go to the trash.
    const bool toTrash = options_.Contains(TSuFileOperationFlag::fofAllowUndo);
    std::string caption = "Delete Items";
    std::string text;
    // A single item is named in the question; several are counted, so three items give "these 3
    // items".
    if (items.size() == 1) {
        caption = IsFolder(items.front()) ? "Delete Folder" : "Delete File";
        text = toTrash ? "Are you sure you want to move \"" + items.front() + "\" to the trash?"
                       : "Are you sure you want to permanently delete \"" + items.front() + "\"?";
    } else {
        const std::string count = std::to_string(items.size());
        text = toTrash ? "Are you sure you want to move these " + count + " items to the trash?"
                       : "Are you sure you want to permanently delete these " + count + " items?";
    }
    // What cannot be undone is asked as a warning.
    return ShowMessageBox(caption, text, toTrash ? TMsgDlgType::mtConfirmation : TMsgDlgType::mtWarning,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, OwnerWindow()) == TModalResult::mrYes;
}

bool TSuFileOperation::MakeFolder(const std::string& folder, const std::string& source)
{
    // An existing folder needs neither a question nor creation.
    if (DirectoryExists(folder)) {
        return true;
    }
    if (Asks(TSuFileOperationFlag::fofNoConfirmMkDir)) {
        const TModalResult answer = ShowMessageBox(
            "Create Folder",
            "The folder \"" + ExcludeTrailingPathDelimiter(folder) + "\" does not exist.\n\nDo you want to create it?",
            TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, OwnerWindow());
        if (answer != TModalResult::mrYes) {
            // Declining cancels the whole run, not only this item.
            cancelled_ = true;
            return false;
        }
    }
    // ForceDirectories also creates any missing intermediate folders; errno is read right after it
    // fails.
    if (!ForceDirectories(folder)) {
        return Report("Cannot create the folder \"" + folder + "\" for \"" + source + "\": " + SystemText(errno));
    }
    return true;
}

bool TSuFileOperation::MayReplace(const std::string& destination, const std::string& source)
{
    // After "Yes to All", every later replacement in this run is made without asking.
    if (replaceAll_ || !Asks(TSuFileOperationFlag::fofNoConfirmation)) {
        return true;
    }
    const TModalResult answer = ShowMessageBox(
        "Replace File",
        "\"" + destination + "\" already exists.\n\nDo you want to replace it with \"" + source + "\"?",
        TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
        OwnerWindow());
    switch (answer) {
    case TModalResult::mrYesToAll: replaceAll_ = true; return true;
    case TModalResult::mrYes: return true;
    case TModalResult::mrNo: return false;
    // Cancel, or closing the box, cancels the whole run.
    default: cancelled_ = true; return false;
    }
}

bool TSuFileOperation::ProcessOne(const std::string& source, const std::string& target, bool targetIsFolder)
{
    if (!Exists(source)) {
        // Named by nothing, or gone since the list was made (an item listed twice, say).
        return Report(MissingText(source));
    }
    std::error_code error;
    if (operation_ == TSuFileOperationType::fotDelete) {
        // With fofAllowUndo the entry goes to the trash; otherwise remove_all deletes it, and a
        // folder's contents with it.
        if (options_.Contains(TSuFileOperationFlag::fofAllowUndo)) {
            if (!MoveToTrash(source)) {
                return Report("Cannot move \"" + source + "\" to the trash: " + SystemText(errno));
            }
            return true;
        }
        fs::remove_all(source, error);
        return error ? Report("Cannot delete \"" + source + "\": " + error.message()) : true;
    }
    std::string destination = target;
    if (targetIsFolder) {
        // Copying or moving without pairs and with an empty DestFolder has no target folder.
        if (target.empty()) {
            return Report("No destination folder for \"" + source + "\"");
        }
        if (!MakeFolder(target, source)) {
            return false;
        }
        // The trailing delimiter is removed first, so the source "dir/" yields the name "dir".
        destination = IncludeTrailingPathDelimiter(target) + ExtractFileName(ExcludeTrailingPathDelimiter(source));
    } else if (const std::string folder = ExtractFilePath(destination); !folder.empty() && !MakeFolder(folder, source)) {
        return false;
    }
    // A link at the destination is an entry of its own, as for the system's rename: a move onto
    // the source's own entry has nothing to do, a link to the source is replaced.
    const bool sameEntry =
        ExpandFileName(destination) == ExpandFileName(source) || EntryPath(destination) == EntryPath(source);
    // A copy onto its own entry goes on: with fofRenameCollision, copying "a.txt" to "./a.txt"
    // makes "a (2).txt"; otherwise it is reported as over itself.
    if (sameEntry && operation_ != TSuFileOperationType::fotCopy) {
        return true;
    }
    // A copy reads the file that a link given as the source leads to; a moved link would stand
    // in the place of the file it leads to; a move onto another name of the file would leave
    // both names (the system's rename does nothing there).
    const bool overItself = sameEntry || ReplacesItself(source, destination);
    // A folder copied or moved into itself or one of its subfolders is refused before anything is
    // created.
    if (!overItself && IsFolder(source) && LiesInside(destination, source)) {
        // It would go on copying what it has just copied.
        return Report(std::string("Cannot ") + Verb() + " \"" + source + "\" into a folder inside it");
    }
    // A free destination needs no question.
    if (!Exists(destination)) {
        return Transfer(source, destination, false, false);
    }
    // Renaming on collision takes precedence over both the over-itself check and replacing.
    if (options_.Contains(TSuFileOperationFlag::fofRenameCollision)) {
        return Transfer(source, CollisionName(destination), false, false);
    }
    if (overItself) {
        return ReportOverItself(source);
    }
    // For example, "/a/b/c" placed onto "/a/b" would replace the folder that holds the source.
    if (LiesInside(source, destination)) {
        return Report(std::string("Cannot ") + Verb() + " \"" + source + "\" onto \"" + destination +
                      "\", the folder that holds it");
    }
    // At the top level links are not kept: a link named directly to a file is copied as the file
    // it leads to.
    return Replace(source, destination, false);
}

bool TSuFileOperation::ReportOverItself(const std::string& source)
{
    // Replacing a file by a copy of itself would first remove the only copy.
    return Report(std::string("Cannot ") + Verb() + " \"" + source + "\" over itself");
}

const char* TSuFileOperation::Verb() const
{
    // Deletion never reaches here; any operation other than copy and move reads "rename".
    return operation_ == TSuFileOperationType::fotCopy ? "copy" : operation_ == TSuFileOperationType::fotMove ? "move" : "rename";
}

bool TSuFileOperation::Replace(const std::string& source, const std::string& destination, bool keepLinks)
{
    const bool folder = IsFolder(source);
    // A folder and a non-folder are never replaced by each other; IsFolder does not follow links,
    // so a link to a folder counts as a non-folder.
    if (folder != IsFolder(destination)) {
        return Report("Cannot replace the " + KindOf(destination) + " \"" + destination + "\" with the " + KindOf(source) +
                      " \"" + source + "\"");
    }
    if (folder) {
        // Folders are merged entry by entry without a question; each file inside is asked about on
        // its own.
        return Merge(source, destination);
    }
    if (!MayReplace(destination, source)) {
        // A "No" is not a failure; a Cancel also returns true here, but the cancelled_ flag it
        // sets ends the run.
        return true;  // left as it is, as the user said
    }
    return Transfer(source, destination, true, keepLinks);
}

bool TSuFileOperation::Transfer(const std::string& source, const std::string& destination, bool replacing, bool keepLinks)
{
    auto failed = [&](const std::string& reason) {
        return Report(std::string("Cannot ") + Verb() + " \"" + source + "\" to \"" + destination + "\": " + reason);
    };
    const bool folder = IsFolder(source);
    // A link is copied as a link inside a merge (keepLinks), or when it leads to a folder, because
    // DirectoryExists follows the link.
    const bool link = IsLink(source) && (keepLinks || DirectoryExists(source));
    // What is replaced is a file or a link, never a folder: the new item takes its place in one
    // step, so it goes only once the new one stands there.
    if (operation_ != TSuFileOperationType::fotCopy) {
        // A move or rename tries rename first, which also replaces an existing file or link in one
        // step.
        if (std::rename(source.c_str(), destination.c_str()) == 0) {
            return true;
        }
        // Only a cross-device error (EXDEV) falls back to copy-and-remove; every other error is
        // reported.
        if (errno != EXDEV) {
            return failed(SystemText(errno));
        }
    }
    // A copy, or a move to another file system: copied, then the source removed.
    std::error_code error;
    if (folder) {
        // One file at a time, so that Cancel is taken between files and a move leaves every
        // file whole on one side.
        fs::create_directory(destination, source, error);
        return error ? failed(error.message()) : Merge(source, destination);
    }
    if (link) {
        error = CopyLink(source, destination, replacing);
    } else if (!CopyFile(source, destination, !replacing)) {
        error = std::error_code(errno, std::generic_category());
    }
    // The source is removed only after the copy succeeded, so a move whose copy failed keeps its
    // source.
    if (!error && operation_ != TSuFileOperationType::fotCopy) {
        fs::remove(source, error);
    }
    return error ? failed(error.message()) : true;
}

bool TSuFileOperation::Merge(const std::string& source, const std::string& destination)
{
    std::error_code error;
    std::vector<std::string> names;
    // All names are read first and then sorted, so entries created during the loop are not visited
    // and the order is stable.
    for (const auto& entry : fs::directory_iterator(source, error)) {
        names.push_back(entry.path().filename().string());
    }
    // An unreadable folder is reported, and nothing inside it is moved.
    if (error) {
        return Report("Cannot read the folder \"" + source + "\": " + error.message());
    }
    std::sort(names.begin(), names.end());
    bool success = true;
    for (const std::string& name : names) {
        const std::string from = IncludeTrailingPathDelimiter(source) + name;
        const std::string to = IncludeTrailingPathDelimiter(destination) + name;
        // A new name is transferred with its links kept; the same file is reported as over itself;
        // an existing entry goes through Replace, which recurses for folders.
        const bool replaced = !Exists(to)                ? Transfer(from, to, false, true)
                              : ReplacesItself(from, to) ? ReportOverItself(from)
                                                         : Replace(from, to, true);
        success = replaced && success;
        // A Cancel between entries returns at once, leaving the rest, and the source folder, where
        // they are.
        if (!GoesOn()) {
            return false;
        }
    }
    if (operation_ != TSuFileOperationType::fotCopy && fs::is_empty(source, error) && !error) {
        // Files the user kept at their targets keep their folder here.
        fs::remove(source, error);
        if (error) {
            return Report("Cannot remove the folder \"" + source + "\": " + error.message());
        }
    }
    return success;
}

// ---- TSuFileAssociation -------------------------------------------------------------------

namespace {

std::string DataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; otherwise "$HOME/.local/share/" is used, and
    // "/.local/share/" when HOME is not set.
    if (data != nullptr && *data == '/') {
        return IncludeTrailingPathDelimiter(data);
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/";
}

std::string XmlText(const std::string& ansi)
{
    std::string text;
    // Converted to UTF-8 before escaping; the apostrophe is left as it is, since the values
    // written go inside double quotes.
    for (char c : AnsiToUtf8(ansi)) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        default: text += c;
        }
    }
    return text;
}

std::string XmlUnescape(std::string text)
{
    // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" and not "<".
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        // The search resumes after the replacement text, so a character just produced is not
        // scanned again.
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + c.size())) {
            text.replace(at, entity.size(), c);
        }
    }
    return Utf8ToAnsi(text);
}

std::string EntryValueText(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // "\\n" becomes a newline, "\\t" a tab, and any other escaped character is kept as itself,
        // so "\\\\" becomes one backslash; a lone trailing backslash is kept.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            text += value[i];
        }
    }
    return Utf8ToAnsi(text);
}

// A command line ("%1" the file, quoted or not) as an Exec line: the file is "%f", given once.
std::string ExecLine(const std::string& command)
{
    std::string text = command;
    // Quoted placeholders are unquoted first, because the desktop entry format forbids quoting
    // field codes: `ed "%1" -x` becomes `ed %1 -x`.
    for (const char* quoted : {"\"%1\"", "\"%L\"", "\"%l\""}) {
        for (auto at = text.find(quoted); at != std::string::npos; at = text.find(quoted)) {
            text.replace(at, 4, "%1");
        }
    }
    std::string exec;
    bool hasFile = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The first %1, %L or %l becomes %f and later ones are dropped; any other '%' is doubled.
        // "a %1 %1 50%" becomes "a %f  50%%".
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == 'L' || text[i + 1] == 'l')) {
            if (!hasFile) {
                exec += "%f";
            }
            hasFile = true;
            ++i;
        } else if (text[i] == '%') {
            exec += "%%";
        } else {
            exec += text[i];
        }
    }
    if (!hasFile) {
        // A command without a placeholder gets the file appended: "viewer" becomes "viewer %f".
        exec += " %f";
    }
    return exec;
}

std::string CommandOf(const std::string& exec)
{
    std::string command;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            // The reverse of ExecLine: %f becomes "%1" in quotes, %% becomes %, other field codes
            // are dropped, and a lone trailing '%' is kept; "viewer %f" reads back as `viewer
            // "%1"`.
            command += exec[i + 1] == 'f' ? "\"%1\"" : exec[i + 1] == '%' ? "%" : "";
            ++i;
        } else {
            command += exec[i];
        }
    }
    return command;
}

// Key=value lines of one group of a desktop entry.
std::map<std::string, std::string> EntryGroup(const std::string& text, const std::string& group)
{
    std::map<std::string, std::string> values;
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // A header line switches groups; lines belonging to other groups are skipped.
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[" + group + "]";
        } else if (inGroup) {
            if (const auto equals = line.find('='); equals != std::string::npos) {
                // Keys and values are not trimmed, and a later duplicate key overwrites an earlier
                // one.
                values[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
    }
    return values;
}

}  // namespace

const std::vector<std::pair<const char*, int>>& TSuFileAssociation::Actions()
{
    // Each action name is paired with the index of its command in commands_; the index after it
    // holds the action's description.
    static const std::vector<std::pair<const char*, int>> actions{
        {"opennew", kOpenNewCommand}, {"edit", kEditCommand}, {"print", kPrintCommand}, {"printto", kPrintToCommand}};
    return actions;
}

void TSuFileAssociation::RegisterClass()
{
    static const bool registered = [] {
        using T = TSuFileAssociation;
        TClassRegistration<T, TSuComponent>("TSuFileAssociation")
            .Component()
            .String("Extension", &T::Extension, &T::SetExtension)
            .String("ExtDescription", &T::ExtDescription, &T::SetExtDescription)
            .String("FileDescription", &T::FileDescription, &T::SetFileDescription)
            .String("IconFile", &T::IconFile, &T::SetIconFile)
            .Integer("IconIndex", &T::IconIndex, &T::SetIconIndex)
            .Object("LargeIcon", &T::LargeIcon)
            .Object("SmallIcon", &T::SmallIcon)
            .Boolean("ReadOnly", &T::ReadOnly, &T::SetReadOnly, true)
            .String("OpenCommand", &T::OpenCommand, &T::SetOpenCommand)
            .String("OpenCommandDescription", &T::OpenCommandDescription, &T::SetOpenCommandDescription)
            .String("OpenNewCommand", &T::OpenNewCommand, &T::SetOpenNewCommand)
            .String("OpenNewCommandDescription", &T::OpenNewCommandDescription, &T::SetOpenNewCommandDescription)
            .String("EditCommand", &T::EditCommand, &T::SetEditCommand)
            .String("EditCommandDescription", &T::EditCommandDescription, &T::SetEditCommandDescription)
            .String("PrintCommand", &T::PrintCommand, &T::SetPrintCommand)
            .String("PrintCommandDescription", &T::PrintCommandDescription, &T::SetPrintCommandDescription)
            .String("PrintToCommand", &T::PrintToCommand, &T::SetPrintToCommand)
            .String("PrintToCommandDescription", &T::PrintToCommandDescription, &T::SetPrintToCommandDescription);
        return true;
    }();
    (void)registered;
}

std::string TSuFileAssociation::TypeName() const
{
    // Extensions are matched without regard to case; the files are named in lower case.
    std::string name;
    // The leading dot is skipped, letters are lowered, and other characters become '_': ".Tar-GZ"
    // gives "tar-gz", ".a.b" gives "a_b", and "." gives an empty name.
    for (char c : extension_.size() > 1 ? extension_.substr(1) : std::string()) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += allowed ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
    }
    return name;
}

std::string TSuFileAssociation::MimeType() const
{
    // "My Doc" gives "application/x-my-doc"; without a description, ".txt" gives
    // "application/x-txtfile".
    std::string description = extDescription_.empty() ? TypeName() + "file" : extDescription_;
    std::string type;
    for (char c : description) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.' || c == '+';
        type += allowed ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '-';
    }
    return "application/x-" + type;
}

std::string TSuFileAssociation::TypeFileName() const
{
    // Both file names derive from TypeName, so extensions that differ only in case share their
    // files.
    return DataHome() + "mime/packages/suassoc-" + TypeName() + ".xml";
}

std::string TSuFileAssociation::HandlerFileName() const
{
    return DataHome() + "applications/suassoc-" + TypeName() + ".desktop";
}

void TSuFileAssociation::SetExtension(const std::string& value)
{
    std::string extension = value;
    // A missing dot is added, so "txt" becomes ".txt"; the comparison below uses this normalised
    // form.
    if (!extension.empty() && extension.front() != '.') {
        extension = "." + extension;
    }
    if (extension == extension_) {
        return;
    }
    extension_ = extension;
    // Read replaces every other property with what is on disk; during loading the read is skipped.
    if (!IsLoading()) {
        Read();
    }
}

void TSuFileAssociation::SetIconIndex(int value)
{
    if (value == iconIndex_) {
        return;
    }
    iconIndex_ = value;
    // Any real change writes the association through Apply.
    Apply();
}

void TSuFileAssociation::Change(std::string& field, const std::string& value)
{
    // An equal value does nothing, so setting a property to its current value never rewrites the
    // files.
    if (field == value) {
        return;
    }
    field = value;
    Apply();
}

void TSuFileAssociation::Apply()
{
    // Nothing is written while loading.
    if (IsLoading()) {
        return;
    }
    // At design time the outcome is shown in a message box: a warning in ReadOnly mode, an error
    // when writing fails.
    if (IsDesigning()) {
        if (Application == nullptr) {
            return;
        }
        if (readOnly_) {
            Application->MessageBox("Cannot change the property in Read-Only mode.", "Warning", MB_OK | MB_ICONWARNING);
        } else if (!Write()) {
            Application->MessageBox("Cannot write to registry.", "Error", MB_OK | MB_ICONERROR);
        }
        return;
    }
    if (!readOnly_) {
        Write();  // errors are ignored at run time
    }
}

bool TSuFileAssociation::Read()
{
    // What an extension without an association reads: nothing, and the stock icon.
    extDescription_.clear();
    fileDescription_.clear();
    iconFile_.clear();
    iconIndex_ = 0;
    for (std::string& command : commands_) {
        command.clear();
    }
    // An extension shorter than two characters, or a missing type file, reads as no association.
    const std::string typeText = extension_.size() < 2 ? std::string() : ReadFileContents(TypeFileName());
    if (typeText.empty()) {
        ReadIcons();
        return false;
    }
    // Returns the text between the first occurrence of open and the following close, or an empty
    // string.
    auto between = [&](const std::string& open, const std::string& close) -> std::string {
        const auto start = typeText.find(open);
        if (start == std::string::npos) {
            return {};
        }
        const auto end = typeText.find(close, start + open.size());
        return end == std::string::npos ? std::string() : typeText.substr(start + open.size(), end - start - open.size());
    };
    // The first type="..." in the file is the mime-type attribute (the namespace attribute is
    // xmlns=, not type=).
    const std::string type = between("type=\"", "\"");
    // The 14-character prefix "application/x-" is stripped, so a written "My Doc" reads back as
    // "my-doc".
    extDescription_ = type.rfind("application/x-", 0) == 0 ? type.substr(14) : type;
    fileDescription_ = XmlUnescape(between("<comment>", "</comment>"));
    const std::string handler = ReadFileContents(HandlerFileName());
    const auto main = EntryGroup(handler, "Desktop Entry");
    if (auto icon = main.find("Icon"); icon != main.end()) {
        iconFile_ = EntryValueText(icon->second);
    }
    // The main group's Exec becomes the Open command; its description is read only when an Exec
    // line exists.
    if (auto exec = main.find("Exec"); exec != main.end()) {
        commands_[kOpenCommand] = EntryValueText(CommandOf(exec->second));
        if (auto name = main.find("X-Open-Description"); name != main.end()) {
            commands_[kOpenCommandDescription] = EntryValueText(name->second);
        }
    }
    for (const auto& [actionName, index] : Actions()) {
        const auto group = EntryGroup(handler, std::string("Desktop Action ") + actionName);
        // An action without an Exec line is skipped together with its name.
        if (auto exec = group.find("Exec"); exec != group.end()) {
            commands_[index] = EntryValueText(CommandOf(exec->second));
            if (auto name = group.find("Name"); name != group.end()) {
                commands_[index + 1] = EntryValueText(name->second);
            }
        }
    }
    ReadIcons();
    return true;
}

void TSuFileAssociation::ReadIcons()
{
    QImage image;
    // A missing or unreadable icon file falls back to the stock icon.
    if (!iconFile_.empty() && FileExists(iconFile_)) {
        image.load(ToQString(iconFile_));
    }
    // The extension is compared in upper case, so ".exe" and ".EXE" get the same stock icon.
    const bool program = UpperCase(extension_) == ".EXE";
    for (const bool large : {true, false}) {
        const int size = large ? 32 : 16;
        // An icon file is scaled to 32 and 16 pixels, keeping its aspect ratio.
        QImage icon = image.isNull() ? SuShellIcon(program ? 2 : 0, large)
                                     : image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        (large ? largeIcon_ : smallIcon_).SetImage(icon);
    }
}

bool TSuFileAssociation::Write()
{
    if (extension_.size() < 2) {
        return false;
    }
    // An empty ExtDescription is filled in, and the property keeps that value afterwards.
    if (extDescription_.empty()) {
        extDescription_ = TypeName() + "file";
    }
    const std::string type = MimeType();
    const std::string typeText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                 "  <mime-type type=\"" + type + "\">\n"
                                 "    <comment>" + XmlText(fileDescription_.empty() ? extDescription_ : fileDescription_) +
                                 "</comment>\n"
                                 "    <glob pattern=\"*" + XmlText(extension_) + "\"/>\n"
                                 "  </mime-type>\n"
                                 "</mime-info>\n";
    const std::string mimeFolder = DataHome() + "mime/";
    // The data folder is the desktop's: private to the user when it is made here.
    if (!ForcePrivateDirectories(DataHome()) || !ForceDirectories(mimeFolder + "packages") ||
        !WriteFileAtomically(TypeFileName(), typeText)) {
        return false;
    }
    // Success depends on update-mime-database exiting with 0.
    bool written = RunProgramAndWait("update-mime-database", {mimeFolder}) == 0;
    // Without an Open command only the type is registered, and an existing handler file is left as
    // it is.
    if (commands_[kOpenCommand].empty()) {
        return written;
    }
    std::string entry = "[Desktop Entry]\nType=Application\nName=" +
                        SuDesktopEntryValue(fileDescription_.empty() ? extDescription_ : fileDescription_) +
                        "\nExec=" + SuDesktopEntryValue(ExecLine(commands_[kOpenCommand])) + "\nMimeType=" + type +
                        ";\nNoDisplay=true\n";
    if (!commands_[kOpenCommandDescription].empty()) {
        entry += "X-Open-Description=" + SuDesktopEntryValue(commands_[kOpenCommandDescription]) + "\n";
    }
    if (!iconFile_.empty()) {
        entry += "Icon=" + SuDesktopEntryValue(iconFile_) + "\n";
    }
    std::string actions;
    std::string groups;
    for (const auto& [actionName, index] : Actions()) {
        const std::string& command = commands_[index];
        // Actions with an empty command are left out; an action without a description is named by
        // its action name.
        if (command.empty()) {
            continue;
        }
        actions += std::string(actionName) + ";";
        const std::string& description = commands_[index + 1];
        groups += std::string("\n[Desktop Action ") + actionName + "]\nName=" +
                  SuDesktopEntryValue(description.empty() ? std::string(actionName) : description) + "\nExec=" +
                  SuDesktopEntryValue(ExecLine(command)) + "\n";
    }
    if (!actions.empty()) {
        entry += "Actions=" + actions + "\n";
    }
    entry += groups;
    const std::string handler = HandlerFileName();
    if (!ForceDirectories(ExtractFilePath(handler)) || !WriteFileAtomically(handler, entry)) {
        return false;
    }
    // The result of update-desktop-database is not checked; xdg-mime must succeed for Write to
    // return true.
    RunProgramAndWait("update-desktop-database", {ExtractFilePath(handler)});
    written = RunProgramAndWait("xdg-mime", {"default", ExtractFileName(handler), type}) == 0 && written;
    return written;
}

bool TSuFileAssociation::Delete()
{
    if (extension_.size() < 2) {
        return false;
    }
    bool removed = true;
    for (const std::string& file : {TypeFileName(), HandlerFileName()}) {
        // A file that does not exist is not counted as a failure.
        if (FileExists(file) && !DeleteFile(file)) {
            removed = false;
        }
    }
    // The MIME database is rebuilt whatever the deletions returned, and its result is not checked.
    RunProgramAndWait("update-mime-database", {DataHome() + "mime/"});
    return removed;
}

void SuRegisterFileComponents()
{
    // Both registrations are guarded by their own statics, so calling this again is harmless.
    TSuFileOperation::RegisterClass();
    TSuFileAssociation::RegisterClass();
}
