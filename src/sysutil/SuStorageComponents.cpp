/*
 * Keeps a file's bytes in the component and streams them with its description as "FileData": a
 * 4-byte little-endian byte count followed by the bytes. TSuCustomFileStorage loads them from
 * FileName, writes them to SaveName, and can save them automatically once loading is done. TSuWav
 * takes its sound from a file, from those stored bytes, from a program resource or from a desktop
 * event sound, and plays it. playing_ records whether a sound may still be sounding.
 * TSuColorPicker sets the screen cursor on every timer tick, and SuRegisterStorageComponents
 * registers all five classes.
 */
#include "sysutil/SuStorageComponents.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/EventSounds.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ProgramResources.h"
#include "platform/rtl/SoundOutput.h"
#include "platform/rtl/SysUtils.h"
#include "sysutil/SuWndProcHook.h"

#include <cstdint>
#include <fstream>

namespace {

// A name AutoSave can save to: an existing file, or one that can be made (it is removed again).
bool UsableSaveName(const std::string& fileName)
{
    // An empty name can never be saved to.
    if (fileName.empty()) {
        return false;
    }
    if (FileExists(fileName)) {
        return true;
    }
    // The existence check above comes first because opening an existing file this way would
    // truncate it. For a new name, the probe creates the file and then deletes it, so a check
    // leaves nothing behind.
    std::ofstream probe(fileName, std::ios::binary);
    if (!probe) {
        return false;
    }
    probe.close();
    DeleteFile(fileName);
    return true;
}

}  // namespace

// ---- TSuCustomFileStorage -----------------------------------------------------------------

void TSuCustomFileStorage::RegisterClass()
{
    // The static local runs the registration only once, even though each derived RegisterClass
    // calls this one as well.
    static const bool registered = [] {
        TClassRegistration<TSuCustomFileStorage, TSuComponent>("TSuCustomFileStorage")
            .Component()
            .Defined("FileData", &TSuCustomFileStorage::ReadFileData, &TSuCustomFileStorage::WriteFileData);
        return true;
    }();
    (void)registered;
}

void TSuCustomFileStorage::SetFileName(const std::string& value)
{
    fileName_ = value;
    // While the description is loading, the bytes come from the stored FileData, so the file is
    // read only for a change made in the designer.
    if (IsDesigning() && !IsLoading()) {
        LoadFromFile(value);
    }
}

void TSuCustomFileStorage::SetSaveName(const std::string& value)
{
    saveName_ = value;
    // At design time, a SaveName that cannot be saved to switches AutoSave off instead of
    // rejecting the name.
    if (IsDesigning() && !IsLoading() && autoSave_ && !UsableSaveName(value)) {
        autoSave_ = false;
    }
}

void TSuCustomFileStorage::SetAutoSave(bool value)
{
    // Turning AutoSave on with an unusable SaveName is refused with a warning, and AutoSave stays
    // off.
    if (value && IsDesigning() && !IsLoading() && !UsableSaveName(saveName_)) {
        if (Application != nullptr) {
            Application->MessageBox("AutoSave can not be set because the SaveName property contains a wrong file name",
                                    "Warning", MB_OK | MB_ICONWARNING);
        }
        autoSave_ = false;
        return;
    }
    autoSave_ = value;
}

void TSuCustomFileStorage::LoadFromFile(const std::string& fileName)
{
    // A missing file leaves the held bytes unchanged and reports OnLoad with false.
    if (!FileExists(fileName)) {
        if (OnLoad) {
            OnLoad(this, false);
        }
        return;
    }
    // Read aside: the data held so far stays when the file cannot be read whole.
    std::ifstream file(fileName, std::ios::binary);
    std::string bytes;
    char buffer[65536];
    // The last, partial chunk makes read fail but still sets gcount, so it is appended before the
    // loop ends on a read of zero bytes.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
    }
    // A read that ended at the end of the file sets failbit too, so only bad or a missing eof
    // counts as a failed read.
    if (file.bad() || !file.eof()) {
        throw ESuFileStorage(Format("Can not load data from the \"%s\" file", {fileName}));
    }
    data_ = std::move(bytes);
    if (OnLoad) {
        OnLoad(this, true);
    }
}

