// The kit's labels on a form of their own: links opened through a recorded opener, the link
// look, blinking with ticks given by the test, sizing to the caption, accelerators, form
// descriptions, and a golden sheet of the caption effects. Also the form background fill and
// the caption styler.

#include "GuiTestSupport.h"
#include "KitCanvasTestSupport.h"
#include "KitTestPictureList.h"

#include "platform/classes/FormReader.h"
#include "platform/gui/Actions.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/System.h"
#include "widgets/KitClass.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitLabels.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class KitLabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        RegisterKitLabelClasses();
        RegisterKitFormClasses();
        // The label and form classes are registered here, before any test reads a form description
        // that names them.
        form = std::make_unique<TForm>(nullptr);
        form->SetName("form");
        form->SetBounds(40, 40, 400, 300);
        // The opener records each target, followed by a space and the parameters when there are
        // any, so "/opt/tool/run" is recorded alone when parameters are empty. It answers with
        // openerAnswer, which lets a test make opening fail.
        SetOpener([this](const std::string& target, const std::string& parameters) {
            opened.push_back(target + (parameters.empty() ? "" : " " + parameters));
            return openerAnswer;
        });
    }
    // The opener captures this fixture, so it is cleared here before the fixture goes away.
    void TearDown() override { SetOpener({}); }

    TKitSimpleLabel* Make(const std::string& name, const std::string& caption)
    {
        // Each label is owned by the fixture's form and parented to it; labels a test does not
        // delete itself belong to the form until the form is freed.
        auto* label = new TKitSimpleLabel(form.get());
        label->SetName(name);
        label->SetParent(form.get());
        // A fixed face and size keep measured widths and golden pictures the same from run to run.
        label->Font().SetName("DejaVu Sans");
        label->Font().SetSize(10);
        label->SetCaption(caption);
        return label;
    }

    static void Press(TControl& control, QEvent::Type type)
    {
        // The press is made at (2, 2) with the left button, which falls inside any label at least
        // a few pixels large; the button state is also set to left.
        QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event at once, so the label has reacted by the time Press
        // returns.
        QApplication::sendEvent(control.Widget(), &event);
    }

    static QImage Painted(TKitControl& control, TColor background = clWhite)
    {
        // Only the control's own Paint is rendered, into an image of the control's size over the
        // given background, without the form's widget.
        return KitDrawn(control.Width(), control.Height(), background, [&](TCanvas& canvas) { control.Paint(canvas); });
    }

    static int PixelsOf(const QImage& picture, TColor colour)
    {
        // Only pixels exactly equal to colour are counted; anti-aliased edge pixels in other
        // shades are left out.
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) count += KitPixelAt(picture, x, y) == colour ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<TForm> form;
    std::vector<std::string> opened;
    // This is what the opener returns; true means the target opened.
    bool openerAnswer = true;
};

