/*
 * Emulates a registry of keys and typed values with one text file per root key, named after the
 * root, in a per-user store folder. The file holds "[path]" headers followed by "name=type:data"
 * value lines; other lines are kept as they stand and written back. Every operation loads the
 * whole file into a TStore, changes it in memory and, when it writes, saves the whole text again
 * through WriteFileAtomically, so no parsed state outlives a call. TRegistry itself keeps only the
 * root, the current key path and whether it was opened read-only. Paths and value names are
 * compared without regard to letter case.
 */
#include "platform/rtl/Registry.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// Each backslash-separated part of a key path longer than this is refused by ResolvePath.
constexpr std::size_t kMaxKeyNameLength = 255;

struct TRootName {
    HKEY root;
    const char* name;
};
// Maps each root handle to the name that RootKeyName returns and that names its store file; a
// handle not listed here has no store, and operations on it fail.
constexpr TRootName kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}, {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
};

// Empty means the folder is derived from the user's configuration folder; SetRegistryStoreFolder
// fills it.
std::string& StoreFolderOverride()
{
    static std::string folder;
    return folder;
}

// ---- the store file -----------------------------------------------------------------------

struct TStoreLine {
    // True only for lines parsed as "name=type:data"; then name, type and data are written back
    // and text is ignored, while other lines are written back from text unless they are blank.
    bool isValue = false;
    std::string text;  // a line the store does not read, kept as it stands
    std::string name;
    TRegDataType type = TRegDataType::rdUnknown;
    std::string data;  // text of strings, raw bytes of binary data, decimal text of integers
};

// The path is relative to the root, has no leading backslash and joins its parts with backslashes;
// an empty path holds the values directly under the root.
struct TStoreKey {
    std::string path;
    std::vector<TStoreLine> lines;
};

struct TStore {
    std::vector<std::string> preamble;  // lines before the first key
    std::vector<TStoreKey> keys;
};

// Stands for the value with an empty name; a real value named "@" is written as "%40" so the two
// stay apart.
constexpr const char* kDefaultValueName = "@";

char HexDigit(unsigned value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

// Returns -1 for a byte that is not a hex digit, which callers use to reject the text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%XX" for every byte that would change the meaning of a store line: "%", line breaks and other
// control bytes, `special` characters, and blanks at either end (which the reader trims).
std::string Escape(const std::string& text, const std::string& special)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Blanks at either end become %20 or %09, so " a " is written "%20a%20" and survives the
        // trimming in ParseStore.
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        if (c < 0x20 || c == '%' || c == 0x7F || edgeBlank || special.find(static_cast<char>(c)) != std::string::npos) {
            result.push_back('%');
            result.push_back(HexDigit(c >> 4));
            result.push_back(HexDigit(c));
        } else {
            result.push_back(static_cast<char>(c));
        }
    }
    return result;
}

std::string Unescape(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands: "%41" gives "A", while "%4"
        // at the end of the text stays "%4".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            result.push_back(static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2])));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

std::string EscapeName(const std::string& name)
{
    if (name.empty()) {
        return kDefaultValueName;
    }
    if (name == kDefaultValueName) {
        return "%40";
    }
    // '=' is escaped because the reader splits at the first '=', and ';' because the reader skips
    // lines that begin with it.
    return Escape(name, "=[;");
}

// Also strips carriage returns, so files with CRLF line ends read the same.
std::string TrimBlanks(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
    return text.substr(first, last - first);
}

// rdUnknown is written as "none", a type DecodeData does not accept, so such a line is read back
// as a non-value line.
const char* TypeName(TRegDataType type)
{
    switch (type) {
    case TRegDataType::rdString: return "sz";
    case TRegDataType::rdExpandString: return "expand_sz";
    case TRegDataType::rdInteger: return "dword";
    case TRegDataType::rdBinary: return "binary";
    case TRegDataType::rdUnknown: break;
    }
    return "none";
}

std::string EncodeData(TRegDataType type, const std::string& data)
{
    if (type == TRegDataType::rdInteger) {
        // Integers are kept as decimal text and written as eight hex digits of their 32-bit
        // pattern: "10" gives "0000000A" and "-1" gives "FFFFFFFF".
        const auto value = static_cast<uint32_t>(std::strtol(data.c_str(), nullptr, 10));
        std::string hex;
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex.push_back(HexDigit(value >> shift));
        }
        return hex;
    }
    if (type == TRegDataType::rdBinary) {
        // Two uppercase hex digits per byte: bytes 0x01 0xAB give "01AB".
        std::string hex;
        for (const char c : data) {
            hex.push_back(HexDigit(static_cast<unsigned char>(c) >> 4));
            hex.push_back(HexDigit(static_cast<unsigned char>(c)));
        }
        return hex;
    }
    // Strings need no escaping of '=' or ':', since the reader splits at the first of each and the
    // names before them hold neither unescaped.
    return Escape(data, "");
}

