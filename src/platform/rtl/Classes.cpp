/*
 * Implements a string list of text and object items and a sorted variant of it. Every change that
 * alters the items goes through Changed, which counts the change, notes whether it was an append
 * at the end, and fires OnChange. It does not fire inside BeginUpdate/EndUpdate, where the
 * outermost EndUpdate fires once instead. Text and CommaText convert the list to and from a single
 * string. TStringList adds a sorted mode: Add finds its place by binary search and applies the
 * duplicates rule, and positional Insert is refused.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

void TStrings::CheckIndex(int index, bool allowEnd) const
{
    // For a list of 3, reads allow indexes 0 to 2 and inserts allow 0 to 3. On an empty list every
    // read throws.
    int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

bool TStrings::SameText(const std::string& a, const std::string& b) const
{
    return CompareStrings(a, b) == 0;
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const
{
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStrings::Changed(bool appended)
{
    // The counter and the append flag change even during an update, when OnChange is held back.
    ++changeCount_;
    lastChangeAppended_ = appended;
    if (updateCount_ == 0 && OnChange) {
        OnChange(this);
    }
}

void TStrings::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate does nothing, and only the outermost one fires.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        Changed();
    }
}

const std::string& TStrings::Strings(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStrings::SetStrings(int index, const std::string& value)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)].text = value;
    Changed();
}

TObject* TStrings::Objects(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TStrings::SetObjects(int index, TObject* object)
{
    CheckIndex(index);
    // Changing an item's object does not call Changed, so no OnChange fires.
    items_[static_cast<size_t>(index)].object = object;
}

int TStrings::Add(const std::string& value)
{
    int index = Count();
    Insert(index, value);
    return index;
}

int TStrings::AddObject(const std::string& value, TObject* object)
{
    int index = Add(value);
    // The object is set after Add has already fired Changed, so an OnChange handler outside an
    // update sees the new item without its object.
    items_[static_cast<size_t>(index)].object = object;
    return index;
}

void TStrings::Insert(int index, const std::string& value)
{
    CheckIndex(index, true);
    // Computed before the insert, while Count is still the old size; inserting at 2 into a list of
    // 2 counts as an append.
    const bool atEnd = index == Count();
    items_.insert(items_.begin() + index, Item{value, nullptr});
    Changed(atEnd);
}

void TStrings::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStrings::Clear()
{
    // Clearing an empty list fires nothing.
    if (!items_.empty()) {
        items_.clear();
        Changed();
    }
}

void TStrings::Exchange(int first, int second)
{
    CheckIndex(first);
    CheckIndex(second);
    std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
    Changed();
}

void TStrings::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    if (from == to) {
        return;
    }
    // Both indexes must already exist. After the erase, inserting at to leaves the item at index
    // to: Move(0, 2) on [a,b,c] gives [b,c,a].
    Item item = items_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
    Changed();
}

void TStrings::Assign(const TStrings& source)
{
    // Without this check, the clear would empty the source before it was copied.
    if (&source == this) {
        return;
    }
    BeginUpdate();
    items_.clear();
    AddStrings(source);
    EndUpdate();  // one change notification for the whole assignment
}

void TStrings::AddStrings(const TStrings& source)
{
    BeginUpdate();
    // Loops over a copy of the source's items, so AddStrings(*this) does not walk a vector that is
    // growing; [x] becomes [x,x].
    for (const Item& item : std::vector<Item>(source.items_)) {
        AddObject(item.text, item.object);
    }
    EndUpdate();
}

int TStrings::IndexOf(const std::string& value) const
{
    for (int i = 0; i < Count(); ++i) {
        if (SameText(items_[static_cast<size_t>(i)].text, value)) {
            return i;
        }
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<size_t>(i)].object == object) {
            return i;
        }
    }
    return -1;
}

std::string TStrings::Text() const
{
    std::string text;
    for (const Item& item : items_) {
        text += item.text;
        // Every line ends with CR LF, including the last one; an empty list gives an empty string.
        text += "\r\n";
    }
    return text;
}

void TStrings::SetText(const std::string& text)
{
    BeginUpdate();
    items_.clear();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            Add(text.substr(start, i - start));
            // CR LF counts as one break, and a lone CR or LF counts as one each. "a\r\n\r\nb"
            // gives a, "", b, while a trailing break adds no empty line, so "a\n" gives [a].
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size()) {
        Add(text.substr(start));
    }
    EndUpdate();
}

std::string TStrings::Names(int index) const
{
    const std::string& s = Strings(index);
    size_t eq = s.find('=');
    // The split is at the first '=': for "a=b=c" the name is a and the value is "b=c". Without any
    // '=', both parts are empty.
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int index) const
{
    const std::string& s = Strings(index);
    size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)].text;
        size_t eq = s.find('=');
        if (eq != std::string::npos && SameText(s.substr(0, eq), name)) {
            return i;
        }
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const
{
    int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(const std::string& name, const std::string& value)
{
    int index = IndexOfName(name);
    // An empty value deletes the entry. A new name is appended, and an existing entry is rewritten
    // using the name as spelled in the call.
    if (value.empty()) {
        if (index >= 0) {
            Delete(index);
        }
    } else if (index < 0) {
        Add(name + "=" + value);
    } else {
        SetStrings(index, name + "=" + value);
    }
}

std::string TStrings::CommaText() const
{
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i].text;
        // Quoted when empty or when it holds a separator, a quote or any character up to the blank.
        bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
                         return c == ',' || c == '"' || static_cast<unsigned char>(c) <= ' ';
                     });
        if (i > 0) {
            out += ',';
        }
        if (quote) {
            out += '"';
            for (char c : s) {
                if (c == '"') {
                    out += '"';
                }
                out += c;
            }
            out += '"';
        } else {
            out += s;
        }
    }
    return out;
}

void TStrings::SetCommaText(const std::string& text)
{
    BeginUpdate();
    items_.clear();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
            ++i;
        }
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // An unquoted item also ends at a blank, so "a b" gives two items. An empty field
            // between commas, as in "a,,b", gives an empty item. A quoted item with no closing
            // quote takes the rest of the text.
            while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ') {
                item += text[i++];
            }
        }
        Add(item);
        skipBlanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipBlanks();
        }
    }
    EndUpdate();
}

void TStringList::SetSorted(bool value)
{
    // Only switching the mode on sorts the list; switching it off keeps the current order.
    if (value && !sorted_) {
        Sort();
    }
    sorted_ = value;
}

void TStringList::Sort()
{
    // A stable sort keeps items that compare equal in their existing order. Changed fires even
    // when nothing moved.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
    Changed();
}

bool TStringList::Find(const std::string& value, int& index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    // The list must already be sorted by CompareStrings. If the value is not found, index is the
    // place to insert it: "d" in [a,c,e] gives 2. With dupAccept the search goes on leftward, so
    // index is the first equal item; otherwise it stops at the first match it hits.
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = CompareStrings(items_[static_cast<size_t>(mid)].text, value);
        if (cmp < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (cmp == 0) {
                found = true;
                if (duplicates_ != TDuplicates::dupAccept) {
                    low = mid;
                }
            }
        }
    }
    index = low;
    return found;
}

int TStringList::Add(const std::string& value)
{
    if (!sorted_) {
        return TStrings::Add(value);
    }
    int index = 0;
    if (Find(value, index)) {
        // dupIgnore returns the existing index and adds nothing, dupError throws, and dupAccept
        // falls through and inserts before the equal items.
        if (duplicates_ == TDuplicates::dupIgnore) {
            return index;
        }
        if (duplicates_ == TDuplicates::dupError) {
            throw EStringListError("String list does not allow duplicates");
        }
    }
    // Calls the base Insert directly, since TStringList::Insert refuses to insert into a sorted
    // list.
    TStrings::Insert(index, value);
    return index;
}

void TStringList::Insert(int index, const std::string& value)
{
    if (sorted_) {
        // In a sorted list the position comes only from Add's search.
        throw EStringListError("Operation not allowed on sorted list");
    }
    TStrings::Insert(index, value);
}

int TStringList::IndexOf(const std::string& value) const
{
    if (!sorted_) {
        return TStrings::IndexOf(value);
    }
    int index = 0;
    // Uses the same comparison as the sort, so the list's case sensitivity applies here as well.
    return Find(value, index) ? index : -1;
}
