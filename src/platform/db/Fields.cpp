/*
 * Implements the field objects that read and write one value of a record through the dataset they
 * belong to, plus the list that holds a dataset's fields. Each typed field converts between its
 * native stored format and the As... accessors. Reads go through TField::GetData to the dataset's
 * FetchFieldData. Writes go through SetData, which first checks the dataset's state and the
 * field's read-only flag, then calls PutFieldData, which runs Validate before storing. Attaching,
 * renaming and resizing a field are allowed only while the dataset is closed, and TFields keeps a
 * count of required fields in step with every add, remove and SetRequired.
 */
#include "platform/db/Fields.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldText.h"
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace DBConsts;

namespace {

// The states in which CheckWritable lets a value be written: editing and inserting, plus the
// states a dataset enters to fill keys, calculated fields, filter buffers or new values.
bool InWriteState(TDataSetState state) noexcept
{
    switch (state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
        return true;
    default:
        return false;
    }
}

// Wraps an already scaled integer; TCurrencyField::SetAsIntegerValue scales by 10000, so 12 is
// stored as 120000.
Currency MakeCurrency(int64_t scaled) noexcept
{
    Currency value;
    value.scaled = scaled;
    return value;
}

// Reads a string field's text into `sink(text, length)`, using a stack buffer for the usual
// sizes; the text passes through the dataset's code-page translation when the field asks.
template <typename Sink>
bool ReadText(const TStringField& field, Sink&& sink)
{
    // Sizes up to 256 bytes use the stack; a field whose DataSize is 300 reads into a heap string
    // of 300 bytes instead.
    constexpr int StackSize = 256;
    const int size = field.DataSize();
    char stackBuffer[StackSize];
    std::string heapBuffer;
    char* buffer = stackBuffer;
    if (size > StackSize) {
        heapBuffer.assign(static_cast<size_t>(size), '\0');
        buffer = heapBuffer.data();
    }
    // A false from GetData means the field is null; the sink is not called, and the caller decides
    // what null yields.
    if (!field.GetData(buffer)) return false;
    // Forces termination at the last byte so strlen and TranslateOem never run past the buffer,
    // whatever the dataset wrote.
    buffer[size - 1] = '\0';
    // TranslateOem returns the translated length; a negative result is taken as 0, and the final
    // length is capped at size - 1 so the sink never sees the terminator or bytes beyond it.
    const size_t length = field.Transliterate()
                              ? static_cast<size_t>(std::max(0, field.DataSet()->TranslateOem(buffer, buffer, false)))
                              : std::strlen(buffer);
    sink(buffer, std::min(length, static_cast<size_t>(size - 1)));
    return true;
}

}  // namespace

// Maps a field type to its display name by the enum's numeric value, so the table must follow the
// order of TFieldType. Any value past the end of the table gives "Unknown".
const char* FieldTypeName(TFieldType type) noexcept
{
    static constexpr const char* names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet"};
    const auto index = static_cast<size_t>(type);
    return index < std::size(names) ? names[index] : "Unknown";
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TComponent* owner) : TComponent(owner) {}

// Detaches from the dataset's field list so the list never keeps a pointer to a destroyed field.
TField::~TField()
{
    if (dataSet_ != nullptr) dataSet_->fields_.Remove(this);
}

// Setting the same dataset again does nothing. Both the old and the new dataset must be closed,
// and the new one must not already hold a field of the same name (compared case-insensitively).
// All checks run before anything changes, so a failed check leaves the field where it was.
void TField::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) dataSet_->CheckInactive();
    if (dataSet != nullptr) {
        dataSet->CheckInactive();
        // An unnamed field skips the duplicate check.
        if (!fieldName_.empty() && dataSet->fields_.FindField(fieldName_) != nullptr)
            DatabaseErrorFmt(SDuplicateFieldName, {fieldName_});
    }
    if (dataSet_ != nullptr) dataSet_->fields_.Remove(this);
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) dataSet_->fields_.Add(this);
}

// Renaming is refused while the dataset is open. The name check ignores the field itself, so a
// field can be renamed to its own name in another letter case.
void TField::SetFieldName(const std::string& name)
{
    if (dataSet_ != nullptr) {
        dataSet_->CheckInactive();
        const TField* other = dataSet_->fields_.FindField(name);
        if (other != nullptr && other != this) DatabaseErrorFmt(SDuplicateFieldName, {name});
    }
    fieldName_ = name;
}