// Reads a "type:data" text; false when it is not one the store writes.
bool DecodeData(const std::string& text, TRegDataType& type, std::string& data)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string typeName = text.substr(0, colon);
    const std::string encoded = text.substr(colon + 1);
    if (typeName == "sz" || typeName == "expand_sz") {
        type = typeName == "sz" ? TRegDataType::rdString : TRegDataType::rdExpandString;
        data = Unescape(encoded);
        return true;
    }
    if (typeName == "dword") {
        // Exactly eight hex digits are required; anything else leaves the line as a non-value line
        // that is kept as text.
        if (encoded.size() != 8) {
            return false;
        }
        uint32_t value = 0;
        for (const char c : encoded) {
            if (HexValue(c) < 0) {
                return false;
            }
            value = value << 4 | static_cast<uint32_t>(HexValue(c));
        }
        type = TRegDataType::rdInteger;
        // Cast through int32_t so "FFFFFFFF" returns to "-1", undoing EncodeData.
        data = std::to_string(static_cast<int32_t>(value));
        return true;
    }
    if (typeName == "binary") {
        if (encoded.size() % 2 != 0) {
            return false;
        }
        std::string bytes;
        for (std::size_t i = 0; i < encoded.size(); i += 2) {
            if (HexValue(encoded[i]) < 0 || HexValue(encoded[i + 1]) < 0) {
                return false;
            }
            bytes.push_back(static_cast<char>(HexValue(encoded[i]) << 4 | HexValue(encoded[i + 1])));
        }
        type = TRegDataType::rdBinary;
        data = std::move(bytes);
        return true;
    }
    return false;
}

// Splits the text at '\n' and drops one trailing '\r' per line. A bracketed line starts a new key,
// lines before the first key go to the preamble, and every other line is added to the last key, as
// a value when it decodes.
TStore ParseStore(const std::string& text)
{
    TStore store;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // A final newline ends the loop with no empty last line, since start then equals the
        // text's size.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = TrimBlanks(line);
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
            store.keys.push_back(TStoreKey{Unescape(trimmed.substr(1, trimmed.size() - 2)), {}});
            continue;
        }
        if (store.keys.empty()) {
            store.preamble.push_back(line);
            continue;
        }
        TStoreLine entry;
        entry.text = line;
        const std::size_t equals = trimmed.find('=');
        // A line starting with '=' or ';' is never a value; a line whose data does not decode is
        // kept with isValue false.
        if (equals != std::string::npos && equals > 0 && trimmed.front() != ';' &&
            DecodeData(trimmed.substr(equals + 1), entry.type, entry.data)) {
            const std::string name = TrimBlanks(trimmed.substr(0, equals));
            entry.isValue = true;
            // The "@" test runs before unescaping, so a raw "@" is the default value while "%40"
            // is a value really named "@".
            entry.name = name == kDefaultValueName ? std::string() : Unescape(name);
        }
        store.keys.back().lines.push_back(std::move(entry));
    }
    return store;
}

std::string ValueLine(const TStoreLine& line)
{
    return EscapeName(line.name) + "=" + TypeName(line.type) + ":" + EncodeData(line.type, line.data) + "\n";
}

// Writes the preamble as it stands, then a blank line before each key except a first key with no
// preamble. Values are rewritten in their own form and blank non-value lines are dropped, so
// repeated loads and saves do not pile up blank lines.
std::string StoreText(const TStore& store)
{
    std::string text;
    for (const std::string& line : store.preamble) {
        text += line + "\n";
    }
    for (std::size_t i = 0; i < store.keys.size(); ++i) {
        const TStoreKey& key = store.keys[i];
        if (i > 0 || !store.preamble.empty()) {
            text += "\n";
        }
        text += "[" + Escape(key.path, "[]") + "]\n";
        for (const TStoreLine& line : key.lines) {
            if (line.isValue) {
                text += ValueLine(line);
            } else if (!TrimBlanks(line.text).empty()) {
                text += line.text + "\n";
            }
        }
    }
    return text;
}

TStore LoadStore(HKEY root)
{
    return ParseStore(ReadFileContents(RegistryStoreFileName(root)));
}

bool SaveStore(HKEY root, const TStore& store)
{
    const std::string fileName = RegistryStoreFileName(root);
    // Fails when the root has no store file or the store folder cannot be made.
    if (fileName.empty() || !ForceRegistryStoreFolder()) {
        return false;
    }
    return WriteFileAtomically(fileName, StoreText(store));
}

