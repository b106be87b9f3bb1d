// The kit's about box: built at run time, shown modally, freed afterwards.

#include "KitCanvasTestSupport.h"
#include "KitTestPictureList.h"
#include "KitTestSupport.h"

#include "platform/gui/Dialogs.h"
#include "platform/gui/ScreenOverlay.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "widgets/KitAbout.h"
#include "widgets/KitClass.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitExplode.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitLabels.h"
#include "widgets/KitSysIn.h"
#include "platform/rtl/System.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>
#include <map>

namespace {

// What RunBox reads off the box's window while it is open; okBottom is the OK button's bottom edge
// and clientHeight the window's, for checking the margin below the button.
struct Shown {
    std::string caption;
    std::map<std::string, std::string> texts;  // visible labels by name
    bool customVisible = false;
    int okBottom = 0;
    int clientHeight = 0;
};

// Kept among the test artifacts, for a person to look at.
void SaveScreenshot(TCustomForm& form, const char* name)
{
    EXPECT_TRUE(SaveTestArtifact(form.Grab(), name)) << name;
}

// Runs the box, reads what it shows and closes it with OK (or the custom button).
Shown RunBox(TKitAboutDlg& box, bool clickCustom = false, const char* screenshot = nullptr)
{
    Shown shown;
    // OnCustomize hands over the built window before it shows; reading it is deferred by a
    // zero-delay timer, so it runs inside the modal loop that Execute starts, and the OK click at
    // the end ends Execute.
    box.OnCustomize = [&](TObject* sender) {
        auto* form = dynamic_cast<TCustomForm*>(sender);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(box.Form(), form);
        // The timer captures shown by reference; it stays in scope because Execute returns only
        // after the OK click inside this lambda.
        QTimer::singleShot(0, [&shown, form, clickCustom, screenshot] {
            shown.caption = form->Caption();
            for (int i = 0; i < form->ComponentCount(); ++i) {
                // Only visible labels are recorded, so a hidden label is absent from texts, which
                // the tests check with count() == 0.
                if (auto* label = dynamic_cast<TKitSimpleLabel*>(form->Components(i)); label != nullptr && label->Visible()) {
                    shown.texts[label->Name()] = label->Caption();
                }
            }
            auto* custom = dynamic_cast<TKitButton*>(form->FindComponent("CustomButton"));
            auto* ok = dynamic_cast<TKitButton*>(form->FindComponent("OKButton"));
            shown.customVisible = custom->Visible();
            shown.okBottom = ok->Top() + ok->Height();
            shown.clientHeight = form->ClientHeight();
            if (screenshot != nullptr) {
                SaveScreenshot(*form, screenshot);
            }
            // The custom button is clicked before OK, so its handler runs while the box is still
            // open.
            if (clickCustom) {
                custom->Click();
            }
            ok->Click();
        });
    };
    EXPECT_TRUE(box.Execute());
    // After Execute the box no longer holds its window.
    EXPECT_EQ(box.Form(), nullptr);
    return shown;
}

TEST(KitAboutDlg, ShowsItsTextsAndTheSystemInformation)
{
    TestMainForm();
    TKitAboutDlg box(nullptr);
    box.Appname = "Zentivor";
    box.Version = "Version 2.5";
    box.Description = "Single-user issue tracker";
    box.Copyright = "(c) the tracker's authors";
    box.EMail = "support@example.org";
    const Shown shown = RunBox(box, false, "about.png");
    // With no caption title set, the caption is "Info " followed by the application's title and
    // "...".
    EXPECT_EQ(shown.caption, "Info " + TestApplication().Title() + "...");
    EXPECT_EQ(shown.texts.at("lbltitle"), "Zentivor");
    EXPECT_EQ(shown.texts.at("lblversion"), "Version 2.5");
    EXPECT_EQ(shown.texts.at("lbldescription"), "Single-user issue tracker");
    EXPECT_EQ(shown.texts.at("lblemail"), "support@example.org");
    // Jump is not set here, so its label is hidden.
    EXPECT_EQ(shown.texts.count("lbljump"), 0u);  // blank link: hidden
    EXPECT_EQ(shown.texts.at("lblinfo1"), "Available Memory:\nPlatform, CPU:");
    EXPECT_NE(shown.texts.at("lblinfo2").find(" KB\n"), std::string::npos);
    EXPECT_NE(shown.texts.at("lblinfo2").find(" or compatible"), std::string::npos);
    EXPECT_FALSE(shown.customVisible);
    // The window's client area ends 6 pixels below the OK button.
    EXPECT_EQ(shown.clientHeight, shown.okBottom + 6);
}

TEST(KitAboutDlg, EmptyTextsStillShowTitleInformationAndOK)
{
    TestMainForm();
    TKitAboutDlg box(nullptr);
    box.IconStyle = TKitAboutIconStyle::isNone;
    const Shown shown = RunBox(box);
    // With no Appname, the title label shows the application's title.
    EXPECT_EQ(shown.texts.at("lbltitle"), TestApplication().Title());
    EXPECT_EQ(shown.texts.count("lblversion"), 0u);
    EXPECT_EQ(shown.texts.count("lblcopyright"), 0u);
    // The system information label shows even when every text is empty.
    EXPECT_EQ(shown.texts.count("lblinfo1"), 1u);
    EXPECT_GT(shown.okBottom, 0);
}

TEST(KitAboutDlg, VersionFromTheProgramAndTheCustomButton)
{
    TestMainForm();
    TKitAboutDlg box(nullptr);
    // UseResInfo takes the version from the program's version information, shown as "Version "
    // followed by the product version.
    box.UseResInfo = true;
    box.SetCaptionTitle("About the tracker");
    box.CustomButton = "Licence";
    int customClicks = 0;
    box.OnCustomClick = [&](TObject*) { ++customClicks; };
    const Shown shown = RunBox(box, true);
    EXPECT_EQ(shown.caption, "About the tracker");
    EXPECT_EQ(shown.texts.at("lblversion"), "Version " + KitSysVersionInfo(TKitVersionInfoKind::ProductVersion));
    EXPECT_TRUE(shown.customVisible);
    EXPECT_EQ(customClicks, 1);

    // Without a custom button text the handler is never reached.
    box.CustomButton.clear();
    // With the text cleared the button is hidden, and RunBox's click on it no longer reaches the
    // handler, so the count stays at 1.
    EXPECT_FALSE(RunBox(box, true).customVisible);
    EXPECT_EQ(customClicks, 1);
}

// Runs the box and hands its window to `look` before OK closes it.
void Inspect(TKitAboutDlg& box, const std::function<void(TCustomForm&)>& look)
{
    // look is captured by value because OnCustomize stays set on the box after Inspect returns.
    box.OnCustomize = [look](TObject* sender) {
        auto* form = dynamic_cast<TCustomForm*>(sender);
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(0, [form, look] {
            look(*form);
            dynamic_cast<TKitButton*>(form->FindComponent("OKButton"))->Click();
        });
    };
    EXPECT_TRUE(box.Execute());
}

// A flat single-colour icon, so that the tile's inner pixels can be compared exactly.
QImage TestIcon()
{
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(QColor(0x20, 0xA0, 0x40));
    return icon;
}

TEST(KitAboutDlg, IconTileLayout)
{
    // The tile is 72 pixels square: a black frame whose corners lie at 0 and 66, the icon inside
    // from 1 to 65, grey shadow bands right and below, and the far top-right and bottom-left
    // corners left in the button face colour.
    const QImage tile = KitAboutIconTile(TestIcon());
    ASSERT_EQ(tile.size(), QSize(72, 72));
    // The face colour comes from clBtnFace through ToQColor, so the check follows the current
    // button face colour.
    const QColor face = ToQColor(clBtnFace);
    const QColor grey(0x80, 0x80, 0x80);
    const QColor green(0x20, 0xA0, 0x40);
    const struct {
        int x, y;
        QColor colour;
    } pixels[] = {
        {0, 0, Qt::black},    {66, 0, Qt::black},  {0, 66, Qt::black}, {66, 66, Qt::black},  // frame
        {1, 1, green},        {65, 65, green},     {33, 33, green},                           // icon
        {71, 0, face},        {0, 71, face},       {69, 3, face},                             // corners left open
        {71, 71, grey},       {68, 10, grey},      {10, 68, grey},                             // shadow bands
    };
    for (const auto& p : pixels) {
        EXPECT_EQ(tile.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST(KitAboutDlg, IconStylesPlaceTheIconAndTheTextColumn)
{
    TestMainForm();
    const struct {
        TKitAboutIconStyle style;
        bool imageVisible;
        QSize imageSize;
        int textLeft;
        int titleTop;
        int clientWidth;
    } cases[] = {
        {TKitAboutIconStyle::isStandard, true, QSize(32, 32), 60, 12, 410},
        {TKitAboutIconStyle::isExtended, true, QSize(72, 72), 15 + 72 + 8, 24, 440},
        {TKitAboutIconStyle::isNone, false, QSize(32, 32), 10, 10, 340},
    };
    for (const auto& c : cases) {
        TKitAboutDlg box(nullptr);
        box.Appname = "Zentivor";
        box.Icon.SetImage(TestIcon());
        box.IconStyle = c.style;
        // Only the third hint line's use is checked here: it becomes the icon's hint.
        box.HintLines().Add("ok");
        box.HintLines().Add("custom");
        box.HintLines().Add("the icon");
        Inspect(box, [&](TCustomForm& form) {
            auto* image = dynamic_cast<TImage*>(form.FindComponent("IconImage"));
            ASSERT_NE(image, nullptr);
            auto* title = dynamic_cast<TKitSimpleLabel*>(form.FindComponent("lbltitle"));
            EXPECT_EQ(image->Visible(), c.imageVisible);
            EXPECT_EQ(image->Hint(), "the icon");
            if (c.imageVisible) {
                EXPECT_EQ(QSize(image->Width(), image->Height()), c.imageSize);
                // The picture has the size too: the extended style shows the 72-pixel tile, not
                // the 32-pixel icon.
                EXPECT_EQ(image->Picture().Image().size(), c.imageSize);
            }
            // Example: the extended style puts the text at 15 + 72 + 8 = 95, the standard one at
            // 60 and no icon at 10.
            EXPECT_EQ(title->Left(), c.textLeft);
            EXPECT_EQ(title->Top(), c.titleTop);
            EXPECT_EQ(form.ClientWidth(), c.clientWidth);
            // The version line starts below the icon.
            auto* info = dynamic_cast<TKitSimpleLabel*>(form.FindComponent("lblinfo1"));
            if (c.imageVisible) {
                EXPECT_GE(info->Top(), image->Top() + image->Height());
            }
            if (c.style == TKitAboutIconStyle::isExtended) {
                SaveScreenshot(form, "about-icon.png");
            }
        });
    }
}

TEST(KitAboutDlg, ClickingTheLinksOpensThem)
{
    TestMainForm();
    std::vector<std::string> opened;
    // The opener records each target and reports success, so the links stay enabled after their
    // clicks.
    SetOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    TKitAboutDlg box(nullptr);
    box.Jump = "https://zentivor.example.org/";
    box.EMail = "support@example.org";
    Inspect(box, [](TCustomForm& form) {
        for (const char* name : {"lbljump", "lblemail"}) {
            auto* link = dynamic_cast<TKitSimpleLabel*>(form.FindComponent(name));
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->Cursor(), TCursor::crHandPoint);
            // The jump link opens its text unchanged; the e-mail link opens it with "mailto:" in
            // front.
            link->Click();
        }
    });
    // Restores the default opener so that later tests do not record into this test's vector.
    SetOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://zentivor.example.org/", "mailto:support@example.org"}));
}

// A link of blanks only is laid out as an empty one: its line is left out and only its gap
// stays.
TEST(KitAboutDlg, BlankLinksAreLeftOutLikeEmptyOnes)
{
    TestMainForm();
    struct Layout {
        std::map<std::string, std::string> texts;
        int bevelTop = 0;
    };
    // Builds a box with the two links and records their visible texts and the top of the TopLine
    // bevel, which moves with the lines laid out above it.
    auto layout = [](const std::string& jump, const std::string& mail) {
        TKitAboutDlg box(nullptr);
        box.Appname = "Zentivor";
        box.Copyright = "(c) authors";
        box.Jump = jump;
        box.EMail = mail;
        Layout seen;
        Inspect(box, [&seen](TCustomForm& form) {
            for (const char* name : {"lbljump", "lblemail"}) {
                auto* link = dynamic_cast<TKitSimpleLabel*>(form.FindComponent(name));
                if (link->Visible()) seen.texts[name] = link->Caption();
            }
            seen.bevelTop = dynamic_cast<TBevel*>(form.FindComponent("TopLine"))->Top();
        });
        return seen;
    };
    const std::string site = "https://zentivor.example.org/";
    const std::string mail = "support@example.org";
    const struct {
        std::string jump, mail;        // as given
        std::string emptyJump, emptyMail;  // the same with the blank ones empty
    } cases[] = {
        {"   ", mail, "", mail},
        {site, " \t ", site, ""},
        {" ", "  ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.jump + "\" \"" + c.mail + "\"");
        const Layout blank = layout(c.jump, c.mail);
        const Layout empty = layout(c.emptyJump, c.emptyMail);
        // A blank link must leave the same visible texts and the same bevel position as an empty
        // one.
        EXPECT_EQ(blank.texts, empty.texts);
        EXPECT_EQ(blank.bevelTop, empty.bevelTop);
    }
}

// The extended icon tile is transparent in the button face around its shadow: over a
// background picture the picture shows there, not two grey corners.
TEST(KitAboutDlg, TheIconTilesOpenCornersShowTheBackground)
{
    TestMainForm();
    TestQuarterPictureList list(nullptr);
    // The background is the list's first picture, tiled over the window, so the window pixel (x,
    // y) shows the tile's pixel at x modulo its width, y modulo its height.
    const QImage tileOfList = list.ImageCopy(0, 0);
    TKitAboutDlg box(nullptr);
    box.Icon.SetImage(TestIcon());
    box.SetImageList(&list);
    Inspect(box, [&](TCustomForm& form) {
        auto* image = dynamic_cast<TImage*>(form.FindComponent("IconImage"));
        ASSERT_NE(image, nullptr);
        // The tile is drawn transparent, so its button face pixels let the background through.
        EXPECT_TRUE(image->Transparent());
        const QImage shown = form.Grab();
        const int left = image->Left();
        const int top = image->Top();
        const struct {
            int x, y;  // in the tile
            bool background;
        } pixels[] = {
            {71, 0, true}, {70, 5, true}, {0, 71, true}, {5, 70, true},  // the open corners
            {0, 0, false}, {33, 33, false}, {71, 71, false},             // frame, icon, shadow
        };
        for (const auto& p : pixels) {
            const int x = left + p.x;
            const int y = top + p.y;
            // Example: with the image at left 15 and a tile 32 pixels wide, p.x = 71 gives x = 86
            // and tile column 22; pixels that are not background come from the tile itself.
            const QColor expected =
                p.background ? tileOfList.pixelColor(x % tileOfList.width(), y % tileOfList.height())
                             : KitAboutIconTile(TestIcon()).pixelColor(p.x, p.y);
            EXPECT_EQ(shown.pixelColor(x, y), expected) << p.x << "," << p.y;
        }
    });
}

TEST(KitAboutDlg, StandardStyleShowsAPlainBox)
{
    TestMainForm();
    TKitAboutDlg box(nullptr);
    // The standard style shows no kit window but a plain message box, which the dialog script
    // records in place of showing it.
    box.Style = TKitAboutStyle::bsStandard;
    box.Appname = "Zentivor";
    box.Copyright = "(c) authors";
    box.SetCaptionTitle("2.5");
    TDialogScript script;
    EXPECT_TRUE(box.Execute());
    ASSERT_EQ(script.Records().size(), 1u);
    EXPECT_EQ(script.Records()[0].Caption, "Zentivor#2.5");
    EXPECT_EQ(script.Records()[0].Text, "Zentivor\r(c) authors");
}

TEST(KitAboutDlg, IsBuiltFromTheKitsControls)
{
    TestMainForm();
    TKitAboutDlg box(nullptr);
    box.Appname = "Zentivor";
    box.AppNameSize = 20;
    box.Jump = "https://zentivor.example.org/";
    box.EMail = "support@example.org";
    Inspect(box, [&box](TCustomForm& form) {
        // A new title while the box is shown is its caption at once, also for its styler.
        box.SetCaptionTitle("About the tracker");
        EXPECT_EQ(form.Caption(), "About the tracker");
        EXPECT_EQ(dynamic_cast<TKitFormStyler*>(form.FindComponent("Styler"))->CaptionText(), "About the tracker");
        for (const char* name : {"OKButton", "CustomButton"}) {
            EXPECT_NE(dynamic_cast<TKitButton*>(form.FindComponent(name)), nullptr) << name;
        }
        auto* title = dynamic_cast<TKitSimpleLabel*>(form.FindComponent("lbltitle"));
        ASSERT_NE(title, nullptr);
        // The title is sunken 3D text in bold Arial of the AppNameSize given.
        EXPECT_EQ(title->Font3D().Style(), TKitThreeDStyle::tdSunken);
        EXPECT_EQ(title->Font().Name(), "Arial");
        EXPECT_EQ(title->Font().Size(), 20);
        EXPECT_TRUE(title->Font().Style().Contains(TFontStyle::fsBold));
        for (const char* name : {"lbltitle", "lblversion", "lbldescription", "lblcopyright", "lblinfo1", "lblinfo2",
                                 "lbljump", "lblemail"}) {
            auto* label = dynamic_cast<TKitSimpleLabel*>(form.FindComponent(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_TRUE(label->MultiLine()) << name;
            // With ShowAccelChar off, an '&' in a label's text is drawn as it stands, not as an
            // accelerator mark.
            EXPECT_FALSE(label->ShowAccelChar()) << name;
        }
        for (const char* name : {"lbljump", "lblemail"}) {
            auto* link = dynamic_cast<TKitSimpleLabel*>(form.FindComponent(name));
            // Both links jump to internet targets and are drawn blue and underlined.
            EXPECT_EQ(link->JumpMode(), TKitJumpModes::jmInternet) << name;
            EXPECT_EQ(link->Font().Color(), clBlue) << name;
            EXPECT_TRUE(link->Font().Style().Contains(TFontStyle::fsUnderline)) << name;
        }
        auto* styler = dynamic_cast<TKitFormStyler*>(form.FindComponent("Styler"));
        ASSERT_NE(styler, nullptr);
        // By default the styler is disabled, with these four options set.
        EXPECT_FALSE(styler->Enabled());
        EXPECT_EQ(styler->Options(), KitFormStyleBit(TKitFormStyleOption::fsAdjustRect) |
                                         KitFormStyleBit(TKitFormStyleOption::fsUseDefaultFont) |
                                         KitFormStyleBit(TKitFormStyleOption::fsUseFormCaption) |
                                         KitFormStyleBit(TKitFormStyleOption::fsCheckSystemGradient));
        auto* back = dynamic_cast<TKitBack*>(form.FindComponent("Back"));
        ASSERT_NE(back, nullptr);
        // Without an image list the background component is disabled.
        EXPECT_FALSE(back->Enabled());
    });
}

// What the dialog's settings make of the built window's styler, background and controls.
TEST(KitAboutDlg, RunAppliesCaptionFillBackgroundAndTheThemedSwitch)
{
    TestMainForm();
    TestQuarterPictureList list(nullptr);
    const struct {
        bool captionFill;
        int colors;
        bool withList;
        bool ctlXP;
    } cases[] = {
        {true, 64, true, false},
        {false, 32, false, true},
    };
    for (const auto& c : cases) {
        TKitAboutDlg box(nullptr);
        box.CaptionFill = c.captionFill;
        // The box's Colors setting is handed on unchanged to the styler.
        box.Colors = static_cast<uint8_t>(c.colors);
        box.CtlXP = c.ctlXP;
        if (c.withList) box.SetImageList(&list);
        Inspect(box, [&](TCustomForm& form) {
            auto* styler = dynamic_cast<TKitFormStyler*>(form.FindComponent("Styler"));
            EXPECT_EQ(styler->Enabled(), c.captionFill);
            EXPECT_EQ(styler->Colors(), c.colors);
            EXPECT_TRUE(styler->HasOption(TKitFormStyleOption::fsCheckSystemGradient));
            auto* back = dynamic_cast<TKitBack*>(form.FindComponent("Back"));
            EXPECT_EQ(back->Enabled(), c.withList);
            EXPECT_EQ(back->ImageList(), c.withList ? &list : nullptr);
            for (const char* name : {"OKButton", "lbltitle"}) {
                // KitSupports queries the control for the IKitXPControl interface; CtlXP is handed
                // on to each of these controls.
                auto* control = KitSupports<IKitXPControl>(form.FindComponent(name));
                ASSERT_NE(control, nullptr) << name;
                EXPECT_EQ(control->CtlXP(), c.ctlXP) << name;
            }
        });
    }
}

// The window the box builds, while it exists; null otherwise.
TCustomForm* BuiltBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TCustomForm*>(TControl::FromWidget(widget));
        // rfind(..., 0) == 0 is a prefix test, so this finds the window by its default "Info "
        // caption.
        if (form != nullptr && form->Caption().rfind("Info ", 0) == 0) return form;
    }
    return nullptr;
}

// The opening effect runs on the window above the others before the box shows: its frames grow
// from the pointer to the box's window at the place it was put, and the box appears only when
// the last frame has wiped out the others.
TEST(KitAboutDlg, TheOpeningEffectRunsBeforeTheBoxShows)
{
    TestMainForm();
    TKitApplication& application = KitApplication();
    const int previousDelay = application.EffectDelay();
    // A 5 ms delay per step, expected in every recorded wait and restored at the end.
    application.SetEffectDelay(5);
    for (const TKitDlgEffect effect : {TKitDlgEffect::deExplode, TKitDlgEffect::deExplodeExt}) {
        SCOPED_TRACE(effect == TKitDlgEffect::deExplode ? "explode" : "extended explode");
        TKitAboutDlg box(nullptr);
        box.Effect = effect;
        // At the bottom right, so that the placed window can be checked against the screen's size.
        box.Position = TKitDlgPosition::bpBottomRight;
        std::unique_ptr<TKitExplosion> expected;
        QImage screen;  // what the screen showed, when the desktop gives it
        int waits = 0;
        int framesMatch = 0;
        int boxShown = 0;
        std::vector<int> delays;
        {
            // The guard is called before each step of the effect with that step's delay; its scope
            // ends at the closing brace below.
            const KitExplodeWaitGuard guard([&](int delay) {
                delays.push_back(delay);
                const TCustomForm* form = BuiltBox();
                const TScreenOverlay* overlay = KitExplodeOverlay();
                // Calls before the box's window or the overlay exist return early and are not
                // counted as waits.
                if (form == nullptr || overlay == nullptr) return;
                // Counts waits during which the box was already visible; the test expects none.
                if (form->Visible()) ++boxShown;
                // The expected effect is computed once, at the first counted wait, from the
                // pointer and window rectangle at that moment: 40 steps for the plain explosion,
                // the extended one with 10, 20, 40 and false.
                if (!expected) {
                    const QPoint pointer = Screen->CursorPos();
                    const TRect window = KitFormWindowRect(*form);
                    expected = std::make_unique<TKitExplosion>(effect == TKitDlgEffect::deExplode
                                                                   ? KitExplodeSteps(pointer, window, 40)
                                                                   : KitExplodeExtSteps(pointer, window, 10, 20, 40, false));
                }
                // Before step k + 1 the window above the others shows frame k.
                if (waits == 0 && overlay->Visible()) {
                    screen = overlay->Picture().convertToFormat(QImage::Format_ARGB32);
                }
                const QImage shown = overlay->Picture();
                const QImage frame = expected->Frame(waits, screen.isNull() ? nullptr : &screen).convertToFormat(shown.format());
                // Frame k must match the overlay before step k + 1, or be fully transparent while
                // the overlay is hidden.
                if (overlay->Visible() ? shown == frame : KitFullyTransparent(frame)) ++framesMatch;
                ++waits;
            });
            TRect placed{};
            bool shownAfter = false;
            Inspect(box, [&](TCustomForm& form) {
                placed = KitFormWindowRect(form);
                shownAfter = form.Visible();
                EXPECT_EQ(KitExplodeOverlay(), nullptr) << "the effect's window is gone";
            });
            EXPECT_TRUE(shownAfter);
            // Placed at the bottom right of the screen before the effect ran.
            EXPECT_EQ(placed.Right, Screen->Width());
            EXPECT_EQ(placed.Bottom, Screen->Height());
        }
        // 80 waits means 40 frames piling up, then 40 wiping them out.
        EXPECT_EQ(waits, 80) << "forty steps piling up, forty wiping out";
        EXPECT_EQ(framesMatch, 80);
        EXPECT_EQ(boxShown, 0) << "the box waits for the effect";
        EXPECT_EQ(delays, std::vector<int>(80, 5));
    }
    application.SetEffectDelay(previousDelay);
}

TEST(KitAboutDlg, ALinkThatCannotBeOpenedIsDisabled)
{
    TestMainForm();
    // An opener that always fails: clicking the link disables it and turns off its jump mode.
    SetOpener([](const std::string&, const std::string&) { return false; });
    TKitAboutDlg box(nullptr);
    box.EMail = "support@example.org";
    Inspect(box, [](TCustomForm& form) {
        auto* link = dynamic_cast<TKitSimpleLabel*>(form.FindComponent("lblemail"));
        link->Click();
        EXPECT_FALSE(link->Enabled());
        EXPECT_EQ(link->JumpMode(), TKitJumpModes::jmNone);
    });
    SetOpener(nullptr);
}

// The box as drawn, plain and over a tiled background picture; the system information line
// shows a fixed text and the box's fonts are drawn in DejaVu Sans, so that the picture does not
// depend on the machine.
TEST(KitAboutDlg, LooksAsItsGoldenPictures)
{
    TestMainForm();
    // Substituting DejaVu Sans for both fonts keeps the golden pictures the same from machine to
    // machine.
    QFont::insertSubstitution("Arial", "DejaVu Sans");
    QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
    TestQuarterPictureList list(nullptr);
    for (const bool withBackground : {false, true}) {
        TKitAboutDlg box(nullptr);
        box.Appname = "Zentivor";
        box.Version = "Version 2.5.0.1";
        box.Description = "Single-user issue tracker";
        box.Copyright = "(c) the tracker's authors";
        box.Jump = "https://zentivor.example.org/";
        box.EMail = "support@example.org";
        box.Icon.SetImage(TestIcon());
        if (withBackground) box.SetImageList(&list);
        Inspect(box, [&](TCustomForm& form) {
            // Replaces the machine-dependent system information with a fixed text before the
            // window is grabbed.
            dynamic_cast<TKitSimpleLabel*>(form.FindComponent("lblinfo2"))->SetCaption("1024 KB\n4x Test CPU or compatible");
            const QImage shown = form.Grab();
            ExpectGolden(shown, withBackground ? "about-box-background" : "about-box");
            SaveScreenshot(form, withBackground ? "about-background.png" : "about-kit.png");
        });
    }
}

}  // namespace
