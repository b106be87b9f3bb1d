/*
 * Translates windows from language files kept in one folder. A single core, created on demand by
 * GetLangCore and destroyed by FinalizeLangKit or at exit, keeps the folder, the sorted list of
 * *.lng files, the current language and its open INI file under stateLock_. Managers register with
 * the core, and translators attach to a manager. Changing the language reloads the file, then
 * RetranslateAll makes each translator apply the keys of its owner's class-named section, as
 * property paths, to properties that pass the filters below. Resource strings are looked up by
 * number in the ResourceStrings section.
 */
#include "i18n/LangKit.h"

#include "i18n/LangCtrlUtils.h"
#include "i18n/LangINIFile.h"
#include "i18n/LangStrUtils.h"
#include "platform/classes/PropertyPaths.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/ResourceStrings.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kSingleInstanceMessage =
    "Core Multi Lang is single instance class. Please use GetLangCore class function to obtain an instance.";
constexpr const char* kNoCoreOnRead = "Core polyglot is not assigned.";
constexpr const char* kNoCoreOnWrite = "Core multi lang is not assigned";
constexpr const char* kResourceStringsSection = "ResourceStrings";

TLangCore* theCore = nullptr;       // the one core, or null
TLangCore* constructedCore = nullptr;  // set while a core object exists (also during its construction)
// Set by FinalizeLangKit, so that GetLangCore stops creating a core, for example during exit.
// InitializeLangKit clears it again.
bool kitFinalized = false;

// Properties a language file never sets, by the end of their name (letter case ignored): they
// name files, folders, programs to run or stored keys.
constexpr std::string_view kRefusedNameEndings[] = {
    "FileName", "FileList", "Dir", "Directory", "Folder", "Path", "Command", "Key", "Prefix",
};
// ... by a part of their name: fields (FieldName, DataField, MasterFields, ...) and secrets.
constexpr std::string_view kRefusedNameParts[] = {"Field", "Password"};
// ... by their whole name: more files, the extension of written files, the address a link label
// opens, the name a storage component saves under, the language itself.
constexpr std::string_view kRefusedNames[] = {"IconFile", "IniFile", "DefaultExt", "Extension",
                                              "Jump",     "SaveName", "CurrentLang"};
// Classes whose properties a language file never sets: a language changes what the user sees,
// never which data the windows show.
constexpr std::string_view kRefusedClasses[] = {"TDataSet", "TDataSource"};

// Letter case is ignored, and a text shorter than the ending never matches. Example: "LangsDir"
// ends with "Dir".
bool EndsWithText(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && SameText(text.substr(text.size() - ending.size()), ending);
}

// Upper-cased copies are compared. Example: "MasterFields" contains "Field".
bool ContainsText(std::string_view text, std::string_view part)
{
    return AnsiUpperCase(text).find(AnsiUpperCase(part)) != std::string::npos;
}

// Any name longer than three letters that starts with Reg in any letter case is refused, such as
// "RegPath" or "Region". A name that is exactly "Reg" is not.
bool RefusedName(std::string_view name)
{
    return std::any_of(std::begin(kRefusedNameEndings), std::end(kRefusedNameEndings),
                       [&](std::string_view ending) { return EndsWithText(name, ending); }) ||
           std::any_of(std::begin(kRefusedNameParts), std::end(kRefusedNameParts),
                       [&](std::string_view part) { return ContainsText(name, part); }) ||
           std::any_of(std::begin(kRefusedNames), std::end(kRefusedNames),
                       [&](std::string_view refused) { return SameText(name, refused); }) ||
           (name.size() > 3 && SameText(name.substr(0, 3), "Reg"));  // registry places
}

// An object without class info is never refused. Descendants of the listed classes are refused as
// well.
bool RefusedClass(const TObject& instance)
{
    const TClassInfo* info = GetClassInfo(instance);
    return info != nullptr && std::any_of(std::begin(kRefusedClasses), std::end(kRefusedClasses),
                                          [&](std::string_view name) { return info->InheritsFrom(name); });
}