bool SamePath(const std::string& a, const std::string& b)
{
    return AnsiSameText(a, b);
}

// True when `path` lies below `parent` ("" is the root, above everything).
bool IsBelow(const std::string& path, const std::string& parent)
{
    if (parent.empty()) {
        return !path.empty();
    }
    return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
           AnsiSameText(std::string_view(path).substr(0, parent.size()), parent);
}

// Matches the exact path only, case-insensitively; the first matching entry in file order wins.
TStoreKey* FindKey(TStore& store, const std::string& path)
{
    for (TStoreKey& key : store.keys) {
        if (SamePath(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

// A key exists when it is listed or when any key below it is listed, so "A" exists in a file that
// holds only "[A\B]"; the root always exists.
bool KeyInStore(const TStore& store, const std::string& path)
{
    if (path.empty()) {
        return true;
    }
    for (const TStoreKey& key : store.keys) {
        if (SamePath(key.path, path) || IsBelow(key.path, path)) {
            return true;
        }
    }
    return false;
}

// Adds the key and every key above it that is missing; true when anything was added.
bool AddKey(TStore& store, const std::string& path)
{
    bool added = false;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 visits each prefix in turn: "A\B\C" gives "A", then "A\B", then
        // the whole path once find returns npos and substr takes everything.
        at = path.find('\\', at + 1);
        const std::string part = path.substr(0, at);
        if (!part.empty() && FindKey(store, part) == nullptr) {
            store.keys.push_back(TStoreKey{part, {}});
            added = true;
        }
    }
    return added;
}

// Matches value lines only, case-insensitively, and returns the first one.
TStoreLine* FindValue(TStoreKey& key, const std::string& name)
{
    for (TStoreLine& line : key.lines) {
        if (line.isValue && AnsiSameText(line.name, name)) {
            return &line;
        }
    }
    return nullptr;
}

}  // namespace

// Returns an empty name for handles not in kRoots; callers take that as "no store".
std::string RootKeyName(HKEY root)
{
    for (const TRootName& entry : kRoots) {
        if (entry.root == root) {
            return entry.name;
        }
    }
    return std::string();
}

namespace {

// The user's configuration folder the store lies in.
std::string ConfigurationBase()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.config";
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return std::string(entry->pw_dir) + "/.config";
    }
    return "/tmp";
}

}  // namespace

// An override is used as given, with a trailing delimiter added.
std::string RegistryStoreFolder()
{
    if (!StoreFolderOverride().empty()) {
        return IncludeTrailingPathDelimiter(StoreFolderOverride());
    }
    return IncludeTrailingPathDelimiter(ConfigurationBase()) + "zentivor/registry/";
}

// When an override is set, only that folder is made and the configuration folder is left alone.
bool ForceRegistryStoreFolder()
{
    // The configuration folder is the desktop's: private to the user when it is made here.
    if (StoreFolderOverride().empty() && !ForcePrivateDirectories(ConfigurationBase())) {
        return false;
    }
    return ForceDirectories(RegistryStoreFolder());
}

void SetRegistryStoreFolder(const std::string& folder)
{
    StoreFolderOverride() = folder;
}

// Example: HKEY_CURRENT_USER gives "<store folder>HKEY_CURRENT_USER.reg"; a root not in kRoots
// gives an empty name.
std::string RegistryStoreFileName(HKEY root)
{
    const std::string name = RootKeyName(root);
    return name.empty() ? std::string() : RegistryStoreFolder() + name + ".reg";
}

// Collects a key and every key below it, each under its upper-cased path relative to the key (""
// for the key itself), mapped to its value lines written as in the store file. Exists stays false
// for an unknown root or a missing key.
TRegistryKeyImage RegistryKeyImage(HKEY root, const std::string& path)
{
    TRegistryKeyImage image;
    if (RootKeyName(root).empty()) {
        return image;
    }
    const TStore store = LoadStore(root);
    image.Exists = KeyInStore(store, path);
    if (!image.Exists) {
        return image;
    }
    // Makes sure the key itself has an entry even when it exists only through keys below it.
    image.Keys[std::string()];
    for (const TStoreKey& key : store.keys) {
        if (!SamePath(key.path, path) && !IsBelow(key.path, path)) {
            continue;
        }
        // The key itself skips its whole path and yields ""; a key below also skips the separator:
        // for path "Software", "Software\App" yields "APP".
        const std::size_t skip = path.empty() || SamePath(key.path, path) ? path.size() : path.size() + 1;
        std::string& values = image.Keys[AnsiUpperCase(key.path.substr(skip))];
        for (const TStoreLine& line : key.lines) {
            if (line.isValue) {
                values += ValueLine(line);
            }
        }
    }
    return image;
}