void TField::SetRequired(bool value)
{
    // Adjusts requiredCount_ only when the flag actually changes and the field is in a list;
    // TFields::Add and Remove count the flag at the moment of adding or removing.
    if (value != required_ && dataSet_ != nullptr) dataSet_->fields_.requiredCount_ += value ? 1 : -1;
    required_ = value;
}

int TField::Index() const { return dataSet_ != nullptr ? dataSet_->fields_.IndexOf(this) : -1; }

// Moves the field within its dataset's list; the target index is clamped to the list, so -5 gives
// 0. With [A,B,C,D], moving A to 2 rotates forward to [B,C,A,D]; moving D to 1 rotates backward to
// [A,D,B,C].
void TField::SetIndex(int index)
{
    if (dataSet_ == nullptr) return;
    std::vector<TField*>& fields = dataSet_->fields_.fields_;
    const auto from = std::find(fields.begin(), fields.end(), this);
    if (from == fields.end()) return;
    const auto to = fields.begin() + std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(fields.size()) - 1);
    if (from == to) return;
    if (from < to) std::rotate(from, from + 1, to + 1);
    else std::rotate(to, from, from + 1);
    // An open dataset tells its data sources that the field order changed.
    if (dataSet_->Active()) dataSet_->DataEvent(TDataEvent::deLayoutChange);
}

TAlignment TField::Alignment() const noexcept
{
    // An explicitly assigned alignment wins; otherwise numeric types are right-justified and all
    // others left-justified.
    if (alignmentAssigned_) return alignment_;
    return IsNumericFieldType(dataType_) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

void TField::SetFieldKind(TFieldKind kind)
{
    if (dataSet_ != nullptr) dataSet_->CheckInactive();
    fieldKind_ = kind;
}

void TField::SetSize(int size)
{
    if (dataSet_ != nullptr) dataSet_->CheckInactive();
    size_ = size;
}

// The base field has no native storage; typed fields override this with their native byte count.
int TField::DataSize() const { return 0; }

// A width of zero or less falls back to the type's default width.
int TField::DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }

bool TField::CanModify() const
{
    if (readOnly_ || dataSet_ == nullptr) return false;
    // Fields of any kind other than fkData can be modified whether or not the dataset allows
    // changes; data fields follow the dataset's CanModify.
    return fieldKind_ != TFieldKind::fkData || dataSet_->CanModify();
}

// Asks GetData for presence only, with no buffer to fill; a false result means the value is null.
bool TField::IsNull() const { return !GetData(nullptr); }

void TField::DataSetMissingError() const { DatabaseErrorFmt(SDataSetMissing, {DisplayName()}); }

// While OnValidate runs, the field reads the value about to be written.
bool TField::ValidatingData(void* buffer) const
{
    // While OnValidate runs, reads return the value about to be written instead of the stored one.
    // A null pending buffer reads as null. Otherwise DataSize() bytes are copied, so the caller's
    // buffer must hold that many.
    if (validateBuffer_ == nullptr) return false;
    if (buffer != nullptr) std::memcpy(buffer, validateBuffer_, static_cast<size_t>(DataSize()));
    return true;
}

void TField::SetData(const void* buffer)
{
    // The checks run before the dataset is called, so a rejected write never reaches PutFieldData
    // or its validation and change events.
    CheckWritable();
    dataSet_->PutFieldData(*this, buffer);
}

bool TField::PutText(const char* text, size_t length, bool translate)
{
    // False when the field has no dataset or the dataset has no direct text path; the caller then
    // builds a buffer and goes through SetData.
    return dataSet_ != nullptr && dataSet_->PutFieldText(*this, text, length, translate);
}

