/*
 * Carries out the session services declared in SuSystemComponents.h. Once its form is loaded,
 * TSuOneInstance either takes a named guard and keeps it for the life of the process, watching it
 * for requests from later starts, or finds the name held elsewhere. In that case it may show a
 * message, asks the first instance to come forward, and ends the application unless OnShowMessage
 * cleared the terminate flag. TSuAutoRun builds an autostart entry's path and Exec line from Kind
 * and FileName, and reapplies it on load and whenever AutoRun changes. TSuShutdown maps its action
 * type to a session action and hands the request to the session manager.
 */
#include "sysutil/SuSystemComponents.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/DescriptorWatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SessionManager.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sysutil/SuSysUtils.h"
#include "sysutil/SuVclUtils.h"

#include <cstdlib>
#include <map>

namespace {

// The guards this process holds, by name: kept until the program ends, so that a later start
// finds the name held for as long as this one runs.
std::map<std::string, std::unique_ptr<TSingleInstance>>& HeldGuards()
{
    // A function-local static, so it is built on first use and never emptied; the watch lambdas
    // below keep raw pointers to these guards and rely on that.
    static std::map<std::string, std::unique_ptr<TSingleInstance>> guards;
    return guards;
}

// Where a held guard's requests are heard; one watch per guard, on the main thread.
std::map<std::string, std::unique_ptr<TDescriptorWatch>>& RequestWatches()
{
    // Filled only when a new guard is first acquired and listens, so each name gets at most one
    // watch.
    static std::map<std::string, std::unique_ptr<TDescriptorWatch>> watches;
    return watches;
}

// The request text a later start sends and the first instance's watch compares against; both sides
// must use this same string.
constexpr const char* kActivateRequest = "activate";

std::string ApplicationTitle()
{
    // Without an application the title is empty, and the shared name is just Identifier plus the
    // suffix.
    return Application != nullptr ? Application->Title() : std::string();
}

}  // namespace

// ---- TSuOneInstance -----------------------------------------------------------------------

TSuOneInstance::TSuOneInstance(TComponent* owner) : TSuComponent(owner) {}

TSuOneInstance::~TSuOneInstance() = default;

void TSuOneInstance::RegisterClass()
{
    // The lambda runs once per process, so repeated RegisterClass calls register nothing more.
    static const bool registered = [] {
        TClassRegistration<TSuOneInstance, TSuComponent>("TSuOneInstance")
            .Component()
            .Boolean("ActivatePrevInstance", &TSuOneInstance::ActivatePrevInstance,
                     &TSuOneInstance::SetActivatePrevInstance, true)
            .Boolean("ExeNameAsIdentifier", &TSuOneInstance::ExeNameAsIdentifier,
                     &TSuOneInstance::SetExeNameAsIdentifier, false)
            .String("Identifier", &TSuOneInstance::Identifier, &TSuOneInstance::SetIdentifier)
            .String("Message", &TSuOneInstance::Message, &TSuOneInstance::SetMessage)
            .Boolean("ShowMessage", &TSuOneInstance::ShowMessage, &TSuOneInstance::SetShowMessage, false)
            .Event("OnShowMessage", &TSuOneInstance::OnShowMessage);
        return true;
    }();
    (void)registered;
}

