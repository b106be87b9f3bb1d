// The kit's push button driven by mouse and keys on a form of its own: clicks, the keys of a
// modal form, the drop-down menu, auto-repeat with ticks given by the test, the pointer, and
// golden pictures of its states.

#include "GuiTestSupport.h"
#include "KitCanvasTestSupport.h"
#include "KitTestPictureList.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/Actions.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "widgets/KitClass.h"
#include "widgets/KitCustomButton.h"
#include "widgets/KitEffects.h"
#include "widgets/KitFormFill.h"
#include "widgets/KitImageList.h"
#include "widgets/KitLists.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class KitButton : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        RegisterKitButtonClasses();
        form = std::make_unique<TForm>(nullptr);
        form->SetName("form");
        form->SetBounds(40, 40, 400, 300);
    }

    template <class T>
    T* Make(const std::string& name, int left = 10, int top = 10)
    {
        auto* control = new T(form.get());
        control->SetName(name);
        control->SetParent(form.get());
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }

    static void Enter(TControl& control)
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(control.Widget(), &event);
    }

    static void Leave(TControl& control)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(control.Widget(), &event);
    }

    std::unique_ptr<TForm> form;
};

TEST_F(KitButton, ClicksFromMouseSpaceAndTheKeysOfAForm)
{
    auto* ok = Make<TKitButton>("ok", 10, 10);
    auto* cancel = Make<TKitButton>("cancel", 100, 10);
    auto* edit = Make<TEdit>("edit", 10, 60);
    EXPECT_EQ(ok->Width(), 75);
    EXPECT_EQ(ok->Height(), 25);
    ok->SetDefault(true);
    ok->SetModalResult(TModalResult::mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(TModalResult::mrCancel);
    int okClicks = 0;
    int cancelClicks = 0;
    ok->OnClick = [&](TObject*) { ++okClicks; };
    cancel->OnClick = [&](TObject*) { ++cancelClicks; };

    form->Show();
    QTest::mouseClick(ok->Widget(), Qt::LeftButton);
    EXPECT_EQ(okClicks, 1);
    ok->Widget()->setFocus();
    QTest::keyClick(ok->Widget(), Qt::Key_Space);
    EXPECT_EQ(okClicks, 2);
    // A form that is not modal takes the keys too: Esc clicks the cancel button, Enter the
    // default one; the form stays shown, its buttons' ModalResult asks nothing of it.
    edit->Widget()->setFocus();
    QTest::keyClick(edit->Widget(), Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    EXPECT_EQ(okClicks, 3);
    EXPECT_TRUE(form->Visible());
    form->Hide();

    // Modal: Esc in the edit clicks the cancel button, Enter the default one, Enter on a
    // focused button that button; each closes the form with the button's ModalResult.
    struct Case {
        Qt::Key key;
        TControl* focus;
        TModalResult result;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Escape, edit, TModalResult::mrCancel},
        {Qt::Key_Return, edit, TModalResult::mrOk},
        {Qt::Key_Return, cancel, TModalResult::mrCancel},
    };
    for (const Case& c : cases) {
        QTimer::singleShot(0, [&] {
            c.focus->Widget()->setFocus();
            QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : c.focus->Widget(), c.key);
        });
        EXPECT_EQ(form->ShowModal(), c.result) << c.key;
    }
    EXPECT_EQ(cancelClicks, 3);
    EXPECT_EQ(okClicks, 4);
}

TEST_F(KitButton, DropDownMenuOpensAtItsPlaceAfterOnClick)
{
    auto* button = Make<TKitButton>("drop", 20, 30);
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TMenuItem(menu);
    item->SetCaption("To the reporter");
    menu->Items()->Add(item);
    button->SetDropDownMenu(menu);
    button->SetModalResult(TModalResult::mrOk);
    std::vector<std::string> log;
    button->OnClick = [&](TObject*) {
        log.push_back("click");
        EXPECT_FALSE(button->DroppingDown());
    };
    button->OnDropDown = [&](TObject*) { log.push_back("drop"); };
    form->Show();

    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"click", "drop"}));
    ASSERT_NE(menu->Menu(), nullptr);
    EXPECT_TRUE(menu->Menu()->isVisible());
    EXPECT_TRUE(button->DroppingDown());
    EXPECT_TRUE(button->ButtonWidget()->isDown());
    EXPECT_EQ(menu->Menu()->pos(), button->Widget()->mapToGlobal(QPoint(0, button->Height())));
    // The click that drops the menu sets no ModalResult.
    EXPECT_EQ(form->ModalResult(), TModalResult::mrNone);
    menu->Menu()->hide();
    EXPECT_FALSE(button->DroppingDown());
    EXPECT_FALSE(button->ButtonWidget()->isDown());

    // At the right edge, moved down by the indent.
    button->SetDropDownRight(true);
    button->SetDropDownIndent(4);
    button->DropDown();
    EXPECT_EQ(menu->Menu()->pos(), button->Widget()->mapToGlobal(QPoint(button->Width(), 4)));
    menu->Menu()->hide();

    // A freed menu leaves the button an ordinary one.
    delete menu;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    log.clear();
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"click"}));
    EXPECT_EQ(form->ModalResult(), TModalResult::mrOk);
}

