/*
 * Builds and shows the kit's About box. Execute either shows a plain message box (standard style)
 * or assembles a dialog form in code, lays its labels out top to bottom in one column and hands
 * the form to Run. For each shown value, TitleText, VersionText and IconImage first use the
 * dialog's own property, then the program's version resource when UseResInfo is set, then an
 * application-wide fallback. KitAboutIconTile draws the icon at double size in a framed tile with
 * a shadow, for the extended icon style.
 */
#include "widgets/KitAbout.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitLabels.h"
#include "widgets/KitSysIn.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Empty when there is no Application object, so the title and caption fallbacks still work without
// one.
std::string ApplicationTitle() { return Application != nullptr ? Application->Title() : std::string(); }

// A text line of the box: several lines where the text needs them, "&" shown as it is.
TKitSimpleLabel* AddLabel(TForm& form, const char* name)
{
    auto* label = new TKitSimpleLabel(&form);
    label->SetName(name);
    label->SetParent(&form);
    label->SetMultiLine(true);
    label->SetShowAccelChar(false);
    return label;
}

// The pattern must take two unsigned long long values and then one char* string, in that order;
// snprintf cuts the result to 255 characters.
std::string Format1(const char* pattern, unsigned long long a, unsigned long long b, const std::string& text)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, text.c_str());
    return buffer;
}

}  // namespace

// The tile is twice the icon plus 8 pixels each way, so a 32x32 icon gives a 72x72 tile. The
// shadow is two 6-pixel strips along the bottom and right edges, each starting 6 pixels in from
// the top-left corner.
QImage KitAboutIconTile(const QImage& icon)
{
    const int width = 2 * icon.width() + 8;
    const int height = 2 * icon.height() + 8;
    QImage tile(width, height, QImage::Format_RGB32);
    tile.fill(ToQColor(clBtnFace));
    QPainter painter(&tile);
    const QColor shadow(0x80, 0x80, 0x80);
    painter.fillRect(QRect(QPoint(6, height - 6), QPoint(width - 1, height - 1)), shadow);
    painter.fillRect(QRect(QPoint(width - 6, 6), QPoint(width - 1, height - 1)), shadow);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is scaled into the area inside the outline. For a 72-pixel tile that area runs from
    // 1 to 65, which is 65 pixels for a 32-pixel icon.
    painter.drawImage(QRect(QPoint(1, 1), QPoint(width - 7, height - 7)), icon);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width - 6, height - 6));  // outline on 0 .. width - 6
    return tile;
}

// The dialog's own Icon comes first. Otherwise the application's window icon is taken at 32x32.
// The image is null when neither exists.
QImage TKitAboutDlg::IconImage() const
{
    if (!Icon.Empty()) {
        return Icon.Image();
    }
    const QIcon application = QGuiApplication::windowIcon();
    return application.isNull() ? QImage() : application.pixmap(32, 32).toImage();
}

// Appname counts only when it is not blank after trimming, but it is returned untrimmed. Next
// comes the product name from the version resource, used only if non-empty, and last the
// application title.
std::string TKitAboutDlg::TitleText() const
{
    if (!Trim(Appname).empty()) {
        return Appname;
    }
    if (UseResInfo) {
        const std::string product = KitSysVersionInfo(TKitVersionInfoKind::ProductName);
        if (!product.empty()) {
            return product;
        }
    }
    return ApplicationTitle();
}

std::string TKitAboutDlg::VersionText() const
{
    // A set Version is shown exactly as given, without the "Version " prefix. UseResInfo takes
    // precedence over UseDefault.
    if (!Version.empty()) {
        return Version;
    }
    if (UseResInfo) {
        static constexpr TKitVersionInfoKind kinds[] = {
            TKitVersionInfoKind::ProductVersion, TKitVersionInfoKind::FileVersionShort,
            TKitVersionInfoKind::FileVersionFull, TKitVersionInfoKind::FileVersionBuild};
        // UseResVersionInfoStyle selects an entry by its ordinal, so the array's order must follow
        // the enum's order. Ordinal 1, for example, picks FileVersionShort.
        return "Version " + KitSysVersionInfo(kinds[static_cast<int>(UseResVersionInfoStyle)]);
    }
    if (UseDefault) {
        // The program's own file version stands for the kit application's version text.
        return "Version " + KitSysVersionInfo(TKitVersionInfoKind::FileVersionShort);
    }
    return {};
}