// The checks run in a fixed order: missing dataset, then a state that is not a write state, then
// the read-only flag. A read-only field is still writable in dsSetKey and dsFilter, so keys and
// filter buffers can be filled for it.
void TField::CheckWritable() const
{
    if (dataSet_ == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    const TDataSetState state = dataSet_->State();
    if (!InWriteState(state)) DatabaseError(SNotEditing);
    if (readOnly_ && state != TDataSetState::dsSetKey && state != TDataSetState::dsFilter)
        DatabaseErrorFmt(SFieldReadOnly, {DisplayName()});
}

void TField::Validate(const void* buffer)
{
    // A write made from inside OnValidate does not validate again, because validating_ is already
    // set.
    if (!OnValidate || validating_) return;
    validating_ = true;
    // Set before the handler runs, so any read of this field inside OnValidate goes through
    // ValidatingData to the pending value.
    validateBuffer_ = buffer;
    try {
        OnValidate(this);
    } catch (...) {
        validating_ = false;
        validateBuffer_ = nullptr;
        throw;
    }
    validating_ = false;
    validateBuffer_ = nullptr;
}

void TField::Change()
{
    if (OnChange) OnChange(this);
}

// Reports that the field cannot be read or written as the named type; every base As... accessor
// below ends here unless a typed field overrides it.
void TField::AccessError(const char* typeName) const
{
    DatabaseErrorFmt(SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const std::string& value, const std::string& min, const std::string& max) const
{
    DatabaseErrorFmt(SFieldRangeError, {value, DisplayName(), min, max});
}

std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(int32_t) { AccessError("Integer"); }
void TField::SetAsLargeIntValue(int64_t) { AccessError("Largeint"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
// The base currency accessors convert through the float accessors, so a field supporting only
// floats still answers currency reads and writes.
Currency TField::GetAsCurrency() const { return MakeCurrency(FieldText::DoubleToCurrency(GetAsFloat())); }
void TField::SetAsCurrencyValue(Currency value) { SetAsFloatValue(value.ToDouble()); }

// ---------------------------------------------------------------------------------------------
// TStringField

TStringField::TStringField(TComponent* owner) : TField(owner)
{
    // Default size 20; SetSize is called through TField directly here.
    SetDataType(TFieldType::ftString);
    TField::SetSize(20);
}

bool TStringField::GetValueThroughData(std::string& value) const
{
    // A null field yields an empty string and false, so callers can tell null apart from stored
    // empty text.
    const bool found = ReadText(*this, [&](const char* text, size_t length) { value.assign(text, length); });
    if (!found) value.clear();
    return found;
}

std::string TStringField::GetAsString() const
{
    std::string value;
    GetValue(value);
    return value;
}

void TStringField::SetAsStringValue(const std::string& value)
{
    // strnlen caps the text at Size() bytes and stops at an embedded NUL. With Size 20, a
    // 30-character value stores its first 20 characters.
    const size_t size = static_cast<size_t>(Size());
    const size_t length = strnlen(value.c_str(), size);
    // The dataset's direct text path is tried first; the buffer copy below runs only when it
    // declines.
    if (PutText(value.c_str(), length, transliterate_)) return;
    constexpr size_t StackSize = 256;
    char stackBuffer[StackSize];
    std::string heapBuffer;
    char* buffer = stackBuffer;
    // The buffer needs Size() + 1 bytes for the terminator; sizes up to 255 stay on the stack.
    if (size + 1 > StackSize) {
        heapBuffer.assign(size + 1, '\0');
        buffer = heapBuffer.data();
    }
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    // Translation happens on the private copy, so the caller's string is never changed.
    if (transliterate_) DataSet()->TranslateOemInPlace(buffer, length, true);
    SetData(buffer);
}

// Parses as 64-bit, then range-checks, so "3000000000" is reported as not an integer rather than
// wrapping.
int32_t TStringField::GetAsInteger() const
{
    const int64_t value = GetAsLargeInt();
    if (value < INT32_MIN || value > INT32_MAX) DatabaseErrorFmt(SNotAnInteger, {GetAsString(), DisplayName()});
    return static_cast<int32_t>(value);
}

void TStringField::SetAsIntegerValue(int32_t value) { SetAsStringValue(FieldText::IntegerToText(value)); }

int64_t TStringField::GetAsLargeInt() const
{
    const std::string text = GetAsString();
    int64_t value = 0;
    if (!FieldText::TextToInteger(text, value)) DatabaseErrorFmt(SNotAnInteger, {text, DisplayName()});
    return value;
}

void TStringField::SetAsLargeIntValue(int64_t value) { SetAsStringValue(FieldText::IntegerToText(value)); }

double TStringField::GetAsFloat() const
{
    const std::string text = GetAsString();
    double value = 0;
    if (!FieldText::TextToFloat(text, value)) DatabaseErrorFmt(SNotAFloat, {text, DisplayName()});
    return value;
}

void TStringField::SetAsFloatValue(double value) { SetAsStringValue(FieldText::FloatToText(value)); }

// Only the first character counts: "yes" and "True" read as true, while "1" and empty text read as
// false.
bool TStringField::GetAsBoolean() const
{
    const std::string text = GetAsString();
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBooleanValue(bool value) { SetAsStringValue(value ? "T" : "F"); }

TDateTime TStringField::GetAsDateTime() const
{
    const std::string text = GetAsString();
    TDateTime value = 0;
    if (!FieldText::TextToDateTime(text, value)) DatabaseErrorFmt(SNotADate, {text, DisplayName()});
    return value;
}

void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsStringValue(FieldText::DateTimeToText(value)); }

// ---------------------------------------------------------------------------------------------
// Integer fields

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { SetDataType(TFieldType::ftInteger); }

// Smallint and word fields narrow the integer range so writes are checked against what two bytes
// can hold: -32768..32767 and 0..65535.
TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(TFieldType::ftSmallint);
    minValue_ = INT16_MIN;
    maxValue_ = INT16_MAX;
}

TWordField::TWordField(TComponent* owner) : TIntegerField(owner)
{
    SetDataType(TFieldType::ftWord);
    minValue_ = 0;
    maxValue_ = UINT16_MAX;
}

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { SetDataType(TFieldType::ftAutoInc); }

// Smallint and word are stored in two bytes; integer and autoinc in four.
int TIntegerField::DataSize() const
{
    return DataType() == TFieldType::ftSmallint || DataType() == TFieldType::ftWord ? 2 : 4;
}

// Reads the native width and widens it, so a word value of 65535 stays 65535 rather than becoming
// -1.
bool TIntegerField::GetValue(int32_t& value) const
{
    switch (DataType()) {
    case TFieldType::ftSmallint: {
        int16_t native = 0;
        if (!GetData(&native)) return false;
        value = native;
        return true;
    }
    case TFieldType::ftWord: {
        uint16_t native = 0;
        if (!GetData(&native)) return false;
        value = native;
        return true;
    }
    default:
        return GetData(&value);
    }
}

// A null value reads as 0 here and as empty text in GetAsString.
int32_t TIntegerField::GetAsInteger() const
{
    int32_t value = 0;
    return GetValue(value) ? value : 0;
}

std::string TIntegerField::GetAsString() const
{
    int32_t value = 0;
    return GetValue(value) ? FieldText::IntegerToText(value) : std::string();
}

// Empty text clears the field. The text is parsed as 64-bit so an out-of-range number such as
// "70000" in a smallint field reaches the range check and is reported against -32768..32767.
void TIntegerField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    int64_t parsed = 0;
    if (!FieldText::TextToInteger(value, parsed)) DatabaseErrorFmt(SNotAnInteger, {value, DisplayName()});
    SetAsLargeIntValue(parsed);
}

void TIntegerField::SetAsLargeIntValue(int64_t value)
{
    // Checked before narrowing to 32 bits; otherwise 4294967297 would truncate to 1 and pass.
    if (value < minValue_ || value > maxValue_)
        RangeError(FieldText::IntegerToText(value), FieldText::IntegerToText(minValue_), FieldText::IntegerToText(maxValue_));
    SetAsIntegerValue(static_cast<int32_t>(value));
}

void TIntegerField::SetAsIntegerValue(int32_t value)
{
    // Checked again because this setter is also called directly; after the check, the casts to 16
    // bits cannot lose the value.
    if (value < minValue_ || value > maxValue_)
        RangeError(FieldText::IntegerToText(value), FieldText::IntegerToText(minValue_), FieldText::IntegerToText(maxValue_));
    switch (DataType()) {
    case TFieldType::ftSmallint: {
        const int16_t native = static_cast<int16_t>(value);
        SetData(&native);
        break;
    }
    case TFieldType::ftWord: {
        const uint16_t native = static_cast<uint16_t>(value);
        SetData(&native);
        break;
    }
    default:
        SetData(&value);
    }
}

void TIntegerField::SetAsFloatValue(double value)
{
    // nearbyint uses the current rounding mode, under the default round-half-even mode 2.5 becomes
    // 2. The negated comparison also rejects NaN, which fails every comparison.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= static_cast<double>(minValue_) && rounded <= static_cast<double>(maxValue_)))
        RangeError(FieldText::FloatToText(value), FieldText::IntegerToText(minValue_), FieldText::IntegerToText(maxValue_));
    SetAsIntegerValue(static_cast<int32_t>(rounded));
}

TLargeintField::TLargeintField(TComponent* owner) : TNumericField(owner) { SetDataType(TFieldType::ftLargeint); }

bool TLargeintField::GetValue(int64_t& value) const { return GetData(&value); }

int64_t TLargeintField::GetAsLargeInt() const
{
    int64_t value = 0;
    return GetValue(value) ? value : 0;
}

int32_t TLargeintField::GetAsInteger() const
{
    const int64_t value = GetAsLargeInt();
    // A value outside 32 bits is reported as a range error rather than truncated.
    if (value < INT32_MIN || value > INT32_MAX)
        RangeError(FieldText::IntegerToText(value), FieldText::IntegerToText(INT32_MIN), FieldText::IntegerToText(INT32_MAX));
    return static_cast<int32_t>(value);
}

std::string TLargeintField::GetAsString() const
{
    int64_t value = 0;
    return GetValue(value) ? FieldText::IntegerToText(value) : std::string();
}

void TLargeintField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    int64_t parsed = 0;
    if (!FieldText::TextToInteger(value, parsed)) DatabaseErrorFmt(SNotAnInteger, {value, DisplayName()});
    SetAsLargeIntValue(parsed);
}

void TLargeintField::SetAsLargeIntValue(int64_t value) { SetData(&value); }

void TLargeintField::SetAsFloatValue(double value)
{
    const double rounded = std::nearbyint(value);
    // The lower bound is -2^63, inclusive, and the upper bound is 2^63, exclusive, because 2^63
    // itself does not fit in int64; converting an out-of-range double to an integer would be
    // undefined. NaN fails both tests.
    if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18))
        RangeError(FieldText::FloatToText(value), FieldText::IntegerToText(INT64_MIN), FieldText::IntegerToText(INT64_MAX));
    SetAsLargeIntValue(static_cast<int64_t>(rounded));
}

