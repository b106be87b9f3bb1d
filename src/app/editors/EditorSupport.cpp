/*
 * Shared helpers for the record editors: host settings and messages, pick-list filling from the
 * lists and contacts tables, table walks with and without the filter, record writing and
 * refreshing, unique record ids and mail links. Three scope guards carry state between calls.
 * TControlsOff stops data-aware controls from following a table while it is walked.
 * TWholeTableWalk lifts a filter and later puts the filter and the record number back.
 * TUniqueTexts adds texts to a list only once, ignoring case, through an open-addressing hash
 * table whose entries number the texts from 1.
 */
#include "app/editors/EditorSupport.h"

#include "app/settings/Settings.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

std::string FieldText(TDataSet& table, int position)
{
    // Reads the field at a raw position as text, so the position must match the table's field
    // order.
    return table.Fields().Fields(position)->AsString();
}

// Percent-encodes the UTF-8 form of an ANSI text; `keep` lists the characters besides letters,
// digits and "-._~" that stay as they are.
std::string PercentEncode(const std::string& ansi, std::string_view keep)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Each byte of the UTF-8 form is judged alone, so every byte of a multi-byte character is
    // encoded on its own.
    for (unsigned char c : AnsiToUtf8(ansi)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || keep.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits and then the low four bits pick the hex digits: a space, 0x20,
            // becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string HostMessage(const TEditorHost& host, int number)
{
    // Without a Message callback every message is an empty string.
    return host.Message ? host.Message(number) : std::string();
}

bool HostSetting(const TEditorHost& host, const TBooleanSetting& key)
{
    // Without a settings file the key's own default is returned.
    return host.SettingsIni != nullptr ? ReadSetting(*host.SettingsIni, key) : key.Default;
}

std::string HostSetting(const TEditorHost& host, const TStringSetting& key)
{
    return host.SettingsIni != nullptr ? ReadSetting(*host.SettingsIni, key) : std::string(key.Default);
}

TControlsOff::TControlsOff(TDataSet& table) : table_(table)
{
    // DisableControls here is paired with EnableControls in the destructor, so every exit from the
    // guarded scope turns the controls back on.
    table_.DisableControls();
}

TControlsOff::~TControlsOff()
{
    try {
        // A destructor must not throw, so any error from EnableControls is swallowed.
        table_.EnableControls();
    } catch (...) {
        // The grids repaint on their next change; nothing more can be done here.
    }
}

std::string MemoText(TMemo& memo)
{
    return LinesText(memo.Lines());
}

std::string LinesText(TStrings& lines)
{
    std::string text;
    // Every line, the last one included, gets CR LF: no lines give "", and the single line "a"
    // gives "a\r\n".
    for (int i = 0; i < lines.Count(); ++i) {
        text += lines[i];
        text += "\r\n";
    }
    return text;
}

bool ContainsText(const TStrings& items, const std::string& text)
{
    for (int i = 0; i < items.Count(); ++i) {
        // A linear case-insensitive scan, so adding n items one by one costs time in the square of
        // n; TUniqueTexts avoids that for long lists.
        if (AnsiSameText(items[i], text)) {
            return true;
        }
    }
    return false;
}

void AddUnique(TStrings& items, const std::string& item)
{
    if (!ContainsText(items, item)) {
        items.Add(item);
    }
}

TUniqueTexts::TUniqueTexts(TStrings& items) : items_(items)
{
    // A sorted list moves items when one is added, so list positions cannot serve as entry
    // numbers; a sorted list, or one that is no TStringList, gets its own copies of the texts
    // instead.
    const auto* list = dynamic_cast<const TStringList*>(&items);
    keepsCopies_ = list == nullptr || list->Sorted();
    // The slot count must stay a power of two, because slots are picked with a mask of size minus
    // one.
    entries_.resize(64);
    for (int i = 0; i < items.Count(); ++i) {
        // Existing items are entered with their 1-based positions; a later duplicate among them is
        // refused and keeps no entry.
        Insert(items[i], static_cast<uint32_t>(i) + 1);
    }
    // BeginUpdate comes only after seeding and is matched by EndUpdate in the destructor.
    items_.BeginUpdate();
}

TUniqueTexts::~TUniqueTexts()
{
    try {
        items_.EndUpdate();
    } catch (...) {
        // The control shows its items at its next update.
    }
}

void TUniqueTexts::Add(const std::string& text)
{
    // A new text goes to the end of a plain list.
    if (Insert(text, static_cast<uint32_t>(items_.Count()) + 1)) {
        items_.Add(text);
    }
}

namespace {

// The capital of every byte, and whether the table leaves the ASCII bytes as plain ASCII
// capitals ('a' to 'z' become 'A' to 'Z', the others stay): eight of them are then made
// capital at once.
struct TCapitals {
    std::array<unsigned char, 256> Table{};
    bool PlainAscii = true;
    TCapitals()
    {
        // One AnsiUpperChar call per byte value builds the table; PlainAscii stays true only if
        // every byte below 0x80 maps exactly as plain ASCII capitals do.
        for (size_t c = 0; c < Table.size(); ++c) {
            Table[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
            if (c < 0x80) {
                PlainAscii = PlainAscii && Table[c] == (c >= 'a' && c <= 'z' ? c - 0x20 : c);
            }
        }
    }
};

const TCapitals& Capitals()
{
    // Built once, on first use, and shared by every later hash.
    static const TCapitals capitals;
    return capitals;
}

uint64_t MixWord(uint64_t hash, uint64_t word) noexcept
{
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

}  // namespace

uint64_t TUniqueTexts::CapitalHash(std::string_view text) noexcept
{
    const TCapitals& capitals = Capitals();
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    // The length is mixed in first because the tail is padded with zero bytes: without it "A" and
    // "A" followed by a zero byte would hash alike.
    uint64_t hash = MixWord(0xD6E8FEB86659FD93ull, text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        // The fast path needs all eight bytes below 0x80 and an ANSI table that treats ASCII
        // plainly.
        if (capitals.PlainAscii && (word & kHighBits) == 0) {
            // Bytes from 'a' to 'z' lose 0x20.
            const uint64_t fromA = word + (0x80 - 'a') * kOnes;
            const uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;
            word -= ((fromA & ~pastZ) & kHighBits) >> 2;
        } else {
            // Any byte at or above 0x80, or a table that changes ASCII, goes through the per-byte
            // table.
            word = 0;
            for (size_t i = 0; i < 8; ++i) {
                word |= static_cast<uint64_t>(capitals.Table[bytes[at + i]]) << (8 * i);
            }
        }
        hash = MixWord(hash, word);
    }
    uint64_t tail = 0;
    // The last 0 to 7 bytes are packed the same way; an empty text mixes a tail of 0.
    for (size_t i = 0; at + i < text.size(); ++i) {
        tail |= static_cast<uint64_t>(capitals.Table[bytes[at + i]]) << (8 * i);
    }
    return MixWord(hash, tail);
}

std::string_view TUniqueTexts::Text(uint32_t number) const
{
    // Entry numbers are 1-based because 0 marks a free slot.
    return keepsCopies_ ? copies_[number - 1] : std::string_view(items_[static_cast<int>(number - 1)]);
}

bool TUniqueTexts::Insert(std::string_view text, uint32_t listNumber)
{
    // The top 32 bits of the hash are stored in the entry and also choose the first slot to probe.
    const uint32_t hash = static_cast<uint32_t>(CapitalHash(text) >> 32);
    const size_t mask = entries_.size() - 1;
    // Linear probing always reaches a free slot, because Grow keeps the table at most half full.
    for (size_t place = hash & mask;; place = (place + 1) & mask) {
        TEntry& entry = entries_[place];
        if (entry.Number == 0) {
            if (keepsCopies_) {
                // Copies are packed into 64 KiB blocks, and a longer text gets a block of its own
                // size; blocks never move, so the views in copies_ stay valid.
                constexpr size_t kBlockSize = 65536;
                if (text.size() > blockLeft_) {
                    const size_t blockSize = std::max(kBlockSize, text.size());
                    blocks_.push_back(std::make_unique<char[]>(blockSize));
                    blockNext_ = blocks_.back().get();
                    blockLeft_ = blockSize;
                }
                // For an empty text no block may exist yet, so nothing is copied.
                if (!text.empty()) {
                    std::memcpy(blockNext_, text.data(), text.size());
                }
                copies_.emplace_back(blockNext_, text.size());
                blockNext_ += text.size();
                blockLeft_ -= text.size();
                entry = TEntry{hash, static_cast<uint32_t>(copies_.size())};
            } else {
                entry = TEntry{hash, listNumber};
            }
            ++count_;
            // Growth comes when more than half the slots are used: the 33rd entry in 64 slots
            // doubles the table to 128.
            if (count_ * 2 > entries_.size()) {
                Grow();
            }
            return true;
        }
        // The stored hash is checked first; only an equal hash leads to the case-insensitive text
        // comparison that finds a duplicate.
        if (entry.Hash == hash && AnsiSameText(Text(entry.Number), text)) {
            return false;
        }
    }
}

void TUniqueTexts::Grow()
{
    // Doubling keeps the size a power of two; entries are re-placed from their stored hashes
    // without hashing any text again.
    std::vector<TEntry> old(entries_.size() * 2);
    old.swap(entries_);
    const size_t mask = entries_.size() - 1;
    for (const TEntry& entry : old) {
        if (entry.Number == 0) {
            continue;
        }
        size_t place = entry.Hash & mask;
        // Placing into a fresh table needs no duplicate check, only the first free slot.
        while (entries_[place].Number != 0) {
            place = (place + 1) & mask;
        }
        entries_[place] = entry;
    }
}

void ClearItemsKeepText(TComboBox& combo)
{
    // Clearing the items would lose the text the user typed, so it is put back afterwards.
    const std::string text = combo.Text();
    combo.Items().Clear();
    combo.SetText(text);
}

void WriteDate(TField& field, const TDateTimePicker& picker)
{
    if (picker.Checked()) {
        field.SetAsDateTime(DateOf(picker.Date()));
    } else {
        field.Clear();
    }
}

void FillListCombos(TDataSet& lists, bool useLocalItem, std::span<const TListPickList> combos)
{
    for (const auto& entry : combos) {
        // Every combo is emptied first; then one pass over the lists table offers each record to
        // every combo of its kind.
        ClearItemsKeepText(*entry.second);
    }
    TControlsOff controlsOff(lists);
    lists.First();
    while (!lists.Eof()) {
        // The LISTID field holds the number of a TListKind value.
        const int listId = lists.Fields().Fields(static_cast<int>(TListField::LISTID))->AsInteger();
        for (const auto& entry : combos) {
            if (static_cast<int>(entry.first) != listId) {
                continue;
            }
            std::string item;
            if (useLocalItem) {
                item = FieldText(lists, static_cast<int>(TListField::LOCALITEM));
            }
            // An empty local item, or the setting off, falls back to the plain list item.
            if (item.empty()) {
                item = FieldText(lists, static_cast<int>(TListField::LISTITEM));
            }
            AddUnique(entry.second->Items(), item);
        }
        lists.Next();
    }
}

void FillPersonCombos(TDataSet& contacts, const std::function<void()>& clearContactFilter,
                      std::span<TComboBox* const> combos)
{
    for (TComboBox* combo : combos) {
        ClearItemsKeepText(*combo);
    }
    // The filter is lifted so every contact is offered; the host's callback then resets its own
    // filter display.
    contacts.SetFiltered(false);
    if (clearContactFilter) {
        clearContactFilter();
    }
    TControlsOff controlsOff(contacts);
    contacts.First();
    while (!contacts.Eof()) {
        const std::string name = FieldText(contacts, static_cast<int>(TContactField::NAME));
        for (TComboBox* combo : combos) {
            AddUnique(combo->Items(), name);
        }
        contacts.Next();
    }
}

void VisitRecords(TDataSet& table, const std::function<void()>& visit)
{
    // A TXbSmartDBF table may visit its shown records itself; when that returns false the plain
    // walk below runs.
    if (auto* dbf = dynamic_cast<TXbSmartDBF*>(&table); dbf != nullptr && dbf->VisitShownRecords(visit)) {
        return;
    }
    // The plain walk moves the table's cursor and leaves it at the end.
    for (table.First(); !table.Eof(); table.Next()) {
        visit();
    }
}

void VisitRecordsAndFiltered(TDataSet& table, const std::function<void()>& everyRecord,
                             const std::function<void()>& filtered)
{
    if (auto* dbf = dynamic_cast<TXbSmartDBF*>(&table);
        dbf != nullptr && dbf->VisitRecordsMarkingFiltered([&](bool accepted) {
            everyRecord();
            if (accepted) {
                filtered();
            }
        })) {
        return;
    }
    // Without a filter one pass serves both callbacks, in record order.
    if (!table.Filtered()) {
        for (table.First(); !table.Eof(); table.Next()) {
            everyRecord();
            filtered();
        }
        return;
    }
    {
        // With a filter on, a first pass over the whole table runs with the filter lifted; Restore
        // puts the filter and position back, and a second pass visits only the filtered records.
        TWholeTableWalk walk(table);
        for (table.First(); !table.Eof(); table.Next()) {
            everyRecord();
        }
        walk.Restore();
    }
    for (table.First(); !table.Eof(); table.Next()) {
        filtered();
    }
}

void VisitRecordsAndFilterText(TDataSet& table, const std::function<void()>& everyRecord,
                               const std::function<void()>& accepted)
{
    if (auto* dbf = dynamic_cast<TXbSmartDBF*>(&table);
        dbf != nullptr && dbf->VisitRecordsMarkingFilterText([&](bool filterAccepts) {
            everyRecord();
            if (filterAccepts) {
                accepted();
            }
        })) {
        return;
    }
    // The walk lifts any filter; the second pass turns the filter on just to see which records it
    // accepts, and Restore then reapplies the filter only if it was on before.
    TWholeTableWalk walk(table);
    for (table.First(); !table.Eof(); table.Next()) {
        everyRecord();
    }
    table.SetFiltered(true);
    for (table.First(); !table.Eof(); table.Next()) {
        accepted();
    }
    table.SetFiltered(false);
    walk.Restore();
}

TWholeTableWalk::TWholeTableWalk(TDataSet& table)
    : table_(table), recordNumber_(table.RecNo()), wasFiltered_(table.Filtered())
{
    if (wasFiltered_) {
        table_.SetFiltered(false);
    }
}

TWholeTableWalk::~TWholeTableWalk()
{
    // Restore has already run explicitly, so the destructor does nothing more.
    if (restored_) {
        return;
    }
    try {
        Restore();
    } catch (...) {
        // The table stays where the walk left it.
    }
}

void TWholeTableWalk::Restore()
{
    // The flag is set first so a failed Restore is not tried again by the destructor.
    restored_ = true;
    if (wasFiltered_) {
        table_.SetFiltered(true);
    }
    // A record number of 0 or less means no position to return to.
    if (recordNumber_ > 0) {
        table_.SetRecNo(recordNumber_);
    }
}

void RunHostCommand(const std::function<void()>& command, const std::function<void()>& refill)
{
    if (command) {
        command();
    }
    // The refill runs whether or not a command is set.
    refill();
}

void LoadPickerDate(TDateTimePicker& picker, TField& field)
{
    if (field.IsNull()) {
        // A null date shows today, unticked, so saving writes null again unless the user ticks it.
        picker.SetDate(Date());
        picker.SetChecked(false);
    } else {
        picker.SetDate(DateOf(field.AsDateTime()));
        picker.SetChecked(true);
    }
}

void WriteRecord(TDataSet& table, bool editing, const std::function<void()>& write)
{
    try {
        if (editing) {
            table.Edit();
        } else {
            table.Append();
        }
        write();
        table.Post();
    } catch (...) {
        // Only a record still being edited or inserted is cancelled; when Edit or Append itself
        // failed there may be nothing to cancel.
        const TDataSetState state = table.State();
        if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
            try {
                table.Cancel();
            } catch (...) {
                // The first error is the one to report; cancelling only drops the buffer.
            }
        }
        // The original error is rethrown after cleanup.
        throw;
    }
}

void RefreshAfterSave(TDataSet& table)
{
    table.Refresh();
    // A table left with fewer than two records is also closed and reopened after the refresh.
    if (table.RecordCount() < 2) {
        table.Close();
        table.Open();
    }
}

void CloseEditorForm(TForm& form, TModalResult result)
{
    if (form.Modal()) {
        // A modal form closes by its modal result; a form shown without modality is closed
        // directly.
        form.SetModalResult(result);
    } else {
        form.Close();
    }
}

std::string MakeRecordId(const std::string& prefix, int recordNumber, int hour, int minute, int second, size_t width,
                         const std::function<bool(const std::string&)>& taken)
{
    // Prefix "T", record 12 and 9:05:07 give "T12957", since the numbers are not padded; with
    // width 5 the id is "T1295", and if that is taken "T12-2" follows, then "T12-3".
    const std::string plain = prefix + IntToStr(recordNumber) + IntToStr(hour) + IntToStr(minute) + IntToStr(second);
    std::string id = plain.substr(0, width);
    // Ids are compared as the table keeps them: cut to the field's width.
    for (int suffix = 2; taken && taken(id); ++suffix) {
        const std::string tail = "-" + IntToStr(suffix);
        // A suffix needing the whole width leaves no room for the id, so an id is refused: with
        // width 2 even "-2" fails.
        if (tail.size() >= width) {
            throw EDatabaseError("No free record id for " + plain);
        }
        id = plain.substr(0, std::min(plain.size(), width - tail.size())) + tail;
    }
    return id;
}

bool RecordIdTaken(TDataSet& table, int position, const std::string& id)
{
    TField& idField = *table.Fields().Fields(position);
    const bool filtered = table.Filtered();
    // A bookmark is taken only when the table can give one; an empty bookmark skips the return.
    const TBookmark bookmark = table.BookmarkAvailable() ? table.GetBookmark() : TBookmark{};
    bool found = false;
    // The guard is declared after the bookmark, so controls are turned back on only after the
    // filter and position are restored.
    TControlsOff controlsOff(table);
    if (filtered) {
        table.SetFiltered(false);
    }
    table.First();
    while (!table.Eof() && !found) {
        // The stored id is trimmed on the right before an exact, case-sensitive comparison.
        found = TrimRight(idField.AsString()) == id;
        table.Next();
    }
    if (filtered) {
        table.SetFiltered(true);
    }
    // The table returns to the saved record only if its bookmark is still valid.
    if (!bookmark.empty() && table.BookmarkValid(bookmark)) {
        table.GotoBookmark(bookmark);
    }
    return found;
}

std::string MailLink(const std::string& address, const std::string& programVersion)
{
    // The address keeps "@" and a few punctuation marks; the subject keeps only unreserved
    // characters, and the body is left empty.
    return "mailto:" + PercentEncode(address, "@!$'*+") + "?subject=" +
           PercentEncode("Zentivor [" + programVersion + "]", "") + "&body=";
}

void SendMailToContact(TDataSet& contacts, const std::function<void()>& clearContactFilter, const std::string& name,
                       const std::string& noAddressMessage, const std::string& programVersion)
{
    // The filter is lifted so every contact with this name is found.
    contacts.SetFiltered(false);
    if (clearContactFilter) {
        clearContactFilter();
    }
    bool found = false;
    std::string address;
    {
        TControlsOff controlsOff(contacts);
        contacts.First();
        while (!contacts.Eof()) {
            // The first non-empty address among records with this name is used; each matching
            // record without an address shows the message once.
            if (FieldText(contacts, static_cast<int>(TContactField::NAME)) == name) {
                const std::string email = FieldText(contacts, static_cast<int>(TContactField::EMAIL));
                if (!email.empty()) {
                    if (!found) {
                        address = email;
                    }
                    found = true;
                } else {
                    MessageDlg(noAddressMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
                }
            }
            contacts.Next();
        }
    }
    if (found) {
        // Nothing opens when no record with this name has an address.
        ShellOpen(MailLink(address, programVersion));
    }
}

std::string ChooseAttachment(TOpenDialog& dialog, const std::string& folder)
{
    dialog.InitialDir = folder;
    // A cancelled dialog gives an empty string.
    if (!dialog.Execute()) {
        return {};
    }
    const std::string chosen = dialog.FileName;
    // A file inside the attachment folder is kept relative to it; any other keeps its full path.
    const std::string prefix = IncludeTrailingPathDelimiter(folder);
    // Folder "C:\Data" and chosen "C:\Data\a\b.txt" give "a\b.txt"; an empty folder, another
    // folder or a path no longer than the prefix keeps the full path, and the prefix comparison is
    // case-sensitive.
    if (!folder.empty() && chosen.size() > prefix.size() && chosen.compare(0, prefix.size(), prefix) == 0) {
        return chosen.substr(prefix.size());
    }
    return chosen;
}