TEST_F(KitButton, AutoRepeatFiresWhileHeldAndThePointerIsOver)
{
    auto* button = Make<TKitButton>("repeat");
    button->SetRepeatedClick(true);
    button->SetRepeatingDelay(400);
    button->SetRepeatingInterval(50);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    std::vector<std::string> pointer;
    button->OnMouseEnter = [&](TObject*) { pointer.push_back("enter"); };
    button->OnMouseExit = [&](TObject*) { pointer.push_back("exit"); };
    form->Show();

    Enter(*button);
    EXPECT_TRUE(button->MouseOver());
    QTest::mousePress(button->Widget(), Qt::LeftButton);
    TKitTimer* timer = button->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), 400);
    auto tick = [&] { button->RepeatTimer()->OnTimer(button->RepeatTimer()); };
    tick();
    tick();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(timer->Interval(), 50);
    // Off the button the ticks go on without clicks.
    Leave(*button);
    EXPECT_FALSE(button->MouseOver());
    tick();
    EXPECT_EQ(clicks, 2);
    Enter(*button);
    tick();
    EXPECT_EQ(clicks, 3);
    // Release ends the repeat; the ordinary click follows.
    QTest::mouseRelease(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(button->RepeatTimer(), nullptr);
    EXPECT_EQ(clicks, 4);
    EXPECT_EQ(pointer, (std::vector<std::string>{"enter", "exit", "enter"}));

    // Hiding a held button stops the repeat.
    QTest::mousePress(button->Widget(), Qt::LeftButton);
    ASSERT_NE(button->RepeatTimer(), nullptr);
    button->Hide();
    EXPECT_EQ(button->RepeatTimer(), nullptr);
    EXPECT_FALSE(button->MouseOver());
}