// ---- TRegistry ----------------------------------------------------------------------------

void TRegistry::SetRootKey(HKEY root)
{
    // Closed first so the current path never refers to a key of the previous root.
    CloseKey();
    rootKey_ = root;
}

// A leading backslash makes the key absolute from the root, otherwise it is relative to the
// current path; one trailing backslash is dropped. With current "Software", "App\Cfg" gives
// "Software\App\Cfg", "\App" gives "App" and "" gives "Software". Parts that are empty, as in
// "A\\B", or longer than kMaxKeyNameLength are refused.
bool TRegistry::ResolvePath(const std::string& key, std::string& path) const
{
    std::string base = key.starts_with('\\') ? std::string() : currentPath_;
    std::string rest = key.starts_with('\\') ? key.substr(1) : key;
    if (!rest.empty() && rest.back() == '\\') {
        rest.pop_back();
    }
    if (RootKeyName(rootKey_).empty()) {
        return false;
    }
    if (rest.empty()) {
        path = base;
        return true;
    }
    std::size_t start = 0;
    // After the last part start becomes one past the end, which ends the loop.
    while (start <= rest.size()) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::size_t length = end - start;
        if (length == 0 || length > kMaxKeyNameLength) {
            return false;
        }
        start = end + 1;
    }
    path = base.empty() ? rest : base + "\\" + rest;
    return true;
}