// Backslashes become slashes and a closing slash is added. Example: "C:\Lang" gives "C:/Lang/". An
// empty folder stays empty.
std::string NormalizeFolder(const std::string& folder)
{
    std::string result = folder;
    std::replace(result.begin(), result.end(), '\\', '/');
    if (!result.empty() && result.back() != '/') {
        result += '/';
    }
    return result;
}

// Values of simple kinds, string lists, and the objects and collections that hold them; never
// sets, references to other components, events or extra data.
bool SimpleKind(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Enumeration:
    case TPropertyKind::Float:
    case TPropertyKind::String:
    case TPropertyKind::Strings:
    case TPropertyKind::Object:
    case TPropertyKind::Collection:
        return true;
    default:
        return false;
    }
}

// Whether the window translates itself (through a translator it holds).
bool HasTranslator(const TComponent& window)
{
    // Only components the window owns directly are looked at.
    for (int i = 0; i < window.ComponentCount(); ++i) {
        if (dynamic_cast<const TLangTranslator*>(window.Components(i)) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- translatable properties

bool IsTranslatableProperty(const TObject& instance, const TPropertyInfo& property)
{
    // All three tests must pass. The class test refuses every property of a data class, whatever
    // its name.
    if (!SimpleKind(property.kind) || RefusedName(property.name) || RefusedClass(instance)) {
        return false;
    }
    // A component's name is how the windows and the language file find it.
    return !(SameText(property.name, "Name") && dynamic_cast<const TComponent*>(&instance) != nullptr);
}

TPropertyTarget ResolveTranslatablePath(TObject& root, const std::string& path)
{
    // The key of a section, a property path from root, is resolved with the same filter that
    // decides which properties are translatable.
    return ResolvePropertyPath(root, path, [](const TObject& instance, const TPropertyInfo& property) {
        return IsTranslatableProperty(instance, property);
    });
}

// Returns false for an empty target, an unknown value name, a list property with no list object,
// or a kind it does not handle. Integers and floats return whatever SetPropertyText reports.
bool ApplyPropertyValue(const TPropertyTarget& target, const std::string& value)
{
    if (!target) {
        return false;
    }
    const TPropertyInfo& property = *target.property;
    TObject& instance = *target.instance;
    switch (property.kind) {
    case TPropertyKind::Integer:
    case TPropertyKind::Float:
        return SetPropertyText(target, value);
    case TPropertyKind::Enumeration: {
        // The text must be one of the enumeration's value names. The ordinal found is what gets
        // stored.
        int ordinal = property.Enum().IndexOf(value);
        if (ordinal < 0) {
            return false;  // a misspelt value name is skipped like a path that leads nowhere
        }
        property.setInteger(instance, ordinal);
        return true;
    }
    case TPropertyKind::String:
        // The file holds the text as a literal, which is decoded before it is set.
        property.setString(instance, DecodeStringLiteral(value));
        return true;
    case TPropertyKind::Strings: {
        auto* strings = dynamic_cast<TStrings*>(property.getObject(instance));
        if (strings == nullptr) {
            return false;
        }
        std::vector<std::string> lines = DecodeCommaList(value);
        // One change notice for the whole new list: a list control that heard of the empty list
        // in between would drop its chosen item, although the translated list has the same length.
        strings->BeginUpdate();
        strings->Clear();
        for (const std::string& line : lines) {
            strings->Add(line);
        }
        strings->EndUpdate();
        return true;
    }
    default:
        return false;
    }
}

// ---- the core

TLangCore::TLangCore()
{
    // constructedCore is set before anything else runs, so a second core, even one started from
    // inside this constructor, throws.
    if (constructedCore != nullptr) {
        throw Exception(kSingleInstanceMessage);
    }
    constructedCore = this;
    SetLangsDir("./Language/");
    // When no English file is listed, SelectLanguage falls back to the first listed language.
    SelectLanguage("English");
    SetTranslateResourceStrings(true);
    // A window without a translator of its own (a kit's dialog window, made while the program
    // runs) is translated from its section as it is read.
    SetFormReadHandler([](TCustomForm& form) {
        // theCore is read on every call. While this constructor runs it is still null, so windows
        // read then are not translated.
        if (TLangCore* core = theCore; core != nullptr && !HasTranslator(form)) {
            core->TranslateComponent(form);
        }
    });
}

TLangCore::~TLangCore()
{
    // Both callbacks are removed first, so that no window read or string lookup reaches a core
    // being torn down.
    SetFormReadHandler({});
    SetTranslateResourceStrings(false);
    {
        std::lock_guard managers(managersLock_);
        managers_.clear();
    }
    {
        std::lock_guard state(stateLock_);
        file_.reset();
    }
    // Only a core that registered itself clears the mark, so a second core that failed to
    // construct cannot clear the first one's mark.
    if (constructedCore == this) {
        constructedCore = nullptr;
    }
}

std::string TLangCore::LangsDir() const
{
    std::lock_guard lock(stateLock_);
    return folder_;
}

std::vector<std::string> TLangCore::Languages() const
{
    std::lock_guard lock(stateLock_);
    return languages_;
}

std::string TLangCore::CurrentLang() const
{
    std::lock_guard lock(stateLock_);
    return current_;
}

bool TLangCore::HasLanguageFile() const
{
    std::lock_guard lock(stateLock_);
    return file_ != nullptr;
}

// An empty folder clears the list. A folder equal to the current one after normalizing does
// nothing. After a rescan the previous language is chosen again by name, or the first listed one
// if it is gone. This happens outside the lock, because SetCurrentLang takes it.
void TLangCore::SetLangsDir(const std::string& folder)
{
    bool rescanned = false;
    std::string remembered;
    {
        std::lock_guard lock(stateLock_);
        remembered = current_;
        if (folder.empty()) {
            folder_.clear();
            ScanLanguagesLocked();
            rescanned = true;
        } else {
            // Compared exactly: on this system folders that differ in letter case are different
            // folders.
            std::string normalized = NormalizeFolder(folder);
            if (normalized != folder_) {
                folder_ = normalized;
                ScanLanguagesLocked();
                rescanned = true;
            }
        }
    }
    if (rescanned) {
        SelectLanguage(remembered);
    }
}

void TLangCore::ScanLanguages()
{
    std::lock_guard lock(stateLock_);
    ScanLanguagesLocked();
}

// The caller must hold stateLock_. The current language is cleared, so the next SetCurrentLang
// always counts as a change.
void TLangCore::ScanLanguagesLocked()
{
    current_.clear();
    languages_.clear();
    languageFiles_.clear();
    // The file of the language that was current belongs to the old list: close it, so that
    // nothing is translated from a folder that is no longer the languages folder.
    file_.reset();
    if (folder_.empty()) {
        return;
    }
    // FindFiles matches the mask without regard to letter case and sorts the names, so the list
    // (and the fallback to its first entry) does not depend on the directory's order.
    for (const std::string& name : FindFiles(folder_, "*.lng")) {
        // The last four characters, the extension the mask matched, are cut off. Example:
        // "German.lng" lists as "German".
        languages_.push_back(name.substr(0, name.size() - 4));
        languageFiles_.push_back(name);
    }
}

// The name is matched against the list without regard to letter case but stored as given. An empty
// name closes the file, and an unlisted name is ignored. Retranslation runs after stateLock_ is
// released, because TranslateComponent takes it again.
void TLangCore::SetCurrentLang(const std::string& name)
{
    bool changed = false;
    {
        std::lock_guard lock(stateLock_);
        bool listed = std::any_of(languages_.begin(), languages_.end(),
                                  [&](const std::string& language) { return AnsiSameText(language, name); });
        if (name != current_ && (listed || name.empty())) {
            current_ = name;
            LoadLanguageFileLocked();
            changed = true;
        }
    }
    if (changed) {
        std::lock_guard lock(managersLock_);
        // managersLock_ is already held here and RetranslateAll takes it again, so the same thread
        // must be able to lock it twice.
        RetranslateAll();
    }
}

// The fallback applies only when no language is current afterwards. Example: right after a rescan,
// "Klingon" against {Deutsch, English} leaves none current, so Deutsch is chosen. If a language
// was already current, it stays.
void TLangCore::SelectLanguage(const std::string& name)
{
    SetCurrentLang(name);
    std::string first;
    {
        std::lock_guard lock(stateLock_);
        if (!current_.empty() || languages_.empty()) {
            return;
        }
        first = languages_.front();
    }
    SetCurrentLang(first);
}

void TLangCore::LoadLanguageFile()
{
    std::lock_guard lock(stateLock_);
    LoadLanguageFileLocked();
}

// The caller holds stateLock_. The stored file name is used, so its letter case matches the file
// on disk. An unlisted name gives folder + name + ".lng".
std::string TLangCore::LanguageFileName(const std::string& name) const
{
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (AnsiSameText(languages_[i], name)) {
            return folder_ + languageFiles_[i];
        }
    }
    return folder_ + name + ".lng";
}

// A missing file leaves file_ null. TranslateComponent and FindResourceString then do nothing.
void TLangCore::LoadLanguageFileLocked()
{
    file_.reset();
    if (current_.empty()) {
        return;
    }
    std::string fileName = LanguageFileName(current_);
    if (FileExists(fileName)) {
        file_ = std::make_unique<TLangINIFile>(fileName);
    }
}

// The handlers run under managersLock_. The manager is checked again before each translator and
// before AfterAllTranslate, so a manager freed midway is left at once.
void TLangCore::RetranslateAll()
{
    std::lock_guard lock(managersLock_);
    // A handler may free a manager or a translator: work on a copy, and skip what has gone.
    const std::vector<TLangManager*> managers = managers_;
    for (TLangManager* manager : managers) {
        if (std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) {
            continue;
        }
        if (manager->BeforeAllTranslate) {
            manager->BeforeAllTranslate(manager);
        }
        const std::vector<TLangTranslator*> translators = manager->translators_;
        for (TLangTranslator* translator : translators) {
            if (std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) {
                break;
            }
            const auto& current = manager->translators_;
            if (std::find(current.begin(), current.end(), translator) != current.end()) {
                translator->Translate();
            }
        }
        if (std::find(managers_.begin(), managers_.end(), manager) != managers_.end() && manager->AfterAllTranslate) {
            manager->AfterAllTranslate(manager);
        }
    }
}

// The section is named after root's class. Keys are applied one at a time under stateLock_, in the
// order ReadSection lists them.
void TLangCore::TranslateComponent(TComponent& root)
{
    std::lock_guard lock(stateLock_);
    if (!file_) {
        return;
    }
    const std::string section = root.ClassName();
    TStringList keys;
    file_->ReadSection(section, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        ApplyKey(root, section, keys[i]);
    }
}

// Only Exception is caught. A key whose path leads nowhere is passed over without reading its
// value.
void TLangCore::ApplyKey(TComponent& root, const std::string& section, const std::string& key)
{
    try {
        TPropertyTarget target = ResolveTranslatablePath(root, key);
        if (target) {
            ApplyPropertyValue(target, file_->ReadString(section, key, ""));
        }
    } catch (const Exception&) {
        // A value the property refuses leaves it as it was; the other keys still apply.
    }
}

// A key matches when its text before "_" equals the number after trimming. Example: id 42 matches
// "42_SCaption" and " 42 _Title", and the first match wins.
std::optional<std::string> TLangCore::FindResourceString(int id) const
{
    std::lock_guard lock(stateLock_);
    if (!file_) {
        return std::nullopt;
    }
    const std::string wanted = std::to_string(id);
    TStringList keys;
    file_->ReadSection(kResourceStringsSection, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        if (Trim(TextBefore("_", keys[i])) == wanted) {
            return DecodeStringLiteral(file_->ReadString(kResourceStringsSection, keys[i], ""));
        }
    }
    return std::nullopt;
}

bool TLangCore::TranslateResourceStrings() const
{
    std::lock_guard lock(stateLock_);
    return translateResourceStrings_;
}

void TLangCore::SetTranslateResourceStrings(bool on)
{
    std::lock_guard lock(stateLock_);
    if (on == translateResourceStrings_) {
        return;
    }
    translateResourceStrings_ = on;
    if (on) {
        // The loader reads theCore on every call instead of capturing this, so it never calls a
        // deleted core.
        SetResourceStringLoader([](int id) -> std::optional<std::string> {
            // Never creates a core: a lookup after the kit is finalised finds the built-in text.
            TLangCore* core = theCore;
            return core != nullptr ? core->FindResourceString(id) : std::nullopt;
        });
    } else {
        SetResourceStringLoader({});
    }
}

void TLangCore::RegisterManager(TLangManager* manager)
{
    std::lock_guard lock(managersLock_);
    // Null and duplicate managers are ignored.
    if (manager != nullptr && std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) {
        managers_.push_back(manager);
    }
}

void TLangCore::UnregisterManager(TLangManager* manager)
{
    std::lock_guard lock(managersLock_);
    managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

// Returns null once the kit is finalized, until InitializeLangKit runs again.
TLangCore* GetLangCore()
{
    if (theCore == nullptr && !kitFinalized) {
        InitializeLangKit();
    }
    return theCore;
}

void InitializeLangKit()
{
    if (theCore != nullptr) {
        return;
    }
    static const bool exitHook = [] {
        // Registered once per process, however often the kit is initialized.
        std::atexit([] { FinalizeLangKit(); });
        return true;
    }();
    (void)exitHook;
    kitFinalized = false;
    // theCore is set only after the constructor completes. If it throws, theCore stays null.
    theCore = new TLangCore();
}

void FinalizeLangKit()
{
    kitFinalized = true;
    TLangCore* core = theCore;
    // Cleared before the delete, so callbacks during destruction find no core.
    theCore = nullptr;
    if (core != nullptr) {
        core->SetTranslateResourceStrings(false);
        delete core;
    }
}

// ---- manager

TLangManager::TLangManager(TComponent* owner) : TComponent(owner)
{
    if (TLangCore* core = GetLangCore()) {
        core->RegisterManager(this);
    }
}

// Translators are detached, so their destructors no longer reach this manager. theCore is read
// directly, so a manager destroyed after finalization does not create a new core.
TLangManager::~TLangManager()
{
    for (TLangTranslator* translator : translators_) {
        translator->manager_ = nullptr;
    }
    translators_.clear();
    if (theCore != nullptr) {
        theCore->UnregisterManager(this);
    }
}

std::string TLangManager::LangsDir() const
{
    TLangCore* core = GetLangCore();
    if (core == nullptr) {
        throw Exception(kNoCoreOnRead);
    }
    return core->LangsDir();
}

// The handler gets the old and the new folder and may cancel the change.
void TLangManager::SetLangsDir(const std::string& folder)
{
    TLangCore* core = GetLangCore();
    if (core == nullptr) {
        throw Exception(kNoCoreOnWrite);
    }
    bool cancel = false;
    if (LangsDirChanging) {
        LangsDirChanging(this, core->LangsDir(), folder, cancel);
    }
    if (!cancel) {
        core->SetLangsDir(folder);
    }
}

std::string TLangManager::CurrentLang() const
{
    TLangCore* core = GetLangCore();
    if (core == nullptr) {
        throw Exception(kNoCoreOnRead);
    }
    return core->CurrentLang();
}

void TLangManager::SetCurrentLang(const std::string& name)
{
    TLangCore* core = GetLangCore();
    if (core == nullptr) {
        throw Exception(kNoCoreOnWrite);
    }
    bool cancel = false;
    if (CurrentLangChanging) {
        CurrentLangChanging(this, core->CurrentLang(), name, cancel);
    }
    if (!cancel) {
        core->SetCurrentLang(name);
    }
}

bool TLangManager::TranslateResourceStrings() const
{
    TLangCore* core = GetLangCore();
    if (core == nullptr) {
        throw Exception(kNoCoreOnRead);
    }
    return core->TranslateResourceStrings();
}

// Without a core this is a no-op, while the getter throws.
void TLangManager::SetTranslateResourceStrings(bool on)
{
    if (TLangCore* core = GetLangCore()) {
        core->SetTranslateResourceStrings(on);
    }
}

void TLangManager::AddTranslator(TLangTranslator* translator)
{
    if (std::find(translators_.begin(), translators_.end(), translator) == translators_.end()) {
        translators_.push_back(translator);
    }
}

void TLangManager::RemoveTranslator(TLangTranslator* translator)
{
    translators_.erase(std::remove(translators_.begin(), translators_.end(), translator), translators_.end());
}

void TLangManager::RegisterClass()
{
    // TranslateResourceStrings is registered with a default of true.
    TClassRegistration<TLangManager, TComponent>("TLangManager")
        .Component()
        .String("LangsDir", &TLangManager::LangsDir, &TLangManager::SetLangsDir)
        .String("CurrentLang", &TLangManager::CurrentLang, &TLangManager::SetCurrentLang)
        .Boolean("TranslateResourceStrings", &TLangManager::TranslateResourceStrings,
                 &TLangManager::SetTranslateResourceStrings, true)
        .Event("CurrentLangChanging", &TLangManager::CurrentLangChanging)
        .Event("LangsDirChanging", &TLangManager::LangsDirChanging)
        .Event("BeforeAllTranslate", &TLangManager::BeforeAllTranslate)
        .Event("AfterAllTranslate", &TLangManager::AfterAllTranslate);
}

// ---- translator

TLangTranslator::TLangTranslator(TComponent* owner) : TComponent(owner) {}

TLangTranslator::~TLangTranslator()
{
    if (manager_ != nullptr) {
        manager_->RemoveTranslator(this);
        manager_ = nullptr;
    }
}

// Setting the same manager again does nothing. Otherwise the translator leaves the old manager's
// list before joining the new one's.
void TLangTranslator::SetManager(TLangManager* manager)
{
    if (manager == manager_) {
        return;
    }
    if (manager_ != nullptr) {
        manager_->RemoveTranslator(this);
    }
    manager_ = manager;
    if (manager_ != nullptr) {
        manager_->AddTranslator(this);
    }
}

// Both events fire even when nothing is translated. Translation needs an owner and a manager.
void TLangTranslator::Translate()
{
    if (BeforeTranslate) {
        BeforeTranslate(this);
    }
    if (Owner() != nullptr && manager_ != nullptr) {
        if (TLangCore* core = GetLangCore()) {
            core->TranslateComponent(*Owner());
        }
    }
    if (AfterTranslate) {
        AfterTranslate(this);
    }
}

// Translates once streaming has finished, except while designing.
void TLangTranslator::Loaded()
{
    TComponent::Loaded();
    if (!IsDesigning()) {
        Translate();
    }
}

void TLangTranslator::RegisterClass()
{
    TClassRegistration<TLangTranslator, TComponent>("TLangTranslator")
        .Component()
        .Reference("Manager", &TLangTranslator::Manager, &TLangTranslator::SetManager)
        .Event("BeforeTranslate", &TLangTranslator::BeforeTranslate)
        .Event("AfterTranslate", &TLangTranslator::AfterTranslate);
}

void RegisterLangKitClasses()
{
    // Both classes are registered once per process.
    static const bool registered = [] {
        TLangManager::RegisterClass();
        TLangTranslator::RegisterClass();
        return true;
    }();
    (void)registered;
}