void TSuCustomFileStorage::SaveToFile(const std::string& fileName)
{
    if (FileExists(fileName)) {
        // Without an OnConfirmOverride handler, an existing file is overwritten.
        bool overrideFile = true;
        if (OnConfirmOverride) {
            OnConfirmOverride(this, overrideFile);
        }
        if (!overrideFile) {
            if (OnSave) {
                OnSave(this, false);
            }
            return;
        }
    }
    // An empty name throws just as a failed write does, and OnSave is not called on either path.
    if (fileName.empty() || !WriteFileAtomically(fileName, data_)) {
        throw ESuFileStorage(Format("Can not save data to the \"%s\" file", {fileName}));
    }
    if (OnSave) {
        OnSave(this, true);
    }
}

void TSuCustomFileStorage::ReadFileData(const std::string& bytes)
{
    if (bytes.size() < 4) {
        throw ESuFileStorage("The stored file data is damaged: its byte count is missing");
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // The count is little-endian: bytes 2C 01 00 00 give 300. The top byte is widened to uint32_t
    // before the 24-bit shift so it cannot reach the sign bit of int.
    const uint32_t count = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
    // The count must match the bytes that follow it exactly: 304 bytes in all must announce 300.
    if (count != bytes.size() - 4) {
        throw ESuFileStorage(Format("The stored file data is damaged: %u bytes announced, %u stored",
                                    {count, static_cast<uint32_t>(bytes.size() - 4)}));
    }
    data_ = bytes.substr(4);
}

std::optional<std::string> TSuCustomFileStorage::WriteFileData() const
{
    // The same layout as ReadFileData: a size of 300 is written as 2C 01 00 00 ahead of the data.
    const auto count = static_cast<uint32_t>(data_.size());
    std::string bytes{static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                      static_cast<char>((count >> 16) & 0xFF), static_cast<char>(count >> 24)};
    return bytes + data_;
}

void TSuCustomFileStorage::Loaded()
{
    TSuComponent::Loaded();
    // Runs once the description is fully read. Only at run time does AutoSave write the stored
    // bytes to SaveName.
    if (autoSave_ && !IsDesigning()) {
        SaveToFile(saveName_);
    }
}

void TSuFileStorage::RegisterClass()
{
    static const bool registered = [] {
        // The base class is registered before the class that derives from it.
        TSuCustomFileStorage::RegisterClass();
        TClassRegistration<TSuFileStorage, TSuCustomFileStorage>("TSuFileStorage")
            .Component()
            .String("FileName", &TSuFileStorage::FileName, &TSuFileStorage::SetFileName)
            .String("SaveName", &TSuFileStorage::SaveName, &TSuFileStorage::SetSaveName)
            .Boolean("AutoSave", &TSuFileStorage::AutoSave, &TSuFileStorage::SetAutoSave, false)
            .EventSetter<TSuFileStorageOnFileOperation>("OnLoad", [](auto& o, TSuFileStorageOnFileOperation f) { o.OnLoad = std::move(f); })
            .EventSetter<TSuFileStorageOnFileOperation>("OnSave", [](auto& o, TSuFileStorageOnFileOperation f) { o.OnSave = std::move(f); })
            .EventSetter<TSuFileStorageOnConfirmOverride>("OnConfirmOverride", [](auto& o, TSuFileStorageOnConfirmOverride f) { o.OnConfirmOverride = std::move(f); });
        return true;
    }();
    (void)registered;
}

// ---- TSuWav -------------------------------------------------------------------------------

TSuWav::~TSuWav()
{
    playing_ = false;
}

void TSuWav::RegisterClass()
{
    static const bool registered = [] {
        TSuCustomFileStorage::RegisterClass();
        RegisterEnum<TSuWavPlayFrom>("TSuWavPlayFrom", {"pfFile", "pfResource", "pfDFM", "pfSystemEvent"});
        TClassRegistration<TSuWav, TSuCustomFileStorage>("TSuWav")
            .Component()
            .Boolean("AsyncPlay", &TSuWav::AsyncPlay, &TSuWav::SetAsyncPlay, true)
            .String("EventAlias", &TSuWav::EventAlias, &TSuWav::SetEventAlias, ".Default")
            .String("FileName", &TSuWav::FileName, &TSuWav::SetFileName)
            .Boolean("Looped", &TSuWav::Looped, &TSuWav::SetLooped, false)
            .Boolean("NoDefaultSound", &TSuWav::NoDefaultSound, &TSuWav::SetNoDefaultSound, true)
            .Boolean("NoStopSound", &TSuWav::NoStopSound, &TSuWav::SetNoStopSound, false)
            .Boolean("NoWaitIfBusy", &TSuWav::NoWaitIfBusy, &TSuWav::SetNoWaitIfBusy, true)
            .Enum("PlayFrom", &TSuWav::PlayFrom, &TSuWav::SetPlayFrom, TSuWavPlayFrom::pfFile)
            .String("ResourceName", &TSuWav::ResourceName, &TSuWav::SetResourceName, "WAVE1")
            .Event("OnPlayBefore", &TSuWav::OnPlayBefore)
            .Event("OnPlayAfter", &TSuWav::OnPlayAfter);
        return true;
    }();
    (void)registered;
}

void TSuWav::SetAsyncPlay(bool value)
{
    // Under synchronous play, playing_ stays true only for a looped sound (see Play). Such a sound
    // is stopped before switching to asynchronous play.
    if (value && !asyncPlay_ && playing_) {
        Stop();
    }
    asyncPlay_ = value;
}

void TSuWav::SetPlayFrom(TSuWavPlayFrom value)
{
    if (value == playFrom_) {
        return;
    }
    playFrom_ = value;
    // While loading, the stored bytes come with the description, so they must be neither reloaded
    // nor cleared.
    if (IsLoading()) {
        return;  // the stored bytes come with the description
    }
    // Only pfDFM plays the stored bytes, so they are loaded from FileName for it and dropped for
    // every other source.
    if (value == TSuWavPlayFrom::pfDFM) {
        LoadFromFile(FileName());
    } else {
        Clear();
    }
}

void TSuWav::SetFileName(const std::string& value)
{
    TSuCustomFileStorage::SetFileName(value);
    // The new file's bytes replace the stored ones. A sound marked as playing is restarted with
    // them, and otherwise any sound is stopped.
    if (playFrom_ == TSuWavPlayFrom::pfDFM && !IsLoading()) {
        if (!IsDesigning()) {
            LoadFromFile(value);  // at design time the base has loaded it
        }
        if (playing_) {
            Play();
        } else {
            Stop();
        }
    }
}

void TSuWav::SetResourceName(const std::string& value)
{
    resourceName_ = value;
    // A resource change restarts only a sound that is marked as playing.
    if (playFrom_ == TSuWavPlayFrom::pfResource && playing_) {
        Play();
    }
}

std::optional<std::string> TSuWav::SoundToPlay() const
{
    std::optional<std::string> sound;
    switch (playFrom_) {
    case TSuWavPlayFrom::pfFile:
        // The file is read again on every play, so changes to it on disk are heard.
        if (!FileName().empty() && FileExists(FileName())) {
            sound = ReadFileContents(FileName());
        }
        break;
    case TSuWavPlayFrom::pfDFM:
        if (!Data().empty()) {
            sound = Data();
        }
        break;
    case TSuWavPlayFrom::pfResource:
        sound = FindWaveResource(resourceName_);
        break;
    case TSuWavPlayFrom::pfSystemEvent:
        sound = FindEventSound(eventAlias_);
        break;
    }
    // Unless NoDefaultSound is set, any source that yields no sound falls back to the ".Default"
    // event sound.
    if (!sound && !noDefaultSound_) {
        sound = FindEventSound(".Default");
    }
    return sound;
}

bool TSuWav::Play()
{
    if (OnPlayBefore) {
        OnPlayBefore(this);
    }
    // The sound counts as playing during the attempt. Any exception other than ESoundError clears
    // this before it propagates.
    playing_ = true;
    bool played = false;
    try {
        if (const std::optional<std::string> sound = SoundToPlay()) {
            TSoundOptions options;
            options.Asynchronous = asyncPlay_;
            options.Loop = looped_;
            options.NoStop = noStopSound_;
            options.NoWait = noWaitIfBusy_;
            played = PlayWaveData(*sound, options);
        }
    } catch (const ESoundError&) {
        // No sound device, a device that stayed busy, data that cannot be played: the sound
        // did not play, which the result tells; whether that is worth a message is the caller's
        // choice.
        played = false;
    } catch (...) {
        playing_ = false;
        throw;
    }
    // A synchronous sound has ended when the call returns.
    playing_ = played && (asyncPlay_ || looped_);
    if (OnPlayAfter) {
        OnPlayAfter(this);
    }
    return played;
}

void TSuWav::Stop()
{
    playing_ = false;
    // The flag is cleared before the sound is stopped.
    StopSound();
}

// ---- TSuStartButtonProperties -------------------------------------------------------------

void TSuStartButtonProperties::RegisterClass()
{
    static const bool registered = [] {
        using T = TSuStartButtonProperties;
        TClassRegistration<T, TSuComponent>("TSuStartButtonProperties")
            .Component()
            .Integer("ButtonLeft", &T::ButtonLeft, &T::SetButtonLeft)
            .Integer("ButtonTop", &T::ButtonTop, &T::SetButtonTop)
            .Integer("ButtonWidth", &T::ButtonWidth, &T::SetButtonWidth)
            .Integer("ButtonHeight", &T::ButtonHeight, &T::SetButtonHeight)
            .Boolean("Enabled", &T::Enabled, &T::SetEnabled, true)
            .Boolean("Visible", &T::Visible, &T::SetVisible, true);
        return true;
    }();
    (void)registered;
}

// ---- TSuColorPicker -----------------------------------------------------------------------

TSuColorPicker::TSuColorPicker(TComponent* owner) : TSuCustomTimer(owner)
{
    // 100 ms matches the Interval default registered below.
    SetInterval(100);
}

void TSuColorPicker::RegisterClass()
{
    static const bool registered = [] {
        using T = TSuColorPicker;
        TClassRegistration<T, TSuCustomTimer>("TSuColorPicker")
            .Component()
            .Boolean("Enabled", &T::Enabled, &T::SetEnabled, true)
            .Integer("Interval", &T::Interval, &T::SetInterval, 100)
            .EventSetter<TNotifyEvent>("OnTimer", &T::SetOnTimer);
        return true;
    }();
    (void)registered;
}

void TSuColorPicker::SetCursorIndex(int value)
{
    // Setting the same index again does not touch the screen cursor.
    if (value == cursorIndex_) {
        return;
    }
    cursorIndex_ = value;
    ApplyCursor();
}

void TSuColorPicker::Timer()
{
    // The cursor is set again on every tick, before the base timer's tick handling.
    ApplyCursor();
    TSuCustomTimer::Timer();
}

void TSuColorPicker::ApplyCursor()
{
    // Only indexes from 1 up to crSizeNS are used as TCursor values. Zero, a negative index or a
    // larger one leaves the screen cursor as it is, as does a missing Screen.
    constexpr int kLastCursor = static_cast<int>(TCursor::crSizeNS);
    if (cursorIndex_ > 0 && cursorIndex_ <= kLastCursor && Screen != nullptr) {
        Screen->SetCursor(static_cast<TCursor>(cursorIndex_));
    }
}

void SuRegisterStorageComponents()
{
    // Each RegisterClass registers its class only once, so calling this again does no harm.
    TSuWndProcHook::RegisterClass();
    TSuFileStorage::RegisterClass();
    TSuWav::RegisterClass();
    TSuStartButtonProperties::RegisterClass();
    TSuColorPicker::RegisterClass();
}
