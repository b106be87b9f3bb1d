// The table filter: the Filter text parsed by the expression parser and evaluated for each
// record the acceptance test looks at. The table is the parser's field source: field values
// come straight from the record under test.

#include "dbf/XbDBFDataSet.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variants.h"

#include <cstring>

namespace {

constexpr int64_t kDayMilliseconds = 86400000;
constexpr int32_t kDateNumberOfDayZero = 693594;

}  // namespace

// The parser's field source over a table.
class TXbDBFTableFieldSource : public IXbExprFieldSource {
public:
    explicit TXbDBFTableFieldSource(TXbSmartDBF& table) : table_(table) {}
    int FindField(std::string_view name) const override { return table_.ExprFindField(name); }
    const TXbExprFieldInfo& FieldInfo(int field) const override { return table_.ExprFieldInfo(field); }
    Variant FieldValue(int field, bool keepTrailingBlanks) override
    {
        return table_.ExprFieldValue(field, keepTrailingBlanks);
    }
    bool FieldIsNull(int field) override { return table_.ExprFieldIsNull(field); }

private:
    TXbSmartDBF& table_;
};

std::unique_ptr<IXbExprFieldSource> MakeTableFieldSource(TXbSmartDBF& table)
{
    return std::make_unique<TXbDBFTableFieldSource>(table);
}

// Builds one entry per fieldMap_ entry, in the same order, so a field number from ExprFindField
// indexes fieldMap_ directly in ExprFieldValue and ExprFieldIsNull. Size is the character length
// for string fields and the storage size for others.
void TXbSmartDBF::BuildExprFields()
{
    exprFields_.clear();
    exprFields_.reserve(fieldMap_.size());
    for (const TXbFieldAccess& access : fieldMap_) {
        TXbExprFieldInfo info;
        info.Name = access.Def->Name();
        info.DataType = access.DataType;
        info.TypeLetter = access.Type;
        info.Size = access.DataType == TFieldType::ftString || access.DataType == TFieldType::ftFixedChar
                        ? access.Length
                        : access.Storage;
        info.Length = access.Length;
        info.Decimals = access.Decimals;
        info.KeySize = access.Length;
        exprFields_.push_back(std::move(info));
    }
}

