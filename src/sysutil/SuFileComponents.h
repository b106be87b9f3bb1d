#pragma once
// The utility kit's file components: TSuFileOperation copies, moves, renames and deletes
// files (with wildcards, renaming on collision, and the desktop's trash for undoable deletes),
// and TSuFileAssociation ties a file extension to commands of a program.
//
// While a file operation runs, a progress window (TSuFileProgressForm) shows ProgressTitle as
// its caption, the file being worked on (not with fofSimpleProgress), a bar of the files done
// and a Cancel button, which ends the operation once the file being worked on is done (every
// file is whole at its target or not there at all); fofSilent shows none. A target that
// exists is renamed ("name (2).ext") with fofRenameCollision, replaced with
// fofNoConfirmation, and otherwise the user is asked: Yes replaces it, Yes to All replaces it
// and every later one, No leaves it (and skips the source), Cancel ends the operation. A
// folder that meets a folder of the same name is merged into it instead: its files go into
// the existing folder (into its subfolders likewise), each file of the same name replaced as
// just said, and the files only the target holds stay; a moved folder is gone afterwards,
// but for the files whose targets the user kept. A file and a folder never replace each other,
// nor does an item replace the folder that holds it: such an item is an error, both stay as
// they were and the others go on. What is replaced goes only once the new item stands in its
// place. A link at the destination is an entry of its own: it is replaced, not what it leads
// to. A source that has gone since the run began is an error. A destination folder that does
// not exist is made after asking (Yes makes it, No ends the operation) unless
// fofNoConfirmMkDir or fofNoConfirmation says to make it at once. A delete asks first (Yes
// deletes, No ends the operation) unless fofNoConfirmation says not to. Every failure is shown
// in an error box (not with fofNoErrorUI) and goes to OnError, with the system's own words for
// it; an operation the user ended goes to OnError as cancelled. A file is never copied over
// itself, nor a folder into a folder inside it. When the owner is a window control, the
// progress window and every box belong to its window.
//
// A file association is a file type of the desktop (shared-mime-info, in the user's data
// folder) named "application/x-" + ExtDescription, and a handler desktop entry that opens it
// with OpenCommand ("%1" stands for the file) and offers the other commands as its actions;
// the handler is made the type's default with the desktop's own tools. The icon is the
// handler's icon (IconIndex has no meaning for icon files on this desktop and is only stored);
// LargeIcon and SmallIcon are read from it, or are the desktop's stock icons without one.

#include "platform/gui/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/db/DBTypes.h"
#include "sysutil/SuComponents.h"
#include "sysutil/SuFileProgressForm.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class TSuFileOperationType { fotCopy, fotDelete, fotMove, fotRename };
enum class TSuFileOperationFlag {
    fofAllowUndo,
    fofFilesOnly,
    fofNoConfirmation,
    fofNoConfirmMkDir,
    fofNoErrorUI,
    fofRenameCollision,
    fofSilent,
    fofSimpleProgress
};
using TSuFileOperationFlags = TEnumSet<TSuFileOperationFlag>;
using TSuFileOperationEvent = std::function<void(TObject* sender, const std::string& text, bool& handled)>;

class TSuFileOperation : public TSuComponent {
public:
    explicit TSuFileOperation(TComponent* owner) : TSuComponent(owner) {}
    const char* ClassName() const noexcept override { return "TSuFileOperation"; }
    static void RegisterClass();

    TStringList& FileList() noexcept { return fileList_; }
    const std::string& DestFolder() const noexcept { return destFolder_; }
    void SetDestFolder(const std::string& value) { destFolder_ = value; }
    const std::string& ProgressTitle() const noexcept { return progressTitle_; }
    void SetProgressTitle(const std::string& value) { progressTitle_ = value; }
    TSuFileOperationType Operation() const noexcept { return operation_; }
    void SetOperation(TSuFileOperationType value) { operation_ = value; }
    TSuFileOperationFlags Options() const noexcept { return options_; }
    void SetOptions(TSuFileOperationFlags value) { options_ = value; }
    TSuFileOperationEvent OnError;