TEST_F(KitLabel, LinksOpenTheirTargetThroughTheOpener)
{
    // Each case gives a jump mode, a caption, a Jump and the single string the opener should
    // record.
    struct Case {
        TKitJumpModes mode;
        std::string caption;
        std::string jump;
        std::string opened;
    };
    // An address caption gets mailto: in front and a URL caption goes as it is. A non-empty Jump
    // wins over the caption, but a Jump of only spaces counts as empty, so "a@b" still yields
    // "mailto:a@b".
    const std::vector<Case> cases = {
        {TKitJumpModes::jmInternet, "support@example.org", "", "mailto:support@example.org"},
        {TKitJumpModes::jmInternet, "https://example.org", "", "https://example.org"},
        {TKitJumpModes::jmInternet, "Home page", "https://example.org/home", "https://example.org/home"},
        {TKitJumpModes::jmInternet, "a@b", "   ", "mailto:a@b"},
        {TKitJumpModes::jmApplication, "Tool", "/opt/tool/run", "/opt/tool/run"},
        {TKitJumpModes::jmApplication, "/usr/bin/true", "", "/usr/bin/true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        opened.clear();
        auto* label = Make("link", c.caption);
        label->SetJump(c.jump);
        label->SetJumpMode(c.mode);
        int clicks = 0;
        label->OnClick = [&](TObject*) { ++clicks; };
        // A click on a link goes to the opener instead of OnClick, hence the count of zero clicks.
        label->Click();
        EXPECT_EQ(opened, std::vector<std::string>{c.opened});
        EXPECT_EQ(clicks, 0);
        // Deleting each label keeps a single "link" on the form while the next case makes another.
        delete label;
    }

    // Neither a plain nor a custom label opens anything: they run OnClick.
    for (TKitJumpModes mode : {TKitJumpModes::jmNone, TKitJumpModes::jmCustom}) {
        opened.clear();
        auto* label = Make("plain", "x@y");
        label->SetJumpMode(mode);
        int clicks = 0;
        label->OnClick = [&](TObject*) { ++clicks; };
        label->Click();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(clicks, 1);
        delete label;
    }
}

TEST_F(KitLabel, ALinkThatCannotBeOpenedBecomesADisabledPlainLabel)
{
    auto* label = Make("link", "https://example.org");
    label->SetJumpMode(TKitJumpModes::jmInternet);
    // When the opener answers false, the internet link gives up being a link: its mode becomes
    // none, it is disabled and its cursor is the default.
    openerAnswer = false;
    label->Click();
    EXPECT_EQ(label->JumpMode(), TKitJumpModes::jmNone);
    EXPECT_FALSE(label->Enabled());
    EXPECT_EQ(label->Cursor(), TCursor::crDefault);

    // A program that cannot be started changes nothing.
    auto* tool = Make("tool", "Tool");
    // openerAnswer is still false here, yet the application jump keeps its mode and stays enabled.
    tool->SetJump("/missing/tool");
    tool->SetJumpMode(TKitJumpModes::jmApplication);
    tool->Click();
    EXPECT_EQ(tool->JumpMode(), TKitJumpModes::jmApplication);
    EXPECT_TRUE(tool->Enabled());
}

TEST_F(KitLabel, LinkLookAndVisitedColour)
{
    auto* label = Make("link", "Web");
    label->SetJumpMode(TKitJumpModes::jmInternet);
    // Switching to an internet link brings in InActiveColor, an underline and the hand cursor.
    EXPECT_EQ(label->Font().Color(), label->InActiveColor());
    EXPECT_TRUE(label->Font().Style().Contains(TFontStyle::fsUnderline));
    EXPECT_EQ(label->Cursor(), TCursor::crHandPoint);

    // A press counts one click and switches the font to ActiveColor.
    Press(*label, QEvent::MouseButtonPress);
    EXPECT_EQ(label->ClickCount(), 1);
    EXPECT_EQ(label->Font().Color(), label->ActiveColor());
    Press(*label, QEvent::MouseButtonRelease);
    EXPECT_EQ(label->Font().Color(), label->ActiveColor());  // the visited look stays

    label->SetJumpMode(TKitJumpModes::jmNone);
    // Back as a plain label, the text is black with no underline and the cursor is the default.
    EXPECT_EQ(label->Font().Color(), clBlack);
    EXPECT_FALSE(label->Font().Style().Contains(TFontStyle::fsUnderline));
    EXPECT_EQ(label->Cursor(), TCursor::crDefault);

    // A plain label counts no presses.
    Press(*label, QEvent::MouseButtonPress);
    EXPECT_EQ(label->ClickCount(), 1);
}

TEST_F(KitLabel, SizesItselfToTheCaptionUnlessAligned)
{
    auto* label = Make("sized", "Short");
    // AutoSize is on by default, so the width and height follow the caption's measured text.
    const int shortWidth = label->Width();
    EXPECT_GT(shortWidth, 10);
    EXPECT_GT(label->Height(), 10);
    label->SetCaption("A much longer caption");
    EXPECT_GT(label->Width(), shortWidth);
    const int oneLine = label->Height();
    // Raising the font size also resizes the label, not only a caption change.
    label->Font().SetSize(20);
    EXPECT_GT(label->Height(), oneLine);

    label->SetLeft(30);
    // The font is still 20 points from above, so "Short" now comes out wider than it did at 10
    // points, while Left stays at 30.
    label->SetCaption("Short");
    EXPECT_EQ(label->Left(), 30);  // keeps its place
    EXPECT_GT(label->Width(), shortWidth);  // in the larger font

    auto* aligned = Make("aligned", "Aligned");
    // Aligned to the top, the height is left to the alignment, so neither the second line nor
    // MultiLine changes it.
    aligned->SetAlign(TAlign::alTop);
    const int before = aligned->Height();
    aligned->SetCaption("Aligned\nover two lines");
    aligned->SetMultiLine(true);
    EXPECT_EQ(aligned->Height(), before);

    auto* fixed = Make("fixed", "Fixed");
    // With AutoSize off, bounds set by hand hold against a longer caption.
    fixed->SetAutoSize(false);
    fixed->SetBounds(0, 0, 50, 50);
    fixed->SetCaption("A caption far wider than fifty pixels");
    EXPECT_EQ(fixed->Width(), 50);
}

TEST_F(KitLabel, TransparencyAndBlinking)
{
    auto* empty = Make("empty", "");
    empty->SetAutoSize(false);
    // 40 x 20 gives 800 pixels. While the label is transparent its red colour is not filled, so
    // all 800 stay white.
    empty->SetBounds(0, 0, 40, 20);
    empty->SetColor(clRed);
    EXPECT_EQ(PixelsOf(Painted(*empty), clWhite), 40 * 20);  // a transparent empty label paints nothing
    empty->SetTransparent(false);
    EXPECT_EQ(PixelsOf(Painted(*empty), clRed), 40 * 20);

    auto* blink = Make("blink", "Blink");
    blink->Font().SetColor(clBlack);
    // The ink in the exact font colour is counted once, to compare against the blinking phases.
    const int inked = PixelsOf(Painted(*blink), clBlack);
    EXPECT_GT(inked, 10);

    blink->SetTwinkleVisible(300);
    blink->SetTwinkleInVisible(900);
    // The timer starts with the visible interval, 300, not the invisible one, 900.
    blink->SetTwinkle(true);
    ASSERT_NE(blink->TwinkleTimer(), nullptr);
    EXPECT_EQ(blink->TwinkleTimer()->Interval(), 300);
    // Calling OnTimer directly steps the blink by one phase without waiting on real time.
    auto tick = [&] { blink->TwinkleTimer()->OnTimer(blink->TwinkleTimer()); };
    tick();
    EXPECT_FALSE(blink->TwinklePhaseVisible());
    EXPECT_EQ(PixelsOf(Painted(*blink), clBlack), 0);  // TwinkleColor clNone: the text is gone
    blink->SetTwinkleColor(clBlue);
    // The hidden phase draws the text in TwinkleColor: the same number of glyph pixels as before,
    // now in blue.
    EXPECT_EQ(PixelsOf(Painted(*blink), clBlue), inked);
    tick();
    EXPECT_TRUE(blink->TwinklePhaseVisible());
    EXPECT_EQ(PixelsOf(Painted(*blink), clBlack), inked);

    blink->SetEnabled(false);
    // Disabling the label stops the timer but keeps it. Turning Twinkle off frees the timer and
    // leaves the text visible.
    EXPECT_FALSE(blink->TwinkleTimer()->Enabled());
    blink->SetTwinkle(false);
    EXPECT_EQ(blink->TwinkleTimer(), nullptr);
    EXPECT_TRUE(blink->TwinklePhaseVisible());
}

TEST_F(KitLabel, AcceleratorMovesTheFocusToItsControl)
{
    // AccelChar returns the upper-case letter after a single &. A doubled && is skipped as a
    // literal ampersand, and 0 comes back when no letter follows a mark.
    EXPECT_EQ(TKitBaseLabel::AccelChar("&Name"), 'N');
    EXPECT_EQ(TKitBaseLabel::AccelChar("Fish && &chips"), 'C');
    EXPECT_EQ(TKitBaseLabel::AccelChar("No && mark"), 0);
    EXPECT_EQ(TKitBaseLabel::AccelChar("Ends &"), 0);

    auto* label = Make("nameLabel", "&Name");
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    // With no focus control the key is not taken, even though it matches.
    EXPECT_FALSE(label->DialogChar('n'));  // no focus control yet
    label->SetFocusControl(edit);
    // The form is shown so that focus can move; other takes the focus first, so the move to edit
    // can be seen.
    form->Show();
    other->SetFocus();
    EXPECT_FALSE(label->DialogChar('x'));
    EXPECT_TRUE(label->DialogChar('n'));
    EXPECT_TRUE(edit->Focused());
    label->SetShowAccelChar(false);
    // With ShowAccelChar off the accelerator is ignored. It is turned back on so the check after
    // the delete tests only the freed focus control.
    EXPECT_FALSE(label->DialogChar('n'));
    label->SetShowAccelChar(true);
    // Freeing the edit clears the label's reference, so DialogChar never reaches a freed control.
    delete edit;  // the label lets go of a freed focus control
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_FALSE(label->DialogChar('n'));
    form->Hide();
}

TEST_F(KitLabel, FormDescriptionsSetLabelsBackAndStyler)
{
    const std::string text = "object form: TForm\n"
                             "  object mail: TKitSimpleLabel\n"
                             "    Caption = 'me@example.org'\n"
                             "    UseAsJump = True\n"
                             "    Alignment = agCenter\n"
                             "    Options = [loEndEllipsis]\n"
                             "    Font3D.Style = tdRaised\n"
                             "    Transparent = False\n"
                             "  end\n"
                             "  object back: TKitBack\n"
                             "    Enabled = False\n"
                             "    PaintMode = pcOwnerDraw\n"
                             "  end\n"
                             "  object styler: TKitFormStyler\n"
                             "    Enabled = False\n"
                             "    Colors = 500\n"
                             "    Options = [fsAdjustRect]\n"
                             "  end\n"
                             "end\n";
    // CreateComponentFromText builds the form and its three children from the text, and the
    // unique_ptr owns the root.
    std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
    auto* mail = dynamic_cast<TKitSimpleLabel*>(root->FindComponent("mail"));
    ASSERT_NE(mail, nullptr);
    // UseAsJump = True is read as internet jump mode and brings the link colour with it.
    EXPECT_EQ(mail->JumpMode(), TKitJumpModes::jmInternet);  // the older link flag
    EXPECT_EQ(mail->Font().Color(), mail->InActiveColor());
    EXPECT_EQ(mail->Alignment(), TKitAlignment::agCenter);
    EXPECT_EQ(mail->Options(), KitLabelOptionBit(TKitLabelOption::loEndEllipsis));
    EXPECT_EQ(mail->Font3D().Style(), TKitThreeDStyle::tdRaised);
    EXPECT_FALSE(mail->Transparent());
    EXPECT_GT(mail->Width(), 20);  // sized once the description is read
    auto* back = dynamic_cast<TKitBack*>(root->FindComponent("back"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->Enabled());
    EXPECT_EQ(back->PaintMode(), TKitPaintMode::pcOwnerDraw);
    auto* styler = dynamic_cast<TKitFormStyler*>(root->FindComponent("styler"));
    ASSERT_NE(styler, nullptr);
    // Colors is held within a range: 500 reads back as 236 here, and later 1 becomes 2.
    EXPECT_EQ(styler->Colors(), 236);
    EXPECT_EQ(styler->Options(), KitFormStyleBit(TKitFormStyleOption::fsAdjustRect));
}

// A list of one picture: a 30 x 20 red block.
class OnePictureList : public TKitCustomImageList {
public:
    explicit OnePictureList(TComponent* owner) : TKitCustomImageList(owner) {}
    // Only list 0, picture 0 exists. Any other pair answers false, and ImageCopy then gives a null
    // image.
    bool ImageExists(int listIndex, int imageIndex) const override { return listIndex == 0 && imageIndex == 0; }
    QImage ImageCopy(int listIndex, int imageIndex) const override
    {
        if (!ImageExists(listIndex, imageIndex)) return {};
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    }
};

TEST_F(KitLabel, BackFillPaintsThePictureOrLetsTheFormPaint)
{
    form->SetColor(clWhite);
    auto* list = new OnePictureList(form.get());
    auto* back = new TKitBack(form.get());
    back->SetImageList(list);
    // Setting an image list on an enabled fill hooks it into the form's painting.
    ASSERT_TRUE(back->Hooked());
    // grab renders the form widget, so the checks see what the form paints with the fill hooked.
    auto grab = [&] { return form->Widget()->grab().toImage(); };

    QImage shown = grab();
    EXPECT_EQ(KitPixelAt(shown, 5, 5), clRed);
    // (35, 25) lies in the second 30 x 20 tile both across and down, so red there shows tiling
    // rather than a single picture.
    EXPECT_EQ(KitPixelAt(shown, 35, 25), clRed);  // tiled over the whole form
    EXPECT_EQ(KitPixelAt(shown, form->ClientWidth() - 1, form->ClientHeight() - 1), clRed);
    // Without the cache, no bitmap is kept between paints.
    EXPECT_FALSE(back->HasBackBitmap());

    back->SetCacheBitmap(true);
    shown = grab();
    EXPECT_EQ(KitPixelAt(shown, 5, 5), clRed);
    ASSERT_TRUE(back->HasBackBitmap());
    // The cached bitmap covers the whole client area, not a single tile.
    EXPECT_EQ(back->BackBitmap()->size(), QSize(form->ClientWidth(), form->ClientHeight()));

    // A picture the list lacks: the form paints itself (no owner-draw handler is set).
    back->SetImageIndex(3);
    // Choosing an index the list lacks drops the cached bitmap at once, before any repaint.
    EXPECT_FALSE(back->HasBackBitmap());
    shown = grab();
    EXPECT_EQ(KitPixelAt(shown, 5, 5), clWhite);

    // Owner-drawn: the form's colour first, then the handler on the whole client area.
    back->SetPaintMode(TKitPaintMode::pcOwnerDraw);
    TRect painted{};
    back->OnPaint = [&](TObject*, TCanvas& canvas, const TRect& dest) {
        painted = dest;
        canvas.Brush().SetColor(clBlue);
        canvas.FillRect({0, 0, 10, 10});
    };
    shown = grab();
    // dest is the full client rectangle even though the handler fills only its top-left 10 x 10 in
    // blue, so (15, 15) keeps the form's white.
    EXPECT_EQ(painted, (TRect{0, 0, form->ClientWidth(), form->ClientHeight()}));
    EXPECT_EQ(KitPixelAt(shown, 5, 5), clBlue);
    EXPECT_EQ(KitPixelAt(shown, 15, 15), clWhite);

    back->SetEnabled(false);
    // Disabling the fill unhooks it. painted is reset so that any call of the handler during the
    // next grab would show.
    EXPECT_FALSE(back->Hooked());
    painted = {};
    (void)grab();
    EXPECT_EQ(painted, TRect{});

    delete list;  // the fill lets go of a freed list
    // Deleting the list clears the fill's reference to it.
    EXPECT_EQ(back->ImageList(), nullptr);
}

TEST_F(KitLabel, BackTilesItsPictureWithAndWithoutTheCache)
{
    form->SetClientWidth(100);
    form->SetClientHeight(50);
    auto* list = new TestQuarterPictureList(form.get());
    auto* back = new TKitBack(form.get());
    back->SetImageList(list);
    const QImage direct = form->Widget()->grab().toImage();
    back->SetCacheBitmap(true);
    const QImage cached = form->Widget()->grab().toImage();
    // Both grabs are converted to RGB32, so only the pixels are compared and not the image
    // formats.
    EXPECT_EQ(direct.convertToFormat(QImage::Format_RGB32), cached.convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(back->HasBackBitmap());
    // The kept bitmap matches what is shown on the form, pixel for pixel.
    EXPECT_EQ(back->BackBitmap()->convertToFormat(QImage::Format_RGB32), cached.convertToFormat(QImage::Format_RGB32));
    ExpectGolden(cached, "back-tiled");
}

TEST_F(KitLabel, AnActionReachesTheLabelOnlyInCustomJumpMode)
{
    TAction action(nullptr);
    action.SetCaption("Run the report");
    action.SetHint("Runs it");
    int runs = 0;
    action.OnExecute = [&](TObject*) { ++runs; };

    auto* plain = Make("plain", "Plain text");
    plain->SetAction(&action);
    auto* custom = Make("custom", "Custom link");
    custom->SetJumpMode(TKitJumpModes::jmCustom);
    custom->SetAction(&action);
    // Only the custom label takes the action's caption, hint and enabled state; the plain one
    // keeps its own caption and stays enabled.
    EXPECT_EQ(plain->Caption(), "Plain text");
    EXPECT_EQ(custom->Caption(), "Run the report");
    EXPECT_EQ(custom->Hint(), "Runs it");

    action.SetEnabled(false);
    EXPECT_TRUE(plain->Enabled());
    EXPECT_FALSE(custom->Enabled());
    action.SetEnabled(true);
    EXPECT_TRUE(custom->Enabled());

    // A click runs the action unless the label has a handler of its own; an internet link
    // opens its target instead.
    plain->Click();
    custom->Click();
    // Both clicks count, including the plain label's: its action runs on click even though the
    // label mirrors nothing from the action.
    EXPECT_EQ(runs, 2);
    int ownClicks = 0;
    custom->OnClick = [&](TObject*) { ++ownClicks; };
    custom->Click();
    // With its own OnClick set, the custom label runs that handler instead of the action.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ownClicks, 1);
    auto* link = Make("link", "https://example.org");
    link->SetJumpMode(TKitJumpModes::jmInternet);
    link->SetAction(&action);
    link->Click();
    EXPECT_EQ(runs, 2);
    // The link's action is not run; instead the opener gets the URL from the caption.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org"});
}

TEST_F(KitLabel, AFreedActionLeavesTheLabel)
{
    auto* label = Make("custom", "Custom link");
    label->SetJumpMode(TKitJumpModes::jmCustom);
    {
        // The action lives only in this block, so it is destroyed while the label still refers to
        // it.
        TAction action(nullptr);
        label->SetAction(&action);
        EXPECT_EQ(label->Action(), &action);
    }
    // Destroying the action clears the label's reference to it.
    EXPECT_EQ(label->Action(), nullptr);
    label->Click();  // nothing left to run
}

TEST_F(KitLabel, StylerKeepsTheFormsCaption)
{
    form->SetCaption("Original");
    auto* styler = new TKitFormStyler(form.get());
    EXPECT_TRUE(styler->Enabled());
    // A new styler is enabled and uses the form's caption by default.
    EXPECT_TRUE(styler->HasOption(TKitFormStyleOption::fsUseFormCaption));
    EXPECT_EQ(styler->CaptionText(), "Original");
    styler->SetOptions(0);
    styler->SetEnabled(false);
    styler->SetEnabled(true);
    // The title bar is the window manager's: the form keeps its caption whatever the options.
    EXPECT_EQ(form->Caption(), "Original");
    EXPECT_EQ(styler->CaptionText(), "Original");
    form->SetCaption("Changed");
    styler->RepaintCaption();
    // After RepaintCaption, CaptionText shows the changed caption of the form.
    EXPECT_EQ(styler->CaptionText(), "Changed");
    styler->SetColors(1);
    // A count of 1 is raised to 2, the low end of the range seen with 500 and 236 above.
    EXPECT_EQ(styler->Colors(), 2);
}

// Labels with each caption effect, opaque on the button face, in DejaVu Sans.
TEST_F(KitLabel, EffectsGolden)
{
    const std::vector<TKitThreeDStyle> styles = {
        TKitThreeDStyle::tdNone,        TKitThreeDStyle::tdSunken,       TKitThreeDStyle::tdRaised,
        TKitThreeDStyle::tdSunkenShadow, TKitThreeDStyle::tdRaisedShadow, TKitThreeDStyle::tdPColorSunken,
        TKitThreeDStyle::tdPColorRaised, TKitThreeDStyle::tdShadow,       TKitThreeDStyle::tdOutline,
        TKitThreeDStyle::tdExtrude,      TKitThreeDStyle::tdExtrudeEnh};
    // The 11 styles plus the link and the disabled label each take one 30-pixel row: 13 rows, 390
    // pixels high.
    QImage sheet(360, 30 * static_cast<int>(styles.size() + 2), QImage::Format_RGB32);
    sheet.fill(ToQColor(clBtnFace));
    int top = 0;
    auto paintAt = [&](TKitSimpleLabel& label) {
        // Each label paints through a new canvas on a painter over the sheet, shifted 4 pixels
        // right and down to its own row.
        QPainter painter(&sheet);
        painter.translate(4, top);
        TCanvas canvas;
        TCanvasPaint scope(canvas, painter);
        // The label's font is copied into the new canvas before Paint.
        canvas.Font().Assign(label.Font());
        label.Paint(canvas);
        // top moves on by the row height, ready for the next label.
        top += 30;
    };
    for (TKitThreeDStyle style : styles) {
        // Each effect label is deleted after painting, so only one "fx" exists at a time.
        auto* label = Make("fx", "Effect text 123");
        label->Font().SetSize(14);
        label->Font().SetColor(clNavy);
        label->Font3D().SetStyle(style);
        label->Font3D().SetShadowDepth(2);
        // The label is opaque on clBtnFace, the same colour the sheet is filled with.
        label->SetColor(clBtnFace);
        label->SetTransparent(false);
        paintAt(*label);
        delete label;
    }
    auto* link = Make("link", "mail@example.org");
    link->SetJumpMode(TKitJumpModes::jmInternet);
    paintAt(*link);
    auto* disabled = Make("off", "Disabled & sunken");
    disabled->SetShowAccelChar(false);
    disabled->SetEnabled(false);
    paintAt(*disabled);
    ExpectGolden(sheet, "label-effects");
}

}  // namespace
