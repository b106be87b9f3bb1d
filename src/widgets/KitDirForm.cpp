// The kit's folder window: starting folder, current-folder label and New Folder.

#include "widgets/KitDirForm.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitProcs.h"

#include <filesystem>
#include <system_error>

namespace {

// Throws EComponentError naming the component when the window has none of that name or it is of
// another type, so a broken window layout fails in FormCreate instead of through a null pointer
// later.
template <class T>
T* Find(const TComponent& form, const char* name)
{
    auto* component = dynamic_cast<T*>(form.FindComponent(name));
    if (component == nullptr) {
        throw EComponentError(std::string("TKitDirForm: component ") + name + " not found");
    }
    return component;
}

}  // namespace

TKitDirForm::TKitDirForm(TComponent* owner) : TForm(owner)
{
    RegisterClass();
    LoadForm();
}

TKitDirForm::~TKitDirForm()
{
    DoDestroy();
}

void TKitDirForm::RegisterClass()
{
    // A function-local static runs the registration once, however many windows are constructed.
    static const bool registered = [] {
        RegisterKitButtonClasses();
        RegisterKitFormClasses();
        using F = TKitDirForm;
        TClassRegistration<F, TForm>("TKitDirForm")
            .Component()
            .Handler("FormCreate", &F::FormCreate)
            .Handler("DirectoryListChange", &F::DirectoryListChange)
            .Handler("DirectoryListClick", &F::DirectoryListClick)
            .Handler("NewFolderButtonClick", &F::NewFolderButtonClick);
        return true;
    }();
    (void)registered;
}

void TKitDirForm::FormCreate(TObject*)
{
    PathLabel = Find<TLabel>(*this, "PathLabel");
    DirLabel = Find<TLabel>(*this, "DirLabel");
    DirectoryList = Find<TDirectoryListBox>(*this, "DirectoryList");
    DriveLabel = Find<TLabel>(*this, "DriveLabel");
    DriveList = Find<TDriveComboBox>(*this, "DriveList");
    StatusLabel = Find<TLabel>(*this, "StatusLabel");
    NameEdit = Find<TEdit>(*this, "NameEdit");
    OKButton = Find<TKitButton>(*this, "OKButton");
    CancelButton = Find<TKitButton>(*this, "CancelButton");
    CustomButton = Find<TKitButton>(*this, "CustomButton");
    NewFolderButton = Find<TKitButton>(*this, "NewFolderButton");
    Styler = Find<TKitFormStyler>(*this, "Styler");
    Back = Find<TKitBack>(*this, "Back");
    // Folder-open failures inside the list go through the same report as New Folder errors.
    DirectoryList->OnOpenError = [this](const std::string&, const std::string& message) { ReportFolderError(message); };
    ShowCurrentFolder();
}

void TKitDirForm::StartAt(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty folder means the working directory; a relative one is resolved against it.
    fs::path candidate = folder.empty() ? fs::current_path(error) : fs::path(folder);
    if (candidate.is_relative()) {
        candidate = fs::current_path(error) / candidate;
    }
    // Normalising first makes parent_path climb real levels: "/home/a/../b/missing" becomes
    // "/home/b/missing", whose failure then tries "/home/b".
    candidate = candidate.lexically_normal();
    for (;;) {
        try {
            DirectoryList->SetDirectory(candidate.string());
            break;
        } catch (const EInOutError&) {
            // Each failure moves one level up; a root path has no relative part, which ends the
            // climb.
            if (!candidate.has_relative_path()) {
                break;  // not even the root can be listed: the list keeps its folder
            }
            candidate = candidate.parent_path();
        }
    }
    // The drive list follows the folder that actually opened, which may lie above the one asked
    // for.
    DriveList->SetDrive(DirectoryList->Directory());
    ShowCurrentFolder();
}

void TKitDirForm::ReportFolderError(const std::string& message)
{
    if (OnFolderError) {
        OnFolderError(message);
    } else {
        MessageDlg("IO-Error!\r" + message, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    }
}

void TKitDirForm::ShowCurrentFolder()
{
    const std::string& folder = DirectoryList->Directory();
    // ShowPath, when set, rewrites the path before it is shortened to 40.
    DirLabel->SetCaption(KitShortenPath(ShowPath ? ShowPath(folder) : folder, 40));
}

void TKitDirForm::DirectoryListChange(TObject*)
{
    ShowCurrentFolder();
    // The drive list is reset only when the folder moved to another drive.
    if (DriveList != nullptr && DriveList->Drive() != DirectoryList->Drive()) {
        DriveList->SetDrive(DirectoryList->Directory());
    }
    if (OnFolderChanged) {
        OnFolderChanged();
    }
}

void TKitDirForm::DirectoryListClick(TObject*)
{
    if (OnSelectionChanged) {
        OnSelectionChanged();
    }
}

void TKitDirForm::NewFolderButtonClick(TObject*)
{
    // New Folder does nothing while no item of the list is selected.
    if (DirectoryList->ItemIndex() < 0) {
        return;
    }
    const std::string parent = DirectoryList->Directory();
    // The dialog title is the button caption without its accelerator marks: "&New Folder" becomes
    // " New Folder", trimmed to "New Folder".
    const std::string title = Trim(StringReplace(NewFolderButton->Caption(), "&", " ", TReplaceFlag::rfReplaceAll));
    std::string name;
    // Cancelling or entering only blanks creates nothing.
    if (!InputQuery(title, "Name: (" + KitShortenPath(parent, 36) + ")", name) || Trim(name).empty()) {
        return;
    }
    // A name, not a path: "/" or a name for this folder or its parent would create elsewhere.
    const std::string folder = (parent == "/" ? std::string() : parent) + "/" + name;
    std::error_code error;
    // The name checks short-circuit, so the file system is touched only for a plain name;
    // create_directory also answers false for a folder that already exists, which is then reported
    // as a failure.
    const bool created = name.find('/') == std::string::npos && name != "." && name != ".." &&
                         std::filesystem::create_directory(folder, error);
    if (!created) {
        ReportFolderError("Could not create folder.");
        return;
    }
    try {
        // The new folder is opened in the list; a failure there is reported rather than thrown to
        // the caller.
        DirectoryList->SetDirectory(folder);
    } catch (const EInOutError& openError) {
        ReportFolderError(openError.Message());
    }
}