// ---------------------------------------------------------------------------------------------
// TFloatField, TCurrencyField, TBCDField

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(TFieldType::ftFloat); }

double TFloatField::GetAsFloat() const
{
    double value = 0;
    // A null value reads as 0.0.
    return GetData(&value) ? value : 0.0;
}

void TFloatField::SetAsFloatValue(double value) { SetData(&value); }

int32_t TFloatField::GetAsInteger() const
{
    // Rounded first, then range-checked; NaN fails the negated test and is reported.
    const double value = std::nearbyint(GetAsFloat());
    if (!(value >= INT32_MIN && value <= INT32_MAX))
        RangeError(FieldText::FloatToText(value), FieldText::IntegerToText(INT32_MIN), FieldText::IntegerToText(INT32_MAX));
    return static_cast<int32_t>(value);
}

int64_t TFloatField::GetAsLargeInt() const
{
    const double value = std::nearbyint(GetAsFloat());
    if (!(value >= -9.2233720368547758e18 && value < 9.2233720368547758e18))
        RangeError(FieldText::FloatToText(value), FieldText::IntegerToText(INT64_MIN), FieldText::IntegerToText(INT64_MAX));
    return static_cast<int64_t>(value);
}

std::string TFloatField::GetAsString() const
{
    double value = 0;
    // Text is formatted with the field's precision_; null gives empty text.
    return GetData(&value) ? FieldText::FloatToText(value, precision_) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    double parsed = 0;
    if (!FieldText::TextToFloat(value, parsed)) DatabaseErrorFmt(SNotAFloat, {value, DisplayName()});
    SetAsFloatValue(parsed);
}

