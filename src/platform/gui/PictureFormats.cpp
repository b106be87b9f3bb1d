/*
 * Keeps one process-wide list of picture formats keyed by a normalized extension. The list is
 * seeded on first use with the JPEG decoder under "jpg" and "jpeg". Registration, removal and both
 * lookups all reach the list through Table(), so the seed is in place before any caller's first
 * change. Registering an extension that already exists overwrites that entry in place and keeps
 * its position in the list. The lookups return pointers into the vector, which a later push_back
 * or erase may move or invalidate. The form-data pair puts a class name, behind one length byte,
 * ahead of the file bytes and accepts it back only when the name belongs to a registered format.
 */
#include "platform/gui/PictureFormats.h"

#include "platform/gui/Jpeg.h"
#include "platform/rtl/CodePages.h"

#include <algorithm>

namespace {

// Strips one leading dot and lowercases only ASCII A to Z, so ".JPG" becomes "jpg"; every other
// byte, including the bytes of multibyte characters, passes through unchanged.
std::string NormalizedExtension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    std::string result(extension);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return result;
}

struct TFormatTable {
    std::vector<TPictureFormat> formats;
};

// The table, with the formats of the window layer itself registered on first use.
TFormatTable& Table()
{
    // A function-local static, so it is built once and its construction is thread-safe; each JPEG
    // extension gets its own entry with no graphic factory.
    static TFormatTable table = [] {
        TFormatTable made;
        for (const char* extension : {"jpg", "jpeg"}) {
            made.formats.push_back({extension, "JPEG Image File", "TJPEGImage",
                                    [](std::string_view bytes) { return TJPEGImage::Decode(bytes); }, nullptr});
        }
        return made;
    }();
    return table;
}

}  // namespace

void RegisterPictureFormat(const std::string& extension, const std::string& description,
                           const std::string& className, TPictureDecoder decoder, TGraphicFactory makeGraphic)
{
    const std::string key = NormalizedExtension(extension);
    auto& formats = Table().formats;
    // Stored extensions are already normalized, so a plain == finds a match whatever letter case
    // the caller used.
    auto found = std::find_if(formats.begin(), formats.end(), [&](const TPictureFormat& f) { return f.Extension == key; });
    TPictureFormat format{key, description, className, std::move(decoder), std::move(makeGraphic)};
    if (found != formats.end()) {
        *found = std::move(format);
    } else {
        formats.push_back(std::move(format));
    }
}

void UnregisterPictureFormat(const std::string& extension)
{
    const std::string key = NormalizedExtension(extension);
    auto& formats = Table().formats;
    // Removes every entry with that extension; an unknown extension leaves the list as it was.
    formats.erase(std::remove_if(formats.begin(), formats.end(), [&](const TPictureFormat& f) { return f.Extension == key; }),
                  formats.end());
}

const TPictureFormat* FindPictureFormat(std::string_view extension)
{
    const std::string key = NormalizedExtension(extension);
    for (const TPictureFormat& format : Table().formats) {
        if (format.Extension == key) {
            return &format;
        }
    }
    return nullptr;
}

const TPictureFormat* FindPictureFormatByClass(std::string_view className)
{
    for (const TPictureFormat& format : Table().formats) {
        // Class names are compared with SameText, and the first match in registration order wins,
        // so "jpg" and "jpeg", which share a class, both resolve to the "jpg" entry.
        if (SameText(format.ClassName, className)) {
            return &format;
        }
    }
    return nullptr;
}

std::vector<TPictureFormat> PictureFormats()
{
    // Returns a copy, so a caller may iterate it while formats are registered or removed.
    return Table().formats;
}

std::string PictureFormData(const std::string& className, std::string_view fileBytes)
{
    std::string data;
    data.reserve(1 + className.size() + fileBytes.size());
    // Names longer than 255 bytes are cut to 255 so that the length fits the prefix byte; for
    // example "TJPEGImage" gives byte 10, then the ten name bytes, then the file.
    data.push_back(static_cast<char>(std::min<size_t>(className.size(), 255)));
    data.append(className, 0, std::min<size_t>(className.size(), 255));
    data.append(fileBytes);
    return data;
}

bool SplitPictureFormData(std::string_view data, std::string& className, std::string_view& fileBytes)
{
    if (data.empty()) {
        return false;
    }
    const size_t length = static_cast<unsigned char>(data[0]);
    // A zero length, or a name that runs past the end of the data, rejects the bytes and leaves
    // both outputs untouched.
    if (length == 0 || data.size() < 1 + length) {
        return false;
    }
    const std::string_view name = data.substr(1, length);
    if (FindPictureFormatByClass(name) == nullptr) {
        return false;
    }
    className.assign(name);
    // fileBytes is a view into data, so it stays valid only as long as the caller's buffer does.
    fileBytes = data.substr(1 + length);
    return true;
}