TEST_F(KitButton, FormDescriptionsSetTheKitProperties)
{
    const std::string text = "object form: TForm\n"
                             "  object menu: TPopupMenu\n"
                             "  end\n"
                             "  object plain: TKitButton\n"
                             "    Caption = 'Plain'\n"
                             "    CtlXP = False\n"
                             "    ButtonStyle = ubsWinXPTool\n"
                             "    MultiLine = True\n"
                             "    DropDownMenu = menu\n"
                             "    DropDownIndent = 3\n"
                             "    ButtonLayout.Arrow = True\n"
                             "    ButtonLayout.ArrowColor = 255\n"
                             "    FontFX.Style = tdRaised\n"
                             "    ImageIndex = -1\n"
                             "  end\n"
                             "end\n";
    std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
    auto* button = dynamic_cast<TKitButton*>(root->FindComponent("plain"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ButtonStyle(), TKitUserButtonStyle::ubsExplorer);
    EXPECT_TRUE(button->CtlXP());  // an older themed style switches the theme on after CtlXP was read
    EXPECT_TRUE(button->MultiLine());
    EXPECT_EQ(button->DropDownMenu(), root->FindComponent("menu"));
    EXPECT_EQ(button->DropDownIndent(), 3);
    EXPECT_TRUE(button->ButtonLayout().Arrow());
    EXPECT_EQ(button->ButtonLayout().ArrowColor(), 255);
    EXPECT_EQ(button->FontFX().Style(), TKitThreeDStyle::tdRaised);
    EXPECT_EQ(button->ImageIndex(), 0);
    EXPECT_EQ(button->GlyphObject().Style(), 1);  // the explorer style greys its idle glyph
}

// A list of the kit's global container has no name; descriptions name it by its tag.
TEST_F(KitButton, GlobalListsAreStoredByTheirTag)
{
    TKitImageList& global = KitGlobalContainer().ImageList();
    auto& item = *global.Items(global.Add());
    item.SetWidth(4);
    item.SetHeight(4);
    TBitmap picture;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    picture.SetImage(red);
    item.Add(&picture);
    struct Case {
        const char* internal;  // the tag's bytes in hex
        TKitCustomImageList* list;
    };
    const std::vector<Case> cases = {
        {"4B4954494D4C3330", &global},                              // KITIML30
        {"4B4954424D4C3330", &KitGlobalContainer().BitmapList()},  // KITBML30
        {"4B4954574C563330", nullptr},                              // no picture list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internal);
        const std::string text = std::string("object form: TForm\n  object tagged: TKitButton\n") +
                                 "    Internal = {" + c.internal + "}\n  end\nend\n";
        std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
        auto* button = dynamic_cast<TKitButton*>(root->FindComponent("tagged"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->ImageList(), c.list);
        // The glyph comes from the list once the form is read.
        EXPECT_EQ(button->Glyph().Empty(), c.list != &global);
        const TPropertyInfo* internal = FindPublishedProperty(*button, "Internal");
        ASSERT_NE(internal, nullptr);
        const std::optional<std::string> written = internal->writeBinary(*button);
        EXPECT_EQ(written.has_value(), c.list != nullptr);
    }
    // Any other list is an ordinary reference by name.
    auto* own = new TestQuarterPictureList(form.get());
    own->SetName("own");
    auto* button = Make<TKitButton>("button");
    button->SetImageList(own);
    EXPECT_FALSE(FindPublishedProperty(*button, "Internal")->writeBinary(*button).has_value());
    global.Clear();
}

// The oldest descriptions store the look as "Style" (and the newer styles as "ExtStyle").
TEST_F(KitButton, OldestDescriptionsReadTheirStyleIntoButtonStyle)
{
    struct Case {
        const char* property;
        TKitUserButtonStyle style;
        bool themed;
    };
    const std::vector<Case> cases = {
        {"Style = nbsAutoDetect", TKitUserButtonStyle::ubsWin40, false},
        {"Style = nbsWin31", TKitUserButtonStyle::ubsWin31, false},
        {"Style = nbsNew", TKitUserButtonStyle::ubsWin40, false},
        {"Style = nbsWinXP", TKitUserButtonStyle::ubsWin40, true},
        {"ExtStyle = ubsFlat", TKitUserButtonStyle::ubsFlat, false},
        {"ExtStyle = ubsWinXPCombo", TKitUserButtonStyle::ubsCombo, true},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("object form: TForm\n  object old: TKitButton\n    CtlXP = False\n    ") +
                                 c.property + "\n  end\nend\n";
        std::unique_ptr<TComponent> root(CreateComponentFromText(text, "form.form", nullptr));
        auto* button = dynamic_cast<TKitButton*>(root->FindComponent("old"));
        ASSERT_NE(button, nullptr) << c.property;
        EXPECT_EQ(button->ButtonStyle(), c.style) << c.property;
        EXPECT_EQ(button->CtlXP(), c.themed) << c.property;
    }
}

// A 16 x 16 glyph: a green disc on a magenta (see-through) background.
TBitmap DiscGlyph()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15;
            const int dy = 2 * y - 15;
            if (dx * dx + dy * dy <= 13 * 13) image.setPixel(x, y, qRgb(0, 128, 0));
        }
    }
    TBitmap bitmap;
    bitmap.SetImage(image);
    return bitmap;
}

TEST_F(KitButton, StatesMatchTheirGoldenPicture)
{
    auto* button = Make<TKitButton>("face");
    button->Font().SetName("DejaVu Sans");
    button->Font().SetSize(8);
    button->SetCaption("&Save");
    auto* glyphButton = Make<TKitButton>("glyph", 10, 60);
    glyphButton->Font().Assign(button->Font());
    glyphButton->SetBounds(10, 60, 90, 40);
    glyphButton->SetCaption("Show all tickets");
    glyphButton->SetMultiLine(true);
    glyphButton->SetGlyph(DiscGlyph());
    auto* colour = Make<TKitButton>("colour", 10, 110);
    colour->Font().Assign(button->Font());
    colour->SetCaption("Colour");
    colour->ButtonLayout().SetArrow(true);
    colour->ButtonLayout().SetArrowSize(6);
    colour->ButtonLayout().SetArrowIndent(6);
    colour->ButtonLayout().SetArrowColor(0x00A0FF);
    auto* combo = Make<TKitButton>("combo", 10, 160);
    combo->SetButtonStyle(TKitUserButtonStyle::ubsCombo);
    combo->SetBounds(10, 160, 20, 20);

    // Columns: normal, hot, pressed, disabled, default; rows: the four buttons.
    QImage sheet(5 * 95 + 5, 4 * 45 + 5, QImage::Format_RGB32);
    sheet.fill(ColorToRGB(clBtnFace));
    const std::vector<TKitButton*> buttons = {button, glyphButton, colour, combo};
    for (size_t row = 0; row < buttons.size(); ++row) {
        TKitButton* b = buttons[row];
        for (int column = 0; column < 5; ++column) {
            b->SetEnabled(column != 3);
            b->SetDefault(column == 4);
            if (column == 1) Enter(*b);
            b->ButtonWidget()->setDown(column == 2);
            QImage face(b->Width(), b->Height(), QImage::Format_RGB32);
            face.fill(Qt::black);
            {
                QPainter painter(&face);
                TCanvas canvas;
                TCanvasPaint scope(canvas, painter);
                b->PaintTo(canvas);
            }
            if (column == 1) Leave(*b);
            b->ButtonWidget()->setDown(false);
            QPainter sheetPainter(&sheet);
            sheetPainter.drawImage(5 + column * 95, 5 + static_cast<int>(row) * 45, face);
        }
    }
    EXPECT_EQ(combo->DrawState(), 0);
    ExpectGolden(sheet, "button-states");
}