TCurrencyField::TCurrencyField(TComponent* owner) : TNumericField(owner) { SetDataType(TFieldType::ftCurrency); }

Currency TCurrencyField::GetAsCurrency() const
{
    int64_t scaled = 0;
    // The native format is the scaled 64-bit integer itself; null reads as 0.
    return MakeCurrency(GetData(&scaled) ? scaled : 0);
}

void TCurrencyField::SetAsCurrencyValue(Currency value) { SetData(&value.scaled); }

void TCurrencyField::SetAsFloatValue(double value)
{
    // Magnitudes must stay below 922337203685477 so that scaling by 10000 still fits in int64. NaN
    // and infinities fail the negated test.
    if (!(std::fabs(value) < 922337203685477.0)) RangeError(FieldText::FloatToText(value), "-922337203685477", "922337203685477");
    SetAsCurrencyValue(MakeCurrency(FieldText::DoubleToCurrency(value)));
}

int32_t TCurrencyField::GetAsInteger() const
{
    const double value = std::nearbyint(GetAsFloat());
    if (!(value >= INT32_MIN && value <= INT32_MAX))
        RangeError(FieldText::FloatToText(value), FieldText::IntegerToText(INT32_MIN), FieldText::IntegerToText(INT32_MAX));
    return static_cast<int32_t>(value);
}

// The multiplication is done in 64 bits: 300000 * 10000 would overflow 32 bits.
void TCurrencyField::SetAsIntegerValue(int32_t value) { SetAsCurrencyValue(MakeCurrency(int64_t{value} * 10000)); }