std::string TSuOneInstance::IdentifierText() const
{
    // Example: title "Tracker" and Identifier "A" give "TrackerA.OneInstance."; with
    // ExeNameAsIdentifier and program "/opt/app/run" it is "/OPT/APP/RUNA.OneInstance.".
    std::string text = (exeNameAsIdentifier_ ? UpperCase(ApplicationExeName()) : ApplicationTitle()) + identifier_ +
                       ".OneInstance.";
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

void TSuOneInstance::ActivateApplication()
{
    TCustomForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
    if (mainForm == nullptr) {
        return;
    }
    // A minimised or hidden form must be restored; a visible one only needs bringing forward.
    if (mainForm->WindowState() == TWindowState::wsMinimized || !mainForm->Visible()) {
        SuRestoreApplication(mainForm);
    } else {
        SuBringToForeground(mainForm);
    }
}

void TSuOneInstance::Loaded()
{
    TSuComponent::Loaded();
    // At design time no guard is taken, so the designer never counts as an instance.
    if (IsDesigning()) {
        return;
    }
    const std::string name = IdentifierText();
    bool anotherRuns = false;
    // A second component with the same name in this process finds the name already held and counts
    // as the first instance, since anotherRuns stays false.
    if (HeldGuards().count(name) == 0) {
        auto guard = std::make_unique<TSingleInstance>(name);
        // Not acquired means another process holds the name; this start does not wait for it.
        if (guard->Acquired()) {
            // The first instance: hear later starts that ask for the front.
            if (guard->Listen()) {
                TSingleInstance* held = guard.get();
                // The raw pointer stays valid after the unique_ptr moves into HeldGuards, because
                // moving the pointer does not move the guard.
                RequestWatches()[name] = std::make_unique<TDescriptorWatch>(held->ListenDescriptor(), [held] {
                    // Requests other than kActivateRequest are taken and dropped.
                    for (const std::string& request : held->TakeRequests()) {
                        if (request == kActivateRequest) {
                            ActivateApplication();
                        }
                    }
                });
            }
            HeldGuards()[name] = std::move(guard);
        } else {
            anotherRuns = true;
        }
    }
    if (!anotherRuns) {
        return;
    }
    // Set before the handler runs, so OnShowMessage sees true and may clear it to let this start
    // go on.
    terminate_ = true;
    if (Application != nullptr) {
        Application->SetShowMainForm(false);
    }
    if (showMessage_) {
        if (OnShowMessage) {
            OnShowMessage(this, terminate_);
        } else if (Application != nullptr) {
            const std::string title = ApplicationTitle();
            // With no Message and title "Tracker", the text is: Application "Tracker" is already
            // running.
            const std::string text = !message_.empty() ? message_ : Format("Application \"%s\" is already running.", {title});
            Application->MessageBox(text, title, MB_OK | MB_ICONWARNING);
        }
    }
    if (activatePrevInstance_) {
        // A separate guard object of the same name, made only to send the request; it is sent even
        // when the handler cleared terminate.
        TSingleInstance(name).SendRequest(kActivateRequest);
    }
    if (Application != nullptr) {
        if (terminate_) {
            Application->Terminate();
        } else {
            Application->SetShowMainForm(true);
        }
    }
}

// ---- TSuAutoRun ---------------------------------------------------------------------------

namespace {

bool IsServiceKind(TSuAutoExecKind kind)
{
    return kind == TSuAutoExecKind::aekServiceRun || kind == TSuAutoExecKind::aekServiceRunOnce;
}

bool IsMachineKind(TSuAutoExecKind kind)
{
    return kind == TSuAutoExecKind::aekMachineRun || kind == TSuAutoExecKind::aekMachineRunOnce;
}

// Run-once kinds get the ".runonce" suffix and a self-removing Exec line.
bool IsRunOnceKind(TSuAutoExecKind kind)
{
    return kind == TSuAutoExecKind::aekMachineRunOnce || kind == TSuAutoExecKind::aekUserRunOnce ||
           kind == TSuAutoExecKind::aekServiceRunOnce;
}

// The part of a program name after its last "\", ":" or "/".
std::string ProgramNamePart(const std::string& fileName)
{
    // "/usr/bin/app" gives "app"; a name without any separator is returned whole.
    const auto cut = fileName.find_last_of("\\:/");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

// One argument of a desktop entry's Exec line: quoted when it holds a reserved character,
// with the characters that quoting reserves escaped, and "%" doubled.
std::string ExecArgument(const std::string& argument)
{
    // The percent doubling runs first, so a quoted argument keeps "%%" too. "50%" gives 50%%
    // unquoted; "my app" gives "my app" in double quotes.
    static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    for (char c : argument) {
        if (c == '%') {
            text += "%%";
        } else {
            text += c;
        }
    }
    // An empty argument falls through to quoting and becomes "", so it still counts as an
    // argument.
    if (!text.empty() && text.find_first_of(kReserved) == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string EnvironmentFolder(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    // Only an absolute value is taken; an unset, empty or relative variable gives the fallback,
    // and a colon list is cut to its first folder.
    std::string folder = value != nullptr && *value == '/' ? std::string(value) : fallback;
    if (const auto colon = folder.find(':'); colon != std::string::npos) {
        folder.resize(colon);  // a list of folders: the first one
    }
    return IncludeTrailingPathDelimiter(folder);
}

}  // namespace

TSuAutoRun::TSuAutoRun(TComponent* owner) : TSuComponent(owner)
{
    // Outside design time FileName starts as the running program.
    if (!IsDesigning()) {
        fileName_ = ApplicationExeName();
    }
}

void TSuAutoRun::RegisterClass()
{
    static const bool registered = [] {
        RegisterEnum<TSuAutoExecKind>("TSuAutoExecKind", {"aekMachineRun", "aekMachineRunOnce", "aekUserRun",
                                                          "aekUserRunOnce", "aekServiceRun", "aekServiceRunOnce"});
        TClassRegistration<TSuAutoRun, TSuComponent>("TSuAutoRun")
            .Component()
            .Boolean("AutoRun", &TSuAutoRun::AutoRun, &TSuAutoRun::SetAutoRun, false)
            .String("FileName", &TSuAutoRun::FileName, &TSuAutoRun::SetFileName)
            .Enum("Kind", &TSuAutoRun::Kind, &TSuAutoRun::SetKind, TSuAutoExecKind::aekMachineRun);
        return true;
    }();
    (void)registered;
}

std::string TSuAutoRun::AutostartFolder(bool machine)
{
    if (machine) {
        // With XDG_CONFIG_DIRS unset this is "/etc/xdg/autostart/".
        return EnvironmentFolder("XDG_CONFIG_DIRS", "/etc/xdg") + "autostart/";
    }
    const char* home = std::getenv("HOME");
    // With HOME=/home/u and XDG_CONFIG_HOME unset this is "/home/u/.config/autostart/"; an unset
    // HOME gives "/.config/autostart/".
    return EnvironmentFolder("XDG_CONFIG_HOME", std::string(home != nullptr ? home : "") + "/.config") + "autostart/";
}

std::string TSuAutoRun::EntryFileName() const
{
    // The empty name makes Register and Unregister return false.
    if (IsServiceKind(kind_)) {
        return {};
    }
    // The entry's name stands for the program: characters a desktop entry's name may not hold
    // become "_"; a run-once entry is kept apart from the lasting one.
    std::string name = ProgramNamePart(fileName_);
    // Example: "/opt/My App+1" with aekUserRunOnce gives "My_App_1.runonce.desktop" in the user's
    // autostart folder.
    for (char& c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed) {
            c = '_';
        }
    }
    // A FileName ending in a separator leaves no name; "_" keeps the file from being just
    // ".desktop".
    if (name.empty()) {
        name = "_";
    }
    return AutostartFolder(IsMachineKind(kind_)) + name + (IsRunOnceKind(kind_) ? ".runonce" : "") + ".desktop";
}

bool TSuAutoRun::Register()
{
    const std::string entry = EntryFileName();
    if (entry.empty() || fileName_.empty()) {
        return false;
    }
    std::string exec;
    if (IsRunOnceKind(kind_)) {
        // The entry removes itself, then the program runs in the shell's place.
        exec = "sh -c " + ExecArgument("rm -f -- \"$0\"; exec \"$@\"") + " " + ExecArgument(entry) + " " +
               ExecArgument(fileName_);
    } else {
        exec = ExecArgument(fileName_);
    }
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + SuDesktopEntryValue(ProgramNamePart(fileName_)) +
                             "\nExec=" + SuDesktopEntryValue(exec) + "\nTerminal=false\n";
    const std::string folder = ExtractFilePath(entry);
    // A user's entry lies in the desktop's configuration folder: private to the user when it
    // is made here.
    const bool baseMade =
        IsMachineKind(kind_) || ForcePrivateDirectories(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)));
    // Nothing is written if a folder cannot be made; the atomic write leaves either the old entry
    // or the new one.
    return baseMade && ForceDirectories(folder) && WriteFileAtomically(entry, text);
}

bool TSuAutoRun::Unregister()
{
    const std::string entry = EntryFileName();
    if (entry.empty()) {
        return false;
    }
    // A missing entry already counts as removed.
    return !FileExists(entry) || DeleteFile(entry);
}

void TSuAutoRun::SetAutoRun(bool value)
{
    if (autoRun_ == value) {
        return;
    }
    autoRun_ = value;
    // While loading, Loaded applies once after every property is read, so Kind and FileName are
    // final by then.
    if (!IsLoading()) {
        Apply();
    }
}

void TSuAutoRun::Loaded()
{
    TSuComponent::Loaded();
    Apply();
}

void TSuAutoRun::Apply()
{
    if (IsDesigning()) {
        return;
    }
    // Only the entry named by the current Kind and FileName is removed and, when AutoRun is set,
    // written again.
    Unregister();
    if (autoRun_) {
        Register();
    }
}

// ---- TSuShutdown --------------------------------------------------------------------------

void TSuShutdown::RegisterClass()
{
    static const bool registered = [] {
        RegisterEnum<TSuShutdownActionType>("TSuShutdownActionType", {"aatPowerOff", "aatShutdown", "aatReboot",
                                                                      "aatLogOff", "aatSuspend", "aatHibernate"});
        TClassRegistration<TSuShutdown, TSuComponent>("TSuShutdown")
            .Component()
            .Enum("ActionType", &TSuShutdown::ActionType, &TSuShutdown::SetActionType, TSuShutdownActionType::aatPowerOff)
            .Boolean("Force", &TSuShutdown::Force, &TSuShutdown::SetForce, false)
            .Event("OnQueryShutdown", &TSuShutdown::OnQueryShutdown);
        return true;
    }();
    (void)registered;
}

bool TSuShutdown::Execute()
{
    // Cleared first, so a request the handler declines leaves it empty.
    lastError_.clear();
    bool canShutdown = true;
    if (OnQueryShutdown) {
        OnQueryShutdown(this, canShutdown);
    }
    if (!canShutdown) {
        return false;
    }
    // The initial value stands for any action type the switch does not name.
    TSessionAction action = TSessionAction::PowerOff;
    switch (actionType_) {
    case TSuShutdownActionType::aatPowerOff: action = TSessionAction::PowerOff; break;
    case TSuShutdownActionType::aatShutdown: action = TSessionAction::Halt; break;
    case TSuShutdownActionType::aatReboot: action = TSessionAction::Reboot; break;
    case TSuShutdownActionType::aatLogOff: action = TSessionAction::LogOff; break;
    case TSuShutdownActionType::aatSuspend: action = TSessionAction::Suspend; break;
    case TSuShutdownActionType::aatHibernate: action = TSessionAction::Hibernate; break;
    }
    // The second argument asks the user to confirm unless Force is set; the manager fills
    // lastError_ when it refuses the request.
    return RequestSessionAction(action, !force_, &lastError_);
}

void SuRegisterSystemComponents()
{
    TSuOneInstance::RegisterClass();
    TSuAutoRun::RegisterClass();
    TSuShutdown::RegisterClass();
}
