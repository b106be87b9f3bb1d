/*
 * Converts colours between names, text, packed RGB values and Qt colours, and keeps a registry of
 * added colour names that take precedence over the built-in ones. It also converts font style sets
 * to and from bracketed text. TFont holds font properties, turns them into a QFont and back, and
 * fires OnChange when they change. TPicture holds either a graphic with the still image taken from
 * it, or a bare decoded image. It loads pictures from files or from stored data through the
 * registered picture formats, falling back to Qt's own image readers, and fires OnChange after
 * every load.
 */
#include "platform/gui/Graphics.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/PictureFormats.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <QFileInfo>
#include <QFontInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>

namespace {

struct ColorName {
    TColor color;
    const char* name;
};

// ColorToString reports the first name, in visiting order, whose value matches, so the order of
// this table decides which name wins when two names share a value.
constexpr ColorName colorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
};

// Fixed RGB values ($00BBGGRR) of the system colours, in the order of their numbers.
constexpr int32_t systemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

// Index i is cast to TFontStyle and tested as bit i, so this order must follow the enum's order.
constexpr const char* styleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Strips only spaces and tabs from both ends; an all-blank string gives an empty one.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// A function-local static, created on first use, that keeps the registered names for the life of
// the program.
std::vector<std::pair<std::string, TColor>>& AddedColorNames()
{
    static std::vector<std::pair<std::string, TColor>> names;
    return names;
}