// A missing key is created, with all keys above it, only when canCreate is set and the store can
// be saved; on success it becomes the current key, writable.
bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string path;
    if (!ResolvePath(key, path)) {
        return false;
    }
    TStore store = LoadStore(rootKey_);
    if (!KeyInStore(store, path)) {
        if (!canCreate || !AddKey(store, path) || !SaveStore(rootKey_, store)) {
            return false;
        }
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

// Read-only makes WriteValue raise and DeleteValue return false.
bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    std::string path;
    if (!ResolvePath(key, path) || !KeyInStore(LoadStore(rootKey_), path)) {
        return false;
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    open_ = false;
    readOnly_ = false;
}

// Returns true when the key already exists, since AddKey then adds nothing and nothing is saved;
// the current key does not change.
bool TRegistry::CreateKey(const std::string& key)
{
    std::string path;
    if (!ResolvePath(key, path) || path.empty()) {
        return false;
    }
    TStore store = LoadStore(rootKey_);
    if (!AddKey(store, path)) {
        return true;
    }
    return SaveStore(rootKey_, store);
}

// Removes the key and every key below it; false when nothing was removed or saving failed. The
// current key is closed when it was among those removed.
bool TRegistry::DeleteKey(const std::string& key)
{
    std::string path;
    if (!ResolvePath(key, path) || path.empty()) {
        return false;
    }
    TStore store = LoadStore(rootKey_);
    const std::size_t before = store.keys.size();
    std::erase_if(store.keys, [&](const TStoreKey& entry) { return SamePath(entry.path, path) || IsBelow(entry.path, path); });
    if (store.keys.size() == before || !SaveStore(rootKey_, store)) {
        return false;
    }
    if (SamePath(currentPath_, path) || IsBelow(currentPath_, path)) {
        CloseKey();
    }
    return true;
}

bool TRegistry::KeyExists(const std::string& key) const
{
    std::string path;
    return ResolvePath(key, path) && KeyInStore(LoadStore(rootKey_), path);
}

// Reads from the listed entry of the current path, so a key that exists only through keys below it
// has no values to read.
bool TRegistry::ReadValue(const std::string& name, TRegDataType& type, std::string& data) const
{
    TStore store = LoadStore(rootKey_);
    TStoreKey* key = FindKey(store, currentPath_);
    TStoreLine* line = key == nullptr ? nullptr : FindValue(*key, name);
    if (line == nullptr) {
        return false;
    }
    type = line->type;
    data = line->data;
    return true;
}

// Raises when the key is read-only, the root has no store, or saving fails.
void TRegistry::WriteValue(const std::string& name, TRegDataType type, const std::string& data)
{
    if (readOnly_ || RootKeyName(rootKey_).empty()) {
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
    TStore store = LoadStore(rootKey_);
    // Makes the current key's entry when it exists only through keys below it or was removed
    // meanwhile; the key pointer is taken only after this, as AddKey's push_back can move the
    // entries.
    AddKey(store, currentPath_);
    // An empty current path is handled by the branch below, since AddKey adds nothing for it.
    TStoreKey* key = currentPath_.empty() ? nullptr : FindKey(store, currentPath_);
    if (key == nullptr) {
        // Values directly under the root live in a key of no name.
        key = FindKey(store, std::string());
        if (key == nullptr) {
            store.keys.push_back(TStoreKey{});
            key = &store.keys.back();
        }
    }
    TStoreLine* line = FindValue(*key, name);
    if (line == nullptr) {
        key->lines.push_back(TStoreLine{});
        line = &key->lines.back();
        line->isValue = true;
        // The name is kept unescaped; ValueLine escapes it on saving.
        line->name = name;
    }
    line->type = type;
    line->data = data;
    if (!SaveStore(rootKey_, store)) {
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
}

bool TRegistry::ValueExists(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    return ReadValue(name, type, data);
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    TRegDataType type = TRegDataType::rdUnknown;
    std::string data;
    return ReadValue(name, type, data) ? type : TRegDataType::rdUnknown;
}

// A missing value gives an empty string; either string type is accepted, any other type raises.
std::string TRegistry::ReadString(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    if (!ReadValue(name, type, data)) {
        return std::string();
    }
    if (type != TRegDataType::rdString && type != TRegDataType::rdExpandString) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    return data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    WriteValue(name, TRegDataType::rdString, value);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    WriteValue(name, TRegDataType::rdExpandString, value);
}

// Unlike the string and binary reads, a missing value raises here.
int TRegistry::ReadInteger(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    if (!ReadValue(name, type, data)) {
        throw ERegistryException("Failed to get data for '" + name + "'");
    }
    if (type != TRegDataType::rdInteger) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    return static_cast<int>(std::strtol(data.c_str(), nullptr, 10));
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
    WriteValue(name, TRegDataType::rdInteger, std::to_string(value));
}

// A missing value gives an empty string; a value of another type raises.
std::string TRegistry::ReadBinaryData(const std::string& name) const
{
    TRegDataType type;
    std::string data;
    if (!ReadValue(name, type, data)) {
        return std::string();
    }
    if (type != TRegDataType::rdBinary) {
        throw ERegistryException("Invalid data type for '" + name + "'");
    }
    return data;
}

void TRegistry::WriteBinaryData(const std::string& name, const std::string& bytes)
{
    WriteValue(name, TRegDataType::rdBinary, bytes);
}

// Removes every value line whose name matches case-insensitively; false when none matched or
// saving failed.
bool TRegistry::DeleteValue(const std::string& name)
{
    if (readOnly_) {
        return false;
    }
    TStore store = LoadStore(rootKey_);
    TStoreKey* key = FindKey(store, currentPath_);
    if (key == nullptr) {
        return false;
    }
    const std::size_t before = key->lines.size();
    std::erase_if(key->lines, [&](const TStoreLine& line) { return line.isValue && AnsiSameText(line.name, name); });
    return key->lines.size() != before && SaveStore(rootKey_, store);
}

// Lists the immediate children of the current key, taking each descendant's path part after the
// current path up to the next backslash. A child implied only by a deeper key is listed too.
// Case-insensitive duplicates appear once in their first spelling, so "Software\App\Cfg" and
// "software\APP" give "App".
void TRegistry::GetKeyNames(TStrings& strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    const TStore store = LoadStore(rootKey_);
    for (const TStoreKey& key : store.keys) {
        if (!IsBelow(key.path, currentPath_)) {
            continue;
        }
        const std::size_t start = currentPath_.empty() ? 0 : currentPath_.size() + 1;
        // When no further backslash follows, find returns npos and substr takes the rest of the
        // path.
        const std::string child = key.path.substr(start, key.path.find('\\', start) - start);
        bool known = false;
        for (int i = 0; i < strings.Count() && !known; ++i) {
            known = AnsiSameText(strings[i], child);
        }
        if (!known) {
            strings.Add(child);
        }
    }
    strings.EndUpdate();
}

// Lists the value names of the current key's entry in file order; the list stays empty when the
// key has no entry.
void TRegistry::GetValueNames(TStrings& strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    TStore store = LoadStore(rootKey_);
    if (TStoreKey* key = FindKey(store, currentPath_)) {
        for (const TStoreLine& line : key->lines) {
            if (line.isValue) {
                strings.Add(line.name);
            }
        }
    }
    strings.EndUpdate();
}

// True as soon as any key lies below the current path, whether listed directly or not.
bool TRegistry::HasSubKeys() const
{
    const TStore store = LoadStore(rootKey_);
    for (const TStoreKey& key : store.keys) {
        if (IsBelow(key.path, currentPath_)) {
            return true;
        }
    }
    return false;
}