// For the standard style, returns true only when the box closes with OK. The built dialog always
// returns true.
bool TKitAboutDlg::Execute()
{
    const std::string title = TitleText();
    if (Style == TKitAboutStyle::bsStandard) {
        std::string caption = title;
        if (!CaptionTitle().empty()) {
            caption += "#" + CaptionTitle();
        }
        return ShowMessageBox(caption, title + "\r" + Copyright, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}) ==
               TModalResult::mrOk;
    }

    // Every component below is created with the form as its owner, so all of them go away with the
    // form when Execute returns.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->Font().SetName("MS Sans Serif");
    form->Font().SetHeight(-11);
    form->Font().SetColor(clWindowText);
    // 440 leaves room for an icon column. The standard icon style later narrows this by 30.
    form->SetClientWidth(IconStyle == TKitAboutIconStyle::isNone ? 340 : 440);

    auto* ok = new TKitButton(form.get());
    ok->SetName("OKButton");
    ok->SetParent(form.get());
    ok->SetCaption("OK");
    ok->SetModalResult(TModalResult::mrOk);
    ok->SetDefault(true);
    // Being both default and cancel, OK closes the dialog with mrOk on Enter as well as on Escape.
    ok->SetCancel(true);
    ok->SetTabOrder(0);
    auto* custom = new TKitButton(form.get());
    custom->SetName("CustomButton");
    custom->SetParent(form.get());
    custom->SetVisible(false);
    custom->SetTabOrder(1);
    auto* bevel = new TBevel(form.get());
    bevel->SetName("TopLine");
    bevel->SetParent(form.get());
    bevel->SetShape(TBevelShape::bsTopLine);

    TKitSimpleLabel* titleLabel = AddLabel(*form, "lbltitle");
    titleLabel->Font().SetName("Arial");
    titleLabel->Font().SetSize(AppNameSize);
    titleLabel->Font().SetStyle({TFontStyle::fsBold});
    titleLabel->Font3D().SetStyle(TKitThreeDStyle::tdSunken);
    TKitSimpleLabel* versionLabel = AddLabel(*form, "lblversion");
    versionLabel->Font().SetStyle({TFontStyle::fsBold});
    TKitSimpleLabel* descriptionLabel = AddLabel(*form, "lbldescription");
    TKitSimpleLabel* copyrightLabel = AddLabel(*form, "lblcopyright");
    TKitSimpleLabel* info1 = AddLabel(*form, "lblinfo1");
    TKitSimpleLabel* info2 = AddLabel(*form, "lblinfo2");
    // The links open their text (a mail address as mailto:); one that cannot be opened turns
    // into a disabled plain line.
    TKitSimpleLabel* jumpLabel = AddLabel(*form, "lbljump");
    TKitSimpleLabel* mailLabel = AddLabel(*form, "lblemail");
    for (TKitSimpleLabel* link : {jumpLabel, mailLabel}) {
        link->SetJumpMode(TKitJumpModes::jmInternet);
    }
    auto* styler = new TKitFormStyler(form.get());
    styler->SetName("Styler");
    styler->SetEnabled(false);
    styler->SetOptions(KitFormStyleBit(TKitFormStyleOption::fsAdjustRect) |
                       KitFormStyleBit(TKitFormStyleOption::fsUseDefaultFont) |
                       KitFormStyleBit(TKitFormStyleOption::fsUseFormCaption));
    auto* back = new TKitBack(form.get());
    back->SetName("Back");
    back->SetEnabled(false);

    auto* image = new TImage(form.get());
    image->SetName("IconImage");
    image->SetParent(form.get());
    image->SetStretch(true);
    // These bounds stay when the icon is null. With the extended style and no icon, the text
    // column then starts at 15 + 32 + 8 = 55.
    image->SetBounds(15, 7, 32, 32);
    int left = 10;
    int top = 10;
    int width = form->ClientWidth() - 20;
    int minimumTopAfterTitle = 60;
    const QImage icon = IconStyle == TKitAboutIconStyle::isNone ? QImage() : IconImage();
    if (IconStyle == TKitAboutIconStyle::isStandard) {
        // The client width becomes 410 and the text column 60 .. 400, so it is 340 wide. Text
        // after the title starts no higher than 66.
        form->SetClientWidth(form->ClientWidth() - 30);
        image->SetLeft(13);
        if (!icon.isNull()) {
            image->SetBounds(13, 7, icon.width(), icon.height());
            image->Picture().SetImage(icon);
        }
        left = 60;
        top = 12;
        width = form->ClientWidth() - 70;
        minimumTopAfterTitle = 66;
    } else if (IconStyle == TKitAboutIconStyle::isExtended) {
        if (!icon.isNull()) {
            const QImage tile = KitAboutIconTile(icon);
            image->SetBounds(15, 7, tile.width(), tile.height());
            image->Picture().SetImage(tile);
            image->SetTransparent(true);
        }
        // A 32x32 icon gives a 72x72 tile at (15, 7), so the column starts at 95, is 440 - 95 - 6
        // = 339 wide, and text after the title starts at 79 or lower.
        left = image->Left() + image->Width() + 8;
        top = 24;
        width = form->ClientWidth() - left - 6;
        minimumTopAfterTitle = image->Top() + image->Height();
    } else {
        image->SetVisible(false);
    }
    // A label keeps the column's left and width; its height is that of its text wrapped there.
    auto fit = [](TKitSimpleLabel& label, int labelLeft, int labelTop, int labelWidth, const std::string& text) {
        // With AutoSize on, setting the caption lets the label size itself to its wrapped text.
        // Turning AutoSize off before the second SetBounds restores the column width while keeping
        // that height.
        label.SetAutoSize(true);
        label.SetBounds(labelLeft, labelTop, labelWidth, 13);
        label.SetCaption(text);
        label.SetAutoSize(false);
        label.SetBounds(labelLeft, labelTop, labelWidth, label.Height());
    };
    auto place = [&](TKitSimpleLabel& label, const std::string& text, int gap) {
        // An empty text hides its label but still advances by the gap, so the lines after it keep
        // their spacing.
        if (text.empty()) {
            label.SetVisible(false);
            top += gap;
            return;
        }
        // The width is also kept within 6 pixels of the form's right edge.
        fit(label, left, top, std::min(width, form->ClientWidth() - 6 - left), text);
        top += label.Height() + gap;
    };
    place(*titleLabel, title, 10);
    // Pushes the version below the icon. For example, a 20-pixel title at 12 ends at 42 including
    // its gap and is raised to 66 in the standard style.
    top = std::max(top, minimumTopAfterTitle);
    place(*versionLabel, VersionText(), 4);
    std::string description = Description;
    if (description.empty() && UseResInfo) {
        description = KitSysVersionInfo(TKitVersionInfoKind::FileDescription);
    }
    place(*descriptionLabel, description, 24);
    place(*copyrightLabel, Copyright, 1);
    // A link of blanks only is no link: its line is left out, its gap stays.
    place(*jumpLabel, Trim(Jump).empty() ? std::string() : Jump, Trim(EMail).empty() ? 6 : 3);
    place(*mailLabel, Trim(EMail).empty() ? std::string() : EMail, 6);
    bevel->SetBounds(left, top, width, 2);
    // The information block starts 9 pixels below the 2-pixel bevel.
    top += 9;

    const int column = 150;
    // The captions take the first 150 pixels of the column and the values take the rest, line for
    // line.
    fit(*info1, left, top, column, "Available Memory:\nPlatform, CPU:");
    fit(*info2, left + column, top, width - column,
        Format1("%llu KB\n%llux %s", KitSysAvailableMemory() / 1024, KitSysProcessorCount(),
                KitSysProcessorName() + " or compatible"));
    // The taller of the two columns sets where the buttons go.
    top += std::max(info1->Height(), info2->Height()) + 24;

    // OK is 75x25 at the right margin of 6, and the custom button sits 6 pixels to its left.
    ok->SetBounds(form->ClientWidth() - 6 - 75, top, 75, 25);
    custom->SetBounds(ok->Left() - 6 - 75, top, 75, 25);
    form->SetActiveControl(ok);
    // Hints are handed out in order to OK, the custom button and the icon. Extra hints are
    // ignored.
    if (ShowHints && Hints().Count() > 0) {
        form->SetShowHint(true);
        ok->SetHint(Hints()[0]);
        if (Hints().Count() > 1) {
            custom->SetHint(Hints()[1]);
        }
        if (Hints().Count() > 2) {
            image->SetHint(Hints()[2]);
        }
    }
    // The form ends 6 pixels below the buttons.
    form->SetClientHeight(ok->Top() + ok->Height() + 6);
    Run(*form, nullptr, "Info " + ApplicationTitle() + "...", back, styler, custom);
    return true;
}