std::string TCurrencyField::GetAsString() const
{
    int64_t scaled = 0;
    return GetData(&scaled) ? FieldText::CurrencyToText(scaled) : std::string();
}

void TCurrencyField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    int64_t scaled = 0;
    // Text is parsed straight to the scaled integer without a float in between.
    if (!FieldText::TextToCurrency(value, scaled)) DatabaseErrorFmt(SNotAFloat, {value, DisplayName()});
    SetAsCurrencyValue(MakeCurrency(scaled));
}

TBCDField::TBCDField(TComponent* owner) : TCurrencyField(owner)
{
    // A BCD field keeps the currency field's scaled-integer storage and conversions, with a
    // default size of 4.
    SetDataType(TFieldType::ftBCD);
    TField::SetSize(4);
}

// ---------------------------------------------------------------------------------------------
// TBooleanField

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(TFieldType::ftBoolean); }

void TBooleanField::SetDisplayValues(const std::string& values)
{
    // "Yes;No" gives true text "Yes" and false text "No". Without a ';' the whole string is the
    // true text and the false text is empty.
    const size_t separator = values.find(';');
    trueText_ = values.substr(0, separator);
    falseText_ = separator == std::string::npos ? std::string() : values.substr(separator + 1);
}

bool TBooleanField::GetAsBoolean() const
{
    // Stored natively as a 16-bit integer; any nonzero value is true, and null reads as false.
    int16_t value = 0;
    return GetData(&value) && value != 0;
}

void TBooleanField::SetAsBooleanValue(bool value)
{
    const int16_t native = value ? 1 : 0;
    SetData(&native);
}

std::string TBooleanField::GetAsString() const
{
    int16_t value = 0;
    if (!GetData(&value)) return std::string();
    return value != 0 ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    // A leading part of either text is enough ("T", "fal").
    auto matches = [&value](const std::string& text) {
        // The value must be no longer than the text and match its start, ignoring case. An empty
        // false text never matches, because empty input was handled above.
        return value.size() <= text.size() && AnsiSameText(text.substr(0, value.size()), value);
    };
    // The false text is tested first, so input that is a prefix of both texts sets false.
    if (matches(falseText_)) SetAsBooleanValue(false);
    else if (matches(trueText_)) SetAsBooleanValue(true);
    else DatabaseErrorFmt(SNotABoolean, {value, DisplayName()});
}

