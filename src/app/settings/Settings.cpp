/*
 * Reads and writes each kind of setting through the ini file's typed calls, giving a read the
 * key's section, ident and default and a write only the value. Colour keys go through the string
 * calls, so their text is passed on unchanged. The Info helpers turn a key of each kind into a row
 * of the key table, with the default rendered as text. SettingsFileKeys builds that table once, on
 * its first call, as a function-local static and returns a span over it.
 */
#include "app/settings/Settings.h"

#include <vector>

std::string ReadSetting(const TCustomIniFile& ini, const TStringSetting& key)
{
    return ini.ReadString(key.Section, key.Ident, key.Default);
}

int ReadSetting(const TCustomIniFile& ini, const TIntegerSetting& key)
{
    return ini.ReadInteger(key.Section, key.Ident, key.Default);
}

bool ReadSetting(const TCustomIniFile& ini, const TBooleanSetting& key)
{
    return ini.ReadBool(key.Section, key.Ident, key.Default);
}

std::string ReadSetting(const TCustomIniFile& ini, const TColourSetting& key)
{
    // No colour conversion happens here; the caller turns the text into a colour.
    return ini.ReadString(key.Section, key.Ident, key.Default);
}

void WriteSetting(TCustomIniFile& ini, const TStringSetting& key, const std::string& value)
{
    ini.WriteString(key.Section, key.Ident, value);
}

void WriteSetting(TCustomIniFile& ini, const TIntegerSetting& key, int value)
{
    ini.WriteInteger(key.Section, key.Ident, value);
}

void WriteSetting(TCustomIniFile& ini, const TBooleanSetting& key, bool value)
{
    ini.WriteBool(key.Section, key.Ident, value);
}

void WriteSetting(TCustomIniFile& ini, const TColourSetting& key, const std::string& value)
{
    ini.WriteString(key.Section, key.Ident, value);
}

namespace {

TSettingInfo Info(const TStringSetting& key)
{
    return {key.Section, key.Ident, TSettingKind::String, key.Default};
}

TSettingInfo Info(const TIntegerSetting& key)
{
    // std::to_string gives plain decimal, so BackupFreq's default 20 becomes "20".
    return {key.Section, key.Ident, TSettingKind::Integer, std::to_string(key.Default)};
}

TSettingInfo Info(const TBooleanSetting& key)
{
    // "1" and "0" are the texts a Boolean write puts into the file, so the table shows a default
    // as the file would hold it.
    return {key.Section, key.Ident, TSettingKind::Boolean, key.Default ? "1" : "0"};
}

TSettingInfo Info(const TColourSetting& key)
{
    return {key.Section, key.Ident, TSettingKind::Colour, key.Default};
}

}  // namespace

std::span<const TSettingInfo> SettingsFileKeys()
{
    using namespace Setting;
    // Keys that reuse the ident of a key already listed (BackupFreqText, NeedBackupCounter,
    // FilteredColumnPostStart) are not added again, so each ident of the four sections appears at
    // most once, in section order.
    static const std::vector<TSettingInfo> keys = {
        Info(CurrVer), Info(Language), Info(LanguageMes), Info(HideHints), Info(GridColor),
        Info(SetBackup), Info(BackupFreq), Info(ShowOpen), Info(OpenSite), Info(ShowViewPanel),
        Info(ShowProjectPanel), Info(ProjectPanelWidth), Info(AskExit), Info(CheckUpdate),
        Info(UseManifest), Info(UseManifestAuto), Info(HideQuickStart), Info(HideSubTicket),
        Info(HideWorkTime), Info(HideContacts), Info(HideLists), Info(HideChangeLog),
        Info(HideCode), Info(MouseMove), Info(RecordFreeze), Info(New), Info(QANew),
        Info(Closed), Info(Approved), Info(QASteps), Info(AutoQALevel), Info(AutoHistory),
        Info(IDFlag), Info(UseOnlyOpenVersion), Info(UseLocalListItem),

        Info(Top), Info(Left), Info(Height), Info(Width), Info(FullSize), Info(SubHeight),
        Info(LeftWidth),

        Info(Connection), Info(DbaseLoc), Info(BackupLoc), Info(AttachLoc), Info(NeedBackup),

        Info(ProductID), Info(ActivePage), Info(FilteredColumn), Info(FilteredColumnS),
        Info(FilteredValue), Info(FilteredValueS), Info(FilteredState), Info(FilterString),
        Info(FilterOperation), Info(FilterOperationItem),
    };
    // The span points into static storage, so it stays valid after the call returns.
    return keys;
}