// The see-through styles show the form's tiled background under their frame, hot and idle; the
// classic style paints its face. Without a background picture the button's colour stands in.
TEST_F(KitButton, TransparentStylesShowTheFormsBackground)
{
    RegisterKitFormClasses();
    form->SetClientWidth(4 * 80 + 10);
    form->SetClientHeight(2 * 35 + 10);
    auto* list = new TestQuarterPictureList(form.get());
    auto* back = new TKitBack(form.get());
    back->SetCacheBitmap(true);
    back->SetImageList(list);
    const TKitUserButtonStyle styles[] = {TKitUserButtonStyle::ubsExplorer, TKitUserButtonStyle::ubsExplorerColored,
                                          TKitUserButtonStyle::ubsOfficeTransp, TKitUserButtonStyle::ubsWin40};
    std::vector<TKitButton*> hot;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 2; ++row) {
            auto* button = Make<TKitButton>("b" + std::to_string(column) + std::to_string(row), 5 + column * 80, 5 + row * 35);
            button->Font().SetName("DejaVu Sans");
            button->Font().SetSize(8);
            button->SetCaption("Report");
            button->SetButtonStyle(styles[column]);
            EXPECT_EQ(button->TransparentBackground(), column < 3);
            if (row == 1) hot.push_back(button);
        }
    }
    for (TKitButton* button : hot) Enter(*button);
    const QImage shown = form->Widget()->grab().toImage();
    for (TKitButton* button : hot) Leave(*button);
    ExpectGolden(shown, "button-transparent-styles");

    // The explorer button at (5, 5) idle draws no face: the picture's red quarter at (5, 5) of
    // the form shows at its corner.
    EXPECT_EQ(KitPixelAt(shown, 6, 6), clRed);
    // Without a picture the colour of the button fills it.
    back->SetEnabled(false);
    back->SetImageList(nullptr);
    auto* lone = dynamic_cast<TKitButton*>(form->FindComponent("b00"));
    lone->SetColor(clAqua);
    const QImage plain = lone->Widget()->grab().toImage();
    EXPECT_EQ(KitPixelAt(plain, 1, 1), clAqua);
}

// Buttons pass their parent's background on and take the form's themed switch.
TEST_F(KitButton, ButtonsAreBackgroundProvidersAndThemedControls)
{
    RegisterKitFormClasses();
    auto* list = new TestQuarterPictureList(form.get());
    auto* back = new TKitBack(form.get());
    back->SetCacheBitmap(true);
    back->SetImageList(list);
    auto* button = Make<TKitButton>("provider", 20, 10);
    (void)form->Widget()->grab();  // paints the form, which builds the background picture
    IKitBackground* provider = KitSupports<IKitBackground>(button);
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->HasBackBitmap());
    EXPECT_EQ(provider->BackBitmap(), back->BackBitmap());
    EXPECT_EQ(provider->BackOffset(QPoint(1, 2)), QPoint(21, 12));
    EXPECT_FALSE(provider->IsTransparent());
    EXPECT_EQ(provider->BackChildCount(), 0);

    auto* other = Make<TKitButton>("other", 20, 50);
    ASSERT_NE(KitSupports<IKitXPControl>(other), nullptr);
    SetFormControlsXP(*form, false);
    EXPECT_FALSE(button->CtlXP());
    EXPECT_FALSE(other->CtlXP());
    SetFormControlsXP(*form, true);
    EXPECT_TRUE(button->CtlXP());
    EXPECT_TRUE(other->CtlXP());
}