    // Runs Operation on every entry of FileList; true when nothing failed and the user did not
    // end it. An empty list does nothing (false).
    bool Execute();
    // The progress window while Execute runs and shows it; null otherwise.
    TSuFileProgressForm* ProgressForm() const noexcept { return progress_.get(); }

private:
    // Shows the error in a box (unless fofNoErrorUI) and hands it to OnError; false.
    bool Report(const std::string& text);
    bool ProcessOne(const std::string& source, const std::string& target, bool targetIsFolder);
    // Puts `source` where `destination` stands: a folder is merged into the folder, a file or
    // link replaces the file or link as the options or the user say. A file and a folder never
    // replace each other: that is an error, and both stay.
    bool Replace(const std::string& source, const std::string& destination, bool keepLinks);
    // Puts `source` at `destination`, which does not exist or (`replacing`) is a file or link
    // that the new item replaces in one step; a folder that has to be copied goes one file at
    // a time. Links inside folders (`keepLinks`) are copied as links; a link given itself only
    // when it leads to a folder.
    bool Transfer(const std::string& source, const std::string& destination, bool replacing, bool keepLinks);
    // Puts what the folder `source` holds into the existing folder `destination`; a move then
    // removes `source` when nothing is left in it.
    bool Merge(const std::string& source, const std::string& destination);
    // Asks whether the existing `items` may be deleted (to the trash with fofAllowUndo).
    bool ConfirmDelete(const std::vector<std::string>& items);
    // Lets the progress window paint and take a press of its Cancel button; false once the
    // user ended the operation.
    bool GoesOn();
    // Hands the cancelled operation to OnError; false.
    bool ReportCancelled();
    // Makes the folder the items go to, asking first unless the options say not to; false
    // (after reporting) when it is not made.
    bool MakeFolder(const std::string& folder, const std::string& source);
    // Whether an existing target may be replaced: the options, an earlier Yes to All, or the
    // user's answer (No skips it, Cancel ends the operation).
    bool MayReplace(const std::string& destination, const std::string& source);
    bool Asks(TSuFileOperationFlag withoutAsking) const;
    // Reports that `source` would replace the file it is (or leads to); false.
    bool ReportOverItself(const std::string& source);
    // "copy", "move" or "rename".
    const char* Verb() const;
    // The window the progress window and the boxes belong to: the owner's window when the
    // owner is a window control, else none.
    TCustomForm* OwnerWindow() const;

    std::unique_ptr<TSuFileProgressForm> progress_;
    bool replaceAll_ = false;  // the user answered Yes to All
    bool cancelled_ = false;   // the user ended the operation

    TStringList fileList_;
    std::string destFolder_;
    std::string progressTitle_;
    TSuFileOperationType operation_ = TSuFileOperationType::fotCopy;
    TSuFileOperationFlags options_{TSuFileOperationFlag::fofAllowUndo, TSuFileOperationFlag::fofFilesOnly,
                                   TSuFileOperationFlag::fofRenameCollision};
};

class TSuFileAssociation : public TSuComponent {
public:
    explicit TSuFileAssociation(TComponent* owner) : TSuComponent(owner) {}
    const char* ClassName() const noexcept override { return "TSuFileAssociation"; }
    static void RegisterClass();

    const std::string& Extension() const noexcept { return extension_; }
    // Adds the leading "." when missing and reads the association of the new extension.
    void SetExtension(const std::string& value);
    const std::string& ExtDescription() const noexcept { return extDescription_; }
    void SetExtDescription(const std::string& value) { Change(extDescription_, value); }
    const std::string& FileDescription() const noexcept { return fileDescription_; }
    void SetFileDescription(const std::string& value) { Change(fileDescription_, value); }
    const std::string& IconFile() const noexcept { return iconFile_; }
    void SetIconFile(const std::string& value) { Change(iconFile_, value); }
    int IconIndex() const noexcept { return iconIndex_; }
    void SetIconIndex(int value);
    TIcon& LargeIcon() noexcept { return largeIcon_; }
    TIcon& SmallIcon() noexcept { return smallIcon_; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

#define ZV_SU_COMMAND(Name)                                                                  \
    const std::string& Name() const noexcept { return commands_[k##Name]; }                 \
    void Set##Name(const std::string& value) { Change(commands_[k##Name], value); }
    ZV_SU_COMMAND(OpenCommand)
    ZV_SU_COMMAND(OpenCommandDescription)
    ZV_SU_COMMAND(OpenNewCommand)
    ZV_SU_COMMAND(OpenNewCommandDescription)
    ZV_SU_COMMAND(EditCommand)
    ZV_SU_COMMAND(EditCommandDescription)
    ZV_SU_COMMAND(PrintCommand)
    ZV_SU_COMMAND(PrintCommandDescription)
    ZV_SU_COMMAND(PrintToCommand)
    ZV_SU_COMMAND(PrintToCommandDescription)
#undef ZV_SU_COMMAND

    // The desktop file type and the handler entry of the extension.
    std::string MimeType() const;
    std::string HandlerFileName() const;
    std::string TypeFileName() const;
    // Reads the association from the desktop's files; false when there is none.
    bool Read();
    // Writes the type and the handler and makes the handler the type's default.
    bool Write();
    // Removes the type and the handler.
    bool Delete();

private:
    enum Command {
        kOpenCommand,
        kOpenCommandDescription,
        kOpenNewCommand,
        kOpenNewCommandDescription,
        kEditCommand,
        kEditCommandDescription,
        kPrintCommand,
        kPrintCommandDescription,
        kPrintToCommand,
        kPrintToCommandDescription,
        kCommandCount
    };
    // Stores a changed value; a writable association is written at once.
    void Change(std::string& field, const std::string& value);
    void Apply();
    // The icons of IconFile, or the desktop's stock icon of documents (of programs for ".exe").
    void ReadIcons();
    // The commands other than open, as the handler's actions: name, and index of the command
    // (its description follows it).
    static const std::vector<std::pair<const char*, int>>& Actions();
    std::string TypeName() const;

    std::string extension_;
    std::string extDescription_;
    std::string fileDescription_;
    std::string iconFile_;
    int iconIndex_ = 0;
    TIcon largeIcon_;
    TIcon smallIcon_;
    bool readOnly_ = true;
    std::string commands_[kCommandCount];
};

void SuRegisterFileComponents();