int TBooleanField::DefaultDisplayWidth() const
{
    // Wide enough for the longer display text.
    return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

// ---------------------------------------------------------------------------------------------
// Date and time fields

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { SetDataType(TFieldType::ftDateTime); }
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { SetDataType(TFieldType::ftDate); }
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { SetDataType(TFieldType::ftTime); }

// Date-times are stored as an 8-byte double; dates and times as 4-byte integers (days and
// milliseconds).
int TDateTimeField::DataSize() const { return DataType() == TFieldType::ftDateTime ? 8 : 4; }

TDateTime TDateTimeField::GetAsDateTime() const
{
    switch (DataType()) {
    case TFieldType::ftDate: {
        int32_t days = 0;
        return GetData(&days) ? FieldText::NativeDateToDateTime(days) : 0.0;
    }
    case TFieldType::ftTime: {
        int32_t ms = 0;
        return GetData(&ms) ? FieldText::NativeTimeToDateTime(ms) : 0.0;
    }
    default: {
        double stamp = 0;
        return GetData(&stamp) ? FieldText::NativeTimeStampToDateTime(stamp) : 0.0;
    }
    }
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value)
{
    // Non-finite values and magnitudes beyond 2958466 days are rejected before conversion, so the
    // native conversions only see bounded values.
    if (!std::isfinite(value) || std::fabs(value) > 2958466.0) DatabaseErrorFmt(SNotADate, {FieldText::FloatToText(value), DisplayName()});
    switch (DataType()) {
    case TFieldType::ftDate: {
        const int32_t days = FieldText::DateTimeToNativeDate(value);
        // A native date below 1 is rejected, so the day count stored is always at least 1.
        if (days < 1) DatabaseErrorFmt(SNotADate, {FieldText::FloatToText(value), DisplayName()});
        SetData(&days);
        break;
    }
    case TFieldType::ftTime: {
        const int32_t ms = FieldText::DateTimeToNativeTime(value);
        SetData(&ms);
        break;
    }
    default: {
        const double stamp = FieldText::DateTimeToNativeTimeStamp(value);
        // A negative native time stamp is rejected for the same reason.
        if (stamp < 0) DatabaseErrorFmt(SNotADate, {FieldText::FloatToText(value), DisplayName()});
        SetData(&stamp);
    }
    }
}

std::string TDateTimeField::GetAsString() const
{
    // Tested first so a null value gives empty text rather than the text for 0.
    if (IsNull()) return std::string();
    const TDateTime value = GetAsDateTime();
    switch (DataType()) {
    case TFieldType::ftDate: return FieldText::DateToText(value);
    case TFieldType::ftTime: return FieldText::TimeToText(value);
    default: return FieldText::DateTimeToText(value);
    }
}

void TDateTimeField::SetAsStringValue(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    TDateTime parsed = 0;
    if (!FieldText::TextToDateTime(value, parsed)) DatabaseErrorFmt(SNotADate, {value, DisplayName()});
    SetAsDateTimeValue(parsed);
}

// ---------------------------------------------------------------------------------------------
// Byte fields

TBytesField::TBytesField(TComponent* owner) : TField(owner)
{
    // Default size 16 bytes.
    SetDataType(TFieldType::ftBytes);
    TField::SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner) { SetDataType(TFieldType::ftVarBytes); }

// Varbytes carry a 2-byte length before the data, so Size 16 gives a DataSize of 18.
int TBytesField::DataSize() const { return DataType() == TFieldType::ftVarBytes ? Size() + 2 : Size(); }

std::string TBytesField::GetAsString() const
{
    std::string buffer(static_cast<size_t>(DataSize()), '\0');
    if (!GetData(buffer.data())) return std::string();
    if (DataType() == TFieldType::ftVarBytes) {
        uint16_t length = 0;
        std::memcpy(&length, buffer.data(), 2);
        // The stored length is capped at Size() so a corrupt prefix cannot read past the buffer.
        // Fixed bytes return the whole buffer, trailing zeros included.
        return buffer.substr(2, std::min<size_t>(length, static_cast<size_t>(Size())));
    }
    return buffer;
}

void TBytesField::SetAsStringValue(const std::string& value)
{
    std::string buffer(static_cast<size_t>(DataSize()), '\0');
    // Longer input is cut to Size() bytes; the rest of the buffer stays zero-filled.
    const size_t length = std::min(value.size(), static_cast<size_t>(Size()));
    if (DataType() == TFieldType::ftVarBytes) {
        const uint16_t stored = static_cast<uint16_t>(length);
        std::memcpy(buffer.data(), &stored, 2);
        std::memcpy(buffer.data() + 2, value.data(), length);
    } else {
        std::memcpy(buffer.data(), value.data(), length);
    }
    SetData(buffer.data());
}

// ---------------------------------------------------------------------------------------------
// Blob and dataset fields

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(TFieldType::ftBlob); }
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetDataType(TFieldType::ftMemo); }
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { SetDataType(TFieldType::ftGraphic); }
TDataSetField::TDataSetField(TComponent* owner) : TField(owner) { SetDataType(TFieldType::ftDataSet); }

// Display text is always the fixed "(BLOB)" marker, never the contents.
std::string TBlobField::GetText(bool) const { return "(BLOB)"; }

int64_t TBlobField::BlobSize() const
{
    if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    // A null blob reports size 0 without opening a stream; a dataset that has no stream also gives
    // 0.
    if (IsNull()) return 0;
    std::unique_ptr<TStream> stream = DataSet()->OpenBlobStream(const_cast<TBlobField&>(*this), TBlobStreamMode::bmRead);
    return stream ? stream->Size() : 0;
}

std::string TBlobField::GetAsString() const
{
    if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
    std::unique_ptr<TStream> stream = DataSet()->OpenBlobStream(const_cast<TBlobField&>(*this), TBlobStreamMode::bmRead);
    std::string contents;
    if (!stream) return contents;
    const int64_t size = stream->Size();
    if (size <= 0) return contents;
    contents.resize(static_cast<size_t>(size));
    // Reads from the start; the result is shrunk to the byte count actually read, so a short read
    // never leaves zero padding.
    stream->SetPosition(0);
    const int64_t read = stream->Read(contents.data(), size);
    contents.resize(static_cast<size_t>(std::max<int64_t>(read, 0)));
    return contents;
}