TEST_F(KitButton, OwnFontOrCaptionEffectsEndTheParentsFont)
{
    const struct {
        const char* change;
        std::function<void(TKitButton&)> apply;
        bool parentFontAfter;
    } cases[] = {
        {"font size", [](TKitButton& b) { b.Font().SetSize(14); }, false},
        {"caption effect", [](TKitButton& b) { b.FontFX().SetStyle(TKitThreeDStyle::tdRaised); }, false},
        {"layout", [](TKitButton& b) { b.ButtonLayout().SetSpacing(6); }, true},
        {"the form's font", [this](TKitButton&) { form->Font().SetSize(13); }, true},
    };
    for (const auto& c : cases) {
        auto* button = Make<TKitButton>("follower");
        button->SetParentFont(true);
        c.apply(*button);
        EXPECT_EQ(button->ParentFont(), c.parentFontAfter) << c.change;
        delete button;
    }
    // The form's font reaches a button that still follows it.
    auto* follower = Make<TKitButton>("follower");
    follower->SetParentFont(true);
    form->Font().SetSize(15);
    EXPECT_EQ(follower->Font().Size(), 15);
}

// A 16 x 16 picture of an action list: blue with a white centre.
QImage ActionPicture()
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(2, 2, 12, 12, Qt::blue);
    return picture;
}

TEST_F(KitButton, AnActionGivesCaptionStateAndItsPicture)
{
    auto* images = new TImageList(form.get());
    images->Add(ActionPicture());
    auto* actions = new TActionList(form.get());
    actions->SetImages(images);
    auto* action = new TAction(form.get());
    action->SetActionList(actions);
    action->SetCaption("Refresh");
    action->SetHint("Reads the tables again");
    action->SetImageIndex(0);
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };

    auto* button = Make<TKitButton>("refresh");
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), "Refresh");
    EXPECT_EQ(button->Hint(), "Reads the tables again");
    const QImage glyph = button->Glyph().Image();
    ASSERT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(KitPixelAt(glyph, 0, 0), static_cast<TColor>(0xFF00FF));  // see-through around it
    EXPECT_EQ(KitPixelAt(glyph, 8, 8), clBlue);

    // Later changes of the action keep its picture; one without a picture clears it.
    action->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(button->Glyph().Empty());
    action->SetImageIndex(5);
    EXPECT_TRUE(button->Glyph().Empty());
    action->SetImageIndex(0);
    EXPECT_FALSE(button->Glyph().Empty());

    // A click runs the enabled action unless the button has a handler of its own.
    action->SetEnabled(true);
    button->Click();
    EXPECT_EQ(runs, 1);
    int own = 0;
    button->OnClick = [&](TObject*) { ++own; };
    button->Click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(own, 1);

    // Any other glyph gives way: a glyph the button was given is cleared by the action's
    // change, and the action's picture comes with the change after it. While the action is
    // being loaded the glyph stays.
    auto* ownGlyph = Make<TKitButton>("ownglyph");
    ownGlyph->SetGlyph(DiscGlyph());
    ownGlyph->SetAction(action);
    EXPECT_TRUE(ownGlyph->Glyph().Empty());
    action->SetHint("Reads every table again");
    EXPECT_EQ(ownGlyph->Glyph().Image(), button->Glyph().Image());
    auto* loading = Make<TKitButton>("loading");
    loading->SetGlyph(DiscGlyph());
    action->BeginLoading();
    loading->SetAction(action);
    action->EndLoading();
    EXPECT_EQ(loading->Glyph().Image(), DiscGlyph().Image());

    delete action;  // the buttons let go of a freed action
    EXPECT_EQ(button->Action(), nullptr);
    button->OnClick = nullptr;
    button->Click();
    EXPECT_EQ(runs, 1);
}

// A button with a built-in picture: the kit's arrow cell 2.
class UpArrowButton : public TKitButton {
public:
    explicit UpArrowButton(TComponent* owner) : TKitButton(owner) { SetStandardGlyphKind(2); }
};

TEST_F(KitButton, AStandardGlyphIsLoadedOnFirstPaintAndKeptFromTheImageList)
{
    auto* button = new UpArrowButton(form.get());
    button->SetParent(form.get());
    EXPECT_TRUE(button->GlyphObject().Glyph().Empty());
    (void)button->Widget()->grab();
    TBitmap expected;
    KitLoadArrowGlyph(expected, 2);
    EXPECT_EQ(button->GlyphObject().Glyph().Image(), expected.Image());
    EXPECT_TRUE(button->StoredGlyph().Empty());  // nothing for a form description to store

    auto* list = new TestQuarterPictureList(form.get());
    button->SetImageList(list);
    EXPECT_EQ(button->GlyphObject().Glyph().Image(), expected.Image());
}

}  // namespace