// Linear search returning the first name SameText matches, so on duplicate names the earlier field
// wins; -1 when none matches.
int TXbSmartDBF::ExprFindField(std::string_view name) const
{
    for (size_t i = 0; i < exprFields_.size(); ++i)
        if (SameText(exprFields_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// at() throws std::out_of_range for a bad number, including -1 from a failed ExprFindField.
const TXbExprFieldInfo& TXbSmartDBF::ExprFieldInfo(int field) const
{
    return exprFields_.at(static_cast<size_t>(field));
}

// Null when there is no active record or the number is out of range; otherwise ReadFieldValue
// without a buffer reports only whether the field holds a value.
bool TXbSmartDBF::ExprFieldIsNull(int field)
{
    const uint8_t* record = ActiveRecordBuffer();
    if (record == nullptr || field < 0 || field >= static_cast<int>(fieldMap_.size()))
        return true;
    return !ReadFieldValue(fieldMap_[static_cast<size_t>(field)], record, nullptr, 0);
}

Variant TXbSmartDBF::ExprFieldValue(int field, bool keepTrailingBlanks)
{
    const uint8_t* record = ActiveRecordBuffer();
    if (record == nullptr || field < 0 || field >= static_cast<int>(fieldMap_.size()))
        return Variant::Null();
    const TXbFieldAccess& access = fieldMap_[static_cast<size_t>(field)];
    // Plain character fields skip ReadFieldValue and copy bytes straight from the record. With
    // trimming, "ab   " of length 5 becomes "ab", and five blanks become Null rather than an empty
    // string.
    if (access.Type == 'C' && access.DataType == TFieldType::ftString) {
        if (access.NullOffset >= 0 && (record[access.NullOffset] & access.NullMask) != 0)
            return Variant::Null();
        const char* text = reinterpret_cast<const char*>(record + access.Offset);
        size_t length = static_cast<size_t>(access.Length);
        if (!keepTrailingBlanks) {
            while (length > 0 && text[length - 1] == ' ')
                --length;
            if (length == 0)
                return Variant::Null();
        }
        std::string value(text, length);
        if (OEM)
            OemToAnsiBuff(value.data(), value.size());
        return Variant(std::move(value));
    }
    // Fields whose FastKind is 2 are read straight into a 32-bit integer.
    if (access.FastKind == 2) {
        int32_t number;
        if (!ReadFieldValue(access, record, &number, sizeof number))
            return Variant::Null();
        return Variant(static_cast<int>(number));
    }
    // Zero-initialised scratch space large enough for any non-text value and for text shorter than
    // 256 characters.
    union {
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        int64_t i64;
        double f64;
        char text[256];
    } value{};
    const bool textual = access.DataType == TFieldType::ftString || access.DataType == TFieldType::ftFixedChar;
    // Text of 256 or more characters cannot fit the union. It is read into a string one byte
    // longer than the field and then cut at the first NUL.
    if (textual && access.Length >= static_cast<int>(sizeof value.text)) {
        std::string text(static_cast<size_t>(access.Length) + 1, '\0');
        if (!ReadFieldValue(access, record, text.data(), static_cast<int>(text.size())))
            return Variant::Null();
        text.resize(std::strlen(text.c_str()));
        if (OEM)
            OemToAnsiBuff(text.data(), text.size());
        return Variant(std::move(text));
    }
    if (!ReadFieldValue(access, record, &value, sizeof value))
        return Variant::Null();
    switch (access.DataType) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: {
        // The text runs up to the first NUL. For an all-blank value find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the text is emptied: the result is an empty string here, not
        // Null.
        std::string text(value.text);
        if (!keepTrailingBlanks)
            text.erase(text.find_last_not_of(' ') + 1);
        if (OEM)
            OemToAnsiBuff(text.data(), text.size());
        return Variant(std::move(text));
    }
    case TFieldType::ftSmallint: return Variant(static_cast<int>(value.i16));
    case TFieldType::ftWord: return Variant(static_cast<int>(value.u16));
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: return Variant(static_cast<int>(value.i32));
    case TFieldType::ftLargeint: return Variant(value.i64);
    case TFieldType::ftFloat: return Variant(value.f64);
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        Currency currency;
        currency.scaled = value.i64;
        return Variant(currency);
    }
    // Booleans arrive as a 16-bit value, and any nonzero value is true.
    case TFieldType::ftBoolean: return Variant(value.i16 != 0);
    // Subtracting the constant turns the stored day number into the day count FromDateTime takes;
    // 693596 becomes 2.0.
    case TFieldType::ftDate: return Variant::FromDateTime(static_cast<double>(value.i32 - kDateNumberOfDayZero));
    // The stored milliseconds since midnight become a fraction of a day; 43200000 becomes 0.5.
    case TFieldType::ftTime: return Variant::FromDateTime(static_cast<double>(value.i32) / kDayMilliseconds);
    case TFieldType::ftDateTime:
        // The double holds milliseconds. The constant's worth of whole days is taken off in
        // milliseconds before conversion.
        return Variant::FromDateTime(
            MillisecondsToDateTime(static_cast<int64_t>(value.f64) - kDateNumberOfDayZero * kDayMilliseconds));
    default: return Variant::Null();
    }
}

// Everything is cleared first, so an empty Filter leaves nothing compiled and filterReady_ false.
// The prepared text and options are what FilterStartMatches compares learnt starts against, so
// they must be stored before ChooseFilterStart runs.
void TXbSmartDBF::PrepareFilter()
{
    filterReady_ = false;
    filterStartInForce_ = false;
    compiledFilter_.Clear();
    if (Filter().empty())
        return;
    filterParser_->SetFilterExpression(Filter(), FilterOptions());
    // Compilation may leave compiledFilter_ uncompiled. EvaluateFilter then falls back to the
    // parser set up on the line above.
    compiledFilter_.Compile(*filterParser_, fieldMap_);
    filterReady_ = true;
    preparedFilter_ = Filter();
    preparedOptions_ = FilterOptions();
    if (FilterCompiled())
        ChooseFilterStart();
    UpdateFilterStartInForce();
}

void TXbSmartDBF::ReleaseFilter() noexcept
{
    filterReady_ = false;
    filterStartInForce_ = false;
    compiledFilter_.Clear();
}

// Also false once the Filter text has been emptied without PrepareFilter running again.
bool TXbSmartDBF::FilterReady() const noexcept { return filterReady_ && !Filter().empty(); }

// The compiled filter reads the active record buffer directly. Without one, or with no active
// record, the parser evaluates, and any non-boolean result counts as a rejection.
bool TXbSmartDBF::EvaluateFilter()
{
    if (compiledFilter_.Compiled()) {
        if (const uint8_t* record = ActiveRecordBuffer())
            return compiledFilter_.Accepts(record, OEM, TrimCType);
    }
    const Variant result = filterParser_->Evaluate();
    return result.VarType() == TVarType::varBoolean && result.AsBoolean();
}