void TBlobField::SetAsStringValue(const std::string& value)
{
    // The state and read-only checks run before a write stream is opened.
    CheckWritable();
    std::unique_ptr<TStream> stream = DataSet()->OpenBlobStream(*this, TBlobStreamMode::bmWrite);
    if (!stream) AccessError("String");
    if (!value.empty()) stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    // Per OpenBlobStream's contract, freeing the stream stores nothing, so the commit is what
    // saves the contents. An empty value writes nothing but is still committed.
    DataSet()->CommitBlobStream(*stream);
}

std::string TMemoField::GetText(bool displayText) const
{
    // Display text shows only whether a memo is null, "(memo)", or holds data, "(MEMO)"; otherwise
    // the full text is returned.
    if (displayText) return IsNull() ? "(memo)" : "(MEMO)";
    return GetAsString();
}

// ---------------------------------------------------------------------------------------------

TField* CreateFieldOfType(TFieldType type, TComponent* owner, const std::string& fieldName)
{
    // Several types share one class: fixed char uses the string field, formatted memo uses the
    // memo field, and the OLE and typed binary types use the blob field.
    TField* field = nullptr;
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: field = new TStringField(owner); break;
    case TFieldType::ftSmallint: field = new TSmallintField(owner); break;
    case TFieldType::ftInteger: field = new TIntegerField(owner); break;
    case TFieldType::ftWord: field = new TWordField(owner); break;
    case TFieldType::ftAutoInc: field = new TAutoIncField(owner); break;
    case TFieldType::ftLargeint: field = new TLargeintField(owner); break;
    case TFieldType::ftBoolean: field = new TBooleanField(owner); break;
    case TFieldType::ftFloat: field = new TFloatField(owner); break;
    case TFieldType::ftCurrency: field = new TCurrencyField(owner); break;
    case TFieldType::ftBCD: field = new TBCDField(owner); break;
    case TFieldType::ftDate: field = new TDateField(owner); break;
    case TFieldType::ftTime: field = new TTimeField(owner); break;
    case TFieldType::ftDateTime: field = new TDateTimeField(owner); break;
    case TFieldType::ftBytes: field = new TBytesField(owner); break;
    case TFieldType::ftVarBytes: field = new TVarBytesField(owner); break;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: field = new TMemoField(owner); break;
    case TFieldType::ftGraphic: field = new TGraphicField(owner); break;
    case TFieldType::ftBlob:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary: field = new TBlobField(owner); break;
    case TFieldType::ftDataSet: field = new TDataSetField(owner); break;
    default: DatabaseErrorFmt(SFieldTypeNotSupported, {fieldName});
    }
    // Set after construction so a shared class carries the exact requested type, for example
    // ftFixedChar in a TStringField.
    field->SetDataType(type);
    // The new field has no dataset yet, so no duplicate-name check runs here.
    field->SetFieldName(fieldName);
    return field;
}

// ---------------------------------------------------------------------------------------------
// TFields

TField* TFields::Fields(int index) const
{
    // An out-of-range index raises a list error carrying the index.
    if (index < 0 || index >= Count()) throw EListError(FormatDBMessage(SListIndexError, {std::to_string(index)}));
    return fields_[static_cast<size_t>(index)];
}

TField* TFields::FindField(const std::string& name) const
{
    // A linear, case-insensitive search; with duplicate names, the first in list order wins.
    for (TField* field : fields_)
        if (AnsiSameText(field->FieldName(), name)) return field;
    return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const
{
    TField* field = FindField(name);
    // Unlike FindField, a missing name raises an error instead of returning null.
    if (field == nullptr) DatabaseErrorFmt(SFieldNotFound, {name});
    return field;
}

TField* TFields::FieldByNumber(int fieldNo) const
{
    // Matches on FieldNo; null when no field has that number.
    for (TField* field : fields_)
        if (field->FieldNo() == fieldNo) return field;
    return nullptr;
}

int TFields::IndexOf(const TField* field) const
{
    const auto it = std::find(fields_.begin(), fields_.end(), field);
    return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

void TFields::Add(TField* field)
{
    // No duplicate check here; callers such as SetDataSet check names first.
    fields_.push_back(field);
    if (field->Required()) ++requiredCount_;
}

void TFields::Remove(TField* field)
{
    // Removes every occurrence of the pointer. For a required field, requiredCount_ drops by the
    // number removed, so the count stays in step.
    const auto end = std::remove(fields_.begin(), fields_.end(), field);
    if (end != fields_.end() && field->Required()) requiredCount_ -= static_cast<int>(fields_.end() - end);
    fields_.erase(end, fields_.end());
}