// The name comparison ignores case, so "CLRED" matches an added "clRed".
bool IsAddedColorName(const char* name)
{
    for (const auto& [added, color] : AddedColorNames()) {
        if (AnsiSameText(added, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Registering a name again in any case replaces its colour but keeps the spelling and place of the
// first registration. Each name is also passed to RegisterIntegerConstant.
void RegisterColorNames(const std::vector<std::pair<std::string, TColor>>& names)
{
    std::vector<std::pair<std::string, TColor>>& added = AddedColorNames();
    for (const auto& named : names) {
        // Plain references: clang 14 cannot capture structured bindings in a lambda.
        const std::string& name = named.first;
        const TColor color = named.second;
        auto known = std::find_if(added.begin(), added.end(), [&](const auto& entry) { return AnsiSameText(entry.first, name); });
        if (known != added.end()) {
            known->second = color;
        } else {
            added.emplace_back(name, color);
        }
        RegisterIntegerConstant(name, color);
    }
}

// Visits the added names first, then the built-in names that no added name shadows when compared
// without case. For example, an added "clRed" replaces the built-in one instead of being listed
// twice.
void ForEachColorName(const std::function<void(const char* name, TColor color)>& visit)
{
    for (const auto& [name, color] : AddedColorNames()) {
        visit(name.c_str(), color);
    }
    for (const ColorName& entry : colorNames) {
        if (!IsAddedColorName(entry.name)) {
            visit(entry.name, entry.color);
        }
    }
}

// The first match wins, and added names are visited first, so an added name overrides the built-in
// value. The lambda still sees the later names but ignores them once found.
bool IdentToColor(const std::string& ident, TColor& color)
{
    bool found = false;
    ForEachColorName([&](const char* name, TColor value) {
        if (!found && AnsiSameText(ident, name)) {
            color = value;
            found = true;
        }
    });
    return found;
}

// Prefers an added name, then a built-in one. Otherwise it gives eight upper-case hex digits after
// '$'; for example, -1 becomes "$FFFFFFFF".
std::string ColorToString(TColor color)
{
    std::string found;
    ForEachColorName([&](const char* name, TColor value) {
        if (found.empty() && value == color) {
            found = name;
        }
    });
    if (!found.empty()) {
        return found;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(color));
    return buffer;
}

// Accepts a colour name, '$' followed by up to 8 hex digits, or a decimal number with an optional
// minus sign and up to 10 digits. Blanks around the text are ignored, and anything else, including
// empty text, throws EConvertError.
TColor StringToColor(const std::string& text)
{
    const std::string value = Trim(text);
    TColor color = 0;
    if (IdentToColor(value, color)) {
        return color;
    }
    if (!value.empty()) {
        const bool hex = value[0] == '$';
        const std::string digits = hex ? value.substr(1) : value;
        bool negative = false;
        size_t start = 0;
        if (!hex && !digits.empty() && digits[0] == '-') {
            negative = true;
            start = 1;
        }
        // After the minus sign come the digits themselves (no blank, no second sign).
        const bool digitsFollow = start < digits.size() && (!negative || (digits[start] >= '0' && digits[start] <= '9'));
        // The length cap counts leading zeros too: "00000000001" has 11 digits and is rejected
        // even though its value is small.
        if (digitsFollow && digits.size() - start <= (hex ? 8u : 10u)) {
            char* end = nullptr;
            const unsigned long long number = std::strtoull(digits.c_str() + start, &end, hex ? 16 : 10);
            // A negative number reaches down to -2147483648, the lowest 32-bit value; a
            // positive one up to 4294967295, the highest 32-bit pattern.
            const unsigned long long highest = negative ? 0x80000000ull : 0xFFFFFFFFull;
            // The parse has to reach the terminator, so "12x" fails. For "-1", the value 1 is
            // negated to 0xFFFFFFFF.
            if (end != nullptr && *end == '\0' && number <= highest) {
                const auto bits = static_cast<uint32_t>(number);
                // Negated as an unsigned number: "-2147483648" is the lowest colour value, whose
                // positive counterpart no TColor holds.
                return static_cast<TColor>(negative ? 0u - bits : bits);
            }
        }
    }
    throw EConvertError("'" + value + "' is not a valid color value");
}

// A value whose top byte is 0x80 is a system colour: its low byte indexes systemColors, and an
// index past the table gives 0. clNone and clDefault are checked after that range. Every other
// value keeps only its low 24 bits.
int32_t ColorToRGB(TColor color)
{
    const auto bits = static_cast<uint32_t>(color);
    if ((bits & 0xFF000000u) == 0x80000000u) {
        const uint32_t index = bits & 0xFFu;
        if (index < std::size(systemColors)) {
            return systemColors[index];
        }
        return 0;
    }
    if (color == clNone || color == clDefault) {
        return clWhite;
    }
    return static_cast<int32_t>(bits & 0x00FFFFFFu);
}

// The red channel sits in the low byte: 0x00336699 gives QColor(0x99, 0x66, 0x33).
QColor ToQColor(TColor color)
{
    const int32_t rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Alpha is dropped. A system colour that went through ToQColor comes back as its plain RGB value,
// not as the system colour.
TColor FromQColor(const QColor& color)
{
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// The bottom-left pixel is taken as the transparent colour; a null picture gives clNone.
TColor TransparentColorOf(const QImage& picture)
{
    return picture.isNull() ? clNone : FromQColor(picture.pixelColor(0, picture.height() - 1));
}

// Alpha is forced to 0xFF before the comparison, because QColor::rgb() is opaque. Every pixel with
// the key's RGB therefore becomes fully transparent, whatever its own alpha was.
QImage WithoutColor(const QImage& picture, TColor color)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToQColor(color).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return image;
}

TFontStyles::TFontStyles(std::initializer_list<TFontStyle> styles)
{
    for (TFontStyle style : styles) {
        Include(style);
    }
}

// Bold with italic gives "[fsBold, fsItalic]"; an empty set gives "[]".
std::string TFontStyles::ToString() const
{
    std::string text = "[";
    bool first = true;
    for (unsigned i = 0; i < std::size(styleNames); ++i) {
        if ((bits_ & (1u << i)) != 0) {
            if (!first) {
                text += ", ";
            }
            text += styleNames[i];
            first = false;
        }
    }
    return text + "]";
}

// The brackets are optional and the items are split on commas. Empty items are skipped, so "",
// "[]" and "[fsBold,,]" are all accepted. Names ignore case, and an unknown name throws
// EConvertError.
TFontStyles TFontStyles::FromString(const std::string& text)
{
    std::string body = Trim(text);
    if (!body.empty() && body.front() == '[') {
        body.erase(0, 1);
    }
    if (!body.empty() && body.back() == ']') {
        body.pop_back();
    }
    TFontStyles styles;
    size_t position = 0;
    // The "<=" lets the loop read the empty item after a trailing comma before the break on npos
    // ends it.
    while (position <= body.size()) {
        const size_t comma = body.find(',', position);
        const std::string item = Trim(body.substr(position, comma == std::string::npos ? std::string::npos : comma - position));
        if (!item.empty()) {
            bool known = false;
            for (unsigned i = 0; i < std::size(styleNames); ++i) {
                if (AnsiSameText(item, styleNames[i])) {
                    styles.Include(static_cast<TFontStyle>(i));
                    known = true;
                }
            }
            if (!known) {
                throw EConvertError("Invalid font style: " + item);
            }
        }
        if (comma == std::string::npos) {
            break;
        }
        position = comma + 1;
    }
    return styles;
}

TFont::TFont() = default;

// A source that is not a TFont goes to the base class. Otherwise all six fields are copied and
// Changed fires once, even when nothing differed.
void TFont::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TFont*>(&source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    name_ = other->name_;
    size_ = other->size_;
    color_ = other->color_;
    style_ = other->style_;
    charset_ = other->charset_;
    pitch_ = other->pitch_;
    Changed();
}

void TFont::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

void TFont::SetName(const std::string& name)
{
    if (name != name_) {
        name_ = name;
        Changed();
    }
}

void TFont::SetSize(int size)
{
    if (size != size_) {
        size_ = size;
        Changed();
    }
}

// A negative pixel height at 96 per inch: size 10 gives -lround(13.33) = -13.
int TFont::Height() const
{
    return -static_cast<int>(std::lround(size_ * 96.0 / 72.0));
}

// The sign is ignored: -13 gives lround(9.75) = 10. SetSize then fires OnChange only if the size
// actually changed.
void TFont::SetHeight(int height)
{
    const int pixels = height < 0 ? -height : height;
    SetSize(static_cast<int>(std::lround(pixels * 72.0 / 96.0)));
}

void TFont::SetColor(TColor color)
{
    if (color != color_) {
        color_ = color;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (!(style == style_)) {
        style_ = style;
        Changed();
    }
}

// Gives the family Qt actually resolves for this font, which may differ from the stored name when
// that font is absent.
std::string TFont::ShownName() const
{
    return FromQString(QFontInfo(ToQFont()).family());
}

// A size of 0 or less leaves Qt's default point size. Fixed pitch is only ever switched on; in
// every other case Qt decides.
QFont TFont::ToQFont() const
{
    QFont font(ToQString(name_));
    if (size_ > 0) {
        font.setPointSize(size_);
    }
    font.setBold(style_.Contains(TFontStyle::fsBold));
    font.setItalic(style_.Contains(TFontStyle::fsItalic));
    font.setUnderline(style_.Contains(TFontStyle::fsUnderline));
    font.setStrikeOut(style_.Contains(TFontStyle::fsStrikeOut));
    if (pitch_ == TFontPitch::fpFixed) {
        font.setFixedPitch(true);
    }
    return font;
}

// A pixel-sized QFont reports pointSize() <= 0, so the old size is kept. Colour, charset and pitch
// are left alone. Changed fires every time, with no check for an actual difference.
void TFont::FromQFont(const QFont& font)
{
    name_ = FromQString(font.family());
    if (font.pointSize() > 0) {
        size_ = font.pointSize();
    }
    TFontStyles style;
    if (font.bold()) {
        style.Include(TFontStyle::fsBold);
    }
    if (font.italic()) {
        style.Include(TFontStyle::fsItalic);
    }
    if (font.underline()) {
        style.Include(TFontStyle::fsUnderline);
    }
    if (font.strikeOut()) {
        style.Include(TFontStyle::fsStrikeOut);
    }
    style_ = style;
    Changed();
}

TPicture::~TPicture() = default;

// Assigning a picture to itself returns without firing OnChange. Another picture's graphic is
// cloned, so the two never share one. A bare TGraphic goes through SetGraphic, which takes its
// still image.
void TPicture::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TPicture*>(&source)) {
        if (other == this) {
            return;
        }
        graphic_ = other->graphic_ != nullptr ? other->graphic_->Clone() : nullptr;
        image_ = other->image_;
        Changed();
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
        SetGraphic(graphic->Clone());
        return;
    }
    TPersistent::Assign(source);
}

namespace {

// The picture of a registered format: its graphic when the format has a class for it, else
// the decoded still picture.
void LoadFormat(TPicture& picture, const TPictureFormat& format, std::string_view bytes)
{
    // A format with a graphic class gets the bytes wrapped in a stream and reads them itself;
    // otherwise the format decodes them straight to an image.
    if (format.MakeGraphic) {
        std::unique_ptr<TGraphic> graphic = format.MakeGraphic();
        TStringStream stream{std::string(bytes)};
        graphic->LoadFromStream(stream);
        picture.SetGraphic(std::move(graphic));
        return;
    }
    picture.SetImage(format.Decode(bytes));
}

}  // namespace

// The format is chosen by the file's extension first. A file that cannot be opened throws
// EFOpenError with the system's error text. Without a registered format, Qt's readers must accept
// the file, or EFOpenError is thrown.
void TPicture::LoadFromFile(const std::string& fileName)
{
    if (const TPictureFormat* format = FindPictureFormat(ExtractFileExt(fileName))) {
        std::ifstream file(fileName, std::ios::binary);
        if (!file) {
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
        }
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LoadFormat(*this, *format, bytes);
        return;
    }
    QImage image;
    if (!image.load(ToQString(fileName))) {
        throw EFOpenError("Cannot open file \"" + fileName + "\". The file is no picture that can be read.");
    }
    SetImage(image);
}

// Returns false, leaving the picture unchanged, only when the bytes neither split as stored format
// data nor decode through Qt.
bool TPicture::LoadFromData(const std::string& bytes)
{
    // Pictures of a registered format carry their class name in front of the file's bytes.
    std::string className;
    std::string_view fileBytes;
    if (SplitPictureFormData(bytes, className, fileBytes)) {
        LoadFormat(*this, *FindPictureFormatByClass(className), fileBytes);
        return true;
    }
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        return false;
    }
    SetImage(image);
    return true;
}

// Dropping the graphic keeps image_ from standing next to an unrelated graphic.
void TPicture::SetImage(const QImage& image)
{
    graphic_.reset();
    image_ = image;
    Changed();
}

// The still image is taken before the move, because graphic is empty afterwards. A null graphic
// leaves a null image.
void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    QImage still = graphic != nullptr ? graphic->StillImage() : QImage();
    graphic_ = std::move(graphic);
    image_ = std::move(still);
    Changed();
}

void TPicture::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}
